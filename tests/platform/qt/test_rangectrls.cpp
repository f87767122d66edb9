// The controls that hold a position in a range: up-down controls, progress
// bars, trackbars and scroll bars, driven as the user drives them.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/qt/dialog.h"
#include "platform/qt/notify.h"
#include "platform/qt/progressctrl.h"
#include "platform/qt/scrollbar.h"
#include "platform/qt/sliderctrl.h"
#include "platform/qt/wininternal.h"
#include "platform/test/dialogscript.h"

namespace {

enum : UINT {
  IDD_RANGES = 9201,
  IDC_NUMBER = 1201,
  IDC_SPIN = 1202,
  IDC_PLAIN = 1203,
  IDC_COUNT = 1204,
  IDC_HSPIN = 1205,
  IDC_OTHER = 1206,
  IDC_PROGRESS = 1207,
  IDC_TRACK = 1208,
  IDC_HBAR = 1209,
  IDC_VBAR = 1210,
};

const NxDlgItem kRangeItems[] = {
    {IDC_NUMBER, NX_CTL_EDIT, "", ES_NUMBER, 5, 5, 50, 12},
    {IDC_SPIN, NX_CTL_SPIN, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 55, 5, 10, 12},
    {IDC_PLAIN, NX_CTL_SPIN, "", 0, 70, 5, 10, 12},
    {IDC_COUNT, NX_CTL_EDIT, "", 0, 5, 25, 50, 12},
    {IDC_HSPIN, NX_CTL_SPIN, "", UDS_HORZ | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_WRAP, 60, 25, 20, 12},
    {IDC_OTHER, NX_CTL_EDIT, "", 0, 5, 45, 50, 12},
    {IDC_PROGRESS, NX_CTL_PROGRESS, "", 0, 5, 65, 100, 10},
    {IDC_TRACK, NX_CTL_TRACKBAR, "", TBS_AUTOTICKS, 5, 80, 180, 20},
    {IDC_HBAR, NX_CTL_SCROLLBAR, "", SBS_HORZ, 5, 105, 180, 10},
    {IDC_VBAR, NX_CTL_SCROLLBAR, "", SBS_VERT, 190, 5, 10, 110},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON, 150, 125, 50, 14},
};

const NxDlgTemplate kTemplates[] = {
    {IDD_RANGES, "Ranges", WS_CAPTION, 0, 0, 210, 145, nullptr, 8, kRangeItems,
     sizeof kRangeItems / sizeof kRangeItems[0]},
};

// What the parent saw: WM_NOTIFY and WM_COMMAND notifications in order.
struct Seen {
  UINT id;
  UINT code;
  int pos = 0;
  int delta = 0;
  bool operator==(const Seen &o) const { return id == o.id && code == o.code && pos == o.pos && delta == o.delta; }
};

std::ostream &operator<<(std::ostream &os, const Seen &s)
{
  return os << "{" << s.id << ", " << int(s.code) << ", " << s.pos << ", " << s.delta << "}";
}

// A WM_HSCROLL or WM_VSCROLL: from which control, its code and position, and
// where the control stood when the parent heard of it.
struct Scrolled {
  UINT message;
  UINT id;
  UINT code;
  UINT pos;
  int at;
};

class RangesDialog : public CDialog {
public:
  RangesDialog() : CDialog(IDD_RANGES) {}
  std::vector<Seen> seen;
  std::vector<Scrolled> scrolls;
  // The parent's own handling of a scroll (after it is recorded).
  std::function<void(UINT code, UINT pos, CWnd *bar)> onScroll;

  void Record(UINT message, UINT code, UINT pos, CWnd *bar)
  {
    int at = -1;
    if (auto *t = dynamic_cast<CSliderCtrl *>(bar))
      at = t->GetPos();
    else if (auto *b = dynamic_cast<CScrollBar *>(bar))
      at = b->GetScrollPos();
    scrolls.push_back({message, bar ? UINT(bar->GetDlgCtrlID()) : 0u, code, pos, at});
    if (onScroll)
      onScroll(code, pos, bar);
  }
  void OnHScroll(UINT code, UINT pos, CWnd *bar) override { Record(WM_HSCROLL, code, pos, bar); }
  void OnVScroll(UINT code, UINT pos, CWnd *bar) override { Record(WM_VSCROLL, code, pos, bar); }
  std::vector<UINT> ScrollCodes() const
  {
    std::vector<UINT> codes;
    for (const Scrolled &s : scrolls)
      codes.push_back(s.code);
    return codes;
  }
  // The parent's answer to a step (it may rewrite the step); 0 lets it happen.
  std::function<LRESULT(NMUPDOWN *)> onStep;

  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT *result) override
  {
    auto *hdr = reinterpret_cast<NMHDR *>(lParam);
    Seen s{UINT(hdr->idFrom), hdr->code};
    if (hdr->code == UDN_DELTAPOS) {
      auto *nm = reinterpret_cast<NMUPDOWN *>(lParam);
      s.pos = nm->iPos;
      s.delta = nm->iDelta;
      seen.push_back(s);
      *result = onStep ? onStep(nm) : 0;
      return TRUE;
    }
    seen.push_back(s);
    return TRUE;
  }
  BOOL OnCommand(WPARAM w, LPARAM l) override
  {
    if (LOWORD(w) != IDOK)
      seen.push_back(Seen{LOWORD(w), HIWORD(w)});
    return CDialog::OnCommand(w, l);
  }
  CSpinButtonCtrl *Spin(UINT id) { return static_cast<CSpinButtonCtrl *>(GetDlgItem(int(id))); }
  CString Text(UINT id)
  {
    CString t;
    GetDlgItem(int(id))->GetWindowText(t);
    return t;
  }
};

class RangeCtrlTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxClearDialogTemplates();
    NxAddDialogTemplates(kTemplates, 1);
    ASSERT_TRUE(dlg.Create(IDD_RANGES));
    spin = dlg.Spin(IDC_SPIN);
    ASSERT_NE(spin, nullptr);
  }
  RangesDialog dlg;
  CSpinButtonCtrl *spin = nullptr;
};

TEST_F(RangeCtrlTest, SpinNotificationsFollowTheTable)
{
  int checked = 0;
  for (const NxNotifyRule *rule = NxNotifyRules(); rule->kind; ++rule) {
    if (rule->kind != NX_CTL_SPIN)
      continue;
    RangesDialog d;
    ASSERT_TRUE(d.Create(IDD_RANGES));
    CSpinButtonCtrl *s = d.Spin(IDC_PLAIN);  // no buddy: only the spin's own notices
    NxDialogDriver user(&d);
    switch (rule->trigger) {
    case NX_TRIG_USER_STEP: user.SpinUp(IDC_PLAIN); break;
    case NX_TRIG_SET_POS:
      s->SetRange(0, 50);
      s->SetPos(7);
      s->SendMessage(UDM_SETRANGE, 0, LPARAM(MAKELONG(WORD(1), WORD(100))));
      break;
    default: FAIL() << "a trigger the test does not know: " << rule->trigger;
    }
    std::vector<UINT> want, got;
    for (const NxNotifyRule *r = NxNotifyRules(); r->kind; ++r)
      if (r->kind == NX_CTL_SPIN && r->trigger == rule->trigger && r->code != NX_NO_NOTIFY)
        want.push_back(r->code);
    for (const Seen &n : d.seen)
      got.push_back(n.code);
    EXPECT_EQ(got, want) << "trigger " << rule->trigger;
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

TEST_F(RangeCtrlTest, StepIsAskedThenShownInTheBuddy)
{
  spin->SetRange(0, 10);
  dlg.seen.clear();  // the focus the dialog gave its first control
  EXPECT_EQ(spin->SetPos(5), 0);
  // The program's SetPos writes the buddy: the edit's own notices, no step.
  EXPECT_EQ(dlg.Text(IDC_NUMBER), CString("5"));
  EXPECT_EQ(dlg.seen, (std::vector<Seen>{{IDC_NUMBER, EN_UPDATE}, {IDC_NUMBER, EN_CHANGE}}));
  dlg.seen.clear();

  NxDialogDriver user(&dlg);
  user.SpinUp(IDC_SPIN);
  EXPECT_EQ(dlg.seen, (std::vector<Seen>{{IDC_SPIN, UDN_DELTAPOS, 5, 1}, {IDC_NUMBER, EN_UPDATE}, {IDC_NUMBER, EN_CHANGE}}));
  EXPECT_EQ(dlg.Text(IDC_NUMBER), CString("6"));
  EXPECT_EQ(spin->GetPos(), 6);
  user.SpinDown(IDC_SPIN, 3);
  EXPECT_EQ(dlg.Text(IDC_NUMBER), CString("3"));
  EXPECT_EQ(spin->GetPos(), 3);
  EXPECT_EQ(spin->GetBuddy(), dlg.GetDlgItem(IDC_NUMBER));
}

TEST_F(RangeCtrlTest, UpMovesTowardsTheUpperBoundAndEveryStepIsAsked)
{
  struct Case {
    bool setRange;
    int lower, upper, start;
    bool up;
    int delta, end;
  } cases[] = {
      {true, 0, 10, 5, true, 1, 6},
      {true, 0, 10, 5, false, -1, 4},
      {true, 0, 10, 10, true, 1, 10},    // at the end: asked, and stays
      {true, 100, 1, 50, true, -1, 49},  // reversed: up leads to 1
      {true, 100, 1, 1, true, -1, 1},
      {true, 100, 1, 100, false, 1, 100},
      {true, 100, 1, 50, false, 1, 51},
      {true, -5, 5, -5, false, -1, -5},
      {false, 0, 0, 50, true, -1, 49},   // the range until set: 100 to 0
      {false, 0, 0, 0, true, -1, 0},
  };
  for (const Case &c : cases) {
    RangesDialog d;
    ASSERT_TRUE(d.Create(IDD_RANGES));
    CSpinButtonCtrl *s = d.Spin(IDC_SPIN);
    if (c.setRange)
      s->SetRange(c.lower, c.upper);
    s->SetPos(c.start);
    d.seen.clear();
    NxDialogDriver user(&d);
    if (c.up)
      user.SpinUp(IDC_SPIN);
    else
      user.SpinDown(IDC_SPIN);
    std::string what = std::to_string(c.lower) + ".." + std::to_string(c.upper) + " from " + std::to_string(c.start) +
                       (c.up ? " up" : " down");
    ASSERT_FALSE(d.seen.empty()) << what;
    EXPECT_EQ(d.seen.front(), (Seen{IDC_SPIN, UDN_DELTAPOS, c.start, c.delta})) << what;
    EXPECT_EQ(s->GetPos(), c.end) << what;
    EXPECT_EQ(d.Text(IDC_NUMBER), CString(std::to_string(c.end).c_str())) << what;
    // The buddy is written only when the position moved.
    EXPECT_EQ(d.seen.size(), c.end == c.start ? 1u : 3u) << what;
  }
}

TEST_F(RangeCtrlTest, ParentRefusesOrRewritesTheStep)
{
  spin->SetRange(2, 20);
  spin->SetPos(10);
  NxDialogDriver user(&dlg);
  dlg.onStep = [](NMUPDOWN *) { return LRESULT(1); };
  dlg.seen.clear();
  user.SpinUp(IDC_SPIN);
  EXPECT_EQ(spin->GetPos(), 10);
  EXPECT_EQ(dlg.Text(IDC_NUMBER), CString("10"));
  EXPECT_EQ(dlg.seen, (std::vector<Seen>{{IDC_SPIN, UDN_DELTAPOS, 10, 1}}));

  // A handler that steps by two whichever way the user went.
  dlg.onStep = [](NMUPDOWN *nm) {
    nm->iDelta = nm->iDelta < 0 ? -2 : 2;
    return LRESULT(0);
  };
  user.SpinUp(IDC_SPIN);
  EXPECT_EQ(spin->GetPos(), 12);
  user.SpinDown(IDC_SPIN, 6);
  EXPECT_EQ(spin->GetPos(), 2);  // 0 would lie outside the range
  EXPECT_EQ(dlg.Text(IDC_NUMBER), CString("2"));

  // A handler that closes the window on a step leaves nothing to move.
  dlg.onStep = [this](NMUPDOWN *) {
    dlg.DestroyWindow();
    return LRESULT(0);
  };
  user.SpinUp(IDC_SPIN);
  EXPECT_FALSE(dlg.IsWindow());
}

TEST_F(RangeCtrlTest, TypedTextIsWhereTheNextStepStarts)
{
  spin->SetRange(0, 100);
  spin->SetPos(3);
  NxDialogDriver user(&dlg);
  user.Type(IDC_NUMBER, "42");
  EXPECT_EQ(spin->GetPos(), 42);
  dlg.seen.clear();
  user.SpinUp(IDC_SPIN);
  EXPECT_EQ(dlg.seen.front(), (Seen{IDC_SPIN, UDN_DELTAPOS, 42, 1}));
  EXPECT_EQ(dlg.Text(IDC_NUMBER), CString("43"));
  // A text that holds no number leaves the position where it was.
  user.Type(IDC_NUMBER, "");
  EXPECT_EQ(spin->GetPos(), 43);
  user.SpinDown(IDC_SPIN);
  EXPECT_EQ(dlg.Text(IDC_NUMBER), CString("42"));
  // A number beyond the range counts as the bound.
  user.Type(IDC_NUMBER, "250");
  EXPECT_EQ(spin->GetPos(), 100);
  user.SpinDown(IDC_SPIN);
  EXPECT_EQ(dlg.Text(IDC_NUMBER), CString("99"));
}

TEST_F(RangeCtrlTest, ArrowKeysOfTheBuddyStepAndWrapGoesRound)
{
  spin->SetRange(0, 9);
  spin->SetPos(4);
  NxDialogDriver user(&dlg);
  dlg.seen.clear();
  user.Key(IDC_NUMBER, VK_UP);
  EXPECT_EQ(dlg.seen.front(), (Seen{IDC_SPIN, UDN_DELTAPOS, 4, 1}));
  EXPECT_EQ(dlg.Text(IDC_NUMBER), CString("5"));
  user.Key(IDC_NUMBER, VK_DOWN);
  user.Key(IDC_NUMBER, VK_DOWN);
  EXPECT_EQ(dlg.Text(IDC_NUMBER), CString("3"));

  // A horizontal control: the right arrow is up; with UDS_WRAP the ends meet.
  CSpinButtonCtrl *h = dlg.Spin(IDC_HSPIN);
  h->SetRange(0, 3);
  h->SetPos(3);
  user.SpinUp(IDC_HSPIN);
  EXPECT_EQ(dlg.Text(IDC_COUNT), CString("0"));
  user.SpinDown(IDC_HSPIN);
  EXPECT_EQ(dlg.Text(IDC_COUNT), CString("3"));
  user.SpinDown(IDC_HSPIN);
  EXPECT_EQ(dlg.Text(IDC_COUNT), CString("2"));

  // A disabled control takes no click.
  dlg.seen.clear();
  h->EnableWindow(FALSE);
  user.SpinUp(IDC_HSPIN);
  EXPECT_TRUE(dlg.seen.empty());
  EXPECT_EQ(h->GetPos(), 2);
}

TEST_F(RangeCtrlTest, AlignedSpinSitsAtItsBuddysRightEdge)
{
  // The template gave the edit 50 units and the spin its own place; the spin
  // moved onto the edit's right end and the edit gave up the spin's width.
  CRect edit, sp;
  dlg.GetDlgItem(IDC_NUMBER)->GetWindowRect(&edit);
  spin->GetWindowRect(&sp);
  NxDlgTemplate one = kTemplates[0];
  CRect whole;
  {
    // The edit's width as the template gives it, from a dialog without the spin.
    NxDlgItem items[] = {kRangeItems[0]};
    one.items = items;
    one.count = 1;
    NxClearDialogTemplates();
    NxAddDialogTemplates(&one, 1);
    CDialog bare(IDD_RANGES);
    ASSERT_TRUE(bare.Create(IDD_RANGES));
    bare.GetDlgItem(IDC_NUMBER)->GetWindowRect(&whole);
  }
  EXPECT_EQ(edit.left, whole.left);
  EXPECT_EQ(sp.right, whole.right);
  EXPECT_EQ(edit.right, sp.left);
  EXPECT_EQ(sp.top, edit.top);
  EXPECT_EQ(sp.Height(), edit.Height());
  EXPECT_GT(sp.Width(), 0);
}

TEST(SpinLayout, LaidOutSpinSitsAtTheEndOfItsField)
{
  const NxDlgItem items[] = {
      {IDC_STATIC, NX_CTL_STATIC, "Hours:", 0, 0, 0, 0, 0},
      {IDC_NUMBER, NX_CTL_EDIT, "", ES_NUMBER, 0, 0, 0, 0},
      {IDC_SPIN, NX_CTL_SPIN, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT, 0, 0, 0, 0},
      {IDC_STATIC, NX_CTL_STATIC, "Minutes:", 0, 0, 0, 0, 0},
      {IDC_COUNT, NX_CTL_EDIT, "", ES_NUMBER, 0, 0, 0, 0},
      {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON, 0, 0, 0, 0},
  };
  const NxDlgTemplate t = {IDD_RANGES, "Laid out", WS_CAPTION, 0, 0, 0, 0, nullptr, 8, items, 6};
  NxClearDialogTemplates();
  NxAddDialogTemplates(&t, 1);
  CDialog dlg(IDD_RANGES);
  ASSERT_TRUE(dlg.Create(IDD_RANGES));
  CRect hours, spin, minutes;
  dlg.GetDlgItem(IDC_NUMBER)->GetWindowRect(&hours);
  dlg.GetDlgItem(IDC_SPIN)->GetWindowRect(&spin);
  dlg.GetDlgItem(IDC_COUNT)->GetWindowRect(&minutes);
  EXPECT_EQ(spin.left, hours.right);  // in the field's row, at its end
  EXPECT_LT(spin.top, hours.bottom);
  EXPECT_GT(spin.bottom, hours.top);
  EXPECT_LE(spin.bottom, minutes.top);  // the next row starts below both
  EXPECT_EQ(static_cast<CSpinButtonCtrl *>(dlg.GetDlgItem(IDC_SPIN))->GetBuddy(), dlg.GetDlgItem(IDC_NUMBER));
}

TEST_F(RangeCtrlTest, MessagesCarryTheRangeAndTheBuddy)
{
  // UDM_SETRANGE takes the lower bound in the high word (as the data exchange sends it).
  CSpinButtonCtrl *plain = dlg.Spin(IDC_PLAIN);
  plain->SendMessage(UDM_SETRANGE, 0, LPARAM(MAKELONG(WORD(1), WORD(100))));
  int lower = 0, upper = 0;
  plain->GetRange(lower, upper);
  EXPECT_EQ(lower, 100);
  EXPECT_EQ(upper, 1);
  EXPECT_EQ(DWORD(plain->SendMessage(UDM_GETRANGE)), DWORD(MAKELONG(WORD(1), WORD(100))));
  plain->SendMessage(UDM_SETRANGE, 0, LPARAM(MAKELONG(WORD(-3), WORD(-9))));  // signed words
  plain->GetRange(lower, upper);
  EXPECT_EQ(lower, -9);
  EXPECT_EQ(upper, -3);
  plain->SetRange32(0, 200000);
  EXPECT_EQ(plain->SetPos(150000), 0);
  EXPECT_EQ(plain->GetPos(), 150000);
  EXPECT_EQ(plain->SetPos(300000), 150000);
  EXPECT_EQ(plain->GetPos(), 200000);

  // A buddy given later shows the position from the next change on.
  EXPECT_EQ(plain->GetBuddy(), nullptr);
  EXPECT_EQ(plain->SetBuddy(dlg.GetDlgItem(IDC_OTHER)), nullptr);
  EXPECT_EQ(plain->GetBuddy(), dlg.GetDlgItem(IDC_OTHER));
  EXPECT_EQ(dlg.Text(IDC_OTHER), CString(""));  // no UDS_SETBUDDYINT: the text is the program's
  plain->SetPos(7);
  EXPECT_EQ(dlg.Text(IDC_OTHER), CString(""));
  EXPECT_EQ(plain->SetBuddy(nullptr), dlg.GetDlgItem(IDC_OTHER));
}

// What the bar shows: Qt's widget's range and value.
struct Shown {
  int min, max, value;
  bool operator==(const Shown &o) const { return min == o.min && max == o.max && value == o.value; }
};
Shown ShownBy(CWnd *c)
{
  auto *bar = qobject_cast<QProgressBar *>(c->m_hWnd->widget);
  return bar ? Shown{bar->minimum(), bar->maximum(), bar->value()} : Shown{-1, -1, -1};
}

TEST_F(RangeCtrlTest, ProgressMovesOnlyWhenTheProgramSaysAndStaysInItsRange)
{
  auto *bar = static_cast<CProgressCtrl *>(dlg.GetDlgItem(IDC_PROGRESS));
  int lower = -1, upper = -1;
  bar->GetRange(lower, upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 100);
  dlg.seen.clear();

  struct Op {
    char op;  // r: range, p: SetPos, o: OffsetPos, s: SetStep, i: StepIt
    int a, b;
    int result;  // what the call gives back (the old position or step; -1: none)
    int pos;
  } ops[] = {
      {'p', 30, 0, 0, 30},    {'p', 130, 0, 30, 100}, {'p', -4, 0, 100, 0},  {'o', 25, 0, 0, 25},
      {'o', -40, 0, 25, 0},   {'i', 0, 0, 0, 10},     {'s', 40, 0, 10, 10},  {'i', 0, 0, 10, 50},
      {'i', 0, 0, 50, 90},    {'i', 0, 0, 90, 30},    // past the end: starts over
      {'r', 50, 60, -1, 50},  // the position moves into the new range
      {'o', 100, 0, 50, 60},  {'r', 0, 1000, -1, 60},
  };
  for (const Op &o : ops) {
    int got = -1;
    switch (o.op) {
    case 'r': bar->SetRange(short(o.a), short(o.b)); break;
    case 'p': got = bar->SetPos(o.a); break;
    case 'o': got = bar->OffsetPos(o.a); break;
    case 's': got = bar->SetStep(o.a); break;
    case 'i': got = bar->StepIt(); break;
    }
    EXPECT_EQ(got, o.result) << o.op << " " << o.a;
    EXPECT_EQ(bar->GetPos(), o.pos) << o.op << " " << o.a;
    EXPECT_EQ(ShownBy(bar).value, o.pos) << o.op << " " << o.a;
  }
  EXPECT_EQ(ShownBy(bar), (Shown{0, 1000, 60}));
  EXPECT_TRUE(dlg.seen.empty());  // nothing a progress bar does notifies

  // The message form the transfer dialog uses: the upper bound in the high
  // word, unsigned, and the old range given back the same way.
  EXPECT_EQ(DWORD(bar->SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 50000))), DWORD(MAKELONG(0, 1000)));
  EXPECT_EQ(bar->SendMessage(PBM_SETPOS, 40000), 60);
  EXPECT_EQ(ShownBy(bar), (Shown{0, 50000, 40000}));
  PBRANGE r{};
  EXPECT_EQ(bar->SendMessage(PBM_GETRANGE, FALSE, LPARAM(&r)), 50000);
  EXPECT_EQ(r.iLow, 0);
  EXPECT_EQ(r.iHigh, 50000);
  // An empty or reversed range holds only its lower bound.
  bar->SetRange32(10, 5);
  EXPECT_EQ(bar->GetPos(), 10);
  EXPECT_EQ(bar->StepIt(), 10);
  EXPECT_EQ(bar->GetPos(), 10);
}

TEST_F(RangeCtrlTest, TrackbarAndScrollBarNotificationsFollowTheTable)
{
  // Each thing the user does, and the triggers it is made of, in order.
  struct Act {
    int kind;
    const char *what;
    std::vector<int> triggers;
  };
  const std::vector<Act> acts = {
      {NX_CTL_TRACKBAR, "left key", {NX_TRIG_USER_LINE_UP, NX_TRIG_USER_RELEASE}},
      {NX_CTL_TRACKBAR, "right key", {NX_TRIG_USER_LINE_DOWN, NX_TRIG_USER_RELEASE}},
      {NX_CTL_TRACKBAR, "track before", {NX_TRIG_USER_PAGE_UP, NX_TRIG_USER_RELEASE}},
      {NX_CTL_TRACKBAR, "track after", {NX_TRIG_USER_PAGE_DOWN, NX_TRIG_USER_RELEASE}},
      {NX_CTL_TRACKBAR, "home key", {NX_TRIG_USER_TO_TOP, NX_TRIG_USER_RELEASE}},
      {NX_CTL_TRACKBAR, "end key", {NX_TRIG_USER_TO_BOTTOM, NX_TRIG_USER_RELEASE}},
      {NX_CTL_TRACKBAR, "drag", {NX_TRIG_USER_TRACK, NX_TRIG_USER_TRACK, NX_TRIG_USER_DROP}},
      {NX_CTL_TRACKBAR, "program", {NX_TRIG_SET_POS}},
      {NX_CTL_SCROLLBAR, "left arrow", {NX_TRIG_USER_LINE_UP, NX_TRIG_USER_RELEASE}},
      {NX_CTL_SCROLLBAR, "right arrow", {NX_TRIG_USER_LINE_DOWN, NX_TRIG_USER_RELEASE}},
      {NX_CTL_SCROLLBAR, "track before", {NX_TRIG_USER_PAGE_UP, NX_TRIG_USER_RELEASE}},
      {NX_CTL_SCROLLBAR, "track after", {NX_TRIG_USER_PAGE_DOWN, NX_TRIG_USER_RELEASE}},
      {NX_CTL_SCROLLBAR, "home key", {NX_TRIG_USER_TO_TOP, NX_TRIG_USER_RELEASE}},
      {NX_CTL_SCROLLBAR, "end key", {NX_TRIG_USER_TO_BOTTOM, NX_TRIG_USER_RELEASE}},
      {NX_CTL_SCROLLBAR, "drag", {NX_TRIG_USER_TRACK, NX_TRIG_USER_TRACK, NX_TRIG_USER_DROP}},
      {NX_CTL_SCROLLBAR, "program", {NX_TRIG_SET_POS}},
  };
  // Every rule of the two kinds is carried out by one of the acts.
  for (const NxNotifyRule *r = NxNotifyRules(); r->kind; ++r) {
    if (r->kind != NX_CTL_TRACKBAR && r->kind != NX_CTL_SCROLLBAR)
      continue;
    bool covered = false;
    for (const Act &a : acts)
      covered |= a.kind == r->kind && std::find(a.triggers.begin(), a.triggers.end(), r->trigger) != a.triggers.end();
    EXPECT_TRUE(covered) << "kind " << r->kind << " trigger " << r->trigger;
  }
  for (const Act &a : acts) {
    RangesDialog d;
    ASSERT_TRUE(d.Create(IDD_RANGES));
    UINT id = a.kind == NX_CTL_TRACKBAR ? IDC_TRACK : IDC_HBAR;
    auto *track = static_cast<CSliderCtrl *>(d.GetDlgItem(IDC_TRACK));
    auto *bar = static_cast<CScrollBar *>(d.GetDlgItem(IDC_HBAR));
    track->SetRange(0, 40);
    track->SetPos(20);
    bar->SetScrollRange(0, 40);
    bar->SetScrollPos(20);
    d.scrolls.clear();
    NxDialogDriver user(&d);
    std::string what = a.what;
    if (what == "left key")
      user.Key(int(id), VK_LEFT);
    else if (what == "right key")
      user.Key(int(id), VK_RIGHT);
    else if (what == "left arrow")
      user.ClickScroll(int(id), SB_LINELEFT);
    else if (what == "right arrow")
      user.ClickScroll(int(id), SB_LINERIGHT);
    else if (what == "track before")
      user.ClickScroll(int(id), SB_PAGELEFT);
    else if (what == "track after")
      user.ClickScroll(int(id), SB_PAGERIGHT);
    else if (what == "home key")
      user.Key(int(id), VK_HOME);
    else if (what == "end key")
      user.Key(int(id), VK_END);
    else if (what == "drag")
      user.DragThumb(int(id), 36);
    else if (a.kind == NX_CTL_TRACKBAR) {
      track->SetRange(0, 10);
      track->SetPos(3);
      track->SetPageSize(2);
    } else {
      bar->SetScrollRange(0, 10);
      bar->SetScrollPos(3);
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 2, 0, 0};
      bar->SetScrollInfo(&info);
    }
    std::vector<UINT> want;
    for (int trigger : a.triggers)
      for (const NxNotifyRule *r = NxNotifyRules(); r->kind; ++r)
        if (r->kind == a.kind && r->trigger == trigger && r->code != NX_NO_NOTIFY)
          want.push_back(r->code);
    EXPECT_EQ(d.ScrollCodes(), want) << (a.kind == NX_CTL_TRACKBAR ? "trackbar " : "scroll bar ") << what;
    for (const Scrolled &s : d.scrolls) {
      EXPECT_EQ(s.message, UINT(WM_HSCROLL));
      EXPECT_EQ(s.id, id);
    }
    EXPECT_TRUE(d.seen.empty() || (d.seen.size() == 1 && d.seen[0].code == EN_SETFOCUS));  // nothing else
  }
}

TEST_F(RangeCtrlTest, TrackbarHasMovedWhenItsParentHears)
{
  auto *track = static_cast<CSliderCtrl *>(dlg.GetDlgItem(IDC_TRACK));
  int lo = -1, hi = -1;
  track->GetRange(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  EXPECT_EQ(track->GetPageSize(), 20);
  EXPECT_EQ(track->GetLineSize(), 1);
  // A weight between 1 and 1000, a tenth a page and a tick.
  track->SetRange(1, 1000);
  EXPECT_EQ(track->SetPageSize(100), 20);
  track->SetTicFreq(100);
  track->SetPos(500);
  auto *slider = qobject_cast<QSlider *>(track->m_hWnd->widget);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->tickInterval(), 100);
  EXPECT_NE(slider->tickPosition(), QSlider::NoTicks);
  EXPECT_EQ(slider->value(), 500);
  EXPECT_TRUE(dlg.scrolls.empty());  // the program's calls are silent

  NxDialogDriver user(&dlg);
  user.ClickScroll(IDC_TRACK, SB_PAGERIGHT);
  ASSERT_EQ(dlg.scrolls.size(), 2u);
  EXPECT_EQ(dlg.scrolls[0].code, UINT(TB_PAGEDOWN));
  EXPECT_EQ(dlg.scrolls[0].at, 600);  // moved already
  EXPECT_EQ(dlg.scrolls[1].code, UINT(TB_ENDTRACK));
  user.Key(IDC_TRACK, VK_LEFT);
  EXPECT_EQ(track->GetPos(), 599);
  user.Key(IDC_TRACK, VK_HOME);
  EXPECT_EQ(track->GetPos(), 1);

  // A handler that follows the thumb while it is dragged and when let go.
  track->SetRange(0, 50);
  track->SetPos(10);
  dlg.scrolls.clear();
  std::vector<int> weights;
  dlg.onScroll = [&](UINT code, UINT, CWnd *bar) {
    if (code == TB_THUMBTRACK || code == TB_ENDTRACK)
      weights.push_back(static_cast<CSliderCtrl *>(bar)->GetPos());
  };
  user.DragThumb(IDC_TRACK, 40);
  EXPECT_EQ(track->GetPos(), 40);
  ASSERT_EQ(dlg.ScrollCodes(), (std::vector<UINT>{TB_THUMBTRACK, TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}));
  EXPECT_GT(dlg.scrolls[0].pos, 10u);  // halfway
  EXPECT_LT(dlg.scrolls[0].pos, 40u);
  EXPECT_EQ(dlg.scrolls[1].pos, 40u);
  EXPECT_EQ(dlg.scrolls[2].pos, 40u);
  EXPECT_EQ(weights, (std::vector<int>{int(dlg.scrolls[0].pos), 40, 40}));

  // The position stays within the range the program sets.
  track->SetPos(5000);
  EXPECT_EQ(track->GetPos(), 50);
  track->SetRange(0, 30);
  EXPECT_EQ(track->GetPos(), 30);
  track->SetRange(10, 20);
  EXPECT_EQ(track->GetRangeMin(), 10);
  EXPECT_EQ(track->GetPos(), 20);
}

TEST_F(RangeCtrlTest, ScrollBarMovesOnlyWhereItsParentPutsIt)
{
  auto *bar = static_cast<CScrollBar *>(dlg.GetDlgItem(IDC_HBAR));
  int lo = -1, hi = -1;
  bar->GetScrollRange(&lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  bar->SetScrollRange(0, 50);
  EXPECT_EQ(bar->SetScrollPos(20), 0);
  auto *qbar = qobject_cast<QScrollBar *>(bar->m_hWnd->widget);
  ASSERT_NE(qbar, nullptr);
  NxDialogDriver user(&dlg);

  // Nobody moves it: every click asks, and the thumb stays.
  for (UINT part : {SB_LINELEFT, SB_LINERIGHT, SB_PAGELEFT, SB_PAGERIGHT}) {
    dlg.scrolls.clear();
    user.ClickScroll(IDC_HBAR, part);
    EXPECT_EQ(dlg.ScrollCodes(), (std::vector<UINT>{part, SB_ENDSCROLL})) << part;
    EXPECT_EQ(bar->GetScrollPos(), 20) << part;
    EXPECT_EQ(qbar->value(), 20) << part;
    EXPECT_EQ(qbar->sliderPosition(), 20) << part;
  }
  // A dragged thumb follows the mouse, tells where it is, and goes back.
  dlg.scrolls.clear();
  SCROLLINFO during{};
  dlg.onScroll = [&](UINT code, UINT, CWnd *) {
    if (code == SB_THUMBTRACK)
      bar->GetScrollInfo(&during, SIF_POS | SIF_TRACKPOS);
  };
  user.DragThumb(IDC_HBAR, 45);
  EXPECT_EQ(dlg.ScrollCodes(), (std::vector<UINT>{SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
  EXPECT_EQ(dlg.scrolls[1].pos, 45u);
  EXPECT_EQ(dlg.scrolls[2].pos, 45u);
  EXPECT_EQ(during.nPos, 20);
  EXPECT_EQ(during.nTrackPos, 45);
  EXPECT_EQ(bar->GetScrollPos(), 20);
  EXPECT_EQ(qbar->sliderPosition(), 20);

  // A parent that pages through a history: a line is 1, a page 16 within
  // the range, the thumb follows the drag; it acts only when scrolling ends.
  bar->SetScrollRange(16, 899);
  bar->SetScrollPos(16);
  int acted = -1;
  dlg.onScroll = [&](UINT code, UINT pos, CWnd *w) {
    auto *b = static_cast<CScrollBar *>(w);
    int p = b->GetScrollPos();
    switch (code) {
    case SB_LINELEFT: p -= 1; break;
    case SB_LINERIGHT: p += 1; break;
    case SB_PAGELEFT: p -= 16; break;
    case SB_PAGERIGHT: p += 16; break;
    case SB_THUMBTRACK: p = int(pos); break;
    case SB_ENDSCROLL: acted = p; return;
    default: return;
    }
    b->SetScrollPos(std::clamp(p, 16, 899));
  };
  user.ClickScroll(IDC_HBAR, SB_LINERIGHT);
  EXPECT_EQ(bar->GetScrollPos(), 17);
  EXPECT_EQ(acted, 17);
  user.ClickScroll(IDC_HBAR, SB_PAGERIGHT);
  EXPECT_EQ(bar->GetScrollPos(), 33);
  EXPECT_EQ(qbar->value(), 33);
  user.ClickScroll(IDC_HBAR, SB_LINELEFT);
  user.ClickScroll(IDC_HBAR, SB_PAGELEFT);
  EXPECT_EQ(bar->GetScrollPos(), 16);  // clamped
  user.Key(IDC_HBAR, VK_END);  // asks SB_BOTTOM, which this parent ignores
  EXPECT_EQ(bar->GetScrollPos(), 16);
  dlg.scrolls.clear();
  user.DragThumb(IDC_HBAR, 600);
  ASSERT_GE(dlg.scrolls.size(), 3u);
  int dropped = int(dlg.scrolls[dlg.scrolls.size() - 2].pos);
  EXPECT_NEAR(dropped, 600, 10);  // as near as a pixel of the track comes
  EXPECT_EQ(bar->GetScrollPos(), dropped);
  EXPECT_EQ(acted, dropped);
}

TEST_F(RangeCtrlTest, ScrollBarPageAndVerticalBar)
{
  auto *bar = static_cast<CScrollBar *>(dlg.GetDlgItem(IDC_VBAR));
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 95, 0};
  EXPECT_TRUE(bar->SetScrollInfo(&info));
  EXPECT_EQ(bar->GetScrollPos(), 91);  // a page of 10 ends at 100
  EXPECT_EQ(bar->GetScrollLimit(), 91);
  SCROLLINFO got{};
  EXPECT_TRUE(bar->GetScrollInfo(&got));
  EXPECT_EQ(got.nMin, 0);
  EXPECT_EQ(got.nMax, 100);
  EXPECT_EQ(got.nPage, 10u);
  EXPECT_EQ(got.nPos, 91);
  EXPECT_EQ(got.nTrackPos, 91);
  info.fMask = SIF_PAGE;
  info.nPage = 500;  // no larger than the range
  bar->SetScrollInfo(&info);
  EXPECT_EQ(bar->GetScrollLimit(), 0);
  EXPECT_EQ(bar->GetScrollPos(), 0);
  info.fMask = SIF_PAGE;
  info.nPage = 0;
  bar->SetScrollInfo(&info);
  EXPECT_EQ(bar->SetScrollPos(100), 0);
  EXPECT_EQ(bar->GetScrollPos(), 100);

  NxDialogDriver user(&dlg);
  dlg.scrolls.clear();
  user.ClickScroll(IDC_VBAR, SB_LINEUP);
  ASSERT_EQ(dlg.scrolls.size(), 2u);
  EXPECT_EQ(dlg.scrolls[0].message, UINT(WM_VSCROLL));
  EXPECT_EQ(dlg.scrolls[0].code, UINT(SB_LINEUP));
  EXPECT_EQ(dlg.scrolls[0].id, UINT(IDC_VBAR));
  // Hidden or disabled, it takes no clicks.
  bar->EnableWindow(FALSE);
  dlg.scrolls.clear();
  user.ClickScroll(IDC_VBAR, SB_LINEUP);
  EXPECT_TRUE(dlg.scrolls.empty());
}

}  // namespace
