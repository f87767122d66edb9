#include "platform/core/msgbox.h"
#include "platform/core/msgboxcaption.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/core/loopsover.h"
#include "platform/core/modalstand.h"
#include "platform/core/strtable.h"
#include "platform/core/takebackbox.h"

namespace {

std::atomic<NxMessageBoxService *> g_service{nullptr};
std::mutex g_captionLock;
std::string g_caption = "Nexora";
std::atomic<bool> g_ended{false};
// The windows that end with the boxes, innermost last (UI thread only).
std::vector<const std::function<void()> *> g_closedWithBoxes;

NxStandingBoxes *ServiceBoxes(NxMessageBoxService *s) { return dynamic_cast<NxStandingBoxes *>(s); }

// Shows one box through the service, standing over the window the layer
// names: when that window goes, the box (and every box over it) closes,
// and it answers its dismissal.
void (*g_boxStands)(bool) = nullptr;

struct BoxStands {
  BoxStands()
  {
    if (g_boxStands)
      g_boxStands(true);
  }
  ~BoxStands()
  {
    if (g_boxStands)
      g_boxStands(false);
  }
};

template <class Show> int ShowStanding(NxMessageBoxService *s, UINT type, Show show)
{
  NxModalStanding standing;
  BoxStands told;
  NxStandingBoxes *open = ServiceBoxes(s);
  const size_t depth = open ? open->OpenBoxCount() : 0;
  NxLoopOverWindow loop(NxLoopOwner(), [open, depth] {
    if (open)
      open->CloseBoxesFrom(depth);
  });
  const int answer = show();
  return loop.Ended() ? NxDismissButton(type) : answer;
}

std::string CurrentCaption()
{
  std::lock_guard<std::mutex> g(g_captionLock);
  return g_caption;
}

}  // namespace

void NxSetMessageBoxService(NxMessageBoxService *service) { g_service.store(service); }
NxMessageBoxService *NxGetMessageBoxService() { return g_service.load(); }

void NxSetMessageBoxCaption(const char *caption)
{
  std::lock_guard<std::mutex> g(g_captionLock);
  g_caption = caption ? caption : "";
}

int NxDefaultButton(UINT type)
{
  static const int first[] = {IDOK, IDOK, IDABORT, IDYES, IDYES, IDRETRY};
  static const int second[] = {IDOK, IDCANCEL, IDRETRY, IDNO, IDNO, IDCANCEL};
  static const int third[] = {IDOK, IDCANCEL, IDIGNORE, IDCANCEL, IDNO, IDCANCEL};
  UINT set = type & MB_TYPEMASK;
  if (set > MB_RETRYCANCEL)
    set = MB_OK;
  switch (type & MB_DEFMASK) {
  case MB_DEFBUTTON2: return second[set];
  case MB_DEFBUTTON3: return third[set];
  default: return first[set];
  }
}

int NxDismissButton(UINT type)
{
  for (int b : {IDCANCEL, IDNO, IDABORT})
    if (NxButtonOffered(type, b))
      return b;
  return IDOK;
}

bool NxButtonOffered(UINT type, int button)
{
  switch (type & MB_TYPEMASK) {
  case MB_OK: return button == IDOK;
  case MB_OKCANCEL: return button == IDOK || button == IDCANCEL;
  case MB_ABORTRETRYIGNORE: return button == IDABORT || button == IDRETRY || button == IDIGNORE;
  case MB_YESNOCANCEL: return button == IDYES || button == IDNO || button == IDCANCEL;
  case MB_YESNO: return button == IDYES || button == IDNO;
  case MB_RETRYCANCEL: return button == IDRETRY || button == IDCANCEL;
  default: return false;
  }
}

void NxEndMessageBoxes(bool ended)
{
  g_ended.store(ended);
  if (!ended)
    return;
  if (NxMessageBoxService *s = g_service.load())
    s->CloseOpenBoxes();
  // Innermost first; a close may end a window whose guard then goes.
  std::vector<const std::function<void()> *> open = g_closedWithBoxes;
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    (**it)();
}

NxClosedWithBoxes::NxClosedWithBoxes(std::function<void()> close) : m_close(std::move(close))
{
  g_closedWithBoxes.push_back(&m_close);
}

NxClosedWithBoxes::~NxClosedWithBoxes() { std::erase(g_closedWithBoxes, &m_close); }

bool NxMessageBoxesEnded() { return g_ended.load(); }

std::string NxBoxShownText(const char *text)
{
  std::string shown;
  if (!text)
    return shown;
  size_t lines = 1, at = 0;
  for (; text[at]; ++at) {
    if (at >= NX_BOX_TEXT_MAX)
      break;
    // Every line end the box breaks at counts: a carriage return (one with
    // the line feed after it), the Unicode line and paragraph separators,
    // the vertical tab, the form feed and the next-line control.
    const unsigned char c = static_cast<unsigned char>(text[at]);
    size_t end = 0;
    if (c == '\n' || c == '\v' || c == '\f')
      end = 1;
    else if (c == '\r')
      end = text[at + 1] == '\n' ? 2 : 1;
    else if (c == 0xE2 && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
             (static_cast<unsigned char>(text[at + 2]) == 0xA8 || static_cast<unsigned char>(text[at + 2]) == 0xA9))
      end = 3;
    else if (c == 0xC2 && static_cast<unsigned char>(text[at + 1]) == 0x85)
      end = 2;
    if (end && ++lines > NX_BOX_LINES_MAX)
      break;
    if (end > 1)
      at += end - 1;
  }
  if (at > NX_BOX_TEXT_MAX)  // a line end of several bytes across the bound
    at = NX_BOX_TEXT_MAX;
  if (!text[at])
    return std::string(text, at);
  // Not inside a character of several bytes.
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
    --at;
  shown.assign(text, at);
  shown += "...";
  return shown;
}

namespace {

// One box under the current caption; whole says the text goes in uncut (a
// report), else it is cut to what a box holds. Once the program is ending,
// or with no service, no box: the button that dismisses it.
int ShowBox(const char *text, UINT type, bool whole)
{
  if (g_ended.load())
    return NxDismissButton(type);
  const std::string caption = CurrentCaption();
  const std::string shown = whole ? std::string(text ? text : "") : NxBoxShownText(text);
  if (NxMessageBoxService *s = g_service.load())
    return ShowStanding(s, type, [&] {
      return whole ? s->ShowWhole(shown.c_str(), caption.c_str(), type) : s->Show(shown.c_str(), caption.c_str(), type);
    });
  fprintf(stderr, "%s: %s\n", caption.c_str(), shown.c_str());
  return NxDismissButton(type);
}

}  // namespace

int AfxMessageBox(const char *text, UINT type, UINT) { return ShowBox(text, type, false); }

void NxSetBoxStandsHook(void (*stands)(bool standing)) { g_boxStands = stands; }

int NxReportBox(const char *text, UINT type) { return ShowBox(text, type, true); }

int NxMessageBoxCaptioned(const char *text, const char *caption, UINT type)
{
  if (!caption || !*caption)
    return AfxMessageBox(text, type, 0);
  if (g_ended.load())
    return NxDismissButton(type);
  if (NxMessageBoxService *s = g_service.load())
    return ShowStanding(s, type, [&] { return s->Show(NxBoxShownText(text).c_str(), caption, type); });
  fprintf(stderr, "%s: %s\n", caption, NxBoxShownText(text).c_str());
  return NxDismissButton(type);
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT)
{
  const char *text = NxFindString(idPrompt);
  return AfxMessageBox(text ? text : "", type, 0);
}

NxScriptedMessageBoxes::NxScriptedMessageBoxes() : m_prev(NxGetMessageBoxService())
{
  onUnscripted = [](const std::string &problem) { fprintf(stderr, "message box: %s\n", problem.c_str()); };
  NxSetMessageBoxService(this);
}

NxScriptedMessageBoxes::~NxScriptedMessageBoxes() { NxSetMessageBoxService(m_prev); }

NxScriptedMessageBoxes &NxScriptedMessageBoxes::Answer(int button)
{
  m_script.push_back(button);
  return *this;
}

int NxScriptedMessageBoxes::Show(const char *text, const char *caption, UINT type)
{
  Box box{text ? text : "", caption ? caption : "", type, 0};
  int fallback = (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
  if (m_script.empty()) {
    box.answer = fallback;
    if (!(m_allowOk && (type & MB_TYPEMASK) == MB_OK) && onUnscripted)
      onUnscripted("unscripted message box \"" + box.text + "\"");
  } else {
    box.answer = m_script.front();
    m_script.pop_front();
    if (!NxButtonOffered(type, box.answer)) {
      if (onUnscripted)
        onUnscripted("scripted answer " + std::to_string(box.answer) + " is not a button of \"" + box.text + "\"");
      box.answer = fallback;
    }
  }
  m_shown.push_back(box);
  return box.answer;
}
