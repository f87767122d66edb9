/*
 * Turns an LDAP account unit into a command line for an external program and launches it.
 * StartAccountManagementProgram reads the registry values, resolves the unit's server to an
 * address and hands unit and address to BuildAccountManagementArgs, which returns either a message
 * to show or the options and the password. The password is kept apart from the options, goes to
 * NxLaunchWithPassword on its own and is wiped after the call. A failure at any of these steps
 * ends in a message box.
 */
#include "common/nxedaccount.h"

#include <strings.h>

#include "common/ausecret.h"
#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxrun.h"
#include "common/nxsrvrobj.h"
#include "common/registry.h"
#include "nxcrypto/nxwipe.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxu/cmdline.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/process.h"
#include "platform/core/strtable.h"

namespace {

const NxStringResource kStrings[] = {
    {IDS_AU_NO_ACCOUNT_REGISTRY,
     "Can't find account-management configuration in registry.\nPlease re-install account-management software."},
    {IDS_AU_INCOMPLETE_UNIT, "Can't connect to LDAP server. Missing information in the account unit's definition."},
    {IDS_AU_NO_BRANCHES, "No branches defined for account unit.\nYou won't be able to manage users on this account "
                         "unit until you define branches for it."},
};

// A missing set or attribute still gives a valid C string, so callers can compare or dereference
// the result without a null test.
const char *Text(NxSet *set, const char *key)
{
  const char *text = set ? GetAttrString(set, key) : nullptr;
  return text ? text : "";
}

// A value read from the registry, copied at once (the reader's buffer is shared).
bool RegistryValue(const char *name, std::string &out)
{
  const char *value = RegGetAccountManagementValue(name);
  if (!value)
    return false;
  out = value;
  return true;
}

}  // namespace

const char *AccountManagementStrengthCode(const char *strength)
{
  if (!strength)
    return nullptr;
  if (!strcmp(strength, "auth"))
    return "1";
  if (!strcmp(strength, "export"))
    return "2";
  if (!strcmp(strength, "strong"))
    return "4";
  // BuildAccountManagementArgs tests for null, so an absent or misspelt strength makes the unit
  // incomplete instead of sending a wrong code.
  return nullptr;
}

NxAccountManagementStart BuildAccountManagementArgs(NxSet *unit, const char *serverAddress, int passwordScrambled)
{
  NxAccountManagementStart out;
  // Wipes the password before the assignment replaces it, then drops the options gathered so far,
  // so a failed result carries only its message.
  auto fail = [&out](UINT message) {
    nxwipe(out.password.data(), out.password.size());
    out = NxAccountManagementStart();
    out.message = message;
    return out;
  };
  if (!unit || !serverAddress || !*serverAddress)
    return fail(IDS_AU_INCOMPLETE_UNIT);
  std::vector<std::string> &a = out.args;
  a = {"-h", serverAddress};
  if (!strcmp(Text(unit, "ldap_use_ssl"), "true")) {
    const char *port = Text(unit, "ldap_ssl_port");
    const char *min = AccountManagementStrengthCode(Text(unit, "ldap_ssl_strength_min"));
    const char *max = AccountManagementStrengthCode(Text(unit, "ldap_ssl_strength_max"));
    if (!*port || !min || !max)
      return fail(IDS_AU_INCOMPLETE_UNIT);
    // With port 636, minimum "export" and maximum "strong" this adds -s -p 636 -m 2 -x 4.
    a.insert(a.end(), {"-s", "-p", port, "-m", min, "-x", max});
    const char *fingerprints = Text(unit, "ldap_ssl_fingerprints");
    if (*fingerprints)
      a.insert(a.end(), {"-f", fingerprints});
  } else {
    const char *port = Text(unit, "port");
    if (!*port)
      return fail(IDS_AU_INCOMPLETE_UNIT);
    a.insert(a.end(), {"-p", port});
  }
  const char *loginDn = Text(unit, "login_dn");
  if (*loginDn) {
    out.password = passwordScrambled ? ReadAuSecret(unit, "login_password") : std::string(Text(unit, "login_password"));
    // The stored form reads up to its end; the plain text ends at its first zero.
    out.password.resize(strnlen(out.password.c_str(), out.password.size()));
    // Tested after the cut, so a stored form that begins with a zero byte counts as no password.
    if (out.password.empty())
      return fail(IDS_AU_INCOMPLETE_UNIT);
    a.insert(a.end(), {"-D", loginDn, "-w", "-"});
  } else {
    a.insert(a.end(), {"-D", "", "-w", ""});
  }
  // Checked last, so a unit that lacks both its port and its branches is reported as incomplete.
  NxSet *branches = unit->Find(NxAtom("branches"));
  if (!branches || branches->Count() == 0)
    return fail(IDS_AU_NO_BRANCHES);
  for (int i = 0; i < branches->Count(); ++i)
    a.insert(a.end(), {"-b", branches->ValueAt(i)->Name().Text()});
  return out;
}

void NxAddAccountManagementResources()
{
  // One id stands for the whole table, because its strings are added together.
  if (!NxFindString(IDS_AU_NO_BRANCHES))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
}

void CNxLdapAuObj::StartAccountManagementProgram(NxSet *unit, int passwordScrambled)
{
  NxAddAccountManagementResources();
  if (!unit)
    unit = GetSet();
  std::string appPath, javaProg, javaArgs;
  if (!RegistryValue("AppPath", appPath) || !RegistryValue("JavaProg", javaProg) ||
      !RegistryValue("JavaArgs", javaArgs)) {
    AfxMessageBox(IDS_AU_NO_ACCOUNT_REGISTRY, MB_OK);
    return;
  }
  CNxObjectStore *store = GetObjectStore();
  // A missing store, unit or server leaves the address null, which BuildAccountManagementArgs
  // answers with the incomplete-unit message.
  CNxObject *server = store && unit ? FindRefObject(store->GetCategory(NXCAT_NETOBJ), unit, "server") : nullptr;
  const char *address = server ? GetAttrString(server->GetSet(), "ipaddr") : nullptr;
  NxAccountManagementStart start = BuildAccountManagementArgs(unit, address, passwordScrambled);
  if (start.message) {
    AfxMessageBox(start.message, MB_OK);
    return;
  }
  NxLaunchRequest request;
  request.program = javaProg;
  request.searchPath = true;
  request.workingDir = appPath;
  // The first element is the program's own name, as argv expects; the real arguments start after
  // it.
  request.args.push_back(javaProg);
  for (std::string &word : nx_split_command_line(javaArgs))
    request.args.push_back(std::move(word));
  request.args.insert(request.args.end(), start.args.begin(), start.args.end());
  // Null stands for a unit without a password. The pointer refers into start.password, so the wipe
  // has to wait until the call returns.
  int started = NxLaunchWithPassword(request, start.password.empty() ? nullptr : start.password.c_str());
  nxwipe(start.password.data(), start.password.size());
  if (!started)
    AfxMessageBox(("The account-management program " + javaProg + " could not be started.").c_str(),
                  MB_OK | MB_ICONWARNING);
}
