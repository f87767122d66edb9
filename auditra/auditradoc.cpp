#include "auditra/auditradoc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "auditra/auditraapp.h"
#include "auditra/auditraview.h"
#include "auditra/closewatch.h"
#include "auditra/res/auditrares.h"
#include "common/nxobjstore.h"
#include "common/startfolder.h"
#include "platform/core/apphooks.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/dialog.h"
#include "platform/qt/filedlg.h"
#include "platform/qt/frame.h"
#include "nxu/safefile.h"

namespace {

const char *const kModeDefaults[3] = {"logview.nx", "logaccount.nx", "logactive.nx"};

bool IsFile(const char *path)
{
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

CString BaseName(const CString &path)
{
  int slash = path.ReverseFind('/');
  return slash < 0 ? path : path.Mid(slash + 1);
}

// Dialog 217: the name of a new selection.
class CNewSelectionDlg : public CDialog {
public:
  CNewSelectionDlg() : CDialog(IDD_NEW_SELECTION) {}
  CString m_name;
  BOOL OnInitDialog() override
  {
    CDialog::OnInitDialog();
    // No help is built for the log viewer.
    if (CWnd *help = GetDlgItem(IDHELP))
      help->EnableWindow(FALSE);
    return TRUE;
  }
  void OnOK() override
  {
    CString name;
    GetDlgItemText(IDC_SELECTION_NAME, name);
    name.Trim();
    if (name.IsEmpty())
      return;
    int nx = name.Find(".nx");
    if (nx < 0 || nx + 3 != name.GetLength())
      name += ".nx";
    // The file a save would write: in the person's folder.
    CString target = NxPersonFilePath(name);
    if (IsFile(target.IsEmpty() ? name : target) &&
        AfxMessageBox(107, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDNO)
      return;
    m_name = name;
    EndDialog(IDOK);
  }
};

}  // namespace

CString AuditraFindDataFile(const char *name)
{
  if (!name || strchr(name, '/'))
    return name;
  // The person's own copy (a selection saved from a start of theirs) comes
  // before the one shipped with the program.
  CString person = NxPersonFolder();
  if (!person.IsEmpty()) {
    CString path = person + "/" + name;
    if (IsFile(path))
      return path;
  }
  if (IsFile(name))
    return name;
  CString dir = NxProgramFolder();
  if (!dir.IsEmpty()) {
    CString path = dir + (dir == "/" ? "" : "/") + name;
    if (IsFile(path))
      return path;
  }
  return name;
}

IMPLEMENT_DYNCREATE(CAuditraDoc, CDocument)

BEGIN_MESSAGE_MAP(CAuditraDoc, CDocument)
  ON_COMMAND(ID_SELECTION_NEW, OnSelectionNew)
  ON_COMMAND(ID_SELECTION_OPEN, OnSelectionOpen)
  ON_COMMAND(ID_SELECTION_SAVE, OnSelectionSave)
  ON_COMMAND(ID_SELECTION_SAVE_AS, OnSelectionSaveAs)
END_MESSAGE_MAP()

CAuditraDoc::CAuditraDoc() = default;

CAuditraDoc::~CAuditraDoc()
{
  if (AuditraApp() && AuditraApp()->m_pDoc == this)
    AuditraApp()->m_pDoc = nullptr;
  nxset_release(m_selection);
  nxset_release(m_kept);
}

void CAuditraDoc::KeepSelection()
{
  nxset_release(m_kept);
  // The view changes the selection in place: the kept one is a copy.
  m_kept = m_selection ? nxset_copy(m_selection, -1) : nullptr;
  if (m_kept)
    nxset_addref(m_kept);
  m_keptPath = m_selectionPath;
  m_keptName = m_selectionName;
  m_keptModified = IsModified();
}

BOOL CAuditraDoc::PutBackKept()
{
  if (!m_kept)
    return FALSE;
  ReplaceSelection(m_kept);
  m_kept = nullptr;
  m_selectionPath = m_keptPath;
  m_selectionName = m_keptName;
  SetModifiedFlag(m_keptModified);
  UpdateTitle();
  return TRUE;
}

NxSet *CAuditraDoc::ReadSelection(const char *path, const char *where)
{
  FILE *f = nxfile_open_read(path, nullptr);  // a FIFO must not hold the viewer
  if (!f)
    return nullptr;
  NxSet *set = nxset_read(f, nullptr);
  if (fclose(f) != 0)
    fprintf(stderr, "CAuditraDoc, %s: Error on fclose.\n", where);
  if (set)
    nxset_addref(set);
  return set;
}

void CAuditraDoc::ReplaceSelection(NxSet *set)
{
  nxset_release(m_selection);
  m_selection = set;
}

NxSet *CAuditraDoc::GetLogProps() const
{
  return m_selection ? m_selection->Find(NxAtom("log-props")) : nullptr;
}

BOOL CAuditraDoc::OnNewDocument()
{
  if (!CDocument::OnNewDocument())
    return FALSE;
  if (AuditraApp())
    AuditraApp()->m_pDoc = this;
  if (m_selection)
    return TRUE;  // the one document is reused
  NxSet *set = ReadSelection(AuditraFindDataFile("logview.nx"), "OnNewDocument");
  if (!set) {
    AfxMessageBox(102, MB_OK);
    return TRUE;  // the application sees no selection and ends
  }
  ReplaceSelection(set);
  m_currentLog = "nx.log";
  m_selectionPath = m_selectionName = "logview.nx";
  UpdateTitle();
  return TRUE;
}

bool CAuditraDoc::CanWrite()
{
  CNxObjectStore *store = GetObjectStore();
  return store && (store->GetPermissions() & 2);
}

int CAuditraDoc::PromptSave()
{
  if (!IsModified() || !CanWrite())
    return IDYES;
  // The question names the file that Yes writes: a selection read from
  // beside the program is saved into the person's folder, never over it.
  CString target = SaveTarget();
  CString text = "Save changes to Selection: ";
  text += !target.IsEmpty() ? target : m_selectionPath.IsEmpty() ? CString("Untitled") : m_selectionPath;
  text += "?\n";
  int answer = AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDYES) {
    if (!SaveToTarget())
      return IDCANCEL;  // the edits stay; the user decides again
  } else if (answer == IDNO) {
    SetModifiedFlag(FALSE);
  }
  return answer;
}

BOOL CAuditraDoc::SaveModified()
{
  // Only a user who may write the selection file is asked.
  if (!IsModified() || !CanWrite())
    return TRUE;
  return PromptSave() != IDCANCEL;
}

namespace {

// A selection the grid can show: log-props with at least one field.
bool IsLogSelection(NxSet *set)
{
  NxSet *props = set ? set->Find(NxAtom("log-props")) : nullptr;
  NxSet *fields = props ? props->Find(NxAtom("fields")) : nullptr;
  return fields && fields->Count() > 0;
}

bool FileExists(const char *path)
{
  struct stat st {};
  return path && stat(path, &st) == 0;
}

}  // namespace

bool CAuditraDoc::AskFile(CFileDialog &dlg)
{
  // A close of the connection while the dialog stands cancels it before
  // its box: the program ends, and a file picked then would be used by
  // nobody.
  bool closed = false;
  CAuditraCloseWatch closeWatch(::GetSession(), AuditraApp() ? AuditraApp()->m_pView : nullptr, [&] {
    closed = true;
    if (dlg.NxIsShowing())
      dlg.NxCancel();
  });
  return dlg.DoModal() == IDOK && !closed;
}

BOOL CAuditraDoc::OpenSelection(bool ask, const char *name)
{
  const BOOL wasModified = IsModified();
  if (wasModified && CanWrite() && PromptSave() == IDCANCEL)
    return FALSE;
  CString path = name ? name : "", fileName = path;
  if (ask) {
    CFileDialog dlg(TRUE, "nx", nullptr, OFN_FILEMUSTEXIST, "Selection Files(*.nx)|*.nx||");
    if (!AskFile(dlg))
      return FALSE;
    path = dlg.GetPathName();
    fileName = dlg.GetFileName();
  } else {
    path = AuditraFindDataFile(path);
  }
  NxSet *set = ReadSelection(path, "OnFileOpen");
  if (!set || !IsLogSelection(set)) {
    // The selection in hand stays, and so does its being unsaved: a file
    // that is no selection replaces nothing.
    const bool found = set || FileExists(path);
    nxset_release(set);
    SetModifiedFlag(wasModified);
    CString text;
    if (found && set)
      text.Format("Selection file <%s> is not a log selection: it has no log-props with fields.", fileName.GetString());
    else if (found)
      text.Format("Selection file <%s> cannot be read: it is damaged or not a selection file.", fileName.GetString());
    if (!text.IsEmpty())
      AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    else if (!ask && fileName == "logaccount.nx")
      AfxMessageBox(122, MB_OK);
    else if (!ask && fileName == "logactive.nx")
      AfxMessageBox(123, MB_OK);
    else
      AfxMessageBox(115, MB_OK);
    return FALSE;
  }
  ReplaceSelection(set);
  m_selectionPath = ask ? path : fileName;
  m_selectionName = fileName;
  SetModifiedFlag(FALSE);
  UpdateTitle();
  return TRUE;
}

BOOL CAuditraDoc::OpenModeDefaults(int mode, int currentMode)
{
  if (mode == currentMode || mode < 0 || mode > 2)
    return FALSE;
  return OpenSelection(false, kModeDefaults[mode]);
}

CString CAuditraDoc::SaveTarget() const
{
  return m_selectionPath.IsEmpty() ? CString() : NxPersonFilePath(m_selectionPath);
}

BOOL CAuditraDoc::SaveToTarget()
{
  CString target = SaveTarget();
  if (target.IsEmpty()) {
    RefuseProgramFolder(m_selectionPath);
    return FALSE;
  }
  if (!SaveSelection(target))
    return FALSE;
  // Later saves go where this one went.
  m_selectionPath = target;
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CAuditraDoc::RefuseProgramFolder(const char *path)
{
  CString text;
  text.Format("Selection file <%s> is beside the program, where the selection files stay as shipped for everyone. "
              "Save the selection in a folder of your own.",
              path ? path : "");
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

BOOL CAuditraDoc::SaveSelection(const char *path)
{
  if (!m_selection || !path || !*path)
    return FALSE;
  // Nothing is ever written beside the program: the files there are the
  // defaults every person's viewer starts from.
  CString folder(path);
  int slash = folder.ReverseFind('/');
  folder = slash < 0 ? CString(".") : slash == 0 ? CString("/") : folder.Left(slash);
  if (NxIsProgramFolder(folder)) {
    RefuseProgramFolder(path);
    return FALSE;
  }
  // A failed write must leave the old file whole: write beside it, then rename.
  CString temp = CString(path) + ".tmp";
  FILE *f = fopen(temp, "w");
  if (!f) {
    fprintf(stderr, "DoSaveFileFormat: Error on fopen\n");
  } else {
    bool ok = nxset_write(f, m_selection, nullptr) >= 0;
    ok = (fclose(f) == 0) && ok;
    if (ok && rename(temp, path) == 0)
      return TRUE;
    fprintf(stderr, "DoSaveFileFormat: Error on fclose.\n");
    unlink(temp);
  }
  CString message;
  AfxFormatString1(message, 258, path);
  AfxMessageBox(message, MB_OK | MB_ICONWARNING);
  return FALSE;
}

void CAuditraDoc::SetCurrentLogFile(const char *name)
{
  m_currentLog = name ? name : "";
  UpdateTitle();
}

void CAuditraDoc::UpdateTitle()
{
  SetTitle(m_currentLog);
  CAuditraApp *app = AuditraApp();
  CWnd *main = app ? app->m_pMainWnd : nullptr;
  if (auto *frame = main && main->m_hWnd ? DYNAMIC_DOWNCAST(CFrameWnd, main) : nullptr)
    frame->OnUpdateFrameTitle(TRUE);
}

void CAuditraDoc::OnSelectionNew()
{
  CNewSelectionDlg dlg;
  if (dlg.DoModal() != IDOK)
    return;
  if (PromptSave() == IDCANCEL)
    return;
  NxSet *set = ReadSelection(AuditraFindDataFile("logview.dat"), "OnSelectionNew");
  if (!set) {
    AfxMessageBox(106, MB_OK);
    return;
  }
  ReplaceSelection(set);
  m_selectionPath = dlg.m_name;
  m_selectionName = BaseName(dlg.m_name);
  UpdateTitle();
  UpdateAllViews(nullptr, 1);
  SetModifiedFlag(TRUE);
}

void CAuditraDoc::OnSelectionOpen()
{
  if (OpenSelection(true))
    UpdateAllViews(nullptr, 1);
}

void CAuditraDoc::OnSelectionSave() { SaveToTarget(); }

void CAuditraDoc::OnSelectionSaveAs()
{
  CFileDialog dlg(FALSE, "nx", m_selectionName, OFN_OVERWRITEPROMPT, "Selection Files(*.nx)|*.nx||");
  // Opened in the person's folder, not the installation's.
  CString folder = NxPersonFolder();
  if (!folder.IsEmpty())
    dlg.m_ofn.lpstrInitialDir = folder;
  if (!AskFile(dlg))
    return;
  if (!SaveSelection(dlg.GetPathName()))
    return;
  SetModifiedFlag(FALSE);
  m_selectionPath = dlg.GetPathName();
  m_selectionName = dlg.GetFileName();
  UpdateTitle();
}
