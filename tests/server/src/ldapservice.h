// LDAP directory look-ups of the account-unit pages in the test server
// (database mode): "ldap-fetch-branches" {server, port, ssl} and
// "ldap-fetch-fingerprints" {server, port} are long operations answered
// from ldap.nxs of the folder, one entry per host the `server` reference
// names, holding the `branches` and `fingerprints` lists:
//   (ldap :dir-srv (:branches (: ("o=acme")) :fingerprints (: ("ab:cd"))))
// The "operation-done" carries {operation-ok "true", result: that list}; a
// host the table lacks (or no table) ends with operation-ok "false" and
// error "Can't connect to LDAP server".
#pragma once

#include <string>

class NxSet;

namespace nxtest {

// False when the subject is neither; else *done (one reference).
bool LdapFetchFromFolder(const std::string &dir, const std::string &subject, int seq, NxSet *body, NxSet **done);

}  // namespace nxtest
