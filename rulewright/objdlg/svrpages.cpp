/*
 * Moves server settings between the dialogs' controls and the sheet's copy of an object's set.
 * Each DoDataExchange works in both directions: m_bSaveAndValidate false fills the controls, true
 * writes them back and runs the checks. The General pages share a base for the name, comment and
 * colour, the host combos and the permission policy, and a check that fails ends in Warn. Two
 * paths go beyond the copy: a Defender save publishes store properties, and the Dictionary page
 * runs a server operation and puts its answer into the copy.
 */
#include "objdlg/svrpages.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "common/serveroperation.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwsvrres.h"
#include "objdlg/svreditors.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/controls.h"
#include "nxobj/objtype.h"

namespace {

const char *const kHostsAndGateways = "type = 'host' | type = 'gateway'";
// Asks for the same firewall and location words as IsPolicyServerHost but not for the version, so
// the combo can offer a host that the save then turns down.
const char *const kInternalGateways =
    "(type = 'host' | type = 'gateway') & firewall = 'installed' & location = 'internal'";
const char *const kUserGroups = "type = 'usrgroup' | type = 'extusrgroup'";

// The null row ends the table, as DDX_ComboChoice is given no count.
const NxxValueChoice kRadiusVersions[] = {{"RADIUS Ver. 1.0", IDS_RADIUS_VERSION_1},
                                          {"RADIUS Ver. 2.0", IDS_RADIUS_VERSION_2},
                                          {nullptr, 0}};
const char *const kTacacsTypes[] = {"TACACS", "TACACS+"};

CNxObjectCategory *Table(int index)
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(index) : nullptr;
}

// PrepareCtrl has to come before Fail: in the MFC manner, Fail puts the focus on the control
// prepared last and leaves the exchange by an exception. Code that follows a Warn counts on not
// being reached.
void Warn(CDataExchange *dx, int control, UINT message)
{
  dx->PrepareCtrl(control);
  AfxMessageBox(message, MB_OK | MB_ICONWARNING);
  dx->Fail();
}

// A Defender agent key: empty, or exactly 16 hex digits.
bool ValidAgentKey(const char *key)
{
  size_t length = strlen(key);
  if (length == 0)
    return true;
  if (length != 16)
    return false;
  // The cast matters for characters above 127: where char is signed they would reach isxdigit as
  // negative numbers, which is undefined.
  for (size_t i = 0; i < length; ++i)
    if (!isxdigit(static_cast<unsigned char>(key[i])))
      return false;
  return true;
}

// The `ipaddr` of the network object the reference under key names; empty
// when none.
const char *AddressOf(NxSet *set, const char *key)
{
  // An object that has no address gives the empty text too, so PublishProperties can hand the
  // result straight to SetProperty.
  CNxObject *object = FindRefObject(Table(NXCAT_NETOBJ), set, key);
  const char *address = object ? GetAttrString(object->GetSet(), "ipaddr") : nullptr;
  return address ? address : "";
}

// "major.minor" of decimal digits.
bool ReadVersion(const char *text, long &major, long &minor)
{
  // The first dot splits the text and a second one fails the digit test below. "4.1" gives 4 and
  // 1, and "4.10" gives a minor of 10, not 1; ".1", "4." and "4.1.2" are refused with major and
  // minor left untouched.
  const char *dot = strchr(text, '.');
  if (!dot || dot == text || !dot[1])
    return false;
  for (const char *p = text; *p; ++p)
    if (p != dot && !isdigit(static_cast<unsigned char>(*p)))
      return false;
  // strtol stops at the dot, so the major part need not be cut out first.
  major = strtol(text, nullptr, 10);
  minor = strtol(dot + 1, nullptr, 10);
  return true;
}

// A server the policy holds; a new one comes to its sheet without a name, and
// its OK writes every default the sheet shows.
bool Stored(NxSet *set)
{
  return set && *nxobj_name(set);
}

}  // namespace

// A host without a set, without an nxver, or with one that ReadVersion cannot split is simply
// unfit; the caller gets false and no separate error.
bool IsPolicyServerHost(NxSet *host)
{
  if (!host)
    return false;
  long major = 0, minor = 0;
  const char *version = GetAttrString(host, "nxver");
  if (!version || !ReadVersion(version, major, minor) || major < 4 || minor < 1)
    return false;
  return objtype_word_is(host, "firewall", "installed") && objtype_word_is(host, "location", "internal");
}

// ------------------------------------------------------------ shared

IMPLEMENT_DYNAMIC(CSvrGeneralPage, CNxPropertyPage)

CSvrGeneralPage::CSvrGeneralPage(UINT templateId) : CNxPropertyPage(templateId), m_policy(RW_SERVER_PERMISSION, 0) {}

void CSvrGeneralPage::ExchangeIdentity(CNxDataExchange &x, int name, int comment, int color)
{
  x.DDX_ObjectName(name, 1, nullptr, 0);
  x.DDX_Comments(comment);
  x.DDX_Color(color, m_colorCombo);
}

void CSvrGeneralPage::ExchangeHost(CNxDataExchange &x, CNxObjCombobox &box, int combo, const char *key,
                                   const char *query)
{
  // The box is attached to the dialog's combo first, because the calls after it fill that combo
  // and set its item height.
  DDX_Control(x.dx, combo, box);
  x.DDX_ObjectChoice(combo, key, Table(NXCAT_NETOBJ), nullptr, query, NXX_REFERENCE, 0, nullptr, 0);
  box.SetItemHeightFromObjects(20);
}

// Does nothing on a load, so a page may call it in either direction, as the RADIUS page does.
// ExchangeHost passes no NXX_REQUIRED, which leaves it to this check to stop a save without a
// host.
void CSvrGeneralPage::RequireChoice(CNxDataExchange &x, int combo, UINT message)
{
  if (x.dx->m_bSaveAndValidate && !x.GetItemObject(combo, -1))
    Warn(x.dx, combo, message);
}

// The policy gets its dialog at each call, so it is set however this is reached: from a load, or
// from a click by way of UpdateControls.
void CSvrGeneralPage::ApplyPolicy()
{
  m_policy.dialog = this;
  m_policy.Apply();
}

// ------------------------------------------------------------ RADIUS

IMPLEMENT_DYNAMIC(CRadiusGeneralPage, CSvrGeneralPage)

CRadiusGeneralPage::CRadiusGeneralPage() : CSvrGeneralPage(IDD_RADIUS_GENERAL) {}

void CRadiusGeneralPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  bool saving = dx->m_bSaveAndValidate;
  // The default goes into the copy before the exchange reads it, so a server without a priority
  // opens with 1, the lowest value the range below accepts.
  if (!saving && !set->Find(NxAtom("priority")))
    nxobj_set(set, "priority", "1");
  ExchangeIdentity(x, IDC_RADIUS_NAME, IDC_RADIUS_COMMENT, IDC_RADIUS_COLOR);
  ExchangeHost(x, m_hostCombo, IDC_RADIUS_HOST, "server", kHostsAndGateways);
  DDX_Control(dx, IDC_RADIUS_SERVICE, m_serviceCombo);
  x.DDX_ObjectChoice(IDC_RADIUS_SERVICE, "service", Table(NXCAT_SERVOBJ), nullptr, "type = 'udp'", NXX_REFERENCE, 0,
                     "RADIUS", 0);
  x.DDX_ComboChoice(IDC_RADIUS_VERSION, "version", kRadiusVersions, 0, nullptr);
  x.DDX_Text(IDC_RADIUS_PRIORITY, "priority", NXX_NUMBER);
  // The spin's range governs its own steps, not what is typed, so the check on the next line
  // repeats the bounds. Change both pairs together.
  x.SetSpinRange(IDC_RADIUS_PRIORITY_SPIN, 1, 100);
  x.DDV_NumberRange(IDC_RADIUS_PRIORITY, 1, 100, 0);
  RequireChoice(x, IDC_RADIUS_HOST, IDS_HOST_MISSING);
  x.DDX_Text(IDC_RADIUS_SECRET, "new shared secret", NXX_HIDDEN | NXX_REQUIRED | NXX_SECRET,
             IDC_RADIUS_SECRET_LABEL);
  if (!saving)
    ApplyPolicy();
}

// ------------------------------------------------------------ TACACS

IMPLEMENT_DYNAMIC(CTacacsGeneralPage, CSvrGeneralPage)

BEGIN_MESSAGE_MAP(CTacacsGeneralPage, CSvrGeneralPage)
  ON_BN_CLICKED(IDC_TACACS_CLASSIC, UpdateControls)
  ON_BN_CLICKED(IDC_TACACS_PLUS, UpdateControls)
  ON_BN_CLICKED(IDC_TACACS_ENCRYPT, UpdateControls)
END_MESSAGE_MAP()

CTacacsGeneralPage::CTacacsGeneralPage() : CSvrGeneralPage(IDD_TACACS_GENERAL) {}

void CTacacsGeneralPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  bool saving = dx->m_bSaveAndValidate;
  static const NxxUnsetDefault kUnset[] = {{"tacacs_server_type", "TACACS"}, {"enable_encryption", "false"}};
  // Built before the exchanges below write these two keys, and restored after them on a save. A
  // new server, whose set has no name yet, passes null here because its defaults are meant to be
  // written.
  NxxUnsetDefaults unset(Stored(set) ? set : nullptr, kUnset, 2);
  ExchangeIdentity(x, IDC_TACACS_NAME, IDC_TACACS_COMMENT, IDC_TACACS_COLOR);
  x.DDX_RadioChoice(IDC_TACACS_CLASSIC, "tacacs_server_type", kTacacsTypes, 2, nullptr, 0);
  x.DDX_CheckBool(IDC_TACACS_ENCRYPT, "enable_encryption");
  if (saving)
    unset.Restore();
  const char *type = GetAttrString(set, "tacacs_server_type");
  // A missing or empty type counts as classic, in line with the default in kUnset.
  bool classic = !type || !*type || !strcasecmp(type, "TACACS");
  // Has to follow the radio and check box exchanges, since it reads the state of those controls
  // and not the set.
  UpdateControls();
  DDX_Control(dx, IDC_TACACS_SERVICE, m_serviceCombo);
  x.DDX_ObjectChoice(IDC_TACACS_SERVICE, "service", Table(NXCAT_SERVOBJ), nullptr, "type = 'tcp' | type = 'udp'",
                     NXX_REFERENCE, 0, "TACACS", 0);
  const char *encryption = GetAttrString(set, "enable_encryption");
  // On a save the set already holds the type and encryption just chosen. In the other modes the
  // secret is not exchanged at all: NXX_REQUIRED cannot hold up the save, and this page leaves a
  // secret_key in the set as it is.
  if (!classic && encryption && !strcasecmp(encryption, "true"))
    x.DDX_Text(IDC_TACACS_SECRET, "secret_key", NXX_HIDDEN | NXX_REQUIRED | NXX_SECRET, IDC_TACACS_ENCRYPT);
  ExchangeHost(x, m_hostCombo, IDC_TACACS_HOST, "server", kHostsAndGateways);
  if (saving) {
    RequireChoice(x, IDC_TACACS_HOST, IDS_HOST_MISSING);
    // TACACS+ is not asked for a service, as UpdateControls disables that combo for it.
    if (IsDlgButtonChecked(IDC_TACACS_CLASSIC))
      RequireChoice(x, IDC_TACACS_SERVICE, IDS_SERVICE_MISSING);
  }
}

BOOL CTacacsGeneralPage::OnInitDialog()
{
  BOOL result = CSvrGeneralPage::OnInitDialog();
  // DoDataExchange returns early when the page has no set and then skips UpdateControls, so the
  // states are settled here as well.
  UpdateControls();
  return result;
}

// Derives the enabled states from the buttons alone, so it serves loads, saves and clicks alike.
// With TACACS+ picked and encryption clear, the encryption box is on while the service and the
// secret are off.
void CTacacsGeneralPage::UpdateControls()
{
  bool plus = IsDlgButtonChecked(IDC_TACACS_PLUS) != 0;
  auto enable = [this](int id, bool on) {
    if (CWnd *control = GetDlgItem(id))
      control->EnableWindow(on);
  };
  enable(IDC_TACACS_ENCRYPT, plus);
  enable(IDC_TACACS_SERVICE, !plus);
  // The encryption box keeps its check when classic is picked, so the check alone would not do;
  // plus is tested with it.
  enable(IDC_TACACS_SECRET, plus && IsDlgButtonChecked(IDC_TACACS_ENCRYPT));
  // The policy comes last so that the EnableWindow calls above do not override what it decides
  // about these controls.
  ApplyPolicy();
}

// ------------------------------------------------------------ Defender

IMPLEMENT_DYNAMIC(CDefenderGeneralPage, CSvrGeneralPage)

CDefenderGeneralPage::CDefenderGeneralPage() : CSvrGeneralPage(IDD_DEFENDER_GENERAL) {}

void CDefenderGeneralPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  bool saving = dx->m_bSaveAndValidate;
  static const NxxUnsetDefault kUnset[] = {{"key", ""}};
  // As on the TACACS page, null for a new server lets its OK write the empty key, while a stored
  // one goes through Restore after the exchanges.
  NxxUnsetDefaults unset(Stored(set) ? set : nullptr, kUnset, 1);
  ExchangeIdentity(x, IDC_DEFENDER_NAME, IDC_DEFENDER_COMMENT, IDC_DEFENDER_COLOR);
  ExchangeHost(x, m_hostCombo, IDC_DEFENDER_HOST, "server", kHostsAndGateways);
  ExchangeHost(x, m_backupCombo, IDC_DEFENDER_BACKUP, "backup_server", kHostsAndGateways);
  x.DDX_Text(IDC_DEFENDER_ID, "id", NXX_REQUIRED);
  // The key stays in plain: the server and the modules read it so.
  x.DDX_Text(IDC_DEFENDER_KEY, "key", NXX_SECRET);
  if (saving)
    unset.Restore();
  if (!saving) {
    ApplyPolicy();
    return;
  }
  const char *key = GetAttrString(set, "key");
  // The key is judged from the set, after the exchange has written it. An absent key is taken as
  // empty, which ValidAgentKey accepts.
  if (!ValidAgentKey(key ? key : ""))
    Warn(dx, IDC_DEFENDER_KEY, IDS_DEFENDER_BAD_KEY);
  RequireChoice(x, IDC_DEFENDER_HOST, IDS_HOST_MISSING);
  // Comes after the checks, so a bad key or a missing host ends the save before anything is
  // published. It runs while the sheet is still saving, before RwEditServer assigns the copy to
  // the object.
  PublishProperties();
}

void CDefenderGeneralPage::PublishProperties()
{
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return;
  store->SetProperty("snk_server_ip", AddressOf(set, "server"));
  // Without a backup host no earlier server's backup address stays behind.
  bool backup = FindRefObject(Table(NXCAT_NETOBJ), set, "backup_server") != nullptr;
  store->SetProperty("snk_server_bkp_ip", backup ? AddressOf(set, "backup_server") : "");
  const char *id = GetAttrString(set, "id");
  const char *key = GetAttrString(set, "key");
  // An absent id or key is written as empty text, which replaces whatever an earlier server left
  // in these properties.
  store->SetProperty("snk_agent_id", id ? id : "");
  store->SetProperty("snk_agent_key", key ? key : "");
  store->SetObjectsModified(1);
  store->SendProperties();
}

// ------------------------------------------------------------ UFP, CVP and policy servers

IMPLEMENT_DYNAMIC(CUfpGeneralPage, CSvrGeneralPage)

CUfpGeneralPage::CUfpGeneralPage() : CSvrGeneralPage(IDD_UFP_GENERAL) {}

// Needs a set; DoDataExchange calls it after its own null test.
bool CUfpGeneralPage::PolicyServerMode() const
{
  const char *type = GetAttrString(set, "type");
  return type && !strcasecmp(type, "lms_server");
}

bool CUfpGeneralPage::HostTaken(const char *host) const
{
  CNxObjectCategory *servers = Table(NXCAT_SERVERS);
  CNxObject *other = nullptr;
  // GetNextObject moves pos on, so the loop has no step of its own. Without a servers table pos
  // starts as null and the host counts as free.
  for (POSITION pos = servers ? servers->GetStartPosition() : nullptr; pos;) {
    servers->GetNextObject(pos, other);
    NxSet *s = other ? other->GetSet() : nullptr;
    // The object being edited: its set's name is the copy's name, or it has
    // left the table while its sheet is open.
    if (!s || !strcmp(s->Name().Text(), set->Name().Text()))
      continue;
    const char *type = GetAttrString(s, "type");
    const char *named = GetRefTargetName(s, "server");
    // Host names are compared without regard to case. Other kinds of server on the same host do
    // not clash: a UFP server there leaves it free for a policy server.
    if (type && !strcmp(type, "lms_server") && named && !strcasecmp(named, host))
      return true;
  }
  return false;
}

void CUfpGeneralPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  bool saving = dx->m_bSaveAndValidate;
  ExchangeIdentity(x, IDC_UFP_NAME, IDC_UFP_COMMENT, IDC_UFP_COLOR);
  const char *type = GetAttrString(set, "type");
  // The mode comes from the stored type, not from a control, so it is the same on load and save.
  // It decides which key the one choice combo edits: auth_user_group for a policy server, service
  // for the others.
  bool policyServer = PolicyServerMode();
  DDX_Control(dx, IDC_UFP_CHOICE, m_choiceCombo);
  if (policyServer) {
    ExchangeHost(x, m_hostCombo, IDC_UFP_HOST, "server", kInternalGateways);
    SetDlgItemText(IDC_UFP_CHOICE_LABEL, "Users Group:");
    CNxObjectStore *store = GetObjectStore();
    // NXX_REQUIRED makes the group compulsory within the exchange itself, which is why the checks
    // at the end ask for a choice in this combo only in the other modes.
    x.DDX_ObjectChoice(IDC_UFP_CHOICE, "auth_user_group", store ? store->GetUsers(2) : nullptr, nullptr, kUserGroups,
                       DWORD(NXX_REFERENCE) | DWORD(NXX_REQUIRED), 0, nullptr,
                       IDC_UFP_CHOICE_LABEL);
  } else {
    ExchangeHost(x, m_hostCombo, IDC_UFP_HOST, "server", kHostsAndGateways);
    const char *preselect = nullptr;
    if (type && !strcasecmp(type, "ufp"))
      preselect = "NX1_ufp";
    else if (type && !strcasecmp(type, "cvp"))
      preselect = "NX1_cvp";
    x.DDX_ObjectChoice(IDC_UFP_CHOICE, "service", Table(NXCAT_SERVOBJ), nullptr, "type = 'tcp'", NXX_REFERENCE, 0,
                       preselect, 0);
  }
  m_choiceCombo.SetItemHeightFromObjects(20);
  if (!saving) {
    ApplyPolicy();
    return;
  }
  RequireChoice(x, IDC_UFP_HOST, IDS_HOST_MISSING);
  if (policyServer) {
    CNxObject *host = x.GetItemObject(IDC_UFP_HOST, -1);
    // The host is used without a null test because RequireChoice has just failed the save if the
    // combo had no object. Keep that call ahead of this block.
    if (!IsPolicyServerHost(host->GetSet()))
      Warn(dx, IDC_UFP_HOST, IDS_INAPPROPRIATE_HOST);
    if (HostTaken(host->GetName()))
      Warn(dx, IDC_UFP_HOST, IDS_HOST_USED_BY_POLICY_SERVER);
  } else {
    RequireChoice(x, IDC_UFP_CHOICE, IDS_SERVICE_MISSING);
  }
}

// ------------------------------------------------------------ UFP dictionary

IMPLEMENT_DYNAMIC(CUfpDictionaryPage, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CUfpDictionaryPage, CNxPropertyPage)
  ON_BN_CLICKED(IDC_UFP_DICT_GET, OnGetDictionary)
END_MESSAGE_MAP()

CUfpDictionaryPage::CUfpDictionaryPage() : CNxPropertyPage(IDD_UFP_DICTIONARY), m_policy(RW_SERVER_PERMISSION, 0) {}

void CUfpDictionaryPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  // A save has nothing to write: these controls only display the set, and OnGetDictionary changes
  // the set directly.
  if (!set || dx->m_bSaveAndValidate)
    return;
  const char *id = GetAttrString(set, "dictionary_id");
  const char *description = GetAttrString(set, "description");
  SetDlgItemText(IDC_UFP_DICT_ID, id ? id : "");
  SetDlgItemText(IDC_UFP_DICT_DESCRIPTION, description ? description : "");
  if (auto *list = dynamic_cast<CListBox *>(GetDlgItem(IDC_UFP_DICT_LIST))) {
    // Emptied first because OnGetDictionary loads the page again, which would otherwise list the
    // old categories beside the new.
    list->ResetContent();
    NxSet *categories = set->Find(NxAtom("categories"));
    for (int i = 0; categories && i < categories->Count(); ++i) {
      NxSet *entry = categories->ValueAt(i);
      const char *name = GetAttrString(entry, "name");
      // An entry without a name attribute is listed under the name of its own set.
      list->AddString(name && *name ? name : entry->Name().Text());
    }
  }
  m_policy.dialog = this;
  m_policy.Apply();
}

// Sends the copy's service and server, waits in a dialog, and on success replaces the id,
// description and categories in the copy. With any other outcome the copy stays as it was.
void CUfpDictionaryPage::OnGetDictionary()
{
  CNxSession *session = GetSession();
  if (!session) {
    AfxMessageBox(IDS_NOT_IN_LOCAL_MODE, MB_OK);
    return;
  }
  // The reference taken here keeps the body alive through the operation; it is released once
  // RunServerOperation has returned.
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  for (const char *key : {"service", "server"})
    if (NxSet *value = set->Find(NxAtom(key)))
      body->Set(NxAtom(key), nxset_copy(value, -1));
  CServerOperationDlg dialog(IDS_RECEIVING_DICTIONARY, this, "abort-command");
  COperationResultHandler done(session, &dialog,
                               COperationResultHandler::END_ON_SUCCESS | COperationResultHandler::KEEP_RESULT);
  NxOperationOutcome outcome = RunServerOperation(dialog, done, "get-ufp-dictionary", body);
  nxset_release(body);
  // Taken whatever the outcome, so the release at the end stands outside the success branch.
  NxSet *result = done.TakeResult();
  if (outcome == NX_OPERATION_FAILED)
    AfxMessageBox(done.m_resultText, MB_OK | MB_ICONERROR);
  if (outcome == NX_OPERATION_OK && result) {
    const char *id = GetAttrString(result, "id");
    const char *description = GetAttrString(result, "description");
    nxobj_set(set, "dictionary_id", id ? id : "");
    nxobj_set(set, "description", description ? description : "");
    set->Remove(NxAtom("categories"));
    NxSet *categories = new NxSet(NxAtom("categories"));
    // The answer can hold several values under the key "category", so it is walked by index
    // instead of with Find. An answer with none leaves an empty categories set, not the old list.
    for (int i = 0; i < result->Count(); ++i)
      if (!strcmp(result->KeyAt(i).Text(), "category"))
        categories->Add(NxAtom(""), nxset_copy(result->ValueAt(i), -1));
    set->Set(NxAtom("categories"), categories);
    // Runs DoDataExchange as a load, which shows the new values.
    UpdateData(FALSE);
  }
  if (result)
    nxset_release(result);
}
