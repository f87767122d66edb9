#include "closeeach.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>

#include "platform/core/msgqueue.h"
#include "platform/qt/controls.h"
#include "platform/qt/filedlg.h"
#include "platform/qt/print.h"
#include "platform/qt/propsheet.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "sweep.h"
#include "sweepdriver.h"

namespace sweep {

namespace {

std::string TextOf(CWnd *wnd)
{
  CString text;
  if (wnd && wnd->m_hWnd)
    wnd->GetWindowText(text);
  return text.GetString();
}

BOOL CollectChildHandle(HWND h, LPARAM lp)
{
  reinterpret_cast<std::vector<HWND> *>(lp)->push_back(h);
  return TRUE;
}

bool Shown(CWnd *c) { return c && c->m_hWnd && c->IsWindowVisible() && c->IsWindowEnabled(); }

// The fields a person types into, among the controls directly on container.
std::vector<CWnd *> FieldsOn(CWnd *container)
{
  std::vector<HWND> children;
  if (container && container->m_hWnd)
    EnumChildWindows(container->m_hWnd, CollectChildHandle, reinterpret_cast<LPARAM>(&children));
  std::vector<CWnd *> out;
  for (HWND h : children) {
    CWnd *c = CWnd::FromHandle(h);
    if (!Shown(c) || c->GetParent() != container || c->GetDlgCtrlID() <= 0)
      continue;
    if (dynamic_cast<CEdit *>(c) && !(c->GetStyle() & ES_READONLY))
      out.push_back(c);
    else if (dynamic_cast<CComboBox *>(c) && (c->GetStyle() & 3) == CBS_DROPDOWN)
      out.push_back(c);
  }
  return out;
}

bool NumberNow(const std::string &text)
{
  if (text.empty())
    return false;
  for (char ch : text)
    if (ch < '0' || ch > '9')
      return false;
  return true;
}

bool FileOrPrintDialog(CWnd *wnd)
{
  if (dynamic_cast<CFileDialog *>(wnd))
    return true;
  auto *print = dynamic_cast<CPrintDialog *>(wnd);
  return print && !print->IsSetupOnly();
}

std::string DialogName(CWnd *wnd, UINT templateId)
{
  const std::string caption = TextOf(wnd);
  return caption.empty() ? "template " + std::to_string(templateId) : "\"" + caption + "\"";
}

// The OK a person presses: a sheet's own, or the dialog's; null for none.
CWnd *OkOf(CWnd *dialog)
{
  CWnd *ok = dialog && dialog->m_hWnd ? dialog->GetDlgItem(IDOK) : nullptr;
  return ok && ok->GetParent() == dialog ? ok : nullptr;
}

// One thing a person does to upset a dialog: on a page (of a sheet, -1
// for a dialog), a check box or radio button chosen first (0: none), then
// a field given a text, then OK; or OK on the dialog as it stands.
struct Upset {
  int page = -1;
  int choice = 0;
  int id = 0;  // 0: OK on the dialog as it stands
  std::string text;
  std::string Name() const
  {
    if (id == 0)
      return "OK as it stands";
    std::string what = text.empty() ? "cleared" : "\"" + text + "\" typed";
    return (page >= 0 ? "page " + std::to_string(page + 1) + "'s " : std::string()) +
           (choice ? "choice " + std::to_string(choice) + " made, " : std::string()) + "field " + std::to_string(id) +
           " " + what + ", OK";
  }
};

// The check boxes and radio buttons on container a person can choose,
// with whether each is chosen now.
std::vector<std::pair<CButton *, bool>> ChoicesOn(CWnd *container)
{
  std::vector<HWND> children;
  if (container && container->m_hWnd)
    EnumChildWindows(container->m_hWnd, CollectChildHandle, reinterpret_cast<LPARAM>(&children));
  std::vector<std::pair<CButton *, bool>> out;
  for (HWND h : children) {
    auto *b = dynamic_cast<CButton *>(CWnd::FromHandle(h));
    if (!Shown(b) || b->GetParent() != container || b->GetDlgCtrlID() <= 0)
      continue;
    const DWORD type = b->GetStyle() & BS_TYPEMASK;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
        type == BS_AUTO3STATE)
      out.emplace_back(b, b->GetCheck() != 0);
  }
  return out;
}

bool Radio(CButton *b)
{
  const DWORD type = b->GetStyle() & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// The upsets of the fields of container; the fields a choice not made
// now enables count with that choice made first.
void AddUpsetsOf(CWnd *dialog, int page, CWnd *container, std::vector<Upset> &out)
{
  auto add = [&out, page](int choice, CWnd *field) {
    const int id = field->GetDlgCtrlID();
    out.push_back({page, choice, id, ""});
    // A field that holds a number: letters, and a number larger than any
    // it takes.
    if ((field->GetStyle() & ES_NUMBER) || NumberNow(TextOf(field))) {
      out.push_back({page, choice, id, "x"});
      out.push_back({page, choice, id, "99999999"});
    }
  };
  std::set<int> fields;
  for (CWnd *field : FieldsOn(container)) {
    fields.insert(field->GetDlgCtrlID());
    add(0, field);
  }
  NxDialogDriver d(dialog);
  const std::vector<std::pair<CButton *, bool>> choices = ChoicesOn(container);
  for (const auto &[button, chosen] : choices) {
    if (chosen || !d.IsOpen() || !Shown(button))
      continue;
    const int choice = button->GetDlgCtrlID();
    d.Click(choice);
    NxUiDriver::Settle();
    if (!d.IsOpen())
      return;
    for (CWnd *field : FieldsOn(container))
      if (!fields.count(field->GetDlgCtrlID()))
        add(choice, field);
    // The dialog as it was: the choice taken back, or the radio button
    // that was chosen chosen again.
    for (const auto &[other, was] : ChoicesOn(container))
      if (bool(other->GetCheck()) != was && (was || !Radio(other))) {
        d.Click(other->GetDlgCtrlID());
        NxUiDriver::Settle();
      }
  }
}

std::vector<Upset> UpsetsOf(CWnd *dialog)
{
  std::vector<Upset> out;
  if (auto *sheet = dynamic_cast<CPropertySheet *>(dialog)) {
    NxDialogDriver d(dialog);
    for (int p = 0; p < sheet->GetPageCount() && d.IsOpen(); ++p) {
      d.SelectTab(p);
      NxUiDriver::Settle();
      AddUpsetsOf(dialog, p, sheet->GetActivePage(), out);
    }
    if (d.IsOpen() && sheet->GetPageCount() > 0) {
      d.SelectTab(0);
      NxUiDriver::Settle();
    }
  } else {
    AddUpsetsOf(dialog, -1, dialog, out);
  }
  out.push_back({});
  return out;
}

// Does upset to the dialog as a person does, up to the press of OK, which
// it leaves to the caller; false when it changes nothing (the field takes
// no such text) or the dialog has no OK to press.
bool Prepare(CWnd *dialog, const Upset &upset, std::string *original)
{
  NxDialogDriver d(dialog);
  if (upset.page >= 0) {
    d.SelectTab(upset.page);
    NxUiDriver::Settle();
  }
  if (upset.choice != 0) {
    d.Click(upset.choice);
    NxUiDriver::Settle();
  }
  if (upset.id != 0) {
    *original = d.Text(upset.id).GetString();
    d.Type(upset.id, upset.text.c_str());
    NxUiDriver::Settle();
    if (std::string(d.Text(upset.id).GetString()) == *original)
      return false;
  }
  return Shown(OkOf(dialog));
}

// What the person does with the windows the reach opens: the first dialog
// is noted and, as asked, upset; every other window is left.
class UpsetHands : public NxModalHook {
public:
  enum class Mode {
    Identify,  // note the dialog and leave it
    Discover,  // each upset from `from` on, until one ends the dialog
    Provoke,   // upset `from` only; its box is where the close comes
  };
  UpsetHands(Mode mode, size_t from, DefaultBoxes &boxes, std::vector<Upset> learnt = {})
      : m_prev(NxGetModalHook()), mode(mode), from(from), upsets(std::move(learnt)), m_boxes(boxes)
  {
    NxSetModalHook(this);
  }
  ~UpsetHands() override { NxSetModalHook(m_prev); }

  void RunModal(CWnd *wnd, UINT templateId) override
  {
    ++m_depth;
    if (m_depth == 1 && !met) {
      met = true;
      fileOrPrint = FileOrPrintDialog(wnd);
      dialog = DialogName(wnd, templateId);
      this->templateId = templateId;
      // The upsets are learnt on the dialog the reach opens in a start of
      // its own, which is then left: learning them makes choices, and the
      // dialog upset is the one the person meets untouched.
      if (!fileOrPrint && mode == Mode::Identify)
        upsets = UpsetsOf(wnd);
      else if (!fileOrPrint && mode == Mode::Discover)
        Discover(wnd);
      else if (!fileOrPrint && mode == Mode::Provoke)
        Provoke(wnd);
    }
    if (NxDialogDriver(wnd).IsOpen())
      LeaveWindow(wnd);
    --m_depth;
  }

  NxModalHook *m_prev;
  Mode mode;
  size_t from;
  bool met = false;
  bool fileOrPrint = false;
  std::string dialog;
  UINT templateId = 0;
  std::vector<Upset> upsets;
  // Discover: what each upset tried showed (its first box; "" for none).
  std::vector<std::pair<size_t, std::string>> found;
  std::optional<size_t> next;  // Discover: the upset to go on from, in a new start
  // Provoke: whether the upset was made and OK pressed, and whether the
  // dialog stood after it.
  bool provoking = false;
  bool pressed = false;
  bool stoodAfter = false;

private:
  void Discover(CWnd *wnd)
  {
    NxDialogDriver d(wnd);
    for (size_t i = from; i < upsets.size() && d.IsOpen(); ++i) {
      std::string original;
      if (!Prepare(wnd, upsets[i], &original)) {
        if (upsets[i].choice != 0) {
          if (i + 1 < upsets.size())
            next = i + 1;
          return;
        }
        continue;
      }
      const size_t before = m_boxes.Count();
      d.Click(IDOK);
      NxUiDriver::Settle();
      found.emplace_back(i, m_boxes.Count() > before ? m_boxes.Texts()[before] : std::string());
      if (!d.IsOpen()) {
        // The OK took the dialog: the upsets after it need a new start.
        if (i + 1 < upsets.size())
          next = i + 1;
        return;
      }
      if (upsets[i].choice != 0) {
        // The choice stays made: the upsets after it start afresh.
        if (i + 1 < upsets.size())
          next = i + 1;
        return;
      }
      if (upsets[i].id != 0) {
        if (upsets[i].page >= 0) {
          d.SelectTab(upsets[i].page);
          NxUiDriver::Settle();
        }
        d.Type(upsets[i].id, original.c_str());
        NxUiDriver::Settle();
      }
    }
  }
  void Provoke(CWnd *wnd)
  {
    if (from >= upsets.size())
      return;
    std::string original;
    if (!Prepare(wnd, upsets[from], &original))
      return;
    NxDialogDriver d(wnd);
    pressed = true;
    provoking = true;
    d.Click(IDOK);
    provoking = false;
    NxUiDriver::Settle();
    stoodAfter = d.IsOpen();
  }

  DefaultBoxes &m_boxes;
  int m_depth = 0;
};

// The person's steps of reach; a pop-up menu they open that the reach
// does not pick from is left with Esc.
void OpenAsAPerson(const Reach &reach)
{
  Popups left;
  reach.open();
  NxUiDriver::Settle();
}

// The program started afresh, counted.
CFrameWnd *StartAgain(const CloseEachProgram &program, CloseEachCount &count)
{
  ++count.starts;
  CFrameWnd *frame = program.start();
  EXPECT_NE(nullptr, frame) << "the program did not start";
  return frame;
}

}  // namespace

std::vector<Reach> ReachesOf(const std::function<CFrameWnd *()> &frame, const std::set<UINT> &skip,
                             const std::vector<MenuOpener> &openers, const std::vector<Reach> &doubleClicks)
{
  std::vector<Reach> out;
  std::set<UINT> seen;
  for (const FrameCommand &c : FrameCommands(frame())) {
    if (c.toolButton || skip.count(c.id) || !seen.insert(c.id).second)
      continue;
    const std::string path = c.path;
    out.push_back({path, "the drop-down menus", [frame, path] { PickMenuItem(frame(), path); }});
  }
  for (const MenuOpener &opener : openers) {
    std::vector<std::pair<UINT, std::string>> items;
    {
      Popups menus;
      opener.open();
      NxUiDriver::Settle();
      if (menus.Count() == 0)
        std::cout << opener.name << ": no menu\n";
      items = menus.LastItems();
    }
    for (const auto &[id, caption] : items) {
      if (skip.count(id))
        continue;
      const std::function<void()> open = opener.open;
      const UINT pick = id;
      out.push_back({opener.name + " > " + caption, opener.name, [open, pick] {
                       Popups menus;
                       menus.pick = pick;
                       open();
                       NxUiDriver::Settle();
                     }});
    }
  }
  out.insert(out.end(), doubleClicks.begin(), doubleClicks.end());
  return out;
}

CloseEachCount CloseUnderEachBoxOfEachDialog(const std::vector<Reach> &reaches, const CloseEachProgram &program)
{
  CloseEachCount count;
  // Which dialog each reach opens, in as few starts as the reaches let:
  // a reach that ends the program has the next one start it again.
  struct Opened {
    const Reach *reach;
    std::string dialog;
    UINT templateId;
    std::vector<Upset> upsets;
  };
  std::vector<Opened> opened;
  bool running = false;
  for (const Reach &reach : reaches) {
    CFrameWnd *frame = running ? program.frame() : nullptr;
    if (!frame || !frame->m_hWnd) {
      if (running)
        program.end();
      running = StartAgain(program, count) != nullptr;
      if (!running)
        return count;
    }
    ++count.reaches;
    DefaultBoxes boxes;
    UpsetHands hands(UpsetHands::Mode::Identify, 0, boxes);
    OpenAsAPerson(reach);
    NxUiDriver::Settle();
    if (hands.met && !hands.fileOrPrint)
      opened.push_back({&reach, hands.dialog, hands.templateId, hands.upsets});
    std::cout << reach.name << ": " << (hands.met ? hands.dialog : "no dialog");
    if (hands.met && !hands.fileOrPrint)
      std::cout << ", " << hands.upsets.size() << " upsets";
    std::cout << "\n";
    // A dialog left with Cancel changes nothing; what opened none did
    // something, which the next reach does not start from.
    if (!hands.met) {
      program.end();
      running = false;
    }
  }
  if (running)
    program.end();

  // The boxes of each dialog, once per group.
  struct Box {
    const Reach *reach;
    std::string dialog;
    std::vector<Upset> upsets;
    size_t upset;
    std::string name;
    std::string text;
  };
  std::vector<Box> boxes;
  std::set<std::string> upset;
  std::set<std::string> closedUnder;
  for (const Opened &o : opened) {
    if (!upset.insert(o.reach->group + "|" + o.dialog).second)
      continue;
    ++count.dialogs;
    std::optional<size_t> from = 0;
    while (from) {
      if (!StartAgain(program, count))
        return count;
      DefaultBoxes said;
      UpsetHands hands(UpsetHands::Mode::Discover, *from, said, o.upsets);
      OpenAsAPerson(*o.reach);
      NxUiDriver::Settle();
      EXPECT_EQ(o.dialog, hands.dialog) << o.reach->name << " opened another window this time";
      for (const auto &[i, text] : hands.found) {
        std::cout << o.reach->name << " > " << o.dialog << " > " << o.upsets[i].Name() << ": "
                  << (text.empty() ? "no box" : "\"" + text + "\"") << "\n";
        // A box is closed under once in each group, whichever caption its
        // dialog's template shows (a column's name).
        if (!text.empty() && closedUnder.insert(o.reach->group + "|" + std::to_string(o.templateId) + "|" + text).second)
          boxes.push_back({o.reach, o.dialog, o.upsets, i, o.upsets[i].Name(), text});
      }
      from = hands.next;
      program.end();
    }
  }

  // A close under each box, one start each.
  for (const Box &box : boxes) {
    const std::string where = box.reach->name + " > " + box.dialog + " > " + box.name + " > \"" + box.text + "\"";
    SCOPED_TRACE("a close under " + where);
    if (!StartAgain(program, count))
      return count;
    ++count.boxes;
    {
      DefaultBoxes said;
      UpsetHands hands(UpsetHands::Mode::Provoke, box.upset, said, box.upsets);
      bool closed = false;
      said.underEach = [&] {
        if (closed || !hands.provoking)
          return;
        closed = true;
        // The program's messages run while the box stands.
        ASSERT_NO_FATAL_FAILURE(CloseAndSeeItTold(program.close, said, said.Count()));
      };
      OpenAsAPerson(*box.reach);
      NxUiDriver::Settle();
      EXPECT_TRUE(hands.pressed) << "the dialog did not open, or took no upset, this time";
      EXPECT_EQ((std::vector<std::string>{box.text, program.told}), said.Texts());
      if (program.dialogsGo) {
        EXPECT_EQ(std::vector<std::string>{box.text}, said.TakenAway()) << "the box outlived its dialog's close";
        EXPECT_FALSE(hands.stoodAfter) << "the dialog outlived the close";
      } else {
        EXPECT_EQ(std::vector<std::string>{}, said.TakenAway()) << "the box went, its dialog standing";
        EXPECT_TRUE(hands.stoodAfter) << "the dialog went with the close";
      }
      if (program.judge)
        program.judge();
    }
    std::cout << "a close under " << where << "\n";
    program.end();
  }
  return count;
}

}  // namespace sweep
