// Certificate authorities' own certificates in the test server (database
// mode), kept per CA for the server's lifetime:
//   "set-pki-ca-cert" {object (with `#name` naming the CA), ca_cert_bin (the
//     file's bytes, hex last byte first)}: the bytes read as DER, else as
//     Base64 (armoured or not), decoded with lib/nxcert and kept; the answer
//     {operation-ok "true", ca_cert (the certificate printed), key-id, dn},
//     or {operation-ok "false", error} for bytes that hold no certificate;
//   "get-pki-ca-cert" and "get-pki-ca-cert-b64" {object}: the kept
//     certificate printed, or armoured Base64 of its DER; {operation-ok
//     "false", error} when none is kept.
#pragma once

#include <map>
#include <string>

class NxSet;

namespace nxtest {

class PkiService {
public:
  // False when the subject is none of the three; else *body is the reply's
  // body (one reference).
  bool Answer(const std::string &subject, NxSet *requestBody, NxSet **body);

private:
  std::map<std::string, std::string> der_;  // by CA name
};

// The "operation-done" of "get-ufp-dictionary" {service, server} from
// ufp.nxs of the folder: one entry per host the `server` reference names,
// holding `id`, `description` and `category` entries; an unknown host ends
// with operation-ok "false". False when the subject is another or the
// folder has no ufp.nxs; else *done (one reference).
bool UfpDictionaryFromFolder(const std::string &dir, const std::string &subject, int seq, NxSet *body,
                             NxSet **done);

}  // namespace nxtest
