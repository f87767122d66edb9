// Interned, reference-counted strings. Equal texts share one record, so two
// atoms are equal exactly when they point to the same record. The null atom
// ("none": no filter, no name given) and the empty atom (the empty text) both
// read as "" but are different atoms. Atoms are not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class NxAtomTally;

struct NxAtomRecord {
    int32_t count;
    char text[1];  // NUL-terminated, allocated to its length
};

// The two static records: the null atom's and the empty atom's.
extern NxAtomRecord nxatom_null_record;
extern NxAtomRecord nxatom_empty_record;

// A slot of the atom table, which repeats the record's hash and length so
// that most mismatches are settled inside the slot array.
struct NxAtomSlot {
    uint32_t hash;
    uint32_t len;
    NxAtomRecord *rec;  // null: empty
};
// Where the table's slots are (null before the first atom), for the readers'
// hints below, which are asked for once per token and so are kept inline.
struct NxAtomSlots {
    NxAtomSlot *slots;
    uint32_t mask;
};
extern NxAtomSlots nxatom_slots;

// Where secret texts live (below): one reserved range of addresses, so that
// telling a secret's record from an interned one needs no look at either.
struct NxAtomSecretRange {
    uintptr_t lo;
    uintptr_t size;  // 0 before the first secret
};
extern NxAtomSecretRange nxatom_secret_range;

class NxAtom {
public:
    // The null atom.
    NxAtom() noexcept : rec_(NullRecord()) {}
    // Interns the text: null gives the null atom, "" the empty atom.
    NxAtom(const char *text);
    // Interns `len` bytes of text (no terminator needed) whose hash is
    // Hash(text, len): for readers that hash a token once while taking it.
    NxAtom(const char *text, size_t len, uint32_t hash);
    NxAtom(const NxAtom &other) noexcept : rec_(other.rec_) { Retain(); }
    NxAtom(NxAtom &&other) noexcept : rec_(other.rec_) { other.rec_ = NullRecord(); }
    NxAtom &operator=(const NxAtom &other) noexcept
    {
        if (rec_ != other.rec_) {
            NxAtomRecord *old = rec_;
            rec_ = other.rec_;
            Retain();
            Drop(old);
        }
        return *this;
    }
    NxAtom &operator=(NxAtom &&other) noexcept
    {
        if (this != &other) {
            NxAtomRecord *old = rec_;
            rec_ = other.rec_;
            other.rec_ = NullRecord();
            Drop(old);
        }
        return *this;
    }
    ~NxAtom() { Drop(rec_); }

    const char *Text() const noexcept { return rec_->text; }
    bool IsNull() const noexcept { return rec_ == NullRecord(); }
    bool IsEmpty() const noexcept { return rec_->text[0] == '\0'; }
    // A key that begins with "_" is local: never written, encoded or signed.
    bool IsLocal() const noexcept { return rec_->text[0] == '_'; }
    int32_t RefCount() const noexcept { return rec_->count; }
    // The record's address: a stable identity for hashing.
    const NxAtomRecord *Record() const noexcept { return rec_; }

    friend bool operator==(const NxAtom &a, const NxAtom &b) noexcept { return a.rec_ == b.rec_; }

    // The atom table's hash of a text: the text is taken sixteen bytes at a
    // time (two little-endian words, the last piece padded with zeros), each
    // piece mixed in with one wide multiply. Most texts are one piece, so a
    // reader that has a token's sixteen bytes at hand hashes it in a few
    // steps (textscan.h does, and must give the same value).
    static uint32_t Hash(const char *text, size_t len) noexcept
    {
        uint64_t h = kHashSeed ^ len;
        size_t left = len;
        do {
            uint64_t lo = 0, hi = 0;
            if (left >= 16) {
                memcpy(&lo, text, 8);
                memcpy(&hi, text + 8, 8);
                text += 16;
                left -= 16;
            } else {
                uint64_t *tail = &lo;
                if (left >= 8) {
                    memcpy(&lo, text, 8);
                    text += 8;
                    left -= 8;
                    tail = &hi;
                }
                for (size_t i = 0; i < left; ++i)
                    *tail |= static_cast<uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
                left = 0;
            }
            h = HashPiece(h, lo, hi);
        } while (left);
        return HashFold(h);
    }
    // One piece of the hash: `h` so far, the piece's two words.
    static uint64_t HashPiece(uint64_t h, uint64_t lo, uint64_t hi) noexcept
    {
        uint64_t a = lo ^ kHashLo ^ h, b = hi ^ kHashHi;
#ifdef __SIZEOF_INT128__
        unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
        return static_cast<uint64_t>(p) ^ static_cast<uint64_t>(p >> 64);
#else
        // The same product's two halves from four 32-bit products.
        uint64_t al = a & 0xffffffffu, ah = a >> 32, bl = b & 0xffffffffu, bh = b >> 32;
        uint64_t ll = al * bl, lh = al * bh, hl = ah * bl, hh = ah * bh;
        uint64_t mid = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
        uint64_t low = (ll & 0xffffffffu) | (mid << 32);
        uint64_t high = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
        return low ^ high;
#endif
    }
    static uint32_t HashFold(uint64_t h) noexcept { return static_cast<uint32_t>(h ^ (h >> 32)); }
    static constexpr uint64_t kHashSeed = 0x9e3779b97f4a7c15ULL;
    static constexpr uint64_t kHashLo = 0xa0761d6478bd642fULL;
    static constexpr uint64_t kHashHi = 0xe7037ed1a0b428dbULL;

    // Hints for a reader that knows which texts come next: asks for the
    // table's slot of a hash; later, once that has arrived, for the record
    // the slot holds when it is of that hash and length. Neither changes anything.
    static void PrefetchSlot(uint32_t hash) noexcept
    {
        if (const NxAtomSlot *slots = nxatom_slots.slots)
            __builtin_prefetch(&slots[hash & nxatom_slots.mask]);
    }
    static void PrefetchRecord(uint32_t hash, size_t len) noexcept
    {
        if (const NxAtomSlot *slots = nxatom_slots.slots) {
            const NxAtomSlot &s = slots[hash & nxatom_slots.mask];
            if (s.rec && s.hash == hash && s.len == len)
                __builtin_prefetch(s.rec, 1);
        }
    }

    // A secret text (a key, a shared secret, a password on its way to the
    // server or a store): held in a record of its own, never entered in the
    // table of texts and so shared with no other text, kept in memory that is
    // locked against swapping and left out of core files, and wiped when its
    // last holder lets it go. It compares equal only to its own copies (not
    // to an interned atom of the same text), but the writers and encoders
    // give it exactly the form they give that text. The empty text gives the
    // empty atom; a text longer than kSecretMax (or one that finds no room)
    // is interned as an ordinary one.
    static NxAtom Secret(const char *text, size_t len);
    static NxAtom Secret(const char *text) { return text ? Secret(text, strlen(text)) : NxAtom(); }
    static constexpr size_t kSecretMax = 16384;
    bool IsSecret() const noexcept { return IsSecretRecord(rec_); }
    static bool IsSecretRecord(const NxAtomRecord *r) noexcept
    {
        return reinterpret_cast<uintptr_t>(r) - nxatom_secret_range.lo < nxatom_secret_range.size;
    }
    // What the scopes and the encoder key a text by: the record itself, or
    // for a secret the one record that stands for its text while the secret
    // lives (the interned atom of that text when there is one, else the
    // oldest living secret of that text). Equal texts give equal keys.
    static const NxAtomRecord *TextKey(const NxAtomRecord *r) noexcept
    {
        return IsSecretRecord(r) ? SecretTextKey(r) : r;
    }

    // Gives up the atom's reference without dropping it (the atom becomes
    // the null atom): the caller drops it later with DropRecord.
    NxAtomRecord *Detach() noexcept
    {
        NxAtomRecord *r = rec_;
        rec_ = NullRecord();
        return r;
    }
    static void DropRecord(NxAtomRecord *r) noexcept { Drop(r); }

    // The empty atom, without the look-up NxAtom("") makes.
    static NxAtom Empty() noexcept { return NxAtom(EmptyRecord(), Adopt{}); }

    static NxAtomRecord *NullRecord() noexcept { return &nxatom_null_record; }
    static NxAtomRecord *EmptyRecord() noexcept { return &nxatom_empty_record; }

private:
    friend class NxAtomTally;
    struct Adopt {};
    // Takes over a reference already counted in the record (or to be counted).
    NxAtom(NxAtomRecord *r, Adopt) noexcept : rec_(r) {}

    static bool IsStatic(const NxAtomRecord *r) noexcept { return r == NullRecord() || r == EmptyRecord(); }
    void Retain() noexcept
    {
        if (!IsStatic(rec_))
            rec_->count++;
    }
    static void Drop(NxAtomRecord *r) noexcept
    {
        if (!IsStatic(r) && r->count-- == 1)
            Unintern(r);
    }
    // Removes the record from the table and frees it.
    static void Unintern(NxAtomRecord *r) noexcept;
    static const NxAtomRecord *SecretTextKey(const NxAtomRecord *r) noexcept;

    NxAtomRecord *rec_;
};

// Number of interned atoms.
int nxatom_count();
// Number of secret texts held.
int nxatom_secret_count();
// Reports every interned atom to the error hook, then destroys the table.
void nxatom_dump();

// An atom with room beside it for the uses a tally counts aside: the count
// then shares the atom's cache line, where a separate array of counts would
// cost a second miss for each rarely used atom.
struct NxCountedAtom {
    NxAtom atom;
    uint32_t uses = 0;
};

// References to a reader's own atoms, handed out without touching the atoms'
// records and added to their counts in one pass by Settle. A large read names
// the same few tens of thousands of atoms in hundreds of thousands of sets;
// counting each use on the record would miss the cache once per set. Until
// Settle, nothing handed out may be dropped (the records would count too few
// references), and the atoms given to Reset must stay held.
class NxAtomTally {
public:
    NxAtomTally() = default;
    ~NxAtomTally();
    NxAtomTally(const NxAtomTally &) = delete;
    NxAtomTally &operator=(const NxAtomTally &) = delete;

    // Tracks the n atoms at `atoms` (settling what was taken before), whose
    // counts aside start at 0; they must outlive the tally or its next Reset.
    void Reset(NxCountedAtom *atoms, int n);
    // A new reference to `atom`: counted aside when it is one of the tracked
    // atoms, an ordinary copy otherwise.
    NxAtom Take(const NxAtom &atom)
    {
        size_t i =
            (reinterpret_cast<uintptr_t>(&atom) - reinterpret_cast<uintptr_t>(atoms_)) / sizeof(NxCountedAtom);
        if (i >= static_cast<size_t>(n_))
            return atom;
        if (++atoms_[i].uses == kSettleAt)
            SettleOne(i);
        return NxAtom(atom.rec_, NxAtom::Adopt{});
    }
    // Adds every count kept aside to its atom.
    void Settle();

private:
    static constexpr uint32_t kSettleAt = 1u << 30;
    void SettleOne(size_t i);

    NxCountedAtom *atoms_ = nullptr;
    int n_ = 0;
};
