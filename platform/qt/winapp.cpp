/*
 * Runs the program from its argument list to its exit code. NxWinMain needs an application object
 * to exist already; it stores the arguments in it, calls InitInstance, and enters Run only if that
 * succeeds. Document work goes through the template list, where opening and creating use the first
 * template added. The current application is shared through one file-level pointer that the
 * constructor sets.
 */
#include "platform/qt/winapp.h"

#include "platform/core/msgqueue.h"
#include "platform/qt/afxids.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/frame.h"

namespace {

CWinApp *g_app = nullptr;

}  // namespace

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp *AfxGetApp() { return g_app; }

CWinApp::CWinApp(const char *appName) : m_pszAppName(appName ? appName : "")
{
  // The first one is the program's; later ones (tests) take over while they live.
  g_app = this;
}

CWinApp::~CWinApp()
{
  // Documents and their frames go before the templates that made them.
  for (auto &t : m_templates)
    t->CloseAllDocuments(TRUE);
  m_templates.clear();
  // An application that a later one has replaced leaves the pointer to its successor alone.
  if (g_app == this)
    g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

BOOL CWinApp::OnIdle(LONG count)
{
  // Command states are refreshed only on the call with count 0; other counts do nothing.
  if (count == 0)
    if (auto *frame = DYNAMIC_DOWNCAST(CFrameWnd, m_pMainWnd ? m_pMainWnd : AfxGetMainWnd()))
      frame->OnIdleUpdateCmdUI();
  return FALSE;
}

int CWinApp::Run()
{
  // The handler captures this object, so it is removed as soon as the loop returns.
  NxSetIdleHandler([this](LONG count) { return OnIdle(count); });
  int code = NxRunMessageLoop();
  NxSetIdleHandler(nullptr);
  int exitCode = ExitInstance();
  // A nonzero ExitInstance result wins: loop code 3 with result 0 gives 3, with result 5 gives 5.
  return exitCode ? exitCode : code;
}

void CWinApp::AddDocTemplate(CDocTemplate *docTemplate)
{
  // The list owns the template from here on; null is ignored.
  if (docTemplate)
    m_templates.emplace_back(docTemplate);
}

CDocTemplate *CWinApp::GetDocTemplate(int index) const
{
  return index >= 0 && size_t(index) < m_templates.size() ? m_templates[size_t(index)].get() : nullptr;
}

BOOL CWinApp::SaveAllModified()
{
  // The first template that refuses ends the round, and those after it are not asked.
  for (auto &t : m_templates)
    if (!t->SaveAllModified())
      return FALSE;
  return TRUE;
}

CDocument *CWinApp::OpenDocumentFile(const char *path)
{
  return m_templates.empty() ? nullptr : m_templates.front()->OpenDocumentFile(path);
}

void CWinApp::OnFileNew()
{
  if (!m_templates.empty())
    m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnAppExit()
{
  if (CWnd *main = m_pMainWnd ? m_pMainWnd : AfxGetMainWnd())
    main->SendMessage(WM_CLOSE);
}

void CCommandLineInfo::ParseParam(const char *param, BOOL flag, BOOL)
{
  // The first non-empty plain word becomes the file to open; flags and later words are ignored
  // here.
  if (!flag && m_strFileName.IsEmpty()) {
    m_strFileName = param;
    m_nShellCommand = FileOpen;
  }
}

void CWinApp::ParseCommandLine(CCommandLineInfo &info)
{
  for (size_t i = 0; i < m_args.size(); ++i) {
    const CString &word = m_args[i];
    BOOL flag = !word.IsEmpty() && (word[0] == '/' || word[0] == '-');
    // A flag loses its one leading character, so "/p" arrives as "p" and "--p" as "-p".
    info.ParseParam(flag ? static_cast<const char *>(word) + 1 : static_cast<const char *>(word), flag,
                    i + 1 == m_args.size());
  }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo &info)
{
  switch (info.m_nShellCommand) {
  case CCommandLineInfo::FileNew: OnFileNew(); return AfxGetMainWnd() != nullptr;
  case CCommandLineInfo::FileOpen: return OpenDocumentFile(info.m_strFileName) != nullptr;
  default: return TRUE;
  }
}

int NxWinMain(int argc, char **argv)
{
  CWinApp *app = AfxGetApp();
  if (!app)
    return 1;
  NxEnsureGuiApp();
  app->m_pszExeName = argc > 0 && argv[0] ? argv[0] : "";
  CString line;
  for (int i = 1; i < argc; ++i) {
    app->m_args.emplace_back(argv[i]);
    if (i > 1)
      line += " ";
    line += argv[i];
  }
  // Both forms of the arguments are filled before InitInstance, which may parse them.
  app->m_lpCmdLine = line;
  if (!app->InitInstance()) {
    if (app->m_pMainWnd)
      app->m_pMainWnd->DestroyWindow();
    return app->ExitInstance();
  }
  return app->Run();
}
