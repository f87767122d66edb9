// What the services over the database folder share: the answer they hand
// the database to send, and the reading of the folder's set files.
#pragma once

#include <string>

class NxSet;

namespace nxtest {

struct FolderAnswer {
  std::string status = "ok";
  std::string errorCode, errorText;
  NxSet *body = nullptr;  // one reference for the caller
};

// Makes the answer an error; true, since the request was answered.
bool FolderFail(FolderAnswer &out, const char *code, const char *text);
// The name of the value under key in a request body (may be null), or null.
const char *BodyText(NxSet *body, const char *key);
// The set of a folder file, one reference; null when it is missing (missing
// true) or unreadable.
NxSet *ReadFolderSet(const std::string &path, bool &missing);
// A rule-base file of the folder dir, read as the editor reads its local
// ones: a rule cell may name an object of the folder's objects.nxs or
// setup.nxs by its bare name, and each such name reads as an element of
// that name alone, as the form "(name)" reads. One reference; null when the
// file is missing (missing true) or unreadable.
NxSet *ReadRuleFolderSet(const std::string &dir, const std::string &path, bool &missing);
// Whether the rule-base file at path, read as ReadRuleFolderSet reads it,
// names the object `name` (whether or not the folder's objects still define
// it). False when the file is missing or unreadable.
bool RuleFolderFileNames(const std::string &dir, const std::string &path, const char *name);
// A reply body {objects: objects}, one reference.
NxSet *ObjectsBody(NxSet *objects);

}  // namespace nxtest
