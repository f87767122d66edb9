// Stored states the editor's sheets would not write themselves, each opened
// through its manager, every page visited, OK'd untouched and saved: the
// file holding the object is as stored, byte for byte, on the local files
// (Ctrl+S) and on the test server (the file it keeps). The policy is the
// one with stored states (tests/fixtures/storedstates, with the users of
// tests/fixtures/everyref), one entry of it changed as each case says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/support/filetext.h"

namespace untouchedstates {

struct Change {
  const char *from, *to;
};
struct StoredCase {
  const char *name;  // the case's own name
  const char *file;  // the file the object is stored in
  UINT manager;      // the Manage menu's command
  const char *object;
  std::vector<Change> changes;  // made to `file` before the editor starts
};

// The entries of the fixture that the cases change.
constexpr const char *kSshStored = "\t\t: (ssh\n\t\t\t:type (tcp)\n\t\t\t:port (22)\n\t\t\t:color (Foreground)\n"
                                   "\t\t\t:comments ()\n\t\t\t:src_port_from ()\n\t\t\t:src_port_to ()\n"
                                   "\t\t\t:fastmode (false)\n\t\t)\n";
constexpr const char *kWorkHours = "\t\t\t:from_hour1 (8)\n\t\t\t:from_minute1 (00)\n\t\t\t:to_hour1 (18)\n";

const StoredCase kCases[] = {
    // A UFP match whose caching mode is stored in another case than the
    // editor's own words: read as the library reads it.
    {"UriUfpCachingInAnotherCase",
     "objects.nxs",
     ID_MANAGE_RESOURCES,
     "intranet-uri",
     {{":spec_select (\"wild cards\")", ":spec_select (ufp)"}, {"\t\t\t:redirect_to ()\n", "\t\t\t:redirect_to ()\n\t\t\t:cacheufp (Server)\n"}}},
    // A TCP service stored with its type and port alone.
    {"TcpServiceWithTypeAndPortAlone",
     "objects.nxs",
     ID_MANAGE_SERVICES,
     "ssh",
     {{kSshStored, "\t\t: (ssh\n\t\t\t:type (tcp)\n\t\t\t:port (22)\n\t\t)\n"}}},
    // A user without the marks an OK of the editor leaves.
    {"UserWithoutTheEditorsMarks",
     "users.nxs",
     ID_MANAGE_USERS,
     "alice",
     {{"\t\t:old-name (alice)\n", ""}, {"\t\t:name (alice)\n", ""}}},
    // A user group listing a user whose `groups` does not name it.
    {"UserGroupWhoseMemberDoesNotNameIt",
     "users.nxs",
     ID_MANAGE_USERS,
     "ops",
     {{"\t\t\t: (ops\n\t\t\t\t:type (usrgroup)\n\t\t\t)\n", ""}}},
    // A time object over midnight.
    {"TimeRangeOverMidnight",
     "objects.nxs",
     ID_MANAGE_TIME,
     "work-hours",
     {{kWorkHours, "\t\t\t:from_hour1 (22)\n\t\t\t:from_minute1 (00)\n\t\t\t:to_hour1 (6)\n"}}},
};

class UntouchedStatesTest : public EditorServerFixture<AppFixture>,
                            public ::testing::WithParamInterface<std::tuple<int, bool>> {
protected:
  std::string stored;  // the folder whose files the editor's saves reach

  const StoredCase &Case() const { return kCases[std::get<0>(GetParam())]; }
  bool Served() const { return std::get<1>(GetParam()); }

  void Start()
  {
    const std::string fixtures = NX_SOURCE_DIR "/tests/fixtures/";
    std::filesystem::copy_file(fixtures + "everyref/users.nxs", policy + "/users.nxs",
                               std::filesystem::copy_options::overwrite_existing);
    for (const char *file : {"objects.nxs", "rules.nxs", "qdrules.nxs"})
      std::filesystem::copy_file(fixtures + "storedstates/" + file, policy + "/" + file,
                                 std::filesystem::copy_options::overwrite_existing);
    for (const Change &change : Case().changes)
      ASSERT_NO_FATAL_FAILURE(Edit(Case().file, change.from, change.to));
    if (Served()) {
      ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(stored));
    } else {
      ASSERT_TRUE(StartLocal());
      app->GetStore()->SetPermissions(0x7fffffff);
      stored = policy;
    }
    ShowMainFrame();
  }
  // Ctrl+S with the objects to be written: locally the files, against the
  // server the objects whole, as the editor holds them.
  void Save()
  {
    app->GetStore()->SetObjectsModified(1);
    NxUiDriver(app->GetMainFrame()).Key('S', MK_CONTROL);
    NxUiDriver::Settle();
    ASSERT_FALSE(app->GetRulesDoc()->IsModified()) << "saved";
  }
  std::string Kept() { return nxtest::FileText(stored + "/" + Case().file); }
};

TEST_P(UntouchedStatesTest, AnUntouchedOkWritesTheObjectAsStored)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string before = Kept();
  ASSERT_FALSE(before.empty());
  OkedEdit edit = OkEveryWindowThroughManager(
      [&] { return NxUiDriver(app->GetMainFrame()).PickMenu(Case().manager); }, Case().object, true);
  EXPECT_TRUE(edit.listed);
  EXPECT_FALSE(edit.captions.empty()) << "no editor opened";
  EXPECT_EQ(edit.refused, std::vector<std::string>{});
  EXPECT_EQ(edit.asked, std::vector<std::string>{});
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string after = Kept();
  EXPECT_TRUE(after == before) << nxtest::FirstDifference(before, after);
}

INSTANTIATE_TEST_SUITE_P(StatesLocalAndServed, UntouchedStatesTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kCases))), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>> &info) {
                           return std::string(kCases[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) ? "_Served" : "_Local");
                         });

}  // namespace untouchedstates
