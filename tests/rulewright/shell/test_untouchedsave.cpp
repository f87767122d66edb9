// Opening an object and OKing it untouched changes nothing, whatever it was
// stored with. Every object of every kind is opened as a person opens it
// (picked in its manager and edited; a rule's action double-clicked in its
// grid), every page and interface visited, OK'd untouched, and the policy
// saved: every file equals what was loaded, byte for byte, on the local
// files and on the test server (the files it keeps). Three policies: the
// bundled one, the one with every kind of reference
// (tests/fixtures/everyref), and one with stored states the sheets would
// not make themselves (tests/fixtures/storedstates: a member of a cluster
// with settings of its own, named as a rule's IKE peer; machines stored
// without authentication schemes, without the cluster translation setting,
// with interfaces without identifiers or rates; a bandwidth rule installed
// on an interface with no active direction beside another target). A
// difference names the object whose OK made it and the first line that
// differs.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bandwidth/cmcolumns.h"
#include "common/nxbaseobj.h"
#include "bandwidth/qdcolumns.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdview.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/everyref.h"
#include "tests/rulewright/support/objectkinds.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/support/setvariants.h"
#include "tests/support/filetext.h"

namespace untouchedsave {

using Files = std::map<std::string, std::string>;

// What changed between two sets of files, over the files of `was`; empty
// when nothing did.
std::vector<std::string> Changes(const Files &was, const Files &now)
{
  std::vector<std::string> changes;
  for (const auto &[name, bytes] : was) {
    auto it = now.find(name);
    if (it == now.end())
      changes.push_back(name + " is gone");
    else if (it->second != bytes)
      changes.push_back(name + ": " + nxtest::FirstDifference(bytes, it->second));
  }
  return changes;
}

// The set files of a folder (the stored policy), by name.
Files SetFiles(const std::string &folder)
{
  Files files;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".nxs")
      files[entry.path().filename().string()] = nxtest::FileText(entry.path().string());
  return files;
}

using objectkinds::kManagers;
using objectkinds::Manager;

// A policy: the bundled one with the files of fixture folders laid over it
// in turn.
struct Policy {
  const char *name;
  std::vector<std::pair<const char *, std::vector<const char *>>> overlays;
  int objects;  // at least this many objects are taken
};
const Policy kPolicies[] = {
    {"bundled", {}, 40},
    {"everyref", {{"everyref", {"objects.nxs", "users.nxs", "rules.nxs", "qdrules.nxs"}}}, 60},
    {"storedstates",
     {{"everyref", {"users.nxs"}}, {"storedstates", {"objects.nxs", "rules.nxs", "qdrules.nxs"}}},
     64},
};

// The grids whose action cells open an editor, and the rule files they show.
enum RuleGrid { kSecurityGrid, kBandwidthGrid, kCompressionGrid, kAnyGrid };

// The rules grid a tab shows: the tab's view, or the grid beside the rule
// tree of the bandwidth tab; null for a tab without one.
CNxRulesView *GridOf(CMainTabView *tabs, int tab)
{
  CView *view = tabs->GetViewAt(tab);
  if (auto *bandwidth = dynamic_cast<CQDView *>(view))
    return bandwidth->GetRulesView();
  return dynamic_cast<CNxRulesView *>(view);
}

// The column of a grid's action cells, of its kind (any with kAnyGrid); -1
// when it has none.
int ActionColumn(CNxRulesView *grid, RuleGrid kind)
{
  for (int c = 0; grid && c < grid->GetColumnCount(); ++c) {
    CRuleColumn *column = grid->GetColumn(c);
    bool security = dynamic_cast<CActionColumn *>(column), bandwidth = dynamic_cast<CQDActionColumn *>(column),
         compression = dynamic_cast<CCMActionColumn *>(column);
    if ((kind == kSecurityGrid || kind == kAnyGrid) && security)
      return c;
    if ((kind == kBandwidthGrid || kind == kAnyGrid) && bandwidth)
      return c;
    if ((kind == kCompressionGrid || kind == kAnyGrid) && compression)
      return c;
  }
  return -1;
}

// A rule's action cell in the grid of a tab, double-clicked as a person
// does: every window it opens OK'd untouched, every question let pass.
OkedEdit OkActionCell(CWnd *frame, CMainTabView *tabs, int tab, CNxRulesView *grid, int row, int action)
{
  OkedEdit out;
  out.listed = true;
  NxUiDriver(tabs).ClickTab(1, tab);
  NxUiDriver::Settle();
  CRect cell = grid->GetCellRect(row, action);
  grid->ScrollToPosition(CPoint(0, cell.top > 20 ? cell.top - 20 : 0));
  NxUiDriver::Settle();
  CPoint scrolled = grid->GetScrollPosition();
  cell.OffsetRect(-scrolled.x, -scrolled.y);
  NxScriptedMessageBoxes questions;
  questions.onUnscripted = [](const std::string &) {};
  {
    OkEveryWindow windows;
    NxUiDriver(frame).DoubleClick(grid, cell.CenterPoint());
    NxUiDriver::Settle();
    out.captions = windows.captions;
    out.refused = windows.refused;
  }
  for (const NxScriptedMessageBoxes::Box &box : questions.Shown())
    out.asked.push_back(box.text);
  return out;
}

// What both sweeps do to begin: a policy's fixture files laid over the
// bundled one, and the editor started on it, local or through the test
// server; `stored` is the folder its saves reach.
class UntouchedFixture : public EditorServerFixture<AppFixture> {
protected:
  void LayOver(const Policy &over)
  {
    for (const auto &[folder, files] : over.overlays)
      for (const char *file : files)
        std::filesystem::copy_file(NX_SOURCE_DIR "/tests/fixtures/" + std::string(folder) + "/" + file,
                                   policy + "/" + file, std::filesystem::copy_options::overwrite_existing);
  }
  void StartEditor(bool served, std::string &stored)
  {
    if (served) {
      ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(stored));
    } else {
      ASSERT_TRUE(StartLocal());
      app->GetStore()->SetPermissions(0x7fffffff);
      stored = policy;
    }
  }
};

class UntouchedSaveTest : public UntouchedFixture, public ::testing::WithParamInterface<std::tuple<int, bool>> {
protected:
  std::string stored;  // the folder whose files the editor's saves reach
  Files loaded;        // its files as the editor loaded them
  Files before;        // its files after the last save

  const Policy &ThePolicy() const { return kPolicies[std::get<0>(GetParam())]; }
  bool Served() const { return std::get<1>(GetParam()); }

  void Start()
  {
    LayOver(ThePolicy());
    ASSERT_NO_FATAL_FAILURE(StartEditor(Served(), stored));
    loaded = SetFiles(stored);
    ASSERT_GT(loaded.size(), 5u);
    before = loaded;
    ShowMainFrame();
  }
  // File > Save with every part of the policy to be written, so that the
  // files show everything the editor holds now; then the files compared
  // with those of the save before.
  void SaveAndCompare(const std::string &after)
  {
    app->GetStore()->SetObjectsModified(1);
    for (int kind = 0; kind < 3; ++kind)
      app->GetRulesDoc()->SetModifiedFlag(kind, 1);
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
    EXPECT_FALSE(app->GetRulesDoc()->IsModified());
    Files now = SetFiles(stored);
    EXPECT_EQ(Changes(before, now), std::vector<std::string>{}) << after;
    before = now;
  }
  // The first save, of nothing changed. The server keeps a rule collection
  // stored through it in its own form (each element by its name alone, as
  // "(name)"), so there the rule files are as loaded from then on; every
  // other file is as loaded already.
  void SaveUntouched()
  {
    const char *const kCollections[] = {"rules.nxs", "qdrules.nxs", "cmprules.nxs"};
    if (Served())
      for (const char *collection : kCollections)
        before.erase(collection);
    ASSERT_NO_FATAL_FAILURE(SaveAndCompare("opened and saved"));
    if (Served())
      for (const char *collection : kCollections)
        loaded[collection] = before[collection];
  }
  // The names a manager lists.
  std::vector<std::string> Listed(UINT manager)
  {
    std::vector<std::string> names;
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      names = AddObjectListed(d);
      NxUiDriver(d.Window()).Click(IDOK);
    });
    EXPECT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(manager));
    EXPECT_EQ(script.Remaining(), 0u);
    return names;
  }
  // The questions an OK asks of an object whatever the person did: a machine
  // with the bandwidth module none of whose interfaces has an active
  // direction is let go on once (answered Yes), not at each exchange.
  static std::vector<std::string> QuestionsAtOk(const std::string &what)
  {
    if (what == "Network Objects: edge-host")
      return {"No interface is activated for this host (Inbound or Outbound).\n Do you want to continue?"};
    return {};
  }
  // Each object the managers list, picked in its manager and edited, every
  // window answered with OK, then saved. Gives the number taken.
  int OkEachObject()
  {
    int objects = 0;
    for (const Manager &manager : kManagers) {
      std::vector<std::string> names = Listed(manager.command);
      EXPECT_FALSE(names.empty()) << manager.name;
      for (const std::string &name : names) {
        const std::string what = std::string(manager.name) + ": " + name;
        SCOPED_TRACE(what);
        OkedEdit edit = OkEveryWindowThroughManager(
            [&] { return NxUiDriver(app->GetMainFrame()).PickMenu(manager.command); }, name, true);
        EXPECT_TRUE(edit.listed);
        EXPECT_GT(edit.captions.size(), 0u) << "no editor opened";
        EXPECT_EQ(edit.refused, std::vector<std::string>{});
        EXPECT_EQ(edit.asked, QuestionsAtOk(what));
        SaveAndCompare(what + " OK'd untouched");
        ++objects;
      }
    }
    return objects;
  }
  // Each rule's action in every grid the main window's tabs show,
  // double-clicked as a person does, every window it opens OK'd untouched,
  // then saved. Gives the number of actions opened.
  int OkEachAction()
  {
    int opened = 0;
    CMainTabView *tabs = GetMainTabView();
    EXPECT_NE(tabs, nullptr);
    for (int tab = 0; tabs && tab < tabs->GetTabCount(); ++tab) {
      CNxRulesView *grid = GridOf(tabs, tab);
      int action = ActionColumn(grid, kAnyGrid);
      if (action < 0)
        continue;
      for (int row = 0; row < grid->GetRuleCount(); ++row) {
        const std::string what = "tab " + std::to_string(tab) + ", rule " + std::to_string(row + 1) + "'s action";
        SCOPED_TRACE(what);
        OkedEdit edit = OkActionCell(app->GetMainFrame(), tabs, tab, grid, row, action);
        EXPECT_EQ(edit.refused, std::vector<std::string>{});
        EXPECT_EQ(edit.asked, std::vector<std::string>{});
        if (edit.captions.empty())
          continue;
        ++opened;
        SaveAndCompare(what + " OK'd untouched");
      }
    }
    return opened;
  }
  void Sweep()
  {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(SaveUntouched());
    int objects = OkEachObject();
    EXPECT_GE(objects, ThePolicy().objects);
    int actions = OkEachAction();
    EXPECT_GE(actions, 3) << "the rules' actions opened";
    // Each file was written, not merely left alone: a local save keeps the
    // file it replaces as ".old".
    if (!Served()) {
      for (const char *written : {"objects", "rules", "qdrules", "cmprules", "users", "keys"})
        EXPECT_TRUE(std::filesystem::exists(policy + "/" + written + ".old")) << written;
    }
    EXPECT_EQ(Changes(loaded, before), std::vector<std::string>{}) << "every object OK'd untouched and saved";
  }
};

TEST_P(UntouchedSaveTest, EveryObjectOkdUntouchedAndSavedWritesEveryFileAsLoaded)
{
  Sweep();
}

INSTANTIATE_TEST_SUITE_P(PoliciesLocalAndServed, UntouchedSaveTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kPolicies))), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>> &info) {
                           return std::string(kPolicies[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) ? "_Served" : "_Local");
                         });


// ------------------------------------------------------------ stored variants

// The stored states a file can hold beyond those the sheets write: for one
// stored object of every kind, each variant the generator makes of it
// (tests/rulewright/support/setvariants.h: an optional key left out, a list
// in another order, interfaces out of order or numbered with a gap, a word
// the reader takes without regard to case in another case) is loaded, the
// object OK'd untouched through its manager and the policy saved: the files
// equal what was loaded, byte for byte.

// One stored object of a kind, or one rule's action of a kind, with its
// variants.
struct Sample {
  std::string file;     // the set file that holds it
  std::vector<int> at;  // the entries' places from the file's root down to it
  std::string name;     // as its manager lists it, or "rule N's action"
  std::string kind;     // what makes it a kind of its own
  const Manager *manager = nullptr;
  int grid = -1;        // for an action: the kind of grid that shows it (a RuleGrid)
  int row = -1;         // and its row there
  std::vector<setvariants::Variant> variants;
  // An action's lines in its file (a rule file names objects by their
  // names alone, which a set read without the objects cannot hold): the
  // first and the last, the entry's key before its set, the depth.
  size_t first = 0, last = 0;
  std::string lead;
  size_t depth = 0;
  NxSet *action = nullptr;  // the action's set as read from those lines
};

// The rule files whose actions are varied, and the grids that show them.
struct RuleFile {
  const char *file;
  RuleGrid grid;
};
const RuleFile kRuleFiles[] = {{"rules.nxs", kSecurityGrid}, {"qdrules.nxs", kBandwidthGrid},
                               {"cmprules.nxs", kCompressionGrid}};

NxSet *At(NxSet *root, const std::vector<int> &at)
{
  NxSet *set = root;
  for (int i : at)
    set = set && i < set->Count() ? set->ValueAt(i) : nullptr;
  return set;
}

// The files the variants are made in, each with its manager per table.
using objectkinds::kVariedFiles;
using objectkinds::TableOf;
using objectkinds::VariedFile;

// What an untouched OK of a variant does where it cannot write the files
// as loaded: asks (or refuses) because the sheet requires what the variant
// left out, or writes the key as its page's exchange is made to, or writes
// the whole of the object's key the variant changed within (a list emptied
// is left out); or the save before any OK writes it, as the rule base
// writes its rules whole (the untouched OK after that changes nothing
// more); or, before any OK, what a copy of the object kept in another file
// (a rule's service with a resource) takes from it at every save.
enum class Expect { Asked, Written, WrittenWhole, Saved, Followed };
struct OnPurpose {
  const char *variant;  // "<object>: <variant>", "*" for any object
  Expect expect;
  const char *why;
};
const OnPurpose kOnPurpose[] = {
    // Required values: OK is refused with "Value is required!" or "Name may
    // not be empty!", or a question the sheet asks of such a state.
    {"*: without ipaddr", Expect::Asked, "the address is required"},
    {"corp-lan: without netmask", Expect::Asked, "a network's mask is required"},
    {"*: without if-0:ipaddr", Expect::Asked, "an interface's address is required"},
    {"*: without if-0:netmask", Expect::Asked, "an interface's mask is required"},
    {"*: without if-1:ipaddr", Expect::Asked, "an interface's address is required"},
    {"*: without if-1:netmask", Expect::Asked, "an interface's mask is required"},
    {"corp-gw: without if-0:officialname", Expect::Asked, "a machine's interface needs its name"},
    {"corp-gw: without if-1:officialname", Expect::Asked, "a machine's interface needs its name"},
    {"cl-node-a: without if-0:officialname", Expect::Asked, "a machine's interface needs its name"},
    {"cl-node-a: without if-0", Expect::Asked, "a cluster member without interfaces: \"No interfaces defined.\""},
    {"corp-gw: without if-1", Expect::Asked, "the one interface left guards with Others: the spoofing question"},
    {"corp-gw: without if-1:netaccess", Expect::Asked, "an interface without addresses beside Others: the spoofing question"},
    {"web-farm: without servers", Expect::Asked, "a logical server needs its servers"},
    {"corp-gw: without backup_gateway", Expect::Asked, "a backup gateway switched on needs its gateway"},
    {"cl-node-a: without gateway_cluster", Expect::Asked, "a member needs its cluster"},
    {"partner-gw: without ip_pool_farlink_allocation_name", Expect::Asked, "a pool switched on needs its network"},
    {"branch-pix: without internal_if", Expect::Asked, "the inside addresses are required"},
    {"branch-pix: without internal_if:internal_if-0", Expect::Asked, "the inside addresses are required"},
    {"corp-gw: without encdomain", Expect::Asked, "encryption without a domain is questioned"},
    {"partner-gw: without encdomain", Expect::Asked, "encryption without a domain is questioned"},
    {"0x1000: without authkey", Expect::Asked, "AH needs its key"},
    {"0x1000: without cryptkey", Expect::Asked, "ESP needs its key"},
    {"0x1000: without ipsec_options:[AH]", Expect::Asked, "ESP alone is questioned"},
    {"0x1000: without ipsec_options:[ESP]", Expect::Asked, "AH alone is questioned"},
    {"rule 4's action: without snauth.agent", Expect::Asked, "session authentication needs its agent"},
    // A gateway with certificates stored without its location is shown
    // internal, and warned of their removal.
    {"partner-gw: without location", Expect::Asked, "shown internal: the certificates' warning"},
    // The pages' exchanges write what they show; a word stored in another
    // case is read as the library reads it and kept.
    {"*: without location", Expect::Written, "the location radios write the one they show"},
    {"*: without vendor", Expect::Written, "the vendor list shows its first row"},
    // The network objects and their account units.
    {"corp-au: without server", Expect::Asked, "a unit's host is required: \"Host Field is Missing\""},
    {"corp-au: without branches", Expect::Asked, "a unit without branches is told it cannot manage users"},
    {"corp-au: without ldap_usage:[user]", Expect::Asked, "a unit needs a usage: \"Must specify Account Unit Usage.\""},
    {"partner-gw: without certificates:[partner-cert]", Expect::WrittenWhole,
     "a gateway's sheet writes no certificates list without certificates"},
    {"0x1000: cryptalg written des", Expect::Written, "the algorithm lists write the row they picked"},
    {"0x1000: authalg written md5", Expect::Written, "the algorithm lists write the row they picked"},
    {"0x1000: without cryptalg", Expect::Written, "the algorithm lists write their default row"},
    {"0x1000: without authalg", Expect::Written, "the algorithm lists write their default row"},
    {"0x1000: without color", Expect::Written, "the colour box writes the colour it shows"},
    {"0x1000: without ipsec_options", Expect::Written, "no list shows both options and writes them"},

    // The rules' actions. The Encrypt page selects the first offered scheme
    // when the stored one is missing, and its OK writes the scheme selected.
    {"rule 3's action: without scheme", Expect::Written, "the Encrypt page writes the scheme it selects"},
    // A bandwidth rule's properties are written by its rule base on every
    // save: the rule id always (ids are never read back), the name of any
    // rule but the Default one (empty when stored without), the weight
    // (never 0: one stored without loads with the default weight).
    {"bandwidth rule 1's action: without objid", Expect::Saved, "the rule id is written always"},
    {"bandwidth rule 1's action: without rule_name", Expect::Saved, "a rule's name is written always but the Default rule's"},
    {"bandwidth rule 1's action: without rate_weight", Expect::Saved, "the weight is written always, the default one when stored without"},
    // A compression rule's properties likewise: the compress flag, the three
    // dictionary values and the rule id always, the peer name unless "Any".
    {"compression rule 1's action: without compress", Expect::Saved, "the compress flag is written always"},
    {"compression rule 1's action: without DictionaryUpdate", Expect::Saved, "the dictionary values are written always"},
    {"compression rule 1's action: without DictionarySize", Expect::Saved, "the dictionary values are written always"},
    {"compression rule 1's action: without IntDictionarySize", Expect::Saved, "the dictionary values are written always"},
    {"compression rule 1's action: without PeerName", Expect::Saved, "the peer name is written unless it is \"Any\""},
    {"compression rule 1's action: without objid", Expect::Saved, "the rule id is written always"},
    // The object dialogs (services, resources, servers, users and groups).
    // What their pages require of the state.
    {"http: without port", Expect::Asked, "a service's port is required"},
    {"domain-udp: without port", Expect::Asked, "a service's port is required"},
    {"http: without res_type", Expect::Asked, "a service used with a resource in a rule needs its protocol"},
    {"def1: without server", Expect::Asked, "a server's host is required"},
    {"lms1: without server", Expect::Asked, "a server's host is required"},
    {"radius-main: without server", Expect::Asked, "a server's host is required"},
    {"tac-main: without server", Expect::Asked, "a server's host is required"},
    {"url-filter: without server", Expect::Asked, "a server's host is required"},
    {"virus-scan: without server", Expect::Asked, "a server's host is required"},
    {"def1: without id", Expect::Asked, "the Defender agent's id is required"},
    {"radius-main: without new shared secret", Expect::Asked, "the RADIUS shared secret is required"},
    {"lms1: without auth_user_group", Expect::Asked, "a policy server's user group is required"},
    {"acme-ca: without ca_type", Expect::Asked, "shown as the first kind, which needs its dorazor.ini"},
    {"acme-ca: without cacertsignkey", Expect::Asked, "a Zentra PKI CA needs its certificate"},
    {"intranet-uri: without connection_method", Expect::Asked, "a URI resource needs a connection method"},
    {"intranet-uri: without connection_method:[Transparent]", Expect::Asked,
     "a URI resource needs a connection method"},
    {"ftp-downloads: without method_val", Expect::Asked, "an FTP resource needs GET or PUT"},
    {"mail-in: without av_server", Expect::Asked, "content vectoring needs its CVP server"},
    {"mail-in: without [content-type]", Expect::Asked, "content vectoring asks to strip message/partial"},
    {"mail-in: without [content-type]:[message/partial]", Expect::Asked,
     "content vectoring asks to strip message/partial"},
    {"dir-staff: without au", Expect::Asked, "an LDAP group needs its account unit"},
    {"alice: without internal_password", Expect::Asked, "the internal password may not be empty"},
    // The match fields of a wild-card URI and an FTP resource's path are
    // written "*" when empty.
    {"intranet-uri: without scheme", Expect::Written, "an empty match field is written \"*\""},
    {"intranet-uri: without method", Expect::Written, "an empty match field is written \"*\""},
    {"intranet-uri: without host", Expect::Written, "an empty match field is written \"*\""},
    {"intranet-uri: without path", Expect::Written, "an empty match field is written \"*\""},
    {"intranet-uri: without query", Expect::Written, "an empty match field is written \"*\""},
    {"ftp-downloads: without path", Expect::Written, "an empty path is written \"*\""},
    // An OK of a Defender server publishes its addresses, agent id and key
    // in the policy's properties; without a backup host, no earlier backup
    // address stays behind.
    {"def1: without backup_server", Expect::Written, "the Defender's backup address is published, empty"},
    // A rule's service with a resource takes the resource's colour, "" when
    // it has none, whenever the rules are saved.
    {"intranet-uri: without color", Expect::Followed, "the rule's service with it takes its colour"},
    // An OK of a user, a template, a user group or an LDAP group writes the
    // rename marks (the name when editing began, and after), renamed or not.
    {"All Users: without old-name", Expect::Written, "the rename marks are written at every OK"},
    {"alice: without old-name", Expect::Written, "the rename marks are written at every OK"},
    {"Default: without old-name", Expect::Written, "the rename marks are written at every OK"},
    {"dir-staff: without old-name", Expect::Written, "the rename marks are written at every OK"},
    {"alice: without name", Expect::Written, "the rename marks are written at every OK"},
    {"Default: without name", Expect::Written, "the rename marks are written at every OK"},
    {"dir-staff: without name", Expect::Written, "the rename marks are written at every OK"},
};



// What a sheet whose page the person changed (the comment typed over)
// writes besides the comment, for a stored state its pages would not
// write: a page once changed writes every value it shows, so a key left
// out is written as shown (the variant's own key, not listed here), and the
// Interfaces tab writes the interfaces numbered from 0 in the order it
// lists them. Beyond those, what a value shown drags along, by variant
// ("*" for any object). A word stored in another case is never among them:
// it is kept as stored.
struct CommentDrag {
  const char *variant;
  std::vector<std::string> keys;  // the object's keys that may change besides
  const char *why;
};
const CommentDrag kCommentDrags[] = {
    {"*: without firewall", {"location"},
     "a machine shown without modules is external (the General page's rule)"},
    {"*: without vendor", {"nxver"}, "the vendor list shows its first row, whose versions the version list offers"},
    {"*: without cluster_member", {"IPSec_cluster_nat", "gateway_cluster"},
     "a machine shown as no member drops the cluster it named and writes the cluster translation setting its "
     "page shows"},
    {"work-hours: without from_hour1", {"from_minute1"}, "a time slot without its hour shows no minutes"},
    {"work-hours: without to_hour1", {"to_minute1"}, "a time slot without its hour shows no minutes"},
    {"intranet-uri: without color", {}, "the rule's service with it takes its colour (in the rules file)"},
    {"intranet-uri: without spec_select", {"connection_method", "ufpserver"},
     "the match page shown as wild cards writes its methods and UFP server after the choice, in its own order"},
};

class UntouchedVariantsTest : public UntouchedFixture, public ::testing::WithParamInterface<bool> {
protected:
  Files pristine;                        // the policy's files before any round
  std::map<std::string, NxSet *> roots;  // the stored files as read, by name
  std::vector<Sample> samples;
  std::vector<std::string> failed;  // "<object>: <variant>: <what came of it>"

  void TearDown() override
  {
    for (auto &[name, root] : roots)
      nxset_release(root);
    for (Sample &sample : samples)
      if (sample.action)
        nxset_release(sample.action);
    UntouchedFixture::TearDown();
  }
  // The stored policy with the stored states' fixtures laid over it, read;
  // one sample of every kind taken, the first in the file.
  void ReadSamples()
  {
    LayOver(kPolicies[2]);
    pristine = SetFiles(policy);
    for (const VariedFile &file : kVariedFiles) {
      if (!roots.count(file.file)) {
        std::string text = nxtest::FileText(policy + "/" + file.file);
        NxSet *root = nxset_addref(nxset_from_string(text.c_str()));
        ASSERT_NE(root, nullptr) << file.file;
        // The files are in the form the editor writes: read and written back
        // here as they are, a variant differs from them only in its change.
        ASSERT_EQ(SetText(root), text) << file.file;
        roots[file.file] = root;
      }
      ASSERT_NE(TableOf(roots[file.file], file), nullptr) << file.table;
    }
    for (const objectkinds::KindSample &kind : objectkinds::OneOfEachKind(roots)) {
      std::vector<int> at;
      if (*kind.file->table)
        at.push_back(IndexOf(roots[kind.file->file], kind.file->table));
      at.push_back(kind.index);
      Sample sample;
      sample.file = kind.file->file;
      sample.at = at;
      sample.name = kind.object->Name().Text();
      sample.kind = kind.kind;
      sample.manager = objectkinds::ManagerOf(*kind.file);
      sample.variants = setvariants::VariantsOf(kind.object);
      samples.push_back(sample);
    }
    // The actions: in the first rule base of each rule file, the first
    // rule's action of each kind that has settings (a security rule's
    // action element with its type; a bandwidth or compression rule's
    // properties), found by their lines: a rule's "\t\t:rule (" or
    // "\t\t:rnode (", its action's element "\t\t\t\t: (" under
    // "\t\t\t:action (" or its "\t\t\t\t:props (".
    // On the test server only the objects are varied: it keeps a rule
    // collection stored through it in its own form, so that a save there
    // does not show what an action's load made of it.
    for (const RuleFile &file : kRuleFiles) {
      if (GetParam())
        break;
      const std::vector<std::string> lines = Lines(pristine[file.file]);
      std::set<std::string> kinds;
      int row = -1;
      for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == (file.grid == kSecurityGrid ? "\t\t:rule (" : "\t\t:rnode ("))
          ++row;
        if (i > 0 && file.grid == kSecurityGrid && lines[i - 1] == "\t\t\t:action (" &&
            lines[i].rfind("\t\t\t\t: (", 0) == 0 && lines[i].find(')') == std::string::npos) {
          Sample sample = ActionSample(file, row);
          ASSERT_NO_FATAL_FAILURE(ReadAction(lines, i, ": ", sample));
          sample.kind = std::string(file.file) + " " + GetAttrString(sample.action, NxAtom("type"));
          AddAction(sample, kinds);
        }
        if (file.grid != kSecurityGrid && lines[i] == "\t\t\t\t:props (") {
          Sample sample = ActionSample(file, row);
          sample.kind = std::string(file.file) + " props";
          ASSERT_NO_FATAL_FAILURE(ReadAction(lines, i, ":props ", sample));
          AddAction(sample, kinds);
        }
      }
      ASSERT_FALSE(kinds.empty()) << file.file;
    }
  }
  static Sample ActionSample(const RuleFile &file, int row)
  {
    Sample sample;
    sample.file = file.file;
    sample.grid = file.grid;
    sample.row = row;
    return sample;
  }
  static std::vector<std::string> Lines(const std::string &text)
  {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find('\n', from);
      end = end == std::string::npos ? text.size() : end;
      lines.push_back(text.substr(from, end - from));
      from = end + 1;
    }
    return lines;
  }
  // The action whose set begins on line `first`: its lines, read as a set
  // of their own; written back as they are.
  void ReadAction(const std::vector<std::string> &lines, size_t first, const std::string &lead, Sample &sample)
  {
    sample.first = first;
    sample.depth = lines[first].find_first_not_of('\t');
    sample.lead = lead;
    std::string stored;
    sample.action = ActionAt(sample, lines, &sample.last, &stored);
    ASSERT_NE(sample.action, nullptr) << sample.file << " line " << first + 1;
    ASSERT_EQ(ActionLines(sample, sample.action), stored) << sample.file;
  }
  // The action at the sample's place in a rule file's lines (a reference
  // taken), with its last line and its lines as they stand; null when no
  // action of the sample's depth and key begins there.
  static NxSet *ActionAt(const Sample &sample, const std::vector<std::string> &lines, size_t *last = nullptr,
                         std::string *stored = nullptr)
  {
    const std::string open = std::string(sample.depth, '\t') + sample.lead;
    if (sample.first >= lines.size() || lines[sample.first].rfind(open, 0) != 0)
      return nullptr;
    const std::string close = std::string(sample.depth, '\t') + ")";
    size_t end = sample.first + 1;
    while (end < lines.size() && lines[end] != close)
      ++end;
    if (end >= lines.size())
      return nullptr;
    std::string text, as = lines[sample.first].substr(open.size());
    for (size_t i = sample.first; i <= end; ++i) {
      text += (i == sample.first ? as : lines[i].substr(sample.depth)) + "\n";
      if (i > sample.first)
        as += "\n" + lines[i];
    }
    if (last)
      *last = end;
    if (stored)
      *stored = as;
    return nxset_addref(nxset_from_string(text.c_str()));
  }
  // A set as the lines of an action of the sample's place.
  static std::string ActionLines(const Sample &sample, NxSet *set)
  {
    std::vector<std::string> lines = Lines(SetText(set));
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
      text += (i ? "\n" + std::string(sample.depth, '\t') : "") + lines[i];
    return text;
  }
  void AddAction(Sample &sample, std::set<std::string> &kinds)
  {
    if (!kinds.insert(sample.kind).second) {
      nxset_release(sample.action);
      return;
    }
    const char *grid = sample.grid == kBandwidthGrid ? "bandwidth " : sample.grid == kCompressionGrid ? "compression " : "";
    sample.name = grid + std::string("rule ") + std::to_string(sample.row + 1) + "'s action";
    sample.variants = setvariants::VariantsOf(sample.action);
    samples.push_back(sample);
  }
  static int IndexOf(NxSet *set, const char *key)
  {
    for (int i = 0; set && i < set->Count(); ++i)
      if (strcmp(set->KeyAt(i).Text(), key) == 0)
        return i;
    return -1;
  }
  static std::string SetText(NxSet *root)
  {
    const char *text = nxset_to_string(nullptr, 0, root);
    return text ? text : "";
  }
  // Round `round`: each sample with that many variants has its variant
  // written in place of the stored object, the editor started on the files,
  // each such object OK'd untouched through its manager and the policy
  // saved after each.
  void RunRound(size_t round, const Sample *only = nullptr)
  {
    std::map<std::string, NxSet *> files;
    for (auto &[name, root] : roots)
      files[name] = nxset_addref(nxset_copy(root, -1));
    std::vector<const Sample *> varied;
    std::map<std::string, std::vector<std::string>> ruleLines;
    for (const RuleFile &file : kRuleFiles)
      ruleLines[file.file] = Lines(pristine[file.file]);
    // From the last lines up, so that the lines before stay where they are.
    for (auto sample = samples.rbegin(); sample != samples.rend(); ++sample) {
      if (sample->manager || round >= sample->variants.size() || (only && only != &*sample))
        continue;
      NxSet *variant = nxset_addref(setvariants::Apply(sample->action, sample->variants[round]));
      std::vector<std::string> &lines = ruleLines[sample->file];
      lines.erase(lines.begin() + long(sample->first), lines.begin() + long(sample->last) + 1);
      lines.insert(lines.begin() + long(sample->first),
                   std::string(sample->depth, '\t') + sample->lead + ActionLines(*sample, variant));
      nxset_release(variant);
      varied.push_back(&*sample);
    }
    for (const Sample &sample : samples) {
      if (!sample.manager || round >= sample.variants.size() || (only && only != &sample))
        continue;
      std::vector<int> up(sample.at.begin(), sample.at.end() - 1);
      NxSet *parent = At(files[sample.file], up);
      const int index = sample.at.back();
      NxSet *variant = setvariants::Apply(parent->ValueAt(index), sample.variants[round]);
      // In the stored one's place, under its key.
      const NxAtom key = parent->KeyAt(index);
      std::vector<int> order;
      for (int i = 0; i < parent->Count(); ++i)
        order.push_back(i);
      parent->RemoveAt(index);
      parent->Add(key, variant);
      order.pop_back();
      order.insert(order.begin() + index, parent->Count() - 1);
      setvariants::Reorder(parent, order);
      varied.push_back(&sample);
    }
    for (const auto &[name, text] : pristine)
      std::ofstream(policy + "/" + name, std::ios::trunc | std::ios::binary) << text;
    for (const auto &[name, lines] : ruleLines) {
      std::string text;
      for (const std::string &line : lines)
        text += line + "\n";
      std::ofstream(policy + "/" + name, std::ios::trunc | std::ios::binary) << text;
    }
    for (auto &[name, root] : files) {
      std::ofstream(policy + "/" + name, std::ios::trunc | std::ios::binary) << SetText(root);
      nxset_release(root);
    }
    if (varied.empty())
      return;
    ASSERT_NO_FATAL_FAILURE(StartEditor(GetParam(), stored));
    before = SetFiles(stored);
    ShowMainFrame();
    // Saved as loaded first: a variant that another object's stored copy
    // of it follows (a rule's service with a resource keeps the resource's
    // colour) changes that file on any save. Several variants at once are
    // told apart by loading them one by one.
    Files loaded = before;
    ASSERT_NO_FATAL_FAILURE(Save());
    std::vector<std::string> changes = Changes(loaded, before);
    // The server keeps the rule collections stored through it in its form.
    if (GetParam())
      std::erase_if(changes, [](const std::string &change) { return change.find("rules.nxs") != std::string::npos; });
    if (!changes.empty() && varied.size() > 1) {
      app.reset();
      NxResetQueue();
      for (const Sample *sample : varied)
        ASSERT_NO_FATAL_FAILURE(RunRound(round, sample));
      return;
    }
    if (!changes.empty()) {
      const Sample &sample = *varied.front();
      const std::string what = sample.name + ": " + sample.variants[round].what;
      const OnPurpose *purpose = OnPurposeFor(what);
      // Written whole by its rule base: the OK that follows is to change
      // nothing more.
      const bool saved = purpose && purpose->expect == Expect::Saved &&
                         WrittenAsVariant(sample, sample.variants[round], loaded, before);
      // A copy in another file follows it; its own file stays as loaded.
      const bool followed = purpose && purpose->expect == Expect::Followed &&
                            std::none_of(changes.begin(), changes.end(), [&](const std::string &change) {
                              return change.rfind(sample.file + ": ", 0) == 0;
                            });
      if (!saved && !followed) {
        for (const std::string &change : changes)
          failed.push_back(what + ": loaded and saved: " + change);
        app.reset();
        NxResetQueue();
        return;
      }
    }
    // An OK refused or questioned beside other variants may be so for what
    // another object's variant did to what it names (a host no longer a
    // firewall): such a sample is tried again alone.
    std::vector<const Sample *> alone;
    std::vector<const Sample *> commentable;  // OK'd untouched without a fault
    for (const Sample *sample : varied) {
      const std::string what = sample->name + ": " + sample->variants[round].what;
      SCOPED_TRACE(what);
      OkedEdit edit = sample->manager ? OkEveryWindowThroughManager(
                                            [&] { return NxUiDriver(app->GetMainFrame()).PickMenu(sample->manager->command); },
                                            sample->name, true)
                                      : OkAction(RuleGrid(sample->grid), sample->row);
      std::vector<std::string> faults;
      if (!edit.listed)
        faults.push_back("not listed");
      else if (edit.captions.empty())
        faults.push_back("no editor opened");
      for (const std::string &refused : edit.refused)
        faults.push_back("refused: " + refused);
      for (const std::string &asked : edit.asked)
        if (asked != "No interface is activated for this host (Inbound or Outbound).\n Do you want to continue?")
          faults.push_back("asked: " + asked);
      Files was = before;
      ASSERT_NO_FATAL_FAILURE(Save());
      for (const std::string &change : Changes(was, before))
        faults.push_back(change);
      if (faults.empty()) {
        if (sample->manager)
          commentable.push_back(sample);
        continue;
      }
      const OnPurpose *purpose = OnPurposeFor(what);
      if (purpose && AsExpected(*purpose, *sample, sample->variants[round], faults, was)) {
        continue;
      }
      if (varied.size() > 1 && (!edit.refused.empty() || !edit.asked.empty())) {
        alone.push_back(sample);
        continue;
      }
      for (const std::string &fault : faults)
        failed.push_back(what + ": " + fault);
    }
    ASSERT_NO_FATAL_FAILURE(OkWithComments(commentable, round));
    app.reset();
    NxResetQueue();
    for (const Sample *sample : alone)
      ASSERT_NO_FATAL_FAILURE(RunRound(round, sample));
  }
  // Each object that an untouched OK left as stored OK'd once more in the
  // same run, its comment typed over first (no other page visited), and the
  // policy saved once: each object holds the new comment and, but for what
  // its page shows with it (kCommentDrags), is as stored; no other object of
  // any file changed.
  void OkWithComments(const std::vector<const Sample *> &samples, size_t round)
  {
    if (samples.empty())
      return;
    const std::string comment = "Edited by the night shift";
    std::map<const Sample *, std::vector<std::string>> faults;
    for (const Sample *sample : samples) {
      OkedEdit edit = OkEveryWindowThroughManager(
          [&] { return NxUiDriver(app->GetMainFrame()).PickMenu(sample->manager->command); }, sample->name, true,
          comment);
      if (!edit.commented)
        faults[sample].push_back("no comment field");
      for (const std::string &refused : edit.refused)
        faults[sample].push_back("refused: " + refused);
      for (const std::string &asked : edit.asked)
        if (asked != "No interface is activated for this host (Inbound or Outbound).\n Do you want to continue?")
          faults[sample].push_back("asked: " + asked);
    }
    Files was = before;
    ASSERT_NO_FATAL_FAILURE(Save());
    bool elsewhere = false;
    std::map<std::string, std::set<std::string>> edited;  // by file, the objects edited
    for (const Sample *sample : samples) {
      const setvariants::Variant &variant = sample->variants[round];
      const std::string what = sample->name + ": " + variant.what;
      // Compared with the variant but for the comment, a key left out, the
      // interfaces' numbers and the drags of the variant.
      std::vector<std::vector<std::string>> strip = {{"comments"}};
      const bool interfaces = variant.change == setvariants::Change::Reordered ||
                              variant.change == setvariants::Change::Renumbered || variant.key.rfind("if-N", 0) == 0;
      if (variant.change == setvariants::Change::Without)
        strip.push_back(variant.steps);
      const CommentDrag *drag = nullptr;
      for (const CommentDrag &d : kCommentDrags)
        if (what == d.variant || "*: " + variant.what == d.variant)
          drag = &d;
      elsewhere |= drag != nullptr;
      for (const std::string &key : drag ? drag->keys : std::vector<std::string>{})
        strip.push_back({key});
      edited[sample->file].insert(sample->name);
      std::string difference;
      if (faults[sample].empty() && !WrittenStripped(*sample, variant, strip, interfaces, comment, difference))
        faults[sample].push_back(difference);
      for (const std::string &fault : faults[sample])
        failed.push_back(what + ": with its comment edited: " + fault);
    }
    // Nothing else changed: the files as before but for the objects edited.
    for (const std::string &change : Changes(was, before)) {
      const std::string file = change.substr(0, change.find(": "));
      if (!edited.count(file)) {
        if (!elsewhere)
          failed.push_back("round " + std::to_string(round) + ": with comments edited: " + change);
        continue;
      }
      NxSet *from = nxset_addref(nxset_from_string(was.at(file).c_str()));
      NxSet *to = nxset_addref(nxset_from_string(before.at(file).c_str()));
      for (NxSet *root : {from, to})
        DropObjects(root, edited[file]);
      if (!from || !to || SetText(from) != SetText(to))
        failed.push_back("round " + std::to_string(round) + ": with comments edited: another object of " + file +
                         " changed: " + (from && to ? nxtest::FirstDifference(SetText(from), SetText(to)) : ""));
      if (from)
        nxset_release(from);
      if (to)
        nxset_release(to);
    }
  }
  // Takes out of a set file's tables (and its root) the objects named.
  static void DropObjects(NxSet *root, const std::set<std::string> &names)
  {
    if (!root)
      return;
    for (int i = root->Count() - 1; i >= 0; --i) {
      NxSet *value = root->ValueAt(i);
      if (names.count(value->Name().Text()))
        root->RemoveAt(i);
      else
        for (int j = value->Count() - 1; j >= 0; --j)
          if (names.count(value->ValueAt(j)->Name().Text()))
            value->RemoveAt(j);
    }
  }
  // Whether the sample's object as saved holds the comment and its variant
  // but for the keys stripped (and, with `interfaces`, every interface);
  // else the first difference.
  bool WrittenStripped(const Sample &sample, const setvariants::Variant &variant,
                       const std::vector<std::vector<std::string>> &strip, bool interfaces, const std::string &comment,
                       std::string &difference)
  {
    const Files &now = before;
    NxSet *written = nxset_addref(nxset_from_string(now.at(sample.file).c_str()));
    std::vector<int> up(sample.at.begin(), sample.at.end() - 1);
    NxSet *parent = written ? At(written, up) : nullptr, *object = nullptr;
    for (int i = 0; parent && i < parent->Count() && !object; ++i)
      if (sample.name == parent->ValueAt(i)->Name().Text())
        object = nxset_addref(nxset_copy(parent->ValueAt(i), -1));
    NxSet *loaded = nxset_addref(setvariants::Apply(At(roots[sample.file], sample.at), variant));
    bool same = false;
    if (object && strcmp(GetAttrString(object, NxAtom("comments")), comment.c_str()) != 0) {
      difference = "the comment is not written: " + std::string(GetAttrString(object, NxAtom("comments")));
      nxset_release(object);
      object = nullptr;
    } else if (object) {
      for (NxSet *set : {object, loaded}) {
        for (const std::vector<std::string> &steps : strip)
          setvariants::Strip(set, steps);
        for (int i = set->Count() - 1; interfaces && i >= 0; --i)
          if (setvariants::IsInterfaceKey(set->KeyAt(i).Text()))
            set->RemoveAt(i);
      }
      same = SetText(object) == SetText(loaded);
      if (!same)
        difference = sample.name + ": " + nxtest::FirstDifference(SetText(loaded), SetText(object));
      nxset_release(object);
    } else if (difference.empty()) {
      difference = sample.name + " is not in " + sample.file;
    }
    nxset_release(loaded);
    if (written)
      nxset_release(written);
    return same;
  }
  // A rule's action double-clicked in the grid of its kind, every window it
  // opens OK'd.
  OkedEdit OkAction(RuleGrid kind, int row)
  {
    CMainTabView *tabs = GetMainTabView();
    for (int tab = 0; tabs && tab < tabs->GetTabCount(); ++tab) {
      CNxRulesView *grid = GridOf(tabs, tab);
      int action = ActionColumn(grid, kind);
      if (action >= 0 && row < grid->GetRuleCount())
        return OkActionCell(app->GetMainFrame(), tabs, tab, grid, row, action);
    }
    return {};
  }
  static const OnPurpose *OnPurposeFor(const std::string &what)
  {
    const std::string variant = what.substr(what.find(": ") + 2);
    for (const OnPurpose &purpose : kOnPurpose)
      if (what == purpose.variant || "*: " + variant == purpose.variant)
        return &purpose;
    return nullptr;
  }
  // Whether the untouched OK did what the case says: asked or refused, or
  // wrote the object as the variant with only the variant's key changed.
  bool AsExpected(const OnPurpose &purpose, const Sample &sample, const setvariants::Variant &variant,
                  const std::vector<std::string> &faults, const Files &was)
  {
    bool asked = std::any_of(faults.begin(), faults.end(), [](const std::string &fault) {
      return fault.rfind("asked: ", 0) == 0 || fault.rfind("refused: ", 0) == 0;
    });
    // What it writes then follows the answer that let it pass.
    if (purpose.expect == Expect::Asked)
      return asked;
    if (asked || (purpose.expect != Expect::Written && purpose.expect != Expect::WrittenWhole))
      return false;
    return WrittenAsVariant(sample, variant, was, before, purpose.expect == Expect::WrittenWhole);
  }
  // Whether the files went from `was` to `now` only in the sample's file,
  // with the sample written as its variant but for the key the variant
  // changed (whole: the whole of the object's key it changed within).
  bool WrittenAsVariant(const Sample &sample, const setvariants::Variant &variant, const Files &was,
                        const Files &now, bool whole = false)
  {
    for (const std::string &change : Changes(was, now))
      if (change.rfind(sample.file + ": ", 0) != 0)
        return false;
    auto file = now.find(sample.file);
    if (file == now.end())
      return false;
    NxSet *object = nullptr, *loaded = nullptr, *written = nullptr;
    if (sample.manager) {
      written = nxset_addref(nxset_from_string(file->second.c_str()));
      std::vector<int> up(sample.at.begin(), sample.at.end() - 1);
      NxSet *parent = At(written, up);
      for (int i = 0; parent && i < parent->Count() && !object; ++i)
        if (sample.name == parent->ValueAt(i)->Name().Text())
          object = nxset_addref(nxset_copy(parent->ValueAt(i), -1));
      loaded = nxset_addref(setvariants::Apply(At(roots[sample.file], sample.at), variant));
    } else {
      // The lines around the action as loaded: it begins on its line.
      const std::vector<std::string> from = Lines(was.at(sample.file)), to = Lines(file->second);
      size_t fromLast = 0, toLast = 0;
      if (NxSet *stored = ActionAt(sample, from, &fromLast))
        nxset_release(stored);
      object = ActionAt(sample, to, &toLast);
      if (object && (!fromLast || !std::equal(from.begin(), from.begin() + long(sample.first), to.begin()) ||
                     !std::equal(from.begin() + long(fromLast), from.end(), to.begin() + long(toLast), to.end()))) {
        nxset_release(object);
        object = nullptr;
      }
      loaded = nxset_addref(setvariants::Apply(sample.action, variant));
    }
    bool same = false;
    if (object) {
      std::vector<std::string> steps = variant.steps;
      if (whole)
        steps.resize(1);
      setvariants::Strip(object, steps);
      setvariants::Strip(loaded, steps);
      same = SetText(object) == SetText(loaded);
      nxset_release(object);
    }
    nxset_release(loaded);
    if (written)
      nxset_release(written);
    return same;
  }
  // File > Save with the objects to be written; `before` becomes the
  // files it wrote.
  void Save()
  {
    app->GetStore()->SetObjectsModified(1);
    for (int kind = 0; kind < 3; ++kind)
      app->GetRulesDoc()->SetModifiedFlag(kind, 1);
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
    before = SetFiles(stored);
  }
  std::string stored;
  Files before;
};

TEST_P(UntouchedVariantsTest, EveryStoredVariantOkdUntouchedAndSavedWritesEveryFileAsLoaded)
{
  ASSERT_NO_FATAL_FAILURE(ReadSamples());
  size_t rounds = 0;
  for (const Sample &sample : samples)
    rounds = std::max(rounds, sample.variants.size());
  EXPECT_GE(samples.size(), 30u) << "kinds sampled";
  for (size_t round = 0; round < rounds; ++round)
    ASSERT_NO_FATAL_FAILURE(RunRound(round)) << "round " << round;
  std::string listed;
  for (const std::string &fault : failed)
    listed += "\n  " + fault;
  EXPECT_TRUE(failed.empty()) << failed.size() << " variants:" << listed;
}

INSTANTIATE_TEST_SUITE_P(LocalAndServed, UntouchedVariantsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Served" : "Local"; });

}  // namespace untouchedsave
