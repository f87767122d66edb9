/*
 * Exercises the helpers that read, change, copy, merge and search sets, mostly on fixtures parsed
 * from text and checked through text_of or single attributes. A set has a name and an ordered run
 * of keyed values that are sets themselves; a key may repeat, and values under the empty key act
 * as list elements. Values are shared by reference unless a call copies deeply, so many tests
 * check identity, reference counts, or a source that lives inside its own destination. The saved
 * set and the routine table outlive a single call, and their tests clear what they put there.
 */
#include "nxobj_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TEST(NxObjAttributes, GetAndSetByKeyText)
{
    Obj o(parse("(web :type (host) :ipaddr (10.0.0.1) :ipaddr (10.0.0.2) :empty ())"));
    // Of several values under one key, the first is read.
    EXPECT_STREQ(nxobj_get(o, "ipaddr"), "10.0.0.1");
    const char *missing = nxobj_get(o, "nothing");
    ASSERT_NE(missing, nullptr);  // absent reads as the empty text, never null
    EXPECT_STREQ(missing, "");
    EXPECT_STREQ(nxobj_get(o, nullptr), "web");
    EXPECT_STREQ(nxobj_get(nullptr, "x"), "");
    EXPECT_STREQ(nxobj_type(o), "host");
    // Type and name give null for a null set, unlike nxobj_get above, which gives the empty text.
    EXPECT_EQ(nxobj_type(nullptr), nullptr);
    EXPECT_STREQ(nxobj_name(o), "web");
    EXPECT_EQ(nxobj_name(nullptr), nullptr);

    nxobj_set(o, "ipaddr", "192.168.0.1");  // replaces the first only
    nxobj_set(o, "color", "red");           // adds
    nxobj_set(o, nullptr, "web2");          // renames
    nxobj_set(o, "color", nullptr);         // a null text changes nothing
    // A replaced value keeps its position while a new key goes to the end, so color follows empty.
    // The unparsed null text would show up here as a sixth entry or a lost color.
    EXPECT_EQ(text_of(o),
              "(web2\n\t:type (host)\n\t:ipaddr (192.168.0.1)\n\t:ipaddr (10.0.0.2)\n\t:empty ()\n\t:color (red)\n)\n");
    nxobj_rename(o, "web3");
    nxobj_rename(o, nullptr);
    EXPECT_STREQ(nxobj_name(o), "web3");
    EXPECT_EQ(nxobj_count(o), 5);
    EXPECT_EQ(nxobj_count(nullptr), 0);
    EXPECT_STREQ(nxobj_key_at(o, 1), "ipaddr");
    EXPECT_STREQ(nxobj_value_name_at(o, 4), "red");
    EXPECT_EQ(nxobj_value_at(o, 5), nullptr);
    // Works back from the value's pointer to the key it is stored under.
    EXPECT_STREQ(nxobj_key_of_value(o, nxobj_value_at(o, 3)), "empty");
    EXPECT_EQ(nxobj_rename_key(o, "empty", "blank"), 1);
    // The first call left no key named empty, so the second finds nothing to rename and returns 0.
    EXPECT_EQ(nxobj_rename_key(o, "empty", "blank"), 0);
    EXPECT_STREQ(nxobj_key_at(o, 3), "blank");
}

TEST(NxObjAttributes, FlagsAndNumbers)
{
    Obj o(parse("(t1 :a (true) :b (t) :c (tx) :d (True) :e (false) :f () :n (0x1f) :o (017) :m (-5) :h (ff))"));
    // The true rows fit a test of the first letter alone, a lower-case t: "tx" counts as true and
    // "True" does not. An empty or absent value is neither true nor false, so the two functions
    // are not opposites.
    struct {
        const char *key;
        int is_true, is_false;
    } flags[] = {{"a", 1, 0}, {"b", 1, 0}, {"c", 1, 0}, {"d", 0, 0},
                 {"e", 0, 1}, {"f", 0, 0}, {"absent", 0, 0}};
    for (auto &f : flags) {
        EXPECT_EQ(nxobj_is_true(o, f.key), f.is_true) << f.key;
        EXPECT_EQ(nxobj_is_false(o, f.key), f.is_false) << f.key;
    }
    EXPECT_EQ(nxobj_is_true(o, nullptr), 1);  // the set's own name "t1"

    long l = 99;
    // The base follows the prefix as in C: 0x1f is 31, and 017 is octal, 1 * 8 + 7 = 15.
    EXPECT_EQ(nxobj_get_long(o, "n", &l), 1);
    EXPECT_EQ(l, 31);
    EXPECT_EQ(nxobj_get_long(o, "o", &l), 1);
    EXPECT_EQ(l, 15);
    EXPECT_EQ(nxobj_get_long(o, "m", &l), 1);
    EXPECT_EQ(l, -5);
    // The 99 is a marker: the three failing reads below must return 0 and leave it untouched.
    l = 99;
    EXPECT_EQ(nxobj_get_long(o, "f", &l), 0);
    EXPECT_EQ(nxobj_get_long(o, "absent", &l), 0);
    EXPECT_EQ(nxobj_get_long(o, "n", nullptr), 0);
    EXPECT_EQ(l, 99);
    unsigned long ul = 0;
    EXPECT_EQ(nxobj_get_ulong(o, "n", &ul), 1);
    EXPECT_EQ(ul, 31u);
    EXPECT_EQ(nxobj_get_int_or(o, "m", 7), -5);
    EXPECT_EQ(nxobj_get_int_or(o, "f", 7), 7);
    // Hex reading needs no 0x prefix, and nxobj_set_hex writes none; the typed NXOBJ_HEX setter
    // writes a prefix and eight digits instead.
    EXPECT_EQ(nxobj_get_hex(o, "h"), 0xffu);
    EXPECT_EQ(nxobj_get_hex(o, "absent"), 0u);
    nxobj_set_hex(o, "h", 0xBEEF);
    EXPECT_STREQ(nxobj_get(o, "h"), "beef");
    nxobj_set_int(o, "i", -1);
    EXPECT_STREQ(nxobj_get(o, "i"), "-1");
}

TEST(NxObjAttributes, ByteStringsAsHexText)
{
    Obj o(nxobj_new("key"));
    const unsigned char bytes[] = {0x01, 0x02, 0x0a};
    nxobj_set_bin(o, "value", bytes, 3);
    // The text holds the last byte first, so 01 02 0a becomes 0a0201, and reading reverses it
    // again.
    EXPECT_STREQ(nxobj_get(o, "value"), "0a0201");
    unsigned char out[8] = {};
    EXPECT_EQ(nxobj_get_bin(o, "value", out, sizeof out), 3);
    EXPECT_EQ(0, memcmp(out, bytes, 3));
    // never more than the buffer
    unsigned char two[2] = {};
    EXPECT_EQ(nxobj_get_bin(o, "value", two, 2), 2);
    EXPECT_EQ(two[0], 0x02);  // the text's first two pairs, last byte first
    EXPECT_EQ(two[1], 0x0a);
    EXPECT_EQ(nxobj_get_bin(o, "absent", out, 8), -1);
    nxobj_set(o, "empty", "");
    EXPECT_EQ(nxobj_get_bin(o, "empty", out, 8), -1);
    // a long byte string (heap path)
    unsigned char big[300];
    for (int i = 0; i < 300; ++i)
        big[i] = static_cast<unsigned char>(i);
    nxobj_set_bin(o, "big", big, 300);
    // Two digits for each of the 300 bytes; the values wrap at 256, so the comparison below also
    // covers bytes with the high bit set.
    EXPECT_EQ(strlen(nxobj_get(o, "big")), 600u);
    unsigned char back[300];
    EXPECT_EQ(nxobj_get_bin(o, "big", back, 300), 300);
    EXPECT_EQ(0, memcmp(back, big, 300));
}

TEST(NxObjAttributes, TypedSettersAndBuilders)
{
    Obj o(nxobj_new("o"));
    // Success returns the set itself and failure returns null, which is what lets the builders
    // below report a bad entry.
    EXPECT_EQ(nxobj_set_typed(o, "h", NXOBJ_HEX, 255u), o.p);
    EXPECT_STREQ(nxobj_get(o, "h"), "0x000000ff");
    EXPECT_EQ(nxobj_set_typed(o, "i", NXOBJ_INT, -1), o.p);
    EXPECT_STREQ(nxobj_get(o, "i"), "-1");
    EXPECT_EQ(nxobj_set_typed(o, "t", NXOBJ_TEXT, "hello"), o.p);
    EXPECT_STREQ(nxobj_get(o, "t"), "hello");
    // Taken before the failing calls: a null text, a null set and an unknown kind must each leave
    // the set as it was.
    const std::string before = text_of(o);
    EXPECT_EQ(nxobj_set_typed(o, "t", NXOBJ_TEXT, static_cast<const char *>(nullptr)), nullptr);
    EXPECT_EQ(nxobj_set_typed(o, "s", NXOBJ_SET, static_cast<NxSet *>(nullptr)), nullptr);
    EXPECT_EQ(nxobj_set_typed(o, "x", 99, 1), nullptr);
    EXPECT_EQ(text_of(o), before);

    // a set value is stored as a deep copy
    Obj sub(parse("(inner :a (1))"));
    EXPECT_EQ(nxobj_set_typed(o, "s", NXOBJ_SET, sub.p), o.p);
    NxSet *stored = nxobj_child(o, "s", 0);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, sub.p);
    EXPECT_EQ(text_of(stored), text_of(sub));

    // Arguments come as key, kind and value in turn until a null key. The value must have the type
    // its kind expects, hence 0xffu for hex and the cast on the closing null.
    NxSet *built = nxobj_build("b", "port", NXOBJ_INT, 80, "proto", NXOBJ_TEXT, "tcp", "mask", NXOBJ_HEX,
                               0xffu, static_cast<const char *>(nullptr));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(text_of(built), "(b\n\t:port (80)\n\t:proto (tcp)\n\t:mask (0x000000ff)\n)\n");
    nxobj_free(built);
    // One bad value fails the whole build, even though port before it was fine.
    EXPECT_EQ(nxobj_build("b", "port", NXOBJ_INT, 80, "bad", NXOBJ_TEXT, static_cast<const char *>(nullptr),
                          static_cast<const char *>(nullptr)),
              nullptr);
    EXPECT_EQ(nxobj_set_many(o, "port", NXOBJ_INT, 81, static_cast<const char *>(nullptr)), o.p);
    EXPECT_STREQ(nxobj_get(o, "port"), "81");
    EXPECT_EQ(nxobj_set_many(o, "q", 7, 0, static_cast<const char *>(nullptr)), nullptr);
}

TEST(NxObjAttributes, KindsAnyAndCacheModes)
{
    Obj o(parse("(srv :type (RadiusServer) :version (v2) :cacheufp (Client2nd))"));
    const char *versions[] = {"V1", "v2", nullptr};
    const char *other[] = {"v9", nullptr};
    // The kind is matched against the start of the type, ignoring case, so both "radius" and "rad"
    // fit RadiusServer.
    EXPECT_EQ(nxobj_is_kind(o, "radius", nullptr, nullptr), 1);
    EXPECT_EQ(nxobj_is_kind(o, "rad", "version", versions), 1);
    EXPECT_EQ(nxobj_is_kind(o, "rad", "version", other), 0);
    EXPECT_EQ(nxobj_is_kind(o, "rad", "version", nullptr), 0);  // present, no list
    // An object that lacks the attribute passes whatever the list says; only a present value has
    // to be in the list.
    EXPECT_EQ(nxobj_is_kind(o, "rad", "absent", other), 1);
    EXPECT_EQ(nxobj_is_kind(o, "tac", nullptr, nullptr), 0);
    EXPECT_EQ(nxobj_cacheufp_mode(o), 3);
    Obj pair(parse("(p :service (s) :resource (r :cacheufp (SERVER)))"));
    EXPECT_EQ(nxobj_has_service_and_resource(pair), 1);
    EXPECT_EQ(nxobj_has_service_and_resource(o), 0);
    EXPECT_EQ(nxobj_resource_cacheufp_mode(pair), 1);
    EXPECT_EQ(nxobj_resource_cacheufp_mode(o), 0);

    Obj any1(parse("(ANY)"));
    Obj any2(parse("(col : (Any) : (x))"));
    // Only the first list element decides: here it is x, so the any behind it does not count.
    Obj not_any(parse("(col : (x) : (any))"));
    EXPECT_EQ(nxobj_is_any(any1), 1);
    EXPECT_EQ(nxobj_is_any(any2), 1);
    EXPECT_EQ(nxobj_is_any(not_any), 0);
    EXPECT_EQ(nxobj_is_any(nullptr), 0);
}

TEST(NxObjLists, ChildrenValuesAndFinding)
{
    // Three values are list elements, under the empty key; include and other bring the total to
    // five. Web and web differ only in case, which tells the exact searches from the ones that
    // ignore it.
    Obj tbl(parse("(tbl : (Web :type (host) :ipaddr (10.0.0.1)) : (mail :type (HOST) :ipaddr ()) "
                  ":include (x : (deep :type (net))) : (web :type (network)) :other (zz))"));
    EXPECT_EQ(nxobj_list_count(tbl), 3);
    EXPECT_STREQ(nxobj_name(nxobj_list_nth(tbl, 2)), "web");
    EXPECT_EQ(nxobj_list_nth(tbl, 3), nullptr);
    EXPECT_STREQ(nxobj_get(nxobj_list_find(tbl, "web"), "type"), "network");  // case counts
    EXPECT_STREQ(nxobj_name(nxobj_list_find_nocase(tbl, "WEB")), "Web");
    EXPECT_EQ(nxobj_list_find(tbl, "zz"), nullptr);  // not a list element
    EXPECT_STREQ(nxobj_name(nxobj_find_value(tbl, "zz")), "zz");
    EXPECT_STREQ(nxobj_name(nxobj_list_find_name_or_addr(tbl, "10.0.0.1")), "Web");
    EXPECT_EQ(nxobj_list_find_name_or_addr(tbl, ""), nullptr);  // an empty ipaddr never matches
    EXPECT_STREQ(nxobj_name(nxobj_find_typed(tbl, "", "host")), "Web");
    // The search goes through the include value x into its own list to reach deep. The predicate
    // swaps a missing type for an empty text because strcmp must not get a null.
    EXPECT_STREQ(nxobj_name(nxobj_find_included(tbl, [](NxSet *s) {
                     return static_cast<int>(strcmp(nxobj_type(s) ? nxobj_type(s) : "", "net") == 0);
                 })),
                 "deep");

    EXPECT_EQ(names_of(nxobj_values(tbl, "")), "Web mail web");
    // An empty key selects the list elements, while a null key selects the values of every key in
    // stored order.
    EXPECT_EQ(names_of(nxobj_values(tbl, nullptr)), "Web mail x web zz");
    EXPECT_EQ(names_of(nxobj_values(tbl, "other")), "zz");
    EXPECT_EQ(nxobj_values(nullptr, ""), nullptr);
    EXPECT_EQ(names_of(nxobj_values_sorted(tbl, "",
                                           [](const void *a, const void *b) {
                                               // The comparator receives pointers to the array's
                                               // slots, so each side is dereferenced once to reach
                                               // the set. Upper case sorts before lower case in
                                               // strcmp, giving Web, mail, web.
                                               return strcmp((*static_cast<NxSet *const *>(a))->Name().Text(),
                                                             (*static_cast<NxSet *const *>(b))->Name().Text());
                                           })),
              "Web mail web");
    // mail has an empty ipaddr and web has none; both read as the empty text, so only Web passes.
    EXPECT_EQ(names_of(nxobj_values_filtered(tbl, "", [](NxSet *s) { return nxobj_get(s, "ipaddr")[0] != 0 ? 1 : 0; })),
              "Web");
    const char **names = nxobj_list_names(tbl);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], "Web");
    EXPECT_STREQ(names[2], "web");
    EXPECT_EQ(names[3], nullptr);
    free(names);
    const char **all = nxobj_value_names(tbl);
    EXPECT_STREQ(all[4], "zz");
    EXPECT_EQ(all[5], nullptr);
    // This array is released with delete[], whereas the one from nxobj_list_names is released with
    // free; the two must not be swapped.
    delete[] all;

    // children
    EXPECT_EQ(nxobj_child(tbl, "missing", 0), nullptr);
    NxSet *made = nxobj_child(tbl, "missing", 1);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(nxobj_name(made), "");
    EXPECT_EQ(nxobj_child(tbl, "missing", 1), made);
    nxobj_remove(tbl, "missing");
    EXPECT_EQ(nxobj_child(tbl, "missing", 0), nullptr);
    nxobj_remove_values(tbl, "");
    EXPECT_EQ(nxobj_list_count(tbl), 0);
    // The three list elements are gone, and the values under include and other remain.
    EXPECT_EQ(nxobj_count(tbl), 2);
    nxobj_clear(tbl);
    EXPECT_EQ(nxobj_is_empty(tbl), 1);
}

TEST(NxObjLists, AddingSharesAndNamedReplaces)
{
    Obj list(nxobj_new_unnamed());
    // Not read again after the next line, since the element that replaces it may end its life.
    NxSet *a = nxobj_new_element(list, "a", "host");
    NxSet *a2 = nxobj_new_element(list, "a", "network");  // same name: replaces
    NxSet *b = nxobj_new_element(list, "b", "host");
    EXPECT_EQ(names_of(nxobj_values(list, "")), "a b");
    EXPECT_EQ(nxobj_list_nth(list, 0), a2);
    (void)a;
    // Each slot that holds a value counts for two in RefCount: b reads 2 in one slot, 4 in two,
    // and 2 again after one is removed.
    EXPECT_EQ(b->RefCount(), 2);
    nxobj_append(list, b);  // duplicates allowed
    EXPECT_EQ(b->RefCount(), 4);
    nxobj_remove_value(list, b);  // the first one, by identity
    EXPECT_EQ(b->RefCount(), 2);
    EXPECT_EQ(names_of(nxobj_values(list, "")), "a b");

    Obj o(nxobj_new("o"));
    NxSet *v1 = nxobj_new("v1");
    nxobj_add(o, "k", v1);
    nxobj_add(o, "k", v1);
    EXPECT_EQ(v1->RefCount(), 4);
    // Only the first of the two slots changes, so v1 stays behind in the second.
    nxobj_put(o, "k", nxobj_new("v2"));  // replaces the first
    EXPECT_EQ(names_of(nxobj_values(o, "k")), "v2 v1");
    nxobj_list_set_named(o, nxobj_new("el"));
    EXPECT_EQ(nxobj_list_count(o), 1);
}

TEST(NxObjCopy, CopyAssignAndAdd)
{
    Obj src(parse("(s :type (host) :_local (1) : (m))"));
    Obj shallow(nxobj_copy_shallow(src));
    // A shallow copy has its own slots but points to the same value sets, so a change inside a
    // value shows in both.
    EXPECT_EQ(nxobj_child(shallow, "type", 0), nxobj_child(src, "type", 0));
    Obj deep(nxobj_copy_deep(src));
    EXPECT_NE(nxobj_child(deep, "type", 0), nxobj_child(src, "type", 0));
    EXPECT_STREQ(nxobj_get(deep, "_local"), "1");
    Obj dup(nxobj_dup(src));
    EXPECT_STREQ(nxobj_name(dup), "s");
    EXPECT_EQ(nxobj_count(dup), 3);
    Obj dup_null(nxobj_dup(nullptr));
    EXPECT_STREQ(nxobj_name(dup_null), "");

    Obj dst(parse("(d :type (net) :x (1))"));
    nxobj_assign(dst, src);
    EXPECT_STREQ(nxobj_name(dst), "d");
    // The assignment drops x and keeps the destination's name. The _local entry is copied but does
    // not appear in the written text, which is why the count below is 3 and not 2.
    EXPECT_EQ(text_of(dst), "(d\n\t:type (host)\n\t: (m)\n)\n");
    nxobj_assign(dst, dst);
    EXPECT_EQ(nxobj_count(dst), 3);
    // assigning a set from inside the destination keeps it alive
    Obj outer(parse("(o :inner (i :a (1)))"));
    nxobj_assign(outer, nxobj_child(outer, "inner", 0));
    EXPECT_STREQ(nxobj_get(outer, "a"), "1");

    // The source grows while it is being walked, so the walk must stop at the three entries
    // present at the start; following its own additions would never end.
    nxobj_add_all(dst, dst);  // doubles, and ends
    EXPECT_EQ(nxobj_count(dst), 6);

    Obj base(parse("(b :type (host) :color (red) : (m :v (1)))"));
    Obj upd(parse("(u :color (blue) :new (n) : (m :v (2)) : (z))"));
    // Each variant starts from its own shallow copy, so replacing values in one leaves base as it
    // was for the next.
    Obj add_missing(nxobj_copy_shallow(base));
    // Presence is judged by key alone: color exists, and so does the empty key, so neither m nor z
    // is taken and only new is added.
    nxobj_add_missing(add_missing, upd);
    EXPECT_EQ(text_of(add_missing), "(b\n\t:type (host)\n\t:color (red)\n\t: (m\n\t\t:v (1)\n\t)\n\t:new (n)\n)\n");
    Obj set_all(nxobj_copy_shallow(base));
    nxobj_set_all(set_all, upd);
    EXPECT_STREQ(nxobj_get(set_all, "color"), "blue");
    // every list element of the source lands on the first one of the destination
    EXPECT_EQ(names_of(nxobj_values(set_all, "")), "z");
    Obj named(nxobj_copy_shallow(base));
    // Here an entry matches only when key and value name both agree.
    nxobj_set_named_all(named, upd);
    EXPECT_EQ(nxobj_list_count(named), 2);  // m replaced by name, z added
    EXPECT_STREQ(nxobj_get(nxobj_list_find(named, "m"), "v"), "2");
    EXPECT_STREQ(nxobj_get(named, "color"), "red");  // the colour leaves have different names
    EXPECT_EQ(names_of(nxobj_values(named, "color")), "red blue");

    // a source that lives inside the destination and is replaced there stays
    // alive until its walk ends
    Obj holder(parse("(d : (s : (x) : (y)))"));
    // x takes the slot of s, the very set being walked, and then y takes the slot of x, so only y
    // is left.
    nxobj_set_all(holder, nxobj_list_nth(holder, 0));
    EXPECT_EQ(names_of(nxobj_values(holder, "")), "y");
    Obj holder2(parse("(d :k (s :k (s :v (1)) :k (t)))"));
    // The inner s replaces the outer one of the same name, which is the set being walked, and t is
    // then added beside it. The v read below proves that the inner s won.
    nxobj_set_named_all(holder2, nxobj_child(holder2, "k", 0));
    EXPECT_EQ(names_of(nxobj_values(holder2, "k")), "s t");
    EXPECT_STREQ(nxobj_get(nxobj_child(holder2, "k", 0), "v"), "1");
}

TEST(NxObjCopy, SavedSetIsADeepCopy)
{
    Obj o(parse("(o :a (1))"));
    nxobj_set_saved(o);
    NxSet *saved = nxobj_saved();
    ASSERT_NE(saved, nullptr);
    EXPECT_NE(saved, o.p);
    nxobj_set(o, "a", "2");
    // The saved set is fetched again after each change, because nxobj_set_saved replaces it and an
    // older pointer may be dead.
    EXPECT_STREQ(nxobj_get(nxobj_saved(), "a"), "1");
    nxobj_set_saved(nxobj_saved());  // replacing by a copy of itself is safe
    EXPECT_STREQ(nxobj_get(nxobj_saved(), "a"), "1");
    nxobj_set_saved(nullptr);
    EXPECT_EQ(nxobj_saved(), nullptr);
}

TEST(NxObjMerge, FillsWhatIsMissingAndNeverOverwrites)
{
    Obj dst(parse("(h :type (host) :ipaddr () :color (red))"));
    Obj src(parse("(h :type (host) :ipaddr (10.1.1.1) :comments (\"new host\") :color (blue) :_tmp (x))"));
    // An empty value counts as missing, so ipaddr is filled; color has a value and keeps it. The
    // _tmp entry is left out of the merge.
    nxobj_merge(dst, src);
    EXPECT_STREQ(nxobj_get(dst, "ipaddr"), "10.1.1.1");
    EXPECT_STREQ(nxobj_get(dst, "comments"), "new host");
    EXPECT_STREQ(nxobj_get(dst, "color"), "red");
    EXPECT_EQ(nxobj_child(dst, "_tmp", 0), nullptr);

    Obj net(parse("(n :type (network) :ipaddr ())"));
    const std::string before = text_of(net);
    // These two differ in name and in type, and the destination stays as it was, even its empty
    // ipaddr.
    nxobj_merge(net, src);
    EXPECT_EQ(text_of(net), before);
    nxobj_merge(nullptr, src);
    nxobj_merge(net, nullptr);

    // a list element named by an address merges into the element with that ipaddr
    Obj tbl(parse("(t : (gw :type (gateway) :ipaddr (10.0.0.1)))"));
    Obj found(parse("(t : (10.0.0.1 :type (gateway) :os (linux)) : (other :type (host)))"));
    nxobj_merge(tbl, found);
    EXPECT_EQ(nxobj_list_count(tbl), 2);
    EXPECT_STREQ(nxobj_get(nxobj_list_find(tbl, "gw"), "os"), "linux");
    EXPECT_NE(nxobj_list_find(tbl, "other"), nullptr);

    // nested sets merge recursively when their names agree
    Obj d2(parse("(x :sub (s :a (1)))"));
    Obj s2(parse("(x :sub (s :b (2)))"));
    nxobj_merge(d2, s2);
    EXPECT_STREQ(nxobj_get(nxobj_child(d2, "sub", 0), "b"), "2");
    nxobj_merge(d2, d2);
}

// n0 .. n<levels-1>, each holding the next one twice as list elements; the
// last holds `leaf`.
NxSet *doubling_chain(int levels, NxSet *leaf)
{
    NxSet *next = leaf;
    // Built from the last level up, since a set can only hold one that already exists. With three
    // levels, n0 holds n1 twice, n1 holds n2 twice and n2 holds the leaf once: three sets and a
    // leaf, but four paths.
    for (int i = levels - 1; i >= 0; --i) {
        NxSet *s = nxobj_new(("n" + std::to_string(i)).c_str());
        nxobj_append(s, next);
        if (i < levels - 1)
            nxobj_append(s, next);
        next = s;
    }
    return next;
}

TEST(NxObjMerge, SetsSharedAlongManyPathsStayBounded)
{
    // The plain pointers stay usable because the chains built from them hold the leaves until dst
    // and src go out of scope.
    NxSet *dst_leaf = parse("(leaf :ipaddr (10.0.0.1))");
    NxSet *src_leaf = parse("(leaf :color (red))");
    Obj dst(doubling_chain(48, dst_leaf));
    Obj src(doubling_chain(48, src_leaf));
    nxobj_merge(dst, src);  // 2^48 paths: stops instead of running for ever
    EXPECT_STREQ(nxobj_get(dst_leaf, "color"), "red");  // the first path was merged
    EXPECT_STREQ(nxobj_get(dst_leaf, "ipaddr"), "10.0.0.1");
}

TEST(NxObjReferences, MakeResolveAndReport)
{
    Obj web(nxobj_new("web"));
    Obj ref(nxobj_make_ref(web));
    // A reference is an unnamed set of type refobj whose refname is the target's name behind the
    // prefix #_.
    EXPECT_EQ(text_of(ref), "(\n\t:type (refobj)\n\t:refname (\"#_web\")\n)\n");
    EXPECT_EQ(nxobj_is_ref(ref), 1);
    EXPECT_STREQ(nxobj_ref_name(ref), "web");

    Obj list(parse("(l : (Web) : (mail))"));
    EXPECT_EQ(nxobj_resolve_ref(ref, list), nullptr);  // case counts
    Obj mail_ref(nxobj_make_ref_to_name("mail"));
    EXPECT_EQ(nxobj_resolve_ref(mail_ref, list), nxobj_list_nth(list, 1));
    EXPECT_EQ(nxobj_resolve_ref(nullptr, list), nullptr);
    EXPECT_EQ(nxobj_resolve_ref(mail_ref, nullptr), nullptr);
    Obj bare(parse("(\n:type (refobj) :refname (\"#_\"))"));
    EXPECT_EQ(nxobj_resolve_ref(bare, list), nullptr);
    EXPECT_STREQ(nxobj_ref_name(bare), "");
    // A refname shorter than the two-character prefix yields an empty name, yet the error text
    // further down still shows the raw x. The upper-case type is accepted as a reference.
    Obj shortref(parse("(\n:type (REFOBJ) :refname (x))"));
    EXPECT_STREQ(nxobj_ref_name(shortref), "");

    EXPECT_STREQ(nxobj_ref_error(list), "Not a reference");
    EXPECT_STREQ(nxobj_ref_error(ref), "Object web not found");
    EXPECT_STREQ(nxobj_ref_error(shortref), "Object x not found");
    Obj long_ref(nxobj_make_ref_to_name("abcdefghijklmnopqrstuvwxy"));  // 25 characters
    // A name too long for the message is left out whole, not cut: 25 characters vanish while 20
    // still fit.
    EXPECT_STREQ(nxobj_ref_error(long_ref), "Object  not found");
    Obj edge_ref(nxobj_make_ref_to_name("abcdefghijklmnopqrst"));  // 20 characters
    EXPECT_STREQ(nxobj_ref_error(edge_ref), "Object abcdefghijklmnopqrst not found");
}

// Records what the routine read from its set, so the test can tell that it ran on the right one.
int routine_seen = 0;
int note_routine(NxSet *set)
{
    routine_seen = nxobj_get_int_or(set, "arg", 0);
    return 5;
}

TEST(NxObjRoutines, AttributeNamesARegisteredRoutineNeverAnAddress)
{
    Obj o(parse("(o :handler (0x10) :zero (0) :unknown (0x20) :arg (42))"));
    // The number is only a key into the table of registered routines; the attribute's hex text is
    // looked up there.
    nxobj_register_routine(0x10, note_routine);
    EXPECT_EQ(nxobj_call_routine(o, "handler"), 5);
    EXPECT_EQ(routine_seen, 42);
    // Zero means no routine and returns 0, whereas an unregistered number or an absent attribute
    // returns -1.
    EXPECT_EQ(nxobj_call_routine(o, "zero"), 0);
    EXPECT_EQ(nxobj_call_routine(o, "unknown"), -1);
    EXPECT_EQ(nxobj_call_routine(o, "absent"), -1);
    // Registering null removes the entry, so the same attribute now fails like an unknown one.
    nxobj_register_routine(0x10, nullptr);
    EXPECT_EQ(nxobj_call_routine(o, "handler"), -1);
}

} // namespace
