// Object-database helpers: sets treated as policy objects.
//
// An object is a set named by the object's name; its `type` attribute holds
// the kind as a leaf. Attributes are read and written by key text; a missing
// attribute reads as the empty text. The elements of a list are the attributes
// with the empty key (object tables, groups, rule columns).
//
// Returned texts are the value sets' own names: valid while the set lives,
// never freed. Returned arrays are NULL-terminated arrays of borrowed
// pointers, allocated with calloc (free them with free, never the elements);
// they take no references. Sets handed to the adding operations are shared:
// the container takes one reference.
//
// An object reference is an unnamed set with exactly `type` = "refobj" and
// `refname` = "#_" + the target's name, resolved in a list by that name
// (letter case counts).
#pragma once

#include <cstdarg>

class NxSet;

// Type codes of nxobj_set_typed and the builders.
enum {
    NXOBJ_HEX = 16,   // unsigned number stored as "0x%08x"
    NXOBJ_SET = 32,   // set, a deep copy is stored
    NXOBJ_TEXT = 48,  // text stored as a leaf
    NXOBJ_INT = 64,   // int stored as "%d"
};

using NxObjPredicate = int (*)(NxSet *);
using NxObjCompare = int (*)(const void *, const void *);

// ---- kind, vendor and plain attributes ---------------------------------------

const char *nxobj_type(NxSet *set);
const char *nxobj_vendor(NxSet *set);
// 1 when `type` begins with the first three characters of `prefix` (case
// ignored) and either `attr` is null, or the attribute is absent, or its value
// equals one of `values` (case ignored; a null list matches nothing).
int nxobj_is_kind(NxSet *set, const char *prefix, const char *attr, const char *const *values);
const char *nxobj_name(NxSet *set);
void nxobj_rename(NxSet *set, const char *name);
// A null key gives the set's own name; an absent attribute the empty text.
const char *nxobj_get(NxSet *set, const char *key);
// A null key renames the set; otherwise the first attribute with the key gets
// a new leaf named by the text (added when absent).
void nxobj_set(NxSet *set, const char *key, const char *text);
void nxobj_set_int(NxSet *set, const char *key, int value);
// Base 0 (decimal, 0x.. hex, 0.. octal); 0 when absent or empty. A null key
// reads the set's own name.
int nxobj_get_long(NxSet *set, const char *key, long *out);
int nxobj_get_ulong(NxSet *set, const char *key, unsigned long *out);
int nxobj_get_int_or(NxSet *set, const char *key, int fallback);
unsigned nxobj_get_hex(NxSet *set, const char *key);
void nxobj_set_hex(NxSet *set, const char *key, unsigned value);
// The hex text (last byte first) as bytes: at most `size` and at most half
// the text's length; -1 when the value is absent or empty.
int nxobj_get_bin(NxSet *set, const char *key, unsigned char *buffer, int size);
void nxobj_set_bin(NxSet *set, const char *key, const unsigned char *bytes, int length);
void nxobj_print_hex(const unsigned char *bytes, int length);
// Stores one value by type code (numbers are passed as int or unsigned, sets
// as NxSet *, texts as const char *). The set, or null when nothing was stored.
NxSet *nxobj_set_typed(NxSet *set, const char *key, int type, ...);
NxSet *nxobj_set_typed_v(NxSet *set, const char *key, int type, va_list *args);
// A new set of that name given each (key, type, value) triple, ended by a null
// key; null (and nothing left behind) when a triple stores nothing.
NxSet *nxobj_build(const char *name, ...);
// The same on an existing set; stops at the first failing triple with null.
NxSet *nxobj_set_many(NxSet *set, ...);
// The value (or with a null key the set's own name) begins with t / f.
int nxobj_is_true(NxSet *set, const char *key);
int nxobj_is_false(NxSet *set, const char *key);
int nxobj_is_any(NxSet *set);
int nxobj_is_empty(NxSet *set);
int nxobj_count(NxSet *set);
const char *nxobj_key_at(NxSet *set, int index);
NxSet *nxobj_value_at(NxSet *set, int index);
const char *nxobj_value_name_at(NxSet *set, int index);
const char *nxobj_key_of_value(NxSet *set, NxSet *value);
int nxobj_rename_key(NxSet *set, const char *old_key, const char *new_key);
int nxobj_has_service_and_resource(NxSet *set);
// `cacheufp`, case ignored: "server" 1, "client" 2, "client2nd" 3, else 0.
int nxobj_cacheufp_mode(NxSet *set);
int nxobj_resource_cacheufp_mode(NxSet *set);

// ---- construction, children and lists -----------------------------------------

NxSet *nxobj_new(const char *name);
NxSet *nxobj_new_unnamed();
// A new object with a `type` leaf; put into `list` by name when one is given.
NxSet *nxobj_new_element(NxSet *list, const char *name, const char *type);
void nxobj_free(NxSet *set);
int nxobj_append(NxSet *set, NxSet *value);
void nxobj_list_set_named(NxSet *set, NxSet *value);
int nxobj_add(NxSet *set, const char *key, NxSet *value);
void nxobj_put(NxSet *set, const char *key, NxSet *child);
// The first value under the key; with `create`, an unnamed set is put there
// when there is none.
NxSet *nxobj_child(NxSet *set, const char *key, int create);
void nxobj_remove(NxSet *set, const char *key);
void nxobj_remove_value(NxSet *set, NxSet *value);
void nxobj_remove_values(NxSet *set, const char *key);
void nxobj_clear(NxSet *set);
const char **nxobj_list_names(NxSet *set);
// Allocated with new[]; release with delete[].
const char **nxobj_value_names(NxSet *set);
// Values under the key, in order: the empty key selects list elements, a null
// key every attribute. Null for a null set.
NxSet **nxobj_values(NxSet *set, const char *key);
NxSet **nxobj_values_sorted(NxSet *set, const char *key, NxObjCompare compare);
NxSet **nxobj_values_filtered(NxSet *set, const char *key, NxObjPredicate keep);
int nxobj_list_count(NxSet *set);
NxSet *nxobj_list_nth(NxSet *set, int n);
NxSet *nxobj_list_find(NxSet *set, const char *name);
NxSet *nxobj_list_find_nocase(NxSet *set, const char *name);
NxSet *nxobj_find_value(NxSet *set, const char *name);
NxSet *nxobj_list_find_name_or_addr(NxSet *set, const char *text);
NxSet *nxobj_find_typed(NxSet *set, const char *key, const char *type);
// The first list element satisfying `keep`; failing that, the same search in
// each value under `include`, depth first.
NxSet *nxobj_find_included(NxSet *set, NxObjPredicate keep);
// 1 when both sets have byte-identical text forms.
int nxobj_same_text(NxSet *a, NxSet *b);

// ---- copy, assign, merge -----------------------------------------------------

NxSet *nxobj_copy_shallow(NxSet *set);
NxSet *nxobj_copy_deep(NxSet *set);
NxSet *nxobj_dup(NxSet *set);
void nxobj_assign(NxSet *dst, NxSet *src);
void nxobj_add_all(NxSet *dst, NxSet *src);
void nxobj_set_named_all(NxSet *dst, NxSet *src);
void nxobj_set_all(NxSet *dst, NxSet *src);
void nxobj_add_missing(NxSet *dst, NxSet *src);
// Adds to `dst` what it lacks of `src`, recursively, never overwriting a
// non-empty value; sets of different non-empty types are left alone.
void nxobj_merge(NxSet *dst, NxSet *src);
void nxobj_set_saved(NxSet *set);
NxSet *nxobj_saved();

// ---- references --------------------------------------------------------------

NxSet *nxobj_make_ref(NxSet *object);
NxSet *nxobj_make_ref_to_name(const char *name);
int nxobj_is_ref(NxSet *set);
// The target name; the empty text when `refname` is absent or shorter than two characters.
const char *nxobj_ref_name(NxSet *ref);
NxSet *nxobj_resolve_ref(NxSet *ref, NxSet *list);
// "Not a reference" or "Object %s not found" in one static buffer.
const char *nxobj_ref_error(NxSet *set);

// ---- kinds and groups ----------------------------------------------------------

void nxobj_collect_kind(NxSet *dst, const char *prefix, const char *attr, const char *const *values,
                        NxSet *src);
int nxobj_remove_kind(NxSet *set, const char *prefix, const char *attr, const char *const *values);
NxSet *nxobj_list_find_deep(NxSet *set, const char *name);
// The innermost group (`group` itself or a member group) that holds `object`.
NxSet *nxobj_group_holding(NxSet *group, NxSet *object);
NxSet *nxobj_member_group_holding(NxSet *set, NxSet *object);
NxSet **nxobj_redundant_holders(NxSet *group, NxSet *object);
// Members of `group` not named in `skip`, member groups' own members first;
// one static array that the next call overwrites.
NxSet **nxobj_group_members(NxSet *group, NxSet *skip);
void nxobj_add_with_members(NxSet *list, NxSet *object);
void nxobj_expand_into(NxSet *dst, NxSet *src, int depth);
int nxobj_attr_is_deep(NxSet *set, const char *key, const char *text);
int nxobj_all_members(NxSet *set, NxObjPredicate test);
int nxobj_has_child_deep(NxSet *set, const char *key);

// ---- registered routines ---------------------------------------------------------
// An attribute may name a routine by number. The number is looked up among
// routines registered by the program and is never used as an address.

using NxObjRoutine = int (*)(NxSet *);
// Registers `routine` under a non-zero number (null removes it).
void nxobj_register_routine(unsigned long number, NxObjRoutine routine);
// Reads the attribute as an unsigned number (base 0) and calls the routine
// registered under it with the set: -1 when the attribute is absent or no
// routine has that number, 0 when the number is 0, else the routine's result.
int nxobj_call_routine(NxSet *set, const char *key);

// ---- collector ---------------------------------------------------------------------

// Digest of (text, length, flag) giving 16 bytes.
using NxObjDigestFn = const unsigned char *(*)(const char *text, int length, int flag);

// Collects the objects selected by a specs set ({kind, keyword} per attribute)
// out of a tables set (one object table per kind key), for the duplicate-name
// and checksum requests.
class NxObjCollector {
public:
    NxObjCollector();
    virtual ~NxObjCollector();

    void SetDigest(NxObjDigestFn fn) { m_digest = fn; }
    // Number of selected objects whose name was met before; -2 for null
    // arguments, -1 when the name table cannot grow.
    int CountDuplicates(NxSet *tables, NxSet *specs);
    // XOR of the digests of the selected names, zero bytes turned into 1,
    // then a terminator: 17 bytes inside the collector. Null for null
    // arguments or when no digest function is set.
    const unsigned char *Digest(NxSet *tables, NxSet *specs);

private:
    unsigned char m_sum[17] = {};
    NxObjDigestFn m_digest = nullptr;
};

const unsigned char *nxobj_collect_digest(NxSet *tables, NxSet *specs);
int nxobj_count_duplicates(NxSet *tables, NxSet *specs);
