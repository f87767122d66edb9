// The editor on the policy with every kind of reference, started on its
// local files or against the test server's copy of them; Param is the test's
// parameter.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/nxobjstore.h"
#include "rules/rulesview.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/everyref.h"
#include "tests/rulewright/support/serverfixture.h"

template <class Param>
class EveryRefFixture : public EditorServerFixture<AppFixture>, public ::testing::WithParamInterface<Param> {
protected:
  std::string stored;  // the folder whose files the editor's saves reach

  void SetUp() override
  {
    EditorServerFixture<AppFixture>::SetUp();
    CopyEveryRefPolicy(policy);
  }
  // Every right granted, as the local editor has them.
  void StartOnTheFiles()
  {
    ASSERT_TRUE(StartLocal());
    app->GetStore()->SetPermissions(0x7fffffff);
    stored = policy;
  }
  void StartAgainstTheServer() { ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(stored)); }
  // Against the server when onServer, else on the local files.
  void StartOnServerOrFiles(bool onServer)
  {
    if (onServer)
      StartAgainstTheServer();
    else
      StartOnTheFiles();
  }
  // The grid of the first security rule base tab; the test fails without one.
  void FindSecurityGrid(CNxRulesView *&grid)
  {
    auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->GetTabCount() && !grid; ++i)
      if (tabs->KindOfView(tabs->GetViewAt(i)) == 0)
        grid = dynamic_cast<CNxRulesView *>(tabs->GetViewAt(i));
    ASSERT_NE(grid, nullptr);
  }
  // Ctrl+S with the objects to be written: locally the files, against the
  // server the objects whole, as the editor holds them.
  void Save()
  {
    this->app->GetStore()->SetObjectsModified(1);
    NxUiDriver(this->app->GetMainFrame()).Key('S', MK_CONTROL);
    NxUiDriver::Settle();
    ASSERT_FALSE(this->app->GetRulesDoc()->IsModified()) << "saved";
  }
};
