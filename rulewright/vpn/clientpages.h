// The pages of a user's client encryption: NXZ (methods, data integrity and
// the password's lifetime) and IKE (authentication and encryption). They need
// the user database's write bit.
#pragma once

#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CClientNxzEnc : public CNxPropertyPage {
  DECLARE_DYNAMIC(CClientNxzEnc)
public:
  CClientNxzEnc();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  CWritePermissionPolicy m_policy;
};

class CClientIsakmpAuth : public CNxPropertyPage {
  DECLARE_DYNAMIC(CClientIsakmpAuth)
public:
  // A template's secret is the users' own: its field stays greyed.
  explicit CClientIsakmpAuth(int isTemplate);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnApply() override;
  void OnPasswordClicked();

  CWritePermissionPolicy m_policy;

private:
  void EnablePassword();
  int m_template;
  DECLARE_MESSAGE_MAP()
};

class CClientIsakmpEnc : public CNxPropertyPage {
  DECLARE_DYNAMIC(CClientIsakmpEnc)
public:
  CClientIsakmpEnc();
  void DoDataExchange(CDataExchange *dx) override;
  void OnTransformClicked();

  CWritePermissionPolicy m_policy;

private:
  void EnableByTransform();
  DECLARE_MESSAGE_MAP()
};
