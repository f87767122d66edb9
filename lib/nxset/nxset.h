// Attribute sets: trees of named nodes whose attributes are (key, value)
// pairs, every value itself a set. Keys are atoms and compare by identity.
//
// Conventions: a leaf is a set with a name and no attributes (its name is the
// value); a list is a set whose attributes all have the empty key; keys may
// repeat; a key that begins with "_" is local (never written, encoded or
// signed, and changing it fires no change callbacks).
//
// Reference counts go in steps of 2 (bit 0 is the watched flag). A new set has
// count 0 and belongs to nobody; attaching it as a value adds 2, and so does
// nxset_addref. nxset_release drops 2 and destroys the set when no reference
// is left, so a set never attached is freed by one nxset_release, and an
// attached one goes with its parent unless someone else holds it. A set may be
// the value of several attributes at once. Nothing here is thread-safe.
#pragma once

#include "nxset/NxAtom.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "nxset/nxlist.h"

class NxCallback;
class NxSet;
class NxSetArena;

class NxSetEntry {
public:
    // Takes a reference on the value (which must not be null).
    NxSetEntry(const NxAtom &key, NxSet *value);
    // Removes the entry's callback from the value, releases the value, drops the key.
    ~NxSetEntry();
    NxSetEntry(const NxSetEntry &) = delete;
    NxSetEntry &operator=(const NxSetEntry &) = delete;

    // Registers a callback on the value that tells `parent` of its changes.
    void Watch(NxSet *parent);

    static void *operator new(size_t size);
    static void operator delete(void *p);

    NxAtom key;
    int32_t callback_id = -1;
    NxSet *value;
};

// Destroys an entry and returns it to the pool (the attribute list's deleter).
void nxset_entry_delete(void *entry);

class NxSet {
public:
    // An empty set named by the empty atom.
    NxSet();
    // entries: given to the set (their callback ids become -1); watched: start watched.
    explicit NxSet(const NxAtom &name, NxSetEntry **entries = nullptr, int count = 0, int watched = 0);
    // Named by `name`, taking over the caller's reference.
    explicit NxSet(NxAtom &&name) : name_(std::move(name)) {}
    NxSet(NxSetEntry **entries, int count, int watched);
    // Prefer nxset_release: it honours other references.
    ~NxSet();
    NxSet(const NxSet &) = delete;
    NxSet &operator=(const NxSet &) = delete;

    const NxAtom &Name() const { return name_; }
    void Rename(const NxAtom &name) { name_ = name; }
    int Count() const;
    // The value of the first attribute with the key, or null.
    NxSet *Find(const NxAtom &key) const;
    // The i-th value / key (from 0); null / the null atom past the end.
    NxSet *ValueAt(int index) const;
    const NxAtom &KeyAt(int index) const;
    int CallbackCount() const;
    // The raw count field: references times 2, plus 1 while watched.
    int32_t RefCount() const { return count_; }

    // Appends (key, value). 0, or -1 for a null value.
    int Add(const NxAtom &key, NxSet *value);
    // Makes room for `more` attributes beyond those held, so that a set built
    // attribute by attribute, whose size the builder knows, allocates once.
    void ReserveMore(int more) { if (more > 0) Reserve(more); }
    // Appends the pairs in order as Add would, taking over the caller's
    // references on the values and the keys (left null): for readers that
    // gather a set's attributes before it is complete. Null values are skipped.
    // With an arena, a set that has no array yet takes it from the arena.
    void AdoptAll(NxAtom *keys, NxSet *const *values, int count, NxSetArena *arena = nullptr);
    // Replaces the value of the first attribute with the key: 1; or appends: 0.
    // -1 for a null value.
    int Set(const NxAtom &key, NxSet *value);
    // Replaces the first attribute with this key (null text: the empty key)
    // whose value has the new value's name: 0; or appends: 1. -1 for a null value.
    int SetNamed(NxSet *value, const char *key);
    // Gives the first attribute with the old key the new key: 1, or 0 when none.
    int RenameKey(const NxAtom &oldKey, const NxAtom &newKey);
    // Removes the first attribute with the key: 0, or -1 when none.
    int Remove(const NxAtom &key);
    // Removes the i-th attribute: 0 (also past the end, removing nothing); -1 when empty.
    int RemoveAt(int index);

    // Change callbacks. AddCallback takes the callback and returns its id.
    int AddCallback(NxCallback *callback);
    void RemoveCallback(int id);
    void NotifyChanged();
    void Watch();
    bool Watched() const { return (count_ & 1) != 0; }

    // Set nodes come from a pool of their own: trees are built and dropped
    // by the hundred thousand when files and messages are read.
    static void *operator new(size_t size);
    static void operator delete(void *p);
    // A node cut from the arena (from the pool when it has none): for readers
    // that build a large document. Such a set is freed like any other.
    static void *operator new(size_t size, NxSetArena *arena);
    static void operator delete(void *p, NxSetArena *arena);

    // One attribute as the set's array holds it. Its bytes may be moved as a
    // whole (the key is a plain handle on its record).
    struct Attr {
        NxAtom key;
        NxSet *value;
        int32_t callback_id;
    };
    // For readers that lay a set's attributes out themselves while its values
    // are read: gives the `count` attributes at `attrs` to a set that has
    // none yet, is not watched and has no callbacks, by copying their bytes.
    // Their references on keys and values pass to the set and the caller
    // forgets the bytes. Every value must be non-null and every callback_id
    // -1. With an arena, the array comes from it when it has room.
    void AdoptAttrs(const Attr *attrs, int count, NxSetArena *arena = nullptr);

private:
    friend NxSet *nxset_addref(NxSet *set);
    friend void nxset_release(NxSet *set);
    friend NxSet *nxset_copy_named(NxSet *source, int depth, const NxAtom &name);
    friend long nxset_memory_size(NxSet *set);
    friend class NxSetEntry;
    friend class NxSetIter;

    // The attributes are one array with at most one hole in it (a gap
    // buffer): `gap` is where the hole starts and `holes` its size. Removing
    // next to the hole is constant time, so removing while walking forward
    // and clearing from the front stay linear, as they were with a list.
    // The array's capacity and hole live in a header in front of it: most
    // sets are leaves with no array, and a node of 32 bytes keeps two to a
    // cache line when a large tree is built and freed.
    struct Header {
        int32_t cap;
        int32_t gap;
        int32_t holes;
        int32_t unused;
    };
    static_assert(sizeof(Header) % alignof(Attr) == 0, "the array must stay aligned after its header");
    Header *Head() const { return reinterpret_cast<Header *>(attrs_) - 1; }
    int Cap() const { return attrs_ ? Head()->cap : 0; }
    int Holes() const { return attrs_ ? Head()->holes : 0; }
    Attr &At(int i) const
    {
        const Header *h = Head();
        return attrs_[i < h->gap ? i : i + h->holes];
    }
    // Gives the array room for `cap` attributes (new arrays have no hole); a
    // new array comes from the arena when one is given and it has room.
    void Resize(int cap, NxSetArena *arena = nullptr);
    static size_t ArrayBytes(int cap) { return sizeof(Header) + static_cast<size_t>(cap) * sizeof(Attr); }
    int IndexOf(const NxAtom &key) const;
    Attr *FindEntry(const NxAtom &key) const;
    // Makes room and constructs the attribute at the end; takes no reference.
    Attr &Append(const NxAtom &key, NxSet *value);
    // Unlinks the i-th attribute, then releases it.
    void EraseAt(int i);
    void MoveGap(int at);
    void CloseGap();
    void Grow();
    void Reserve(int need);
    void Replace(Attr &entry, NxSet *value);
    void WatchEntry(Attr &entry);
    static void DropEntry(Attr &entry);
    struct DropQueue;
    // Does what the destructor does to the set's attributes, callbacks and
    // name, leaving an empty shell for delete; the names of the sets it
    // destroys wait in `names`.
    static void Dismantle(NxSet *set, DropQueue &names);
    void Changed(const NxAtom &key)
    {
        if (callbacks_ && !key.IsLocal())
            NotifyChanged();
    }

    NxAtom name_;
    Attr *attrs_ = nullptr;  // null while the set has never had attributes
    nxset::NxList *callbacks_ = nullptr;
    int32_t size_ = 0;
    int32_t count_ = 0;
};

// +2 on the set; null is ignored. Returns the set. Inline: the readers take
// one for every attribute they build.
inline NxSet *nxset_addref(NxSet *set)
{
    if (set)
        set->count_ += 2;
    return set;
}
// -2 on the set and destroys it when no reference is left; pointers below 10 are ignored.
void nxset_release(NxSet *set);

// A new set (count 0) with the source's name (or `name` unless it is the null
// atom) and the source's attributes in order, local keys included. depth 0
// shares the values; depth n copies n levels; a negative depth copies the
// whole tree (shared values become separate copies). Null for a null source.
NxSet *nxset_copy(NxSet *source, int depth);
NxSet *nxset_copy_named(NxSet *source, int depth, const NxAtom &name);

// Estimated bytes a tree uses (a shared value counts each time it is reached).
long nxset_memory_size(NxSet *set);

// Destroying this set prints a line to the standard error stream (debugging aid).
extern NxSet *nxset_debug_watch;

// Walks the attributes of a set, optionally only those with a key and/or whose
// value has a sub-key (the null atom filters nothing). Holds no reference on
// the set; changing the set while walking, other than by RemoveAndNext, is
// not allowed.
class NxSetIter {
public:
    NxSetIter() = default;
    explicit NxSetIter(NxSet *set) { Reset(set); }
    NxSetIter(NxSet *set, const NxAtom &key) { Reset(set, key); }
    NxSetIter(NxSet *set, const NxAtom &key, const NxAtom &subKey) { Reset(set, key, subKey); }
    NxSetIter(const NxSetIter &) = delete;
    NxSetIter &operator=(const NxSetIter &) = delete;

    void Reset(NxSet *set) { Reset(set, NxAtom(), NxAtom()); }
    void Reset(NxSet *set, const NxAtom &key) { Reset(set, key, NxAtom()); }
    void Reset(NxSet *set, const NxAtom &key, const NxAtom &subKey);

    // The next matching value, or null at the end.
    NxSet *Next()
    {
        // A walk over every attribute, the common case, takes no filter checks.
        if (set_ && key_.IsNull() && subKey_.IsNull()) {
            if (next_ >= set_->size_)
                return nullptr;
            current_ = next_++;
            return set_->At(current_).value;
        }
        return NextMatching();
    }
    // The attribute the iterator stands on: the one Next last returned (after
    // the end, the last one it stepped onto); null before the first Next.
    NxSet *Current() const;
    const char *CurrentKey() const;
    const NxAtom &CurrentKeyAtom() const;
    // Removes the current attribute (no change callbacks) and returns the next
    // matching value, or null.
    NxSet *RemoveAndNext();

private:
    bool Matches(const NxSet::Attr &e) const;
    NxSet *NextMatching();

    NxSet *set_ = nullptr;
    int current_ = -1;  // index of the attribute stood on, -1 for none
    int next_ = 0;
    NxAtom key_;
    NxAtom subKey_;
};
