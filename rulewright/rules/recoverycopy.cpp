#include "rules/recoverycopy.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "nxu/folders.h"
#include "platform/core/strtable.h"
#include "platform/qt/filedlg.h"
#include "platform/qt/window.h"
#include "rules/awaitedchanges.h"
#include "rules/objectchange.h"
#include "rules/res/rwanswerres.h"
#include "rules/res/rwdocres.h"

namespace {

// In base (which must exist), a new owner-only folder "policy-" and the
// local time, numbered when that is taken. Empty when none could be made;
// tried then names where it was to be, why what went wrong.
std::string MakeStampedFolder(const std::string &base, std::string &tried, std::string &why)
{
  time_t now = time(nullptr);
  struct tm local {};
  char stamp[32] = "";
  if (localtime_r(&now, &local))
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string first = base + "/policy-" + stamp;
  for (int n = 1; n < 100; ++n) {
    std::string folder = n == 1 ? first : first + "-" + std::to_string(n);
    tried = folder;
    if (mkdir(folder.c_str(), 0700) == 0)
      return folder;
    if (errno != EEXIST) {
      why = strerror(errno);
      return std::string();
    }
  }
  why = "every name for a folder of this second is taken";
  return std::string();
}

// A new owner-only folder for one lost session's edits:
// $XDG_DATA_HOME/nexora/recovery (or ~/.local/share/...), and in it
// "policy-" and the local time. Empty when none could be made; tried then
// names where it was to be, why what went wrong.
std::string MakeRecoveryFolder(std::string &tried, std::string &why)
{
  const char *data = getenv("XDG_DATA_HOME");
  const char *home = getenv("HOME");
  std::string base;
  if (data && data[0] == '/')
    base = data;
  else if (home && home[0] == '/')
    base = std::string(home) + "/.local/share";
  else {
    tried = "the recovery folder";
    why = "neither XDG_DATA_HOME nor HOME names a folder";
    return std::string();
  }
  base += "/nexora/recovery";
  tried = base;
  if (base.size() >= PATH_MAX) {
    why = strerror(ENAMETOOLONG);
    return std::string();
  }
  why = nx_make_folders(base);
  if (!why.empty())
    return std::string();
  return MakeStampedFolder(base, tried, why);
}

// Writes the copy into a folder made for it; a folder that did not take it
// goes again with whatever was written into it, so that no empty or partial
// copy is left for a policy. 1 when written.
int WriteCopyOrRemove(const RwCopyWriter &write, const std::string &folder, std::string &why)
{
  if (write(folder, why))
    return 1;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}

// The removals a copy written now does not hold: those not known, and
// those the server took.
struct RemovalsNotInCopy {
  std::vector<std::string> notKnown, taken;
  // Besides the removals: the changes not answered, and the wizard runs
  // that waited for them.
  std::vector<std::string> changesNotKnown, wizardRunsLost;
};

std::vector<std::string> NamesOf(const std::vector<CString> &names)
{
  std::vector<std::string> out;
  for (const CString &name : names)
    out.emplace_back(name.GetString());
  return out;
}

RemovalsNotInCopy RemovalsNotHeldNow()
{
  // A removal not known is said by its own words.
  std::vector<std::string> changes;
  const std::vector<std::string> removals = NamesOf(RwRemovalsNotKnown());
  for (const CString &part : RwChangesNotKnown()) {
    bool removal = false;
    for (const std::string &name : removals)
      removal = removal || part == RwAnswerText(IDS_PART_REMOVAL_OF, name.c_str());
    if (!removal)
      changes.emplace_back(part.GetString());
  }
  return RemovalsNotInCopy{removals, NamesOf(RwRemovalsTakenNotInCopy()), changes, NamesOf(RwWizardRunsWaiting())};
}

// The outcome's record of what a copy written now does not hold.
void NoteNotHeld(RwRecoveryOutcome &out, const RemovalsNotInCopy &notHeld)
{
  out.removalsNotHeld = notHeld.notKnown;
  out.removalsTaken = notHeld.taken;
  out.notKnown = notHeld.changesNotKnown;
  out.wizardRunsLost = notHeld.wizardRunsLost;
}

// "a", "a and b", "a, b and c".
std::string RemovalList(const std::vector<std::string> &names)
{
  std::string list;
  for (size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return list;
}

// The words that name a copy, with the removals it does not hold said
// after their first line (where the folder is named): the command that
// opens the folder stays their last line, as a person copies it.
CString WithRemovalsNotHeld(const CString &words, const RemovalsNotInCopy &removals)
{
  if (removals.notKnown.empty() && removals.taken.empty() && removals.changesNotKnown.empty() &&
      removals.wizardRunsLost.empty())
    return words;
  CString said;
  auto add = [&said](const CString &line) { said = said.IsEmpty() ? line : said + "\n" + line; };
  if (!removals.changesNotKnown.empty()) {
    CString changes;
    AfxFormatString1(changes, IDS_RECOVERY_CHANGES_NOT_KNOWN, RemovalList(removals.changesNotKnown).c_str());
    add(changes);
  }
  if (!removals.wizardRunsLost.empty()) {
    CString runs;
    AfxFormatString1(runs, IDS_RECOVERY_WIZARD_RUN_LOST, RemovalList(removals.wizardRunsLost).c_str());
    add(runs);
  }
  if (!removals.notKnown.empty()) {
    CString notKnown;
    AfxFormatString1(notKnown, IDS_RECOVERY_REMOVALS_NOT_KNOWN, RemovalList(removals.notKnown).c_str());
    add(notKnown);
  }
  if (!removals.taken.empty()) {
    CString taken;
    AfxFormatString1(taken, IDS_RECOVERY_REMOVALS_TAKEN, RemovalList(removals.taken).c_str());
    add(taken);
  }
  const std::string text = words.GetString();
  const size_t line = text.find('\n');
  if (line == std::string::npos)
    return words + "\n" + said;
  return CString(text.substr(0, line + 1).c_str()) + said + "\n" + text.substr(line + 1).c_str();
}

}  // namespace

CRwHeldBoxes::CRwHeldBoxes() : m_prev(NxGetMessageBoxService()) { NxSetMessageBoxService(this); }

CRwHeldBoxes::~CRwHeldBoxes() { NxSetMessageBoxService(m_prev); }

int CRwHeldBoxes::Show(const char *text, const char *, UINT type)
{
  if (m_first.empty() && text)
    m_first = text;
  return NxDismissButton(type);
}

void CRwHeldBoxes::CloseOpenBoxes()
{
  if (m_prev)
    m_prev->CloseOpenBoxes();
}

// The edits are written into the recovery folder; when it cannot be made or
// written, into a new private folder under the temporary folder, so that
// they are lost only when neither place takes them.
RwRecoveryOutcome RwKeepInRecoveryFolder(const RwCopyWriter &write)
{
  RwRecoveryOutcome out;
  std::string folder = MakeRecoveryFolder(out.tried, out.why);
  if (!folder.empty()) {
    NoteNotHeld(out, RemovalsNotHeldNow());
    if (WriteCopyOrRemove(write, folder, out.why)) {
      out.tried = folder;
      out.kept = true;
      return out;
    }
    out.tried = folder;
  }
  std::string made;
  out.asideWhy = nx_make_private_temp_folder("nexora-recovery-", made);
  if (!out.asideWhy.empty())
    return out;
  NoteNotHeld(out, RemovalsNotHeldNow());
  if (!WriteCopyOrRemove(write, made, out.asideWhy))
    return out;
  out.aside = made;
  out.kept = true;
  return out;
}

// What is said of where the edits went; *icon the box's icon. Edits no
// folder took are asked a folder for, unless the program is ending.
CString RwRecoveryOutcomeText(const RwRecoveryOutcome &outcome, UINT *icon, bool ending)
{
  CString text;
  if (outcome.kept && outcome.aside.empty()) {
    AfxFormatString1(text, IDS_RECOVERY_WRITTEN, outcome.tried.c_str());
    text = WithRemovalsNotHeld(text, {outcome.removalsNotHeld, outcome.removalsTaken, outcome.notKnown, outcome.wizardRunsLost});
    *icon = MB_ICONINFORMATION;
    return text;
  }
  AfxFormatString2(text, IDS_RECOVERY_FAILED, outcome.tried.c_str(), outcome.why.c_str());
  CString more;
  if (outcome.kept) {
    AfxFormatString1(more, IDS_RECOVERY_WRITTEN_ASIDE, outcome.aside.c_str());
    more = WithRemovalsNotHeld(more, {outcome.removalsNotHeld, outcome.removalsTaken, outcome.notKnown, outcome.wizardRunsLost});
  } else {
    AfxFormatString1(more, ending ? IDS_RECOVERY_LOST_AT_END : IDS_RECOVERY_LOST, outcome.asideWhy.c_str());
  }
  text += "\n\n";
  text += more;
  *icon = outcome.kept ? MB_ICONWARNING : MB_ICONERROR;
  return text;
}

// A box that the program's end closed, or answered unseen, is read by no
// one: where the work went is said on standard error instead.
static void SayKeptWhereTheEndLeavesNoBox(const CString &text)
{
  if (!NxMessageBoxesEnded())
    return;
  std::fprintf(stderr, "rulewright: %s\n", static_cast<const char *>(text));
  std::fflush(stderr);
}

void RwShowRecoveryOutcome(const RwRecoveryOutcome &outcome)
{
  UINT icon = 0;
  CString text = RwRecoveryOutcomeText(outcome, &icon);
  AfxMessageBox(text, MB_OK | icon);
  // Work no folder took is said by the end itself, which tries again.
  if (outcome.kept)
    SayKeptWhereTheEndLeavesNoBox(text);
}

// Neither the recovery folder nor a temporary one took the edits: the
// person is asked for a folder, again after each that did not take them
// (its reason said), until one does or the dialog is cancelled. The copy
// goes into a new "policy-" folder inside the chosen one. 1 when kept.
int RwKeepInAChosenFolder(const RwCopyWriter &write, const std::function<void()> &kept)
{
  CString title;
  AfxLoadString(IDS_RECOVERY_CHOOSE, title);
  std::string start;
  for (;;) {
    CFolderPickerDialog dialog(start.empty() ? nullptr : start.c_str(), 0, AfxGetMainWnd());
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
      return 0;
    start = static_cast<const char *>(dialog.GetFolderPath());
    std::string tried, why;
    std::string folder = MakeStampedFolder(start, tried, why);
    const RemovalsNotInCopy notHeld = RemovalsNotHeldNow();
    if (!folder.empty() && WriteCopyOrRemove(write, folder, why)) {
      // Kept before the box says so: an end that comes while it is up
      // finds the work kept and does not write it again elsewhere.
      if (kept)
        kept();
      CString text;
      AfxFormatString1(text, IDS_RECOVERY_WRITTEN, folder.c_str());
      text = WithRemovalsNotHeld(text, notHeld);
      AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
      SayKeptWhereTheEndLeavesNoBox(text);
      return 1;
    }
    CString text;
    AfxFormatString2(text, IDS_RECOVERY_FAILED, tried.c_str(), why.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
  }
}

