#include "nxset/DirectReader.h"

#include "nxset/AtomCache.h"
#include "nxset/NxAtom.h"
#include "nxset/NxScope.h"
#include "nxset/SetPool.h"
#include "nxset/expansion.h"
#include "nxset/nxset.h"
#include "nxset/textscan.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <unordered_map>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace nxset {

namespace {

using namespace textscan;

#if defined(NXSET_SCAN_WIDE) && defined(__x86_64__) && defined(__GNUC__)
#define NXSET_SCAN_AVX2 1
// The masks of ByteKinds below for one aligned block of 64 bytes, 32 bytes
// at a time, on processors that have AVX2 (asked once).
__attribute__((target("avx2"))) void classify_avx2(const unsigned char *base, uint64_t masks[3])
{
    const __m256i space = _mm256_set1_epi8(' '), tab = _mm256_set1_epi8('\t'), lf = _mm256_set1_epi8('\n');
    const __m256i ff = _mm256_set1_epi8(static_cast<char>(0xFF)), close = _mm256_set1_epi8(')');
    const __m256i cr = _mm256_set1_epi8('\r'), dq = _mm256_set1_epi8('"'), nul = _mm256_setzero_si256();
    uint64_t gap = 0, bare = 0, quote = 0;
    for (int k = 0; k < 2; ++k) {
        __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i *>(base + 32 * k));
        __m256i l = _mm256_cmpeq_epi8(v, lf), z = _mm256_cmpeq_epi8(v, nul);
        __m256i blank = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, space), _mm256_cmpeq_epi8(v, tab)), l);
        __m256i g = _mm256_or_si256(blank, _mm256_cmpeq_epi8(v, ff));
        __m256i b = _mm256_or_si256(_mm256_or_si256(blank, z),
                                    _mm256_or_si256(_mm256_cmpeq_epi8(v, close), _mm256_cmpeq_epi8(v, cr)));
        __m256i q = _mm256_or_si256(_mm256_or_si256(l, z), _mm256_cmpeq_epi8(v, dq));
        gap |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(g))) << (32 * k);
        bare |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(b))) << (32 * k);
        quote |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(q))) << (32 * k);
    }
    masks[0] = ~gap;
    masks[1] = bare;
    masks[2] = quote;
}

bool have_avx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

// Finds bytes of a kind in a text in memory. Where the wide scans are used,
// each aligned block of 64 bytes is classified once, a bit per byte for each
// kind, and a search is a shift and a count of zeros: a token and the gap
// before it then cost no loop and no branch on their lengths. The blocks are
// read whole from their aligned start, so no read crosses into another page.
class ByteKinds {
public:
    static constexpr int kNotGap = 0;    // not space, tab, LF or 0xFF (NUL is not)
    static constexpr int kBareStop = 1;  // space, tab, LF, ")", NUL, CR
    static constexpr int kQuoteStop = 2; // '"', LF, NUL

    // The first byte at or after p of the kind (the terminator is of every kind).
    template <int kKind> const unsigned char *Find(const unsigned char *p)
    {
#ifdef NXSET_SCAN_WIDE
        for (;;) {
            auto *base = reinterpret_cast<const unsigned char *>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{63});
            if (base != base_)
                Classify(base);
            if (uint64_t m = masks_[kKind] >> (p - base))
                return p + __builtin_ctzll(m);
            p = base + 64;
        }
#else
        if constexpr (kKind == kNotGap) {
            while (*p == ' ' || *p == '\t' || *p == '\n' || *p == 0xFF)
                ++p;
        } else if constexpr (kKind == kBareStop) {
            while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != ')' && *p != '\r')
                ++p;
        } else {
            while (*p && *p != '"' && *p != '\n')
                ++p;
        }
        return p;
#endif
    }

private:
#ifdef NXSET_SCAN_WIDE
    void Classify(const unsigned char *base)
    {
        base_ = base;
#ifdef NXSET_SCAN_AVX2
        if (avx2_) {
            classify_avx2(base, masks_);
            return;
        }
#endif
        uint64_t gap = 0, bare = 0, quote = 0;
        const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n');
        const __m128i ff = _mm_set1_epi8(static_cast<char>(0xFF)), close = _mm_set1_epi8(')');
        const __m128i cr = _mm_set1_epi8('\r'), dq = _mm_set1_epi8('"'), nul = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k) {
            __m128i v = _mm_load_si128(reinterpret_cast<const __m128i *>(base + 16 * k));
            __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab));
            __m128i l = _mm_cmpeq_epi8(v, lf), z = _mm_cmpeq_epi8(v, nul);
            blank = _mm_or_si128(blank, l);
            __m128i g = _mm_or_si128(blank, _mm_cmpeq_epi8(v, ff));
            __m128i b = _mm_or_si128(_mm_or_si128(blank, z), _mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, cr)));
            __m128i q = _mm_or_si128(_mm_or_si128(l, z), _mm_cmpeq_epi8(v, dq));
            gap |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(g))) << (16 * k);
            bare |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(b))) << (16 * k);
            quote |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(q))) << (16 * k);
        }
        masks_[kNotGap] = ~gap;
        masks_[kBareStop] = bare;
        masks_[kQuoteStop] = quote;
    }

    const unsigned char *base_ = nullptr;
    uint64_t masks_[3] = {};
#ifdef NXSET_SCAN_AVX2
    bool avx2_ = have_avx2();
#endif
#endif
};

// LFs in [p, end), for the line count.
inline size_t count_lines(const unsigned char *p, const unsigned char *end)
{
    size_t n = 0;
#ifdef NXSET_SCAN_WIDE
    while (end - p >= 16) {
        n += static_cast<size_t>(
            __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(wide_load(p), _mm_set1_epi8('\n'))))));
        p += 16;
    }
#endif
    for (; p < end; ++p)
        n += *p == '\n';
    return n;
}

class DirectReader {
public:
    DirectReader(const char *text, NxSet *defs, AtomCache &atoms, unsigned arena_after)
        : p_(reinterpret_cast<const unsigned char *>(text)), scope_(defs), atoms_(atoms), arena_after_(arena_after)
    {
        nxscope_new(&scope_, defs, 0);
    }
    ~DirectReader()
    {
        Drop();
        free(staged_);
    }
    DirectReader(const DirectReader &) = delete;
    DirectReader &operator=(const DirectReader &) = delete;

    // The set read, or null when the general reader must read the text.
    // The batches go through the steps as a pipeline, one step apart: while
    // one is built, the table slots of the next are on their way and the
    // records of the one after that; by the time a batch is built, its
    // memory has had the time of two batches to arrive.
    NxSet *Read()
    {
        int lexed = 0;  // batches found
        bool lexing = true;
        for (int step = 0;; ++step) {
            if (lexing) {
                Batch &b = batches_[step % kDepth];
                Step found = Lex(b);
                if (found == Step::Bail)
                    return nullptr;
                lexing = found == Step::More;
                ++lexed;
            }
            if (step >= 1 && step - 1 < lexed)
                StageRecords(batches_[(step - 1) % kDepth]);
            if (step >= 2) {
                if (step - 2 >= lexed)
                    return nullptr;  // cannot happen: the tokens of a whole set close it
                Step built = Build(batches_[(step - 2) % kDepth]);
                if (built == Step::Bail)
                    return nullptr;
                if (built == Step::Done)
                    break;
            }
        }
        NxSet *set = result_;
        result_ = nullptr;
        return set;
    }
    // Where the read stopped: after the first set's ")".
    const unsigned char *End() const { return p_; }

private:
    enum class Step { More, Done, Bail };
    enum Kind : uint8_t { kOpen, kLeaf, kKey, kRef, kClose };
    struct Token {
        const unsigned char *text;
        uint32_t len;
        uint32_t hash;
        Kind kind;
    };
    static constexpr int kBatch = 512;
    static constexpr int kDepth = 3;  // batches in the pipeline
    struct Batch {
        Token tokens[kBatch];
        int missed[kBatch];  // tokens the cache most likely lacks
        int n = 0;
        int misses = 0;
    };

    // What the general reader passes between tokens: blanks, line ends (LF or
    // CR LF) and comments from "#" to the line end.
    __attribute__((always_inline)) const unsigned char *SkipBetween(const unsigned char *p)
    {
        for (;;) {
            p = kinds_.Find<ByteKinds::kNotGap>(p);
            if (__builtin_expect(*p != '\r' && *p != '#', 1))
                return p;
            if (*p == '\r') {
                if (p[1] != '\n')
                    return p;
                p += 2;
                continue;
            }
            while (*p && *p != '\n' && !(*p == '\r' && p[1] == '\n'))
                ++p;
        }
    }

    // One token at p_ (b's next): quoted (closed on its line) or bare. False
    // when the general reader must read it (a quoted token that a line end or
    // the end of the text cuts). What its atom will need is asked for at once
    // (see Stage).
    __attribute__((always_inline)) bool TakeToken(Token &t, Batch &b)
    {
        const unsigned char *p = p_;
        if (*p == '"') {
            const unsigned char *e = kinds_.Find<ByteKinds::kQuoteStop>(p + 1);
            if (*e != '"')
                return false;
            t.text = p + 1;
            t.len = static_cast<uint32_t>(e - p - 1);
            p_ = e + 1;
        } else {
            // As scan_bare: a CR ends the token only before a LF.
            const unsigned char *e = kinds_.Find<ByteKinds::kBareStop>(p);
            while (__builtin_expect(*e == '\r', 0) && e[1] != '\n')
                e = kinds_.Find<ByteKinds::kBareStop>(e + 1);
            t.text = p;
            t.len = static_cast<uint32_t>(e - p);
            p_ = e;
        }
        if (t.len >= UINT32_MAX / 2)
            return false;
        t.hash = token_hash(t.text, t.len);
        Stage(t, b);
        return true;
    }

    // Finds the next tokens; Done once the first set has closed.
    Step Lex(Batch &b)
    {
        b.n = 0;
        b.misses = 0;
        while (b.n < kBatch) {
            if (value_next_) {
                const unsigned char *p = SkipBetween(p_);
                if (*p != '(') {
                    // A name of an earlier set; at the top (or at the end of
                    // the text) the general reader reads it.
                    if (depth_ == 0 || *p == 0)
                        return Step::Bail;
                    p_ = p;
                    Token &t = b.tokens[b.n];
                    if (!TakeToken(t, b))
                        return Step::Bail;
                    t.kind = kRef;
                    ++b.n;
                    value_next_ = false;
                    continue;
                }
                if (depth_ + 1 >= NxScope::kLevels)
                    return Step::Bail;  // nested too deep: reported by the general reader
                ++p;
                while (*p == ' ' || *p == '\t' || *p == 0xFF)
                    ++p;
                p_ = p;
                Token &t = b.tokens[b.n];
                if (!TakeToken(t, b))
                    return Step::Bail;
                ++b.n;
                const unsigned char *q = SkipBetween(p_);
                value_next_ = false;
                if (*q == ')') {
                    t.kind = kLeaf;
                    p_ = q + 1;
                    if (depth_ == 0)
                        return Step::Done;
                } else {
                    t.kind = kOpen;
                    p_ = q;
                    ++depth_;
                }
                continue;
            }
            const unsigned char *p = SkipBetween(p_);
            if (*p == ')') {
                p_ = p + 1;
                b.tokens[b.n++].kind = kClose;
                if (--depth_ == 0)
                    return Step::Done;
                continue;
            }
            if (*p != ':' || p[1] == 0)
                return Step::Bail;
            p_ = p + 1;
            Token &t = b.tokens[b.n];
            if (*p_ == ' ' || (*p_ >= '\t' && *p_ <= '\r')) {
                // A blank (space, tab, LF, VT, FF, CR) right after ':': the empty key.
                t.text = p_;
                t.len = 0;
                t.hash = 0;
            } else if (!TakeToken(t, b)) {
                return Step::Bail;
            }
            t.kind = kKey;
            ++b.n;
            value_next_ = true;
        }
        return Step::More;
    }

    // Asks for what a token's atom needs: the token cache's entries are
    // near; a token they most likely lack needs its atom table slot, and,
    // a step later, the record that slot holds.
    __attribute__((always_inline)) void Stage(const Token &t, Batch &b)
    {
        if (t.len == 0)
            return;
        if (!atoms_.Stage(t.hash, t.len)) {
            NxAtom::PrefetchSlot(t.hash);
            b.missed[b.misses++] = b.n;
        }
    }
    void StageRecords(const Batch &b)
    {
        for (int k = 0; k < b.misses; ++k) {
            const Token &t = b.tokens[b.missed[k]];
            NxAtom::PrefetchRecord(t.hash, t.len);
        }
    }

    __attribute__((always_inline)) NxAtom AtomOf(const Token &t)
    {
        if (t.len == 0)
            return NxAtom::Empty();
        return atoms_.Get(reinterpret_cast<const char *>(t.text), t.len, t.hash);
    }

    // As the general reader: the first sets and arrays of a read come from
    // the pool, the rest of the document from the arena.
    NxSetArena *Arena()
    {
        if (built_ >= arena_after_)
            return &arena_;
        ++built_;
        return nullptr;
    }

    struct Frame {
        NxSet *set;
        size_t base;         // where its attributes start among the staged ones
        uint64_t total;      // its expansion so far
        uint32_t uncounted;  // staged values of it whose reference is not taken yet
    };

    // A new set node named `name`, from the arena when the read has reached it.
    __attribute__((always_inline)) NxSet *NewSet(NxAtom &&name)
    {
        void *p = nullptr;
        if (NxSetArena *arena = Arena())
            p = arena->Alloc(sizeof(NxSet));
        if (!p)
            p = NxSet::operator new(sizeof(NxSet));
        return ::new (p) NxSet(std::move(name));
    }

    // Stages the attribute whose key was just read; its value follows.
    __attribute__((always_inline)) void StageKey(NxAtom &&key)
    {
        if (__builtin_expect(staged_n_ == staged_cap_, 0))
            GrowStaged();
        NxSet::Attr *a = staged_ + staged_n_++;
        ::new (&a->key) NxAtom(std::move(key));
        a->value = nullptr;
        a->callback_id = -1;
    }
    void GrowStaged()
    {
        size_t cap = staged_cap_ ? staged_cap_ * 2 : 256;
        // Staged attributes are moved as bytes, as the sets' arrays move them.
        auto *grown = static_cast<NxSet::Attr *>(realloc(static_cast<void *>(staged_), cap * sizeof(NxSet::Attr)));
        if (!grown)
            abort();  // the libraries treat exhausted memory as fatal
        staged_ = grown;
        staged_cap_ = cap;
    }

    // Hands a finished value to the set being read (as the value of the
    // attribute staged last), or makes it the result.
    __attribute__((always_inline)) void Deliver(NxSet *value, bool named_again, uint64_t inner)
    {
        if (frames_.empty()) {
            result_ = value;
            return;
        }
        Frame &f = frames_.back();
        NxSet::Attr &a = staged_[staged_n_ - 1];
        if (named_again) {
            __builtin_prefetch(value, 1);
            a.value = reinterpret_cast<NxSet *>(reinterpret_cast<uintptr_t>(value) | kUncounted);
            ++f.uncounted;
        } else {
            a.value = nxset_addref(value);
        }
        f.total = nxset::add_expansion(f.total, inner);
    }

    Step Build(const Batch &b)
    {
        for (int i = 0; i < b.n; ++i) {
            const Token &t = b.tokens[i];
            switch (t.kind) {
            case kKey:
                StageKey(AtomOf(t));
                break;
            case kLeaf: {
                NxSet *set = NewSet(AtomOf(t));
                const NxAtom &name = set->Name();
                if (name.Record() != NxAtom::EmptyRecord())  // named: no look at the record
                    scope_.Define(name.Record(), set, 1);
                Deliver(set, false, 1);
                if (frames_.empty())
                    return Step::Done;
                break;
            }
            case kOpen: {
                NxSet *set = NewSet(AtomOf(t));
                if (scope_.Push(set) < 0) {
                    nxset_release(set);
                    return Step::Bail;
                }
                frames_.push_back(Frame{set, staged_n_, 1, 0});
                break;
            }
            case kRef: {
                NxAtom name = AtomOf(t);
                uint32_t *weight = nullptr;
                NxSet *found = scope_.Lookup(name.Record(), &weight);
                if (!found)
                    return Step::Bail;
                if (weight && *weight == 0)
                    *weight = static_cast<uint32_t>(nxset::definition_expansion(found, defs_expansion_));
                Deliver(found, true, weight ? *weight : 1);
                break;
            }
            case kClose: {
                Frame &f = frames_.back();
                NxSet *set = f.set;
                size_t base = f.base;
                uint64_t total = f.total;
                int n = static_cast<int>(staged_n_ - base);
                if (f.uncounted) {
                    for (size_t k = base; k < staged_n_; ++k) {
                        auto v = reinterpret_cast<uintptr_t>(staged_[k].value);
                        if (v & kUncounted)
                            staged_[k].value = nxset_addref(reinterpret_cast<NxSet *>(v & ~kUncounted));
                    }
                }
                set->AdoptAttrs(staged_ + base, n, Arena());
                staged_n_ = base;
                scope_.Pop();
                frames_.pop_back();
                if (total > nxset::kMaxExpansion) {
                    nxset_release(set);
                    return Step::Bail;
                }
                const NxAtom &name = set->Name();
                if (name.Record() != NxAtom::EmptyRecord())
                    scope_.Define(name.Record(), set, static_cast<uint32_t>(total));
                Deliver(set, false, total);
                if (frames_.empty())
                    return Step::Done;
                break;
            }
            }
        }
        return Step::More;
    }

    // Lets go of everything built for a read that did not finish.
    void Drop()
    {
        // Staged last to first: a key whose value was never read has none.
        while (staged_n_ > 0) {
            NxSet::Attr &a = staged_[--staged_n_];
            if (a.value && !(reinterpret_cast<uintptr_t>(a.value) & kUncounted))
                nxset_release(a.value);
            a.key.~NxAtom();
        }
        while (!frames_.empty()) {
            nxset_release(frames_.back().set);
            frames_.pop_back();
        }
        if (result_)
            nxset_release(result_);
        result_ = nullptr;
    }

    // Marks a staged value whose reference is not taken yet: a set named again
    // lies anywhere in what was read before, and its count is taken when the
    // set naming it closes, by which time the request made for it has most
    // likely been answered. Set nodes are aligned, so the low bit is free.
    static constexpr uintptr_t kUncounted = 1;

    const unsigned char *p_;
    NxScope scope_;
    AtomCache &atoms_;
    ByteKinds kinds_;
    int depth_ = 0;            // sets open (leaves are never open)
    bool value_next_ = true;   // a value comes next, else a key or ")"
    Batch batches_[kDepth];

    NxSetArena arena_;
    unsigned arena_after_;
    unsigned built_ = 0;
    std::vector<Frame> frames_;
    // The attributes of the sets being read, laid out as the sets will hold
    // them; an open set's own attribute is staged just before its attributes.
    NxSet::Attr *staged_ = nullptr;
    size_t staged_n_ = 0;
    size_t staged_cap_ = 0;
    std::unordered_map<NxSet *, uint64_t> defs_expansion_;
    NxSet *result_ = nullptr;
};

} // namespace

NxSet *direct_read(const char *text, NxSet *defs, unsigned arena_after, int *lines)
{
    AtomCacheLease atoms;
    DirectReader reader(text, defs, *atoms, arena_after);
    NxSet *set = reader.Read();
    if (set && lines)
        *lines = static_cast<int>(count_lines(reinterpret_cast<const unsigned char *>(text), reader.End()));
    return set;
}

} // namespace nxset
