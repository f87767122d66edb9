// The application object: one per program, a global instance of a class
// derived from CWinApp. NxWinMain runs it: InitInstance (which makes the main
// window, often through a document template), then the message loop until the
// main window goes, then ExitInstance, whose result is the program's exit
// code. While the loop is idle, OnIdle runs the update handlers of the main
// frame's bars and title.
//
// The application is the last target on a command's route (after the view,
// the document and the frame): its map takes ID_APP_EXIT, ID_FILE_NEW and
// the program's own application-wide commands.
#pragma once

#include <memory>
#include <vector>

#include "platform/qt/document.h"
#include "platform/qt/window.h"

class CCommandLineInfo {
public:
  enum { FileNew, FileOpen, FileNothing = 5 } m_nShellCommand = FileNew;
  CString m_strFileName;
  virtual ~CCommandLineInfo() = default;
  // Each word of the command line in turn (flag: it began with '/' or '-', which is dropped).
  virtual void ParseParam(const char *param, BOOL flag, BOOL last);
};

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
public:
  explicit CWinApp(const char *appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // The message loop; returns ExitInstance's result.
  virtual int Run();
  // Idle work: count 0 updates the main frame's bars and title. TRUE asks for more calls.
  virtual BOOL OnIdle(LONG count);

  // Templates are owned by the application from here on.
  void AddDocTemplate(CDocTemplate *docTemplate);
  int GetDocTemplateCount() const { return int(m_templates.size()); }
  CDocTemplate *GetDocTemplate(int index) const;
  // Asks every document's SaveModified; FALSE when one refused.
  virtual BOOL SaveAllModified();
  virtual CDocument *OpenDocumentFile(const char *path);

  // The command line's words after the program's name.
  void ParseCommandLine(CCommandLineInfo &info);
  BOOL ProcessShellCommand(CCommandLineInfo &info);

  HCURSOR LoadStandardCursor(const char *id) const { return ::LoadCursor(nullptr, id); }
  HCURSOR LoadCursor(const char *id) const { return ::LoadCursor(nullptr, id); }
  void LoadStdProfileSettings(UINT = 4) {}
  void Enable3dControls() {}
  void SetRegistryKey(const char *) {}

  CWnd *m_pMainWnd = nullptr;
  const char *m_pszAppName;
  const char *m_pszExeName = "";
  CString m_lpCmdLine;
  int m_nCmdShow = SW_SHOWNORMAL;
  std::vector<CString> m_args;  // the words of the command line

  afx_msg void OnFileNew();
  afx_msg void OnAppExit();

protected:
  DECLARE_MESSAGE_MAP()

private:
  std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};

// The one application object (null before it is constructed).
CWinApp *AfxGetApp();
// Runs the application object with the program's command line: its exit code.
int NxWinMain(int argc, char **argv);
