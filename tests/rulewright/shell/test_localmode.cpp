// Start-up on the local policy files: the permission word, the profile, the
// mode taken from the setup, and the menus and tool bar of each mode.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/nxedenc.h"
#include "common/registryfuncs.h"
#include "common/uidrag.h"
#include "platform/qt/menu.h"
#include "platform/qt/toolbar.h"
#include "rules/rulesdoc.h"
#include "shell/mainfrm.h"
#include "shell/policylock.h"
#include "platform/test/uidriver.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

using LocalMode = AppFixture;

std::vector<UINT> Buttons(CToolBar &bar)
{
  std::vector<UINT> ids;
  for (int i = 0; i < bar.GetCount(); ++i)
    ids.push_back(bar.GetItemID(i));
  return ids;
}

bool HasCommand(CMenu *menu, UINT id)
{
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    if (menu->GetMenuItemID(i) == id)
      return true;
    if (CMenu *sub = menu->GetSubMenu(i))
      if (HasCommand(sub, id))
        return true;
  }
  return false;
}

TEST_F(LocalMode, PermissionWordAndProfile)
{
  struct {
    bool readOnly;
    DWORD word;
  } cases[] = {{false, 0xFFFFFFFF}, {true, 0x1240}};
  for (auto &c : cases) {
    ASSERT_TRUE(c.readOnly ? Start({"connect", "*local", "admin", "", "readonly", "--policy", policy}) : StartLocal());
    EXPECT_EQ(app->GetStore()->GetPermissions(), c.word);
    EXPECT_EQ(app->GetSessionPtr(), nullptr);
    EXPECT_EQ(app->m_loginDialogNeeded, 1) << "set after each pass of the loop";
    CString server, user;
    RegReadStringHKCU("Software\\Norvane\\Policy Editor\\4.1\\login", "server", &server, "");
    RegReadStringHKCU("Software\\Norvane\\Policy Editor\\4.1\\login", "user", &user, "");
    EXPECT_EQ(server, "*local");
    EXPECT_EQ(user, "admin");
    // The policy was loaded: objects, users and the encryption methods.
    EXPECT_NE(nullptr, app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw"));
    EXPECT_NE(nullptr, app->GetStore()->GetCategory(NXCAT_USERS)->Lookup("alice"));
    EXPECT_EQ(app->GetRulesDoc()->GetTitle(), "*local");
    app.reset();
  }
}

// Start-up on the files builds the encryption methods it offers from the
// ones it loaded.
TEST_F(LocalMode, StartUpBuildsTheOfferedEncryptionMethods)
{
  BuildEncryptionMethodList();  // no store yet: nothing offered
  ASSERT_EQ(GetOfferedEncryptionMethodCount(), 0);
  ASSERT_TRUE(StartLocal());
  EXPECT_GT(GetOfferedEncryptionMethodCount(), 0);
}

// The drag manager the lists and trees drag through is made at start-up and
// goes at exit.
TEST_F(LocalMode, TheDragManagerLivesFromStartUpToExit)
{
  ASSERT_EQ(CUIDragManager::Get(), nullptr);
  ASSERT_TRUE(StartLocal());
  EXPECT_NE(CUIDragManager::Get(), nullptr);
  app->ExitInstance();
  EXPECT_EQ(CUIDragManager::Get(), nullptr);
}

TEST_F(LocalMode, ModeFromTheSetupChoosesMenuAndToolBar)
{
  struct {
    const char *config;
    unsigned mode;
    std::vector<std::string> top;
    size_t buttons;
  } cases[] = {
      {"config_standard", 0xFFFF, {"&File", "&Edit", "&View", "&Manage", "&Policy", "&Window", "&Help"}, 34},
      {"CONFIG_ROUTERS", 259, {"&File", "&Edit", "&View", "&Manage", "&Policy", "&Window", "&Help"}, 26},
      {"config_vlan", 1024, {"&File", "&View", "&Manage", "&Install", "&Window", "&Help"}, 9},
  };
  std::string current = "config_standard";
  for (auto &c : cases) {
    SCOPED_TRACE(c.config);
    Edit("setup.nxs", ":app_config (" + current + ")", std::string(":app_config (") + c.config + ")");
    current = c.config;
    ASSERT_TRUE(StartLocal());
    EXPECT_EQ(app->GetAppConf().GetMode(), c.mode);
    EXPECT_EQ(TopLevel(), c.top);
    CMainFrame *frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    std::vector<UINT> ids = Buttons(frame->m_wndToolBar);
    EXPECT_EQ(ids.size(), c.buttons);
    int count = 0;
    const UINT *expected = RwToolBarButtons(CAppConf::MenuIdOfMode(c.mode), &count);
    EXPECT_EQ(ids, std::vector<UINT>(expected, expected + count));
    // Accelerators exist for the standard and router menus only.
    EXPECT_EQ(frame->m_hAccelTable != nullptr, c.mode != 1024);
    app.reset();
  }
}

TEST_F(LocalMode, RouterModeFeaturesAndButtons)
{
  Edit("setup.nxs", ":app_config (config_standard)", ":app_config (config_routers)");
  ASSERT_TRUE(StartLocal());
  CAppConf &conf = app->GetAppConf();
  EXPECT_TRUE(conf.HasFeature(256));
  EXPECT_FALSE(conf.HasFeature(16));
  std::vector<UINT> ids = Buttons(app->GetMainFrame()->m_wndToolBar);
  for (UINT absent : {32771u, 32815u, 32943u})
    EXPECT_EQ(std::count(ids.begin(), ids.end(), absent), 0) << absent;
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 32787u), 1);
  EXPECT_EQ(conf.GetServiceManagerMenuIndex(), 27);
  EXPECT_EQ(conf.GetNetObjManagerMenuIndex(), 29);
}

TEST_F(LocalMode, MissingAppConfigIsStandardWithoutTopology)
{
  Edit("setup.nxs", "\t:app_config (config_standard)\n", "");
  ASSERT_TRUE(StartLocal());
  EXPECT_EQ(app->GetAppConf().GetMode(), 0xFFFFu);
  std::vector<std::string> top = TopLevel();
  EXPECT_EQ(std::count(top.begin(), top.end(), "&Topology"), 0);
  EXPECT_TRUE(HasCommand(MainMenu(), 32950)) << "every kind is there";
  EXPECT_TRUE(HasCommand(MainMenu(), 32961));
}

TEST_F(LocalMode, SecurityOnlyDropsDeleteAndPicksTheManagers)
{
  ASSERT_TRUE(StartLocal());
  g_bBandwidthPolicy = g_bCompressionPolicy = 0;
  ASSERT_TRUE(app->GetAppConf().LoadMainMenu());
  EXPECT_FALSE(HasCommand(MainMenu()->GetSubMenu(0), 32950));
  EXPECT_EQ(app->GetAppConf().GetServiceManagerMenuIndex(), 9);
  EXPECT_EQ(app->GetAppConf().GetResourceManagerMenuIndex(), 19);
  EXPECT_EQ(app->GetAppConf().GetNetObjManagerMenuIndex(), 8);
  g_bSecurityPolicy = 0;
  g_bBandwidthPolicy = g_bCompressionPolicy = 1;
  EXPECT_EQ(app->GetAppConf().GetServiceManagerMenuIndex(), 34);
  EXPECT_EQ(app->GetAppConf().GetResourceManagerMenuIndex(), 39);
  EXPECT_EQ(app->GetAppConf().GetNetObjManagerMenuIndex(), 32);
  EXPECT_EQ(app->GetPolicyKindMask(), 0x2u | 0x8u);
}

TEST_F(LocalMode, GlobalModeReadsPrefixedObjectsAndRenamesAbout)
{
  std::filesystem::copy_file(policy + "/objects.nxs", policy + "/gobjects.nxs");
  Edit("gobjects.nxs", "corp-gw", "global-gw");
  ASSERT_TRUE(StartLocal({"global"}));
  EXPECT_NE(nullptr, app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("global-gw"));
  CMenu *help = MainMenu()->GetSubMenu(MainMenu()->GetMenuItemCount() - 1);
  CString text;
  help->GetMenuString(57664, text, MF_BYCOMMAND);
  EXPECT_EQ(text, " &About Global  Policy Editor...");
}

TEST_F(LocalMode, ModesSwitchBackWhenTheFrameIsGone)
{
  ASSERT_TRUE(StartLocal());
  CAppConf &conf = app->GetAppConf();
  ASSERT_TRUE(conf.SetMode(1024));
  EXPECT_EQ(Buttons(app->GetMainFrame()->m_wndToolBar).size(), 9u);
  ASSERT_TRUE(conf.SetMode(0));
  EXPECT_EQ(Buttons(app->GetMainFrame()->m_wndToolBar), std::vector<UINT>{57669});
  EXPECT_EQ(TopLevel(), (std::vector<std::string>{"&File", "&Help"}));
}

TEST_F(LocalMode, MissingPolicyFolderEndsStartUp)
{
  boxes.Answer(IDOK);
  EXPECT_FALSE(Start({"connect", "*local", "a", "", "--policy", reg.dir() + "/none"}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("objects.nxs is missing"), std::string::npos);
  EXPECT_EQ(app->ExitInstance(), 1);
}

// A policy folder named relative to the current folder opens like a full path.
TEST_F(LocalMode, ARelativePolicyFolderOpens)
{
  ASSERT_EQ(0, chdir(reg.dir().c_str()));
  EXPECT_TRUE(Start({"connect", "*local", "a", "", "--policy", "policy"}));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  EXPECT_EQ(app->ExitInstance(), 0);
}

// Each way objects.nxs can fail to load is told with the file's name and the
// reason, once, and ends the start-up with exit code 1; none blocks.
TEST_F(LocalMode, DamagedObjectsFilesAreToldWithTheirNameAndEndWithCode1)
{
  const std::string file = policy + "/objects.nxs";
  std::string whole;
  {
    std::ifstream in(file);
    whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  struct Case {
    const char *what;
    std::string content;  // "<missing>", "<folder>", "<fifo>", "<unreadable>" or the bytes
    std::string message;  // the start of the one box
  } cases[] = {
      {"missing", "<missing>", "No policy in " + policy + ": objects.nxs is missing."},
      {"a folder", "<folder>", "No policy in " + policy + ": objects.nxs cannot be read: Is a directory"},
      {"a FIFO", "<fifo>", "No policy in " + policy + ": objects.nxs cannot be read: not a regular file"},
      {"unreadable", "<unreadable>", "No policy in " + policy + ": objects.nxs cannot be read: Permission denied"},
      {"empty", "", "Error while reading set file: " + file + ": the file is empty"},
      {"truncated", whole.substr(0, whole.size() / 2), "Error while reading set file: \"" + file + "\", line "},
      {"a NUL byte", whole.substr(0, 40) + std::string(1, '\0') + whole.substr(40),
       "Error while reading set file: \"" + file + "\", line "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(file);
    if (c.content == "<folder>") {
      std::filesystem::create_directory(file);
    } else if (c.content == "<fifo>") {
      ASSERT_EQ(0, mkfifo(file.c_str(), 0600));
    } else if (c.content == "<unreadable>") {
      if (geteuid() == 0)
        continue;  // permissions do not hold for root
      std::ofstream(file) << whole;
      chmod(file.c_str(), 0);
    } else if (c.content != "<missing>") {
      std::ofstream(file, std::ios::binary) << c.content;
    }
    boxes.Clear();
    boxes.Answer(IDOK);
    EXPECT_FALSE(Start({"connect", "*local", "a", "", "--policy", policy}));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(0u, boxes.Shown()[0].text.find(c.message)) << boxes.Shown()[0].text;
    EXPECT_EQ(app->ExitInstance(), 1);
    app.reset();
    NxResetQueue();
    ASSERT_EQ(0, chdir(cwd));
  }
  std::filesystem::remove_all(file);
}

// The bytes of a policy file.
std::string FileBytes(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A rule base whose name is 40 MiB of x is refused as the policy loads: one
// message names the file and the name's start, no tab or list ever holds
// the name, the editor starts on the placeholder, and the file is left as it was.
TEST_F(LocalMode, ARuleBaseWithAHugeNameIsRefusedWhenThePolicyLoads)
{
  const std::string file = policy + "/rules.nxs";
  Edit("rules.nxs", ":rule-base (\"", ":rule-base (\"" + std::string(40u << 20, 'x'));
  const std::string before = FileBytes(file);
  ASSERT_GT(before.size(), 40u << 20);
  struct stat was {};
  ASSERT_EQ(0, stat(file.c_str(), &was));
  boxes.Answer(IDOK);
  ASSERT_TRUE(StartLocal());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const std::string text = boxes.Shown()[0].text;
  EXPECT_EQ(0u, text.find("Error while reading set file: " + file + ": the name of the rule base \"" +
                          std::string(31, 'x') + "...\" is " + std::to_string((40u << 20) + 10) +
                          " characters long (at most 31)"))
      << text.substr(0, 300);
  EXPECT_LT(text.size(), 400u);
  EXPECT_EQ(RuleBaseNames(0), std::vector<std::string>{"Standard"});
  CNxRulesDoc *doc = app->GetRulesDoc();
  CRuleBaseDirectory *names = doc->GetNameDirectory();
  for (int i = 0; i < names->GetRuleBaseCount(0); ++i)
    EXPECT_LE(strlen(names->GetRuleBaseName(0, i)), 31u);
  EXPECT_EQ(app->ExitInstance(), 0);
  app.reset();
  struct stat after {};
  ASSERT_EQ(0, stat(file.c_str(), &after));
  EXPECT_EQ(after.st_mtim.tv_sec, was.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
  EXPECT_TRUE(FileBytes(file) == before) << "rules.nxs changed";
}

// A save after such a refusal writes the refused rule base back as it came:
// the policy loses nothing the editor would not show.
TEST_F(LocalMode, ARefusedRuleBaseIsWrittenBackWholeBySave)
{
  const std::string longName = std::string(32, 'y') + "##Standard";
  Edit("rules.nxs", ":rule-base (\"", ":rule-base (\"" + std::string(32, 'y'));
  boxes.Answer(IDOK);
  ASSERT_TRUE(StartLocal());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("is 42 characters long (at most 31)"), std::string::npos)
      << boxes.Shown()[0].text;
  app->GetRulesDoc()->SetModifiedFlag(0, 1);
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  const std::string saved = FileBytes(policy + "/rules.nxs");
  EXPECT_NE(saved.find(longName), std::string::npos);
  // The next start meets it again, as it was.
  app->ExitInstance();
  app.reset();
  NxResetQueue();
  boxes.Clear();
  boxes.Answer(IDOK);
  ASSERT_TRUE(StartLocal());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find(std::string(31, 'y') + "..."), std::string::npos) << boxes.Shown()[0].text;
}

// A rule that names an object the policy does not hold is told once: the
// copy kept for Revert does not tell it again.
TEST_F(LocalMode, ABadObjectReferenceIsToldOnce)
{
  Edit("rules.nxs", "\t\t\t\t: corp-lan\n", "\t\t\t\t: (no-such-net)\n");
  boxes.Answer(IDOK);
  EXPECT_TRUE(StartLocal());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(0u, boxes.Shown()[0].text.find("Inconsistent information found.")) << boxes.Shown()[0].text;
  EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find("no-such-net")) << boxes.Shown()[0].text;
}

// A damaged users.nxs is told once, by its name, however many parts of the
// start need the users; the users manager then opens without telling it
// again, and a Save leaves the file as it was instead of writing no users
// over it.
TEST_F(LocalMode, ADamagedUsersFileIsToldOnceAndLeftAsItWas)
{
  const std::string file = policy + "/users.nxs";
  std::string whole = FileBytes(file);
  const std::string damaged = whole.substr(0, whole.size() / 2);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  // The rule that names the group ops, which the file would have held, is
  // told too: that is another message.
  std::vector<std::string> told;
  for (const auto &box : boxes.Shown())
    if (box.text.find("users.nxs") != std::string::npos)
      told.push_back(box.text);
  ASSERT_EQ(told.size(), 1u) << told[0] << "\n" << told[1];
  EXPECT_EQ(0u, told[0].find("Error while reading set file: \"" + file + "\", line ")) << told[0];
  boxes.Clear();
  NxDialogScript script;
  script.Expect(130, [](NxDialogDriver &d) { d.Click(IDOK); });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(32818));  // Manage > Users
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  app->GetStore()->SetObjectsModified(1);
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  EXPECT_TRUE(FileBytes(file) == damaged) << "users.nxs changed";
}

// A second editor on a folder another one holds is told who holds it and
// opens read-only; the lock goes with the editor that held it.
TEST_F(LocalMode, ASecondEditorOnTheFolderOpensReadOnly)
{
  CPolicyFolderLock first;  // the first editor's lock, taken as it takes it
  CString holder;
  ASSERT_EQ(CPolicyFolderLock::TAKEN, first.Take(policy.c_str(), &holder));
  boxes.Answer(IDOK);
  ASSERT_TRUE(StartLocal());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const std::string text = boxes.Shown()[0].text;
  EXPECT_EQ(0u, text.find("Someone else (")) << text;
  EXPECT_NE(std::string::npos, text.find(", process " + std::to_string(getpid()) + ")")) << text;
  EXPECT_NE(std::string::npos, text.find("opens read-only")) << text;
  EXPECT_EQ(app->GetStore()->GetPermissions(), DWORD(RW_PERM_READ_ONLY_SET));
  app->ExitInstance();
  app.reset();
  first.Release();

  // Alone on the folder: no word, full rights, and the lock is the editor's
  // until it ends.
  boxes.Clear();
  ASSERT_TRUE(StartLocal());
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(app->GetStore()->GetPermissions(), DWORD(RW_PERM_ALL));
  CPolicyFolderLock second;
  EXPECT_EQ(CPolicyFolderLock::HELD_BY_ANOTHER, second.Take(policy.c_str(), &holder));
  app->ExitInstance();
  app.reset();
  EXPECT_EQ(CPolicyFolderLock::TAKEN, second.Take(policy.c_str(), &holder));
}

// Exit chosen from the File menu ends the editor in order: the lock file it
// made in the folder goes with it (the lock itself is the flock).
TEST_F(LocalMode, ACleanExitTakesItsLockFileAlong)
{
  const std::string lockFile = policy + "/" + CPolicyFolderLock::kFileName;
  ASSERT_FALSE(std::filesystem::exists(lockFile));
  ASSERT_TRUE(StartLocal());
  EXPECT_TRUE(std::filesystem::exists(lockFile)) << "held while it runs";
  NxFrameDriver driver(app->GetMainFrame());
  EXPECT_TRUE(driver.Command(ID_APP_EXIT));
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  EXPECT_EQ(nullptr, app->GetMainFrame()) << "the editor ended";
  app->ExitInstance();
  app.reset();
  EXPECT_FALSE(std::filesystem::exists(lockFile));
  // The next editor takes the folder as its own.
  boxes.Clear();
  ASSERT_TRUE(StartLocal());
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(std::filesystem::exists(lockFile));
}

}  // namespace
