#include "nxset/NxScope.h"

#include "nxset/nxset.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

struct NxScope::Def {
    int level;
    uint32_t generation;
    NxSet *set;
    uint32_t older;  // index of the shadowed definition, 0 for none
    uint32_t weight;
};

struct NxScope::Slot {
    const void *key;  // null: empty slot
    uint32_t head;    // newest definition of the key
};

namespace {

constexpr uint32_t kInitialSlots = 1024;  // the readers define most names of a file
constexpr uint32_t kInitialDefs = 256;

inline uint32_t hash_pointer(const void *p)
{
    uint64_t v = reinterpret_cast<uintptr_t>(p);
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    return static_cast<uint32_t>(v);
}

} // namespace

NxScope::NxScope(NxSet *outer)
{
    memset(generation_, 0, sizeof generation_);
    memset(owner_, 0, sizeof owner_);
    memset(mark_, 0, sizeof mark_);
    owner_[0] = outer;
}

NxScope::~NxScope()
{
    free(slots_);
    free(defs_);
    free(pending_);
}

int NxScope::Push(NxSet *owner)
{
    if (level_ + 1 >= kLevels)
        return -1;
    ++level_;
    ++generation_[level_];
    owner_[level_] = owner;
    mark_[level_] = pending_size_;
    return level_;
}

int NxScope::Pop()
{
    if (level_ <= 0)
        return -1;
    owner_[level_] = nullptr;
    // What the level defined goes out of sight: the waiting definitions are
    // dropped, those already in the table are stale by their generation.
    pending_size_ = mark_[level_];
    if (flushed_ > pending_size_)
        flushed_ = pending_size_;
    return --level_;
}

bool NxScope::Visible(const Def &d) const
{
    return d.level <= level_ && d.generation == generation_[d.level];
}

uint32_t NxScope::Find(const void *key) const
{
    uint32_t i = hash_pointer(key) & mask_;
    while (slots_[i].key && slots_[i].key != key)
        i = (i + 1) & mask_;
    return i;
}

void NxScope::Grow()
{
    uint32_t old_count = slots_ ? mask_ + 1 : 0;
    uint32_t count = old_count ? old_count * 2 : kInitialSlots;
    Slot *old = slots_;
    slots_ = static_cast<Slot *>(calloc(count, sizeof(Slot)));
    if (!slots_)
        abort();  // the libraries treat exhausted memory as fatal
    mask_ = count - 1;
    for (uint32_t i = 0; i < old_count; ++i)
        if (old[i].key)
            slots_[Find(old[i].key)] = old[i];
    free(old);
}

void NxScope::EraseSlot(uint32_t i)
{
    // Backward-shift deletion keeps every probe chain unbroken without tombstones.
    uint32_t j = i;
    for (;;) {
        j = (j + 1) & mask_;
        if (!slots_[j].key)
            break;
        uint32_t home = hash_pointer(slots_[j].key) & mask_;
        // Move j into the hole at i unless its home lies cyclically in (i, j].
        bool stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i].key = nullptr;
    slots_[i].head = 0;
    --used_;
}

uint32_t NxScope::NewDef()
{
    if (free_) {
        uint32_t d = free_;
        free_ = defs_[d].older;
        return d;
    }
    if (defs_size_ == 0)
        defs_size_ = 1;  // record 0 stands for "none"
    if (defs_size_ >= defs_cap_) {
        uint32_t cap = defs_cap_ ? defs_cap_ * 2 : kInitialDefs;
        Def *grown = static_cast<Def *>(realloc(defs_, cap * sizeof(Def)));
        if (!grown)
            abort();
        defs_ = grown;
        defs_cap_ = cap;
    }
    return defs_size_++;
}

void NxScope::GrowPending()
{
    uint32_t cap = pending_cap_ ? pending_cap_ * 2 : kInitialDefs;
    auto *grown = static_cast<Pending *>(realloc(pending_, cap * sizeof(Pending)));
    if (!grown)
        abort();  // the libraries treat exhausted memory as fatal
    pending_ = grown;
    pending_cap_ = cap;
}

void NxScope::Flush()
{
    for (; flushed_ < pending_size_; ++flushed_)
        Insert(pending_[flushed_]);
}

uint32_t NxScope::DropStale(uint32_t head)
{
    while (head && !Visible(defs_[head])) {
        uint32_t older = defs_[head].older;
        defs_[head].older = free_;
        free_ = head;
        head = older;
    }
    return head;
}

void NxScope::Insert(const Pending &p)
{
    const void *key = p.key;
    if (!slots_ || (used_ + 1) * 2 > mask_ + 1)
        Grow();
    uint32_t i = Find(key);
    if (slots_[i].key) {
        // Drop the stale definitions in front first, so that names defined
        // over and over (leaf values such as "true") keep short chains.
        slots_[i].head = DropStale(slots_[i].head);
    }
    uint32_t d = NewDef();
    defs_[d] = Def{p.level, generation_[p.level], p.set, 0, p.weight};
    if (slots_[i].key) {
        defs_[d].older = slots_[i].head;
    } else {
        slots_[i].key = key;
        ++used_;
    }
    slots_[i].head = d;
}

// The shared level-0 definitions of writers' scopes: the list elements of
// one definitions set, keyed by their pointers (each element is its own key).
class NxScopeIndex {
public:
    // Makes the index hold the list elements of `defs` as they are now.
    // Walks them once; the table is built again only when they are not, in
    // order, the ones it holds.
    void Refresh(NxSet *defs)
    {
        size_t n = 0;
        bool same = true;
        NxSetIter lists(defs);
        while (NxSet *list = lists.Next()) {
            NxSetIter elements(list, NxAtom(""));
            while (NxSet *e = elements.Next()) {
                if (same && (n >= elements_.size() || elements_[n] != e)) {
                    same = false;
                    elements_.resize(n);
                }
                if (same)
                    ++n;
                else
                    elements_.push_back(e);
            }
        }
        if (same && n == elements_.size() && built_)
            return;
        elements_.resize(same ? n : elements_.size());
        Build();
    }

    NxSet *Find(const void *key) const
    {
        for (uint32_t i = hash_pointer(key) & mask_;; i = (i + 1) & mask_) {
            if (slots_[i] == key)
                return slots_[i];
            if (!slots_[i])
                return nullptr;
        }
    }

    int Builds() const { return builds_; }

private:
    void Build()
    {
        uint32_t count = 16;
        while (count < elements_.size() * 2)
            count *= 2;
        slots_.assign(count, nullptr);
        mask_ = count - 1;
        for (NxSet *e : elements_) {
            uint32_t i = hash_pointer(e) & mask_;
            while (slots_[i] && slots_[i] != e)
                i = (i + 1) & mask_;
            slots_[i] = e;
        }
        built_ = true;
        ++builds_;
    }

    std::vector<NxSet *> elements_;  // in the order the definitions hold them
    std::vector<NxSet *> slots_;     // open addressing, linear probing
    uint32_t mask_ = 0;
    bool built_ = false;
    int builds_ = 0;
};

namespace {
// Every definition a scope took from a definitions set one by one, on any thread.
std::atomic<long long> g_definitionsTaken{0};
}  // namespace

// A reader's shared level-0 definitions (nxscope_new_stable): the list
// elements of one definitions set, by name, with where each stands. Only
// addresses of what may have gone are kept and compared; what is looked at
// is reached through the live definitions.
class NxScopeNames {
public:
    // Builds the table of defs as it is now.
    void Build(NxSet *defs)
    {
        defs_ = defs;
        shape_.clear();
        live_.clear();
        std::vector<Entry> entries;
        NxSetIter lists(defs);
        while (NxSet *list = lists.Next()) {
            const uint32_t at = static_cast<uint32_t>(shape_.size());
            shape_.push_back(Shape(list));
            live_.push_back(list);
            static const NxAtom empty("");
            for (int i = 0; i < list->Count(); ++i)
                if (list->KeyAt(i) == empty && list->ValueAt(i))
                    entries.push_back(Entry{list->ValueAt(i)->Name().Record(), at, static_cast<uint32_t>(i)});
        }
        uint32_t count = 16;
        while (count < entries.size() * 2)
            count *= 2;
        slots_.assign(count, Entry{nullptr, 0, 0});
        g_definitionsTaken.fetch_add(static_cast<long long>(entries.size()), std::memory_order_relaxed);
        mask_ = count - 1;
        for (const Entry &e : entries) {
            uint32_t i = hash_pointer(e.key) & mask_;
            while (slots_[i].key && slots_[i].key != e.key)
                i = (i + 1) & mask_;
            slots_[i] = e;  // a later element of the same name shadows the earlier
        }
    }
    // Whether the table still stands for defs; takes its lists as they are now.
    bool Fits(NxSet *defs)
    {
        if (defs != defs_)
            return false;
        size_t n = 0;
        NxSetIter lists(defs);
        while (NxSet *list = lists.Next()) {
            if (n >= shape_.size() || !(shape_[n] == Shape(list)))
                return false;
            live_[n++] = list;
        }
        return n == shape_.size();
    }
    NxSet *Find(const void *key) const
    {
        for (uint32_t i = hash_pointer(key) & mask_;; i = (i + 1) & mask_) {
            const Entry &e = slots_[i];
            if (!e.key)
                return nullptr;
            if (e.key != key)
                continue;
            NxSet *list = live_[e.list];
            NxSet *element = int(e.index) < list->Count() ? list->ValueAt(int(e.index)) : nullptr;
            return element && element->Name().Record() == key ? element : nullptr;
        }
    }

private:
    struct Entry {
        const void *key;
        uint32_t list, index;
    };
    struct ListShape {
        const NxSet *list;
        int count;
        const NxSet *first, *last;
        bool operator==(const ListShape &o) const
        {
            return list == o.list && count == o.count && first == o.first && last == o.last;
        }
    };
    static ListShape Shape(NxSet *list)
    {
        const int count = list->Count();
        return ListShape{list, count, count ? list->ValueAt(0) : nullptr, count ? list->ValueAt(count - 1) : nullptr};
    }
    const NxSet *defs_ = nullptr;  // compared, never followed
    std::vector<ListShape> shape_;
    std::vector<NxSet *> live_;  // the lists as the last Fits or Build found them
    std::vector<Entry> slots_;    // open addressing, linear probing
    uint32_t mask_ = 0;
};

NxSet *NxScope::Lookup(const void *key, uint32_t **weight)
{
    if (!key)
        return nullptr;
    Flush();
    if (slots_) {
        uint32_t i = Find(key);
        if (slots_[i].key) {
            uint32_t d = DropStale(slots_[i].head);
            if (d) {
                slots_[i].head = d;
                if (weight)
                    *weight = &defs_[d].weight;
                return defs_[d].set;
            }
            EraseSlot(i);
        }
    }
    // Nothing of the scope's own shadows it: the shared definitions, the
    // oldest of all.
    NxSet *shared = index_ ? index_->Find(key) : names_ ? names_->Find(key) : nullptr;
    if (shared && weight) {
        // The note is the scope's own: the definition joins its table (as
        // defined at level 0 before anything else, it is always visible).
        Insert(Pending{key, shared, 0, 0});
        return Lookup(key, weight);
    }
    return shared;
}

namespace {

// The outer owner of scopes made without definitions: one empty set, never freed.
NxSet *empty_outer()
{
    static NxSet *outer = nxset_addref(new NxSet());
    return outer;
}

// The shares open on this thread, innermost first.
thread_local NxScopeShare *t_shares = nullptr;

} // namespace

NxScopeShare::NxScopeShare(NxSet *defs) : defs_(nxset_addref(defs)), index_(nullptr), outer_(t_shares)
{
    // One open for the same definitions already: this one joins it.
    for (NxScopeShare *share = t_shares; share; share = share->outer_)
        if (share->defs_ == defs) {
            joined_ = share;
            return;
        }
    index_ = new NxScopeIndex;
    t_shares = this;
}

NxScopeShare::~NxScopeShare()
{
    if (!joined_)
        t_shares = outer_;
    delete index_;
    nxset_release(defs_);
}

int NxScopeShare::Builds() const
{
    return joined_ ? joined_->Builds() : index_->Builds();
}

long long nxscope_definitions_taken()
{
    return g_definitionsTaken.load(std::memory_order_relaxed);
}

NxScope *nxscope_new(NxScope *scope, NxSet *defs, int forWriting, int byName)
{
    if (!scope)
        scope = new NxScope(defs ? defs : empty_outer());
    if (!defs)
        return scope;
    const bool by_atom = !forWriting || byName;
    if (!by_atom)
        for (NxScopeShare *share = t_shares; share; share = share->outer_)
            if (share->defs_ == defs) {
                share->index_->Refresh(defs);
                scope->UseIndex(share->index_);
                return scope;
            }
    long long taken = 0;
    NxSetIter lists(defs);
    while (NxSet *list = lists.Next()) {
        NxSetIter elements(list, NxAtom(""));
        while (NxSet *e = elements.Next()) {
            const void *key = by_atom ? static_cast<const void *>(e->Name().Record()) : e;
            scope->Define(key, e);
            ++taken;
        }
    }
    g_definitionsTaken.fetch_add(taken, std::memory_order_relaxed);
    return scope;
}

NxScope *nxscope_new_stable(NxSet *defs)
{
    if (!defs)
        return nxscope_new(nullptr, nullptr, 0);
    // The two newest tables of the thread: a program may read against two
    // sets of definitions in turn (a store and the one it stands for).
    thread_local NxScopeNames tables[2];
    thread_local int newest = 0;
    NxScopeNames *table = nullptr;
    for (int i : {newest, 1 - newest})
        if (!table && tables[i].Fits(defs))
            table = &tables[i];
    if (!table) {
        newest = 1 - newest;
        table = &tables[newest];
        table->Build(defs);
    }
    NxScope *scope = new NxScope(defs);
    scope->UseNames(table);
    return scope;
}

void nxscope_delete(NxScope *scope)
{
    delete scope;
}

NxSet *nxscope_owner(NxScope *scope)
{
    return scope ? scope->Owner() : nullptr;
}

int nxscope_push(NxScope *scope, NxSet *owner)
{
    return scope ? scope->Push(owner) : -1;
}

int nxscope_pop(NxScope *scope)
{
    return scope ? scope->Pop() : -1;
}

NxSet *nxscope_lookup(NxScope *scope, const char *name)
{
    if (!scope || !name)
        return nullptr;
    NxAtom atom(name);
    return scope->Lookup(atom.Record());
}
