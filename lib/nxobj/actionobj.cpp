/*
 * Reads the action child of a rule and turns its list elements into texts, a bit mask or one
 * chosen element. make_action_array finds the elements for the other readers, which walk its array
 * and free it; the elements stay the rule's own. rule_action_bits goes from the names through the
 * table to the mask and then adds accounting from the track child.
 */
#include "nxobj/actionobj.h"

#include <strings.h>

#include <cstdlib>

#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxu/error.h"

namespace {

struct ActionBit {
    const char *name;
    int bit;
};

// Several names may share a bit, and case is ignored when they are compared. The entry with a null
// name ends the search and must stay last.
const ActionBit kActions[] = {
    {"accept", NXACT_ACCEPT},
    {"drop", NXACT_DROP},
    {"reject", NXACT_REJECT},
    {"User Auth", NXACT_USER_AUTH},
    {"auth_user", NXACT_USER_AUTH},
    {"Client Auth", NXACT_CLIENT_AUTH},
    {"auth_client", NXACT_CLIENT_AUTH},
    {"Session Auth", NXACT_SESSION_AUTH},
    {"auth_session", NXACT_SESSION_AUTH},
    {"encrypt", NXACT_ENCRYPT},
    {"Client Encrypt", NXACT_CLIENT_ENCRYPT},
    {"userc", NXACT_CLIENT_ENCRYPT},
    {nullptr, 0},
};

} // namespace

NxSet **make_action_array(NxSet *rule)
{
    if (!rule || nxobj_child(rule, "src_adtr", 0))
        return nullptr;
    NxSet *action = nxobj_child(rule, "action", 0);
    // An action child that is there but empty is reported like a missing one, so callers do not
    // get an empty array.
    if (!action || nxobj_list_count(action) == 0) {
        error_debug_hook(0, 0, "make_action_array : action field not found in %s", nxobj_name(rule));
        return nullptr;
    }
    // The empty key selects the list elements and leaves out the action's keyed attributes.
    return nxobj_values(action, "");
}

const char **rule_action_field(NxSet *rule, const char *attr)
{
    NxSet **actions = make_action_array(rule);
    if (!actions)
        return nullptr;
    int n = 0;
    while (actions[n])
        ++n;
    // The extra entry, zeroed by calloc, ends the array.
    auto **texts = static_cast<const char **>(calloc(static_cast<size_t>(n) + 1, sizeof(char *)));
    if (!texts) {
        error_debug_hook(0, 0, "rule_action_field : memory allocation error");
        free(actions);
        return nullptr;
    }
    for (int i = 0; i < n; ++i)
        texts[i] = attr ? nxobj_get(actions[i], attr) : nxobj_name(actions[i]);
    free(actions);
    return texts;
}

const char **rule_action_types(NxSet *rule) { return rule_action_field(rule, "type"); }

const char **rule_action_names(NxSet *rule) { return rule_action_field(rule, nullptr); }

int action_names_contain(const char *const *names, const char *name)
{
    if (!names || !name)
        return 0;
    for (; *names; ++names)
        if (strcasecmp(*names, name) == 0)
            return 1;
    return 0;
}

int make_action_bits(const char *const *names)
{
    int bits = 0;
    for (; names && *names; ++names) {
        const ActionBit *a = kActions;
        while (a->name && strcasecmp(a->name, *names) != 0)
            ++a;
        if (a->name)
            bits |= a->bit;
        else
            error_debug_hook(0, 0, "make_action_bits : unknown action : %s", *names);
    }
    return bits;
}

int add_account_bit(int bits, NxSet *rule)
{
    NxSet *track = rule ? nxobj_child(rule, "track", 0) : nullptr;
    // With no rule or no track this looks in a null list and finds nothing, so the mask comes back
    // unchanged.
    NxSet *first = nxobj_list_nth(track, 0);
    if (first && strcasecmp(nxobj_name(first), "Account") == 0)
        bits |= NXACT_ACCOUNT;
    return bits;
}

// A rule named accept and encrypt whose track is Account gives 0x1 | 0x40 | 0x100 = 0x141. Without
// actions the result is 0, even if the rule is accounted.
int rule_action_bits(NxSet *rule)
{
    const char **names = rule_action_names(rule);
    if (!names)
        return 0;
    int bits = make_action_bits(names);
    free(names);
    return add_account_bit(bits, rule);
}

int action_bits_let_through(int bits)
{
    // Anything without drop or reject passes, an empty mask included; NXACT_LET_THROUGH wins over
    // both, so 0x8002 passes and 0x2 does not.
    return (bits & NXACT_LET_THROUGH) || !(bits & (NXACT_DROP | NXACT_REJECT));
}

void rule_clear_actions(NxSet *rule)
{
    NxSet *action = rule ? nxobj_child(rule, "action", 0) : nullptr;
    // This empties the action child but leaves it in the rule, so elements can be added to it
    // again.
    if (action)
        nxobj_clear(action);
}

NxSet *rule_find_action(NxSet *rule, const char *name, int byType)
{
    NxSet **actions = make_action_array(rule);
    if (!actions)
        return nullptr;
    NxSet *found = nullptr;
    for (NxSet **a = actions; *a && !found; ++a) {
        if (!name) {
            found = *a;
        } else if (byType) {
            NxSet *type = nxobj_child(*a, "type", 0);
            if (type && strcasecmp(nxobj_name(type), name) == 0)
                found = *a;
        } else if (strcasecmp(nxobj_name(*a), name) == 0) {
            found = *a;
        }
    }
    // Only the array goes; the element found still belongs to the rule.
    free(actions);
    return found;
}

const char *rule_first_action_name(NxSet *rule)
{
    NxSet *first = rule_find_action(rule, nullptr, 0);
    // The empty text stands for a rule without actions, so the result can be compared without a
    // null test.
    return first ? nxobj_name(first) : "";
}
