#include "nxset/NxAtom.h"
#include "nxset/sametext.h"

#include "nxu/error.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Interned records carry their hash and length just before them, so that the
// table can compare and rehash without touching the text.
struct Stored {
    uint32_t hash;
    uint32_t len;
    NxAtomRecord rec;
};

inline Stored *stored_of(NxAtomRecord *r)
{
    return reinterpret_cast<Stored *>(reinterpret_cast<char *>(r) - offsetof(Stored, rec));
}

#if defined(__SANITIZE_ADDRESS__)
#define NXATOM_RECORDS_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NXATOM_RECORDS_HEAP 1
#endif
#endif

// Records of short texts (nearly all of them) come from slabs of their own,
// one free list per 16-byte size: a large file interns a hundred thousand
// atoms, and the readers then touch their records at random. Packed densely
// in regions backed with huge pages, they take fewer cache lines and far
// fewer address translations than records spread through the general heap.
// Atoms belong to one thread, so the slabs take no lock; the memory stays
// with the table for later atoms.
constexpr size_t kRecordGrain = 16;
constexpr size_t kRecordClasses = 8;  // records up to 128 bytes
constexpr size_t kRecordRegion = size_t{2} << 20;

#ifndef NXATOM_RECORDS_HEAP
struct RecordSlabs {
    void *free_list[kRecordClasses] = {};
    char *next = nullptr;  // the unused part of the newest region
    char *end = nullptr;
};

RecordSlabs record_slabs;
#endif

void *record_alloc(size_t bytes)
{
#ifndef NXATOM_RECORDS_HEAP
    size_t c = (bytes - 1) / kRecordGrain;
    if (c < kRecordClasses) {
        RecordSlabs &r = record_slabs;
        if (void *p = r.free_list[c]) {
            memcpy(&r.free_list[c], p, sizeof(void *));
            return p;
        }
        size_t size = (c + 1) * kRecordGrain;
        if (static_cast<size_t>(r.end - r.next) < size) {
            // The rest of a full region is left unused: less than one record.
            auto *region = static_cast<char *>(aligned_alloc(kRecordRegion, kRecordRegion));
            if (!region)
                abort();  // the libraries treat exhausted memory as fatal
#ifdef MADV_HUGEPAGE
            madvise(region, kRecordRegion, MADV_HUGEPAGE);  // a hint: failure changes nothing
#endif
            r.next = region;
            r.end = region + kRecordRegion;
        }
        void *p = r.next;
        r.next += size;
        return p;
    }
#endif
    void *p = malloc(bytes);
    if (!p)
        abort();  // the libraries treat exhausted memory as fatal
    return p;
}

void record_free(void *p, size_t bytes)
{
#ifndef NXATOM_RECORDS_HEAP
    size_t c = (bytes - 1) / kRecordGrain;
    if (c < kRecordClasses) {
        void *&head = record_slabs.free_list[c];
        memcpy(p, &head, sizeof(void *));
        head = p;
        return;
    }
#else
    (void)bytes;
#endif
    free(p);
}

// Open addressing with linear probing.
using Slot = NxAtomSlot;

struct AtomTable {
    Slot *slots = nullptr;
    uint32_t mask = 0;
    int count = 0;
};

AtomTable *atom_table = nullptr;

// The table starts at 16384 slots and doubles before it is half full, so that
// interning stays fast for databases of any size.
constexpr uint32_t kInitialSlots = 16384;

// A zeroed slot array. A large table is read at random by every reader that
// looks a token up; it is asked to be backed with huge pages so that its
// lookups (and the readers' requests ahead of them) do not each wait on the
// address translation as well.
Slot *new_slots(uint32_t count)
{
    size_t bytes = static_cast<size_t>(count) * sizeof(Slot);
    constexpr size_t kHuge = size_t{2} << 20;
    void *p;
    if (bytes >= kHuge) {
        p = aligned_alloc(kHuge, (bytes + kHuge - 1) & ~(kHuge - 1));
        if (p) {
#ifdef MADV_HUGEPAGE
            madvise(p, bytes, MADV_HUGEPAGE);  // a hint: failure changes nothing
#endif
            memset(p, 0, bytes);
        }
    } else {
        p = calloc(count, sizeof(Slot));
    }
    if (!p)
        abort();  // the libraries treat exhausted memory as fatal
    return static_cast<Slot *>(p);
}

void grow(AtomTable *t)
{
    uint32_t old_size = t->slots ? t->mask + 1 : 0;
    uint32_t size = old_size ? old_size * 2 : kInitialSlots;
    auto *slots = new_slots(size);
    uint32_t mask = size - 1;
    for (uint32_t i = 0; i < old_size; ++i) {
        const Slot &s = t->slots[i];
        if (!s.rec)
            continue;
        uint32_t j = s.hash & mask;
        while (slots[j].rec)
            j = (j + 1) & mask;
        slots[j] = s;
    }
    free(t->slots);
    t->slots = slots;
    t->mask = mask;
    nxatom_slots = NxAtomSlots{slots, mask};
}

NxAtomRecord *intern(const char *text, size_t len, uint32_t hash)
{
    if (!atom_table)
        atom_table = new AtomTable;
    AtomTable *t = atom_table;
    if (!t->slots || static_cast<uint32_t>(t->count + 1) * 2 > t->mask + 1)
        grow(t);
    uint32_t i = hash & t->mask;
    for (;; i = (i + 1) & t->mask) {
        Slot &s = t->slots[i];
        if (!s.rec)
            break;
        if (s.hash == hash && s.len == len && nxset_same_text(s.rec->text, text, len)) {
            s.rec->count++;
            return s.rec;
        }
    }
    if (len > 0xffffffffu)
        abort();
    auto *st = static_cast<Stored *>(record_alloc(offsetof(Stored, rec.text) + len + 1));
    st->hash = hash;
    st->len = static_cast<uint32_t>(len);
    st->rec.count = 1;
    memcpy(st->rec.text, text, len);
    st->rec.text[len] = '\0';
    t->slots[i] = Slot{hash, static_cast<uint32_t>(len), &st->rec};
    t->count++;
    return &st->rec;
}

// The interned record of a text, or null; interns nothing.
NxAtomRecord *find_interned(const char *text, size_t len)
{
    AtomTable *t = atom_table;
    if (!t || !t->slots || len == 0)
        return nullptr;
    uint32_t hash = NxAtom::Hash(text, len);
    for (uint32_t i = hash & t->mask;; i = (i + 1) & t->mask) {
        const Slot &s = t->slots[i];
        if (!s.rec)
            return nullptr;
        if (s.hash == hash && s.len == len && memcmp(s.rec->text, text, len) == 0)
            return s.rec;
    }
}

// Secret texts: records laid out as interned ones (so that the atom's inline
// code treats them alike) but cut from one reserved range of their own,
// whose pages are locked against swapping and left out of core files as they
// are taken into use. Freed records keep nothing of their text and go back
// to a free list of their size; the range is never given back.
constexpr size_t kSecretReserve = size_t{16} << 20;
constexpr size_t kSecretStep = size_t{64} << 10;
constexpr size_t kSecretGrain = 16;
constexpr size_t kSecretClasses = (offsetof(Stored, rec.text) + NxAtom::kSecretMax + 1) / kSecretGrain + 2;

struct SecretArea {
    char *base;
    size_t committed;
    size_t used;
    void *free_list[kSecretClasses];
    // The living secrets, for the keys of their texts: a plain array, as a
    // secret may be let go while the program's statics are destroyed.
    NxAtomRecord **live;
    int count;
    int capacity;
};

SecretArea secret_area;  // zero until the first secret

size_t secret_bytes(size_t len)
{
    size_t bytes = offsetof(Stored, rec.text) + len + 1;
    return (bytes + kSecretGrain - 1) / kSecretGrain * kSecretGrain;
}

bool secret_reserve()
{
#if defined(__linux__)
    SecretArea &a = secret_area;
    if (a.base)
        return true;
    void *p = mmap(nullptr, kSecretReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
    a.base = static_cast<char *>(p);
    nxatom_secret_range = NxAtomSecretRange{reinterpret_cast<uintptr_t>(p), kSecretReserve};
    return true;
#else
    return false;
#endif
}

Stored *secret_alloc(size_t len)
{
#if defined(__linux__)
    SecretArea &a = secret_area;
    if (!secret_reserve())
        return nullptr;
    if (a.count == a.capacity) {
        int capacity = a.capacity ? a.capacity * 2 : 16;
        auto *live = static_cast<NxAtomRecord **>(realloc(a.live, sizeof(NxAtomRecord *) * size_t(capacity)));
        if (!live)
            return nullptr;
        a.live = live;
        a.capacity = capacity;
    }
    size_t bytes = secret_bytes(len);
    size_t c = bytes / kSecretGrain;
    void *p = a.free_list[c];
    if (p) {
        memcpy(&a.free_list[c], p, sizeof(void *));
        memset(p, 0, sizeof(void *));
    } else {
        while (a.committed - a.used < bytes) {
            if (a.committed + kSecretStep > kSecretReserve)
                return nullptr;
            char *step = a.base + a.committed;
            if (mprotect(step, kSecretStep, PROT_READ | PROT_WRITE) != 0)
                return nullptr;
            // Locking may be refused by the memory-lock limit: the texts are
            // still left out of core files and wiped.
            mlock(step, kSecretStep);
#ifdef MADV_DONTDUMP
            madvise(step, kSecretStep, MADV_DONTDUMP);
#endif
            a.committed += kSecretStep;
        }
        p = a.base + a.used;
        a.used += bytes;
    }
    auto *st = static_cast<Stored *>(p);
    a.live[a.count++] = &st->rec;
    return st;
#else
    (void)len;
    return nullptr;
#endif
}

void secret_free(NxAtomRecord *r)
{
    SecretArea &a = secret_area;
    Stored *st = stored_of(r);
    size_t bytes = secret_bytes(st->len);
    for (int i = 0; i < a.count; ++i)
        if (a.live[i] == r) {
            memmove(a.live + i, a.live + i + 1, sizeof(NxAtomRecord *) * size_t(a.count - i - 1));
            --a.count;
            break;
        }
    explicit_bzero(st, bytes);
    size_t c = bytes / kSecretGrain;
    memcpy(st, &a.free_list[c], sizeof(void *));
    a.free_list[c] = st;
}

// Removes the record's slot; false when the table does not hold it.
bool unlink(NxAtomRecord *r)
{
    AtomTable *t = atom_table;
    if (!t || !t->slots)
        return false;
    uint32_t i = stored_of(r)->hash & t->mask;
    while (t->slots[i].rec != r) {
        if (!t->slots[i].rec)
            return false;
        i = (i + 1) & t->mask;
    }
    // Backward-shift deletion keeps every probe chain unbroken without tombstones.
    uint32_t j = i;
    for (;;) {
        j = (j + 1) & t->mask;
        if (!t->slots[j].rec)
            break;
        uint32_t home = t->slots[j].hash & t->mask;
        bool stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            t->slots[i] = t->slots[j];
            i = j;
        }
    }
    t->slots[i] = Slot{0, 0, nullptr};
    t->count--;
    return true;
}

} // namespace

NxAtomSlots nxatom_slots = {nullptr, 0};
NxAtomSecretRange nxatom_secret_range = {0, 0};
NxAtomRecord nxatom_null_record = {0x7fffffff, {0}};
NxAtomRecord nxatom_empty_record = {0x7fffffff, {0}};

NxAtom::NxAtom(const char *text)
{
    if (!text) {
        rec_ = &nxatom_null_record;
        return;
    }
    if (!*text) {
        rec_ = &nxatom_empty_record;
        return;
    }
    size_t len = strlen(text);
    rec_ = intern(text, len, Hash(text, len));
}

NxAtom::NxAtom(const char *text, size_t len, uint32_t hash)
{
    if (!text)
        rec_ = &nxatom_null_record;
    else if (len == 0)
        rec_ = &nxatom_empty_record;
    else
        rec_ = intern(text, len, hash);
}

NxAtom NxAtom::Secret(const char *text, size_t len)
{
    if (!text)
        return NxAtom();
    if (len == 0)
        return Empty();
    Stored *st = len <= kSecretMax ? secret_alloc(len) : nullptr;
    if (!st) {
        error_debug_hook(0, 0, "NxAtom: no room for a secret text of %zu bytes: kept as an ordinary one", len);
        return NxAtom(text, len, Hash(text, len));
    }
    st->hash = 0;
    st->len = static_cast<uint32_t>(len);
    st->rec.count = 1;
    memcpy(st->rec.text, text, len);
    st->rec.text[len] = '\0';
    return NxAtom(&st->rec, Adopt{});
}

const NxAtomRecord *NxAtom::SecretTextKey(const NxAtomRecord *r) noexcept
{
    auto *rec = const_cast<NxAtomRecord *>(r);
    size_t len = stored_of(rec)->len;
    if (const NxAtomRecord *interned = find_interned(r->text, len))
        return interned;
    // The live list is in the order the secrets were made.
    const SecretArea &a = secret_area;
    for (int i = 0; i < a.count; ++i) {
        NxAtomRecord *other = a.live[i];
        if (other == r)
            return r;
        if (stored_of(other)->len == len && memcmp(other->text, r->text, len) == 0)
            return other;
    }
    return r;
}

void NxAtom::Unintern(NxAtomRecord *r) noexcept
{
    if (IsStatic(r))
        return;
    if (IsSecretRecord(r)) {
        secret_free(r);
        return;
    }
    if (!unlink(r))
        fprintf(stderr, "NxAtom: Hash atom corruption for %s at %lx", r->text,
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(r)));
    Stored *st = stored_of(r);
    // Texts include passwords and keys on their way to the server: a freed
    // record keeps none of its text for a later reader of the heap.
    explicit_bzero(r->text, st->len);
    record_free(st, offsetof(Stored, rec.text) + st->len + 1);
}

int nxatom_secret_count()
{
    return secret_area.count;
}

int nxatom_count()
{
    return atom_table ? atom_table->count : 0;
}

void nxatom_dump()
{
    if (!atom_table)
        return;
    AtomTable *t = atom_table;
    for (uint32_t i = 0; t->slots && i <= t->mask; ++i) {
        if (NxAtomRecord *r = t->slots[i].rec)
            error_debug_hook(0, 0, "found atom :%s: at %lx with refcount %d\n", r->text,
                             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(r)), r->count);
    }
    free(t->slots);
    delete t;
    atom_table = nullptr;
    nxatom_slots = NxAtomSlots{nullptr, 0};
}

NxAtomTally::~NxAtomTally()
{
    Settle();
}

void NxAtomTally::Reset(NxCountedAtom *atoms, int n)
{
    Settle();
    atoms_ = nullptr;
    n_ = 0;
    if (!atoms || n <= 0)
        return;
    atoms_ = atoms;
    n_ = n;
}

void NxAtomTally::SettleOne(size_t i)
{
    NxCountedAtom &c = atoms_[i];
    NxAtomRecord *r = c.atom.rec_;
    if (!NxAtom::IsStatic(r))
        r->count += static_cast<int32_t>(c.uses);
    c.uses = 0;
}

void NxAtomTally::Settle()
{
    // The records lie all over memory: each is asked for a few atoms ahead.
    constexpr int kAhead = 8;
    for (int i = 0; i < n_; ++i) {
        if (i + kAhead < n_ && atoms_[i + kAhead].uses)
            __builtin_prefetch(atoms_[i + kAhead].atom.rec_, 1);
        if (atoms_[i].uses)
            SettleOne(static_cast<size_t>(i));
    }
}
