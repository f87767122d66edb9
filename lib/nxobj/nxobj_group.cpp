// Kinds, groups and group membership.
#include "nxobj/nxobj.h"
#include "nxobj/objtype.h"

#include "nxset/nxset.h"
#include "nxu/error.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_set>
#include <utility>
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

// Names to leave out of a members listing, letter case ignored. A long list is
// looked up through a table built on first use, so that a listing does not
// cost its length times the list's.
class SkipNames {
public:
    explicit SkipNames(NxSet *skip) : skip_(skip) {}
    bool Has(NxSet *v)
    {
        if (!skip_)
            return false;
        if (!built_)
            Build();
        if (!hashed_)
            return nxobj_list_find_nocase(skip_, name_of(v)) != nullptr;
        return names_.count(Folded(name_of(v))) != 0;
    }

private:
    static std::string Folded(const char *text)
    {
        std::string out(text);
        for (char &c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    void Build()
    {
        built_ = true;
        if (nxobj_list_count(skip_) <= 16)
            return;
        hashed_ = true;
        NxSetIter it(skip_, NxAtom(""));
        while (NxSet *v = it.Next())
            names_.insert(Folded(name_of(v)));
    }
    NxSet *skip_;
    bool built_ = false;
    bool hashed_ = false;
    std::unordered_set<std::string> names_;
};

// A listing names a member once for every path that reaches it. A stored file
// can make that exponential (each level holding the next group twice), so the
// walk gives up after this many steps and returns what it has.
constexpr size_t kMaxMemberSteps = size_t(1) << 22;

struct MemberWalk {
    SkipNames skip;
    std::vector<NxSet *> &out;
    size_t steps = 0;
    bool cut = false;
};

void group_members(NxSet *group, MemberWalk &walk, int depth)
{
    if (depth > kMaxDepth)
        return;
    NxSetIter it(group, NxAtom(""));
    while (NxSet *v = it.Next()) {
        if (++walk.steps > kMaxMemberSteps) {
            walk.cut = true;
            return;
        }
        if (walk.skip.Has(v))
            continue;
        if (is_plain_group(v)) {
            group_members(v, walk, depth + 1);
            if (walk.cut)
                return;
        }
        walk.out.push_back(v);
    }
}

// Expanding groups into a list. What the list holds (the list itself, its
// elements and, through member groups, theirs) and its elements' names are
// kept in tables that grow with the list, so each source element is checked
// at once rather than by searching the whole list again.
class Expansion {
public:
    explicit Expansion(NxSet *dst) : dst_(dst)
    {
        held_.insert(dst);
        Hold(dst);
        NxSetIter it(dst, NxAtom(""));
        while (NxSet *v = it.Next())
            names_.insert(v->Name().Record());
    }

    void Expand(NxSet *src, int depth, int level)
    {
        if (level > kMaxDepth)
            return;
        // A group met again at the same level finds everything it would add
        // already there: each is expanded once per level, which bounds groups
        // that are reached along many paths.
        if (!expanded_.insert({src, level}).second)
            return;
        NxSetIter it(src, NxAtom(""));
        while (NxSet *v = it.Next()) {
            if (held_.count(v) || names_.count(v->Name().Record()))
                continue;
            if (depth > 0 && is_group(v)) {
                Expand(v, depth - 1, level + 1);
            } else {
                dst_->Add(NxAtom(""), v);
                names_.insert(v->Name().Record());
                if (held_.insert(v).second && is_group(v))
                    Hold(v);
            }
        }
    }

private:
    // Enters the elements of `group` and of the member groups below it.
    void Hold(NxSet *group)
    {
        std::vector<NxSet *> todo{group};
        while (!todo.empty()) {
            NxSet *g = todo.back();
            todo.pop_back();
            NxSetIter it(g, NxAtom(""));
            while (NxSet *v = it.Next())
                if (held_.insert(v).second && is_group(v))
                    todo.push_back(v);
        }
    }

    struct LevelHash {
        size_t operator()(const std::pair<NxSet *, int> &k) const
        {
            return std::hash<NxSet *>()(k.first) ^ static_cast<size_t>(k.second);
        }
    };

    NxSet *dst_;
    std::unordered_set<NxSet *> held_;
    std::unordered_set<const void *> names_;
    std::unordered_set<std::pair<NxSet *, int>, LevelHash> expanded_;
};

// A group whose members all passed passes again wherever else it is met, so
// each is walked once (`passed`); a failure ends the whole walk at once.
template <typename Test> int every_member(NxSet *set, Test &test, int depth, Entered &passed)
{
    if (!is_plain_group(set))
        return test(set) ? 1 : 0;
    if (depth > kMaxDepth)
        return 0;
    if (passed.count(set))
        return 1;
    NxSetIter it(set, NxAtom(""));
    while (NxSet *v = it.Next())
        if (!every_member(v, test, depth + 1, passed))
            return 0;
    passed.insert(set);
    return 1;
}

template <typename Test> int every_member(NxSet *set, Test &&test)
{
    Entered passed;
    return every_member(set, test, 0, passed);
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
    // A group searched once without success stays so: one record for all.
    Entered entered;
    NxSetIter it(set, NxAtom(""));
    while (NxSet *v = it.Next())
        if (nxobj_type(v) && is_group(v) && group_holding(v, object, 0, entered))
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
    if (group) {
        MemberWalk walk{SkipNames(skip), out};
        group_members(group, walk, 0);
        if (walk.cut)
            error_debug_hook(0, 0, "nxobj_group_members: listing cut after %zu steps", kMaxMemberSteps);
    }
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
    Expansion(dst).Expand(src, depth, 0);
}

int nxobj_attr_is_deep(NxSet *set, const char *key, const char *text)
{
    if (!set || !key || !text)
        return 0;
    return every_member(set, [&](NxSet *s) { return strcasecmp(nxobj_get(s, key), text) == 0; });
}

int nxobj_all_members(NxSet *set, NxObjPredicate test)
{
    if (!set || !test)
        return 0;
    return every_member(set, [&](NxSet *s) { return test(s) != 0; });
}

int nxobj_has_child_deep(NxSet *set, const char *key)
{
    if (!set || !key)
        return 0;
    NxAtom k(key);
    return every_member(set, [&](NxSet *s) { return s->Find(k) != nullptr; });
}
