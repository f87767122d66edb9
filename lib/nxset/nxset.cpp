#include "nxset/nxset.h"

#include "nxset/SetPool.h"
#include "nxset/nxcallback.h"
#include "nxset/nxlist.h"
#include "nxu/nxmalloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

using nxset::NxList;
using nxset::NxListNode;

NxSet *nxset_debug_watch = nullptr;

namespace {

// How many attributes ahead a walk over a large set asks for the values'
// nodes and for their names' records.
constexpr int kAheadNode = 8;
constexpr int kAheadName = 4;
// Releasing does less per attribute than copying, so it asks further ahead.
constexpr int kReleaseAheadNode = 16;
constexpr int kReleaseAheadName = 8;

const NxAtom &null_atom()
{
    static const NxAtom atom;
    return atom;
}

void notify_parent(void *parent)
{
    static_cast<NxSet *>(parent)->NotifyChanged();
}

} // namespace

// ---- entries

NxSetEntry::NxSetEntry(const NxAtom &k, NxSet *v) : key(k), value(v)
{
    nxset_addref(value);
}

NxSetEntry::~NxSetEntry()
{
    if (value) {
        if (callback_id >= 0)
            value->RemoveCallback(callback_id);
        value->count_ -= 2;
        if (value->count_ < 2)
            delete value;
    }
}

void NxSetEntry::Watch(NxSet *parent)
{
    if (callback_id >= 0 || !value)
        return;
    callback_id = value->AddCallback(new NxCallback(notify_parent, parent));
}

void *NxSetEntry::operator new(size_t size)
{
    void *p = nxmalloc(size);
    if (!p)
        abort();
    return p;
}

void NxSetEntry::operator delete(void *p)
{
    nxfree(p);
}

void nxset_entry_delete(void *entry)
{
    delete static_cast<NxSetEntry *>(entry);
}

// ---- construction

void *NxSet::operator new(size_t size)
{
    static_assert(sizeof(NxSet) <= nxset_pool_record, "set nodes must fit the pool's records");
    return nxset_pool_alloc(size);
}

void NxSet::operator delete(void *p)
{
    if (nxset_arena_owns(p))
        nxset_arena_free(p, sizeof(NxSet));
    else
        nxset_pool_free(p);
}

void *NxSet::operator new(size_t size, NxSetArena *arena)
{
    if (arena)
        if (void *p = arena->Alloc(size))
            return p;
    return NxSet::operator new(size);
}

void NxSet::operator delete(void *p, NxSetArena *)
{
    NxSet::operator delete(p);
}

NxSet::NxSet() : name_("") {}

NxSet::NxSet(const NxAtom &name, NxSetEntry **entries, int count, int watched) : name_(name)
{
    count_ = watched ? 1 : 0;
    if (count > 0 && entries) {
        for (int i = 0; i < count; ++i) {
            NxSetEntry *e = entries[i];
            if (!e)
                continue;
            // The entry's reference on its value passes to the set.
            if (e->value)
                Append(e->key, e->value);
            e->value = nullptr;
            delete e;
        }
    }
}

NxSet::NxSet(NxSetEntry **entries, int count, int watched) : NxSet(NxAtom(""), entries, count, watched) {}

// The names of the sets a release destroys wait here for a few more sets
// before their records are touched: the records of a large tree's names lie
// all over memory, and dropping each one at once would wait on every one.
struct NxSet::DropQueue {
    static constexpr size_t kSize = 16;
    NxAtomRecord *names[kSize];  // the first min(next, kSize) are in use
    size_t next = 0;
    // A tree built in an arena is freed run after run: its pieces are
    // counted off a run at a time.
    NxArenaFrees pieces;

    DropQueue() = default;
    DropQueue(const DropQueue &) = delete;
    DropQueue &operator=(const DropQueue &) = delete;
    ~DropQueue()
    {
        for (size_t i = 0, n = next < kSize ? next : kSize; i < n; ++i)
            NxAtom::DropRecord(names[i]);
    }
    void FreeNode(NxSet *set)
    {
        if (nxset_arena_owns(set))
            pieces.Free(set, sizeof(NxSet));
        else
            nxset_pool_free(set);
    }
    void FreeArray(Header *h)
    {
        if (nxset_arena_owns(h))
            pieces.Free(h, ArrayBytes(h->cap));
        else
            free(h);
    }
    void Push(NxAtomRecord *r)
    {
        __builtin_prefetch(r, 1);
        NxAtomRecord *&slot = names[next % kSize];
        if (next++ >= kSize)
            NxAtom::DropRecord(slot);
        slot = r;
    }
};

NxSet::~NxSet()
{
    if (this == nxset_debug_watch)
        fputs("debug hook called\n", stderr);
    if (attrs_ || callbacks_) {
        DropQueue names;
        Dismantle(this, names);
    }
}

void NxSet::Dismantle(NxSet *set, DropQueue &names)
{
    // Detached first so that anything reached while releasing sees the set empty.
    // A hole left by removals is closed first (sets read and never edited
    // have none), so that the walk below indexes the array directly.
    set->CloseGap();
    Attr *attrs = set->attrs_;
    int size = set->size_;
    set->attrs_ = nullptr;
    set->size_ = 0;
    // Releasing a large tree waits on memory: each value's node, then its
    // name's record and its attribute array. They are asked for a few
    // attributes ahead so that the waits overlap.
    //
    // The attributes are let go from the last to the first. A tree that was
    // just read lies in memory in the order it was read, and what was read
    // last is what the caches still hold: walked backwards, the walk meets
    // that first and finds it there, where a walk from the front would wait
    // on the oldest parts and push the newest out before reaching them.
    auto at = [attrs](int i) -> Attr & { return attrs[i]; };
    // Most sets hold fewer attributes than the distance asked ahead: the
    // first values are all asked for at once, so that their waits overlap.
    for (int i = size - 1, n = size > kReleaseAheadNode ? size - kReleaseAheadNode : 0; i >= n; --i)
        __builtin_prefetch(at(i).value, 1);
    for (int i = size - 1; i >= 0; --i) {
        if (i >= kReleaseAheadNode)
            __builtin_prefetch(at(i - kReleaseAheadNode).value, 1);
        if (i >= kReleaseAheadName) {
            const NxSet *v = at(i - kReleaseAheadName).value;
            __builtin_prefetch(v->name_.Record(), 1);
            if (v->attrs_)
                __builtin_prefetch(v->Head(), 1);
        }
        Attr &e = at(i);
        if (NxSet *value = e.value) {
            if (e.callback_id >= 0)
                value->RemoveCallback(e.callback_id);
            value->count_ -= 2;
            if (value->count_ < 2) {
                if (value == nxset_debug_watch)
                    fputs("debug hook called\n", stderr);
                // Most sets of a large tree are leaves: only their name is let go.
                if (!value->attrs_ && !value->callbacks_)
                    names.Push(value->name_.Detach());
                else
                    Dismantle(value, names);  // what is left is an empty shell
                names.FreeNode(value);
            }
        }
        e.key.~NxAtom();
    }
    if (attrs)
        names.FreeArray(reinterpret_cast<Header *>(attrs) - 1);
    if (nxset::NxList *callbacks = set->callbacks_) {
        set->callbacks_ = nullptr;
        NxList::Delete(callbacks);
    }
    names.Push(set->name_.Detach());
}

void nxset_release(NxSet *set)
{
    if (reinterpret_cast<uintptr_t>(set) < 10)
        return;
    set->count_ -= 2;
    if ((set->count_ & ~1) <= 0)
        delete set;
}

// ---- the attribute array

void NxSet::DropEntry(Attr &e)
{
    if (NxSet *value = e.value) {
        if (e.callback_id >= 0)
            value->RemoveCallback(e.callback_id);
        value->count_ -= 2;
        if (value->count_ < 2)
            delete value;
    }
    e.key.~NxAtom();
}

void NxSet::Resize(int cap, NxSetArena *arena)
{
    Header *old = attrs_ ? Head() : nullptr;
    size_t bytes = ArrayBytes(cap);
    Header *h = nullptr;
    if (!old && arena)
        h = static_cast<Header *>(arena->Alloc(bytes));
    if (!h && old && nxset_arena_owns(old)) {
        // An arena's array is never grown in place: it moves to the heap.
        h = static_cast<Header *>(malloc(bytes));
        if (h) {
            size_t keep = ArrayBytes(old->cap < cap ? old->cap : cap);
            memcpy(static_cast<void *>(h), old, keep);
            nxset_arena_free(old, ArrayBytes(old->cap));
        }
    } else if (!h) {
        h = static_cast<Header *>(realloc(old, bytes));
    }
    if (!h)
        abort();  // the libraries treat exhausted memory as fatal
    if (!old)
        h->gap = h->holes = h->unused = 0;
    h->cap = cap;
    attrs_ = reinterpret_cast<Attr *>(h + 1);
}

void NxSet::CloseGap()
{
    if (!attrs_)
        return;
    Header *h = Head();
    if (h->holes == 0)
        return;
    // Attributes are a pointer-sized atom handle and plain data: moving the
    // bytes moves them.
    memmove(static_cast<void *>(attrs_ + h->gap), attrs_ + h->gap + h->holes,
            static_cast<size_t>(size_ - h->gap) * sizeof(Attr));
    h->holes = 0;
    h->gap = size_;
}

void NxSet::Grow()
{
    CloseGap();
    int cap = Cap();
    Resize(cap ? cap * 2 : 4);
}

void NxSet::Reserve(int need)
{
    if (size_ + Holes() + need <= Cap())
        return;
    CloseGap();
    if (size_ + need <= Cap())
        return;
    Resize(size_ + need);
}

NxSet::Attr &NxSet::Append(const NxAtom &key, NxSet *value)
{
    int holes = Holes();
    if (size_ + holes == Cap()) {
        // The key may be one of this array's own (copying a set's attributes
        // into itself): hold it before the array moves.
        NxAtom held(key);
        // A hole is filled in when it is at least a quarter of the array;
        // otherwise the array doubles (and loses the hole on the way).
        if (holes > 0 && holes * 4 >= Cap())
            CloseGap();
        else
            Grow();
        Attr *a = attrs_ + size_;
        new (a) Attr{std::move(held), value, -1};
        ++size_;
        return *a;
    }
    Attr *a = attrs_ + size_ + holes;
    new (a) Attr{key, value, -1};
    ++size_;
    return *a;
}

void NxSet::MoveGap(int at)
{
    Header *h = Head();
    if (h->holes == 0) {
        h->gap = at;
        return;
    }
    if (at > h->gap)
        memmove(static_cast<void *>(attrs_ + h->gap), attrs_ + h->gap + h->holes,
                static_cast<size_t>(at - h->gap) * sizeof(Attr));
    else if (at < h->gap)
        memmove(static_cast<void *>(attrs_ + at + h->holes), attrs_ + at, static_cast<size_t>(h->gap - at) * sizeof(Attr));
    h->gap = at;
}

void NxSet::EraseAt(int i)
{
    MoveGap(i);
    Header *h = Head();
    alignas(Attr) unsigned char raw[sizeof(Attr)];
    memcpy(raw, static_cast<const void *>(attrs_ + i + h->holes), sizeof(Attr));
    Attr &gone = *reinterpret_cast<Attr *>(raw);
    ++h->holes;
    --size_;
    if (h->gap == size_)
        h->holes = 0;  // a hole at the end is just room
    DropEntry(gone);
}

// ---- reading

int NxSet::Count() const
{
    return size_;
}

int NxSet::IndexOf(const NxAtom &key) const
{
    if (size_ == 0)
        return -1;
    const Header *h = Head();
    for (int i = 0; i < size_; ++i)
        if (attrs_[i < h->gap ? i : i + h->holes].key == key)
            return i;
    return -1;
}

NxSet::Attr *NxSet::FindEntry(const NxAtom &key) const
{
    int i = IndexOf(key);
    return i < 0 ? nullptr : &At(i);
}

NxSet *NxSet::Find(const NxAtom &key) const
{
    Attr *e = FindEntry(key);
    return e ? e->value : nullptr;
}

NxSet *NxSet::ValueAt(int index) const
{
    return index >= 0 && index < size_ ? At(index).value : nullptr;
}

const NxAtom &NxSet::KeyAt(int index) const
{
    return index >= 0 && index < size_ ? At(index).key : null_atom();
}

int NxSet::CallbackCount() const
{
    return callbacks_ ? callbacks_->Count() : 0;
}

// ---- changing

int NxSet::Add(const NxAtom &key, NxSet *value)
{
    if (!value)
        return -1;
    nxset_addref(value);
    Attr &e = Append(key, value);
    if (Watched())
        WatchEntry(e);
    Changed(e.key);  // `key` may have moved with the array
    return 0;
}

void NxSet::AdoptAll(NxAtom *keys, NxSet *const *values, int count, NxSetArena *arena)
{
    if (count <= 0)
        return;
    if (!attrs_ && !callbacks_ && !Watched()) {
        // A set just built by a reader: nobody watches it, so the pairs go
        // straight into an array of the exact size.
        Resize(count, arena);
        Attr *a = attrs_;
        for (int i = 0; i < count; ++i) {
            if (!values[i]) {
                keys[i] = NxAtom();
                continue;
            }
            new (a++) Attr{std::move(keys[i]), values[i], -1};
        }
        size_ = static_cast<int32_t>(a - attrs_);
        return;
    }
    Reserve(count);
    for (int i = 0; i < count; ++i) {
        if (!values[i]) {
            keys[i] = NxAtom();
            continue;
        }
        if (size_ + Holes() == Cap())
            Reserve(count - i);  // a change callback added attributes meanwhile
        Attr *a = attrs_ + size_ + Holes();
        new (a) Attr{std::move(keys[i]), values[i], -1};
        ++size_;
        if (Watched())
            WatchEntry(*a);
        Changed(a->key);
    }
}

void NxSet::AdoptAttrs(const Attr *attrs, int count, NxSetArena *arena)
{
    if (count <= 0)
        return;
    if (attrs_ || callbacks_ || Watched())
        abort();  // only for sets still being built: a misuse, not input
    Resize(count, arena);
    memcpy(static_cast<void *>(attrs_), attrs, static_cast<size_t>(count) * sizeof(Attr));
    size_ = count;
}

void NxSet::WatchEntry(Attr &e)
{
    if (e.callback_id >= 0 || !e.value)
        return;
    e.callback_id = e.value->AddCallback(new NxCallback(notify_parent, this));
}

void NxSet::Replace(Attr &e, NxSet *value)
{
    if (e.value != value) {
        NxSet *old = e.value;
        if (e.callback_id >= 0) {
            old->RemoveCallback(e.callback_id);
            e.callback_id = -1;
        }
        // The new value is held before the old one goes, in case one contains the other.
        nxset_addref(value);
        e.value = value;
        old->count_ -= 2;
        if (old->count_ < 2)
            delete old;
    }
    if (Watched())
        WatchEntry(e);
    Changed(e.key);
}

int NxSet::Set(const NxAtom &key, NxSet *value)
{
    if (!value)
        return -1;
    Attr *e = FindEntry(key);
    if (!e)
        return Add(key, value);
    Replace(*e, value);
    return 1;
}

int NxSet::SetNamed(NxSet *value, const char *keyText)
{
    if (!value)
        return -1;
    NxAtom key(keyText ? keyText : "");
    for (int i = 0; i < size_; ++i) {
        Attr &e = At(i);
        if (e.key == key && e.value->name_ == value->name_) {
            Replace(e, value);
            return 0;
        }
    }
    Add(key, value);
    return 1;
}

int NxSet::RenameKey(const NxAtom &oldKey, const NxAtom &newKey)
{
    Attr *e = FindEntry(oldKey);
    if (!e)
        return 0;
    e->key = newKey;
    return 1;
}

int NxSet::Remove(const NxAtom &key)
{
    if (size_ == 0)
        return -1;
    int i = IndexOf(key);
    if (i < 0)
        return -1;
    // The key may be the removed attribute's own.
    bool quiet = key.IsLocal();
    EraseAt(i);
    if (callbacks_ && !quiet)
        NotifyChanged();
    return 0;
}

int NxSet::RemoveAt(int index)
{
    if (size_ == 0)
        return -1;
    if (index >= 0 && index < size_)
        EraseAt(index);
    if (callbacks_)
        NotifyChanged();
    return 0;
}

// ---- callbacks

int NxSet::AddCallback(NxCallback *callback)
{
    if (!callback)
        return -1;
    if (!callbacks_)
        callbacks_ = NxList::New(NxCallback::Delete);
    callbacks_->Append(callback);
    if (!Watched())
        Watch();
    return callback->Id();
}

namespace {
bool callback_has_id(const void *elem, const void *key)
{
    return static_cast<const NxCallback *>(elem)->Id() ==
           static_cast<int>(reinterpret_cast<intptr_t>(key));
}
} // namespace

void NxSet::RemoveCallback(int id)
{
    if (callbacks_)
        callbacks_->Remove(reinterpret_cast<const void *>(static_cast<intptr_t>(id)), callback_has_id);
}

void NxSet::NotifyChanged()
{
    if (!callbacks_)
        return;
    for (NxListNode *n = callbacks_->Head(); n;) {
        NxListNode *next = n->next;
        auto *cb = static_cast<NxCallback *>(n->elem);
        if (!cb->Busy())
            cb->Invoke();
        n = next;
    }
}

void NxSet::Watch()
{
    if (count_ & 1)
        return;
    count_ |= 1;
    for (int i = 0; i < size_; ++i)
        WatchEntry(At(i));
}

// ---- copying

NxSet *nxset_copy(NxSet *source, int depth)
{
    return nxset_copy_named(source, depth, NxAtom());
}

NxSet *nxset_copy_named(NxSet *source, int depth, const NxAtom &name)
{
    if (!source)
        return nullptr;
    auto *copy = new NxSet(name.IsNull() ? source->Name() : name);
    int n = source->size_;
    if (n > 0) {
        // A new set is neither watched nor watching: the attributes go in as
        // Add would put them, without its checks.
        copy->Resize(n);
        for (int i = 0; i < n; ++i) {
            if (i + kAheadNode < n)
                __builtin_prefetch(source->At(i + kAheadNode).value);
            if (depth != 0 && i + kAheadName < n)
                __builtin_prefetch(source->At(i + kAheadName).value->name_.Record(), 1);
            const NxSet::Attr &e = source->At(i);
            NxSet *value = depth == 0 ? e.value : nxset_copy_named(e.value, depth - 1, NxAtom());
            nxset_addref(value);
            new (copy->attrs_ + i) NxSet::Attr{e.key, value, -1};
            copy->size_ = i + 1;
        }
    }
    return copy;
}

long nxset_memory_size(NxSet *set)
{
    if (!set)
        return 0;
    long size = 16;
    if (int n = set->size_) {
        size += 16 + 20L * n;
        for (int i = 0; i < n; ++i)
            size += nxset_memory_size(set->At(i).value);
    }
    if (int cbs = set->CallbackCount())
        size += 16 + 24L * cbs;
    return size;
}

// ---- iteration

void NxSetIter::Reset(NxSet *set, const NxAtom &key, const NxAtom &subKey)
{
    key_ = key;
    subKey_ = subKey;
    set_ = set;
    current_ = -1;
    next_ = 0;
}

bool NxSetIter::Matches(const NxSet::Attr &e) const
{
    if (!key_.IsNull() && !(e.key == key_))
        return false;
    return subKey_.IsNull() || e.value->Find(subKey_) != nullptr;
}

NxSet *NxSetIter::NextMatching()
{
    if (!set_)
        return nullptr;
    while (next_ < set_->size_) {
        current_ = next_++;
        const NxSet::Attr &e = set_->At(current_);
        if (Matches(e))
            return e.value;
    }
    return nullptr;
}

NxSet *NxSetIter::Current() const
{
    return set_ && current_ >= 0 && current_ < set_->size_ ? set_->At(current_).value : nullptr;
}

const char *NxSetIter::CurrentKey() const
{
    return set_ && current_ >= 0 && current_ < set_->size_ ? set_->At(current_).key.Text() : nullptr;
}

const NxAtom &NxSetIter::CurrentKeyAtom() const
{
    return set_ && current_ >= 0 && current_ < set_->size_ ? set_->At(current_).key : null_atom();
}

NxSet *NxSetIter::RemoveAndNext()
{
    if (set_ && current_ >= 0 && current_ < set_->size_) {
        set_->EraseAt(current_);
        // The walk goes on with the attribute that moved into the removed one's place.
        next_ = current_;
        --current_;
    }
    return Next();
}
