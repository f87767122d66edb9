/*
 * Keeps a document, its views and its template linked, and carries the document from creation
 * through saving to closing. The links are plain pointers held on both sides, so each destructor
 * or removal clears the other side's pointer. OpenDocumentFile makes or reuses the document and
 * frame, loads the data, and only then lets the views do their initial update. A close started
 * here goes through SaveModified first and NxCloseDocument second; the latter destroys the frames
 * and may free the document, so callers must not touch it afterwards.
 */
#include "platform/qt/document.h"

#include <algorithm>
#include <cstring>

#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/frame.h"
#include "platform/qt/view.h"
#include "platform/qt/winapp.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
END_MESSAGE_MAP()

CDocument::~CDocument()
{
  // Views can outlive the document, so their back pointers are cleared before the list goes.
  for (CView *v : m_views)
    v->m_pDocument = nullptr;
  // The call is virtual: for a single-document template it also clears m_pOnlyDoc, so the next
  // open makes a new document.
  if (m_pDocTemplate)
    m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const char *title)
{
  m_strTitle = title ? title : "";
  for (CView *v : m_views)
    if (CFrameWnd *f = v->GetParentFrame())
      f->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(const char *path, BOOL)
{
  m_strPathName = path ? path : "";
  // Only '/' separates: "/home/notes.txt" gives the title "notes.txt", a bare "notes.txt" is used
  // whole, and a null path gives an empty title.
  const char *slash = path ? strrchr(path, '/') : nullptr;
  SetTitle(slash ? slash + 1 : path);
}

BOOL CDocument::IsModified() { return m_bModified; }
void CDocument::SetModifiedFlag(BOOL modified) { m_bModified = modified; }

void CDocument::AddView(CView *view)
{
  if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
    return;
  // A view belongs to one document at a time, so it leaves its former list before joining this
  // one.
  if (view->m_pDocument && view->m_pDocument != this)
    view->m_pDocument->RemoveView(view);
  m_views.push_back(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView *view)
{
  auto it = std::find(m_views.begin(), m_views.end(), view);
  if (it == m_views.end())
    return;
  m_views.erase(it);
  view->m_pDocument = nullptr;
}

CView *CDocument::GetView(int index) const
{
  return index >= 0 && size_t(index) < m_views.size() ? m_views[size_t(index)] : nullptr;
}

// Positions are 1-based indexes, so that the end is null.
void *CDocument::GetFirstViewPosition() const { return m_views.empty() ? nullptr : reinterpret_cast<void *>(1); }

CView *CDocument::GetNextView(void *&pos) const
{
  // With two views, position 1 returns view 0 and moves to 2; position 2 returns view 1 and
  // becomes null. A position past the end, as after a removal, ends the walk with null.
  size_t i = reinterpret_cast<uintptr_t>(pos);
  if (i == 0 || i > m_views.size()) {
    pos = nullptr;
    return nullptr;
  }
  pos = i < m_views.size() ? reinterpret_cast<void *>(i + 1) : nullptr;
  return m_views[i - 1];
}

void CDocument::UpdateAllViews(CView *sender, LPARAM hint, CObject *hintObject)
{
  // A view's OnUpdate may add or remove views: walk a copy, skipping those that left.
  std::vector<CView *> views = m_views;
  // Membership is checked by address before the call, so a view deleted by an earlier OnUpdate is
  // not dereferenced. Views added during the walk are not called this time.
  for (CView *v : views)
    if (v != sender && std::find(m_views.begin(), m_views.end(), v) != m_views.end())
      v->OnUpdate(sender, hint, hintObject);
}

void CDocument::DeleteContents() {}

BOOL CDocument::OnNewDocument()
{
  DeleteContents();
  // The path is dropped but the title stays, because OpenDocumentFile sets it just before this
  // call.
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(const char *)
{
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(const char *)
{
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument()
{
  // The frames of the views go first (and with them the views).
  std::vector<CFrameWnd *> frames;
  // Views that share a frame list it once, so DestroyWindow is not called again on a frame that
  // may already be freed.
  for (CView *v : m_views)
    if (CFrameWnd *f = v->GetParentFrame(); f && std::find(frames.begin(), frames.end(), f) == frames.end())
      frames.push_back(f);
  for (CFrameWnd *f : frames)
    f->DestroyWindow();
  DeleteContents();
  if (m_bAutoDelete)
    delete this;
}

BOOL CDocument::SaveModified()
{
  if (!IsModified())
    return TRUE;
  CString name = m_strTitle.IsEmpty() ? CString("Untitled") : m_strTitle;
  CString prompt, probe;
  // The probe only tests whether the resource string exists; without it the built-in English
  // prompt is used.
  if (AfxLoadString(AFX_IDP_ASK_TO_SAVE, probe))
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
  else
    prompt = "Save changes to " + name + "?";
  switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
  case IDYES: return DoFileSave();
  case IDNO: return TRUE;
  default: return FALSE;
  }
}

BOOL CDocument::CanCloseFrame(CFrameWnd *) { return SaveModified(); }

BOOL CDocument::DoFileSave()
{
  // An unnamed document passes null on to OnSaveDocument, and DoSave then leaves path and title
  // unchanged.
  return DoSave(m_strPathName.IsEmpty() ? nullptr : static_cast<const char *>(m_strPathName));
}

BOOL CDocument::DoSave(const char *path, BOOL replace)
{
  if (!OnSaveDocument(path))
    return FALSE;
  // The new path is adopted only after a successful save; replace FALSE writes to path while the
  // document keeps its own name.
  if (replace && path && *path)
    SetPathName(path);
  return TRUE;
}

namespace {

// The documents whose close is on the stack now.
std::vector<const CDocument *> &ClosingDocuments()
{
  static std::vector<const CDocument *> closing;
  return closing;
}

}  // namespace

void CDocument::NxCloseDocument()
{
  std::vector<const CDocument *> &closing = ClosingDocuments();
  if (std::find(closing.begin(), closing.end(), this) != closing.end())
    return;
  // Kept by address only: the close may free the document.
  const CDocument *self = this;
  closing.push_back(self);
  OnCloseDocument();
  // Searched for again because a nested close of another document may have grown the list and
  // invalidated iterators. The saved address is only compared.
  closing.erase(std::find(closing.begin(), closing.end(), self));
}

void CDocument::OnFileSave() { DoFileSave(); }
void CDocument::OnFileClose()
{
  if (SaveModified())
    NxCloseDocument();
}

BOOL CDocument::OnCmdMsg(UINT id, int code, void *extra, AFX_CMDHANDLERINFO *info)
{
  if (CCmdTarget::OnCmdMsg(id, code, extra, info))
    return TRUE;
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, code, extra, info);
}

// ---------------------------------------------------------------------------

CDocTemplate::CDocTemplate(UINT resourceId, const CRuntimeClass *docClass, const CRuntimeClass *frameClass,
                           const CRuntimeClass *viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass)
{}

CDocTemplate::~CDocTemplate() = default;

CDocument *CDocTemplate::CreateNewDocument()
{
  CDocument *doc = m_pDocClass ? DYNAMIC_DOWNCAST(CDocument, m_pDocClass->CreateObject()) : nullptr;
  if (doc)
    AddDocument(doc);
  return doc;
}

CFrameWnd *CDocTemplate::CreateNewFrame(CDocument *doc, CFrameWnd *)
{
  CFrameWnd *frame = m_pFrameClass ? DYNAMIC_DOWNCAST(CFrameWnd, m_pFrameClass->CreateObject()) : nullptr;
  if (!frame)
    return nullptr;
  CCreateContext context;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pCurrentDoc = doc;
  context.m_pNewDocTemplate = this;
  context.m_pCurrentFrame = frame;
  // Until m_bNxAutoDelete is set the frame does not go with its window, so a failed load must
  // delete it by hand.
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
    delete frame;  // its window, if any, goes with it
    return nullptr;
  }
  frame->m_bNxAutoDelete = TRUE;  // from now on it goes with its window
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd *frame, CDocument *doc, BOOL makeVisible)
{
  if (!frame)
    return;
  if (!frame->GetActiveView())
    if (auto *view = DYNAMIC_DOWNCAST(CView, frame->GetDlgItem(AFX_IDW_PANE_FIRST)))
      frame->SetActiveView(view, FALSE);
  if (doc) {
    // The views are copied first, so one added by OnInitialUpdate does not change the walk. Views
    // in other frames are skipped.
    std::vector<CView *> views;
    for (int i = 0; i < doc->GetViewCount(); ++i)
      views.push_back(doc->GetView(i));
    for (CView *v : views)
      if (v->GetParentFrame() == frame)
        v->OnInitialUpdate();
  }
  frame->OnUpdateFrameTitle(TRUE);
  if (makeVisible)
    frame->ShowWindow(SW_SHOW);
}

void CDocTemplate::AddDocument(CDocument *doc)
{
  if (doc)
    doc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument *doc)
{
  // The check keeps the link of a document that has since been added to another template.
  if (doc && doc->m_pDocTemplate == this)
    doc->m_pDocTemplate = nullptr;
}

BOOL CDocTemplate::SaveAllModified()
{
  CDocument *doc = GetDocument();
  return !doc || doc->SaveModified();
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
  if (CDocument *doc = GetDocument())
    doc->NxCloseDocument();
}

BOOL CDocTemplate::GetDocString(CString &text, int index) const
{
  CString full;
  text.Empty();
  if (!AfxLoadString(m_nIDResource, full))
    return FALSE;
  int start = 0;
  // Each pass skips one line. For "Editor\nUntitled\nText" and index 1, start becomes 7 and end
  // 15, giving "Untitled". Index 3 runs out of newlines and returns FALSE with text empty.
  for (int i = 0; i < index; ++i) {
    int nl = full.Find('\n', start);
    if (nl < 0)
      return FALSE;
    start = nl + 1;
  }
  int end = full.Find('\n', start);
  text = full.Mid(start, end < 0 ? full.GetLength() - start : end - start);
  return TRUE;
}

CSingleDocTemplate::~CSingleDocTemplate()
{
  // This must happen here, not in the base destructor, where GetDocument would no longer reach
  // this class's override. A document that deletes itself clears m_pOnlyDoc through
  // RemoveDocument.
  if (m_pOnlyDoc)
    CloseAllDocuments(TRUE);
  if (m_pOnlyDoc) {
    // A document that does not delete itself is let go here.
    m_pOnlyDoc->m_pDocTemplate = nullptr;
    m_pOnlyDoc = nullptr;
  }
}

void CSingleDocTemplate::AddDocument(CDocument *doc)
{
  CDocTemplate::AddDocument(doc);
  m_pOnlyDoc = doc;
}

void CSingleDocTemplate::RemoveDocument(CDocument *doc)
{
  CDocTemplate::RemoveDocument(doc);
  if (m_pOnlyDoc == doc)
    m_pOnlyDoc = nullptr;
}

CDocument *CSingleDocTemplate::OpenDocumentFile(const char *path, BOOL makeVisible)
{
  CDocument *doc = m_pOnlyDoc;
  CFrameWnd *frame = nullptr;
  bool created = false;
  if (doc) {
    // The one document is replaced only when its changes are dealt with.
    if (!doc->SaveModified())
      return nullptr;
    if (CView *v = doc->GetView(0))
      frame = v->GetParentFrame();
  } else {
    doc = CreateNewDocument();
    if (!doc)
      return nullptr;
    created = true;
  }
  if (!frame) {
    frame = CreateNewFrame(doc, nullptr);
    if (!frame) {
      // Deleting the new document also unregisters it from this template; a reused one is left as
      // it was.
      if (created)
        delete doc;
      return nullptr;
    }
  }
  if (!path) {
    CString name;
    if (!GetDocString(name, 1) || name.IsEmpty())
      name = "Untitled";
    doc->SetTitle(name);
    if (!doc->OnNewDocument()) {
      if (created)
        frame->DestroyWindow();
      return nullptr;
    }
  } else {
    // The path and title change only after a successful open. On failure a reused document stays,
    // and only a document made in this call has its frame destroyed.
    if (!doc->OnOpenDocument(path)) {
      if (created)
        frame->DestroyWindow();
      return nullptr;
    }
    doc->SetPathName(path);
  }
  if (CWinApp *app = AfxGetApp(); app && !app->m_pMainWnd)
    app->m_pMainWnd = frame;
  // Comes last so that the views' OnInitialUpdate sees the loaded data; it runs again each time
  // the document is reused.
  InitialUpdateFrame(frame, doc, makeVisible);
  return doc;
}
