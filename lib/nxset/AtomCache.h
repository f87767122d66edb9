// The readers' token cache: a direct-mapped cache of atoms in front of the
// atom table, keyed by the tokens' texts.
#pragma once

#include "nxset/NxAtom.h"
#include "nxset/sametext.h"
#include "nxset/textscan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace nxset {

// Keys and common values ("type", "true", "255.255.255.0") repeat all through
// a file; a direct-mapped cache in front of the atom table saves most of the
// table's lookups. It holds its atoms for one read only; each thread keeps
// its cache between reads so that a small read pays only for what it used.
class AtomCache {
public:
    // Asks for the entry that Get of a text of this hash will read.
    void Prefetch(uint32_t hash) const { __builtin_prefetch(&entries_[hash & (kEntries - 1)]); }
    // Whether the entry (asked for earlier) most likely holds the text.
    bool Likely(uint32_t hash, size_t len) const
    {
        const Entry &e = entries_[hash & (kEntries - 1)];
        return (e.hash == hash) & (e.len == len) & !e.atom.IsNull();
    }

    // For a reader that gathers tokens before it takes their atoms: whether
    // the entry most likely holds the text, and if so its atom's record
    // (whose count Get raises) is asked for.
    bool Stage(uint32_t hash, size_t len) const
    {
        const Entry &e = entries_[hash & (kEntries - 1)];
        bool hit = (e.hash == hash) & (e.len == len) & !e.atom.IsNull();
        if (hit)
            __builtin_prefetch(e.atom.Record(), 1);
        return hit;
    }

    NxAtom Get(const char *text, size_t len) { return Get(text, len, NxAtom::Hash(text, len)); }
    // h: NxAtom::Hash(text, len).
    __attribute__((always_inline)) NxAtom Get(const char *text, size_t len, uint32_t h)
    {
        // Texts that fit are compared with the entry's own copy: a hit then
        // reads nothing of the atom's record but its count.
        const Entry &e = entries_[h & (kEntries - 1)];
        if (((e.hash == h) & (e.len == len) & !e.atom.IsNull()) && Same(e, text, len))
            return e.atom;
        return Miss(text, len, h);
    }
    // Lets go of every atom held, in time proportional to the entries used.
    void Clear()
    {
        for (uint32_t i : used_)
            evicted_.push_back(std::move(entries_[i].atom));
        used_.clear();
        DropEvicted();
    }

    bool in_use = false;

private:
    static constexpr size_t kEntries = 8192;
    static constexpr size_t kInline = 16;
    static constexpr size_t kEvictedBatch = 4096;

    __attribute__((noinline)) NxAtom Miss(const char *text, size_t len, uint32_t h)
    {
        uint32_t i = h & (kEntries - 1);
        Entry &e = entries_[i];
        if (e.atom.IsNull()) {
            used_.push_back(i);
        } else {
            // Most tokens that miss occur once or twice in a file; the atom
            // they push out is let go later, with others, rather than
            // waiting here on its record.
            evicted_.push_back(std::move(e.atom));
            if (evicted_.size() == kEvictedBatch)
                DropEvicted();
        }
        e.atom = NxAtom(text, len, h);
        e.hash = h;
        e.len = static_cast<uint32_t>(len);
        if (len <= kInline) {
            memset(e.text, 0, kInline);
            memcpy(e.text, text, len);
        }
        return e.atom;
    }

    // Drops the atoms put aside, asking for their records a few ahead so
    // that the waits overlap.
    void DropEvicted()
    {
        constexpr size_t kAhead = 8;
        size_t n = evicted_.size();
        for (size_t k = 0; k < n; ++k) {
            if (k + kAhead < n)
                __builtin_prefetch(evicted_[k + kAhead].Record(), 1);
            evicted_[k] = NxAtom();
        }
        evicted_.clear();
    }
    struct Entry {
        NxAtom atom;  // null: empty
        uint32_t hash = 0;
        uint32_t len = 0;
        char text[kInline];
    };
    static bool Same(const Entry &e, const char *text, size_t len)
    {
#ifdef NXSET_SHORT_WIDE
        using namespace textscan;
        // The entry's copy is padded with zeros: one compare of sixteen bytes.
        auto *t = reinterpret_cast<const unsigned char *>(text);
        if (len <= kInline && wide_ok(t)) {
            __m128i mine = _mm_loadu_si128(reinterpret_cast<const __m128i *>(e.text));
            return _mm_movemask_epi8(_mm_cmpeq_epi8(short_text(t, len), mine)) == 0xffff;
        }
#endif
        return nxset_same_text(len <= kInline ? e.text : e.atom.Text(), text, len);
    }

    Entry entries_[kEntries];
    std::vector<uint32_t> used_;
    std::vector<NxAtom> evicted_;
};

// The thread's cache, or a new one while the thread's is taken (a read
// started from inside another).
class AtomCacheLease {
public:
    AtomCacheLease();
    ~AtomCacheLease();
    AtomCacheLease(const AtomCacheLease &) = delete;
    AtomCacheLease &operator=(const AtomCacheLease &) = delete;
    AtomCache &operator*() const { return *cache_; }

private:
    AtomCache *cache_;
    std::unique_ptr<AtomCache> own_;
};

} // namespace nxset
