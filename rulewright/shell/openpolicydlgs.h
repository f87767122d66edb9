// The dialogs that choose existing policies: Delete Policy and Open Policy
// (by one name over every kind, or one rule base per kind), Open Security
// Policy (the security rule bases, their rename and delete, and the policies
// installed on the targets) and View Installed Policies. They only gather the
// user's choice; the rules document acts on it.
#pragma once

#include "common/nxwriteperm.h"
#include "platform/qt/dialog.h"
#include "rules/unanswered.h"

class CNxRulesDoc;
class CRuleBase;
class CButton;
class CComboBox;
class CListBox;
class CListCtrl;
class NxSet;

// The controls, filling and handlers that Delete Policy and Open Policy share.
class CPolicyChoiceDlg : public CDialog {
public:
  CPolicyChoiceDlg(UINT templateId, CNxRulesDoc *doc, CWnd *parent);
  // 0: every policy named as the name list says; 1: one rule base per ticked kind.
  int m_mode = 0;
  int m_hasPolicies[3] = {};
  // The result: per kind the rule base chosen (null: none).
  CRuleBase *m_chosen[3] = {};

protected:
  BOOL OnInitDialog() override;
  afx_msg void OnAllNamed();
  afx_msg void OnIndividual();
  afx_msg void OnKindClicked();
  DECLARE_MESSAGE_MAP()

  void EnterAllNamedMode();
  void EnterIndividualMode();
  void UpdateKindCombos();
  // The kind's combo box and check box.
  CComboBox *KindCombo(int kind);
  CButton *KindCheck(int kind);
  bool KindTicked(int kind);
  // The entry of a kind's combo with exactly name, or -1.
  int FindExact(CComboBox *combo, const char *name);
  CString ChosenName();
  CNxRulesDoc *m_doc;
};

class CDeletePolicyDlg : public CPolicyChoiceDlg {
public:
  explicit CDeletePolicyDlg(CNxRulesDoc *doc, CWnd *parent = nullptr);

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

class COpenPolicyDlg : public CPolicyChoiceDlg {
public:
  explicit COpenPolicyDlg(CNxRulesDoc *doc, CWnd *parent = nullptr);

protected:
  void OnOK() override;
};

// The installed policies' list view of the two dialogs below: its columns,
// its rows from the server, and the checks of Show Policy.
class CInstalledPolicyList {
public:
  ~CInstalledPolicyList();
  // Creates the columns and, when connected, fills the rows from
  // "get-installed-candidates"; the rows' item data are the reply's elements.
  void Fill(CListCtrl *list);
  // Selects the row of the target whose installed policy the document shows
  // (any letter case); false when there is none.
  bool SelectShownTarget(CNxRulesDoc *doc);
  // The selected row's target and policy, when the policy may be shown;
  // otherwise false after the user was told why.
  bool TakeChosen(CString &target, CString &policy);

private:
  // The rows of the answer's list (taken over: one reference).
  void FillRows(NxSet *objects);
  // The answer that came after the wait gave up: the list fills now, and
  // the window's caption no longer says it waits.
  void TakeLateAnswer(const RwLateAnswer &answer, NxSet *objects);
  CListCtrl *m_list = nullptr;
  NxSet *m_reply = nullptr;
  CString m_caption;  // the window's own caption while the answer is out
};

class COpenSecurityPolicyDlg : public CDialog {
public:
  explicit COpenSecurityPolicyDlg(CNxRulesDoc *doc, CWnd *parent = nullptr);
  // After OK: the rule base chosen from the available ones (null: none), or,
  // after Show Policy, the target and the name of the policy installed on it.
  CRuleBase *m_chosen = nullptr;
  CString m_target, m_policy;

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  afx_msg void OnListFocus();
  afx_msg void OnRename();
  afx_msg void OnDelete();
  afx_msg void OnShowPolicy();
  afx_msg void OnListDoubleClick();
  afx_msg void OnInstalledClick(NMHDR *, LRESULT *result);
  afx_msg void OnInstalledDoubleClick(NMHDR *, LRESULT *result);
  DECLARE_MESSAGE_MAP()

private:
  void SetTargetMode(bool target);
  CListBox *RuleBases();
  CNxRulesDoc *m_doc;
  CWritePermissionPolicy m_permission;
  CInstalledPolicyList m_installed;
};

class CInstalledPoliciesDlg : public CDialog {
public:
  explicit CInstalledPoliciesDlg(CNxRulesDoc *doc, CWnd *parent = nullptr);
  // Set when the dialog ended with OK (Show Policy).
  CString m_target, m_policy;

protected:
  BOOL OnInitDialog() override;
  afx_msg void OnShowPolicy();
  afx_msg void OnInstalledClick(NMHDR *, LRESULT *result);
  afx_msg void OnInstalledDoubleClick(NMHDR *, LRESULT *result);
  DECLARE_MESSAGE_MAP()

private:
  CNxRulesDoc *m_doc;
  CInstalledPolicyList m_installed;
};
