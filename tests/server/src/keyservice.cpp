/*
 * Answers key requests with made-up keys that depend on a running number, a seed or a table in the
 * database folder, so the same sequence of requests yields the same keys. Handle looks the subject
 * up in a table of request kinds, checks that the needed set is present, then makes, finds or
 * derives the key. The two key maps keep one reference to each stored key, and what leaves the
 * service is a copy. Immediate replies go out in Answer::body and the ends of long operations in
 * Answer::done, each with one reference for the caller to release.
 */
#include "tests/server/src/keyservice.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "nxcrypto/nxmd.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "tests/server/src/folderanswer.h"

namespace nxtest {

namespace {

void addLeaf(NxSet *set, const char *key, const std::string &value) {
  set->Add(NxAtom(key), new NxSet(NxAtom(value.c_str())));
}

// The high half of each byte comes first, so the byte 10 gives "0a".
std::string hexOf(const unsigned char *bytes, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// Hex digits of the MD5 digests of text + "#0", text + "#1", ... up to length.
std::string digestHex(const std::string &text, size_t length) {
  // Each digest adds 32 digits and the surplus is cut off: 48 digits take two rounds (64, cut to
  // 48), 128 take four.
  std::string out;
  for (int i = 0; out.size() < length; ++i) {
    std::string in = text + "#" + std::to_string(i);
    unsigned char d[16];
    nxmd_digest(in.data(), int(in.size()), d, int(sizeof d), NXMD_KIND_MD5);
    out += hexOf(d, sizeof d);
  }
  out.resize(length);
  return out;
}

// Bytes as the sets carry them: hex, last byte first.
std::string reversedHex(const std::string &bytes) {
  // The five bytes "UDH1\n" become "0a31484455".
  std::string out;
  for (size_t i = bytes.size(); i-- > 0;) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    out += hexOf(&b, 1);
  }
  return out;
}

// Undoes reversedHex by reading digit pairs from the end: "3141" gives "41" first and then "31",
// which is "A1". An odd length is refused. Empty text succeeds with no bytes, which ParseUdh then
// turns down for want of its header.
bool fromReversedHex(const std::string &hex, std::string &bytes) {
  if (hex.size() % 2) return false;
  bytes.clear();
  for (size_t i = hex.size(); i >= 2; i -= 2) {
    unsigned value = 0;
    if (sscanf(hex.substr(i - 2, 2).c_str(), "%2x", &value) != 1) return false;
    bytes += char(value);
  }
  return true;
}

bool is(const std::string &subject, const char *name) { return !strcasecmp(subject.c_str(), name); }

// Builds the notification that ends a long operation. A null result means failure and puts the
// error text in its place; a result is hung into the body, so callers pass a copy and not the
// stored key. A negative seq is sent as 0.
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

// The object a key request is about: the one `#name` names, else the copy's name.
std::string objectName(NxSet *object) {
  NxSet *ref = object->Find(NxAtom("#name"));
  if (ref && nxobj_is_ref(ref) && *nxobj_ref_name(ref)) return nxobj_ref_name(ref);
  return object->Name().Text();
}

// The remote key manager's key of a scheme from cakeys.nxs (one reference), or null.
NxSet *remoteCaKey(const std::string &dir, NxSet *object, const char *managerAttr, const char *scheme,
                   std::string &station) {
  // The station name is filled in even when null is returned, since the caller's error text quotes
  // it.
  NxSet *manager = object->Find(NxAtom(managerAttr));
  station = manager && nxobj_is_ref(manager) ? nxobj_ref_name(manager) : "";
  if (station.empty()) return nullptr;
  bool missing = false;
  NxSet *table = ReadFolderSet(dir + "/cakeys.nxs", missing);
  NxSet *entry = nullptr;
  for (int i = 0; table && i < table->Count() && !entry; ++i)
    if (!strcasecmp(table->KeyAt(i).Text(), station.c_str())) entry = table->ValueAt(i);
  NxSet *key = entry ? entry->Find(NxAtom(scheme)) : nullptr;
  // The key found lies inside the table, so it must be copied before the table is released.
  NxSet *copy = key ? nxset_addref(nxset_copy(key, -1)) : nullptr;
  if (table) nxset_release(table);
  return copy;
}

}  // namespace

// The maps hold the reference that makeCaKey and makeDhKey took, and it is given back here.
KeyService::~KeyService() {
  for (auto &k : caKeys_) nxset_release(k.second);
  for (auto &k : dhKeys_) nxset_release(k.second);
}

// The number comes from next_, which certificate keys, Diffie-Hellman keys and key files read back
// all share, so ids run like "ca-1", "dh-2", "udh-3". The set is named "result" from the start and
// can go into an operation-done without renaming.
NxSet *KeyService::makeCaKey() {
  int n = next_++;
  NxSet *key = nxset_addref(new NxSet(NxAtom("result")));
  addLeaf(key, "key-id", "ca-" + std::to_string(n));
  addLeaf(key, "date", "13Dec2026 " + std::to_string(n % 24) + ":00:00");
  addLeaf(key, "exponent", "010001");
  addLeaf(key, "modulus", digestHex("modulus " + std::to_string(n), 128));
  return key;
}

NxSet *KeyService::makeDhKey() {
  int n = next_++;
  NxSet *key = nxset_addref(new NxSet(NxAtom("result")));
  // Adding the number gives each key its own date-int; the expiry lies 365 days of 86400 seconds
  // later.
  long long date = 1797120000LL + n;
  addLeaf(key, "key-id", "dh-" + std::to_string(n));
  addLeaf(key, "date", "13Dec2026 " + std::to_string(n % 24) + ":30:00");
  addLeaf(key, "date-int", std::to_string(date));
  addLeaf(key, "public", digestHex("public " + std::to_string(n), 128));
  addLeaf(key, "exp-date", "13Dec2027");
  addLeaf(key, "exp-date-int", std::to_string(date + 31536000LL));
  return key;
}

// One field per line and no escaping: a field holding a newline would give more than three lines,
// which ParseUdh refuses. An empty afterDate still takes its line, as in "UDH1\nD\n\nP\n", so the
// public value stays third.
std::string KeyService::UdhBytes(const std::string &date, const std::string &afterDate,
                                 const std::string &publicValue) {
  return "UDH1\n" + date + "\n" + afterDate + "\n" + publicValue + "\n";
}

bool KeyService::ParseUdh(const std::string &bytes, std::string &date, std::string &afterDate,
                          std::string &publicValue) {
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  if (bytes.rfind("UDH1\n", 0) != 0) return false;
  std::vector<std::string> lines;
  size_t at = 5;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    // A last line without its newline means the bytes were cut short.
    if (end == std::string::npos) return false;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  // Only the middle line, the after date, may be empty. The outputs are written after this check,
  // so a refusal leaves them untouched.
  if (lines.size() != 3 || lines[0].empty() || lines[2].empty()) return false;
  date = lines[0];
  afterDate = lines[1];
  publicValue = lines[2];
  return true;
}

// The encryption flag matters only for a name outside the table: "md5" gives 32 either way, since
// letter case is ignored.
size_t KeyService::SpiKeyDigits(const std::string &algorithm, bool encryption) {
  static const struct {
    const char *name;
    size_t digits;
  } kLengths[] = {{"DES", 16}, {"3DES", 48}, {"MD5", 32}, {"SHA1", 40}};
  for (const auto &row : kLengths)
    if (strcasecmp(algorithm.c_str(), row.name) == 0) return row.digits;
  return encryption ? 48 : 32;
}

void KeyService::SpiKeys(const std::string &seed, const std::string &spi, const std::string &cryptAlg,
                         const std::string &authAlg, std::string &encryptKey, std::string &authKey) {
  // The leading word keeps the two keys apart even when seed, SPI and length are the same.
  encryptKey = digestHex("encrypt " + seed + " " + spi, SpiKeyDigits(cryptAlg, true));
  authKey = digestHex("auth " + seed + " " + spi, SpiKeyDigits(authAlg, false));
}

// Returns true for each subject in the table, even when the request is refused; the refusal is
// then in the status. False leaves a blank answer.
bool KeyService::Handle(const std::string &dir, const std::string &subject, int seq, NxSet *body, Answer &out) {
  out = Answer();
  bool skip = false, skip512 = false;
  enum { NONE, CA_GENERATE, CA_GET, CA_QUERY, DH_GENERATE, DH_GET, DH_QUERY, UDH_WRITE, UDH_READ, SPI_PROCESS,
         SPI_CHECK } kind = NONE;
  struct Row {
    const char *subject;
    int kind;
    bool skip, skip512;
  };
  static const Row rows[] = {
      {"generate-cert-key", CA_GENERATE, false, false}, {"generate-cert-key-skip", CA_GENERATE, true, false},
      {"get-cert-key", CA_GET, false, false},           {"get-cert-key-skip", CA_GET, true, false},
      {"cert-query", CA_QUERY, false, false},           {"cert-query-skip", CA_QUERY, true, false},
      {"generate-dh-key", DH_GENERATE, false, false},   {"generate-dh-key-skip", DH_GENERATE, true, false},
      {"generate-dh-key-skip512", DH_GENERATE, true, true},
      {"get-dh-key", DH_GET, false, false},             {"get-dh-key-skip", DH_GET, true, false},
      {"get-dh-key-skip512", DH_GET, true, true},
      {"dh-query", DH_QUERY, false, false},             {"dh-query-skip", DH_QUERY, true, false},
      {"dh-query-skip512", DH_QUERY, true, true},
      {"write-skip-udh", UDH_WRITE, true, false},       {"write-skip-udh512", UDH_WRITE, true, true},
      {"read-skip-udh", UDH_READ, true, false},         {"read-skip-udh512", UDH_READ, true, true},
      {"process-spi-key", SPI_PROCESS, false, false},   {"check-spi-key", SPI_CHECK, false, false},
  };
  for (const Row &row : rows)
    if (is(subject, row.subject)) {
      kind = decltype(kind)(row.kind);
      skip = row.skip;
      skip512 = row.skip512;
    }
  if (kind == NONE) return false;

  // Both are borrowed from the request body and are not released here.
  NxSet *object = body ? body->Find(NxAtom("object")) : nullptr;
  NxSet *spi = body ? body->Find(NxAtom("spi")) : nullptr;
  // Certificate keys know two schemes. The skip512 rows set skip as well, so their scheme is
  // "skip" while the Diffie-Hellman flavour is "skip512".
  const char *scheme = skip ? "skip" : "nxz";
  std::string flavour = skip512 ? "skip512" : scheme;
  switch (kind) {
  case CA_GENERATE:
  case CA_GET:
  case CA_QUERY:
  case DH_GENERATE:
  case DH_GET:
  case DH_QUERY: {
    if (!object) {
      out.status = "error";
      out.errorCode = "400";
      out.errorText = "object expected";
      return true;
    }
    break;
  }
  case SPI_PROCESS:
  case SPI_CHECK:
    if (!spi) {
      out.status = "error";
      out.errorCode = "400";
      out.errorText = "spi expected";
      return true;
    }
    break;
  // The key file requests check their own values below and answer without a body when these are
  // unusable.
  default:
    break;
  }

  switch (kind) {
  case CA_GENERATE: {
    NxSet *key = makeCaKey();
    // The old key's reference goes before its slot is overwritten. The count test comes first
    // because operator[] would insert a null entry.
    if (caKeys_.count(scheme)) nxset_release(caKeys_[scheme]);
    caKeys_[scheme] = key;
    out.done = operationDone(seq, nxset_copy(key, -1), "");
    break;
  }
  case CA_GET: {
    std::string remote;
    NxSet *key = remoteCaKey(dir, object, skip ? "skipkeymanager" : "keymanager", scheme, remote);
    if (key) {
      NxSet *result = nxset_copy(key, -1);
      // The notification expects the name "result"; the copy is renamed, and the reference
      // remoteCaKey handed over is released after copying.
      result->Rename(NxAtom("result"));
      nxset_release(key);
      out.done = operationDone(seq, result, "");
    } else {
      out.done = operationDone(seq, nullptr, "no key of the certificate authority " + remote);
    }
    break;
  }
  case CA_QUERY: {
    const char *location = nxobj_get(object, skip ? "skipkeyloc" : "keyloc");
    std::string remote;
    // A remote location without a key does not fall back to the station's own key: the body stays
    // null.
    if (location && !strcasecmp(location, "remote")) {
      NxSet *key = remoteCaKey(dir, object, skip ? "skipkeymanager" : "keymanager", scheme, remote);
      if (key) {
        out.body = nxset_addref(nxset_copy(key, -1));
        out.body->Rename(NxAtom("body"));
        nxset_release(key);
      }
    } else if (caKeys_.count(scheme)) {
      out.body = nxset_addref(nxset_copy(caKeys_[scheme], -1));
      out.body->Rename(NxAtom("body"));
    }
    break;
  }
  case DH_GENERATE:
  case DH_GET:
  case DH_QUERY: {
    // The flavour is part of the map key, so "skip/host1" and "skip512/host1" are separate keys of
    // one object.
    std::string name = flavour + "/" + objectName(object);
    auto found = dhKeys_.find(name);
    if (kind == DH_QUERY) {
      if (found != dhKeys_.end()) {
        out.body = nxset_addref(nxset_copy(found->second, -1));
        out.body->Rename(NxAtom("body"));
      }
      break;
    }
    // A get makes a key only when there is none and otherwise repeats the stored one; a generate
    // replaces it.
    if (kind == DH_GENERATE || found == dhKeys_.end()) {
      if (found != dhKeys_.end()) nxset_release(found->second);
      dhKeys_[name] = makeDhKey();
    }
    out.done = operationDone(seq, nxset_copy(dhKeys_[name], -1), "");
    break;
  }
  case UDH_WRITE: {
    NxSet *publicSet = body ? body->Find(NxAtom("public")) : nullptr;
    const char *value = publicSet ? nxobj_get(publicSet, "value") : nullptr;
    const char *date = body ? nxobj_get(body, "date") : nullptr;
    const char *after = body ? nxobj_get(body, "after_date") : nullptr;
    if (!value || !*value || !date || !*date) break;  // nothing to write: no body
    out.body = nxset_addref(new NxSet(NxAtom("body")));
    addLeaf(out.body, "keydata", reversedHex(UdhBytes(date, after ? after : "", value)));
    break;
  }
  case UDH_READ: {
    const char *hex = body ? nxobj_get(body, "keydata") : nullptr;
    std::string bytes, date, after, value;
    if (!hex || !fromReversedHex(hex, bytes) || !ParseUdh(bytes, date, after, value)) break;
    out.body = nxset_addref(new NxSet(NxAtom("body")));
    addLeaf(out.body, "key-id", "udh-" + std::to_string(next_++));
    addLeaf(out.body, "date", date);
    addLeaf(out.body, "public", value);
    if (!after.empty()) addLeaf(out.body, "exp-date", after);
    break;
  }
  case SPI_PROCESS: {
    const char *seed = nxobj_get(spi, "seed");
    std::string encryptKey, authKey;
    // Missing algorithms are passed as empty text and take the fallback lengths, 48 and 32 digits.
    const char *cryptAlg = nxobj_get(spi, "cryptalg"), *authAlg = nxobj_get(spi, "authalg");
    SpiKeys(seed ? seed : "", spi->Name().Text(), cryptAlg ? cryptAlg : "", authAlg ? authAlg : "", encryptKey,
            authKey);
    out.body = nxset_addref(new NxSet(NxAtom("body")));
    addLeaf(out.body, "encryptkey", encryptKey);
    addLeaf(out.body, "authkey", authKey);
    break;
  }
  // A check is answered by the default status "ok" alone. NONE has already returned above.
  case SPI_CHECK:
  case NONE:
    break;
  }
  return true;
}

std::string DefaultStation(const std::string &dir) {
  bool missing = false;
  NxSet *objects = ReadFolderSet(dir + "/objects.nxs", missing);
  NxSet *netobj = objects ? objects->Find(NxAtom("netobj")) : nullptr;
  std::string name;
  // The loop ends at the first non-empty name, which is held in a std::string before the set is
  // released.
  for (int i = 0; netobj && i < netobj->Count() && name.empty(); ++i) {
    const char *management = nxobj_get(netobj->ValueAt(i), "management");
    if (management && !strcasecmp(management, "true")) name = netobj->ValueAt(i)->Name().Text();
  }
  if (objects) nxset_release(objects);
  return name;
}

}  // namespace nxtest
