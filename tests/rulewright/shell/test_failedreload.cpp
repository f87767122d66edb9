// File > Refresh against the test server when the reload does not go
// through: refused, unanswered (the server stops answering, then answers
// late) and the connection lost. Nothing the editor holds is let go before
// the store has everything again, so what a person does next (Open, an edit
// of a rule cell, Save, Refresh again, Exit) works on the policy as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "platform/core/msgqueue.h"
#include "platform/core/strtable.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/model/rulebase.h"
#include "common/nxbaseobj.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulecell.h"
#include "rules/model/ruletab.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/maintabview.h"
#include "shell/res/rwopenpolicyres.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

enum : UINT { kRefreshCmd = 32877 };

std::string LoadedText(UINT id)
{
  CString text;
  AfxLoadString(id, text);
  return text.GetString();
}

class FailedReloadTest : public EditorServerFixture<AppFixture> {
protected:
  CNxRulesDoc *Doc() { return app->GetRulesDoc(); }

  void SetUp() override
  {
    EditorServerFixture<AppFixture>::SetUp();
    ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect());
    ShowMainFrame();
    ASSERT_NE(Doc()->GetSelected(1), nullptr) << "a bandwidth policy whose cells name objects";
    // Another administrator changed the database: Refresh is offered.
    ASSERT_TRUE(server->Notify("subject=nxm-update-data"));
    for (int i = 0; i < 1000 && !app->GetMainFrame()->m_reloadPending; ++i)
      NxPumpMessage(NX_MSG_ALL);
    ASSERT_TRUE(RefreshOffered());
  }
  std::string StatusWord()
  {
    NxUiDriver::Settle();
    auto *bar = DYNAMIC_DOWNCAST(CStatusBar, app->GetMainFrame()->GetMessageBar());
    return bar ? std::string(bar->GetPaneText(0).GetString()) : std::string("(no status bar)");
  }
  bool RefreshOffered() { return NxUiDriver(app->GetMainFrame()).MenuShows(kRefreshCmd).enabled; }
  std::vector<std::string> Shown()
  {
    std::vector<std::string> texts;
    for (const auto &box : boxes.Shown())
      texts.push_back(box.text);
    return texts;
  }
  // File > Refresh as a person picks it.
  void PickRefresh()
  {
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(kRefreshCmd));
    NxUiDriver::Settle();
  }
  // File > Open, the policy "Standard" of every kind, OK: each kind's
  // revert copy is made from the rule base in front, every cell of it read.
  // byKey: Ctrl+O, which leaves the status bar to the command alone (a
  // menu's prompts put the bar's idle word back by themselves).
  void OpenStandard(bool byKey = false)
  {
    NxDialogScript script;
    script.Expect(IDD_OPEN_POLICY, [](NxDialogDriver &d) {
      ASSERT_TRUE(NxUiDriver(d.Window()).PickComboItem(IDC_CHOOSE_NAME, "Standard"));
      d.Click(IDOK);
    });
    if (byKey)
      NxUiDriver(app->GetMainFrame()).Key('O', MK_CONTROL);
    else
      ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_FILE_OPEN));
    NxUiDriver::Settle();
    EXPECT_EQ(script.Remaining(), 0u);
    for (int kind = 0; kind < 2; ++kind) {
      ASSERT_NE(Doc()->GetRevertCopy(kind), nullptr);
      EXPECT_EQ(Doc()->GetRevertCopy(kind)->GetTab(0)->GetRuleCount(),
                Doc()->GetSelected(kind)->GetTab(0)->GetRuleCount());
    }
  }
  // The program's n-th request from now runs into its time-out once the
  // server has it (a rule holds its answer): the clock moves past the
  // time-out from inside that request's wait, and "No response from
  // server!" is answered OK. The earlier ones are answered in time.
  void TimeOutRequest(int n)
  {
    CNxSession *session = app->GetStore()->GetSessionPtr();
    ASSERT_NE(nullptr, session);
    const int sent = session->GetSequence();
    const size_t recorded = server->Requests().size();
    auto moved = std::make_shared<bool>(false);
    nxtest::ServerProcess *srv = server.get();
    NxScopedManualClock *clk = &clock;
    NxSetIdleHandler([srv, clk, session, sent, recorded, moved, n](LONG) {
      if (!*moved && session->GetSequence() >= sent + n) {
        srv->WaitRequests(recorded + size_t(n));
        clk->Advance(15001);
        *moved = true;
      }
      return FALSE;
    });
    boxes.Answer(IDOK);
  }
  std::vector<std::string> CellNames(CNxRulesView *grid, int row, int cellIndex)
  {
    std::vector<std::string> names;
    CRuleCell *cell = grid->GetRule(row)->GetCell(cellIndex);
    for (int i = 0; cell && i < cell->GetCount(); ++i)
      names.push_back(cell->GetAt(i)->GetName());
    return names;
  }
};

// Each way a reload can fail, one after the other on one start: the
// person's policy stays in front (the same rule bases, their objects
// alive), the outcome is said as it was, and Refresh is offered again.
TEST_F(FailedReloadTest, AReloadThatDoesNotGoThroughKeepsThePolicyAndEveryCommandWorks)
{
  // The editor installs the reload's texts with its policy commands: they
  // are read once a Refresh has run, by these stand-ins.
  const std::string noAnswer = "<unanswered>", answeredLate = "<answered late>";
  auto text = [&](const std::string &s) {
    return s == noAnswer ? LoadedText(IDS_RELOAD_UNANSWERED) : s == answeredLate ? LoadedText(IDS_RELOAD_LATE_ANSWERED) : s;
  };
  struct Case {
    const char *what;
    const char *rule;
    int unanswered;  // the reload's request that gets no answer (1: the first), or 0
    std::vector<std::string> boxes;
    std::string status;
    std::string late;  // what the status bar says once the late answer came
  } cases[] = {
      {"the objects refused", "subject=load-conf-objects status=error code=5 errtext=gone", 0,
       {"The server refused to send the network objects database:\ngone\n\nNothing was reloaded: the policy is "
        "shown as it was. Refresh tries again."},
       "Error reloading objects", ""},
      {"the setup refused", "subject=load-setup-objects status=error code=5 errtext=setup%20locked", 0,
       {"The server refused to send the setup objects:\nsetup locked\n\nNothing was reloaded: the policy is shown "
        "as it was. Refresh tries again."},
       "Error reloading objects", ""},
      {"the methods refused", "subject=load-encryption-methods status=error code=5", 0,
       {"The server refused to send the encryption methods:\nno reason was given.\n\nNothing was reloaded: the "
        "policy is shown as it was. Refresh tries again."},
       "Error reloading encryption methods", ""},
      {"the server stopped at the unload", "subject=unload-scope mode=hold", 1, {"No response from server!"},
       noAnswer, answeredLate},
      {"the server stopped at the objects", "subject=load-conf-objects mode=hold", 2,
       {"No response from server!"}, noAnswer, answeredLate},
      {"the server stopped, then refused", "subject=load-setup-objects mode=hold status=error code=5 errtext=busy",
       4, {"No response from server!"}, noAnswer, "The server has refused the reload that timed out: busy"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CRuleBase *security = Doc()->GetSelected(0), *bandwidth = Doc()->GetSelected(1);
    const int securityRules = security->GetTab(0)->GetRuleCount();
    CNxObject *any = app->GetStore()->FindObject("Any");
    ASSERT_TRUE(server->Rule(c.rule));
    boxes.Clear();
    if (c.unanswered)
      TimeOutRequest(c.unanswered);
    else
      boxes.Answer(IDOK);
    ASSERT_NO_FATAL_FAILURE(PickRefresh());
    NxSetIdleHandler(nullptr);
    EXPECT_EQ(Shown(), c.boxes);
    EXPECT_EQ(StatusWord(), text(c.status));
    EXPECT_EQ(Doc()->GetSelected(0), security) << "the policy in front stays";
    EXPECT_EQ(Doc()->GetSelected(1), bandwidth);
    EXPECT_EQ(security->GetTab(0)->GetRuleCount(), securityRules);
    EXPECT_EQ(app->GetStore()->FindObject("Any"), any) << "the objects were not let go";
    EXPECT_TRUE(Doc()->IsLoaded());
    EXPECT_TRUE(RefreshOffered()) << "Refresh tries again";
    if (c.unanswered) {
      // The server answers at last: what it did is said, nothing is taken
      // for done, and the policy is still the one in front.
      ASSERT_EQ("ok", server->Command("release"));
      // The answer comes over the socket: wait for it, never on wall time.
      while (StatusWord() == text(c.status) && !HasFailure())
        if (!NxPumpMessage(NX_MSG_ALL))
          NxWaitMessage(NX_MSG_SOCKET, -1);
      EXPECT_EQ(StatusWord(), text(c.late));
      EXPECT_EQ(Doc()->GetSelected(0), security);
    }
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(OpenStandard(true));
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
    // The Open went well: the failed reload's word does not stay as if it
    // were the Open's.
    EXPECT_EQ(StatusWord(), "Ready");
  }

  // An edit of a rule cell: the first object of rule 2's Service cell
  // picked and taken out with Del.
  CMainTabView *tabs = nullptr;
  CNxRulesView *grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, grid));
  NxUiDriver ui(app->GetMainFrame());
  const std::vector<std::string> before = CellNames(grid, 1, NXRULE_SERVICES);
  ASSERT_GE(before.size(), 2u);
  CRect rect = grid->GetCellRect(1, 3);
  ui.Click(grid, CPoint(rect.left + 12, rect.top + 4));
  NxUiDriver::Settle();
  ui.Key(VK_DELETE);
  NxUiDriver::Settle();
  const std::vector<std::string> edited = CellNames(grid, 1, NXRULE_SERVICES);
  ASSERT_EQ(edited, std::vector<std::string>(before.begin() + 1, before.end()));
  ASSERT_TRUE(Doc()->IsModified());

  // Refresh with the edit unsaved: "Save changes?" Yes saves it, then the
  // server refuses the objects. The edit is stored and still in front.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  ASSERT_TRUE(server->Rule("subject=load-conf-objects status=error code=5 errtext=gone"));
  boxes.Clear();
  boxes.Answer(IDYES).Answer(IDOK);
  ASSERT_NO_FATAL_FAILURE(PickRefresh());
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[0], "Save changes?");
  EXPECT_EQ(Shown()[1].rfind("The server refused to send the network objects database:", 0), 0u) << Shown()[1];
  EXPECT_EQ(RequestCount("store-rules"), 1u);
  EXPECT_EQ(CellNames(grid, 1, NXRULE_SERVICES), edited) << "the saved edit stays in front";
  EXPECT_FALSE(Doc()->IsModified());

  // Another edit, and File > Save stores the policy in front.
  rect = grid->GetCellRect(1, 3);
  ui.Click(grid, CPoint(rect.left + 12, rect.top + 4));
  NxUiDriver::Settle();
  ui.Key(VK_DELETE);
  NxUiDriver::Settle();
  const std::vector<std::string> twice = CellNames(grid, 1, NXRULE_SERVICES);
  ASSERT_EQ(twice, std::vector<std::string>(edited.begin() + 1, edited.end()));
  ASSERT_EQ("ok", server->Command("clear-requests"));
  boxes.Clear();
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  EXPECT_EQ(RequestCount("store-rules"), 1u);
  EXPECT_FALSE(Doc()->IsModified());

  // The objects come back but the bandwidth rule bases are refused: the old
  // ones name objects that are gone, so the kind goes until a Refresh reads
  // it, and Refresh stays offered for that. Open works on what is left.
  ASSERT_TRUE(server->Rule("subject=load-command status=error code=5 errtext=later"));
  boxes.Clear();
  ASSERT_NO_FATAL_FAILURE(PickRefresh());
  EXPECT_EQ(StatusWord(),
            "The bandwidth rule bases could not be read again: they are not shown until a Refresh reads them.");
  EXPECT_EQ(Doc()->GetSelected(1), nullptr);
  EXPECT_EQ(Doc()->GetRuleBaseCount(1), 0);
  EXPECT_TRUE(RefreshOffered());
  {
    NxDialogScript script;
    script.Expect(IDD_OPEN_POLICY, [](NxDialogDriver &d) {
      ASSERT_TRUE(NxUiDriver(d.Window()).PickComboItem(IDC_CHOOSE_NAME, "Standard"));
      d.Click(IDOK);
    });
    ASSERT_TRUE(ui.PickMenu(ID_FILE_OPEN));
    NxUiDriver::Settle();
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;

  // Refresh again, answered: the policy comes back from the server, with
  // the saved edit and the bandwidth rule bases.
  boxes.Clear();
  ASSERT_NO_FATAL_FAILURE(PickRefresh());
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  EXPECT_EQ(StatusWord(), "Reload successful");
  EXPECT_TRUE(Doc()->IsLoaded());
  ASSERT_NE(Doc()->GetSelected(1), nullptr);
  EXPECT_EQ(CellNames(grid, 1, NXRULE_SERVICES), twice) << "as the server stored it";
  EXPECT_FALSE(RefreshOffered()) << "until the next change of the database";
  ASSERT_NO_FATAL_FAILURE(OpenStandard());

  // Exit: nothing unsaved, nothing asked.
  ExitAnswering(IDOK, false);
}

// The objects come back but the server refuses the security rule bases:
// Refresh's box gives the reason, the rule bases stay in front over the
// objects just read (each cell naming the store's objects of now), Refresh
// stays offered, and the next Refresh asks for them again and shows them.
TEST_F(FailedReloadTest, RefusedSecurityRulesAreSaidAndKeptAndTheNextRefreshReadsThem)
{
  CMainTabView *tabs = nullptr;
  CNxRulesView *grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, grid));
  const std::string name = Doc()->GetSelected(0)->GetName().GetString();
  const int rules = Doc()->GetSelected(0)->GetTab(0)->GetRuleCount();
  const std::vector<std::string> services = CellNames(grid, 1, NXRULE_SERVICES);
  ASSERT_FALSE(services.empty());
  ASSERT_GT(rules, 1);

  ASSERT_TRUE(server->Rule("subject=load-rules status=error code=5 errtext=rules%20locked"));
  ASSERT_EQ("ok", server->Command("clear-requests"));
  boxes.Clear();
  boxes.Answer(IDOK);
  ASSERT_NO_FATAL_FAILURE(PickRefresh());
  EXPECT_EQ(RequestCount("load-conf-objects"), 1u) << "the objects were read again";
  EXPECT_EQ(Shown(), std::vector<std::string>{"Refresh was refused by the server:\n\nrules locked"});
  EXPECT_EQ(StatusWord(), "The Security and Address Translation rule bases were not read again: they are shown as "
                          "they were. Refresh tries again.");
  ASSERT_NE(Doc()->GetSelected(0), nullptr) << "the security rule bases stay in front";
  EXPECT_EQ(Doc()->GetSelected(0)->GetName().GetString(), name);
  EXPECT_EQ(Doc()->GetSelected(0)->GetTab(0)->GetRuleCount(), rules);
  EXPECT_EQ(grid->GetRuleCount(), rules) << "the grid shows them";
  EXPECT_EQ(CellNames(grid, 1, NXRULE_SERVICES), services);
  CRuleCell *cell = grid->GetRule(1)->GetCell(NXRULE_SERVICES);
  EXPECT_EQ(app->GetStore()->FindObject(cell->GetAt(0)->GetName()), cell->GetAt(0))
      << "the cell names the object the store holds now";
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_TRUE(RefreshOffered()) << "Refresh tries again";

  // Refresh again, answered: the rule bases are asked for and read.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  boxes.Clear();
  ASSERT_NO_FATAL_FAILURE(PickRefresh());
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  EXPECT_EQ(RequestCount("load-rules"), 1u);
  EXPECT_EQ(StatusWord(), "Reload successful");
  ASSERT_NE(Doc()->GetSelected(0), nullptr);
  EXPECT_EQ(Doc()->GetSelected(0)->GetTab(0)->GetRuleCount(), rules);
  EXPECT_EQ(CellNames(grid, 1, NXRULE_SERVICES), services);
  ExitAnswering(IDOK, false);
}

// The connection lost in the middle of a reload: the editor says so once and
// ends, the policy it had never let go before.
TEST_F(FailedReloadTest, AConnectionLostDuringTheReloadEndsTheEditorCleanly)
{
  ASSERT_TRUE(server->Rule("subject=load-conf-objects mode=close"));
  boxes.Clear();
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(kRefreshCmd));
  NxUiDriver::Settle();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Server is disconnected !"})) << "said once";
  EXPECT_EQ(app->GetMainFrame(), nullptr) << "the editor ended";
  app->ExitInstance();
  app.reset();
  NxResetQueue();
}

}  // namespace
