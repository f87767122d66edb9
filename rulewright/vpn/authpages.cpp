/*
 * Moves the settings of the client, user and session authentication actions between their sets and
 * the dialog pages. Each page's DoDataExchange runs in both directions: loading fills the controls
 * from the set, saving writes them back. The click handlers change only controls, so nothing
 * reaches the set before a save. Controls that depend on a radio button or check box are enabled
 * after that button has its value, and on loading the write permission policy is applied last. A
 * page without a set skips its exchange.
 */
#include "vpn/authpages.h"

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/spinctrl.h"
#include "rules/editorhost.h"
#include "vpn/pagekit.h"
#include "vpn/res/rwactres.h"

namespace {

// In this and the following value lists the position is the button's place in its radio group and
// the string is what the set stores, so reordering a list changes the meaning of the buttons.
const char *const kRuleTypes[] = {"standard sign on", "specific sign on"};
const char *const kSignOnMethods[] = {"manual sign-on", "partially automatic sign-on", "fully automatic sign-on",
                                      "agent automatic sign-on", "sso based sign-on"};
const char *const kAuthTracks[] = {"", "Auth", "AuthAlert"};
// "true" comes first because the first button of both groups that use this list is the unlimited
// one.
const char *const kTrueFalse[] = {"true", "false"};
const char *const kHttpAllow[] = {"Allow All Servers", "Allow Predefined Servers Only"};

const char kAgentQuery[] = "type = 'host' | type = 'gateway'";
const char kPolicyServerQuery[] = "type = 'lms_server'";

void Enable(CWnd *page, int id, BOOL on)
{
  if (CWnd *control = page->GetDlgItem(id))
    control->EnableWindow(on);
}

// A control that is missing or is not a button counts as unchecked.
bool Checked(CWnd *page, int id)
{
  auto *button = dynamic_cast<CButton *>(page->GetDlgItem(id));
  return button && button->GetCheck() == BST_CHECKED;
}

void SetSpinRange(CWnd *page, int id, int lower, int upper)
{
  // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, so upper goes
  // first: the range 0 to 24 is sent as MAKELONG(24, 0).
  if (CWnd *spin = page->GetDlgItem(id))
    spin->SendMessage(UDM_SETRANGE, 0, LPARAM(MAKELONG(WORD(upper), WORD(lower))));
}

// The child `options`, added empty when the set has none.
NxSet *OptionsOf(NxSet *set)
{
  return nxobj_child(set, "options", 1);
}

// The policy is a page member built before any window exists, so the page is attached only here,
// right before Apply.
void ApplyPolicy(CWritePermissionPolicy &policy, CWnd *page)
{
  policy.dialog = page;
  policy.Apply();
}

}  // namespace

// ------------------------------------------------------------ Client Auth: General

IMPLEMENT_DYNAMIC(CAuthClientGeneralTab, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CAuthClientGeneralTab, CNxPropertyPage)
  ON_BN_CLICKED(IDC_AUTH_STANDARD, OnStandardClicked)
  ON_BN_CLICKED(IDC_AUTH_SPECIFIC, OnSpecificClicked)
END_MESSAGE_MAP()

CAuthClientGeneralTab::CAuthClientGeneralTab()
    : CNxPropertyPage(IDD_AUTH_CLIENT_GENERAL), m_policy(RW_PERM_SECURITY_WRITE, 0)
{
}

// Only the first letter of the value is looked at, so "true" counts as yes. Without a store or a
// setup set the answer is no.
bool CAuthClientGeneralTab::HasSingleSignOn()
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *setup = store ? store->GetSetupSet() : nullptr;
  return setup && GetAttrString(setup, NxAtom("has_sso"))[0] == 't';
}

BOOL CAuthClientGeneralTab::OnInitDialog()
{
  // The label stays readable without the write bit.
  if (CWnd *label = GetDlgItem(IDC_AUTH_DESTINATION_LABEL))
    m_policy.controls.push_back(label->m_hWnd);
  // The hidden button belongs to the fifth entry of kSignOnMethods. DoDataExchange leaves that
  // entry out on the same condition, so the two tests must stay in step.
  if (!HasSingleSignOn())
    if (CWnd *sso = GetDlgItem(IDC_AUTH_SSO)) {
      sso->EnableWindow(FALSE);
      sso->ShowWindow(SW_HIDE);
    }
  // As in MFC, the base call runs the loading exchange, which applies the policy, so the label has
  // to be in the policy's list before this point.
  return CNxPropertyPage::OnInitDialog();
}

void CAuthClientGeneralTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  x.DDX_ComboChoice(IDC_AUTH_SOURCE, "src_options", kRwUserDbOptions, 0, nullptr);
  x.DDX_ComboChoice(IDC_AUTH_DESTINATION, "dst_options", kRwUserDbOptions, 0, nullptr);
  x.DDX_RadioChoice(IDC_AUTH_STANDARD, "ruletype", kRuleTypes, 2, nullptr, 0);
  x.DDX_RadioChoice(IDC_AUTH_MANUAL, "signon_method", kSignOnMethods, HasSingleSignOn() ? 5 : 4, nullptr, 0);
  x.DDX_RadioChoice(IDC_CLAUTH_TRACK_NONE, "accept_track", kAuthTracks, 3, RwSetupList("AU_alertmenu"), -1);
  // This reads the radio button, so it must come after the "ruletype" exchange, which sets the
  // button on loading.
  Enable(this, IDC_AUTH_DESTINATION, !Checked(this, IDC_AUTH_STANDARD));
  // Applying the policy after the Enable above gives it the last word on what can be edited.
  if (!dx->m_bSaveAndValidate)
    ApplyPolicy(m_policy, this);
}

void CAuthClientGeneralTab::OnStandardClicked()
{
  // A standard sign-on ignores the user database at the destination.
  if (auto *combo = dynamic_cast<CComboBox *>(GetDlgItem(IDC_AUTH_DESTINATION)))
    combo->SetCurSel(1);
  Enable(this, IDC_AUTH_DESTINATION, FALSE);
}

// Only the combo box is enabled again; the row that OnStandardClicked selected stays selected
// until the user picks another.
void CAuthClientGeneralTab::OnSpecificClicked()
{
  Enable(this, IDC_AUTH_DESTINATION, TRUE);
}

// ------------------------------------------------------------ Client Auth: Limits

IMPLEMENT_DYNAMIC(CAuthClientTimeoutTab, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CAuthClientTimeoutTab, CNxPropertyPage)
  ON_BN_CLICKED(IDC_AUTH_INDEFINITE, OnIndefiniteClicked)
  ON_BN_CLICKED(IDC_AUTH_HOURS_RADIO, OnHoursClicked)
  ON_BN_CLICKED(IDC_AUTH_SESSIONS_INFINITE, OnInfiniteClicked)
  ON_BN_CLICKED(IDC_AUTH_SESSIONS_LIMITED, OnLimitedClicked)
END_MESSAGE_MAP()

CAuthClientTimeoutTab::CAuthClientTimeoutTab()
    : CNxPropertyPage(IDD_AUTH_CLIENT_LIMITS), m_policy(RW_PERM_SECURITY_WRITE, 0)
{
}

BOOL CAuthClientTimeoutTab::OnInitDialog()
{
  // The spin limits repeat the ranges that DoDataExchange sets for the typed numbers; change both
  // together, or the arrows and the edit fields will disagree.
  SetSpinRange(this, IDC_AUTH_SESSIONS_SPIN, 0, 100);
  SetSpinRange(this, IDC_AUTH_HOURS_SPIN, 0, 24);
  SetSpinRange(this, IDC_AUTH_MINUTES_SPIN, 0, 59);
  BOOL result = CNxPropertyPage::OnInitDialog();
  // The radio buttons get their values during the base call, so they can be tested only now. The
  // click handlers do not run for values loaded from the set, hence the disabling here.
  if (Checked(this, IDC_AUTH_INDEFINITE))
    EnableTimeout(FALSE);
  if (Checked(this, IDC_AUTH_SESSIONS_INFINITE))
    EnableSessions(FALSE);
  return result;
}

void CAuthClientTimeoutTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  // Each range is set just before the field it applies to: 0 to 100 sessions, 0 to 24 hours, 0 to
  // 59 minutes. It is cleared before the exchanges that have no numeric limits.
  x.SetRange(0, 100);
  x.DDX_Text(IDC_AUTH_SESSIONS, "sessions", NXX_NUMBER);
  x.SetRange(0, 24);
  x.DDX_Text(IDC_AUTH_HOURS, "clauth_to_hours", NXX_NUMBER);
  x.SetRange(0, 59);
  x.DDX_Text(IDC_AUTH_MINUTES, "clauth_to_minutes", NXX_NUMBER);
  x.ClearRange();
  x.DDX_RadioChoice(IDC_AUTH_INDEFINITE, "clauth_to_infinite", kTrueFalse, 2, nullptr, -1);
  x.DDX_RadioChoice(IDC_AUTH_SESSIONS_INFINITE, "sessions_infinite", kTrueFalse, 2, nullptr, -1);
  x.DDX_CheckBool(IDC_AUTH_REFRESHABLE, "clauth_refreshable");
  if (!dx->m_bSaveAndValidate)
    ApplyPolicy(m_policy, this);
}

// The refreshable box goes with the hours and minutes, since there is nothing to refresh when the
// timeout is indefinite.
void CAuthClientTimeoutTab::EnableTimeout(BOOL on)
{
  for (int id : {int(IDC_AUTH_HOURS), int(IDC_AUTH_MINUTES), int(IDC_AUTH_REFRESHABLE)})
    Enable(this, id, on);
}

void CAuthClientTimeoutTab::EnableSessions(BOOL on) { Enable(this, IDC_AUTH_SESSIONS, on); }
void CAuthClientTimeoutTab::OnIndefiniteClicked() { EnableTimeout(FALSE); }
void CAuthClientTimeoutTab::OnHoursClicked() { EnableTimeout(TRUE); }
void CAuthClientTimeoutTab::OnInfiniteClicked() { EnableSessions(FALSE); }
void CAuthClientTimeoutTab::OnLimitedClicked() { EnableSessions(TRUE); }

// ------------------------------------------------------------ User Auth: General

IMPLEMENT_DYNAMIC(CAuthenticateObjDlgGeneral, CNxPropertyPage)

CAuthenticateObjDlgGeneral::CAuthenticateObjDlgGeneral()
    : CNxPropertyPage(IDD_AUTH_USER_GENERAL), m_policy(RW_PERM_SECURITY_WRITE, 0)
{
}

void CAuthenticateObjDlgGeneral::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  x.DDX_ComboChoice(IDC_AUTH_SOURCE, "src_options", kRwUserDbOptions, 0, nullptr);
  x.DDX_ComboChoice(IDC_AUTH_DESTINATION, "dst_options", kRwUserDbOptions, 0, nullptr);
  // The HTTP choice lives in the `options` child while the user database choices are in the set
  // itself, so it needs an exchange object of its own. OptionsOf adds the child when it is
  // missing, on loading as well as on saving.
  CNxDataExchange options(dx, OptionsOf(set), this);
  options.DDX_RadioChoice(IDC_AUTH_HTTP_ALL, "rule_auth_http_allow", kHttpAllow, 2, nullptr, 1);
  if (!dx->m_bSaveAndValidate)
    ApplyPolicy(m_policy, this);
}

// ------------------------------------------------------------ Session Auth: General

IMPLEMENT_DYNAMIC(CAuthSessionGeneralTab, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CAuthSessionGeneralTab, CNxPropertyPage)
  ON_BN_CLICKED(IDC_AUTH_VERIFY, OnVerifyClicked)
END_MESSAGE_MAP()

CAuthSessionGeneralTab::CAuthSessionGeneralTab()
    : CNxPropertyPage(IDD_AUTH_SESSION_GENERAL), m_policy(RW_PERM_SECURITY_WRITE, 0)
{
  // Src and Dst stand for the two ends of the connection and are not objects of the store. They
  // are built here as page members, so they can be listed beside real hosts and gateways and stay
  // alive while the combo box refers to them.
  NxSet *dst = new NxSet(NxAtom("Dst"));
  SetAttrString(dst, NxAtom("color"), "red");
  m_dst.AttachSet(dst);
  NxSet *src = new NxSet(NxAtom("Src"));
  SetAttrString(src, NxAtom("color"), "green");
  m_src.AttachSet(src);
}

// The names "Src" and "Dst" are compared first, with exact letter case, so they lead to the page's
// own objects even if the store has an object of that name. An agent that is not found clears the
// selection, and a save then asks for one.
void CAuthSessionGeneralTab::SelectAgent()
{
  const char *agent = GetAttrString(set, NxAtom("snauth.agent"));
  CNxObject *object = nullptr;
  if (std::strcmp(agent, "Src") == 0) {
    object = &m_src;
  } else if (std::strcmp(agent, "Dst") == 0) {
    object = &m_dst;
  } else if (CNxObjectStore *store = GetObjectStore()) {
    object = store->GetCategory(NXCAT_NETOBJ)->Lookup(agent);
  }
  m_agents.SetCurSel(object ? m_agents.FindObject(object) : -1);
}

// Unlike SelectAgent, this leaves the current selection alone when the stored server is not found.
void CAuthSessionGeneralTab::SelectVerifier()
{
  CNxObjectStore *store = GetObjectStore();
  CNxObject *server =
      store ? store->GetCategory(NXCAT_SERVERS)->Lookup(GetAttrString(set, NxAtom("snauth.verifier_ps"))) : nullptr;
  if (server)
    m_servers.SetCurSel(m_servers.FindObject(server));
}

// Exactly one of the two combo boxes is open: the policy server when verification is on, the agent
// when it is off.
void CAuthSessionGeneralTab::EnableByVerification()
{
  bool verify = Checked(this, IDC_AUTH_VERIFY);
  m_agents.EnableWindow(!verify);
  m_servers.EnableWindow(verify);
}

void CAuthSessionGeneralTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  // The combo boxes are attached before the test for a set, because later calls use m_agents and
  // m_servers directly.
  DDX_Control(dx, IDC_AUTH_AGENT_COMBO, m_agents);
  DDX_Control(dx, IDC_AUTH_POLICY_SERVER, m_servers);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  CNxObjectStore *store = GetObjectStore();
  // An action stored without these shows their first choices (and no
  // checks); an OK that leaves them so keeps the action as it was stored.
  static const NxxUnsetDefault kUnset[] = {{"src_options", kRwUserDbOptions[0].value},
                                           {"dst_options", kRwUserDbOptions[0].value},
                                           {"netso_check", "false"},
                                           {"accept_iff_encrypted", "false"}};
  // This has to be built before the exchanges below, so that they see the defaults for the missing
  // attributes.
  NxxUnsetDefaults unset(set, kUnset, 4);
  x.DDX_ComboChoice(IDC_AUTH_SOURCE, "src_options", kRwUserDbOptions, 0, nullptr);
  x.DDX_ComboChoice(IDC_AUTH_DESTINATION, "dst_options", kRwUserDbOptions, 0, nullptr);
  x.DDX_CheckBool(IDC_AUTH_VERIFY, "netso_check");
  // Read after the "netso_check" exchange, this is the stored choice on loading and the user's
  // choice on saving.
  bool verify = Checked(this, IDC_AUTH_VERIFY);
  if (!dx->m_bSaveAndValidate) {
    x.DDX_CheckBool(IDC_AUTH_ENCRYPTED_ONLY, "accept_iff_encrypted");
    // The lists must be filled before SelectAgent or SelectVerifier runs, because both look for
    // their object among the combo box's entries.
    x.FillObjects(IDC_AUTH_AGENT_COMBO, store ? store->GetCategory(NXCAT_NETOBJ) : nullptr, nullptr, kAgentQuery, 0);
    x.AddObject(IDC_AUTH_AGENT_COMBO, &m_dst);
    x.AddObject(IDC_AUTH_AGENT_COMBO, &m_src);
    m_agents.SetItemHeightFromObjects(20);
    x.FillObjects(IDC_AUTH_POLICY_SERVER, store ? store->GetCategory(NXCAT_SERVERS) : nullptr, nullptr,
                  kPolicyServerQuery, 0);
    m_servers.SetItemHeightFromObjects(20);
    if (!verify) {
      SelectAgent();
      CheckDlgButton(IDC_AUTH_ENCRYPTED_ONLY, BST_UNCHECKED);
      Enable(this, IDC_AUTH_ENCRYPTED_ONLY, FALSE);
    } else {
      SelectVerifier();
    }
  } else if (!verify) {
    CNxObject *agent = x.GetItemObject(IDC_AUTH_AGENT_COMBO, -1);
    // The next statement dereferences agent, so this relies on RwFailWith leaving the function, as
    // a failed exchange does in MFC by throwing. The same holds for the policy server below.
    if (!agent)
      RwFailWith(dx, IDC_AUTH_AGENT_COMBO, IDS_AGENT_REQUIRED, MB_ICONWARNING);
    SetAttrString(set, NxAtom("snauth.agent"), agent->GetName());
    // The box is cleared before it is exchanged, so a tick left from an earlier verified state is
    // saved as "false" when verification is off.
    CheckDlgButton(IDC_AUTH_ENCRYPTED_ONLY, BST_UNCHECKED);
    Enable(this, IDC_AUTH_ENCRYPTED_ONLY, FALSE);
    x.DDX_CheckBool(IDC_AUTH_ENCRYPTED_ONLY, "accept_iff_encrypted");
  } else {
    CNxObject *server = x.GetItemObject(IDC_AUTH_POLICY_SERVER, -1);
    if (!server)
      RwFailWith(dx, IDC_AUTH_POLICY_SERVER, IDS_POLICY_SERVER_REQUIRED, MB_ICONWARNING);
    SetAttrString(set, NxAtom("snauth.verifier_ps"), server->GetName());
    x.DDX_CheckBool(IDC_AUTH_ENCRYPTED_ONLY, "accept_iff_encrypted");
  }
  // Restore must follow the last exchange. For an action stored without `netso_check` and left
  // unticked, the exchange has written "false" by now, and Restore takes the set back to having no
  // such attribute.
  if (dx->m_bSaveAndValidate)
    unset.Restore();
  EnableByVerification();
  if (!dx->m_bSaveAndValidate)
    ApplyPolicy(m_policy, this);
}

// The selection is taken from the set again at each click, so an agent picked but not yet saved is
// lost when verification is switched on and off. Switching it off also clears the encrypted-only
// box, which would otherwise stay ticked while disabled.
void CAuthSessionGeneralTab::OnVerifyClicked()
{
  bool verify = Checked(this, IDC_AUTH_VERIFY);
  if (verify) {
    SelectVerifier();
  } else {
    SelectAgent();
    CheckDlgButton(IDC_AUTH_ENCRYPTED_ONLY, BST_UNCHECKED);
  }
  m_agents.EnableWindow(!verify);
  m_servers.EnableWindow(verify);
  Enable(this, IDC_AUTH_ENCRYPTED_ONLY, verify);
}
