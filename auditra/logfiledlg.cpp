#include "auditra/logfiledlg.h"

#include <cstring>

#include "auditra/auditraview.h"
#include "common/nxsession.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"

namespace {

bool EndsWith(const CString &text, const char *tail)
{
  size_t n = strlen(tail), len = size_t(text.GetLength());
  return len >= n && !strcmp(text.GetString() + len - n, tail);
}

// The file names of a list: its anonymous entries' names.
template <class F> void ForEachName(NxSet *list, F f)
{
  for (int i = 0; list && i < list->Count(); ++i) {
    NxSet *v = list->ValueAt(i);
    if (!*list->KeyAt(i).Text() && v && *v->Name().Text())
      f(v->Name().Text());
  }
}

const NxStringResource kStrings[] = {
    {105, "Do you want to replace the existing "},
    {111, "Illegal Log File Name."},
    {172, "Overriding the active Log File is not allowed."},
};

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
const NxDlgItem kOpenItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Log Files:", BS_GROUPBOX, 0, 0, 0, 0},
    {CLogFileDlg::IDC_FILE_LIST, NX_CTL_LISTBOX, "", LBS_NOTIFY | WS_TABSTOP | WS_VSCROLL | WS_BORDER, 0, 0, 0, 0},
    {IDOK, NX_CTL_BUTTON, "&Open", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {IDCANCEL, NX_CTL_BUTTON, "&Cancel", WS_TABSTOP, 0, 0, 0, 0},
    {57670, NX_CTL_BUTTON, "&Help", WS_TABSTOP, 0, 0, 0, 0},
};
const NxDlgItem kSaveItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Log Files:", BS_GROUPBOX, 0, 0, 0, 0},
    {CLogFileDlg::IDC_FILE_COMBO, NX_CTL_COMBOBOX, "", CBS_DROPDOWN | WS_TABSTOP | WS_VSCROLL, 0, 0, 0, 0},
    {IDOK, NX_CTL_BUTTON, "&Save as", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {IDCANCEL, NX_CTL_BUTTON, "&Cancel", WS_TABSTOP, 0, 0, 0, 0},
    {57670, NX_CTL_BUTTON, "&Help", WS_TABSTOP, 0, 0, 0, 0},
};
const NxDlgTemplate kDialogs[] = {
    {CLogFileDlg::IDD_OPEN, "Open Log File", kStyle, 0, 0, 0, 0, nullptr, 8, kOpenItems,
     sizeof kOpenItems / sizeof kOpenItems[0]},
    {CLogFileDlg::IDD_SAVE, "Save Log File", kStyle, 0, 0, 0, 0, nullptr, 8, kSaveItems,
     sizeof kSaveItems / sizeof kSaveItems[0]},
};

}  // namespace

BEGIN_MESSAGE_MAP(CLogFileDlg, CDialog)
  ON_LBN_DBLCLK(CLogFileDlg::IDC_FILE_LIST, OnListDoubleClick)
END_MESSAGE_MAP()

NxSet *GetLogFilesList(bool *answered)
{
  if (answered)
    *answered = false;
  CNxSession *session = GetSession();
  if (!session)
    return nullptr;
  NxSet *reply = nullptr;
  int rc = session->SendCommand("get-auditra-records-files-list", nullptr, &reply, 1, 1, 0, 1);
  if (answered)
    *answered = rc == 0 && reply;
  NxSet *body = rc == 0 && reply ? reply->Find(NxAtom("body")) : nullptr;
  if (body)
    nxset_addref(body);
  nxset_release(reply);
  return body;
}

CLogFileDlg::CLogFileDlg(const char *verb, CAuditraView *view, CWnd *parent)
    : CDialog(verb && !strcmp(verb, "Save") ? IDD_SAVE : IDD_OPEN, parent), m_verb(verb ? verb : "Open"), m_view(view)
{
}

CLogFileDlg::~CLogFileDlg() { nxset_release(m_list); }

bool CLogFileDlg::FetchList()
{
  nxset_release(m_list);
  bool answered = false;
  m_list = GetLogFilesList(&answered);
  m_fetched = true;
  CNxSession *session = GetSession();
  // A list the server did not send (unanswered or refused, which the
  // session has said) is no empty list: the dialog would show the server
  // holding no log, and Save As would replace one without asking.
  return answered && !(session && session->IsEnding());
}

BOOL CLogFileDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  SetWindowText(m_verb + " Log File");
  SetDlgItemText(IDOK, "&" + m_verb);
  if (!m_fetched) {
    nxset_release(m_list);
    m_list = GetLogFilesList();
  }
  if (!IsSaveForm()) {
    auto *list = static_cast<CListBox *>(GetDlgItem(IDC_FILE_LIST));
    ForEachName(m_list, [&](const char *name) { list->AddString(name); });
    if (list->GetCount() > 0)
      list->SetCurSel(0);
    return TRUE;
  }
  // Every name listed is a log the server holds, the current one too (saved
  // as itself it would only be replaced): the field starts empty, and a
  // name is chosen or typed.
  auto *combo = static_cast<CComboBox *>(GetDlgItem(IDC_FILE_COMBO));
  CString active = m_view ? m_view->GetActiveLogFile() : CString();
  m_offered.clear();
  ForEachName(m_list, [&](const char *name) {
    if (active == name)
      return;
    combo->AddString(name);
    m_offered.emplace_back(name);
  });
  return TRUE;
}

bool CLogFileDlg::AcceptSaveName(const CString &typed)
{
  // The active-connections log is the server's own, never a name to save under.
  if (typed == "nx.vlog") {
    AfxMessageBox(111, MB_OK);
    return false;
  }
  // A name may be typed with its extension or without ".log": either form
  // names the log it would replace.
  CString withLog = EndsWith(typed, ".log") ? typed : typed + ".log";
  CString active = m_view ? m_view->GetActiveLogFile() : CString();
  if (!active.IsEmpty() && (typed == active || withLog == active)) {
    AfxMessageBox(172, MB_OK);
    return false;
  }
  for (const CString &name : m_offered) {
    if (name != typed && name != withLog)
      continue;
    CString question;
    AfxLoadString(105, question);
    question += name + " ?";
    return AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  }
  return true;
}

void CLogFileDlg::OnOK()
{
  if (IsSaveForm()) {
    CString typed;
    GetDlgItemText(IDC_FILE_COMBO, typed);
    if (!typed.IsEmpty() && !AcceptSaveName(typed))
      return;
    m_name = typed;
  } else {
    auto *list = static_cast<CListBox *>(GetDlgItem(IDC_FILE_LIST));
    int at = list->GetCurSel();
    m_name.Empty();
    if (at >= 0)
      list->GetText(at, m_name);
  }
  EndDialog(IDOK);
}

void CLogFileDlg::OnListDoubleClick()
{
  if (!IsSaveForm())
    OnOK();
}

void AuditraInstallLogFileResources()
{
  NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  NxAddDialogTemplates(kDialogs, sizeof kDialogs / sizeof kDialogs[0]);
}
