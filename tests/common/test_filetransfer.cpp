/*
 * Runs file transfers and set-file loads against a separate server process, then compares the
 * files on both sides and the requests the server recorded. The fixture makes two directories,
 * hands one to the server, publishes the server's port in the registry and connects a session that
 * the application hook gives out. Block transfers advance by notifications, which Driver passes on
 * while a test pumps messages. A set-file download waits inside one call instead, so those tests
 * supply the result from a server rule or from the moment the dialog shows.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/nxfiletransfer.h"
#include "common/nxsession.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "common/serveroperationdlg.h"
#include "common/serversetfile.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/core/strtable.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/window.h"
#include "pumpingmodal.h"
#include "tests/server/src/serverproc.h"
#include "tests/support/regtestdir.h"

namespace fs = std::filesystem;

namespace {

// The hook lambda captures nothing and so needs a pointer at namespace scope. It does not own the
// session; the fixture's unique_ptr does.
CNxSession *g_session = nullptr;

// Binary mode keeps carriage returns visible to the comparison. A missing file reads as an empty
// string, so absence has to be tested with fs::exists.
std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
// The temporary stream closes at the end of the statement, so the data is in the file before the
// next line runs.
void put(const std::string &path, const std::string &data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}
// 1024 is not a multiple of 26, so blocks start at different letters (the second at 'k') and a
// repeated or swapped block shows up in the comparison.
std::string pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char('a' + i % 26);
  return s;
}

// Starts at -1, so a reported total of 0 for an empty file differs from no report at all.
struct Progress : CNxTransferProgress {
  int total = -1, block = -1;
  void SetSizes(int t, int b) override { total = t, block = b; }
};

// Members are built in the order they stand: the directories have to be made before the server
// starts on one of them. Destruction runs backwards, so the server goes before the registry
// directory.
class Transfers : public ::testing::Test {
protected:
  ScopedRegistryDir reg;
  std::string serverDir = reg.dir() + "/server", localDir = reg.dir() + "/local";
  bool made = fs::create_directories(serverDir) && fs::create_directories(localDir);
  NxScopedManualClock clock;
  NxScriptedMessageBoxes boxes;
  nxtest::ServerProcess server{nxtest::ServerProcess::DefaultExecutable(), "", serverDir};
  std::unique_ptr<CNxSession> session;

  void SetUp() override {
    static const NxStringResource strings[] = {{259, "No response from server!"}};
    NxAddStringTable(strings, 1);
    NxAddServerOperationResources();
    NxSetAppHooks({nullptr, [] { return g_session; }, nullptr, nullptr});
    // A message box that no test has scripted an answer for becomes a test failure.
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    NxQtEnsureApplication();
    NxResetQueue();
    ASSERT_TRUE(made);
    ASSERT_TRUE(server.Running());
    // ConnectSocket below gets a host but no port, so the port has to be in the registry before it
    // is called.
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server.Port())));
    session = std::make_unique<CNxSession>();
    g_session = session.get();
    ASSERT_EQ(1, session->ConnectSocket("127.0.0.1", "rule-editor"));
    ASSERT_EQ("ok 1", server.Command("waitclients 1"));  // let in before the test starts
  }
  void TearDown() override {
    // TearDown runs before the members are destroyed, so the session ends while the server object
    // still exists. The global pointer is cleared next, or the hook would give out a dead session.
    session.reset();
    g_session = nullptr;
    NxResetQueue();
    NxSetAppHooks({});
  }
  // The predicate changes through handlers that run inside NxPumpMessage, so it is tested again
  // after each message, and waiting happens when none was there to take. A predicate that stays
  // false keeps this looping.
  template <class P> void pumpUntil(P pred) {
    while (!pred())
      if (!NxPumpMessage(NX_MSG_ALL)) NxWaitMessage(NX_MSG_ALL, -1);
  }
  // The recorded requests of a subject, each as its body's attribute values.
  std::vector<std::map<std::string, std::string>> bodies(const std::string &subject) {
    // Requests that do not parse or have another subject are skipped. One without a body still
    // counts, as an empty map; a repeated key keeps its last value.
    std::vector<std::map<std::string, std::string>> out;
    for (auto &r : server.Requests()) {
      NxSet *s = nxset_from_string(r.second.c_str());
      NxSet *sub = s ? s->Find(NxAtom("subject")) : nullptr;
      if (sub && subject == sub->Name().Text()) {
        std::map<std::string, std::string> m;
        NxSet *b = s->Find(NxAtom("body"));
        for (int i = 0; b && i < b->Count(); ++i) m[b->KeyAt(i).Text()] = b->ValueAt(i)->Name().Text();
        out.push_back(m);
      }
      // sub and b were found inside s, so this one release ends their use too; the map holds
      // copies of their text.
      if (s) nxset_release(s);
    }
    return out;
  }
  // Lists whatever lies beside the kept file, so an empty result means that the transfer left no
  // temporary file behind.
  std::vector<std::string> localLeftovers(const std::string &keep) {
    std::vector<std::string> out;
    for (auto &e : fs::directory_iterator(localDir))
      if (e.path().filename() != keep) out.push_back(e.path().filename());
    return out;
  }
};

// Drives a transfer as the caller's notification handlers do.
struct Driver {
  struct Cont : CNxNotifyHandler {
    Driver *d;
    Cont(CNxSession *s, Driver *d) : CNxNotifyHandler(s, "operation-cont"), d(d) {}
    void OnNotification(NxSet *n) override {
      // Counted before the comparison, so abortAt = 1 stops at the first notification and the
      // default 0 matches none.
      ++d->continues;
      if (d->abortAt == d->continues) {
        d->transfer->Abort();
        // After an abort the test does not wait for an operation-done, so the end is marked here.
        d->ended = true;
      } else {
        d->transfer->OnContinue(n);
      }
    }
  };
  struct Done : CNxNotifyHandler {
    Driver *d;
    Done(CNxSession *s, Driver *d) : CNxNotifyHandler(s, "operation-done"), d(d) {}
    void OnNotification(NxSet *n) override {
      d->transfer->OnDone(n);
      d->ended = true;
    }
  };
  CNxFileTransfer *transfer;
  int continues = 0, abortAt = 0;
  bool ended = false;
  Cont cont;
  Done done;
  // The handlers keep this Driver's address, so it must stay where it was built. The tests declare
  // it after the transfer, which therefore outlives it.
  Driver(CNxSession *s, CNxFileTransfer *t) : transfer(t), cont(s, this), done(s, this) {}
};

TEST_F(Transfers, SendingGoesInBlocksOf1024EndedByAShortOne) {
  // The last block is recognised by being short, so a size that divides evenly needs an empty one
  // to end it: 1024 goes as 1024 and 0, while 3000 is 1024 + 1024 + 952.
  struct Case {
    size_t size;
    std::vector<std::pair<std::string, size_t>> blocks;  // last_block, length
  } cases[] = {
      {0, {{"yes", 0}}},
      {1024, {{"no", 1024}, {"yes", 0}}},
      {3000, {{"no", 1024}, {"no", 1024}, {"yes", 952}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    // The server keeps recording across cases; without this, bodies would also return the blocks
    // of the previous size.
    ASSERT_EQ("ok", server.Command("clear-requests"));
    std::string name = "up" + std::to_string(c.size), local = localDir + "/" + name, data = pattern(c.size);
    put(local, data);
    Progress progress;
    CNxFileTransfer t(name.c_str(), local.c_str(), CNxFileTransfer::SEND, &progress, nullptr);
    // Built before Start, so the handlers are in place when the first notification is dispatched.
    Driver d(session.get(), &t);
    ASSERT_EQ(1, t.Start());
    EXPECT_EQ(int(c.size), progress.total);
    EXPECT_EQ(1024, progress.block);
    pumpUntil([&] { return d.ended; });
    EXPECT_FALSE(t.IsOpen());
    EXPECT_EQ(data, slurp(serverDir + "/" + name));
    auto blocks = bodies("send-file-block");
    ASSERT_EQ(c.blocks.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(c.blocks[i].first, blocks[i]["last_block"]) << i;
      EXPECT_EQ(c.blocks[i].second, blocks[i]["the_block"].size()) << i;
    }
    EXPECT_EQ(name, bodies("send-file-init").at(0)["file_type"]);
  }
}

TEST_F(Transfers, ReceivingReplacesTheFileOnlyWhenDone) {
  std::string data = pattern(1500), local = localDir + "/list.txt";
  put(serverDir + "/list", data);
  put(local, "old");
  Progress progress;
  CNxFileTransfer t("list", local.c_str(), CNxFileTransfer::RECEIVE, &progress, nullptr);
  Driver d(session.get(), &t);
  ASSERT_EQ(1, t.Start());
  EXPECT_EQ(1500, progress.total);
  EXPECT_EQ("old", slurp(local));  // nothing replaced while it runs
  pumpUntil([&] { return d.ended; });
  EXPECT_EQ(data, slurp(local));
  // 1500 bytes are 1024 + 476: one request goes out before any notification, the single continue
  // brings the second, and the done ends it.
  EXPECT_EQ(1, d.continues);
  EXPECT_EQ(2u, bodies("rcv-file-block").size());
  EXPECT_TRUE(localLeftovers("list.txt").empty());
}

// A received or downloaded file takes its target's place with the target's
// mode; a new target is the owner's alone.
TEST_F(Transfers, ReplacedFilesKeepTheirModeAndNewOnesAreTheOwners) {
  // The mask drops the file type bits and keeps the permissions. A missing file gives -1, which no
  // case expects afterwards.
  auto modeOf = [](const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  put(serverDir + "/list", "abc");
  put(serverDir + "/ca.ini", "a\nb\n");
  struct Case {
    const char *name;
    int before;  // -1: no target yet
    int after;
  } cases[] = {{"shared.txt", 0644, 0644}, {"group.txt", 0640, 0640}, {"new.txt", -1, 0600}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string received = localDir + "/r-" + c.name, downloaded = localDir + "/d-" + c.name;
    // The mode is set after writing, because the one a new file gets depends on the umask.
    if (c.before >= 0) {
      put(received, "old");
      put(downloaded, "old");
      ASSERT_EQ(0, chmod(received.c_str(), mode_t(c.before)));
      ASSERT_EQ(0, chmod(downloaded.c_str(), mode_t(c.before)));
    }
    Progress progress;
    CNxFileTransfer t("list", received.c_str(), CNxFileTransfer::RECEIVE, &progress, nullptr);
    Driver d(session.get(), &t);
    ASSERT_EQ(1, t.Start());
    pumpUntil([&] { return d.ended; });
    EXPECT_EQ("abc", slurp(received));
    EXPECT_EQ(c.after, modeOf(received));

    CString local(downloaded.c_str()), name("ca.ini");
    CServerSetFile file(&local, &name);
    PumpingModal modal;
    EXPECT_EQ(1, file.Download(0));
    // Line feeds separate the lines rather than end them, so the last one of the server's file is
    // not there.
    EXPECT_EQ("a\nb", slurp(downloaded));
    EXPECT_EQ(c.after, modeOf(downloaded));
  }
}

TEST_F(Transfers, AnAbortedReceiveKeepsTheOldFile) {
  std::string local = localDir + "/list.txt";
  put(serverDir + "/list", pattern(3000));
  put(local, "old");
  CNxFileTransfer t("list", local.c_str(), CNxFileTransfer::RECEIVE, nullptr, nullptr);
  Driver d(session.get(), &t);
  d.abortAt = 1;
  ASSERT_EQ(1, t.Start());
  pumpUntil([&] { return d.ended; });
  // Pumping stops as soon as Abort has returned, when the server may not have read the request
  // yet; looking at its record without waiting would be a race.
  server.WaitRequests(3);  // init, the first block request, the abort
  EXPECT_EQ(1u, bodies("abort-file").size());
  EXPECT_EQ("old", slurp(local));
  EXPECT_TRUE(localLeftovers("list.txt").empty());
}

TEST_F(Transfers, AFailedInitClosesTheFileAndShowsTheServersText) {
  std::string local = localDir + "/list.txt";
  put(local, "old");
  // The SEND case uses the existing list.txt as its source, so its failure comes from the name and
  // not from the local file.
  struct Case {
    int direction;
    const char *type;
    const char *text;
  } cases[] = {{CNxFileTransfer::RECEIVE, "../etc", "Bad file name"},
               {CNxFileTransfer::RECEIVE, "a/b", "Bad file name"},
               {CNxFileTransfer::RECEIVE, "missing", "Can't open the file"},
               {CNxFileTransfer::SEND, "..", "Bad file name"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    // Boxes pile up over the cases, so they are cleared to make Shown()[0] this case's own. The
    // answer has to be ready before Start, which shows the box itself.
    boxes.Clear();
    boxes.Answer(IDOK);
    CNxFileTransfer t(c.type, local.c_str(), c.direction, nullptr, nullptr);
    EXPECT_EQ(0, t.Start());
    EXPECT_FALSE(t.IsOpen());
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ(c.text, boxes.Shown()[0].text);
    EXPECT_EQ("old", slurp(local));
    EXPECT_TRUE(localLeftovers("list.txt").empty());
  }
  // Seen from the server's directory, ../etc would be this path.
  EXPECT_FALSE(fs::exists(reg.dir() + "/etc"));
}

TEST_F(Transfers, AFileHoldingANulByteIsRefusedBeforeAnythingIsSent) {
  std::string local = localDir + "/bin";
  // The length is given because the literal would otherwise end at its NUL and leave just "ab".
  put(local, std::string("ab\0cd", 5));
  boxes.Answer(IDOK);
  CNxFileTransfer t("bin", local.c_str(), CNxFileTransfer::SEND, nullptr, nullptr);
  EXPECT_EQ(0, t.Start());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ(UINT(MB_ICONWARNING), boxes.Shown()[0].icon());
  EXPECT_TRUE(server.Requests().empty());
  // A missing local file: string 115, nothing sent either.
  boxes.Answer(IDOK);
  CNxFileTransfer m("x", (localDir + "/none").c_str(), CNxFileTransfer::SEND, nullptr, nullptr);
  EXPECT_EQ(0, m.Start());
  // Index 1, as the box from the first half of the test is still in the list.
  EXPECT_EQ("Can't open the source file", boxes.Shown().at(1).text);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(Transfers, UploadSendsTheLinesAndTellsWhetherTheServerTookThem) {
  CString local((localDir + "/up.txt").c_str()), name("conf.ini");
  CServerSetFile file(&local, &name);
  put(local.GetString(), "");
  EXPECT_EQ(0, file.Upload(0));  // nothing to send
  EXPECT_TRUE(server.Requests().empty());
  put(local.GetString(), "a=1\r\nb c\n");
  EXPECT_EQ(1, file.Upload(0));
  // The carriage return is gone: the file is sent as lines, and the server writes them with plain
  // line feeds.
  EXPECT_EQ("a=1\nb c\n", slurp(serverDir + "/conf.ini"));
  auto sent = bodies("store-set-in-file");
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("conf.ini", sent[0]["file_name"]);
  EXPECT_EQ("false", sent[0]["save_in_set_format"]);
  // From here the server answers this request with an error, whose text has to reach the user
  // while Upload returns 0.
  ASSERT_TRUE(server.Rule("subject=store-set-in-file status=error code=5 errtext=Refused"));
  boxes.Answer(IDOK);
  EXPECT_EQ(0, file.Upload(1));
  EXPECT_EQ("Refused", boxes.Shown().at(0).text);
}

TEST_F(Transfers, DownloadWritesTheElementsSeparatedByLineFeeds) {
  CString local((localDir + "/view.ini").c_str()), name("ca.ini");
  CServerSetFile file(&local, &name);
  put(serverDir + "/ca.ini", "a\nb\n");
  PumpingModal modal;
  EXPECT_EQ(1, file.Download(0));
  EXPECT_EQ("a\nb", slurp(local.GetString()));
  // None or one: the result may arrive before the dialog would open or while it is up, and both
  // are correct.
  EXPECT_LE(int(modal.shown.size()), 1);
  EXPECT_TRUE(localLeftovers("view.ini").empty());
}

TEST_F(Transfers, DownloadWaitsInTheDialogForTheResult) {
  CString local((localDir + "/view.ini").c_str()), name("ca.ini");
  CServerSetFile file(&local, &name);
  put(local.GetString(), "old");
  // The rule names no notification, so the result comes from the Notify in onShow, when the dialog
  // is already open.
  ASSERT_TRUE(server.Rule("subject=load-set-from-file"));
  PumpingModal modal;
  std::string text;
  modal.onShow = [&](CWnd *) {
    ASSERT_TRUE(server.Notify("subject=operation-done body=(body :operation-ok (true) :result (r : (x) : (\"y z\")))"));
  };
  EXPECT_EQ(1, file.Download(1));
  EXPECT_EQ(1, int(modal.shown.size()));
  // The quoted element keeps its space and stays one line.
  EXPECT_EQ("x\ny z", slurp(local.GetString()));
  EXPECT_EQ("true", bodies("load-set-from-file").at(0)["read_from_set_format"]);
}

TEST_F(Transfers, ADownloadWithoutLinesOrWithAFailureLeavesTheFile) {
  CString local((localDir + "/view.ini").c_str()), name("ca.ini");
  CServerSetFile file(&local, &name);
  put(local.GetString(), "old");
  // Success without any elements, a True that does not match the exact word true, and a plain
  // failure: none of them may touch the file.
  struct Case {
    const char *notifyBody;
  } cases[] = {{"(body :operation-ok (true) :result (r))"}, {"(body :operation-ok (True) :result (r : (x)))"},
               {"(body :operation-ok (false) :error (no such file))"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.notifyBody);
    ASSERT_TRUE(server.Rule("subject=load-set-from-file"));
    PumpingModal modal;
    modal.onShow = [&](CWnd *) {
      ASSERT_TRUE(server.Notify(std::string("subject=operation-done body=") + c.notifyBody));
    };
    // No answer is scripted in this test, so a message box would be reported through onUnscripted.
    EXPECT_EQ(0, file.Download(0));
    EXPECT_EQ("old", slurp(local.GetString()));
  }
  // Aborted by the server.
  ASSERT_TRUE(server.Rule("subject=load-set-from-file"));
  PumpingModal modal;
  // This notification has no body; it has to end the dialog all the same.
  modal.onShow = [&](CWnd *) { ASSERT_TRUE(server.Notify("subject=operation-aborted")); };
  EXPECT_EQ(0, file.Download(0));
  EXPECT_EQ("old", slurp(local.GetString()));
  EXPECT_TRUE(localLeftovers("view.ini").empty());
}

TEST_F(Transfers, AResultBeforeTheReplyEndsTheDialogBeforeItShows) {
  CString local((localDir + "/view.ini").c_str()), name("ca.ini");
  CServerSetFile file(&local, &name);
  // Spaces separate the fields of a rule, so those inside the body are written as %20. The result
  // is already there when the request returns, and no dialog opens.
  ASSERT_TRUE(server.Rule("subject=load-set-from-file notify=operation-done "
                          "notifybody=(body%20:operation-ok%20(true)%20:result%20(r%20:%20(a)%20:%20(b)))"));
  PumpingModal modal;
  EXPECT_EQ(1, file.Download(0));
  EXPECT_EQ(0, int(modal.shown.size()));
  EXPECT_EQ("a\nb", slurp(local.GetString()));
}

TEST_F(Transfers, AFailedSendGivesZeroWithoutADialog) {
  CString local((localDir + "/view.ini").c_str()), name("../ca.ini");
  CServerSetFile file(&local, &name);
  PumpingModal modal;
  boxes.Answer(IDOK);
  EXPECT_EQ(0, file.Download(0));  // the server refuses the name
  EXPECT_EQ(0, int(modal.shown.size()));
  EXPECT_EQ("Bad file name", boxes.Shown().at(0).text);
  // There was no file before, and a refused request must not create an empty one.
  EXPECT_FALSE(fs::exists(local.GetString()));
}

}  // namespace

namespace {

// The server's end can be a refusal: the transfer does not complete, shows
// the server's text and keeps the old file.
TEST_F(Transfers, ADoneThatIsNotOkFailsAndKeepsTheOldFile) {
  std::string local = localDir + "/list.txt";
  put(serverDir + "/list", "new");
  put(local, "old");
  ASSERT_EQ("ok", server.Command("rule subject=rcv-file-block notify=operation-done "
                                 "notifybody=(body%20:operation-ok%20(false)%20:error%20(%22No%20such%20file%22))"));
  CNxFileTransfer t("list", local.c_str(), CNxFileTransfer::RECEIVE, nullptr, nullptr);
  int completed = -1;
  // Driver drops what OnDone returns, so this test has its own handler to keep it; -1 stands for
  // not called yet, as 0 is the result it looks for.
  struct Done : CNxNotifyHandler {
    CNxFileTransfer *t;
    int *completed;
    Done(CNxSession *s, CNxFileTransfer *t, int *c) : CNxNotifyHandler(s, "operation-done"), t(t), completed(c) {}
    void OnNotification(NxSet *n) override { *completed = t->OnDone(n); }
  } done(session.get(), &t, &completed);
  // OnDone shows the box while messages are pumped, so the answer is scripted before that.
  boxes.Answer(IDOK);
  ASSERT_EQ(1, t.Start());
  pumpUntil([&] { return completed >= 0; });
  EXPECT_EQ(0, completed);
  EXPECT_FALSE(t.IsOpen());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("No such file", boxes.Shown()[0].text);
  EXPECT_EQ("old", slurp(local));
  EXPECT_TRUE(localLeftovers("list.txt").empty());
}

}  // namespace
