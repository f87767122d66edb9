/*
 * These checks read a resource's set while its dialog saves, then let it pass, fill blanks with
 * "*", or show a message and fail the exchange. The URI check picks one rule by the text of
 * "spec_select", and its wild card rule changes the set instead of refusing it.
 */
#include "common/nxedrescheck.h"

#include <strings.h>

#include <cstring>

#include "common/nxbaseobj.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"
#include "platform/qt/dialog.h"

namespace {

void FailWith(CDataExchange *dx, unsigned messageId)
{
  // The message comes first because Fail does not return to its caller.
  AfxMessageBox(messageId, MB_OK | MB_ICONEXCLAMATION);
  dx->Fail();
}

}  // namespace

void CheckFtpMethodSelected(NxSet *set, CDataExchange *dx)
{
  if (!dx || !dx->m_bSaveAndValidate)
    return;
  // A null set reads as an empty method and is refused too.
  const char *methods = set ? GetAttrString(set, NxAtom("method_val")) : "";
  if (*methods && std::strcmp(methods, "0") != 0)
    return;
  FailWith(dx, 186);
}

int EnsureAttrOrStar(const char *key, NxSet *set)
{
  if (!set)
    return 0;
  if (*GetAttrString(set, NxAtom(key)))
    return 1;
  SetAttrString(set, NxAtom(key), "*");
  return 0;
}

void StarEmptyWildCards(NxSet *set)
{
  // A result of 0 means the star was just written; a scheme already "*" gives 1 and leaves
  // "other_scheme" untouched.
  if (!EnsureAttrOrStar("scheme", set))
    SetAttrString(set, NxAtom("other_scheme"), "*");
  if (!EnsureAttrOrStar("method", set))
    SetAttrString(set, NxAtom("other_method"), "*");
  EnsureAttrOrStar("host", set);
  EnsureAttrOrStar("path", set);
  EnsureAttrOrStar("query", set);
}

void CheckUriMatchMethod(NxSet *set, CDataExchange *dx)
{
  if (!set || !dx || !dx->m_bSaveAndValidate)
    return;
  const char *spec = GetAttrString(set, NxAtom("spec_select"));
  if (!strcasecmp(spec, "wild cards")) {
    StarEmptyWildCards(set);
    return;
  }
  if (!strcasecmp(spec, "file")) {
    if (!*GetAttrString(set, NxAtom("list")))
      FailWith(dx, 153);
    return;
  }
  if (!strcasecmp(spec, "ufp")) {
    // The server is a nested set, and it counts as chosen once its "refname" has text.
    NxSet *server = set->Find(NxAtom("ufpserver"));
    if (!server || !*GetAttrString(server, NxAtom("refname")))
      FailWith(dx, 188);
  }
}
