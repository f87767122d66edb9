// The four pages of the SMTP resource sheet: General (servers, exception
// track, error notice), Match (sender and recipient), Action1 (rewriting
// rules) and Action2 (MIME stripping, size limit, content vectoring,
// allowed characters). All edit the sheet's copy of the resource's set.
#pragma once

#include "objdlg/respages.h"

class CSmtpResGeneralTab : public CResPage {
  DECLARE_DYNCREATE(CSmtpResGeneralTab)
public:
  CSmtpResGeneralTab();
  explicit CSmtpResGeneralTab(CNxObjectCategory *category);
  void DoDataExchange(CDataExchange *dx) override;

private:
  CNxObjectCategory *m_category = nullptr;
};

class CSmtpResAddressTab : public CResPage {
  DECLARE_DYNCREATE(CSmtpResAddressTab)
public:
  CSmtpResAddressTab();
  void DoDataExchange(CDataExchange *dx) override;
};

class CSmtpResMoreTab : public CResPage {
  DECLARE_DYNCREATE(CSmtpResMoreTab)
public:
  CSmtpResMoreTab();
  void DoDataExchange(CDataExchange *dx) override;
};

class CSmtpResMore2Tab : public CResPage {
  DECLARE_DYNCREATE(CSmtpResMore2Tab)
public:
  CSmtpResMore2Tab();
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  void OnCvpNone();
  void OnCvpRead();
  void OnCvpWrite();

  DECLARE_MESSAGE_MAP()
};

// Whether the strip-MIME text already strips partial messages (or names
// the whole message type), so that content vectoring needs no question.
bool RwStripsPartialMessages(const char *text);
// The strip-MIME text with "message/partial" put first: alone for an empty
// text, else as the first item of a brace list.
CString RwAddPartialMessages(const char *text);
