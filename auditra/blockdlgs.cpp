/*
 * Runs the two Active mode blocking dialogs and keeps the blocking choices in g_settings from one
 * to the next. The Block Intruder dialog works directly on the caller's record: OnInitDialog
 * presets it, DoDataExchange moves values between it and the controls, and OnOK either sends it to
 * the record client or, for another connection ID, requests that connection's record. The By
 * Connection ID dialog ends in the same GetIntruder request. The templates at the end carry the
 * numbers the constructors pass to CDialog.
 */
#include "auditra/blockdlgs.h"

#include <cstdlib>
#include <cstring>

#include "auditra/recordclient.h"
#include "common/nxx.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

// Null until a Block Intruder dialog first initialises; one reference is then held until
// AuditraReleaseBlockSettings. Cancelling a dialog leaves the set in place with its defaults or
// earlier choices.
NxSet *g_settings = nullptr;

// A leaf's value is the name of the set found under the key. A null set or a missing key gives an
// empty string, not null, so callers hand the result straight to strcmp, atoi and Format.
const char *Leaf(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : "";
}

// Each array follows the order of its radio buttons in kBlock: 1064, 1065 and 1071 stand for
// current, src_access and dst_access. Reordering one without the other would pair a choice with
// the wrong label.
const char *const kScopes[] = {"current", "src_access", "dst_access"};
const char *const kTimeouts[] = {"indefinite", "num_hours"};
const char *const kForces[] = {"specific", "any"};

struct BlockKey {
  const char *key;
  const char *def;  // written into the remembered set when it lacks the key
};
const BlockKey kKeys[] = {
    {"scope", "src_access"},
    {"timeout", "indefinite"},
    {"num_hours", ""},
    {"force", ""},
};

}  // namespace

// Returns the pointer without adding a reference, so it must not be used after
// AuditraReleaseBlockSettings.
NxSet *AuditraBlockSettings() { return g_settings; }

void AuditraReleaseBlockSettings()
{
  nxset_release(g_settings);
  g_settings = nullptr;
}

// ---------------------------------------------------------------- Block Intruder

BEGIN_MESSAGE_MAP(CBlockIntruderDlg, CDialog)
  ON_BN_CLICKED(1015, OnChoiceClicked)
  ON_BN_CLICKED(1016, OnChoiceClicked)
  ON_BN_CLICKED(1072, OnChoiceClicked)
  ON_BN_CLICKED(1073, OnChoiceClicked)
END_MESSAGE_MAP()

CBlockIntruderDlg::CBlockIntruderDlg(NxSet *record, CAuditraRecordClient *client, CWnd *parent)
    : CDialog(235, parent), m_record(record), m_client(client)
{
}

BOOL CBlockIntruderDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  if (!g_settings) {
    g_settings = new NxSet(NxAtom(""));
    nxset_addref(g_settings);
  }
  // In a new set no key is found: scope becomes src_access in g_settings and the record keeps its
  // own value. In the next dialog the key is there, and the remembered scope overwrites the
  // record's.
  for (const BlockKey &k : kKeys) {
    if (g_settings->Find(NxAtom(k.key)))
      nxobj_set(m_record, k.key, Leaf(g_settings, k.key));
    else
      nxobj_set(g_settings, k.key, k.def);
  }
  CString text;
  text.Format("From %s to %s through %s, for service %s.", Leaf(m_record, "src"), Leaf(m_record, "dst"),
              Leaf(m_record, "orig"), Leaf(m_record, "service"));
  SetDlgItemText(1062, text);
  // Has to follow the presets, so that the controls show what was just put into the record.
  // UpdateHoursEdit comes last because it reads the state of radio 1016.
  UpdateData(FALSE);
  UpdateHoursEdit();
  // Unless the hours took it, the focus goes to the first field, the
  // connection ID, so that another one can be typed over it.
  return TRUE;
}

void CBlockIntruderDlg::DoDataExchange(CDataExchange *dx)
{
  CNxDataExchange x(dx, m_record, this);
  if (!dx->m_bSaveAndValidate) {
    // On loading this shows the member, 0 in a new dialog; the next line replaces it with the
    // record's own ID.
    DDX_Text(dx, 1074, m_connectionId);
    SetDlgItemText(1074, Leaf(m_record, "conn_id"));
    x.DDX_RadioChoice(1064, "scope", kScopes, 3, nullptr, 1);
    x.DDX_RadioChoice(1015, "timeout", kTimeouts, 2, nullptr, 0);
    x.DDX_RadioChoice(1072, "force", kForces, 2, nullptr, 0);
    x.DDX_Text(1066, "num_hours", NXX_NUMBER);
    if (IsDlgButtonChecked(1072)) {
      CString only;
      only.Format("&Only on %s.", Leaf(m_record, "orig"));
      SetDlgItemText(1072, only);
    }
    return;
  }
  // Saving writes the choices into m_record at once, before OnOK has checked the hours or compared
  // the connection ID.
  x.DDX_RadioChoice(1064, "scope", kScopes, 3, nullptr, 1);
  x.DDX_RadioChoice(1015, "timeout", kTimeouts, 2, nullptr, 0);
  x.DDX_RadioChoice(1072, "force", kForces, 2, nullptr, 0);
  x.DDX_Text(1066, "num_hours", NXX_NUMBER);
  DDX_Text(dx, 1074, m_connectionId);
}

void CBlockIntruderDlg::UpdateHoursEdit()
{
  CWnd *hours = GetDlgItem(1066);
  if (!hours)
    return;
  bool on = IsDlgButtonChecked(1016) != 0;
  hours->EnableWindow(on);
  if (on)
    hours->SetFocus();
}

void CBlockIntruderDlg::OnChoiceClicked() { UpdateHoursEdit(); }

void CBlockIntruderDlg::OnOK()
{
  if (!UpdateData(TRUE))
    return;
  // An unchanged ID means the record on display is the one to block. Any other number makes this a
  // request for a different record, and the choices are then neither checked nor remembered.
  if (m_connectionId == atoi(Leaf(m_record, "conn_id"))) {
    CWnd *hours = GetDlgItem(1066);
    // The edit is enabled only while radio 1016 is selected, so an indefinite blocking skips the
    // check. With "0" or "abc" atol gives 0, and the dialog stays open with nothing sent or
    // remembered.
    if (hours && hours->IsWindowEnabled()) {
      CString text;
      hours->GetWindowText(text);
      if (text.IsEmpty() || atol(text) <= 0) {
        AfxMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
        hours->SetFocus();
        return;
      }
    }
    // Reached only after the hours have passed, so a refused entry never presets a later dialog.
    for (const BlockKey &k : kKeys)
      if (strcmp(Leaf(m_record, k.key), Leaf(g_settings, k.key)) != 0)
        nxobj_set(g_settings, k.key, Leaf(m_record, k.key));
    m_client->BlockIntruder(m_record);
    m_client->Refresh();
  } else {
    // The record's own row loses its mark: the dialog will come back on
    // the connection typed.
    m_client->DeselectRecordNum(Leaf(m_record, "num"));
    m_client->Refresh();
    CString id;
    id.Format("%d", m_connectionId);
    m_client->GetIntruder(id);
  }
  EndDialog(IDOK);
}

// ---------------------------------------------------------------- By Connection ID

CBlockByConnectionIdDlg::CBlockByConnectionIdDlg(CAuditraRecordClient *client, CWnd *parent)
    : CDialog(238, parent), m_client(client)
{
}

BOOL CBlockByConnectionIdDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  if (CWnd *edit = GetDlgItem(1070))
    edit->SetFocus();
  // FALSE tells the dialog code that the focus has been set here and must not be moved to the
  // default control.
  return FALSE;
}

void CBlockByConnectionIdDlg::DoDataExchange(CDataExchange *dx) { DDX_Text(dx, 1070, m_connectionId); }

void CBlockByConnectionIdDlg::OnOK()
{
  if (!UpdateData(TRUE))
    return;
  CString id;
  id.Format("%d", m_connectionId);
  m_client->GetIntruder(id);
  EndDialog(IDOK);
}

// ---------------------------------------------------------------- templates

namespace {

// WS_GROUP on the first radio opens a group that runs to the next control with that style. 1064,
// 1065 and 1071 thus exclude one another, and the group box 1068 ends their group.
#define NX_RADIO(id, text, first) {id, NX_CTL_BUTTON, text, BS_AUTORADIOBUTTON | WS_TABSTOP | ((first) ? WS_GROUP : 0), 0, 0, 0, 0}
#define NX_LABEL(id, text) {id, NX_CTL_STATIC, text, SS_LEFT | WS_GROUP, 0, 0, 0, 0}
#define NX_EDIT(id) {id, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 0, 0, 0, 0}
#define NX_GROUP(id, text) {id, NX_CTL_BUTTON, text, BS_GROUPBOX | WS_GROUP, 0, 0, 0, 0}

const NxDlgItem kBlock[] = {
    NX_LABEL(IDC_STATIC, "Connection I&D:"),
    NX_EDIT(1074),
    NX_GROUP(IDC_STATIC, "Connection Parameters:"),
    NX_LABEL(1062, ""),
    NX_GROUP(1067, "Blocking Scope:"),
    NX_RADIO(1064, "Block only this &connection.", true),
    NX_RADIO(1065, "Block access from this &source.", false),
    NX_RADIO(1071, "Block access to this d&estination.", false),
    NX_GROUP(1068, "Blocking Timeout:"),
    NX_RADIO(1015, "&Indefinite.", true),
    NX_RADIO(1016, "&For", false),
    NX_EDIT(1066),
    // The key is num_hours: the count is in hours.
    NX_LABEL(1069, "hours."),
    NX_LABEL(IDC_STATIC, "Force this blocking:"),
    NX_RADIO(1072, "&Only on", true),
    NX_RADIO(1073, "On &any Tunvara && Nexora Module.", false),
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 0, 0, 0},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", WS_TABSTOP, 0, 0, 0, 0},
    {57670, NX_CTL_BUTTON, "&Help", WS_TABSTOP, 0, 0, 0, 0},
};
const NxDlgItem kById[] = {
    NX_LABEL(IDC_STATIC, "&Block intruder from connection ID:"),
    NX_EDIT(1070),
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 0, 0, 0},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", WS_TABSTOP, 0, 0, 0, 0},
};

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
const NxDlgTemplate kDialogs[] = {
    {235, "Block Intruder", kStyle, 0, 0, 0, 0, nullptr, 8, kBlock, sizeof kBlock / sizeof kBlock[0]},
    {238, "Blocking Request By Connection ID", kStyle, 0, 0, 0, 0, nullptr, 8, kById, sizeof kById / sizeof kById[0]},
};

}  // namespace

// Has to run before either dialog is opened, since the constructors give only the template
// numbers, 235 and 238.
void AuditraInstallBlockResources() { NxAddDialogTemplates(kDialogs, sizeof kDialogs / sizeof kDialogs[0]); }
