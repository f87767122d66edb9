// The action column of a security rule: its action elements, texts taken from
// them, the action bit mask with the accounting bit, and lookup by name or type.
// Arrays are NULL-terminated, allocated with calloc (free them with free);
// their elements are borrowed.
#pragma once

class NxSet;

enum {
    NXACT_ACCEPT = 0x1,
    NXACT_DROP = 0x2,
    NXACT_REJECT = 0x4,
    NXACT_USER_AUTH = 0x8,
    NXACT_CLIENT_AUTH = 0x10,
    NXACT_SESSION_AUTH = 0x20,
    NXACT_ENCRYPT = 0x40,
    NXACT_CLIENT_ENCRYPT = 0x80,
    NXACT_ACCOUNT = 0x100,
    NXACT_LET_THROUGH = 0x8000,
};

// The rule's action elements; null for no rule, an address-translation rule
// (one with src_adtr) or a rule without action elements.
NxSet **make_action_array(NxSet *rule);
// Per action the attribute's value, or its name when attr is null.
const char **rule_action_field(NxSet *rule, const char *attr);
const char **rule_action_types(NxSet *rule);
const char **rule_action_names(NxSet *rule);
// Whether the array holds name (case ignored).
int action_names_contain(const char *const *names, const char *name);
// OR of the table bits of the names; unknown names add nothing.
int make_action_bits(const char *const *names);
// Adds the accounting bit when the rule's first track element is "Account".
int add_account_bit(int bits, NxSet *rule);
int rule_action_bits(NxSet *rule);
int action_bits_let_through(int bits);
void rule_clear_actions(NxSet *rule);
// The first action (name null), or the first whose name (byType: type) equals
// name, case ignored; null when none.
NxSet *rule_find_action(NxSet *rule, const char *name, int byType);
const char *rule_first_action_name(NxSet *rule);
