// The bundled policy never rewrites itself: after each of its objects is
// opened from its manager, every page and interface visited, OK'd untouched
// and saved, the policy files are written as before, byte for byte: the
// rule files against the editor's own first save, and every file of the
// folder against the bundled bytes themselves. A difference names the
// object whose OK made it and the first line that differs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "netobj/res/rwhostres.h"
#include "platform/qt/listctrl.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "rules/addobjdlg.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/support/filetext.h"

namespace {

// What changed between two sets of files, over the files of `was`; empty
// when nothing did.
std::vector<std::string> Changes(const std::map<std::string, std::string> &was,
                                 const std::map<std::string, std::string> &now)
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

struct Manager {
  UINT command;
  const char *name;
};
const Manager kManagers[] = {
    {ID_MANAGE_NETOBJ, "Network Objects"}, {ID_MANAGE_SERVICES, "Services"}, {ID_MANAGE_RESOURCES, "Resources"},
    {ID_MANAGE_SERVERS, "Servers"},        {ID_MANAGE_TIME, "Time"},         {ID_MANAGE_KEYS, "Keys"},
};
// The users manager comes last: an OK of a user or a user group marks it
// with the name it had when editing began ("old-name", and "name" for the
// name after it), for a rename the server makes. The bundled users carry
// those marks as an untouched OK leaves them, so the file stays as it is.
const Manager kEveryManager[] = {
    {ID_MANAGE_NETOBJ, "Network Objects"}, {ID_MANAGE_SERVICES, "Services"}, {ID_MANAGE_RESOURCES, "Resources"},
    {ID_MANAGE_SERVERS, "Servers"},        {ID_MANAGE_TIME, "Time"},         {ID_MANAGE_KEYS, "Keys"},
    {ID_MANAGE_USERS, "Users"},
};

class UntouchedSaveTest : public AppFixture {
protected:
  // File > Save with every part of the policy to be written, so that the
  // files show everything the editor holds now.
  void SaveAll()
  {
    app->GetStore()->SetObjectsModified(1);
    for (int kind = 0; kind < 3; ++kind)
      app->GetRulesDoc()->SetModifiedFlag(kind, 1);
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
    EXPECT_FALSE(app->GetRulesDoc()->IsModified());
  }
  // The names a manager lists.
  std::vector<std::string> Listed(UINT manager)
  {
    std::vector<std::string> names;
    NxDialogScript script;
    script.Expect(130, [&](NxDialogDriver &d) {
      names = AddObjectListed(d);
      d.Click(IDOK);
    });
    NxFrameDriver driver(app->GetMainFrame());
    EXPECT_TRUE(driver.Command(manager));
    EXPECT_EQ(script.Remaining(), 0u);
    return names;
  }
  // Each object the managers list, picked in its manager and opened with
  // Edit; every window it opens is visited and OK'd untouched, then File >
  // Save. After each save the files `read` gives must equal those of the
  // save before (`before`, which follows along); a difference names the
  // object whose OK made it. Gives the number of objects taken.
  int OkEachObjectUntouchedAndSave(std::span<const Manager> managers,
                                   const std::function<std::map<std::string, std::string>()> &read,
                                   std::map<std::string, std::string> &before)
  {
    int objects = 0;
    NxFrameDriver driver(app->GetMainFrame());
    for (const Manager &manager : managers) {
      std::vector<std::string> names = Listed(manager.command);
      EXPECT_FALSE(names.empty()) << manager.name;
      for (const std::string &name : names) {
        SCOPED_TRACE(std::string(manager.name) + ": " + name);
        OkedEdit edit = OkEveryWindowThroughManager([&] { return driver.Command(manager.command); }, name, false);
        EXPECT_TRUE(edit.opened);
        EXPECT_TRUE(edit.listed) << name;
        EXPECT_GT(edit.captions.size(), 0u) << "no editor opened";
        EXPECT_EQ(edit.refused, std::vector<std::string>{});
        SaveAll();
        std::map<std::string, std::string> now = read();
        EXPECT_EQ(Changes(before, now), std::vector<std::string>{});
        before = now;
        ++objects;
      }
    }
    return objects;
  }
};

TEST_F(UntouchedSaveTest, EveryBundledObjectOkdUntouchedLeavesTheRuleFilesAsTheyWere)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  static const char *const kRuleFiles[] = {"rules.nxs", "qdrules.nxs", "cmprules.nxs"};
  auto ruleFiles = [&] {
    std::map<std::string, std::string> files;
    for (const char *name : kRuleFiles)
      files[name] = nxtest::FileText(policy + "/" + name);
    return files;
  };
  // The files in the form the editor writes them, before any sheet ran.
  SaveAll();
  std::map<std::string, std::string> before = ruleFiles();

  int objects = OkEachObjectUntouchedAndSave(kManagers, ruleFiles, before);
  EXPECT_GT(objects, 35);
}

TEST_F(UntouchedSaveTest, EveryBundledObjectOkdUntouchedAndSavedWritesEveryPolicyFileAsShipped)
{
  // The bundled files as the package ships them; nothing of the editor's
  // own writing stands between them and what is compared.
  std::map<std::string, std::string> shipped;
  for (const auto &entry : std::filesystem::directory_iterator(NX_SOURCE_DIR "/policy"))
    shipped[entry.path().filename().string()] = nxtest::FileText(entry.path().string());
  ASSERT_GT(shipped.size(), 10u);
  auto policyFiles = [&] {
    std::map<std::string, std::string> files;
    for (const auto &[name, bytes] : shipped)
      if (std::filesystem::exists(policy + "/" + name))
        files[name] = nxtest::FileText(policy + "/" + name);
    return files;
  };
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  // Opened and saved with nothing done: the files as they were.
  SaveAll();
  std::map<std::string, std::string> before = policyFiles();
  EXPECT_EQ(Changes(shipped, before), std::vector<std::string>{}) << "opened and saved";

  int objects = OkEachObjectUntouchedAndSave(kEveryManager, policyFiles, before);
  EXPECT_GT(objects, 40);
  // Each file was written, not merely left alone: a save keeps the file it
  // replaces as ".old".
  for (const char *written : {"objects", "rules", "qdrules", "cmprules", "users", "keys"})
    EXPECT_TRUE(std::filesystem::exists(policy + "/" + written + ".old")) << written;
  EXPECT_EQ(Changes(shipped, before), std::vector<std::string>{}) << "every object OK'd untouched and saved";
}

}  // namespace
