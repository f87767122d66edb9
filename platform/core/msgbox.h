// Message boxes. Program code calls AfxMessageBox with a text or a string id,
// a button set and an icon; a service shows it and returns the button pressed.
// The Qt layer installs the on-screen service; tests install a scripted one
// that answers from a script and records what was shown, and that fails at
// once on a box nobody scripted instead of waiting for a click.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/basetypes.h"

// Button sets (low four bits), icons (next four), default button.
enum : UINT {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_ABORTRETRYIGNORE = 0x0002,
  MB_YESNOCANCEL = 0x0003,
  MB_YESNO = 0x0004,
  MB_RETRYCANCEL = 0x0005,
  MB_TYPEMASK = 0x000F,
  MB_ICONHAND = 0x0010,
  MB_ICONERROR = MB_ICONHAND,
  MB_ICONSTOP = MB_ICONHAND,
  MB_ICONQUESTION = 0x0020,
  MB_ICONEXCLAMATION = 0x0030,
  MB_ICONWARNING = MB_ICONEXCLAMATION,
  MB_ICONASTERISK = 0x0040,
  MB_ICONINFORMATION = MB_ICONASTERISK,
  MB_ICONMASK = 0x00F0,
  MB_DEFBUTTON1 = 0x0000,
  MB_DEFBUTTON2 = 0x0100,
  MB_DEFBUTTON3 = 0x0200,
  MB_DEFMASK = 0x0F00,
  MB_APPLMODAL = 0x0000,
  MB_TASKMODAL = 0x2000,
};

// Buttons, as returned.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

class NxMessageBoxService {
public:
  virtual ~NxMessageBoxService() = default;
  // Shows text with the buttons and icon of type; returns the button's id.
  virtual int Show(const char *text, const char *caption, UINT type) = 0;
  // The same for a program's own report, shown whole however long
  // (NxReportBox): in a window that scrolls where it is long.
  virtual int ShowWhole(const char *text, const char *caption, UINT type) { return Show(text, caption, type); }
  // Closes every box open now, as if dismissed (NxEndMessageBoxes).
  virtual void CloseOpenBoxes() {}
};

// Installs the service (null: none; boxes then answer their default button
// and are written to standard error). The caller keeps ownership.
void NxSetMessageBoxService(NxMessageBoxService *service);
NxMessageBoxService *NxGetMessageBoxService();
// The caption boxes get: the program's name. Programs set it at start-up.
void NxSetMessageBoxCaption(const char *caption);

// The program is to end now, asking nothing (a signal asked it to): every
// box open now closes, and from then on every box is answered at once with
// its dismissal (NxDismissButton) without being shown; modal dialogs made
// afterwards end at once as cancelled. NxMessageBoxesEnded tells whether
// that happened; tests undo it with NxEndMessageBoxes(false).
void NxEndMessageBoxes(bool ended = true);
bool NxMessageBoxesEnded();

// While one is alive, NxEndMessageBoxes runs its close as well: a window
// that stands for a question but is no box (a file or folder dialog) ends
// with the boxes, as cancelled. On the UI thread.
class NxClosedWithBoxes {
public:
  explicit NxClosedWithBoxes(std::function<void()> close);
  ~NxClosedWithBoxes();
  NxClosedWithBoxes(const NxClosedWithBoxes &) = delete;
  NxClosedWithBoxes &operator=(const NxClosedWithBoxes &) = delete;

private:
  std::function<void()> m_close;
};

// Each box stands over a window (core/loopsover.h): when that window goes
// (its dialog ended, its window destroyed), the box goes with it, with
// every box opened inside it; none of them is shown again, and each returns
// its dismissal (NxDismissButton) to the code that asked.

// What a box shows of text: a text from the network (a server's reason)
// may be of any length, and a box must stay on the screen with its buttons.
// Past NX_BOX_TEXT_MAX bytes or NX_BOX_LINES_MAX lines (counted at every
// line end a box breaks at: "\n", "\r", "\r\n", U+2028, ...) the text is cut,
// at a character's border, and ends in "..." to say so. Every box of
// AfxMessageBox and NxMessageBoxCaptioned shows this.
constexpr size_t NX_BOX_TEXT_MAX = 2000;
constexpr size_t NX_BOX_LINES_MAX = 30;
std::string NxBoxShownText(const char *text);

int AfxMessageBox(const char *text, UINT type = MB_OK, UINT helpId = 0);
// A program's own report of several parts (what a save did not write, and
// why): shown whole, never cut, in a window that scrolls where it is long.
// A text from the server that goes into it is cut first (NxBoxShownText).
int NxReportBox(const char *text, UINT type = MB_OK);
// The text of string id of the program's string table; a missing string shows
// an empty text rather than nothing, so the question still gets its answer.
int AfxMessageBox(UINT idPrompt, UINT type = MB_OK, UINT helpId = UINT(-1));
// The box's default button (the one Enter presses).
int NxDefaultButton(UINT type);
// The answer of a box that nobody can see (no service installed): the one a
// person gets by closing it — Cancel, else No, else Abort, else OK. Never the
// default button, so that no question (accepting a server's new key, say) is
// answered "yes" without a person.
int NxDismissButton(UINT type);

// Told as each box begins to stand (true) and as it ends (false), around
// the service's showing of it; set by the window layer, which knows what a
// box means to the window it stands over (one set again replaces it).
void NxSetBoxStandsHook(void (*stands)(bool standing));
// Whether button is one of those type offers.
bool NxButtonOffered(UINT type, int button);

// The test form. Install it for a test's scope; script the answers in the order
// the boxes will come; afterwards check Shown(). A box beyond the script, or an
// answer that is not one of the box's buttons, is reported to onUnscripted
// (tests make it a failure) and answered IDCANCEL, or IDOK for an OK-only box.
class NxScriptedMessageBoxes : public NxMessageBoxService {
public:
  struct Box {
    std::string text;
    std::string caption;
    UINT type;
    int answer;
    UINT buttons() const { return type & MB_TYPEMASK; }
    UINT icon() const { return type & MB_ICONMASK; }
  };

  NxScriptedMessageBoxes();            // installs itself
  ~NxScriptedMessageBoxes() override;  // restores the previous service

  // Answers for the next boxes, in order.
  NxScriptedMessageBoxes &Answer(int button);
  // Answers any further box of an OK button set with IDOK without a script.
  void AllowUnscriptedOk(bool allow) { m_allowOk = allow; }
  int Show(const char *text, const char *caption, UINT type) override;

  const std::vector<Box> &Shown() const { return m_shown; }
  size_t Unanswered() const { return m_script.size(); }
  void Clear()
  {
    m_shown.clear();
    m_script.clear();
  }

  std::function<void(const std::string &problem)> onUnscripted;

private:
  NxMessageBoxService *m_prev;
  std::deque<int> m_script;
  std::vector<Box> m_shown;
  bool m_allowOk = false;
};
