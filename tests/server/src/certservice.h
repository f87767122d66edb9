// The certificate authority's key of the test server: "cert-query" {object}
// is answered from the file cert-query.nxs of the database folder (or,
// without a database, of the fixtures folder): status ok and, as the body,
// the file's set, {key-id, date, exponent, modulus}. A body without an object
// is refused with 400, an unreadable file with 500. Without the file the
// request goes on to the other services; rules come first, so a test can
// make the query fail.
#pragma once

#include <string>

#include "tests/server/src/folderanswer.h"

class NxSet;

namespace nxtest {

// False when the folder has no cert-query.nxs. body: the request's body (may be null).
bool CertQueryFromFolder(const std::string &dir, NxSet *body, FolderAnswer &out);

}  // namespace nxtest
