#include "nxset/nxset.h"

#include "nxset/nxcallback.h"
#include "nxset/nxlist.h"
#include "nxu/nxmalloc.h"

#include <cstdio>
#include <cstdlib>

using nxset::NxList;
using nxset::NxListNode;

NxSet *nxset_debug_watch = nullptr;

namespace {

inline NxSetEntry *entry_of(const NxListNode *n)
{
    return static_cast<NxSetEntry *>(n->elem);
}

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

NxSet::NxSet() : name_("") {}

NxSet::NxSet(const NxAtom &name, NxSetEntry **entries, int count, int watched) : name_(name)
{
    count_ = watched ? 1 : 0;
    if (count > 0 && entries) {
        attributes_ = NxList::New(nxset_entry_delete);
        for (int i = 0; i < count; ++i) {
            if (!entries[i])
                continue;
            entries[i]->callback_id = -1;
            attributes_->Append(entries[i]);
        }
    }
}

NxSet::NxSet(NxSetEntry **entries, int count, int watched) : NxSet(NxAtom(""), entries, count, watched) {}

NxSet::~NxSet()
{
    if (this == nxset_debug_watch)
        fputs("debug hook called\n", stderr);
    if (attributes_)
        NxList::Delete(attributes_);
    if (callbacks_)
        NxList::Delete(callbacks_);
}

NxSet *nxset_addref(NxSet *set)
{
    if (set)
        set->count_ += 2;
    return set;
}

void nxset_release(NxSet *set)
{
    if (reinterpret_cast<uintptr_t>(set) < 10)
        return;
    set->count_ -= 2;
    if ((set->count_ & ~1) <= 0)
        delete set;
}

// ---- reading

int NxSet::Count() const
{
    return attributes_ ? attributes_->Count() : 0;
}

NxSetEntry *NxSet::FindEntry(const NxAtom &key) const
{
    if (!attributes_)
        return nullptr;
    for (NxListNode *n = attributes_->Head(); n; n = n->next)
        if (entry_of(n)->key == key)
            return entry_of(n);
    return nullptr;
}

NxSet *NxSet::Find(const NxAtom &key) const
{
    NxSetEntry *e = FindEntry(key);
    return e ? e->value : nullptr;
}

NxSet *NxSet::ValueAt(int index) const
{
    auto *e = attributes_ ? static_cast<NxSetEntry *>(attributes_->Nth(index)) : nullptr;
    return e ? e->value : nullptr;
}

const NxAtom &NxSet::KeyAt(int index) const
{
    auto *e = attributes_ ? static_cast<NxSetEntry *>(attributes_->Nth(index)) : nullptr;
    return e ? e->key : null_atom();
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
    if (!attributes_)
        attributes_ = NxList::New(nxset_entry_delete);
    auto *e = new NxSetEntry(key, value);
    if (Watched())
        e->Watch(this);
    attributes_->Append(e);
    Changed(key);
    return 0;
}

void NxSet::Replace(NxSetEntry *e, NxSet *value)
{
    if (e->value != value) {
        NxSet *old = e->value;
        if (e->callback_id >= 0) {
            old->RemoveCallback(e->callback_id);
            e->callback_id = -1;
        }
        // The new value is held before the old one goes, in case one contains the other.
        nxset_addref(value);
        e->value = value;
        old->count_ -= 2;
        if (old->count_ < 2)
            delete old;
    }
    if (Watched())
        e->Watch(this);
    Changed(e->key);
}

int NxSet::Set(const NxAtom &key, NxSet *value)
{
    if (!value)
        return -1;
    NxSetEntry *e = FindEntry(key);
    if (!e)
        return Add(key, value);
    Replace(e, value);
    return 1;
}

int NxSet::SetNamed(NxSet *value, const char *keyText)
{
    if (!value)
        return -1;
    NxAtom key(keyText ? keyText : "");
    if (attributes_) {
        for (NxListNode *n = attributes_->Head(); n; n = n->next) {
            NxSetEntry *e = entry_of(n);
            if (e->key == key && e->value->name_ == value->name_) {
                Replace(e, value);
                return 0;
            }
        }
    }
    Add(key, value);
    return 1;
}

int NxSet::RenameKey(const NxAtom &oldKey, const NxAtom &newKey)
{
    NxSetEntry *e = FindEntry(oldKey);
    if (!e)
        return 0;
    e->key = newKey;
    return 1;
}

int NxSet::Remove(const NxAtom &key)
{
    if (!attributes_)
        return -1;
    NxListNode *prev = nullptr;
    for (NxListNode *n = attributes_->Head(); n; prev = n, n = n->next) {
        if (entry_of(n)->key == key) {
            attributes_->Unlink(prev, n);
            Changed(key);
            return 0;
        }
    }
    return -1;
}

int NxSet::RemoveAt(int index)
{
    if (!attributes_)
        return -1;
    int r = attributes_->RemoveAt(index);
    if (r >= 0 && callbacks_)
        NotifyChanged();
    return r;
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
    if (attributes_)
        for (NxListNode *n = attributes_->Head(); n; n = n->next)
            entry_of(n)->Watch(this);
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
    if (NxList *attrs = source->Attributes()) {
        for (NxListNode *n = attrs->Head(); n; n = n->next) {
            NxSetEntry *e = entry_of(n);
            NxSet *value = depth == 0 ? e->value : nxset_copy_named(e->value, depth - 1, NxAtom());
            copy->Add(e->key, value);
        }
    }
    return copy;
}

long nxset_memory_size(NxSet *set)
{
    if (!set)
        return 0;
    long size = 16;
    if (NxList *attrs = set->Attributes()) {
        size += 16 + 20L * attrs->Count();
        for (NxListNode *n = attrs->Head(); n; n = n->next)
            size += nxset_memory_size(entry_of(n)->value);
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
    cursor_ = {};
    cursor_.list = set ? set->Attributes() : nullptr;
    cursor_.next = cursor_.list ? cursor_.list->Head() : nullptr;
}

bool NxSetIter::Matches(const NxSetEntry *e) const
{
    if (!key_.IsNull() && !(e->key == key_))
        return false;
    return subKey_.IsNull() || e->value->Find(subKey_) != nullptr;
}

NxSet *NxSetIter::Next()
{
    while (cursor_.next) {
        cursor_.prev = cursor_.current;
        cursor_.current = cursor_.next;
        cursor_.next = cursor_.current->next;
        NxSetEntry *e = entry_of(cursor_.current);
        if (Matches(e))
            return e->value;
    }
    return nullptr;
}

NxSet *NxSetIter::Current() const
{
    return cursor_.current ? entry_of(cursor_.current)->value : nullptr;
}

const char *NxSetIter::CurrentKey() const
{
    return cursor_.current ? entry_of(cursor_.current)->key.Text() : nullptr;
}

const NxAtom &NxSetIter::CurrentKeyAtom() const
{
    return cursor_.current ? entry_of(cursor_.current)->key : null_atom();
}

NxSet *NxSetIter::RemoveAndNext()
{
    if (cursor_.list && cursor_.current)
        cursor_.list->RemoveCurrent(&cursor_);
    return Next();
}
