// The recovery copy is the whole policy. Logged in: Edit > Add Rule >
// Bottom, then the server's connection closes; the folder the box names
// opens as a local policy holding every table of the policy the server holds
// (its users and keys, though neither manager was opened), with the added
// rule. On the local files: a rule added, then an end signal, in a run that
// never read the keys (Manage > Keys was never opened) and could not read
// the compression rule bases (their file is cut short); the copy holds both
// files as they are stored, byte for byte, beside the rest, and opens as
// the policy does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/test/uidriver.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/rulewright.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/recoverycopy.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/support/wholepolicy.h"
#include "tests/support/endrows.h"
#include "tests/support/filetext.h"

namespace {

class WholeCopyTest : public RecoveryCopyFixture {};

TEST_F(WholeCopyTest, TheLostConnectionsCopyHoldsEveryTableOfThePolicy)
{
  const std::string data = reg.dir() + "/data";
  const ScopedDataHome dataHome(data);
  ASSERT_TRUE(dataHome.Set());
  std::string served;
  ASSERT_NO_FATAL_FAILURE(ConnectWithAnAddedRule(served));
  const int rules = app->GetRulesDoc()->GetSelected(0)->GetTab(0)->GetRuleCount();
  boxes.AllowUnscriptedOk(true);
  ASSERT_EQ(0u, server->Command("close").rfind("ok", 0));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->GetMainFrame() == nullptr; }));
  std::vector<std::string> said;
  for (const auto &box : boxes.Shown())
    said.push_back(box.text);
  app.reset();
  boxes.Clear();
  ASSERT_EQ(said.size(), 2u);
  const std::string kept = "The changes that were not saved are kept in ";
  ASSERT_EQ(said[1].rfind(kept + data + "/nexora/recovery/policy-", 0), 0u) << said[1];
  const std::string folder = said[1].substr(kept.size(), said[1].find('\n') - kept.size());

  // What the server holds, opened as a local policy.
  ASSERT_TRUE(Start({"connect", "*local", "", "", "--policy", served}));
  const std::vector<std::string> whole = EveryTableOfThePolicy(app.get());
  app.reset();
  boxes.Clear();
  ASSERT_TRUE(Start({"connect", "*local", "", "", "--policy", folder}))
      << (boxes.Shown().empty() ? std::string() : boxes.Shown()[0].text);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  EXPECT_EQ(app->GetRulesDoc()->GetSelected(0)->GetTab(0)->GetRuleCount(), rules) << "the added rule";
  EXPECT_EQ(WholePolicyDifference(whole, EveryTableOfThePolicy(app.get())), "") << "every table the server holds";
}

// The local run ended by a signal, in a process of its own.
const EndRow kLocalCopyRows[] = {
    {EndWay::Term, false, "SIGTERM with a rule added on the local files", false, EndWork::Unsaved},
};

// As the editor's main ends it on a signal.
void EndLocalEditorOnSignal()
{
  if (CRulewrightApp *running = RwGetApp())
    running->EndWithoutAsking();
  else
    PostQuitMessage(0);
}

// The child of WholeCopyTest.ALocalCopyHoldsWhatTheRunNeverReadAsItIsStored:
// the local start on the policy with its compression rules cut short, a
// rule added, then the parent's signal. Standard error goes to a file whose
// first line names the data folder the copy goes under.
class WholeCopyLocalChild : public AppFixture {
protected:
  const EndRow *row = EndRowOfThisChild(kLocalCopyRows);
  void SetUp() override
  {
    WatchEndSignalsForRow(row, EndLocalEditorOnSignal);
    AppFixture::SetUp();
  }
};

TEST_F(WholeCopyLocalChild, AddsARuleAndWaitsForTheSignal)
{
  if (!row)
    GTEST_SKIP() << "run by WholeCopyTest in a process of its own";
  const std::string said = reg.dir() + "/stderr.txt", data = reg.dir() + "/data";
  ASSERT_EQ(0, setenv("XDG_DATA_HOME", data.c_str(), 1));
  const std::string compression = nxtest::FileText(policy + "/cmprules.nxs");
  ASSERT_GT(compression.size(), 100u);
  std::ofstream(policy + "/cmprules.nxs", std::ios::trunc) << compression.substr(0, compression.size() / 2);
  ASSERT_TRUE(StderrToFile(said));
  std::fprintf(stderr, "data %s\n", data.c_str());
  std::fflush(stderr);
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartLocal());
  CMainFrame *frame = ShowMainFrame();
  ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_RULE_ADD_BOTTOM));
  ASSERT_TRUE(app->GetRulesDoc()->IsModified());
  ASSERT_FALSE(app->GetStore()->GetKeysLoaded()) << "the keys were read";
  SayToParent("file " + said);
  SayToParent("folders " + reg.dir());
  ActToEnd(*row, frame);
  const int code = app->Run();
  app.reset();
  EndRowChildExit(code);
}

TEST_F(WholeCopyTest, ALocalCopyHoldsWhatTheRunNeverReadAsItIsStored)
{
  RunEndRows("WholeCopyLocalChild.AddsARuleAndWaitsForTheSignal", kLocalCopyRows, false,
             [&](const EndRow &, const std::string &text) {
               ASSERT_EQ(0u, text.rfind("data /", 0)) << text;
               const std::string data = text.substr(5, text.find('\n') - 5);
               const std::string stored = std::filesystem::path(data).parent_path().string() + "/policy";
               std::vector<std::string> folders;
               std::error_code ec;
               for (auto &e : std::filesystem::directory_iterator(data + "/nexora/recovery", ec))
                 folders.push_back(e.path());
               ASSERT_EQ(1u, folders.size()) << text;
               const std::string folder = folders[0];
               for (const char *file : {"cmprules.nxs", "keys.nxs"}) {
                 SCOPED_TRACE(file);
                 ASSERT_TRUE(std::filesystem::exists(folder + "/" + file)) << "left out of the copy";
                 EXPECT_EQ(nxtest::FileText(folder + "/" + file), nxtest::FileText(stored + "/" + file));
               }
               // The copy opens as the stored policy does (its compression
               // rules unread alike), with the added rule.
               boxes.Clear();
               boxes.AllowUnscriptedOk(true);
               ASSERT_TRUE(Start({"connect", "*local", "", "", "--policy", stored}));
               const int rules = app->GetRulesDoc()->GetSelected(0)->GetTab(0)->GetRuleCount();
               const std::vector<std::string> whole = EveryTableOfThePolicy(app.get());
               app.reset();
               NxResetQueue();
               ASSERT_TRUE(Start({"connect", "*local", "", "", "--policy", folder}));
               EXPECT_EQ(app->GetRulesDoc()->GetSelected(0)->GetTab(0)->GetRuleCount(), rules + 1)
                   << "the added rule";
               EXPECT_EQ(WholePolicyDifference(whole, EveryTableOfThePolicy(app.get())), "")
                   << "every table of the policy";
               app.reset();
               NxResetQueue();
               boxes.Clear();
             });
}

}  // namespace
