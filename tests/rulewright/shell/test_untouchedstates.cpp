// Stored states the editor's sheets would not write themselves, each opened
// through its manager, every page visited, OK'd untouched and saved: the
// file holding the object is as stored, byte for byte (but for the lines a
// case names, which the OK writes), on the local files
// (Ctrl+S) and on the test server (the file it keeps). The policy is the
// one with stored states (tests/fixtures/storedstates, with the users of
// tests/fixtures/everyref), one entry of it changed as each case says. And
// what the sheets show of such states: a URI resource's UFP caching mode in
// any case, with the Action tab shut by it as the library reads it; a time
// range over midnight kept as stored, though one typed so is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "objdlg/res/rwresres.h"
#include "objdlg/res/rwtimeres.h"
#include "objdlg/res/rwurimatch.h"
#include "platform/qt/propsheet.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/everyreffixture.h"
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
  // Lines the untouched OK writes besides the stored ones, each once.
  std::vector<const char *> written = {};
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
    // A user stored without the rename marks: an OK writes them, renamed or
    // not, so that the server knows the entry by the name it had.
    {"UserWithoutTheEditorsMarks",
     "users.nxs",
     ID_MANAGE_USERS,
     "alice",
     {{"\t\t:old-name (alice)\n", ""}, {"\t\t:name (alice)\n", ""}},
     {"\t\t:old-name (alice)\n", "\t\t:name (alice)\n"}},
    // A user group listing a user whose `groups` does not name it.
    {"UserGroupWhoseMemberDoesNotNameIt",
     "users.nxs",
     ID_MANAGE_USERS,
     "ops",
     {{"\t\t\t: (ops\n\t\t\t\t:type (usrgroup)\n\t\t\t)\n", ""}}},
    // A user stored without `groups`, though two groups list her.
    {"UserWithoutGroups",
     "users.nxs",
     ID_MANAGE_USERS,
     "alice",
     {{"\t\t:groups (\n\t\t\t: (\"All Users\"\n\t\t\t\t:type (usrgroup)\n\t\t\t)\n\t\t\t: (ops\n\t\t\t\t:type "
       "(usrgroup)\n\t\t\t)\n\t\t)\n",
       ""}}},
    // A user whose `groups` does not name a group that lists her.
    {"UserNotNamingAGroupThatListsHer",
     "users.nxs",
     ID_MANAGE_USERS,
     "alice",
     {{"\t\t\t: (ops\n\t\t\t\t:type (usrgroup)\n\t\t\t)\n", ""}}},
    // A UDP service with its type and port alone.
    {"UdpServiceWithTypeAndPortAlone",
     "objects.nxs",
     ID_MANAGE_SERVICES,
     "domain-udp",
     {{"\t\t\t:port (53)\n\t\t\t:color (Foreground)\n\t\t\t:comments ()\n\t\t\t:src_port_from ()\n\t\t\t:src_port_to ()\n",
       "\t\t\t:port (53)\n"}}},
    // An SMTP resource without its optional keys.
    {"SmtpResourceWithoutItsOptionalKeys",
     "objects.nxs",
     ID_MANAGE_RESOURCES,
     "mail-in",
     {{"\t\t\t:error_server ()\n\t\t\t:err_notify (false)\n\t\t\t:maxsize (10000)\n\t\t\t:allowed_chars (\"8 bit\")\n", ""}}},
    // An FTP resource whose methods are listed PUT first, without colour and comment.
    {"FtpResourceWithItsMethodsInAnotherOrder",
     "objects.nxs",
     ID_MANAGE_RESOURCES,
     "ftp-downloads",
     {{"\t\t\t:color (blue)\n\t\t\t:comments (\"Downloads only.\")\n", ""},
      {":method_val (1)\n\t\t\t:method (\n\t\t\t\t: (GET)\n", ":method_val (3)\n\t\t\t:method (\n\t\t\t\t: (PUT)\n\t\t\t\t: (GET)\n"}}},
    // A URI resource without its Action page's keys.
    {"UriResourceWithoutItsActionKeys",
     "objects.nxs",
     ID_MANAGE_RESOURCES,
     "intranet-uri",
     {{"\t\t\t:response (\n\t\t\t\t:multi_magic (false)\n\t\t\t\t:strip_java (false)\n\t\t\t\t:av_setting (none)\n"
       "\t\t\t\t:resp_magic ()\n\t\t\t\t:strip_script_tags (false)\n\t\t\t\t:strip_applet_tags (false)\n"
       "\t\t\t\t:strip_active_tags (false)\n\t\t\t)\n\t\t\t:redirect_to ()\n",
       ""}}},
    // A RADIUS server without its priority, version, comment and colour.
    {"RadiusServerWithoutItsOptionalKeys",
     "objects.nxs",
     ID_MANAGE_SERVERS,
     "radius-main",
     {{"\t\t\t:priority (1)\n\t\t\t:comments ()\n\t\t\t:color (Foreground)\n\t\t\t:version (\"RADIUS Ver. 1.0\")\n", ""}}},
    // A time object without its empty ranges, its days listed Friday first.
    {"TimeObjectWithoutEmptyRangesDaysInAnotherOrder",
     "objects.nxs",
     ID_MANAGE_TIME,
     "work-hours",
     {{"\t\t\t:from_hour2 ()\n\t\t\t:from_minute2 ()\n\t\t\t:to_hour2 ()\n\t\t\t:to_minute2 ()\n\t\t\t:from_hour3 ()\n"
       "\t\t\t:from_minute3 ()\n\t\t\t:to_hour3 ()\n\t\t\t:to_minute3 ()\n",
       ""},
      {"\t\t\t\t: (Mon)\n\t\t\t\t: (Tue)\n\t\t\t\t: (Wed)\n\t\t\t\t: (Thu)\n\t\t\t\t: (Fri)\n",
       "\t\t\t\t: (Fri)\n\t\t\t\t: (Mon)\n\t\t\t\t: (Tue)\n\t\t\t\t: (Wed)\n\t\t\t\t: (Thu)\n"}}},
    // A time object over midnight.
    {"TimeRangeOverMidnight",
     "objects.nxs",
     ID_MANAGE_TIME,
     "work-hours",
     {{kWorkHours, "\t\t\t:from_hour1 (22)\n\t\t\t:from_minute1 (00)\n\t\t\t:to_hour1 (6)\n"}}},
};

// The editor on the stored states with the changes made (the policy with
// every reference, its objects and rules those of the stored states),
// locally or against the test server: the parameter's second member says
// which.
class StatesFixture : public EveryRefFixture<std::tuple<int, bool>> {
protected:
  bool Served() const { return std::get<1>(GetParam()); }
  void Start(const char *file, const std::vector<Change> &changes)
  {
    for (const char *name : {"objects.nxs", "rules.nxs", "qdrules.nxs"})
      std::filesystem::copy_file(NX_SOURCE_DIR "/tests/fixtures/storedstates/" + std::string(name),
                                 policy + "/" + name, std::filesystem::copy_options::overwrite_existing);
    for (const Change &change : changes)
      ASSERT_NO_FATAL_FAILURE(Edit(file, change.from, change.to));
    if (Served())
      ASSERT_NO_FATAL_FAILURE(StartAgainstTheServer());
    else
      ASSERT_NO_FATAL_FAILURE(StartOnTheFiles());
    ShowMainFrame();
  }
  std::string Kept(const char *file) { return nxtest::FileText(stored + "/" + file); }
  // The manager (menu) lists name: picked, Edit; step answers its sheet.
  void EditInManager(UINT menu, const char *name, const char *caption, std::function<void(NxDialogDriver &)> step)
  {
    NxDialogScript script;
    PickInManager(name, IDC_ADDOBJ_EDIT, script);
    script.Expect(std::string(caption), step);
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(menu));
    EXPECT_EQ(script.Remaining(), 0u);
  }
};

// A sheet's tab clicked as a person does, found by its caption.
void ClickSheetTab(NxDialogDriver &d, const char *caption)
{
  CPropertySheet *sheet = d.Sheet();
  ASSERT_NE(sheet, nullptr);
  for (int i = 0; i < sheet->GetPageCount(); ++i)
    if (sheet->GetPage(i)->GetCaption() == caption) {
      NxUiDriver(d.Window()).ClickTab(0, i);
      ASSERT_EQ(sheet->GetActivePage(), sheet->GetPage(i)) << caption;
      return;
    }
  ADD_FAILURE() << "no tab " << caption;
}

class UntouchedStatesTest : public StatesFixture {
protected:
  const StoredCase &Case() const { return kCases[std::get<0>(GetParam())]; }
  void Start() { StatesFixture::Start(Case().file, Case().changes); }
  std::string Kept() { return StatesFixture::Kept(Case().file); }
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
  std::string after = Kept();
  for (const char *line : Case().written) {
    const size_t at = after.find(line);
    ASSERT_NE(at, std::string::npos) << "not written: " << line;
    after.erase(at, strlen(line));
  }
  EXPECT_TRUE(after == before) << nxtest::FirstDifference(before, after);
}

INSTANTIATE_TEST_SUITE_P(StatesLocalAndServed, UntouchedStatesTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kCases))), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>> &info) {
                           return std::string(kCases[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) ? "_Served" : "_Local");
                         });

// intranet-uri matching by UFP, its caching mode stored as a word of its
// own case: the Match tab shows the mode the library reads, the Action tab's
// controls are shut exactly when that mode caches, and an untouched OK
// writes the word as stored.
struct CachingCase {
  const char *name, *word, *shown;
  bool actionsOpen;
};
const CachingCase kCaching[] = {
    {"ServerInItsOwnCase", "Server", "UFP Server", false},
    {"ClientTwiceInCapitals", "CLIENT2ND", "Tunvara & Nexora (two requests)", false},
    {"NoneInCapitals", "NONE", "No caching", true},
    {"AWordTheLibraryDoesNotKnow", "weekly", "No caching", true},
};

class UfpCachingTest : public StatesFixture {};

TEST_P(UfpCachingTest, TheModeIsReadAsTheLibraryReadsItAndKeptAsStored)
{
  const CachingCase &c = kCaching[std::get<0>(GetParam())];
  const std::string caching = std::string("\t\t\t:redirect_to ()\n\t\t\t:cacheufp (") + c.word + ")\n";
  ASSERT_NO_FATAL_FAILURE(Start("objects.nxs", {{":spec_select (\"wild cards\")", ":spec_select (ufp)"},
                                                {"\t\t\t:redirect_to ()\n", caching.c_str()}}));
  const std::string before = Kept("objects.nxs");
  std::string shown;
  bool redirectOpen = !c.actionsOpen, stripOpen = !c.actionsOpen;
  EditInManager(ID_MANAGE_RESOURCES, "intranet-uri", "URI Definition", [&](NxDialogDriver &d) {
    ClickSheetTab(d, "Match");
    shown = d.Text(IDC_URI_UFP_CACHING).GetString();
    ClickSheetTab(d, "Action");
    redirectOpen = d.Enabled(IDC_URI_REDIRECT);
    stripOpen = d.Enabled(IDC_URI_STRIP_SCRIPT);
    NxUiDriver(d.Window()).Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(redirectOpen, c.actionsOpen);
  EXPECT_EQ(stripOpen, c.actionsOpen);
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string after = Kept("objects.nxs");
  EXPECT_TRUE(after == before) << nxtest::FirstDifference(before, after);
}

INSTANTIATE_TEST_SUITE_P(WordsLocalAndServed, UfpCachingTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kCaching))), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>> &info) {
                           return std::string(kCaching[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) ? "_Served" : "_Local");
                         });

// work-hours stored from 22:00 to 6:00: its comment changed and OK'd, the
// range stands as stored and only the comment is new. A range typed over
// midnight is still refused.
class MidnightRangeTest : public StatesFixture {};

TEST_P(MidnightRangeTest, ARangeOverMidnightStandsAsStoredButIsRefusedWhenTyped)
{
  ASSERT_NO_FATAL_FAILURE(Start("objects.nxs", {{kWorkHours, "\t\t\t:from_hour1 (22)\n\t\t\t:from_minute1 (00)\n"
                                                             "\t\t\t:to_hour1 (6)\n"}}));
  const std::string before = Kept("objects.nxs");
  auto typeOver = [](NxDialogDriver &d, int id, const char *text) {
    NxUiDriver ui(d.Window());
    ui.KeyIn(id, 'A', MK_CONTROL);
    ui.Type(text);
  };
  EditInManager(ID_MANAGE_TIME, "work-hours", "Time object Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_TIME_FROM1), "22:00");
    EXPECT_EQ(d.Text(IDC_TIME_TO1), "6:00");
    typeOver(d, IDC_TIME_COMMENT, "Night shift");
    NxUiDriver(d.Window()).Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  EXPECT_TRUE(boxes.Shown().empty());
  ASSERT_NO_FATAL_FAILURE(Save());
  std::string expected = before;
  const std::string comment = "\t\t\t:comments ()\n\t\t\t:color (Foreground)\n\t\t\t:from_hour2";
  ASSERT_NE(expected.find(comment), std::string::npos);
  expected.replace(expected.find(comment), comment.size(),
                   "\t\t\t:comments (\"Night shift\")\n\t\t\t:color (Foreground)\n\t\t\t:from_hour2");
  const std::string after = Kept("objects.nxs");
  EXPECT_TRUE(after == expected) << nxtest::FirstDifference(expected, after);

  // 23:00 to 5:00 typed: refused with the range's message, the sheet open.
  NxScriptedMessageBoxes questions;
  questions.onUnscripted = [](const std::string &) {};
  EditInManager(ID_MANAGE_TIME, "work-hours", "Time object Properties", [&](NxDialogDriver &d) {
    typeOver(d, IDC_TIME_FROM1, "23:00");
    typeOver(d, IDC_TIME_TO1, "5:00");
    NxUiDriver(d.Window()).Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    NxUiDriver(d.Window()).Click(IDCANCEL);
  });
  ASSERT_EQ(questions.Shown().size(), 1u);
  EXPECT_EQ(questions.Shown()[0].text.rfind("Range is not valid!", 0), 0u) << questions.Shown()[0].text;
}

INSTANTIATE_TEST_SUITE_P(LocalAndServed, MidnightRangeTest, ::testing::Combine(::testing::Values(0), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>> &info) {
                           return std::get<1>(info.param) ? "Served" : "Local";
                         });

// intranet-uri stored with an empty host and without a query: an untouched
// OK still makes the empty wild cards match everything, as every OK does.
class EmptyWildCardsTest : public StatesFixture {};

TEST_P(EmptyWildCardsTest, AnUntouchedOkStillStarsAnEmptyPattern)
{
  ASSERT_NO_FATAL_FAILURE(Start("objects.nxs", {{"\t\t\t:host (\"*\")\n", "\t\t\t:host ()\n"},
                                                {"\t\t\t:query (\"*\")\n", ""}}));
  std::string expected = Kept("objects.nxs");
  OkedEdit edit = OkEveryWindowThroughManager(
      [&] { return NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_RESOURCES); }, "intranet-uri", true);
  EXPECT_EQ(edit.refused, std::vector<std::string>{});
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string emptyHost = "\t\t\t:host ()\n";
  expected.replace(expected.find(emptyHost), emptyHost.size(), "\t\t\t:host (\"*\")\n");
  const std::string redirect = "\t\t\t:redirect_to ()\n";
  const size_t at = expected.find(redirect, expected.find("\t\t: (intranet-uri\n"));
  ASSERT_NE(at, std::string::npos);
  const std::string entryEnd = "\t\t\t:connection_method (\n\t\t\t\t: (Transparent)\n\t\t\t)\n";
  const size_t end = expected.find(entryEnd, at);
  ASSERT_NE(end, std::string::npos);
  expected.insert(end + entryEnd.size(), "\t\t\t:query (\"*\")\n");
  const std::string after = Kept("objects.nxs");
  EXPECT_TRUE(after == expected) << nxtest::FirstDifference(expected, after);
}

INSTANTIATE_TEST_SUITE_P(LocalAndServed, EmptyWildCardsTest, ::testing::Combine(::testing::Values(0), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>> &info) {
                           return std::get<1>(info.param) ? "Served" : "Local";
                         });

}  // namespace untouchedstates
