// Large documents are read into an arena: their sets must behave as any
// other set when they outlive the read, are edited afterwards, are given to
// another owner or are freed on another thread; and the arena's runs must
// come back for reuse once everything cut from them is gone.
#include "nxset/SetPool.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/support/setholder.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::string text_of_arena(NxSet *s)
{
    const char *t = nxset_to_string(nullptr, 0, s);
    return t ? t : "<write failed>";
}

// A document shaped like an objects database: a table of named objects, each
// with leaves and a nested list, and groups that name earlier objects (so the
// read shares them). `objects` of 10 sets each.
std::string document(int objects)
{
    NxSet *db = new NxSet();
    NxSet *table = new NxSet(NxAtom("network_objects"));
    std::vector<NxSet *> made;
    for (int i = 0; i < objects; ++i) {
        NxSet *o = new NxSet(NxAtom(("host-" + std::to_string(i)).c_str()));
        o->Add(NxAtom("type"), new NxSet(NxAtom("host")));
        o->Add(NxAtom("ipaddr"), new NxSet(NxAtom(("10.1." + std::to_string(i % 250) + "." + std::to_string(i % 7)).c_str())));
        o->Add(NxAtom("comments"), new NxSet(NxAtom(i % 3 ? "kept \"as is\"" : "")));
        o->Add(NxAtom("_local"), new NxSet(NxAtom("never written")));
        NxSet *ifs = new NxSet();
        for (int k = 0; k < 2; ++k) {
            NxSet *itf = new NxSet(NxAtom(("eth" + std::to_string(k)).c_str()));
            itf->Add(NxAtom("netmask"), new NxSet(NxAtom("255.255.255.0")));
            ifs->Add(NxAtom(""), itf);
        }
        o->Add(NxAtom("interfaces"), ifs);
        table->Add(NxAtom(""), o);
        made.push_back(o);
        if (i % 50 == 49) {
            NxSet *group = new NxSet(NxAtom(("group-" + std::to_string(i)).c_str()));
            group->Add(NxAtom("type"), new NxSet(NxAtom("group")));
            for (int m = i - 49; m <= i; m += 7)
                group->Add(NxAtom(""), made[static_cast<size_t>(m)]);
            table->Add(NxAtom(""), group);
        }
    }
    db->Add(NxAtom("network_objects"), table);
    std::string text = text_of_arena(db);
    nxset_release(db);
    return text;
}

// Reads with the arena taken after `after` sets (the thread's setting is put back).
NxSet *read_with_arena_after(const std::string &text, unsigned after)
{
    unsigned old = nxset_io_arena_after(after);
    NxSet *s = nxset_from_string(text.c_str());
    nxset_io_arena_after(old);
    return s;
}

// The objects of the document's table, each held once more.
std::vector<NxSet *> hold_objects(NxSet *doc)
{
    std::vector<NxSet *> held;
    NxSetIter it(doc->ValueAt(0));
    while (NxSet *o = it.Next())
        held.push_back(nxset_addref(o));
    return held;
}

TEST(SetArena, LargeReadGivesWhatThePoolReadGives)
{
    const std::string text = document(400);
    SetHolder pooled(read_with_arena_after(text, ~0u));
    SetHolder arena(nxset_from_string(text.c_str()));  // the default: an arena past the first sets
    ASSERT_TRUE(pooled.get());
    ASSERT_TRUE(arena.get());
    EXPECT_EQ(text_of_arena(pooled), text);
    EXPECT_EQ(text_of_arena(arena), text);
    EXPECT_STREQ(nxset_to_string_by_name(nullptr, 0, arena), nxset_to_string_by_name(nullptr, 0, pooled));

    // The first sets come from the pool, the later ones and their arrays from the arena.
    NxSet *table = arena->ValueAt(0);
    NxSet *last = table->ValueAt(table->Count() - 1);
    EXPECT_FALSE(nxset_arena_owns(table->ValueAt(0)->ValueAt(0)));
    EXPECT_TRUE(nxset_arena_owns(last));
    EXPECT_TRUE(nxset_arena_owns(last->ValueAt(0)));
    NxSet *pooled_table = pooled->ValueAt(0);
    EXPECT_FALSE(nxset_arena_owns(pooled_table->ValueAt(pooled_table->Count() - 1)));

    // A group names earlier objects: the read shares them, arena or not.
    NxSet *group = table->ValueAt(300 + 300 / 50 + 50);  // six groups before object 300
    ASSERT_STREQ(group->Name().Text(), "group-349");
    EXPECT_EQ(group->ValueAt(1), table->ValueAt(300 + 300 / 50));
    EXPECT_EQ(group->ValueAt(1)->RefCount(), 4);
}

TEST(SetArena, SmallReadsStayInThePool)
{
    SetHolder s(nxset_from_string("(a\n\t:b (c)\n\t:d (\n\t\t: (e)\n\t)\n)\n"));
    ASSERT_TRUE(s.get());
    EXPECT_FALSE(nxset_arena_owns(s.get()));
    EXPECT_FALSE(nxset_arena_owns(s->ValueAt(1)->ValueAt(0)));
}

TEST(SetArena, SetsOutliveTheirDocumentAndAreEditedAfterwards)
{
    const std::string text = document(300);
    NxSet *doc = nxset_addref(read_with_arena_after(text, 0));
    ASSERT_TRUE(doc);
    std::vector<NxSet *> kept = hold_objects(doc);
    ASSERT_GT(kept.size(), 250u);
    std::vector<std::string> before;
    for (NxSet *o : kept) {
        ASSERT_TRUE(nxset_arena_owns(o));
        before.push_back(text_of_arena(o));
    }
    nxset_release(doc);  // the table and the root go; the objects stay

    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(text_of_arena(kept[i]), before[i]) << "object " << i;

    // The same edits on an arena-built object and on a copy built the
    // ordinary way must give the same set: growing the array (it leaves the
    // arena), removing, replacing, renaming.
    NxSet *edited = kept[7];
    SetHolder model(nxset_copy(edited, -1));
    ASSERT_FALSE(nxset_arena_owns(model.get()));
    for (NxSet *s : {edited, model.get()}) {
        for (int i = 0; i < 40; ++i)
            s->Add(NxAtom("extra"), new NxSet(NxAtom(std::to_string(i).c_str())));
        s->Remove(NxAtom("ipaddr"));
        s->RemoveAt(0);
        s->Set(NxAtom("comments"), new NxSet(NxAtom("changed")));
        s->Find(NxAtom("interfaces"))->ValueAt(1)->Rename(NxAtom("eth9"));
        s->Rename(NxAtom("renamed"));
    }
    EXPECT_EQ(text_of_arena(edited), text_of_arena(model));
    EXPECT_EQ(edited->Count(), 42);
    for (NxSet *o : kept)
        nxset_release(o);
}

TEST(SetArena, SetsHandedToAnotherOwnerSurviveTheirDocument)
{
    const std::string text = document(200);
    NxSet *a = nxset_addref(read_with_arena_after(text, 0));
    NxSet *b = nxset_addref(read_with_arena_after(text, 0));
    ASSERT_TRUE(a && b);
    // An object of `a` becomes an attribute of a set of `b`, and a plain
    // set built here takes a whole table of `a`.
    NxSet *moved = a->ValueAt(0)->ValueAt(5);
    const std::string moved_text = text_of_arena(moved);
    NxSet *target = b->ValueAt(0)->ValueAt(3);
    target->Add(NxAtom("peer"), moved);
    SetHolder owner(new NxSet(NxAtom("owner")));
    owner->Add(NxAtom("table"), a->ValueAt(0));
    const std::string table_text = text_of_arena(a->ValueAt(0));
    nxset_release(a);

    EXPECT_EQ(text_of_arena(target->Find(NxAtom("peer"))), moved_text);
    EXPECT_EQ(text_of_arena(owner->ValueAt(0)), table_text);
    // The moved object leaves the table it came from: it lives on in `b`.
    owner->ValueAt(0)->RemoveAt(5);
    EXPECT_EQ(text_of_arena(target->Find(NxAtom("peer"))), moved_text);
    owner.reset(nullptr);
    EXPECT_EQ(text_of_arena(target->Find(NxAtom("peer"))), moved_text);
    nxset_release(b);
}

TEST(SetArena, SetsFreedOnAnotherThreadAndRunsComeBack)
{
    const std::string text = document(400);
    // Reading and freeing the same document over and over takes no new
    // runs once the first round has made them.
    for (int i = 0; i < 2; ++i)
        nxset_release(read_with_arena_after(text, 0));
    const size_t warm = nxset_arena_runs_made();
    EXPECT_GT(warm, 0u);
    for (int i = 0; i < 10; ++i)
        nxset_release(read_with_arena_after(text, 0));
    EXPECT_EQ(nxset_arena_runs_made(), warm);

    // Half the objects are freed by another thread after the document is
    // gone, the rest here; then the runs are all back.
    NxSet *doc = nxset_addref(read_with_arena_after(text, 0));
    std::vector<NxSet *> kept = hold_objects(doc);
    nxset_release(doc);
    std::vector<NxSet *> theirs(kept.begin(), kept.begin() + static_cast<long>(kept.size() / 2));
    std::thread other([&theirs] {
        for (NxSet *o : theirs)
            nxset_release(o);
    });
    other.join();
    for (size_t i = kept.size() / 2; i < kept.size(); ++i)
        nxset_release(kept[i]);
    for (int i = 0; i < 10; ++i)
        nxset_release(read_with_arena_after(text, 0));
    EXPECT_EQ(nxset_arena_runs_made(), warm);

    // While one leaf of a document is held, its run stays taken; the reads
    // after it need at most that one run more.
    doc = nxset_addref(read_with_arena_after(text, 0));
    NxSet *leaf = nxset_addref(doc->ValueAt(0)->ValueAt(100)->ValueAt(0));
    nxset_release(doc);
    for (int i = 0; i < 10; ++i)
        nxset_release(read_with_arena_after(text, 0));
    EXPECT_LE(nxset_arena_runs_made(), warm + 1);
    EXPECT_STREQ(leaf->Name().Text(), "host");
    nxset_release(leaf);
}

TEST(SetArena, FailedReadsGiveBackWhatTheyBuilt)
{
    std::string text = document(200);
    const size_t cut = text.size() * 3 / 4;
    for (int i = 0; i < 3; ++i)
        nxset_release(read_with_arena_after(text, 0));
    const size_t warm = nxset_arena_runs_made();
    const std::vector<std::string> broken = {
        text.substr(0, cut),                               // ends early
        text.substr(0, cut) + "\n\t\t:key nowhere\n)\n)\n",  // names what is not in scope
        text.substr(0, cut) + "\n\t\t:key (x\n",            // a set never closed
    };
    for (const std::string &t : broken) {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(read_with_arena_after(t, 0), nullptr);
    }
    EXPECT_EQ(nxset_arena_runs_made(), warm);

    // Sets named again inside a set that never closes keep exactly the
    // references they had: the caller's definitions and earlier siblings.
    SetHolder defs(new NxSet());
    NxSet *list = new NxSet();
    NxSet *any = new NxSet(NxAtom("Any"));
    list->Add(NxAtom(""), any);
    defs->Add(NxAtom("objects"), list);
    const int held = any->RefCount();
    for (unsigned after : {0u, ~0u}) {
        unsigned old = nxset_io_arena_after(after);
        EXPECT_EQ(nxset_from_string_defs("(top\n\t: (x :k (v))\n\t: (g :m Any :m x :m Any :m (y\n", defs), nullptr);
        EXPECT_EQ(nxset_from_string_defs("(top : (x) :a x :b Any :c nowhere)", defs), nullptr);
        nxset_io_arena_after(old);
        EXPECT_EQ(any->RefCount(), held);
    }
    SetHolder ok(nxset_from_string_defs("(top :a Any :b Any)", defs));
    ASSERT_TRUE(ok.get());
    EXPECT_EQ(any->RefCount(), held + 4);
}

} // namespace
