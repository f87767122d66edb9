// The key-manager attributes of an object's set, edited by the encryption
// tabs of the host and gateway-cluster dialogs, and the methods text of the
// IKE client page.
#pragma once

class NxSet;

// Kinds of key manager, each an attribute of the set.
enum : int { NX_KEYMGR_NX = 0, NX_KEYMGR_SKIP = 1, NX_KEYMGR_MANUAL = 2, NX_KEYMGR_ISAKMP = 3 };

// The kind's attribute ("keymanager", "skipkeymanager", "manualkeymanager",
// "isakmpkeymanager"), or null for another kind.
const char *KeyManagerAttr(int kind);
// Whether set has the kind's attribute; for any other kind, whether it has any of the four.
bool HasKeyManager(NxSet *set, int kind);
// Forgets what the kind's key manager keeps in set (keys, dates, IKE
// methods); with removeKind, the kind's own attribute first.
void ClearKeyManager(NxSet *set, int kind, int removeKind);
// Marks the set as using the kind's key manager where that takes an
// attribute (the manual one).
void AddKeyManager(NxSet *set, int kind);
// Sets "isakmp.methods" from "isakmp.transform" and "isakmp.data.integrity".
void UpdateIsakmpMethodsText(NxSet *set);
