/*
 * Checks interned atoms, the sets keyed by them, and the copying, iterating, size accounting and
 * change callbacks built on those sets. An atom is a counted handle to one shared text record, so
 * keys compare by identity, and a set holds counted references to the values added to it. Tests
 * pass raw pointers into a parent and release only the parent, unless they took a reference of
 * their own. A set's count moves in steps of two per reference, and the expected numbers below
 * rest on that. The atom table outlives each test, so its size is compared with a value read at
 * the start.
 */
#include "nxset/nxset.h"

#include "nxset/nxcallback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

NxSet *Leaf(const char *text)
{
    return new NxSet(NxAtom(text));
}

// Drains the iterator it is given, which is taken by reference and left at its end. A caller that
// wants another pass must Reset it or build a new one.
std::vector<std::string> Names(NxSetIter &it)
{
    std::vector<std::string> out;
    while (NxSet *v = it.Next())
        out.push_back(v->Name().Text());
    return out;
}

TEST(Atom, EqualTextsShareOneRecordAndCountHandles)
{
    int before = nxatom_count();
    {
        NxAtom a("atom-identity-key");
        // Built at run time so that its characters sit at a different address from the literal
        // above. Equality therefore has to come from the table finding the same text.
        NxAtom b(std::string("atom-identity-") .append("key").c_str());
        EXPECT_TRUE(a == b);
        EXPECT_EQ(a.Record(), b.Record());
        EXPECT_EQ(a.RefCount(), 2);
        EXPECT_EQ(nxatom_count(), before + 1);
        {
            NxAtom c = a;
            EXPECT_EQ(a.RefCount(), 3);
        }
        EXPECT_EQ(a.RefCount(), 2);
        NxAtom other("atom-identity-other");
        EXPECT_FALSE(a == other);
        EXPECT_EQ(nxatom_count(), before + 2);
    }
    // The last handle gone, the texts leave the table.
    EXPECT_EQ(nxatom_count(), before);
    NxAtom again("atom-identity-key");
    // A count of 1 shows a newly interned record, with nothing carried over from the two handles
    // that shared this text before.
    EXPECT_EQ(again.RefCount(), 1);
}

TEST(Atom, NullAndEmptyAtomsDifferButBothReadEmpty)
{
    int before = nxatom_count();
    NxAtom null_atom(static_cast<const char *>(nullptr));
    NxAtom empty("");
    NxAtom deflt;
    EXPECT_STREQ(null_atom.Text(), "");
    EXPECT_STREQ(empty.Text(), "");
    EXPECT_FALSE(null_atom == empty);
    EXPECT_TRUE(null_atom == deflt);
    EXPECT_TRUE(null_atom.IsNull());
    EXPECT_FALSE(empty.IsNull());
    // The largest 32-bit int marks a static atom. Copying one must leave the number alone, since a
    // single increment would overflow it.
    EXPECT_EQ(empty.RefCount(), 0x7fffffff);
    // Static atoms never touch the table.
    EXPECT_EQ(nxatom_count(), before);
    {
        NxAtom copy = empty;
        EXPECT_EQ(empty.RefCount(), 0x7fffffff);
    }
    EXPECT_TRUE(NxAtom("") == empty);
}

TEST(Atom, ManyAtomsStayInternedAcrossTableGrowth)
{
    int before = nxatom_count();
    // No space is reserved, so the vector moves its atoms several times as it grows. The count of
    // 2 checked later, one for the held atom and one for the new handle, also shows that those
    // moves leaked no reference.
    std::vector<NxAtom> held;
    for (int i = 0; i < 50000; ++i)
        held.emplace_back(("grow-" + std::to_string(i)).c_str());
    EXPECT_EQ(nxatom_count(), before + 50000);
    // Samples 51 of the texts, from 0 to 49850. Had growth lost a record, the lookup would intern
    // a second one, and both the equality and the count of 2 would fail.
    for (int i = 0; i < 50000; i += 997) {
        NxAtom again(("grow-" + std::to_string(i)).c_str());
        EXPECT_TRUE(again == held[static_cast<size_t>(i)]);
        EXPECT_EQ(again.RefCount(), 2);
    }
    held.clear();
    EXPECT_EQ(nxatom_count(), before);
}

// Records of every length, freed and interned again in between, keep their
// own texts: a freed record's memory is reused only for a later atom.
TEST(Atom, RecordsOfAllLengthsSurviveFreeingAndReuse)
{
    const int base = nxatom_count();
    // Appends the length to the fill, so length 5 with 'k' gives "kkkkk5". The fill letter keeps
    // the three families of texts apart at equal lengths.
    auto text = [](size_t len, char fill) { return std::string(len, fill) + std::to_string(len); };
    std::vector<NxAtom> kept, dropped;
    // Interning the two families in turn means that the later clear frees records lying among ones
    // still in use.
    for (size_t len = 1; len <= 300; ++len) {
        kept.emplace_back(text(len, 'k').c_str());
        dropped.emplace_back(text(len, 'd').c_str());
    }
    EXPECT_EQ(nxatom_count(), base + 600);
    dropped.clear();
    EXPECT_EQ(nxatom_count(), base + 300);
    // The same lengths as the dropped texts, so freed memory of a fitting size is available for
    // these records.
    std::vector<NxAtom> fresh;
    for (size_t len = 1; len <= 300; ++len)
        fresh.emplace_back(text(len, 'f').c_str());
    for (size_t len = 1; len <= 300; ++len) {
        // The strings passed to the constructors were temporaries, long gone by now, so Text must
        // read the atom's own copy. A reused block that overlapped a kept record would show up
        // here as a changed text.
        EXPECT_EQ(std::string(kept[len - 1].Text()), text(len, 'k'));
        EXPECT_EQ(std::string(fresh[len - 1].Text()), text(len, 'f'));
        EXPECT_EQ(kept[len - 1].RefCount(), 1);
        EXPECT_TRUE(NxAtom(text(len, 'f').c_str()) == fresh[len - 1]);
        EXPECT_FALSE(NxAtom(text(len, 'd').c_str()) == fresh[len - 1]);
    }
    fresh.clear();
    kept.clear();
    EXPECT_EQ(nxatom_count(), base);
}

TEST(Atom, AssignmentAndMoveKeepCountsRight)
{
    NxAtom a("atom-move-a");
    NxAtom b("atom-move-b");
    b = a;
    EXPECT_EQ(a.RefCount(), 2);
    // A move hands over the reference: the count stays at 2, now held by a and c, and b is left as
    // the null atom.
    NxAtom c(std::move(b));
    EXPECT_TRUE(b.IsNull());
    EXPECT_EQ(a.RefCount(), 2);
    NxAtom &alias = c;
    c = alias;  // self-assignment keeps the count
    EXPECT_EQ(a.RefCount(), 2);
    EXPECT_TRUE(NxAtom("_local").IsLocal());
    EXPECT_FALSE(a.IsLocal());
}

TEST(Set, AddSetAndFindByAtomIdentity)
{
    NxSet *s = new NxSet(NxAtom("host"));
    EXPECT_EQ(s->Count(), 0);
    EXPECT_EQ(s->Find("type"), nullptr);
    EXPECT_EQ(s->Add("type", Leaf("host")), 0);
    EXPECT_EQ(s->Add("ip", Leaf("10.0.0.1")), 0);
    EXPECT_EQ(s->Add("ip", Leaf("10.0.0.2")), 0);
    EXPECT_EQ(s->Count(), 3);
    // With two values under "ip", Find returns the one added first. The second can be reached only
    // by index or by iterating.
    EXPECT_STREQ(s->Find("ip")->Name().Text(), "10.0.0.1");
    EXPECT_EQ(s->Find("IP"), nullptr);  // case counts
    EXPECT_STREQ(s->KeyAt(2).Text(), "ip");
    EXPECT_STREQ(s->ValueAt(2)->Name().Text(), "10.0.0.2");
    EXPECT_EQ(s->ValueAt(3), nullptr);
    EXPECT_TRUE(s->KeyAt(3).IsNull());
    EXPECT_TRUE(s->KeyAt(-1).IsNull());

    // Set replaces the first attribute with the key (1) or appends (0).
    EXPECT_EQ(s->Set("ip", Leaf("10.0.0.9")), 1);
    EXPECT_STREQ(s->ValueAt(1)->Name().Text(), "10.0.0.9");
    EXPECT_STREQ(s->ValueAt(2)->Name().Text(), "10.0.0.2");
    EXPECT_EQ(s->Set("color", Leaf("red")), 0);
    EXPECT_EQ(s->Count(), 4);

    // Null values are refused and change nothing.
    EXPECT_EQ(s->Add("x", nullptr), -1);
    EXPECT_EQ(s->Set("x", nullptr), -1);
    EXPECT_EQ(s->SetNamed(nullptr, "x"), -1);
    EXPECT_EQ(s->Count(), 4);
    nxset_release(s);
}

TEST(Set, SetWithStoredValueKeepsCount)
{
    NxSet *s = new NxSet();
    NxSet *v = Leaf("v");
    // This reference is the test's own and adds 2; the Add below brings another 2, hence 4. It
    // also keeps v alive to be inspected after the set has let it go.
    nxset_addref(v);
    s->Add("k", v);
    EXPECT_EQ(v->RefCount(), 4);
    // Storing the value already there must neither gain nor lose a reference, although Set still
    // reports a replacement.
    EXPECT_EQ(s->Set("k", v), 1);
    EXPECT_EQ(v->RefCount(), 4);
    // Replacing it drops the set's reference only.
    EXPECT_EQ(s->Set("k", Leaf("w")), 1);
    EXPECT_EQ(v->RefCount(), 2);
    nxset_release(s);
    EXPECT_EQ(v->RefCount(), 2);
    nxset_release(v);
}

// SetNamed looks for an attribute whose key and value name both match. Its results run opposite to
// those of Set: 1 means appended, 0 means replaced.
TEST(Set, SetNamedReplacesByKeyAndValueName)
{
    NxSet *list = new NxSet();
    EXPECT_EQ(list->SetNamed(Leaf("a"), nullptr), 1);
    EXPECT_EQ(list->SetNamed(Leaf("b"), nullptr), 1);
    EXPECT_EQ(list->SetNamed(Leaf("a"), "other"), 1);
    NxSet *a2 = new NxSet(NxAtom("a"));
    a2->Add("marker", Leaf("2"));
    // Only the first entry has both the empty key and the name "a". The entry named "b" differs in
    // name and the one under "other" differs in key, so the count stays at 3.
    EXPECT_EQ(list->SetNamed(a2, nullptr), 0);
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->ValueAt(0), a2);            // replaced in place
    EXPECT_EQ(list->ValueAt(2)->Count(), 0);    // the one under "other" is untouched
    EXPECT_TRUE(list->KeyAt(0) == NxAtom(""));  // null text is the empty key
    nxset_release(list);
}

// The same value under two keys counts as two references, giving 4, and a second parent raises
// that to 6. Remove gives back one reference, and releasing the first parent gives back the other.
TEST(Set, SharedValueLivesUntilLastReferenceGoes)
{
    NxSet *parent = new NxSet();
    NxSet *shared = Leaf("shared");
    parent->Add("a", shared);
    parent->Add("b", shared);
    EXPECT_EQ(shared->RefCount(), 4);
    NxSet *keeper = new NxSet();
    keeper->Add("x", shared);
    EXPECT_EQ(shared->RefCount(), 6);
    EXPECT_EQ(parent->Remove("a"), 0);
    EXPECT_EQ(shared->RefCount(), 4);
    nxset_release(parent);
    EXPECT_EQ(shared->RefCount(), 2);
    EXPECT_STREQ(keeper->Find("x")->Name().Text(), "shared");
    nxset_release(keeper);
}

TEST(Set, ReleaseFreesFreshSetAndIgnoresSmallPointers)
{
    NxSet *s = new NxSet(NxAtom("fresh"));
    // Releasing the set that this global points to writes one line to stderr, which the capture
    // below picks up.
    nxset_debug_watch = s;
    testing::internal::CaptureStderr();
    nxset_release(s);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "debug hook called\n");
    // Cleared because the global still holds the freed address. A later set allocated there would
    // set off the hook again.
    nxset_debug_watch = nullptr;
    nxset_release(nullptr);
    // An address this small cannot be a set, so release has to return before reading through it.
    nxset_release(reinterpret_cast<NxSet *>(9));
    EXPECT_EQ(nxset_addref(nullptr), nullptr);

    // addref returns its argument, so it can wrap a new set. Two references make 4, and one
    // release leaves 2 with the set still alive, whereas a fresh set at 0 is freed by its first
    // release.
    NxSet *held = nxset_addref(new NxSet());
    nxset_addref(held);
    nxset_release(held);
    EXPECT_EQ(held->RefCount(), 2);
    nxset_release(held);
}

TEST(Set, RemoveRenameKeyAndRemoveAt)
{
    NxSet *s = new NxSet();
    EXPECT_EQ(s->Remove("k"), -1);
    EXPECT_EQ(s->RemoveAt(0), -1);
    EXPECT_EQ(s->RenameKey("k", "j"), 0);
    s->Add("k", Leaf("1"));
    s->Add("k", Leaf("2"));
    s->Add("m", Leaf("3"));
    // Only the first matching key is renamed. The second "k" remains, which is why Find then
    // yields "2".
    EXPECT_EQ(s->RenameKey("k", "j"), 1);
    EXPECT_STREQ(s->KeyAt(0).Text(), "j");
    EXPECT_STREQ(s->Find("k")->Name().Text(), "2");
    EXPECT_EQ(s->Remove("absent"), -1);
    EXPECT_EQ(s->Remove("k"), 0);
    EXPECT_EQ(s->Count(), 2);
    // An index past the end returns 0 while the set has attributes; -1 is kept for a set that has
    // none. A result of 0 therefore does not prove that something was removed.
    EXPECT_EQ(s->RemoveAt(5), 0);
    EXPECT_EQ(s->Count(), 2);
    EXPECT_EQ(s->RemoveAt(1), 0);
    EXPECT_EQ(s->Count(), 1);
    EXPECT_EQ(s->RemoveAt(0), 0);
    EXPECT_EQ(s->RemoveAt(0), -1);
    // The list survives emptying: a new add works after it.
    EXPECT_EQ(s->Add("n", Leaf("4")), 0);
    EXPECT_STREQ(s->ValueAt(0)->Name().Text(), "4");
    nxset_release(s);
}

// Builds {a: x{c: leaf}, b: shared, b2: shared, _local: l}
struct CopyFixture {
    NxSet *src = new NxSet(NxAtom("src"));
    NxSet *x = new NxSet(NxAtom("x"));
    NxSet *leaf = Leaf("leaf");
    NxSet *shared = Leaf("shared");
    NxSet *local = Leaf("l");
    // Each Add hands the child to its parent, so the members are borrowed pointers once this has
    // run, valid while src lives. Starting counts are 2 for x and leaf, and 4 for shared, which
    // sits under two keys.
    CopyFixture()
    {
        x->Add("c", leaf);
        src->Add("a", x);
        src->Add("b", shared);
        src->Add("b2", shared);
        src->Add("_local", local);
    }
    ~CopyFixture() { nxset_release(src); }
};

TEST(Copy, DepthZeroSharesEveryChild)
{
    CopyFixture f;
    NxSet *copy = nxset_copy(f.src, 0);
    EXPECT_TRUE(copy->Name() == NxAtom("src"));
    // A copy starts with no reference, like a newly made set, so a single release frees it.
    EXPECT_EQ(copy->RefCount(), 0);
    ASSERT_EQ(copy->Count(), 4);
    EXPECT_EQ(copy->Find("a"), f.x);
    EXPECT_EQ(f.x->RefCount(), 4);
    // Two keys in the source and two in the copy each hold a reference, 4 times 2.
    EXPECT_EQ(f.shared->RefCount(), 8);
    EXPECT_EQ(copy->Find("_local"), f.local);  // local keys are copied too
    nxset_release(copy);
    EXPECT_EQ(f.x->RefCount(), 2);
    EXPECT_EQ(f.shared->RefCount(), 4);
}

TEST(Copy, DepthOneCopiesOneLevel)
{
    CopyFixture f;
    NxSet *copy = nxset_copy_named(f.src, 1, NxAtom("renamed"));
    EXPECT_TRUE(copy->Name() == NxAtom("renamed"));
    NxSet *cx = copy->Find("a");
    ASSERT_NE(cx, nullptr);
    // Depth 1 duplicates the direct children, so x is a new set, but its own attributes still
    // point at the source's values. That is why leaf rises to 4 until the copy goes.
    EXPECT_NE(cx, f.x);
    EXPECT_TRUE(cx->Name() == NxAtom("x"));
    EXPECT_EQ(cx->Find("c"), f.leaf);  // the level below is shared
    EXPECT_EQ(f.leaf->RefCount(), 4);
    nxset_release(copy);
    EXPECT_EQ(f.leaf->RefCount(), 2);
}

TEST(Copy, NegativeDepthSharesNothing)
{
    CopyFixture f;
    NxSet *copy = nxset_copy(f.src, -1);
    NxSet *cx = copy->Find("a");
    EXPECT_NE(cx, f.x);
    EXPECT_NE(cx->Find("c"), f.leaf);
    EXPECT_TRUE(cx->Find("c")->Name() == NxAtom("leaf"));
    // Unchanged from the fixture, which shows that the copy took no reference to any source leaf.
    EXPECT_EQ(f.leaf->RefCount(), 2);
    EXPECT_EQ(f.shared->RefCount(), 4);
    // A value shared in the source becomes two separate copies.
    EXPECT_NE(copy->Find("b"), copy->Find("b2"));
    EXPECT_EQ(copy->Find("b")->RefCount(), 2);
    EXPECT_NE(copy->Find("_local"), nullptr);
    nxset_release(copy);
    EXPECT_EQ(nxset_copy(nullptr, -1), nullptr);
}

TEST(Iter, KeyFilterSelectsListElementsInOrder)
{
    NxSet *s = new NxSet();
    s->Add("", Leaf("one"));
    s->Add("name", Leaf("n"));
    s->Add("", Leaf("two"));
    s->Add("", Leaf("three"));
    NxSetIter all(s);
    EXPECT_EQ(Names(all), (std::vector<std::string>{"one", "n", "two", "three"}));
    // The empty atom is a real key that selects list elements. It differs from the null atom,
    // which as a filter accepts any key.
    NxSetIter elems(s, NxAtom(""));
    EXPECT_EQ(Names(elems), (std::vector<std::string>{"one", "two", "three"}));
    NxSetIter none(s, NxAtom("missing"));
    EXPECT_EQ(none.Next(), nullptr);
    NxSetIter empty;
    EXPECT_EQ(empty.Next(), nullptr);
    NxSet *bare = new NxSet();
    NxSetIter on_bare(bare);
    EXPECT_EQ(on_bare.Next(), nullptr);
    EXPECT_EQ(on_bare.Current(), nullptr);
    nxset_release(bare);
    nxset_release(s);
}

TEST(Iter, SubKeyFilterSkipsValuesWithoutIt)
{
    NxSet *s = new NxSet();
    for (const char *name : {"a", "b", "c", "d"}) {
        NxSet *obj = new NxSet(NxAtom(name));
        if (name[0] == 'b' || name[0] == 'd')
            obj->Add("color", Leaf("red"));
        s->Add(name[0] == 'c' ? "other" : "obj", obj);
    }
    // Both filters must hold: the value's key is "obj" and the value itself has a "color"
    // attribute. "a" fails the second test and "c" the first.
    NxSetIter it(s, NxAtom("obj"), NxAtom("color"));
    EXPECT_EQ(Names(it), (std::vector<std::string>{"b", "d"}));
    NxSetIter any_key(s, NxAtom(), NxAtom("color"));
    EXPECT_EQ(Names(any_key), (std::vector<std::string>{"b", "d"}));
    // Reset replaces the filters as well as the position. "c" has no color, so it would be skipped
    // if the old sub-key filter stayed in force.
    it.Reset(s, NxAtom("other"));
    EXPECT_EQ(Names(it), (std::vector<std::string>{"c"}));
    nxset_release(s);
}

TEST(Iter, CurrentFollowsNextAndStaysOnLastStepAtEnd)
{
    NxSet *s = new NxSet();
    s->Add("k", Leaf("1"));
    s->Add("j", Leaf("2"));
    NxSetIter it(s, NxAtom("k"));
    EXPECT_EQ(it.Current(), nullptr);
    EXPECT_EQ(it.CurrentKey(), nullptr);
    NxSet *first = it.Next();
    EXPECT_EQ(it.Current(), first);
    EXPECT_STREQ(it.CurrentKey(), "k");
    EXPECT_EQ(it.Next(), nullptr);
    // Stepped onto "j" without matching it.
    EXPECT_STREQ(it.CurrentKey(), "j");
    nxset_release(s);
}

TEST(Iter, RemoveAndNextRemovesMatchesAnywhere)
{
    NxSet *s = new NxSet();
    const char *keys[] = {"x", "x", "y", "x", "y", "x"};
    for (int i = 0; i < 6; ++i)
        s->Add(keys[i], Leaf(std::to_string(i).c_str()));
    // Covers removal of the head twice running, of a match between two others, and of the tail.
    // Each call drops the current value and returns the next match, so calling Next as well would
    // skip one.
    NxSetIter it(s, NxAtom("x"));
    NxSet *v = it.Next();
    while (v)
        v = it.RemoveAndNext();
    ASSERT_EQ(s->Count(), 2);
    EXPECT_STREQ(s->ValueAt(0)->Name().Text(), "2");
    EXPECT_STREQ(s->ValueAt(1)->Name().Text(), "4");
    // Appending after removing the tail links from the right node.
    s->Add("z", Leaf("6"));
    EXPECT_STREQ(s->ValueAt(2)->Name().Text(), "6");

    NxSetIter all(s);
    all.Next();
    // Without a filter the iterator stands on "2", so that one is removed and its neighbour "4"
    // comes back, leaving "4" and "6".
    EXPECT_STREQ(all.RemoveAndNext()->Name().Text(), "4");
    EXPECT_EQ(s->Count(), 2);
    nxset_release(s);
}

TEST(Set, MemorySizeCountsNodesAttributesAndSharedValuesEachTime)
{
    NxSet *s = new NxSet();
    NxSet *leaf = Leaf("v");
    s->Add("a", leaf);
    s->Add("b", leaf);
    // root: 16 + 16 + 2 * 20; each leaf reached: 16.
    EXPECT_EQ(nxset_memory_size(s), 16 + 16 + 40 + 16 + 16);
    nxset_release(s);
}

// Counts how often a callback fires. Bump is static so that it can be passed as a plain function,
// with the counter itself travelling as the void pointer; the counter must outlive the
// registration.
struct Counter {
    int calls = 0;
    static void Bump(void *p) { static_cast<Counter *>(p)->calls++; }
};

TEST(Callbacks, ChangesBelowAWatchedSetPropagateUpwards)
{
    NxSet *root = new NxSet(NxAtom("root"));
    NxSet *child = new NxSet(NxAtom("child"));
    root->Add("child", child);
    Counter counter;
    int id = root->AddCallback(new NxCallback(Counter::Bump, &counter));
    EXPECT_GT(id, 0);
    EXPECT_TRUE(root->Watched());
    // Nobody holds a reference to root, so the 1 comes from being watched. Counting references in
    // twos leaves the odd value free for this mark.
    EXPECT_EQ(root->RefCount(), 1);
    EXPECT_TRUE(child->Watched());
    // The child was attached before the callback was registered, so registering on root also has
    // to reach the children already there.
    EXPECT_EQ(child->CallbackCount(), 1);

    child->Add("x", Leaf("1"));
    EXPECT_EQ(counter.calls, 1);
    root->Set("y", Leaf("2"));
    EXPECT_EQ(counter.calls, 2);
    root->Add("_local", Leaf("3"));  // local keys stay quiet
    EXPECT_EQ(counter.calls, 2);
    EXPECT_EQ(root->RemoveAt(99), 0);  // fires although nothing went
    EXPECT_EQ(counter.calls, 3);

    // Replacing the child removes the parent's callback from it.
    nxset_addref(child);
    root->Set("child", Leaf("gone"));
    EXPECT_EQ(child->CallbackCount(), 0);
    child->Add("z", Leaf("4"));
    EXPECT_EQ(counter.calls, 4);  // only the Set above
    nxset_release(child);

    root->RemoveCallback(id);
    EXPECT_EQ(root->CallbackCount(), 0);
    root->Add("w", Leaf("5"));
    EXPECT_EQ(counter.calls, 4);
    // A watched set with no reference is freed by one release.
    nxset_release(root);
}

} // namespace
