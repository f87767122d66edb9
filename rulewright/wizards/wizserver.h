// The server wizards (RADIUS, CVP, UFP, TACACS) and the anti-virus part of
// the FTP and SMTP resource wizards. Their first page asks whether the
// object they refer to (the server's host, the resource's CVP server) is
// already defined; when it is not, its own wizard runs first as a nested
// step and the reference follows it.
#pragma once

#include "common/nxobjlist.h"
#include "common/nxwiz.h"

class CNxObjectCategory;

// The nested step: 0 to move on, -1 to stay. With the radio of "already
// defined" checked, 0. Else the wizard of the object that attr refers to
// in category runs (its Finish reads "&Next>"); Cancel, or no such object,
// stays. attr then refers to the object under its present name. In host
// mode 1 the page stays, now offering Finish.
LRESULT RwDefineReferencedObjectFirst(CNxWizardPage *page, const char *attr, int radio,
                                      CNxObjectCategory *category, int hostMode);

class CWizGenServerTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizGenServerTab)
public:
  explicit CWizGenServerTab(int hostMode);
  void DoDataExchange(CDataExchange *dx) override;
  LRESULT OnWizardNext() override;
  void OnExists();
  void OnNotExists();

  int m_hostMode;
  DECLARE_MESSAGE_MAP()

private:
  void OfferFinishIfHostDefined(int finish);
};

// The second page of the server wizards: the host chosen from the hosts and
// gateways. A host combo hidden because the host is defined in this run is
// neither checked nor saved.
class CWizServerHostTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizServerHostTab)
public:
  CWizServerHostTab(UINT templateId, int comboId, int letterRule);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  CNxObjCombobox m_hosts;

protected:
  // The host chosen (saving), for the checks of a subclass; null when none.
  virtual void CheckHost(CDataExchange *dx, CNxObject *host);
  int m_comboId;
  int m_letterRule;
};

// Shows the template's explanation of its server (general_gen_exp) and
// takes the server's shared secret, kept as the server's own sheet
// keeps it (hidden, required), so that the sheet accepts what the wizard made.
class CWizRadiusServerTab : public CWizServerHostTab {
  DECLARE_DYNAMIC(CWizRadiusServerTab)
public:
  CWizRadiusServerTab();
  void DoDataExchange(CDataExchange *dx) override;

protected:
  void CheckHost(CDataExchange *dx, CNxObject *host) override;
};

class CWizCvpServerTab : public CWizServerHostTab {
  DECLARE_DYNAMIC(CWizCvpServerTab)
public:
  CWizCvpServerTab();
};

class CWizUfpServerTab : public CWizServerHostTab {
  DECLARE_DYNAMIC(CWizUfpServerTab)
public:
  CWizUfpServerTab();
  BOOL OnInitDialog() override;
};

class CWizGenAntiVirusTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizGenAntiVirusTab)
public:
  CWizGenAntiVirusTab();
  void DoDataExchange(CDataExchange *dx) override;
  LRESULT OnWizardNext() override;
};

// The CVP server and its action on FTP files or on mail.
class CWizAVTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizAVTab)
public:
  explicit CWizAVTab(int ftp);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  CNxObjCombobox m_servers;
  int m_ftp;
};

class CWizFtpAVTab : public CWizAVTab {
  DECLARE_DYNAMIC(CWizFtpAVTab)
public:
  CWizFtpAVTab() : CWizAVTab(1) {}
};

class CWizSmtpAVTab : public CWizAVTab {
  DECLARE_DYNAMIC(CWizSmtpAVTab)
public:
  CWizSmtpAVTab() : CWizAVTab(0) {}
};
