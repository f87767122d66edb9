// The rule-base wizard's two pages, each shown alone in its own wizard
// sheet: the question page (a question with Yes and No, or a report that
// only shows a message) and the option page (up to ten check boxes or radio
// buttons whose states become variables of the wizard's variable set).
#pragma once

#include "common/nxwiz.h"

class NxSet;

enum : UINT {
  IDD_RBWIZ_QUESTION = 1406,
  IDD_RBWIZ_OPTIONS = 1459,
  IDC_RBWIZ_QUESTION = 222,
  IDC_RBWIZ_MESSAGE = 223,
  IDC_RBWIZ_YES = 6,
  IDC_RBWIZ_NO = 7,
};

// The most options an option page shows.
constexpr int kRuleWizardMaxOptions = 10;
// The check box and the radio button of option i.
inline constexpr UINT kRuleWizardOptionChecks[kRuleWizardMaxOptions] = {1191, 1277, 1278, 1279, 1280,
                                                                      1281, 1282, 1293, 1284, 1285};
inline constexpr UINT kRuleWizardOptionRadios[kRuleWizardMaxOptions] = {1417, 1420, 1424, 1427, 1418,
                                                                      1419, 1421, 1425, 1426, 1428};

class CWizardQueryReportPage : public CNxWizardPage {
  DECLARE_DYNCREATE(CWizardQueryReportPage)
public:
  CWizardQueryReportPage(const char *question = "", const char *message = "", const char *caption = "",
                         const char *yesLabel = "", const char *noLabel = "");
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  LRESULT OnWizardBack() override;
  // A click on Yes or No: the advance button names where that answer goes.
  void OnAnswerClicked();

  CString m_caption, m_question, m_message, m_yesLabel, m_noLabel;
  int m_back = 0;
  int m_answer = 0;  // 0 Yes, 1 No
  // Per answer: advancing with it ends the run, so the advance button reads
  // "Finish" rather than "&Next >". Used when m_labelPerAnswer is set.
  bool m_endsRun[2] = {false, false};
  int m_labelPerAnswer = 0;

private:
  CString m_advanceText;

  DECLARE_MESSAGE_MAP()
};

class CWizardFlowControlPage : public CNxWizardPage {
  DECLARE_DYNCREATE(CWizardFlowControlPage)
public:
  CWizardFlowControlPage(const char *question = "", const char *message = "", const char *caption = "",
                         NxSet *variables = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  LRESULT OnWizardBack() override;
  BOOL OnWizardFinish() override;

  CString m_caption, m_question, m_message;
  int m_back = 0;
  NxSet *m_variables = nullptr;  // not owned
  int m_radio = 1;               // 1 radio buttons, 0 check boxes

private:
  // The option values' entries shown (at most ten), in order.
  int OptionCount() const;
  CString VariableName(int index) const;
  UINT Control(int index) const;
  // Writes the options' variables and the mask of the checked ones.
  void Save();
};

// How a page of the rule-base wizard ended.
enum : int { RBWIZ_NEXT = 0, RBWIZ_BACK = 1, RBWIZ_CANCEL = 2 };

// Shows the page alone in its own wizard sheet titled `title`; its advance
// button reads "Finish" or "&Next >". Back is offered when chained. The
// page's back flag tells Back from an advance.
int ShowRuleWizardPage(CNxWizardPage *page, const int &backFlag, const char *title, bool finishLabel, bool chained,
                       NxSet *working);
