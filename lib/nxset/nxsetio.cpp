#include "nxset/nxsetio.h"

#include "nxset/AtomCache.h"
#include "nxset/DirectReader.h"
#include "nxset/NxAtom.h"
#include "nxset/NxScope.h"
#include "nxset/SetPool.h"
#include "nxset/expansion.h"
#include "nxset/nxset.h"
#include "nxset/textscan.h"
#include "nxu/error.h"
#include "nxu/vsnprintf.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

using namespace nxset::textscan;
using nxset::AtomCache;
using nxset::AtomCacheLease;

// ---- per-thread state --------------------------------------------------------

constexpr int kErrorSlots = 32;
constexpr int kMaxErrors = kErrorSlots - 1;
constexpr size_t kMessageSize = 2048;
constexpr size_t kMessageCut = 1846;
constexpr size_t kFirstTokenSize = 8192;
constexpr size_t kFirstPrintSize = 1000;
const char kTooMany[] = "Too many errors...\n";

const char *const kKindNames[] = {"",
                                  "Unexpected EOF",
                                  "Syntax Error",
                                  "Non List Definition",
                                  "Not in Scope",
                                  "Cannot Add Attribute",
                                  "Name Too Long"};

struct IoState {
    int last_kind = 0;
    int error_count = 0;
    bool capped = false;  // the list is full for this read
    char *errors[kErrorSlots] = {};
    char *filename = nullptr;
    int line = 0;
    bool lenient = false;
    char *print_buffer = nullptr;
    size_t print_size = kFirstPrintSize;
    char *token = nullptr;
    size_t token_size = 0;
    unsigned arena_after = 1024;
    bool direct = true;  // in-memory texts go to the one-pass reader first

    ~IoState()
    {
        for (char *e : errors)
            free(e);
        free(filename);
        free(print_buffer);
        free(token);
    }
};

thread_local IoState io;

void clear_errors()
{
    io.error_count = 0;
    io.last_kind = 0;
    io.capped = false;
    for (char *&e : io.errors) {
        free(e);
        e = nullptr;
    }
}

void add_message(int kind, const char *format, va_list ap)
{
    if (io.capped)
        return;
    if (io.error_count >= kMaxErrors) {
        free(io.errors[kMaxErrors - 1]);
        io.errors[kMaxErrors - 1] = strdup(kTooMany);
        io.capped = true;
        return;
    }
    char msg[kMessageSize];
    size_t n = 0;
    if (io.filename) {
        nx_snprintf(msg, kMessageCut + 1, "\"%s\", line %d: ", io.filename, io.line + 1);
        n = strlen(msg);
    }
    if (n < kMessageCut) {
        nx_vsnprintf(msg + n, kMessageCut + 1 - n, format, ap);
        n += strlen(msg + n);
    }
    if (kind > 0 && kind <= NXSET_IO_NAME_TOO_LONG) {
        nx_snprintf(msg + n, sizeof msg - n, ": %s\n", kKindNames[kind]);
        io.last_kind = kind;
    } else {
        nx_snprintf(msg + n, sizeof msg - n, "\n");
    }
    int slot = io.error_count;
    free(io.errors[slot]);
    io.errors[slot] = strdup(msg);
    if (!io.errors[slot])
        return;
    ++io.error_count;
    // The slot after the last may hold an old text: free it before it becomes the terminator.
    free(io.errors[io.error_count]);
    io.errors[io.error_count] = nullptr;
}

void report(int kind, const char *format, ...) __attribute__((format(printf, 2, 3)));
void report(int kind, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    add_message(kind, format, ap);
    va_end(ap);
}

// An unknown bare name in lenient mode: listed once, the holding attribute dropped.
void unknown_name(const char *name)
{
    size_t len = strlen(name);
    for (int i = 0; i < io.error_count; ++i) {
        const char *e = io.errors[i];
        if (e && strncmp(e, name, len) == 0 && e[len] == '\n' && e[len + 1] == '\0')
            return;
    }
    report(0, "%s", name);
}

// ---- character classes ------------------------------------------------------

enum : unsigned char {
    kBareEnd = 1,   // space, tab, newline, ")" (and NUL)
    kSkip = 2,      // space, tab, 0xFF between tokens
    kBlank = 4,     // what separates ":" from a key: the empty key
    kBareSafe = 8,  // written without quotes
    kCR = 16,       // carriage return: ends a bare token when a newline follows
};

struct Classes {
    unsigned char c[256];
    unsigned char quoted[256];  // 1: ends a quoted token, 2: newline inside one
    Classes()
    {
        memset(c, 0, sizeof c);
        memset(quoted, 0, sizeof quoted);
        quoted[static_cast<unsigned char>('"')] = quoted[0] = 1;
        quoted[static_cast<unsigned char>('\n')] = 2;
        for (int ch : {' ', '\t', '\n', ')', '\0'})
            c[ch] |= kBareEnd;
        for (int ch : {0x20, 0x09, 0xFF})
            c[ch] |= kSkip;
        for (int ch : {' ', '\t', '\n', '\r', '\f', '\v'})
            c[ch] |= kBlank;
        for (int ch = 0; ch < 256; ++ch)
            if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
                c[ch] |= kBareSafe;
        for (int ch : {'.', '_', '-', '@', '!'})
            c[ch] |= kBareSafe;
        c[static_cast<unsigned char>('\r')] |= kCR;
    }
};

const Classes &classes()
{
    static const Classes table;
    return table;
}

// The first byte at or after p that is not a blank, "(", ")" or ":" (the
// terminator stops it).
inline const unsigned char *skip_gap(const unsigned char *p, const unsigned char *cls)
{
#ifdef NXSET_SCAN_WIDE
    while (wide_ok(p)) {
        if (unsigned bits = ~gap_bytes(wide_load(p)) & 0xffffu)
            return p + __builtin_ctz(bits);
        p += 16;
    }
#endif
    while (*p && ((cls[*p] & kBlank) || *p == '(' || *p == ')' || *p == ':'))
        ++p;
    return p;
}

// The end of the bare token at p: the first byte the classes mark kBareEnd,
// or a CR that a LF follows (a lone CR belongs to the token).
inline const unsigned char *scan_bare(const unsigned char *p, const unsigned char *cls)
{
    for (;;) {
#ifdef NXSET_SCAN_WIDE
        if (wide_ok(p)) {
            if (unsigned bits = bare_stops(wide_load(p)))
                p += __builtin_ctz(bits);
            else {
                p += 16;
                continue;
            }
        } else {
            while (!(cls[*p] & (kBareEnd | kCR)))
                ++p;
        }
#else
        while (!(cls[*p] & (kBareEnd | kCR)))
            ++p;
#endif
        if (*p != '\r' || p[1] == '\n')
            return p;
        ++p;
    }
}

// ---- input sources ----------------------------------------------------------
// Both give -1 at the end of input and at a NUL byte, and read a CR LF pair as
// one LF so that files edited on other systems read the same.

constexpr int kEnd = -1;

class StringSource {
public:
    // Bare tokens are used where they stand in the text.
    static constexpr bool kInPlace = true;

    explicit StringSource(const char *text) : p_(reinterpret_cast<const unsigned char *>(text)) {}
    void SkipWhile(unsigned char mask, const unsigned char *cls)
    {
        if (!(cls[*p_] & mask))
            return;
#ifdef NXSET_SCAN_WIDE
        // Runs of indentation are a few bytes to a few tens: skipped sixteen at a time.
        if (mask == kSkip) {
            ++p_;
            while (wide_ok(p_)) {
                if (unsigned bits = ~skip_bytes(wide_load(p_)) & 0xffffu) {
                    p_ += __builtin_ctz(bits);
                    return;
                }
                p_ += 16;
            }
        }
#endif
        while (cls[*p_] & mask)
            ++p_;
    }
    // A bare token: the bytes up to one that `cls` marks with `stop` (or a CR LF pair).
    void Bare(const unsigned char *cls, const char **start, size_t *len)
    {
        const unsigned char *s = p_;
        p_ = scan_bare(p_, cls);
        *start = reinterpret_cast<const char *>(s);
        *len = static_cast<size_t>(p_ - s);
    }
    int Peek() const
    {
        unsigned char c = *p_;
        if (c == 0)
            return kEnd;
        if (c == '\r' && p_[1] == '\n')
            return '\n';
        return c;
    }
    void Advance() { p_ += (*p_ == '\r' && p_[1] == '\n') ? 2 : 1; }
    const unsigned char *Position() const { return p_; }
    // Moves to `p`, which Bare found to end the token standing here.
    void SkipTo(const unsigned char *p) { p_ = p; }
    // Whether the line end Peek() reports was written as CR LF.
    bool AtCrLf() const { return *p_ == '\r' && p_[1] == '\n'; }
    // Copies bytes while `cls` does not hold `stop`; used for bare tokens.
    template <typename Sink> void TakeWhileNot(unsigned char stop, const unsigned char *cls, Sink &&sink)
    {
        const unsigned char *start = p_;
        while (!(cls[*p_] & stop)) {
            if (*p_ == '\r' && p_[1] == '\n')
                break;
            ++p_;
        }
        sink(reinterpret_cast<const char *>(start), static_cast<size_t>(p_ - start));
    }

private:
    const unsigned char *p_;
};

class FileSource {
public:
    static constexpr bool kInPlace = false;

    explicit FileSource(FILE *f) : f_(f) {}
    void SkipWhile(unsigned char mask, const unsigned char *cls)
    {
        for (int c; (c = Peek()) != kEnd && (cls[c] & mask);)
            Advance();
    }
    void Bare(const unsigned char *, const char **, size_t *) {}
    ~FileSource()
    {
        // Give back what was looked at but not used, so that after a complete
        // set the stream stands right after its ")".
        if (pending_ != kNone && pending_ != kEnd)
            ungetc(pending_, f_);
        else if (have_ && c_ != kEnd)
            ungetc(c_, f_);
    }
    int Peek()
    {
        if (!have_) {
            c_ = Raw();
            crlf_ = false;
            if (c_ == '\r') {
                int next = Raw();
                if (next == '\n') {
                    c_ = '\n';
                    crlf_ = true;
                } else {
                    pending_ = next;
                }
            }
            have_ = true;
        }
        return c_;
    }
    void Advance()
    {
        Peek();
        have_ = false;
    }
    bool AtCrLf()
    {
        Peek();
        return crlf_;
    }
    template <typename Sink> void TakeWhileNot(unsigned char stop, const unsigned char *cls, Sink &&sink)
    {
        char chunk[256];
        size_t n = 0;
        for (int c; (c = Peek()) != kEnd && !(cls[c] & stop);) {
            chunk[n++] = static_cast<char>(c);
            if (n == sizeof chunk) {
                sink(chunk, n);
                n = 0;
            }
            Advance();
        }
        sink(chunk, n);
    }

private:
    static constexpr int kNone = -2;
    int Raw()
    {
        if (pending_ != kNone) {
            int c = pending_;
            pending_ = kNone;
            return c;
        }
        int c = getc_unlocked(f_);
        return (c == EOF || c == 0) ? kEnd : c;
    }
    FILE *f_;
    int c_ = kEnd;
    int pending_ = kNone;
    bool have_ = false;
    bool crlf_ = false;
};

// ---- reader -----------------------------------------------------------------

// Releases a set under construction (count 0) unless it is handed over.
struct NewSetGuard {
    NxSet *set;
    ~NewSetGuard()
    {
        if (set)
            nxset_release(set);
    }
    NxSet *Release()
    {
        NxSet *s = set;
        set = nullptr;
        return s;
    }
};

enum class Got { Value, Ref, Dropped, Failed };  // Value: a new set; Ref: a defined one

template <typename Source> class Reader {
public:
    Reader(Source &src, NxScope &scope, AtomCache &atoms)
        : src_(src), scope_(scope), atoms_(atoms), cls_(classes().c)
    {
    }

    // One set or reference. `value` is set when the result is Got::Value or
    // Got::Ref; `expansion` is how many sets a full walk of it visits.
    Got ReadValue(NxSet *&value, uint64_t &expansion)
    {
        expansion = 1;
        SkipBetween();
        int c = src_.Peek();
        if (c == kEnd)
            return Got::Failed;
        if (c != '(')
            return ReadReference(value, expansion);
        src_.Advance();
        src_.SkipWhile(kSkip, cls_);
        if (!ReadToken())
            return Got::Failed;
        NxSet *set = new (Arena()) NxSet(TokenAtom());
        NewSetGuard hold{set};
        if (scope_.Level() + 1 < NxScope::kLevels) {
            // Most sets are leaves, "(name)": nothing is gathered and nothing
            // is defined inside them, so their level is never entered.
            SkipBetween();
            if (src_.Peek() == ')') {
                src_.Advance();
                const NxAtom &name = set->Name();
                if (name.Text()[0] && scope_.Define(name.Record(), set, 1) < 0) {
                    report(NXSET_IO_CANNOT_ADD, "ERROR: Cannot define <%s::%s>", OwnerName(), name.Text());
                    return Got::Failed;
                }
                value = hold.Release();
                return Got::Value;
            }
        }
        if (scope_.Push(set) < 0) {
            report(NXSET_IO_SYNTAX, "ERROR: Sets nested deeper than %d levels at <%s>", NXSET_IO_MAX_DEPTH,
                   set->Name().Text());
            return Got::Failed;
        }
        // The attributes gather on the reader's stack, each value held, and
        // go into the set in one step when it closes.
        size_t base = staged_keys_.size();
        uint64_t total = 1;
        for (;;) {
            int k = ReadKey();
            if (k == kKeyFailed) {
                scope_.Pop();
                return Got::Failed;
            }
            if (k == kSetEnd)
                break;
            NxAtom key = TokenAtom();
            NxSet *child = nullptr;
            uint64_t inner = 1;
            Got got = ReadValue(child, inner);
            if (got == Got::Failed) {
                scope_.Pop();
                return Got::Failed;
            }
            if (got == Got::Dropped)
                continue;
            if (!child) {
                report(NXSET_IO_CANNOT_ADD, "ERROR: Cannot add  <%s> to <%s>", key.Text(), set->Name().Text());
                scope_.Pop();
                return Got::Failed;
            }
            staged_keys_.push_back(std::move(key));
            if (got == Got::Ref) {
                // A set named again lies anywhere in what was read before:
                // its count is taken when this set closes, by which time the
                // request made on finding it has most likely been answered.
                __builtin_prefetch(child, 1);
                staged_values_.push_back(reinterpret_cast<NxSet *>(reinterpret_cast<uintptr_t>(child) | kUncounted));
            } else {
                staged_values_.push_back(nxset_addref(child));
            }
            total = nxset::add_expansion(total, inner);
        }
        int n = static_cast<int>(staged_keys_.size() - base);
        for (size_t i = base; i < staged_values_.size(); ++i) {
            auto v = reinterpret_cast<uintptr_t>(staged_values_[i]);
            if (v & kUncounted) {
                staged_values_[i] = nxset_addref(reinterpret_cast<NxSet *>(v & ~kUncounted));
            }
        }
        set->AdoptAll(staged_keys_.data() + base, staged_values_.data() + base, n, Arena());
        staged_keys_.resize(base);
        staged_values_.resize(base);
        scope_.Pop();
        if (total > nxset::kMaxExpansion) {
            // Sets naming earlier ones many times over: small text, but no
            // walk of the result would ever finish.
            report(NXSET_IO_SYNTAX, "ERROR: Set <%s> expands to more than %llu sets", set->Name().Text(),
                   static_cast<unsigned long long>(nxset::kMaxExpansion));
            return Got::Failed;
        }
        expansion = total;
        const NxAtom &name = set->Name();
        if (name.Text()[0] && scope_.Define(name.Record(), set, static_cast<uint32_t>(total)) < 0) {
            report(NXSET_IO_CANNOT_ADD, "ERROR: Cannot define <%s::%s>", OwnerName(), name.Text());
            return Got::Failed;
        }
        value = hold.Release();
        return Got::Value;
    }

private:
    static constexpr int kKeyRead = 0, kSetEnd = 1, kKeyFailed = 2;
    // Marks a staged value whose reference is not taken yet (set nodes are
    // aligned, so the low bit is free).
    static constexpr uintptr_t kUncounted = 1;
    static_assert(alignof(NxSet) > 1, "staged values carry a mark in their low bit");

    // Small reads (messages, single objects) take their sets from the pool
    // as any code does: a kept set then holds no more than itself. Past
    // that, the document is built in an arena.
    NxSetArena *Arena()
    {
        if (built_ >= arena_after_)
            return &arena_;
        ++built_;
        return nullptr;
    }

    const char *OwnerName() const
    {
        NxSet *owner = scope_.Owner();
        return owner ? owner->Name().Text() : "";
    }

    Got ReadReference(NxSet *&value, uint64_t &expansion)
    {
        if (!ReadToken())
            return Got::Failed;
        NxAtom name = TokenAtom();
        uint32_t *weight = nullptr;
        NxSet *found = scope_.Lookup(name.Record(), &weight);
        if (found) {
            // Sets read here carry their expansion in the scope; a set of the
            // caller's definitions is counted the first time it is named.
            if (weight && *weight == 0)
                *weight = static_cast<uint32_t>(nxset::definition_expansion(found, defs_expansion_));
            expansion = weight ? *weight : 1;
            value = found;
            return Got::Ref;
        }
        if (io.lenient) {
            unknown_name(TokenText());
            return Got::Dropped;
        }
        report(NXSET_IO_NOT_IN_SCOPE, "ERROR: Cannot use <%s::%s>", OwnerName(), TokenText());
        return Got::Failed;
    }

    // Spaces, tabs, 0xFF, comments and newlines (counted).
    void SkipBetween()
    {
        for (;;) {
            src_.SkipWhile(kSkip, cls_);
            int c = src_.Peek();
            if (c == kEnd)
                return;
            if (c == '\n') {
                ++io.line;
                src_.Advance();
            } else if (c == '#') {
                while ((c = src_.Peek()) != kEnd && c != '\n')
                    src_.Advance();
            } else {
                return;
            }
        }
    }

    int ReadKey()
    {
        SkipBetween();
        int c = src_.Peek();
        if (c == ')') {
            src_.Advance();
            return kSetEnd;
        }
        if (c == kEnd) {
            report(NXSET_IO_EOF, "ERROR: Cannot get attribute name");
            return kKeyFailed;
        }
        if (c != ':') {
            if (ReadToken())
                report(NXSET_IO_SYNTAX, "ERROR: Bad format at name <%s>", TokenText());
            return kKeyFailed;
        }
        src_.Advance();
        c = src_.Peek();
        if (c == kEnd) {
            report(NXSET_IO_EOF, "ERROR: Cannot get name");
            return kKeyFailed;
        }
        if (cls_[c] & kBlank) {
            tok_ = "";
            token_len_ = 0;
            hashed_ = false;
            return kKeyRead;
        }
        return ReadToken() ? kKeyRead : kKeyFailed;
    }

    bool Reserve(size_t need)
    {
        if (need <= io.token_size)
            return true;
        size_t size = io.token_size ? io.token_size : kFirstTokenSize;
        while (size < need)
            size *= 2;
        char *grown = static_cast<char *>(realloc(io.token, size));
        if (!grown) {
            report(NXSET_IO_NAME_TOO_LONG, io.token_size ? "ERROR: Cannot get name" : "ERROR: Cannot get name.");
            return false;
        }
        io.token = grown;
        io.token_size = size;
        return true;
    }

    // The current token as a terminated text (copied out of the input when
    // it was taken in place); for messages.
    const char *TokenText()
    {
        if (tok_ == io.token)
            return io.token;
        if (!Reserve(token_len_ + 1))
            return "";
        memmove(io.token, tok_, token_len_);
        io.token[token_len_] = '\0';
        tok_ = io.token;
        return io.token;
    }

    // A bare or quoted token: tok_ and token_len_ (tok_ is io.token, or the
    // input itself for a bare token of a text in memory). The byte that ends
    // a bare token stays in the input; a closing quote is consumed.
    bool ReadToken()
    {
        hashed_ = false;
        if constexpr (Source::kInPlace) {
            const Guess *g = Take(src_.Position());
            if (g && g->quoted && g->in_place) {
                // A quoted token on one line, closed: its text is used where it stands.
                tok_ = reinterpret_cast<const char *>(g->start + 1);
                token_len_ = g->len;
                hash_ = g->hash;
                hashed_ = true;
                src_.SkipTo(g->start + g->len + 2);
                return true;
            }
            if (src_.Peek() != '"') {
                if (g && !g->quoted) {
                    // The look ahead found this very token: it is taken as found.
                    tok_ = reinterpret_cast<const char *>(g->start);
                    token_len_ = g->len;
                    hash_ = g->hash;
                    hashed_ = true;
                    src_.SkipTo(g->start + g->len);
                    return true;
                }
                src_.Bare(cls_, &tok_, &token_len_);
                return true;
            }
        }
        if (!Reserve(kFirstTokenSize))
            return false;
        size_t len = 0;
        bool ok = true;
        auto sink = [&](const char *p, size_t n) {
            if (!ok || !Reserve(len + n + 1)) {
                ok = false;
                return;
            }
            memcpy(io.token + len, p, n);
            len += n;
        };
        if (src_.Peek() == '"') {
            src_.Advance();
            const unsigned char *quote_end = classes().quoted;
            for (;;) {
                src_.TakeWhileNot(3, quote_end, sink);
                int c = src_.Peek();
                if (c == '\n') {
                    // Line ends belong to a quoted token as they were written:
                    // a CR LF between tokens is only a line end, but inside a
                    // value its CR is data, and dropping it would change the
                    // value on every save and read.
                    ++io.line;
                    if (src_.AtCrLf())
                        sink("\r\n", 2);
                    else
                        sink("\n", 1);
                    src_.Advance();
                    continue;
                }
                if (c == '"')
                    src_.Advance();
                break;
            }
        } else {
            src_.TakeWhileNot(kBareEnd, cls_, sink);
        }
        if (!ok)
            return false;
        io.token[len] = '\0';
        tok_ = io.token;
        token_len_ = len;
        return true;
    }

    // The atom of the current token (hashed once).
    NxAtom TokenAtom()
    {
        if (hashed_) {
            hashed_ = false;
            return atoms_.Get(tok_, token_len_, hash_);
        }
        return atoms_.Get(tok_, token_len_);
    }

    // A text in memory is looked over some tokens ahead of the read: what the
    // coming tokens will need from the token cache and the atom table is
    // asked for early, so that the waits on memory overlap instead of coming
    // one after another, and a bare token the look found where the read
    // stands is taken as found, hashed already. The look only guesses where
    // tokens start (it knows nothing of comments or errors); a wrong guess
    // costs a wasted request and is never used as a token.
    // Each guess goes through three steps, kStep guesses apart: its cache
    // entry is asked for; then, unless the entry holds it (most tokens), its
    // atom table slot; then the record the slot holds.
    static constexpr unsigned kStep = 8;
    static constexpr unsigned kAhead = 3 * kStep;  // guesses kept ready
    static constexpr unsigned kRing = 32;          // a power of two above kAhead

    struct Guess {
        const unsigned char *start;  // where the token stands (its quote, if quoted)
        uint32_t len;                // of the text
        uint32_t hash;               // of the text
        bool quoted;
        bool in_place;  // quoted: closed on the line it starts, so usable where it stands
        bool missing;   // not in the token cache
    };

    // The guess for the token standing at `pos`, or null; keeps the look ahead full.
    const Guess *Take(const unsigned char *pos)
    {
        while (tail_ != head_ && ring_[tail_ % kRing].start < pos)
            ++tail_;
        if (tail_ == head_ && ahead_ <= pos) {
            // Starting, or overtaken: look again from the reader's place.
            ahead_ = pos;
            while (head_ - tail_ < kAhead && Guess1()) {
            }
        }
        if (tail_ == head_ || ring_[tail_ % kRing].start != pos)
            return nullptr;
        const Guess *g = &ring_[tail_ % kRing];
        ++tail_;
        Guess1();  // the ring has room beyond kAhead, so `g` stays as it is
        return g;
    }

    // The look ahead reads the text a block of 64 bytes at a time, aligned so
    // that no read crosses into the next page, and keeps for the block it
    // stands in a bit per byte for each kind of byte it looks for: each byte
    // is then classified once, not once for every scan that passes it.
    static constexpr int kFindToken = 0;  // not in a gap: blanks, "(", ")", ":"
    static constexpr int kFindBareEnd = 1;    // space, tab, LF, ")", NUL, CR
    static constexpr int kFindQuoteEnd = 2;   // '"', NUL, LF
    struct Block {
        const unsigned char *base = nullptr;
        uint64_t masks[3] = {};
    };

    // The first byte at or after p of the kind (the terminator is of every kind).
    template <int kKind> const unsigned char *Find(const unsigned char *p)
    {
#ifdef NXSET_SCAN_WIDE
        for (;;) {
            auto *base = reinterpret_cast<const unsigned char *>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{63});
            if (base != block_.base)
                Classify(base);
            if (uint64_t m = block_.masks[kKind] >> (p - base))
                return p + __builtin_ctzll(m);
            p = base + 64;
        }
#else
        if constexpr (kKind == kFindToken)
            return skip_gap(p, cls_);
        else if constexpr (kKind == kFindBareEnd)
            return scan_bare_stop(p);
        else {
            while (*p && *p != '"' && *p != '\n')
                ++p;
            return p;
        }
#endif
    }

#ifdef NXSET_SCAN_WIDE
    void Classify(const unsigned char *base)
    {
        uint64_t token = 0, bare = 0, quote = 0;
        for (int k = 0; k < 4; ++k) {
            __m128i v = _mm_load_si128(reinterpret_cast<const __m128i *>(base + 16 * k));
            token |= static_cast<uint64_t>(~gap_bytes(v) & 0xffffu) << (16 * k);
            bare |= static_cast<uint64_t>(bare_stops(v)) << (16 * k);
            __m128i q = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_setzero_si128()));
            q = _mm_or_si128(q, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
            quote |= static_cast<uint64_t>(_mm_movemask_epi8(q)) << (16 * k);
        }
        block_.base = base;
        block_.masks[kFindToken] = token;
        block_.masks[kFindBareEnd] = bare;
        block_.masks[kFindQuoteEnd] = quote;
    }
#else
    const unsigned char *scan_bare_stop(const unsigned char *p) const
    {
        while (!(cls_[*p] & (kBareEnd | kCR)))
            ++p;
        return p;
    }
#endif
    Block block_;

    // Guesses the next token after ahead_ and asks for its memory; false at the end.
    bool Guess1()
    {
        if (head_ - tail_ >= kAhead)
            return false;
        const unsigned char *p = Find<kFindToken>(ahead_);
        if (!*p) {
            ahead_ = p;
            return false;
        }
        Guess g;
        g.start = p;
        g.quoted = *p == '"';
        g.in_place = false;
        const unsigned char *text;
        if (g.quoted) {
            text = ++p;
            p = Find<kFindQuoteEnd>(p);
            if (*p == '"') {
                g.in_place = true;
            } else {
                // A value with line ends in it: the reader copies it out.
                while (*p && *p != '"')
                    ++p;
            }
        } else {
            // As StringSource::Bare reads it.
            text = p;
            for (;;) {
                p = Find<kFindBareEnd>(p);
                if (*p != '\r' || p[1] == '\n')
                    break;
                ++p;
            }
        }
        g.len = static_cast<uint32_t>(p - text);
        if (g.quoted && *p == '"')
            ++p;
        ahead_ = p;
        g.hash = token_hash(text, g.len);
        g.missing = false;
        atoms_.Prefetch(g.hash);
        ring_[head_ % kRing] = g;
        ++head_;
        if (head_ - tail_ > kStep) {
            Guess &second = ring_[(head_ - 1 - kStep) % kRing];
            if (!atoms_.Likely(second.hash, second.len)) {
                second.missing = true;
                NxAtom::PrefetchSlot(second.hash);
            }
        }
        if (head_ - tail_ > 2 * kStep) {
            const Guess &third = ring_[(head_ - 1 - 2 * kStep) % kRing];
            if (third.missing)
                NxAtom::PrefetchRecord(third.hash, third.len);
        }
        return true;
    }

    const unsigned char *ahead_ = nullptr;
    unsigned head_ = 0, tail_ = 0;  // guesses made and used; the ring holds head_ - tail_
    Guess ring_[kRing] = {};
    uint32_t hash_ = 0;
    bool hashed_ = false;  // hash_ is the current token's

    Source &src_;
    NxScope &scope_;
    AtomCache &atoms_;
    const unsigned char *cls_;
    const char *tok_ = "";
    size_t token_len_ = 0;

    NxSetArena arena_;
    unsigned arena_after_ = io.arena_after;
    unsigned built_ = 0;  // sets and arrays built before the arena was taken
    std::vector<NxAtom> staged_keys_;
    std::vector<NxSet *> staged_values_;
    std::unordered_map<NxSet *, uint64_t> defs_expansion_;

public:
    // After a failed read: lets go of the attributes gathered for sets that never closed.
    void DropStaged()
    {
        for (NxSet *v : staged_values_)
            if (!(reinterpret_cast<uintptr_t>(v) & kUncounted))
                nxset_release(v);
        staged_values_.clear();
        staged_keys_.clear();
    }
};

template <typename Source> NxSet *read_set(Source &src, NxSet *defs)
{
    clear_errors();
    NxScope scope(defs);
    nxscope_new(&scope, defs, 0);
    AtomCacheLease atoms;
    Reader<Source> reader(src, scope, *atoms);
    NxSet *set = nullptr;
    uint64_t expansion = 0;
    Got got = reader.ReadValue(set, expansion);
    reader.DropStaged();
    if (got != Got::Value && got != Got::Ref)
        return nullptr;
    // A bare name at the top names a predefined set that its definitions own:
    // the caller gets a new set of its own (sharing the children) to release.
    if (got == Got::Ref)
        return nxset_copy(set, 0);
    return set;
}

// ---- writer -----------------------------------------------------------------

// Where the writer's bytes go: a stream (through a 64 KiB chunk), a caller's
// buffer, or the thread's print buffer, which doubles as needed. After a
// failure nothing more is written and Failed() stays true.
class Output {
public:
    explicit Output(FILE *f) : mode_(kStream), file_(f)
    {
        base_ = w_ = static_cast<char *>(malloc(kChunk));
        end_ = base_ ? base_ + kChunk : nullptr;
        failed_ = !base_;
    }
    Output(char *buf, int size) : mode_(kFixed)
    {
        base_ = w_ = buf;
        end_ = size > 0 ? buf + size : nullptr;  // no limit: the caller vouches for the room
    }
    Output() : mode_(kGrowable)
    {
        if (!io.print_buffer)
            io.print_buffer = static_cast<char *>(malloc(io.print_size));
        base_ = w_ = io.print_buffer;
        end_ = base_ ? base_ + io.print_size : nullptr;
        failed_ = !base_;
    }
    ~Output()
    {
        if (mode_ == kStream)
            free(base_);
    }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    bool Failed() const { return failed_; }

    void Put(char c)
    {
        if (failed_ || (w_ == end_ && !Room(1)))
            return;
        *w_++ = c;
    }
    // n is at most kPiece, so a stream chunk always has room after a flush.
    void Put(const char *p, size_t n)
    {
        if (failed_ || (end_ && static_cast<size_t>(end_ - w_) < n && !Room(n)))
            return;
        memcpy(w_, p, n);
        w_ += n;
    }
    void PutLong(const char *p, size_t n)
    {
        while (n > kPiece) {
            Put(p, kPiece);
            p += kPiece;
            n -= kPiece;
        }
        Put(p, n);
    }
    void Tabs(int n)
    {
        for (int i = 0; i < n; ++i)
            Put('\t');
    }

    // Ends the text: terminates memory output, flushes a stream.
    bool Finish()
    {
        if (mode_ == kStream) {
            Flush();
        } else {
            Put('\0');
        }
        return !failed_;
    }
    char *Text() const { return base_; }

    static constexpr size_t kPiece = 4096;

private:
    enum Mode { kStream, kFixed, kGrowable };
    static constexpr size_t kChunk = 1 << 16;

    void Flush()
    {
        size_t n = static_cast<size_t>(w_ - base_);
        if (!failed_ && n && fwrite(base_, 1, n, file_) != n)
            failed_ = true;
        w_ = base_;
    }

    // Makes room for n more bytes; false (and failed) when there is none.
    bool Room(size_t n)
    {
        if (mode_ == kStream) {
            Flush();
        } else if (mode_ == kGrowable) {
            size_t used = static_cast<size_t>(w_ - base_);
            size_t size = io.print_size;
            while (size - used < n)
                size *= 2;
            char *grown = static_cast<char *>(realloc(io.print_buffer, size));
            if (grown) {
                io.print_buffer = base_ = grown;
                io.print_size = size;
                w_ = base_ + used;
                end_ = base_ + size;
            } else {
                failed_ = true;
            }
        } else {
            failed_ = true;
        }
        return !failed_;
    }

    Mode mode_;
    FILE *file_ = nullptr;
    char *base_ = nullptr;
    char *w_ = nullptr;
    char *end_ = nullptr;
    bool failed_ = false;
};

class Writer {
public:
    Writer(Output &out, NxScope &scope, bool by_name)
        : out_(out), scope_(scope), by_name_(by_name), cls_(classes().c)
    {
    }

    bool Write(NxSet *set, int indent)
    {
        const NxAtom &name = set->Name();
        const char *text = name.Text();
        const void *key = by_name_ ? NxAtom::TextKey(name.Record()) : static_cast<const void *>(set);
        // In the pointer form only a set held by more than one attribute can
        // be met twice; a set with one holder needs neither lookup nor definition.
        const bool named = text[0] && (by_name_ || (set->RefCount() & ~1) > 2);
        if (named && scope_.Lookup(key)) {
            Token(text);
            out_.Put('\n');
            return !out_.Failed();
        }
        out_.Put('(');
        Token(text);
        if (HasWrittenAttributes(set)) {
            out_.Put('\n');
            if (scope_.Push(set) < 0) {
                error_debug_hook(0, 0, "nxset: set nested deeper than %d levels at <%s>", NXSET_IO_MAX_DEPTH,
                                 text);
                return false;
            }
            NxSetIter it(set);
            while (NxSet *value = it.Next()) {
                const char *k = it.CurrentKey();
                if (k[0] == '_')
                    continue;
                if (out_.Failed())
                    break;
                out_.Tabs(indent + 1);
                out_.Put(':');
                Token(k);
                out_.Put(' ');
                if (!Write(value, indent + 1)) {
                    scope_.Pop();
                    return false;
                }
            }
            scope_.Pop();
            out_.Tabs(indent);
        }
        out_.Put(')');
        out_.Put('\n');
        if (named && scope_.Define(key, set) < 0) {
            report(NXSET_IO_CANNOT_ADD, "ERROR: Cannot define <%s::%s>",
                   scope_.Owner() ? scope_.Owner()->Name().Text() : "", text);
            return false;
        }
        return !out_.Failed();
    }

private:
    // Local attributes are never written, so a set that has only those is
    // written like an empty one: the text (and any digest over it) is the same
    // as for the set without them.
    static bool HasWrittenAttributes(NxSet *set)
    {
        if (set->Count() == 0)
            return false;
        NxSetIter it(set);
        while (it.Next())
            if (!it.CurrentKeyAtom().IsLocal())
                return true;
        return false;
    }

    void Token(const char *t)
    {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(t);
        while (cls_[*p] & kBareSafe)
            ++p;
        size_t len = static_cast<size_t>(p - reinterpret_cast<const unsigned char *>(t));
        if (*p == '\0') {
            out_.PutLong(t, len);
            return;
        }
        // Quoted; the format has no escape, so a double quote becomes an apostrophe.
        out_.Put('"');
        out_.PutLong(t, len);
        for (; *p; ++p) {
            const unsigned char *run = p;
            while (*p && *p != '"')
                ++p;
            out_.PutLong(reinterpret_cast<const char *>(run), static_cast<size_t>(p - run));
            if (!*p)
                break;
            out_.Put('\'');
        }
        out_.Put('"');
    }

    Output &out_;
    NxScope &scope_;
    bool by_name_;
    const unsigned char *cls_;
};

bool write_set(Output &out, NxSet *set, NxSet *defs, bool by_name)
{
    NxScope scope(defs);
    nxscope_new(&scope, defs, 1, by_name ? 1 : 0);
    Writer writer(out, scope, by_name);
    bool ok = writer.Write(set, 0);
    return out.Finish() && ok;
}

char *to_string(char *buf, int size, NxSet *set, NxSet *defs, bool by_name)
{
    if (buf) {
        Output out(buf, size);
        bool ok = set ? write_set(out, set, defs, by_name) : out.Finish();
        return ok ? out.Text() : nullptr;
    }
    Output out;
    bool ok = set ? write_set(out, set, defs, by_name) : out.Finish();
    return ok ? out.Text() : nullptr;
}

} // namespace

NxSet *nxset_read(FILE *f, NxSet *defs)
{
    clear_errors();
    if (!f)
        return nullptr;
    FileSource src(f);
    return read_set(src, defs);
}

NxSet *nxset_read_defs(FILE *f, NxSet *defs)
{
    return nxset_read(f, defs);
}

NxSet *nxset_read_nodefs(FILE *f)
{
    return nxset_read(f, nullptr);
}

NxSet *nxset_from_string_defs(const char *text, NxSet *defs)
{
    clear_errors();
    if (!text)
        return nullptr;
    if (io.direct && !io.lenient) {
        int lines = 0;
        if (NxSet *set = nxset::direct_read(text, defs, io.arena_after, io.filename ? &lines : nullptr)) {
            io.line += lines;
            return set;
        }
    }
    StringSource src(text);
    return read_set(src, defs);
}

NxSet *nxset_from_string(const char *text)
{
    return nxset_from_string_defs(text, nullptr);
}

int nxset_write(FILE *f, NxSet *set, NxSet *defs)
{
    if (!set)
        return 0;
    Output out(f ? f : stdout);
    return write_set(out, set, defs, false) ? 0 : -1;
}

int nxset_print_defs(FILE *f, NxSet *set, NxSet *defs)
{
    return nxset_write(f, set, defs);
}

int nxset_print(FILE *f, NxSet *set)
{
    return nxset_write(f, set, nullptr);
}

char *nxset_to_string_defs(char *buf, int size, NxSet *set, NxSet *defs)
{
    return to_string(buf, size, set, defs, false);
}

char *nxset_to_string(char *buf, int size, NxSet *set)
{
    return to_string(buf, size, set, nullptr, false);
}

char *nxset_to_string_by_name(char *buf, int size, NxSet *set)
{
    return to_string(buf, size, set, nullptr, true);
}

char **nxset_io_errors()
{
    return io.error_count ? io.errors : nullptr;
}

int nxset_io_kind()
{
    return io.last_kind;
}

void nxset_io_set_filename(const char *name)
{
    free(io.filename);
    io.filename = name ? strdup(name) : nullptr;
    io.line = 0;
}

void nxset_io_filename(const char *name)
{
    nxset_io_set_filename(name);
}

void nxset_io_report(int status, int kind, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    add_message(kind, format, ap);
    va_end(ap);
    if (status != 0)
        exit(status);
}

int nxset_io_direct(int on)
{
    int old = io.direct ? 1 : 0;
    io.direct = on != 0;
    return old;
}

unsigned nxset_io_arena_after(unsigned sets)
{
    unsigned old = io.arena_after;
    io.arena_after = sets;
    return old;
}

void nxset_io_lenient(int on)
{
    if (on == 1) {
        nxset_io_set_filename(nullptr);
        clear_errors();
        io.lenient = true;
    } else {
        io.lenient = false;
    }
}
