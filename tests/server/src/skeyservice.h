// S/Key chains of the test server: "gen-skey-chain" {seed, num, key,
// all-chain, method} is answered with {key, last}, and with the whole chain
// as text when all-chain is "true". The chain is the tests' own (not the
// real S/Key's): the digest (MD4, or MD5 for method "MD5") of seed and key
// folded to 64 bits, then of that value again, `num` times; line i of the
// chain text is "i<TAB>HEX\n" with the value after i steps, `last` the value
// after `num` steps. An empty key is replaced by 16 hex digits derived from
// the seed. A `num` outside 1 to 9999 is refused with error 400.
#pragma once

#include <string>
#include <vector>

class NxSet;

namespace nxtest {

// The key a request without one is given.
std::string SKeyDefaultKey(const std::string &seed);
// The chain's values in hex, step 1 first; empty for a num outside 1 to 9999.
std::vector<std::string> SKeyChain(const std::string &seed, const std::string &key, int num, bool md5);

struct SKeyAnswer {
  std::string status = "ok";
  std::string errorCode, errorText;
  NxSet *body = nullptr;  // one reference, released by the caller
};
// body: the request's body (may be null).
void AnswerSKeyChain(NxSet *body, SKeyAnswer &out);

}  // namespace nxtest
