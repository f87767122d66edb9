// The status document's settings file: what it writes, what it reads back,
// and how a failed write is reported; against the test management server,
// in a temp folder.
#include <sys/stat.h>

#include <cerrno>

#include "docfixture.h"
#include "nodeboard/sscompstat.h"
#include "platform/core/msgbox.h"
#include "platform/qt/filedlg.h"
#include "nxu/safefile.h"
#include "platform/test/dialogscript.h"

namespace {

// A file that cannot be opened yields an empty string, not a failure, so a test looking for text
// in the result also notices a missing file.
std::string ReadFile(const std::string &path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Truncates what was there, so the load cases can reuse one name. The stream closes on return,
// which puts the text on disk before a document opens it.
void WriteFile(const std::string &path, const std::string &text)
{
  std::ofstream out(path);
  out << text;
}

class SettingsTest : public DocFixture {
protected:
  // Holds the answers a test queues with Answer() and the boxes shown so far. Shown() keeps
  // growing during a test, so later boxes are found at higher indexes.
  NxTestMessageBoxes boxes;

  void SetUp() override
  {
    DocFixture::SetUp();
    // A box no test scripted is recorded as a failure, and the test runs on. Tests that queue no
    // answers thereby also check that no box appears.
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
  }
  // A started document reading file at start-up.
  std::unique_ptr<CSsDoc> started(const std::string &file)
  {
    // Must be set before Start(), since the file is read during start-up. The document keeps a
    // pointer to the fixture's host, so a test can still change host.connected or read host.log
    // afterwards.
    host.settingsFile = file;
    auto doc = std::make_unique<CSsDoc>();
    doc->SetHost(&host);
    doc->Start();
    settle(*doc);
    return doc;
  }
  std::string path(const char *name) { return dbDir + "/" + name; }
};

// Compared byte for byte, so tabs, entry order and quoting all count. Names and values with blanks
// are quoted, a single blank is written as (" ") and an empty setting as (). gw00005 stands in
// both lists because the two flags are independent.
const char *const kGolden = "(\n"
                            "\t: (dont-show\n"
                            "\t\t: (gw00002)\n"
                            "\t\t: (gw00005)\n"
                            "\t)\n"
                            "\t: (dont-update\n"
                            "\t\t: (gw00004)\n"
                            "\t\t: (gw00005)\n"
                            "\t)\n"
                            "\t: (automatic-update\n"
                            "\t\t:timer-value (7)\n"
                            "\t\t:enable (true)\n"
                            "\t)\n"
                            "\t: (actions\n"
                            "\t\t:\"installed to not installed\" (alert)\n"
                            "\t\t:\"installed to disconnected\" (mailcmd)\n"
                            "\t\t:\"not installed to installed\" (\" \")\n"
                            "\t\t:\"not installed to disconnected\" (\"my own cmd\")\n"
                            "\t\t:\"disconnected to installed\" (snmptrapcmd)\n"
                            "\t\t:\"disconnected to not installed\" ()\n"
                            "\t)\n"
                            "\t: (high-availability\n"
                            "\t\t:enable (true)\n"
                            "\t)\n"
                            ")\n";

TEST_F(SettingsTest, WritesTheFiveEntriesAndReadsThemBack)
{
  std::string file = path("saved.nxs");
  {
    // No such file exists, so this document begins with the default settings and the expected text
    // depends only on the changes below.
    auto doc = started(path("none.nxs"));
    ASSERT_EQ(6u, doc->Modules().size());
    // The first argument picks the flag: 1 is the shown flag, written under dont-show, and 0 is
    // the update flag, written under dont-update. The last argument, 0, clears it.
    doc->SetModuleFlag(1, "gw00002", 0);
    doc->SetModuleFlag(0, "gw00004", 0);
    doc->SetModuleFlag(1, "gw00005", 0);
    doc->SetModuleFlag(0, "gw00005", 0);
    doc->m_autoInterval = 7;
    doc->m_autoEnabled = 1;
    doc->m_highAvailability = 1;
    // Rows 0 and 2 are left alone, so the saved text also shows their defaults, "alert" and a
    // single blank.
    doc->m_actions[1] = "mailcmd";
    doc->m_actions[3] = "my own cmd";
    doc->m_actions[4] = "snmptrapcmd";
    doc->m_actions[5] = "";
    ASSERT_EQ(1, doc->SaveSettings(file.c_str()));
    EXPECT_EQ(kGolden, ReadFile(file));
    // No temporary file is left beside it.
    int files = 0;
    // rfind with position 0 matches only at the start of the name, so a leftover such as saved.nxs
    // plus a suffix would raise the count above 1.
    for (auto &e : std::filesystem::directory_iterator(dbDir))
      files += e.path().filename().string().rfind("saved.nxs", 0) == 0;
    EXPECT_EQ(1, files);
    host.connected = 0;  // the default file stays unwritten at the end
  }
  auto doc = started(file);
  const char *hidden[] = {"gw00002", "gw00005"}, *excluded[] = {"gw00004", "gw00005"};
  for (CSsModuleEntry *e : doc->Modules()) {
    SCOPED_TRACE(e->name.GetString());
    bool isHidden = std::count(std::begin(hidden), std::end(hidden), std::string(e->name.GetString())) > 0;
    bool isExcluded = std::count(std::begin(excluded), std::end(excluded), std::string(e->name.GetString())) > 0;
    // The lists name what is switched off, so a listed module must have flag 0 and the others 1.
    // The table is asked as well, since it has to agree with the entry's own flag.
    EXPECT_EQ(isHidden ? 0 : 1, e->shown);
    EXPECT_EQ(isExcluded ? 0 : 1, e->updated);
    EXPECT_EQ(isHidden ? 0 : 1, doc->Table().IsShown(e->name));
  }
  EXPECT_EQ(7, doc->m_autoInterval);
  EXPECT_EQ(1, doc->m_autoEnabled);
  EXPECT_EQ(1, doc->m_highAvailability);
  // The blank in row 2 and the empty string in row 5 must come back as different values; trimming
  // on load would merge them.
  const char *actions[] = {"alert", "mailcmd", " ", "my own cmd", "snmptrapcmd", ""};
  for (int i = 0; i < kSsTransitionCount; ++i)
    EXPECT_STREQ(actions[i], doc->m_actions[i]) << i;
  // The same state writes the same text.
  std::string again = path("again.nxs");
  ASSERT_EQ(1, doc->SaveSettings(again.c_str()));
  EXPECT_EQ(kGolden, ReadFile(again));
  // The views heard of the hidden modules.
  EXPECT_NE(host.log.end(), std::find(host.log.begin(), host.log.end(), "shown"));
  host.connected = 0;
}

// One settings file as found on disk, and what the document takes from it.
struct LoadCase {
  const char *what;
  const char *text;
  // Expected values after loading; enabled is compared as 0 or 1.
  int interval, enabled;
  const char *firstAction;  // setting of "installed to not installed"
};

TEST_F(SettingsTest, ReadingIgnoresWhatItDoesNotKnowAndKeepsTheIntervalUsable)
{
  // A missing, zero, negative or non-numeric timer-value ends up as 1, while 90 is taken as it is.
  // For enable, "yes" does not count as true. An actions entry that lacks the transition gives an
  // empty setting, whereas a file without any actions entry leaves the default "alert". Blanks
  // inside a quoted setting are kept.
  const LoadCase cases[] = {
      {"no timer-value", "(\n\t: (automatic-update :enable (true))\n)\n", 1, 1, "alert"},
      {"a zero interval", "(\n\t: (automatic-update :timer-value (0) :enable (true))\n)\n", 1, 1, "alert"},
      {"a negative interval", "(\n\t: (automatic-update :timer-value (-5) :enable (false))\n)\n", 1, 0, "alert"},
      {"not a number", "(\n\t: (automatic-update :timer-value (ten) :enable (yes))\n)\n", 1, 0, "alert"},
      {"a large interval", "(\n\t: (automatic-update :timer-value (90) :enable (true))\n)\n", 90, 1, "alert"},
      {"unknown entries and names",
       "(\n\t: (colours :red (true))\n\t: (dont-show : (gw99999) : (nobody))\n"
       "\t: (actions :\"installed to anything\" (mailcmd) :\"installed to not installed\" (\"  odd one \"))\n)\n",
       1, 0, "  odd one "},
      {"an actions entry without the transition", "(\n\t: (actions)\n)\n", 1, 0, ""},
      {"not a set file", "dont-show gw00001", 1, 0, "alert"},
  };
  for (const LoadCase &c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = path("case.nxs");
    WriteFile(file, c.text);
    auto doc = started(file);
    EXPECT_EQ(c.interval, doc->m_autoInterval);
    EXPECT_EQ(c.enabled, doc->m_autoEnabled);
    EXPECT_STREQ(c.firstAction, doc->m_actions[0]);
    // Unknown names such as gw99999 must not hide or exclude any real module.
    for (CSsModuleEntry *e : doc->Modules()) {
      EXPECT_EQ(1, e->shown) << e->name.GetString();
      EXPECT_EQ(1, e->updated) << e->name.GetString();
    }
    // The document writes its settings file when destroyed while connected, so the connection is
    // dropped first. It is restored afterwards because the next case starts a new document on the
    // same host.
    host.connected = 0;
    doc.reset();
    host.connected = 1;
  }
}

// A FIFO at the settings file's place would hold the start for ever: it is
// passed over like a file that is not there.
TEST_F(SettingsTest, AFifoInsteadOfTheSettingsFileDoesNotHoldTheStart)
{
  std::string file = path("fifo.nxs");
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a plain open would show up as a hanging test.
  ASSERT_EQ(0, mkfifo(file.c_str(), 0600));
  auto doc = started(file);
  EXPECT_EQ(1, doc->m_autoInterval);
  EXPECT_STREQ("alert", doc->m_actions[0]);
  for (CSsModuleEntry *e : doc->Modules())
    EXPECT_EQ(1, e->shown) << e->name.GetString();
}

TEST_F(SettingsTest, AModuleUnderBothListsIsHiddenAndExcludedAndShowingItIncludesItAgain)
{
  std::string file = path("both.nxs");
  WriteFile(file, "(\n\t: (dont-show : (gw00003))\n\t: (dont-update : (gw00003))\n)\n");
  auto doc = started(file);
  CSsModuleEntry *e = doc->FindEntry("gw00003");
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(0, e->shown);
  EXPECT_EQ(0, e->updated);
  EXPECT_EQ(0, doc->Table().IsShown("gw00003"));
  // A status request leaves it out now... unless it never had a status;
  // its status came with the first request, before the file was read.
  server.Command("clear-requests");
  doc->RequestStatuses(nullptr, 1);
  settle(*doc);
  auto fetch = requestsOf("fetch-product-statuses");
  ASSERT_EQ(1u, fetch.size());
  EXPECT_EQ(std::string::npos, fetch[0].find("gw00003"));
  // Finding gw00004 proves that the body does name modules, so the absence of gw00003 is not just
  // an empty request.
  EXPECT_NE(std::string::npos, fetch[0].find("gw00004"));
  host.connected = 0;
}

TEST_F(SettingsTest, AFileHidingManyModulesBuildsTheDisplayOnce)
{
  auto doc = started(path("none.nxs"));
  CSsModuleTable &table = doc->Table();
  ASSERT_EQ(6, table.DisplayCount());
  std::string file = path("many.nxs");
  // Both cluster members and two of the others.
  WriteFile(file, "(\n\t: (dont-show : (gw00001) : (gw00002) : (gw00004) : (gw00005))\n)\n");
  // Counted after start-up, so the difference below belongs to LoadSettings alone.
  int builds = table.DisplayBuildCount();
  host.log.clear();
  ASSERT_EQ(1, doc->LoadSettings(file.c_str()));
  // Four modules are hidden, yet the rows are rebuilt once, not once per module. Of 6 rows, 6 - 4
  // = 2 remain.
  EXPECT_EQ(builds + 1, table.DisplayBuildCount());
  ASSERT_EQ(2, table.DisplayCount());
  EXPECT_STREQ("gw00003", table.DisplayRecord(0)->name);
  EXPECT_STREQ("gw00006", table.DisplayRecord(1)->name);
  EXPECT_TRUE(table.ClusterNames().empty());
  for (const char *name : {"gw00001", "gw00002", "gw00004", "gw00005"}) {
    // A hidden module has no display row, but its entry stays in the document and can still be
    // found by name.
    EXPECT_EQ(-1, table.DisplayRowOf(name)) << name;
    EXPECT_EQ(0, doc->FindEntry(name)->shown) << name;
  }
  EXPECT_EQ(std::vector<std::string>{"shown"}, host.log);
  host.connected = 0;
}

TEST_F(SettingsTest, TheDefaultFileIsWrittenAtTheEndOnlyWhileConnectedAndNeverInLocalMode)
{
  std::string file = path("monitor.nxs");
  {
    // The write happens when the document is destroyed at the end of this block, so the file can
    // be checked only after it.
    auto doc = started(file);
    doc->m_autoInterval = 12;
  }
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_NE(std::string::npos, ReadFile(file).find(":timer-value (12)"));
  {
    auto doc = started(file);
    EXPECT_EQ(12, doc->m_autoInterval);
    doc->m_autoInterval = 13;
    // Without a connection the destructor leaves the file alone, so it still holds 12 and the 13
    // is lost.
    host.connected = 0;
  }
  EXPECT_NE(std::string::npos, ReadFile(file).find(":timer-value (12)"));
  host.connected = 1;
  host.server = "*local";
  // In local mode SaveSettings reports success, 1, without creating a file, so its return value
  // alone does not prove that one was written.
  CSsDoc local;
  local.SetHost(&host);
  std::string other = path("local.nxs");
  EXPECT_EQ(1, local.SaveSettings(other.c_str()));
  EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(SettingsTest, SaveAsRecordsThePathAndAFailedSaveReportsAndKeepsIt)
{
  auto doc = started(path("none.nxs"));
  std::string good = path("mine.nxs");
  {
    NxDialogScript script;
    // The name is chosen without an extension. The file is saved as mine.nxs and that full path is
    // remembered, while GetPathName() gives "mine".
    script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(path("mine").c_str()); });
    doc->OnSave();  // no path yet: Save As
  }
  EXPECT_STREQ(good.c_str(), doc->m_settingsPath);
  EXPECT_STREQ("mine", doc->GetPathName());
  std::string before = ReadFile(good);
  ASSERT_NE(std::string::npos, before.find("(actions"));

  // A folder where the file should go: the rename over it fails.
  std::string folder = path("taken.nxs");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  // Answers are used in the order queued: first the question about the existing name, then the
  // error box.
  boxes.Answer(IDYES);  // replace it?
  boxes.Answer(IDOK);   // the failure
  {
    NxDialogScript script;
    script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(folder.c_str()); });
    doc->OnSaveAs();
  }
  ASSERT_EQ(2u, boxes.Shown().size());
  // The text joins the full path with the reason for EISDIR, the error of renaming a file onto a
  // folder.
  EXPECT_EQ("Error while saving set file: " + folder + "\n" + nxfile_reason(EISDIR), boxes.Shown()[1].text);
  EXPECT_STREQ(good.c_str(), doc->m_settingsPath);
  EXPECT_STREQ("mine", doc->GetPathName());

  // Save to a path whose folder went away: reported, nothing else changes.
  doc->m_autoInterval = 33;
  doc->m_settingsPath = path("gone/mine.nxs").c_str();
  // One answer is enough here, as Save to a remembered path asks nothing about replacing.
  boxes.Answer(IDOK);
  doc->OnSave();
  ASSERT_EQ(3u, boxes.Shown().size());
  EXPECT_EQ("Error while saving set file: " + path("gone/mine.nxs") + "\n" + nxfile_reason(ENOENT),
            boxes.Shown()[2].text);
  // The interval is already 33 in memory, but the earlier file must keep its old text after the
  // failed save.
  EXPECT_EQ(before, ReadFile(good));

  // Save to the remembered path replaces the file whole.
  doc->m_settingsPath = good.c_str();
  // The 33 set before the failed save is still in the document and now reaches the file. No answer
  // is queued, so any box here fails the test.
  doc->OnSave();
  EXPECT_NE(std::string::npos, ReadFile(good).find(":timer-value (33)"));
  host.connected = 0;
}

TEST_F(SettingsTest, OpenReadsTheChosenFileAndRemembersIt)
{
  auto doc = started(path("none.nxs"));
  std::string file = path("other.nxs");
  WriteFile(file, "(\n\t: (dont-show : (gw00006))\n\t: (automatic-update :timer-value (5) :enable (true))\n)\n");
  // Clears what start-up logged, so the single "shown" expected below comes from opening the file.
  host.log.clear();
  {
    NxDialogScript script;
    script.Expect(NX_IDD_FILEOPEN, [&](NxDialogDriver &d) { d.ChooseFile(file.c_str()); });
    doc->OnOpen();
  }
  EXPECT_STREQ(file.c_str(), doc->m_settingsPath);
  // The name is the last part of the chosen path, here with its extension because the file was
  // picked with it.
  EXPECT_STREQ("other.nxs", doc->GetPathName());
  EXPECT_EQ(5, doc->m_autoInterval);
  EXPECT_EQ(0, doc->FindEntry("gw00006")->shown);
  EXPECT_EQ((std::vector<std::string>{"shown"}), host.log);
  host.connected = 0;
}

}  // namespace
