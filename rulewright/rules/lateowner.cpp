#include "rules/lateowner.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/latework.h"
#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/frame.h"
#include "rules/awaitedchanges.h"
#include "rules/editorhost.h"
#include "rules/requestoutcomes.h"
#include "rules/res/rwanswerres.h"
#include "rules/unanswered.h"

namespace {

// Who asks for the work the late answers leave: it outlives every window.
const void *Owner()
{
  static const char owner = 0;
  return &owner;
}

// Whether word (a string id) reads whole, with no name to put in it: the
// plain follower knows no object, so the words that name one are not its.
bool Whole(UINT word)
{
  CString text;
  return word && AfxLoadString(word, text) && text.Find("%1") < 0;
}

// Whether row says word when its request is refused.
bool SaysRefused(const RwRequestOutcome *row, UINT word)
{
  return row && word && std::find(row->refusedSays, row->refusedSays + kRwOutcomeWords, word) !=
                            row->refusedSays + kRwOutcomeWords;
}

// Whether the status bar says now one of the words row gives its request
// unanswered (the part before the name it puts in).
bool SaysNotKnownNow(const RwRequestOutcome *row)
{
  auto *frame = dynamic_cast<CFrameWnd *>(AfxGetMainWnd());
  auto *bar = frame && frame->m_hWnd ? dynamic_cast<CStatusBar *>(frame->GetMessageBar()) : nullptr;
  if (!row || !bar || !bar->m_hWnd)
    return false;
  const CString shown = bar->GetPaneText(0);
  for (UINT id : row->notKnownSays) {
    CString word;
    if (!id || !AfxLoadString(id, word))
      continue;
    const int name = word.Find("%1");
    const CString fixed = name < 0 ? word : word.Left(name);
    if (!fixed.IsEmpty() && shown.Left(fixed.GetLength()) == fixed)
      return true;
  }
  return false;
}

}  // namespace

void RwOwnPlainLateAnswers(CNxSession *session)
{
  if (!session)
    return;
  session->SetPlainLateFollower(RwHeardPlainLateAnswer);
  session->SetPlainLateTeller(RwTellLateRefusal);
  // While a change's answer is out, the status bar says that an answer is
  // awaited rather than that the editor is ready.
  NxSetLateAnswersOut([] { return !RwChangesNotKnown().empty(); });
}

void RwTellLateRefusal(const char *subject, const char *reason)
{
  RwAddAnswerResources();
  const RwRequestOutcome *row = RwFindRequestOutcome(subject);
  // Nothing waits for such a request's answer: nobody to tell.
  if (row && row->refusedPlace == kRefusalNone)
    return;
  const UINT name = row ? (row->refusedName ? row->refusedName : row->lateName) : 0;
  // What became of the change, in the words the refusal in time gives it.
  const UINT then = row && SaysRefused(row, row->lateSays[1]) && Whole(row->lateSays[1]) ? row->lateSays[1] : 0;
  CString text;
  if (name) {
    text = RwCommandRefusedText(name, reason, then);
  } else {
    text = reason ? reason : "";
    CString after;
    if (then && AfxLoadString(then, after))
      text += (text.IsEmpty() ? "" : "\n\n") + after;
  }
  if (!text.IsEmpty())
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

void RwHeardPlainLateAnswer(const char *subject, NxSet *reply)
{
  const RwLateAnswer answer = RwReadLateAnswer(GetSession(), reply);
  RwNotKnownAnswerCame();
  // Told once the reply has been read, from the program's own loop. It
  // changes no object or rule, so it does not wait for the windows: the
  // person hears of it over the window in front.
  RwRunLaterInWindow(Owner(), [said = std::string(subject ? subject : ""), answer] {
    const RwRequestOutcome *row = RwFindRequestOutcome(said.c_str());
    // The status bar's word that no answer came (Show Policy's) is no
    // longer true; any other word stays, the work's own.
    const bool stale = SaysNotKnownNow(row);
    if (answer.refused)
      RwTellLateRefusal(said.c_str(), answer.reason);
    else if (row && Whole(row->lateSays[0]) && RwShowOutcome(said.c_str(), kSaysLateDone, row->lateSays[0]))
      return;
    if (stale)
      ShowStatusMessage(AFX_IDS_IDLEMESSAGE);
  });
}

std::vector<CString> RwPlainChangesNotKnown()
{
  std::vector<CString> parts;
  CNxSession *session = GetSession();
  if (!session)
    return parts;
  for (const std::string &subject : session->FollowedSubjects(session->PlainLateOwner())) {
    const RwRequestOutcome *row = RwFindRequestOutcome(subject.c_str());
    if (!row || !row->changePart)
      continue;
    const CString part = RwAnswerText(row->changePart, "");
    if (std::find(parts.begin(), parts.end(), part) == parts.end())
      parts.push_back(part);
  }
  return parts;
}
