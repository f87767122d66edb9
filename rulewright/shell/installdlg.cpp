/*
 * Lets a person choose the objects an operation works on and shows the report while it runs. The
 * grid dialog gathers one list of objects for each policy kind, and the list dialog narrows the
 * caller's own list to the ticked objects. CInstallPolicyDlg starts the run from a message it
 * posts to itself; its handlers then match the server's notifications to requests by number
 * through g_installOutcome, while g_installPending counts those still running. When that count
 * runs out, the report gets its last line and its close button.
 */
#include "shell/installdlg.h"

#include <strings.h>

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxdraw.h"
#include "common/nxnetobj.h"
#include "common/nxobjlist.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/cdc.h"
#include "platform/qt/controls.h"
#include "platform/qt/gdi.h"
#include "shell/installoutcome.h"
#include "shell/installrun.h"
#include "shell/rulewright.h"

// The requests still running. Each counted end takes one off, and the last line of the report is
// held back while it is above 0.
int g_installPending = 0;

namespace {

const char *const kTitles[kInstallKinds] = {"Security", "Bandwidth", "Compression"};
// One bit of the store's permission word for each kind, in the order of kTitles.
const DWORD kKindPermission[kInstallKinds] = {128, 1024, 8192};
const char *const kBoxBitmaps[4] = {"BITMAP_CHECKBOX_CLEAR", "BITMAP_CHECKBOX_SET", "BITMAP_CHECKBOX_CLEAR_DISABLED",
                                    "BITMAP_CHECKBOX_SET_DISABLED"};
// Pixels of this pure red in the box bitmaps are left undrawn, so the row's background shows
// through.
constexpr COLORREF kBoxKey = RGB(255, 0, 0);

// The grid's columns are told apart by title, not by position, since kinds that are not available
// get no column: with Compression alone, column 1 is kind 2. The object column's title gives -1.
int kindOfTitle(const char *title) {
  for (int kind = 0; kind < kInstallKinds; ++kind)
    if (title && !strcmp(title, kTitles[kind]))
      return kind;
  return -1;
}

CString loadString(UINT id) {
  CString s;
  AfxLoadString(id, s);
  return s;
}

// Null when the set or the key is missing, so callers test the result before they compare or copy
// it.
const char *attrText(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

}  // namespace

// A kind out of range gives an empty string rather than null.
const char *InstallKindTitle(int kind) { return kind >= 0 && kind < kInstallKinds ? kTitles[kind] : ""; }

// ------------------------------------------------------------------ grid

CCheckBoxListItem::CCheckBoxListItem(CNxObject *object)
    : CUIListItem(object ? object->GetName() : ""), m_object(object) {}

CCheckBoxListCtrl::CCheckBoxListCtrl(CWnd *parent, const RECT *rect) : CUIListCtrl(parent, rect, true, false, false) {
  SetViewStyle(1);
  ModifySingleSelection(false);
  // Label editing goes and owner drawing comes in; without the latter DrawItem would not be
  // called.
  ModifyStyle(LVS_EDITLABELS, LVS_OWNERDRAWFIXED);
  for (int i = 0; i < 4; ++i) {
    m_boxes[i] = new CBitmap;
    // A bitmap that does not load leaves a null entry, and DrawItem then leaves such a cell
    // without a box.
    if (!m_boxes[i]->LoadBitmap(kBoxBitmaps[i])) {
      delete m_boxes[i];
      m_boxes[i] = nullptr;
    }
  }
}

CCheckBoxListCtrl::~CCheckBoxListCtrl() {
  for (CBitmap *b : m_boxes)
    delete b;
}

// A cell is 0 (clear), 1 (ticked) or -1 (not offered). With value 1 the test matches the cells at
// 0, with value 0 those at 1, so a -1 cell is left alone.
void CCheckBoxListCtrl::SetAll(int value) {
  for (int i = 0; i < GetItemCount(); ++i) {
    CCheckBoxListItem *row = Row(i);
    bool changed = false;
    for (int &cell : row->m_cells)
      if (cell == 1 - value) {
        cell = value;
        changed = true;
      }
    if (changed)
      InvalidateItem(row, true);
  }
  // Called even when no cell changed: the dialog relies on it for the first state of its buttons.
  if (onCellsChanged)
    onCellsChanged();
}

bool CCheckBoxListCtrl::HasCell(int state) const {
  for (int i = 0; i < GetItemCount(); ++i)
    for (int cell : Row(i)->m_cells)
      if (cell == state)
        return true;
  return false;
}

void CCheckBoxListCtrl::DrawItem(LPDRAWITEMSTRUCT dis) {
  CDC *dc = CDC::FromHandle(dis->hDC);
  int index = int(dis->itemID);
  // An itemID that names no row, such as -1, is turned away here before Row is asked for it.
  CCheckBoxListItem *row = index >= 0 && index < GetItemCount() ? Row(index) : nullptr;
  if (!dc || !row)
    return;
  CRect rect(dis->rcItem);
  dc->FillSolidRect(&rect, GetSysColor(COLOR_WINDOW));
  int left = rect.left;
  for (int column = 0; column < GetColumnCount(); ++column) {
    int width = GetColumnWidth(column);
    CRect cell(left, rect.top, left + width, rect.bottom);
    if (column == 0) {
      // The object's symbol and name as the object lists draw them, the
      // selected row's highlighted (its name in the highlight text colour on
      // the highlight, its symbol in the object's colour).
      bool selected = (dis->itemState & ODS_SELECTED) != 0;
      DWORD flags = NXDRAW_VCENTER | (3u << 12);  // three pixels in from the left edge
      if (selected)
        flags |= NXDRAW_SELECTED | NXDRAW_SELECT_ALL | NXDRAW_SYMBOL_PLAIN;
      // The device context is shared with the rest of the drawing, so the background colour is put
      // back after the object is drawn.
      COLORREF oldBk = dc->SetBkColor(GetSysColor(COLOR_WINDOW));
      if (row->m_object)
        row->m_object->Draw(dc, &cell, flags, 0);
      else
        NxDrawItem(dc, &cell, GetSysColor(COLOR_WINDOWTEXT), nullptr, row->GetText(), flags | NXDRAW_NO_SYMBOL,
                   nullptr, 0, GetSysColor(COLOR_WINDOWTEXT));
      dc->SetBkColor(oldBk);
    } else {
      int kind = kindOfTitle(GetColumnTitle(column));
      if (kind >= 0) {
        int state = row->m_cells[kind];
        // State 1 takes the ticked box, 0 the clear one and -1 the clear disabled one.
        CBitmap *box = m_boxes[state == 1 ? 1 : state == 0 ? 0 : 2];
        if (box) {
          CSize size = NxDrawGetBitmapSize(box);
          // The box is centred in height: 13 pixels high in a row of 19, it starts 3 below the
          // top.
          NxDrawTransparentBitmap(dc, left + CellIconOffset(width, size.cx),
                                  rect.top + (rect.Height() - size.cy) / 2, box, kBoxKey);
        }
      }
    }
    left += width;
  }
}

void CCheckBoxListCtrl::OnSubItemClicked(CUIListItem *item, const char *title) {
  int kind = kindOfTitle(title);
  auto *row = static_cast<CCheckBoxListItem *>(item);
  // A click on the object column (kind -1) or on a cell that is not offered changes nothing.
  if (!row || kind < 0 || row->m_cells[kind] < 0)
    return;
  row->m_cells[kind] = row->m_cells[kind] ? 0 : 1;
  InvalidateItem(row, true);
  if (onCellsChanged)
    onCellsChanged();
}

bool CCheckBoxListCtrl::OnKey(UINT key) {
  if (key != VK_SPACE)
    return false;
  // The space key counts as handled even when no row is selected.
  auto *row = static_cast<CCheckBoxListItem *>(GetFirstSelectedItem());
  if (!row)
    return true;
  // Each offered cell is flipped by itself: 1, 0, -1 becomes 0, 1, -1.
  for (int &cell : row->m_cells)
    if (cell >= 0)
      cell = cell ? 0 : 1;
  InvalidateItem(row, true);
  if (onCellsChanged)
    onCellsChanged();
  return true;
}

// ------------------------------------------------------------------ 483

CInstallTargetsDlg::CInstallTargetsDlg(int operation, CWnd *parent)
    : CDialog(IDD_INSTALL_TARGETS, parent), m_operation(operation) {
  // The filters stand in the order of the kinds, as Fill pairs them by index. The first one turns
  // away an object with only compression installed, and takes it once firewall is installed too.
  m_filters.emplace_back("(!(quaydam = 'installed' | compression = 'installed')) | firewall = 'installed'");
  m_filters.emplace_back("quaydam = 'installed'");
  m_filters.emplace_back("compression = 'installed'");
  m_columnCount = int(m_filters.size());
}

CInstallTargetsDlg::~CInstallTargetsDlg() {
  // The grid goes before the rows it points at, which belong to this dialog.
  delete m_grid;
  for (CCheckBoxListItem *row : m_rows)
    delete row;
}

BOOL CInstallTargetsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect rect(7, 7, 300, 200);
  // The control in the dialog template only marks the place: the grid takes its rectangle, turned
  // from screen to client coordinates, and the control is hidden. Without it the fixed rectangle
  // above is used.
  if (CWnd *place = GetDlgItem(IDC_TARGET_GRID)) {
    place->GetWindowRect(&rect);
    ScreenToClient(&rect);
    place->ShowWindow(SW_HIDE);
  }
  m_grid = new CCheckBoxListCtrl(this, &rect);
  m_grid->AddColumn(loadString(281), 100, 0);
  const int *available[kInstallKinds] = {&g_bSecurityPolicy, &g_bBandwidthPolicy, &g_bCompressionPolicy};
  for (int kind = 0; kind < kInstallKinds; ++kind)
    if (*available[kind])
      m_grid->AddColumn(kTitles[kind], 100, 1);
  SetWindowText(loadString(m_operation == 1 ? 514 : 513));
  Fill();
  // Nothing to install on (the person was just told so): no empty list.
  if (m_rows.empty()) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  // Set after Fill and before SetAll, whose call of it enables or disables the buttons for the
  // first time.
  m_grid->onCellsChanged = [this] { UpdateButtons(); };
  m_grid->SetAll(1);
  return TRUE;
}

// Select all is enabled while some cell is clear, and clear all while one is ticked; cells at -1
// count for neither.
void CInstallTargetsDlg::UpdateButtons() {
  if (CWnd *select = GetDlgItem(IDC_SELECT_ALL))
    select->EnableWindow(m_grid && m_grid->HasCell(0));
  if (CWnd *clear = GetDlgItem(IDC_CLEAR_ALL))
    clear->EnableWindow(m_grid && m_grid->HasCell(1));
}

void CInstallTargetsDlg::Fill() {
  std::vector<std::unique_ptr<CNxQuery>> queries;
  for (const CString &text : m_filters) {
    auto query = std::make_unique<CNxQuery>(text);
    // A filter that does not parse leaves a null in its place, so that the later ones keep the
    // index of their kind.
    queries.push_back(query->Parse() ? std::move(query) : nullptr);
  }
  CObList candidates;
  GetCandidates(m_operation, candidates, 0);
  CNxObjectStore *store = GetObjectStore();
  DWORD permissions = store ? store->GetPermissions() : 0;
  for (POSITION pos = candidates.GetHeadPosition(); pos;) {
    auto *object = static_cast<CNxObject *>(candidates.GetNext(pos));
    auto *row = new CCheckBoxListItem(object);
    bool shown = false;
    for (int kind = 0; kind < kInstallKinds; ++kind) {
      int truth = 0;
      // A cell is closed when its query cannot be evaluated or is not true for the object, and
      // likewise below when the permission bit of the kind is missing.
      if (kind < int(queries.size()) && queries[kind] && (!queries[kind]->Evaluate(object->GetSet(), truth) || !truth))
        row->m_cells[kind] = -1;
      if (!(permissions & kKindPermission[kind]))
        row->m_cells[kind] = -1;
      shown = shown || row->m_cells[kind] != -1;
    }
    // A row with no kind left open is dropped before either the grid or m_rows knows of it, so it
    // is deleted right here.
    if (!shown) {
      delete row;
      continue;
    }
    m_rows.push_back(row);
    m_grid->AppendItem(row);
  }
}

// An object ticked for two kinds goes into both lists. The lists take the object pointers, not the
// rows, which are deleted with the dialog.
void CInstallTargetsDlg::OnOK() {
  for (int i = 0; m_grid && i < m_grid->GetItemCount(); ++i) {
    CCheckBoxListItem *row = m_grid->Row(i);
    for (int kind = 0; kind < kInstallKinds; ++kind)
      if (row->m_cells[kind] == 1)
        m_chosen[kind].AddTail(row->m_object);
  }
  EndDialog(IDOK);
}

BOOL CInstallTargetsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == IDC_SELECT_ALL || LOWORD(wParam) == IDC_CLEAR_ALL)) {
    if (m_grid)
      m_grid->SetAll(LOWORD(wParam) == IDC_SELECT_ALL ? 1 : 0);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ------------------------------------------------------------------ 226

CInstallTargetListDlg::CInstallTargetListDlg(int operation, CObList *candidates, CWnd *parent)
    : CDialog(IDD_INSTALL_TARGET_LIST, parent), m_operation(operation), m_candidates(candidates),
      m_list(new CNxObjSelectListbox(0)) {}

// The check flag sits on the objects themselves, which outlive the dialog, so it is cleared on
// those still in the caller's list: the ticked ones after OK, the whole list after a cancel.
CInstallTargetListDlg::~CInstallTargetListDlg() {
  for (POSITION pos = m_candidates->GetHeadPosition(); pos;)
    static_cast<CNxObject *>(m_candidates->GetNext(pos))->ClearFlags(NXOBJ_CHECKED);
  delete m_list;
}

BOOL CInstallTargetListDlg::OnInitDialog() {
  // The list has to be bound to its control before objects can be added to it.
  m_list->SubclassDlgItem(IDC_TARGET_LIST, this);
  for (POSITION pos = m_candidates->GetHeadPosition(); pos;)
    m_list->AddObject(static_cast<CNxObject *>(m_candidates->GetNext(pos)));
  m_list->SetItemHeightFromObjects(20);
  m_list->SetAllChecks(1);
  static const UINT kCaptions[3] = {507, 508, 629}, kGroups[3] = {509, 510, 630};
  // An operation outside 0 to 2 gets the first caption and group title.
  int k = m_operation >= 0 && m_operation <= 2 ? m_operation : 0;
  SetWindowText(loadString(kCaptions[k]));
  SetDlgItemText(IDC_TARGET_GROUP, loadString(kGroups[k]));
  for (int id : {IDC_TARGET_HOSTS, IDC_TARGET_ROUTERS})
    if (CWnd *button = GetDlgItem(id))
      button->ShowWindow(SW_HIDE);
  return CDialog::OnInitDialog();
}

void CInstallTargetListDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate)
    return;
  // The ticked objects are gathered in a list of their own first, so the caller's list stays whole
  // when the check below fails.
  CObList ticked;
  for (int i = 0; i < m_list->GetCount(); ++i)
    if (m_list->GetCheck(i))
      ticked.AddTail(static_cast<CNxObject *>(m_list->GetItemDataPtr(i)));
  if (ticked.IsEmpty()) {
    AfxMessageBox(512u, MB_ICONWARNING);
    // The failed exchange keeps the dialog open, so OK cannot return an empty list.
    dx->Fail();
    return;
  }
  m_candidates->RemoveAll();
  for (POSITION pos = ticked.GetHeadPosition(); pos;)
    m_candidates->AddTail(ticked.GetNext(pos));
}

void CInstallTargetListDlg::TickRouters(int routers) {
  for (int i = 0; i < m_list->GetCount(); ++i) {
    auto *object = static_cast<CNxObject *>(m_list->GetItemDataPtr(i));
    bool router = dynamic_cast<CNxRouterNetObj *>(object) != nullptr;
    // The comparison ticks one sort and clears the other: with routers 1 a router gets 1 and the
    // rest 0, with routers 0 it is the reverse.
    m_list->SetCheck(i, router == (routers != 0) ? 1 : 0);
  }
  m_list->Invalidate();
}

BOOL CInstallTargetListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
    case IDC_TARGET_ALL:
    case IDC_TARGET_CLEAR:
      m_list->SetAllChecks(LOWORD(wParam) == IDC_TARGET_ALL ? 1 : 0);
      m_list->Invalidate();
      return TRUE;
    case IDC_TARGET_HOSTS:
    case IDC_TARGET_ROUTERS:
      TickRouters(LOWORD(wParam) == IDC_TARGET_ROUTERS);
      return TRUE;
    default:
      break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ------------------------------------------------------------------ report

CInstallDoneHandler::CInstallDoneHandler(CNxSession *session, COperationReportDlg *report, const char *subject)
    : CNxNotifyHandler(session, subject), m_report(report) {}

// An end falls into one of three cases: its request was settled before, no running request has its
// number, or it ends a running one. Only the third lowers g_installPending, so one request is not
// counted twice.
void CInstallDoneHandler::OnNotification(NxSet *set) {
  const int seq = NotificationSeq(set);
  NxSet *body = set ? set->Find(NxAtom("body")) : nullptr;
  const char *ok = attrText(body, "operation-ok");
  // The class serves "operation-done" and "operation-aborted" alike, and the subject tells which
  // of them this handler hears.
  const bool done = !strcmp(GetSubject(), "operation-done");
  // An aborted operation did not do its work either.
  const bool failed = !done || !ok || strcmp(ok, "true") != 0;
  // A failed module says why in the report, next to the notes of the others.
  auto sayWhy = [&] {
    // An abort gives no reason of its own: the body's error text is read only for
    // "operation-done".
    const char *error = done ? attrText(body, "error") : nullptr;
    if (!failed || !error || !*error)
      return;
    // The error was found not empty above, so back() has a character to look at; a line end is
    // added only where it is missing.
    std::string line = error;
    if (line.back() != '\n')
      line += '\n';
    m_report->AppendText(line.c_str());
  };
  if (g_installOutcome.IsSettled(seq)) {
    // The late end of a request the report gave up on (its abort went
    // unanswered) was counted then, and counting it again would end the
    // others early; but its outcome is known now, and the report says so
    // once nothing else runs.
    if (g_installOutcome.HeardLate(seq, failed)) {
      sayWhy();
      if (g_installPending <= 0)
        m_report->AppendText(g_installOutcome.LastLine().c_str());
    }
    return;
  }
  if (!g_installOutcome.Ended(seq, failed)) {
    // No request of this report runs under that number. An end that names
    // none ends every request, those given up on too: their outcome is
    // known now.
    if (seq < 0 && g_installOutcome.HeardLate(seq, failed)) {
      sayWhy();
      if (g_installPending <= 0)
        m_report->AppendText(g_installOutcome.LastLine().c_str());
    }
    return;
  }
  m_report->RequestEnded(seq);
  sayWhy();
  // before is the count ahead of this end: 2 means that one request still runs, 1 that this was
  // the last. An end that finds the count at 0 is treated as the last too, and the reset keeps the
  // count from going negative.
  int before = g_installPending--;
  if (before <= 1) {
    g_installPending = 0;
    // The report says that everything it started has ended, and what of
    // it was not done.
    if (done || g_installOutcome.AnyFailed() || g_installOutcome.AnyUnknown())
      m_report->AppendText(g_installOutcome.LastLine().c_str());
    m_report->SetButtonMode(COperationReportDlg::MODE_CLOSE);
  }
}

void HearLateInstallReply(COperationReportDlg *report, int seq, NxSet *reply) {
  const char *status = attrText(reply, "status");
  // A reply that says ok, in upper or lower case, reports no failure, so it leaves the recorded
  // outcome alone.
  if (status && !strcasecmp(status, "ok"))
    return;
  // False means that this reply told nothing new about the request, and the report gets no text
  // for it.
  if (!g_installOutcome.HeardLate(seq, true))
    return;
  const char *error = attrText(reply, "error-text");
  if (error && *error) {
    std::string line = error;
    if (line.back() != '\n')
      line += '\n';
    report->AppendText(line.c_str());
  }
  // While others run the last line waits; the handler writes it when the last of them ends.
  if (g_installPending <= 0)
    report->AppendText(g_installOutcome.LastLine().c_str());
}

CInstallNoteHandler::CInstallNoteHandler(CNxSession *session, COperationReportDlg *report)
    : CNxNotifyHandler(session, "operation-note"), m_report(report) {}

void CInstallNoteHandler::OnNotification(NxSet *set) {
  NxSet *body = set ? set->Find(NxAtom("body")) : nullptr;
  // Unlike an error text, a note is appended just as it came, with no line end added.
  if (const char *note = attrText(body, "note"))
    m_report->AppendText(note);
}

CInstallPolicyDlg::CInstallPolicyDlg(int operation, CObList *lists[kInstallKinds], int install, CWnd *parent)
    : COperationReportDlg(install ? MODE_CLOSE : MODE_ABORT, parent, "abort-command"), m_operation(operation) {
  // Only the pointers are kept, and the lists are read when the posted message starts the run, so
  // the caller must keep them alive until then.
  for (int kind = 0; kind < kInstallKinds; ++kind)
    m_lists[kind] = lists[kind];
}

CInstallPolicyDlg::~CInstallPolicyDlg() {
  // Late replies are given up before the report goes, since HearLateInstallReply writes into it.
  if (CNxSession *session = GetSession())
    session->ForgetLateReplies(static_cast<COperationReportDlg *>(this));
  for (CNxNotifyHandler *h : m_handlers)
    delete h;
}

BOOL CInstallPolicyDlg::OnInitDialog() {
  m_caption = loadString(m_operation == 1 ? 514 : 513);
  COperationReportDlg::OnInitDialog();
  // The handlers are in place before the run starts, so the first notification already finds them.
  if (CNxSession *session = GetSession()) {
    m_handlers.push_back(new CInstallDoneHandler(session, this));
    m_handlers.push_back(new CInstallNoteHandler(session, this));
    m_handlers.push_back(new CInstallDoneHandler(session, this, "operation-aborted"));
  }
  // Posted rather than called, so that the dialog finishes its set-up before the requests go out.
  PostMessage(WM_INSTALL_POLICY_MSG);
  return TRUE;
}

BOOL CInstallPolicyDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The button can read close while requests still run, as the report may be opened in that mode;
  // the click then takes the cancel path, which aborts them first.
  if (LOWORD(wParam) == IDC_OPERATION_BUTTON && m_buttonMode == MODE_CLOSE && RunningCount() > 0) {
    OnCancel();
    return TRUE;
  }
  return COperationReportDlg::OnCommand(wParam, lParam);
}

void CInstallPolicyDlg::OnCancel() {
  // The aborts are sent while the report still stands, and with nothing running it just ends.
  if (RunningCount() > 0)
    SendAborts(m_abortSubject);
  End();
}

LRESULT CInstallPolicyDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INSTALL_POLICY_MSG) {
    // A false result means there is no run to report on, so the dialog closes with 0.
    if (!RunInstall(m_operation, m_lists, this))
      EndDialog(0);
    return 0;
  }
  return COperationReportDlg::WindowProc(message, wParam, lParam);
}
