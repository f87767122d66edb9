// The property pages of the three authentication actions of a security rule:
// Client Auth (General and Limits), User Auth and Session Auth. Each edits
// the action's set (the sheet's copy) and needs the security rule base's
// write bit; without it every control is disabled.
#pragma once

#include "common/nxnetobj.h"
#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CAuthClientGeneralTab : public CNxPropertyPage {
  DECLARE_DYNAMIC(CAuthClientGeneralTab)
public:
  CAuthClientGeneralTab();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnStandardClicked();
  void OnSpecificClicked();

  CWritePermissionPolicy m_policy;

private:
  // Whether the setup offers single sign-on (`has_sso` beginning with 't').
  static bool HasSingleSignOn();
  DECLARE_MESSAGE_MAP()
};

class CAuthClientTimeoutTab : public CNxPropertyPage {
  DECLARE_DYNAMIC(CAuthClientTimeoutTab)
public:
  CAuthClientTimeoutTab();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnIndefiniteClicked();
  void OnHoursClicked();
  void OnInfiniteClicked();
  void OnLimitedClicked();

  CWritePermissionPolicy m_policy;

private:
  void EnableTimeout(BOOL on);
  void EnableSessions(BOOL on);
  DECLARE_MESSAGE_MAP()
};

class CAuthenticateObjDlgGeneral : public CNxPropertyPage {
  DECLARE_DYNAMIC(CAuthenticateObjDlgGeneral)
public:
  CAuthenticateObjDlgGeneral();
  void DoDataExchange(CDataExchange *dx) override;

  CWritePermissionPolicy m_policy;
};

// The agent is contacted at the rule's source or destination (the page's own
// "Src" and "Dst" objects) or at a host or gateway; or the configuration is
// verified with a policy server instead.
class CAuthSessionGeneralTab : public CNxPropertyPage {
  DECLARE_DYNAMIC(CAuthSessionGeneralTab)
public:
  CAuthSessionGeneralTab();
  void DoDataExchange(CDataExchange *dx) override;
  void OnVerifyClicked();

  CNxDstObj *GetDstObject() { return &m_dst; }
  CNxSrcObj *GetSrcObject() { return &m_src; }

  CWritePermissionPolicy m_policy;

private:
  // The agent that `snauth.agent` names: Src, Dst, or a host or gateway.
  void SelectAgent();
  void SelectVerifier();
  void EnableByVerification();

  CNxObjCombobox m_agents;
  CNxObjCombobox m_servers;
  CNxDstObj m_dst;
  CNxSrcObj m_src;
  DECLARE_MESSAGE_MAP()
};
