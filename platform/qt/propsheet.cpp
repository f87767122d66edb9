/*
 * Runs property sheets and wizards as modal windows that DoModal builds on each run and takes down
 * before it returns. Pages are added beforehand, belong to the program and point back to their
 * sheet; their windows are made when Activate first needs them. Tabs, wizard buttons and the Ctrl
 * keys lead to Activate, where the page being left may refuse before another is shown. OK and
 * Apply pass through Apply to the pages, and EndDialog records the result and the flag that stop
 * the modal loop.
 */
#include "platform/qt/propsheet.h"
#include "platform/qt/okpress.h"

#include <QFont>
#include <QFrame>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QWidget>

#include "platform/core/loopsover.h"
#include "platform/core/msgbox.h"

#include <algorithm>

#include "platform/core/strtable.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/wininternal.h"

struct NxSheetUi {
  QTabBar *tabs = nullptr;
  QFrame *frame = nullptr;
  QRect area;  // where pages go, in sheet client pixels
  // Above zero while the sheet itself moves or changes the tabs, so that the tab bar's signal is
  // not taken for a person's click.
  int switching = 0;
  bool resizable = false;  // every page laid out by the layer: the sheet follows its window's size
  // OnSize lays out by the difference from this, so whoever resizes the window after laying it out
  // must store the new size first.
  QSize laidFor;           // the window size the sheet was last laid out for
};

namespace {

constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kGap = 6;

// NxRunModal is given this with the sheet as its argument, and it turns true once EndDialog has
// run.
bool SheetDone(void *sheet) { return static_cast<CPropertySheet *>(sheet)->IsEnded(); }

// Makes a push button the window's default one (Enter presses it) or an
// ordinary one.
void SetDefaultPush(CWnd *button, bool on)
{
  HWND h = button ? button->m_hWnd : nullptr;
  if (!h)
    return;
  // Only the type bits are exchanged, so the button's other style bits survive, and the record and
  // the Qt widget agree on which button is the default.
  h->style = (h->style & ~DWORD(BS_TYPEMASK)) | (on ? DWORD(BS_DEFPUSHBUTTON) : DWORD(BS_PUSHBUTTON));
  if (auto *push = qobject_cast<QPushButton *>(h->widget))
    push->setDefault(on);
}

// The sheet's window: its size changes reach the sheet.
class SheetWindow : public QWidget {
public:
  explicit SheetWindow(CPropertySheet *sheet) : QWidget(nullptr, Qt::Dialog), m_sheet(sheet) {}

protected:
  void resizeEvent(QResizeEvent *event) override
  {
    QWidget::resizeEvent(event);
    // Qt can resize the widget before it is attached to the sheet or while it is being taken down;
    // only the window the sheet now holds may lay it out.
    if (m_sheet->m_hWnd && NxRecOf(this) == m_sheet->m_hWnd)
      m_sheet->OnSize(SIZE_RESTORED, width(), height());
  }

private:
  CPropertySheet *m_sheet;
};

}  // namespace

// ---------------------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId), m_captionId(captionId) {}

BOOL CPropertyPage::OnSetActive()
{
  // The first time, the controls still hold what the page's creation gave them. Later visits copy
  // the members into the controls again. RemovePage and DoModal raise the flag anew because the
  // next visit starts with a new window.
  if (m_firstSetActive)
    m_firstSetActive = false;
  else
    UpdateData(FALSE);
  return TRUE;
}

// UpdateData(TRUE) copies the controls into the members and fails on an entry it cannot accept;
// that failure keeps the page up in Activate and stops Apply.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply()
{
  // Goes through OnOK, so a page that overrides only OnOK still stores its values when Apply is
  // pressed.
  OnOK();
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

void CPropertyPage::SetModified(BOOL changed)
{
  m_modified = changed != FALSE;
  // The sheet looks at every page again, so one page clearing its mark does not disable Apply
  // while another still has changes.
  if (m_sheet)
    m_sheet->PageModified();
}

CString CPropertyPage::GetCaption() const
{
  CString s;
  // The string table comes first, then the template's own caption; with neither, the tab's text is
  // empty.
  if (m_captionId && AfxLoadString(m_captionId, s))
    return s;
  const NxDlgTemplate *t = NxFindDialogTemplate(m_templateId);
  return t && t->caption ? CString(t->caption) : CString();
}

// ---------------------------------------------------------------------------

CPropertySheet::CPropertySheet(UINT captionId, CWnd *parent, UINT selectPage)
    : m_parent(parent), m_startPage(selectPage)
{
  AfxLoadString(captionId, m_caption);
}

CPropertySheet::CPropertySheet(const char *caption, CWnd *parent, UINT selectPage)
    : m_caption(caption), m_parent(parent), m_startPage(selectPage)
{}

CPropertySheet::~CPropertySheet()
{
  if (m_hWnd)
    DestroyWindow();
  // The pages are not deleted, as the sheet does not own them. Their pointers are cleared because
  // a page that outlives the sheet would otherwise call RemovePage on it from its destructor.
  for (CPropertyPage *p : m_pages)
    p->m_sheet = nullptr;
  delete m_ui;
}

void CPropertySheet::AddPage(CPropertyPage *page)
{
  // A page can be in the sheet once only; null and repeated pages are ignored.
  if (!page || GetPageIndex(page) >= 0)
    return;
  page->m_sheet = this;
  m_pages.push_back(page);
  if (m_hWnd && m_ui) {
    // The first tab added to an empty bar is selected by Qt at once, which would otherwise look
    // like a click.
    ++m_ui->switching;
    m_ui->tabs->addTab(NxMnemonicText(page->GetCaption()));
    --m_ui->switching;
    // A page added once the sheet is up (as conditions decide) still gets
    // its room before it is first seen.
    FitPage(page);
  }
}

void CPropertySheet::RemovePage(CPropertyPage *page) { RemovePage(GetPageIndex(page)); }

CPropertyPage::~CPropertyPage()
{
  // A page that goes before its sheet takes itself out, so m_pages never keeps a pointer to it.
  if (m_sheet)
    m_sheet->RemovePage(this);
}

void CPropertySheet::RemovePage(int index)
{
  if (index < 0 || index >= int(m_pages.size()))
    return;
  CPropertyPage *page = m_pages[size_t(index)];
  bool wasActive = index == m_active;
  if (page->m_hWnd)
    page->DestroyWindow();
  page->m_firstSetActive = true;
  page->m_sheet = nullptr;
  m_pages.erase(m_pages.begin() + index);
  if (m_hWnd && m_ui) {
    ++m_ui->switching;
    m_ui->tabs->removeTab(index);
    --m_ui->switching;
  }
  // The index follows its page: with page 3 active, removing page 1 makes it 2.
  if (index < m_active)
    --m_active;
  if (wasActive) {
    // Cleared before Activate, which would otherwise find index equal to m_active and do nothing.
    // The page that moved into the gap is shown, or the new last one if the last was removed.
    m_active = -1;
    if (m_hWnd && !m_pages.empty())
      Activate(std::min(index, int(m_pages.size()) - 1));
  }
}

CPropertyPage *CPropertySheet::GetPage(int index) const
{
  return index >= 0 && index < int(m_pages.size()) ? m_pages[size_t(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage *page) const
{
  for (size_t i = 0; i < m_pages.size(); ++i)
    if (m_pages[i] == page)
      return int(i);
  return -1;
}

CPropertyPage *CPropertySheet::GetActivePage() const { return GetPage(m_active); }

BOOL CPropertySheet::SetActivePage(int index)
{
  if (index < 0 || index >= int(m_pages.size()))
    return FALSE;
  // With no window yet the choice is only noted, and OnInitDialog opens the sheet on it.
  if (!m_hWnd) {
    m_startPage = UINT(index);
    return TRUE;
  }
  return Activate(index);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage *page) { return SetActivePage(GetPageIndex(page)); }

void CPropertySheet::SetTitle(const char *title)
{
  m_caption = title;
  if (m_hWnd)
    SetWindowText(title);
}

void CPropertySheet::SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }

void CPropertySheet::SetWizardButtons(DWORD flags) { SendMessage(PSM_SETWIZBUTTONS, 0, LPARAM(flags)); }

void CPropertySheet::SetFinishText(const char *text) { SendMessage(PSM_SETFINISHTEXT, 0, LPARAM(text)); }

void CPropertySheet::ShowWizardButtons()
{
  if (!m_hWnd || !IsWizard())
    return;
  bool finishText = !m_finishText.IsEmpty();
  // A finish text means the work is done: Finish shows and is enabled whatever the flags say, and
  // Back disappears. Without it the flags decide, and PSWIZB_DISABLEDFINISH shows Finish greyed.
  bool finish = finishText || (m_wizardButtons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH));
  if (CWnd *back = GetDlgItem(ID_WIZBACK)) {
    back->EnableWindow((m_wizardButtons & PSWIZB_BACK) != 0);
    back->ShowWindow(finishText ? SW_HIDE : SW_SHOW);
  }
  if (CWnd *next = GetDlgItem(ID_WIZNEXT)) {
    next->EnableWindow((m_wizardButtons & PSWIZB_NEXT) != 0);
    next->ShowWindow(finish ? SW_HIDE : SW_SHOW);
    // Finish takes Next's place, also as the button Enter presses.
    SetDefaultPush(next, !finish);
  }
  if (CWnd *done = GetDlgItem(ID_WIZFINISH)) {
    SetDefaultPush(done, finish);
    done->EnableWindow(!(m_wizardButtons & PSWIZB_DISABLEDFINISH) || finishText);
    done->ShowWindow(finish ? SW_SHOW : SW_HIDE);
    if (finishText)
      done->SetWindowText(m_finishText);
  }
}

// Back or Next: the active page names where to go (0: the neighbour, -1: stay).
void CPropertySheet::WizardStep(int command)
{
  CPropertyPage *page = GetActivePage();
  if (!page)
    return;
  bool next = command == ID_WIZNEXT;
  LRESULT to = next ? page->OnWizardNext() : page->OnWizardBack();
  // The page's handler may itself have ended the sheet, so its state is looked at again before
  // moving.
  if (to == -1 || m_ended || !m_hWnd)
    return;
  int target = -1;
  if (to == 0) {
    target = m_active + (next ? 1 : -1);
  } else {
    // Any other answer is the template id of the page to go to. An id that no page has leaves
    // target at -1 and the wizard where it is, just as Next does on the last page.
    for (size_t i = 0; i < m_pages.size(); ++i)
      if (LRESULT(m_pages[i]->GetTemplateId()) == to)
        target = int(i);
  }
  if (target >= 0 && target < int(m_pages.size()))
    Activate(target);
}

bool CPropertySheet::Activate(int index)
{
  if (index < 0 || index >= int(m_pages.size()) || !m_ui)
    return false;
  // Asking for the page already up succeeds without calling its OnKillActive or OnSetActive.
  if (index == m_active)
    return true;
  // The page being left has the first word. If it refuses, the tab is put back to it and nothing
  // else has changed.
  if (CPropertyPage *current = GetActivePage(); current && current->m_hWnd && !current->OnKillActive()) {
    ++m_ui->switching;
    m_ui->tabs->setCurrentIndex(m_active);
    --m_ui->switching;
    return false;
  }
  CPropertyPage *page = m_pages[size_t(index)];
  if (CPropertyPage *current = GetActivePage(); current && current->m_hWnd)
    current->ShowWindow(SW_HIDE);
  if (!page->m_hWnd) {
    if (!page->CreateChild(page->GetTemplateId(), this))
      return false;
    // Before MoveWindow, because fitting may enlarge the area the page is about to fill.
    FitPage(page);
    page->MoveWindow(m_ui->area.left(), m_ui->area.top(), m_ui->area.width(), m_ui->area.height());
  }
  // Set before OnSetActive, so that a page asking for the active page from there finds itself.
  m_active = index;
  ++m_ui->switching;
  m_ui->tabs->setCurrentIndex(index);
  --m_ui->switching;
  // Comes before the page is shown, so its controls already hold their values when it appears.
  page->OnSetActive();
  page->ShowWindow(SW_SHOW);
  return true;
}

BOOL CPropertySheet::PreTranslateMessage(MSG *msg)
{
  // A negative key state means the key is down: this wants Ctrl without Alt, on a tabbed sheet
  // with at least two pages.
  if (msg->message != WM_KEYDOWN || !m_hWnd || !m_ui || IsWizard() || m_pages.size() < 2 ||
      GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0)
    return CWnd::PreTranslateMessage(msg);
  int step = 0;
  if (msg->wParam == VK_TAB)
    step = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
  else if (msg->wParam == VK_NEXT)
    step = 1;
  else if (msg->wParam == VK_PRIOR)
    step = -1;
  if (!step)
    return CWnd::PreTranslateMessage(msg);
  int count = int(m_pages.size());
  int from = m_active < 0 ? 0 : m_active;
  // Adding count keeps the sum from going negative: with three pages, one step back from page 0 is
  // (0 - 1 + 3) % 3 = 2.
  int to = (from + step + count) % count;
  // The control that had the focus goes with its page: the focus moves to
  // the new page's first control that takes it, as a person's Tab would.
  if (Activate(to) && m_active == to) {
    CPropertyPage *page = GetActivePage();
    if (QWidget *w = page && page->m_hWnd ? page->m_hWnd->widget : nullptr) {
      // Qt's focus chain is a ring through the whole window, so the walk stops when it is back at
      // the page and skips what lies outside it.
      for (QWidget *c = w->nextInFocusChain(); c && c != w; c = c->nextInFocusChain()) {
        if (w->isAncestorOf(c) && (c->focusPolicy() & Qt::TabFocus) && c->isVisibleTo(w) && c->isEnabled()) {
          c->setFocus(Qt::TabFocusReason);
          break;
        }
      }
    }
  }
  // The key is used up even when the page refused to go, so that it does not reach the control
  // with the focus as well.
  return TRUE;
}

void CPropertySheet::FitPage(CPropertyPage *page)
{
  if (!m_ui || !m_ui->frame || !m_hWnd || !m_hWnd->widget)
    return;
  CSize need = NxTemplatePixelSize(NxFindDialogTemplate(page->GetTemplateId()));
  // Only a shortage counts: an area 300 wide and a page of 340 give 40, and a smaller page gives
  // 0, so the sheet never shrinks here.
  int dw = std::max(0, int(need.cx) - m_ui->area.width());
  int dh = std::max(0, int(need.cy) - m_ui->area.height());
  if (!dw && !dh)
    return;
  // The sheet grows by what the page lacks: the frame and the tabs with the
  // area, the buttons keep their place from the bottom right corner.
  GrowPageArea(dw, dh, page);
  QWidget *window = m_hWnd->widget;
  QSize size = window->size() + QSize(dw, dh);
  // Stored before the two calls below, since either can raise a resize event and OnSize would then
  // add the same growth a second time.
  m_ui->laidFor = size;
  if (m_ui->resizable)
    window->setMinimumSize(size);
  window->resize(size);
}

bool CPropertySheet::Apply()
{
  // The visible page's entries are taken over first; if they are not acceptable, no page is asked
  // to apply.
  if (CPropertyPage *current = GetActivePage(); current && current->m_hWnd && !current->OnKillActive())
    return false;
  for (size_t i = 0; i < m_pages.size(); ++i) {
    CPropertyPage *p = m_pages[i];
    // A page never opened in this run has no window and so nothing to apply.
    if (!p->m_hWnd)
      continue;
    if (!p->OnApply()) {
      // The refusing page is brought to the front. Pages before it in the order have already
      // applied and are not undone.
      Activate(int(i));
      return false;
    }
  }
  // The marks go only after every open page has accepted, so a refusal leaves Apply enabled.
  for (CPropertyPage *p : m_pages)
    p->m_modified = false;
  PageModified();
  return true;
}

void CPropertySheet::PageModified()
{
  bool any = false;
  for (CPropertyPage *p : m_pages)
    any |= p->m_modified;
  if (CWnd *apply = m_hWnd ? GetDlgItem(ID_APPLY_NOW) : nullptr)
    apply->EnableWindow(any);
}

INT_PTR CPropertySheet::DoModal()
{
  if (m_hWnd || m_pages.empty())
    return -1;
  NxEnsureGuiApp();
  m_ui = m_ui ? m_ui : new NxSheetUi;
  auto *window = new SheetWindow(this);
  window->setWindowTitle(NxQStr(m_caption));
  window->setWindowModality(Qt::ApplicationModal);
  HWND h = NxAttachWindow(window, this, nullptr, 0, 0, WS_POPUP | WS_CAPTION | WS_SYSMENU);
  h->topLevel = true;
  h->text = m_caption.str();
  NxHookInput(h, window);

  window->setFont(NxDialogFont(nullptr, 8));
  // The page area holds the largest page, the tabs and the button row.
  bool wizard = IsWizard();
  int pageW = 0, pageH = 0;
  // One page whose template the layer did not lay out is enough to fix the size of the whole
  // sheet.
  m_ui->resizable = true;
  for (CPropertyPage *p : m_pages) {
    const NxDlgTemplate *t = NxFindDialogTemplate(p->GetTemplateId());
    CSize s = NxTemplatePixelSize(t);
    pageW = std::max(pageW, int(s.cx));
    pageH = std::max(pageH, int(s.cy));
    m_ui->resizable &= NxTemplateLaidOut(t);
  }
  // The page area below is this less one pixel on each side, so the largest page still fits whole.
  pageW += 2, pageH += 2;  // the frame around the pages
  m_ui->tabs = new QTabBar(window);
  m_ui->tabs->setExpanding(false);
  for (CPropertyPage *p : m_pages)
    m_ui->tabs->addTab(NxMnemonicText(p->GetCaption()));
  int tabH = wizard ? 0 : m_ui->tabs->sizeHint().height();
  // Room for four buttons, 4 * 75 + 3 * 6 = 318, whatever number is shown.
  int buttonRow = 4 * kButtonWidth + 3 * kGap;
  // A tab row may widen the sheet by half at most; a longer one scrolls, as
  // a tab control too wide for its window does, and the pages keep their size.
  int tabsW = wizard ? 0 : m_ui->tabs->sizeHint().width();
  pageW = std::max(pageW, buttonRow);
  m_ui->tabs->setElideMode(Qt::ElideNone);
  m_ui->tabs->setUsesScrollButtons(true);
  // At a page width of 318, tabs up to 477 wide widen the sheet to their own width; wider ones
  // leave it at 318 and scroll.
  if (tabsW <= pageW * 3 / 2)
    pageW = std::max(pageW, tabsW);
  m_ui->tabs->setVisible(!wizard);
  m_ui->tabs->setGeometry(kMargin, kMargin, pageW, tabH);
  m_ui->frame = new QFrame(window);
  m_ui->frame->setFrameShape(QFrame::StyledPanel);
  m_ui->frame->setGeometry(kMargin, kMargin + tabH, pageW, pageH);
  m_ui->frame->lower();
  m_ui->area = QRect(kMargin + 1, kMargin + tabH + 1, pageW - 2, pageH - 2);
  QObject::connect(m_ui->tabs, &QTabBar::currentChanged, window, [this](int index) {
    if (!m_ui || m_ui->switching || index < 0)
      return;
    // The bar moved ahead of the pages: it shows the page still up until
    // that page lets go, so that a refusal's message never stands beside
    // another tab's name.
    if (m_active >= 0) {
      ++m_ui->switching;
      m_ui->tabs->setCurrentIndex(m_active);
      --m_ui->switching;
    }
    Activate(index);
  });

  struct ButtonDef {
    int id;
    const char *text;
    DWORD style;
    bool wanted;
  };
  ButtonDef sheetButtons[] = {
      {IDOK, "OK", BS_DEFPUSHBUTTON, true},
      {IDCANCEL, "Cancel", BS_PUSHBUTTON, true},
      {ID_APPLY_NOW, "&Apply", DWORD(BS_PUSHBUTTON) | DWORD(WS_DISABLED), !(m_psh.dwFlags & PSH_NOAPPLYNOW)},
      {IDHELP, "Help", BS_PUSHBUTTON, (m_psh.dwFlags & PSH_HASHELP) != 0},
  };
  // Next and Finish share a place: one of them shows.
  ButtonDef wizardButtons[] = {
      {ID_WIZBACK, "< &Back", BS_PUSHBUTTON, true},
      {ID_WIZNEXT, "&Next >", BS_DEFPUSHBUTTON, true},
      {ID_WIZFINISH, "Finish", DWORD(BS_PUSHBUTTON) | NXS_HIDDEN, true},
      {IDCANCEL, "Cancel", BS_PUSHBUTTON, true},
      {IDHELP, "Help", BS_PUSHBUTTON, (m_psh.dwFlags & PSH_HASHELP) != 0},
  };
  ButtonDef *buttons = wizard ? wizardButtons : sheetButtons;
  size_t buttonCount = wizard ? std::size(wizardButtons) : std::size(sheetButtons);
  int count = 0;
  // Finish is left out of the count because it takes no room of its own.
  for (size_t i = 0; i < buttonCount; ++i)
    count += buttons[i].wanted && buttons[i].id != ID_WIZFINISH;
  int width = pageW + 2 * kMargin;
  int y = kMargin + tabH + pageH + kMargin;
  // Aligns the row to the right: for a page width of 318 the window is 332 wide, and three buttons
  // start at 332 - 7 - 225 - 12 = 88 and end at 325, one margin from the edge.
  int x = width - kMargin - count * kButtonWidth - (count - 1) * kGap;
  for (size_t i = 0; i < buttonCount; ++i) {
    const ButtonDef &b = buttons[i];
    if (!b.wanted)
      continue;
    // x already stands one button past Next, so going back 81 pixels puts Finish exactly over it,
    // and the step after it restores x for Cancel.
    if (b.id == ID_WIZFINISH)
      x -= kButtonWidth + kGap;  // over Next
    RECT r{x, y, x + kButtonWidth, y + kButtonHeight};
    NxCreateControl(this, NX_CTL_BUTTON, UINT(b.id), b.text, b.style, r);
    x += kButtonWidth + kGap;
  }
  // Reset before OnInitDialog activates the first page, so the buttons that page sets in
  // OnSetActive are kept.
  m_wizardButtons = PSWIZB_BACK | PSWIZB_NEXT;
  m_finishText.Empty();
  window->resize(width, y + kButtonHeight + kMargin);
  m_ui->laidFor = window->size();
  if (m_ui->resizable)
    window->setMinimumSize(window->size());

  // Cleared before the first page opens, since that page may end the sheet at once; the window is
  // then never shown.
  m_ended = false;
  m_result = IDCANCEL;
  m_active = -1;
  CenterWindow(m_parent);
  ShowWizardButtons();
  OnInitDialog();
  if (!m_ended && m_hWnd) {
    window->show();
    NxRunModal(this, 0, SheetDone, this);
  }
  // A loop that stopped without EndDialog counts as Cancel.
  INT_PTR result = m_ended ? m_result : IDCANCEL;
  m_ended = true;
  DestroyWindow();
  // The page windows went with the sheet's, but the page objects and their values stay for the
  // caller to read, and the sheet can be run again.
  for (CPropertyPage *p : m_pages)
    p->m_firstSetActive = true;
  m_active = -1;
  delete m_ui;
  m_ui = nullptr;
  return result;
}

void CPropertySheet::OnSize(UINT, int cx, int cy)
{
  if (!m_ui || !m_ui->resizable || !m_ui->frame || cx <= 0 || cy <= 0)
    return;
  // A window laid out at 332 and pulled to 352 gives 20; made smaller, it gives a negative
  // difference that takes the room back.
  int dw = cx - m_ui->laidFor.width(), dh = cy - m_ui->laidFor.height();
  if (!dw && !dh)
    return;
  m_ui->laidFor = QSize(cx, cy);
  // The pages take the new room and lay themselves out again; the buttons
  // keep their distance from the bottom right corner.
  GrowPageArea(dw, dh, nullptr);
}

// Shifts everything by the same difference, so it must run once for each change of size. The page
// passed as leave is not moved, because Activate places that one itself.
void CPropertySheet::GrowPageArea(int dw, int dh, CPropertyPage *leave)
{
  QRect frame = m_ui->frame->geometry();
  frame.setSize(QSize(frame.width() + dw, frame.height() + dh));
  m_ui->frame->setGeometry(frame);
  m_ui->tabs->resize(frame.width(), m_ui->tabs->height());
  m_ui->area.setSize(QSize(m_ui->area.width() + dw, m_ui->area.height() + dh));
  for (CPropertyPage *p : m_pages)
    if (p->m_hWnd && p != leave)
      p->MoveWindow(m_ui->area.left(), m_ui->area.top(), m_ui->area.width(), m_ui->area.height());
  for (int id : {int(IDOK), int(IDCANCEL), int(ID_APPLY_NOW), int(IDHELP), int(ID_WIZBACK), int(ID_WIZNEXT),
                 int(ID_WIZFINISH)})
    if (HWND b = NxFindChild(m_hWnd, UINT(id)); b && b->parent == m_hWnd && b->widget)
      b->widget->move(b->widget->pos() + QPoint(dw, dh));
}

BOOL CPropertySheet::OnInitDialog()
{
  // A start page beyond the last falls back to the first.
  int start = int(m_startPage) < int(m_pages.size()) ? int(m_startPage) : 0;
  Activate(start);
  return TRUE;
}

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (HIWORD(wParam) != BN_CLICKED)
    return CWnd::OnCommand(wParam, lParam);
  switch (LOWORD(wParam)) {
  case IDOK: {
    NxOkPress press(this);
    // A page that refuses leaves the sheet open, and press is told below whether the sheet really
    // ended with OK.
    if (Apply())
      EndDialog(IDOK);
    press.Ended(m_ended && m_result == IDOK);
    return TRUE;
  }
  case IDCANCEL: {
    CPropertyPage *current = GetActivePage();
    // Only the visible page may object to Cancel; after that every page that was opened gets
    // OnReset.
    if (current && current->m_hWnd && !current->OnQueryCancel())
      return TRUE;
    for (CPropertyPage *p : m_pages)
      if (p->m_hWnd)
        p->OnReset();
    EndDialog(IDCANCEL);
    return TRUE;
  }
  case ID_APPLY_NOW: Apply(); return TRUE;
  case ID_WIZBACK:
  case ID_WIZNEXT:
    if (IsWizard())
      WizardStep(LOWORD(wParam));
    return TRUE;
  case ID_WIZFINISH:
    // OnWizardFinish may have ended the sheet with a result of its own, which is then kept.
    // Otherwise DoModal returns ID_WIZFINISH, not IDOK.
    if (IsWizard() && GetActivePage() && GetActivePage()->OnWizardFinish() && !m_ended)
      EndDialog(ID_WIZFINISH);
    return TRUE;
  case IDHELP: return TRUE;
  default: return CWnd::OnCommand(wParam, lParam);
  }
}

void CPropertySheet::OnSysCommand(UINT id, LPARAM)
{
  // The low four bits of a system command are reserved, so they are masked off. Closing takes the
  // way of a Cancel click, so the page can object and the others are reset.
  if ((id & 0xFFF0) == SC_CLOSE)
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_CLOSE) {
    OnSysCommand(SC_CLOSE, 0);
    // WM_CLOSE stops here, so the base class never sees it and the window stays until DoModal
    // destroys it.
    return 0;
  }
  if (message == PSM_SETWIZBUTTONS) {
    m_wizardButtons = DWORD(lParam);
    ShowWizardButtons();
    return 0;
  }
  if (message == PSM_SETFINISHTEXT) {
    // A null text clears the finish state, and the flags decide about the buttons again.
    m_finishText = lParam ? reinterpret_cast<const char *>(lParam) : "";
    ShowWizardButtons();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// Only records the end and hides the window. The window and the page windows live on until the
// loop has returned to DoModal, so the handler that called this can still use them.
void CPropertySheet::EndDialog(int result)
{
  m_result = result;
  m_ended = true;
  // A box standing over the window ends with it, and does not stand alone after it.
  NxEndLoopsOver(m_hWnd);
  if (m_hWnd && m_hWnd->widget)
    m_hWnd->widget->hide();
}
