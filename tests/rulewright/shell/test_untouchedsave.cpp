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
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bandwidth/cmcolumns.h"
#include "bandwidth/qdcolumns.h"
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
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/support/serverfixture.h"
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

struct Manager {
  UINT command;
  const char *name;
};
// The users manager comes last: an OK of a user or a user group marks it
// with the name it had when editing began ("old-name", and "name" for the
// name after it), for a rename the server makes. The stored users carry
// those marks as an untouched OK leaves them.
const Manager kManagers[] = {
    {ID_MANAGE_NETOBJ, "Network Objects"}, {ID_MANAGE_SERVICES, "Services"}, {ID_MANAGE_RESOURCES, "Resources"},
    {ID_MANAGE_SERVERS, "Servers"},        {ID_MANAGE_TIME, "Time"},         {ID_MANAGE_KEYS, "Keys"},
    {ID_MANAGE_USERS, "Users"},
};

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

class UntouchedSaveTest : public EditorServerFixture<AppFixture>,
                          public ::testing::WithParamInterface<std::tuple<int, bool>> {
protected:
  std::string stored;  // the folder whose files the editor's saves reach
  Files loaded;        // its files as the editor loaded them
  Files before;        // its files after the last save

  const Policy &ThePolicy() const { return kPolicies[std::get<0>(GetParam())]; }
  bool Served() const { return std::get<1>(GetParam()); }

  void Start()
  {
    for (const auto &[folder, files] : ThePolicy().overlays)
      for (const char *file : files)
        std::filesystem::copy_file(NX_SOURCE_DIR "/tests/fixtures/" + std::string(folder) + "/" + file,
                                   policy + "/" + file, std::filesystem::copy_options::overwrite_existing);
    if (Served()) {
      ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(stored));
    } else {
      ASSERT_TRUE(StartLocal());
      app->GetStore()->SetPermissions(0x7fffffff);
      stored = policy;
    }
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
      auto *grid = dynamic_cast<CNxRulesView *>(tabs->GetViewAt(tab));
      if (!grid)
        continue;
      NxUiDriver(tabs).ClickTab(1, tab);
      NxUiDriver::Settle();
      int action = -1;
      for (int c = 0; c < grid->GetColumnCount() && action < 0; ++c)
        if (dynamic_cast<CActionColumn *>(grid->GetColumn(c)) || dynamic_cast<CQDActionColumn *>(grid->GetColumn(c)) ||
            dynamic_cast<CCMActionColumn *>(grid->GetColumn(c)))
          action = c;
      if (action < 0)
        continue;
      for (int row = 0; row < grid->GetRuleCount(); ++row) {
        const std::string what = "tab " + std::to_string(tab) + ", rule " + std::to_string(row + 1) + "'s action";
        SCOPED_TRACE(what);
        CRect cell = grid->GetCellRect(row, action);
        grid->ScrollToPosition(CPoint(0, cell.top > 20 ? cell.top - 20 : 0));
        NxUiDriver::Settle();
        CPoint scrolled = grid->GetScrollPosition();
        cell.OffsetRect(-scrolled.x, -scrolled.y);
        NxScriptedMessageBoxes questions;
        questions.onUnscripted = [](const std::string &) {};
        std::vector<std::string> captions, refused;
        {
          OkEveryWindow windows;
          NxUiDriver(app->GetMainFrame()).DoubleClick(grid, cell.CenterPoint());
          NxUiDriver::Settle();
          captions = windows.captions;
          refused = windows.refused;
        }
        EXPECT_EQ(refused, std::vector<std::string>{});
        std::vector<std::string> asked;
        for (const NxScriptedMessageBoxes::Box &box : questions.Shown())
          asked.push_back(box.text);
        EXPECT_EQ(asked, std::vector<std::string>{});
        if (captions.empty())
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

}  // namespace untouchedsave
