/*
 * Shows an open, save or folder dialog again and again until its answer passes the checks or it is
 * cancelled. The constructor splits the filter string, and DoModal puts the dialog up through the
 * modal hook if one is set, else as a QFileDialog. Either way the answer arrives through NxAnswer,
 * which stores the raw path in m_path, and Accept then completes or refuses it. The getters cut
 * their parts out of m_path, so they give the completed name only after DoModal has returned IDOK.
 */
#include "platform/qt/filedlg.h"

#include <QFileDialog>
#include <QGuiApplication>

#include <sys/stat.h>

#include "platform/core/modalstand.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/wininternal.h"

namespace {

// A folder counts as existing too; a path that stat fails on for whatever reason counts as
// missing.
bool Exists(const std::string &path)
{
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Index where the last path component begins: 5 for "/tmp/a.txt", 0 without a slash, the string's
// length when it ends in one.
size_t BaseStart(const std::string &path)
{
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char *defaultExt, const char *fileName, DWORD flags,
                         const char *filter, CWnd *parent)
    : m_open(openFileDialog != FALSE), m_defaultExt(defaultExt ? defaultExt : ""), m_path(fileName ? fileName : ""),
      m_parent(parent)
{
  m_ofn.Flags = flags;
  m_ofn.nFilterIndex = 1;
  // "desc|pattern|desc|pattern||": pairs up to the empty field.
  std::string all = filter ? filter : "";
  std::vector<std::string> fields;
  size_t at = 0;
  // "Text|*.txt||" gives the fields "Text", "*.txt" and an empty one, which ends the scan.
  while (at < all.size()) {
    size_t bar = all.find('|', at);
    if (bar == std::string::npos)
      bar = all.size();
    fields.push_back(all.substr(at, bar - at));
    if (fields.back().empty())
      break;
    at = bar + 1;
  }
  // A description left without a pattern at the end is dropped.
  for (size_t i = 0; i + 1 < fields.size() && !fields[i].empty(); i += 2)
    m_filters.emplace_back(fields[i], fields[i + 1]);
}

// Cancel leaves m_path as it was.
void CFileDialog::NxAnswer(const char *path)
{
  m_answered = true;
  m_chosen = path != nullptr;
  if (path)
    m_path = path;
}

// Whether the chosen path ends the dialog: the default extension added, an
// overwrite confirmed, an existing file for an open.
bool CFileDialog::Accept(const std::string &chosen)
{
  if (m_folder) {
    m_path = chosen;
    return !chosen.empty();
  }
  std::string path = chosen;
  size_t base = BaseStart(path);
  // The dot is looked for in the name only: with "txt", "/a.b/report" becomes "/a.b/report.txt",
  // while "report." stays as it is.
  if (!m_defaultExt.empty() && path.find('.', base) == std::string::npos)
    path += "." + m_defaultExt;
  std::string name = path.substr(BaseStart(path));
  if (name.empty())
    return false;
  if (m_open && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
    AfxMessageBox((name + "\nFile not found.\nPlease verify the correct file name was given.").c_str(),
                  MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (!m_open && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(path) &&
      AfxMessageBox((name + " already exists.\nDo you want to replace it?").c_str(), MB_YESNO | MB_ICONEXCLAMATION) !=
          IDYES)
    return false;
  m_path = path;
  return true;
}

void CFileDialog::NxCancel()
{
  if (!m_showing)
    return;
  // Set before the window is closed, so that DoModal finds it once exec returns, or at the top of
  // its next pass when a refused answer sends it round.
  m_cancelled = true;
  if (m_closeShown)
    m_closeShown();
  if (!m_answered)
    NxAnswer(nullptr);
}

INT_PTR CFileDialog::DoModal()
{
  m_cancelled = false;
  struct Showing {
    bool &flag;
    explicit Showing(bool &f) : flag(f) { flag = true; }
    ~Showing() { flag = false; }
  } showing(m_showing);
  for (;;) {
    // The program ends without asking anything more: a dialog open when the
    // end comes is cancelled with the boxes, and no new one is shown.
    if (NxMessageBoxesEnded() || m_cancelled)
      return IDCANCEL;
    // Cleared on each pass, or the answer just refused would count as the new dialog's.
    m_answered = m_chosen = false;
    NxModalStanding standing;
    if (NxGetModalHook()) {
      NxClosedWithBoxes endsWithBoxes([this] {
        if (!m_answered)
          NxAnswer(nullptr);
      });
      NxGetModalHook()->RunModal(this, m_folder ? NX_IDD_FOLDER : m_open ? NX_IDD_FILEOPEN : NX_IDD_FILESAVE);
    } else if (QGuiApplication::platformName() == "offscreen") {
      // Nothing is answered here, so the check after the branches returns IDCANCEL.
      fprintf(stderr, "file dialog refused: nobody can answer it on the offscreen platform\n");
    } else {
      QStringList filters;
      // Qt separates patterns by spaces: "*.c;*.h" is offered as "*.c *.h".
      for (auto &[description, patterns] : m_filters)
        filters << NxQStr((description + " (" + patterns + ")").c_str()).replace(';', ' ');
      QFileDialog dialog(nullptr, NxQStr(m_ofn.lpstrTitle), NxQStr(m_ofn.lpstrInitialDir));
      dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
      dialog.setFileMode(m_folder ? QFileDialog::Directory : m_open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
      if (m_folder)
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
      // The layer asks the overwrite question itself, in the program's words.
      dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
      dialog.setNameFilters(filters);
      if (m_ofn.nFilterIndex >= 1 && int(m_ofn.nFilterIndex) <= filters.size())
        dialog.selectNameFilter(filters[int(m_ofn.nFilterIndex) - 1]);
      // After a refusal m_path holds the refused choice, so the dialog comes back with it
      // selected.
      if (!m_path.empty() && !m_folder)
        dialog.selectFile(NxQStr(m_path.c_str()));
      NxPumpScope scope(NX_MSG_ALL, false);
      NxClosedWithBoxes endsWithBoxes([&dialog] { dialog.reject(); });
      m_closeShown = [&dialog] { dialog.reject(); };
      bool ok = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() && !NxMessageBoxesEnded() &&
                !m_cancelled;
      // The callback refers to the local dialog and must not outlive it.
      m_closeShown = nullptr;
      if (ok) {
        // Back to 1-based; a filter not found in the list gives -1 + 1 = 0, which selects none on
        // the next pass.
        m_ofn.nFilterIndex = DWORD(filters.indexOf(dialog.selectedNameFilter()) + 1);
        NxAnswer(NxStdStr(dialog.selectedFiles().first()).GetString());
      } else {
        NxAnswer(nullptr);
      }
    }
    if (!m_answered || !m_chosen || NxMessageBoxesEnded() || m_cancelled)
      return IDCANCEL;
    if (Accept(m_path))
      return IDOK;
  }
}

CFolderPickerDialog::CFolderPickerDialog(const char *folder, DWORD flags, CWnd *parent)
    : CFileDialog(TRUE, nullptr, nullptr, flags, nullptr, parent), m_start(folder ? folder : "")
{
  m_folder = true;
  // Points into m_start, the object's own copy, so the caller's string need not outlive the
  // constructor.
  m_ofn.lpstrInitialDir = m_start.empty() ? nullptr : m_start.c_str();
}

CString CFileDialog::GetPathName() const { return CString(m_path.c_str()); }

CString CFileDialog::GetFileName() const { return CString(m_path.substr(BaseStart(m_path)).c_str()); }

// Only the last dot counts: "a.tar.gz" gives "gz".
CString CFileDialog::GetFileExt() const
{
  std::string name = m_path.substr(BaseStart(m_path));
  size_t dot = name.rfind('.');
  return CString(dot == std::string::npos ? "" : name.substr(dot + 1).c_str());
}

// "a.tar.gz" gives "a.tar"; without a dot, rfind's npos makes substr take the whole name.
CString CFileDialog::GetFileTitle() const
{
  std::string name = m_path.substr(BaseStart(m_path));
  size_t dot = name.rfind('.');
  return CString(name.substr(0, dot).c_str());
}
