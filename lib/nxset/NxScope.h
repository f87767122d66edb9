// Scope of named definitions shared by the text and binary forms of sets.
//
// A set that has a name becomes visible, once it is complete, to its later
// siblings and everything inside them, and to nothing after its parent closes.
// The writers use this to write a shared set once and then by name; the readers
// to bind bare names back to sets. Keys are opaque pointers: atom records (the
// readers and the by-name writer) or set pointers (the pointer-form writer and
// the encoder).
#pragma once

#include <cstdint>

class NxSet;
class NxScopeIndex;
class NxScopeNames;

class NxScope {
public:
    // Levels available: the outermost (0) and 63 nested sets.
    static constexpr int kLevels = 64;

    explicit NxScope(NxSet *outer);
    ~NxScope();
    NxScope(const NxScope &) = delete;
    NxScope &operator=(const NxScope &) = delete;

    // Enters a new level owned by `owner` and returns it; -1 (nothing changed)
    // when all 64 levels are in use.
    int Push(NxSet *owner);
    // Leaves the current level and returns the new one; -1 at level 0.
    int Pop();
    NxSet *Owner() const { return owner_[level_]; }
    int Level() const { return level_; }

    // Defines `set` under `key` at the current level, shadowing older
    // definitions of the key. Returns the level, or -1 without a key or set.
    // `weight` is the caller's own note about the set, handed back by Lookup.
    // Inline: the readers define every named set they close.
    int Define(const void *key, NxSet *set, uint32_t weight = 0)
    {
        if (!key || !set)
            return -1;
        if (pending_size_ == pending_cap_)
            GrowPending();
        pending_[pending_size_++] = Pending{key, set, level_, weight};
        return level_;
    }
    // The newest visible definition of `key`, or null. Stale definitions met
    // on the way are dropped. With `weight`, *weight points at the note kept
    // with the definition (valid until the next Define or Lookup).
    NxSet *Lookup(const void *key, uint32_t **weight = nullptr);

    // Makes `index` (or nothing) the level-0 definitions the scope starts
    // with, in place of defining them one by one. They stay visible at every
    // level and the scope's own definitions shadow them. The index must
    // outlive the scope.
    void UseIndex(const NxScopeIndex *index) { index_ = index; }
    // The same for a reader: the definitions' names, which must outlive the scope.
    void UseNames(const NxScopeNames *names) { names_ = names; }

private:
    struct Def;
    struct Slot;
    struct Pending {
        const void *key;
        NxSet *set;
        int level;
        uint32_t weight;
    };
    void GrowPending();

    bool Visible(const Def &d) const;
    // Frees the definitions at the front of a chain that are no longer
    // visible; the first visible one (or 0).
    uint32_t DropStale(uint32_t head);
    void Insert(const Pending &p);
    void Flush();
    uint32_t Find(const void *key) const;
    void Grow();
    void EraseSlot(uint32_t i);
    uint32_t NewDef();

    uint32_t generation_[kLevels];
    NxSet *owner_[kLevels];
    int level_ = 0;

    Slot *slots_ = nullptr;  // open addressing, linear probing
    uint32_t mask_ = 0;
    uint32_t used_ = 0;
    Def *defs_ = nullptr;  // definition records; 0 is "none"
    uint32_t defs_size_ = 0;
    uint32_t defs_cap_ = 0;
    uint32_t free_ = 0;  // free list of definition records

    // Definitions not yet in the table, oldest first. A reader defines every
    // named set it closes, leaves included, but looks names up only where the
    // input names an earlier set: most definitions go out of sight unused.
    // They wait here, cut back when their level is left, and go into the
    // table only when a lookup needs them.
    Pending *pending_ = nullptr;
    uint32_t pending_size_ = 0;
    uint32_t pending_cap_ = 0;
    uint32_t flushed_ = 0;  // how many of the waiting ones are in the table
    uint32_t mark_[kLevels];  // pending_size_ when each level was entered

    const NxScopeIndex *index_ = nullptr;  // shared level-0 definitions, or null
    const NxScopeNames *names_ = nullptr;  // a reader's shared level-0 definitions, or null
};

// Several writes in a row with the same definitions (a save writes a policy's
// files one after the other, most with the definitions of its ~20,000
// objects) would each build the same table of them. While an NxScopeShare is
// open on a thread, the writers' scopes made there for its definitions (the
// pointer-keyed form, see nxscope_new) take one table built at the first such
// write. Each write first checks the definitions against the table, element
// by element, and builds it again when they changed, so a write never sees
// definitions that are not the current ones. A share opened inside another
// one for other definitions covers those; one for the same definitions joins
// the outer one.
class NxScopeShare {
public:
    explicit NxScopeShare(NxSet *defs);
    ~NxScopeShare();
    NxScopeShare(const NxScopeShare &) = delete;
    NxScopeShare &operator=(const NxScopeShare &) = delete;

    // How many times the table was built so far (for tests).
    int Builds() const;

private:
    friend NxScope *nxscope_new(NxScope *, NxSet *, int, int);
    NxSet *defs_;
    NxScopeIndex *index_;           // null when joined
    NxScopeShare *outer_;
    NxScopeShare *joined_ = nullptr;  // the open share this one joined
};

// Creates a scope (or fills `scope` when given) whose outer owner is `defs`,
// and predefines at level 0 every list element of every value of `defs`
// (so `defs` has the shape {any key: (list of named sets)}). Elements are keyed
// by their name atom when reading or in the by-name form (`forWriting` 0 or
// `byName` 1), by their pointer otherwise. Returns the scope.
NxScope *nxscope_new(NxScope *scope, NxSet *defs, int forWriting, int byName = 0);
// A reading scope as nxscope_new makes it (forWriting 0), for definitions
// that change only by having their lists (or the whole set) replaced, as a
// connection's do: a reader that reads message after message against them
// (tens of thousands of objects) would otherwise define every one of them
// again for each message. Their names are kept in a table of this thread
// from one call to the next while defs holds the same lists, each of the
// same length and with the same first and last elements; a name found there
// counts only while the element in its place still carries it.
NxScope *nxscope_new_stable(NxSet *defs);
// How many definitions scopes have taken one by one from definitions sets
// so far, on every thread (a reader's shared table counts when it is built):
// for tests that count a program's work against the objects it holds.
long long nxscope_definitions_taken();
void nxscope_delete(NxScope *scope);
NxSet *nxscope_owner(NxScope *scope);
int nxscope_push(NxScope *scope, NxSet *owner);
int nxscope_pop(NxScope *scope);
// Looks up a definition by name text (readers' scopes, keyed by atom).
NxSet *nxscope_lookup(NxScope *scope, const char *name);
