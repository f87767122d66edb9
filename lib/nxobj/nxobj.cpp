/*
 * Gives the rest of the program a C-style, null-tolerant way to work with NxSet trees. An
 * attribute is a child set under a key whose own name is the attribute's text, and list elements
 * are children under the empty key; nearly all functions here rest on these two conventions.
 * Numbers, hex and binary data pass through the text getters and setters, and searches and array
 * builders walk the children with NxSetIter. Copying and merging mostly put the same child sets
 * into a second parent instead of duplicating them, so a change to a child shows in both.
 */
#include "nxobj/nxobj.h"

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "nxu/atox.h"
#include "nxu/error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_set>

namespace {

// Stands for an absent attribute, so callers can test the first character or compare the text
// without a null test.
const char kEmpty[] = "";

// Guards the recursive walks against sets that hold themselves.
constexpr int kMaxDepth = 64;

// The set must not be null: the callers here test it first.
inline const char *name_of(const NxSet *s)
{
    return s->Name().Text();
}

NxSet *new_leaf(const char *text)
{
    return new NxSet(NxAtom(text));
}

// Two passes over an iterator's matches: count, then fill a calloc'd array.
template <typename Keep> NxSet **collect(NxSet *set, const NxAtom &key, Keep &&keep)
{
    // The predicate runs twice for each value, so it has to give the same answer both times; the
    // index test in the second pass keeps the writes inside the array if it does not.
    int n = 0;
    {
        NxSetIter it(set, key);
        while (NxSet *v = it.Next())
            if (keep(v))
                ++n;
    }
    // The spare zeroed entry ends the array. No match gives an array with just that entry; null
    // means that memory ran out.
    NxSet **out = static_cast<NxSet **>(calloc(static_cast<size_t>(n) + 1, sizeof(NxSet *)));
    if (!out)
        return nullptr;
    int i = 0;
    NxSetIter it(set, key);
    while (NxSet *v = it.Next())
        if (i < n && keep(v))
            out[i++] = v;
    return out;
}

NxAtom key_filter(const char *key)
{
    // A null key becomes the null atom, which is not the same as the empty atom that holds the
    // list elements.
    return key ? NxAtom(key) : NxAtom();
}

} // namespace

// ---- kind, vendor and plain attributes ---------------------------------------

const char *nxobj_type(NxSet *set)
{
    // Null tells an absent type from an empty one, which nxobj_get does not.
    if (!set)
        return nullptr;
    NxSet *v = set->Find(NxAtom("type"));
    return v ? name_of(v) : nullptr;
}

const char *nxobj_vendor(NxSet *set)
{
    return nxobj_get(set, "vendor");
}

int nxobj_is_kind(NxSet *set, const char *prefix, const char *attr, const char *const *values)
{
    const char *type = nxobj_type(set);
    if (!type || !prefix)
        return 0;
    // At most three characters of the prefix count and case is ignored: "gateway" accepts any type
    // that begins with "gat".
    size_t n = strnlen(prefix, 3);
    if (strncasecmp(type, prefix, n) != 0)
        return 0;
    if (!attr)
        return 1;
    NxSet *v = set->Find(NxAtom(attr));
    // A set without the attribute passes; the list of values can only rule out a set that has it.
    if (!v)
        return 1;
    if (!values)
        return 0;
    for (; *values; ++values)
        if (strcasecmp(name_of(v), *values) == 0)
            return 1;
    return 0;
}

const char *nxobj_name(NxSet *set)
{
    return set ? name_of(set) : nullptr;
}

void nxobj_rename(NxSet *set, const char *name)
{
    if (set && name)
        set->Rename(NxAtom(name));
}

const char *nxobj_get(NxSet *set, const char *key)
{
    // Three cases: no set gives the empty text, a null key the set's own name, and any other key
    // the name of the value found there. The empty key is an ordinary key here.
    if (!set)
        return kEmpty;
    if (!key)
        return name_of(set);
    NxSet *v = set->Find(NxAtom(key));
    return v ? name_of(v) : kEmpty;
}

void nxobj_set(NxSet *set, const char *key, const char *text)
{
    if (!set || !text)
        return;
    // A null key addresses the set itself, as in nxobj_get, so the text becomes its name.
    if (!key) {
        set->Rename(NxAtom(text));
        return;
    }
    set->Set(NxAtom(key), new_leaf(text));
}

void nxobj_set_int(NxSet *set, const char *key, int value)
{
    nxobj_set_typed(set, key, NXOBJ_INT, value);
}

namespace {

// The value's text, or null when it is absent or empty.
const char *number_text(NxSet *set, const char *key)
{
    if (!set)
        return nullptr;
    const char *t = nxobj_get(set, key);
    return t[0] ? t : nullptr;
}

} // namespace

int nxobj_get_long(NxSet *set, const char *key, long *out)
{
    // With base 0 the prefix decides: "10" is 10, "0x10" is 16 and "010" is 8. The return value
    // only says that a text was there, so "abc" gives 0 and returns 1. Without a text *out is left
    // as it was.
    const char *t = number_text(set, key);
    if (!t || !out)
        return 0;
    *out = strtol(t, nullptr, 0);
    return 1;
}

int nxobj_get_ulong(NxSet *set, const char *key, unsigned long *out)
{
    const char *t = number_text(set, key);
    if (!t || !out)
        return 0;
    *out = strtoul(t, nullptr, 0);
    return 1;
}

int nxobj_get_int_or(NxSet *set, const char *key, int fallback)
{
    const char *t = number_text(set, key);
    // Decimal only, unlike nxobj_get_long: "0x10" reads as 0. The fallback is for an absent or
    // empty text, not for one that is no number.
    return t ? atoi(t) : fallback;
}

unsigned nxobj_get_hex(NxSet *set, const char *key)
{
    const char *t = number_text(set, key);
    // An absent value and a stored zero both give 0.
    return t ? atox_hex_value(t) : 0;
}

void nxobj_set_hex(NxSet *set, const char *key, unsigned value)
{
    char buf[16];
    // No prefix and no padding, so 255 is stored as "ff"; NXOBJ_HEX in nxobj_set_typed_v writes
    // 0x000000ff instead.
    snprintf(buf, sizeof buf, "%x", value);
    nxobj_set(set, key, buf);
}

int nxobj_get_bin(NxSet *set, const char *key, unsigned char *buffer, int size)
{
    const char *t = number_text(set, key);
    if (!t || !buffer || size < 0)
        return -1;
    // Two digits make a byte and an odd last digit is dropped, so "abc" gives one byte. What does
    // not fit in the buffer is left out without notice. Data of length zero is stored as an empty
    // text and therefore reads back as -1.
    size_t pairs = strlen(t) / 2;
    int n = pairs < static_cast<size_t>(size) ? static_cast<int>(pairs) : size;
    atox_to_bytes(t, buffer, n);
    return n;
}

void nxobj_set_bin(NxSet *set, const char *key, const unsigned char *bytes, int length)
{
    if (!set || length < 0 || (!bytes && length > 0))
        return;
    // Up to 64 bytes fit here, as 64 * 2 + 1 = 129; longer data takes a heap buffer. The length is
    // widened before it is doubled, so the product cannot overflow an int.
    char small[129];
    char *text = static_cast<size_t>(length) * 2 + 1 <= sizeof small
                     ? small
                     : static_cast<char *>(malloc(static_cast<size_t>(length) * 2 + 1));
    // Without memory the attribute keeps its earlier value.
    if (!text)
        return;
    atox_from_bytes(bytes, text, length);
    nxobj_set(set, key, text);
    if (text != small)
        free(text);
}

void nxobj_print_hex(const unsigned char *bytes, int length)
{
    // The last byte is printed first: 01 02 comes out as 0201. Null bytes print only the line end.
    for (int i = length - 1; bytes && i >= 0; --i)
        printf("%02x", bytes[i]);
    printf("\n");
}

// Takes the argument list by pointer so that the caller's position moves past the value read here;
// set_triples depends on that to find the next key. Null means that nothing was stored.
NxSet *nxobj_set_typed_v(NxSet *set, const char *key, int type, va_list *args)
{
    if (!set)
        return nullptr;
    char buf[24];
    switch (type) {
    case NXOBJ_HEX:
        snprintf(buf, sizeof buf, "0x%08x", va_arg(*args, unsigned));
        nxobj_set(set, key, buf);
        return set;
    case NXOBJ_SET: {
        NxSet *value = va_arg(*args, NxSet *);
        if (!value)
            return nullptr;
        // A deep copy goes in, so the caller keeps its own set and later changes to it do not show
        // here.
        nxobj_put(set, key, nxset_copy(value, -1));
        return set;
    }
    case NXOBJ_TEXT: {
        const char *text = va_arg(*args, const char *);
        if (!text)
            return nullptr;
        nxobj_set(set, key, text);
        return set;
    }
    case NXOBJ_INT:
        snprintf(buf, sizeof buf, "%d", va_arg(*args, int));
        nxobj_set(set, key, buf);
        return set;
    // The size of an unknown type's argument is not known, so the list cannot be read any further.
    default:
        return nullptr;
    }
}

NxSet *nxobj_set_typed(NxSet *set, const char *key, int type, ...)
{
    va_list ap;
    va_start(ap, type);
    NxSet *r = nxobj_set_typed_v(set, key, type, &ap);
    va_end(ap);
    return r;
}

namespace {

NxSet *set_triples(NxSet *set, va_list *ap)
{
    for (;;) {
        // Reads key, type and value in turn until a null key. The end must be passed as a null
        // pointer, since it is read as one. A failure stops the walk, with the earlier triples
        // already stored.
        const char *key = va_arg(*ap, const char *);
        if (!key)
            return set;
        int type = va_arg(*ap, int);
        if (!nxobj_set_typed_v(set, key, type, ap))
            return nullptr;
    }
}

} // namespace

NxSet *nxobj_build(const char *name, ...)
{
    NxSet *set = nxobj_new(name);
    va_list ap;
    va_start(ap, name);
    NxSet *r = set_triples(set, &ap);
    va_end(ap);
    // A failed triple gives up the whole set, so the caller gets a complete one or null.
    if (!r)
        nxset_release(set);
    return r;
}

NxSet *nxobj_set_many(NxSet *set, ...)
{
    if (!set)
        return nullptr;
    va_list ap;
    va_start(ap, set);
    // Unlike nxobj_build, a failure here leaves the triples before it in the caller's set.
    NxSet *r = set_triples(set, &ap);
    va_end(ap);
    return r;
}

int nxobj_is_true(NxSet *set, const char *key)
{
    // Only a lower-case first letter counts: "true" and "t" are true, "True" is not. An absent
    // attribute is neither true nor false, so this is not the opposite of nxobj_is_false.
    return set && nxobj_get(set, key)[0] == 't';
}

int nxobj_is_false(NxSet *set, const char *key)
{
    return set && nxobj_get(set, key)[0] == 'f';
}

int nxobj_is_any(NxSet *set)
{
    if (!set)
        return 0;
    // Either the set itself is named any, or the value found under its empty key is; case is
    // ignored.
    if (strcasecmp(name_of(set), "any") == 0)
        return 1;
    NxSet *first = set->Find(NxAtom(""));
    return first && strcasecmp(name_of(first), "any") == 0;
}

int nxobj_is_empty(NxSet *set)
{
    return !set || set->Count() == 0;
}

int nxobj_count(NxSet *set)
{
    return set ? set->Count() : 0;
}

const char *nxobj_key_at(NxSet *set, int index)
{
    return set ? set->KeyAt(index).Text() : nullptr;
}

NxSet *nxobj_value_at(NxSet *set, int index)
{
    return set ? set->ValueAt(index) : nullptr;
}

const char *nxobj_value_name_at(NxSet *set, int index)
{
    NxSet *v = nxobj_value_at(set, index);
    return v ? name_of(v) : nullptr;
}

const char *nxobj_key_of_value(NxSet *set, NxSet *value)
{
    if (!set || !value)
        return nullptr;
    NxSetIter it(set);
    while (NxSet *v = it.Next())
        if (v == value)
            return it.CurrentKey();
    return nullptr;
}

int nxobj_rename_key(NxSet *set, const char *old_key, const char *new_key)
{
    if (!set || !old_key || !new_key)
        return 0;
    return set->RenameKey(NxAtom(old_key), NxAtom(new_key));
}

int nxobj_has_service_and_resource(NxSet *set)
{
    return set && set->Find(NxAtom("service")) && set->Find(NxAtom("resource"));
}

int nxobj_cacheufp_mode(NxSet *set)
{
    // Without the attribute or the set this is the empty text, which matches none of the modes and
    // ends in 0.
    const char *mode = nxobj_get(set, "cacheufp");
    if (strcasecmp(mode, "server") == 0)
        return 1;
    if (strcasecmp(mode, "client") == 0)
        return 2;
    if (strcasecmp(mode, "client2nd") == 0)
        return 3;
    return 0;
}

int nxobj_resource_cacheufp_mode(NxSet *set)
{
    NxSet *resource = set ? set->Find(NxAtom("resource")) : nullptr;
    return resource ? nxobj_cacheufp_mode(resource) : 0;
}

// ---- construction, children and lists -----------------------------------------

NxSet *nxobj_new(const char *name)
{
    return new NxSet(NxAtom(name ? name : ""));
}

NxSet *nxobj_new_unnamed()
{
    return new NxSet();
}

NxSet *nxobj_new_element(NxSet *list, const char *name, const char *type)
{
    NxSet *obj = nxobj_new(name);
    // The type is stored before the object joins the list, and even when it is empty. Without a
    // list the caller gets the object unattached.
    nxobj_set(obj, "type", type ? type : "");
    if (list)
        list->SetNamed(obj, nullptr);
    return obj;
}

void nxobj_free(NxSet *set)
{
    nxset_release(set);
}

int nxobj_append(NxSet *set, NxSet *value)
{
    if (set && value)
        set->Add(NxAtom(""), value);
    // The result is 1 even when a null argument meant that nothing was added.
    return 1;
}

void nxobj_list_set_named(NxSet *set, NxSet *value)
{
    if (set && value)
        set->SetNamed(value, nullptr);
}

int nxobj_add(NxSet *set, const char *key, NxSet *value)
{
    if (set && value)
        set->Add(NxAtom(key ? key : ""), value);
    return 1;
}

void nxobj_put(NxSet *set, const char *key, NxSet *child)
{
    if (set && child)
        set->Set(NxAtom(key ? key : ""), child);
}

NxSet *nxobj_child(NxSet *set, const char *key, int create)
{
    if (!set)
        return nullptr;
    NxAtom k(key ? key : "");
    NxSet *v = set->Find(k);
    if (!v && create) {
        // The new child is unnamed and already belongs to the set, so the caller only borrows it.
        // Without the create flag a missing child gives null.
        v = new NxSet();
        set->Set(k, v);
    }
    return v;
}

void nxobj_remove(NxSet *set, const char *key)
{
    if (set)
        set->Remove(NxAtom(key ? key : ""));
}

void nxobj_remove_value(NxSet *set, NxSet *value)
{
    if (!set || !value)
        return;
    NxSetIter it(set);
    while (NxSet *v = it.Next())
        if (v == value) {
            // Only the first occurrence goes, and the walk ends with it; a value held under two
            // keys keeps the second.
            it.RemoveAndNext();
            return;
        }
}

void nxobj_remove_values(NxSet *set, const char *key)
{
    if (!set)
        return;
    NxSetIter it(set, key_filter(key));
    // RemoveAndNext already returns the following match; calling Next as well would skip every
    // second value.
    NxSet *v = it.Next();
    while (v)
        v = it.RemoveAndNext();
}

void nxobj_clear(NxSet *set)
{
    if (!set)
        return;
    // The remaining values move down after each removal, so index 0 is always the next one to go,
    // whatever its key.
    while (set->Count() > 0)
        set->RemoveAt(0);
}

const char **nxobj_list_names(NxSet *set)
{
    if (!set)
        return nullptr;
    int n = nxobj_list_count(set);
    // From calloc, so the caller releases this array with free; the names in it are borrowed.
    const char **names = static_cast<const char **>(calloc(static_cast<size_t>(n) + 1, sizeof(char *)));
    if (!names)
        return nullptr;
    int i = 0;
    NxSetIter it(set, NxAtom(""));
    while (NxSet *v = it.Next())
        if (i < n)
            names[i++] = name_of(v);
    return names;
}

const char **nxobj_value_names(NxSet *set)
{
    int n = nxobj_count(set);
    // From new[], so this one needs delete[], unlike the array of nxobj_list_names. It takes the
    // values under every key, and a null set gives an array with only the end mark.
    const char **names = new const char *[static_cast<size_t>(n) + 1];
    int i = 0;
    if (set) {
        NxSetIter it(set);
        while (NxSet *v = it.Next())
            if (i < n)
                names[i++] = name_of(v);
    }
    names[i] = nullptr;
    return names;
}

NxSet **nxobj_values(NxSet *set, const char *key)
{
    if (!set)
        return nullptr;
    // A null set gives null, but a set without matches gives an empty array, and both kinds of
    // caller test matter: free the latter.
    return collect(set, key_filter(key), [](NxSet *) { return true; });
}

NxSet **nxobj_values_sorted(NxSet *set, const char *key, NxObjCompare compare)
{
    NxSet **values = nxobj_values(set, key);
    if (values && compare) {
        size_t n = 0;
        while (values[n])
            ++n;
        // The comparison gets pointers to the array's entries, that is NxSet **, and must look
        // through them. qsort does not promise to keep equal elements in their order.
        qsort(values, n, sizeof(NxSet *), compare);
    }
    return values;
}

NxSet **nxobj_values_filtered(NxSet *set, const char *key, NxObjPredicate keep)
{
    if (!set)
        return nullptr;
    // Without a predicate everything under the key is kept.
    return collect(set, key_filter(key), [keep](NxSet *v) { return !keep || keep(v) != 0; });
}

int nxobj_list_count(NxSet *set)
{
    if (!set)
        return 0;
    int n = 0;
    // The count comes from a walk over the list, so it is better taken once than in a loop's
    // condition.
    NxSetIter it(set, NxAtom(""));
    while (it.Next())
        ++n;
    return n;
}

NxSet *nxobj_list_nth(NxSet *set, int n)
{
    if (!set || n < 0)
        return nullptr;
    NxSetIter it(set, NxAtom(""));
    while (NxSet *v = it.Next())
        if (n-- == 0)
            return v;
    return nullptr;
}

NxSet *nxobj_list_find(NxSet *set, const char *name)
{
    if (!set || !name)
        return nullptr;
    NxAtom wanted(name);  // equal texts are the same atom
    NxSetIter it(set, NxAtom(""));
    // Case matters here; nxobj_list_find_nocase is the form that ignores it.
    while (NxSet *v = it.Next())
        if (v->Name() == wanted)
            return v;
    return nullptr;
}

NxSet *nxobj_list_find_nocase(NxSet *set, const char *name)
{
    if (!set || !name)
        return nullptr;
    NxSetIter it(set, NxAtom(""));
    while (NxSet *v = it.Next())
        if (strcasecmp(name_of(v), name) == 0)
            return v;
    return nullptr;
}

NxSet *nxobj_find_value(NxSet *set, const char *name)
{
    if (!set || !name)
        return nullptr;
    NxAtom wanted(name);
    // Without a key the walk covers attributes as well as list elements.
    NxSetIter it(set);
    while (NxSet *v = it.Next())
        if (v->Name() == wanted)
            return v;
    return nullptr;
}

NxSet *nxobj_list_find_name_or_addr(NxSet *set, const char *text)
{
    if (!set || !text)
        return nullptr;
    const NxAtom ipaddr("ipaddr");
    NxSetIter it(set, NxAtom(""));
    while (NxSet *v = it.Next()) {
        // Name and address are tried on each element in turn, so an earlier element with a
        // matching address wins over a later one with a matching name.
        if (strcmp(name_of(v), text) == 0)
            return v;
        NxSet *addr = v->Find(ipaddr);
        // An empty address does not match, or an empty text would find the first element without
        // one.
        if (addr && name_of(addr)[0] && strcmp(name_of(addr), text) == 0)
            return v;
    }
    return nullptr;
}

NxSet *nxobj_find_typed(NxSet *set, const char *key, const char *type)
{
    if (!set || !type)
        return nullptr;
    NxSetIter it(set, key_filter(key));
    while (NxSet *v = it.Next()) {
        // Values without a type are passed over, so even an empty type text finds only those that
        // have the attribute.
        const char *t = nxobj_type(v);
        if (t && strcasecmp(t, type) == 0)
            return v;
    }
    return nullptr;
}

namespace {

// A set searched once without a find gives none the second time: each is
// searched once, however many includes name it.
NxSet *find_included(NxSet *set, NxObjPredicate keep, int depth, std::unordered_set<NxSet *> &searched)
{
    // The insert fails for a set already searched, which also ends a ring of includes.
    if (depth > kMaxDepth || !searched.insert(set).second)
        return nullptr;
    // The set's own elements come before those of its includes, and the first include is searched
    // with all it includes before the second.
    NxSetIter it(set, NxAtom(""));
    while (NxSet *v = it.Next())
        if (keep(v))
            return v;
    NxSetIter inc(set, NxAtom("include"));
    while (NxSet *v = inc.Next())
        if (NxSet *found = find_included(v, keep, depth + 1, searched))
            return found;
    return nullptr;
}

} // namespace

NxSet *nxobj_find_included(NxSet *set, NxObjPredicate keep)
{
    if (!set || !keep)
        return nullptr;
    // Lives for one search only: the sets may have changed by the next call.
    std::unordered_set<NxSet *> searched;
    return find_included(set, keep, 0, searched);
}

int nxobj_same_text(NxSet *a, NxSet *b)
{
    // Two nulls are the same, a null and a set are not.
    if (!a || !b)
        return a == b;
    // The thread's print buffer holds one text at a time: keep a copy of the first.
    const char *ta = nxset_to_string(nullptr, 0, a);
    char *first = ta ? strdup(ta) : nullptr;
    // If the text cannot be made or kept, the sets are reported as different.
    if (!first)
        return 0;
    const char *tb = nxset_to_string(nullptr, 0, b);
    int same = tb && strcmp(first, tb) == 0;
    free(first);
    return same;
}

// ---- copy, assign, merge -----------------------------------------------------

NxSet *nxobj_copy_shallow(NxSet *set)
{
    return nxset_copy(set, 0);
}

NxSet *nxobj_copy_deep(NxSet *set)
{
    return nxset_copy(set, -1);
}

NxSet *nxobj_dup(NxSet *set)
{
    // Only the outer set is new: its values are the very sets of the original. A null argument
    // gives an empty unnamed set.
    NxSet *copy = set ? new NxSet(set->Name()) : new NxSet();
    nxobj_add_all(copy, set);
    return copy;
}

void nxobj_assign(NxSet *dst, NxSet *src)
{
    // Assigning a set to itself must stop here, since the clearing below would empty the source
    // too. The destination keeps its own name.
    if (!dst || dst == src)
        return;
    // The source may live inside the destination: hold it while clearing.
    nxset_addref(src);
    nxobj_clear(dst);
    nxobj_add_all(dst, src);
    nxset_release(src);
}

void nxobj_add_all(NxSet *dst, NxSet *src)
{
    if (!dst || !src)
        return;
    // Appending to the set being walked would never end: walk a fixed count.
    int n = src->Count();
    NxSetIter it(src);
    for (int i = 0; i < n; ++i) {
        NxSet *v = it.Next();
        if (!v)
            break;
        // Appends under the same key without looking for an existing value, so duplicates stay;
        // with both arguments the same set its values are doubled.
        dst->Add(it.CurrentKeyAtom(), v);
    }
}

void nxobj_set_named_all(NxSet *dst, NxSet *src)
{
    if (!dst || !src || dst == src)
        return;
    // The source may be a value the destination replaces: hold it while walking.
    nxset_addref(src);
    NxSetIter it(src);
    while (NxSet *v = it.Next())
        dst->SetNamed(v, it.CurrentKey());
    nxset_release(src);
}

void nxobj_set_all(NxSet *dst, NxSet *src)
{
    if (!dst || !src || dst == src)
        return;
    // As in nxobj_set_named_all, the source must outlive the changes made to the destination
    // during the walk.
    nxset_addref(src);
    NxSetIter it(src);
    while (NxSet *v = it.Next())
        dst->Set(it.CurrentKeyAtom(), v);
    nxset_release(src);
}

void nxobj_add_missing(NxSet *dst, NxSet *src)
{
    if (!dst || !src || dst == src)
        return;
    NxSetIter it(src);
    while (NxSet *v = it.Next())
        if (!dst->Find(it.CurrentKeyAtom()))
            dst->Add(it.CurrentKeyAtom(), v);
}

namespace {

// Sets that share members let one merge reach the same pair of sets along
// many paths (2^n for n levels that each hold the next set twice); the merge
// stops after this many attribute steps.
constexpr long kMaxMergeSteps = 1L << 22;

// False once the merge has stopped.
bool merge(NxSet *dst, NxSet *src, int depth, long &steps)
{
    // True here means that there is nothing to do for this pair and the merge goes on; only false
    // stops it as a whole.
    if (!dst || !src || dst == src || depth > kMaxDepth)
        return true;
    const char *dt = nxobj_type(dst);
    const char *st = nxobj_type(src);
    // Sets of two different types are left as they are. An absent or empty type is no conflict.
    if (dt && st && dt[0] && st[0] && strcmp(dt, st) != 0)
        return true;
    NxSetIter it(src);
    while (NxSet *v = it.Next()) {
        // The count is shared by reference through the recursion, so it limits the whole merge and
        // not each level.
        if (++steps > kMaxMergeSteps) {
            error_debug_hook(0, 0, "nxobj_merge: stopped after %ld steps", kMaxMergeSteps);
            return false;
        }
        const NxAtom &key = it.CurrentKeyAtom();
        if (key.IsNull()) {
            error_debug_hook(0, 0, "nxobj_merge:unexpected NULL");
            return false;
        }
        // Local keys stay with the set they are in and are not carried over.
        if (key.IsLocal())
            continue;
        if (key.IsEmpty()) {
            // List elements are paired by name or address: a partner is merged into, and an
            // element without one is appended as the same set, not as a copy.
            NxSet *mine = nxobj_list_find_name_or_addr(dst, name_of(v));
            if (mine) {
                if (!merge(mine, v, depth + 1, steps))
                    return false;
            } else {
                dst->Add(key, v);
            }
            continue;
        }
        NxSet *mine = dst->Find(key);
        if (!mine) {
            dst->Add(key, v);
            continue;
        }
        // A value without a name takes the source's, which makes the names equal so that its
        // children merge as well. Where both have names and they differ, the destination wins:
        // "red" stays when the source says "blue", and nothing below is merged.
        if (name_of(mine)[0] == '\0')
            mine->Rename(v->Name());
        if (mine->Name() == v->Name() && !merge(mine, v, depth + 1, steps))
            return false;
    }
    return true;
}

// One for the whole process. It holds its own reference, which nxobj_set_saved gives up when it
// puts another set in place.
NxSet *saved_set = nullptr;

} // namespace

void nxobj_merge(NxSet *dst, NxSet *src)
{
    long steps = 0;
    merge(dst, src, 0, steps);
}

void nxobj_set_saved(NxSet *set)
{
    // The copy is made before the old set is released, so the saved set itself may be passed in.
    // Null just clears it.
    NxSet *copy = set ? nxset_addref(nxset_copy(set, -1)) : nullptr;
    nxset_release(saved_set);
    saved_set = copy;
}

NxSet *nxobj_saved()
{
    // Borrowed: it can be gone after the next nxobj_set_saved, so a caller who needs it longer
    // takes a reference.
    return saved_set;
}

// ---- references --------------------------------------------------------------

NxSet *nxobj_make_ref_to_name(const char *name)
{
    NxSet *ref = new NxSet();
    ref->Add(NxAtom("type"), new_leaf("refobj"));
    // The name "gw1" is stored as "#_gw1"; the readers below rely on a mark of exactly two
    // characters.
    std::string target = "#_";
    target += name ? name : "";
    ref->Add(NxAtom("refname"), new_leaf(target.c_str()));
    return ref;
}

NxSet *nxobj_make_ref(NxSet *object)
{
    return object ? nxobj_make_ref_to_name(name_of(object)) : nullptr;
}

int nxobj_is_ref(NxSet *set)
{
    const char *t = nxobj_type(set);
    return t && strcasecmp(t, "refobj") == 0;
}

const char *nxobj_ref_name(NxSet *ref)
{
    const char *r = nxobj_get(ref, "refname");
    // The first two characters are skipped without looking at them, so "#_gw1" gives "gw1"; a
    // shorter text gives the empty one.
    return strlen(r) < 2 ? kEmpty : r + 2;
}

NxSet *nxobj_resolve_ref(NxSet *ref, NxSet *list)
{
    if (!ref || !list)
        return nullptr;
    const char *r = nxobj_get(ref, "refname");
    // A bare mark names nothing, and is kept from finding a list element whose name is empty.
    if (strlen(r) <= 2)
        return nullptr;
    return nxobj_list_find(list, r + 2);
}

const char *nxobj_ref_error(NxSet *set)
{
    // Static, so each call overwrites the text that the one before returned.
    static char message[64];
    if (!nxobj_is_ref(set)) {
        snprintf(message, sizeof message, "Not a reference");
        return message;
    }
    const char *r = nxobj_get(set, "refname");
    // A text too short to carry the mark is shown whole.
    const char *name = strlen(r) < 2 ? r : r + 2;
    // A name of 21 characters or more is left out altogether rather than cut, so the message then
    // names no object.
    if (strlen(name) >= 21)
        name = kEmpty;
    snprintf(message, sizeof message, "Object %s not found", name);
    return message;
}
