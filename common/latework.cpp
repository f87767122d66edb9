#include "common/latework.h"

#include <algorithm>
#include <vector>

#include "platform/core/modalstand.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/frame.h"

namespace {

int g_answersAwaited = 0;

// The main frame's status bar, when it stands.
CFrameWnd *StatusFrame()
{
  auto *frame = dynamic_cast<CFrameWnd *>(AfxGetMainWnd());
  auto *bar = frame && frame->m_hWnd ? dynamic_cast<CStatusBar *>(frame->GetMessageBar()) : nullptr;
  return bar && bar->m_hWnd ? frame : nullptr;
}

std::function<bool()> &AnswersOut()
{
  static std::function<bool()> out;
  return out;
}

bool AnswerAwaited() { return g_answersAwaited > 0 || (AnswersOut() && AnswersOut()()); }

// Once no answer is awaited, the status bar's word that one is goes; a word
// the work put there since stays.
void SayAwaitedNoMore()
{
  CFrameWnd *frame = StatusFrame();
  if (!frame || AnswerAwaited())
    return;
  NxAddLateWorkResources();
  CString awaited;
  awaited.LoadString(IDS_LATE_ANSWER_AWAITED);
  if (dynamic_cast<CStatusBar *>(frame->GetMessageBar())->GetPaneText(0) == awaited)
    frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
}

// The work, run by a message posted to it. It runs only while no dialog,
// sheet, box or menu stands; meanwhile the status bar says that an answer
// waits, and the work runs, in the order it came, once the last of those
// windows has closed.
class LaterWork : public NxMessageTarget {
public:
  static LaterWork &Instance()
  {
    static LaterWork instance;
    return instance;
  }
  void Add(const void *owner, std::function<void()> work, bool whileWindowsStand, bool notice = false)
  {
    m_work.push_back(Work{owner, std::move(work), whileWindowsStand, notice});
    Post();
  }
  // The status bar's word for what waits: an answer to a request of the
  // person's, when one waits among the notices.
  UINT WaitWord() const
  {
    for (const Work &w : m_work)
      if (!w.notice)
        return IDS_LATE_ANSWER_WAITS;
    return m_work.empty() ? IDS_LATE_ANSWER_WAITS : IDS_LATE_NOTICE_WAITS;
  }
  bool Waits() const { return m_waiting && !m_work.empty(); }
  void Forget(const void *owner)
  {
    m_work.erase(std::remove_if(m_work.begin(), m_work.end(), [owner](const Work &w) { return w.owner == owner; }),
                 m_work.end());
  }
  void SetSay(std::function<void()> say) { m_say = std::move(say); }
  void RunAll()
  {
    // Work may bring more (a part that follows another): that too, while
    // it comes, as the loop below takes it.
    while (!m_work.empty()) {
      Work work = std::move(m_work.front());
      m_work.erase(m_work.begin());
      Run(work.run);
    }
    m_waiting = false;
    Unsay();
  }
  bool Running() const { return m_running > 0; }
  LRESULT DispatchQueuedMessage(UINT message, WPARAM, LPARAM) override
  {
    if (message != kRun)
      return 0;
    m_posted = false;
    RunWhatMay();
    return 0;
  }
  // byCommand: for the caller of a window a picked command opened, which
  // takes in what came while it stood; the command's own menu, gone from
  // the screen, holds nothing back.
  void RunWhatMay(bool byCommand = false)
  {
    // One at a time from the front: a piece of work may wait on a box,
    // during which more comes. What comes then waits for the box (a window
    // stands), and this loop takes it on once the box has gone.
    for (;;) {
      auto next = m_work.begin();
      if (byCommand ? NxModalsStandingOnScreen() > 0 : NxModalStands())
        next = std::find_if(m_work.begin(), m_work.end(), [](const Work &w) { return w.whileWindowsStand; });
      if (next == m_work.end())
        break;
      Work work = std::move(*next);
      m_work.erase(next);
      Run(work.run);
    }
    m_waiting = !m_work.empty();
    if (m_waiting)
      Wait();
    else
      Unsay();
  }

private:
  void Run(const std::function<void()> &work)
  {
    ++m_running;
    work();
    --m_running;
    // The answer it took in may have been the last one awaited.
    SayAwaitedNoMore();
  }
  void Post()
  {
    if (!m_posted)
      m_posted = PostMessage(this, kRun, 0, 0) != FALSE;
  }
  void Wait()
  {
    m_said = true;
    if (m_say) {
      m_say();
    } else if (auto *frame = dynamic_cast<CFrameWnd *>(AfxGetMainWnd())) {
      NxAddLateWorkResources();
      frame->SetMessageText(WaitWord());
    }
    if (m_watching)
      return;
    m_watching = true;
    NxWhenNoModalStands([this] {
      m_watching = false;
      if (!m_work.empty())
        Post();
    });
  }
  // All that waited has run: the status bar's word that it waits goes, as
  // the work that ran may have said nothing of its own in its place. A word
  // the work put there stays.
  void Unsay()
  {
    if (!m_said)
      return;
    m_said = false;
    auto *frame = dynamic_cast<CFrameWnd *>(AfxGetMainWnd());
    auto *bar = frame && frame->m_hWnd ? dynamic_cast<CStatusBar *>(frame->GetMessageBar()) : nullptr;
    if (!bar || !bar->m_hWnd)
      return;
    NxAddLateWorkResources();
    CString answer, notice;
    answer.LoadString(IDS_LATE_ANSWER_WAITS);
    notice.LoadString(IDS_LATE_NOTICE_WAITS);
    const CString shown = bar->GetPaneText(0);
    if (shown == answer || shown == notice)
      frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
  }
  static constexpr UINT kRun = WM_USER + 0x151;
  struct Work {
    const void *owner;
    std::function<void()> run;
    bool whileWindowsStand;  // it fills only the window that asked
    bool notice;             // a notice's: nobody here asked for it
  };
  std::vector<Work> m_work;
  std::function<void()> m_say;
  bool m_posted = false;
  bool m_watching = false;
  bool m_waiting = false;  // work is left for the windows to close
  bool m_said = false;     // the status bar was told that work waits
  int m_running = 0;       // pieces of work running now (one may run in another's box)
};

}  // namespace

void NxRunLater(const void *owner, std::function<void()> work)
{
  LaterWork::Instance().Add(owner, std::move(work), false);
}

void NxRunLaterForNotice(const void *owner, std::function<void()> work)
{
  LaterWork::Instance().Add(owner, std::move(work), false, true);
}

void NxRunLaterInWindow(const void *owner, std::function<void()> work)
{
  LaterWork::Instance().Add(owner, std::move(work), true);
}

void NxForgetLater(const void *owner) { LaterWork::Instance().Forget(owner); }

bool NxLateWorkWaits() { return LaterWork::Instance().Waits(); }

void NxRunLateWorkNow()
{
  if (NxModalsStandingOnScreen() == 0)
    LaterWork::Instance().RunWhatMay(true);
}

void NxRunAllLateWork() { LaterWork::Instance().RunAll(); }

bool NxRunningLateWork() { return LaterWork::Instance().Running(); }

void NxSetLateWorkSay(std::function<void()> say) { LaterWork::Instance().SetSay(std::move(say)); }


void NxSetLateAnswersOut(std::function<bool()> out) { AnswersOut() = std::move(out); }

void NxKeepIdleWordTrue()
{
  CFrameWnd *frame = StatusFrame();
  if (!frame)
    return;
  NxAddLateWorkResources();
  CString idle, awaited, want;
  idle.LoadString(AFX_IDS_IDLEMESSAGE);
  awaited.LoadString(IDS_LATE_ANSWER_AWAITED);
  if (!NxLateWorkWaitText(want))
    want = idle;
  // Only the idle words are the frame's to put right: any other is what a
  // command said, and stays.
  const CString shown = dynamic_cast<CStatusBar *>(frame->GetMessageBar())->GetPaneText(0);
  if ((shown == idle || shown == awaited) && shown != want)
    frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
}

bool NxLateWorkWaitText(CString &message)
{
  if (!NxLateWorkWaits() && !AnswerAwaited())
    return false;
  NxAddLateWorkResources();
  message.LoadString(NxLateWorkWaits() ? LaterWork::Instance().WaitWord() : UINT(IDS_LATE_ANSWER_AWAITED));
  return true;
}

NxLateAnswerAwaited::NxLateAnswerAwaited()
{
  ++g_answersAwaited;
  // Said at once, as the idle text of the frame says it from now on.
  if (CFrameWnd *frame = StatusFrame(); frame && !NxLateWorkWaits())
    frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
}

NxLateAnswerAwaited::~NxLateAnswerAwaited()
{
  --g_answersAwaited;
  // The word goes with the wait; one the work put there since stays.
  SayAwaitedNoMore();
}

bool NxLateAnswerAwaitedNow() { return g_answersAwaited > 0; }
