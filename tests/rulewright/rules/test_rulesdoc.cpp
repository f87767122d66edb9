// The rules document over the bundled policy (local files in a temp folder)
// and over the test management server: which rule base is selected, what a
// save writes and keeps, what declining the save question restores, and how
// the session ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxsetfilebatch.h"
#include "common/nxsetsource.h"
#include "netobj/res/rwnetobjres.h"
#include "objdlg/res/rwtimeres.h"
#include "common/registryfuncs.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "nxu/safefile.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/qt/filedlg.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/model/adtrrules.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/objrefs.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/support/shellwords.h"
#include "tests/support/endrows.h"
#include "tests/support/heldread.h"
#include "tests/server/src/serverproc.h"

namespace {

std::string ReadFile(const std::string &path)
{
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// An environment variable set for the object's life, then put back.
class ScopedEnv {
public:
  ScopedEnv(const char *name, const std::string &value) : m_name(name)
  {
    if (const char *old = getenv(name)) {
      m_had = true;
      m_old = old;
    }
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv()
  {
    if (m_had)
      setenv(m_name.c_str(), m_old.c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }

private:
  std::string m_name, m_old;
  bool m_had = false;
};

// What saves killed in the middle left in folder: for each (file, time) a
// process of its own opens the file for writing as a save does (its
// temporary beside it, noted in the journal of temporaries) and dies there;
// a name ending in ".old" stands for the link a save makes to keep the
// previous file, noted the same way. Temporary and note then carry the
// time given. The temporaries' paths, in the order asked.
std::vector<std::string> KilledSaves(const std::string &folder,
                                     const std::vector<std::pair<std::string, struct timespec>> &saves)
{
  const std::string journal = nxfile_journal_folder();
  std::filesystem::create_directories(journal);
  auto notes = [&] {
    std::set<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(journal))
      out.insert(e.path().string());
    return out;
  };
  // Every save is killed first, then the times are set: a save's own
  // clean-up must not take the earlier ones' temporaries away.
  std::vector<std::pair<std::string, std::string>> left;  // temporary, note
  for (const auto &save : saves) {
    const std::string &file = save.first;
    const std::set<std::string> before = notes();
    const pid_t child = fork();
    if (child == 0) {
      const std::string path = folder + "/" + file;
      if (path.size() > 4 && path.compare(path.size() - 4, 4, ".old") == 0) {
        std::string link = path + ".XXXXXX";
        int fd = mkstemp(link.data());
        NxTemporaryNote note(link);
        _exit(fd >= 0 ? 0 : 1);
      }
      CNxSetFileSource out(path.c_str(), 1, 1, 1);
      _exit(out.IsOpen() ? 0 : 1);  // killed: nothing of the save's end runs
    }
    int status = 0;
    EXPECT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file;
    std::string note;
    for (const std::string &n : notes())
      if (!before.count(n))
        note = n;
    EXPECT_FALSE(note.empty()) << file << ": no note in the journal";
    std::string temporary;
    std::ifstream(note) >> temporary;
    EXPECT_EQ(0u, temporary.rfind(folder, 0)) << temporary;
    left.emplace_back(temporary, note);
  }
  std::vector<std::string> temporaries;
  for (size_t i = 0; i < left.size(); ++i) {
    struct timespec times[2] = {saves[i].second, saves[i].second};
    EXPECT_EQ(0, utimensat(AT_FDCWD, left[i].first.c_str(), times, 0)) << left[i].first;
    EXPECT_EQ(0, utimensat(AT_FDCWD, left[i].second.c_str(), times, 0)) << left[i].second;
    temporaries.push_back(left[i].first);
  }
  return temporaries;
}

struct timespec AnHourAgo() { return timespec{time(nullptr) - 3600, 0}; }

size_t Count(const std::string &text, const std::string &what)
{
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// The folders in root, where each copy of unsaved work is kept (none when
// root is not there).
std::vector<std::string> RecoveryFoldersIn(const std::string &root)
{
  std::vector<std::string> folders;
  std::error_code ec;
  for (auto &e : std::filesystem::directory_iterator(root, ec))
    folders.push_back(e.path());
  return folders;
}

// The copy in folder holds one rule more than the rules that stood: the
// one the test added.
void ExpectAddedRuleKeptIn(const std::string &folder, int rules)
{
  EXPECT_EQ(Count(ReadFile(folder + "/rules.nxs"), ":rule ("), size_t(rules + 1)) << "the added rule is kept";
}

class RulesDocTest : public AppFixture {
protected:
  CNxRulesDoc *Doc() { return app->GetRulesDoc(); }
  void Write(const std::string &file, const std::string &text)
  {
    std::ofstream(policy + "/" + file, std::ios::trunc) << text;
  }
  int SecurityRules(CRuleBase *ruleBase) { return ruleBase->GetTab(0)->GetRuleCount(); }
};

TEST_F(RulesDocTest, SelectionFollowsTheCommandLineThenTheFirstDefault)
{
  struct Case {
    const char *name, *collection, *ruleBaseName, *selected;
    std::vector<std::string> names;
  } cases[] = {
      {"command line over default", "(:cmp-rule-base (\"##A\") :cmp-rule-base (\"##B\" :default (1)))", "a", "A", {"A", "B"}},
      {"default without command line", "(:cmp-rule-base (\"##A\") :cmp-rule-base (\"##B\" :default (1)))", "", "B", {"A", "B"}},
      {"first of two defaults", "(:cmp-rule-base (\"##A\" :default (1)) :cmp-rule-base (\"##B\" :default (1)))", "", "A",
       {"A", "B"}},
      {"leading marks dropped", "(:cmp-rule-base (\"###X\" :default (1)) :other (\"##Y\"))", "", "X", {"X"}},
      {"only a default that is exactly 1", "(:cmp-rule-base (\"##A\" :default (yes)) :cmp-rule-base (\"##B\"))", "", "A",
       {"A", "B"}},
      {"empty collection", "()", "", "Standard", {"Standard"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // One attribute a line, as set files are written.
    std::string text = c.collection;
    for (size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 2))
      text.insert(at, "\n");
    Write("cmprules.nxs", text);
    std::vector<std::string> extra;
    if (*c.ruleBaseName)
      extra = {"/RuleBaseName:", c.ruleBaseName};
    ASSERT_TRUE(StartLocal(extra));
    EXPECT_EQ(Doc()->GetSelectedRuleBaseName(2), c.selected);
    EXPECT_EQ(RuleBaseNames(2), c.names);
    ASSERT_NE(nullptr, Doc()->GetRevertCopy(2));
    EXPECT_EQ(Doc()->GetRevertCopy(2)->GetName(), "_Active");
    EXPECT_FALSE(Doc()->IsModified());
    app.reset();
  }
}

TEST_F(RulesDocTest, TheBundledPolicyShowsItsRules)
{
  ASSERT_TRUE(StartLocal());
  CNxRuleBase *security = Doc()->GetSelectedRuleBase(0);
  ASSERT_NE(nullptr, security);
  EXPECT_EQ(security->GetName(), "Standard");
  EXPECT_EQ(SecurityRules(security), 3);
  EXPECT_EQ(Doc()->GetSelectedRuleBase(2), nullptr) << "compression is no security rule base";
  EXPECT_TRUE(Doc()->IsLoaded());
}

// The where-used scan walks the document's rule bases, not only the one
// shown: a copy that uses the object counts, the revert copy only on request,
// and the source goes with the document.
TEST_F(RulesDocTest, WhereUsedScansEveryRuleBaseOfTheDocument)
{
  ASSERT_TRUE(StartLocal());
  CRuleBaseSource *source = RwGetRuleBaseSource();
  ASSERT_NE(source, nullptr);
  CNxObjectStore *store = GetObjectStore();
  ASSERT_NE(store, nullptr);
  CNxObject *lan = store->GetCategory(NXCAT_NETOBJ)->Lookup("corp-lan");
  ASSERT_NE(lan, nullptr);
  ASSERT_NE(Doc()->CopyRuleBase(Doc()->GetSelected(0), "Branch"), nullptr);
  auto bases = [&](int revert) {
    NxSet *result = nxset_addref(new NxSet(NxAtom("refs")));
    unsigned flags = FindObjectReferences(source, lan, store->GetCategory(NXCAT_NETOBJ), revert, result, 0);
    std::vector<std::string> names;
    for (int i = 0; i < result->Count(); ++i)
      if (result->KeyAt(i) == NxAtom("rulebase"))
        names.push_back(result->ValueAt(i)->Name().Text());
    nxset_release(result);
    // The last rule base found (Branch, not selected) decides the low bit.
    EXPECT_EQ(flags & 0x3u, 0x2u);
    return names;
  };
  EXPECT_EQ(bases(0), (std::vector<std::string>{"Standard", "Branch"}));
  EXPECT_EQ(bases(1), (std::vector<std::string>{"Standard", "_Active", "Branch"}));
  source->SetKindModified(0);
  EXPECT_TRUE(Doc()->GetModifiedFlag(0));
  app.reset();
  EXPECT_EQ(RwGetRuleBaseSource(), nullptr);
}

// The removal question scans without and with the revert copy; the second
// scan takes the groups and referring objects from the first and walks only
// the rule bases again. Both roads must agree, also where only the revert
// copy still holds the object.
TEST_F(RulesDocTest, TheRevertCopyScanAgreesWithAWholeScan)
{
  ASSERT_TRUE(StartLocal());
  CRuleBaseSource *source = RwGetRuleBaseSource();
  ASSERT_NE(source, nullptr);
  CNxObjectCategory *netobj = GetObjectStore()->GetCategory(NXCAT_NETOBJ);
  ASSERT_GT(Doc()->GetSelected(0)->RemoveObject(netobj->Lookup("corp-lan")), 0);
  bool revertOnly = false;
  for (const char *name : {"corp-lan", "dmz-servers", "web-srv", "gw-cluster", "corp-gw", "mgmt", "dmz-net"}) {
    SCOPED_TRACE(name);
    CNxObject *object = netobj->Lookup(name);
    ASSERT_NE(object, nullptr);
    unsigned whole = FindObjectReferences(source, object, netobj, 1, nullptr, 0);
    unsigned without = FindObjectReferences(source, object, netobj, 0, nullptr, 0);
    EXPECT_EQ(FindObjectReferencesWithRevertCopies(source, object, without), whole);
    NxSet *result = nxset_addref(new NxSet(NxAtom("refs")));
    unsigned listed = FindObjectReferences(source, object, netobj, 0, result, 0);
    nxset_release(result);
    EXPECT_EQ(FindObjectReferencesWithRevertCopies(source, object, listed), whole);
    revertOnly |= (whole & NXREF_RULE) && !(without & NXREF_RULE);
  }
  EXPECT_TRUE(revertOnly) << "corp-lan is left in the revert copy only";
}

// The referring objects are listed check by check (the cluster members
// before an object that translates behind the cluster), whatever their
// order in the category.
TEST_F(RulesDocTest, WhereUsedListsReferringObjectsCheckByCheck)
{
  Edit("objects.nxs", "\t\t: (cl-node-a",
       "\t\t: (nat-host\n\t\t\t:type (host)\n\t\t\t:ipaddr (10.9.0.1)\n\t\t\t:add_adtr_rule (true)\n"
       "\t\t\t:netobj_adtr_method (adtr_hide)\n\t\t\t:the_firewalling_obj (\n\t\t\t\t:type (refobj)\n"
       "\t\t\t\t:refname (\"#_gw-cluster\")\n\t\t\t)\n\t\t)\n\t\t: (cl-node-a");
  ASSERT_TRUE(StartLocal());
  CNxObjectCategory *netobj = GetObjectStore()->GetCategory(NXCAT_NETOBJ);
  CNxObject *cluster = netobj->Lookup("gw-cluster");
  ASSERT_NE(cluster, nullptr);
  ASSERT_NE(netobj->Lookup("nat-host"), nullptr);
  NxSet *result = nxset_addref(new NxSet(NxAtom("refs")));
  unsigned flags = FindObjectReferences(RwGetRuleBaseSource(), cluster, netobj, 0, result, 0);
  std::vector<std::string> referrers;
  for (int i = 0; i < result->Count(); ++i)
    if (result->KeyAt(i) == NxAtom("object"))
      referrers.push_back(result->ValueAt(i)->Name().Text());
  nxset_release(result);
  EXPECT_TRUE(flags & NXREF_OBJECT);
  EXPECT_EQ(referrers, (std::vector<std::string>{"cl-node-a", "cl-node-b", "nat-host"}));
  EXPECT_EQ(FindObjectReferences(RwGetRuleBaseSource(), cluster, netobj, 0, nullptr, 0) & NXREF_OBJECT,
            unsigned(NXREF_OBJECT));
}

// The automatic translation rules of a rule base as its rows show them:
// source, translated source with its method, install target.
std::vector<std::string> AutomaticRows(CRuleBase *ruleBase)
{
  std::vector<std::string> rows;
  CNxRuleAdTrTab *tab = ruleBase ? static_cast<CNxRuleBase *>(ruleBase)->GetAdTrTab() : nullptr;
  for (int r = 0; tab && r < tab->GetRuleCount(); ++r) {
    auto *rule = static_cast<CNxRuleAdTr *>(tab->GetRule(r));
    if (!rule->IsAutomatic())
      continue;
    std::string row = std::to_string(rule->GetRuleId()) + "#" + std::to_string(rule->GetDisplayNumber()) + "#" +
                      std::to_string(rule->GetBlockNumber()) + "|";
    for (int cell : {int(NXADTR_SRC), int(NXADTR_DST), int(NXADTR_SRC_TRANSLATED), int(NXADTR_INSTALL)}) {
      CRuleCell *c = rule->GetCell(cell);
      for (int i = 0; i < c->GetCount(); ++i)
        row += std::string(c->GetAt(i)->GetName()) + ",";
      row += std::to_string(c->GetMethod()) + "|";
    }
    rows.push_back(row);
  }
  return rows;
}

// More objects asking for automatic translation than the rules take: the
// start-up says so once for the loaded rule base and once for its revert
// copy, and both hold the rules a build of their own makes.
TEST_F(RulesDocTest, AnOverfullAutomaticTranslationIsToldOnceForTheBaseAndOnceForItsCopy)
{
  std::string hosts;
  for (int i = 0; i < kMaxAutoAdtrObjects + 20; ++i) {
    char name[32];
    snprintf(name, sizeof name, "nat-%04d", i);
    hosts += std::string("\t\t: (") + name + "\n\t\t\t:type (host)\n\t\t\t:ipaddr (10.9." + std::to_string(i / 200) +
             "." + std::to_string(i % 200 + 1) + ")\n\t\t\t:add_adtr_rule (true)\n" +
             "\t\t\t:netobj_adtr_method (" + (i % 2 ? "adtr_hide" : "adtr_static") + ")\n\t\t)\n";
  }
  Edit("objects.nxs", "\t\t: (cl-node-a", hosts + "\t\t: (cl-node-a");
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartLocal());
  CString note;
  AfxLoadString(763, note);
  ASSERT_FALSE(note.IsEmpty());
  int told = 0;
  for (const auto &box : boxes.Shown())
    told += box.text == note.GetString();
  EXPECT_EQ(told, 2);
  EXPECT_EQ(GetAutoAdtrOverflow(), 1);

  for (CRuleBase *ruleBase : {Doc()->GetSelected(0), Doc()->GetRevertCopy(0)}) {
    ASSERT_NE(ruleBase, nullptr);
    std::vector<std::string> loaded = AutomaticRows(ruleBase);
    EXPECT_GE(loaded.size(), size_t(kMaxAutoAdtrObjects));
    BuildAutomaticRules(static_cast<CNxRuleBase *>(ruleBase)->GetAdTrTab());
    EXPECT_EQ(AutomaticRows(ruleBase), loaded);
  }
}

TEST_F(RulesDocTest, SaveWritesThePrefixedSecurityFileKeepsOldAndNeverTheRevertCopy)
{
  std::filesystem::copy_file(policy + "/objects.nxs", policy + "/gobjects.nxs");
  std::string before = ReadFile(policy + "/grules.nxs");
  std::string qdBefore = ReadFile(policy + "/qdrules.nxs");
  ASSERT_TRUE(StartLocal({"global"}));
  boxes.AllowUnscriptedOk(true);  // the global-mode note after saving
  CRuleBase *extra = Doc()->CopyRuleBase(Doc()->GetSelected(0), "Branch");
  ASSERT_NE(nullptr, extra);
  Doc()->SetModifiedFlag(0, 1);
  ASSERT_TRUE(Doc()->OnSaveDocument(nullptr));
  EXPECT_FALSE(Doc()->IsModified());

  std::string written = ReadFile(policy + "/grules.nxs");
  EXPECT_EQ(Count(written, "##Standard"), 1u);
  EXPECT_EQ(Count(written, "##Branch"), 1u);
  EXPECT_EQ(Count(written, "_Active"), 0u);
  EXPECT_EQ(Count(written, ":default (1)"), 1u) << "only the selected one";
  EXPECT_LT(written.find(":default (1)"), written.find("##Branch"));
  EXPECT_EQ(ReadFile(policy + "/grules.old"), before) << "the previous file kept";
  EXPECT_EQ(ReadFile(policy + "/rules.nxs"), ReadFile(NX_SOURCE_DIR "/policy/rules.nxs")) << "unprefixed untouched";
  EXPECT_FALSE(std::filesystem::exists(policy + "/gqdrules.nxs"));
  EXPECT_FALSE(std::filesystem::exists(policy + "/gcmprules.nxs"));
  EXPECT_TRUE(std::filesystem::exists(policy + "/qdrules.old"));
  EXPECT_EQ(ReadFile(policy + "/qdrules.old"), qdBefore);

  // What was written reads back as it was.
  app.reset();
  boxes.Clear();
  ASSERT_TRUE(StartLocal({"global"}));
  EXPECT_EQ(Doc()->GetSelectedRuleBaseName(0), "Standard");
  EXPECT_EQ(SecurityRules(Doc()->GetSelected(0)), 3);
  EXPECT_EQ(Doc()->GetRuleBaseCount(0), 3) << "Standard, Branch and the revert copy";
}

// The names a save creates and renames into place in the policy folder, in
// the order they happened.
class FolderEvents {
public:
  explicit FolderEvents(const std::string &folder)
  {
    m_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~FolderEvents() { close(m_fd); }
  // "+name" for a file made, ">name" for one renamed into place.
  std::vector<std::string> Take()
  {
    std::vector<std::string> out;
    alignas(inotify_event) char buf[8192];
    for (ssize_t n; (n = read(m_fd, buf, sizeof buf)) > 0;)
      for (ssize_t at = 0; at < n;) {
        auto *e = reinterpret_cast<inotify_event *>(buf + at);
        out.push_back(std::string(e->mask & IN_CREATE ? "+" : ">") + (e->len ? e->name : ""));
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    return out;
  }

private:
  int m_fd;
};

bool IsTemporary(const std::string &name) { return std::regex_match(name, std::regex(R"(.*\.(nxs|old)\.[A-Za-z0-9]{6})")); }

// A local save writes the objects, then the rule-base files: every new file
// is complete before the first one replaces its old one.
TEST_F(RulesDocTest, ASaveWritesEveryFileBeforeReplacingAny)
{
  ASSERT_TRUE(StartLocal());
  Doc()->SetModifiedFlag(0, 1);
  app->GetStore()->SetObjectsModified(1);
  FolderEvents events(policy);
  ASSERT_TRUE(Doc()->OnSaveDocument(nullptr));
  std::vector<std::string> seen = events.Take();
  long lastTemporary = -1, firstReplaced = -1, replaced = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    std::string name = seen[i].substr(1);
    if (seen[i][0] == '+' && IsTemporary(name) && name.find(".nxs.") != std::string::npos)
      lastTemporary = long(i);
    if (seen[i][0] == '>' && name.size() > 4 && name.compare(name.size() - 4, 4, ".nxs") == 0) {
      ++replaced;
      if (firstReplaced < 0)
        firstReplaced = long(i);
    }
  }
  std::string all;
  for (const std::string &e : seen)
    all += e + " ";
  ASSERT_GE(replaced, 2) << all;
  EXPECT_LT(lastTemporary, firstReplaced) << all;
  for (auto &e : std::filesystem::directory_iterator(policy))
    EXPECT_FALSE(IsTemporary(e.path().filename())) << e.path() << " left behind";
}

// Temporaries of a save killed in an earlier run (as the journal of
// temporaries names them, older than this program) go when the folder is
// opened and when it is saved again; other files, those of the person's
// named like temporaries among them, and a temporary of this run, stay.
TEST_F(RulesDocTest, StaleTemporariesGoAtStartAndAtTheNextSave)
{
  auto plant = [&](const std::string &name) {
    std::ofstream(policy + "/" + name) << "(the person's";
    utimbuf t{time(nullptr) - 3600, time(nullptr) - 3600};
    utime((policy + "/" + name).c_str(), &t);
  };
  const std::vector<std::string> killed = KilledSaves(policy, {{"objects.nxs", AnHourAgo()}, {"rules.old", AnHourAgo()}});
  ASSERT_EQ(2u, killed.size());
  const std::vector<std::string> persons = {"notes.txt.Ab12Cd", "objects.nxs.bak", "objects.nxs.backup",
                                            "objects.nxs.before", "rules.old.x9Y8z7", "objects.nxs.Ab12Cd"};
  for (const std::string &name : persons)
    plant(name);
  ASSERT_TRUE(StartLocal());
  for (const std::string &path : killed)
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  for (const std::string &name : persons)
    EXPECT_TRUE(std::filesystem::exists(policy + "/" + name)) << name << ": the person's, not one of ours";
  // The next save takes the old ones and leaves one this run may be writing.
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::vector<std::string> later = KilledSaves(policy, {{"qdrules.nxs", AnHourAgo()}, {"keys.nxs", now}});
  ASSERT_EQ(2u, later.size());
  Doc()->SetModifiedFlag(0, 1);
  ASSERT_TRUE(Doc()->OnSaveDocument(nullptr));
  EXPECT_FALSE(std::filesystem::exists(later[0]));
  EXPECT_TRUE(std::filesystem::exists(later[1]));
  for (const std::string &name : persons)
    EXPECT_TRUE(std::filesystem::exists(policy + "/" + name)) << name << ": the person's, not one of ours";
}

// A save killed just before this run began, in the same second: its
// temporaries are older than the run by a fraction of a second and still go;
// one changed after the run began stays.
TEST_F(RulesDocTest, ATemporaryOfTheSecondThisRunBeganGoesWhenOlder)
{
  struct timespec start = NxSetFileProgramStart();
  ASSERT_GT(start.tv_sec, 0);
  // Just before the start, in its second (or in the one before when the
  // start fell on a whole second).
  struct timespec before = start.tv_nsec > 0 ? timespec{start.tv_sec, 0} : timespec{start.tv_sec - 1, 999999999};
  struct timespec after = {start.tv_sec, start.tv_nsec + 1};
  if (after.tv_nsec > 999999999)
    after = {start.tv_sec + 1, 0};
  const std::vector<std::string> killed = KilledSaves(policy, {{"objects.nxs", before}});
  ASSERT_EQ(1u, killed.size());
  // A save of this run, under way: its temporary changed after the run began.
  CNxSetFileSource running((policy + "/rules.nxs").c_str(), 1, 1, 1);
  ASSERT_TRUE(running.IsOpen());
  std::string ours;
  for (const auto &e : std::filesystem::directory_iterator(policy))
    if (e.path().filename().string().rfind("rules.nxs.", 0) == 0)
      ours = e.path().string();
  ASSERT_FALSE(ours.empty());
  struct timespec times[2] = {after, after};
  ASSERT_EQ(0, utimensat(AT_FDCWD, ours.c_str(), times, 0));
  ASSERT_TRUE(StartLocal());
  EXPECT_FALSE(std::filesystem::exists(killed[0])) << "older than the run";
  EXPECT_TRUE(std::filesystem::exists(ours)) << "this run's";
}

// Stopped as a kill would between the first and the second rename: the first
// file is new, every other one still old, their temporaries left; the next
// start of the folder (a later run) loads that and removes them.
TEST_F(RulesDocTest, AKillBetweenTwoRenamesLeavesTheRestOld)
{
  auto inode = [&](const char *file) {
    struct stat st {};
    stat((policy + "/" + file).c_str(), &st);
    return st.st_ino;
  };
  std::string rulesBefore = ReadFile(policy + "/rules.nxs");
  ino_t objectsBefore = inode("objects.nxs"), rulesInode = inode("rules.nxs");
  ASSERT_TRUE(StartLocal());
  int basesBefore = Doc()->GetRuleBaseCount(0);
  ASSERT_NE(nullptr, Doc()->CopyRuleBase(Doc()->GetSelected(0), "Branch"));
  Doc()->SetModifiedFlag(0, 1);
  app->GetStore()->SetObjectsModified(1);
  int stoppedAt = -1;
  CNxSetFileBatch::SetRenameHook([&](int renamed) {
    stoppedAt = renamed;
    return false;
  });
  boxes.AllowUnscriptedOk(true);
  EXPECT_FALSE(Doc()->OnSaveDocument(nullptr));
  CNxSetFileBatch::SetRenameHook(nullptr);
  EXPECT_EQ(stoppedAt, 1);
  EXPECT_NE(inode("objects.nxs"), objectsBefore) << "the first file replaced";
  EXPECT_EQ(inode("rules.nxs"), rulesInode) << "the rules not replaced";
  EXPECT_EQ(ReadFile(policy + "/rules.nxs"), rulesBefore);
  std::vector<std::string> left;
  for (auto &e : std::filesystem::directory_iterator(policy))
    if (IsTemporary(e.path().filename())) {
      left.push_back(e.path());
      utimbuf t{time(nullptr) - 3600, time(nullptr) - 3600};  // as a later run finds them
      utime(e.path().c_str(), &t);
    }
  EXPECT_FALSE(left.empty());
  // Their notes in the journal of temporaries, as a later run finds them.
  size_t notes = 0;
  for (auto &e : std::filesystem::directory_iterator(nxfile_journal_folder())) {
    std::string noted;
    std::ifstream(e.path()) >> noted;
    if (std::find(left.begin(), left.end(), noted) == left.end())
      continue;
    ++notes;
    utimbuf t{time(nullptr) - 3600, time(nullptr) - 3600};
    utime(e.path().c_str(), &t);
  }
  EXPECT_EQ(left.size(), notes) << "each temporary left is noted";
  EXPECT_TRUE(Doc()->IsModified()) << "what did not reach its place is still unsaved";
  for (int kind = 0; kind < 3; ++kind)
    Doc()->SetModifiedFlag(kind, 0);
  app->GetStore()->SetObjectsModified(0);
  app.reset();
  boxes.Clear();
  ASSERT_TRUE(StartLocal());
  EXPECT_EQ(Doc()->GetRuleBaseCount(0), basesBefore) << "no Branch: the rules file stayed old";
  for (const std::string &path : left)
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

TEST_F(RulesDocTest, DecliningTheQuestionRestoresContentAndDeletedRuleBases)
{
  ASSERT_TRUE(StartLocal());
  CRuleBase *branch = Doc()->CopyRuleBase(Doc()->GetSelected(0), "Branch");
  Doc()->SetModifiedFlag(0, 1);
  ASSERT_TRUE(Doc()->OnSaveDocument(nullptr));

  Doc()->RemoveRuleBase(branch, 1);
  CRuleBase *standard = Doc()->GetSelected(0);
  standard->DeleteRule(0);
  standard->DeleteRule(0);
  Doc()->SetModifiedFlag(0, 1);
  EXPECT_EQ(SecurityRules(standard), 1);
  EXPECT_EQ(Doc()->GetRemovedCount(0), 1);

  boxes.Answer(IDNO);
  EXPECT_EQ(Doc()->PromptSaveChanges(), 1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Save changes?");
  CRuleBase *restored = Doc()->GetSelected(0);
  EXPECT_EQ(restored->GetName(), "Standard");
  EXPECT_EQ(SecurityRules(restored), 3);
  EXPECT_EQ(Doc()->GetRemovedCount(0), 0);
  bool branchBack = false;
  for (int i = 0; i < Doc()->GetRuleBaseCount(0); ++i)
    branchBack |= Doc()->GetRuleBase(i, 0) == branch;
  EXPECT_TRUE(branchBack);
  EXPECT_EQ(Doc()->GetRevertCopy(0)->GetName(), "_Active");
  EXPECT_NE(Doc()->GetRevertCopy(0), restored);
  EXPECT_TRUE(Doc()->GetModifiedFlag(0)) << "the kind still counts as modified";

  // Cancel changes nothing.
  restored->DeleteRule(0);
  boxes.Answer(IDCANCEL);
  EXPECT_EQ(Doc()->PromptSaveChanges(), 0);
  EXPECT_EQ(SecurityRules(Doc()->GetSelected(0)), 2);
}

TEST_F(RulesDocTest, AnUnreadableEntrySurvivesASaveAndKeepsItsName)
{
  Write("rules.nxs", ReadFile(policy + "/rules.nxs").substr(0, ReadFile(policy + "/rules.nxs").rfind(')')) +
                         "\t:rule-base (##Broken\n\t\t:rule (\n\t\t\t:dst (\n\t\t\t\t: (Any)\n\t\t\t)\n\t\t)\n\t)\n)\n");
  ASSERT_TRUE(StartLocal());
  for (int i = 0; i < Doc()->GetRuleBaseCount(0); ++i)
    EXPECT_NE(Doc()->GetRuleBase(i, 0)->GetName(), "Broken");
  boxes.Answer(IDOK);
  EXPECT_FALSE(ValidateRuleBaseName(Doc()->GetNameDirectory(), "Broken", 0)) << "its name is taken";
  EXPECT_TRUE(ValidateRuleBaseName(Doc()->GetNameDirectory(), "Fresh", 0));

  Doc()->SetModifiedFlag(0, 1);
  ASSERT_TRUE(Doc()->OnSaveDocument(nullptr));
  std::string written = ReadFile(policy + "/rules.nxs");
  EXPECT_EQ(Count(written, "##Broken"), 1u);
  EXPECT_EQ(Count(written, "##Standard"), 1u);
}

// The editor logged in to the test management server, its database made of
// the bundled policy.
class ServerRulesDocTest : public EditorServerFixture<RulesDocTest> {
protected:
  std::string serverDir;
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    std::string answer = server->Command("database " + policy);
    ASSERT_EQ(0u, answer.rfind("ok ", 0));
    serverDir = answer.substr(3);
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
  }
  BOOL StartOnServer() { return StartConnected(); }
  std::string BodyValue(NxSet *request, const char *key)
  {
    NxSet *body = request->Find(NxAtom("body"));
    NxSet *v = body ? body->Find(NxAtom(key)) : nullptr;
    return v ? v->Name().Text() : "-";
  }
};

TEST_F(ServerRulesDocTest, ARefusedStoreKeepsTheEditsAndSaysSo)
{
  ASSERT_TRUE(StartOnServer());
  ASSERT_NE(nullptr, Doc()->GetSelectedRuleBase(0));
  EXPECT_EQ(SecurityRules(Doc()->GetSelected(0)), 3) << "loaded from the server";
  std::string stored = ReadFile(serverDir + "/rules.nxs");
  Doc()->GetSelected(0)->DeleteRule(0);
  Doc()->SetModifiedFlag(0, 1);

  ASSERT_TRUE(server->Rule("subject=store-rules status=error code=77 errtext=refused"));
  boxes.AllowUnscriptedOk(true);
  EXPECT_FALSE(Doc()->OnSaveDocument(nullptr));
  EXPECT_TRUE(Doc()->GetModifiedFlag(0));
  NxFrameDriver driver(app->GetMainFrame());
  EXPECT_EQ(driver.PaneText(0), "Unable to save!");
  EXPECT_EQ(ReadFile(serverDir + "/rules.nxs"), stored);

  // Yes to the question with a failing save keeps the window and the edits.
  ASSERT_TRUE(server->Rule("subject=store-rules status=error code=77 errtext=refused"));
  boxes.Answer(IDYES);
  EXPECT_FALSE(Doc()->SaveModified());
  EXPECT_EQ(SecurityRules(Doc()->GetSelected(0)), 2);
  EXPECT_EQ(RequestCount("exit-client"), 0u);

  // Without the refusal the save goes through and a new load reads it.
  ASSERT_TRUE(Doc()->OnSaveDocument(nullptr));
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(driver.PaneText(0), "Save completed successfully!");
  std::string written = ReadFile(serverDir + "/rules.nxs");
  EXPECT_EQ(Count(written, "_Active"), 0u);
  EXPECT_EQ(Count(written, ":rule ("), 2u);
  std::vector<NxSet *> stores = Requests("store-rules");
  ASSERT_FALSE(stores.empty());
  EXPECT_NE(nullptr, stores.back()->Find(NxAtom("body"))->Find(NxAtom("objects")));
  for (NxSet *s : stores)
    nxset_release(s);
}

TEST_F(ServerRulesDocTest, ExitClientBodiesByPermissionWord)
{
  struct Case {
    const char *name;
    DWORD word;
    bool modified;
    int answer;  // 0: no question
    const char *readOnly, *saveData;
  } cases[] = {
      {"read-only", 0x1240, true, 0, "true", "false"},
      {"writer, saved", 0x7fffffff, true, IDYES, "false", "true"},
      {"writer, declined", 0x7fffffff, true, IDNO, "false", "false"},
      {"writer without changes", 0x7fffffff, false, 0, "false", "false"},
      {"user editor only", 0x10 | 0x2, true, 0, "false", "true"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StartOnServer());
    ASSERT_EQ("ok", server->Command("clear-requests"));
    boxes.Clear();
    app->GetStore()->SetPermissions(c.word);
    Doc()->SetModifiedFlag(0, c.modified ? 1 : 0);
    if (c.answer)
      boxes.Answer(c.answer);
    EXPECT_TRUE(Doc()->SaveModified());
    EXPECT_EQ(boxes.Shown().size(), c.answer ? 1u : 0u);
    std::vector<NxSet *> exits = Requests("exit-client");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(BodyValue(exits[0], "read-only"), c.readOnly);
    EXPECT_EQ(BodyValue(exits[0], "save-data"), c.saveData);
    EXPECT_NE(nullptr, exits[0]->Find(NxAtom("seq"))) << "numbered";
    for (NxSet *s : exits)
      nxset_release(s);
    app->GetStore()->SetPermissions(0x7fffffff);
    Doc()->SetModifiedFlag(0, 0);
    app.reset();
  }
}

// Every way the connection ends (the server's close, a garbled packet, a
// packet cut by the close) takes the close's one way out: a rule added and
// not saved is kept in a copy the box names, nothing is asked, and the
// editor ends as it does after a close, not with a failure of its own.
TEST_F(ServerRulesDocTest, EveryWayTheConnectionEndsKeepsTheUnsavedWorkAndNamesIt)
{
  ScopedEnv data("XDG_DATA_HOME", reg.dir() + "/data");
  const std::string recoveryRoot = reg.dir() + "/data/nexora/recovery";
  for (const ConnectionEndRow &row : kConnectionEndRows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(StartOnServer());
    EXPECT_NE(nullptr, Doc()->GetReloadTrigger()) << "every session can be told to reload";
    CMainFrame *frame = app->GetMainFrame();
    frame->ShowWindow(SW_SHOW);
    NxUiDriver ui(frame);
    const int rules = SecurityRules(Doc()->GetSelected(0));
    ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
    ASSERT_EQ("ok", server->Command("clear-requests"));
    boxes.AllowUnscriptedOk(true);
    ASSERT_TRUE(EndTheConnection(*server, row));
    ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected != 0; }));
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    EXPECT_EQ(nullptr, app->GetMainFrame()) << "the editor ended";
    int code = -1;
    EXPECT_TRUE(NxQuitPosted(&code));
    EXPECT_EQ(0, code) << "ended as after a close";
    const std::vector<std::string> folders = RecoveryFoldersIn(recoveryRoot);
    ASSERT_EQ(folders.size(), 1u);
    ExpectAddedRuleKeptIn(folders[0], rules);
    std::vector<std::string> said;
    for (const auto &box : boxes.Shown())
      said.push_back(box.text);
    const size_t first = row.words ? 1 : 0;
    ASSERT_EQ(said.size(), first + 2) << "no save question";
    if (row.words) {
      EXPECT_EQ(said[0], row.words);
    }
    EXPECT_EQ(said[first], "Server is disconnected !");
    EXPECT_EQ(said[first + 1].rfind("The changes that were not saved are kept in " + folders[0], 0), 0u)
        << said[first + 1];
    EXPECT_EQ(RequestCount("exit-client"), 0u);
    app.reset();
    boxes.Clear();
    NxResetQueue();
    std::error_code ec;
    std::filesystem::remove_all(recoveryRoot, ec);
  }
}

// A save's answer cut by its time-out ("No response from server!") whose
// rest comes later: the rest is that answer's, taken as the late answer it
// is, and the editor goes on with its connection (it was read as a new
// header, a bad one, and the editor ended with the added rule nowhere).
TEST_F(ServerRulesDocTest, TheRestOfASavesAnswerAfterItsTimeOutIsThatAnswer)
{
  ASSERT_TRUE(StartOnServer());
  CMainFrame *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver ui(frame);
  const int rules = SecurityRules(Doc()->GetSelected(0));
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  ASSERT_TRUE(server->Rule("subject=store-rules mode=partial:10 count=1"));
  boxes.AllowUnscriptedOk(true);
  {
    ReadTimeOutMover mover(clock, int64_t(GetSession()->GetReplyTimeout()) * 1000);
    ui.Key('S', MK_CONTROL);
    mover.Stop();
    EXPECT_EQ(1, mover.Moves()) << "held in the read of the answer's rest";
  }
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("No response from server!", boxes.Shown()[0].text);
  ASSERT_TRUE(Doc()->IsSaveAwaited());
  ASSERT_EQ("ok", server->Command("release"));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected || !Doc()->IsSaveAwaited(); }));
  NxUiDriver::Settle();
  for (const auto &box : boxes.Shown())
    EXPECT_NE("Error: Bad packet header.", box.text);
  ASSERT_EQ(0, app->m_serverDisconnected) << boxes.Shown().back().text;
  EXPECT_FALSE(NxQuitPosted());
  EXPECT_EQ(frame, app->GetMainFrame());
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(SecurityRules(Doc()->GetSelected(0)), rules + 1);
  // The connection is in step: the next request is answered in time.
  EXPECT_EQ(0, GetSession()->SendCommand("fetch-nxversion", nullptr, nullptr, 0, 1, 0, 1));
}

// The server goes while the person has edits it never took: they are
// written with the local save into a folder of the person's own, named in
// the box; put into a copy of the policy, the editor's local mode opens them
// as they were. With nothing unsaved, no folder is made and only the loss
// is said.
TEST_F(ServerRulesDocTest, ALostServerKeepsTheUnsavedEditsInARecoveryFolder)
{
  ScopedEnv data("XDG_DATA_HOME", reg.dir() + "/data");
  const std::string recoveryRoot = reg.dir() + "/data/nexora/recovery";
  for (bool edited : {false, true}) {
    SCOPED_TRACE(edited ? "edited" : "unchanged");
    ASSERT_TRUE(StartOnServer());
    ASSERT_EQ(SecurityRules(Doc()->GetSelected(0)), 3);
    std::string stored = ReadFile(serverDir + "/rules.nxs");
    if (edited) {
      Doc()->GetSelected(0)->DeleteRule(0);
      Doc()->SetModifiedFlag(0, 1);
    }
    boxes.Answer(IDOK);
    if (edited)
      boxes.Answer(IDOK);
    ASSERT_EQ(0u, server->Command("close").rfind("ok", 0));
    for (int i = 0; i < 1000 && !app->m_serverDisconnected; ++i)
      NxPumpMessage(NX_MSG_ALL);
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    EXPECT_EQ(nullptr, app->GetMainFrame()) << "the editor ended";
    EXPECT_EQ(ReadFile(serverDir + "/rules.nxs"), stored) << "the server kept its policy";
    const std::vector<std::string> folders = RecoveryFoldersIn(recoveryRoot);
    if (!edited) {
      EXPECT_TRUE(folders.empty());
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, "Server is disconnected !");
      app.reset();
      boxes.Clear();
      continue;
    }
    ASSERT_EQ(folders.size(), 1u);
    const std::string folder = folders[0];
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_NE(boxes.Shown()[1].text.find("kept in " + folder), std::string::npos) << boxes.Shown()[1].text;
    struct stat st {};
    ASSERT_EQ(0, stat(folder.c_str(), &st));
    EXPECT_EQ(st.st_mode & 077, 0u) << "the person's own";
    std::string rules = ReadFile(folder + "/rules.nxs");
    EXPECT_EQ(Count(rules, ":rule ("), 2u);
    EXPECT_EQ(Count(rules, "_Active"), 0u);
    EXPECT_NE(ReadFile(folder + "/objects.nxs").find(":netobj"), std::string::npos);
    app.reset();
    boxes.Clear();

    // The recovered files in a copy of the policy, opened with the local
    // mode: the edited rule base as it was left.
    const std::string taken = reg.dir() + "/taken-up";
    std::filesystem::copy(serverDir, taken);
    for (auto &e : std::filesystem::directory_iterator(folder))
      std::filesystem::copy_file(e.path(), taken + "/" + e.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(Start({"connect", "*local", "admin", "", "--policy", taken}))
        << (boxes.Shown().empty() ? std::string() : boxes.Shown()[0].text);
    ASSERT_NE(nullptr, Doc()->GetSelected(0));
    EXPECT_EQ(SecurityRules(Doc()->GetSelected(0)), 2);
    EXPECT_FALSE(Doc()->IsModified());
  }
}

// A save whose answers never came, then the server goes: nobody knows
// whether it stored the edits, which count as saved only once it says so.
// They are kept in the recovery folder as unsaved edits are.
TEST_F(ServerRulesDocTest, ASaveNotKnownWhenTheServerGoesIsKeptInARecoveryFolder)
{
  ScopedEnv data("XDG_DATA_HOME", reg.dir() + "/data");
  const std::string recoveryRoot = reg.dir() + "/data/nexora/recovery";
  ASSERT_TRUE(StartOnServer());
  CMainFrame *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver ui(frame);
  const int rules = SecurityRules(Doc()->GetSelected(0));
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  ASSERT_TRUE(server->Rule("subject=store-rules mode=none"));
  // While the editor waits, time runs on a second at each idle turn.
  AdvanceClockAtEachIdleTurn();
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxSetIdleHandler(nullptr);
  ASSERT_TRUE(Doc()->IsSaveAwaited());
  ASSERT_FALSE(Doc()->IsModified()) << "stored, as far as the editor knows";
  boxes.Clear();
  ASSERT_EQ(0u, server->Command("close").rfind("ok", 0));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected != 0; }));
  NxUiDriver::Settle();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "Server is disconnected !");
  EXPECT_EQ(boxes.Shown()[1].text.rfind("The changes that were not saved are kept in " + recoveryRoot, 0), 0u)
      << boxes.Shown()[1].text;
  const std::vector<std::string> folders = RecoveryFoldersIn(recoveryRoot);
  ASSERT_EQ(folders.size(), 1u);
  ExpectAddedRuleKeptIn(folders[0], rules);
}

// A rule added from the tool bar, then the server goes: the box names the
// folder the edits were kept in and the command that opens it; that command
// opens the folder as it is, with the rule there and every kind the server
// had.
TEST_F(ServerRulesDocTest, TheRecoveryFolderOpensAsItIsWithTheCommandTheBoxGives)
{
  ScopedEnv data("XDG_DATA_HOME", reg.dir() + "/data");
  ASSERT_TRUE(StartOnServer());
  CMainFrame *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver ui(frame);
  const int rules = SecurityRules(Doc()->GetSelected(0));
  const int bandwidth = Doc()->GetRuleBaseCount(1), compression = Doc()->GetRuleBaseCount(2);
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  ASSERT_EQ(SecurityRules(Doc()->GetSelected(0)), rules + 1);
  ASSERT_TRUE(Doc()->IsModified());
  boxes.Answer(IDOK);
  boxes.Answer(IDOK);
  ASSERT_EQ(0u, server->Command("close").rfind("ok", 0));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected != 0; }));
  NxUiDriver::Settle();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  const std::string said = boxes.Shown()[1].text;
  app.reset();
  boxes.Clear();
  // The box's last line is the command.
  const std::string command = said.substr(said.rfind('\n') + 1);
  std::vector<std::string> words = ShellWords(command);
  ASSERT_GE(words.size(), 2u) << said;
  EXPECT_EQ(words[0], "rulewright") << said;
  words.erase(words.begin());
  auto at = std::find(words.begin(), words.end(), "--policy");
  ASSERT_NE(at, words.end()) << said;
  ASSERT_NE(at + 1, words.end()) << said;
  const std::string folder = *(at + 1);
  EXPECT_EQ(folder.rfind(reg.dir() + "/data/nexora/recovery/policy-", 0), 0u) << said;
  EXPECT_NE(said.find("kept in " + folder), std::string::npos) << said;
  ASSERT_TRUE(Start(words)) << (boxes.Shown().empty() ? std::string() : boxes.Shown()[0].text);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  ASSERT_NE(nullptr, Doc()->GetSelected(0));
  EXPECT_EQ(SecurityRules(Doc()->GetSelected(0)), rules + 1) << "the added rule is there";
  EXPECT_EQ(Doc()->GetRuleBaseCount(1), bandwidth);
  EXPECT_EQ(Doc()->GetRuleBaseCount(2), compression);
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_GT(app->GetStore()->GetCategory(NXCAT_USERS)->GetCount(), 0) << "the users came along";
}

// The person's steps on the editor logged in as the writer: rule 2 clicked,
// Edit > Add Rule After, and then the server stops. What the boxes said.
std::vector<std::string> AddRuleAfterSecondThenLoseTheServer(CRulewrightApp *app, NxTestMessageBoxes &boxes,
                                                              std::unique_ptr<nxtest::ServerProcess> &server)
{
  CMainFrame *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver ui(frame);
  NxUiDriver::Settle();
  auto *grid = dynamic_cast<CNxRulesView *>(frame->GetActiveView());
  EXPECT_NE(grid, nullptr);
  if (!grid)
    return {};
  const int rules = grid->GetRuleCount();
  ui.Click(grid, grid->GetCellRect(1, 0).CenterPoint());
  EXPECT_TRUE(ui.PickMenu(ID_RULE_INSERT_AFTER));
  EXPECT_EQ(grid->GetRuleCount(), rules + 1);
  EXPECT_TRUE(app->GetRulesDoc()->IsModified());
  boxes.Answer(IDOK);
  boxes.Answer(IDOK);
  server.reset();  // stopped: its end closes the connection
  EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected != 0; }));
  NxUiDriver::Settle();
  std::vector<std::string> said;
  for (const auto &box : boxes.Shown())
    said.push_back(box.text);
  boxes.Clear();
  return said;
}

// A fresh account: an empty home whose data folder (as desktop sessions set
// XDG_DATA_HOME) does not exist, nor its parent. The lost server's edits are
// kept all the same: every missing folder of the path is made, the person's
// own, and the folder holds the added rule and every file of the policy.
TEST_F(ServerRulesDocTest, AFreshAccountsRecoveryFolderIsMadeWithItsParents)
{
  const std::string home = reg.dir() + "/home";
  ASSERT_TRUE(std::filesystem::create_directory(home));
  ScopedEnv homeEnv("HOME", home);
  ScopedEnv data("XDG_DATA_HOME", home + "/.local/share");
  ASSERT_TRUE(StartOnServer());
  const int rules = SecurityRules(Doc()->GetSelected(0));
  std::vector<std::string> said = AddRuleAfterSecondThenLoseTheServer(app.get(), boxes, server);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], "Server is disconnected !");
  const std::string root = home + "/.local/share/nexora/recovery";
  EXPECT_EQ(said[1].rfind("The changes that were not saved are kept in " + root + "/policy-", 0), 0u) << said[1];
  EXPECT_EQ(nullptr, app->GetMainFrame()) << "the editor ended";
  app.reset();

  for (const std::string &made : {home + "/.local", home + "/.local/share", home + "/.local/share/nexora", root}) {
    struct stat st {};
    ASSERT_EQ(0, stat(made.c_str(), &st)) << made;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
    EXPECT_EQ(st.st_mode & 077, 0u) << made << ": the person's own";
  }
  const std::vector<std::string> folders = RecoveryFoldersIn(root);
  ASSERT_EQ(folders.size(), 1u);
  const std::string folder = folders[0];
  ExpectAddedRuleKeptIn(folder, rules);
  for (const char *file : {"objects.nxs", "setup.nxs", "encrypt.nxs", "users.nxs", "keys.nxs", "rules.nxs",
                           "qdrules.nxs", "cmprules.nxs"})
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + file)) << file;
  EXPECT_NE(ReadFile(folder + "/keys.nxs").find("0x1000"), std::string::npos) << "the server's key";
}

// Where no recovery folder can be made, nor a folder under the temporary
// folder, the box says where each was to be and why, and asks for another
// folder; with the folder dialog cancelled the editor does not end with the
// edits: it stays open without its server, holding them as unsaved and
// saying so, until the person ends it with Exit (which tries the folders
// again and asks before the edits go).
TEST_F(ServerRulesDocTest, ARecoveryFolderThatCannotBeMadeIsNamedWithTheReason)
{
  const std::string blocker = reg.dir() + "/not-a-folder";
  std::ofstream(blocker) << "a file where a folder would go\n";
  struct Case {
    const char *name;
    std::string home, data, tmp;
    std::string tried, why, tmpWhy;
  } cases[] = {
      {"a file on the data folder's path", "", blocker + "/.local/share", blocker,
       blocker + "/.local/share/nexora/recovery", blocker + ": Not a directory", blocker + ": Not a directory"},
      {"a file as the data folder's parent, through HOME", blocker, "", blocker + "/tmp",
       blocker + "/.local/share/nexora/recovery", blocker + ": Not a directory", blocker + "/tmp: Not a directory"},
      {"no absolute data folder or home", "relative/home", "relative/data", reg.dir() + "/no-such-tmp",
       "the recovery folder", "neither XDG_DATA_HOME nor HOME names a folder",
       reg.dir() + "/no-such-tmp: No such file or directory"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv homeEnv("HOME", c.home.empty() ? reg.dir() : c.home);
    ScopedEnv data("XDG_DATA_HOME", c.data);
    ScopedEnv tmp("TMPDIR", c.tmp);
    ASSERT_TRUE(StartOnServer());
    const int rules = SecurityRules(Doc()->GetSelected(0));
    NxDialogScript dialogs;
    dialogs.Expect(NX_IDD_FOLDER, [](NxDialogDriver &d) { d.ChooseFile(nullptr); });
    boxes.Answer(IDOK);  // the third box, after the two the steps answer
    std::vector<std::string> said = AddRuleAfterSecondThenLoseTheServer(app.get(), boxes, server);
    EXPECT_EQ(dialogs.Remaining(), 0u) << "another folder was asked for";
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[1], "The changes that were not saved could not be kept in " + c.tried + ":\n" + c.why +
                           "\n\nNor could they be kept in a new temporary folder:\n" + c.tmpWhy +
                           "\n\nChoose another folder to keep them in.");
    EXPECT_EQ(said[2], "The changes that were not saved are kept nowhere but in this window. Policy Editor stays "
                       "open without its server, holding them, until you end it: they are lost then.");
    ASSERT_NE(nullptr, app->GetMainFrame()) << "the editor stays open with the edits";
    EXPECT_TRUE(Doc()->IsModified()) << "the edits are held as unsaved";
    EXPECT_EQ(SecurityRules(Doc()->GetSelected(0)), rules + 1);
    // Exit tries the folders again, asks for another, and asks before the
    // edits go: there is no server to save to.
    {
      NxDialogScript again;
      again.Expect(NX_IDD_FOLDER, [](NxDialogDriver &d) { d.ChooseFile(nullptr); });
      boxes.Clear();
      boxes.Answer(IDOK).Answer(IDYES);
      ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_APP_EXIT));
      NxUiDriver::Settle();
      EXPECT_EQ(again.Remaining(), 0u);
    }
    EXPECT_EQ(nullptr, app->GetMainFrame()) << "the editor ended at the person's Exit";
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, said[1]) << "the same folders, tried again";
    EXPECT_EQ(boxes.Shown()[1].text.rfind("The changes that were not saved are kept in no folder", 0), 0u)
        << boxes.Shown()[1].text;
    app.reset();
    // The next case has a server of its own.
    ASSERT_NO_FATAL_FAILURE(StartLoginServer(server, reg.dir()));
    ASSERT_EQ(0u, server->Command("database " + policy).rfind("ok ", 0));
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
  }
}

// A Save cut by the close, and no folder takes the copy: the person's
// Cancel in the folder dialog leaves the editor open without its server,
// the added rule still in its grid and held as unsaved (the save's outcome
// is not known), the status bar saying that only this window holds it.
TEST_F(ServerRulesDocTest, ASaveCutByACloseThatNoFolderTakesStaysInTheOpenEditor)
{
  const std::string blocker = reg.dir() + "/not-a-folder";
  std::ofstream(blocker) << "a file where a folder would go\n";
  ScopedEnv data("XDG_DATA_HOME", blocker);
  ScopedEnv tmp("TMPDIR", blocker);
  ASSERT_TRUE(StartOnServer());
  CMainFrame *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver ui(frame);
  const int rules = SecurityRules(Doc()->GetSelected(0));
  ASSERT_TRUE(ui.PickMenu(ID_RULE_ADD_BOTTOM));
  ASSERT_TRUE(server->Rule("subject=store-rules mode=close"));
  NxDialogScript dialogs;
  dialogs.Expect(NX_IDD_FOLDER, [](NxDialogDriver &d) { d.ChooseFile(nullptr); });
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  EXPECT_EQ(dialogs.Remaining(), 0u) << "another folder was asked for";
  std::vector<std::string> said;
  for (const auto &box : boxes.Shown())
    said.push_back(box.text);
  ASSERT_GE(said.size(), 3u);
  const auto disconnected = std::find(said.begin(), said.end(), "Server is disconnected !");
  ASSERT_NE(disconnected, said.end());
  ASSERT_LE(disconnected + 3, said.end());
  EXPECT_EQ((disconnected + 1)->rfind("The changes that were not saved could not be kept in ", 0), 0u);
  EXPECT_EQ(*(disconnected + 2), "The changes that were not saved are kept nowhere but in this window. Policy Editor "
                                 "stays open without its server, holding them, until you end it: they are lost then.");
  for (const std::string &text : said)
    EXPECT_EQ(text.find("Error while saving set file"), std::string::npos) << text;
  ASSERT_EQ(frame, app->GetMainFrame()) << "the editor stays open";
  EXPECT_EQ(SecurityRules(Doc()->GetSelected(0)), rules + 1) << "the added rule is held";
  EXPECT_TRUE(Doc()->IsModified() || Doc()->IsSaveAwaited()) << "held as unsaved";
  auto *bar = DYNAMIC_DOWNCAST(CStatusBar, frame->GetMessageBar());
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(std::string(bar->GetPaneText(0).GetString()),
            "Not connected: the changes that were not saved are held only in this window");
}

// Files can be made but not written (a full disk: here the process's file
// size limit, which fails each write as a full disk does, for root too).
// The recovery folder and the temporary folder are made and do not take
// the copy: each goes again, no empty or partial folder is left, and after
// "Server is disconnected !" one box names each with the file and the
// reason, and asks for another folder. The folder dialog comes again after
// a folder that did not take them (its reason said); once the person has
// made room, the chosen folder takes them in a new policy folder of its
// own, which the box names and which opens as a local policy with the
// added rule; the editor ends then, as with a recovery folder.
TEST_F(ServerRulesDocTest, WhenNoFolderTakesTheCopyAnotherIsAskedForUntilOneDoes)
{
  const std::string data = reg.dir() + "/data", tmp = reg.dir() + "/tmp", chosen = reg.dir() + "/chosen";
  for (const std::string &folder : {tmp, chosen})
    ASSERT_TRUE(std::filesystem::create_directory(folder));
  ScopedEnv dataEnv("XDG_DATA_HOME", data);
  ScopedEnv tmpEnv("TMPDIR", tmp);
  ASSERT_TRUE(StartOnServer());
  const int rules = SecurityRules(Doc()->GetSelected(0));
  struct rlimit before {};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
  auto sizeLimit = [&](bool full) {
    struct rlimit limit = before;
    if (full)
      limit.rlim_cur = 0;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
  };
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  NxDialogScript dialogs;
  dialogs.Expect(NX_IDD_FOLDER, [&](NxDialogDriver &d) { d.ChooseFile(chosen.c_str()); });
  dialogs.Expect(NX_IDD_FOLDER, [&](NxDialogDriver &d) {
    EXPECT_TRUE(sizeLimit(false));  // room made
    d.ChooseFile(chosen.c_str());
  });
  boxes.Answer(IDOK);  // the box after the second folder dialog
  ASSERT_TRUE(sizeLimit(true));
  std::vector<std::string> said = AddRuleAfterSecondThenLoseTheServer(app.get(), boxes, server);
  EXPECT_TRUE(sizeLimit(false));
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(dialogs.Remaining(), 0u);
  EXPECT_EQ(nullptr, app->GetMainFrame()) << "the editor ended once the edits were kept";
  app.reset();
  ASSERT_EQ(said.size(), 4u);
  EXPECT_EQ(said[0], "Server is disconnected !");
  // Each folder that did not take the copy is named with the file and why.
  const std::regex failed("The changes that were not saved could not be kept in (" + data +
                          "/nexora/recovery/policy-[-0-9]+):\n\\1/objects.nxs: File too large\n\n"
                          "Nor could they be kept in a new temporary folder:\n(" + tmp +
                          "/nexora-recovery-[A-Za-z0-9]{6})/objects.nxs: File too large\n\n"
                          "Choose another folder to keep them in.");
  EXPECT_TRUE(std::regex_match(said[1], failed)) << said[1];
  const std::regex chosenFailed("The changes that were not saved could not be kept in (" + chosen +
                                "/policy-[-0-9]+):\n\\1/objects.nxs: File too large");
  EXPECT_TRUE(std::regex_match(said[2], chosenFailed)) << said[2];
  const std::string kept = "The changes that were not saved are kept in ";
  ASSERT_EQ(said[3].rfind(kept + chosen + "/policy-", 0), 0u) << said[3];
  const std::string folder = said[3].substr(kept.size(), said[3].find('\n') - kept.size());
  // Nothing is left of the folders that did not take it.
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_empty(data + "/nexora/recovery", ec)) << "no empty recovery folder";
  EXPECT_TRUE(std::filesystem::is_empty(tmp, ec)) << "no empty temporary folder";
  std::vector<std::string> inChosen;
  for (auto &e : std::filesystem::directory_iterator(chosen))
    inChosen.push_back(e.path());
  EXPECT_EQ(inChosen, std::vector<std::string>{folder}) << "the failed try left nothing";
  ExpectAddedRuleKeptIn(folder, rules);
  ASSERT_TRUE(Start({"connect", "*local", "", "", "--policy", folder}))
      << (boxes.Shown().empty() ? std::string() : boxes.Shown()[0].text);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  ASSERT_NE(nullptr, Doc()->GetSelected(0));
  EXPECT_EQ(SecurityRules(Doc()->GetSelected(0)), rules + 1) << "the added rule is there";
}

// The recovery folder cannot be made (a file stands where the data folder
// would be), but the edits are not lost: they go into a new folder under the
// temporary folder, the person's alone and of a name nobody could know
// before, which the box names with the command that opens it; that command
// opens it with the added rule. Each lost session gets a folder of its own.
TEST_F(ServerRulesDocTest, WhenTheRecoveryFolderCannotBeMadeTheEditsGoToAPrivateTemporaryFolder)
{
  const std::string blocker = reg.dir() + "/not-a-folder";
  std::ofstream(blocker) << "a file where a folder would go\n";
  const std::string tmp = reg.dir() + "/tmp";
  ASSERT_TRUE(std::filesystem::create_directory(tmp));
  ScopedEnv data("XDG_DATA_HOME", blocker);
  ScopedEnv tmpEnv("TMPDIR", tmp);
  std::vector<std::string> folders;
  int rules = 0;
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session);
    if (session > 0) {
      ASSERT_NO_FATAL_FAILURE(StartLoginServer(server, reg.dir()));
      ASSERT_EQ(0u, server->Command("database " + policy).rfind("ok ", 0));
      ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
    }
    ASSERT_TRUE(StartOnServer());
    rules = SecurityRules(Doc()->GetSelected(0));
    std::vector<std::string> said = AddRuleAfterSecondThenLoseTheServer(app.get(), boxes, server);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "Server is disconnected !");
    EXPECT_EQ(nullptr, app->GetMainFrame()) << "the editor ended";
    app.reset();
    const std::string first = "The changes that were not saved could not be kept in " + blocker +
                              "/nexora/recovery:\n" + blocker + ": Not a directory\n\nThey are kept in " + tmp +
                              "/nexora-recovery-";
    ASSERT_EQ(said[1].rfind(first, 0), 0u) << said[1];
    const std::string folder = said[1].substr(first.size() - std::string(tmp + "/nexora-recovery-").size(),
                                              tmp.size() + std::string("/nexora-recovery-XXXXXX").size());
    EXPECT_NE(said[1].find("kept in " + folder + " instead"), std::string::npos) << said[1];
    EXPECT_EQ(said[1].find("lost"), std::string::npos) << said[1];
    folders.push_back(folder);
    struct stat st {};
    ASSERT_EQ(0, lstat(folder.c_str(), &st)) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the person's own";
    EXPECT_EQ(st.st_uid, getuid());
    ExpectAddedRuleKeptIn(folder, rules);
    for (const char *file : {"objects.nxs", "setup.nxs", "encrypt.nxs", "users.nxs", "keys.nxs", "rules.nxs",
                             "qdrules.nxs", "cmprules.nxs"})
      EXPECT_TRUE(std::filesystem::exists(folder + "/" + file)) << file;

    // The box's last line is the command, and it opens the folder as it is.
    const std::string command = said[1].substr(said[1].rfind('\n') + 1);
    std::vector<std::string> words = ShellWords(command);
    ASSERT_GE(words.size(), 2u) << said[1];
    EXPECT_EQ(words[0], "rulewright");
    words.erase(words.begin());
    auto at = std::find(words.begin(), words.end(), "--policy");
    ASSERT_TRUE(at != words.end() && at + 1 != words.end()) << said[1];
    EXPECT_EQ(*(at + 1), folder);
    ASSERT_TRUE(Start(words)) << (boxes.Shown().empty() ? std::string() : boxes.Shown()[0].text);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
    ASSERT_NE(nullptr, Doc()->GetSelected(0));
    EXPECT_EQ(SecurityRules(Doc()->GetSelected(0)), rules + 1) << "the added rule is there";
    EXPECT_FALSE(Doc()->IsModified());
    app.reset();
    boxes.Clear();
  }
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_NE(folders[0], folders[1]) << "a new folder for each";
  EXPECT_FALSE(std::filesystem::exists(blocker + "/nexora")) << "nothing made through the file";
}

// The recovery folder opened with the command its box gives is the whole
// policy: Manage > Keys lists the server's key although the Keys manager was
// never opened while connected, and Ctrl+S there writes that key back.
TEST_F(ServerRulesDocTest, TheRecoveryFolderHoldsTheServersKeys)
{
  ScopedEnv data("XDG_DATA_HOME", reg.dir() + "/data");
  ASSERT_TRUE(StartOnServer());
  std::vector<std::string> said = AddRuleAfterSecondThenLoseTheServer(app.get(), boxes, server);
  ASSERT_EQ(said.size(), 2u);
  app.reset();
  const std::string command = said[1].substr(said[1].rfind('\n') + 1);
  std::vector<std::string> words = ShellWords(command);
  ASSERT_GE(words.size(), 2u) << said[1];
  words.erase(words.begin());
  auto at = std::find(words.begin(), words.end(), "--policy");
  ASSERT_TRUE(at != words.end() && at + 1 != words.end()) << said[1];
  const std::string folder = *(at + 1);
  EXPECT_TRUE(std::filesystem::exists(folder + "/keys.nxs")) << "written with the edits";

  ASSERT_TRUE(Start(words)) << (boxes.Shown().empty() ? std::string() : boxes.Shown()[0].text);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  CMainFrame *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver ui(frame);
  NxUiDriver::Settle();
  std::vector<std::string> listed;
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      for (int i = 0; list && i < list->GetCount(); ++i) {
        CString text;
        list->GetText(i, text);
        listed.push_back(text.GetString());
      }
      d.Click(IDOK);
    });
    EXPECT_TRUE(ui.PickMenu(ID_MANAGE_KEYS));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_EQ(listed, std::vector<std::string>{"0x1000"});
  std::map<std::string, std::string> kept;
  for (auto &e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".nxs")
      kept[e.path().filename()] = ReadFile(e.path());
  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  const std::string keys = ReadFile(folder + "/keys.nxs");
  EXPECT_NE(keys.find("0x1000"), std::string::npos) << keys;
  EXPECT_NE(keys.find("0123456789abcdef"), std::string::npos) << "its key too";
  // The folder was written as the local save writes it: saved again
  // unchanged, no file changes.
  for (const auto &[file, text] : kept)
    EXPECT_EQ(ReadFile(folder + "/" + file), text) << file;
}

// Policy > Refresh, offered once another administrator changed the policy,
// reads the store again, which forgets the users and keys
// read before: they are read again with it, so a server lost after a
// refresh still leaves the whole policy in the recovery folder.
TEST_F(ServerRulesDocTest, AfterARefreshTheRecoveryFolderStillHoldsTheUsersAndKeys)
{
  constexpr UINT kPolicyRefresh = 32877;
  ScopedEnv data("XDG_DATA_HOME", reg.dir() + "/data");
  ASSERT_TRUE(StartOnServer());
  CMainFrame *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver ui(frame);
  NxUiDriver::Settle();
  // Another administrator's change is told: Refresh is offered.
  ASSERT_TRUE(server->Notify("subject=nxm-update-data"));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return frame->m_reloadPending != 0; }));
  ASSERT_TRUE(ui.PickMenu(kPolicyRefresh));
  NxUiDriver::Settle();
  EXPECT_EQ(NxFrameDriver(frame).PaneText(0), "Reload successful");
  std::vector<std::string> said = AddRuleAfterSecondThenLoseTheServer(app.get(), boxes, server);
  ASSERT_EQ(said.size(), 2u);
  app.reset();
  const std::string root = reg.dir() + "/data/nexora/recovery";
  const std::vector<std::string> folders = RecoveryFoldersIn(root);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_NE(said[1].find("kept in " + folders[0]), std::string::npos) << said[1];
  EXPECT_NE(ReadFile(folders[0] + "/users.nxs").find("alice"), std::string::npos) << "the users";
  EXPECT_NE(ReadFile(folders[0] + "/keys.nxs").find("0x1000"), std::string::npos) << "the keys";
}

// The names of the entries of a set file's list (the file's own top list
// when table is null), each with the value of key ("" when it has none).
std::map<std::string, std::string> StoredEntries(const std::string &path, const char *table, const char *key)
{
  std::map<std::string, std::string> out;
  FILE *f = fopen(path.c_str(), "r");
  NxSet *top = f ? nxset_read(f, nullptr) : nullptr;
  if (f)
    fclose(f);
  if (!top)
    return out;
  nxset_addref(top);
  NxSet *list = table ? top->Find(NxAtom(table)) : top;
  for (int i = 0; list && i < list->Count(); ++i)
    if (!*list->KeyAt(i).Text()) {
      NxSet *entry = list->ValueAt(i);
      NxSet *value = entry->Find(NxAtom(key));
      out[entry->Name().Text()] = value ? value->Name().Text() : "";
    }
  nxset_release(top);
  return out;
}

// An object OK'd in its manager whose own request meets the server's close:
// the server may never have taken it, so it is unsaved work like any other.
// It is kept in the recovery folder with every other object of its table,
// whether it is the only change or a rule was added before it.
TEST_F(ServerRulesDocTest, AnEditCutAtItsOwnRequestIsKeptWithItsWholeTable)
{
  ScopedEnv data("XDG_DATA_HOME", reg.dir() + "/data");
  const std::string kept = "The changes that were not saved are kept in ";
  constexpr UINT kNewTimeObject = 32883;  // New > Time...
  auto typeOver = [](NxDialogDriver &d, int id, const char *text) {
    NxUiDriver ui(d.Window());
    ui.KeyIn(id, 'A', MK_CONTROL);
    ui.Type(text);
    ui.Click(IDOK);
  };
  struct Case {
    const char *name;
    UINT manager;
    const char *object;  // edited; null: a new one, made with New
    const char *subject;
    const char *file, *table;  // where the folder keeps it
    const char *caption;       // its editor, where a field is typed; null: OK'd as it is
    int field;                 // the field typed
    const char *key, *value;   // what the folder's entry then holds
  };
  const Case cases[] = {
      {"a network's comment", ID_MANAGE_NETOBJ, "branch-lan", "modify-net-obj", "objects.nxs", "netobj",
       "Network Properties", IDC_NETWORK_COMMENT, "comments", "CL"},
      {"a time object's comment", ID_MANAGE_TIME, "work-hours", "modify-time-obj", "objects.nxs", "timeobj",
       "Time object Properties", IDC_TIME_COMMENT, "comments", "CL"},
      {"a new time object", ID_MANAGE_TIME, nullptr, "modify-time-obj", "objects.nxs", "timeobj",
       "Time object Properties", IDC_TIME_NAME, "comments", ""},
      {"a user", ID_MANAGE_USERS, "alice", "set-user", "users.nxs", nullptr, nullptr, 0, "type", nullptr},
      {"a key", ID_MANAGE_KEYS, "0x1000", "set-spi-key", "keys.nxs", nullptr, nullptr, 0, "type", nullptr},
  };
  for (const Case &c : cases)
    for (bool ruleFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ruleFirst ? ", a rule added first" : ", alone"));
      ASSERT_EQ("ok", server->Command("clear-rules"));
      ASSERT_TRUE(StartOnServer());
      CMainFrame *frame = app->GetMainFrame();
      frame->ShowWindow(SW_SHOW);
      NxUiDriver ui(frame);
      NxUiDriver::Settle();
      const int rules = SecurityRules(Doc()->GetSelected(0));
      if (ruleFirst) {
        ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
      }
      const std::map<std::string, std::string> served = StoredEntries(serverDir + "/" + c.file, c.table, c.key);
      ASSERT_FALSE(served.empty());
      ASSERT_EQ("ok", server->Command(std::string("rule subject=") + c.subject + " mode=close"));
      boxes.AllowUnscriptedOk(true);
      {
        NxDialogScript script;
        script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
          if (c.object) {
            auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
            const int at = list ? list->FindStringExact(-1, c.object) : -1;
            ASSERT_GE(at, 0) << c.object;
            d.Select(IDC_ADDOBJ_LIST, at);
            if (c.caption) {
              d.Click(IDC_ADDOBJ_EDIT);
            } else {
              OkEveryWindow sheets;
              d.Click(IDC_ADDOBJ_EDIT);
            }
          } else {
            NxPopupMenuPicks kinds;
            kinds.Pick(kNewTimeObject);
            d.Click(IDC_ADDOBJ_NEW);
          }
          // The close ends the manager with the editor.
          if (d.IsOpen())
            d.Click(IDOK);
        });
        if (c.caption)
          script.Expect(c.caption, [&](NxDialogDriver &d) { typeOver(d, c.field, c.object ? c.value : "night-shift"); });
        ASSERT_TRUE(ui.PickMenu(c.manager));
      }
      ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected != 0; }));
      NxUiDriver::Settle();
      std::vector<std::string> said;
      for (const auto &box : boxes.Shown())
        said.push_back(box.text);
      boxes.Clear();
      EXPECT_EQ(nullptr, app->GetMainFrame()) << "the editor ended";
      app.reset();
      ASSERT_EQ(said.size(), 2u) << (said.empty() ? "" : said[0]);
      EXPECT_EQ(said[0], "Server is disconnected !");
      ASSERT_EQ(said[1].rfind(kept, 0), 0u) << said[1];
      const std::string folder = said[1].substr(kept.size(), said[1].find('\n') - kept.size());
      // The whole table: what the server holds, with the edit in it.
      std::map<std::string, std::string> expected = served;
      if (c.caption)
        expected[c.object ? c.object : "night-shift"] = c.object ? c.value : "";
      EXPECT_EQ(StoredEntries(folder + "/" + c.file, c.table, c.key), expected)
          << c.file << " " << (c.table ? c.table : "") << " in " << folder;
      if (ruleFirst) {
        ExpectAddedRuleKeptIn(folder, rules);
      }
      EXPECT_EQ(StoredEntries(serverDir + "/" + c.file, c.table, c.key), served) << "the server never got it";
    }
}

// The same edit whose answer is only late: the editor says it is not known
// and keeps it as unsaved work; the server going afterwards puts it in the
// recovery folder.
TEST_F(ServerRulesDocTest, AnEditAnsweredLateIsKeptWhenTheServerThenGoes)
{
  ScopedEnv data("XDG_DATA_HOME", reg.dir() + "/data");
  const std::string kept = "The changes that were not saved are kept in ";
  ASSERT_TRUE(StartOnServer());
  CMainFrame *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver ui(frame);
  NxUiDriver::Settle();
  ASSERT_EQ("ok", server->Command("rule subject=modify-net-obj mode=none"));
  // While the editor waits, time runs on a second at each idle turn.
  AdvanceClockAtEachIdleTurn();
  boxes.AllowUnscriptedOk(true);
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      ASSERT_NE(list, nullptr);
      d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "branch-lan"));
      d.Click(IDC_ADDOBJ_EDIT);
      d.Click(IDOK);
    });
    script.Expect("Network Properties", [](NxDialogDriver &d) {
      NxUiDriver hands(d.Window());
      hands.KeyIn(IDC_NETWORK_COMMENT, 'A', MK_CONTROL);
      hands.Type("CL");
      hands.Click(IDOK);
    });
    ASSERT_TRUE(ui.PickMenu(ID_MANAGE_NETOBJ));
  }
  NxSetIdleHandler(nullptr);
  ASSERT_FALSE(boxes.Shown().empty()) << "the edit's outcome is said not to be known";
  boxes.Clear();
  ASSERT_EQ(0u, server->Command("close").rfind("ok", 0));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected != 0; }));
  NxUiDriver::Settle();
  std::vector<std::string> said;
  for (const auto &box : boxes.Shown())
    said.push_back(box.text);
  app.reset();
  ASSERT_EQ(said.size(), 2u);
  ASSERT_EQ(said[1].rfind(kept, 0), 0u) << said[1];
  const std::string folder = said[1].substr(kept.size(), said[1].find('\n') - kept.size());
  EXPECT_EQ(StoredEntries(folder + "/objects.nxs", "netobj", "comments")["branch-lan"], "CL");
}

TEST_F(ServerRulesDocTest, AServerWithoutACollectionDropsTheKind)
{
  ASSERT_TRUE(std::filesystem::remove(serverDir + "/qdrules.nxs"));
  ASSERT_TRUE(StartOnServer());
  EXPECT_EQ(g_bBandwidthPolicy, 0);
  EXPECT_EQ(Doc()->GetRuleBaseCount(1), 0);
  EXPECT_EQ(g_bCompressionPolicy, 1);
  std::vector<NxSet *> loads = Requests("load-command");
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(BodyValue(loads[0], "filename"), "qdrulebases.nxs");
  EXPECT_EQ(BodyValue(loads[1], "filename"), "cmprulebases.nxs");
  for (NxSet *s : loads)
    nxset_release(s);
  Doc()->SetModifiedFlag(2, 1);
  ASSERT_TRUE(Doc()->OnSaveDocument(nullptr));
  std::vector<NxSet *> stores = Requests("store-command");
  ASSERT_EQ(stores.size(), 1u) << "the bandwidth kind is not stored";
  EXPECT_EQ(BodyValue(stores[0], "filename"), "cmprulebases.nxs");
  EXPECT_EQ(BodyValue(stores[0], "attrib"), "cmp-rule-base");
  EXPECT_EQ(BodyValue(stores[0], "suffix"), ".A");
  nxset_release(stores[0]);
  g_bBandwidthPolicy = 1;
}

}  // namespace
