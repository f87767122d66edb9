// CFileDialog: the file open and save dialogs. Filters are the program's
// "Text (*.txt)|*.txt|All files (*.*)|*.*||"; a name without extension gets
// the default one; a save over an existing file asks first (with
// OFN_OVERWRITEPROMPT), an open of a missing one says so (with
// OFN_FILEMUSTEXIST), and the dialog comes back either way. It is a modal
// window like the others: tests answer it from their NxDialogScript
// (template NX_IDD_FILEOPEN or NX_IDD_FILESAVE) and an unscripted one fails
// the test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/qt/window.h"

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// The ids scripts expect the dialogs by.
enum : UINT { NX_IDD_FILEOPEN = 0xFF01, NX_IDD_FILESAVE = 0xFF02, NX_IDD_PRINT = 0xFF03, NX_IDD_FOLDER = 0xFF04 };

struct OPENFILENAME {
  DWORD Flags;
  DWORD nFilterIndex;  // 1-based
  const char *lpstrTitle;
  const char *lpstrInitialDir;
};

class CFileDialog : public CWnd {
public:
  CFileDialog(BOOL openFileDialog, const char *defaultExt = nullptr, const char *fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char *filter = nullptr,
              CWnd *parent = nullptr);

  // IDOK with a name chosen, else IDCANCEL.
  virtual INT_PTR DoModal();
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;

  OPENFILENAME m_ofn{};

  // What the dialog offers: (description, patterns) of the filter, in order.
  const std::vector<std::pair<std::string, std::string>> &NxFilters() const { return m_filters; }
  bool NxIsOpen() const { return m_open; }
  // The user's answer: a path (null: Cancel). Ends the current showing.
  void NxAnswer(const char *path);
  bool NxAnswered() const { return m_answered; }
  // Whether the dialog is up now (inside DoModal, not yet answered).
  bool NxIsShowing() const { return m_showing && !m_answered; }
  // Ends the showing as cancelled from the program's side (what the
  // dialog stood for is gone): the window closes, DoModal returns IDCANCEL.
  void NxCancel();

protected:
  // A folder is chosen instead of a file (CFolderPickerDialog).
  bool m_folder = false;

private:
  bool Accept(const std::string &path);

  bool m_open;
  std::string m_defaultExt;
  std::string m_path;
  std::vector<std::pair<std::string, std::string>> m_filters;
  CWnd *m_parent;
  bool m_answered = false;
  bool m_chosen = false;
  bool m_showing = false;
  bool m_cancelled = false;
  std::function<void()> m_closeShown;  // closes the window on the screen
};

// The folder dialog: an existing folder is chosen (GetPathName), starting
// in folder; its title is m_ofn.lpstrTitle. Tests answer it as
// NX_IDD_FOLDER with ChooseFile.
class CFolderPickerDialog : public CFileDialog {
public:
  explicit CFolderPickerDialog(const char *folder = nullptr, DWORD flags = 0, CWnd *parent = nullptr);
  CString GetFolderPath() const { return GetPathName(); }

private:
  std::string m_start;
};
