// The policy editor's command and dialog sweep: every menu item and tool
// button on the bundled policy in local mode, and logged in to the test
// server as the writer, as a second (read-only) editor, as alice and as
// nobw; and as the writer while the server holds every answer (released
// at the end) and while it refuses every request, judged by the editor's
// table of request outcomes (and, refused, by the data left as it was);
// one start each.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <typeinfo>
#include <sstream>

#include "common/nxobjcategory.h"
#include "common/nxsession.h"
#include "common/serveroperationdlg.h"
#include "netobj/res/rwnetobjres.h"
#include "objdlg/res/rwsrvres.h"
#include "objdlg/res/rwtimeres.h"
#include "objdlg/res/rwuserres.h"
#include "vpn/res/rwkeyres.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/filedlg.h"
#include "platform/qt/print.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/model/ruletab.h"
#include "rules/removeobjdlg.h"
#include "rules/requestoutcomes.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdview.h"
#include "shell/maintabview.h"
#include "rules/res/rwanswerres.h"
#include "shell/verifyview.h"
#include "tests/support/filetext.h"
#include "tests/sweep/harness/closeeach.h"
#include "tests/sweep/harness/outcomes.h"
#include "tests/sweep/rulewright/editoroutcomes.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/cellinview.h"
#include "tests/rulewright/support/datahome.h"
#include "tests/rulewright/support/ikesecret.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/support/shellwords.h"
#include "tests/rulewright/support/tabtitles.h"
#include "tests/sweep/harness/sweep.h"
#include "tests/sweep/harness/sweepdriver.h"
#include "tests/server/src/folderanswer.h"
#include "tests/sweep/knownfaults.h"

namespace {

// What a window's or box's loop runs in the turn the sweep gives it: what
// the program posted (commands, a socket's notices, a question another
// program waits on), not paints or input, which change no data and cost
// most under the sanitizers.
constexpr UINT kLoopTurnMessages = NX_MSG_COMMAND | NX_MSG_SOCKET | NX_MSG_OTHER | NX_MSG_SENT;

class RulewrightSweep : public EditorServerFixture<AppFixture> {
protected:
  // Every attribute of a set, one line per leaf: its path of keys (an
  // unnamed entry counts as "*") and its value.
  static void Leaves(NxSet *set, const std::string &prefix, std::vector<std::string> &out, int depth)
  {
    if (!set || depth > 12)
      return;
    if (set->Count() == 0) {
      out.push_back(prefix + "=" + set->Name().Text());
      return;
    }
    for (int i = 0; i < set->Count(); ++i) {
      const char *key = set->KeyAt(i).Text();
      NxSet *value = set->ValueAt(i);
      std::string path = prefix + "/" + (key && *key ? key : "*");
      if (value && value->Count() == 0) {
        out.push_back(path + "=" + value->Name().Text());
      } else if (value) {
        // An unnamed entry is named by what it refers to (a group's member),
        // whether it is written as the name alone or with the member's copy.
        if (!(key && *key)) {
          out.push_back(path + "=" + value->Name().Text());
          path += "/" + std::string(value->Name().Text());
        }
        Leaves(value, path, out, depth + 1);
      }
    }
  }
  bool withMarks = false;  // the model says what is unsaved too
  // The objects of every category with their attributes, and the rules of
  // every rule base: what a dialog's Cancel must leave as it found, and
  // what an untouched OK may only add to (the fields it writes).
  std::string Model()
  {
    std::vector<std::string> lines;
    CNxObjectStore *store = app ? app->GetStore() : nullptr;
    if (!store)
      return "";
    for (int c = 0; c < NXCAT_COUNT; ++c) {
      CNxObjectCategory *cat = store->GetCategory(c);
      for (POSITION pos = cat->GetStartPosition(); pos;) {
        CNxObject *o = nullptr;
        cat->GetNextObject(pos, o);
        if (!o)
          continue;
        std::string name = std::to_string(c) + " " + o->GetName();
        lines.push_back("object " + name);
        std::vector<std::string> leaves;
        Leaves(o->GetSet(), "", leaves, 0);
        for (const std::string &l : leaves)
          lines.push_back(name + " " + l);
      }
    }
    if (CNxRulesDoc *doc = app->GetRulesDoc())
      for (int kind = 0; kind < 3; ++kind)
        for (int i = 0; i < doc->GetRuleBaseCount(kind); ++i) {
          CRuleBase *rb = doc->GetRuleBase(i, kind);
          // The copy kept to revert to is what was last saved, not what a
          // person edits: a save (Install saves first) rightly renews it.
          if (rb == doc->GetRevertCopy(kind))
            continue;
          std::string line = "object rulebase " + std::to_string(kind) + " " + rb->GetName().GetString();
          for (int t = 0; t < rb->GetTabCount(); ++t)
            line += " " + std::to_string(rb->GetTab(t) ? rb->GetTab(t)->GetRuleCount() : -1);
          lines.push_back(line);
        }
    // Whether the editor calls its policy unsaved (its exit asks to save),
    // which a refused change may not make it.
    if (withMarks) {
      CNxRulesDoc *doc = app->GetRulesDoc();
      const bool unsaved = store->IsObjectsModified() || store->IsPolicyModified() || (doc && doc->IsModified());
      lines.push_back(std::string("unsaved ") + (unsaved ? "yes" : "no"));
    }
    // The order a category keeps its objects in is not what a person edits.
    std::sort(lines.begin(), lines.end());
    std::ostringstream out;
    for (const std::string &l : lines)
      out << l << '\n';
    return out.str();
  }
  sweep::Program Describe(const char *state)
  {
    sweep::Program p;
    p.name = "rulewright";
    p.state = state;
    p.frame = [this]() -> CFrameWnd * { return app ? app->GetMainFrame() : nullptr; };
    p.requests = [this] { return RequestCount(); };
    p.model = [this] { return Model(); };
    p.folders = {policy};
    return p;
  }
  void Serve(std::string *served = nullptr)
  {
    std::string answer = server->Command("database " + policy);
    ASSERT_EQ(0u, answer.rfind("ok ", 0));
    if (served)
      *served = answer.substr(3);
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
  }
  // The editor logged in as the writer on a fresh copy of the policy, with
  // every right, its window shown. False when it did not start.
  bool StartServedWriter(std::string *served)
  {
    Serve(served);
    if (::testing::Test::HasFatalFailure())
      return false;
    return StartShownWriter();
  }
  // The editor's table of request outcomes, its words as the editor shows them.
  static std::vector<sweep::OutcomeRow> OutcomeTable() { return RwSweepOutcomeTable(); }
  // How many requests the server took: asked without their texts.
  size_t RequestCount()
  {
    std::string answer = server->Command("wait 0");
    return answer.rfind("ok ", 0) == 0 ? size_t(strtoul(answer.c_str() + 3, nullptr, 10)) : 0;
  }
  // The texts of the first n requests (or more), fetched only when new.
  std::vector<std::pair<int, std::string>> taken;
  const std::vector<std::pair<int, std::string>> &Taken(size_t n)
  {
    if (taken.size() < n)
      taken = server->Requests();
    return taken;
  }
  // The requests the server took in [first, end), as the judge reads them.
  std::vector<sweep::SentRequest> Sent(size_t first, size_t end)
  {
    std::vector<sweep::SentRequest> out;
    const auto &all = Taken(end);
    for (size_t i = first; i < end && i < all.size(); ++i) {
      NxSet *s = nxset_from_string(all[i].second.c_str());
      if (!s)
        continue;
      nxset_addref(s);
      NxSet *subject = s->Find(NxAtom("subject"));
      NxSet *noReply = s->Find(NxAtom("no-reply"));
      if (subject)
        out.push_back({subject->Name().Text(), !(noReply && !strcmp(noReply->Name().Text(), "true"))});
      nxset_release(s);
    }
    return out;
  }
  // The program as the outcome states see it: the status bar read, and
  // every step judged by the table.
  sweep::Program DescribeJudged(const char *state, sweep::PeerAnswers peer, const std::string &reason)
  {
    sweep::Program p = Describe(state);
    p.status = [this] {
      CMainFrame *frame = app ? app->GetMainFrame() : nullptr;
      return frame && frame->m_wndStatusBar.m_hWnd ? std::string(frame->m_wndStatusBar.GetPaneText(0).GetString())
                                                    : std::string();
    };
    auto table = std::make_shared<std::vector<sweep::OutcomeRow>>(OutcomeTable());
    // One box per command: the reason told once when refused, the session's
    // "No response from server!" once while the answers are held.
    std::string once = reason;
    if (peer == sweep::PeerAnswers::Held) {
      CString noAnswer;
      noAnswer.LoadString(UINT(GetAppMessageId(3)));
      once = noAnswer.GetString();
    }
    p.judge = [this, table, peer, reason, once](size_t first, size_t end, const std::vector<std::string> &boxes,
                                                const std::string &status) {
      std::vector<std::string> said = boxes;
      if (!status.empty())
        said.push_back(status);
      std::vector<std::string> faults = sweep::JudgeOutcomes(peer, *table, Sent(first, end), said, reason);
      // The editor takes its words from the table: one it asked for and
      // the table does not give its subject was a word it meant to say.
      for (const std::string &f : RwTakeOutcomeFaults())
        faults.push_back("asked the table of outcomes for a word it does not give: " + f);
      for (std::string &f : sweep::JudgeOneBox(boxes, once))
        faults.push_back(std::move(f));
      if (peer == sweep::PeerAnswers::Refused)
        for (std::string &f : sweep::JudgeRefusalBox(boxes, reason))
          faults.push_back(std::move(f));
      return faults;
    };
    return p;
  }
  // The names of the elements of a table of a served set file.
  // A collection the editor saved locally lists its rule bases unkeyed; one
  // stored through the server keys each by its kind ("rule-base", ...).
  // A rule-base collection is read as the server reads it: one the editor
  // saved locally names objects by their bare names.
  static std::set<std::string> ServedNames(const std::string &folder, const std::string &name, const char *table,
                                           bool anyKey = false)
  {
    std::set<std::string> out;
    const std::string file = folder + "/" + name;
    NxSet *top = nullptr;
    if (anyKey) {
      bool missing = false;
      top = nxtest::ReadRuleFolderSet(folder, file, missing);
    } else {
      FILE *f = fopen(file.c_str(), "r");
      top = f ? nxset_read(f, nullptr) : nullptr;
      if (f)
        fclose(f);
      if (top)
        nxset_addref(top);
    }
    if (!top)
      return out;
    NxSet *list = table ? top->Find(NxAtom(table)) : top;
    for (int i = 0; list && i < list->Count(); ++i)
      if (anyKey || !*list->KeyAt(i).Text())
        out.insert(list->ValueAt(i)->Name().Text());
    nxset_release(top);
    return out;
  }
  static std::set<std::string> StoreNames(CNxObjectStore *store, int category)
  {
    std::set<std::string> out;
    CNxObjectCategory *cat = store->GetCategory(category);
    for (POSITION pos = cat->GetStartPosition(); pos;) {
      CNxObject *o = nullptr;
      cat->GetNextObject(pos, o);
      if (o)
        out.insert(o->GetName());
    }
    return out;
  }
  // Where the server's files hold each object list: the file, and the table
  // in it (none: the file is the list).
  struct ServedList {
    int category;
    const char *file;
    const char *table;
  };
  static constexpr ServedList kServedLists[] = {
      {NXCAT_NETOBJ, "objects.nxs", "netobj"},         {NXCAT_SERVOBJ, "objects.nxs", "servobj"},
      {NXCAT_RESOURCES, "objects.nxs", "resourcesobj"}, {NXCAT_TIMEOBJ, "objects.nxs", "timeobj"},
      {NXCAT_SERVERS, "objects.nxs", "servers"},       {NXCAT_USERS, "users.nxs", nullptr},
      {NXCAT_KEYS, "keys.nxs", nullptr},
  };
  // Whether the server's files list an object of the category by name.
  static bool ServedObjectNamed(const std::string &served, int category, const std::string &name)
  {
    for (const ServedList &l : kServedLists)
      if (l.category == category)
        return ServedNames(served, l.file, l.table).count(name) != 0;
    return false;
  }
  static std::string Difference(const std::set<std::string> &shown, const std::set<std::string> &held)
  {
    std::string out;
    for (const std::string &n : shown)
      if (!held.count(n))
        out += " shown, not held: " + n + ";";
    for (const std::string &n : held)
      if (!shown.count(n))
        out += " held, not shown: " + n + ";";
    return out;
  }
  // What the editor shows against what the server's files hold: every
  // object list, and the rule bases when the editor calls its policy saved;
  // the differences in words, "" when none.
  std::string ShowsOtherThanServerHolds(const std::string &served)
  {
    std::string out;
    CNxObjectStore *store = app ? app->GetStore() : nullptr;
    if (!store)
      return out;
    for (const ServedList &l : kServedLists)
      if (std::string d = Difference(StoreNames(store, l.category), ServedNames(served, l.file, l.table));
          !d.empty())
        out += std::string(" ") + l.file + " " + (l.table ? l.table : "") + ":" + d;
    CNxRulesDoc *doc = app->GetRulesDoc();
    if (!doc)
      return out + " no rules document;";
    if (doc->IsModified())
      return out;  // what is not saved yet may differ
    const char *files[3] = {"rules.nxs", "qdrules.nxs", "cmprules.nxs"};
    for (int kind = 0; kind < 3; ++kind) {
      std::set<std::string> shown, held;
      for (int i = 0; i < doc->GetRuleBaseCount(kind); ++i)
        if (CRuleBase *rb = doc->GetRuleBase(i, kind); rb && rb != doc->GetRevertCopy(kind))
          shown.insert(rb->GetName().GetString());
      for (const std::string &n : ServedNames(served, files[kind], nullptr, true))
        held.insert(n.rfind("##", 0) == 0 ? n.substr(2) : n);
      if (std::string d = Difference(shown, held); !d.empty())
        out += std::string(" ") + files[kind] + " (the policy reads as saved):" + d;
    }
    return out;
  }
  // The subjects of every request the server took in this state.
  std::vector<std::string> SentSubjects()
  {
    std::vector<std::string> out;
    for (const sweep::SentRequest &r : Sent(0, RequestCount()))
      out.push_back(r.subject);
    return out;
  }
  static constexpr const char *kKeptIn = "The changes that were not saved are kept in ";
  // The boxes answered as Enter answers them; the folder a box says the
  // changes are kept in, and what it held at the moment that box was shown.
  struct KeptBoxes : NxMessageBoxService {
    NxMessageBoxService *prev = NxGetMessageBoxService();
    std::vector<std::string> texts;
    std::string folder, heldWhenShown;
    const std::string keptPrefix = kKeptIn;
    // Whether the program had taken itself for ended when it showed each
    // box (its exit on its way): a real box's own loop then runs the exit,
    // and the person does not get to read it.
    std::function<bool()> ending;
    std::vector<bool> shownEnding;
    KeptBoxes() { NxSetMessageBoxService(this); }
    ~KeptBoxes() override { NxSetMessageBoxService(prev); }
    int Show(const char *text, const char *, UINT type) override
    {
      texts.emplace_back(text ? text : "");
      shownEnding.push_back(ending && ending());
      if (texts.back().rfind(keptPrefix, 0) == 0) {
        const std::string &t = texts.back();
        folder = t.substr(keptPrefix.size(), t.find('\n') - keptPrefix.size());
        heldWhenShown = sweep::FolderState(folder);
      }
      // While the person reads it, the box's own loop runs what is posted.
      for (int i = 0; i < 64 && NxPumpMessage(kLoopTurnMessages); ++i) {
      }
      return NxDefaultButton(type);
    }
  };
  // The editor started with the command a box that says the changes are
  // kept ends with, as a person types it; it opens without a word.
  void OpenKeptFolder(const std::string &box)
  {
    std::vector<std::string> words = ShellWords(box.substr(box.rfind('\n') + 1));
    ASSERT_GE(words.size(), 2u) << box;
    ASSERT_EQ(words[0], "rulewright") << box;
    words.erase(words.begin());
    boxes.Clear();
    ASSERT_TRUE(Start(words)) << box;
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  }
  void Run(sweep::Sweep &s)
  {
    // Exit ends the program: picked last, its effect is the window going
    // (after its questions, answered with their defaults).
    s.Ending(ID_APP_EXIT);
    // New, Open and Delete put another policy (or none) in place of the one
    // the rest of the sweep looks at: they come after everything else.
    s.Late(ID_FILE_NEW);
    s.Late(ID_FILE_OPEN);
    s.Late(ID_POLICY_DELETE);
    // Copy puts the rule on the editor's own clipboard: a person sees it
    // only when pasting, which the Paste items after it do.
    s.Invisible(ID_EDIT_COPY, "the copy is seen when pasted");
    s.Run();
    for (const std::string &line : s.Log())
      std::cout << line << "\n";
    s.Expect(sweep::kKnownFaults);
  }
  // The rows of the table of request outcomes that no command of the sweep
  // reaches as the writer, each with why. A row that comes to be reached
  // leaves this list; a new row no command reaches joins it with its reason.
  static std::vector<std::string> RowsTheSweepDoesNotReach()
  {
    static const struct {
      const char *why;
      std::vector<std::string> rows;
    } kGroups[] = {
        {"the global editor's start only: the sweep starts the editor on its own policy", {"load-global-rules"}},
        {"the store can send them, but no command of the editor does",
         {"chksum-conf-objects", "chkdup-conf-objects"}},
        {"a removal goes once its question is answered Yes: the sweep leaves questions and dialogs with their "
         "default or Cancel",
         {"remove-*", "delete-user", "delete-template", "delete-user-group", "delete-ext-usr-group", "delete-spi-key"}},
        {"a button of an object's page that needs what the bundled policy's objects do not hold (a key scheme, a "
         "certificate authority, an SNMP or LDAP server, an S/Key user, a UFP server, a saved query): the sweep "
         "presses buttons on the objects as they are",
         {"set-isakmp-key", "delete-isakmp-key", "set-pki-host-cert", "set-pki-ca-cert", "snmp-set-info",
          "process-spi-key", "get-dh-key", "get-dh-key-skip", "get-cert-key", "get-cert-key-skip", "cert-query",
          "cert-query-skip", "get-isakmp-key", "gen-pki-cert-req", "get-pki-host-cert", "get-pki-ca-cert",
          "get-pki-ca-cert-b64", "get-ufp-dictionary", "ldap-fetch-branches", "ldap-fetch-fingerprints",
          "snmp-fetch-ifs", "snmp-fetch-vlans", "snmp-fetch-info", "fetch-nxversion", "gen-skey-chain",
          "apply-rules-selection"}},
        {"a router's access list must be imported first", {"verify-routers-filter", "view-routers-filter"}},
        {"the Access Lists dialog's OK imports only with a router and an interface picked: the sweep picks none",
         {"import-routers-filter"}},
        {"Install's target grid opens with no target ticked: its OK installs nothing", {"install-filter"}},
        {"a policy picked in the Installed Policies list: the sweep's OK picks none",
         {"fetch-product-statuses", "load-installed-rulebase", "load-target-objects", "unload-target-objects"}},
        {"sent while an operation runs: the test server ends every operation at once", {"abort-command"}},
        {"a file kept on the server: no page the sweep opens sends one",
         {"send-file-init", "send-file-block", "rcv-file-init", "rcv-file-block", "store-set-in-file",
          "load-set-from-file", "abort-file"}},
        {"the keep-alive timer: the sweep's clock stands", {"keep-alive"}},
    };
    std::vector<std::string> rows;
    for (const auto &g : kGroups)
      rows.insert(rows.end(), g.rows.begin(), g.rows.end());
    return rows;
  }
};

TEST_F(RulewrightSweep, LocalPolicy)
{
  ASSERT_TRUE(StartLocal());
  RwTakeOutcomeFaults();
  sweep::Sweep s(Describe("local policy"));
  Run(s);
  EXPECT_EQ(std::vector<std::string>(), RwTakeOutcomeFaults()) << "words asked of the table that it does not give";
}

TEST_F(RulewrightSweep, Writer)
{
  Serve();
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  RwTakeOutcomeFaults();
  sweep::Sweep s(Describe("editor"));
  Run(s);
  EXPECT_EQ(std::vector<std::string>(), RwTakeOutcomeFaults()) << "words asked of the table that it does not give";
  // Every row of the table is reached by a command, but for those listed
  // with why not; compared in the table's order.
  std::vector<std::string> listed, missing = sweep::RowsNotReached(OutcomeTable(), SentSubjects());
  const std::vector<std::string> known = RowsTheSweepDoesNotReach();
  for (const sweep::OutcomeRow &row : OutcomeTable())
    if (std::find(known.begin(), known.end(), row.subject) != known.end())
      listed.push_back(row.subject);
  EXPECT_EQ(missing, listed);
}

TEST_F(RulewrightSweep, SecondEditorReadOnly)
{
  Serve();
  // Another editor holds the lock: this one is granted the read-only word.
  ASSERT_EQ("ok", server->Command("rule subject=lock-database body=(body :granted-permissions (1240))"));
  boxes.AllowUnscriptedOk(true);  // the note that the permissions were reduced
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  boxes.AllowUnscriptedOk(false);
  ASSERT_EQ(0x1240u, app->GetStore()->GetPermissions());
  sweep::Sweep s(Describe("second editor"));
  Run(s);
}

// Every command picked while the server holds its answers: each request
// runs into its time-out on the manual clock, and no box or status bar may
// then say done or failed. Then the answers go, the late ones are taken, and
// what the editor shows must be what the server holds.
TEST_F(RulewrightSweep, Held)
{
  std::string served;
  Serve(&served);
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  ASSERT_EQ("ok", server->Command("holdall on"));
  CNxSession *session = GetSession();
  ASSERT_NE(nullptr, session);
  struct IdleBack {
    ~IdleBack() { NxSetIdleHandler(nullptr); }
  } idleBack;
  TimeOutEachRequestOnceHeld(session);
  sweep::Sweep s(DescribeJudged("held", sweep::PeerAnswers::Held, ""));
  // Exit comes after the release, when its answer is no longer held.
  s.Skip(ID_APP_EXIT, "picked after the answers are released");
  s.Late(ID_FILE_NEW);
  s.Late(ID_FILE_OPEN);
  s.Late(ID_POLICY_DELETE);
  s.Invisible(ID_EDIT_COPY, "the copy is seen when pasted");
  s.Run();
  for (const std::string &line : s.Log())
    std::cout << line << "\n";
  s.Expect(sweep::kKnownFaults);
  // One more Save while the answers are held: once its late answer is
  // taken, the editor calls its policy saved, as the server then holds it.
  bool checked = false;
  const bool saveHeld = sweep::MenuItemState(app->GetMainFrame(), "File > Save", &checked);
  if (saveHeld) {
    ASSERT_TRUE(s.PickPath("File > Save"));
    s.Settle();
  }
  // The answers go; a request answered at once comes after them on the
  // connection, so once it is answered every late answer has been taken.
  // From here on the clock stands: a wait ends by its answer, never by a
  // time-out that the clock would bring before the answer is read.
  NxSetIdleHandler(nullptr);
  ASSERT_EQ("ok", server->Command("holdall off"));
  ASSERT_EQ("ok", server->Command("release"));
  ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
  s.Settle();
  if (saveHeld)
    EXPECT_FALSE(app->GetRulesDoc()->IsModified()) << "the late answer of File > Save did not make the policy saved";
  else
    std::cout << "File > Save was greyed at the end: no held save checked\n";
  EXPECT_EQ("", ShowsOtherThanServerHolds(served));
  ASSERT_TRUE(s.PickPath("File > Exit"));
  s.Settle();
}

// Every command picked while the server refuses every request: each
// refusal's reason must be shown as the server gave it, and nothing may say
// that it was done.
TEST_F(RulewrightSweep, Refused)
{
  std::string served;
  Serve(&served);
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  // An object's comment changed in its manager, taken by the server: the
  // objects go first with every later command that sends them (View,
  // Verify, Install, Save), and so meet the refusal there.
  {
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(EditThroughManager(driver, kManageNetworkObjects, "dmz-net", "Network Properties",
                                   [](NxDialogDriver &d) {
                                     NxUiDriver ui(d.Window());
                                     ui.Click(IDC_NETWORK_COMMENT);
                                     ui.Type("night shift");
                                     ui.Click(IDOK);
                                   }));
    ASSERT_TRUE(app->GetStore()->IsObjectsModified());
  }
  const std::string reason = "Maintenance: the management server takes no requests now";
  ASSERT_EQ("ok", server->Command("refuseall code=503 errtext=Maintenance:%20the%20management%20server%20takes%20no%20"
                                  "requests%20now"));
  // Another administrator changed the database: Refresh is offered, and
  // the sweep picks it refused too.
  ASSERT_TRUE(server->Notify("subject=nxm-update-data"));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->GetMainFrame()->m_reloadPending != 0; }));
  // Nothing the server refuses may change what the editor holds: after
  // each step that sent requests, its data and what it calls unsaved are
  // as before, and its objects those the server's files hold.
  withMarks = true;
  sweep::Program p = DescribeJudged("refused", sweep::PeerAnswers::Refused, reason);
  p.peerDiffers = [this, served] { return ShowsOtherThanServerHolds(served); };
  sweep::Sweep s(p);
  Run(s);
}

// The connection closes at the k-th request of a Save that changes every
// kind (an object renamed, a user removed, a rule added to each kind's rule
// base), for every k of it, one editor start each. Each time the edits must
// be where the person can take them up: in the recovery folder the box
// names, there when the box says so, opening as a local policy that holds
// them, never only in a box's words.
TEST_F(RulewrightSweep, ClosedDuringSave)
{
  const ScopedDataHome dataHome(reg.dir() + "/data");
  const std::string recoveryRoot = reg.dir() + "/data/nexora/recovery";
  const std::string kept = kKeptIn;
  const int tabKinds[3] = {RW_TAB_SECURITY, RW_TAB_BANDWIDTH, RW_TAB_COMPRESSION};
  int saveRequests = -1;
  for (int k = 1; k <= 40 && saveRequests < 0; ++k) {
    SCOPED_TRACE("closed at request " + std::to_string(k) + " of the Save");
    std::string served;
    ASSERT_TRUE(StartServedWriter(&served));
    CMainFrame *frame = app->GetMainFrame();
    NxUiDriver ui(frame);
    CMainTabView *tabs = GetMainTabView();
    ASSERT_NE(tabs, nullptr);
    // A rule at the bottom of each kind's rule base (the bandwidth rule
    // takes the name its dialog offers).
    int rules[3] = {};
    for (int kind = 0; kind < 3; ++kind) {
      ASSERT_GE(MainTabOfKind(tabKinds[kind]), 0) << kind;
      NxUiDriver(tabs).ClickTab(1, MainTabOfKind(tabKinds[kind]));
      NxUiDriver::Settle();
      CRuleBase *base = app->GetRulesDoc()->GetSelected(kind);
      ASSERT_NE(base, nullptr) << kind;
      rules[kind] = base->GetTab(0)->GetRuleCount();
      NxDialogScript named;
      if (tabKinds[kind] == RW_TAB_BANDWIDTH)
        named.Expect(445, [](NxDialogDriver &d) { d.Click(IDOK); });
      ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM)) << kind;
      ASSERT_EQ(base->GetTab(0)->GetRuleCount(), rules[kind] + 1) << kind;
    }
    NxUiDriver(tabs).ClickTab(1, 0);
    NxUiDriver::Settle();
    // An object renamed in its manager (the server is told at once; the
    // tables go with the Save), and a user removed.
    NxFrameDriver driver(frame);
    ASSERT_TRUE(EditThroughManager(driver, kManageNetworkObjects, "dmz-net", "Network Properties",
                                   [](NxDialogDriver &d) { TypeNameOverAndOk(d, IDC_NETWORK_NAME, "dmznet2"); }));
    {
      NxDialogScript script;
      script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) {
        ClickListBoxName(d, IDC_ADDOBJ_LIST, "alice");
        d.Click(IDC_ADDOBJ_REMOVE);
        d.Click(IDOK);
      });
      script.Expect(842, [](NxDialogDriver &d) { d.Click(IDC_REMOVE_YES); });
      ASSERT_TRUE(ui.PickMenu(ID_MANAGE_USERS));
      EXPECT_EQ(script.Remaining(), 0u);
    }
    ASSERT_TRUE(app->GetStore()->IsObjectsModified());
    // What the Save sends: its requests are counted from here.
    const size_t before = RequestCount();
    ASSERT_EQ("ok", server->Command("rule subject=* skip=" + std::to_string(k - 1) + " mode=close"));
    boxes.Clear();
    std::vector<std::string> said;
    std::string folder, heldWhenShown;
    {
      KeptBoxes shown;
      ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_FILE_SAVE));
      NxUiDriver::Settle();
      said = shown.texts;
      folder = shown.folder;
      heldWhenShown = shown.heldWhenShown;
    }
    if (!app->m_serverDisconnected) {
      // The Save ended before its k-th request: every k of it was taken.
      // It sent the objects and each kind's rule bases, and holds them.
      saveRequests = k - 1;
      std::set<std::string> subjects;
      for (const sweep::SentRequest &r : Sent(before, RequestCount()))
        subjects.insert(r.subject);
      for (const char *part : {"send-conf-objects", "store-rules", "store-command"})
        EXPECT_EQ(subjects.count(part), 1u) << part << " is not part of the Save";
      ASSERT_NE(app->GetMainFrame(), nullptr);
      EXPECT_FALSE(app->GetRulesDoc()->IsModified());
      EXPECT_EQ("", ShowsOtherThanServerHolds(served));
      app.reset();
      NxResetQueue();
      break;
    }
    // The connection went at the k-th request: the edits are kept, the box
    // saying where once the files are there, and the editor ends.
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "Server is disconnected !");
    ASSERT_EQ(said[1].rfind(kept, 0), 0u) << said[1];
    EXPECT_EQ(folder.rfind(recoveryRoot + "/policy-", 0), 0u) << folder;
    for (const char *file : {"objects.nxs", "rules.nxs", "qdrules.nxs", "cmprules.nxs", "users.nxs", "setup.nxs"})
      EXPECT_NE(heldWhenShown.find(std::string(file) + " "), std::string::npos)
          << file << " was not in the folder when the box said the changes were kept there:\n"
          << heldWhenShown;
    EXPECT_EQ(app->GetMainFrame(), nullptr) << "the editor ended";
    app->ExitInstance();
    app.reset();
    NxResetQueue();
    EXPECT_EQ(sweep::FolderState(folder), heldWhenShown) << "the folder changed after the box";
    // The folder opened with the command the box gives: a local policy
    // holding every edit, none of it unsaved.
    ASSERT_NO_FATAL_FAILURE(OpenKeptFolder(said[1]));
    boxes.AllowUnscriptedOk(false);
    CNxRulesDoc *doc = app->GetRulesDoc();
    for (int kind = 0; kind < 3; ++kind) {
      CRuleBase *base = doc->GetSelected(kind);
      ASSERT_NE(base, nullptr) << kind;
      EXPECT_EQ(base->GetTab(0)->GetRuleCount(), rules[kind] + 1) << "kind " << kind << ": the added rule is kept";
    }
    const std::set<std::string> networks = StoreNames(app->GetStore(), NXCAT_NETOBJ);
    EXPECT_EQ(networks.count("dmznet2"), 1u) << "the renamed object is kept";
    EXPECT_EQ(networks.count("dmz-net"), 0u);
    const std::set<std::string> users = StoreNames(app->GetStore(), NXCAT_USERS);
    EXPECT_FALSE(users.empty());
    EXPECT_EQ(users.count("alice"), 0u) << "the removed user stays removed";
    EXPECT_FALSE(doc->IsModified());
    app.reset();
    NxResetQueue();
    taken.clear();
    ASSERT_EQ("ok", server->Command("clear-rules"));
  }
  EXPECT_GE(saveRequests, 4) << "the Save sent fewer requests than it has parts";
  std::cout << "the Save's " << saveRequests << " requests each closed the connection once\n";
}

// One case of the closed state, made from the editor's own tables: a
// command of its menus or tool bars, and in each object manager a command
// opens, New for every kind its New menu offers, and Edit and Remove of the
// first object of every kind its list shows.
struct ClosedCase {
  std::string name;
  sweep::FrameCommand command;
  // Pick: a command; Cell: a rule grid's cell double-clicked (the grid of
  // main tab `tab`, rule `row`, column `column`); Combo: an entry of a
  // tool bar's combo picked (the command's id, entry `entry`).
  enum Act { Pick, New, Edit, Remove, Cell, Combo } act = Pick;
  int tab = -1, row = 0, column = -1, entry = -1;
  UINT newKind = 0;
  std::string object;  // Edit and Remove: the object picked in the list
  int category = -1;   // ... and its category
  // Edit of a sheet with a VPN tab whose IKE scheme takes pre-shared
  // secrets: a peer's secret set too, which its OK sends first.
  bool ikeSecret = false;
  // A New or Edit whose window has a button that sends a request: the
  // button (on the sheet's page of that caption) pressed first.
  int buttonId = 0;
  std::string buttonPage;
  size_t buttonRequests = 0;  // how many requests the button sends
  // Edit of an object in the state of a rename the editor aborts: this name
  // typed over its own, which the editor refuses ("All modifications will
  // be aborted"), the mark typed too.
  std::string renameTo;
  // Learnt by running it once: the subjects of its requests, in order, and
  // whether it gave work of its own (an OK, a removal).
  std::vector<std::string> subjects;
  bool gives = false;
};

ClosedCase MakeClosedCase(std::string name, const sweep::FrameCommand &command, ClosedCase::Act act, UINT newKind = 0,
                          std::string object = std::string(), int category = -1)
{
  ClosedCase c;
  c.name = std::move(name);
  c.command = command;
  c.act = act;
  c.newKind = newKind;
  c.object = std::move(object);
  c.category = category;
  return c;
}

// The name a rename the editor aborts types.
constexpr const char *kAbortedRename = "corpD";

// The pre-shared secret a gateway's case types.
constexpr const char *kClosedCaseSecret = "cs-shared-secret";

// What a person types into an empty field of a new object's sheet that the
// sheet needs before its OK, by the field's label.
const std::pair<const char *, const char *> kNewObjectFields[] = {
    {"IP Address:", "10.77.0.1"}, {"Net Mask:", "255.255.0.0"}, {"Port:", "8123"},
    {"First IP Address:", "10.77.0.1"}, {"Last IP Address:", "10.77.0.9"},
};

// While a button of the step's window is pressed, the question it asks
// first (a gateway's Interfaces > Get: "will delete your previous
// Anti-Spoofing information. Do you want to continue?") is answered Yes: the
// person pressed the button to have it done. Every box still goes to the
// service before (its text recorded).
struct YesToTheButtonsQuestion : NxMessageBoxService {
  NxMessageBoxService *prev = NxGetMessageBoxService();
  YesToTheButtonsQuestion() { NxSetMessageBoxService(this); }
  ~YesToTheButtonsQuestion() override { NxSetMessageBoxService(prev); }
  YesToTheButtonsQuestion(const YesToTheButtonsQuestion &) = delete;
  YesToTheButtonsQuestion &operator=(const YesToTheButtonsQuestion &) = delete;
  int Show(const char *text, const char *caption, UINT type) override
  {
    const int answer = prev ? prev->Show(text, caption, type) : NxDefaultButton(type);
    const UINT buttons = type & MB_TYPEMASK;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? int(IDYES) : answer;
  }
  void CloseOpenBoxes() override
  {
    if (prev)
      prev->CloseOpenBoxes();
  }
};

// The windows of one case of the closed state. The first window an object
// manager opens is the manager: its button pressed on the case's object
// (or, when the case only opens it, the kinds its list and its New offer
// learnt), then closed. The window the case's own step opens (the object's
// sheet, or the first window of a command) gets the case's mark typed as a
// person changes it: into its comment, else into its first number field
// (its number plus one), a new object's name and needed fields filled; then
// OK, which gives the edit. A removal's question is answered Yes; a server
// operation's window ends with it or is stopped once the connection is
// gone; every other window is OK'd as it is.
class ClosedCaseWindows : public NxModalHook {
public:
  ClosedCaseWindows(const ClosedCase &c, std::string mark)
      : marker(std::move(mark)), m_case(c), m_prev(NxGetModalHook())
  {
    NxSetModalHook(this);
  }
  ~ClosedCaseWindows() override { NxSetModalHook(m_prev); }
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    NxDialogDriver d(wnd);
    const int seen = ++m_seen;
    if (templateId == IDD_SERVER_OPERATION) {
      // One whose connection went before it opened waits on here, where
      // this hook, not the program's own loop, holds it: stopped as a person
      // stops it.
      while (!d.Dialog()->IsEnded()) {
        if (lost && lost()) {
          d.Click(IDC_OPERATION_BUTTON);
          break;
        }
        if (!NxPumpMessage(NX_MSG_ALL))
          NxWaitMessage(NX_MSG_ALL, -1);
      }
      return;
    }
    if (templateId == IDD_OPERATION_REPORT) {
      d.Click(IDC_OPERATION_BUTTON);
      return;
    }
    // A file chosen or a page printed changes no policy: left at once.
    if (sweep::LeaveFileOrPrintDialog(wnd))
      return;
    if (seen == 1 && templateId == IDD_ADD_OBJECT) {
      Manager(d);
      return;
    }
    if (m_ikeStage == 1) {
      m_ikeStage = 2;
      EditPresharedSecrets(d);
      return;
    }
    if (m_ikeStage == 2) {
      m_ikeStage = 3;
      if (auto *rows = dynamic_cast<CListCtrl *>(d.Item(IDC_SECRETS_LIST)); rows && rows->GetItemCount() > 0)
        ikePeer = rows->GetItemText(0, 0).GetString();
      TypeSharedSecret(d, 0, kClosedCaseSecret);
      return;
    }
    if (m_learningNew) {
      // New opened its sheet without a menu of kinds: one kind.
      newOpensSheet = true;
      d.Click(IDCANCEL);
      return;
    }
    if (templateId == IDD_REMOVE_OBJECT) {
      const bool yes = m_case.act == ClosedCase::Remove;
      removalGiven = removalGiven || yes;
      if (!yes && !m_case.renameTo.empty()) {
        // The editor's refusal of the rename: what was typed is aborted.
        editAborted = true;
        if (atRefusal)
          atRefusal();
        if (d.IsOpen())
          NxUiDriver(wnd).Click(IDC_REMOVE_CLOSE);
        return;
      }
      NxUiDriver(wnd).Click(yes ? int(IDC_REMOVE_YES) : int(IDCANCEL));
      return;
    }
    const bool picked = m_case.act == ClosedCase::Pick || m_case.act == ClosedCase::Cell ||
                        m_case.act == ClosedCase::Combo;
    if (!m_stepTaken && (picked || m_inAct)) {
      m_stepTaken = true;
      if (survey)
        Survey(d);
      else
        Give(d);
      return;
    }
    OkEveryWindow ok;
    ok.RunModal(wnd, templateId);
  }
  static std::string KindOf(CNxObject *o)
  {
    const char *type = GetAttrString(o->GetSet(), NxAtom("type"));
    return std::string(o->GetRuntimeClass()->m_lpszClassName) + (type && *type ? std::string(" ") + type : "");
  }

  std::string marker;  // typed into the step's window
  std::function<bool()> lost;
  // Whether the main frame and its views stand. After each step taken in a
  // window, the messages it left posted run as the window's own loop runs
  // them before it looks whether the window ended (the person's click and
  // the posted message in one poll): the frame must still stand then, as
  // the code that opened the window goes on with it when it returns.
  std::function<bool()> frameStands;
  std::string frameClosedUnder;  // the window the frame closed under ("": none)
  // Run while the editor's refusal of a rename stands (the case's renameTo).
  std::function<void()> atRefusal;
  bool editAborted = false;  // the editor refused the rename and aborted the edit
  // Learnt of a manager the case opened.
  bool manager = false;
  std::vector<std::pair<UINT, std::string>> newKinds;
  bool newOpensSheet = false;
  struct Listed {
    std::string kind, object;
    int category;
  };
  std::vector<Listed> kinds;
  // What the person gave.
  bool markerTyped = false;  // the mark went into the step's window
  bool given = false;        // ... and its OK was pressed and taken (or cut by the close)
  bool removalGiven = false;
  std::string made;  // the name a New typed
  bool groupsChanged = false;  // a user's groups changed on its Groups page
  std::string ikePeer;         // the peer whose pre-shared secret was set
  // The survey of the step's window: each push button of each page (but
  // OK, Cancel, Help and Apply) pressed once, the buttons that sent a
  // request noted, and the window cancelled.
  bool survey = false;
  std::function<size_t()> requests;
  struct SendingButton {
    std::string page, label;
    int id;
    size_t requests;
  };
  std::vector<SendingButton> sending;
  bool hasIke = false;  // the step's sheet has a VPN tab with an IKE scheme

private:
  // One turn of the loop of the window named where, after a step in it.
  void LoopTurn(const char *where)
  {
    for (int i = 0; i < 64 && NxPumpMessage(kLoopTurnMessages); ++i) {
    }
    if (frameStands && frameClosedUnder.empty() && !frameStands()) {
      frameClosedUnder = where;
      ADD_FAILURE() << m_case.name << ": the frame and its views closed while " << where
                    << " still stood, its caller to go on with them";
    }
  }
  void Manager(NxDialogDriver &d)
  {
    manager = true;
    NxUiDriver ui(d.Window());
    auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    if (m_case.act == ClosedCase::Pick) {
      std::set<std::string> seenKinds;
      CNxObjectStore *store = GetObjectStore();
      for (int i = 0; list && store && i < list->GetCount(); ++i) {
        auto *o = static_cast<CNxObject *>(list->GetItemDataPtr(i));
        if (!o || !o->GetSet() || !seenKinds.insert(KindOf(o)).second)
          continue;
        int category = -1;
        for (int c = 0; c < NXCAT_COUNT && category < 0; ++c)
          if (store->GetCategory(c) == o->GetCategory())
            category = c;
        CString text;
        list->GetText(i, text);
        kinds.push_back({KindOf(o), text.GetString(), category});
      }
      if (CWnd *button = d.Item(IDC_ADDOBJ_NEW); button && button->IsWindowVisible() && button->IsWindowEnabled()) {
        sweep::Popups menus;
        m_learningNew = true;
        ui.Click(IDC_ADDOBJ_NEW);
        m_learningNew = false;
        if (menus.Count())
          newKinds = menus.LastItems();
      }
    } else if (m_case.act == ClosedCase::New) {
      std::unique_ptr<NxPopupMenuPicks> picks;
      if (m_case.newKind) {
        picks = std::make_unique<NxPopupMenuPicks>();
        picks->Pick(m_case.newKind);
      }
      m_inAct = true;
      ui.Click(IDC_ADDOBJ_NEW);
      m_inAct = false;
      LoopTurn("the manager");
    } else {
      const int at = list ? list->FindStringExact(-1, m_case.object.c_str()) : -1;
      EXPECT_GE(at, 0) << m_case.object;
      if (at >= 0) {
        ui.ClickRow(IDC_ADDOBJ_LIST, at);
        m_inAct = true;
        ui.Click(m_case.act == ClosedCase::Edit ? int(IDC_ADDOBJ_EDIT) : int(IDC_ADDOBJ_REMOVE));
        m_inAct = false;
        LoopTurn("the manager");
      }
    }
    // The lost connection ends the manager itself.
    if (d.IsOpen())
      d.Click(IDOK);
  }
  // The shown, enabled push buttons of container, by id and caption.
  static std::vector<std::pair<int, std::string>> PushButtons(CWnd *container)
  {
    std::vector<std::pair<int, std::string>> out;
    EnumChildWindows(
        container->GetSafeHwnd(),
        [](HWND h, LPARAM data) -> BOOL {
          CWnd *child = CWnd::FromHandle(h);
          auto *button = dynamic_cast<CButton *>(child);
          if (!button || !child->IsWindowVisible() || !child->IsWindowEnabled())
            return TRUE;
          const UINT kind = UINT(child->GetStyle()) & 0x0F;
          const int id = child->GetDlgCtrlID();
          if ((kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON) || id == IDOK || id == IDCANCEL || id == IDHELP ||
              id == 0x3021 || id <= 0)
            return TRUE;
          CString text;
          child->GetWindowText(text);
          reinterpret_cast<std::vector<std::pair<int, std::string>> *>(data)->emplace_back(
              id, sweep::Caption(text));
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
  }
  void Survey(NxDialogDriver &d)
  {
    const int pages = d.Sheet() ? d.Sheet()->GetPageCount() : 1;
    for (int i = 0; i < pages && d.IsOpen(); ++i) {
      std::string caption;
      if (d.Sheet()) {
        caption = d.Sheet()->GetPage(i)->GetCaption().GetString();
        d.SelectTab(i);
      }
      CWnd *container = d.Sheet() ? static_cast<CWnd *>(d.Sheet()->GetPage(i)) : d.Window();
      for (const auto &[id, label] : PushButtons(container)) {
        if (!d.IsOpen() || (lost && lost()))
          return;
        const size_t before = requests ? requests() : 0;
        {
          YesToTheButtonsQuestion yes;
          NxUiDriver(container).Click(id);
        }
        if (requests && requests() > before)
          sending.push_back({caption, label, id, requests() - before});
      }
    }
    if (d.IsOpen())
      d.Click(IDCANCEL);
  }
  void Give(NxDialogDriver &d)
  {
    CWnd *wnd = d.Window();
    NxUiDriver ui(wnd);
    if (m_case.buttonId) {
      // The button first, as the person presses it before the OK.
      if (d.Sheet())
        for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
          if (m_case.buttonPage == d.Sheet()->GetPage(i)->GetCaption().GetString())
            d.SelectTab(i);
      CWnd *container = d.Sheet() ? static_cast<CWnd *>(d.Sheet()->GetActivePage()) : wnd;
      // Not settled here: only what this window's own loop runs before it
      // looks whether it ended runs under it (its loop turn); the rest is
      // run by the program's loops once the window is gone.
      {
        YesToTheButtonsQuestion yes;
        NxUiDriver(container).Click(m_case.buttonId);
      }
      LoopTurn("the object's window");
      if (!d.IsOpen() || (lost && lost()))
        return;
    }
    auto typeOver = [&ui](CWnd *field, const std::string &text) {
      ui.KeyIn(field->GetDlgCtrlID(), 'A', MK_CONTROL);
      ui.Type(text.c_str());
    };
    if (m_case.act == ClosedCase::New) {
      if (CWnd *name = OkEveryWindow::FieldAfterLabel(wnd, "Name:")) {
        made = marker;
        typeOver(name, made);
      }
      for (const auto &[label, text] : kNewObjectFields)
        if (CWnd *field = OkEveryWindow::FieldAfterLabel(wnd, label); field && field->IsWindowEnabled()) {
          CString now;
          field->GetWindowText(now);
          if (now.IsEmpty())
            typeOver(field, text);
        }
      // A key's sheet: its SPI, and its keys made from a seed.
      if (HasControl(wnd, IDC_SPI_VALUE) && HasControl(wnd, IDC_SPI_BY_SEED) && HasControl(wnd, IDC_SPI_SEED) &&
          HasControl(wnd, IDC_KEY_BUTTON)) {
        ui.KeyIn(IDC_SPI_VALUE, 'A', MK_CONTROL);
        ui.Type("2000");
        ui.Click(IDC_SPI_BY_SEED);
        ui.KeyIn(IDC_SPI_SEED, 'A', MK_CONTROL);
        ui.Type("tunnel-seed-9");
        ui.Click(IDC_KEY_BUTTON);
      }
    }
    if (!m_case.renameTo.empty())
      if (CWnd *name = OkEveryWindow::FieldAfterLabel(wnd, "Name:"))
        typeOver(name, m_case.renameTo);
    if (CWnd *comment = OkEveryWindow::FieldAfterLabel(wnd, "Comment:"); comment && comment->IsWindowEnabled()) {
      typeOver(comment, marker);
      markerTyped = true;
    } else if (CWnd *number = FirstNumberField(wnd)) {
      CString now;
      number->GetWindowText(now);
      marker = std::to_string(strtoul(now.GetString(), nullptr, 10) + 1);
      typeOver(number, marker);
      markerTyped = true;
    }
    // A user's groups: one joined (the first it is not in), else one left,
    // so that its OK updates a group after the user.
    if (d.Sheet())
      for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
        if (d.Sheet()->GetPage(i)->GetCaption() == "Groups") {
          PickSheetTab(d, "Groups");
          auto *available = dynamic_cast<CListBox *>(d.Item(IDC_USRGRP_AVAILABLE));
          auto *member = dynamic_cast<CListBox *>(d.Item(IDC_USRGRP_MEMBER));
          NxUiDriver page(d.Sheet()->GetPage(i));
          if (available && available->GetCount() > 0) {
            page.ClickRow(IDC_USRGRP_AVAILABLE, 0);
            page.Click(IDC_USRGRP_ADD);
            groupsChanged = true;
          } else if (member && member->GetCount() > 0) {
            page.ClickRow(IDC_USRGRP_MEMBER, member->GetCount() - 1);
            page.Click(IDC_USRGRP_DELETE);
            groupsChanged = true;
          }
        }
    if (d.Sheet() && m_case.act == ClosedCase::Edit)
      for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
        if (d.Sheet()->GetPage(i)->GetCaption() == "VPN") {
          PickSheetTab(d, "VPN");
          auto *schemes = dynamic_cast<CListBox *>(d.Item(IDC_VPN_SCHEMES));
          for (int row = 0; schemes && row < schemes->GetCount(); ++row)
            hasIke = hasIke || std::string(static_cast<CNxObject *>(schemes->GetItemDataPtr(row))
                                               ->GetSymbolInfo()
                                               ->GetTypeName()) == "IKE";
          if (hasIke && m_case.ikeSecret) {
            SelectIkeScheme(d);
            m_ikeStage = 1;
            d.Click(IDC_VPN_EDIT);
          }
        }
    // Given only when the window was still open for its OK (the close may
    // have ended it at a request of its own buttons).
    if (!d.IsOpen())
      return;
    if (!HasControl(wnd, IDOK)) {
      d.Click(IDCANCEL);
      return;
    }
    d.Click(IDOK);
    given = (!d.IsOpen() || (lost && lost())) && !editAborted;
    LoopTurn("the object's window");
    if (d.IsOpen())
      d.Click(IDCANCEL);
  }
  static bool HasControl(CWnd *wnd, int id)
  {
    struct Look {
      int id;
      bool found = false;
    } look{id};
    EnumChildWindows(
        wnd->GetSafeHwnd(),
        [](HWND h, LPARAM data) -> BOOL {
          auto *l = reinterpret_cast<Look *>(data);
          CWnd *child = CWnd::FromHandle(h);
          l->found = child && child->GetDlgCtrlID() == l->id && child->IsWindowVisible();
          return !l->found;
        },
        reinterpret_cast<LPARAM>(&look));
    return look.found;
  }
  // The first shown, enabled edit field that holds a number (of 3 digits
  // or more, so that its change is found in the files).
  static CWnd *FirstNumberField(CWnd *wnd)
  {
    CWnd *found = nullptr;
    EnumChildWindows(
        wnd->GetSafeHwnd(),
        [](HWND h, LPARAM data) -> BOOL {
          CWnd *child = CWnd::FromHandle(h);
          if (!child || !dynamic_cast<CEdit *>(child) || !child->IsWindowVisible() || !child->IsWindowEnabled())
            return TRUE;
          CString text;
          child->GetWindowText(text);
          const std::string t = text.GetString();
          if (t.size() < 3 || t.find_first_not_of("0123456789") != std::string::npos)
            return TRUE;
          *reinterpret_cast<CWnd **>(data) = child;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }

  const ClosedCase &m_case;
  NxModalHook *m_prev;
  int m_seen = 0;
  bool m_stepTaken = false;
  bool m_inAct = false;
  bool m_learningNew = false;
  int m_ikeStage = 0;  // 1: IKE Properties next, 2: its Shared Secrets
};

// Every file under folder, its text, for finding what an edit typed.
std::string FolderText(const std::string &folder)
{
  std::string out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file())
      out += nxtest::FileText(it->path().string()) + "\n";
  return out;
}

// The rule grid a main tab shows: the tab's view, or the grid beside the
// bandwidth tab's rule tree; null for a tab without one.
CNxRulesView *RuleGridOf(CMainTabView *tabs, int tab)
{
  CView *view = tabs ? tabs->GetViewAt(tab) : nullptr;
  if (auto *bandwidth = dynamic_cast<CQDView *>(view))
    return bandwidth->GetRulesView();
  return dynamic_cast<CNxRulesView *>(view);
}

// The cell of rule `row` and column in the grid of main tab `tab`, its tab
// picked and the cell double-clicked as a person does; a menu it pops up
// is let go. False when the grid has no such cell.
bool DoubleClickRuleCell(CFrameWnd *frame, CMainTabView *tabs, int tab, int row, int column)
{
  if (!tabs || tab < 0 || tab >= tabs->GetTabCount())
    return false;
  NxUiDriver(tabs).ClickTab(1, tab);
  NxUiDriver::Settle();
  CNxRulesView *grid = RuleGridOf(tabs, tab);
  if (!grid || column >= grid->GetColumnCount())
    return false;
  CRect cell;
  if (!ScrollCellIntoView(grid, row, column, cell))
    return false;
  sweep::Popups menus;
  NxUiDriver(frame).DoubleClick(grid, cell.CenterPoint());
  return true;
}

// Whether the network object gateway, in the objects file of folder, names
// peer among those it shares a pre-shared secret with.
bool NamesAsSharingASecret(const std::string &folder, const std::string &gateway, const std::string &peer)
{
  FILE *f = fopen((folder + "/objects.nxs").c_str(), "r");
  NxSet *top = f ? nxset_read(f, nullptr) : nullptr;
  if (f)
    fclose(f);
  if (!top)
    return false;
  nxset_addref(top);
  bool named = false;
  NxSet *list = top->Find(NxAtom("netobj"));
  for (int i = 0; list && i < list->Count() && !named; ++i) {
    NxSet *object = list->ValueAt(i);
    if (gateway != object->Name().Text())
      continue;
    NxSet *shared = object->Find(NxAtom("isakmpsharedkey"));
    for (int k = 0; shared && k < shared->Count() && !named; ++k)
      named = peer == shared->ValueAt(k)->Name().Text();
  }
  nxset_release(top);
  return named;
}

// The reason the server gives when a request of the closed state's cases is
// refused, and the same in a rule's words.
constexpr const char *kSweepRefusalReason = "Policy locked by the auditor";
constexpr const char *kSweepRefusalWords = "Policy%20locked%20by%20the%20auditor";

// Faults of the closed state that are known and left open, by the case
// (a part of its name) and the request the close cuts: met, they are
// logged, not failed; one no longer met is logged to be cleared.
struct KnownClosedFaultRow {
  const char *caseHas, *subject, *fault;
};
const std::vector<KnownClosedFaultRow> kKnownClosedFaults = {};

const char *KnownClosedFault(const std::string &name, const std::string &subject)
{
  for (const auto &k : kKnownClosedFaults)
    if (name.find(k.caseHas) != std::string::npos && subject == k.subject)
      return k.fault;
  return nullptr;
}

// The connection closes at each request of each case the editor's tables
// give (ClosedCase): every command of its menus and tool bars, and every
// object manager's New, Edit and Remove of every kind; the log-in's loads
// first. Each case runs once, in an editor start it shares with the cases
// before it while the editor stays as they need it, to learn its requests
// from the server's log; then for each of them one editor start closes the
// connection at it (its subject, skipping its earlier ones), once with a
// rule added first as other unsaved work and once alone. Judged by the
// data: every edit whose OK was given (its mark) is in the folder the box
// names, or on the server when no box says kept; the folder was whole when
// the box said so, stays so, and opens as a local policy holding the added
// rule and every object the editor held (a removal cut by the close kept,
// a New whose OK was given made). Alone, with nothing given, nothing is kept
// nor said kept; one box says the server is disconnected; after each step in
// a window the frame still stands. The requests the Refused state never
// reaches (a window's buttons', the Keys manager's) are each also refused in
// turn: the reason said once, the editor showing what the server holds. An
// object in the state of a rename the editor aborts is a case too, also
// closed while the editor's refusal stands.
TEST_F(RulewrightSweep, ClosedAtEachRequestOfEachCommand)
{
  const ScopedDataHome dataHome(reg.dir() + "/data");
  const std::string recoveryRoot = reg.dir() + "/data/nexora/recovery";
  const int kinds[] = {NXCAT_NETOBJ, NXCAT_SERVOBJ, NXCAT_RESOURCES, NXCAT_SERVERS,
                       NXCAT_TIMEOBJ, NXCAT_USERS,  NXCAT_KEYS};
  using Names = std::map<int, std::set<std::string>>;
  auto namesOf = [&](CNxObjectStore *store) {
    Names out;
    for (int c : kinds)
      out[c] = StoreNames(store, c);
    return out;
  };
  // The rules of the security rule base the server holds (the bundled
  // policy has one).
  auto storedRules = [](const std::string &served) {
    const std::string stored = nxtest::FileText(served + "/rules.nxs");
    size_t n = 0;
    for (size_t at = stored.find(":rule ("); at != std::string::npos; at = stored.find(":rule (", at + 1))
      ++n;
    return n;
  };
  std::vector<std::string> log;
  std::set<std::string> knownMet;
  int starts = 0;
  auto finish = [&] {
    if (app && app->m_serverDisconnected)
      app->ExitInstance();
    app.reset();
    NxResetQueue();
    taken.clear();
    ASSERT_EQ("ok", server->Command("clear-rules"));
  };

  // The log-in's loads, nothing yet to keep: no box may say anything is kept.
  for (int k = 1; k <= 60; ++k) {
    SCOPED_TRACE("the log-in, closed at its request " + std::to_string(k));
    Serve();
    ASSERT_EQ("ok", server->Command("rule subject=* skip=" + std::to_string(k - 1) + " mode=close"));
    boxes.AllowUnscriptedOk(true);
    bool started = false;
    {
      KeptBoxes shown;
      // A log-in the close cut may ask again: given up.
      struct CancelEveryWindow : NxModalHook {
        NxModalHook *prev = NxGetModalHook();
        CancelEveryWindow() { NxSetModalHook(this); }
        ~CancelEveryWindow() override { NxSetModalHook(prev); }
        void RunModal(CWnd *wnd, UINT) override { NxDialogDriver(wnd).Click(IDCANCEL); }
      } windows;
      started = Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"});
      ++starts;
      NxUiDriver::Settle();
      EXPECT_EQ(shown.folder, "") << "a box says changes are kept, before any change";
    }
    const bool lost = !started || !app->GetMainFrame() || app->m_serverDisconnected;
    app.reset();
    NxResetQueue();
    taken.clear();
    ASSERT_EQ("ok", server->Command("clear-rules"));
    if (!lost) {
      log.push_back("the log-in: " + std::to_string(k - 1) + " requests");
      break;
    }
  }

  // The editor logged in as the writer, on a fresh copy of the policy.
  auto startEditor = [&](std::string *served) {
    ++starts;
    return StartServedWriter(served);
  };
  // Unsaved work: a rule at the bottom of the security rule base.
  auto addRule = [&]() {
    // On the security rule base's tab (a cell's case may have left another).
    if (CMainTabView *tabs = GetMainTabView(); tabs && tabs->GetTabCount() > 0) {
      NxUiDriver(tabs).ClickTab(1, 0);
      NxUiDriver::Settle();
    }
    CRuleBase *base = app->GetRulesDoc()->GetSelected(0);
    const int rules = base ? base->GetTab(0)->GetRuleCount() : -1;
    if (!NxUiDriver(app->GetMainFrame()).PressToolButton(ID_RULE_ADD_BOTTOM))
      return -1;
    return rules;
  };
  // Runs the case through the editor's windows as a person does.
  auto run = [&](const ClosedCase &c) {
    CMainFrame *frame = app->GetMainFrame();
    if (c.act == ClosedCase::Cell)
      return DoubleClickRuleCell(frame, GetMainTabView(), c.tab, c.row, c.column);
    if (c.act == ClosedCase::Combo)
      return sweep::PickToolBarComboEntry(frame, c.command.id, c.entry);
    if (c.command.toolButton)
      return sweep::PressToolButton(frame, c.command.id);
    return sweep::PickMenuItem(frame, c.command.path);
  };
  auto subjectsSince = [&](size_t before) {
    std::vector<std::string> out;
    for (const sweep::SentRequest &r : Sent(before, RequestCount()))
      out.push_back(r.subject);
    return out;
  };

  // The cases: every command the menus and tool bars show (a tool button
  // whose command a menu item has is the same case), learnt one after
  // another in one editor start, another start once a case has ended the
  // editor or its session; the managers they open add theirs.
  std::vector<ClosedCase> cases;
  {
    std::string served;
    ASSERT_TRUE(startEditor(&served));
    cases.reserve(1024);
    std::set<UINT> seen;
    for (const sweep::FrameCommand &command : sweep::FrameCommands(app->GetMainFrame()))
      if (seen.insert(command.id).second)
        cases.push_back(MakeClosedCase(command.path, command, ClosedCase::Pick));
    const size_t commands = cases.size();
    // The tool bars' combos: every entry of each list.
    for (CComboBox *combo : sweep::ToolBarCombos(app->GetMainFrame())) {
      const UINT id = UINT(combo->GetDlgCtrlID());
      for (int e = 0; e < combo->GetCount(); ++e) {
        CString text;
        combo->GetLBText(e, text);
        ClosedCase c = MakeClosedCase("tool bar combo " + std::to_string(id) + " > " + text.GetString(),
                                      {"tool bar combo", id, true}, ClosedCase::Combo);
        c.entry = e;
        cases.push_back(c);
      }
    }
    // Every rule grid's cells of its first rule, each double-clicked.
    if (CMainTabView *tabs = GetMainTabView())
      for (int t = 0; t < tabs->GetTabCount(); ++t) {
        CNxRulesView *grid = RuleGridOf(tabs, t);
        if (!grid || !grid->GetDocument())
          continue;
        for (int col = 0; col < grid->GetColumnCount(); ++col) {
          CRuleColumn *column = grid->GetColumn(col);
          if (!column)
            continue;
          // The first rule whose cell holds something (an object to edit).
          int row = 0;
          for (int r = 0; column->GetRule(r); ++r)
            if (CRuleCell *cell = column->GetCell(r); cell && cell->GetCount() > 0) {
              row = r;
              break;
            }
          ClosedCase c = MakeClosedCase("tab " + std::to_string(t) + " rule " + std::to_string(row + 1) + " > " +
                                            sweep::Caption(column->m_header) + " (double-click)",
                                        {"rule cell", 0, false}, ClosedCase::Cell);
          c.tab = t;
          c.row = row;
          c.column = col;
          cases.push_back(c);
        }
      }
    // An object in the state of a rename the editor aborts: corp-lan,
    // which corp-gw's encryption domain names, edited through its manager
    // with the name corpD typed over its own.
    for (const ClosedCase &c : std::vector<ClosedCase>(cases.begin(), cases.begin() + long(commands)))
      if (c.command.id == kManageNetworkObjects) {
        ClosedCase renamed = MakeClosedCase(c.name + " > corp-lan, renamed corpD, which the editor aborts > Edit",
                                            c.command, ClosedCase::Edit, 0, "corp-lan", NXCAT_NETOBJ);
        renamed.renameTo = kAbortedRename;
        cases.push_back(renamed);
      }
    const size_t extras = cases.size();  // the combos', cells' and states' cases end here
    for (size_t i = 0; i < cases.size(); ++i) {
      // The combos and cells are learnt on the policy as they were made
      // from it, not as the commands before them left it (a rule hidden).
      const bool fresh = (i == commands && extras > commands) || !cases[i].renameTo.empty();
      if (fresh || !app || !app->GetMainFrame() || app->m_serverDisconnected) {
        finish();
        ASSERT_TRUE(startEditor(&served));
      }
      ClosedCase &c = cases[i];
      SCOPED_TRACE("learning " + c.name);
      // Learnt with a rule added first: what a command sends first when the
      // policy is unsaved (Verify's save) is among its requests.
      addRule();
      const size_t before = RequestCount();
      KeptBoxes shown;
      ClosedCaseWindows windows(c, "cs-learn-" + std::to_string(i));
      windows.lost = [this] { return !app || app->m_serverDisconnected != 0; };
      if (!run(c))
        continue;  // greyed here: nothing to learn
      NxUiDriver::Settle();
      c.subjects = subjectsSince(before);
      c.gives = (windows.markerTyped && windows.given) || windows.removalGiven;
      // The buttons of a New's or an Edit's window that send a request:
      // each a case of its own, the button pressed before the OK.
      if ((c.act == ClosedCase::New || c.act == ClosedCase::Edit) && !c.ikeSecret && !c.buttonId && app &&
          app->GetMainFrame() && !app->m_serverDisconnected) {
        ClosedCaseWindows survey(c, "cs-survey-" + std::to_string(i));
        survey.survey = true;
        survey.requests = [this] { return RequestCount(); };
        survey.lost = [this] { return !app || app->m_serverDisconnected != 0; };
        if (run(c)) {
          NxUiDriver::Settle();
          // Learnt next, before a removal takes the object.
          std::vector<ClosedCase> pressedCases;
          for (const auto &b : survey.sending) {
            ClosedCase pressed = c;
            pressed.name += ", " + (b.page.empty() ? std::string() : b.page + " > ") + b.label + " pressed";
            pressed.buttonId = b.id;
            pressed.buttonPage = b.page;
            pressed.buttonRequests = b.requests;
            pressed.subjects.clear();
            pressedCases.push_back(pressed);
          }
          cases.insert(cases.begin() + long(i) + 1, pressedCases.begin(), pressedCases.end());
        }
      }
      if (c.act == ClosedCase::Edit && windows.hasIke && !c.ikeSecret && !c.buttonId) {
        // Learnt next, before a removal takes the object.
        ClosedCase secret = c;
        secret.name += ", VPN > IKE > Pre-Shared Secret set";
        secret.ikeSecret = true;
        secret.subjects.clear();
        cases.insert(cases.begin() + long(i) + 1, secret);
        continue;
      }
      if (i >= commands || !windows.manager)
        continue;
      // A manager: New of each kind, and Edit and Remove of one object of
      // each kind it lists (edits first: a removal may take what another
      // kind's object names).
      std::vector<ClosedCase> more;
      for (const auto &[id, text] : windows.newKinds)
        more.push_back(MakeClosedCase(c.name + " > New > " + text, c.command, ClosedCase::New, id));
      if (windows.newOpensSheet)
        more.push_back(MakeClosedCase(c.name + " > New", c.command, ClosedCase::New));
      for (const auto &l : windows.kinds)
        more.push_back(MakeClosedCase(c.name + " > " + l.object + " (" + l.kind + ") > Edit", c.command,
                                      ClosedCase::Edit, 0, l.object, l.category));
      for (const auto &l : windows.kinds)
        more.push_back(MakeClosedCase(c.name + " > " + l.object + " (" + l.kind + ") > Remove", c.command,
                                      ClosedCase::Remove, 0, l.object, l.category));
      cases.insert(cases.end(), more.begin(), more.end());
    }
    finish();
  }
  size_t withRequests = 0, runs = 0, refusedRuns = 0, groupsCut = 0;
  std::set<std::string> buttonsRun;  // the buttons' requests refused and cut alone
  for (const ClosedCase &c : cases) {
    std::string sent;
    for (const std::string &s : c.subjects)
      sent += " " + s;
    log.push_back(c.name + ": " + std::to_string(c.subjects.size()) + " requests:" + sent);
    withRequests += !c.subjects.empty();
  }
  // The tables gave the managers' cases: a few of every kind of act.
  EXPECT_GE(std::count_if(cases.begin(), cases.end(), [](const ClosedCase &c) { return c.act == ClosedCase::New; }), 5);
  EXPECT_GE(std::count_if(cases.begin(), cases.end(), [](const ClosedCase &c) { return c.act == ClosedCase::Edit; }), 10);

  // NX_SWEEP_CASES (a part of a case's name) closes only those cases: for
  // following one fault; the test fails then, having left the rest out.
  const char *only = getenv("NX_SWEEP_CASES");
  for (size_t index = 0; index < cases.size(); ++index) {
    const ClosedCase &c = cases[index];
    if (only && *only && c.name.find(only) == std::string::npos)
      continue;
    std::map<std::string, int> skips;
    for (size_t k = 0; k < c.subjects.size(); ++k) {
      const std::string &subject = c.subjects[k];
      // A button's case closes at the button's own requests: what its OK
      // sends after them is the plain case's.
      if (c.buttonId && k >= c.buttonRequests)
        break;
      const int skip = skips[subject]++;
      // Refused at it: the requests a refusal of every request never
      // reaches (a button's, pressed in an object's window; a key's, past
      // its read), each refused in turn.
      // A button of the same page and request on objects of other kinds
      // runs the same code: refused, and cut alone, on the first of them.
      const bool firstOfItsButton =
          c.buttonId && buttonsRun.insert(c.buttonPage + "/" + std::to_string(c.buttonId) + "/" + subject).second;
      if (firstOfItsButton || c.command.id == ID_MANAGE_KEYS) {
        SCOPED_TRACE(c.name + ", refused at its " + subject + " #" + std::to_string(skip + 1));
        if (getenv("NX_SWEEP_TRACE"))
          std::cerr << "refused: " << c.name << " at " << subject << " #" << skip + 1 << std::endl;
        std::string served;
        ASSERT_TRUE(startEditor(&served));
        ++refusedRuns;
        // With a rule added, as the case was learnt: what it sends first
        // when the policy is unsaved is among its requests.
        ASSERT_GE(addRule(), 0) << "no rule could be added";
        const size_t before = RequestCount();
        ASSERT_EQ("ok", server->Command("rule subject=" + subject + " skip=" + std::to_string(skip) +
                                        " status=error code=503 errtext=" + kSweepRefusalWords));
        std::vector<std::string> said;
        std::string marker;
        {
          KeptBoxes shown;
          ClosedCaseWindows hook(c, "cs-refused-" + std::to_string(index));
          hook.lost = [this] { return app->m_serverDisconnected != 0; };
          hook.frameStands = [this] { return app && app->GetMainFrame() != nullptr; };
          EXPECT_TRUE(run(c));
          NxUiDriver::Settle();
          said = shown.texts;
          marker = hook.markerTyped ? hook.marker : std::string();
        }
        std::string all;
        for (const std::string &t : said)
          all += "[" + t + "] ";
        if (getenv("NX_SWEEP_TRACE"))
          std::cerr << "  said: " << all << std::endl;
        taken.clear();
        const std::vector<std::string> sent = subjectsSince(before);
        const bool reached = std::count(sent.begin(), sent.end(), subject) > skip;
        EXPECT_FALSE(app->m_serverDisconnected) << all;
        if (reached) {
          // The reason once, and what the editor shows is what the server
          // holds: its objects, and the edit typed (its mark) in both or in
          // neither.
          EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                  [](const std::string &t) { return t.find(kSweepRefusalReason) != std::string::npos; }),
                    1)
              << all;
          EXPECT_EQ("", ShowsOtherThanServerHolds(served)) << all;
          if (!marker.empty()) {
            EXPECT_EQ(Model().find(marker) != std::string::npos, FolderText(served).find(marker) != std::string::npos)
                << "the edit typed (" << marker << ") is " << (Model().find(marker) != std::string::npos ? "" : "not ")
                << "shown and " << (FolderText(served).find(marker) != std::string::npos ? "" : "not ")
                << "held by the server; " << all;
          }
        } else {
          log.push_back(c.name + ": " + subject + " #" + std::to_string(skip + 1) + " not sent when refused");
        }
        finish();
      }
      for (const bool withRule : {true, false}) {
        // Alone, a case that gives no work of its own leaves nothing
        // unsaved: nothing to keep, and no start spent on it. A button's
        // request cut before the OK is run alone (on the first object of
        // its button): nothing was typed, and nothing may be kept or said
        // kept.
        if (!withRule && (c.buttonId ? !firstOfItsButton : !c.gives))
          continue;
        SCOPED_TRACE(c.name + ", closed at its " + subject + " #" + std::to_string(skip + 1) +
                     (withRule ? ", a rule added first" : ", nothing else unsaved"));
        if (getenv("NX_SWEEP_TRACE"))
          std::cerr << "closed: " << c.name << " at " << subject << " #" << skip + 1 << (withRule ? " +rule" : "")
                    << std::endl;
        std::string served;
        ASSERT_TRUE(startEditor(&served));
        ++runs;
        const int rules = withRule ? addRule() : app->GetRulesDoc()->GetSelected(0)->GetTab(0)->GetRuleCount();
        ASSERT_GE(rules, 0) << "no rule could be added";
        Names held = namesOf(app->GetStore());
        ASSERT_EQ("ok", server->Command("rule subject=" + subject + " skip=" + std::to_string(skip) + " mode=close"));
        std::vector<std::string> said;
        std::vector<bool> saidEnding;
        std::string folder, heldWhenShown;
        struct {
          std::string marker;
          bool markerTyped, given, removalGiven, groupsChanged;
          std::string ikePeer;
        } windows;
        {
          KeptBoxes shown;
          shown.ending = [this] { return app && app->m_serverDisconnected != 0; };
          ClosedCaseWindows hook(c, "cs-mark-" + std::to_string(index));
          hook.lost = [this] { return app->m_serverDisconnected != 0; };
          hook.frameStands = [this] { return app && app->GetMainFrame() != nullptr; };
          EXPECT_TRUE(run(c));
          NxUiDriver::Settle();
          said = shown.texts;
          saidEnding = shown.shownEnding;
          folder = shown.folder;
          heldWhenShown = shown.heldWhenShown;
          windows = {hook.marker, hook.markerTyped, hook.given, hook.removalGiven, hook.groupsChanged, hook.ikePeer};
        }
        const bool closed = app->m_serverDisconnected != 0;
        if (!closed) {
          // This start never sent the request: nothing was cut, and nothing
          // may be said kept.
          EXPECT_EQ(folder, "") << "a box says changes are kept while the editor goes on";
          log.push_back(c.name + ": " + subject + " #" + std::to_string(skip + 1) + " not sent in this start");
          finish();
          continue;
        }
        finish();
        const char *known = KnownClosedFault(c.name, subject + " #" + std::to_string(skip + 1));
        if (known) {
          knownMet.insert(known);
          log.push_back("known: " + c.name + " at " + subject + ": " + known);
        }
        const auto closeBox = std::find(said.begin(), said.end(), "Server is disconnected !");
        EXPECT_NE(closeBox, said.end());
        // One close, one box that says so.
        EXPECT_EQ(std::count(said.begin(), said.end(), "Server is disconnected !"), 1);
        // A closed connection is not a missing answer: nothing after its box
        // says that the server did not answer.
        for (auto after = closeBox; after != said.end(); ++after)
          EXPECT_TRUE(known || (after->rfind("No answer from the server", 0) != 0 && *after != "No response from server!"))
              << "after the close: " << *after;
        const std::string markText = windows.marker;
        // Nothing unsaved at the close (no rule added, no edit's OK or
        // removal given): no copy, and no box says anything is kept.
        if (!withRule && !(windows.markerTyped && windows.given) && !windows.removalGiven) {
          EXPECT_EQ(folder, "") << "a copy was made of no work";
        }
        if (folder.empty()) {
          // Nothing said kept: nothing given may be left unsaved. The added
          // rule and the OK'd edit went to the server before the close, and
          // a removal given was made there.
          if (withRule) {
            EXPECT_EQ(storedRules(served), size_t(rules + 1)) << "the added rule is neither kept nor stored";
          }
          if (windows.markerTyped && windows.given && !known) {
            EXPECT_NE(FolderText(served).find(markText), std::string::npos)
                << "the OK'd edit (" << markText << ") is neither kept nor on the server; the boxes said:\n"
                << (said.size() > 1 ? said[1] : std::string());
          }
          if (windows.removalGiven) {
            EXPECT_EQ(ServedObjectNamed(served, c.category, c.object), false)
                << c.object << "'s removal was given, its outcome is not known, and it is kept nowhere";
          }
          continue;
        }
        if (!c.renameTo.empty()) {
          EXPECT_EQ(FolderText(folder).find(c.renameTo), std::string::npos)
              << "the rename the editor aborted is in " << folder;
        }
        EXPECT_EQ(folder.rfind(recoveryRoot + "/", 0), 0u) << folder;
        for (const char *file : {"objects.nxs", "rules.nxs", "users.nxs", "keys.nxs", "setup.nxs"})
          EXPECT_NE(heldWhenShown.find(std::string(file) + " "), std::string::npos)
              << file << " was not in the folder when the box said the changes were kept there:\n"
              << heldWhenShown;
        EXPECT_EQ(sweep::FolderState(folder), heldWhenShown) << "the folder changed after the box";
        if (windows.markerTyped && windows.given && !known) {
          EXPECT_NE(FolderText(folder).find(markText), std::string::npos)
              << "the OK'd edit (" << markText << ") is not in the folder the box names";
        }
        // A pre-shared secret is the server's alone: no file of the copy
        // holds it; the pair given is kept as the objects name it, each
        // gateway naming the other.
        if (c.ikeSecret) {
          EXPECT_EQ(FolderText(folder).find(kClosedCaseSecret), std::string::npos)
              << "the copy holds the typed pre-shared secret in the clear";
          if (windows.given && !windows.ikePeer.empty()) {
            EXPECT_TRUE(NamesAsSharingASecret(folder, c.object, windows.ikePeer))
                << c.object << " does not name " << windows.ikePeer << " as sharing a secret in " << folder;
            EXPECT_TRUE(NamesAsSharingASecret(folder, windows.ikePeer, c.object))
                << windows.ikePeer << " does not name " << c.object << " as sharing a secret in " << folder;
          }
        }
        // A removal cut at its own request (the table's row of a removal).
        const RwRequestOutcome *row = RwFindRequestOutcome(subject.c_str());
        const bool removalCut = row && std::find(std::begin(row->notKnownSays), std::end(row->notKnownSays),
                                                 UINT(IDS_OBJECT_REMOVAL_NOT_KNOWN)) != std::end(row->notKnownSays);
        if (windows.removalGiven && removalCut) {
          EXPECT_NE(std::find_if(said.begin(), said.end(),
                                 [&](const std::string &t) {
                                   return t.find("whether it removed " + c.object + " is not known") !=
                                          std::string::npos;
                                 }),
                    said.end())
              << "nothing says that whether " << c.object << " was removed is not known";
        }
        // A user's OK cut at its groups' update, after the user itself was
        // taken: what reached the server is said.
        if (subject == "set-user-group" && c.act == ClosedCase::Edit && c.name.find("(CNxUserObj ") != std::string::npos &&
            windows.given) {
          EXPECT_TRUE(windows.groupsChanged) << "the user's edit sent a group's update without a group changed";
          // The edit's change: its save went through, its groups' update
          // is not known, and the change is kept.
          RwAddAnswerResources();
          const std::string named = (RwAnswerText(IDS_NAME_SAVE_OF, c.object.c_str()) + ": ").GetString();
          const std::string took =
              RwAnswerText(IDS_CHANGE_TOOK_BEFORE, RwAnswerText(IDS_PART_SAVE_OF, c.object.c_str())).GetString();
          const std::string kept = RwAnswerText(IDS_CHANGE_KEPT_ASIDE, "").GetString();
          const auto box = std::find_if(closeBox, said.end(), [&](const std::string &t) {
            return t.rfind(named, 0) == 0 && t.find(took) != std::string::npos && t.find(kept) != std::string::npos;
          });
          EXPECT_NE(box, said.end()) << "after the close, nothing says that " << c.object
                                     << " reached the server and whether its groups did is not known";
          if (box != said.end()) {
            EXPECT_FALSE(saidEnding[size_t(box - said.begin())])
                << "that " << c.object << " reached the server is said only once the program is ending";
          }
          ++groupsCut;
        }
        // Opened as the box says: a local policy holding every edit.
        const std::string box = *std::find_if(said.begin(), said.end(),
                                              [](const std::string &t) { return t.rfind(kKeptIn, 0) == 0; });
        ASSERT_NO_FATAL_FAILURE(OpenKeptFolder(box));
        ++starts;
        CRuleBase *opened = app->GetRulesDoc()->GetSelected(0);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->GetTab(0)->GetRuleCount(), rules + (withRule ? 1 : 0)) << "the added rule is kept";
        // The users and keys are read whole, as the managers read them.
        app->GetStore()->GetUsers(3);
        app->GetStore()->GetKeys();
        Names found = namesOf(app->GetStore());
        // A removal the server answered before the close (a later request of
        // it cut: what named the object) is made: the object rightly goes.
        if (c.act == ClosedCase::Remove && !removalCut && c.category >= 0)
          held[c.category].erase(c.object);
        for (int k : kinds) {
          std::string missing;
          for (const std::string &n : held[k])
            if (!found[k].count(n))
              missing += " " + n;
          EXPECT_EQ("", missing) << "category " << k << " lacks in " << folder;
        }
        app.reset();
        NxResetQueue();
      }
    }
    // The rename the editor aborts: the connection closes while its refusal
    // stands, once with a rule added first and once alone. What was typed
    // is no work: alone, no copy and no word of one; with the rule, the
    // copy holds the rule and the object as it was, under its own name in
    // the objects and the rules, and nothing typed.
    if (!c.renameTo.empty() && !c.buttonId)
      for (const bool withRule : {true, false}) {
        SCOPED_TRACE(c.name + ", closed while the editor's refusal stands" +
                     (withRule ? ", a rule added first" : ", nothing else unsaved"));
        if (getenv("NX_SWEEP_TRACE"))
          std::cerr << "closed: " << c.name << " while the editor's refusal stands" << (withRule ? " +rule" : "")
                    << std::endl;
        std::string served;
        ASSERT_TRUE(startEditor(&served));
        ++runs;
        const int rules = withRule ? addRule() : app->GetRulesDoc()->GetSelected(0)->GetTab(0)->GetRuleCount();
        ASSERT_GE(rules, 0) << "no rule could be added";
        std::vector<std::string> said;
        std::string folder, heldWhenShown, marker;
        bool aborted = false, closedAtRefusal = false;
        {
          KeptBoxes shown;
          ClosedCaseWindows hook(c, "cs-abort-" + std::to_string(index));
          hook.lost = [this] { return app->m_serverDisconnected != 0; };
          hook.frameStands = [this] { return app && app->GetMainFrame() != nullptr; };
          hook.atRefusal = [&] {
            closedAtRefusal = server->Command("close") == "ok" &&
                              NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected != 0; });
          };
          EXPECT_TRUE(run(c));
          NxUiDriver::Settle();
          said = shown.texts;
          folder = shown.folder;
          heldWhenShown = shown.heldWhenShown;
          aborted = hook.editAborted;
          marker = hook.markerTyped ? hook.marker : std::string();
        }
        finish();
        ASSERT_TRUE(aborted) << "the editor did not refuse the rename of " << c.object << " to " << c.renameTo;
        ASSERT_TRUE(closedAtRefusal) << "the close while the refusal stood did not reach the editor";
        EXPECT_EQ(std::count(said.begin(), said.end(), "Server is disconnected !"), 1);
        if (!withRule) {
          EXPECT_EQ(folder, "") << "a copy was made of an edit the editor aborted";
          continue;
        }
        ASSERT_NE(folder, "") << "the added rule is kept nowhere";
        EXPECT_EQ(sweep::FolderState(folder), heldWhenShown) << "the folder changed after the box";
        const std::string objects = nxtest::FileText(folder + "/objects.nxs");
        const std::string stored = nxtest::FileText(folder + "/rules.nxs");
        EXPECT_EQ(FolderText(folder).find(c.renameTo), std::string::npos) << "the aborted rename is in " << folder;
        if (!marker.empty()) {
          EXPECT_EQ(FolderText(folder).find(marker), std::string::npos) << "the aborted edit's " << marker << " is in "
                                                                        << folder;
        }
        EXPECT_NE(objects.find("(" + c.object), std::string::npos) << folder;
        EXPECT_NE(stored.find(c.object), std::string::npos) << folder;
        EXPECT_EQ(storedRules(folder), size_t(rules + 1)) << "the added rule is not in " << folder;
      }
  }
  EXPECT_FALSE(only && *only) << "NX_SWEEP_CASES left cases out";
  // A user's OK whose groups' update the close cut, after the user was
  // taken: the user cases change a group, so the sweep meets it.
  EXPECT_GT(groupsCut, 0u) << "no user's OK was cut at its groups' update";
  for (const auto &k : kKnownClosedFaults)
    if (!knownMet.count(k.fault))
      log.push_back(std::string("known fault not met (clear it from the table): ") + k.fault);
  for (const std::string &line : log)
    std::cout << line << "\n";
  std::cout << cases.size() << " cases, " << withRequests << " sending requests; " << runs << " closed runs, "
            << refusedRuns << " refused runs, " << starts << " editor starts\n";
}

// An environment variable set for the life of the object.
struct SweepEnv {
  std::string name, was;
  bool had;
  SweepEnv(const char *n, const std::string &value) : name(n), had(getenv(n) != nullptr)
  {
    if (had)
      was = getenv(n);
    setenv(n, value.c_str(), 1);
  }
  ~SweepEnv()
  {
    if (had)
      setenv(name.c_str(), was.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  SweepEnv(const SweepEnv &) = delete;
  SweepEnv &operator=(const SweepEnv &) = delete;
};

// The window left holding the only copy of the work (the connection gone
// with a rule added, no folder taking the copy, the folder dialog
// cancelled) edits it as a local editor does. Made from the editor's own
// tables: every command of its Manage and Policy menus it offers there; in
// each object manager, New of every kind its New offers and Edit and Remove
// of the first object of every kind its list shows, OK'd (a removal's
// question answered Yes) as a person does. Nothing goes to the gone
// connection and no box says the server did not answer or is gone; the
// window stays; once room is made File > Exit keeps every edit given (its
// mark), every new object and every removal in the folder it names, which
// opens as a local policy with the added rule.
TEST_F(RulewrightSweep, HeldAloneEditsStayInTheWindow)
{
  const std::string blocker = reg.dir() + "/not-a-folder";
  std::ofstream(blocker) << "a file where a folder would go\n";
  auto dataHome = std::make_unique<SweepEnv>("XDG_DATA_HOME", blocker);
  auto tmpDir = std::make_unique<SweepEnv>("TMPDIR", blocker);
  std::string served;
  ASSERT_TRUE(StartServedWriter(&served));
  CMainFrame *frame = app->GetMainFrame();
  const int rules = app->GetRulesDoc()->GetSelected(0)->GetTab(0)->GetRuleCount();
  ASSERT_TRUE(NxUiDriver(frame).PressToolButton(ID_RULE_ADD_BOTTOM));
  {
    KeptBoxes shown;
    NxDialogScript dialogs;
    dialogs.Expect(NX_IDD_FOLDER, [](NxDialogDriver &d) { d.ChooseFile(nullptr); });
    ASSERT_EQ(0u, server->Command("close").rfind("ok", 0));
    ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected != 0; }));
    NxUiDriver::Settle();
    ASSERT_EQ(dialogs.Remaining(), 0u);
    ASSERT_EQ(frame, app->GetMainFrame());
    ASSERT_FALSE(shown.texts.empty());
    ASSERT_EQ(shown.texts.back().rfind("The changes that were not saved are kept nowhere but in this window", 0), 0u)
        << shown.texts.back();
  }

  std::vector<ClosedCase> cases;
  for (const sweep::FrameCommand &command : sweep::FrameCommands(frame))
    if (!command.toolButton && (command.path.rfind("Manage > ", 0) == 0 || command.path.rfind("Policy > ", 0) == 0))
      cases.push_back(MakeClosedCase(command.path, command, ClosedCase::Pick));
  ASSERT_FALSE(cases.empty());
  struct Given {
    std::string name, marker;
    bool edit;          // an edit's mark typed and its OK given
    bool removal;       // a removal given, of object in category
    std::string object;
    int category;
  };
  std::vector<Given> given;
  std::vector<std::string> log;
  size_t managers = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const ClosedCase c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_EQ(frame, app->GetMainFrame()) << "the window that holds the work went";
    KeptBoxes shown;
    ClosedCaseWindows windows(c, "held-mark-" + std::to_string(i));
    windows.lost = [] { return false; };
    if (!sweep::PickMenuItem(frame, c.command.path)) {
      log.push_back(c.name + ": greyed");
      continue;
    }
    NxUiDriver::Settle();
    for (const std::string &t : shown.texts) {
      EXPECT_NE(t, "Server is disconnected !") << "said again";
      EXPECT_NE(t, "No response from server!") << "sent to the gone connection";
      EXPECT_NE(t.rfind("No answer from the server", 0), 0u) << "sent to the gone connection: " << t;
      EXPECT_EQ(t.find("kept nowhere"), std::string::npos) << t;
      EXPECT_EQ(t.find("connection to the server"), std::string::npos) << "sent to the gone connection: " << t;
      log.push_back(c.name + ": said: " + t);
    }
    // An offered manager opens, as a local editor's does (or says why not).
    if (c.act == ClosedCase::Pick && c.name.rfind("Manage > ", 0) == 0) {
      EXPECT_TRUE(windows.manager || !shown.texts.empty()) << "offered, and opened nothing";
    }
    if (c.act == ClosedCase::Pick && windows.manager) {
      ++managers;
      // The manager's acts, the removals after every edit.
      for (const auto &[id, text] : windows.newKinds)
        cases.insert(cases.begin() + long(i) + 1,
                     MakeClosedCase(c.name + " > New > " + text, c.command, ClosedCase::New, id));
      if (windows.newOpensSheet)
        cases.insert(cases.begin() + long(i) + 1, MakeClosedCase(c.name + " > New", c.command, ClosedCase::New));
      for (const auto &l : windows.kinds) {
        cases.insert(cases.begin() + long(i) + 1,
                     MakeClosedCase(c.name + " > " + l.object + " (" + l.kind + ") > Edit", c.command,
                                    ClosedCase::Edit, 0, l.object, l.category));
        cases.push_back(MakeClosedCase(c.name + " > " + l.object + " (" + l.kind + ") > Remove", c.command,
                                       ClosedCase::Remove, 0, l.object, l.category));
      }
      continue;
    }
    const bool edit = windows.markerTyped && windows.given;
    log.push_back(c.name + (edit ? ": given " + windows.marker : windows.removalGiven ? ": removal given" : ": nothing given"));
    if (edit || windows.removalGiven)
      given.push_back({c.name, windows.marker, edit, windows.removalGiven, c.object, c.category});
  }
  for (const std::string &line : log)
    std::cout << line << "\n";
  EXPECT_GE(managers, 5u) << "the Manage menu's managers were not offered";
  EXPECT_GE(std::count_if(given.begin(), given.end(), [](const Given &g) { return g.edit; }), 10);
  EXPECT_GE(std::count_if(given.begin(), given.end(), [](const Given &g) { return g.removal; }), 5);
  ASSERT_EQ(frame, app->GetMainFrame());

  // Room made: File > Exit keeps all of it, in the test's own data folder.
  // The blocker's setting goes first: going after, it would put back what
  // was there before it, the person's own data folder.
  dataHome.reset();
  tmpDir.reset();
  dataHome = std::make_unique<SweepEnv>("XDG_DATA_HOME", reg.dir() + "/data");
  std::string box, folder;
  {
    KeptBoxes shown;
    ASSERT_TRUE(sweep::PickMenuItem(frame, "File > Exit"));
    NxUiDriver::Settle();
    EXPECT_EQ(nullptr, app->GetMainFrame()) << "ended once the work was kept";
    folder = shown.folder;
    for (const std::string &t : shown.texts)
      if (t.rfind(kKeptIn, 0) == 0)
        box = t;
  }
  ASSERT_FALSE(folder.empty()) << "no box says where the work is kept";
  EXPECT_EQ(folder.rfind(reg.dir() + "/data/nexora/recovery/", 0), 0u) << "kept outside the test's folder: " << folder;
  const std::string text = FolderText(folder);
  std::set<std::pair<int, std::string>> removed;
  for (const Given &g : given)
    if (g.removal)
      removed.insert({g.category, g.object});
  for (const Given &g : given) {
    // An edit of an object removed afterwards rightly goes with it.
    if (g.edit && !removed.count({g.category, g.object})) {
      EXPECT_NE(text.find(g.marker), std::string::npos) << g.name << ": the edit (" << g.marker << ") is not kept";
    }
    if (g.removal && g.category >= 0) {
      EXPECT_FALSE(ServedObjectNamed(folder, g.category, g.object)) << g.name << ": the removal is not kept";
    }
  }
  app.reset();
  NxResetQueue();
  ASSERT_NO_FATAL_FAILURE(OpenKeptFolder(box));
  EXPECT_EQ(app->GetRulesDoc()->GetSelected(0)->GetTab(0)->GetRuleCount(), rules + 1) << "the added rule is kept";
}

// A close under the pop-up menu of a rule's cell, opened by a right-click
// as a person opens it: rule 1's cell of one column of each kind in each
// kind of grid, one start each. The person is told once that the server is
// gone, and its OK ends the editor, the grid the click went to gone with it
// and touched no more.
TEST_F(RulewrightSweep, ACloseUnderEachRuleCellsMenu)
{
  Serve();
  std::vector<std::pair<int, int>> cells;  // main tab, column
  {
    ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
    CMainTabView *tabs = nullptr;
    CNxRulesView *security = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, security));
    std::set<std::string> kinds;
    for (int t = 0; t < tabs->GetTabCount(); ++t) {
      NxUiDriver(tabs).ClickTab(1, t);
      NxUiDriver::Settle();
      CNxRulesView *grid = RuleGridOf(tabs, t);
      for (int c = 0; grid && grid->GetRuleCount() > 0 && c < grid->GetColumnCount(); ++c)
        if (kinds.insert(std::string(typeid(*grid).name()) + " " + typeid(*grid->GetColumn(c)).name()).second)
          cells.emplace_back(t, c);
    }
    app.reset();
    NxResetQueue();
  }
  size_t closed = 0;
  for (const auto &[tab, column] : cells) {
    SCOPED_TRACE("a close under the menu of rule 1's cell in column " + std::to_string(column) + " of main tab " +
                 std::to_string(tab));
    ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
    CMainTabView *tabs = nullptr;
    CNxRulesView *security = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, security));
    NxUiDriver(tabs).ClickTab(1, tab);
    NxUiDriver::Settle();
    CNxRulesView *grid = RuleGridOf(tabs, tab);
    ASSERT_NE(grid, nullptr);
    CRect cell;
    ASSERT_TRUE(ScrollCellIntoView(grid, 0, column, cell));
    sweep::DefaultBoxes said;
    {
      sweep::Popups menus;
      menus.underEach = [&] {
        // The program's messages run while the menu stands.
        ASSERT_NO_FATAL_FAILURE(sweep::CloseAndSeeItTold([&] { return server->Command("close"); }, said, 0));
      };
      NxUiDriver(app->GetMainFrame()).RightClick(grid, cell.CenterPoint());
      NxUiDriver::Settle();
      if (menus.Count() == 0) {
        // A cell without a menu of its own.
        EXPECT_EQ(0u, said.Count());
        app.reset();
        NxResetQueue();
        continue;
      }
    }
    ++closed;
    EXPECT_EQ(std::vector<std::string>{"Server is disconnected !"}, said.Texts());
    EXPECT_EQ(nullptr, app->GetMainFrame()) << "the editor went on with its connection closed";
    app->ExitInstance();
    app.reset();
    NxResetQueue();
  }
  std::cout << closed << " cells' menus, a close under each\n";
  EXPECT_GE(closed, 10u) << "of " << cells.size() << " cells right-clicked";
}

// A close under the box of a window a rule cell's double-click opens, three
// loops deep (the double-click's handler, the window, the box its OK
// shows): rule 1's Comment, a double quote typed, OK. The box goes with its
// window, the close is told once, and its OK ends the editor; nothing of
// the grid is touched as the loops unwind.
TEST_F(RulewrightSweep, ACloseUnderTheBoxOfARuleCellsWindow)
{
  Serve();
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  CMainTabView *tabs = nullptr;
  CNxRulesView *security = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, security));
  const int comment = security->GetColumnCount() - 1;
  ASSERT_NE(nullptr, dynamic_cast<CCommentColumn *>(security->GetColumn(comment)));
  sweep::DefaultBoxes said;
  said.underEach = [&] {
    if (said.Count() > 1)
      return;
    ASSERT_NO_FATAL_FAILURE(sweep::CloseAndSeeItTold([&] { return server->Command("close"); }, said, 1));
  };
  {
    NxDialogScript script;
    script.Expect(319, [](NxDialogDriver &d) {
      d.Type(1279, "say \"hi\"");
      d.Click(IDOK);
    });
    ASSERT_TRUE(DoubleClickRuleCell(app->GetMainFrame(), tabs, 0, 0, comment));
    NxUiDriver::Settle();
    EXPECT_EQ(0u, script.Remaining()) << "the Comment window did not open";
  }
  ASSERT_EQ(2u, said.Count()) << (said.Count() ? said.Texts().front() : std::string());
  EXPECT_EQ("Server is disconnected !", said.Texts()[1]);
  EXPECT_EQ(std::vector<std::string>{said.Texts()[0]}, said.TakenAway()) << "the box outlived its window's close";
  EXPECT_EQ(nullptr, app->GetMainFrame()) << "the editor went on with its connection closed";
  app->ExitInstance();
  app.reset();
  NxResetQueue();
}

// A close under each box of each dialog a person opens: every drop-down
// menu command, every item of the pop-up menu of rule 1's cell in each
// column of the security grid and the double-click on each of those
// cells, each dialog or sheet upset as a person upsets it (each field of
// each page cleared, a number field given letters or too large a number,
// OK; OK as it stands), and the server's close under each box that
// raises, one start each. The box goes with its window, the close is told
// once and no box comes after it, and its OK ends the editor; nothing of
// the gone windows is touched as the loops unwind.
TEST_F(RulewrightSweep, ACloseUnderEachBoxOfEachDialogReached)
{
  Serve();
  const auto grid = [this]() -> CNxRulesView * {
    CMainTabView *tabs = GetMainTabView();
    return tabs ? RuleGridOf(tabs, 0) : nullptr;
  };
  const auto cellOf = [grid](int column) {
    CRect cell;
    EXPECT_TRUE(ScrollCellIntoView(grid(), 0, column, cell));
    return cell.CenterPoint();
  };
  sweep::CloseEachProgram program;
  program.start = [this]() -> CFrameWnd * {
    if (!Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}))
      return nullptr;
    CMainTabView *tabs = nullptr;
    CNxRulesView *security = nullptr;
    ShowSecurityGrid(tabs, security);
    return app->GetMainFrame();
  };
  program.frame = [this]() -> CFrameWnd * { return app ? app->GetMainFrame() : nullptr; };
  program.close = [this] { return server->Command("close"); };
  program.judge = [this] {
    NxUiDriver::Settle();
    EXPECT_EQ(nullptr, app->GetMainFrame()) << "the editor went on with its connection closed";
  };
  program.end = [this] {
    if (app && !app->GetMainFrame())
      app->ExitInstance();
    app.reset();
    NxResetQueue();
  };
  ASSERT_NE(nullptr, program.start());
  std::vector<sweep::MenuOpener> openers;
  std::vector<sweep::Reach> doubleClicks;
  for (int c = 0; c < grid()->GetColumnCount(); ++c) {
    const std::string cell = "rule 1's cell in column " + std::to_string(c);
    openers.push_back({"a right-click on " + cell, [this, grid, cellOf, c] {
                         NxUiDriver(app->GetMainFrame()).RightClick(grid(), cellOf(c));
                       }});
    doubleClicks.push_back({"a double-click on " + cell, "a double-click on " + cell, [this, grid, cellOf, c] {
                              sweep::Popups menus;
                              NxUiDriver(app->GetMainFrame()).DoubleClick(grid(), cellOf(c));
                            }});
  }
  const std::vector<sweep::Reach> reaches = sweep::ReachesOf(program.frame, {ID_APP_EXIT}, openers, doubleClicks);
  program.end();
  const sweep::CloseEachCount count = sweep::CloseUnderEachBoxOfEachDialog(reaches, program);
  std::cout << count.reaches << " reaches, " << count.dialogs << " dialogs upset, a close under each of " << count.boxes
            << " boxes, " << count.starts << " starts\n";
  EXPECT_GE(count.boxes, 2u) << "the dialogs' boxes were not reached";
}

TEST_F(RulewrightSweep, Alice)
{
  Serve();
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "alice", "s3cret-pw"}));
  sweep::Sweep s(Describe("alice"));
  Run(s);
}

TEST_F(RulewrightSweep, NoBandwidth)
{
  Serve();
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "nobw", "nobw-pw"}));
  sweep::Sweep s(Describe("nobw"));
  Run(s);
}

}  // namespace
