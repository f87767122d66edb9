// The server's log files: their list, and the dialog that picks one to open
// (template 181) or names the file the current log is saved under (1010).
#pragma once

#include <vector>

#include "platform/qt/dialog.h"

class CAuditraView;
class NxSet;

// The server's list of log files (its anonymous entries name them; one
// reference for the caller), or null without a session or when the request
// failed (the session has shown its error). answered, when given, says
// whether the server sent the list (an answer without entries lists none).
NxSet *GetLogFilesList(bool *answered = nullptr);

class CLogFileDlg : public CDialog {
public:
  enum : UINT { IDD_OPEN = 181, IDD_SAVE = 1010 };
  enum : int { IDC_FILE_LIST = 1006, IDC_FILE_COMBO = 1049 };

  // verb "Open" gives the open form, "Save" the save form.
  CLogFileDlg(const char *verb, CAuditraView *view, CWnd *parent = nullptr);
  ~CLogFileDlg() override;

  // Asks the server for its list of logs before the dialog opens, so that
  // the person may end the program while the list is awaited; false when
  // the person did, or when the list did not come (the dialog is not to
  // open).
  bool FetchList();

  BOOL OnInitDialog() override;
  void OnOK() override;

protected:
  afx_msg void OnListDoubleClick();
  DECLARE_MESSAGE_MAP()

public:

  CString m_verb;
  CString m_name;  // the chosen or typed name

private:
  bool IsSaveForm() const { return m_verb == "Save"; }
  // Whether the typed name may be saved under (asks about replacing).
  bool AcceptSaveName(const CString &typed);

  CAuditraView *m_view;
  NxSet *m_list = nullptr;
  bool m_fetched = false;
  std::vector<CString> m_offered;  // the names the combo box lists
};

// The dialogs' templates and texts.
void AuditraInstallLogFileResources();
