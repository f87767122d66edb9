// The closed-connection state of the viewers' sweeps: the server closes the
// connection at the k-th request of one command, and a person answers what
// the program then asks and waits on. The person answers every question
// (a Yes/No or OK/Cancel box) by the order given, Yes first or No first and
// the other way at the next; an OK box with OK. While a wait holds the
// program (a print's page, a request), or a window that is a wait stands open
// (a progress window), the person waits: the clock runs on past every
// time-out once the program has seen the close. A wait that outlives them all on a dead connection is a fault,
// and the person gives it up (ends the hold, cancels the window).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/core/takebackbox.h"
#include "platform/qt/heldwait.h"
#include "platform/qt/window.h"
#include "platform/test/dialogscript.h"

namespace sweep {

// Yes and No: the first question's answer, the others alternating;
// AlwaysYes: every question answered Yes (OK, Retry).
enum class FirstAnswer { Yes, No, AlwaysYes };

class ClosedPerson : public NxMessageBoxService, public NxStandingBoxes, public NxHeldWaitHook, public NxModalHook {
public:
  // closed: whether the program has seen its connection close; before it
  // does, a wait is for an answer still on its way, and the clock stays.
  ClosedPerson(NxManualClock &clock, FirstAnswer first, std::function<bool()> closed);
  ~ClosedPerson() override;
  ClosedPerson(const ClosedPerson &) = delete;
  ClosedPerson &operator=(const ClosedPerson &) = delete;

  // A dialog of templateId that the command opens (to pick a file, to type
  // what to find): step answers it. Every other modal window is a wait.
  void Answer(UINT templateId, std::function<void(NxDialogDriver &)> step);

  // The close while a question stands: the first question the program asks
  // while its connection lasts that held() picks (by its text) is left
  // standing, close() has the server
  // close the connection, and the person answers it only once the program
  // has run what the close brought and gone() holds (its main window
  // closed), unless the program took the question back first. Until that
  // question comes the clock runs on in the program's waits, so that its
  // time-outs fall due on answers the server holds.
  void HoldQuestionUntilClosed(std::function<bool(const std::string &)> held, std::function<void()> close,
                               std::function<bool()> gone);
  // What the person does on seeing a box, before answering it (given its text).
  void OnBox(std::function<void(const std::string &)> seen) { m_seen = std::move(seen); }
  // What the person does once in each wait on the server, when the program
  // has nothing to do but wait (a job's wait that holds it, or the person's
  // own WaitUntil), before waiting on: opening the menus, say.
  void WhileWaiting(std::function<void()> step) { m_whileWaiting = std::move(step); }
  // The questions that stood when the connection closed.
  int QuestionsStood() const { return m_stood; }

  int Show(const char *text, const char *caption, UINT type) override;
  size_t OpenBoxCount() override { return m_standing.size(); }
  void CloseBoxesFrom(size_t depth) override;
  void Waiting() override;
  void RunModal(CWnd *wnd, UINT templateId) override;

  // Runs the program's loop until done() holds, the person waiting
  // meanwhile; false when it never did.
  bool WaitUntil(const std::function<bool()> &done);

  // The boxes shown, in order, with the answer given after a tab.
  const std::vector<std::string> &Boxes() const { return m_boxes; }
  // How many questions the person answered.
  int Questions() const { return m_questions; }
  // The waits that outlived every time-out, in words.
  const std::vector<std::string> &Faults() const { return m_faults; }

  // How far the person lets the clock run in one go, and how many times a
  // wait may see it before it counts as never ending.
  static constexpr int64_t kStepMs = 30000;
  static constexpr int kPatience = 40;

private:
  // The held question, standing until the close and after it.
  int StandUntilClosed(const std::string &text, UINT type);
  // Whether the clock is to run on before the connection closes: a
  // question is awaited.
  bool AwaitsQuestion() const { return m_close && m_stood == 0; }

  NxManualClock &m_clock;
  std::function<bool(const std::string &)> m_held;
  std::function<void()> m_close;
  std::function<bool()> m_gone;
  std::function<void(const std::string &)> m_seen;
  void RunWhileWaiting();
  std::function<void()> m_whileWaiting;
  bool m_inStep = false;
  NxInputHold *m_steppedHold = nullptr;  // the wait the step last ran in
  int m_stood = 0;
  // The boxes standing now, innermost last: whether each was taken back.
  std::vector<bool> m_standing;
  FirstAnswer m_first;
  std::function<bool()> m_closed;
  int m_questions = 0;
  int m_waited = 0;  // steps of the clock in the current held wait
  std::map<UINT, std::function<void(NxDialogDriver &)>> m_steps;
  std::vector<std::string> m_boxes;
  std::vector<std::string> m_faults;
  NxMessageBoxService *m_prevBoxes;
  NxHeldWaitHook *m_prevHook;
  NxModalHook *m_prevModal;
};

// Files whose names end in a temporary's suffix (".XXXXXX" of six letters and
// digits) under folder, with their relative names.
std::vector<std::string> TemporariesUnder(const std::string &folder);

}  // namespace sweep
