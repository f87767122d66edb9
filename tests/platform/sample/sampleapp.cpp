/*
 * Runs a small document/view program whose parts meet through message maps: a command is offered
 * to the active view, then its document, then the frame and last the application, and the first
 * with an entry takes it. The application registers one template and lets the command line open a
 * document; the frame then builds its bars and places a second view beside the first. Edits go
 * through the document, which marks itself modified and calls UpdateAllViews, so both views follow
 * the same list of lines. Handlers append short texts to one shared log, which outlives the
 * application object.
 */
#include "sampleapp.h"

#include "platform/qt/controls.h"

// The vector is built on the first call and handed out by reference, so a caller that clears it
// clears it for everyone.
std::vector<std::string> &SampleLog()
{
  static std::vector<std::string> log;
  return log;
}

// ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSampleDoc, CDocument)

BEGIN_MESSAGE_MAP(CSampleDoc, CDocument)
  ON_COMMAND(ID_EDIT_CLEAR_ALL, OnClearAll)
  ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR_ALL, OnUpdateClearAll)
END_MESSAGE_MAP()

void CSampleDoc::AddLine(const char *text)
{
  m_lines.emplace_back(text);
  SetModifiedFlag(TRUE);
  // The hint says what changed: 1 a line added, 2 a line deleted, 3 all cleared. A null sender
  // leaves no view out, so the view that began the edit is refreshed too.
  UpdateAllViews(nullptr, 1);
}

void CSampleDoc::DeleteLine(int index)
{
  // With three lines, 0 to 2 pass. An index of 3, or the -1 that m_contextLine starts with,
  // returns before the modified flag or the views are touched.
  if (index < 0 || size_t(index) >= m_lines.size())
    return;
  m_lines.erase(m_lines.begin() + index);
  SetModifiedFlag(TRUE);
  UpdateAllViews(nullptr, 2);
}

BOOL CSampleDoc::OnNewDocument()
{
  if (!CDocument::OnNewDocument())
    return FALSE;
  // Logged after the base call succeeds, so a refused new document leaves no entry.
  SampleLog().push_back("doc new");
  return TRUE;
}

BOOL CSampleDoc::OnSaveDocument(const char *path)
{
  // Counted and logged before the base call, so an attempt that fails is noted as well.
  ++m_saves;
  SampleLog().push_back("doc save");
  return CDocument::OnSaveDocument(path);
}

// Empties the list without setting the modified flag or updating views, unlike OnClearAll, which
// is an edit made by the user.
void CSampleDoc::DeleteContents() { m_lines.clear(); }

void CSampleDoc::OnClearAll()
{
  SampleLog().push_back("doc clear");
  m_lines.clear();
  SetModifiedFlag(TRUE);
  UpdateAllViews(nullptr, 3);
}

// OnClearAll has no test for an empty list because this handler disables the command in that case.
void CSampleDoc::OnUpdateClearAll(CCmdUI *cmdUI) { cmdUI->Enable(!m_lines.empty()); }

// ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSampleView, CScrollView)

BEGIN_MESSAGE_MAP(CSampleView, CScrollView)
  ON_WM_CONTEXTMENU()
  ON_WM_SETCURSOR()
  ON_COMMAND(ID_EDIT_ADD_LINE, OnAddLine)
  ON_UPDATE_COMMAND_UI(ID_EDIT_ADD_LINE, OnUpdateAddLine)
  ON_COMMAND(ID_VIEW_WRAP, OnWrap)
  ON_UPDATE_COMMAND_UI(ID_VIEW_WRAP, OnUpdateWrap)
  ON_COMMAND(ID_LINE_DELETE, OnDeleteLine)
END_MESSAGE_MAP()

void CSampleView::OnDraw(CDC *dc)
{
  CSampleDoc *doc = GetDocument();
  if (!doc)
    return;
  // Only the lines inside the clip box are drawn.
  CRect box;
  dc->GetClipBox(&box);
  int first = std::max(0, int(box.top) / kLineHeight);
  int last = std::min(int(doc->m_lines.size()), int(box.bottom + kLineHeight - 1) / kLineHeight);
  dc->SetBkMode(TRANSPARENT);
  for (int i = first; i < last; ++i)
    dc->TextOut(4, i * kLineHeight, doc->m_lines[size_t(i)]);
}

void CSampleView::OnInitialUpdate()
{
  // Sets the mapping mode and sizes before the base call uses them. The height of 0 is replaced in
  // OnUpdate.
  SetScrollSizes(MM_TEXT, CSize(400, 0), CSize(200, kLineHeight * 10), CSize(10, kLineHeight));
  CScrollView::OnInitialUpdate();
}

void CSampleView::OnUpdate(CView *sender, LPARAM hint, CObject *hintObject)
{
  int lines = GetDocument() ? int(GetDocument()->m_lines.size()) : 0;
  // The total height follows the line count, so 100 lines give 1600. Paging moves ten lines and
  // the arrows one. It is set before the base call so that the refresh works with the new range.
  SetScrollSizes(MM_TEXT, CSize(400, lines * kLineHeight), CSize(200, kLineHeight * 10), CSize(10, kLineHeight));
  CScrollView::OnUpdate(sender, hint, hintObject);
}

void CSampleView::OnContextMenu(CWnd *, CPoint point)
{
  // A copy is converted, because TrackPopupMenu below still needs the screen position.
  CPoint client = point;
  ScreenToClient(&client);
  m_contextLine = (client.y + GetScrollPosition().y) / kLineHeight;
  CMenu menu;
  if (!menu.LoadMenu(IDR_VIEW_POPUP))
    return;
  menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

BOOL CSampleView::OnSetCursor(CWnd *, UINT, UINT)
{
  SetCursor(LoadCursor(nullptr, IDC_IBEAM));
  // TRUE ends the handling, so the default cursor does not replace this one.
  return TRUE;
}

void CSampleView::OnVScroll(UINT code, UINT pos, CWnd *bar)
{
  SampleLog().push_back("vscroll " + std::to_string(code) + " " + std::to_string(pos));
  CScrollView::OnVScroll(code, pos, bar);
}

void CSampleView::OnAddLine()
{
  SampleLog().push_back("view add");
  CSampleDoc *doc = GetDocument();
  CString text;
  text.Format("Line %d", int(doc->m_lines.size()) + 1);
  doc->AddLine(text);
}

void CSampleView::OnUpdateAddLine(CCmdUI *cmdUI)
{
  CString text;
  // Uses the same count plus one as OnAddLine, so the menu names the line that would be added.
  text.Format("&Add Line %d\tCtrl+L", int(GetDocument()->m_lines.size()) + 1);
  cmdUI->SetText(text);
}

void CSampleView::OnWrap()
{
  SampleLog().push_back("view wrap");
  m_wrap = !m_wrap;
}

void CSampleView::OnUpdateWrap(CCmdUI *cmdUI) { cmdUI->SetCheck(m_wrap ? 1 : 0); }

void CSampleView::OnDeleteLine()
{
  SampleLog().push_back("view delete " + std::to_string(m_contextLine));
  GetDocument()->DeleteLine(m_contextLine);
}

// ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSummaryView, CView)

void CSummaryView::OnDraw(CDC *dc)
{
  // The cast relies on the template, which pairs this frame with CSampleDoc.
  auto *doc = static_cast<CSampleDoc *>(GetDocument());
  CString text;
  text.Format("%d lines", doc ? int(doc->m_lines.size()) : 0);
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, RGB(255, 255, 224));
  dc->SetTextColor(RGB(0, 0, 128));
  dc->TextOut(6, 6, text);
}

void CSummaryView::OnUpdate(CView *sender, LPARAM hint, CObject *hintObject)
{
  ++m_updates;
  m_lastHint = hint;
  CView::OnUpdate(sender, hint, hintObject);
}

// ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_LINES, OnUpdateLines)
  ON_COMMAND(ID_VIEW_BIG, OnBig)
  ON_COMMAND(ID_VIEW_SMALL, OnSmall)
  ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_BIG, ID_VIEW_SMALL, OnUpdateSize)
  // Reached only when the active view does not take the command first.
  ON_COMMAND(ID_EDIT_ADD_LINE, OnAddLineHere)
  ON_CBN_SELCHANGE(IDC_FILTER_COMBO, OnFilterChange)
  ON_COMMAND(ID_TOOLS_OPTIONS, OnOptions)
END_MESSAGE_MAP()

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
  if (CFrameWnd::OnCreate(cs) == -1)
    return -1;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS) ||
      !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
    return -1;
  // The last position holds a combo box.
  int last = m_wndToolBar.GetCount() - 1;
  // The separator's width must be set before GetItemRect, so that the rectangle for the combo is
  // 120 wide.
  m_wndToolBar.SetButtonInfo(last, IDC_FILTER_COMBO, TBBS_SEPARATOR, 120);
  CRect r;
  m_wndToolBar.GetItemRect(last, &r);
  // A combo's height includes its drop-down list, so this makes room for the list, not a taller
  // bar.
  r.bottom = r.top + 120;
  if (!m_filter.SubclassWindow(NxCreateControl(&m_wndToolBar, NX_CTL_COMBOBOX, IDC_FILTER_COMBO, "",
                                               WS_VISIBLE | CBS_DROPDOWNLIST, r)))
    return -1;
  m_filter.AddString("All lines");
  m_filter.AddString("Long lines");
  // Selecting from code sends no CBN_SELCHANGE, so start-up does not log a filter change.
  m_filter.SetCurSel(0);
  // The order fixes the pane numbers: 0 is the message, 1 the line count, then the lock keys. The
  // count passed to SetIndicators must match.
  static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_LINES, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                    ID_INDICATOR_SCRL};
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 5))
    return -1;
  SetMessageText(AFX_IDS_IDLEMESSAGE);
  return 0;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT cs, CCreateContext *context)
{
  if (!CFrameWnd::OnCreateClient(cs, context))
    return FALSE;
  // The copied context keeps the document and changes just the view class, so the second view
  // joins the same document. Its id, one above the first pane, is how RecalcLayout and SummaryView
  // find it.
  CCreateContext summary = *context;
  summary.m_pNewViewClass = RUNTIME_CLASS(CSummaryView);
  return CreateView(&summary, AFX_IDW_PANE_FIRST + 1) != nullptr;
}

void CMainFrame::RecalcLayout(BOOL notify)
{
  // The base call goes first because it gives the lines view the whole pane again; splitting a
  // width already split would shrink it at each layout.
  CFrameWnd::RecalcLayout(notify);
  // The lines take the pane but its right part, where the summary sits.
  CWnd *lines = GetDlgItem(AFX_IDW_PANE_FIRST), *summary = GetDlgItem(AFX_IDW_PANE_FIRST + 1);
  // A layout can run before both views exist.
  if (!lines || !summary)
    return;
  CRect pane;
  lines->GetWindowRect(&pane);
  ScreenToClient(&pane);
  // A pane from 0 to 640 splits at 500. In one only 100 wide, 100 - 140 is below the left edge, so
  // the split stays at 0 and the summary takes all of it.
  int split = std::max(int(pane.left), int(pane.right) - kSummaryWidth);
  lines->MoveWindow(pane.left, pane.top, split - pane.left, pane.Height());
  summary->MoveWindow(split, pane.top, pane.right - split, pane.Height());
}

CSampleView *CMainFrame::LinesView() const { return DYNAMIC_DOWNCAST(CSampleView, GetDlgItem(AFX_IDW_PANE_FIRST)); }
CSummaryView *CMainFrame::SummaryView() const
{
  return DYNAMIC_DOWNCAST(CSummaryView, GetDlgItem(AFX_IDW_PANE_FIRST + 1));
}

void CMainFrame::OnUpdateLines(CCmdUI *cmdUI)
{
  auto *doc = static_cast<CSampleDoc *>(GetActiveDocument());
  CString text;
  text.Format("Lines: %d", doc ? int(doc->m_lines.size()) : 0);
  cmdUI->SetText(text);
}

void CMainFrame::OnBig()
{
  SampleLog().push_back("frame big");
  m_big = true;
}

void CMainFrame::OnSmall()
{
  SampleLog().push_back("frame small");
  m_big = false;
}

// Both ids share this handler. With m_big false, Big compares true with false and is off, while
// Small compares false with false and is on.
void CMainFrame::OnUpdateSize(CCmdUI *cmdUI) { cmdUI->SetRadio((cmdUI->m_nID == ID_VIEW_BIG) == m_big); }

void CMainFrame::OnAddLineHere() { SampleLog().push_back("frame add"); }

void CMainFrame::OnFilterChange() { SampleLog().push_back("frame filter " + std::to_string(m_filter.GetCurSel())); }

void CMainFrame::OnOptions()
{
  // A new dialog object each time, so the colour starts at index 0 on every opening.
  COptionsDlg dlg(this);
  INT_PTR result = dlg.DoModal();
  SampleLog().push_back(result == IDOK ? "options ok " + std::to_string(dlg.m_colour) : "options cancel");
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
  ON_CBN_SELCHANGE(IDC_COLOUR, OnColourChange)
  ON_BN_CLICKED(IDC_BOLD, OnBold)
  ON_LBN_SELCHANGE(IDC_WORDS, OnWordChange)
  ON_LBN_DBLCLK(IDC_WORDS, OnWordOpen)
END_MESSAGE_MAP()

BOOL COptionsDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  auto *colour = static_cast<CComboBox *>(GetDlgItem(IDC_COLOUR));
  for (const char *c : {"Red", "Green", "Blue"})
    colour->AddString(c);
  // The index refers to the strings just added, so the selection has to follow them.
  colour->SetCurSel(m_colour);
  auto *words = static_cast<CListBox *>(GetDlgItem(IDC_WORDS));
  for (const char *w : {"alpha", "beta", "gamma"})
    words->AddString(w);
  return TRUE;
}

void COptionsDlg::OnOK()
{
  // Copied while the controls still exist; OnOptions reads the member after the dialog has closed.
  m_colour = static_cast<CComboBox *>(GetDlgItem(IDC_COLOUR))->GetCurSel();
  CDialog::OnOK();
}

void COptionsDlg::OnColourChange()
{
  // Reads the control itself, since m_colour changes only on OK.
  SampleLog().push_back("dialog colour " +
                        std::to_string(static_cast<CComboBox *>(GetDlgItem(IDC_COLOUR))->GetCurSel()));
}

void COptionsDlg::OnBold() { SampleLog().push_back("dialog bold " + std::to_string(IsDlgButtonChecked(IDC_BOLD))); }

void COptionsDlg::OnWordChange()
{
  SampleLog().push_back("dialog word " + std::to_string(static_cast<CListBox *>(GetDlgItem(IDC_WORDS))->GetCurSel()));
}

void COptionsDlg::OnWordOpen()
{
  SampleLog().push_back("dialog open " + std::to_string(static_cast<CListBox *>(GetDlgItem(IDC_WORDS))->GetCurSel()));
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSampleApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
END_MESSAGE_MAP()

BOOL CSampleApp::InitInstance()
{
  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CSampleDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CSampleView)));
  // The template must be registered by now: with no arguments the shell command is a new file,
  // which makes the document, frame and views from it.
  CCommandLineInfo info;
  ParseCommandLine(info);
  return ProcessShellCommand(info);
}

void CSampleApp::OnAppAbout()
{
  SampleLog().push_back("app about");
  AfxMessageBox("Sample Notes, a program for the tests", MB_OK | MB_ICONINFORMATION);
}
