// The editor on the policy with every kind of reference, started on its
// local files or against the test server's copy of them; Param is the test's
// parameter.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/nxobjstore.h"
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
