// The status document over real TCP against the test management server.
#include "docfixture.h"

namespace {

// A set's text on one line: runs of line breaks and tabs become one blank.
std::string Flat(const std::string &text)
{
  std::string out;
  for (char ch : text) {
    if (ch == '\n' || ch == '\t') {
      if (!out.empty() && out.back() != ' ')
        out += ' ';
      continue;
    }
    if (ch == ')' && !out.empty() && out.back() == ' ')
      out.pop_back();
    out += ch;
  }
  while (!out.empty() && out.back() == ' ')
    out.pop_back();
  return out;
}

// The module names a status request's body names, in order.
std::vector<std::string> Named(const std::string &body)
{
  std::vector<std::string> out;
  for (size_t at = body.find("(gw"); at != std::string::npos; at = body.find("(gw", at + 1))
    out.push_back(body.substr(at + 1, 7));
  return out;
}

const char *kFirewallModules[] = {"gw00001", "gw00002", "gw00003", "gw00005", "gw00006"};

class DocTest : public DocFixture {
protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    // Known starting states for the firewall of every module that has one.
    for (const char *m : kFirewallModules)
      ASSERT_EQ("ok", server.Command(std::string("status ") + m + " nexora installed policy_name=Standard"));
    server.Command("clear-requests");
  }
  void setState(const char *module, const char *state)
  {
    ASSERT_EQ("ok", server.Command(std::string("status ") + module + " nexora " + PercentEncode(state)));
  }
  static std::string PercentEncode(const char *s) { return nxtest::PercentEncode(s); }
};

TEST_F(DocTest, StartAsksForCandidatesThenStatusesOfEveryModule)
{
  CSsDoc doc;
  doc.SetHost(&host);
  doc.Start();
  settle(doc);
  EXPECT_EQ((std::vector<std::string>{"get-candidates", "register-service", "fetch-product-statuses"}), subjects());
  auto fetch = requestsOf("fetch-product-statuses");
  ASSERT_EQ(1u, fetch.size());
  EXPECT_NE(std::string::npos, fetch[0].find(":doasync (true)"));
  EXPECT_EQ((std::vector<std::string>{"gw00001", "gw00002", "gw00003", "gw00004", "gw00005", "gw00006"}),
            Named(fetch[0]));
  EXPECT_NE(std::string::npos, requestsOf("register-service")[0].find("nxm-update-data"));

  EXPECT_EQ(6, int(doc.Modules().size()));
  EXPECT_EQ(6, doc.Table().DisplayCount());
  // The firewall's status of each module that has one; no transition on a first status.
  EXPECT_EQ(5, doc.ComponentStatusCount());
  ASSERT_NE(nullptr, doc.FindComponentStatus("gw00003"));
  EXPECT_TRUE(doc.FindComponentStatus("gw00003")->IsKindOf(RUNTIME_CLASS(CCompStatInstalled)));
  EXPECT_EQ(nullptr, doc.FindComponentStatus("gw00004"));
  EXPECT_TRUE(requestsOf("nxm-state-transition").empty());
  const CSsModuleRecord *r = doc.Table().DisplayRecord(doc.Table().DisplayRowOf("gw00003"));
  EXPECT_STREQ("Installed", r->cells[0][1].text);
  EXPECT_STREQ("Standard", r->cells[0][2].text);
  EXPECT_EQ((std::vector<std::string>{"modules", "busy", "auto", "idle"}), host.log);
  EXPECT_EQ(6u, host.rows.size());
  EXPECT_STREQ("127.0.0.1", doc.GetTitle());
}

// One status change of a module, and the transition request it should make.
struct TransitionCase {
  const char *what;
  const char *before;  // the state the module has first
  const char *after;
  const char *setting;  // the action setting of the transition row (null: the default)
  int row;
  const char *expected;  // the transition body, or null when nothing is sent
};

TEST_F(DocTest, TransitionsGoToTheServerOnlyWhenTheirActionIsDefined)
{
  const TransitionCase cases[] = {
      {"defined action, default setting", "installed", "disconnected", nullptr, 1,
       "(body :action (alertcmd) :before-state (installed) :after-state (disconnected) :object (gw00003))"},
      {"a setting the properties lack", "installed", "not installed", "snmptrapcmd", 0, nullptr},
      {"a setting with blanks around a defined property", "installed", "not installed", "  mailcmd ", 0,
       "(body :action (\"mail admin\") :before-state (installed) :after-state (\"not installed\") :object (gw00003))"},
      {"a blank setting", "not installed", "installed", nullptr, 2, nullptr},
      {"into the unknown class", "installed", "untrusted", nullptr, 0, nullptr},
      {"inside the unknown class", "untrusted", "rebooting", nullptr, 0, nullptr},
      {"out of the unknown class", "rebooting", "installed", nullptr, 0, nullptr},
      {"same class, same word", "installed", "installed", nullptr, 0, nullptr},
  };
  CSsDoc doc;
  doc.SetHost(&host);
  doc.Start();
  settle(doc);
  for (const TransitionCase &c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < kSsTransitionCount; ++i)
      doc.m_actions[i] = SsTransitionTable()[i].defaultSetting;
    if (c.setting)
      doc.m_actions[c.row] = c.setting;
    setState("gw00003", c.before);
    doc.RequestStatuses(nullptr, 1);
    settle(doc);
    ASSERT_STREQ(c.before, doc.FindComponentStatus("gw00003")->GetState());
    server.Command("clear-requests");
    setState("gw00003", c.after);
    doc.RequestStatuses(nullptr, 1);
    settle(doc);
    EXPECT_STREQ(c.after, doc.FindComponentStatus("gw00003")->GetState());
    int row = CSsDoc::FindStateClass(c.after);
    EXPECT_TRUE(doc.FindComponentStatus("gw00003")->IsKindOf(SsStateTable()[row < 0 ? kSsStateUnknown : row].cls));
    auto sent = requestsOf("nxm-state-transition");
    if (c.expected) {
      ASSERT_EQ(1u, sent.size());
      EXPECT_EQ(c.expected, Flat(sent[0]));
    } else {
      EXPECT_TRUE(sent.empty());
    }
  }
  // The transition requests want no reply.
  setState("gw00003", "installed");
  doc.RequestStatuses(nullptr, 1);
  settle(doc);
  setState("gw00003", "disconnected");
  doc.RequestStatuses(nullptr, 1);
  settle(doc);
  bool found = false;
  for (auto &r : server.Requests())
    if (r.second.find("nxm-state-transition") != std::string::npos) {
      found = true;
      EXPECT_NE(std::string::npos, r.second.find(":no-reply (true)"));
    }
  EXPECT_TRUE(found);
}

TEST_F(DocTest, OperationDoneRebuildsStatusesWithoutTransitions)
{
  CSsDoc doc;
  doc.SetHost(&host);
  doc.Start();
  settle(doc);
  server.Command("clear-requests");
  ASSERT_TRUE(server.Notify(
      "subject=operation-done body=(body :operation-ok (true) :result (r : (s1 :object (gw00003) :state (disconnected)) "
      ": (s2 :object (gw00005) :state (\"not installed\"))))"));
  pumpUntil([&] { return doc.ComponentStatusCount() == 2; });
  EXPECT_TRUE(doc.FindComponentStatus("gw00003")->IsKindOf(RUNTIME_CLASS(CCompStatDisconnected)));
  EXPECT_TRUE(doc.FindComponentStatus("gw00005")->IsKindOf(RUNTIME_CLASS(CCompStatUnresolved)));
  EXPECT_EQ(nullptr, doc.FindComponentStatus("gw00001"));
  EXPECT_TRUE(requestsOf("nxm-state-transition").empty());
  // Another operation's end neither counts down nor leaves the idle text out.
  host.log.clear();
  ASSERT_TRUE(server.Notify("subject=operation-done body=(body :operation-ok (false))"));
  pumpUntil([&] { return !host.log.empty(); });
  EXPECT_EQ((std::vector<std::string>{"idle"}), host.log);
  EXPECT_EQ(2, doc.ComponentStatusCount());
}

TEST_F(DocTest, ABodyNamingNoModuleStillGoesOut)
{
  CSsDoc doc;
  doc.SetHost(&host);
  doc.Start();
  settle(doc);
  // Hidden or excluded modules with a status are not due; gw00004 has no
  // firewall status, so it is always due.
  for (CSsModuleEntry *e : doc.Modules())
    doc.SetEntryShown(e, 0);
  server.Command("clear-requests");
  doc.RequestStatuses(nullptr, 1);
  settle(doc);
  auto fetch = requestsOf("fetch-product-statuses");
  ASSERT_EQ(1u, fetch.size());
  EXPECT_EQ((std::vector<std::string>{"gw00004"}), Named(fetch[0]));

  doc.FindEntry("gw00004")->object = nullptr;  // nothing left to name
  server.Command("clear-requests");
  doc.RequestStatuses(nullptr, 1);
  settle(doc);
  fetch = requestsOf("fetch-product-statuses");
  ASSERT_EQ(1u, fetch.size());
  EXPECT_EQ("(body :doasync (true))", Flat(fetch[0]));
}

TEST_F(DocTest, OnlyAcceptedRequestsAreCountedAndALostConnectionClearsTheCount)
{
  CSsDoc doc;
  doc.SetHost(&host);
  doc.Start();
  settle(doc);
  host.log.clear();
  boxes.Answer(IDOK);  // the error reply's text
  ASSERT_TRUE(server.Rule("subject=fetch-product-statuses status=error code=7 errtext=busy"));
  doc.RequestStatuses(nullptr, 1);
  EXPECT_EQ(0, doc.OutstandingFetches());
  EXPECT_EQ((std::vector<std::string>{"busy", "idle"}), host.log);

  // An accepted request whose answers never come, then the connection goes.
  ASSERT_TRUE(server.Rule("subject=fetch-product-statuses"));
  doc.RequestStatuses(nullptr, 1);
  EXPECT_EQ(1, doc.OutstandingFetches());
  server.Command("close");
  pumpUntil([&] { return std::find(host.log.begin(), host.log.end(), "disconnected") != host.log.end(); });
  EXPECT_EQ(0, doc.OutstandingFetches());
}

// The refused answers of one fetch are told in one box, when the fetch
// ends, with how many modules they were; a refusal that answers no fetch is
// told at once. Nothing changes either way.
TEST_F(DocTest, DamagedProductInfosAreToldOncePerFetchAndChangeNothing)
{
  CSsDoc doc;
  doc.SetHost(&host);
  doc.Start();
  settle(doc);
  setState("gw00003", "disconnected");
  ASSERT_EQ("ok", server.Command("status ok=false"));
  boxes.Answer(IDOK);
  doc.RequestStatuses(nullptr, 1);
  settle(doc);
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Data Received from server damaged: the statuses of 6 modules could not be read.", boxes.Shown()[0].text);
  EXPECT_TRUE(doc.FindComponentStatus("gw00003")->IsKindOf(RUNTIME_CLASS(CCompStatInstalled)));
  EXPECT_STREQ("Installed", doc.Table().DisplayRecord(doc.Table().DisplayRowOf("gw00003"))->cells[0][1].text);

  boxes.Answer(IDOK);
  ASSERT_EQ("ok", server.Command("notify subject=product-info body=(body :operation-ok (false))"));
  pumpUntil([&] { return boxes.Shown().size() == 2; });
  EXPECT_EQ("Data Received from server damaged: the status of 1 module could not be read.", boxes.Shown()[1].text);
  EXPECT_EQ(0, doc.OutstandingFetches());
}

TEST_F(DocTest, ReloadDropsModulesWhoseObjectIsGoneEvenWhenCandidatesFail)
{
  CSsDoc doc;
  doc.SetHost(&host);
  doc.Start();
  settle(doc);
  ASSERT_NE(nullptr, doc.FindComponentStatus("gw00002"));
  // The database loses gw00002; the candidates request then fails.
  std::string objects;
  {
    std::ifstream f(dbDir + "/objects.nxs");
    std::stringstream ss;
    ss << f.rdbuf();
    objects = ss.str();
  }
  size_t at = objects.find("\t\t: (gw00002");
  size_t end = objects.find("\t\t)\n", at) + 4;
  objects.erase(at, end - at);
  {
    std::ofstream f(dbDir + "/objects.nxs");
    f << objects;
  }
  ASSERT_EQ(0u, server.Command("database " + dbDir).find("ok "));
  ASSERT_TRUE(server.Rule("subject=get-candidates status=error code=9 errtext=later"));
  boxes.Answer(IDOK);
  doc.ReloadModules();
  settle(doc);
  EXPECT_EQ(nullptr, doc.FindEntry("gw00002"));
  EXPECT_EQ(nullptr, doc.FindComponentStatus("gw00002"));
  ASSERT_NE(nullptr, doc.FindEntry("gw00003"));
  EXPECT_EQ(store->GetCategory(NXCAT_NETOBJ)->Lookup("gw00003"), doc.FindEntry("gw00003")->object);
  // Every status left behind is still found under its own module's name.
  ASSERT_GT(doc.ComponentStatusCount(), 0);
  for (int i = 0; i < doc.ComponentStatusCount(); ++i)
    EXPECT_EQ(doc.ComponentStatus(i), doc.FindComponentStatus(doc.ComponentStatus(i)->GetObjectName())) << i;
  auto subj = subjects();
  EXPECT_NE(subj.end(), std::find(subj.begin(), subj.end(), "register-service"));
  EXPECT_NE(std::string::npos, requestsOf("register-service").back().find("nxm-alert"));
}

}  // namespace
