/*
 * Plays the certificate authority side of the test server: it takes in, issues and shows
 * certificates for CAs and hosts. Answer handles CA certificates, kept in der_ by CA name;
 * AnswerHost handles host certificates, kept in hostDer_ by host and nickname, and signs new ones
 * with a test CA that it makes on first use. Both maps hold DER bytes, from which the printed text
 * is made anew for a reply. Control sets the knobs that AnswerHost reads. UfpDictionaryFromFolder
 * stands apart and answers from a file without touching this state.
 */
#include "tests/server/src/pkiservice.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "nxcert/base64.h"
#include "nxcert/bstream.h"
#include "nxcert/x509cert.h"
#include "nxcrypto/nxsha1.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "tests/server/src/folderanswer.h"

namespace nxtest {

namespace {

void addLeaf(NxSet *set, const char *key, const std::string &value) {
  set->Add(NxAtom(key), new NxSet(NxAtom(value.c_str())));
}

// The first key that matches wins. A null set or key gives null, so callers can pass on a failed
// lookup.
NxSet *findIgnoringCase(NxSet *set, const char *key) {
  for (int i = 0; set && key && i < set->Count(); ++i)
    if (!strcasecmp(set->KeyAt(i).Text(), key)) return set->ValueAt(i);
  return nullptr;
}

// The CA's name: the object's `#name` reference, less its "#_".
std::string caName(NxSet *body) {
  // A missing step in the chain yields an empty name, which callers check for. "#_ca1" becomes
  // "ca1"; a name without the prefix is returned whole.
  NxSet *object = body ? body->Find(NxAtom("object")) : nullptr;
  NxSet *ref = object ? object->Find(NxAtom("#name")) : nullptr;
  NxSet *refname = ref ? ref->Find(NxAtom("refname")) : nullptr;
  std::string name = refname ? refname->Name().Text() : "";
  return name.rfind("#_", 0) == 0 ? name.substr(2) : name;
}

// A decoded certificate from DER bytes, else from Base64 text.
bool decode(const std::string &bytes, X509Cert &cert) {
  // DER is tried first, then Base64 twice, with the label and with none. The stream is opened anew
  // for each try so that the second one reads from the start again. It is opened for reading only,
  // so the const_cast leads to no write.
  Bstream der(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.data()));
  if (X509Cert::Decode(der, cert) == 0) return true;
  for (const char *label : {"-----", static_cast<const char *>(nullptr)}) {
    FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
    if (!f) return false;
    Bstream decoded;
    int rc = Bstream_B64decode(decoded, f, label);
    fclose(f);
    if (rc == 0 && decoded.Length() > 0 && X509Cert::Decode(decoded, cert) == 0) return true;
  }
  return false;
}

std::string hex(const unsigned char *bytes, int length) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < length; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// The hash covers the key bits alone, so two certificates over the same key share an id, unlike
// their fingerprints. The 20 digest bytes become 40 hex digits.
std::string keyId(const X509Cert &cert) {
  Bstream key = cert.KeyBits();
  NxSha1Ctx ctx;
  unsigned char digest[20];
  nxsha1_init(&ctx);
  nxsha1_update_ctx(&ctx, key.Data(), key.Length());
  nxsha1_final_ctx(digest, &ctx);
  return hex(digest, 20);
}

// The SHA-1 digest of the whole certificate as standard tools print it
// (`openssl x509 -noout -fingerprint -sha1`): upper-case pairs joined by
// colons, so that a person can compare the two.
std::string fingerprint(const X509Cert &cert) {
  // The separator is written before each pair but the first, so bytes 0A and FF give "0A:FF" and
  // the full digest takes 59 characters.
  Bstream der = cert.Der();
  NxSha1Ctx ctx;
  unsigned char digest[20];
  nxsha1_init(&ctx);
  nxsha1_update_ctx(&ctx, der.Data(), der.Length());
  nxsha1_final_ctx(digest, &ctx);
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : digest) {
    if (!out.empty()) out += ':';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string printed(const X509Cert &cert) {
  std::string subject = cert.Subject().ToText(Name::CommaSyntax).Data();
  std::string issuer = cert.Issuer().ToText(Name::CommaSyntax).Data();
  return "Subject: " + subject + "\nIssuer: " + issuer + "\nKey id: " + keyId(cert) +
         "\nFingerprint (SHA-1): " + fingerprint(cert) + "\n";
}

// The memory stream's pointer and size can be relied on only after the stream is flushed or
// closed, so fclose must come before out is built. The buffer is then ours to free.
std::string armoured(const std::string &der) {
  char *text = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&text, &size);
  if (!f) return std::string();
  Bstream stream(int(der.size()), reinterpret_cast<const unsigned char *>(der.data()));
  Bstream_B64encode(stream, f, "CERTIFICATE");
  fclose(f);
  std::string out(text ? text : "", size);
  free(text);
  return out;
}

// The caller receives the body with one reference. Sets that are added to a parent get none here,
// which is the pattern throughout these helpers.
NxSet *refused(const std::string &error) {
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  addLeaf(body, "operation-ok", "false");
  addLeaf(body, "error", error);
  return body;
}

// A certificate of cn over key, signed by issuerKey (as issuer, or by
// itself when issuer is null).
X509 *issue(const std::string &cn, EVP_PKEY *key, X509 *issuer, EVP_PKEY *issuerKey, long serial) {
  // X.509 versions are numbered from zero, so 2 means version 3. The caller frees the returned
  // certificate.
  X509 *cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 365L * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME *name = X509_get_subject_name(cert);
  // The first -1 lets OpenSSL measure the string, the second appends the entry at the end, and 0
  // puts it in a component of its own.
  X509_NAME_add_entry_by_txt(name, "CN", V_ASN1_PRINTABLESTRING, reinterpret_cast<const unsigned char *>(cn.c_str()), -1, -1,
                             0);
  // A self-signed certificate takes its own subject as issuer, so the subject must be filled in
  // before this line.
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  // The signature covers the fields set above, so signing comes last; a change after it would make
  // the certificate fail verification.
  X509_sign(cert, issuerKey, EVP_sha1());
  return cert;
}

// With a null pointer passed in, i2d_X509 allocates the buffer itself, which is why OPENSSL_free
// releases it. A failed encoding gives an empty string.
std::string derOf(X509 *cert) {
  unsigned char *out = nullptr;
  int n = i2d_X509(cert, &out);
  std::string der = n > 0 ? std::string(reinterpret_cast<char *>(out), size_t(n)) : std::string();
  OPENSSL_free(out);
  return der;
}

// The write callback fills a memory BIO. The data pointer refers to the BIO's own memory, so the
// text is copied before BIO_free.
template <class Write>
std::string pemOf(Write write) {
  BIO *bio = BIO_new(BIO_s_mem());
  write(bio);
  char *data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string text(data ? data : "", size_t(n > 0 ? n : 0));
  BIO_free(bio);
  return text;
}

// A null result means failure, and only then is error used. A given result becomes part of the
// body, so callers pass a fresh set and do not release it. A negative seq is sent as 0.
NxSet *operationDone(int seq, NxSet *result, const std::string &error) {
  NxSet *n = nxset_addref(new NxSet(NxAtom("notification")));
  addLeaf(n, "type", "notification");
  addLeaf(n, "subject", "operation-done");
  addLeaf(n, "seq", std::to_string(seq < 0 ? 0 : seq));
  NxSet *body = new NxSet(NxAtom("body"));
  addLeaf(body, "operation-ok", result ? "true" : "false");
  if (result) body->Add(NxAtom("result"), result);
  else addLeaf(body, "error", error);
  n->Add(NxAtom("body"), body);
  return n;
}

// A missing set or key reads as an empty string, not null, so callers can hand the outcome to atol
// or std::string directly.
const char *text(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : "";
}

}  // namespace

// Owns both the key and the certificate. OpenSSL's free functions accept null, so an instance that
// was only partly filled can be destroyed too.
struct PkiService::Ca {
  EVP_PKEY *key = nullptr;
  X509 *cert = nullptr;
  ~Ca() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

PkiService::PkiService() = default;
PkiService::~PkiService() { delete ca_; }

// Items take effect as they are read, so an unknown key stops the line but keeps what came before
// it: "ref=5 foo=1 auth=x" sets ref_ and leaves auth_ alone. The two switches are on for "1" and
// off for other values.
bool PkiService::Control(const std::string &line, std::string &error) {
  size_t at = 0;
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    std::string item = line.substr(at, end - at);
    at = end + 1;
    if (item.empty()) continue;
    size_t eq = item.find('=');
    std::string key = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
    if (key == "ref") ref_ = atol(value.c_str());
    else if (key == "auth") auth_ = value;
    else if (key == "cachange") caChange_ = value == "1";
    else if (key == "emptychain") emptyChain_ = value == "1";
    else {
      error = "unknown key " + key;
      return false;
    }
  }
  return true;
}

// Generating and requesting answer through *done, as an operation's end; setting and getting
// answer at once through *body. The other pointer stays null. False means the subject is not one
// of these four.
bool PkiService::AnswerHost(const std::string &subject, int seq, NxSet *requestBody, NxSet **body, NxSet **done) {
  *body = *done = nullptr;
  const char *s = subject.c_str();
  bool generate = !strcasecmp(s, "dorazor-pki-gen-key"), request = !strcasecmp(s, "gen-pki-cert-req");
  bool setCert = !strcasecmp(s, "set-pki-host-cert"), getCert = !strcasecmp(s, "get-pki-host-cert");
  if (!generate && !request && !setCert && !getCert) return false;
  NxSet *object = requestBody ? requestBody->Find(NxAtom("object")) : nullptr;
  std::string host = caName(requestBody);  // the element's `#name`: the host
  std::string nickname = text(object, "certname");
  // A host can hold several certificates, one per nickname: host gw with nickname vpn is kept as
  // "gw/vpn".
  std::string kept = host + "/" + nickname;
  // The test CA is made on the first host request of whatever kind, so the branches below,
  // including the chain shown by the get request, can rely on ca_. Its own certificate has serial
  // 1.
  if (!ca_) {
    ca_ = new Ca;
    ca_->key = EVP_RSA_gen(1024);
    ca_->cert = issue("Test CA", ca_->key, nullptr, ca_->key, 1);
  }
  if (generate || request) {
    if (!object || host.empty()) {
      *done = operationDone(seq, nullptr, "no host named");
      return true;
    }
    // A refresh skips the reference and authorization check and must name a known key id instead.
    std::string mode = text(object, "gen_mode");
    if (generate && mode != "refresh") {
      const char *ref = text(requestBody, "ref");
      const char *auth = text(requestBody, "auth");
      bool given = atol(ref) > 0 && *auth;
      // While ref_ is 0, a positive number with a non-empty code passes. Once ref_ is set, say to
      // 77, only 77 together with the code in auth_ does.
      bool right = !ref_ || (atol(ref) == ref_ && auth_ == auth);
      if (!given || !right) {
        *done = operationDone(seq, nullptr, "The reference number or the authorization code is wrong");
        return true;
      }
    }
    if (generate && mode == "refresh" && !keyIds_.count(text(object, "pkisignkey"))) {
      *done = operationDone(seq, nullptr, "No such key to refresh");
      return true;
    }
    // The counter has already moved on when the serial is computed below: with next_ at 1 the id
    // is "pki-1" and the serial 2 + 100 = 102, clear of the CA's own 1. Ids from both subjects are
    // remembered, so either kind can be refreshed later.
    std::string id = "pki-" + std::to_string(next_++);
    keyIds_[id] = true;
    EVP_PKEY *key = EVP_RSA_gen(1024);
    NxSet *result = new NxSet(NxAtom("result"));
    addLeaf(result, "key-id", id);
    if (generate) {
      X509 *cert = issue(host, key, ca_->cert, ca_->key, next_ + 100);
      // A new certificate replaces the one kept under the same host and nickname. The request
      // branch stores none; there the certificate comes in later through "set-pki-host-cert".
      hostDer_[kept] = derOf(cert);
      addLeaf(result, "dn", "CN=" + host);
      addLeaf(result, "host_cert", pemOf([cert](BIO *b) { PEM_write_bio_X509(b, cert); }));
      // Only the reply speaks of another CA: ca_ is unchanged and goes on signing.
      if (caChange_) {
        addLeaf(result, "ca_cert_changed", "true");
        addLeaf(result, "new-ca-dn", "CN=Test CA 2");
        addLeaf(result, "new-ca-key-id", "ca-key-2");
      }
      X509_free(cert);
    } else {
      X509_REQ *req = X509_REQ_new();
      X509_REQ_set_pubkey(req, key);
      std::string dn = text(object, "dn");
      X509_NAME *name = X509_REQ_get_subject_name(req);
      // "CN=gw" gives gw; a dn that does not begin with "CN=" is passed over in favour of the host
      // name.
      std::string cn = dn.rfind("CN=", 0) == 0 ? dn.substr(3) : host;
      X509_NAME_add_entry_by_txt(name, "CN", V_ASN1_PRINTABLESTRING, reinterpret_cast<const unsigned char *>(cn.c_str()), -1,
                                 -1, 0);
      // A request is signed with the host's own key, which shows possession of it; the CA's key
      // plays no part.
      X509_REQ_sign(req, key, EVP_sha1());
      addLeaf(result, "host_certreq", pemOf([req](BIO *b) { PEM_write_bio_X509_REQ(b, req); }));
      X509_REQ_free(req);
    }
    // The certificate or request has been written out by now, so the key pair can go. Only its id
    // lives on, in keyIds_, and that is all a refresh looks at.
    EVP_PKEY_free(key);
    *done = operationDone(seq, result, "");
    return true;
  }
  if (setCert) {
    const char *stored = requestBody ? nxobj_get(requestBody, "host_cert_bin") : nullptr;
    // Two stored characters make one byte, so 8 characters need a buffer of 4. With a missing or
    // empty value the length is 0, nxobj_get_bin is not called, and the check below refuses the
    // request.
    size_t length = stored ? strlen(stored) / 2 : 0;
    std::vector<unsigned char> bytes(length);
    int n = length ? nxobj_get_bin(requestBody, "host_cert_bin", bytes.data(), int(length)) : 0;
    X509Cert cert;
    if (n <= 0 || !decode(std::string(reinterpret_cast<char *>(bytes.data()), size_t(n)), cert)) {
      *body = refused("The file holds no certificate");
      return true;
    }
    Bstream der = cert.Der();
    // What is kept is the DER of the parsed certificate, whether it arrived as DER or Base64, so
    // the get branch has one form to decode.
    hostDer_[kept] = std::string(reinterpret_cast<const char *>(der.Data()), size_t(der.Length()));
    NxSet *reply = nxset_addref(new NxSet(NxAtom("body")));
    addLeaf(reply, "operation-ok", "true");
    addLeaf(reply, "host_cert", printed(cert));
    addLeaf(reply, "dn", cert.Subject().ToText(Name::CommaSyntax).Data());
    *body = reply;
    return true;
  }
  auto found = hostDer_.find(kept);
  if (found == hostDer_.end()) {
    *body = refused("No certificate for " + kept);
    return true;
  }
  X509Cert cert, caCert;
  Bstream der(int(found->second.size()), reinterpret_cast<const unsigned char *>(found->second.data()));
  X509Cert::Decode(der, cert);
  std::string caDer = derOf(ca_->cert);
  Bstream caStream(int(caDer.size()), reinterpret_cast<const unsigned char *>(caDer.data()));
  X509Cert::Decode(caStream, caCert);
  NxSet *reply = nxset_addref(new NxSet(NxAtom("body")));
  addLeaf(reply, "operation-ok", "true");
  addLeaf(reply, "host_cert", printed(cert));
  // With this knob on, "chain_ca_cert" is added twice under the same key, with the CA's printed
  // text second.
  if (emptyChain_) addLeaf(reply, "chain_ca_cert", "");
  addLeaf(reply, "chain_ca_cert", printed(caCert));
  *body = reply;
  return true;
}

// The CA certificates served here are those stored by an earlier "set-pki-ca-cert"; the test CA in
// ca_ is not among them. All three subjects need a CA name, so that is checked before they part
// ways.
bool PkiService::Answer(const std::string &subject, NxSet *requestBody, NxSet **body) {
  const char *s = subject.c_str();
  bool set = !strcasecmp(s, "set-pki-ca-cert");
  // This local hides the helper function text() for the rest of the method.
  bool text = !strcasecmp(s, "get-pki-ca-cert");
  bool b64 = !strcasecmp(s, "get-pki-ca-cert-b64");
  if (!set && !text && !b64) return false;
  std::string name = caName(requestBody);
  if (name.empty()) {
    *body = refused("no CA named");
    return true;
  }
  if (set) {
    const char *stored = requestBody ? nxobj_get(requestBody, "ca_cert_bin") : nullptr;
    size_t length = stored ? strlen(stored) / 2 : 0;
    std::vector<unsigned char> bytes(length);
    int n = length ? nxobj_get_bin(requestBody, "ca_cert_bin", bytes.data(), int(length)) : 0;
    X509Cert cert;
    // The count is tested before it is turned into a size_t, where a negative value would become a
    // huge length.
    if (n <= 0 || !decode(std::string(reinterpret_cast<char *>(bytes.data()), size_t(n)), cert)) {
      *body = refused("The file holds no certificate");
      return true;
    }
    Bstream der = cert.Der();
    der_[name] = std::string(reinterpret_cast<const char *>(der.Data()), size_t(der.Length()));
    NxSet *reply = nxset_addref(new NxSet(NxAtom("body")));
    addLeaf(reply, "operation-ok", "true");
    addLeaf(reply, "ca_cert", printed(cert));
    addLeaf(reply, "key-id", keyId(cert));
    addLeaf(reply, "dn", cert.Subject().ToText(Name::CommaSyntax).Data());
    *body = reply;
    return true;
  }
  auto kept = der_.find(name);
  if (kept == der_.end()) {
    *body = refused("No certificate for CA " + name);
    return true;
  }
  X509Cert cert;
  Bstream der(int(kept->second.size()), reinterpret_cast<const unsigned char *>(kept->second.data()));
  X509Cert::Decode(der, cert);
  NxSet *reply = nxset_addref(new NxSet(NxAtom("body")));
  addLeaf(reply, "operation-ok", "true");
  // The readable form is built from the decoded certificate, while the Base64 form wraps the
  // stored bytes directly.
  addLeaf(reply, "ca_cert", text ? printed(cert) : armoured(kept->second));
  *body = reply;
  return true;
}

// False, for another subject or when the folder has no such file, leaves the request to the
// caller. Otherwise *done gets a notification with one reference, for success and failure alike.
bool UfpDictionaryFromFolder(const std::string &dir, const std::string &subject, int seq, NxSet *body,
                             NxSet **done) {
  if (strcasecmp(subject.c_str(), "get-ufp-dictionary") != 0) return false;
  bool missing = false;
  NxSet *table = ReadFolderSet(dir + "/ufp.nxs", missing);
  if (missing) return false;
  NxSet *server = body ? body->Find(NxAtom("server")) : nullptr;
  NxSet *refname = server ? server->Find(NxAtom("refname")) : nullptr;
  // The host comes from the server's refname, else from the server set's own name. An empty one is
  // not looked up and ends as a failure.
  std::string host = refname ? refname->Name().Text() : server ? server->Name().Text() : "";
  if (host.rfind("#_", 0) == 0) host.erase(0, 2);
  NxSet *entry = host.empty() ? nullptr : findIgnoringCase(table, host.c_str());
  NxSet *n = nxset_addref(new NxSet(NxAtom("notification")));
  addLeaf(n, "type", "notification");
  addLeaf(n, "subject", "operation-done");
  addLeaf(n, "seq", std::to_string(seq < 0 ? 0 : seq));
  NxSet *reply = new NxSet(NxAtom("body"));
  if (!entry) {
    addLeaf(reply, "operation-ok", "false");
    // A null table here means that the file exists but could not be read, which gets a different
    // error from a host that has no entry.
    addLeaf(reply, "error", table ? "UFP server " + host + " does not answer" : std::string("unreadable ufp.nxs"));
  } else {
    addLeaf(reply, "operation-ok", "true");
    // The entry belongs to table, which is released below, so the reply gets a copy of it.
    reply->Add(NxAtom("result"), nxset_copy(entry, -1));
  }
  n->Add(NxAtom("body"), reply);
  nxset_release(table);
  *done = n;
  return true;
}

}  // namespace nxtest
