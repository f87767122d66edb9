// The export of the log into a text file, and the dialogs that open and
// save the server's log files.
#include "auditrafixture.h"
#include "standingquestion.h"

#include <fstream>
#include <set>

#include "auditra/columnlayout.h"
#include "auditra/logfiledlg.h"
#include "auditra/res/auditrares.h"
#include "common/serveroperationdlg.h"
#include "common/nxsession.h"
#include "nxu/safefile.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/filedlg.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "tests/support/filetext.h"
#include "tests/support/fulldisk.h"
#include "tests/support/unwritablefolder.h"

namespace {

class LogFilesTest : public AuditraFixture {
protected:
  void SetUp() override
  {
    AuditraFixture::SetUp();
    ASSERT_EQ("ok", server.Command("log nx.log=45"));
    ASSERT_TRUE(StartAlice());
    Settle();
  }
  // The bodies of the requests of subject, in order.
  std::vector<std::string> BodiesOf(const std::string &subject)
  {
    std::vector<std::string> out;
    for (auto &r : server.Requests()) {
      NxSet *s = nxset_from_string(r.second.c_str());
      if (!s)
        continue;
      nxset_addref(s);
      if (subject == nxobj_get(s, "subject")) {
        NxSet *b = s->Find(NxAtom("body"));
        const char *t = b ? nxset_to_string(nullptr, 0, b) : "";
        out.push_back(t ? t : "");
      }
      nxset_release(s);
    }
    return out;
  }
  // The position of field's column among the shown columns (its place in an export line).
  int ShownPlace(const char *field)
  {
    CAuditraColumnLayout *layout = View()->Layout();
    int index = layout->FindColumn(field);
    int place = 0;
    for (int i = 0; i < index; ++i)
      place += layout->IsColumnShown(i) ? 1 : 0;
    return layout->IsColumnShown(index) ? place : -1;
  }
  // The quoted cells of an export line.
  static std::vector<std::string> Cells(const std::string &line)
  {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < line.size()) {
      EXPECT_EQ('"', line[pos]) << line;
      size_t end = line.find("\"  ", pos + 1);
      if (line[pos] != '"' || end == std::string::npos)
        break;
      out.push_back(line.substr(pos + 1, end - pos - 1));
      pos = end + 3;
    }
    return out;
  }
  static std::vector<std::string> Lines(const std::string &path)
  {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      out.push_back(line);
    }
    return out;
  }
  // Runs Export into path; the progress texts seen while it ran.
  std::vector<std::string> Export(const std::string &path)
  {
    std::vector<std::string> texts;
    NxDialogScript script;
    script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(path.c_str()); })
        .Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
          EXPECT_EQ("&Abort", std::string(d.Text(IDC_OPERATION_BUTTON).GetString()));
          for (int guard = 0; !d.Dialog()->IsEnded(); ++guard) {
            std::string t = d.Text(IDC_OPERATION_TEXT).GetString();
            if (texts.empty() || texts.back() != t)
              texts.push_back(t);
            ASSERT_LT(guard, 200000) << "the export never ended";
            if (!NxPumpMessage(NX_MSG_ALL))
              NxWaitMessage(NX_MSG_ALL, NxNowMs() + 50);
          }
        });
    NxFrameDriver frame(Frame());
    EXPECT_TRUE(frame.Command(ID_EXPORT));
    return texts;
  }
  static std::string ExportShape(const std::string &val)
  {
    return "goto(By-Records," + val +
           ") number_of_records=20 send_the_goto_record=true reply_per_record=false order_of_records=forward";
  }
};

// Record i of the generated log is stamped three seconds after record i-1, from 09:00:00.
std::string TimeOf(int i)
{
  int s = 9 * 3600 + 3 * i;
  char buf[16];
  snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

TEST_F(LogFilesTest, ExportWritesEveryRecordInChunksOfTwenty)
{
  std::string path = work + "/export.txt";
  std::vector<std::string> texts = Export(path);

  std::vector<std::string> bodies = BodiesOf("auditra-export");
  ASSERT_EQ(3u, bodies.size());
  EXPECT_EQ(ExportShape("0"), Shape(bodies[0]));
  EXPECT_EQ(ExportShape("20"), Shape(bodies[1]));
  EXPECT_EQ(ExportShape("40"), Shape(bodies[2]));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Export: Record 20 ..."), texts.end());
  EXPECT_EQ(0u, boxes.Shown().size());

  std::vector<std::string> lines = Lines(path);
  ASSERT_EQ(45u, lines.size());
  // Every line ends in CR LF, for the tools that read exports.
  std::ifstream raw(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
  size_t crlf = 0, lf = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n') {
      ++lf;
      crlf += i > 0 && bytes[i - 1] == '\r';
    }
  EXPECT_EQ(lf, 45u);
  EXPECT_EQ(crlf, 45u);
  int num = ShownPlace("num"), time = ShownPlace("time");
  ASSERT_GE(num, 0);
  ASSERT_GE(time, 0);
  size_t shown = Cells(lines[0]).size();
  EXPECT_GT(shown, size_t(std::max(num, time)));
  for (int i = 0; i < 45; ++i) {
    std::vector<std::string> cells = Cells(lines[size_t(i)]);
    ASSERT_EQ(shown, cells.size()) << lines[size_t(i)];
    EXPECT_EQ(std::to_string(i), cells[size_t(num)]);
    EXPECT_EQ(TimeOf(i), cells[size_t(time)]);
  }
}

TEST_F(LogFilesTest, ExportCutShortByTheServerWarnsAndKeepsTheLinesWritten)
{
  ASSERT_EQ("ok", server.Command("logfault exporterror=disk%20full exportok=1"));
  std::string path = work + "/cut.txt";
  boxes.Answer(IDOK);
  Export(path);

  EXPECT_EQ(2u, BodiesOf("auditra-export").size());
  ASSERT_EQ(1u, boxes.Shown().size());
  const auto &box = boxes.Shown()[0];
  EXPECT_NE(std::string::npos, box.text.find("incomplete")) << box.text;
  EXPECT_NE(std::string::npos, box.text.find("disk full")) << box.text;
  EXPECT_EQ(UINT(MB_ICONWARNING), box.icon());
  std::vector<std::string> lines = Lines(path);
  ASSERT_EQ(20u, lines.size());
  EXPECT_EQ("19", Cells(lines[19])[size_t(ShownPlace("num"))]);
}

// File > Export against a server that answers nothing: after the send
// time-out the person is asked "Slow response from server. Abort?". No
// waits on without asking again for the chunk (Abort still ends it); Yes
// ends the export as Abort does.
TEST_F(LogFilesTest, ExportAgainstASilentServerAsksAboutTheSlowResponse)
{
  ASSERT_EQ("ok", server.Command("logfault mode=none"));
  const char *const kSlow = "Slow response from server. Abort?";
  auto exportAnswering = [&](int answer, const std::string &path) {
    NxDialogScript script;
    script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(path.c_str()); })
        .Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
          NxUiDriver::Settle();
          const size_t already = boxes.Shown().size();
          clock.Advance(120000 - 1);
          NxUiDriver::Settle();
          EXPECT_EQ(already, boxes.Shown().size()) << "asked before the time-out";
          const size_t before = boxes.Shown().size();
          boxes.Answer(answer);
          clock.Advance(1);
          bool asked = NxUiDriver::SettleUntil([&] { return boxes.Shown().size() > before; });
          EXPECT_TRUE(asked) << "nobody was asked";
          if (asked)
            EXPECT_EQ(kSlow, boxes.Shown().back().text);
          if (answer == IDNO) {
            clock.Advance(3 * 120000);
            NxUiDriver::Settle();
            EXPECT_EQ(before + 1, boxes.Shown().size()) << "asked again for the same chunk";
            EXPECT_FALSE(d.Dialog()->IsEnded());
            d.Click(IDC_OPERATION_BUTTON);
          } else {
            NxUiDriver::Settle();
          }
          EXPECT_TRUE(d.Dialog()->IsEnded()) << "the export still waits";
          if (!d.Dialog()->IsEnded())
            d.Click(IDC_OPERATION_BUTTON);
        });
    NxUiDriver ui(Frame());
    EXPECT_TRUE(ui.PickMenu(ID_EXPORT));
    EXPECT_EQ(0u, script.Remaining());
  };
  exportAnswering(IDNO, work + "/no.txt");
  ASSERT_EQ(1u, boxes.Shown().size());
  exportAnswering(IDYES, work + "/yes.txt");
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ(kSlow, boxes.Shown()[1].text);
  EXPECT_EQ(2u, BodiesOf("auditra-export").size());
  EXPECT_TRUE(MainWindowOpen());
}

TEST_F(LogFilesTest, ExportIntoAPathThatCannotBeWrittenSaysSoAndAsksNoMore)
{
  // A directory cannot be opened as a file, not even by root.
  std::string path = work + "/folder.txt";
  std::filesystem::create_directory(path);
  boxes.Answer(IDYES).Answer(IDOK);  // replace it?  then the failure
  Export(path);

  EXPECT_EQ(1u, BodiesOf("auditra-export").size());
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ("Unable to open file: " + path + "\n" + nxfile_reason(NXFILE_NOT_REGULAR), boxes.Shown()[1].text);
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

// An export over a file the person may write, in a folder that takes no
// new file: the file is replaced through a new one beside it, so the export
// fails, and the box says that the folder is why (not that the file cannot
// be written); the file stays as it was.
TEST_F(LogFilesTest, AnExportOverAFileInAFolderThatCannotBeWrittenSaysTheFolderIsWhy)
{
  const std::string folder = work + "/kept", path = folder + "/old.txt";
  std::filesystem::create_directory(folder);
  std::ofstream(path) << "old\n";
  const ScopedUnwritableFolder unwritable(folder);
  if (!unwritable.Set())
    GTEST_SKIP() << "this system makes no folder refuse a new file";
  boxes.Answer(IDYES).Answer(IDOK);  // replace it?  then the failure
  Export(path);
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ("Unable to replace file: " + path + "\n" + nxfile_reason(NXFILE_FOLDER_NOT_WRITABLE), boxes.Shown()[1].text);
  EXPECT_EQ((std::vector<std::string>{"old"}), Lines(path));
}

// A disk that takes no more (here a file-size limit, which fails each
// write as a full disk does): the box names the file and the system's reason.
TEST_F(LogFilesTest, AnExportOntoAFullDiskSaysWhy)
{
  const std::string path = work + "/full.txt";
  {
    const ScopedFullDisk full;
    ASSERT_TRUE(full.Set());
    boxes.Answer(IDOK);
    Export(path);
  }
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Unable to write file: " + path + "\n" + nxfile_reason(EFBIG), boxes.Shown()[0].text);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// An export onto a symbolic link writes through it: the link stays, and
// the file it names gets the records.
TEST_F(LogFilesTest, AnExportOntoASymbolicLinkWritesTheFileItNames)
{
  const std::string target = work + "/target.txt", link = work + "/link.txt";
  std::ofstream(target) << "old\n";
  std::filesystem::create_symlink("target.txt", link);
  boxes.Answer(IDYES);  // replace it?
  Export(link);
  EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link was replaced by a plain file";
  EXPECT_EQ(45u, Lines(target).size());
  EXPECT_EQ(45u, Lines(link).size());
}

// The connection closes while "Slow response from server. Abort?" stands
// over the export: the question goes before "Server is disconnected !" is
// shown, not left behind the main window beside it.
TEST_F(LogFilesTest, TheCloseTakesTheExportsSlowResponseQuestionBack)
{
  struct Screen : StandingQuestionBoxes {
    using StandingQuestionBoxes::StandingQuestionBoxes;
    size_t saidWhenTakenBack = 0;
    void CloseBoxesFrom(size_t depth) override
    {
      if (!saidWhenTakenBack)
        saidWhenTakenBack = said.size();
      StandingQuestionBoxes::CloseBoxesFrom(depth);
    }
  };
  const std::string path = work + "/closed.txt";
  ASSERT_EQ("ok", server.Command("holdall on"));
  const size_t recorded = server.Requests().size();
  std::vector<std::string> said;
  size_t saidWhenTakenBack = 0;
  NxDialogScript script;
  script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(path.c_str()); })
      .Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
        server.WaitRequests(recorded + 1);
        {
          Screen screen([&] { ASSERT_EQ("ok", server.Command("close")); });
          clock.Advance(View()->GetSendTimeout());
          NxUiDriver::SettleUntil([&] { return screen.said.size() >= 2; });
          said = screen.said;
          saidWhenTakenBack = screen.saidWhenTakenBack;
        }
        NxUiDriver::Settle();
        if (!d.Dialog()->IsEnded())
          d.Click(IDC_OPERATION_BUTTON);
      });
  NxUiDriver ui(Frame());
  EXPECT_TRUE(ui.PickMenu(ID_EXPORT));
  ASSERT_EQ("ok", server.Command("holdall off"));
  ASSERT_EQ(2u, said.size());
  EXPECT_EQ("Slow response from server. Abort?", said[0]);
  EXPECT_EQ("Server is disconnected !", said[1]);
  EXPECT_EQ(1u, saidWhenTakenBack) << "the question stood beside the close's box";
  EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return !MainWindowOpen(); }));
  EXPECT_FALSE(std::filesystem::exists(path));
  EndViewer();
}

// The connection closes while a file dialog of the viewer's stands
// (Export's, Save Selection As's, Open Selection's): the dialog goes before
// "Server is disconnected !" is shown, and nothing is exported, saved or
// opened.
TEST_F(LogFilesTest, TheCloseEndsTheFileDialogsOfTheViewer)
{
  const std::string path = work + "/mine.nx";
  std::ofstream(path) << "the person's own\n";
  const struct {
    const char *name;
    UINT command, dialog;
  } commands[] = {{"Export", ID_EXPORT, NX_IDD_FILESAVE},
                  {"Save Selection As", ID_SELECTION_SAVE_AS, NX_IDD_FILESAVE},
                  {"Open Selection", ID_SELECTION_OPEN, NX_IDD_FILEOPEN}};
  for (const auto &command : commands) {
    SCOPED_TRACE(command.name);
    if (!MainWindowOpen()) {
      EndViewer();
      ASSERT_TRUE(StartAlice());
      Settle();
    }
    struct Screen : NxMessageBoxService {
      NxMessageBoxService *prev = NxGetMessageBoxService();
      CFileDialog *dialog = nullptr;
      std::vector<std::string> said;
      bool dialogUpAtABox = false;
      Screen() { NxSetMessageBoxService(this); }
      ~Screen() override { NxSetMessageBoxService(prev); }
      int Show(const char *text, const char *, UINT type) override
      {
        said.push_back(text ? text : "");
        dialogUpAtABox |= dialog && dialog->NxIsShowing();
        return NxDefaultButton(type);
      }
    } screen;
    NxDialogScript script;
    script.Expect(command.dialog, [&](NxDialogDriver &d) {
      screen.dialog = dynamic_cast<CFileDialog *>(d.Dialog());
      ASSERT_EQ("ok", server.Command("close"));
      EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return !screen.said.empty(); }));
      // A person who still sees the dialog picks a file in it.
      if (screen.dialog && screen.dialog->NxIsShowing())
        d.ChooseFile(path.c_str());
    });
    NxUiDriver ui(Frame());
    EXPECT_TRUE(ui.PickMenu(command.command));
    EXPECT_EQ(0u, script.Remaining());
    EXPECT_FALSE(screen.dialogUpAtABox) << "the file dialog stood beside the close's box";
    EXPECT_EQ(std::vector<std::string>{"Server is disconnected !"}, screen.said);
    EXPECT_TRUE(BodiesOf("auditra-export").empty());
    EXPECT_EQ("the person's own\n", nxtest::FileText(path)) << "the file picked after the close was written";
    EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return !MainWindowOpen(); }));
  }
  EndViewer();
}

}  // namespace

namespace {

class LogFileDialogTest : public LogFilesTest {
protected:
  void SetUp() override
  {
    AuditraFixture::SetUp();
    ASSERT_EQ("ok", server.Command("log old.log=5"));
    ASSERT_EQ("ok", server.Command("log acct.alog=7"));
    ASSERT_TRUE(StartAlice());
    Settle();
  }
  // The file events sent ("user_event parameter_type=name"), in order.
  std::vector<std::string> FileEvents()
  {
    std::vector<std::string> out;
    for (const std::string &text : MoveBodies()) {
      NxSet *b = nxset_from_string(text.c_str());
      if (!b)
        continue;
      nxset_addref(b);
      std::string type = nxobj_get(b, "parameter_type");
      if (type.rfind("file_records", 0) == 0) {
        NxSet *p = b->Find(NxAtom(type.c_str()));
        out.push_back(std::string(nxobj_get(b, "user_event")) + " " + type + "=" + (p ? p->Name().Text() : ""));
      }
      nxset_release(b);
    }
    return out;
  }
  static std::vector<std::string> ComboItems(NxDialogDriver &d)
  {
    auto *combo = static_cast<CComboBox *>(d.Item(CLogFileDlg::IDC_FILE_COMBO));
    std::vector<std::string> out;
    for (int i = 0; combo && i < combo->GetCount(); ++i) {
      CString t;
      combo->GetLBText(i, t);
      out.push_back(t.GetString());
    }
    return out;
  }
  void SaveAs(NxDialogScript::Step step)
  {
    NxDialogScript script;
    script.Expect(CLogFileDlg::IDD_SAVE, std::move(step));
    NxFrameDriver frame(Frame());
    EXPECT_TRUE(frame.Command(ID_LOGFILE_SAVE_AS));
    Settle();
  }
};

TEST_F(LogFileDialogTest, SaveListOffersEveryFileButTheActiveOne)
{
  ASSERT_EQ("nx.log", std::string(View()->GetActiveLogFile().GetString()));
  SaveAs([&](NxDialogDriver &d) {
    CString caption;
    d.Window()->GetWindowText(caption);
    EXPECT_EQ("Save Log File", std::string(caption.GetString()));
    EXPECT_EQ("&Save", std::string(d.Text(IDOK).GetString()));
    EXPECT_EQ((std::vector<std::string>{"old.log", "acct.alog"}), ComboItems(d));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(1u, BodiesOf("get-auditra-records-files-list").size());
  EXPECT_TRUE(FileEvents().empty());
}

TEST_F(LogFileDialogTest, ATypedNameIsSentAsTypedAndAskedAboutOnlyWhenItsLogExists)
{
  // No archive.log yet: saved without a question.
  SaveAs([](NxDialogDriver &d) {
    d.Type(CLogFileDlg::IDC_FILE_COMBO, "archive");
    d.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ((std::vector<std::string>{"setup_without_get_records file_records_save=archive"}), FileEvents());

  // Now the server lists archive.log: No keeps the dialog, Yes saves again.
  boxes.Answer(IDNO).Answer(IDYES);
  SaveAs([](NxDialogDriver &d) {
    d.Type(CLogFileDlg::IDC_FILE_COMBO, "archive");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ("Do you want to replace the existing archive.log ?", boxes.Shown()[0].text);
  EXPECT_EQ(UINT(MB_YESNOCANCEL), boxes.Shown()[0].buttons());
  EXPECT_EQ(UINT(MB_DEFBUTTON2), boxes.Shown()[0].type & MB_DEFMASK);
  EXPECT_EQ(2u, FileEvents().size());
}

// Ctrl+S with the server's account and active-connections logs listed: the
// dialog proposes no name (not even the log shown, in Account mode), Enter
// on the empty field sends nothing, an
// existing log picked from the list (named with its own extension) is only
// replaced after Yes, and the active-connections log is refused.
TEST_F(LogFileDialogTest, SaveAsProposesNoLogAndAsksBeforeReplacingAnyListedOne)
{
  ASSERT_EQ("ok", server.Command("log nx.alog=20"));
  ASSERT_EQ("ok", server.Command("log nx.vlog=20"));
  NxUiDriver person(Frame());
  auto saveAs = [&](NxDialogScript::Step step) {
    NxDialogScript script;
    script.Expect(CLogFileDlg::IDD_SAVE, std::move(step));
    person.Key('S', MK_CONTROL);
    Settle();
    EXPECT_EQ(0u, script.Remaining());
  };
  saveAs([&](NxDialogDriver &d) {
    std::vector<std::string> listed = ComboItems(d);
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "nx.alog"));
    EXPECT_EQ("", std::string(d.Text(CLogFileDlg::IDC_FILE_COMBO)));
    EXPECT_EQ(-1, d.CurSel(CLogFileDlg::IDC_FILE_COMBO));
    NxUiDriver(d.Window()).Key(VK_RETURN);
    EXPECT_FALSE(d.IsOpen());
  });
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(FileEvents().empty());

  boxes.Answer(IDNO).Answer(IDOK).Answer(IDYES);
  saveAs([&](NxDialogDriver &d) {
    NxUiDriver dialog(d.Window());
    ASSERT_TRUE(dialog.PickComboItem(CLogFileDlg::IDC_FILE_COMBO, "nx.alog"));
    dialog.Click(IDOK);
    EXPECT_TRUE(d.IsOpen()) << "No keeps the account log";
    d.Type(CLogFileDlg::IDC_FILE_COMBO, "nx.vlog");
    dialog.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    ASSERT_TRUE(dialog.PickComboItem(CLogFileDlg::IDC_FILE_COMBO, "nx.alog"));
    dialog.Key(VK_RETURN);
    EXPECT_FALSE(d.IsOpen());
  });
  ASSERT_EQ(3u, boxes.Shown().size());
  EXPECT_EQ("Do you want to replace the existing nx.alog ?", boxes.Shown()[0].text);
  EXPECT_EQ(UINT(MB_YESNOCANCEL), boxes.Shown()[0].buttons());
  EXPECT_EQ(UINT(MB_DEFBUTTON2), boxes.Shown()[0].type & MB_DEFMASK);
  EXPECT_EQ("Illegal Log File Name.", boxes.Shown()[1].text);
  EXPECT_EQ("Do you want to replace the existing nx.alog ?", boxes.Shown()[2].text);
  EXPECT_EQ((std::vector<std::string>{"setup_without_get_records file_records_save=nx.alog"}), FileEvents());

  // In Account mode the account log is the one shown: it is not proposed either.
  ASSERT_TRUE(person.PickComboItem(IDC_MODE_COMBO, 1));
  Settle();
  ASSERT_EQ("nx.alog", std::string(View()->GetCurrentLogFile().GetString()));
  saveAs([&](NxDialogDriver &d) {
    EXPECT_EQ("", std::string(d.Text(CLogFileDlg::IDC_FILE_COMBO)));
    EXPECT_EQ(-1, d.CurSel(CLogFileDlg::IDC_FILE_COMBO));
    NxUiDriver(d.Window()).Key(VK_ESCAPE);
  });
  std::vector<std::string> events = FileEvents();
  EXPECT_EQ(1, std::count_if(events.begin(), events.end(),
                             [](const std::string &e) { return e.find("file_records_save=") != std::string::npos; }));
}

TEST_F(LogFileDialogTest, TheActiveFileAndTheActiveConnectionsLogAreRefused)
{
  boxes.Answer(IDOK).Answer(IDOK).Answer(IDOK);
  SaveAs([](NxDialogDriver &d) {
    for (const char *name : {"nx", "nx.log", "nx.vlog"}) {
      d.Type(CLogFileDlg::IDC_FILE_COMBO, name);
      d.Click(IDOK);
      EXPECT_TRUE(d.IsOpen()) << name;
    }
    d.Click(IDCANCEL);
  });
  ASSERT_EQ(3u, boxes.Shown().size());
  EXPECT_EQ("Overriding the active Log File is not allowed.", boxes.Shown()[0].text);
  EXPECT_EQ("Overriding the active Log File is not allowed.", boxes.Shown()[1].text);
  EXPECT_EQ("Illegal Log File Name.", boxes.Shown()[2].text);
  EXPECT_TRUE(FileEvents().empty());
}

TEST_F(LogFileDialogTest, OpeningAnAccountLogSwitchesToAccountModeFirst)
{
  ASSERT_EQ(0, app->GetLogMode());
  size_t before = server.Requests().size();
  NxDialogScript script;
  script.Expect(CLogFileDlg::IDD_OPEN, [](NxDialogDriver &d) {
    CString caption;
    d.Window()->GetWindowText(caption);
    EXPECT_EQ("Open Log File", std::string(caption.GetString()));
    EXPECT_EQ("&Open", std::string(d.Text(IDOK).GetString()));
    auto *list = static_cast<CListBox *>(d.Item(CLogFileDlg::IDC_FILE_LIST));
    ASSERT_EQ(3, list->GetCount());
    EXPECT_EQ(0, d.CurSel(CLogFileDlg::IDC_FILE_LIST));
    CString third;
    list->GetText(2, third);
    EXPECT_EQ("acct.alog", std::string(third.GetString()));
    d.DoubleClick(CLogFileDlg::IDC_FILE_LIST, 2);
  });
  NxFrameDriver frame(Frame());
  EXPECT_TRUE(frame.Command(ID_LOGFILE_OPEN));
  Settle();
  EXPECT_EQ(1, app->GetLogMode());
  // The events sent since the command: the new mode's set-up comes before the open.
  std::vector<std::string> events;
  auto all = server.Requests();
  for (size_t i = before; i < all.size(); ++i) {
    NxSet *s = nxset_from_string(all[i].second.c_str());
    ASSERT_NE(nullptr, s);
    nxset_addref(s);
    if (NxSet *b = s->Find(NxAtom("body"))) {
      std::string e = nxobj_get(b, "user_event"), type = nxobj_get(b, "parameter_type");
      NxSet *p = type.empty() ? nullptr : b->Find(NxAtom(type.c_str()));
      events.push_back(e + (type.empty() ? "" : " " + type) + (p && !p->Count() ? "=" + std::string(p->Name().Text()) : ""));
    }
    nxset_release(s);
  }
  auto open = std::find(events.begin(), events.end(), "file_records_open file_records_open=acct.alog");
  ASSERT_NE(events.end(), open);
  EXPECT_NE(open, std::find(events.begin(), open, "setup_without_get_records options"));
  EXPECT_EQ(1, std::count_if(events.begin(), events.end(), [](const std::string &e) { return e.find("file_records") == 0; }));
}


// File > Open and File > Save As against a server that leaves the list of
// logs unanswered, or refuses it: the person is told why, and no dialog
// opens listing nothing, as if the server held no log (Save As would then
// replace a log without asking).
TEST_F(LogFileDialogTest, AListOfLogsNotSentOpensNoEmptyDialog)
{
  const struct {
    const char *rule, *said;
  } rows[] = {
      {"mode=none", "No response from server!|"},
      {"status=error errtext=Busy%20now", "The server refused to list the log files:\nBusy now|"},
  };
  for (UINT command : {ID_LOGFILE_OPEN, ID_LOGFILE_SAVE_AS})
    for (const auto &row : rows) {
      SCOPED_TRACE(std::string(command == ID_LOGFILE_OPEN ? "File > Open, " : "File > Save As, ") + row.rule);
      Frame()->ShowWindow(SW_SHOW);
      NxUiDriver ui(Frame());
      ASSERT_EQ("ok", server.Command(std::string("rule subject=get-auditra-records-files-list ") + row.rule));
      CNxSession *session = ::GetSession();
      ASSERT_NE(nullptr, session);
      // While the list is awaited, time runs on to its time-out.
      NxSetIdleHandler([&](LONG) {
        if (!session->IsWaiting())
          return FALSE;
        clock.Advance(1000);
        return TRUE;
      });
      boxes.Clear();
      boxes.Answer(IDOK);
      NxDialogScript dialogs;  // none may open
      ui.PickMenu(command);
      NxUiDriver::Settle();
      NxSetIdleHandler(nullptr);
      EXPECT_TRUE(dialogs.Shown().empty()) << "a dialog opened over a list the server never sent";
      std::string said;
      for (auto &b : boxes.Shown())
        said += b.text + "|";
      EXPECT_EQ(row.said, said);
    }
}

// File > Open and File > Save As wait for the server's list of logs before
// their dialog: meanwhile the status bar says the viewer waits, and File >
// Exit and the main window's close end the program at once, with no dialog
// opened after them.
TEST_F(LogFileDialogTest, ExitAndTheCloseEndTheProgramWhileTheListOfLogsIsAwaited)
{
  for (UINT command : {ID_LOGFILE_OPEN, ID_LOGFILE_SAVE_AS})
    for (bool close : {false, true}) {
      SCOPED_TRACE(std::string(command == ID_LOGFILE_OPEN ? "File > Open, " : "File > Save As, ") +
                   (close ? "the close" : "Exit"));
      if (!app)
        ASSERT_TRUE(StartAlice());
      Settle();
      Frame()->ShowWindow(SW_SHOW);
      NxUiDriver ui(Frame());
      ASSERT_EQ("ok", server.Command("holdall on"));
      const size_t recorded = server.Requests().size();
      CNxSession *session = ::GetSession();
      ASSERT_NE(nullptr, session);
      const int sent = session->GetSequence();
      bool acted = false, stillWaited = false;
      std::string pane;
      NxSetIdleHandler([&](LONG) {
        if (!acted && session->GetSequence() > sent) {
          acted = true;
          server.WaitRequests(recorded + 1);
          NxUiDriver::Settle();
          pane = std::string(NxFrameDriver(Frame()).PaneText(0));
          if (close)
            ui.CloseWindow();
          else
            ui.PickMenu(ID_APP_EXIT);
        } else if (acted && !stillWaited && session->IsWaiting()) {
          // The wait goes on after the person's end: the server lets the
          // list go, so that the test goes on.
          stillWaited = true;
          ADD_FAILURE() << "the list of logs was still awaited after the person ended the program";
          server.Command("holdall off");
          server.Command("release");
        }
        return FALSE;
      });
      NxDialogScript dialogs;  // none may open
      ui.PickMenu(command);
      NxSetIdleHandler(nullptr);
      EXPECT_TRUE(acted) << "the list of logs was never awaited";
      EXPECT_EQ("Getting data from server...", pane);
      EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return !app->m_pMainWnd || !app->m_pMainWnd->m_hWnd; }))
          << "the program did not end";
      EXPECT_TRUE(dialogs.Shown().empty()) << "a dialog opened after the person ended the program";
      ASSERT_EQ("ok", server.Command("holdall off"));
      ASSERT_EQ("ok", server.Command("release"));
      EndViewer();
    }
}


// File > Export while the server holds every answer: the status bar says
// the viewer waits, the tool bar shows greyed, and File > Exit and the main
// window's close end the program at once, the export's file dropped.
TEST_F(LogFilesTest, ExitAndTheCloseEndTheProgramWhileAnExportWaits)
{
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "the close" : "Exit");
    if (!app) {
      ASSERT_TRUE(StartAlice());
      Settle();
    }
    Frame()->ShowWindow(SW_SHOW);
    NxUiDriver ui(Frame());
    const std::string path = work + "/held.txt";
    ASSERT_EQ("ok", server.Command("holdall on"));
    const size_t recorded = server.Requests().size();
    std::string pane;
    bool greyed = false, ended = false;
    NxDialogScript script;
    script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(path.c_str()); })
        .Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &) {
          server.WaitRequests(recorded + 1);
          NxUiDriver::Settle();
          pane = std::string(NxFrameDriver(Frame()).PaneText(0));
          greyed = !ui.ToolButtonEnabled(ID_GOTO_TOP);
          if (close)
            ui.CloseWindow();
          else
            ended = ui.PickMenu(ID_APP_EXIT);
        });
    EXPECT_TRUE(ui.PickMenu(ID_EXPORT));
    EXPECT_EQ(0u, script.Remaining());
    EXPECT_EQ("Getting data from server...", pane);
    EXPECT_TRUE(greyed) << "the tool bar looked enabled while its clicks were dropped";
    if (!close)
      EXPECT_TRUE(ended) << "Exit could not be picked";
    // The server answers now: what it held finds nobody.
    ASSERT_EQ("ok", server.Command("holdall off"));
    ASSERT_EQ("ok", server.Command("release"));
    EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return !MainWindowOpen(); })) << "the program did not end";
    NxUiDriver::Settle();
    EXPECT_FALSE(std::filesystem::exists(path)) << "the export's file was written";
    EXPECT_TRUE(boxes.Shown().empty());
    EndViewer();
  }
}

// An export over a file the person has: the export is written beside it and
// takes its place only when whole. Ended by File > Exit or the close before
// its first records, or stopped by Abort after some, it leaves the person's
// file as it was, and nothing beside it.
TEST_F(LogFilesTest, AnExportCutShortLeavesThePersonsFileAsItWas)
{
  const std::string path = work + "/mine.txt";
  auto written = [](const std::string &p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  auto onlyMine = [&] {
    size_t files = 0;
    for (const auto &e : std::filesystem::directory_iterator(work))
      files += e.path().filename().string().rfind("mine.txt", 0) == 0;
    return files;
  };
  for (const char *end : {"Exit", "the close", "Abort"}) {
    SCOPED_TRACE(end);
    const std::string how = end;
    std::ofstream(path, std::ios::trunc) << "the person's own\n";
    if (!app) {
      ASSERT_TRUE(StartAlice());
      Settle();
    }
    NxUiDriver ui(Frame());
    ASSERT_EQ("ok", server.Command("holdall on"));
    const size_t recorded = server.Requests().size();
    NxDialogScript script;
    boxes.Answer(IDYES);  // replace it?
    script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(path.c_str()); })
        .Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
          server.WaitRequests(recorded + 1);
          if (how == "Abort") {
            // The first twenty records come and are written; the next
            // twenty are held when Abort is pressed.
            ASSERT_EQ("ok", server.Command("release"));
            ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return server.Requests().size() >= recorded + 2; }));
            NxUiDriver::Settle();
            EXPECT_EQ("Export: Record 20 ...", std::string(d.Text(IDC_OPERATION_TEXT).GetString()));
            d.Click(IDC_OPERATION_BUTTON);
          } else if (how == "the close") {
            ui.CloseWindow();
          } else {
            EXPECT_TRUE(ui.PickMenu(ID_APP_EXIT));
          }
        });
    EXPECT_TRUE(ui.PickMenu(ID_EXPORT));
    EXPECT_EQ(0u, script.Remaining());
    ASSERT_EQ("ok", server.Command("holdall off"));
    ASSERT_EQ("ok", server.Command("release"));
    NxUiDriver::Settle();
    EXPECT_EQ("the person's own\n", written(path)) << "the person's file was changed";
    EXPECT_EQ(1u, onlyMine()) << "the export left a file beside the person's";
    if (how != "Abort") {
      EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return !MainWindowOpen(); })) << "the program did not end";
      EndViewer();
    }
  }
  // Let through whole, the export takes the file's place.
  Settle();
  ASSERT_TRUE(app);
  boxes.Answer(IDYES);
  Export(path);
  EXPECT_EQ(45u, Lines(path).size());
  EXPECT_EQ(1u, onlyMine());
}

// An export's chunk held past the send time-out: "Slow response from
// server. Abort?" stands, the chunk comes meanwhile (the next one is held
// again), and the question goes with the chunk it asked about.
TEST_F(LogFilesTest, AnExportsSlowResponseQuestionGoesWhenTheChunkComes)
{
  const std::string path = work + "/slow.txt";
  ASSERT_EQ("ok", server.Command("holdall on"));
  const size_t recorded = server.Requests().size();
  std::vector<std::string> said;
  int takenBack = 0;
  NxDialogScript script;
  script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(path.c_str()); })
      .Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
        server.WaitRequests(recorded + 1);
        {
          StandingQuestionBoxes standing([&] { ASSERT_EQ("ok", server.Command("release")); });
          clock.Advance(View()->GetSendTimeout());
          NxUiDriver::SettleUntil([&] { return !standing.said.empty(); });
          said = standing.said;
          takenBack = standing.takenBack;
        }
        EXPECT_EQ("Export: Record 20 ...", std::string(d.Text(IDC_OPERATION_TEXT).GetString()));
        EXPECT_FALSE(d.Dialog()->IsEnded());
        d.Click(IDC_OPERATION_BUTTON);
      });
  NxUiDriver ui(Frame());
  EXPECT_TRUE(ui.PickMenu(ID_EXPORT));
  EXPECT_EQ(0u, script.Remaining());
  ASSERT_EQ("ok", server.Command("holdall off"));
  ASSERT_EQ("ok", server.Command("release"));
  ASSERT_EQ(1u, said.size());
  EXPECT_EQ("Slow response from server. Abort?", said[0]);
  EXPECT_EQ(1, takenBack) << "the question stayed after its chunk came";
}

}  // namespace
