// Interfaces and VLANs read from a device: "snmp-fetch-ifs" and
// "snmp-fetch-vlans" {object: the device's set, whose `name` is "___" and
// the device's name} are long operations answered from the table snmp.nxs of
// the database folder: the reply, then "operation-done" with the request's
// seq at the top level, {operation-ok "true", result} where result holds the
// device's "if-N" (or "vlan-N") entries, or {operation-ok "false", error} for
// a device the table does not name or that has none of those entries. Operation rules come first.
//
// "snmp-fetch-info" {object} ends with the device's "system." keys, or for a
// device the table does not name with system.sysName.0 = its name and a
// fixed system.sysDescr.0; "snmp-set-info" {object} stores the object's
// sysName, sysLocation and sysContact as the device's system.*.0 keys (making
// the entry, and the file, when missing), so that later Gets read them.
//
//   (snmp
//     :corp-gw (
//       :if-0 (:officialname (eth0) :ipaddr (192.0.2.1) :netmask (255.255.255.0))
//       :vlan-0 (:vLanDescription (office) :vLanNumber (10) :vLanAuthGroupProtocol (none))
//     )
//   )
#pragma once

#include <string>

class NxSet;

namespace nxtest {

// False when the subject is not one of these or the folder has no snmp.nxs
// (for a set, never); else *done is the "operation-done" notification (one reference).
bool SnmpFromFolder(const std::string &dir, const std::string &subject, int seq, NxSet *body, NxSet **done);

}  // namespace nxtest
