/*
 * Tables of attribute names, picked by key-manager kind, drive the tests and edits made on an
 * object's set. Clearing a kind deletes the names in one table and blanks those in another, while
 * adding writes an attribute for the manual kind alone. The IKE methods text is derived from two
 * other attributes of the same set. No state is kept between calls, and a null set is left alone
 * or answers false.
 */
#include "common/nxedkeys.h"

#include <cstring>

#include "common/nxbaseobj.h"
#include "nxset/nxset.h"

namespace {

// The NX_KEYMGR_ values index this array, so its order must follow them.
const char *const kKindAttrs[] = {"keymanager", "skipkeymanager", "manualkeymanager", "isakmpkeymanager"};

// What each kind keeps: attributes removed, then attributes emptied.
const char *const kNxRemoved[] = {"nxkey", "nxsignkey", "_certificate-authority-key", nullptr};
// Emptied names end up in the set with empty text, even if they were absent before.
const char *const kNxEmptied[] = {"_public", "_date", nullptr};
const char *const kSkipRemoved[] = {"_certificate-authority-key-skip", "_expskipdate", "skipkey", "skipsignkey",
                                    "skip512key", "skip512dateint", "_skip512public", nullptr};
const char *const kSkipEmptied[] = {"_skippublic", "_skipdate", nullptr};
const char *const kIsakmpRemoved[] = {"isakmp.authmethods", "isakmp.encmethods", "isakmp.hashmethods",
                                      "isakmpsharedkey", "isakmp.matchpeer", "isakmp.dn", "isakmp.email",
                                      "ISAKMP_aggressive_support", "isakmp.allowed_ca", "isakmp.allowed_cert",
                                      nullptr};
// Holds just the terminator, so a kind without names still gives the loops a valid pointer.
const char *const kNone[] = {nullptr};

// A stored file may repeat a key: every copy goes.
void RemoveAll(NxSet *set, const char *name)
{
  NxAtom key(name);
  // A result of 0 means an entry was taken out, so the loop runs until Remove finds no more.
  while (set->Remove(key) == 0) {
  }
}

}  // namespace

const char *KeyManagerAttr(int kind) { return kind >= 0 && kind < 4 ? kKindAttrs[kind] : nullptr; }

bool HasKeyManager(NxSet *set, int kind)
{
  if (!set)
    return false;
  // A kind outside 0 to 3, such as -1, skips this and asks about all four.
  if (kind >= 0 && kind < 4)
    return HasAttr(set, NxAtom(kKindAttrs[kind])) != 0;
  for (const char *name : kKindAttrs)
    if (HasAttr(set, NxAtom(name)))
      return true;
  return false;
}

void ClearKeyManager(NxSet *set, int kind, int removeKind)
{
  if (!set || kind < 0 || kind >= 4)
    return;
  if (removeKind)
    RemoveAll(set, kKindAttrs[kind]);
  // The manual kind gets kNone for both tables, so it can lose nothing but its own attribute.
  const char *const *removed = kind == NX_KEYMGR_NX       ? kNxRemoved
                               : kind == NX_KEYMGR_SKIP   ? kSkipRemoved
                               : kind == NX_KEYMGR_ISAKMP ? kIsakmpRemoved
                                                          : kNone;
  const char *const *emptied = kind == NX_KEYMGR_NX ? kNxEmptied : kind == NX_KEYMGR_SKIP ? kSkipEmptied : kNone;
  for (; *removed; ++removed)
    RemoveAll(set, *removed);
  for (; *emptied; ++emptied)
    SetAttrString(set, NxAtom(*emptied), "");
}

void AddKeyManager(NxSet *set, int kind)
{
  if (set && kind == NX_KEYMGR_MANUAL)
    SetAttrString(set, NxAtom(kKindAttrs[NX_KEYMGR_MANUAL]), "");
}

void UpdateIsakmpMethodsText(NxSet *set)
{
  if (!set)
    return;
  const char *transform = GetAttrString(set, NxAtom("isakmp.transform"));
  const char *integrity = GetAttrString(set, NxAtom("isakmp.data.integrity"));
  // Anything but exactly "MD5", a missing value included, counts as SHA-1: transform "ESP" without
  // integrity gives "Combined ESP: DES + SHA1", and with neither set the text is "AH: HMAC SHA-1".
  bool md5 = integrity && std::strcmp(integrity, "MD5") == 0;
  const char *text;
  if (transform && std::strcmp(transform, "ESP") == 0)
    text = md5 ? "Combined ESP: DES + MD5" : "Combined ESP: DES + SHA1";
  else
    text = md5 ? "AH: HMAC MD5" : "AH: HMAC SHA-1";
  SetAttrString(set, NxAtom("isakmp.methods"), text);
}
