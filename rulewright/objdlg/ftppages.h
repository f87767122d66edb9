// The three pages of the FTP resource sheet: General (name, exception
// track), Match (path pattern, GET and PUT) and Action (content
// vectoring). Each keeps `path` at "*" when left empty and, when OK was
// pressed on it, requires GET, PUT or both.
#pragma once

#include "objdlg/respages.h"

class CFtpResPage : public CResPage {
  DECLARE_DYNAMIC(CFtpResPage)
public:
  using CResPage::CResPage;

protected:
  // The checks every FTP page runs when saving, in the order given.
  void DefaultPath(CDataExchange *dx);
  void CheckMethodAtOk(CDataExchange *dx);
};

class CFtpResGeneralTab : public CFtpResPage {
  DECLARE_DYNCREATE(CFtpResGeneralTab)
public:
  CFtpResGeneralTab();
  explicit CFtpResGeneralTab(CNxObjectCategory *category);
  void DoDataExchange(CDataExchange *dx) override;

private:
  CNxObjectCategory *m_category = nullptr;
};

class CFtpResMatchTab : public CFtpResPage {
  DECLARE_DYNCREATE(CFtpResMatchTab)
public:
  CFtpResMatchTab();
  void DoDataExchange(CDataExchange *dx) override;
};

class CFtpResActionTab : public CFtpResPage {
  DECLARE_DYNCREATE(CFtpResActionTab)
public:
  CFtpResActionTab();
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  void OnCvpNone();
  void OnCvpRead();
  void OnCvpWrite();

  DECLARE_MESSAGE_MAP()
};
