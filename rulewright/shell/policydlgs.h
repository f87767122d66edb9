// The dialogs of the whole-policy commands: Save As, the new-policy dialogs
// (all kinds, security alone, and the choice of helper), and the rename of a
// policy. They only gather the user's choice; the rules document acts on it.
#pragma once

#include "platform/qt/dialog.h"

class CNxRulesDoc;

// Asks for a new name of the active kind's rule base; OK only with a name the
// rule-base validator accepts for that kind.
class CSaveRuleBaseAsDlg : public CDialog {
public:
  CSaveRuleBaseAsDlg(CNxRulesDoc *doc, int kind, CWnd *parent = nullptr);
  CString m_name;

protected:
  void DoDataExchange(CDataExchange *dx) override;

private:
  CNxRulesDoc *m_doc;
  int m_kind;
};

// One name field, validated as a new security rule-base name: the New
// Security Policy dialog (217) and the Rename Policy dialog (218).
class CSecurityNameDlg : public CDialog {
public:
  CSecurityNameDlg(UINT templateId, CNxRulesDoc *doc, CWnd *parent);
  CString m_name;

protected:
  void DoDataExchange(CDataExchange *dx) override;

private:
  CNxRulesDoc *m_doc;
};

class CNewSecurityPolicyDlg : public CSecurityNameDlg {
public:
  explicit CNewSecurityPolicyDlg(CNxRulesDoc *doc, CWnd *parent = nullptr);
};

class CRenamePolicyDlg : public CSecurityNameDlg {
public:
  explicit CRenamePolicyDlg(CNxRulesDoc *doc, CWnd *parent = nullptr);
};

// Wizard (0), template (1) or an empty rule base (2) for a new security policy.
class CNewPolicyMethodDlg : public CDialog {
public:
  explicit CNewPolicyMethodDlg(CWnd *parent = nullptr);
  int m_method = 0;

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
};

// A new policy of one or more kinds under one name, with its helper.
class CNewPolicyDlg : public CDialog {
public:
  CNewPolicyDlg(CNxRulesDoc *doc, int helpersAllowed, CWnd *parent = nullptr);
  CString m_name;
  int m_method = -1;  // 0 wizard, 1 template, 2 empty
  int m_chosen[3] = {};

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnKindClicked();
  afx_msg void OnNameChanged();
  DECLARE_MESSAGE_MAP()

private:
  void UpdateHelpers();
  void ApplyOkRule();
  CNxRulesDoc *m_doc;
  int m_helpersAllowed;
};
