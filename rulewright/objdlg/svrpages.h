// The General pages of the server sheets (RADIUS, TACACS, Defender; UFP, CVP
// and policy servers in one page that takes its mode from the object's
// type) and the UFP server's Dictionary page. Every page edits only the
// sheet's copy of the set.
#pragma once

#include "common/nxcolor.h"
#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CNxDataExchange;
class NxSet;

// Whether the host (a network object's set) may carry a policy server: a
// gateway of version 4.1 or later ("major.minor", major at least 4 and minor
// at least 1) with an installed firewall, inside the organisation.
bool IsPolicyServerHost(NxSet *host);

// What the pages share: the colour box, the permission guard and the host
// combo's object box.
class CSvrGeneralPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CSvrGeneralPage)
public:
  explicit CSvrGeneralPage(UINT templateId);

  CNxColorCombobox m_colorCombo;
  CWritePermissionPolicy m_policy;

protected:
  void ExchangeIdentity(CNxDataExchange &x, int name, int comment, int color);
  // The host combo (an object box, item height 20) bound to `key` as a
  // reference to a network object the query picks.
  void ExchangeHost(CNxDataExchange &x, CNxObjCombobox &box, int combo, const char *key, const char *query);
  // Saving without a chosen object in the combo: the message, the focus on
  // the combo, the exchange failed.
  void RequireChoice(CNxDataExchange &x, int combo, UINT message);
  void ApplyPolicy();
};

class CRadiusGeneralPage : public CSvrGeneralPage {
  DECLARE_DYNAMIC(CRadiusGeneralPage)
public:
  CRadiusGeneralPage();
  void DoDataExchange(CDataExchange *dx) override;
  CNxObjCombobox m_hostCombo, m_serviceCombo;
};

class CTacacsGeneralPage : public CSvrGeneralPage {
  DECLARE_DYNAMIC(CTacacsGeneralPage)
public:
  CTacacsGeneralPage();
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  // Secret key only for TACACS+, its edit only with encryption; service
  // only for classic TACACS.
  void UpdateControls();
  CNxObjCombobox m_hostCombo, m_serviceCombo;

private:
  DECLARE_MESSAGE_MAP()
};

class CDefenderGeneralPage : public CSvrGeneralPage {
  DECLARE_DYNAMIC(CDefenderGeneralPage)
public:
  CDefenderGeneralPage();
  void DoDataExchange(CDataExchange *dx) override;
  CNxObjCombobox m_hostCombo, m_backupCombo;

private:
  // The server's addresses and agent credentials into the policy's
  // properties, sent to the server at once.
  void PublishProperties();
};

// UFP ("ufp"), CVP ("cvp") and policy servers ("lms_server"); another type
// behaves as UFP without a preselected service.
class CUfpGeneralPage : public CSvrGeneralPage {
  DECLARE_DYNAMIC(CUfpGeneralPage)
public:
  CUfpGeneralPage();
  void DoDataExchange(CDataExchange *dx) override;
  CNxObjCombobox m_hostCombo, m_choiceCombo;

private:
  bool PolicyServerMode() const;
  // Another policy server of the servers table already on host.
  bool HostTaken(const char *host) const;
};

class CUfpDictionaryPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CUfpDictionaryPage)
public:
  CUfpDictionaryPage();
  void DoDataExchange(CDataExchange *dx) override;
  // Asks the server for the UFP server's category dictionary.
  void OnGetDictionary();
  CWritePermissionPolicy m_policy;

private:
  DECLARE_MESSAGE_MAP()
};
