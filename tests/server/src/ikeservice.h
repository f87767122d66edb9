// The IKE shared secrets of the test server (database mode): one secret per
// unordered pair of gateway names, kept in the folder's ikesecrets.nxs
// ({pairs: entries {a, b, value}}).
//   "get-isakmp-key" {host1, host2}: {value}, or no body without a secret;
//   "set-isakmp-key" {host1, host2, key {value}}: keeps the secret;
//   "delete-isakmp-key" {host1, host2}: forgets it.
// The hosts are named by their sets' names. A body without both hosts is
// refused with 400; rules come first, so a test can refuse a change.
#pragma once

#include <string>

class NxSet;

namespace nxtest {

struct IkeAnswer {
  std::string status = "ok";
  std::string errorCode, errorText;
  NxSet *body = nullptr;  // one reference, or none
};

// False when the subject is none of the three.
bool IkeSecretsFromFolder(const std::string &dir, const std::string &subject, NxSet *body, IkeAnswer &out);

}  // namespace nxtest
