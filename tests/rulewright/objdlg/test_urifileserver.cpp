// The URI resource's File page against the test management server (with its
// file folder) on the bundled policy: Import and Export through the real
// transfer window, the server's refusals, and the user's Abort while the
// server answers, finishes or stays silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/nxprop.h"
#include "common/transferdlg.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwurimatch.h"
#include "objdlg/urimatchpages.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/filedlg.h"
#include "platform/qt/progressctrl.h"
#include "platform/test/uidriver.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFileUri(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
void WriteFile(const std::string &path, const std::string &data)
{
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}
std::string Lines(size_t n)
{
  std::string s;
  for (size_t i = 0; s.size() < n; ++i)
    s += "http://intranet/page" + std::to_string(i) + "\n";
  return s.substr(0, n);
}

class UriFileServerTest : public EditorServerFixture<AppFixture> {
protected:
  std::string files, local;

  void SetUp() override
  {
    EditorServerFixture<AppFixture>::SetUp();
    files = reg.dir() + "/files";
    local = reg.dir() + "/local";
    ASSERT_TRUE(fs::create_directories(files) && fs::create_directories(local));
    server = std::make_unique<nxtest::ServerProcess>(nxtest::ServerProcess::DefaultExecutable(), "", files);
    ASSERT_TRUE(server->Running());
    ASSERT_EQ("ok", server->Command("login users=" NX_SOURCE_DIR "/tests/fixtures/login/users.nxs key=" +
                                    reg.dir() + "/server.key"));
    ServePolicyAndConnect();
    ASSERT_EQ("ok", server->Command("clear-requests"));
  }
  // The bundled URI resource's set as its sheet edits it, with a match file.
  NxSet *Copy()
  {
    CNxObject *resource = app->GetStore()->GetCategory(NXCAT_RESOURCES)->Lookup("intranet-uri");
    EXPECT_NE(resource, nullptr);
    NxSet *copy = nxset_addref(nxset_copy(resource->GetSet(), -1));
    copy->Set(NxAtom("spec_select"), new NxSet(NxAtom("file")));
    return copy;
  }
  // The page in its sheet; step acts on the sheet, more scripts what it opens.
  void RunPage(NxSet *set, NxDialogScript::Step step, std::function<void(NxDialogScript &)> more)
  {
    CNxPropertySheet sheet("URI Definition", nullptr, 0, 0x40000);
    CUriResObjDlgFileTab page;
    sheet.set = set;
    page.set = set;
    sheet.AddPage(&page);
    NxDialogScript script;
    script.Expect("URI Definition", step);
    more(script);
    sheet.DoModal();
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // Runs the window's loop until the transfer is done or the window ended.
  static CTransferProgressDlg *AwaitEnd(NxDialogDriver &d)
  {
    auto *window = dynamic_cast<CTransferProgressDlg *>(d.Dialog());
    while (window && d.IsOpen() && !window->IsDone())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
    return window;
  }
  static int BarPosition(NxDialogDriver &d)
  {
    auto *bar = dynamic_cast<CProgressCtrl *>(d.Item(IDC_TRANSFER_BAR));
    return bar ? bar->GetPos() : -1;
  }
  struct Seen {
    std::string text, button;
    int bar = -1;
  };
  // The transfer window run to its end and closed as the user closes it.
  static NxDialogScript::Step CloseWhenDone(Seen *seen)
  {
    return [seen](NxDialogDriver &d) {
      AwaitEnd(d);
      if (!d.IsOpen())
        return;
      seen->text = d.Text(IDC_TRANSFER_TEXT).GetString();
      seen->button = d.Text(IDC_TRANSFER_BUTTON).GetString();
      seen->bar = BarPosition(d);
      d.Click(IDC_TRANSFER_BUTTON);
    };
  }
  static std::string Attr(NxSet *set, const char *key)
  {
    NxSet *value = set->Find(NxAtom(key));
    return value ? value->Name().Text() : "<absent>";
  }
};

TEST_F(UriFileServerTest, AnImportedFileNamesTheResourceAndExportsBackTheSameBytes)
{
  std::string data = Lines(2500), source = local + "/urls.txt", target = local + "/back.txt";
  WriteFile(source, data);
  NxSet *set = Copy();
  Seen up, down;
  RunPage(
      set,
      [&](NxDialogDriver &d) {
        d.Click(IDC_URI_IMPORT);
        EXPECT_EQ(Attr(set, "list"), "urls.txt");
        d.Click(IDC_URI_EXPORT);
        d.Click(IDOK);
      },
      [&](NxDialogScript &script) {
        script.Expect(NX_IDD_FILEOPEN, [&](NxDialogDriver &d) { d.ChooseFile(source.c_str()); });
        script.Expect(IDD_TRANSFER_PROGRESS, CloseWhenDone(&up));
        script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(target.c_str()); });
        script.Expect(IDD_TRANSFER_PROGRESS, CloseWhenDone(&down));
      });
  EXPECT_EQ(up.text, "Copy Done");
  EXPECT_EQ(up.button, "&Close");
  EXPECT_EQ(down.text, "Copy Done");
  EXPECT_EQ(ReadFileUri(files + "/intranet-uri.uri"), data);
  EXPECT_EQ(ReadFileUri(target), data);
  std::vector<NxSet *> init = Requests("send-file-init");
  ASSERT_EQ(init.size(), 1u);
  NxSet *body = init[0]->Find(NxAtom("body"));
  EXPECT_EQ(Attr(body, "file_type"), "uri-import");
  EXPECT_EQ(Attr(body->Find(NxAtom("info")), "uri_name"), "intranet-uri");
  for (NxSet *s : init)
    nxset_release(s);
  EXPECT_EQ(RequestCount("send-file-block"), 3u);
  EXPECT_EQ(RequestCount("rcv-file-block"), 3u);
  nxset_release(set);
}

TEST_F(UriFileServerTest, ARefusedImportLeavesTheResourceWithoutAFile)
{
  std::string source = local + "/urls.txt";
  WriteFile(source, Lines(100));
  struct Case {
    const char *what;
    std::string rule;
    std::string message;
    bool window;
  } cases[] = {
      {"refused at the start", "rule subject=send-file-init status=error code=5 errtext=Refused%20by%20policy",
       "Refused by policy", false},
      {"refused at the end",
       "rule subject=send-file-block notify=operation-done "
       "notifybody=(body%20:operation-ok%20(false)%20:error%20(%22Disk%20full%22))",
       "Disk full", true},
      // A block wants no answer; a refusal of it is the server's answer
      // all the same, and ends the window at once with its reason.
      {"a block refused", "rule subject=send-file-block status=error code=9 errtext=No%20room%20for%20it",
       "No room for it", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ("ok", server->Command(c.rule));
    boxes.Clear();
    boxes.Answer(IDOK);
    NxSet *set = Copy();
    bool windowShown = false;
    RunPage(
        set,
        [&](NxDialogDriver &d) {
          d.Click(IDC_URI_IMPORT);
          d.Click(IDCANCEL);
        },
        [&](NxDialogScript &script) {
          script.Expect(NX_IDD_FILEOPEN, [&](NxDialogDriver &d) { d.ChooseFile(source.c_str()); });
          if (c.window)
            script.Expect(IDD_TRANSFER_PROGRESS, [&](NxDialogDriver &d) {
              windowShown = true;
              AwaitEnd(d);  // the refusal ends it
            });
        });
    EXPECT_EQ(windowShown, c.window);
    EXPECT_NE(Attr(set, "list"), "urls.txt");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find(c.message), std::string::npos) << boxes.Shown()[0].text;
    nxset_release(set);
    ASSERT_EQ("ok", server->Command("clear-rules"));
  }
}

TEST_F(UriFileServerTest, AFailedExportLeavesTheLocalFile)
{
  std::string target = local + "/kept.txt";
  WriteFile(target, "old");
  // Nothing was imported for the resource: the server refuses. (The save
  // dialog first asks before it replaces the local file.)
  boxes.Answer(IDYES).Answer(IDOK);
  NxSet *set = Copy();
  RunPage(
      set,
      [&](NxDialogDriver &d) {
        d.Click(IDC_URI_EXPORT);
        d.Click(IDCANCEL);
      },
      [&](NxDialogScript &script) {
        script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(target.c_str()); });
      });
  EXPECT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(ReadFileUri(target), "old");

  // Imported, but the end of the export is a failure.
  WriteFile(files + "/intranet-uri.uri", "new");
  ASSERT_EQ("ok", server->Command("rule subject=rcv-file-block notify=operation-done "
                                  "notifybody=(body%20:operation-ok%20(false)%20:error%20(%22Read%20error%22))"));
  boxes.Clear();
  boxes.Answer(IDYES).Answer(IDOK);
  RunPage(
      set,
      [&](NxDialogDriver &d) {
        d.Click(IDC_URI_EXPORT);
        d.Click(IDCANCEL);
      },
      [&](NxDialogScript &script) {
        script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(target.c_str()); });
        script.Expect(IDD_TRANSFER_PROGRESS, [](NxDialogDriver &d) { AwaitEnd(d); });
      });
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text, "Read error");
  EXPECT_EQ(boxes.Shown()[1].icon(), UINT(MB_ICONERROR));
  EXPECT_EQ(ReadFileUri(target), "old");

  // A block's request refused: its reason at once, the window gone, the
  // local file as it was and the server told the transfer is over.
  ASSERT_EQ("ok", server->Command("clear-rules"));
  ASSERT_EQ("ok", server->Command("clear-requests"));
  ASSERT_EQ("ok", server->Command("rule subject=rcv-file-block status=error code=9 errtext=Not%20yours"));
  boxes.Clear();
  boxes.Answer(IDYES).Answer(IDOK);
  bool ended = false;
  RunPage(
      set,
      [&](NxDialogDriver &d) {
        d.Click(IDC_URI_EXPORT);
        d.Click(IDCANCEL);
      },
      [&](NxDialogScript &script) {
        script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(target.c_str()); });
        script.Expect(IDD_TRANSFER_PROGRESS, [&](NxDialogDriver &d) {
          AwaitEnd(d);
          ended = !d.IsOpen();
        });
      });
  EXPECT_TRUE(ended);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_NE(boxes.Shown()[1].text.find("Not yours"), std::string::npos) << boxes.Shown()[1].text;
  EXPECT_EQ(ReadFileUri(target), "old");
  server->WaitRequests(3);  // init, the refused block, the abort
  EXPECT_EQ(RequestCount("abort-file"), 1u);
  nxset_release(set);
}

// Abort tells the handler that paces the transfer; what happens depends on
// what the server sends next.
TEST_F(UriFileServerTest, AbortStopsAtTheNextBlockLetsADoneCompleteAndGivesUpOnSilence)
{
  std::string target = local + "/list.txt";
  NxSet *set = Copy();
  auto exportWith = [&](NxDialogScript::Step window) {
    boxes.Answer(IDYES);  // the save dialog's question: replace the local file
    RunPage(
        set,
        [&](NxDialogDriver &d) {
          d.Click(IDC_URI_EXPORT);
          d.Click(IDCANCEL);
        },
        [&](NxDialogScript &script) {
          script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(target.c_str()); });
          script.Expect(IDD_TRANSFER_PROGRESS, window);
        });
  };

  // A block follows the Abort: the window ends, the block is not written,
  // the bar stays and the server is told.
  WriteFile(files + "/intranet-uri.uri", Lines(3000));
  WriteFile(target, "old");
  int bar = -1;
  exportWith([&](NxDialogDriver &d) {
    d.Click(IDC_TRANSFER_BUTTON);
    bar = BarPosition(d);
    AwaitEnd(d);
    EXPECT_FALSE(d.IsOpen());
  });
  server->WaitRequests(3);  // init, the first block, the abort
  EXPECT_EQ(RequestCount("abort-file"), 1u);
  EXPECT_EQ(RequestCount("rcv-file-block"), 1u);
  EXPECT_EQ(bar, 0);
  EXPECT_EQ(ReadFileUri(target), "old");
  EXPECT_EQ(fs::directory_iterator(local)->path().filename(), "list.txt");

  // The end follows the Abort: the transfer completes.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  WriteFile(files + "/intranet-uri.uri", "short list\n");
  Seen seen;
  exportWith([&](NxDialogDriver &d) {
    d.Click(IDC_TRANSFER_BUTTON);
    CloseWhenDone(&seen)(d);
  });
  EXPECT_EQ(seen.text, "Copy Done");
  EXPECT_EQ(ReadFileUri(target), "short list\n");
  EXPECT_EQ(RequestCount("abort-file"), 0u);

  // Nothing follows: after 30 seconds the window gives up, and the transfer
  // still open is aborted so that the server hears of it.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  ASSERT_EQ("ok", server->Command("rule subject=rcv-file-block mode=none"));
  WriteFile(files + "/intranet-uri.uri", Lines(3000));
  boxes.Clear();
  exportWith([&](NxDialogDriver &d) {
    boxes.Answer(IDOK);
    d.Click(IDC_TRANSFER_BUTTON);
    server->WaitRequests(2);
    clock.Advance(30000);
    AwaitEnd(d);
  });
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text, "No response from server!");
  server->WaitRequests(3);
  EXPECT_EQ(RequestCount("abort-file"), 1u);
  EXPECT_EQ(ReadFileUri(target), "short list\n");
  nxset_release(set);
}

}  // namespace
