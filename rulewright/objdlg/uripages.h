// The General, Wild Card (match) and Action pages of the URI resource sheet.
// All edit the sheet's copy of the resource's set.
#pragma once

#include "objdlg/respages.h"

class CNxPropertySheet;

// Name, connection methods, exception track and the match method,
// which decides the sheet's match page.
class CUriResObjDlgGeneralTab : public CResPage {
  DECLARE_DYNCREATE(CUriResObjDlgGeneralTab)
public:
  CUriResObjDlgGeneralTab();
  CUriResObjDlgGeneralTab(CNxObjectCategory *category, CNxPropertyPage *wildCard, CNxPropertyPage *file,
                          CNxPropertyPage *ufp, CNxPropertyPage *action, CNxPropertySheet *sheet);
  void DoDataExchange(CDataExchange *dx) override;

  // The three match-method radio buttons: the sheet shows General, the
  // chosen match page and Action.
  void OnSpecWildCards() { ShowMatchPage(m_wildCard); }
  void OnSpecFile() { ShowMatchPage(m_file); }
  void OnSpecUfp() { ShowMatchPage(m_ufp); }

private:
  void ShowMatchPage(CNxPropertyPage *page);

  CNxObjectCategory *m_category = nullptr;
  CNxPropertyPage *m_wildCard = nullptr;
  CNxPropertyPage *m_file = nullptr;
  CNxPropertyPage *m_ufp = nullptr;
  CNxPropertyPage *m_action = nullptr;
  CNxPropertySheet *m_sheet = nullptr;
  DECLARE_MESSAGE_MAP()
};

// Schemes, methods and the host, path and query wild cards.
class CUriResObjDlgWildCardTab : public CResPage {
  DECLARE_DYNCREATE(CUriResObjDlgWildCardTab)
public:
  CUriResObjDlgWildCardTab();
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
};

// Replacement URI, HTML weeding, Java blocking and content vectoring.
class CUriResObjDlgMoreTab : public CResPage {
  DECLARE_DYNCREATE(CUriResObjDlgMoreTab)
public:
  CUriResObjDlgMoreTab();
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  void OnCvpNone();
  void OnCvpRead();
  void OnCvpWrite();

  DECLARE_MESSAGE_MAP()
};

// The brace list of a URI resource's `scheme` or `method`: the "other" text
// first when there is one, then the names, "{a,b}"; empty when both are.
CString RwUriBraceList(const char *other, NxSet *names);
// The tunneling notices of OK: File or UFP with Tunneling only inform.
void RwUriTunnelNotice(NxSet *set);
