#include "platform/qt/dialog.h"
#include "platform/qt/okpress.h"

#include <QWidget>

#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/core/loopsover.h"
#include "platform/core/msgbox.h"
#include "platform/qt/afxids.h"
#include "platform/qt/firstpaint.h"
#include "platform/qt/heldwait.h"
#include "platform/qt/wininternal.h"

namespace {

// Carries a failed exchange from Fail back to UpdateData.
struct ExchangeFailed {};

bool ModalDone(void *dialog) { return static_cast<CDialog *>(dialog)->IsEnded(); }

// The first control that can take the focus, in template order.
HWND FirstFocusable(HWND h)
{
  for (NxWindowRec *c : h->children) {
    if (!c->widget || !c->widget->isEnabled() || c->widget->isHidden())
      continue;
    bool takes = c->kind == NX_CTL_EDIT || c->kind == NX_CTL_COMBOBOX || c->kind == NX_CTL_LISTBOX ||
                 (c->kind == NX_CTL_BUTTON && (c->style & BS_TYPEMASK) != BS_GROUPBOX);
    if (takes)
      return c;
  }
  return nullptr;
}

// Whether window is dialog or one of its controls (at any depth).
bool Holds(HWND dialog, HWND window)
{
  for (HWND h = window; h; h = h->parent)
    if (h == dialog)
      return true;
  return false;
}

}  // namespace

CDataExchange::CDataExchange(CWnd *dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{}

HWND CDataExchange::PrepareCtrl(int id)
{
  m_idLastControl = UINT(id);
  m_bEditLastControl = FALSE;
  CWnd *c = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
  return c ? c->m_hWnd : nullptr;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
  HWND h = PrepareCtrl(id);
  m_bEditLastControl = TRUE;
  return h;
}

void CDataExchange::Fail()
{
  CWnd *c = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(int(m_idLastControl)) : nullptr;
  if (c) {
    c->SetFocus();
    if (auto *edit = dynamic_cast<CEdit *>(c); edit && m_bEditLastControl)
      edit->SetSel(0, -1);
  }
  throw ExchangeFailed{};
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
  CDataExchange dx(this, saveAndValidate);
  std::optional<NxOkExchange> checked;
  if (saveAndValidate)
    checked.emplace(this);
  try {
    DoDataExchange(&dx);
  } catch (const ExchangeFailed &) {
    return FALSE;
  }
  return TRUE;
}

BOOL NxRunExchange(CWnd *dialog, BOOL saveAndValidate, void (*fn)(CDataExchange *dx, void *context), void *context)
{
  if (!fn)
    return FALSE;
  CDataExchange dx(dialog, saveAndValidate);
  std::optional<NxOkExchange> checked;
  if (saveAndValidate)
    checked.emplace(dialog);
  try {
    fn(&dx, context);
  } catch (const ExchangeFailed &) {
    return FALSE;
  }
  return TRUE;
}

namespace {

void MapByTemplate(const NxDlgTemplate *t, LPRECT rect)
{
  int bx = NxDialogBaseX(t ? t->font : nullptr, t ? t->pointSize : 0);
  int by = NxDialogBaseY(t ? t->font : nullptr, t ? t->pointSize : 0);
  rect->left = MulDiv(rect->left, bx, 4);
  rect->right = MulDiv(rect->right, bx, 4);
  rect->top = MulDiv(rect->top, by, 8);
  rect->bottom = MulDiv(rect->bottom, by, 8);
}

}  // namespace

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
  if (!rect)
    return FALSE;
  auto *d = dialog ? dynamic_cast<CDialog *>(CWnd::FromHandle(dialog)) : nullptr;
  MapByTemplate(d ? NxFindDialogTemplate(d->GetTemplateId()) : nullptr, rect);
  return TRUE;
}

void CDialog::MapDialogRect(LPRECT rect) const
{
  if (rect)
    MapByTemplate(NxFindDialogTemplate(m_templateId), rect);
}

CDialog::CDialog(UINT templateId, CWnd *parent) : m_templateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
  if (m_hWnd)
    DestroyWindow();
}

BOOL CDialog::Initialise()
{
  CRect r;
  GetWindowRect(&r);
  CREATESTRUCT cs{r.left, r.top, r.Width(), r.Height(), GetStyle(), nullptr};
  if (OnCreate(&cs) == -1)
    return FALSE;
  BOOL focusFirst = OnInitDialog();
  if (!m_hWnd)
    return TRUE;
  CWnd *focus = GetFocus();
  bool inside = Holds(m_hWnd, focus ? focus->m_hWnd : nullptr);
  // A modal dialog is where the person works from now on: a focus left in
  // the window it was opened from is not one its initialisation chose. A
  // modeless one, or a section inside another window, leaves a focus the
  // person has where it is.
  if (focusFirst && (m_modal ? !inside : !focus))
    if (HWND first = FirstFocusable(m_hWnd)) {
      focus = CWnd::FromHandle(first);
      focus->SetFocus();
      inside = true;
    }
  // The field the dialog opens in, whether the layer or the program's
  // initialisation chose it, comes with its text selected, as Tab brings
  // it: what the person types replaces the value proposed instead of
  // joining it.
  if (auto *edit = inside ? dynamic_cast<CEdit *>(focus) : nullptr)
    edit->SetSel(0, -1);
  return TRUE;
}

INT_PTR CDialog::DoModal()
{
  if (m_hWnd)
    return -1;
  // The program ends without asking anything more.
  if (NxMessageBoxesEnded())
    return IDCANCEL;
  const NxDlgTemplate *t = NxFindDialogTemplate(m_templateId);
  if (!t || !NxCreateDialogWindow(this, t, nullptr, false))
    return -1;
  m_modal = true;
  m_ended = false;
  m_result = IDCANCEL;
  m_endedForProgram = false;
  // A dialog that leaves the program's end to the person holds the rest of
  // the program's input as a modal window would, but for Exit and the main
  // window's close.
  std::unique_ptr<NxInputHold> endHold;
  if (m_programMayEnd) {
    endHold = std::make_unique<NxInputHold>();
    endHold->AdmitWindow(this);
    endHold->AdmitCommand(ID_APP_EXIT);
    endHold->AdmitFrameClose(AfxGetMainWnd());
    endHold->OnEnd([this] {
      m_endedForProgram = true;
      EndDialog(IDCANCEL);
    });
  } else {
    m_hWnd->widget->setWindowModality(Qt::ApplicationModal);
  }
  if ((t->style & DS_CENTER) || (!t->x && !t->y))
    CenterWindow(m_pParentWnd);  // else the template places it
  if (!Initialise()) {
    DestroyWindow();
    m_modal = false;
    return -1;
  }
  if (!m_ended && m_hWnd) {
    m_hWnd->widget->show();
    NxRunModal(this, m_templateId, ModalDone, this);
  }
  if (!m_ended)
    m_result = IDCANCEL;  // refused, abandoned by its script, the program quits or the person ends it
  m_ended = true;
  INT_PTR result = m_result;
  DestroyWindow();
  m_modal = false;
  return result;
}

BOOL CDialog::Create(UINT templateId, CWnd *parent)
{
  if (m_hWnd)
    return FALSE;
  m_templateId = templateId;
  m_pParentWnd = parent;
  const NxDlgTemplate *t = NxFindDialogTemplate(templateId);
  // A child template inside a parent makes a section of that window (a
  // sub-page); any other makes a window of its own.
  bool child = (t && (t->style & WS_CHILD) && parent && parent->m_hWnd);
  if (!t || !NxCreateDialogWindow(this, t, child ? parent : nullptr, child))
    return FALSE;
  m_modal = false;
  m_ended = false;
  if (!Initialise()) {
    DestroyWindow();
    return FALSE;
  }
  if (m_hWnd && (t->style & WS_VISIBLE)) {
    QWidget *w = m_hWnd->widget;
    if (child) {
      w->show();
    } else {
      // A window of its own shown at creation (a status window over a load)
      // is painted at once: the program goes on with the work it announces
      // before the window system's paint could arrive. It tells, it takes
      // nothing: the window the person works in stays the active one.
      w->setAttribute(Qt::WA_ShowWithoutActivating, true);
      w->show();
      NxPaintShownNow(w);
    }
  } else if (m_hWnd && child)
    m_hWnd->widget->hide();
  return m_hWnd != nullptr;
}

BOOL CDialog::CreateChild(UINT templateId, CWnd *parent)
{
  if (m_hWnd || !parent)
    return FALSE;
  m_templateId = templateId;
  m_pParentWnd = parent;
  const NxDlgTemplate *t = NxFindDialogTemplate(templateId);
  if (!t || !NxCreateDialogWindow(this, t, parent, true))
    return FALSE;
  m_ended = false;
  if (!Initialise()) {
    DestroyWindow();
    return FALSE;
  }
  return m_hWnd != nullptr;
}

BOOL CDialog::OnInitDialog()
{
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK()
{
  if (!UpdateData(TRUE))
    return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnClose() { SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

void CDialog::EndDialog(int result)
{
  m_result = result;
  m_ended = true;
  // A box standing over the window ends with it, and does not stand alone after it.
  NxEndLoopsOver(m_hWnd);
  if (m_hWnd && m_hWnd->widget)
    m_hWnd->widget->hide();
}

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (HIWORD(wParam) != BN_CLICKED)
    return CWnd::OnCommand(wParam, lParam);
  switch (LOWORD(wParam)) {
  case IDOK: {
    NxOkPress press(this);
    OnOK();
    press.Ended(m_ended && m_result == IDOK);
    return TRUE;
  }
  case IDCANCEL: OnCancel(); return TRUE;
  default: return CWnd::OnCommand(wParam, lParam);
  }
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_CLOSE) {
    OnClose();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------

void DDX_Text(CDataExchange *dx, int id, CString &value)
{
  HWND h = dx->PrepareEditCtrl(id);
  CWnd *c = CWnd::FromHandle(h);
  if (!c)
    return;
  if (dx->m_bSaveAndValidate)
    c->GetWindowText(value);
  else
    c->SetWindowText(value);
}

void DDX_Text(CDataExchange *dx, int id, int &value)
{
  HWND h = dx->PrepareEditCtrl(id);
  CWnd *c = CWnd::FromHandle(h);
  if (!c)
    return;
  if (!dx->m_bSaveAndValidate) {
    CString s;
    s.Format("%d", value);
    c->SetWindowText(s);
    return;
  }
  CString s;
  c->GetWindowText(s);
  s.Trim();
  char *end = nullptr;
  long v = strtol(s, &end, 10);
  if (s.IsEmpty() || !end || *end || v < -2147483647L - 1 || v > 2147483647L) {
    AfxMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
  value = int(v);
}

void DDV_MinMaxInt(CDataExchange *dx, int value, int minimum, int maximum)
{
  if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum))
    return;
  CString text;
  text.Format("Please enter an integer between %d and %d.", minimum, maximum);
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  dx->Fail();
}

void DDX_Check(CDataExchange *dx, int id, int &value)
{
  auto *b = dynamic_cast<CButton *>(CWnd::FromHandle(dx->PrepareCtrl(id)));
  if (!b)
    return;
  if (dx->m_bSaveAndValidate)
    value = b->GetCheck();
  else
    b->SetCheck(value);
}

void DDX_Radio(CDataExchange *dx, int id, int &value)
{
  HWND first = dx->PrepareCtrl(id);
  if (!first || !first->parent)
    return;
  auto &siblings = first->parent->children;
  auto it = std::find(siblings.begin(), siblings.end(), first);
  if (dx->m_bSaveAndValidate)
    value = -1;
  int index = 0;
  for (; it != siblings.end(); ++it, ++index) {
    HWND b = *it;
    DWORD type = b->style & BS_TYPEMASK;
    if (b->kind != NX_CTL_BUTTON || (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON))
      break;
    if (b != first && (b->style & WS_GROUP))
      break;
    auto *button = dynamic_cast<CButton *>(b->owner);
    if (!button)
      break;
    if (dx->m_bSaveAndValidate) {
      if (button->GetCheck() && value < 0)
        value = index;
    } else {
      button->SetCheck(index == value ? BST_CHECKED : BST_UNCHECKED);
    }
  }
}

void DDX_CBIndex(CDataExchange *dx, int id, int &index)
{
  auto *c = dynamic_cast<CComboBox *>(CWnd::FromHandle(dx->PrepareCtrl(id)));
  if (!c)
    return;
  if (dx->m_bSaveAndValidate)
    index = c->GetCurSel();
  else
    c->SetCurSel(index);
}

void DDX_LBIndex(CDataExchange *dx, int id, int &index)
{
  auto *l = dynamic_cast<CListBox *>(CWnd::FromHandle(dx->PrepareCtrl(id)));
  if (!l)
    return;
  if (dx->m_bSaveAndValidate)
    index = l->GetCurSel();
  else
    l->SetCurSel(index);
}

void DDX_Control(CDataExchange *dx, int id, CWnd &wnd)
{
  if (wnd.m_hWnd)
    return;
  HWND h = dx->PrepareCtrl(id);
  if (!h || !wnd.SubclassWindow(h))
    dx->Fail();  // a control the template lacks is the program's fault: stop the exchange
}
