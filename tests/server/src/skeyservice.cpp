/*
 * Answers a request for a key chain in one pass: check the length, fill in a missing key, compute
 * the chain, then build the reply set. Nothing is kept between requests, so the same request gives
 * the same answer.
 */
#include "tests/server/src/skeyservice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nxcrypto/nxmd.h"
#include "nxset/nxset.h"

namespace nxtest {
namespace {

// A missing set or key reads as "", so callers treat absent and empty values alike.
const char *Text(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : "";
}

// The digest's 16 bytes folded to 8.
void Fold(const unsigned char *digest, unsigned char out[8])
{
  // Byte i is combined with byte i + 8 by exclusive or: 0x3C and 0x0F give 0x33.
  for (int i = 0; i < 8; ++i)
    out[i] = static_cast<unsigned char>(digest[i] ^ digest[i + 8]);
}

std::string Hex(const unsigned char *bytes, int n)
{
  std::string out;
  char two[3];
  for (int i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02X", bytes[i]);
    out += two;
  }
  return out;
}

}  // namespace

// Uses MD5 whatever method the chain itself runs with, so a seed has one default key.
std::string SKeyDefaultKey(const std::string &seed)
{
  unsigned char digest[16], folded[8];
  nxmd_digest(seed.data(), int(seed.size()), digest, int(sizeof digest), NXMD_KIND_MD5);
  Fold(digest, folded);
  return Hex(folded, 8);
}

std::vector<std::string> SKeyChain(const std::string &seed, const std::string &key, int num, bool md5)
{
  std::vector<std::string> chain;
  if (num < 1 || num > 9999)
    return chain;
  int kind = md5 ? NXMD_KIND_MD5 : NXMD_KIND_MD4;
  // Joined without a separator, so seed "ab" with key "c" starts the same chain as "a" with "bc".
  std::string start = seed + key;
  unsigned char digest[16], value[8];
  nxmd_digest(start.data(), int(start.size()), digest, int(sizeof digest), kind);
  // This starting value is not part of the chain. With num 2 the digest runs three times and the
  // chain holds the last two values.
  Fold(digest, value);
  for (int i = 0; i < num; ++i) {
    nxmd_digest(value, int(sizeof value), digest, int(sizeof digest), kind);
    Fold(digest, value);
    chain.push_back(Hex(value, 8));
  }
  return chain;
}

void AnswerSKeyChain(NxSet *body, SKeyAnswer &out)
{
  std::string seed = Text(body, "seed");
  const char *numText = Text(body, "num");
  char *end = nullptr;
  long num = std::strtol(numText, &end, 10);
  // Refuses an empty text, trailing characters as in "12x", and anything out of range, including
  // numbers too large for a long, which strtol clamps. It also ensures that the chain below has a
  // last element.
  if (!*numText || *end || num < 1 || num > 9999) {
    out.status = "error";
    out.errorCode = "400";
    out.errorText = "chain length out of range";
    return;
  }
  std::string key = Text(body, "key");
  if (key.empty())
    key = SKeyDefaultKey(seed);
  // Only the exact text "MD5" selects it; any other method, or none, means MD4.
  bool md5 = std::strcmp(Text(body, "method"), "MD5") == 0;
  std::vector<std::string> chain = SKeyChain(seed, key, int(num), md5);
  // This is the reference that the caller has to release.
  NxSet *reply = nxset_addref(new NxSet(NxAtom("body")));
  reply->Set(NxAtom("key"), new NxSet(NxAtom(key.c_str())));
  reply->Set(NxAtom("last"), new NxSet(NxAtom(chain.back().c_str())));
  if (std::strcmp(Text(body, "all-chain"), "true") == 0) {
    std::string text;
    for (size_t i = 0; i < chain.size(); ++i)
      text += std::to_string(i + 1) + "\t" + chain[i] + "\n";
    reply->Set(NxAtom("chain"), new NxSet(NxAtom(text.c_str())));
  }
  out.body = reply;
}

}  // namespace nxtest
