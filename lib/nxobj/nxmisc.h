// Secrets and names kept in object sets: hidden attributes (scrambled bytes
// as hex text), password children, and the account-unit form of a user name.
#pragma once

class NxSet;

// Scrambles the bytes in place and stores them as the key's hex text.
void nxobj_set_hidden(NxSet *set, const char *key, unsigned char *bytes, int length);
// Reads at most length bytes of the key's hex text and unscrambles them in
// place. The count read, or -1 when the attribute is absent or empty.
int nxobj_get_hidden(NxSet *set, const char *key, unsigned char *buffer, int length);

// Stores a password (hex text from passwd_hide) as the child under the key:
// the child is renamed to the empty name, its empty-key attribute holds the
// text and its "version" is "1".
void passwd_set_attr(NxSet *set, const char *key, const char *hex_text);
// The stored text: the child's empty-key value, or for the older plain form
// the child's own name. Null when there is no child.
const char *passwd_get_attr(NxSet *set, const char *key);
// The child's "version" text, the empty text when absent or without a child.
const char *passwd_get_version(NxSet *set, const char *key);

// A new heap string (free it with free()): "_au" + ":" + "_dn" when both are
// non-empty, else a copy of the default (or of "" without one).
char *dn_join_au(NxSet *set, const char *default_text);
