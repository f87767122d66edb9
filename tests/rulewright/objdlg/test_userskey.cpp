// S/Key chains: the formatted lines, the printed pages, and Generate and
// Print chain of the Authentication page against the test management
// server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/nxusrobj.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwuserres.h"
#include "objdlg/skeychain.h"
#include "platform/qt/print.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/server/src/skeyservice.h"

namespace {

// Follows an S/Key chain from its formatted lines through the printed pages to the buttons of the
// Authentication page. NextSKeyChainLine keeps its place between calls: a call with the chain
// starts a pass, and calls with null then give one line each until null comes back. The print
// tests send chains to a PDF, a recorded device context and a text file. The server tests connect
// first, press the buttons inside EditAlice, and compare the fields and requests with chains
// computed by nxtest::SKeyChain.
std::vector<std::string> Pass(const char *chain)
{
  std::vector<std::string> lines;
  NextSKeyChainLine(chain);
  while (const char *line = NextSKeyChainLine(nullptr))
    lines.push_back(line);
  return lines;
}

TEST(SKeyChainLines, LastLineFirstNumberedDownFromTheLineCount)
{
  using Lines = std::vector<std::string>;
  // A newline at the end adds no line of its own, so a, b, c count three with or without it, while
  // a lone newline is one empty line and an empty chain has none. A tab inside a line is printed
  // as " - ".
  struct Case {
    const char *chain;
    Lines lines;
  } cases[] = {
      {"a\nb\nc\n", {"  3) c\n", "  2) b\n", "  1) a\n"}},
      {"a\nb\nc", {"  3) c\n", "  2) b\n", "  1) a\n"}},
      {"1\tAB CD\n2\tEF\n", {"  2) 2 - EF\n", "  1) 1 - AB CD\n"}},
      {"", {}},
      {"\n", {"  1) \n"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.chain);
    EXPECT_EQ(Pass(c.chain), c.lines);
  }
  // A long line comes whole; a second pass gives the same lines.
  std::string longLine(5000, 'x');
  std::string chain = "first\n" + longLine + "\n";
  Lines once = Pass(chain.c_str());
  ASSERT_EQ(once.size(), 2u);
  EXPECT_EQ(once[0], "  2) " + longLine + "\n");
  // Starting again with the chain resets the place kept by the first pass.
  EXPECT_EQ(Pass(chain.c_str()), once);
}

TEST(SKeyChainLines, APageHoldsTheLinesBetweenItsMargins)
{
  // At 300 dots per inch the margins are 225, three quarters of an inch. The first line lies at
  // 225 + 91 = 316, and (3300 - 450 - 91) / 50 gives 55 lines, which end at 316 + 55 * 50 = 3066,
  // above the bottom margin at 3075.
  SKeyPageLayout l = ComputeSKeyPageLayout(300, 300, 3300);
  EXPECT_EQ(l.topMargin, 225);
  EXPECT_EQ(l.leftMargin, 225);
  EXPECT_EQ(l.headerHeight, 91);
  EXPECT_EQ(l.bodyHeight, 50);
  EXPECT_EQ(l.firstLine, 316);
  EXPECT_EQ(l.linesPerPage, (3300 - 450 - 91) / 50);
  EXPECT_LE(l.firstLine + l.linesPerPage * l.bodyHeight, 3300 - l.topMargin);
  // Margins and header alone need more than 100 dots, yet a page still takes one line, so the page
  // count stays finite.
  EXPECT_EQ(ComputeSKeyPageLayout(300, 300, 100).linesPerPage, 1);
}

// Prints without a server or a running editor, so SetUp provides the Qt application and the
// editor's resources itself. The folder name carries the process id, which keeps test processes
// running side by side apart; TearDown removes it with all its files.
class SKeyPrintTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxQtEnsureApplication();
    InstallEditorResourcesOnce();
    dir = std::filesystem::temp_directory_path() / ("skey-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Builds lines of number, tab and word, such as "1", tab, "WORD1", numbered up from 1.
  static std::string Chain(int lines)
  {
    std::string text;
    for (int i = 1; i <= lines; ++i)
      text += std::to_string(i) + "\tWORD" + std::to_string(i) + "\n";
    return text;
  }
  std::filesystem::path dir;
  NxTestMessageBoxes boxes;
};

TEST_F(SKeyPrintTest, ChainLinesFillPagesUnderTheHeaderAndAboveTheBottomMargin)
{
  CPrintDialog probe(FALSE);
  CDC *caps = CDC::FromHandle(probe.NxPreviewDC());
  // The expected layout comes from the device's own resolution and height, so the cases below do
  // not depend on the paper size.
  SKeyPageLayout l = ComputeSKeyPageLayout(caps->GetDeviceCaps(LOGPIXELSX), caps->GetDeviceCaps(LOGPIXELSY),
                                           caps->GetDeviceCaps(VERTRES));
  // Makes sure that the three-line case fits on one page.
  ASSERT_GT(l.linesPerPage, 10);
  // A chain that exactly fills a page must not start an empty second one; one line more must.
  struct Case {
    int lines, pages;
  } cases[] = {{l.linesPerPage, 1}, {l.linesPerPage + 1, 2}, {3, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    std::string pdf = (dir / ("chain" + std::to_string(c.lines) + ".pdf")).string();
    std::string chain = Chain(c.lines);
    NxDialogScript script;
    script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
    EXPECT_EQ(PrintSKeyChain(chain.c_str(), nullptr), 1);
    EXPECT_EQ(NxPdfPageCount(pdf.c_str()), c.pages);
  }
  // What a page shows: the header on each, every line between the margins.
  CPrintDialog printer(FALSE);
  NxDialogScript script;
  std::string pdf = (dir / "recorded.pdf").string();
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
  ASSERT_EQ(printer.DoModal(), IDOK);
  CDC *dc = CDC::FromHandle(printer.GetPrinterDC());
  // Switched on before printing, because the loop below reads the recorded operations.
  NxDcSetRecording(*dc, true);
  // Two full pages and one line over, so three pages and three headers are expected.
  std::string chain = Chain(2 * l.linesPerPage + 1);
  EXPECT_EQ(PrintSKeyChainPages(*dc, chain.c_str()), 1);
  int headers = 0, lines = 0;
  for (const NxDcOp &op : NxDcOps(*dc)) {
    if (op.kind != NxDcOp::kText)
      continue;
    // Text other than the header counts as a chain line and must pass the margin checks.
    if (op.text == "- CONFIDENTIAL -") {
      ++headers;
      continue;
    }
    ++lines;
    EXPECT_EQ(op.rect.left, l.leftMargin);
    EXPECT_GE(op.rect.top, l.firstLine);
    // Checks the bottom edge of the line, not its top, against the lower margin.
    EXPECT_LE(op.rect.top + l.bodyHeight, caps->GetDeviceCaps(VERTRES) - l.topMargin) << op.text.GetString();
  }
  EXPECT_EQ(headers, 3);
  EXPECT_EQ(lines, 2 * l.linesPerPage + 1);
  EXPECT_EQ(NxPdfPageCount(pdf.c_str()), 3);
}

TEST_F(SKeyPrintTest, PrintedToAFileTheLinesGoToAFileOnlyItsOwnerReads)
{
  std::string path = (dir / "chain.txt").string();
  NxDialogScript script;
  // Choosing print to file brings up a second dialog, the file dialog, so the script expects the
  // two in this order.
  script.Expect(NX_IDD_PRINT, [](NxDialogDriver &d) { d.PrintToFile(); });
  script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(path.c_str()); });
  EXPECT_EQ(PrintSKeyChain("1\tAA\n2\tBB\n", nullptr), 1);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "  2) 2 - BB\n  1) 1 - AA\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Owner may read and write, group and others nothing: the file holds one-time passwords in clear
  // text.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A folder where the file should go (its replacing confirmed): nothing is written.
  boxes.Answer(IDYES);
  // Answers the second box, the warning read from Shown()[1] below; the first is the question
  // about replacing.
  boxes.Answer(IDOK);
  NxDialogScript again;
  again.Expect(NX_IDD_PRINT, [](NxDialogDriver &d) { d.PrintToFile(); });
  // The chosen path is the folder itself, which cannot be opened as a file for writing, so the
  // failure does not depend on permissions.
  again.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(dir.string().c_str()); });
  EXPECT_EQ(PrintSKeyChain("1\tAA\n", nullptr), 0);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text, "Writing Skey File Failed");
  EXPECT_EQ(boxes.Shown()[1].icon(), UINT(MB_ICONWARNING));
  // The folder must not have been deleted to make way for the file.
  EXPECT_TRUE(std::filesystem::is_directory(dir));
}

}  // namespace

namespace {

// Works on alice in the connected editor's own store. The alice member keeps pointing at her after
// EditAlice, so a test can look at her set once the sheet has closed.
class SKeyServerTest : public EditorServerFixture<AppFixture> {
protected:
  void ServeAndConnect()
  {
    std::string answer = server->Command("database " + policy);
    ASSERT_EQ(0u, answer.rfind("ok ", 0)) << answer;
    // Written before StartConnected, which connects to the server at this port.
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
    ASSERT_TRUE(StartConnected());
    boxes.AllowUnscriptedOk(false);
    // Drops the requests made while connecting, so that the tests count only their own.
    ASSERT_EQ("ok", server->Command("clear-requests"));
  }
  // Alice's sheet on the S/Key settings (a chain of 5 on corp-gw unless
  // `module` is false); the step runs there, then OK or Cancel.
  int EditAlice(std::function<void(NxDialogDriver &)> step, bool ok = false, bool module = true,
                std::function<void(NxDialogScript &)> more = nullptr)
  {
    CNxObjectCategory *users = app->GetStore()->GetUsers(3);
    alice = users ? users->Lookup("alice") : nullptr;
    // Not an ASSERT, which cannot be used in a function that returns an int; the return of -1 ends
    // the edit instead.
    EXPECT_NE(alice, nullptr);
    if (!alice)
      return -1;
    NxDialogScript script;
    script.Expect("User Properties", [&](NxDialogDriver &d) {
      d.SelectTab(2);
      d.Select(IDC_USRAUTH_SCHEME, 1);
      d.Type(IDC_SKEY_LENGTH, "5");
      // Without this selection the "Install on" field has no module, which is the case one test
      // needs.
      if (module)
        d.Select(IDC_SKEY_INSTALLED_ON, 0);
      step(d);
      d.Click(ok ? IDOK : IDCANCEL);
    });
    // Adds the dialogs that open from inside the step, so they are queued behind the sheet.
    if (more)
      more(script);
    // alice is out of her category while the sheet is open and goes back afterwards; a second
    // EditAlice in the same test finds her by name again.
    users->Remove(alice, nullptr);
    int result = alice->Edit();
    users->Add(alice, nullptr);
    return result;
  }
  // The caller releases every set in the result.
  std::vector<NxSet *> Asked() { return Requests("gen-skey-chain"); }
  // Returns a copy, which stays valid after the request is released.
  static std::string BodyText(NxSet *request, const char *key)
  {
    return GetAttrString(request->Find(NxAtom("body")), NxAtom(key));
  }
  CNxObject *alice = nullptr;
};

TEST_F(SKeyServerTest, GenerateAsksForTheChainWithTheStoredSettings)
{
  ServeAndConnect();
  std::string secret, password;
  bool printEnabled = false;
  EditAlice([&](NxDialogDriver &d) {
    EXPECT_TRUE(d.Enabled(IDC_SKEY_GENERATE));
    // Print chain stays disabled until Generate has produced a chain.
    EXPECT_FALSE(d.Enabled(IDC_SKEY_PRINT_CHAIN));
    d.Type(IDC_SKEY_SECRET, "0123456789");
    d.Click(IDC_SKEY_MD5);
    d.Click(IDC_SKEY_GENERATE);
    // Read inside the step, because the fields are gone once the sheet closes.
    secret = d.Text(IDC_SKEY_SECRET).GetString();
    password = d.Text(IDC_SKEY_PASSWORD).GetString();
    printEnabled = d.Enabled(IDC_SKEY_PRINT_CHAIN);
  });
  std::vector<NxSet *> asked = Asked();
  ASSERT_EQ(asked.size(), 1u);
  // The seed is the user's name and num the length typed by EditAlice. Generate asks for all-chain
  // false, since it only needs the password.
  EXPECT_EQ(BodyText(asked[0], "seed"), "alice");
  EXPECT_EQ(BodyText(asked[0], "num"), "5");
  EXPECT_EQ(BodyText(asked[0], "key"), "0123456789");
  EXPECT_EQ(BodyText(asked[0], "all-chain"), "false");
  EXPECT_EQ(BodyText(asked[0], "method"), "MD5");
  for (NxSet *s : asked)
    nxset_release(s);
  EXPECT_EQ(secret, "0123456789");
  // The password is the last entry of a chain of 5. The final true matches the click on MD5; tests
  // without that click pass false.
  EXPECT_EQ(password, nxtest::SKeyChain("alice", "0123456789", 5, true).back());
  EXPECT_TRUE(printEnabled);
}

TEST_F(SKeyServerTest, AnEmptySecretIsAskedAboutAndAShortOneRefused)
{
  ServeAndConnect();
  // Answers are used in the order given, one for each press of Generate.
  boxes.Answer(IDNO);   // 625: no chain without a secret
  boxes.Answer(IDOK);   // 754 for nine characters
  boxes.Answer(IDYES);  // 625 again: the server picks the secret
  std::string secret, password;
  EditAlice([&](NxDialogDriver &d) {
    d.Click(IDC_SKEY_GENERATE);
    // Nine characters, one short of the minimum of 10, so this is refused outright, without a
    // choice.
    d.Type(IDC_SKEY_SECRET, "012345678");
    d.Click(IDC_SKEY_GENERATE);
    // Checked before the third press, so the one request counted later can only come from the Yes.
    EXPECT_EQ(RequestCount("gen-skey-chain"), 0u);
    d.Type(IDC_SKEY_SECRET, "");
    d.Click(IDC_SKEY_GENERATE);
    secret = d.Text(IDC_SKEY_SECRET).GetString();
    password = d.Text(IDC_SKEY_PASSWORD).GetString();
  });
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(boxes.Shown()[0].text.rfind(" You have not defined any secret key.", 0), 0u);
  EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONQUESTION));
  EXPECT_EQ(boxes.Shown()[1].text, "S/Key secret key must contain at least 10 characters.");
  std::vector<NxSet *> asked = Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(BodyText(asked[0], "key"), "");
  for (NxSet *s : asked)
    nxset_release(s);
  // An empty key was sent, yet the field now shows the secret that the server chose, and the
  // password belongs to that secret.
  EXPECT_EQ(secret, nxtest::SKeyDefaultKey("alice"));
  EXPECT_EQ(password, nxtest::SKeyChain("alice", secret, 5, false).back());
}

TEST_F(SKeyServerTest, NothingIsAskedWithoutAModuleOrAfterARefusal)
{
  ServeAndConnect();
  boxes.Answer(IDOK);  // 286
  EditAlice([&](NxDialogDriver &d) {
    d.Type(IDC_SKEY_SECRET, "0123456789");
    d.Click(IDC_SKEY_GENERATE);
  }, false, false);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "\"Install on\" value is required !");
  EXPECT_EQ(RequestCount("gen-skey-chain"), 0u);
  // The server refuses: the fields stay as they were.
  boxes.Clear();
  boxes.Answer(IDOK);
  // Makes the server answer this request with an error; %20 stands for the space in the text shown
  // to the user.
  ASSERT_EQ("ok", server->Command("rule subject=gen-skey-chain status=error code=7 errtext=no%20chain"));
  std::string password;
  // Starts as true so that the check for false fails if the step never runs.
  bool printEnabled = true;
  EditAlice([&](NxDialogDriver &d) {
    d.Type(IDC_SKEY_SECRET, "0123456789");
    // A value typed beforehand shows that a refused Generate neither clears nor replaces the
    // password.
    d.Type(IDC_SKEY_PASSWORD, "OLD");
    d.Click(IDC_SKEY_GENERATE);
    password = d.Text(IDC_SKEY_PASSWORD).GetString();
    printEnabled = d.Enabled(IDC_SKEY_PRINT_CHAIN);
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "no chain");
  EXPECT_EQ(password, "OLD");
  EXPECT_FALSE(printEnabled);
}

TEST_F(SKeyServerTest, PrintChainSavesTheWholeChainAndTheSecretIsNeverStored)
{
  ServeAndConnect();
  std::string path = reg.dir() + "/alice-chain.txt";
  EditAlice(
      [&](NxDialogDriver &d) {
        d.Type(IDC_SKEY_SECRET, "my-secret-key");
        d.Click(IDC_SKEY_GENERATE);
        // Asks the server a second time, now with all-chain true, and prints from that answer;
        // this is why two requests are expected.
        d.Click(IDC_SKEY_PRINT_CHAIN);
      },
      true, true,
      [&](NxDialogScript &script) {
        // Both dialogs open during the click on Print chain, while the sheet is still up.
        script.Expect(NX_IDD_PRINT, [](NxDialogDriver &p) { p.PrintToFile(); });
        script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &f) { f.ChooseFile(path.c_str()); });
      });
  std::vector<NxSet *> asked = Asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(BodyText(asked[1], "all-chain"), "true");
  EXPECT_EQ(BodyText(asked[1], "key"), "my-secret-key");
  for (NxSet *s : asked)
    nxset_release(s);
  std::vector<std::string> chain = nxtest::SKeyChain("alice", "my-secret-key", 5, false);
  std::string expected;
  for (int i = 5; i >= 1; --i)
    expected += "  " + std::to_string(i) + ") " + std::to_string(i) + " - " + chain[size_t(i - 1)] + "\n";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), expected);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The secret went to the server in the requests only.
  EXPECT_EQ(std::string(nxset_to_string(nullptr, 0, alice->GetSet())).find("my-secret-key"), std::string::npos);
  // OK stores the last password of the chain in the user's set; the secret itself must not be
  // there.
  EXPECT_STREQ(GetAttrString(alice->GetSet(), NxAtom("SKEY_passwd")), chain.back().c_str());
  std::vector<NxSet *> saved = Requests("set-user");
  ASSERT_EQ(saved.size(), 0u);  // saving is the caller's: Edit alone sends nothing
}

// Locally nothing is asked of a server: Generate says why it makes no chain.
TEST_F(SKeyServerTest, LocallyGenerateSaysItIsNotSupported)
{
  ASSERT_TRUE(StartLocal());
  // Set before the sheet opens, because its OK and buttons follow the user's rights.
  app->GetStore()->SetPermissions(0x7fffffff);
  std::string password;
  boxes.Answer(IDOK);
  EditAlice([&](NxDialogDriver &d) {
    d.Type(IDC_SKEY_SECRET, "0123456789");
    d.Click(IDC_SKEY_GENERATE);
    // No chain was made, so this second click must bring up no further box: only Generate's
    // message is counted below.
    d.Click(IDC_SKEY_PRINT_CHAIN);
    password = d.Text(IDC_SKEY_PASSWORD).GetString();
  });
  EXPECT_EQ(password, "");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "\"Not supported in local mode\"");
}

}  // namespace
