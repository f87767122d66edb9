#include "tests/sweep/harness/closedperson.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "platform/core/msgqueue.h"
#include "platform/qt/dialog.h"
#include "platform/test/uidriver.h"

namespace sweep {

ClosedPerson::ClosedPerson(NxManualClock &clock, FirstAnswer first, std::function<bool()> closed)
    : m_clock(clock), m_first(first), m_closed(std::move(closed)), m_prevBoxes(NxGetMessageBoxService()), m_prevHook(NxGetHeldWaitHook()),
      m_prevModal(NxGetModalHook())
{
  NxSetMessageBoxService(this);
  NxSetHeldWaitHook(this);
  NxSetModalHook(this);
}

ClosedPerson::~ClosedPerson()
{
  NxSetModalHook(m_prevModal);
  NxSetHeldWaitHook(m_prevHook);
  NxSetMessageBoxService(m_prevBoxes);
}

void ClosedPerson::Answer(UINT templateId, std::function<void(NxDialogDriver &)> step)
{
  m_steps[templateId] = std::move(step);
}

void ClosedPerson::HoldQuestionUntilClosed(std::function<bool(const std::string &)> held,
                                           std::function<void()> close, std::function<bool()> gone)
{
  m_held = std::move(held);
  m_close = std::move(close);
  m_gone = std::move(gone);
}

void ClosedPerson::CloseBoxesFrom(size_t depth)
{
  for (size_t i = depth; i < m_standing.size(); ++i)
    m_standing[i] = true;
}

int ClosedPerson::StandUntilClosed(const std::string &text, UINT type)
{
  ++m_stood;
  const size_t depth = m_standing.size();
  m_standing.push_back(false);
  m_close();
  // The box's own loop runs meanwhile, one message at a time: the close's
  // notice, what the program does about it, its window's end.
  WaitUntil([&] { return m_standing[depth] || (m_closed() && m_gone && m_gone()); });
  const bool takenBack = m_standing[depth];
  m_standing.pop_back();
  if (takenBack) {
    m_boxes.push_back(text + "\tTaken back");
    return NxDismissButton(type);
  }
  m_faults.push_back("\"" + text + "\" stood after the connection closed" +
                     (m_gone && m_gone() ? " and the program's window with it" : ""));
  return 0;
}

int ClosedPerson::Show(const char *text, const char *, UINT type)
{
  m_steppedHold = nullptr;
  if (m_seen)
    m_seen(text ? text : "");
  // A box's loop runs what the program queued before the person reads it
  // and answers (a close posted before it, the answers come meanwhile).
  const size_t depth = m_standing.size();
  m_standing.push_back(false);
  while (!m_standing[depth] && NxPumpMessage(NX_MSG_ALL)) {
  }
  const bool takenBack = m_standing[depth];
  m_standing.pop_back();
  if (takenBack) {
    m_boxes.push_back(std::string(text ? text : "") + "\tTaken back");
    return NxDismissButton(type);
  }
  int answer = IDOK;
  const UINT buttons = type & MB_TYPEMASK;
  if (buttons != MB_OK && m_close && m_stood == 0 && !m_closed() && m_held(text ? text : ""))
    if (int taken = StandUntilClosed(text ? text : "", type))
      return taken;
  if (buttons != MB_OK) {
    // Questions alternate, starting with the order's first answer.
    const bool yes =
        m_first == FirstAnswer::AlwaysYes || (m_questions % 2 == 0) == (m_first == FirstAnswer::Yes);
    ++m_questions;
    if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL)
      answer = yes ? IDYES : IDNO;
    else if (buttons == MB_OKCANCEL)
      answer = yes ? IDOK : IDCANCEL;
    else if (buttons == MB_RETRYCANCEL)
      answer = yes ? IDRETRY : IDCANCEL;
    else
      answer = NxDismissButton(type);
  }
  m_boxes.push_back(std::string(text ? text : "") + "\t" +
                    (answer == IDYES ? "Yes" : answer == IDNO ? "No" : answer == IDCANCEL ? "Cancel" : "OK"));
  return answer;
}

void ClosedPerson::Waiting()
{
  if (!m_closed() && AwaitsQuestion()) {
    // The server holds the answer: on until the program asks about it.
    if (NxHasMessage(NX_MSG_TIMER | NX_MSG_SOCKET | NX_MSG_PAINT))
      return;
    if (++m_waited > kPatience) {
      m_faults.push_back("a wait on an answer the server holds asked nothing past every time-out");
      m_waited = 0;
      if (NxInputHold *hold = NxInputHold::Current())
        hold->End();
      return;
    }
    m_clock.Advance(kStepMs);
    return;
  }
  if (!m_closed())
    return;
  // Once for each wait on the silent server that holds the program (a box
  // shown meanwhile starts another); then the wait's loop looks again at
  // what the step left it.
  constexpr UINT kDue = NX_MSG_TIMER | NX_MSG_SOCKET | NX_MSG_PAINT;
  if (NxInputHold *hold = NxInputHold::Current(); hold && hold != m_steppedHold && m_whileWaiting) {
    m_steppedHold = hold;
    RunWhileWaiting();
    if (!m_closed() || NxHasMessage(kDue))
      return;
  }
  // On, step by step, until something falls due (a time-out's timer) or
  // the wait's own time-out has passed.
  const int64_t deadline = NxHeldWaitDeadline();
  while (!NxHasMessage(kDue) && (deadline < 0 || NxNowMs() <= deadline)) {
    if (++m_waited > kPatience) {
      m_faults.push_back("a wait held the program past every time-out on a closed connection");
      m_waited = 0;
      if (NxInputHold *hold = NxInputHold::Current())
        hold->End();
      return;
    }
    m_clock.Advance(kStepMs);
  }
}

void ClosedPerson::RunModal(CWnd *wnd, UINT templateId)
{
  NxDialogDriver driver(wnd);
  if (auto step = m_steps.find(templateId); step != m_steps.end()) {
    step->second(driver);
    return;
  }
  // A window that stands for a wait (a progress window): the person waits
  // for it to end by itself.
  auto *dialog = dynamic_cast<CDialog *>(wnd);
  if (!WaitUntil([dialog] { return !dialog || dialog->IsEnded(); })) {
    m_faults.push_back("the window of template " + std::to_string(templateId) +
                       " stayed open past every time-out on a closed connection");
    if (driver.IsOpen())
      driver.CloseBox();
  }
}

bool ClosedPerson::WaitUntil(const std::function<bool()> &done)
{
  // One message at a time, as a modal loop runs them, so that what the
  // program posts for after the window (its close) is not run under it.
  bool stepped = false;
  for (int waited = 0;;) {
    if (done())
      return true;
    if (NxPumpMessage(NX_MSG_ALL))
      continue;
    if (!m_closed()) {
      if (AwaitsQuestion()) {
        // The server holds the answer: on until the program asks about it.
        if (++waited > kPatience)
          return false;
        m_clock.Advance(kStepMs);
        continue;
      }
      // An answer or the close is on its way.
      NxWaitMessage(NX_MSG_ALL, NxNowMs() + 20);
      continue;
    }
    if (!stepped) {
      stepped = true;
      RunWhileWaiting();
    }
    if (++waited > kPatience)
      return false;
    m_clock.Advance(kStepMs);
  }
}

void ClosedPerson::RunWhileWaiting()
{
  // Once at a time: what the step does may run the wait's loop again.
  if (!m_whileWaiting || m_inStep)
    return;
  m_inStep = true;
  m_whileWaiting();
  m_inStep = false;
}

std::vector<std::string> TemporariesUnder(const std::string &folder)
{
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot != 7)
      continue;
    bool random = true;
    for (size_t i = dot + 1; i < name.size(); ++i)
      random = random && std::isalnum(static_cast<unsigned char>(name[i]));
    // A lower-case word of six letters (".backup") is a name, not a temporary's suffix.
    bool mixed = false;
    for (size_t i = dot + 1; i < name.size(); ++i)
      mixed = mixed || !std::islower(static_cast<unsigned char>(name[i]));
    if (random && mixed)
      found.push_back(std::filesystem::relative(it->path(), folder).string());
  }
  return found;
}

}  // namespace sweep
