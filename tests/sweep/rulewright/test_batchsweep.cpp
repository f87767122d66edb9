// The editor's commands whose requests the server runs as operations apart,
// each request reached: Policy > Install, Policy > Uninstall and Users >
// Install with several targets ticked (the install grid's boxes clicked
// as a person clicks them), and the URI resource's file import and export,
// whose blocks go one after another. Each command is learnt once with the
// server answering (its requests, from the person's OK); then for each of
// them one editor start has the server close the connection at it (its
// subject, skipping the earlier ones of that subject), and one start per
// command has the server hold each in turn past its time-out (a batch), or
// refuse it and then hold it (a block). Judged by what the server got and
// what the windows and boxes said: after a close nothing more is asked or
// sent, the close is said once, the report names the targets never sent
// and only the cut one's outcome as not known; a late answer holds only its
// own batch (one abort, for it; the other batches said as the server
// answered them); a refused block ends the transfer at once with the
// server's reason, a held one once its wait has run out, with what of the
// file had gone; and a cut, refused or held transfer leaves no file named
// or written.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/nxobjcategory.h"
#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/lostrequest.h"
#include "common/nxbaseobj.h"
#include "common/nxsession.h"
#include "common/policywarning.h"
#include "common/serveroperationdlg.h"
#include "common/transferdlg.h"
#include "netobj/res/rwdeviceres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "objdlg/res/rwresres.h"
#include "objdlg/res/rwurimatch.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/filedlg.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "platform/test/waitbound.h"
#include "rules/addobjdlg.h"
#include "shell/installdlg.h"
#include "shell/mainfrm.h"
#include "shell/usersmgr.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/datahome.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/sweep/harness/outcomes.h"
#include "tests/sweep/harness/sweepdriver.h"
#include "tests/sweep/rulewright/editoroutcomes.h"

namespace batchsweep {

namespace fs = std::filesystem;

const char kClosedWord[] = "Server is disconnected !";
const char kSilentWord[] = "No response from server!";
// The reason the server gives for a refused block, and the same in a rule's words.
const char kBlockReason[] = "No room for that block";
const char kBlockReasonWords[] = "No%20room%20for%20that%20block";

// A command of several batches, as a person picks it.
struct BatchCommand {
  const char *name;
  const char *menuPath;
  int operation;  // 0 install, 1 uninstall, 2 the user database
};
const BatchCommand kBatchCommands[] = {
    {"Policy > Install", "Policy > Install", 0},
    {"Policy > Uninstall", "Policy > Uninstall", 1},
    {"Users > Install", "Manage > Users", 2},
};

// The requests that carry a batch, and what the report calls each kind.
bool IsBatchSubject(const std::string &s)
{
  return s == "install-filter" || s == "uninstall-filter" || s == "database-download" || s == "do-command";
}

// One request as the server got it: its subject and number, and, of a
// batch, the kind the report names and the targets it went to.
struct Taken {
  std::string subject;
  int seq = -1;
  std::string kind;
  std::vector<std::string> targets;
  int abortsSeq = -1;  // an abort: the request it stops
};

Taken ReadTaken(const std::string &text)
{
  Taken t;
  NxSet *s = nxset_from_string(text.c_str());
  if (!s)
    return t;
  nxset_addref(s);
  if (NxSet *subject = s->Find(NxAtom("subject")))
    t.subject = subject->Name().Text();
  if (NxSet *seq = s->Find(NxAtom("seq")))
    t.seq = atoi(seq->Name().Text());
  NxSet *body = s->Find(NxAtom("body"));
  if (t.subject == "do-command" && body) {
    // Its words: the module, load or unload, "-comp" for compression, the
    // rule file when loading, and the target last.
    std::vector<std::string> words;
    for (int i = 0; i < body->Count(); ++i)
      if (!*body->KeyAt(i).Text())
        words.push_back(body->ValueAt(i)->Name().Text());
    t.kind = std::find(words.begin(), words.end(), "-comp") != words.end() ? "Compression policy"
                                                                           : "Bandwidth policy";
    if (!words.empty())
      t.targets.push_back(words.back());
  } else if (IsBatchSubject(t.subject) && body) {
    t.kind = t.subject == "database-download" ? "User database" : "Security policy";
    NxSet *targets = body->Find(NxAtom("targets"));
    for (int i = 0; targets && i < targets->Count(); ++i)
      t.targets.push_back(targets->ValueAt(i)->Name().Text());
  } else if (t.subject == "abort-command" && body) {
    if (NxSet *seq = body->Find(NxAtom("seq")))
      t.abortsSeq = atoi(seq->Name().Text());
  }
  nxset_release(s);
  return t;
}

// A kind and a target, as a report line names them ("Bandwidth policy on bw-gw").
using Pair = std::pair<std::string, std::string>;

std::set<Pair> PairsOf(const Taken &t)
{
  std::set<Pair> out;
  for (const std::string &target : t.targets)
    out.insert({t.kind, target});
  return out;
}

// The kinds and targets a report's line lists after lead and up to its
// end, its entries parted by separator: "<kind> on a, b<separator><kind> on c".
std::set<Pair> ListedAfter(const std::string &report, const std::string &lead, const std::string &end,
                           const std::string &separator)
{
  std::set<Pair> out;
  for (size_t at = report.find(lead); at != std::string::npos; at = report.find(lead, at + 1)) {
    const size_t from = at + lead.size();
    const size_t to = report.find(end, from);
    if (to == std::string::npos)
      continue;
    const std::string list = report.substr(from, to - from);
    for (size_t part = 0; part <= list.size();) {
      size_t next = list.find(separator, part);
      if (next == std::string::npos)
        next = list.size();
      const std::string entry = list.substr(part, next - part);
      if (const size_t on = entry.find(" on "); on != std::string::npos) {
        const std::string kind = entry.substr(0, on);
        const std::string names = entry.substr(on + 4);
        for (size_t n = 0; n <= names.size();) {
          size_t comma = names.find(", ", n);
          if (comma == std::string::npos)
            comma = names.size();
          out.insert({kind, names.substr(n, comma - n)});
          n = comma + 2;
        }
      }
      part = next + separator.size();
    }
  }
  return out;
}

// What the reports say is not known, and what they say was not done.
std::set<Pair> SaidNotKnown(const std::vector<std::string> &reports)
{
  std::set<Pair> out;
  for (const std::string &r : reports)
    for (const Pair &p : ListedAfter(r, "No answer from the server: the ", " may still be ", " and the "))
      out.insert(p);
  return out;
}
std::set<Pair> SaidNotDone(const std::vector<std::string> &reports)
{
  std::set<Pair> out;
  for (const std::string &r : reports)
    for (const char *lead : {"Not installed: ", "Not uninstalled: "})
      for (const Pair &p : ListedAfter(r, lead, ".", "; "))
        out.insert(p);
  return out;
}

std::string Listing(const std::set<Pair> &pairs)
{
  std::string out;
  for (const auto &[kind, target] : pairs)
    out += (out.empty() ? "" : "; ") + kind + " on " + target;
  return "{" + out + "}";
}

// The person at the windows of an install: the warning taken; on the
// install grid every box cleared, then the Security boxes of the first
// two targets that have one and every Bandwidth and Compression box
// clicked; the users' target list OK'd as it comes (every target ticked);
// a router's passwords not given; each report read once its requests have
// ended and closed. A window other than a report that opens once the
// connection has gone is a question asked after the close.
class InstallPerson : public NxModalHook {
public:
  explicit InstallPerson(int operation) : m_operation(operation), m_prev(NxGetModalHook()) { NxSetModalHook(this); }
  ~InstallPerson() override { NxSetModalHook(m_prev); }
  InstallPerson(const InstallPerson &) = delete;
  InstallPerson &operator=(const InstallPerson &) = delete;

  void RunModal(CWnd *wnd, UINT templateId) override
  {
    NxDialogDriver d(wnd);
    const bool closed = sessionClosed && sessionClosed();
    if (closed && templateId != IDD_OPERATION_REPORT)
      askedAfterClose.push_back(std::to_string(templateId));
    NxUiDriver ui(wnd);
    switch (templateId) {
    case IDD_ADD_OBJECT:
      // The users' manager: its Install, then the manager left.
      if (m_operation == 2 && !m_managerUsed) {
        m_managerUsed = true;
        ui.Click(ID_USERS_INSTALL);
      }
      if (d.IsOpen())
        ui.Click(IDOK);
      return;
    case IDD_POLICY_WARNING:
      ui.Click(IDOK);
      return;
    case IDD_INSTALL_TARGETS:
      Tick(d);
      return;
    case IDD_INSTALL_TARGET_LIST:
      ui.Click(IDOK);
      return;
    case IDD_CISCO_PASSWORDS:
      if (atPasswords)
        atPasswords(d);
      if (d.IsOpen())
        ui.Click(IDCANCEL);
      return;
    case IDD_OPERATION_REPORT: {
      // Its button reads Close while its requests run too: they have ended
      // once none is pending.
      const bool ended = NxUiDriver::SettleUntil(
          [&] { return !d.IsOpen() || (d.Text(IDC_OPERATION_BUTTON) == "&Close" && g_installPending <= 0); },
          kNxWaitBoundMs);
      if (!ended)
        faults.push_back("a report still runs its requests: " + Report(d));
      reports.push_back(Report(d));
      if (d.IsOpen())
        seen.push_back(reports.back());
      if (endSeq)
        lastSeq = endSeq();
      if (atReport && d.IsOpen())
        atReport(d);
      if (d.IsOpen())
        ui.Click(IDC_OPERATION_BUTTON);
      if (d.IsOpen())
        d.CloseBox();
      return;
    }
    default:
      faults.push_back("a window the install does not open: " + std::to_string(templateId));
      if (d.IsOpen())
        d.Click(IDCANCEL);
    }
  }

  std::function<bool()> sessionClosed;
  std::function<int()> endSeq;  // the number the session gave its last request
  // Ticked on the install grid instead (each one's Security box alone),
  // when not empty.
  std::vector<std::string> securityOnly;
  // What goes on while a router's passwords are asked for, or while a
  // report stands once read.
  std::function<void(NxDialogDriver &)> atPasswords, atReport;
  int lastSeq = -1;             // ... when the last report was read
  std::vector<std::string> reports, askedAfterClose, faults;
  // The reports still on the screen when read: those the person saw.
  std::vector<std::string> seen;

private:
  static std::string Report(NxDialogDriver &d)
  {
    auto *report = dynamic_cast<COperationReportDlg *>(d.Dialog());
    return report ? std::string(report->m_reportText.GetString()) : std::string();
  }
  static CPoint CellPoint(CInstallTargetsDlg *dlg, int row, int column)
  {
    CRect r;
    dlg->m_grid->GetSubItemRect(row, column, LVIR_BOUNDS, r);
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void Tick(NxDialogDriver &d)
  {
    auto *dlg = static_cast<CInstallTargetsDlg *>(d.Dialog());
    NxUiDriver ui(d.Window());
    if (d.Enabled(IDC_CLEAR_ALL))
      ui.Click(IDC_CLEAR_ALL);
    if (!securityOnly.empty()) {
      for (int row = 0; row < dlg->m_grid->GetItemCount(); ++row) {
        CNxObject *object = dlg->m_grid->Row(row)->m_object;
        if (object && std::find(securityOnly.begin(), securityOnly.end(), std::string(object->GetName())) !=
                          securityOnly.end())
          ui.Click(dlg->m_grid, CellPoint(dlg, row, 1));
      }
      ui.Click(IDOK);
      return;
    }
    // Every kind is shown: its column is its kind's, after the names.
    int security = 0;
    for (int row = 0; row < dlg->m_grid->GetItemCount(); ++row)
      for (int kind = 0; kind < kInstallKinds; ++kind) {
        if (dlg->m_grid->Row(row)->m_cells[kind] < 0 || (kind == 0 && security >= 2))
          continue;
        ui.Click(dlg->m_grid, CellPoint(dlg, row, kind + 1));
        security += kind == 0 && dlg->m_grid->Row(row)->m_cells[kind] == 1;
      }
    ui.Click(IDOK);
  }

  int m_operation;
  bool m_managerUsed = false;
  NxModalHook *m_prev;
};

// The person at the URI resource's windows: Resources > intranet-uri >
// Edit, its match method set to File, the Match page's Import (or Export)
// pressed and a file chosen; the transfer window watched until it ends by
// itself (a refusal or a close must end it without the person), else
// given up with Abort; then the sheet cancelled and the manager left.
class UriPerson : public NxModalHook {
public:
  UriPerson(bool import, std::string file) : m_import(import), m_file(std::move(file)), m_prev(NxGetModalHook())
  {
    NxSetModalHook(this);
  }
  ~UriPerson() override { NxSetModalHook(m_prev); }
  UriPerson(const UriPerson &) = delete;
  UriPerson &operator=(const UriPerson &) = delete;

  void RunModal(CWnd *wnd, UINT templateId) override
  {
    NxDialogDriver d(wnd);
    NxUiDriver ui(wnd);
    if (templateId == IDD_ADD_OBJECT) {
      auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      const int at = list ? list->FindStringExact(-1, "intranet-uri") : -1;
      if (at >= 0) {
        ui.ClickRow(IDC_ADDOBJ_LIST, at);
        ui.Click(IDC_ADDOBJ_EDIT);
      } else {
        faults.push_back("intranet-uri is not in the Resources manager");
      }
      if (d.IsOpen())
        ui.Click(IDOK);
      return;
    }
    if (d.Sheet()) {
      Sheet(d);
      return;
    }
    if (templateId == NX_IDD_FILEOPEN || templateId == NX_IDD_FILESAVE) {
      d.ChooseFile(m_file.c_str());
      return;
    }
    if (templateId == IDD_TRANSFER_PROGRESS) {
      auto *window = dynamic_cast<CTransferProgressDlg *>(d.Dialog());
      transferShown = true;
      if (whileShown)
        whileShown();
      // Bounded in real time only, the program's clock standing: a loaded
      // machine may be slow, but a window that waits for the person never ends.
      endedAlone =
          NxUiDriver::SettleUntil([&] { return !d.IsOpen() || (window && window->IsDone()); }, settleBoundMs);
      if (d.IsOpen() && window && window->IsDone()) {
        done = true;
        d.Click(IDC_TRANSFER_BUTTON);
      } else if (d.IsOpen()) {
        // It stands: the person gives up, and the abort's wait runs out.
        d.Click(IDC_TRANSFER_BUTTON);
        for (int i = 0; i < 4 && d.IsOpen(); ++i) {
          if (clock)
            clock->Advance(int64_t(CTransferProgressDlg::kAbortTimeoutMs) + 1);
          NxUiDriver::SettleUntil([&] { return !d.IsOpen(); }, 2000);
        }
      }
      return;
    }
    faults.push_back("a window the transfer does not open: " + std::to_string(templateId));
    if (d.IsOpen())
      d.Click(IDCANCEL);
  }

  NxManualClock *clock = nullptr;
  // What goes on while the transfer window stands, before it is watched.
  std::function<void()> whileShown;
  // How long a window that should end by itself is given in real time.
  int settleBoundMs = kNxWaitBoundMs;
  bool transferShown = false, endedAlone = false, done = false;
  std::string listNamed;  // the file the resource names after the transfer
  std::vector<std::string> faults;

private:
  void Sheet(NxDialogDriver &d)
  {
    d.Click(IDC_URI_SPEC_FILE);
    CPropertySheet *sheet = d.Sheet();
    for (int i = 0; sheet && i < sheet->GetPageCount(); ++i)
      if (sheet->GetPage(i)->GetCaption() == "Match")
        d.SelectTab(i);
    CWnd *page = sheet ? sheet->GetActivePage() : nullptr;
    if (!page || !page->GetDlgItem(m_import ? IDC_URI_IMPORT : IDC_URI_EXPORT)) {
      faults.push_back("the Match page offers no file transfer");
    } else {
      NxUiDriver(page).Click(m_import ? IDC_URI_IMPORT : IDC_URI_EXPORT);
    }
    if (auto *nx = dynamic_cast<CNxPropertySheet *>(sheet); nx && nx->set)
      listNamed = GetAttrString(nx->set, NxAtom("list"));
    if (d.IsOpen())
      d.Click(IDCANCEL);
  }

  bool m_import;
  std::string m_file;
  NxModalHook *m_prev;
};

class BatchStepSweep : public EditorServerFixture<AppFixture> {
protected:
  std::string files, local;

  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    // The server keeps transferred files in a folder of its own.
    files = reg.dir() + "/files";
    local = reg.dir() + "/local";
    ASSERT_TRUE(fs::create_directories(files) && fs::create_directories(local));
    server = std::make_unique<nxtest::ServerProcess>(nxtest::ServerProcess::DefaultExecutable(), "", files);
    ASSERT_TRUE(server->Running());
    ASSERT_EQ("ok", server->Command("login users=" NX_SOURCE_DIR "/tests/fixtures/login/users.nxs key=" +
                                    reg.dir() + "/server.key"));
    // branch-gw runs a bandwidth module too: two targets of that kind.
    std::ifstream in(policy + "/objects.nxs");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t object = text.find("(branch-gw\n");
    const std::string off = ":quaydam (not-installed)";
    const size_t at = object == std::string::npos ? object : text.find(off, object);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, off.size(), ":quaydam (installed)");
    std::ofstream(policy + "/objects.nxs", std::ios::trunc) << text;
  }
  void TearDown() override
  {
    NxSetIdleHandler(nullptr);
    EditorServerFixture::TearDown();
  }
  // The editor logged in as the writer on a fresh copy of the policy, its
  // window shown; the boxes of its start forgotten.
  bool StartEditor()
  {
    std::string answer = server->Command("database " + policy);
    if (answer.rfind("ok ", 0) != 0 || !RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())))
      return false;
    if (!StartShownWriter())
      return false;
    g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
    boxes.Clear();
    boxes.AllowUnscriptedOk(true);
    ++starts;
    return true;
  }
  void EndEditor()
  {
    NxSetIdleHandler(nullptr);
    if (app)
      app->ExitInstance();
    app.reset();
    NxResetQueue();
    EXPECT_EQ("ok", server->Command("clear-rules"));
  }
  std::vector<Taken> TakenSince(size_t first)
  {
    std::vector<Taken> out;
    const auto all = server->Requests();
    for (size_t i = first; i < all.size(); ++i)
      out.push_back(ReadTaken(all[i].second));
    return out;
  }
  size_t Count() { return server->Requests().size(); }
  // A stopped transfer tells the server once; the abort asks for no
  // answer, so it is awaited in the server's log. Its fault, if any.
  std::vector<std::string> TransferAbortedOnceSince(size_t first)
  {
    size_t aborts = 0;
    NxUiDriver::SettleUntil([&] {
      aborts = 0;
      for (const Taken &t : TakenSince(first))
        aborts += t.subject == "abort-file";
      return aborts > 0;
    }, kNxWaitBoundMs);
    if (aborts == 1)
      return {};
    return {std::to_string(aborts) + " aborts of the transfer"};
  }
  // The server told once that the stopped transfer is over, no fault
  // found in the row, and the row's line in the log.
  void JudgeStoppedTransfer(std::vector<std::string> &faults, size_t first, const std::string &row,
                            std::vector<std::string> &log)
  {
    for (std::string &f : TransferAbortedOnceSince(first))
      faults.push_back(std::move(f));
    EXPECT_EQ(faults, std::vector<std::string>()) << row;
    log.push_back(row + ": " + (faults.empty() ? "as it should" : std::to_string(faults.size()) + " faults"));
  }
  std::vector<std::string> Said()
  {
    std::vector<std::string> out;
    for (const auto &b : boxes.Shown())
      out.push_back(b.text);
    return out;
  }
  static size_t Times(const std::vector<std::string> &said, const std::string &word)
  {
    return size_t(std::count(said.begin(), said.end(), word));
  }
  // The command picked as a person picks it, its windows answered by person.
  bool Pick(const BatchCommand &c, InstallPerson &person)
  {
    CNxSession *session = GetSession();
    person.sessionClosed = [session] { return session && session->IsClosed(); };
    person.endSeq = [session] { return session ? session->GetSequence() : -1; };
    const bool picked = sweep::PickMenuItem(app->GetMainFrame(), c.menuPath);
    NxUiDriver::Settle();
    return picked;
  }
  // The batches of a run: its batch requests, in order.
  static std::vector<Taken> Batches(const std::vector<Taken> &taken)
  {
    std::vector<Taken> out;
    for (const Taken &t : taken)
      if (IsBatchSubject(t.subject))
        out.push_back(t);
    return out;
  }
  // The rule that matches batch i of batches: its subject, skipping the
  // earlier ones of that subject.
  static std::string RuleAt(const std::vector<Taken> &batches, size_t i, const std::string &mode)
  {
    size_t skip = 0;
    for (size_t j = 0; j < i; ++j)
      skip += batches[j].subject == batches[i].subject;
    return "rule subject=" + batches[i].subject + " skip=" + std::to_string(skip) + " " + mode;
  }
  // From now on only the wait for the held request runs into its time-out
  // (once the server holds it); the other requests wait for their answers.
  void TimeOutTheHeldOne(CNxSession *session, size_t first, const std::string &subject, size_t skip)
  {
    const UINT requestWait = NX_MSG_TIMER | NX_MSG_PAINT | NX_MSG_SOCKET;
    auto givenUp = std::make_shared<bool>(false);
    NxSetIdleHandler([this, session, first, subject, skip, requestWait, givenUp](LONG) -> BOOL {
      if (*givenUp || NxInnermostMask() != requestWait)
        return FALSE;
      const int seq = session->GetSequence();
      for (int tries = 0; tries < 2; ++tries) {
        const std::vector<Taken> taken = TakenSince(first);
        size_t before = 0;
        for (const Taken &t : taken) {
          if (t.seq == seq) {
            if (t.subject == subject && before == skip) {
              *givenUp = true;
              clock.Advance(int64_t(session->GetReplyTimeout()) * 1000 + 1);
            }
            return FALSE;
          }
          before += t.subject == subject;
        }
        server->WaitRequests(first + taken.size() + 1);
      }
      return FALSE;
    });
  }
  int starts = 0;
  std::vector<std::string> log;
};

// Policy > Install, Policy > Uninstall and Users > Install, each learnt
// with the server answering; then closed at each of its batches, one
// editor start each, and each batch held past its time-out in turn, in one
// editor start per command.
TEST_F(BatchStepSweep, InstallBatchesClosedOrHeldAtEach)
{
  const ScopedDataHome dataHome(reg.dir() + "/data");
  int abortsTriedAfterClose = 0;
  for (const BatchCommand &c : kBatchCommands) {
    SCOPED_TRACE(c.name);
    // Learnt: the batches the person's ticks make, and the targets ticked
    // that no batch carries (a router whose passwords were not given).
    std::vector<Taken> batches;
    std::set<Pair> leftOut;
    {
      ASSERT_TRUE(StartEditor());
      const size_t first = Count();
      InstallPerson person(c.operation);
      ASSERT_TRUE(Pick(c, person));
      EXPECT_EQ(person.faults, std::vector<std::string>());
      EXPECT_EQ(Said(), std::vector<std::string>()) << "answered, nothing to say in a box";
      batches = Batches(TakenSince(first));
      EXPECT_EQ(SaidNotKnown(person.reports), std::set<Pair>()) << "answered, nothing is not known";
      leftOut = SaidNotDone(person.reports);
      std::set<std::string> targets;
      for (const Taken &b : batches)
        targets.insert(b.targets.begin(), b.targets.end());
      log.push_back(std::string(c.name) + ": " + std::to_string(batches.size()) + " batches to " +
                    std::to_string(targets.size()) + " targets");
      ASSERT_GE(batches.size(), 2u) << "a command of one batch";
      ASSERT_GE(targets.size(), 2u) << "fewer than two targets ticked";
      EndEditor();
    }
    // Closed at each batch.
    for (size_t i = 0; i < batches.size(); ++i) {
      SCOPED_TRACE("closed at batch " + std::to_string(i + 1) + " (" + batches[i].subject + ")");
      ASSERT_TRUE(StartEditor());
      const size_t first = Count();
      ASSERT_EQ("ok", server->Command(RuleAt(batches, i, "mode=close")));
      InstallPerson person(c.operation);
      ASSERT_TRUE(Pick(c, person));
      std::vector<std::string> faults = person.faults;
      const std::vector<Taken> sent = Batches(TakenSince(first));
      if (sent.size() != i + 1 || sent.back().subject != batches[i].subject)
        faults.push_back("the server got " + std::to_string(sent.size()) + " batches up to the close, not " +
                         std::to_string(i + 1));
      const int cutSeq = sent.empty() ? -1 : sent.back().seq;
      // The cut request's own abort may be tried once, before the editor
      // has read the close (the closed connection takes it nowhere); any
      // other request numbered after the cut one was tried after the close.
      const bool ownAbort = person.lastSeq == cutSeq + 1 && NxLastSentSubject() == "abort-command";
      if (ownAbort)
        ++abortsTriedAfterClose;
      if (person.lastSeq > cutSeq && !ownAbort)
        faults.push_back("requests numbered after the close: up to " + std::to_string(person.lastSeq) +
                         ", the cut one " + std::to_string(cutSeq) + " (" + NxLastSentSubject() + ")");
      for (const std::string &asked : person.askedAfterClose)
        faults.push_back("window " + asked + " asked after the close");
      const std::vector<std::string> said = Said();
      if (Times(said, kClosedWord) != 1 || Times(said, kSilentWord) != 0)
        faults.push_back("boxes: " + ::testing::PrintToString(said));
      // The cut batch alone is not known; every later one is named not sent.
      const std::set<Pair> cut = PairsOf(batches[i]);
      const std::set<Pair> notKnown = SaidNotKnown(person.reports), notDone = SaidNotDone(person.reports);
      if (notKnown != cut)
        faults.push_back("said not known " + Listing(notKnown) + ", the cut batch " + Listing(cut));
      for (size_t j = i + 1; j < batches.size(); ++j)
        for (const Pair &p : PairsOf(batches[j]))
          if (!notDone.count(p))
            faults.push_back("never sent, not named so: " + p.first + " on " + p.second);
      for (size_t j = 0; j <= i && j < sent.size(); ++j)
        for (const Pair &p : PairsOf(sent[j]))
          if (notDone.count(p))
            faults.push_back("sent, and named as not done: " + p.first + " on " + p.second);
      EXPECT_EQ(faults, std::vector<std::string>()) << ::testing::PrintToString(person.reports);
      log.push_back(std::string(c.name) + " closed at batch " + std::to_string(i + 1) + ": " +
                    (faults.empty() ? "as it should" : std::to_string(faults.size()) + " faults"));
      EndEditor();
    }
    // Held at each batch in turn, in one start.
    ASSERT_TRUE(StartEditor());
    CNxSession *session = GetSession();
    ASSERT_NE(session, nullptr);
    for (size_t i = 0; i < batches.size(); ++i) {
      SCOPED_TRACE("held at batch " + std::to_string(i + 1) + " (" + batches[i].subject + ")");
      boxes.Clear();
      const size_t first = Count();
      ASSERT_EQ("ok", server->Command(RuleAt(batches, i, "mode=hold")));
      ASSERT_EQ("ok", server->Command("rule subject=abort-command mode=none"));
      size_t skip = 0;
      for (size_t j = 0; j < i; ++j)
        skip += batches[j].subject == batches[i].subject;
      TimeOutTheHeldOne(session, first, batches[i].subject, skip);
      InstallPerson person(c.operation);
      ASSERT_TRUE(Pick(c, person));
      NxSetIdleHandler(nullptr);
      std::vector<std::string> faults = person.faults;
      const std::vector<Taken> taken = TakenSince(first);
      const std::vector<Taken> sent = Batches(taken);
      if (sent.size() != batches.size())
        faults.push_back("the server got " + std::to_string(sent.size()) + " batches, not " +
                         std::to_string(batches.size()));
      const int heldSeq = i < sent.size() ? sent[i].seq : -2;
      std::vector<int> aborted;
      for (const Taken &t : taken)
        if (t.subject == "abort-command")
          aborted.push_back(t.abortsSeq);
      if (aborted != std::vector<int>{heldSeq})
        faults.push_back("aborts " + ::testing::PrintToString(aborted) + ", the held request " +
                         std::to_string(heldSeq));
      const std::vector<std::string> said = Said();
      if (said != std::vector<std::string>{kSilentWord})
        faults.push_back("boxes: " + ::testing::PrintToString(said));
      const std::set<Pair> held = PairsOf(batches[i]);
      const std::set<Pair> notKnown = SaidNotKnown(person.reports), notDone = SaidNotDone(person.reports);
      if (notKnown != held)
        faults.push_back("said not known " + Listing(notKnown) + ", the held batch " + Listing(held));
      for (const Taken &t : sent)
        for (const Pair &p : PairsOf(t))
          if (notDone.count(p))
            faults.push_back("answered, and named as not done: " + p.first + " on " + p.second);
      // A late answer holds nothing of what the batches after it say.
      for (const Pair &p : leftOut)
        if (!notDone.count(p))
          faults.push_back("never sent, not named so: " + p.first + " on " + p.second);
      EXPECT_EQ(faults, std::vector<std::string>()) << ::testing::PrintToString(person.reports);
      log.push_back(std::string(c.name) + " held at batch " + std::to_string(i + 1) + ": " +
                    (faults.empty() ? "as it should" : std::to_string(faults.size()) + " faults"));
      // The late answer goes; a request answered at once comes after it
      // on the connection, so once that is answered the late one was read.
      ASSERT_EQ("ok", server->Command("release"));
      ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
      NxUiDriver::Settle();
      ASSERT_EQ("ok", server->Command("clear-rules"));
      ASSERT_NE(app->GetMainFrame(), nullptr);
    }
    EndEditor();
  }
  for (const std::string &line : log)
    std::cout << line << "\n";
  std::cout << starts << " editor starts; the cut request's abort tried on the closed connection "
            << abortsTriedAfterClose << " times\n";
}

// The connection closed between two batches, while a window of the
// command stands: a router's passwords asked for before its batch (Policy
// > Install and Uninstall with corp-gw and edge-rtr ticked; Users >
// Install with every target), or the report of the batch before it (Users
// > Install). After the close's one box a report says, before the
// program ends, what the server did of the batches sent and names each
// target never sent; nothing more is asked or sent.
TEST_F(BatchStepSweep, ClosedBetweenBatchesUnderAWindow)
{
  const ScopedDataHome dataHome(reg.dir() + "/data");
  struct Row {
    const char *what;
    BatchCommand command;
    bool atReport;  // the close under the first batch's report, else under the passwords
  } rows[] = {
      {"Policy > Install, the passwords of edge-rtr asked", kBatchCommands[0], false},
      {"Policy > Uninstall, the passwords of edge-rtr asked", kBatchCommands[1], false},
      {"Users > Install, the passwords of edge-rtr asked", kBatchCommands[2], false},
      {"Users > Install, the first batch's report read", kBatchCommands[2], true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(StartEditor());
    const size_t first = Count();
    InstallPerson person(row.command.operation);
    person.securityOnly = {"corp-gw", "edge-rtr"};
    CNxSession *session = GetSession();
    bool closed = false;
    auto closeNow = [&](NxDialogDriver &d) {
      if (closed)
        return;
      closed = true;
      EXPECT_EQ("ok", server->Command("close"));
      // The close is read while the window stands, and ends it.
      EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return session->IsClosed() && !d.IsOpen(); }, kNxWaitBoundMs));
    };
    if (row.atReport)
      person.atReport = closeNow;
    else
      person.atPasswords = closeNow;
    ASSERT_TRUE(Pick(row.command, person));
    std::vector<std::string> faults = person.faults;
    if (!closed)
      faults.push_back("no window stood between the batches to close under");
    for (const std::string &asked : person.askedAfterClose)
      faults.push_back("window " + asked + " asked after the close");
    const std::vector<std::string> said = Said();
    if (Times(said, kClosedWord) != 1 || Times(said, kSilentWord) != 0)
      faults.push_back("boxes: " + ::testing::PrintToString(said));
    const std::vector<Taken> sent = Batches(TakenSince(first));
    // The report seen after the close: the last one on the screen.
    const std::vector<std::string> after(person.seen.empty() ? person.seen.begin() : person.seen.end() - 1,
                                         person.seen.end());
    if (sent.empty())
      faults.push_back("no batch went before the close");
    std::set<std::string> sentTargets;
    for (const Taken &t : sent)
      sentTargets.insert(t.targets.begin(), t.targets.end());
    const std::string kind = row.command.operation == 2 ? "User database" : "Security policy";
    const std::set<Pair> notDone = SaidNotDone(after);
    if (!sentTargets.count("edge-rtr") && !notDone.count({kind, "edge-rtr"}))
      faults.push_back("edge-rtr, never sent, not named so after the close: " +
                       ::testing::PrintToString(person.reports));
    for (const std::string &t : sentTargets)
      if (notDone.count({kind, t}))
        faults.push_back("sent and answered, named not done: " + t);
    // The batches the server ran are said in the report seen after the
    // close (Users > Install showed each in a report of its own before).
    if (row.command.operation != 2)
      for (const std::string &t : sentTargets)
        if (after.empty() || after.back().find(t) == std::string::npos)
          faults.push_back("the report after the close does not say what became of " + t + ": " +
                           ::testing::PrintToString(after));
    EXPECT_EQ(faults, std::vector<std::string>());
    log.push_back(std::string(row.what) + ": " +
                  (faults.empty() ? "as it should" : std::to_string(faults.size()) + " faults"));
    EndEditor();
  }
  for (const std::string &line : log)
    std::cout << line << "\n";
}

// The URI resource's file import and export, each learnt with the server
// answering (its blocks); then closed at each block, one editor start
// each, and each block refused in turn, in one start per direction.
TEST_F(BatchStepSweep, UriFileBlocksClosedOrRefusedAtEach)
{
  const ScopedDataHome dataHome(reg.dir() + "/data");
  // Three blocks each way.
  std::string lines;
  for (size_t i = 0; lines.size() < 2500; ++i)
    lines += "http://intranet/page" + std::to_string(i) + "\n";
  const std::string source = local + "/urls.txt";
  std::ofstream(source, std::ios::binary | std::ios::trunc) << lines;
  const auto table = RwSweepOutcomeTable();
  int exports = 0;
  // A file to export to that is not there yet.
  auto target = [&] { return local + "/export-" + std::to_string(++exports) + ".txt"; };
  for (const bool import : {true, false}) {
    const char *direction = import ? "import" : "export";
    const std::string block = import ? "send-file-block" : "rcv-file-block";
    SCOPED_TRACE(direction);
    std::ofstream(files + "/intranet-uri.uri", std::ios::binary | std::ios::trunc) << lines;
    size_t blocks = 0;
    {
      ASSERT_TRUE(StartEditor());
      const size_t first = Count();
      const std::string file = import ? source : target();
      UriPerson person(import, file);
      person.clock = &clock;
      ASSERT_TRUE(sweep::PickMenuItem(app->GetMainFrame(), "Manage > Resources"));
      NxUiDriver::Settle();
      EXPECT_EQ(person.faults, std::vector<std::string>());
      EXPECT_TRUE(person.done) << "the transfer did not end done";
      EXPECT_EQ(Said(), std::vector<std::string>());
      if (import)
        EXPECT_EQ(person.listNamed, "urls.txt");
      else
        EXPECT_TRUE(fs::exists(file));
      for (const Taken &t : TakenSince(first))
        blocks += t.subject == block;
      log.push_back(std::string(direction) + ": " + std::to_string(blocks) + " blocks");
      ASSERT_GE(blocks, 2u);
      EndEditor();
    }
    // The judge of one transfer cut or refused: the window went by itself,
    // no file is named or written (a file that was there before keeps what
    // it held).
    std::map<std::string, std::string> heldBefore;
    auto judgeFiles = [&](const UriPerson &person, const std::string &file, std::vector<std::string> &faults) {
      for (const std::string &f : person.faults)
        faults.push_back(f);
      if (!person.transferShown)
        faults.push_back("no transfer window");
      else if (!person.endedAlone)
        faults.push_back("the transfer window stood until the person's Abort");
      if (import && person.listNamed == "urls.txt")
        faults.push_back("the resource names the file");
      if (!import && heldBefore.count(file)) {
        std::ifstream in(file, std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (now != heldBefore[file])
          faults.push_back("the export changed " + file + " that was there before");
      } else if (!import && fs::exists(file)) {
        faults.push_back("the export left " + file);
      }
    };
    // One transfer as the person asks for it, judged as cut or refused;
    // the boxes it brought.
    auto cutTransfer = [&](std::vector<std::string> &faults, bool replacing = false) {
      const std::string file = import ? source : target();
      if (replacing && !import) {
        // A file of the same name is there: the person agrees to replace it.
        heldBefore[file] = "old";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << heldBefore[file];
        boxes.Answer(IDYES);
      }
      UriPerson person(import, file);
      person.clock = &clock;
      if (!sweep::PickMenuItem(app->GetMainFrame(), "Manage > Resources"))
        faults.push_back("no Manage > Resources");
      NxUiDriver::Settle();
      judgeFiles(person, file, faults);
      return Said();
    };
    for (size_t n = 0; n < blocks; ++n) {
      SCOPED_TRACE("closed at block " + std::to_string(n + 1));
      ASSERT_TRUE(StartEditor());
      ASSERT_EQ("ok", server->Command("rule subject=" + block + " skip=" + std::to_string(n) + " mode=close"));
      std::vector<std::string> faults;
      const std::vector<std::string> said = cutTransfer(faults, true);
      if (Times(said, kClosedWord) != 1 || Times(said, kSilentWord) != 0)
        faults.push_back("boxes: " + ::testing::PrintToString(said));
      EXPECT_EQ(faults, std::vector<std::string>());
      log.push_back(std::string(direction) + " closed at block " + std::to_string(n + 1) + ": " +
                    (faults.empty() ? "as it should" : std::to_string(faults.size()) + " faults"));
      EndEditor();
    }
    ASSERT_TRUE(StartEditor());
    for (size_t n = 0; n < blocks; ++n) {
      SCOPED_TRACE("refused at block " + std::to_string(n + 1));
      boxes.Clear();
      const size_t first = Count();
      ASSERT_EQ("ok", server->Command("rule subject=" + block + " skip=" + std::to_string(n) +
                                      " status=error code=9 errtext=" + kBlockReasonWords));
      std::vector<std::string> faults;
      const std::vector<std::string> said = cutTransfer(faults);
      // The refused block judged as every refusal: its reason shown, in one
      // box, and no word of done or of not known said for it.
      for (std::string &f : sweep::JudgeOutcomes(sweep::PeerAnswers::Refused, table, {{block, true}}, said,
                                                 kBlockReason))
        faults.push_back(std::move(f));
      for (std::string &f : sweep::JudgeOneBox(said, kBlockReason))
        faults.push_back(std::move(f));
      if (Times(said, kSilentWord) != 0)
        faults.push_back("boxes: " + ::testing::PrintToString(said));
      JudgeStoppedTransfer(faults, first, std::string(direction) + " refused at block " + std::to_string(n + 1), log);
      ASSERT_EQ("ok", server->Command("clear-rules"));
      ASSERT_NE(app->GetMainFrame(), nullptr);
    }
    // Each block held in turn, in the same start: the window waits for it
    // as long as for an answer, then the copy stops by itself and says
    // how much of the file had gone (or come), whether the server kept it
    // not known.
    CNxSession *session = GetSession();
    ASSERT_NE(session, nullptr);
    for (size_t n = 0; n < blocks; ++n) {
      SCOPED_TRACE("held at block " + std::to_string(n + 1));
      boxes.Clear();
      const size_t first = Count();
      ASSERT_EQ("ok", server->Command("rule subject=" + block + " skip=" + std::to_string(n) + " count=1 mode=hold"));
      std::vector<std::string> faults;
      const std::string file = import ? source : target();
      UriPerson person(import, file);
      person.clock = &clock;
      // The window's end is due once the clock has passed the block's wait.
      person.settleBoundMs = 2000;
      person.whileShown = [&] {
        // Once the held block is at the server, the blocks before it have
        // been taken: its wait runs out.
        server->WaitRequests(first + 1);
        NxUiDriver::SettleUntil([&] {
          size_t sent = 0;
          for (const Taken &t : TakenSince(first))
            sent += t.subject == block;
          return sent > n;
        }, kNxWaitBoundMs);
        NxUiDriver::Settle();
        clock.Advance(int64_t(session->GetReplyTimeout()) * 1000 + 1);
      };
      if (!sweep::PickMenuItem(app->GetMainFrame(), "Manage > Resources"))
        faults.push_back("no Manage > Resources");
      NxUiDriver::Settle();
      judgeFiles(person, file, faults);
      const std::vector<std::string> said = Said();
      const size_t slash = file.rfind('/');
      const std::string copied = std::to_string(std::min(n * 1024, lines.size())) + " of " +
                                 std::to_string(lines.size()) + " bytes";
      const std::string lead = "No answer from the server: the copy ";
      if (said.size() != 1 || said[0].rfind(lead, 0) != 0 || said[0].find(file.substr(slash + 1)) == std::string::npos ||
          said[0].find(copied) == std::string::npos)
        faults.push_back("boxes: " + ::testing::PrintToString(said) + ", not one naming " + copied);
      JudgeStoppedTransfer(faults, first, std::string(direction) + " held at block " + std::to_string(n + 1), log);
      // The held answer goes; it changes nothing now.
      ASSERT_EQ("ok", server->Command("release"));
      ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
      NxUiDriver::Settle();
      ASSERT_EQ("ok", server->Command("clear-rules"));
      ASSERT_NE(app->GetMainFrame(), nullptr);
    }
    EndEditor();
  }
  for (const std::string &line : log)
    std::cout << line << "\n";
  std::cout << starts << " editor starts\n";
}

}  // namespace batchsweep
