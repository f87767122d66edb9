#include "auditra/auditraview.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "auditra/auditraapp.h"
#include "auditra/auditradoc.h"
#include "auditra/blockdlgs.h"
#include "auditra/cellobj.h"
#include "auditra/columnlayout.h"
#include "auditra/currentseldlg.h"
#include "auditra/logexport.h"
#include "auditra/logfiledlg.h"
#include "auditra/widthdlg.h"
#include "auditra/mainfrm.h"
#include "auditra/optionsdlg.h"
#include "auditra/res/auditrares.h"
#include "common/cancelwindows.h"
#include "common/nxcolor.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgqueue.h"
#include "platform/core/strtable.h"
#include "platform/qt/cdc.h"
#include "platform/qt/frame.h"
#include "platform/qt/heldwait.h"
#include "platform/qt/menu.h"
#include "platform/qt/print.h"
#include "platform/qt/wndwatch.h"

namespace {

const char *Text(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

// The value of key, written with def first when it is absent.
const char *Option(NxSet *options, const char *key, const char *def)
{
  if (!options)
    return def;
  if (!options->Find(NxAtom(key)))
    nxobj_set(options, key, def);
  return Text(options, key);
}

// The number a record has in its log ("num", from 0), -1 for none: what a
// page that starts at it is fetched by. Read from the network: only plain
// digits in range are taken.
int64_t RecordNumber(const CAuditraLogRecord &record)
{
  const char *num = record.GetField("num");
  if (!num || *num < '0' || *num > '9')
    return -1;
  errno = 0;
  char *end = nullptr;
  long long value = strtoll(num, &end, 10);
  return errno == 0 && end && *end == 0 ? int64_t(value) : -1;
}

}  // namespace

IMPLEMENT_DYNCREATE(CAuditraView, CScrollView)

BEGIN_MESSAGE_MAP(CAuditraView, CScrollView)
  ON_COMMAND(ID_LINE_FORWARD, OnLineForward)
  ON_COMMAND(ID_LINE_FORWARD2, OnLineForward)
  ON_COMMAND(ID_LINE_BACKWARD, OnLineBackward)
  ON_COMMAND(ID_LINE_BACKWARD2, OnLineBackward)
  ON_COMMAND(ID_PAGE_FORWARD, OnPageForward)
  ON_COMMAND(ID_PAGE_FORWARD2, OnPageForward)
  ON_COMMAND(ID_PAGE_BACKWARD, OnPageBackward)
  ON_COMMAND(ID_PAGE_BACKWARD2, OnPageBackward)
  ON_COMMAND(ID_GOTO_TOP, OnGotoTop)
  ON_COMMAND(ID_GOTO_TOP2, OnGotoTop)
  ON_COMMAND(ID_GOTO_BOTTOM, OnGotoBottom)
  ON_COMMAND(ID_GOTO_BOTTOM2, OnGotoBottom)
  ON_UPDATE_COMMAND_UI(ID_GOTO_TOP, OnUpdateNeedsSession)
  ON_UPDATE_COMMAND_UI(ID_GOTO_BOTTOM, OnUpdateNeedsSession)
  ON_COMMAND(ID_STOP, OnStop)
  ON_UPDATE_COMMAND_UI(ID_STOP, OnUpdateStop)
  ON_COMMAND(ID_RELOAD, OnReload)
  ON_UPDATE_COMMAND_UI(ID_RELOAD, OnUpdateReload)
  ON_COMMAND(ID_ONLINE, OnOnline)
  ON_UPDATE_COMMAND_UI(ID_ONLINE, OnUpdateOnline)
  ON_COMMAND(ID_TRIGGER_RELOAD, OnTriggerReload)
  ON_COMMAND_RANGE(ID_VISIBLE_FIRST, ID_VISIBLE_FIRST + CAuditraView::kMenuColumns - 1, OnToggleColumnCmd)
  ON_COMMAND_RANGE(ID_WIDTH_FIRST, ID_WIDTH_FIRST + CAuditraView::kMenuColumns - 1, OnWidthCmd)
  ON_COMMAND(ID_UNHIDE_ALL, OnUnhideAll)
  ON_COMMAND(ID_WIDTH_DEFAULT_ALL, OnDefaultAll)
  ON_COMMAND(ID_COLUMN_HIDE, OnColumnHide)
  ON_COMMAND(ID_COLUMN_WIDTH, OnColumnWidth)
  ON_COMMAND_RANGE(ID_SEL_FIRST, ID_SEL_FIRST + CAuditraView::kMenuColumns - 1, OnSelectionCmd)
  ON_COMMAND(ID_COLUMN_SELECTION, OnColumnSelection)
  ON_COMMAND(ID_SELECTION_CURRENT, OnSelectionCurrent)
  ON_UPDATE_COMMAND_UI(ID_COLUMN_SELECTION, OnUpdateAlways)
  ON_COMMAND_RANGE(ID_FIND_FIRST, ID_FIND_FIRST + CAuditraView::kMenuColumns - 1, OnFindCmd)
  ON_COMMAND(ID_COLUMN_FIND, OnColumnFind)
  ON_COMMAND(ID_FIND_ALL, OnFindAll)
  ON_UPDATE_COMMAND_UI(ID_COLUMN_FIND, OnUpdateAlways)
  ON_UPDATE_COMMAND_UI(ID_FIND_ALL, OnUpdateAlways)
  ON_COMMAND(ID_FILE_PRINT, OnPrintCmd)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnPrintPreviewCmd)
  ON_UPDATE_COMMAND_UI(ID_FILE_PRINT, OnUpdatePrint)
  ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_PREVIEW, OnUpdatePrint)
  ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_SETUP, OnUpdatePrint)
  ON_COMMAND(ID_LOGFILE_NEW, OnLogFileNew)
  ON_COMMAND(ID_LOGFILE_PURGE, OnLogFilePurge)
  ON_UPDATE_COMMAND_UI(ID_LOGFILE_NEW, OnUpdateLogFileWrite)
  ON_UPDATE_COMMAND_UI(ID_LOGFILE_PURGE, OnUpdateLogFileWrite)
  ON_COMMAND(ID_EXPORT, OnExport)
  ON_COMMAND(ID_LOGFILE_OPEN, OnLogFileOpen)
  ON_UPDATE_COMMAND_UI(ID_LOGFILE_OPEN, OnUpdateNeedsSession)
  ON_COMMAND(ID_LOGFILE_SAVE_AS, OnLogFileSaveAs)
  ON_UPDATE_COMMAND_UI(ID_LOGFILE_SAVE_AS, OnUpdateLogFileWrite)
  ON_UPDATE_COMMAND_UI(ID_EXPORT, OnUpdateExport)
  ON_COMMAND(ID_OPTIONS, OnOptions)
  ON_COMMAND(ID_OPTIONS2, OnOptions)
  ON_UPDATE_COMMAND_UI(ID_OPTIONS, OnUpdateAlways)
  ON_UPDATE_COMMAND_UI(ID_OPTIONS2, OnUpdateAlways)
  ON_COMMAND(ID_BLOCK_INTRUDER, OnBlockIntruder)
  ON_COMMAND(ID_CLEAR_BLOCKING, OnClearBlocking)
  ON_UPDATE_COMMAND_UI(ID_BLOCK_INTRUDER, OnUpdateBlocking)
  ON_UPDATE_COMMAND_UI(ID_CLEAR_BLOCKING, OnUpdateBlocking)
  ON_COMMAND(ID_METHOD_NOT_USED, OnMethodNotUsed)
  ON_UPDATE_COMMAND_UI(ID_METHOD_NOT_USED, OnUpdateMethodNotUsed)
  ON_COMMAND(ID_APPLY_SELECTIONS, OnApplySelections)
  ON_UPDATE_COMMAND_UI(ID_APPLY_SELECTIONS, OnUpdateApplySelections)
END_MESSAGE_MAP()

CAuditraView::CAuditraView() : m_client(std::make_unique<CAuditraRecordClient>(this)) {}

CAuditraView::~CAuditraView()
{
  m_client.reset();
  nxset_release(m_selection);
  if (AuditraApp() && AuditraApp()->m_pView == this)
    AuditraApp()->m_pView = nullptr;
}

CAuditraDoc *CAuditraView::GetDocument() const { return static_cast<CAuditraDoc *>(m_pDocument); }

void CAuditraView::OnInitialUpdate()
{
  if (AuditraApp())
    AuditraApp()->m_pView = this;
  SetScrollSizes(MM_TEXT, CSize(100, 100));
  CScrollView::OnInitialUpdate();
}

void CAuditraView::Start()
{
  LoadLayout();
  // The start's requests wait for their answers: a connection closed
  // meanwhile closes the main window, and this view with it.
  NxWndWatch self(this);
  CNxSession *session = GetSession();
  m_client->Start(session);
  if (self.Gone() || (session && session->IsClosed()))
    return;
  if (m_layout)
    m_layout->SetScrollHeight(this, 1000);
  FollowVisibleRows();
  BuildColumnMenus(MainMenu());
}

void CAuditraView::LoadLayout()
{
  CAuditraDoc *doc = GetDocument();
  NxSet *props = doc ? doc->GetLogProps() : nullptr;
  if (props)
    nxset_addref(props);
  nxset_release(m_selection);
  m_selection = props;
  auto part = [&](const char *key) {
    if (!props)
      return static_cast<NxSet *>(nullptr);
    NxSet *s = props->Find(NxAtom(key));
    if (!s) {
      s = new NxSet(NxAtom(key));
      props->Add(NxAtom(key), s);
    }
    return s;
  };
  m_options = part("options");
  m_selections = part("selections");
  m_colors = part("colors");
  NxSet *fields = part("fields");
  m_layout = std::make_unique<CAuditraColumnLayout>(fields, m_client.get());
  m_layout->SetColors(m_colors);
  Option(m_options, "online", "false");
  Option(m_options, "apply_selections", "true");
  SetScrollSizes(MM_TEXT, CSize(TotalWidth(), int(m_virtualRange)));
}

int CAuditraView::TotalWidth() const { return m_layout ? m_layout->TotalWidth() : 0; }

void CAuditraView::OnUpdate(CView *, LPARAM hint, CObject *)
{
  if (hint != 1 && hint != 2)
    return;
  LoadLayout();
  BuildColumnMenus(MainMenu());
  m_client->ClearPage();
  if (m_layout)
    m_layout->UpdateScrollSizes(this);
  // The new columns may bring a scroll bar or take one away: the empty page
  // takes the rows now seen, which the requests below fill.
  if (GetSession() && RowsPerPage() > 0)
    m_client->SetPageCapacity(RowsPerPage());
  m_client->SetOptions(false);
  m_client->SetSelection(hint == 1);
  // Without a server nothing answers the selection with records: the local
  // file's records come back under the new columns, or the page stayed empty.
  if (hint == 1 && !GetSession())
    m_client->ShowLocalRecords();
  Invalidate(FALSE);
}

int CAuditraView::RowsPerPage() { return m_printing ? m_printRows : ScreenRows(); }

int CAuditraView::ScreenRows()
{
  CRect r;
  GetClientRect(&r);
  if (r.IsRectEmpty())
    return -1;
  return std::max(0, (r.Height() - kHeaderHeight) / kRowHeight);
}

NxPrintScale CAuditraView::PrintScale(CDC *printer)
{
  // A narrow grid grows to the page's width; a wide one keeps the screen's
  // size and goes on in strips rather than shrinking past reading.
  return NxPrintScaleReadable(printer, std::max(1, int(GetTotalSize().cx)), true);
}

std::vector<NxPrintStrip> CAuditraView::PrintStrips(CDC *printer)
{
  std::vector<int> widths;
  if (m_layout)
    widths = m_layout->ShownWidths();
  return NxPrintStrips(widths, PrintScale(printer).ToLogical(printer ? printer->GetDeviceCaps(HORZRES) : 1));
}

int CAuditraView::PrintedRows(CDC *printer)
{
  int page = PrintScale(printer).ToLogical(printer->GetDeviceCaps(VERTRES));
  return std::clamp(page / kRowHeight - 2, 1, CAuditraRecordClient::kSlots);
}

void CAuditraView::OnPrepareDC(CDC *dc, CPrintInfo *printInfo)
{
  CScrollView::OnPrepareDC(dc, printInfo);
  // Vertical scrolling never moves the drawing; only the x offset stays.
  CPoint org = dc->SetViewportOrg(0, 0);
  dc->SetViewportOrg(org.x, 0);
  if (dc->IsPrinting() && printInfo) {
    // The job ends at the first page past the log's last records; the
    // preview's pages are the job's.
    if (m_printing) {
      printInfo->m_bContinuePrinting = FetchPrintedPage(printInfo->m_nCurPage);
      // A page whose wait was given up or whose request was stopped may
      // still be there: the job is not known to end at it.
      if (!printInfo->m_bContinuePrinting && m_printGaveUp)
        printInfo->m_bNxPageNotKnown = TRUE;
    }
    // The screen's grid scaled as a whole across the page: its texts keep
    // their place in their cells, as whole as on the screen.
    NxPrintMapPage(dc, PrintScale(dc));
  }
}

void CAuditraView::OnDraw(CDC *dc)
{
  CAuditraDoc *doc = GetDocument();
  if (!doc || !doc->IsReady() || !m_recordsShown || !m_layout)
    return;
  // A printed page has the printed rows; the screen, while a job prints,
  // still the rows it shows.
  int rows = dc->IsPrinting() ? RowsPerPage() : ScreenRows();
  CRect client;
  if (dc->IsPrinting()) {
    int width = m_drawnStrip ? m_drawnStrip->Width() : int(GetTotalSize().cx);
    client = CRect(0, 0, std::max(1, width), CNxColumnLayout::RowTop(std::max(rows, 0)));
  } else {
    GetClientRect(&client);
    client.OffsetRect(GetScrollPosition().x, 0);
  }
  MarkSelectedColumns();
  m_layout->Paint(dc, client, this, std::max(rows, 0));
  // The header cell whose column menu is open stands out while it is.
  if (m_menuColumn >= 0 && !dc->IsPrinting())
    m_layout->PaintHeader(dc, client, m_menuColumn, true);
}

void CAuditraView::MarkSelectedColumns()
{
  m_layout->SetHeaderTextColor(RGB(0, 0, 0));
  // With a server, the headings show the criteria it applies to the records
  // shown, not ones it refused or has not taken yet.
  NxSet *applied = GetSession() ? m_client->AppliedSelection() : m_selections;
  if (!IsApplySelections() || !applied)
    return;
  for (int i = 0; i < applied->Count(); ++i) {
    NxSet *criterion = applied->ValueAt(i);
    const char *type = Text(criterion, "type");
    int index = type ? m_layout->FindColumn(type) : -1;
    if (CAuditraListColumn *c = m_layout->GetColumn(index))
      c->m_headerTextColour = ColorFromName("Red");
  }
}

void CAuditraView::UpdateVerticalScroll(int64_t size, int64_t first, int64_t last, bool atEnd)
{
  int64_t total = std::max(size, last);
  m_scale = std::max<int64_t>(total, 0) / 32000 + 1;
  int64_t range = std::max<int64_t>(total, 0) / m_scale;
  int64_t pos = std::max<int64_t>(first, 0) / m_scale;
  CRect client;
  GetClientRect(&client);
  if (atEnd || pos + client.Height() > range)
    pos = range - client.Height();
  if (pos < 0)
    pos = 0;
  if (range != m_virtualRange) {
    m_virtualRange = range;
    SetScrollSizes(MM_TEXT, CSize(TotalWidth(), int(range)));
    FollowVisibleRows();
  }
  if (pos != m_virtualPos || GetScrollPosition().y != pos) {
    m_virtualPos = pos;
    ScrollToPosition(CPoint(GetScrollPosition().x, int(pos)));
  }
}

void CAuditraView::OnVScroll(UINT code, UINT pos, CWnd *)
{
  switch (code) {
  case SB_LINEUP:
    OnLineBackward();
    break;
  case SB_LINEDOWN:
    OnLineForward();
    break;
  case SB_PAGEUP:
    OnPageBackward();
    break;
  case SB_PAGEDOWN:
    OnPageForward();
    break;
  case SB_TOP:
    OnGotoTop();
    break;
  case SB_BOTTOM:
    OnGotoBottom();
    break;
  case SB_THUMBPOSITION: {
    CRect client;
    GetClientRect(&client);
    if (int64_t(pos) + client.Height() < m_virtualRange)
      m_client->ThumbPosition(int64_t(pos) * m_scale);
    else
      m_client->GotoBottom();
    m_virtualPos = pos;
    ScrollToPosition(CPoint(GetScrollPosition().x, int(pos)));
    break;
  }
  default:
    break;  // thumb tracking and end scroll do nothing
  }
}

void CAuditraView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
  // Navigation keys act when released; the rest scroll as usual.
  switch (key) {
  case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END: case VK_UP: case VK_DOWN: case VK_ESCAPE:
    m_keyDown = key;
    return;
  default:
    CScrollView::OnKeyDown(key, repeat, flags);
  }
}

void CAuditraView::OnKeyUp(UINT key, UINT, UINT)
{
  // The release of a key pressed on a box or menu that the press closed
  // comes here too: that key was the other window's (Esc that closed the
  // header's menu does not stop the log).
  const bool pressedHere = m_keyDown == key;
  m_keyDown = 0;
  if (!pressedHere)
    return;
  switch (key) {
  case VK_ESCAPE: OnStop(); break;
  case VK_PRIOR: OnPageBackward(); break;
  case VK_NEXT: OnPageForward(); break;
  case VK_END: OnGotoBottom(); break;
  case VK_HOME: OnGotoTop(); break;
  case VK_UP: OnLineBackward(); break;
  case VK_DOWN: OnLineForward(); break;
  default: break;
  }
}

BOOL CAuditraView::OnMouseWheel(UINT, short delta, CPoint)
{
  delta > 0 ? OnLineBackward() : OnLineForward();
  return TRUE;
}

void CAuditraView::OnSize(UINT type, int cx, int cy)
{
  CScrollView::OnSize(type, cx, cy);
  FollowVisibleRows();
}

void CAuditraView::FollowVisibleRows()
{
  // The record client asks for the missing rows, or lets the hidden ones go
  // (nothing when the count is unchanged); the printed page counts apart.
  if (m_client && !m_printing && GetDocument() && GetDocument()->IsReady())
    m_client->Size();
}

void CAuditraView::OnTimer(UINT_PTR id)
{
  if (id == CAuditraRecordClient::kSendTimer || id == CAuditraRecordClient::kOnlineTimer ||
      id == CAuditraRecordClient::kAbortTimer)
    m_client->OnTimer(int(id));
  else
    CScrollView::OnTimer(id);
}

bool CAuditraView::IsOnline() { return strcmp(Option(m_options, "online", "false"), "true") == 0; }

void CAuditraView::SetOnlineOption(bool on) { nxobj_set(m_options, "online", on ? "true" : "false"); }

CString CAuditraView::GetCurrentLogFile() { return GetDocument() ? GetDocument()->GetCurrentLogFile() : CString(); }
CString CAuditraView::GetActiveLogFile() { return GetDocument() ? GetDocument()->GetActiveLogFile() : CString(); }

void CAuditraView::SetLogFiles(const char *current, const char *active)
{
  if (CAuditraDoc *doc = GetDocument()) {
    if (active)
      doc->SetActiveLogFile(active);
    if (current)
      doc->SetCurrentLogFile(current);
  }
}

void CAuditraView::ShowProgress(int state)
{
  m_progress = state;
  // The frame's idle text is the state's (ProgressText).
  if (CFrameWnd *frame = GetParentFrame())
    frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
}

void CAuditraView::SetExporting(bool on)
{
  m_exporting = on;
  if (CFrameWnd *frame = GetParentFrame())
    frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
}

bool CAuditraView::ProgressText(CString &text)
{
  if (m_exporting) {
    text.LoadString(101);
    return true;
  }
  UINT id = 0;
  switch (m_progress) {
  case 0: id = 101; break;
  case 2: id = 112; break;
  case 3: text = "The server has not answered Stop: the request is given up."; return true;
  default:
    if (!m_client->IsInterrupted())
      return false;
    id = 109;
    break;
  }
  text.LoadString(id);
  return true;
}

void CAuditraView::ScrollUpOneRow(int row)
{
  CRect r;
  GetClientRect(&r);
  if (m_layout)
    m_layout->ScrollUpOneRow(this, r, row);
}

void CAuditraView::ScrollDownOneRow(int)
{
  CRect r;
  GetClientRect(&r);
  if (m_layout)
    m_layout->ScrollDownOneRow(this, r);
}

void CAuditraView::InvalidateFromRow(int row)
{
  CRect r;
  GetClientRect(&r);
  if (m_layout)
    m_layout->InvalidateFromRow(this, r, row);
}

// The record client repaints the whole view when the page took other records
// or the selection moved: the row clicked before is no longer the one shown
// selected. A paint alone (an exposure, a tool tip gone) changes nothing.
void CAuditraView::Repaint()
{
  m_clicked.Clear();
  Invalidate(FALSE);
}

void CAuditraView::StartTimer(int id, unsigned ms) { SetTimer(UINT_PTR(id), ms, nullptr); }
void CAuditraView::StopTimer(int id) { KillTimer(UINT_PTR(id)); }

// Both run inside the record client's handlers, which the closing window
// would destroy under them: the close is posted.
void CAuditraView::Quit()
{
  if (CMainFrame *frame = AuditraApp() ? AuditraApp()->m_pFrame : nullptr)
    frame->PostQuit();
}

void CAuditraView::CloseMainWindow()
{
  // What waits on the server waits for nothing now. The windows open over
  // the main window end as cancelled (an export's progress), a print or a
  // preview waiting for a page ends its wait here, the job stopping and
  // dropping its file, and the close runs once they have unwound.
  NxCancelWindowsBesides(AfxGetMainWnd());
  if (NxInputHold *hold = NxInputHold::Current())
    hold->End();
  // The lost connection ends the viewer without the question Exit would
  // ask about a changed selection: it is said to be lost instead.
  AuditraTellSelectionNotSaved("the connection to the server was lost");
  Quit();
}

void CAuditraView::SetLogMode(int mode, const char *name, BOOL open)
{
  CAuditraApp *app = AuditraApp();
  if (app && app->GetLogMode() == mode)
    return;
  m_clicked.Clear();
  OnUpdate(nullptr, 2, nullptr);
  if (!GetSession() || !open)
    return;
  // The reply makes the opened log the shown one (and Active mode its own).
  CString file = name && *name ? CString(name) : mode == 1 ? CString("nx.alog") : mode == 2 ? CString("nx.vlog") : CString("nx.log");
  m_client->OpenLogFile(file);
  if (mode == 2)
    ShowProgress(2);
}

void CAuditraView::OnOpenRefused()
{
  if (AuditraApp())
    AuditraApp()->OnLogOpenRefused();
}

void CAuditraView::OnLineForward() { m_client->LinesForward(); }
void CAuditraView::OnLineBackward() { m_client->LineBackward(); }
void CAuditraView::OnPageForward() { m_client->PageForward(); }
void CAuditraView::OnPageBackward() { m_client->PageBackward(); }
void CAuditraView::OnGotoTop() { m_client->GotoTop(); }
void CAuditraView::OnGotoBottom() { m_client->GotoBottom(); }
void CAuditraView::OnStop() { m_client->Abort(); }
void CAuditraView::OnUpdateStop(CCmdUI *cmdUI) { cmdUI->Enable(m_client->IsBusy()); }
void CAuditraView::OnReload() { m_client->Refresh(); }
void CAuditraView::OnUpdateReload(CCmdUI *cmdUI) { cmdUI->Enable(GetSession() && !IsOnline()); }

void CAuditraView::OnOnline()
{
  bool on = !IsOnline();
  SetOnline(on);
  m_client->SetOnline(on);
  MarkModified();
}

void CAuditraView::OnUpdateOnline(CCmdUI *cmdUI)
{
  if (!m_recordsShown)
    return;
  if (m_activeMode) {
    cmdUI->Enable(TRUE);
    cmdUI->SetCheck(IsOnline());
    return;
  }
  bool live = GetDocument() && GetDocument()->IsLiveLog();
  cmdUI->Enable(live);
  cmdUI->SetCheck(live && IsOnline());
}

void CAuditraView::OnTriggerReload() { m_client->TriggerReload(); }
void CAuditraView::OnUpdateAlways(CCmdUI *cmdUI) { cmdUI->Enable(TRUE); }

// Without a server (local mode) there is no log to move in, open or reload:
// these commands would do nothing, so they are shown greyed.
void CAuditraView::OnUpdateNeedsSession(CCmdUI *cmdUI) { cmdUI->Enable(GetSession() != nullptr); }

bool CAuditraView::IsApplySelections()
{
  return strcmp(Option(m_options, "apply_selections", "true"), "true") == 0;
}

void CAuditraView::SetApplySelections(bool on)
{
  if (m_options)
    nxobj_set(m_options, "apply_selections", on ? "true" : "false");
}

unsigned CAuditraView::GetSendTimeout() { return unsigned(atoi(Option(m_options, "send_timeout", "120000"))); }
unsigned CAuditraView::GetOnlineTimeout() { return unsigned(atoi(Option(m_options, "online_timeout", "5000"))); }

void CAuditraView::OnApplySelections()
{
  if (!m_options)
    return;
  SetApplySelections(!IsApplySelections());
  MarkModified();
  m_client->SetOptions(true);
  Invalidate(FALSE);
}

void CAuditraView::OnUpdateApplySelections(CCmdUI *cmdUI)
{
  cmdUI->Enable(m_options != nullptr);
  cmdUI->SetCheck(m_options && IsApplySelections());
}

void CAuditraView::MarkModified()
{
  if (GetDocument())
    GetDocument()->SetModifiedFlag(TRUE);
}

// ---------------------------------------------------------------- columns

CMenu *CAuditraView::MainMenu() const
{
  CFrameWnd *frame = GetParentFrame();
  return frame ? frame->GetMenu() : nullptr;
}

void CAuditraView::BuildColumnMenus(CMenu *menu)
{
  if (!menu || !m_layout)
    return;
  struct Sub {
    int top, item;
    UINT first;
  } subs[] = {{3, 0, ID_SEL_FIRST}, {2, 7, ID_VISIBLE_FIRST}, {2, 5, ID_WIDTH_FIRST}, {1, 0, ID_FIND_FIRST}};
  for (const Sub &s : subs) {
    CMenu *top = menu->GetSubMenu(s.top);
    CMenu *sub = top ? top->GetSubMenu(s.item) : nullptr;
    if (!sub)
      continue;
    while (sub->GetMenuItemCount() > 2)
      sub->DeleteMenu(2, MF_BYPOSITION);
    int count = std::min(m_layout->GetColumnCount(), kMenuColumns);
    for (int i = 0; i < count; ++i)
      sub->AppendMenu(MF_STRING, s.first + UINT(i), m_layout->GetLongTitleAt(i));
  }
  UpdateHideMarks(menu);
}

void CAuditraView::UpdateHideMarks(CMenu *menu)
{
  if (!menu || !m_layout)
    return;
  CString text;
  menu->GetMenuString(2, text, MF_BYPOSITION);
  CMenu *view = menu->GetSubMenu(text == "&View" ? 2 : 3);
  CMenu *sub = view ? view->GetSubMenu(7) : nullptr;
  if (sub) {
    int count = std::min(m_layout->GetColumnCount(), kMenuColumns);
    for (int i = 0; i < count; ++i)
      sub->CheckMenuItem(ID_VISIBLE_FIRST + UINT(i),
                         MF_BYCOMMAND | (m_layout->IsColumnShown(i) ? MF_CHECKED : MF_UNCHECKED));
  }
}

void CAuditraView::ToggleColumn(int index)
{
  if (!m_layout || !m_layout->GetColumn(index))
    return;
  MarkModified();
  m_layout->ShowColumn(index, !m_layout->IsColumnShown(index), this);
  UpdateHideMarks(MainMenu());
  FollowVisibleRows();
  Invalidate(TRUE);
}

void CAuditraView::OnToggleColumnCmd(UINT id) { ToggleColumn(int(id - ID_VISIBLE_FIRST)); }
void CAuditraView::OnWidthCmd(UINT id) { ShowWidthDialog(int(id - ID_WIDTH_FIRST)); }
void CAuditraView::OnColumnHide() { ToggleColumn(m_rightClicked); }
void CAuditraView::OnColumnWidth() { ShowWidthDialog(m_rightClicked); }

void CAuditraView::OnSelectionCmd(UINT id) { EditSelectionOf(int(id - ID_SEL_FIRST)); }
void CAuditraView::OnColumnSelection() { EditSelectionOf(m_rightClicked); }
void CAuditraView::OnFindCmd(UINT id) { FindIn(int(id - ID_FIND_FIRST)); }
void CAuditraView::OnColumnFind() { FindIn(m_rightClicked); }
void CAuditraView::OnFindAll() { FindIn(-1); }

void CAuditraView::FindIn(int index)
{
  if (!m_layout || (index >= 0 && !m_layout->GetColumn(index)))
    return;
  NxWndWatch self(this);  // the find's dialog runs the program's loop
  NxSet *find = index < 0 ? m_layout->FindInAllColumns() : m_layout->FindInColumn(m_layout->GetColumn(index));
  if (self.Gone()) {
    nxset_release(find);
    return;
  }
  if (!find)
    return;
  m_client->Search(find);
  nxset_release(find);
}

void CAuditraView::EditSelectionOf(int index)
{
  if (!m_layout || !m_layout->GetColumn(index) || !m_selections)
    return;
  NxWndWatch self(this);
  if (!m_layout->EditColumnSelection(m_layout->GetColumn(index), m_selections) || self.Gone())
    return;
  MarkModified();
  SendEditedSelection();
  if (!self.Gone())
    Invalidate(TRUE);
}

void CAuditraView::OnSelectionCurrent()
{
  if (!m_layout || !m_selections)
    return;
  NxWndWatch self(this);
  CSelectionCriteriaDlg dlg(m_selections, m_layout.get());
  if (dlg.DoModal() != IDOK || self.Gone())
    return;
  MarkModified();
  SendEditedSelection();
  if (!self.Gone())
    Invalidate(TRUE);
}

void CAuditraView::SendEditedSelection()
{
  if (!GetSession())
    return;
  NxWndWatch self(this);
  if (!IsApplySelections() && m_selections->Count() > 0 && AfxMessageBox(173, MB_YESNO) == IDYES) {
    if (self.Gone())
      return;
    nxobj_set(m_options, "apply_selections", "true");
    m_client->SetOptions(false);
  }
  if (!self.Gone())
    m_client->SetSelection(true);
}

void CAuditraView::OnOptions()
{
  if (!m_options)
    return;
  // The page edits a copy, so that Cancel leaves every key as it was.
  NxSet *edited = nxset_copy(m_options, -1);
  nxset_addref(edited);
  CAuditraOptions sheet("Options", nullptr, 0);
  CAuditraGeneralPage page;
  page.set = edited;
  sheet.AddPage(&page);
  NxWndWatch self(this);
  if (sheet.DoModal() == IDOK && !self.Gone()) {
    for (const char *key : {"apply_selections", "show_null_match", "hide_repeat", "resolve"})
      if (const char *value = Text(edited, key))
        nxobj_set(m_options, key, value);
    MarkModified();
    m_client->SetOptions(true);
    Invalidate(FALSE);
  }
  nxset_release(edited);
}

void CAuditraView::OnUnhideAll()
{
  if (!m_layout)
    return;
  MarkModified();
  for (int i = 0; i < m_layout->GetColumnCount(); ++i)
    m_layout->ShowColumn(i, true, this);
  UpdateHideMarks(MainMenu());
  FollowVisibleRows();
  Invalidate(TRUE);
}

void CAuditraView::OnDefaultAll()
{
  if (!m_layout)
    return;
  MarkModified();
  for (int i = 0; i < m_layout->GetColumnCount(); ++i)
    m_layout->ResetColumnWidth(this, i);
  FollowVisibleRows();
  Invalidate(TRUE);
}

void CAuditraView::ShowWidthDialog(int index)
{
  if (!m_layout || !m_layout->GetColumn(index))
    return;
  CColumnWidthDlg dlg(this);
  dlg.m_width.Format("%d", m_layout->GetColumnWidthAt(index));
  dlg.m_defaultWidth.Format("%d", m_layout->GetDefaultWidth(index));
  dlg.m_title = m_layout->GetLongTitleAt(index);
  CString before = dlg.m_width;
  NxWndWatch self(this);
  // A width change alone does not mark the document: the width is in the
  // selection set and is saved with it.
  const bool changed = dlg.DoModal() == IDOK && dlg.m_width != before;
  if (self.Gone())
    return;
  if (changed) {
    m_layout->SetColumnWidth(this, index, atoi(dlg.m_width));
    FollowVisibleRows();
  }
  Invalidate(TRUE);
}

void CAuditraView::WriteRowText(FILE *file, NxSet *record)
{
  if (m_layout)
    m_layout->WriteRowText(file, record);
}

void CAuditraView::ShowColumnMenu(CPoint point)
{
  int index = -1;
  if (!m_layout || !m_layout->ColumnAtX(LogicalX(point), &index))
    return;
  m_rightClicked = index;
  // The header cell is painted highlighted through the normal paint, so the
  // screen shows it while the menu is open; normal again once it closes.
  m_menuColumn = index;
  Invalidate(FALSE);
  UpdateWindow();
  CMenu menu;
  // The menu on screen lets the program's messages run.
  NxWndWatch self(this);
  if (menu.LoadMenu(IDR_COLUMN_MENU)) {
    if (CMenu *popup = menu.GetSubMenu(0)) {
      CPoint screen = point;
      ClientToScreen(&screen);
      popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    }
  }
  if (self.Gone())
    return;
  m_menuColumn = -1;
  if (m_hWnd) {
    Invalidate(FALSE);
    UpdateWindow();
  }
}

// ---------------------------------------------------------------- mouse

void CAuditraView::OnLButtonDown(UINT, CPoint point)
{
  CAuditraDoc *doc = GetDocument();
  if (!doc || !doc->IsReady() || !m_layout)
    return;
  if (m_layout->OnLButtonDown(this, LogicalX(point), point.y))
    return;
  int row = -1;
  // A row picked while a preview holds a printed page is one of the
  // screen's: its page comes back first.
  m_client->ReleasePrintedPage();
  if (m_layout->SelectRowAt(LogicalX(point), point.y, &row)) {
    Invalidate(FALSE);
    UpdateWindow();
    m_clicked.CopyDeep(m_client->GetRecord(row));
    if (m_activeMode)
      SetOnline(false);
  }
}

void CAuditraView::OnMouseMove(UINT, CPoint point)
{
  if (m_recordsShown && m_layout)
    m_layout->OnMouseMove(this, LogicalX(point), point.y);
}

void CAuditraView::OnLButtonUp(UINT, CPoint point)
{
  // A border dragged to a new width may bring the horizontal scroll bar or take it away.
  if (m_layout && m_layout->OnLButtonUp(this, LogicalX(point), point.y))
    FollowVisibleRows();
}

BOOL CAuditraView::OnSetCursor(CWnd *wnd, UINT hitTest, UINT message)
{
  if (m_recordsShown && m_layout && m_layout->OnSetCursor())
    return TRUE;
  if (m_client->IsBusy()) {
    ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
    return TRUE;
  }
  return CScrollView::OnSetCursor(wnd, hitTest, message);
}

void CAuditraView::OnRButtonDown(UINT, CPoint point)
{
  if (GetDocument() && GetDocument()->IsReady())
    ShowColumnMenu(point);
}

void CAuditraView::OnLButtonDblClk(UINT, CPoint point)
{
  if (!GetDocument() || !GetDocument()->IsReady())
    return;
  if (CanBlock())
    OpenBlockDialog();
  else
    ShowColumnMenu(point);
}

// ---------------------------------------------------------------- blocking

bool CAuditraView::CanBlock()
{
  CNxObjectStore *store = GetObjectStore();
  return store && (store->GetPermissions() & 2) && m_activeMode &&
         strcmp(Option(m_options, "resolve", "false"), "true") == 0;
}

void CAuditraView::OpenBlockDialog()
{
  if (m_clicked.Set()) {
    // The dialog edits the clicked copy; a repaint meanwhile must not drop it.
    CAuditraLogRecord record;
    record.Swap(m_clicked);
    NxWndWatch self(this);
    CBlockIntruderDlg dlg(record.Set(), m_client.get());
    if (dlg.DoModal() != IDOK && !self.Gone() && !m_clicked.Set())
      m_clicked.Swap(record);
  } else {
    CBlockByConnectionIdDlg dlg(m_client.get());
    dlg.DoModal();
  }
}

void CAuditraView::OnBlockIntruder()
{
  if (m_activeMode)
    OpenBlockDialog();
}

void CAuditraView::OnClearBlocking()
{
  if (m_activeMode)
    m_client->ClearBlockIntruder();
}

void CAuditraView::OnUpdateBlocking(CCmdUI *cmdUI) { cmdUI->Enable(CanBlock()); }

// ---------------------------------------------------------------- online

void CAuditraView::SetOnline(bool on)
{
  SetOnlineOption(on);
  if (on && m_activeMode) {
    m_clicked.Clear();
    m_client->Refresh();
  }
  if (!on)
    m_client->SetOnline(false);
}

// ---------------------------------------------------------------- printing

void CAuditraView::OnPrintCmd()
{
  ++m_printCalls;
  OnFilePrint();
  LeavePrintCall();
}

void CAuditraView::OnPrintPreviewCmd()
{
  ++m_printCalls;
  OnFilePrintPreview();
  LeavePrintCall();
}

void CAuditraView::LeavePrintCall()
{
  if (--m_printCalls > 0 || !m_closeAfterPrint)
    return;
  m_closeAfterPrint = false;
  Quit();
}

void CAuditraView::OnUpdatePrint(CCmdUI *cmdUI) { cmdUI->Enable(!m_activeMode && GetSession() != nullptr); }

void CAuditraView::OnMethodNotUsed() { AfxMessageBox("Method not used"); }
void CAuditraView::OnUpdateMethodNotUsed(CCmdUI *cmdUI) { cmdUI->Enable(!m_activeMode); }

BOOL CAuditraView::OnPreparePrinting(CPrintInfo *info)
{
  // The preview shows every page the job prints: with the grid in strips,
  // one page of records is several sheets.
  return DoPreparePrinting(info);
}

void CAuditraView::OnBeginPrinting(CDC *dc, CPrintInfo *)
{
  m_savedOnline = IsOnline();
  SetOnlineOption(false);
  m_client->SetOnline(false);
  m_printing = true;
  m_printedRecordPage = -1;
  m_printedFirsts.clear();
  m_printedAll = false;
  m_printRows = PrintedRows(dc);
  m_printStrips = PrintStrips(dc);
  NxPrintKeepScreenFont(this, 8);
}

bool CAuditraView::FetchPrintedPage(UINT page)
{
  m_printGaveUp = false;
  const int64_t strips = int64_t(std::max<size_t>(1, m_printStrips.size()));
  const int64_t wanted = (int64_t(std::max(page, 1u)) - 1) / strips;
  const int64_t known = int64_t(m_printedFirsts.size());
  if (wanted < known)
    return HoldPrintedPage(wanted);
  if (m_printedAll)
    return false;
  // Page after page of what the viewer shows under its selection, from its
  // first record: the server counts a record number in the whole log, so
  // a new page is only found by going forward from the one before it.
  if (known == 0) {
    if (!m_client->PrintPage(true, 0, m_printRows))
      return GaveUpPrintedPage();
    m_printedRecordPage = 0;
    m_printedFirsts.push_back(HeldFirstRecord());
    m_printedAll = m_client->IsEndOfFile();
  } else if (!HoldPrintedPage(known - 1)) {
    return false;
  }
  while (m_printedRecordPage < wanted) {
    if (m_printedAll)
      return false;
    if (!m_client->PrintPage(false, 0, m_printRows))
      return GaveUpPrintedPage();
    // A page after the first that gets no records is past the log's end.
    if (m_client->FilledCount() == 0) {
      m_printedAll = true;
      m_printedRecordPage = -1;  // none of the pages found is held
      return false;
    }
    ++m_printedRecordPage;
    m_printedFirsts.push_back(HeldFirstRecord());
    m_printedAll = m_client->IsEndOfFile();
  }
  return true;
}

int64_t CAuditraView::HeldFirstRecord() const
{
  return m_client->FilledCount() > 0 ? RecordNumber(m_client->GetRecord(0)) : -1;
}

bool CAuditraView::HoldPrintedPage(int64_t index)
{
  if (index < 0 || index >= int64_t(m_printedFirsts.size()))
    return false;
  const int64_t first = m_printedFirsts[size_t(index)];
  // The log's window stays in the person's hands while a preview is open,
  // and a move there puts the screen's page back into the record client.
  if (m_client->IsPrintedPageHeld() && index == m_printedRecordPage && HeldFirstRecord() == first)
    return true;
  // A page found before (the preview turned back) starts at its first
  // record, whose number the log keeps; the first page, at the log's start.
  if (first >= 0 || index == 0) {
    if (!m_client->PrintPage(true, index == 0 ? 0 : first, m_printRows))
      return GaveUpPrintedPage();
    m_printedRecordPage = index;
    return true;
  }
  // A record without its number: forward again from the first page.
  if (!m_client->PrintPage(true, 0, m_printRows))
    return GaveUpPrintedPage();
  m_printedRecordPage = 0;
  while (m_printedRecordPage < index) {
    if (!m_client->PrintPage(false, 0, m_printRows))
      return GaveUpPrintedPage();
    ++m_printedRecordPage;
  }
  return true;
}

bool CAuditraView::GaveUpPrintedPage()
{
  // The person gave the print up while the page was awaited, or stopped
  // its request: none is held.
  m_printedRecordPage = -1;
  m_printGaveUp = true;
  return false;
}

const NxPrintStrip *CAuditraView::PrintedStrip(UINT page) const
{
  if (m_printStrips.empty())
    return nullptr;
  return &m_printStrips[(size_t(std::max(page, 1u)) - 1) % m_printStrips.size()];
}

void CAuditraView::OnPrint(CDC *dc, CPrintInfo *info)
{
  // A preview's page is made outside the print command.
  ++m_printCalls;
  DrawPrintedPage(dc, info);
  LeavePrintCall();
}

void CAuditraView::DrawPrintedPage(CDC *dc, CPrintInfo *info)
{
  UINT page = info ? info->m_nCurPage : 1;
  if (!FetchPrintedPage(page))
    return;
  m_drawnStrip = PrintedStrip(page);
  if (m_layout)
    m_layout->SetPrintStrip(m_drawnStrip);
  OnDraw(dc);
  if (m_layout)
    m_layout->SetPrintStrip(nullptr);
  m_drawnStrip = nullptr;
}

void CAuditraView::OnEndPrinting(CDC *, CPrintInfo *)
{
  SetOnlineOption(m_savedOnline);
  m_printing = false;
  m_client->EndPrint();
  FollowVisibleRows();
  if (m_savedOnline)
    m_client->SetOnline(true);
  Invalidate(FALSE);
}

// ---------------------------------------------------------------- log files

void CAuditraView::OnIntruderFound(NxSet *record)
{
  NxSet *copy = record ? nxset_copy(record, -1) : nullptr;
  m_intruder.Assign(copy);
  if (!copy)
    return;
  nxset_addref(copy);  // the dialog's record, whatever m_intruder holds meanwhile
  CBlockIntruderDlg dlg(copy, m_client.get());
  dlg.DoModal();
  nxset_release(copy);
}

void CAuditraView::OnLogFileNew()
{
  NxWndWatch self(this);
  if (AfxMessageBox(174, MB_OKCANCEL | MB_DEFBUTTON2) == IDOK && !self.Gone())
    m_client->NewLogFile();
}

void CAuditraView::OnLogFilePurge()
{
  // The question names the log the purge empties: the one shown.
  CString log = GetCurrentLogFile(), text;
  if (log == GetActiveLogFile())
    AfxFormatString1(text, 108, log);
  else
    AfxFormatString1(text, 142, log);
  NxWndWatch self(this);
  if (AfxMessageBox(text, MB_OKCANCEL | MB_DEFBUTTON2) == IDOK && !self.Gone())
    m_client->PurgeLogFile(log);
}

void CAuditraView::OnUpdateLogFileWrite(CCmdUI *cmdUI)
{
  CNxObjectStore *store = GetObjectStore();
  cmdUI->Enable(store && (store->GetPermissions() & 2) && !m_activeMode);
}

void CAuditraView::OnExport()
{
  if (!GetSession())
    return;
  CLogExporter exporter(this);
  exporter.Run();
}

void CAuditraView::OnUpdateExport(CCmdUI *cmdUI) { cmdUI->Enable(!m_activeMode && GetSession() != nullptr); }

void CAuditraView::OnLogFileOpen()
{
  if (!GetSession())
    return;
  // The list's request and the dialog run the program's loop.
  NxWndWatch self(this);
  CLogFileDlg dlg("Open", this, this);
  if (!dlg.FetchList() || self.Gone() || dlg.DoModal() != IDOK || self.Gone() || dlg.m_name.IsEmpty() ||
      dlg.m_name == GetCurrentLogFile())
    return;
  // An accounting log is read in Account mode, any other in Log mode.
  int length = dlg.m_name.GetLength();
  bool account = length >= 5 && !strcmp(dlg.m_name.GetString() + length - 5, ".alog");
  int mode = account ? 1 : 0;
  CAuditraApp *app = AuditraApp();
  if (app && app->GetLogMode() != mode) {
    // The switch opens the file itself; refused, the file is not read in the wrong mode.
    if (CMainFrame *frame = app->m_pFrame)
      frame->SelectMode(mode, dlg.m_name);
    return;
  }
  m_client->OpenLogFile(dlg.m_name);
}

void CAuditraView::OnLogFileSaveAs()
{
  if (!GetSession())
    return;
  NxWndWatch self(this);
  CLogFileDlg dlg("Save", this, this);
  if (dlg.FetchList() && !self.Gone() && dlg.DoModal() == IDOK && !self.Gone() && !dlg.m_name.IsEmpty())
    m_client->SaveLogFileAs(dlg.m_name);
}
