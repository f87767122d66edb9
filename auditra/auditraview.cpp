#include "auditra/auditraview.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "auditra/auditraapp.h"
#include "auditra/auditradoc.h"
#include "auditra/mainfrm.h"
#include "auditra/res/auditrares.h"
#include "common/nxcolor.h"
#include "common/nxobjstore.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgqueue.h"
#include "platform/core/strtable.h"
#include "platform/qt/cdc.h"
#include "platform/qt/frame.h"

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
  ON_UPDATE_COMMAND_UI(ID_GOTO_TOP, OnUpdateAlways)
  ON_UPDATE_COMMAND_UI(ID_GOTO_BOTTOM, OnUpdateAlways)
  ON_COMMAND(ID_STOP, OnStop)
  ON_UPDATE_COMMAND_UI(ID_STOP, OnUpdateStop)
  ON_COMMAND(ID_RELOAD, OnReload)
  ON_UPDATE_COMMAND_UI(ID_RELOAD, OnUpdateReload)
  ON_COMMAND(ID_ONLINE, OnOnline)
  ON_UPDATE_COMMAND_UI(ID_ONLINE, OnUpdateOnline)
  ON_COMMAND(ID_SERVER_NOTIFICATION, OnServerNotification)
  ON_COMMAND(ID_TRIGGER_RELOAD, OnTriggerReload)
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
  m_client->Start(GetSession());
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
  m_columns.clear();
  for (int i = 0; fields && i < fields->Count(); ++i) {
    NxSet *f = fields->ValueAt(i);
    if (!f)
      continue;
    const char *active = Option(f, "active", "1");
    if (strcmp(active, "2") == 0)
      continue;
    Column c;
    // The column's name: the entry's set name, or its key when the set is unnamed.
    const char *name = f->Name().Text();
    if (!name || !*name)
      name = fields->KeyAt(i).Text();
    c.field = name;
    c.field.MakeLower();
    c.title = name;
    if (const char *rid = Text(f, "text-rid")) {
      CString s;
      if (s.LoadString(UINT(atoi(rid))))
        c.title = s;
    }
    c.width = std::clamp(atoi(Option(f, "screen_width", "100")), 0, 5000);
    Option(f, "screen_width_default", "100");
    c.shown = strcmp(active, "0") != 0;
    m_columns.push_back(c);
  }
  Option(m_options, "online", "false");
  Option(m_options, "apply_selections", "true");
  SetScrollSizes(MM_TEXT, CSize(TotalWidth(), int(m_virtualRange)));
}

int CAuditraView::TotalWidth() const
{
  int w = 0;
  for (const Column &c : m_columns)
    if (c.shown)
      w += c.width;
  return w;
}

void CAuditraView::OnUpdate(CView *, LPARAM hint, CObject *)
{
  if (hint != 1 && hint != 2)
    return;
  LoadLayout();
  m_client->ClearPage();
  m_client->SetOptions(false);
  m_client->SetSelection(hint == 1);
  Invalidate(FALSE);
}

int CAuditraView::RowsPerPage()
{
  CRect r;
  GetClientRect(&r);
  if (r.IsRectEmpty())
    return -1;
  return std::max(0, (r.Height() - kHeaderHeight) / kRowHeight);
}

void CAuditraView::OnPrepareDC(CDC *dc, CPrintInfo *printInfo)
{
  CScrollView::OnPrepareDC(dc, printInfo);
  // Vertical scrolling never moves the drawing; only the x offset stays.
  CPoint org = dc->SetViewportOrg(0, 0);
  dc->SetViewportOrg(org.x, 0);
}

void CAuditraView::OnDraw(CDC *dc)
{
  CAuditraDoc *doc = GetDocument();
  if (!doc || !doc->IsReady() || !m_recordsShown)
    return;
  int x = 0;
  dc->SetBkMode(TRANSPARENT);
  CRect client;
  GetClientRect(&client);
  int width = std::max(TotalWidth(), int(client.Width()));
  dc->FillSolidRect(0, 0, width, kHeaderHeight, GetSysColor(COLOR_BTNFACE));
  for (const Column &c : m_columns) {
    if (!c.shown)
      continue;
    CRect cell(x, 0, x + c.width, kHeaderHeight);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->DrawText(c.title, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    x += c.width;
  }
  int rows = RowsPerPage();
  int filled = m_client->FilledCount();
  for (int row = 0; row < std::min(rows, filled); ++row) {
    const CAuditraLogRecord &r = m_client->GetRecord(row);
    int top = kHeaderHeight + row * kRowHeight;
    bool selected = r.IsSelected();
    if (selected)
      dc->FillSolidRect(0, top, width, kRowHeight, GetSysColor(COLOR_HIGHLIGHT));
    CString colour = r.GetColor(m_colors);
    COLORREF text = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                             : colour.IsEmpty() ? RGB(0, 0, 0) : ColorFromName(colour);
    dc->SetTextColor(text);
    x = 0;
    for (const Column &c : m_columns) {
      if (!c.shown)
        continue;
      const char *value = r.GetField(c.field);
      CRect cell(x + 2, top, x + c.width - 2, top + kRowHeight);
      if (value)
        dc->DrawText(value, int(strlen(value)), &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      x += c.width;
    }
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
    return;
  default:
    CScrollView::OnKeyDown(key, repeat, flags);
  }
}

void CAuditraView::OnKeyUp(UINT key, UINT, UINT)
{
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
  if (m_client && GetDocument() && GetDocument()->IsReady())
    m_client->Size();
}

void CAuditraView::OnTimer(UINT_PTR id)
{
  if (id == 1 || id == 2)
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
  UINT id = state == 0 ? 101 : state == 2 ? 112 : m_client->IsInterrupted() ? 109 : 57345;
  if (CFrameWnd *frame = GetParentFrame())
    frame->SetMessageText(id == 57345 ? AFX_IDS_IDLEMESSAGE : id);
}

void CAuditraView::ScrollUpOneRow(int row)
{
  (void)row;
  Invalidate(FALSE);
}

void CAuditraView::ScrollDownOneRow(int row)
{
  (void)row;
  Invalidate(FALSE);
}

void CAuditraView::InvalidateFromRow(int row)
{
  CRect r;
  GetClientRect(&r);
  r.top = kHeaderHeight + row * kRowHeight;
  InvalidateRect(&r, FALSE);
}

void CAuditraView::PostServerNotification() { PostMessage(WM_COMMAND, ID_SERVER_NOTIFICATION, 0); }
void CAuditraView::StartTimer(int id, unsigned ms) { SetTimer(UINT_PTR(id), ms, nullptr); }
void CAuditraView::StopTimer(int id) { KillTimer(UINT_PTR(id)); }

void CAuditraView::Quit()
{
  if (AuditraApp())
    AuditraApp()->CloseMainWindow();
}

void CAuditraView::CloseMainWindow()
{
  if (AuditraApp())
    AuditraApp()->CloseMainWindow();
}

void CAuditraView::SetLogMode(int mode, const char *, BOOL)
{
  m_activeMode = mode == 2;
  OnUpdate(nullptr, 2, nullptr);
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
void CAuditraView::OnUpdateReload(CCmdUI *cmdUI) { cmdUI->Enable(!IsOnline()); }

void CAuditraView::OnOnline()
{
  bool on = !IsOnline();
  SetOnlineOption(on);
  m_client->SetOnline(on);
  if (GetDocument())
    GetDocument()->SetModifiedFlag(TRUE);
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

void CAuditraView::OnServerNotification() { m_client->ProcessDeferred(); }
void CAuditraView::OnTriggerReload() { ReloadObjectStore(); }
void CAuditraView::OnUpdateAlways(CCmdUI *cmdUI) { cmdUI->Enable(TRUE); }
