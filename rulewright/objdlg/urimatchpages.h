// The two other match pages of the URI resource sheet, shown in place of the
// Wild Card page by the match method the General page chose: the File
// page moves the URI match file to the management server (Import)
// and back (Export); the UFP page binds the resource to a URL-filtering
// server, its caching mode and the server's categories it matches.
#pragma once

#include "common/nxobjcategory.h"
#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CUriResObjDlgFileTab : public CNxPropertyPage {
  DECLARE_DYNCREATE(CUriResObjDlgFileTab)
public:
  CUriResObjDlgFileTab();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  // Sends a chosen local file to the server; the resource names it in
  // `list` once the transfer completed.
  void OnImport();
  // Writes the file the server keeps for the resource into a chosen local file.
  void OnExport();

private:
  CWritePermissionPolicy m_policy;

  DECLARE_MESSAGE_MAP()
};

class CUriUfpMatchPage : public CNxPropertyPage {
  DECLARE_DYNCREATE(CUriUfpMatchPage)
public:
  CUriUfpMatchPage();
  ~CUriUfpMatchPage() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  // Another server: its categories replace the resource's, none chosen.
  void OnSelectUfpServer();

private:
  CWritePermissionPolicy m_policy;
  CNxObjCombobox m_serverCombo;
  CComboBox m_cachingCombo;
  CNxObjSelectListbox m_categoryList;
  // One object per category name, for the page's lifetime.
  CNxObjectCategory m_categories;

  DECLARE_MESSAGE_MAP()
};

// New pages for the URI resource sheet, which owns them (its page makers).
CNxPropertyPage *RwMakeUriFilePage();
CNxPropertyPage *RwMakeUriUfpPage();
