// Starting the external account-management program on an LDAP account unit.
// The program is started directly from an argument vector (no shell): the
// registry's `JavaProg`, the words of `JavaArgs`, then one element per option
// and one per value. The unit's login password never appears in the
// arguments or the environment: "-w" is followed by "-" and the password
// travels through a pipe the program inherits (NX_PASSWORD_FD, common/nxrun.h).
#pragma once

#include <string>
#include <vector>

#include "platform/core/basetypes.h"

class NxSet;

// Messages of the start.
enum : UINT {
  IDS_AU_NO_ACCOUNT_REGISTRY = 61717,  // registry values missing
  IDS_AU_INCOMPLETE_UNIT = 61696,      // no server address, port, strength or password
  IDS_AU_NO_BRANCHES = 61697,          // no branches to manage
};

struct NxAccountManagementStart {
  UINT message = 0;               // 0: start; else the message to show instead
  std::vector<std::string> args;  // the options and values, in order
  std::string password;           // for the inherited pipe (empty: none)
};

// The options for the unit whose server has address: "-h", "-s"/"-p"/"-m"/
// "-x"/"-f" with SSL or "-p" without, "-D" and "-w" (each with an empty value
// when the unit has no login DN), "-b" per branch. passwordScrambled: read
// `login_password` in its stored form, else as plain text. Pure: reads only
// the set.
NxAccountManagementStart BuildAccountManagementArgs(NxSet *unit, const char *serverAddress, int passwordScrambled);

// The SSL strength code of the program: "auth" 1, "export" 2, "strong" 4;
// null for any other value.
const char *AccountManagementStrengthCode(const char *strength);

// Adds the start's messages to the string table unless it has them.
void NxAddAccountManagementResources();
