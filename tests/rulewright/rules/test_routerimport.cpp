// Importing a router's access lists against the test server: the request,
// the hosts and services the server could not match filed as objects, the
// policy's free name, its "Unknown_..." elements replaced by those objects,
// and the new security rule base the document selects.
#include <gtest/gtest.h>

#include <cstring>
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
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/ruletab.h"
#include "rules/res/rwaclres.h"
#include "rules/addobjdlg.h"
#include "rules/routerimport.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "rules/rulesdoc.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/server/src/serverproc.h"

namespace {

// One complete rule: the cells the rule loader needs, the given source and
// service cells.
std::string Rule(const std::string &src, const std::string &services)
{
  return ":rule (:src (" + src + ") :dst (: (Any)) :services (" + services +
         ") :action (: (accept)) :track (: (Short)) :install (: (Gateways)))";
}

// An address-translation rule translating src to the given elements.
std::string AdtrRule(const std::string &src, const std::string &services)
{
  return ":rule_adtr (:src_adtr (" + src + ") :dst_adtr (: (Any)) :services_adtr (: (Any)) :src_adtr_translated (" +
         src + ") :dst_adtr_translated (: (Any)) :services_adtr_translated (" + services + ") :install (: (Gateways)))";
}

// What the server answers for the access list of a router: the policy and
// two unknown hosts (one of them already in the database) and a service.
const std::string kResult = "(result :policy (acl " +
                            Rule(": (Unknown_10.9.9.1) : (corp-lan) : (Unknown_old)", ": (Unknown_tcp_8080) : (http)") +
                            ") :unknown_hosts (: (Unknown_10.9.9.1 :type (host) :ipaddr (10.9.9.1)) "
                            ": (Unknown_old :type (host) :ipaddr (10.9.9.99))) "
                            ":unknown_services (: (Unknown_tcp_8080 :type (tcp) :port (8080))))";

// Set text as the reader wants it: a nameless set's first attribute on a
// line of its own.
std::string SetText(const std::string &text)
{
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '(' && i + 1 < text.size() && text[i + 1] == ':')
      out += '\n';
  }
  return out;
}

NxSet *ReadSet(const std::string &text) { return nxset_addref(nxset_from_string(SetText(text).c_str())); }

// The value of a server command (set text): spaces and line feeds escaped.
std::string Escape(const std::string &setText)
{
  std::string out;
  for (char c : SetText(setText)) {
    if (c == ' ')
      out += "%20";
    else if (c == '\n')
      out += "%0A";
    else if (c == '%')
      out += "%25";
    else
      out += c;
  }
  return out;
}

class RouterImport : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    // A host the database already holds under a name the server makes up,
    // and the router whose access lists a person imports.
    Edit("objects.nxs", "\t\t: (web-srv\n",
         "\t\t: (Unknown_old\n\t\t\t:type (host)\n\t\t\t:ipaddr (10.9.9.9)\n\t\t)\n"
         "\t\t: (edge-rtr\n\t\t\t:type (router)\n\t\t\t:firewall (not-installed)\n\t\t\t:location (internal)\n"
         "\t\t\t:ipaddr (10.1.0.1)\n"
         "\t\t\t:if-0 (eth0\n\t\t\t\t:description (outside)\n\t\t\t\t:ipaddr (10.1.0.1)\n\t\t\t)\n\t\t)\n"
         "\t\t: (web-srv\n");
    ServePolicyAndConnect(&served);
  }
  // The server's own copy of the policy, which its answers change.
  std::string served;
  CNxRulesDoc *Doc() { return app->GetRulesDoc(); }
  CNxObjectCategory *Net() { return app->GetStore()->GetCategory(NXCAT_NETOBJ); }
  CNxObjectCategory *Services() { return app->GetStore()->GetCategory(NXCAT_SERVOBJ); }
  // How often a table lists a set of that name.
  static int InTable(CNxObjectCategory *category, const char *name)
  {
    NxSet *table = category->GetTable();
    int n = 0;
    for (int i = 0; table && i < table->Count(); ++i)
      n += !strcmp(table->ValueAt(i)->Name().Text(), name);
    return n;
  }
  static std::vector<std::string> CellNames(CRuleCell *cell)
  {
    std::vector<std::string> out;
    for (int i = 0; cell && i < cell->GetCount(); ++i)
      out.push_back(cell->GetAt(i)->GetName());
    return out;
  }
  // Access Lists' dialog answered as a person asking for edge-rtr's lists
  // as a rule base: the router picked in its list, Import, Rule Base, OK.
  static void ImportEdgeRouterAsRuleBase(NxDialogDriver &d)
  {
    NxUiDriver hands(d.Window());
    ASSERT_TRUE(hands.PickComboItem(IDC_ACL_ROUTER, "edge-rtr"));
    hands.Click(IDC_ACL_IMPORT);
    hands.Click(IDC_ACL_RULEBASE);
    hands.Click(IDOK);
  }
  // Access Lists picked on the menu bar.
  bool PickAccessLists() { return NxUiDriver(app->GetMainFrame()).PickMenu(32829); }
  // The wait for the import: the server ends it on its own.
  static void WaitForEnd(NxDialogDriver &d)
  {
    while (!d.Dialog()->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
  }
  // The object requests the server took for a subject, by object name.
  std::vector<std::string> Saved(const char *subject)
  {
    std::vector<std::string> out;
    for (NxSet *r : Requests(subject)) {
      NxSet *object = r->Find(NxAtom("body"))->Find(NxAtom("object"));
      NxSet *ref = object ? object->Find(NxAtom("#name")) : nullptr;
      const char *name = ref ? GetAttrString(ref, NxAtom("refname")) : "?";
      out.push_back(strncmp(name, "#_", 2) ? name : name + 2);
      nxset_release(r);
    }
    return out;
  }
};

TEST_F(RouterImport, TheUnknownObjectsAreFiledAndThePolicySelected)
{
  ASSERT_EQ("ok", server->Command("operation subject=import-routers-filter end=ok result=" + Escape(kResult)));
  NxDialogScript script;
  script.Expect(IDD_ROUTER_ACCESS_LIST, ImportEdgeRouterAsRuleBase).Expect(IDD_SERVER_OPERATION, WaitForEnd);
  CNxObject *old = Net()->Lookup("Unknown_old");
  ASSERT_NE(nullptr, old);
  NxSet *oldSet = old->GetSet();
  ASSERT_TRUE(PickAccessLists());
  EXPECT_EQ(0u, script.Remaining());

  std::vector<NxSet *> asked = Requests("import-routers-filter");
  ASSERT_EQ(1u, asked.size());
  NxSet *body = asked[0]->Find(NxAtom("body"));
  ASSERT_NE(nullptr, body->Find(NxAtom("info")));
  EXPECT_STREQ("import", GetAttrString(body->Find(NxAtom("info")), NxAtom("operation")));
  EXPECT_STREQ("rulebase", GetAttrString(body->Find(NxAtom("info")), NxAtom("display")));
  EXPECT_STREQ("edge-rtr", body->Find(NxAtom("targets"))->Name().Text());
  nxset_release(asked[0]);

  // The new host and service are objects of the store, once in their
  // tables, and went to the server; the taken name kept its object.
  CNxObject *host = Net()->Lookup("Unknown_10.9.9.1");
  ASSERT_NE(nullptr, host);
  EXPECT_STREQ("10.9.9.1", GetAttrString(host->GetSet(), NxAtom("ipaddr")));
  EXPECT_EQ(1, InTable(Net(), "Unknown_10.9.9.1"));
  ASSERT_NE(nullptr, Services()->Lookup("Unknown_tcp_8080"));
  EXPECT_EQ(1, InTable(Services(), "Unknown_tcp_8080"));
  EXPECT_EQ(old, Net()->Lookup("Unknown_old"));
  EXPECT_EQ(oldSet, old->GetSet());
  EXPECT_STREQ("10.9.9.9", GetAttrString(old->GetSet(), NxAtom("ipaddr")));
  EXPECT_EQ(1, InTable(Net(), "Unknown_old"));
  EXPECT_EQ((std::vector<std::string>{"Unknown_10.9.9.1"}), Saved("modify-net-obj"));
  EXPECT_EQ((std::vector<std::string>{"Unknown_tcp_8080"}), Saved("modify-srv-obj"));
  EXPECT_TRUE(Net()->IsModified());
  EXPECT_TRUE(Services()->IsModified());

  // The policy is a new security rule base, selected and awaiting its save.
  std::vector<std::string> names = RuleBaseNames(0);
  EXPECT_EQ("acl_0", names.back());
  CRuleBase *imported = Doc()->GetSelected(0);
  ASSERT_NE(nullptr, imported);
  EXPECT_STREQ("acl_0", imported->GetName());
  EXPECT_EQ(1, Doc()->GetModifiedFlag(0));
  ASSERT_EQ(1, imported->GetTab(0)->GetRuleCount());
  CNxRuleGeneral *rule = imported->GetTab(0)->GetRule(0);
  EXPECT_EQ((std::vector<std::string>{"Unknown_10.9.9.1", "corp-lan", "Unknown_old"}), CellNames(rule->GetCell(0)));
  EXPECT_EQ(host, rule->GetCell(0)->GetAt(0));
  EXPECT_EQ(old, rule->GetCell(0)->GetAt(2));
  EXPECT_EQ((std::vector<std::string>{"Unknown_tcp_8080", "http"}), CellNames(rule->GetCell(2)));
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(RouterImport, EachImportTakesTheNextFreeNumber)
{
  // An exact name only: "ACL_2" leaves "acl_2" free.
  CRuleBase *odd = new CNxRuleBase("ACL_2");
  NxSet *empty = nxset_addref(new NxSet(NxAtom("")));
  ASSERT_EQ(1, odd->LoadFromSet(empty, 1));
  nxset_release(empty);
  Doc()->AddImportedRuleBase(odd);
  for (const char *expected : {"acl_0", "acl_1", "acl_2"}) {
    NxSet *result = ReadSet("(result :policy (acl))");
    ASSERT_NE(nullptr, result);
    CRuleBase *made = CreateRuleBaseFromImport(Doc(), result);
    ASSERT_NE(nullptr, made);
    EXPECT_STREQ(expected, made->GetName());
    EXPECT_STREQ(expected, result->Find(NxAtom("policy"))->Name().Text()) << "the policy set is renamed too";
    EXPECT_EQ(made, Doc()->GetSelected(0));
    nxset_release(result);
  }
  EXPECT_STREQ("other_0", ImportedPolicyName(Doc(), "other"));
}

TEST_F(RouterImport, UnknownElementsAreReplacedInPlaceByTheirObjects)
{
  const std::string text =
      "(result :policy (acl " +
      Rule(": (Unknown_a) : (corp-lan) : (Unknown_b) : (Unknown_gone) : (unknown_a)", ": (Unknown_svc)") + " " +
      AdtrRule(": (Unknown_b) : (Unknown_a)", ": (Unknown_svc) : (Unknown_old)") +
      ") :unknown_hosts (: (Unknown_a :type (host) :ipaddr (10.9.9.2)) "
      ": (Unknown_b :type (host) :ipaddr (10.9.9.3)) "
      ": (Unknown_old :type (host) :ipaddr (10.9.9.4))) "
      ":unknown_services (: (Unknown_svc :type (udp) :port (5000))))";
  NxSet *result = ReadSet(text);
  ASSERT_NE(nullptr, result);
  CreateImportedObjects(result);
  CNxObject *a = Net()->Lookup("Unknown_a"), *b = Net()->Lookup("Unknown_b"), *old = Net()->Lookup("Unknown_old");
  CNxObject *svc = Services()->Lookup("Unknown_svc");
  ASSERT_TRUE(a && b && old && svc);
  EXPECT_STREQ("10.9.9.9", GetAttrString(old->GetSet(), NxAtom("ipaddr"))) << "a taken name keeps its object";
  NxSet *policy = result->Find(NxAtom("policy"));
  NxSet *corpLan = policy->Find(NxAtom("rule"))->Find(NxAtom("src"))->ValueAt(1);
  NxSet *gone = policy->Find(NxAtom("rule"))->Find(NxAtom("src"))->ValueAt(3);
  NxSet *lower = policy->Find(NxAtom("rule"))->Find(NxAtom("src"))->ValueAt(4);

  // The element that names no object, and the one whose prefix differs in
  // case, stay as the server wrote them; the rule loader reports both, and
  // the host name in a service cell (the revert copy's load may report
  // them again).
  boxes.AllowUnscriptedOk(true);
  ASSERT_NE(nullptr, CreateRuleBaseFromImport(Doc(), result));
  ASSERT_LE(3u, boxes.Shown().size());
  const char *missing[] = {"object Unknown_gone", "object unknown_a", "object Unknown_old"};
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(std::string::npos, boxes.Shown()[size_t(i)].text.find(missing[i])) << boxes.Shown()[size_t(i)].text;
  NxSet *rule = policy->Find(NxAtom("rule"));
  NxSet *src = rule->Find(NxAtom("src"));
  ASSERT_EQ(5, src->Count());
  EXPECT_EQ(a->GetSet(), src->ValueAt(0));
  EXPECT_EQ(corpLan, src->ValueAt(1)) << "only \"Unknown_\" names are replaced";
  EXPECT_EQ(b->GetSet(), src->ValueAt(2));
  EXPECT_EQ(gone, src->ValueAt(3));
  EXPECT_EQ(lower, src->ValueAt(4));
  EXPECT_EQ(svc->GetSet(), rule->Find(NxAtom("services"))->ValueAt(0));
  NxSet *adtr = policy->Find(NxAtom("rule_adtr"));
  EXPECT_EQ(b->GetSet(), adtr->Find(NxAtom("src_adtr"))->ValueAt(0));
  EXPECT_EQ(a->GetSet(), adtr->Find(NxAtom("src_adtr"))->ValueAt(1));
  EXPECT_EQ(b->GetSet(), adtr->Find(NxAtom("src_adtr_translated"))->ValueAt(0));
  EXPECT_EQ(svc->GetSet(), adtr->Find(NxAtom("services_adtr_translated"))->ValueAt(0));
  // A service cell resolves against the services: the host's name stays.
  NxSet *notAService = adtr->Find(NxAtom("services_adtr_translated"))->ValueAt(1);
  EXPECT_NE(old->GetSet(), notAService);
  EXPECT_STREQ("Unknown_old", notAService->Name().Text());
  nxset_release(result);
}

TEST_F(RouterImport, ErrorsShowInTheReportAndAddNothing)
{
  ASSERT_EQ("ok", server->Command("operation subject=import-routers-filter end=failed error=no%20access%20list"));
  std::vector<std::string> names = RuleBaseNames(0);
  std::string caption, text;
  NxDialogScript script;
  script.Expect(IDD_ROUTER_ACCESS_LIST, ImportEdgeRouterAsRuleBase)
      .Expect(IDD_SERVER_OPERATION, WaitForEnd)
      .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        CString c;
        d.Window()->GetWindowText(c);
        caption = c.GetString();
        text = d.Text(IDC_REPORT_TEXT).GetString();
        d.Click(IDC_OPERATION_BUTTON);
      });
  ASSERT_TRUE(PickAccessLists());
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ("Import Errors", caption);
  EXPECT_NE(std::string::npos, text.find("no access list"));
  EXPECT_EQ(names, RuleBaseNames(0));
  std::vector<NxSet *> asked = Requests("import-routers-filter");
  ASSERT_EQ(1u, asked.size());
  nxset_release(asked[0]);
}

TEST_F(RouterImport, APolicyThatDoesNotLoadAddsNoRuleBaseButKeepsTheObjects)
{
  // The rule lacks its destination cell.
  const std::string result = "(result :policy (acl :rule (:src (: (Unknown_z)) :services (: (Any)) "
                             ":action (: (accept)) :track (: (Short)) :install (: (Gateways)))) "
                             ":unknown_hosts (: (Unknown_z :type (host) :ipaddr (10.9.9.5))))";
  ASSERT_EQ("ok", server->Command("operation subject=import-routers-filter end=ok result=" + Escape(result)));
  std::vector<std::string> names = RuleBaseNames(0);
  CRuleBase *selected = Doc()->GetSelected(0);
  NxDialogScript script;
  script.Expect(IDD_ROUTER_ACCESS_LIST, ImportEdgeRouterAsRuleBase).Expect(IDD_SERVER_OPERATION, WaitForEnd);
  ASSERT_TRUE(PickAccessLists());
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_NE(nullptr, Net()->Lookup("Unknown_z"));
  EXPECT_EQ(names, RuleBaseNames(0));
  EXPECT_EQ(selected, Doc()->GetSelected(0));
}

// A person imports edge-rtr's access lists as a rule base (Access Lists,
// Import, as a rule base, OK) while the host's save is answered only after
// its time-out ("No response from server!"): the service's save waits for
// that answer, the box names it as not sent, and the imported rules make no
// rule base yet. Answered taken, the service goes and the rule base comes;
// refused, neither object stays, here or on the server, the service is
// never sent, and one box gives the server's reason and names the host's
// save as refused and says the import was dropped. While the answer is out, the person puts the host made alone into a rule
// whose Source read Any: refused, the host goes and that rule is left out
// rather than reading Any again, the box naming it (a change of the rules
// that Exit then asks about).
class RouterImportHeld : public RouterImport {
protected:
  // The server's objects file, as text.
  std::string ServedObjects()
  {
    std::ifstream in(served + "/objects.nxs");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("web-srv"), std::string::npos) << "the server's objects were not read";
    return text;
  }
  // The first rule of the grid whose Source reads Any: the host is put
  // alone into it, as a person does (the cell's menu, Add..., the host,
  // OK). Its index, or -1.
  int PutAloneIntoASource(CNxRulesView *grid, const char *name)
  {
    int row = -1;
    for (int r = 0; r < grid->GetRuleCount() && row < 0; ++r)
      if (grid->GetRule(r)->GetCell(NXRULE_SRC)->GetCount() == 0)
        row = r;
    EXPECT_GE(row, 0) << "no rule's Source reads Any";
    if (row < 0)
      return -1;
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      const int at = list ? list->FindStringExact(-1, name) : -1;
      ASSERT_GE(at, 0) << name << " is not offered";
      NxUiDriver hands(d.Window());
      hands.ClickRow(IDC_ADDOBJ_LIST, at);
      hands.Click(IDOK);
    });
    NxPopupMenuScript menus;
    menus.Pick(ID_CELL_ADD);
    const CRect cell = grid->GetCellRect(row, 1);
    NxUiDriver(grid).RightClick(grid, CPoint(cell.left + 12, cell.top + 4));
    NxUiDriver::Settle();
    EXPECT_EQ(0u, script.Remaining());
    EXPECT_EQ((std::vector<std::string>{name}), CellNames(grid->GetRule(row)->GetCell(NXRULE_SRC)));
    return row;
  }
  void ImportWithTheHostsSaveHeld(bool refused)
  {
    ASSERT_EQ("ok", server->Command("operation subject=import-routers-filter end=ok result=" + Escape(kResult)));
    ASSERT_EQ("ok", server->Command(std::string("rule subject=modify-net-obj count=1 mode=hold") +
                                    (refused ? " status=error code=9 errtext=Policy%20locked" : "")));
    const std::vector<std::string> names = RuleBaseNames(0);
    CNxSession *session = GetSession();
    ASSERT_NE(nullptr, session);
    boxes.Clear();
    boxes.AllowUnscriptedOk(true);
    {
      NxDialogScript script;
      script.Expect(IDD_ROUTER_ACCESS_LIST, ImportEdgeRouterAsRuleBase).Expect(IDD_SERVER_OPERATION, WaitForEnd);
      TimeOutEachRequestOnceHeld(session, ":subject (modify-net-obj)");
      const bool picked = PickAccessLists();
      NxSetIdleHandler(nullptr);
      ASSERT_TRUE(picked) << "Access Lists is not offered";
      ASSERT_EQ(0u, script.Remaining());
    }
    std::vector<NxSet *> asked = Requests("import-routers-filter");
    ASSERT_EQ(1u, asked.size());
    EXPECT_STREQ("edge-rtr", asked[0]->Find(NxAtom("body"))->Find(NxAtom("targets"))->Name().Text());
    nxset_release(asked[0]);
    std::string said;
    for (const auto &box : boxes.Shown())
      said += "[" + box.text + "] ";
    EXPECT_EQ((std::vector<std::string>{"Unknown_10.9.9.1"}), Saved("modify-net-obj")) << said;
    EXPECT_EQ(std::vector<std::string>(), Saved("modify-srv-obj")) << "sent before the host's answer; " << said;
    EXPECT_NE(std::string::npos, said.find("Not sent: the save of Unknown_tcp_8080")) << said;
    // The rules imported wait too, and the box says so.
    EXPECT_NE(std::string::npos, said.find("The imported rule base waits for that answer")) << said;
    EXPECT_EQ(names, RuleBaseNames(0)) << "a rule base before its objects were taken";
    EXPECT_NE(nullptr, Net()->Lookup("Unknown_10.9.9.1"));
    EXPECT_NE(nullptr, Services()->Lookup("Unknown_tcp_8080"));
    CMainTabView *tabs = nullptr;
    CNxRulesView *grid = nullptr;
    int limited = -1, rules = 0;
    if (refused) {
      ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, grid));
      limited = PutAloneIntoASource(grid, "Unknown_10.9.9.1");
      ASSERT_GE(limited, 0);
      rules = grid->GetRuleCount();
    }
    boxes.Clear();
    ASSERT_EQ("ok", server->Command("release"));
    ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    said.clear();
    for (const auto &box : boxes.Shown())
      said += "[" + box.text + "] ";
    const std::string onServer = ServedObjects();
    if (refused) {
      EXPECT_EQ(std::vector<std::string>(), Saved("modify-srv-obj")) << said;
      EXPECT_EQ(nullptr, Net()->Lookup("Unknown_10.9.9.1"));
      EXPECT_EQ(0, InTable(Net(), "Unknown_10.9.9.1"));
      EXPECT_EQ(nullptr, Services()->Lookup("Unknown_tcp_8080"));
      EXPECT_EQ(0, InTable(Services(), "Unknown_tcp_8080"));
      for (const char *name : {"Unknown_10.9.9.1", "Unknown_tcp_8080"})
        EXPECT_EQ(std::string::npos, onServer.find(name)) << name << " on the server";
      EXPECT_EQ(names, RuleBaseNames(0));
      ASSERT_EQ(1u, boxes.Shown().size()) << said;
      EXPECT_NE(std::string::npos, said.find("Policy locked")) << said;
      EXPECT_NE(std::string::npos, said.find("the save of Unknown_10.9.9.1")) << said;
      // The service made after it, whose save waited, left the editor too:
      // the box names it.
      EXPECT_NE(std::string::npos, said.find("Taken back here: the save of Unknown_10.9.9.1 and the save of Unknown_tcp_8080"))
          << said;
      // Nothing of the import stays: the box says so, and Exit has
      // nothing to ask.
      EXPECT_NE(std::string::npos, said.find("The import was dropped: nothing of it is kept")) << said;
      // The rule the host alone limited is left out, never left reading
      // Any, and the box names it.
      EXPECT_EQ(rules - 1, grid->GetRuleCount()) << said;
      EXPECT_NE(std::string::npos, said.find("These rules were left out")) << said;
      EXPECT_NE(std::string::npos, said.find("Rule " + std::to_string(limited + 1))) << said;
      // Nothing of the import stays unsaved; the person's own change of the
      // rules, and its leaving out, does: Exit asks about that.
      ASSERT_NO_FATAL_FAILURE(ExitAnswering(IDNO, true));
    } else {
      EXPECT_TRUE(boxes.Shown().empty()) << said;
      EXPECT_EQ((std::vector<std::string>{"Unknown_tcp_8080"}), Saved("modify-srv-obj"));
      // The host's answer came from the server's rule, which stores
      // nothing; the service the server stored itself.
      EXPECT_NE(std::string::npos, onServer.find("Unknown_tcp_8080")) << "not on the server";
      ASSERT_FALSE(RuleBaseNames(0).empty());
      EXPECT_EQ("acl_0", RuleBaseNames(0).back());
      CRuleBase *imported = Doc()->GetSelected(0);
      ASSERT_NE(nullptr, imported);
      ASSERT_EQ(1, imported->GetTab(0)->GetRuleCount());
      EXPECT_EQ(Net()->Lookup("Unknown_10.9.9.1"), imported->GetTab(0)->GetRule(0)->GetCell(0)->GetAt(0));
    }
  }
};

TEST_F(RouterImportHeld, TakenLateTheRestOfTheImportFollows) { ImportWithTheHostsSaveHeld(false); }

TEST_F(RouterImportHeld, RefusedLateTheImportGoesBack) { ImportWithTheHostsSaveHeld(true); }

class RouterImportLocal : public AppFixture {};

TEST_F(RouterImportLocal, IsNotSupportedWithoutAServer)
{
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartLocal());
  boxes.AllowUnscriptedOk(false);
  boxes.Clear();
  boxes.Answer(IDOK);
  ImportRouterAccessLists(nullptr, nullptr);
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("\"Not supported in local mode\"", boxes.Shown()[0].text);
}

}  // namespace
