// The pages of devices with a firewall of their own: the embedded Setup page
// (integrated firewalls, and BayRS routers and Xylan switches that carry the
// firewall module), the PIX Setup-A and Setup-B pages, and the dialog that
// edits one private-link connection to another PIX.
#pragma once

#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"
#include "platform/qt/dialog.h"

class CObList;
class NxSet;
struct NMHDR;

class CHostNetObjDlgEmbeddedTab : public CNxPropertyPage {
  DECLARE_DYNCREATE(CHostNetObjDlgEmbeddedTab)
public:
  CHostNetObjDlgEmbeddedTab();
  void DoDataExchange(CDataExchange *dx) override;

  CWritePermissionPolicy m_policy;
};

class CHostBlackboxPixSetup1 : public CNxPropertyPage {
  DECLARE_DYNCREATE(CHostBlackboxPixSetup1)
public:
  CHostBlackboxPixSetup1();
  // networks: the objects offered as inside addresses (not owned).
  explicit CHostBlackboxPixSetup1(CObList *networks);
  // The checks live on the store's objects: none outlives the page.
  ~CHostBlackboxPixSetup1() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  CWritePermissionPolicy m_policy;
  CNxObjSelectListbox m_inside;
  CNxObjCombobox m_server;

private:
  CObList *m_networks = nullptr;
};

class CHostBlackboxPixSetup2 : public CNxPropertyPage {
  DECLARE_DYNCREATE(CHostBlackboxPixSetup2)
public:
  CHostBlackboxPixSetup2();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  void OnNew();
  void OnEdit();
  void OnRemove();

  CWritePermissionPolicy m_policy;

private:
  // The selected row's host name; empty when none is selected.
  CString SelectedName();
  // The listed row of that name, or -1.
  int RowNamed(const char *name);
  void Reload();
  void OnDoubleClick(NMHDR *, LRESULT *result);
  DECLARE_MESSAGE_MAP()
};

class CPixKeysDlg : public CDialog {
public:
  // Edits entry; remotePixs (New only) is the list the entry will join, and
  // makes the Remote Pix combo changeable.
  CPixKeysDlg(NxSet *entry, CWnd *parent, NxSet *remotePixs = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnRemoteChanged();

  NxSet *m_entry;
  NxSet *m_remotePixs;
  CWritePermissionPolicy m_policy;
  CNxObjCombobox m_remote;

private:
  DECLARE_MESSAGE_MAP()
};

// The address of the object's first interface whose address differs from its
// own ipaddr; empty when there is none.
CString RwInsideAddress(NxSet *object);
