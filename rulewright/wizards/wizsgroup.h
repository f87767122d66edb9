// The service-group wizard: the services its group offers, ticked one by
// one or all at once. What the administrator ticked is kept per group
// object across the pages shown until the next reset, so that a rule-base
// wizard stepping back and forth over one group keeps the offered services
// and the ticks; the starters of single wizards reset it after each run.
#pragma once

#include "common/nxwiz.h"

class CNxGroupObj;

class CWizServiceGroupTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizServiceGroupTab)
public:
  // How many services a page offers at most (its check boxes).
  static constexpr int kMaxServices = 10;

  explicit CWizServiceGroupTab(CNxGroupObj *group);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  LRESULT OnWizardBack() override;
  void OnAll();
  // Forgets the offered services and ticks of every group.
  static void ResetSharedState();

  CNxGroupObj *m_group;  // not owned
  int m_inUse = 0;       // check boxes in use

  DECLARE_MESSAGE_MAP()

private:
  void RecordTicks();
};
