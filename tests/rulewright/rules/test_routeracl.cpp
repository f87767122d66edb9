// Router access lists: the dialog that picks the router and the operation
// (the routers offered, the interface rows, the import controls, the
// refusals, the import permission), and the rules document's Access Lists
// command against the test server (the request each operation sends).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/serveroperationdlg.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/msgqueue.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/model/rulebase.h"
#include "rules/res/rwaclres.h"
#include "rules/routeracldlg.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/server/src/serverproc.h"

namespace {

// Routers and integrated firewalls the server configures, and network
// objects that look like them but must never be offered.
const char kRouters[] =
    "\t\t: (rtr-two\n\t\t\t:type (router)\n\t\t\t:firewall (not-installed)\n\t\t\t:location (internal)\n"
    "\t\t\t:ipaddr (10.2.0.1)\n"
    "\t\t\t:if-0 (eth0\n\t\t\t\t:description (outside)\n\t\t\t\t:ipaddr (10.2.0.1)\n\t\t\t)\n"
    "\t\t\t:if-1 (eth1\n\t\t\t\t:description (inside)\n\t\t\t\t:ipaddr (10.3.0.1)\n\t\t\t)\n\t\t)\n"
    "\t\t: (rtr-one\n\t\t\t:type (router)\n\t\t\t:firewall (not-installed)\n\t\t\t:location (internal)\n"
    "\t\t\t:ipaddr (10.4.0.1)\n"
    "\t\t\t:if-0 (s0\n\t\t\t\t:description (serial0)\n\t\t\t\t:ipaddr (10.4.0.1)\n\t\t\t)\n\t\t)\n"
    "\t\t: (box-bare\n\t\t\t:type (blackbox)\n\t\t\t:firewall (not-installed)\n\t\t\t:location (internal)\n"
    "\t\t\t:ipaddr (10.5.0.1)\n\t\t)\n"
    "\t\t: (rtr-fw\n\t\t\t:type (router)\n\t\t\t:firewall (installed)\n\t\t\t:location (internal)\n"
    "\t\t\t:ipaddr (10.6.0.1)\n\t\t)\n"
    "\t\t: (rtr-ext\n\t\t\t:type (router)\n\t\t\t:firewall (not-installed)\n\t\t\t:location (external)\n"
    "\t\t\t:ipaddr (10.7.0.1)\n\t\t)\n"
    "\t\t: (sw-core\n\t\t\t:type (switch)\n\t\t\t:firewall (not-installed)\n\t\t\t:location (internal)\n"
    "\t\t\t:ipaddr (10.8.0.1)\n\t\t)\n"
    "\t\t: (gw-plain\n\t\t\t:type (gateway)\n\t\t\t:firewall (not-installed)\n\t\t\t:location (internal)\n"
    "\t\t\t:ipaddr (10.9.0.1)\n\t\t)\n";

const int kImportOnly[] = {IDC_ACL_INTERFACE_LABEL, IDC_ACL_DIRECTION_GROUP, IDC_ACL_DISPLAY_GROUP,
                           IDC_ACL_INTERFACE,       IDC_ACL_INBOUND,         IDC_ACL_OUTBOUND,
                           IDC_ACL_EITHERBOUND,     IDC_ACL_ASCII,           IDC_ACL_RULEBASE};

std::vector<std::string> ComboTexts(NxDialogDriver &d, int id)
{
  std::vector<std::string> out;
  auto *combo = dynamic_cast<CComboBox *>(d.Item(id));
  for (int i = 0; combo && i < combo->GetCount(); ++i) {
    CString text;
    combo->GetLBText(i, text);
    out.push_back(text.GetString());
  }
  return out;
}

// Picks the router of that name in the router combo as the user would.
void PickRouter(NxDialogDriver &d, const char *name)
{
  std::vector<std::string> routers = ComboTexts(d, IDC_ACL_ROUTER);
  for (size_t i = 0; i < routers.size(); ++i)
    if (routers[i] == name) {
      d.Select(IDC_ACL_ROUTER, int(i));
      return;
    }
  ADD_FAILURE() << "router " << name << " is not offered";
}

std::string Attr(NxSet *set, const char *key) { return GetAttrString(set, NxAtom(key)); }

// The dialog on its own, over the bundled policy with the routers above.
class RouterAccessListDialog : public AppFixture {
protected:
  NxSet *request = nullptr;

  void SetUp() override
  {
    AppFixture::SetUp();
    Edit("objects.nxs", "\t\t: (web-srv\n", std::string(kRouters) + "\t\t: (web-srv\n");
    boxes.AllowUnscriptedOk(true);
    ASSERT_TRUE(StartLocal());
    boxes.AllowUnscriptedOk(false);
    boxes.Clear();
    app->GetStore()->SetPermissions(0x7fffffff);
    RwAddAccessListResources();
    request = nxset_addref(new NxSet(NxAtom("")));
  }
  void TearDown() override
  {
    if (request)
      nxset_release(request);
    AppFixture::TearDown();
  }
  INT_PTR Run(NxDialogScript::Step step)
  {
    NxDialogScript script;
    script.Expect(IDD_ROUTER_ACCESS_LIST, std::move(step));
    CRouterAccessListDlg dialog(nullptr, request);
    return dialog.DoModal();
  }
};

TEST_F(RouterAccessListDialog, OffersOnlyInternalRoutersWithoutTheFirewallModule)
{
  INT_PTR result = Run([](NxDialogDriver &d) {
    EXPECT_EQ((std::vector<std::string>{"box-bare", "rtr-one", "rtr-two"}), ComboTexts(d, IDC_ACL_ROUTER));
    EXPECT_EQ(-1, d.CurSel(IDC_ACL_ROUTER));
    // Verify is the operation at the start; the import's controls wait.
    EXPECT_EQ(1, d.Check(IDC_ACL_VERIFY));
    for (int id : kImportOnly)
      EXPECT_FALSE(d.Visible(id)) << id;
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, result);
}

TEST_F(RouterAccessListDialog, InterfaceRowsFollowTheChosenRouter)
{
  Run([](NxDialogDriver &d) {
    d.Click(IDC_ACL_IMPORT);
    for (int id : kImportOnly)
      EXPECT_TRUE(d.Visible(id)) << id;
    auto *dialog = static_cast<CRouterAccessListDlg *>(d.Dialog());
    EXPECT_TRUE(ComboTexts(d, IDC_ACL_INTERFACE).empty()) << "no router, no interface";
    PickRouter(d, "rtr-two");
    EXPECT_EQ((std::vector<std::string>{"outside", "inside", "All"}), ComboTexts(d, IDC_ACL_INTERFACE));
    ASSERT_NE(nullptr, dialog->GetInterfaceTable());
    EXPECT_EQ(3, dialog->GetInterfaceTable()->Count());
    EXPECT_EQ(300, static_cast<CComboBox *>(d.Item(IDC_ACL_INTERFACE))->GetHorizontalExtent());
    // One interface: that one, without "All".
    PickRouter(d, "rtr-one");
    EXPECT_EQ((std::vector<std::string>{"serial0"}), ComboTexts(d, IDC_ACL_INTERFACE));
    EXPECT_EQ(0, d.CurSel(IDC_ACL_INTERFACE));
    EXPECT_EQ("rtr-one", std::string(d.Text(IDC_ACL_ROUTER).GetString())) << "the reload kept the pick";
    d.Click(IDOK);
  });
  EXPECT_EQ("import", Attr(request, "operation"));
  EXPECT_EQ("rtr-one", Attr(request, "router"));
  EXPECT_EQ("serial0", Attr(request, "interface"));
}

TEST_F(RouterAccessListDialog, BackFromImportHidesItsControlsAndKeepsTheirValues)
{
  INT_PTR result = Run([](NxDialogDriver &d) {
    PickRouter(d, "rtr-two");
    d.Click(IDC_ACL_IMPORT);
    d.Select(IDC_ACL_INTERFACE, 1);
    d.Click(IDC_ACL_OUTBOUND);
    d.Click(IDC_ACL_RULEBASE);
    d.Click(IDC_ACL_VIEW);
    for (int id : kImportOnly)
      EXPECT_FALSE(d.Visible(id)) << id;
    EXPECT_EQ("rtr-two", std::string(d.Text(IDC_ACL_ROUTER).GetString()));
    d.Click(IDOK);
  });
  ASSERT_EQ(IDOK, result);
  EXPECT_EQ("view", Attr(request, "operation"));
  EXPECT_EQ("rtr-two", Attr(request, "router"));
  EXPECT_EQ("inside", Attr(request, "interface"));
  EXPECT_EQ("outbound", Attr(request, "direction"));
  EXPECT_EQ("rulebase", Attr(request, "display"));
}

TEST_F(RouterAccessListDialog, RefusesOkWithoutRouterOrWithoutInterfaceToImport)
{
  boxes.Answer(IDOK).Answer(IDOK);
  INT_PTR result = Run([this](NxDialogDriver &d) {
    d.Click(IDOK);
    ASSERT_TRUE(d.IsOpen());
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ("No Router was selected", boxes.Shown()[0].text);
    EXPECT_EQ(UINT(MB_ICONEXCLAMATION), boxes.Shown()[0].icon());
    EXPECT_EQ(IDC_ACL_ROUTER, d.FocusId());
    // A router without interfaces leaves nothing to import from.
    PickRouter(d, "box-bare");
    d.Click(IDC_ACL_IMPORT);
    EXPECT_TRUE(ComboTexts(d, IDC_ACL_INTERFACE).empty());
    d.Click(IDOK);
    ASSERT_TRUE(d.IsOpen());
    ASSERT_EQ(2u, boxes.Shown().size());
    EXPECT_EQ("No Interface was selected", boxes.Shown()[1].text);
    EXPECT_EQ(UINT(MB_ICONEXCLAMATION), boxes.Shown()[1].icon());
    EXPECT_EQ(IDC_ACL_INTERFACE, d.FocusId());
    // Verifying needs no interface.
    d.Click(IDC_ACL_VERIFY);
    d.Click(IDOK);
  });
  EXPECT_EQ(IDOK, result);
  EXPECT_EQ("verify", Attr(request, "operation"));
  EXPECT_EQ("box-bare", Attr(request, "router"));
}

TEST_F(RouterAccessListDialog, ImportNeedsTheRuleWriteBitOrFullWritePermission)
{
  struct Case {
    DWORD word;
    bool importEnabled;
  } cases[] = {
      {0x40, false},          // reads rules only
      {0x80, true},           // writes security rules
      {0x40000, true},        // writes everything
      {0x40 | 0x40000, true},
      {0x0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    app->GetStore()->SetPermissions(c.word);
    Run([&c](NxDialogDriver &d) {
      EXPECT_EQ(c.importEnabled, d.Enabled(IDC_ACL_IMPORT));
      // Nothing else is touched: verifying and viewing stay open to all.
      EXPECT_TRUE(d.Enabled(IDC_ACL_VERIFY));
      EXPECT_TRUE(d.Enabled(IDC_ACL_VIEW));
      EXPECT_TRUE(d.Enabled(IDC_ACL_ROUTER));
      EXPECT_TRUE(d.Enabled(IDOK));
      d.Click(IDCANCEL);
    });
  }
}

// The command against the test server.
class AccessListsCommand : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    Edit("objects.nxs", "\t\t: (web-srv\n", std::string(kRouters) + "\t\t: (web-srv\n");
    ServePolicyAndConnect(&served);
  }
  CNxRulesDoc *Doc() { return app->GetRulesDoc(); }
  // The server's own copy of the policy, which its answers change (the
  // test's copy is only what it was served from).
  std::string served;
  // The server's objects file, as text.
  std::string ServedObjects()
  {
    std::ifstream in(served + "/objects.nxs");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("web-srv"), std::string::npos) << "the server's objects were not read";
    return text;
  }
  // The editor started again on a fresh copy of the policy with the routers,
  // the server answering from it.
  void StartAfresh()
  {
    if (app && app->m_serverDisconnected)
      app->ExitInstance();
    app.reset();
    NxResetQueue();
    ASSERT_EQ("ok", server->Command("clear-rules"));
    std::filesystem::remove_all(policy);
    std::filesystem::copy(NX_SOURCE_DIR "/policy", policy);
    std::filesystem::copy_file(policy + "/rules.nxs", policy + "/grules.nxs");
    Edit("objects.nxs", "\t\t: (web-srv\n", std::string(kRouters) + "\t\t: (web-srv\n");
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect(&served));
  }
  void Run(UINT command) { Doc()->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr); }
  static void WaitForEnd(NxDialogDriver &d)
  {
    while (!d.Dialog()->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
  }
  // Access Lists on rtr-two, Import, as a rule base, OK: the import through
  // the menu as a user starts it, its operation window waited out.
  static void ImportRtrTwoAsRuleBase(NxFrameDriver &driver)
  {
    NxDialogScript script;
    script
        .Expect(IDD_ROUTER_ACCESS_LIST,
                [](NxDialogDriver &d) {
                  PickRouter(d, "rtr-two");
                  d.Click(IDC_ACL_IMPORT);
                  d.Click(IDC_ACL_RULEBASE);
                  d.Click(IDOK);
                })
        .Expect(IDD_SERVER_OPERATION, WaitForEnd);
    ASSERT_TRUE(driver.Command(32829));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // The report window's caption and text; closes it.
  static NxDialogScript::Step ReadReport(std::string &caption, std::string &text)
  {
    return [&caption, &text](NxDialogDriver &d) {
      CString c;
      d.Window()->GetWindowText(c);
      caption = c.GetString();
      text = d.Text(IDC_REPORT_TEXT).GetString();
      d.Click(IDC_OPERATION_BUTTON);
    };
  }
  static void Release(std::vector<NxSet *> &sets)
  {
    for (NxSet *s : sets)
      nxset_release(s);
    sets.clear();
  }
};

TEST_F(AccessListsCommand, IsOfferedToAConnectedRuleReaderOutsideGlobalAndInstalledPolicies)
{
  NxFrameDriver driver(app->GetMainFrame());
  ExpectOffered(32829, {
      {"every right", 0x7fffffff, 0, true},
      {"security reader", 0x40, 0, true},
      {"bandwidth reader", 0x200, 0, true},
      {"compression reader", 0x1000, 0, true},
      {"writer without a read bit", 0x7fffffff & ~DWORD(0x1240), 0, false},
      {"global policy", 0x7fffffff, 1, false},
  });
  app->GetStore()->SetPermissions(0x7fffffff);
  // An installed policy's store, connected and with every right.
  CNxObjectStore *own = app->GetStore();
  auto *target = new CNxObjectStore();
  target->SetSession(own->GetSessionPtr());
  target->SetPermissions(0x7fffffff);
  app->PushTargetStore(target);
  EXPECT_FALSE(driver.UpdateState(32829).enabled) << "an installed policy is shown";
  target->SetSession(nullptr);
  app->PopTargetStore();
  EXPECT_TRUE(driver.UpdateState(32829).enabled);
}

TEST_F(AccessListsCommand, ViewAndVerifySendTheFilterRequestForTheSelectedRuleBaseAndRouter)
{
  struct Case {
    int radio;
    const char *subject;
  } cases[] = {{IDC_ACL_VIEW, "view-routers-filter"}, {IDC_ACL_VERIFY, "verify-routers-filter"}};
  std::string security = Doc()->GetSelectedRuleBaseName(0).GetString();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.subject);
    ASSERT_EQ("ok", server->Command(std::string("operation subject=") + c.subject +
                                    " end=ok result=access-list%20101%20permit"));
    std::string caption, text;
    NxDialogScript script;
    script
        .Expect(IDD_ROUTER_ACCESS_LIST,
                [&c](NxDialogDriver &d) {
                  PickRouter(d, "rtr-two");
                  d.Click(c.radio);
                  d.Click(IDOK);
                })
        .Expect(IDD_SERVER_OPERATION, WaitForEnd)
        .Expect(IDD_OPERATION_REPORT, ReadReport(caption, text));
    Run(32829);
    EXPECT_EQ("Policy Script", caption);
    EXPECT_EQ("access-list 101 permit", text);
    std::vector<NxSet *> asked = Requests(c.subject);
    ASSERT_EQ(1u, asked.size());
    NxSet *body = asked[0]->Find(NxAtom("body"));
    EXPECT_EQ(security, Attr(body, "rulename"));
    ASSERT_NE(nullptr, body->Find(NxAtom("rule-base")));
    EXPECT_NE(nullptr, body->Find(NxAtom("rule-base"))->Find(NxAtom("rule")));
    ASSERT_NE(nullptr, body->Find(NxAtom("targets")));
    EXPECT_EQ("rtr-two", Attr(body, "targets"));
    EXPECT_EQ(nullptr, body->Find(NxAtom("info"))) << "view and verify send no request set";
    Release(asked);
    ASSERT_EQ("ok", server->Command("clear-requests"));
  }
}

TEST_F(AccessListsCommand, ImportAsRuleBaseAddsTheImportedPolicy)
{
  ASSERT_EQ("ok", server->Command("operation subject=import-routers-filter end=ok result=(result%20:policy%20(acl))"));
  std::vector<std::string> before = RuleBaseNames(0);
  NxDialogScript script;
  script
      .Expect(IDD_ROUTER_ACCESS_LIST,
              [](NxDialogDriver &d) {
                PickRouter(d, "rtr-two");
                d.Click(IDC_ACL_IMPORT);
                d.Select(IDC_ACL_INTERFACE, 2);
                d.Click(IDC_ACL_EITHERBOUND);
                d.Click(IDC_ACL_RULEBASE);
                d.Click(IDOK);
              })
      .Expect(IDD_SERVER_OPERATION, WaitForEnd);
  Run(32829);
  std::vector<NxSet *> asked = Requests("import-routers-filter");
  ASSERT_EQ(1u, asked.size());
  NxSet *body = asked[0]->Find(NxAtom("body"));
  EXPECT_EQ("rtr-two", Attr(body, "targets"));
  NxSet *info = body->Find(NxAtom("info"));
  ASSERT_NE(nullptr, info);
  EXPECT_EQ("import", Attr(info, "operation"));
  EXPECT_EQ("All", Attr(info, "interface"));
  EXPECT_EQ("eitherbound", Attr(info, "direction"));
  EXPECT_EQ("rulebase", Attr(info, "display"));
  EXPECT_EQ(nullptr, info->Find(NxAtom("router"))) << "the router goes as the target only";
  EXPECT_EQ(nullptr, body->Find(NxAtom("rule-base")));
  Release(asked);
  std::vector<std::string> after = RuleBaseNames(0);
  ASSERT_EQ(before.size() + 1, after.size());
  EXPECT_EQ("acl_0", after.back());
  EXPECT_STREQ("acl_0", Doc()->GetSelected(0)->GetName());
}

TEST_F(AccessListsCommand, ImportAsTextShowsTheRoutersList)
{
  ASSERT_EQ("ok", server->Command("operation subject=import-routers-filter end=ok result=access-list%20102%20deny"));
  std::vector<std::string> before = RuleBaseNames(0);
  std::string caption, text;
  NxDialogScript script;
  script
      .Expect(IDD_ROUTER_ACCESS_LIST,
              [](NxDialogDriver &d) {
                PickRouter(d, "rtr-one");
                d.Click(IDC_ACL_IMPORT);
                d.Click(IDOK);
              })
      .Expect(IDD_SERVER_OPERATION, WaitForEnd)
      .Expect(IDD_OPERATION_REPORT, ReadReport(caption, text));
  Run(32829);
  EXPECT_EQ("Imported Access List", caption);
  EXPECT_EQ("access-list 102 deny", text);
  std::vector<NxSet *> asked = Requests("import-routers-filter");
  ASSERT_EQ(1u, asked.size());
  NxSet *body = asked[0]->Find(NxAtom("body"));
  EXPECT_EQ("rtr-one", Attr(body, "targets"));
  NxSet *info = body->Find(NxAtom("info"));
  ASSERT_NE(nullptr, info);
  EXPECT_EQ("serial0", Attr(info, "interface"));
  EXPECT_EQ("inbound", Attr(info, "direction"));
  EXPECT_EQ("ascii", Attr(info, "display"));
  EXPECT_EQ(nullptr, info->Find(NxAtom("router")));
  Release(asked);
  EXPECT_EQ(before, RuleBaseNames(0));
}

TEST_F(AccessListsCommand, ARouterNoLongerKnownSendsNothing)
{
  CNxObjectCategory *net = app->GetStore()->GetCategory(NXCAT_NETOBJ);
  CNxObject *router = net->Lookup("rtr-two");
  ASSERT_NE(nullptr, router);
  NxDialogScript script;
  script.Expect(IDD_ROUTER_ACCESS_LIST, [&](NxDialogDriver &d) {
    PickRouter(d, "rtr-two");
    d.Click(IDC_ACL_VIEW);
    // The router leaves the store while the dialog is open.
    net->Remove(router, nullptr);
    d.Click(IDOK);
  });
  Run(32829);
  net->Add(router, nullptr);
  EXPECT_TRUE(server->Requests().empty());
  EXPECT_TRUE(boxes.Shown().empty());
}

// Verify Access List after the person changed objects, while the server
// takes their save and never answers it: whether they were saved is not
// known, so the verification (which works on the server's objects) is not
// sent, and the person is told so instead of shown an empty errors window.
// The changes stay to be saved; the late answer changes nothing of that.
TEST_F(AccessListsCommand, AVerifyWhoseSaveGoesUnansweredSaysSoAndIsNotSent)
{
  app->GetStore()->SetObjectsModified(1);
  ASSERT_EQ("ok", server->Command("rule subject=send-conf-objects mode=hold"));
  boxes.Answer(IDOK).Answer(IDOK);
  NxDialogScript script;
  script.Expect(IDD_ROUTER_ACCESS_LIST, [this](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    PickRouter(d, "rtr-two");
    ui.Click(IDC_ACL_VERIFY);
    // Time runs on while the editor waits for the save's answer: once the
    // server holds that request, so that no earlier answer is outrun.
    CNxSession *session = app->GetStore()->GetSessionPtr();
    const int sent = session->GetSequence();
    const size_t recorded = server->Requests().size();
    NxSetIdleHandler([this, session, sent, recorded](LONG) {
      if (!boxes.Shown().empty())
        return FALSE;
      // The idle work runs inside a request's wait: that request has gone.
      server->WaitRequests(recorded + size_t(session->GetSequence() - sent));
      if (RequestCount("send-conf-objects") == 0)
        return FALSE;
      clock.Advance(1000);
      return TRUE;
    });
    ui.Click(IDOK);
  });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(32829));
  NxSetIdleHandler(nullptr);
  EXPECT_EQ(script.Remaining(), 0u);
  std::vector<std::string> texts;
  for (auto &b : boxes.Shown())
    texts.push_back(b.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "No response from server!",
                       "No answer from the server to the save of the objects: whether they were saved is not "
                       "known, and your changes are kept. The verification was not sent: it goes only once the "
                       "objects are saved."}));
  EXPECT_EQ(RequestCount("send-conf-objects"), 1u);
  EXPECT_EQ(RequestCount("verify-routers-filter"), 0u);
  EXPECT_TRUE(app->GetStore()->IsObjectsModified()) << "the changes are kept for the next save";
  ASSERT_EQ("ok", server->Command("release"));
  NxUiDriver::Settle();
  EXPECT_TRUE(app->GetStore()->IsObjectsModified());
  EXPECT_EQ(boxes.Shown().size(), 2u);
}

// An import asked for after a Save whose answer never came: whether the
// server stored the policy is not known, so the import, which reads the
// server's objects and adds a rule base in front, first asks "Save
// changes?". Cancel there leaves the policy as it was and sends nothing.
TEST_F(AccessListsCommand, AnImportAfterASaveNotKnownAsksToSaveFirst)
{
  CMainFrame *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver ui(frame);
  NxUiDriver::Settle();
  const int rules = Doc()->GetSelected(0)->GetTab(0)->GetRuleCount();
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  ASSERT_EQ("ok", server->Command("rule subject=store-rules mode=none"));
  // While the editor waits, time runs on a second at each idle turn.
  AdvanceClockAtEachIdleTurn();
  boxes.AllowUnscriptedOk(true);
  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  NxSetIdleHandler(nullptr);
  ASSERT_TRUE(Doc()->IsSaveAwaited());
  ASSERT_FALSE(Doc()->IsModified());
  boxes.AllowUnscriptedOk(false);
  boxes.Clear();
  ASSERT_EQ("ok", server->Command("clear-requests"));
  const std::vector<std::string> before = RuleBaseNames(0);
  boxes.Answer(IDCANCEL);
  NxDialogScript script;
  script.Expect(IDD_ROUTER_ACCESS_LIST, [](NxDialogDriver &d) {
    NxUiDriver hands(d.Window());
    PickRouter(d, "rtr-two");
    hands.Click(IDC_ACL_IMPORT);
    hands.Click(IDC_ACL_RULEBASE);
    hands.Click(IDOK);
  });
  ASSERT_TRUE(ui.PickMenu(32829));
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // The save whose answer is out is named in the question, as not known.
  EXPECT_EQ(boxes.Shown()[0].text, "Save changes?\n\nNot known, the server has not answered yet: the save of the "
                                   "policy.");
  EXPECT_EQ(RequestCount("import-routers-filter"), 0u) << "cancelled: nothing imported";
  EXPECT_EQ(RequestCount("send-conf-objects"), 0u);
  EXPECT_EQ(RuleBaseNames(0), before);
  EXPECT_EQ(Doc()->GetSelected(0)->GetTab(0)->GetRuleCount(), rules + 1) << "the added rule stays";
  EXPECT_TRUE(Doc()->IsSaveAwaited()) << "still not known";
}

TEST_F(AccessListsCommand, CancelSendsNothing)
{
  NxDialogScript script;
  script.Expect(IDD_ROUTER_ACCESS_LIST, [](NxDialogDriver &d) {
    PickRouter(d, "rtr-two");
    d.Click(IDCANCEL);
  });
  Run(32829);
  EXPECT_TRUE(server->Requests().empty());
}

}  // namespace

namespace {

// Set text as a server command's value: a nameless set's first attribute on
// a line of its own, spaces and line feeds escaped.
std::string CommandSetValue(const std::string &text)
{
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i] == ' ' ? std::string("%20") : std::string(1, text[i]);
    if (text[i] == '(' && i + 1 < text.size() && text[i + 1] == ':')
      out += "%0A";
  }
  return out;
}

// An import whose first new host the server refuses: the reason once, and
// the import goes no further: no object of it here, no rule base, nothing
// unsaved; the next Save sends nothing of it.
TEST_F(AccessListsCommand, AnImportWhoseObjectIsRefusedMakesNothing)
{
  const std::string result =
      "(result :policy (acl :rule (:src (: (Unknown_10.9.9.1) : (corp-lan)) :dst (: (Any)) "
      ":services (: (Unknown_tcp_8080)) :action (: (accept)) :track (: (Short)) :install (: (Gateways)))) "
      ":unknown_hosts (: (Unknown_10.9.9.1 :type (host) :ipaddr (10.9.9.1))) "
      ":unknown_services (: (Unknown_tcp_8080 :type (tcp) :port (8080))))";
  ASSERT_EQ("ok", server->Command("operation subject=import-routers-filter end=ok result=" + CommandSetValue(result)));
  ASSERT_EQ("ok", server->Command("rule subject=modify-net-obj status=error code=7 errtext=object%20locked"));
  const std::vector<std::string> before = RuleBaseNames(0);
  CNxObjectStore *store = app->GetStore();
  ASSERT_FALSE(store->IsObjectsModified());
  boxes.AllowUnscriptedOk(true);
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_NO_FATAL_FAILURE(ImportRtrTwoAsRuleBase(driver));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Import Access List was refused by the server:\n\nobject locked");
  EXPECT_EQ(store->GetCategory(NXCAT_NETOBJ)->Lookup("Unknown_10.9.9.1"), nullptr);
  EXPECT_EQ(store->GetCategory(NXCAT_SERVOBJ)->Lookup("Unknown_tcp_8080"), nullptr);
  EXPECT_EQ(RequestCount("modify-srv-obj"), 0u) << "the rest is not sent";
  EXPECT_EQ(RuleBaseNames(0), before);
  EXPECT_FALSE(store->IsObjectsModified());
  ASSERT_EQ("ok", server->Command("clear-requests"));
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  for (const auto &request : server->Requests())
    EXPECT_EQ(request.second.find("Unknown_"), std::string::npos) << request.second.substr(0, 200);
}

}  // namespace

namespace {

// What the import of two new hosts and a service makes.
const char kTwoHostsAndAService[] =
    "(result :policy (acl :rule (:src (: (Unknown_10.9.9.1) : (Unknown_10.9.9.2)) :dst (: (Any)) "
    ":services (: (Unknown_tcp_8080)) :action (: (accept)) :track (: (Short)) :install (: (Gateways)))) "
    ":unknown_hosts (: (Unknown_10.9.9.1 :type (host) :ipaddr (10.9.9.1)) "
    ": (Unknown_10.9.9.2 :type (host) :ipaddr (10.9.9.2))) "
    ":unknown_services (: (Unknown_tcp_8080 :type (tcp) :port (8080))))";
const char *const kTwoHostsAndAServiceMade[] = {"Unknown_10.9.9.1", "Unknown_10.9.9.2", "Unknown_tcp_8080"};

// The server takes the first new host and refuses the second: the one box
// names the command, gives the reason and says that the host that went
// through went back, here and on the server; the refused host and the
// service after it are not made, and no rule base is made. Nothing of the
// import is left unsaved, and the next Save sends none of it.
TEST_F(AccessListsCommand, AnImportRefusedPartwayTakesBackWhatItMade)
{
  ASSERT_EQ("ok", server->Command("operation subject=import-routers-filter end=ok result=" +
                                  CommandSetValue(kTwoHostsAndAService)));
  ASSERT_EQ("ok", server->Command("rule subject=modify-net-obj skip=1 status=error code=7 errtext=object%20locked"));
  const std::vector<std::string> before = RuleBaseNames(0);
  CNxObjectStore *store = app->GetStore();
  ASSERT_FALSE(store->IsObjectsModified());
  boxes.AllowUnscriptedOk(true);
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_NO_FATAL_FAILURE(ImportRtrTwoAsRuleBase(driver));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Import Access List was refused by the server:\n\nobject locked\n\n"
                                   "The server refused the save of Unknown_10.9.9.2.\n\n"
                                   "Taken back, here and on the server: the save of Unknown_10.9.9.1.");
  EXPECT_EQ(RequestCount("modify-net-obj"), 2u);
  EXPECT_EQ(RequestCount("modify-srv-obj"), 0u) << "the rest is not sent";
  for (const char *name : kTwoHostsAndAServiceMade) {
    EXPECT_EQ(store->FindObject(name), nullptr) << name;
    EXPECT_EQ(ServedObjects().find(name), std::string::npos) << name << " on the server";
  }
  EXPECT_EQ(RuleBaseNames(0), before);
  EXPECT_FALSE(store->IsObjectsModified());
  ASSERT_EQ("ok", server->Command("clear-requests"));
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  for (const auto &request : server->Requests())
    EXPECT_EQ(request.second.find("Unknown_"), std::string::npos) << request.second.substr(0, 200);
}

// The import's saves, each closed and refused in an editor start of its
// own. Refused: one box gives the reason and, past the first save, says
// what went back; nothing of the import stays, here or on the server, and
// no rule base is made. Closed: the boxes after the close say that what the
// cut save did is not known and name each object the server took.
TEST_F(AccessListsCommand, AnImportClosedOrRefusedAtEachSave)
{
  struct Save {
    const char *subject;
    int skip;
  };
  const Save saves[] = {{"modify-net-obj", 0}, {"modify-net-obj", 1}, {"modify-srv-obj", 0}};
  for (size_t k = 0; k < std::size(saves); ++k)
    for (const bool close : {true, false}) {
      SCOPED_TRACE((close ? "closed at " : "refused at ") + std::string(saves[k].subject) + " #" +
                   std::to_string(saves[k].skip + 1));
      ASSERT_NO_FATAL_FAILURE(StartAfresh());
      ASSERT_EQ("ok", server->Command("operation subject=import-routers-filter end=ok result=" +
                                      CommandSetValue(kTwoHostsAndAService)));
      ASSERT_EQ("ok", server->Command(std::string("rule subject=") + saves[k].subject +
                                      " skip=" + std::to_string(saves[k].skip) +
                                      (close ? " mode=close" : " status=error code=7 errtext=object%20locked")));
      const std::vector<std::string> before = RuleBaseNames(0);
      CNxObjectStore *store = app->GetStore();
      boxes.AllowUnscriptedOk(true);
      NxFrameDriver driver(app->GetMainFrame());
      ASSERT_NO_FATAL_FAILURE(ImportRtrTwoAsRuleBase(driver));
      std::string all;
      for (const auto &box : boxes.Shown())
        all += "[" + box.text + "] ";
      const std::string onServer = ServedObjects();
      if (!close) {
        size_t reasons = 0;
        for (const auto &box : boxes.Shown())
          reasons += box.text.find("object locked") != std::string::npos;
        EXPECT_EQ(reasons, 1u) << all;
        if (k > 0) {
          EXPECT_NE(all.find("Taken back, here and on the server:"), std::string::npos) << all;
        }
        for (const char *name : kTwoHostsAndAServiceMade) {
          EXPECT_EQ(store->FindObject(name), nullptr) << name << "; " << all;
          EXPECT_EQ(onServer.find(name), std::string::npos) << name << " on the server; " << all;
        }
        EXPECT_EQ(RuleBaseNames(0), before);
        EXPECT_FALSE(store->IsObjectsModified());
        continue;
      }
      ASSERT_TRUE(app->m_serverDisconnected) << all;
      EXPECT_NE(all.find("is not known"), std::string::npos) << all;
      for (const char *name : kTwoHostsAndAServiceMade)
        if (onServer.find(name) != std::string::npos) {
          EXPECT_NE(all.find(std::string("the save of ") + name), std::string::npos)
              << "the server took " << name << ", which no box names: " << all;
        }
    }
}
}  // namespace
