// A long operation of the Policy menu whose own request meets the server's
// close, a rule added and not saved: the close's box and the recovery box
// are all that is said, and the editor ends. A closed connection is no
// missing answer: no "No answer from the server" box, no report of checks
// no answer can settle, and no window waiting for an operation's end. The
// operations are read from the table of request outcomes: each whose
// command tells a missing answer in words of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/test/uidriver.h"
#include "rules/requestoutcomes.h"
#include "rules/res/rwaclres.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/verifyview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/recoverycopy.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

// A router whose access lists the editor may verify, view and import.
const char kClosedOpRouter[] =
    "\t\t: (rtr-two\n\t\t\t:type (router)\n\t\t\t:firewall (not-installed)\n\t\t\t:location (internal)\n"
    "\t\t\t:ipaddr (10.2.0.1)\n"
    "\t\t\t:if-0 (eth0\n\t\t\t\t:description (outside)\n\t\t\t\t:ipaddr (10.2.0.1)\n\t\t\t)\n\t\t)\n";

constexpr UINT kPolicyVerify = 32771, kPolicyView = 32815, kPolicyAccessLists = 32829;

// Access Lists on rtr-two with the operation's radio button, OK.
NxDialogScript::Step AccessListOn(int radio)
{
  return [radio](NxDialogDriver &d) {
    auto *combo = dynamic_cast<CComboBox *>(d.Item(IDC_ACL_ROUTER));
    ASSERT_NE(nullptr, combo);
    int at = -1;
    for (int i = 0; i < combo->GetCount(); ++i) {
      CString text;
      combo->GetLBText(i, text);
      if (text == "rtr-two")
        at = i;
    }
    ASSERT_GE(at, 0) << "rtr-two is not offered";
    d.Select(IDC_ACL_ROUTER, at);
    d.Click(radio);
    d.Click(IDOK);
  };
}

void OkAsItStands(NxDialogDriver &d) { d.Click(IDOK); }

// How a person runs the operation that sends each subject: the menu command
// and the answer to the dialog it opens.
struct ClosedOperationRun {
  UINT command;
  UINT dialog;
  NxDialogScript::Step step;
};
const std::map<std::string, ClosedOperationRun> &ClosedOperationRuns()
{
  static const std::map<std::string, ClosedOperationRun> runs = {
      {"verify-filter", {kPolicyVerify, IDD_VERIFY_POLICY, OkAsItStands}},
      {"view-filter", {kPolicyView, IDD_VIEW_POLICY, OkAsItStands}},
      {"verify-routers-filter", {kPolicyAccessLists, IDD_ROUTER_ACCESS_LIST, AccessListOn(IDC_ACL_VERIFY)}},
      {"view-routers-filter", {kPolicyAccessLists, IDD_ROUTER_ACCESS_LIST, AccessListOn(IDC_ACL_VIEW)}},
      {"import-routers-filter", {kPolicyAccessLists, IDD_ROUTER_ACCESS_LIST, AccessListOn(IDC_ACL_IMPORT)}},
  };
  return runs;
}

// The table's operations (their refusal goes into a report) whose missing
// answer the command words itself.
std::vector<std::string> OperationsTellingNoAnswer()
{
  std::vector<std::string> subjects;
  for (const RwRequestOutcome *row = RwRequestOutcomes(); row->subject; ++row)
    if (row->refusedPlace == kRefusalReport && row->notKnownSays[1] != 0)
      subjects.push_back(row->subject);
  return subjects;
}

class ClosedOperationTest : public RecoveryCopyFixture {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    Edit("objects.nxs", "\t\t: (web-srv\n", std::string(kClosedOpRouter) + "\t\t: (web-srv\n");
  }
};

TEST_F(ClosedOperationTest, AnOperationCutByTheCloseSaysOnlyTheClose)
{
  const std::vector<std::string> subjects = OperationsTellingNoAnswer();
  ASSERT_GE(subjects.size(), 5u);
  const std::string data = reg.dir() + "/data";
  const ScopedDataHome dataHome(data);
  ASSERT_TRUE(dataHome.Set());
  for (const std::string &subject : subjects) {
    SCOPED_TRACE(subject);
    auto run = ClosedOperationRuns().find(subject);
    ASSERT_NE(run, ClosedOperationRuns().end()) << "no way to run " << subject << " is known here";
    std::string served;
    ASSERT_NO_FATAL_FAILURE(ConnectWithAnAddedRule(served));
    NxUiDriver ui(app->GetMainFrame());
    ASSERT_TRUE(server->Rule("subject=" + subject + " mode=close"));
    boxes.AllowUnscriptedOk(true);
    {
      NxDialogScript script;
      script.Expect(run->second.dialog, run->second.step);
      ASSERT_TRUE(ui.PickMenu(run->second.command));
      NxUiDriver::SettleUntil([&] { return app->GetMainFrame() == nullptr; });
      NxUiDriver::Settle();
      EXPECT_EQ(script.Remaining(), 0u);
    }
    EXPECT_EQ(1u, RequestCount(subject.c_str())) << "the request went";
    std::vector<std::string> said;
    for (const auto &box : boxes.Shown())
      said.push_back(box.text);
    ASSERT_EQ(said.size(), 2u) << (said.size() > 2 ? said[2] : std::string());
    EXPECT_EQ(said[0], "Server is disconnected !");
    EXPECT_EQ(said[1].rfind("The changes that were not saved are kept in " + data + "/nexora/recovery/", 0), 0u)
        << said[1];
    EXPECT_EQ(nullptr, app->GetMainFrame()) << "the editor ended";
    app.reset();
    boxes.Clear();
    // The next run has a server of its own.
    server.reset();
    ASSERT_NO_FATAL_FAILURE(StartLoginServer(server, reg.dir()));
  }
}

}  // namespace
