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
  PkiService();
  ~PkiService();
  PkiService(const PkiService &) = delete;
  PkiService &operator=(const PkiService &) = delete;

  // False when the subject is none of the three; else *body is the reply's
  // body (one reference).
  bool Answer(const std::string &subject, NxSet *requestBody, NxSet **body);

  // A host's certificates, by the host the element's `#name` names and the
  // element's `certname`:
  //   "dorazor-pki-gen-key" {object (`gen_mode`), ref, auth}: a long
  //     operation that issues the host a certificate from the test CA (made
  //     with OpenSSL when the service starts; subject "CN=" + host) and ends
  //     with {dn, host_cert (PEM), key-id}, and {ca_cert_changed "true",
  //     new-ca-dn, new-ca-key-id} after the control line `pki cachange=1`;
  //     modes "init" and "recover" need `ref` and `auth` (those of `pki
  //     ref=N auth=TEXT`, else any), "refresh" a key id it made;
  //   "gen-pki-cert-req" {object}: a long operation ending with
  //     {host_certreq (PEM), key-id};
  //   "set-pki-host-cert" {object, host_cert_bin}: the bytes decoded as
  //     DER or Base64 with lib/nxcert and kept: {operation-ok, host_cert
  //     (printed), dn}, or operation-ok "false" with `error`;
  //   "get-pki-host-cert" {object}: the kept certificate printed, with the
  //     CA's as `chain_ca_cert` (after `pki emptychain=1` an empty one first).
  // False when the subject is none of them; else *body is the reply's body
  // and *done the "operation-done" to push (each one reference, or null).
  bool AnswerHost(const std::string &subject, int seq, NxSet *requestBody, NxSet **body, NxSet **done);
  // `pki KEY=VALUE ...`: ref, auth, cachange (0/1), emptychain (0/1). False with a reason.
  bool Control(const std::string &line, std::string &error);

private:
  struct Ca;
  std::map<std::string, std::string> der_;      // by CA name
  std::map<std::string, std::string> hostDer_;  // by host and nickname
  std::map<std::string, bool> keyIds_;
  Ca *ca_ = nullptr;
  long ref_ = 0;
  std::string auth_;
  bool caChange_ = false, emptyChain_ = false;
  int next_ = 1;
};

// The "operation-done" of "get-ufp-dictionary" {service, server} from
// ufp.nxs of the folder: one entry per host the `server` reference names,
// holding `id`, `description` and `category` entries; an unknown host ends
// with operation-ok "false". False when the subject is another or the
// folder has no ufp.nxs; else *done (one reference).
bool UfpDictionaryFromFolder(const std::string &dir, const std::string &subject, int seq, NxSet *body,
                             NxSet **done);

}  // namespace nxtest
