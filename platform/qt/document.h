// Documents and document templates.
//
// A document holds the program's data and the list of its views; a template
// ties a document class, its frame class and its view class together (by
// their run-time classes) and makes the three when the program starts or a
// new document is asked for. One document at a time (the single-document
// template): a new or opened document reuses the object and its frame.
//
// Commands reach a document after its active view: routing goes view,
// document, template, then frame and application.
#pragma once

#include <vector>

#include "platform/core/cmdtarget.h"
#include "platform/core/cstring.h"

class CView;
class CFrameWnd;
class CDocTemplate;
class CWnd;

// The prompt texts of SaveModified: "Save changes to %1?".
enum : UINT { AFX_IDP_ASK_TO_SAVE = 0xF002 };

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
public:
  CDocument() = default;
  ~CDocument() override;

  const CString &GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const char *title);
  const CString &GetPathName() const { return m_strPathName; }
  virtual void SetPathName(const char *path, BOOL addToMru = TRUE);
  CDocTemplate *GetDocTemplate() const { return m_pDocTemplate; }

  virtual BOOL IsModified();
  virtual void SetModifiedFlag(BOOL modified = TRUE);

  // Views, in the order they were added.
  void AddView(CView *view);
  void RemoveView(CView *view);
  int GetViewCount() const { return int(m_views.size()); }
  CView *GetView(int index) const;
  // Iteration in the framework's form: pos = GetFirstViewPosition(); while (pos) GetNextView(pos).
  void *GetFirstViewPosition() const;
  CView *GetNextView(void *&pos) const;
  // Calls OnUpdate(sender, hint, hintObject) on every view but sender.
  void UpdateAllViews(CView *sender, LPARAM hint = 0, CObject *hintObject = nullptr);

  // Clears the data for a new document (the default does nothing).
  virtual void DeleteContents();
  virtual BOOL OnNewDocument();
  // Reading and writing go through Serialize-free overrides in program code;
  // the defaults clear the contents (open) and the modified flag (save).
  virtual BOOL OnOpenDocument(const char *path);
  virtual BOOL OnSaveDocument(const char *path);
  virtual void OnCloseDocument();
  // How the layer closes a document (its frame's close, File > Close, the
  // template's end): OnCloseDocument, unless the document's close already
  // runs further up the stack (a box of that close stands, and the end
  // asks for the close again from its loop). That close ends it: this one
  // does nothing, so that the document is not freed under it.
  void NxCloseDocument();
  // Asked before the document is closed or replaced: a modified document asks
  // "Save changes to <title>?" with Yes, No and Cancel. Yes saves (DoFileSave),
  // No goes on, Cancel (or a failed save) keeps it: FALSE.
  virtual BOOL SaveModified();
  virtual BOOL CanCloseFrame(CFrameWnd *frame);
  // Saves to the path name (the title when there is none); FALSE when it failed.
  virtual BOOL DoFileSave();
  virtual BOOL DoSave(const char *path, BOOL replace = TRUE);

  BOOL OnCmdMsg(UINT id, int code, void *extra, AFX_CMDHANDLERINFO *info) override;

  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate *m_pDocTemplate = nullptr;
  BOOL m_bModified = FALSE;
  BOOL m_bAutoDelete = TRUE;

protected:
  afx_msg void OnFileSave();
  afx_msg void OnFileClose();
  DECLARE_MESSAGE_MAP()

private:
  std::vector<CView *> m_views;
};

// What a frame's creation is given to make its view.
struct CCreateContext {
  const CRuntimeClass *m_pNewViewClass = nullptr;
  CDocument *m_pCurrentDoc = nullptr;
  CDocTemplate *m_pNewDocTemplate = nullptr;
  CView *m_pLastView = nullptr;
  CFrameWnd *m_pCurrentFrame = nullptr;
};

class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
public:
  // resourceId: the frame's menu, accelerators, tool bar and title string.
  CDocTemplate(UINT resourceId, const CRuntimeClass *docClass, const CRuntimeClass *frameClass,
               const CRuntimeClass *viewClass);
  ~CDocTemplate() override;

  virtual CDocument *CreateNewDocument();
  // A frame of the template's class for doc, with its view; null on failure.
  virtual CFrameWnd *CreateNewFrame(CDocument *doc, CFrameWnd *other);
  virtual void InitialUpdateFrame(CFrameWnd *frame, CDocument *doc, BOOL makeVisible = TRUE);
  // A new document (path null) or the one at path; null when it failed.
  virtual CDocument *OpenDocumentFile(const char *path, BOOL makeVisible = TRUE) = 0;
  virtual void AddDocument(CDocument *doc);
  virtual void RemoveDocument(CDocument *doc);
  virtual CDocument *GetDocument() const = 0;
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL endSession);
  // The parts of the resource string: 0 window title, 1 document name.
  virtual BOOL GetDocString(CString &text, int index) const;

  UINT m_nIDResource;
  const CRuntimeClass *m_pDocClass;
  const CRuntimeClass *m_pFrameClass;
  const CRuntimeClass *m_pViewClass;
  int m_nUntitledCount = 0;
};

class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)
public:
  using CDocTemplate::CDocTemplate;
  ~CSingleDocTemplate() override;

  // The one document: made (with its frame and view) the first time, then
  // cleared and reused (after SaveModified agrees).
  CDocument *OpenDocumentFile(const char *path, BOOL makeVisible = TRUE) override;
  void AddDocument(CDocument *doc) override;
  void RemoveDocument(CDocument *doc) override;
  CDocument *GetDocument() const override { return m_pOnlyDoc; }

  CDocument *m_pOnlyDoc = nullptr;
};
