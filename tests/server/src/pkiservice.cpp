#include "tests/server/src/pkiservice.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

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

NxSet *findIgnoringCase(NxSet *set, const char *key) {
  for (int i = 0; set && key && i < set->Count(); ++i)
    if (!strcasecmp(set->KeyAt(i).Text(), key)) return set->ValueAt(i);
  return nullptr;
}

// The CA's name: the object's `#name` reference, less its "#_".
std::string caName(NxSet *body) {
  NxSet *object = body ? body->Find(NxAtom("object")) : nullptr;
  NxSet *ref = object ? object->Find(NxAtom("#name")) : nullptr;
  NxSet *refname = ref ? ref->Find(NxAtom("refname")) : nullptr;
  std::string name = refname ? refname->Name().Text() : "";
  return name.rfind("#_", 0) == 0 ? name.substr(2) : name;
}

// A decoded certificate from DER bytes, else from Base64 text.
bool decode(const std::string &bytes, X509Cert &cert) {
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

std::string keyId(const X509Cert &cert) {
  Bstream key = cert.KeyBits();
  NxSha1Ctx ctx;
  unsigned char digest[20];
  nxsha1_init(&ctx);
  nxsha1_update_ctx(&ctx, key.Data(), key.Length());
  nxsha1_final_ctx(digest, &ctx);
  return hex(digest, 20);
}

std::string printed(const X509Cert &cert) {
  std::string subject = cert.Subject().ToText(Name::CommaSyntax).Data();
  std::string issuer = cert.Issuer().ToText(Name::CommaSyntax).Data();
  return "Subject: " + subject + "\nIssuer: " + issuer + "\nKey id: " + keyId(cert) + "\n";
}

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

NxSet *refused(const std::string &error) {
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  addLeaf(body, "operation-ok", "false");
  addLeaf(body, "error", error);
  return body;
}

}  // namespace

bool PkiService::Answer(const std::string &subject, NxSet *requestBody, NxSet **body) {
  const char *s = subject.c_str();
  bool set = !strcasecmp(s, "set-pki-ca-cert");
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
  addLeaf(reply, "ca_cert", text ? printed(cert) : armoured(kept->second));
  *body = reply;
  return true;
}

bool UfpDictionaryFromFolder(const std::string &dir, const std::string &subject, int seq, NxSet *body,
                             NxSet **done) {
  if (strcasecmp(subject.c_str(), "get-ufp-dictionary") != 0) return false;
  bool missing = false;
  NxSet *table = ReadFolderSet(dir + "/ufp.nxs", missing);
  if (missing) return false;
  NxSet *server = body ? body->Find(NxAtom("server")) : nullptr;
  NxSet *refname = server ? server->Find(NxAtom("refname")) : nullptr;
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
    addLeaf(reply, "error", table ? "UFP server " + host + " does not answer" : std::string("unreadable ufp.nxs"));
  } else {
    addLeaf(reply, "operation-ok", "true");
    reply->Add(NxAtom("result"), nxset_copy(entry, -1));
  }
  n->Add(NxAtom("body"), reply);
  nxset_release(table);
  *done = n;
  return true;
}

}  // namespace nxtest
