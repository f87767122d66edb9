/*
 * Describes the fields of the property pages as tables, one row for a control or a group of
 * buttons, and moves their values between dialog and set. RwExchangeBindings walks a table in
 * order, and RwExchangeBinding picks the exchange call from the row's kind, in the direction the
 * CDataExchange gives. The row arrays are private to this code and reach the pages through the kRw
 * tables. A plain new field therefore needs only a row, while choices kept in the setup set are
 * looked up again at each exchange.
 */
#include "props/propbindings.h"

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/qt/dialog.h"
#include "platform/qt/spinctrl.h"
#include "props/res/rwpropsres.h"

// Takes an array, not a pointer: the count comes from sizeof, so it follows the rows as they are
// added or removed.
#define NX_TABLE(rows) {rows, int(sizeof rows / sizeof rows[0])}

// The null entry ends the list. RwExchangeBinding passes no count with it, so the terminator must
// stay last.
const NxxValueChoice kRwRulePositions[] = {{"first", IDS_POSITION_FIRST},
                                           {"last", IDS_POSITION_LAST},
                                           {"before last", IDS_POSITION_BEFORE_LAST},
                                           {nullptr, 0}};

namespace {

const NxxValueChoice kDirections[] = {{"inbound", IDS_DIRECTION_INBOUND},
                                      {"outbound", IDS_DIRECTION_OUTBOUND},
                                      {"eitherbound", IDS_DIRECTION_EITHER},
                                      {nullptr, 0}};
// The control connections' rule always goes first.
const NxxValueChoice kFirstOnly[] = {{"first", IDS_POSITION_FIRST}, {nullptr, 0}};

// These texts pair by position with the button arrays below: text i belongs to button i, and the
// count in the row must fit both. Reordering one array alone would store the wrong choice.
const char *const kIpOptionsTracks[] = {"", "IP Options", "IP Options Alert"};
const char *const kAuthTracks[] = {"", "Auth", "AuthAlert"};
// The position is not the stored value here: the second button, IDC_SYN_GATEWAY, stores "2".
const char *const kSynMethods[] = {"0", "2", "3"};
const char *const kReauthentication[] = {"none", "post", "all"};
const char *const kPoolAllocation[] = {"none", "IP Allocation Log"};
const char *const kPoolExhaustion[] = {"none", "IP Exhaustion Log", "IP Exhaustion Alert"};
const char *const kExpiry[] = {"false", "true"};
const int kIpOptionsButtons[] = {IDC_LOG_IPOPTS_NONE, IDC_LOG_IPOPTS_LOG, IDC_LOG_IPOPTS_ALERT};
const int kAuthTrackButtons[] = {IDC_AUTH_TRACK_NONE, IDC_AUTH_TRACK_LOG, IDC_AUTH_TRACK_ALERT};
const int kSynButtons[] = {IDC_SYN_NONE, IDC_SYN_GATEWAY, IDC_SYN_PASSIVE};
const int kReauthButtons[] = {IDC_HTTP_REAUTH_STANDARD, IDC_HTTP_REAUTH_POST, IDC_HTTP_REAUTH_EVERY};
const int kPoolAllocationButtons[] = {IDC_POOL_ALLOC_NONE, IDC_POOL_ALLOC_LOG};
const int kPoolExhaustionButtons[] = {IDC_POOL_EXHAUST_NONE, IDC_POOL_EXHAUST_LOG, IDC_POOL_EXHAUST_ALERT};
const int kExpiryButtons[] = {IDC_DT_NO_EXPIRY, IDC_DT_EXPIRES};

// An unchecked default is given in two forms, "0" as shown and "false" as stored.
// RwExchangeBinding reads neither of them; it works from absentChecked.
constexpr RwPropBinding Check(const char *key, int control)
{
  return {.key = key, .control = control, .kind = RWP_CHECK, .absentShows = "0", .absentSaves = "false"};
}
// The counterpart for boxes that count as checked while the key is absent. absentChecked,
// absentShows and absentSaves must agree, so change them together.
constexpr RwPropBinding CheckedCheck(const char *key, int control)
{
  return {.key = key, .control = control, .kind = RWP_CHECK, .absentChecked = 1, .absentShows = "1",
          .absentSaves = "true"};
}
// Carries no choice list, because RwExchangeBinding supplies kRwRulePositions for this kind.
constexpr RwPropBinding Position(const char *key, int control)
{
  return {.key = key, .control = control, .kind = RWP_POSITION, .absentShows = "First", .absentSaves = "first"};
}
constexpr RwPropBinding Text(const char *key, int control)
{
  return {.key = key, .control = control, .kind = RWP_TEXT, .absentShows = "", .absentSaves = ""};
}
// The range of the field and that of its up-down control are given apart, so they may differ. A
// spin of 0 means there is none, and a low above high means the field has no range.
constexpr RwPropBinding Number(const char *key, int control, int low, int high, int spin = 0, int spinLow = 0,
                               int spinHigh = 0)
{
  return {.key = key, .control = control, .kind = RWP_NUMBER, .low = low, .high = high, .spin = spin,
          .spinLow = spinLow, .spinHigh = spinHigh, .absentShows = "", .absentSaves = ""};
}

// Most rules here take two rows: the switch, and under the same key with "_p" the rule's position.
const RwPropBinding kSecurityPolicy[] = {
    Number("tcptimeout", IDC_SEC_TCP_TIMEOUT, 60, 86400, IDC_SEC_TCP_SPIN, 60, 86400),
    Number("udptimeout", IDC_SEC_UDP_TIMEOUT, 40, 3600, IDC_SEC_UDP_SPIN, 40, 3600),
    {.key = "gatewaydir", .control = IDC_SEC_DIRECTION, .kind = RWP_CHOICE, .choices = kDirections,
     .absentShows = "Inbound", .absentSaves = "inbound"},
    Check("nx1enable", IDC_SEC_NX1ENABLE),
    {.key = "nx1enable_p", .control = IDC_SEC_NX1ENABLE_P, .kind = RWP_CHOICE, .choices = kFirstOnly,
     .absentShows = "First", .absentSaves = "first"},
    Check("udpreply", IDC_SEC_UDPREPLY),
    Check("outgoing", IDC_SEC_OUTGOING),
    Position("outgoing_p", IDC_SEC_OUTGOING_P),
    Check("acceptdecrypt", IDC_SEC_ACCEPTDECRYPT),
    Check("rip", IDC_SEC_RIP),
    Position("rip_p", IDC_SEC_RIP_P),
    Check("domain_udp", IDC_SEC_DOMAIN_UDP),
    Position("domain_udp_p", IDC_SEC_DOMAIN_UDP_P),
    Check("domain_tcp", IDC_SEC_DOMAIN_TCP),
    Position("domain_tcp_p", IDC_SEC_DOMAIN_TCP_P),
    Check("icmpenable", IDC_SEC_ICMP),
    Position("icmpenable_p", IDC_SEC_ICMP_P),
    Check("log_implied_rules", IDC_SEC_LOG_IMPLIED),
    Check("enforce_install_on_all_selected_objects", IDC_SEC_INSTALL_ALL),
};

const RwPropBinding kServices[] = {
    Check("rpcenable", IDC_SRV_RPC),
    Check("ftpdata", IDC_SRV_FTPDATA),
    Check("ftppasv", IDC_SRV_FTPPASV),
    Check("rshstderr", IDC_SRV_RSHSTDERR),
};

// Works on a copy of the row, so it can wrap any of the builders above. RwExchangeBinding does not
// look at this mark.
RwPropBinding EncryptionOnly(RwPropBinding row)
{
  row.onlyWithEncryption = 1;
  return row;
}

// The last row is a track choice: control is the first of its buttons, and menu names the setup
// list that decides which of the three can be stored.
const RwPropBinding kLogging[] = {
    Number("loggrace", IDC_LOG_GRACE, 0, 90, IDC_LOG_GRACE_SPIN, 0, 90),
    Text("alertcmd", IDC_LOG_ALERTCMD),
    Text("mailcmd", IDC_LOG_MAILCMD),
    Text("snmptrapcmd", IDC_LOG_SNMPCMD),
    Text("useralertcmd", IDC_LOG_USERCMD),
    Text("spoofalertcmd", IDC_LOG_SPOOFCMD),
    Text("userauthalertcmd", IDC_LOG_USERAUTHCMD),
    Check("log_established_tcp", IDC_LOG_ESTABLISHED),
    // The spin stops at 100; a longer timeout may still be typed.
    Number("pagetimeout", IDC_LOG_PAGETIMEOUT, 0, 3600, IDC_LOG_PAGETIMEOUT_SPIN, 0, 100),
    EncryptionOnly(Check("isakmp_logging", IDC_LOG_IKE)),
    EncryptionOnly(Check("encryption_kernel_logging", IDC_LOG_KERNEL)),
    {.key = "ipoptslog", .control = IDC_LOG_IPOPTS_NONE, .kind = RWP_TRACK, .values = kIpOptionsTracks,
     .buttons = kIpOptionsButtons, .count = 3, .menu = "ipoptsmenu", .absentShows = "-1"},
};

const RwPropBinding kAuthFiles[] = {
    Number("au_timeout", IDC_AUTH_TIMEOUT, 1, 800, IDC_AUTH_TIMEOUT_SPIN, 1, 800),
    Check("ca_wait_mode", IDC_AUTH_WAIT_MODE),
    {.key = "default_track", .control = IDC_AUTH_TRACK_NONE, .kind = RWP_TRACK, .values = kAuthTracks, .buttons = kAuthTrackButtons, .count = 3,
     .menu = "AU_alertmenu", .absentShows = "-1"},
};

// "nxsynatk_warning" gives its own texts and so stores "1" or "0"; the boxes built by Check leave
// those members at their defaults.
const RwPropBinding kOpenshield[] = {
    Number("nxsynatk_timeout", IDC_SYN_TIMEOUT, 1, 60, IDC_SYN_TIMEOUT_SPIN, 1, 60),
    Number("nxsynatk_max", IDC_SYN_MAX, 500, 10035, IDC_SYN_MAX_SPIN, 500, 10035),
    {.key = "nxsynatk_warning", .control = IDC_SYN_WARNING, .kind = RWP_CHECK, .trueText = "1", .falseText = "0",
     .absentShows = "0", .absentSaves = "0"},
    {.key = "nxsynatk_method", .control = IDC_SYN_NONE, .kind = RWP_RADIO, .values = kSynMethods, .buttons = kSynButtons, .count = 3,
     .defaultIndex = 0, .absentShows = "0", .absentSaves = "0"},
};

// The port sets integerFirst, so a save parses and limits it as an integer before the usual number
// exchange runs.
const RwPropBinding kLoadsteer[] = {
    Number("lbalanced_load_period_wakeup_sec", IDC_LB_PERIOD, 1, 3600, IDC_LB_PERIOD_SPIN, 1, 3600),
    {.key = "load_service_port", .control = IDC_LB_PORT, .kind = RWP_NUMBER, .low = 0, .high = 65535,
     .integerFirst = 1, .absentShows = "", .absentSaves = ""},
};

const RwPropBinding kRouters[] = {
    Check("established_router", IDC_RT_ESTABLISHED), Position("established_router_p", IDC_RT_ESTABLISHED_P),
    Check("rip_router", IDC_RT_RIP),                 Position("rip_router_p", IDC_RT_RIP_P),
    Check("domain_udp_router", IDC_RT_DOMAIN_UDP),   Position("domain_udp_router_p", IDC_RT_DOMAIN_UDP_P),
    Check("domain_tcp_router", IDC_RT_DOMAIN_TCP),   Position("domain_tcp_router_p", IDC_RT_DOMAIN_TCP_P),
    Check("icmpenable_router", IDC_RT_ICMP),         Position("icmpenable_router_p", IDC_RT_ICMP_P),
};

// Holds only the page's plain fields. The list of HTTP servers has no row; CPropAuthentication
// fills and changes it itself.
const RwPropBinding kSecServers[] = {
    Number("http_next_proxy_port", IDC_SS_PROXY_PORT, 1, 65535),
    Text("http_next_proxy_host", IDC_SS_PROXY_HOST),
    Text("telnet_msg", IDC_SS_TELNET_MSG),
    Text("ftp_msg", IDC_SS_FTP_MSG),
    Text("clnt_auth_msg", IDC_SS_CLIENT_MSG),
    Text("rlogin_msg", IDC_SS_RLOGIN_MSG),
    Text("smtp_msg", IDC_SS_SMTP_MSG),
};

// Exchanged against the set of one server, not the properties; the keys are those NewServer fills
// in. Host and port must not be left empty, and CHttpServerDlg picks out the IDC_HTTP_NULL row by
// its control.
const RwPropBinding kHttpServer[] = {
    {.key = "host", .control = IDC_HTTP_HOST, .kind = RWP_TEXT, .flags = NXX_REQUIRED, .label = IDC_HTTP_HOST_LABEL},
    {.key = "port", .control = IDC_HTTP_PORT, .kind = RWP_NUMBER, .low = 1, .high = 65535, .flags = NXX_REQUIRED,
     .label = IDC_HTTP_PORT_LABEL},
    Check("ers", IDC_HTTP_NULL),
    {.key = "reauth_requests", .control = IDC_HTTP_REAUTH_STANDARD, .kind = RWP_RADIO, .values = kReauthentication,
     .buttons = kReauthButtons, .count = 3, .defaultIndex = 0, .absentShows = "0", .absentSaves = "none"},
};

// Wrapping a number with "20" makes all three defaults "20". A check always shows "0" here, so the
// wrapper fits only boxes whose default is off, as with "false".
RwPropBinding Defaulted(RwPropBinding row, const char *value)
{
  row.fillDefault = value;
  row.absentShows = row.kind == RWP_CHECK ? "0" : value;
  row.absentSaves = value;
  return row;
}
// A null absentSaves marks a key that has no value to store in place of a missing one.
RwPropBinding StaysAbsent(RwPropBinding row)
{
  row.absentSaves = nullptr;
  return row;
}

// LDAP used or not, the page fills in its defaults; a save while LDAP is not
// used keeps the other keys as they were.
const RwPropBinding kLdap[] = {
    Defaulted(Check("nxldap_UseLDAP", IDC_LDAP_USE), "false"),
    Defaulted(Number("nxldap_RequestTimeout", IDC_LDAP_REQUEST_TIMEOUT, 0, -1), "20"),
    Defaulted(Number("nxldap_CacheTimeout", IDC_LDAP_CACHE_TIMEOUT, 0, -1), "300"),
    Defaulted(Number("nxldap_CacheSize", IDC_LDAP_CACHE_SIZE, 0, -1), "1000"),
    StaysAbsent(Check("nxldap_is_PasswordExpiration", IDC_LDAP_IS_EXPIRATION)),
    Defaulted(Number("nxldap_PasswordExpiration", IDC_LDAP_EXPIRATION, 0, -1), "50"),
    Defaulted(Number("nxldap_SizeLimit", IDC_LDAP_SIZE_LIMIT, 0, -1), "10000"),
    StaysAbsent(Check("nxldap_DisplayDN", IDC_LDAP_DISPLAY_DN)),
};

const RwPropBinding kHighAvailability[] = {
    Check("enable_sep_configuration", IDC_HA_CLUSTERS),
    Check("enable_mep_configuration", IDC_HA_BACKUP),
    Check("enforce_install_on_all_cluster_objects", IDC_HA_INSTALL_ALL),
};

// The default index points into the value array: 0 is "none" for the allocation, and 1 is "IP
// Exhaustion Log" for the exhaustion. It must match absentShows and absentSaves in the same row.
const RwPropBinding kIpPoolNat[] = {
    Check("enable_ip_pool", IDC_POOL_ENABLE),
    {.key = "log_ip_pool_allocation", .control = IDC_POOL_ALLOC_NONE, .kind = RWP_RADIO, .values = kPoolAllocation,
     .buttons = kPoolAllocationButtons, .count = 2, .defaultIndex = 0, .absentShows = "0", .absentSaves = "none"},
    {.key = "ip_pool_log", .control = IDC_POOL_EXHAUST_NONE, .kind = RWP_RADIO, .values = kPoolExhaustion, .buttons = kPoolExhaustionButtons, .count = 3,
     .defaultIndex = 1, .absentShows = "1", .absentSaves = "IP Exhaustion Log"},
};

// The policy row has a menu and no choices, so its entries come from the setup list
// "desktop_policies". The default of 15 for the password expiry is also the lowest value its range
// accepts.
const RwPropBinding kDesktopSecurity[] = {
    {.key = "desktop_security_policy", .control = IDC_DT_POLICY, .kind = RWP_CHOICE, .menu = "desktop_policies",
     .absentShows = nullptr, .absentSaves = nullptr},
    CheckedCheck("desktop_security_policy_installed", IDC_DT_INSTALLED),
    CheckedCheck("desktop_security_protect_all_ifc", IDC_DT_ALL_IFC),
    CheckedCheck("desktop_security_non_ip_protocols", IDC_DT_NON_IP),
    CheckedCheck("desktop_security_send_log", IDC_DT_SEND_LOG),
    CheckedCheck("desktop_security_send_warning", IDC_DT_SEND_WARNING),
    Check("allow_clear_gettopo", IDC_DT_GETTOPO),
    Check("desktop_cache_nxz_passwords", IDC_DT_CACHE_PASSWORDS),
    {.key = "desktop_to_expire_passwords", .control = IDC_DT_NO_EXPIRY, .kind = RWP_RADIO, .values = kExpiry,
     .buttons = kExpiryButtons, .count = 2, .defaultIndex = 0, .absentShows = "0", .absentSaves = "false"},
    Defaulted(Number("desktop_password_expiry", IDC_DT_EXPIRY, 15, 10080), "15"),
};

// An up-down control's range: the toolkit's call carries 16-bit bounds, so a
// range past them goes in the 32-bit form.
void SetSpin(CNxDataExchange &x, int spin, int low, int high)
{
  // The range 40 to 3600 takes the short form. The TCP timeout's 86400 exceeds 32767 and would not
  // survive in 16 bits, so it takes the message below.
  if (low >= -32768 && high <= 32767) {
    x.SetSpinRange(spin, low, high);
    return;
  }
  // UDM_SETRANGE32 takes the low bound in wParam and the high one in lParam.
  if (CWnd *c = x.dialog ? x.dialog->GetDlgItem(spin) : nullptr)
    c->SendMessage(UDM_SETRANGE32, WPARAM(low), LPARAM(high));
}

// Radio buttons of a track choice that the setup list cannot store are
// greyed: choosing one would save nothing.
void DisableUnstorableTracks(CNxDataExchange &x, const RwPropBinding &row, NxSet *menu)
{
  // A missing first button means the group is not on this dialog, and nothing is greyed.
  CWnd *first = x.dialog ? x.dialog->GetDlgItem(row.control) : nullptr;
  if (!first)
    return;
  // Each button's text is searched for from the start of the list. If "Auth" is there and
  // "AuthAlert" is not, only IDC_AUTH_TRACK_ALERT is greyed among those two.
  for (int i = 0; i < row.count; ++i) {
    bool found = false;
    NxSetIter it(menu, NxAtom(""));
    // A null menu ends the loop before Next is called, so nothing is found and the whole group is
    // greyed.
    while (NxSet *entry = menu ? it.Next() : nullptr)
      if (!std::strcmp(entry->Name().Text(), row.values[i])) {
        found = true;
        break;
      }
    if (!found)
      if (CWnd *button = x.dialog->GetDlgItem(row.buttons[i]))
        button->EnableWindow(FALSE);
  }
}

}  // namespace

// The tables come after the arrays, whose full size must be known to count the rows. They point to
// the arrays and copy nothing, so a row's address stays valid while the program runs.
const RwPropTable kRwSecurityPolicyBindings = NX_TABLE(kSecurityPolicy);
const RwPropTable kRwServicesBindings = NX_TABLE(kServices);
const RwPropTable kRwLoggingBindings = NX_TABLE(kLogging);
const RwPropTable kRwAuthFilesBindings = NX_TABLE(kAuthFiles);
const RwPropTable kRwOpenshieldBindings = NX_TABLE(kOpenshield);
const RwPropTable kRwLoadsteerBindings = NX_TABLE(kLoadsteer);
const RwPropTable kRwRoutersBindings = NX_TABLE(kRouters);
const RwPropTable kRwSecServersBindings = NX_TABLE(kSecServers);
const RwPropTable kRwHttpServerBindings = NX_TABLE(kHttpServer);
const RwPropTable kRwLdapBindings = NX_TABLE(kLdap);
const RwPropTable kRwHighAvailabilityBindings = NX_TABLE(kHighAvailability);
const RwPropTable kRwIpPoolNatBindings = NX_TABLE(kIpPoolNat);
const RwPropTable kRwDesktopSecurityBindings = NX_TABLE(kDesktopSecurity);

// Null when the store, its setup set, the menu name or the list itself is absent; callers must
// test for it. The list still belongs to the setup set, so it is not released after use.
NxSet *RwTrackMenu(const char *menu)
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *setup = store ? store->GetSetupSet() : nullptr;
  return setup && menu ? setup->Find(NxAtom(menu)) : nullptr;
}

// Handles one row in either direction. The row supplies everything specific to the field, and x
// supplies the dialog, the set and the direction.
void RwExchangeBinding(CNxDataExchange &x, const RwPropBinding &row)
{
  const bool saving = x.dx->m_bSaveAndValidate;
  // Loading writes into the set itself when the attribute is missing or empty. With no
  // "nxldap_CacheTimeout" the set gets "300", and the exchange below then shows it like any stored
  // value.
  if (!saving && row.fillDefault && !*GetAttrString(x.set, NxAtom(row.key)))
    SetAttrString(x.set, NxAtom(row.key), row.fillDefault);
  switch (row.kind) {
  case RWP_NUMBER: {
    // The LDAP numbers use 0 and -1, which makes this false and leaves them without a range.
    const bool ranged = row.low <= row.high;
    // The bounds of the up-down control are needed only when the dialog is filled; a save does not
    // touch them.
    if (!saving && row.spin)
      SetSpin(x, row.spin, row.spinLow, row.spinHigh);
    // The integer exchange rejects text that is not a number, and the limit check then rejects
    // anything above row.high. The value itself is dropped, as the exchange below does the
    // storing.
    if (saving && row.integerFirst) {
      int value = 0;
      ::DDX_Text(x.dx, row.control, value);
      DDV_MinMaxInt(x.dx, value, 0, row.high);
    }
    // The field's own check keeps the range, so that a refusal names the
    // field and the range it takes.
    if (ranged)
      x.SetRange(row.low, row.high);
    x.DDX_Text(row.control, row.key, NXX_NUMBER | row.flags, row.label);
    // x serves the whole table, so a range left set would also apply to the next number field,
    // even one that has none.
    x.ClearRange();
    break;
  }
  case RWP_TEXT:
    x.DDX_Text(row.control, row.key, row.flags, row.label);
    break;
  case RWP_CHECK:
    x.DDX_CheckBool(row.control, row.key, row.trueText, row.falseText, row.absentChecked);
    break;
  case RWP_POSITION:
    x.DDX_ComboChoice(row.control, row.key, kRwRulePositions, 0, nullptr);
    break;
  case RWP_CHOICE:
    // A fixed list in the row wins; otherwise the choices come from the setup list named by menu.
    if (row.choices) {
      x.DDX_ComboChoice(row.control, row.key, row.choices, 0, nullptr);
    } else {
      // No list at all leaves the box empty, and an empty box stores nothing.
      NxSet *values = RwTrackMenu(row.menu);
      if (values)
        x.DDX_ComboChoice(row.control, row.key, nullptr, 0, values);
      else
        x.dx->PrepareCtrl(row.control);
    }
    break;
  case RWP_RADIO:
    // Passes the row's default index and no list, so these values do not depend on the setup set,
    // unlike a track choice.
    x.DDX_RadioChoice(row.control, row.key, row.values, row.count, nullptr, row.defaultIndex);
    break;
  case RWP_TRACK: {
    NxSet *menu = RwTrackMenu(row.menu);
    // Without the list there is nothing a choice could store.
    NxSet *none = menu ? nullptr : nxset_addref(new NxSet(NxAtom("")));
    x.DDX_RadioChoice(row.control, row.key, row.values, row.count, menu ? menu : none, -1);
    // With a menu present, none is null here, so this relies on nxset_release accepting null.
    nxset_release(none);
    if (!saving)
      DisableUnstorableTracks(x, row, menu);
    break;
  }
  }
}

// Rows run in table order. On a save a failing row leaves by an exception, so the first bad field
// is the one reported and the rows after it are not reached.
void RwExchangeBindings(CNxDataExchange &x, const RwPropTable &table)
{
  for (int i = 0; i < table.count; ++i)
    RwExchangeBinding(x, table.rows[i]);
}

// Compares keys exactly, returns the first row that matches and null when there is none. The key
// must not be null.
const RwPropBinding *RwFindBinding(const RwPropTable &table, const char *key)
{
  for (int i = 0; i < table.count; ++i)
    if (!std::strcmp(table.rows[i].key, key))
      return &table.rows[i];
  return nullptr;
}
