// What the services over the database folder share: the answer they hand
// the database to send, and the reading of the folder's set files.
#pragma once

#include <string>
#include <vector>

class NxAtom;
class NxSet;

namespace nxtest {

struct FolderAnswer {
  std::string status = "ok";
  std::string errorCode, errorText;
  NxSet *body = nullptr;  // one reference for the caller
};

// The key of a set's list elements (the empty text).
const NxAtom &EmptyKey();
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
// that name alone, as the form "(name)" reads; so may the names
// alsoDefined gives (objects the tables no longer hold). One reference; null
// when the file is missing (missing true) or unreadable.
NxSet *ReadRuleFolderSet(const std::string &dir, const std::string &path, bool &missing,
                         const std::vector<std::string> &alsoDefined = {});
// A reply body {objects: objects}, one reference.
NxSet *ObjectsBody(NxSet *objects);

}  // namespace nxtest
