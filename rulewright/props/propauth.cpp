/*
 * Runs a page that lists HTTP servers and a dialog that edits one of them. The page's plain fields
 * go through a binding table, while the server list is filled and changed by code here, directly
 * in the page's set. New and Edit both pass through EditServer, which hands CHttpServerDlg a set
 * of its own and puts it into the list only on OK. Servers are found by name, so names must be
 * present and unique, and FillServers must follow each change to keep the rows and
 * m_nullServerExists current.
 */
#include "props/propauth.h"

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/listctrlex.h"
#include "common/nxx.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/notifyhdr.h"
#include "props/res/rwpropsres.h"

namespace {

const NxAtom &ListKey()
{
  static const NxAtom key("");
  return key;
}

// A server's name may be long, but not beyond what the server keeps.
constexpr int kLongestName = 127;
// Longer names may not fit the page's null-server label.
constexpr int kShownName = 40;

// Null when there are no properties or no list yet; FindServer and FillServers accept that, and
// code that adds a server creates the list first.
NxSet *Servers(NxSet *props) { return props ? props->Find(NxAtom("http_servers")) : nullptr; }

// The first server of the list named name, and its index.
NxSet *FindServer(NxSet *servers, const char *name, int *index)
{
  // The index counts all entries of the set, including those under other keys, so it suits
  // RemoveAt but can differ from the row on screen.
  for (int i = 0; servers && i < servers->Count(); ++i)
    if (servers->KeyAt(i) == ListKey() && !std::strcmp(servers->ValueAt(i)->Name().Text(), name)) {
      if (index)
        *index = i;
      return servers->ValueAt(i);
    }
  return nullptr;
}

// A server as New makes it: no host, port 80, not the null server.
NxSet *NewServer(const char *name)
{
  NxSet *server = new NxSet(NxAtom(name));
  SetAttrString(server, NxAtom("host"), "");
  SetAttrString(server, NxAtom("port"), "80");
  SetAttrString(server, NxAtom("ers"), "false");
  SetAttrString(server, NxAtom("reauth_requests"), "none");
  return server;
}

}  // namespace

// ------------------------------------------------------------ the page

IMPLEMENT_DYNCREATE(CPropAuthentication, CPropPage)

BEGIN_MESSAGE_MAP(CPropAuthentication, CPropPage)
  ON_BN_CLICKED(IDC_SS_NEW, OnNew)
  ON_BN_CLICKED(IDC_SS_EDIT, OnEdit)
  ON_BN_CLICKED(IDC_SS_REMOVE, OnRemove)
  ON_NOTIFY(NM_DBLCLK, IDC_SS_SERVERS, OnServerDoubleClick)
END_MESSAGE_MAP()

CPropAuthentication::CPropAuthentication() : CPropPage(IDD_PROP_SECSERVERS, &kRwSecServersBindings) {}

CListCtrl *CPropAuthentication::List() { return dynamic_cast<CListCtrl *>(GetDlgItem(IDC_SS_SERVERS)); }

BOOL CPropAuthentication::OnInitDialog()
{
  // A reader may still look at the servers: the list and Edit (as View) stay.
  if (CWnd *list = GetDlgItem(IDC_SS_SERVERS))
    m_policy.controls.push_back(list->m_hWnd);
  if (CWnd *edit = GetDlgItem(IDC_SS_EDIT)) {
    m_policy.controls.push_back(edit->m_hWnd);
    m_policy.relabels[edit->m_hWnd] = IDS_PROP_VIEW;
  }
  // The columns must exist before the base call below, because the load it starts fills the rows.
  if (CListCtrl *list = List()) {
    const UINT titles[] = {IDS_COLUMN_LOGICAL_NAME, IDS_COLUMN_HOST, IDS_COLUMN_PORT, IDS_COLUMN_REAUTH};
    for (int column = 0; column < 4; ++column) {
      CString title;
      AfxLoadString(titles[column], title);
      ListCtrlInsertColumn(list, title, column, -1, 0, LVCFMT_LEFT);
    }
  }
  return CPropPage::OnInitDialog();
}

void CPropAuthentication::Exchange(CNxDataExchange &x)
{
  // Only loading needs work: New, Edit and Remove change the set at once, so a save has nothing to
  // collect from the list.
  if (!x.dx->m_bSaveAndValidate)
    FillServers();
}

void CPropAuthentication::FillServers()
{
  CListCtrl *list = List();
  if (!list)
    return;
  list->DeleteAllItems();
  SetDlgItemText(IDC_SS_NULL_LABEL, "");
  // Reset before the loop, so that the mark disappears when the null server was removed or lost
  // its setting.
  m_nullServerExists = 0;
  NxSet *servers = Servers(set);
  int rows = 0;
  for (int i = 0; servers && i < servers->Count(); ++i) {
    if (!(servers->KeyAt(i) == ListKey()))
      continue;
    NxSet *server = servers->ValueAt(i);
    // Entries under other keys are skipped, so rows are counted apart from i. The other columns
    // use the row the call returns, not the one asked for.
    int row = ListCtrlSetItemText(list, rows++, 0, server->Name().Text());
    ListCtrlSetItemText(list, row, 1, GetAttrString(server, NxAtom("host")));
    ListCtrlSetItemText(list, row, 2, GetAttrString(server, NxAtom("port")));
    ListCtrlSetItemText(list, row, 3, GetAttrString(server, NxAtom("reauth_requests")));
    if (!std::strcmp(GetAttrString(server, NxAtom("ers")), "true")) {
      m_nullServerExists = 1;
      CString label;
      AfxLoadString(IDS_NULL_SERVER, label);
      SetDlgItemText(IDC_SS_NULL_LABEL, label + ": " + server->Name().Text());
    }
  }
  // The remark shows only while exactly one server is listed.
  ShowControl(IDC_SS_REMARK, rows == 1);
}

void CPropAuthentication::EditServer(NxSet *server, NxSet *old, bool isNew)
{
  // Holds the set while the dialog edits it. The release at the end balances this after OK and
  // Cancel alike.
  nxset_addref(server);
  CHttpServerDlg dlg(server, m_nullServerExists, this);
  if (isNew) {
    // Only a new server can be named. An edited one keeps its name, so it needs no list to check
    // for duplicates.
    dlg.m_nameEditable = 1;
    dlg.m_list = Servers(set);
  }
  if (dlg.DoModal() == IDOK) {
    if (!Servers(set))
      set->Set(NxAtom("http_servers"), new NxSet(NxAtom("")));
    NxSet *servers = Servers(set);
    // The old entry goes before the new one is added, as both bear the same name and lookups stop
    // at the first.
    if (old)
      nxobj_remove_value(servers, old);
    servers->Add(ListKey(), server);
    // Only the list is read again: what was typed into the fields stays.
    FillServers();
  }
  nxset_release(server);
}

void CPropAuthentication::OnNew()
{
  if (!Servers(set))
    set->Set(NxAtom("http_servers"), new NxSet(NxAtom("")));
  EditServer(NewServer(""), nullptr, true);
}

void CPropAuthentication::OnEdit()
{
  CListCtrl *list = List();
  int row = list ? ListCtrlGetSelectedIndex(list) : -1;
  if (row < 0) {
    AfxMessageBox(IDS_HTTP_NAME_MISSING, MB_OK);
    return;
  }
  CString name = list->GetItemText(row, 0);
  NxSet *old = FindServer(Servers(set), name, nullptr);
  // The dialog edits its set in place, so it gets a copy and Cancel leaves the listed server
  // untouched. If the name is no longer found, a fresh server of that name is offered.
  EditServer(old ? nxset_copy(old, -1) : NewServer(name), old, false);
}

void CPropAuthentication::OnServerDoubleClick(NMHDR *, LRESULT *result)
{
  CListCtrl *list = List();
  // A double click on empty space has no selection and is ignored here; OnEdit would answer it
  // with a message.
  if (list && ListCtrlGetSelectedIndex(list) >= 0)
    OnEdit();
  *result = 0;
}

void CPropAuthentication::OnRemove()
{
  CListCtrl *list = List();
  int row = list ? ListCtrlGetSelectedIndex(list) : -1;
  if (row < 0) {
    AfxMessageBox(IDS_HTTP_NAME_MISSING, MB_OK);
    return;
  }
  // The entry is found by name, since the selected row need not equal its index in the set.
  int at = -1;
  if (!FindServer(Servers(set), list->GetItemText(row, 0), &at)) {
    AfxMessageBox(IDS_HTTP_NO_SUCH_SERVER, MB_OK);
    return;
  }
  Servers(set)->RemoveAt(at);
  FillServers();
}

// ------------------------------------------------------------ the dialog

IMPLEMENT_DYNAMIC(CHttpServerDlg, CDialog)

CHttpServerDlg::CHttpServerDlg(NxSet *server, int nullServerExists, CWnd *parent)
    : CDialog(IDD_HTTP_SERVER, parent), m_server(server), m_nullServerExists(nullServerExists),
      m_policy(RW_PROPERTIES_PERMISSION, 0)
{
}

BOOL CHttpServerDlg::OnInitDialog()
{
  // A reader looks and leaves.
  if (CWnd *cancel = GetDlgItem(IDCANCEL))
    m_policy.controls.push_back(cancel->m_hWnd);
  m_policy.dialog = this;
  BOOL result = CDialog::OnInitDialog();
  // Applied after the base call, so that the policy has the last word over what the first load
  // enabled.
  m_policy.Apply();
  return result;
}

void CHttpServerDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  CNxDataExchange x(dx, m_server, this);
  // Makes the name field the current control, so that a Fail in the name checks returns the focus
  // to it.
  dx->PrepareEditCtrl(IDC_HTTP_NAME);
  if (!dx->m_bSaveAndValidate) {
    SetDlgItemText(IDC_HTTP_NAME, m_server->Name().Text());
    if (CWnd *name = GetDlgItem(IDC_HTTP_NAME))
      name->EnableWindow(m_nameEditable ? TRUE : FALSE);
  } else {
    CString name = m_server->Name().Text();
    if (m_nameEditable) {
      GetDlgItemText(IDC_HTTP_NAME, name);
      // A server without a name could be neither edited nor removed by name.
      CString trimmed = name;
      // Trimming serves only the test for an empty name; the lookup and the stored name use the
      // text as typed.
      trimmed.Trim();
      if (trimmed.IsEmpty()) {
        AfxMessageBox(IDS_HTTP_NAME_MISSING, MB_OK | MB_ICONEXCLAMATION);
        dx->Fail();
      }
      if (FindServer(m_list, name, nullptr)) {
        AfxMessageBox(IDS_HTTP_NAME_USED, MB_OK | MB_ICONEXCLAMATION);
        dx->Fail();
      }
    }
    // This is only a warning and the save goes on. With the null box checked, 41 characters warn
    // and pass, while 128 are refused by the next check with or without it.
    if (name.GetLength() > kShownName && IsDlgButtonChecked(IDC_HTTP_NULL) == BST_CHECKED)
      AfxMessageBox(IDS_HTTP_NAME_LONG_NULL, MB_OK | MB_ICONEXCLAMATION);
    if (name.GetLength() > kLongestName) {
      AfxMessageBox(IDS_HTTP_NAME_TOO_LONG, MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
    // Reached only when no check failed, because Fail leaves the function by an exception.
    if (m_nameEditable)
      m_server->Rename(NxAtom(name.GetString()));
  }
  const RwPropTable &rows = kRwHttpServerBindings;
  // The row is exchanged first, so the box already shows the stored mark when it is tested. If the
  // server being edited is the null server, its box is checked and stays enabled.
  for (int i = 0; i < rows.count; ++i) {
    RwExchangeBinding(x, rows.rows[i]);
    // Only the null server itself may carry the mark while it exists.
    if (rows.rows[i].control == IDC_HTTP_NULL && m_nullServerExists &&
        IsDlgButtonChecked(IDC_HTTP_NULL) != BST_CHECKED)
      if (CWnd *box = GetDlgItem(IDC_HTTP_NULL))
        box->EnableWindow(FALSE);
  }
}
