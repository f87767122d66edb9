#include "rules/unanswered.h"

#include <cstdlib>
#include <vector>

#include "common/latework.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "rules/editorhost.h"
#include "rules/res/rwanswerres.h"
#include "rules/awaitedchanges.h"

namespace {

// A box of word, with name in its place, when subject's row gives it.
void TellFormatted(const char *subject, RwOutcomeSaid said, UINT word, const char *name)
{
  if (UINT id = RwOutcomeWord(subject, said, word)) {
    if (said == kSaysNotKnown)
      RwTellNotKnown(RwAnswerText(id, name), MB_OK | MB_ICONWARNING);
    else
      AfxMessageBox(RwAnswerText(id, name), MB_OK | MB_ICONWARNING);
  }
}

// The status bar's word, with name in its place, when subject's row gives it.
void ShowFormatted(const char *subject, RwOutcomeSaid said, UINT word, const char *name)
{
  if (UINT id = RwOutcomeWord(subject, said, word))
    ShowStatusText(RwAnswerText(id, name));
}

// The caption of the installed policies' window, saying word of its list.
CString InstalledListCaption(RwOutcomeSaid said, UINT word, const char *caption)
{
  UINT id = RwOutcomeWord("get-installed-candidates", said, word);
  return id ? RwAnswerText(id, caption) : CString(caption ? caption : "");
}

}  // namespace

namespace {

// The words of a refusal of command: named in the command's box (with then,
// where the row gives it) where the refused request's row says so; else the
// server's text as it gave it (empty when it gave none).
CString RefusedText(const char *subject, UINT command, const char *reason, UINT then = 0)
{
  if (RwOutcomeWord(subject, kSaysRefused, IDS_COMMAND_REFUSED))
    return RwCommandRefusedText(command, reason, then ? RwOutcomeWord(subject, kSaysRefused, then) : 0);
  return reason ? CString(reason) : CString();
}

void ShowRefusal(const CString &text)
{
  if (!text.IsEmpty())
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

CNxSession::RefusalTeller Teller(UINT command, UINT then = 0)
{
  if (!command)
    return nullptr;
  return [command, then](const char *subject, const char *reason) {
    ShowRefusal(RefusedText(subject, command, reason, then));
  };
}

}  // namespace

// Every form is a run with its teller; only the teller differs.
CRwRequestRun::CRwRequestRun(CNxSession *session, const void *owner, CNxSession::LateReply onLate, bool goOn,
                             CNxSession::RefusalTeller tell)
    : m_session(session), m_running(session != nullptr)
{
  if (m_session)
    m_session->BeginRun(owner, std::move(onLate), goOn, std::move(tell));
}

CRwRequestRun::CRwRequestRun(CNxSession *session, const void *owner, CNxSession::LateReply onLate, bool goOn,
                             UINT command)
    : CRwRequestRun(session, owner, std::move(onLate), goOn, Teller(command))
{
}

CRwRequestRun::CRwRequestRun(CNxSession *session, UINT command, UINT then)
    : CRwRequestRun(session, this, nullptr, false, Teller(command, then))
{
}

CRwRequestRun::CRwRequestRun(CNxSession *session, CNxSession::RefusalTeller tell)
    : CRwRequestRun(session, this, nullptr, false, std::move(tell))
{
}

CRwRequestRun::~CRwRequestRun() { End(); }

CNxSession::RefusalTeller RwRefusedParts::Teller()
{
  return [this](const char *subject, const char *reason) {
    if (m_heard)
      return;
    m_heard = true;
    m_subject = subject ? subject : "";
    m_reason = reason ? reason : "";
  };
}

void RwRefusedParts::Part(const CString &name, bool stored) { (stored ? m_stored : m_notStored).push_back(name); }

void RwRefusedParts::PartNotKnown(const CString &name) { m_notKnown.push_back(name); }

namespace {

// "a", "a and b", "a, b and c".
CString Listed(const std::vector<CString> &names)
{
  CString out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i)
      out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

void RwRefusedParts::Tell(UINT command)
{
  if (!m_heard)
    return;
  m_heard = false;
  const char *subject = m_subject.c_str();
  CString text = RefusedText(subject, command, m_reason.c_str());
  if (!m_notStored.empty())
    if (UINT id = RwOutcomeWord(subject, kSaysRefused, IDS_PARTS_NOT_STORED))
      text += "\n\n" + RwAnswerText(id, Listed(m_notStored));
  if (!m_notStored.empty() && !m_stored.empty())
    if (UINT id = RwOutcomeWord(subject, kSaysRefused, IDS_PARTS_STORED))
      text += "\n" + RwAnswerText(id, Listed(m_stored));
  if (!m_notStored.empty() && !m_notKnown.empty())
    if (UINT id = RwOutcomeWord(subject, kSaysRefused, IDS_PARTS_NOT_KNOWN))
      text += "\n" + RwAnswerText(id, Listed(m_notKnown));
  ShowRefusal(text);
}

RwRequestEnd CRwRequestRun::Outcome()
{
  const CNxSession::RunEnd &end = End();
  return !end.Known() ? RW_REQUEST_NOT_KNOWN : end.refused ? RW_REQUEST_REFUSED : RW_REQUEST_DONE;
}

namespace {

CString ReasonGiven(const char *reason);

std::vector<CRwObjectInHand *> &InHand()
{
  static std::vector<CRwObjectInHand *> objects;
  return objects;
}

}  // namespace

CRwObjectInHand::CRwObjectInHand(const char *name, const char *former, bool removal)
    : m_name(name ? name : ""), m_former(former ? former : ""), m_removal(removal)
{
  InHand().push_back(this);
}

CRwObjectInHand::~CRwObjectInHand() { std::erase(InHand(), this); }

CString CRwObjectInHand::Named(bool removal)
{
  if (InHand().empty() || InHand().back()->m_name.IsEmpty())
    return CString();
  RwAddAnswerResources();
  const CRwObjectInHand &object = *InHand().back();
  CString text;
  // A rename is one change to the person, whichever of its requests the
  // server refused (the old entry's removal too).
  if (!object.m_removal && !object.m_former.IsEmpty() && object.m_former != object.m_name)
    AfxFormatString2(text, IDS_NAME_RENAME_OF, object.m_former, object.m_name);
  // Another request of the change (a removal that goes with a save, a
  // partner's entry) is not this object's: the row's words name it.
  else if (removal == object.m_removal)
    AfxFormatString1(text, removal ? IDS_NAME_REMOVAL_OF : IDS_NAME_SAVE_OF, object.m_name);
  return text;
}

void RwTellPlainRefusal(const char *subject, const char *reason)
{
  // The row's name for what was refused, whatever else its refusal says;
  // an object's change names the object.
  const RwRequestOutcome *row = RwFindRequestOutcome(subject);
  if (row && (row->refusedName == IDS_NAME_OBJECT_SAVE || row->refusedName == IDS_NAME_OBJECT_REMOVAL)) {
    const CString named = CRwObjectInHand::Named(row->refusedName == IDS_NAME_OBJECT_REMOVAL);
    if (!named.IsEmpty()) {
      RwAddAnswerResources();
      CString text;
      AfxFormatString2(text, IDS_COMMAND_REFUSED, named, ReasonGiven(reason));
      ShowRefusal(text);
      return;
    }
  }
  ShowRefusal(row && row->refusedName ? RwCommandRefusedText(row->refusedName, reason)
                                      : reason ? CString(reason) : CString());
}

namespace {

// The server's reason for a box, or the words for none when it gave none.
CString ReasonGiven(const char *reason)
{
  CString why;
  if (reason && *reason)
    why = reason;
  else
    AfxLoadString(IDS_REFUSAL_NO_REASON, why);
  return why;
}

}  // namespace

CString RwCommandRefusedText(UINT command, const char *reason, UINT then)
{
  RwAddAnswerResources();
  CString name, text;
  AfxLoadString(command, name);
  AfxFormatString2(text, IDS_COMMAND_REFUSED, name, ReasonGiven(reason));
  CString after;
  if (then && AfxLoadString(then, after) && !after.IsEmpty())
    text += "\n\n" + after;
  return text;
}

const CNxSession::RunEnd &CRwRequestRun::End()
{
  if (m_running)
    m_end = m_session->EndRun();
  m_running = false;
  return m_end;
}

RwLateAnswer RwReadLateAnswer(CNxSession *session, NxSet *reply)
{
  RwLateAnswer answer;
  NxSet *seq = reply ? reply->Find(NxAtom("seq")) : nullptr;
  answer.seq = seq ? atoi(seq->Name().Text()) : 0;
  answer.refused = !session || !reply || session->CheckReplyStatus(reply, 0) != 0;
  NxSet *text = answer.refused && reply ? reply->Find(NxAtom("error-text")) : nullptr;
  if (text)
    answer.reason = text->Name().Text();
  return answer;
}

void RwShowRefusal(const RwLateAnswer &answer)
{
  if (answer.refused && !answer.reason.IsEmpty())
    AfxMessageBox(answer.reason, MB_OK | MB_ICONWARNING);
}

namespace {

// The late work is the programs' shared queue; the editor says that it
// waits in its own status bar, through its host.
void EditorSaysLateWork()
{
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  NxSetLateWorkSay([] {
    RwAddAnswerResources();
    ShowStatusMessage(IDS_LATE_ANSWER_WAITS);
  });
}

}  // namespace

void RwRunLater(const void *owner, std::function<void()> work)
{
  EditorSaysLateWork();
  NxRunLater(owner, std::move(work));
}

void RwRunLaterInWindow(const void *owner, std::function<void()> work)
{
  EditorSaysLateWork();
  NxRunLaterInWindow(owner, std::move(work));
}

void RwForgetLater(const void *owner) { NxForgetLater(owner); }

bool RwLateWorkWaits() { return NxLateWorkWaits(); }

void RwTakeInLateWork() { NxRunAllLateWork(); }

bool RwRunningLateWork() { return NxRunningLateWork(); }

bool RwShowOutcome(const char *subject, RwOutcomeSaid said, UINT word)
{
  RwAddAnswerResources();
  const UINT id = RwOutcomeWord(subject, said, word);
  if (id)
    ShowStatusMessage(id);
  return id != 0;
}

void RwShowSaveNotKnown() { RwShowOutcome(kRwSaveSubject, kSaysNotKnown, IDS_SAVE_NOT_KNOWN); }

void RwTellObjectSaveNotKnown(const char *subject, const char *name)
{
  TellFormatted(subject, kSaysNotKnown, IDS_OBJECT_SAVE_NOT_KNOWN, name);
}

void RwShowInstalledPolicyNotShown(const char *subject, const char *target)
{
  ShowFormatted(subject, kSaysNotKnown, IDS_INSTALLED_POLICY_NOT_SHOWN, target);
}

namespace {

// The object the status bar says was not saved, and those words, while
// they stand there.
struct NotSavedShown {
  CString name, words;
};

NotSavedShown &ShownNotSaved()
{
  static NotSavedShown shown;
  return shown;
}

}  // namespace

void RwShowObjectSaveHeard(const char *subject, const char *name, bool refused)
{
  if (refused)
    ShowFormatted(subject, kSaysLateRefused, IDS_OBJECT_NOT_SAVED_LATE, name);
  else
    ShowFormatted(subject, kSaysLateDone, IDS_OBJECT_SAVED_LATE, name);
  ShownNotSaved() = refused ? NotSavedShown{name, RwStatusTextShown()} : NotSavedShown{};
}

void RwObjectSaveTaken(const char *name)
{
  NotSavedShown &shown = ShownNotSaved();
  if (!name || shown.name.IsEmpty() || shown.name != name)
    return;
  const bool stands = shown.words == RwStatusTextShown();
  shown = NotSavedShown{};
  // Something else was said since: that stays.
  if (stands)
    ShowStatusMessage(AFX_IDS_IDLEMESSAGE);
}

void RwTellObjectRemovalNotKnown(const char *subject, const char *name)
{
  TellFormatted(subject, kSaysNotKnown, IDS_OBJECT_REMOVAL_NOT_KNOWN, name);
}

void RwTellObjectRemovalLost(const char *subject, const char *name)
{
  TellFormatted(subject, kSaysNotKnown, IDS_OBJECT_REMOVAL_LOST, name);
}

void RwShowObjectRemovalHeard(const char *subject, const char *name, bool refused)
{
  if (refused)
    ShowFormatted(subject, kSaysLateRefused, IDS_OBJECT_NOT_REMOVED_LATE, name);
  else
    ShowFormatted(subject, kSaysLateDone, IDS_OBJECT_REMOVED_LATE, name);
}

CString RwInstalledListNotKnownCaption(const char *caption)
{
  return InstalledListCaption(kSaysNotKnown, IDS_INSTALLED_LIST_NOT_KNOWN, caption);
}

CString RwInstalledListRefusedCaption(const char *caption)
{
  return InstalledListCaption(kSaysRefused, IDS_INSTALLED_LIST_REFUSED, caption);
}
