// What the tests of the recovery copy of a lost connection share: the data
// folder (XDG_DATA_HOME) the copy goes under, set for the test and put back
// however the test ends, and the editor connected with an unsaved edit.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/test/uidriver.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/datahome.h"
#include "tests/rulewright/support/serverfixture.h"

class RecoveryCopyFixture : public EditorServerFixture<AppFixture> {
protected:
  // The editor connected to the served copy of the policy (its folder in
  // served), its window shown, and Edit > Add Rule > Bottom picked: an edit
  // not saved.
  void ConnectWithAnAddedRule(std::string &served)
  {
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
    CMainFrame *frame = app->GetMainFrame();
    frame->ShowWindow(SW_SHOW);
    NxUiDriver ui(frame);
    NxUiDriver::Settle();
    ASSERT_TRUE(ui.PickMenu(ID_RULE_ADD_BOTTOM));
  }
};
