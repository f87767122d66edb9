// The Authentication page of the user and template sheet: the scheme combo
// and, below it, the chosen scheme's settings. The settings are sub-pages of
// a sub-dialog sheet without buttons, one per row of the scheme combo; only
// the chosen one is shown, and only it stores its data.
#pragma once

#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"
#include "common/section.h"

class NxSet;
class NxSecret;

class CUserObjDlgAuthentication;

// Schemes without settings.
class CUserAuthNonePage : public CNxSubDialogPage {
  DECLARE_DYNAMIC(CUserAuthNonePage)
public:
  explicit CUserAuthNonePage(CNxSubDialogSheet *sheet);
};

// Seed, chain length, digest, last password and the module the chain is
// installed on. The secret key typed here is never stored.
class CUserAuthSKeyPage : public CNxSubDialogPage {
  DECLARE_DYNAMIC(CUserAuthSKeyPage)
public:
  explicit CUserAuthSKeyPage(CNxSubDialogSheet *sheet);
  void DoDataExchange(CDataExchange *dx) override;

  CNxObjCombobox m_installedOn;
  CWritePermissionPolicy m_policy;
};

// The internal password, stored as its crypt(3) hash.
class CUserAuthPasswordPage : public CNxSubDialogPage {
  DECLARE_DYNAMIC(CUserAuthPasswordPage)
public:
  explicit CUserAuthPasswordPage(CNxSubDialogSheet *sheet);
  void DoDataExchange(CDataExchange *dx) override;
  // The administrator typed into the field: from now on it holds a new
  // password, of at most eight characters.
  void OnTyped(CWnd *host);

  CWritePermissionPolicy m_policy;

private:
  CString m_loaded;  // the stored hash as loaded
};

class CUserAuthRadiusPage : public CNxSubDialogPage {
  DECLARE_DYNAMIC(CUserAuthRadiusPage)
public:
  explicit CUserAuthRadiusPage(CNxSubDialogSheet *sheet);
  void DoDataExchange(CDataExchange *dx) override;

  CNxObjCombobox m_server;
  CWritePermissionPolicy m_policy;
};

class CUserAuthTacacsPage : public CNxSubDialogPage {
  DECLARE_DYNAMIC(CUserAuthTacacsPage)
public:
  explicit CUserAuthTacacsPage(CNxSubDialogSheet *sheet);
  void DoDataExchange(CDataExchange *dx) override;

  CNxObjCombobox m_server;
  CWritePermissionPolicy m_policy;
};

class CUserObjDlgAuthentication : public CNxPropertyPage {
  DECLARE_DYNAMIC(CUserObjDlgAuthentication)
public:
  CUserObjDlgAuthentication();
  // Gives the scheme sheet and its pages the set the page edits (before the
  // sheet runs).
  void PrepareSchemes();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnSchemeChosen();
  void OnPasswordTyped() { m_password.OnTyped(this); }
  // Generate: asks the server for the chain's secret key and last password.
  void OnSKeyGenerate();
  // Print chain: asks the server for the whole chain and prints or saves it.
  void OnSKeyPrintChain();

  CWritePermissionPolicy m_policy;
  CNxSubDialogSheet m_schemes;  // before the pages: they join it as they are made

private:
  // "gen-skey-chain" with the stored seed, length and digest and the typed
  // secret; the reply's body (one reference) or null after an error.
  NxSet *RequestChain(const NxSecret &secret, bool allChain);

  CUserAuthNonePage m_undefined;
  CUserAuthSKeyPage m_skey;
  CUserAuthNonePage m_securId;
  CUserAuthPasswordPage m_password;
  CUserAuthNonePage m_osPassword;
  CUserAuthRadiusPage m_radius;
  CUserAuthNonePage m_defender;
  CUserAuthTacacsPage m_tacacs;
  DECLARE_MESSAGE_MAP()
};
