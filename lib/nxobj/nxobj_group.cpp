// Kinds, groups and group membership.
#include "nxobj/nxobj.h"
#include "nxobj/objtype.h"

#include "nxset/nxset.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unordered_set>
#include <vector>

namespace {

// Nested groups deeper than this are not followed: it also ends walks over
// groups that hold themselves.
constexpr int kMaxDepth = 64;

inline const char *name_of(const NxSet *s)
{
    return s->Name().Text();
}

// The group kinds are plain groups and the two kinds of user groups; some
// walks follow only sets of type "group".
inline bool is_group(NxSet *s)
{
    return objtype_is_group_kind(s) != 0;
}

inline bool is_plain_group(NxSet *s)
{
    return objtype_is_group(s) != 0;
}

NxSet **to_array(const std::vector<NxSet *> &v)
{
    NxSet **out = static_cast<NxSet **>(calloc(v.size() + 1, sizeof(NxSet *)));
    if (out && !v.empty())
        memcpy(out, v.data(), v.size() * sizeof(NxSet *));
    return out;
}

// Groups a search has entered. A stored file may let many paths reach the
// same group (each level holding the next one twice names 2^n paths); a group
// searched once without success gives nothing the second time, so it is
// entered only once and the walk stays linear in the groups it meets.
using Entered = std::unordered_set<NxSet *>;

NxSet *list_find_deep(NxSet *set, const NxAtom &name, int depth, Entered &entered)
{
    if (depth > kMaxDepth)
        return nullptr;
    NxSetIter it(set, NxAtom(""));
    while (NxSet *v = it.Next()) {
        if (v->Name() == name)
            return v;
        if (is_group(v) && entered.insert(v).second)
            if (NxSet *found = list_find_deep(v, name, depth + 1, entered))
                return found;
    }
    return nullptr;
}

NxSet *group_holding(NxSet *group, NxSet *object, int depth, Entered &entered)
{
    if (group == object)
        return group;
    if (depth > kMaxDepth)
        return nullptr;
    NxSetIter it(group, NxAtom(""));
    while (NxSet *v = it.Next()) {
        if (v == object)
            return group;
        if (is_group(v) && entered.insert(v).second)
            if (NxSet *found = group_holding(v, object, depth + 1, entered))
                return found;
    }
    return nullptr;
}

NxSet *group_holding(NxSet *group, NxSet *object)
{
    Entered entered;
    return group_holding(group, object, 0, entered);
}

// The members array is one process-wide buffer (callers copy it before the
// next call); it grows as needed instead of having a fixed size.
std::vector<NxSet *> &members_buffer()
{
    static std::vector<NxSet *> buffer;
    return buffer;
}

void group_members(NxSet *group, NxSet *skip, std::vector<NxSet *> &out, int depth)
{
    if (depth > kMaxDepth)
        return;
    NxSetIter it(group, NxAtom(""));
    while (NxSet *v = it.Next()) {
        if (skip && nxobj_list_find_nocase(skip, name_of(v)))
            continue;
        if (is_plain_group(v))
            group_members(v, skip, out, depth + 1);
        out.push_back(v);
    }
}

void expand_into(NxSet *dst, NxSet *src, int depth, int level)
{
    if (level > kMaxDepth)
        return;
    NxSetIter it(src, NxAtom(""));
    while (NxSet *v = it.Next()) {
        if (v == dst || group_holding(dst, v) || nxobj_list_find(dst, name_of(v)))
            continue;
        if (depth > 0 && is_group(v))
            expand_into(dst, v, depth - 1, level + 1);
        else
            dst->Add(NxAtom(""), v);
    }
}

template <typename Test> int every_member(NxSet *set, Test &&test, int depth)
{
    if (!is_plain_group(set))
        return test(set) ? 1 : 0;
    if (depth > kMaxDepth)
        return 0;
    NxSetIter it(set, NxAtom(""));
    while (NxSet *v = it.Next())
        if (!every_member(v, test, depth + 1))
            return 0;
    return 1;
}

} // namespace

void nxobj_collect_kind(NxSet *dst, const char *prefix, const char *attr, const char *const *values,
                        NxSet *src)
{
    if (!dst || !src)
        return;
    // Appending to the list being walked would never end: gather first.
    std::vector<NxSet *> found;
    NxSetIter it(src, NxAtom(""));
    while (NxSet *v = it.Next())
        if (nxobj_type(v) && nxobj_is_kind(v, prefix, attr, values))
            found.push_back(v);
    for (NxSet *v : found)
        dst->Add(NxAtom(""), v);
}

int nxobj_remove_kind(NxSet *set, const char *prefix, const char *attr, const char *const *values)
{
    if (!set)
        return 0;
    int removed = 0;
    NxSetIter it(set);
    NxSet *v = it.Next();
    while (v) {
        if (nxobj_is_kind(v, prefix, attr, values)) {
            ++removed;
            v = it.RemoveAndNext();
        } else {
            v = it.Next();
        }
    }
    return removed;
}

NxSet *nxobj_list_find_deep(NxSet *set, const char *name)
{
    if (!set || !name)
        return nullptr;
    Entered entered;
    return list_find_deep(set, NxAtom(name), 0, entered);
}

NxSet *nxobj_group_holding(NxSet *group, NxSet *object)
{
    if (!group || !object)
        return nullptr;
    return group_holding(group, object);
}

NxSet *nxobj_member_group_holding(NxSet *set, NxSet *object)
{
    if (!set || !object)
        return nullptr;
    NxSetIter it(set, NxAtom(""));
    while (NxSet *v = it.Next())
        if (nxobj_type(v) && is_group(v) && group_holding(v, object))
            return v;
    return nullptr;
}

NxSet **nxobj_redundant_holders(NxSet *group, NxSet *object)
{
    if (!group || !object || group == object)
        return nullptr;
    std::vector<NxSet *> holders;
    bool seen = false;
    NxSetIter it(group, NxAtom(""));
    while (NxSet *v = it.Next()) {
        if (v == object) {
            if (seen)
                holders.push_back(group);
            seen = true;
        } else if (is_group(v) && nxobj_list_find(v, name_of(object))) {
            holders.push_back(v);
        }
    }
    return holders.empty() ? nullptr : to_array(holders);
}

NxSet **nxobj_group_members(NxSet *group, NxSet *skip)
{
    std::vector<NxSet *> &out = members_buffer();
    out.clear();
    if (group)
        group_members(group, skip, out, 0);
    out.push_back(nullptr);
    return out.data();
}

void nxobj_add_with_members(NxSet *list, NxSet *object)
{
    if (!list || !object || nxobj_list_find_nocase(list, name_of(object)))
        return;
    list->Add(NxAtom(""), object);
    NxSet **members = nxobj_group_members(object, list);
    size_t n = 0;
    while (members[n])
        ++n;
    // Copied first: adding never calls back here, but the buffer is shared.
    std::vector<NxSet *> copy(members, members + n);
    for (size_t i = n; i-- > 0;)
        list->Add(NxAtom(""), copy[i]);
}

void nxobj_expand_into(NxSet *dst, NxSet *src, int depth)
{
    if (!dst || !src)
        return;
    expand_into(dst, src, depth, 0);
}

int nxobj_attr_is_deep(NxSet *set, const char *key, const char *text)
{
    if (!set || !key || !text)
        return 0;
    return every_member(set, [&](NxSet *s) { return strcasecmp(nxobj_get(s, key), text) == 0; }, 0);
}

int nxobj_all_members(NxSet *set, NxObjPredicate test)
{
    if (!set || !test)
        return 0;
    return every_member(set, [&](NxSet *s) { return test(s) != 0; }, 0);
}

int nxobj_has_child_deep(NxSet *set, const char *key)
{
    if (!set || !key)
        return 0;
    NxAtom k(key);
    return every_member(set, [&](NxSet *s) { return s->Find(k) != nullptr; }, 0);
}
