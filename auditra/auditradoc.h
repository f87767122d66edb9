// The log viewer's document: the user's selection file (columns, criteria,
// options and row colours in its log-props set) and the names of the server
// log files the view shows. It holds no records.
#pragma once

#include "platform/core/cstring.h"
#include "platform/qt/document.h"

class NxSet;
class CFileDialog;

class CAuditraDoc : public CDocument {
  DECLARE_DYNCREATE(CAuditraDoc)
public:
  CAuditraDoc();
  ~CAuditraDoc() override;

  BOOL OnNewDocument() override;
  BOOL SaveModified() override;

  // The whole selection set, and its log-props part (null until loaded).
  NxSet *GetSelectionSet() const { return m_selection; }
  NxSet *GetLogProps() const;
  bool HasSelection() const { return m_selection != nullptr; }

  // Loads a selection file chosen in a dialog (ask) or given by name.
  BOOL OpenSelection(bool ask, const char *name = nullptr);
  // A selection file's dialog, run: whether a file was picked (never after
  // a close of the connection, which ends the dialog).
  bool AskFile(CFileDialog &dlg);
  // The default selection file of mode; FALSE when mode is current or the file does not open.
  BOOL OpenModeDefaults(int mode, int currentMode);
  // Writes the selection set to path (through a temporary file renamed over
  // it); FALSE with nothing changed on failure. A path beside the program is
  // refused with a message.
  BOOL SaveSelection(const char *path);
  // The file a save of the selection writes: the selection path, in the
  // person's folder when it names no folder or the program's (common/
  // startfolder.h); empty when the person has no folder to save in.
  CString SaveTarget() const;
  // Yes/No/Cancel question for a modified selection; IDCANCEL stops the caller.
  int PromptSave();
  // The selection in hand (with its file names and unsaved state) kept while
  // a mode switch opens a log the server may refuse; PutBackKept makes it
  // the selection again (FALSE when none is kept).
  void KeepSelection();
  BOOL PutBackKept();

  const CString &GetCurrentLogFile() const { return m_currentLog; }
  void SetCurrentLogFile(const char *name);
  const CString &GetActiveLogFile() const { return m_activeLog; }
  void SetActiveLogFile(const char *name) { m_activeLog = name ? name : ""; }
  const CString &GetSelectionPath() const { return m_selectionPath; }
  const CString &GetSelectionFileName() const { return m_selectionName; }
  bool IsLiveLog() const { return m_currentLog == "nx.log" || m_currentLog == "nx.alog"; }
  bool IsReady() const { return m_ready; }
  void SetReady(bool ready) { m_ready = ready; }
  // The main window's text: server (or /CLM: name) - Norvane Log Viewer - [log file].
  void UpdateTitle();
  // Whether the user may write the selection file (permission bit 2).
  static bool CanWrite();

protected:
  afx_msg void OnSelectionNew();
  afx_msg void OnSelectionOpen();
  afx_msg void OnSelectionSave();
  afx_msg void OnSelectionSaveAs();
  DECLARE_MESSAGE_MAP()

private:
  // Reads path: the set, or null (reported on the error output by its name).
  static NxSet *ReadSelection(const char *path, const char *where);
  // Saves to SaveTarget(), which becomes the selection path; clears the
  // modified flag. FALSE with a message when nothing was written.
  BOOL SaveToTarget();
  static void RefuseProgramFolder(const char *path);
  void ReplaceSelection(NxSet *set);

  NxSet *m_selection = nullptr;
  NxSet *m_kept = nullptr;
  CString m_keptPath, m_keptName;
  bool m_keptModified = false;
  CString m_currentLog;
  CString m_activeLog;
  CString m_selectionPath;
  CString m_selectionName;
  bool m_ready = false;
};

// Where a selection file named without a folder is looked for: the person's
// folder (common/startfolder.h), the current directory, then the program's
// own folder, where the shipped ones lie. The path, or name itself when none
// has it; a name with a folder is itself.
CString AuditraFindDataFile(const char *name);
