#include "nxset/EncodeSet.h"

#include "nxset/HuffmanTree.h"
#include "nxset/NxScope.h"
#include "nxset/SetPool.h"
#include "nxset/expansion.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "nxu/BitStream.h"
#include "nxu/error.h"

#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kLevels = NxScope::kLevels;
// Token counts are summed in 32-bit weights while the tree is built.
constexpr long kMaxTokens = INT32_MAX / 2;

// Both ends key the scope's definitions by the set's name atom, so that a name
// sent by the encoder always resolves on the decoder to the set it meant: a
// set is sent by name only when its name currently resolves to that very set.
// (Keyed by set pointer, a second, different set of the same name would shadow
// the first on the decoder while the encoder still sent the first by name.)
// A secret text is keyed as its text is (NxAtom::TextKey), as the decoder
// will key it.
inline const void *key_of(const NxAtom &name)
{
    return NxAtom::TextKey(name.Record());
}

// ---- encoding

// The begin and end marks' atoms, made once and kept for the program's life:
// an encoder only reads atoms, so that encoders on several threads at once
// never touch an atom's count (atoms belong to one thread, and two encoders
// each taking their own copy raced on these two records' counts).
const NxAtom &BeginMark()
{
    static const NxAtom *const mark = new NxAtom("\x01");
    return *mark;
}
const NxAtom &EndMark()
{
    static const NxAtom *const mark = new NxAtom("\x02");
    return *mark;
}

struct Encoder {
    const NxAtom &begin = BeginMark();
    const NxAtom &end = EndMark();
    NxScope *scope;
    NxSet *top = nullptr;  // the set being encoded
    // The distinct tokens in the order they were first sent (the order the
    // tree is built in, so that equal counts are paired the same way on
    // every run: a table's own order follows the atoms' addresses), and how
    // often each was sent. The records are held by the sets being encoded
    // (and begin and end by the encoder), so no reference is taken.
    std::vector<const NxAtomRecord *> distinct;
    std::vector<int32_t> weights;
    // The token table: atom record -> index into distinct, open addressing
    // with linear probing, at most half full. A slot is in use only when it
    // carries this message's number: a thread's next message takes the
    // table as it stands, with no pass to empty it first.
    struct Token {
        const NxAtomRecord *key;
        uint32_t index;
        uint32_t message;  // not this message's: empty
    };
    uint32_t message = 0;
    size_t aliases = 0;  // slots of secret texts that stand for a token of their text
    Token *tokens = nullptr;
    size_t tokenMask = 0;
    // Every token sent, in order, in blocks (so that a large message is
    // never copied to grow): first its atom record, or a mark for the begin
    // and end tokens, which is all the walk over the sets stores; Count then
    // replaces them by their 32-bit indices into distinct, packed from the
    // front of each block, looking the records up a little ahead of their
    // turn, so that the table's slots arrive together rather than one wait
    // per token.
    struct Block {
        uintptr_t *tokens;
        long count;
    };
    std::vector<Block> blocks;
    uintptr_t *fill = nullptr;  // where the next token goes
    uintptr_t *fillEnd = nullptr;
    long count = 0;  // tokens in the blocks before the current one; all of them once Count has run
    static constexpr uintptr_t kBeginMark = 1, kEndMark = 2;  // no record lies there
    static constexpr long kFirstBlock = 1024, kLargestBlock = 1 << 16;

    // Most tokens repeat ("type", "false", the begin and end marks): a
    // direct-mapped cache in front of the token table finds them with one look.
    static constexpr uint32_t kRecent = 4096;
    Token *recent = nullptr;

    explicit Encoder(NxSet *defs) : scope(nxscope_new(nullptr, defs, 0))
    {
        // The kept table and cache of an earlier message hold only that
        // message's entries, and their pages are already in place.
        EncodeScratch &kept = Scratch();
        message = ++kept.message;
        if (message == 0) {
            // Numbers have come round: slots of the message this one's
            // number was, four billion messages ago, must not count.
            if (kept.table)
                memset(kept.table, 0, kept.tableCapacity * sizeof(Token));
            if (kept.recent)
                memset(kept.recent, 0, kRecent * sizeof(Token));
            message = kept.message = 1;
        }
        recent = kept.recent;
        kept.recent = nullptr;
        if (!recent) {
            recent = static_cast<Token *>(calloc(kRecent, sizeof(Token)));
            if (!recent)
                abort();  // the libraries treat exhausted memory as fatal
        }
        if (kept.table) {
            tokens = kept.table;
            tokenCapacity = kept.tableCapacity;
            kept.table = nullptr;
            kept.tableCapacity = 0;
        } else {
            tokenCapacity = 1024;
            tokens = static_cast<Token *>(calloc(tokenCapacity, sizeof(Token)));
            if (!tokens)
                abort();
        }
        tokenMask = 1023;
        spare.swap(kept.blocks);
    }
    ~Encoder()
    {
        nxscope_delete(scope);
        // The blocks, the table and the cache go back to the thread for its
        // next message, up to a bound, so that one huge message does not
        // hold its memory for the rest of the thread's life.
        EncodeScratch &kept = Scratch();
        free(kept.recent);
        kept.recent = recent;
        size_t keptBytes = 0;
        std::vector<uintptr_t *> keep;
        keep.swap(kept.blocks);
        for (uintptr_t *b : keep)
            free(b);
        keep.clear();
        // Block i came from spare[i] when there was one; the spare ones not
        // taken follow the blocks.
        const size_t total = blocks.size() > spare.size() ? blocks.size() : spare.size();
        for (size_t i = 0; i < total; ++i) {
            uintptr_t *b = i < blocks.size() ? blocks[i].tokens : spare[i];
            keptBytes += static_cast<size_t>(BlockSize(i)) * sizeof(uintptr_t);
            if (keptBytes <= kKeepBlockBytes && keep.size() == i)
                keep.push_back(b);
            else
                free(b);
        }
        kept.blocks.swap(keep);
        if (tokenCapacity * sizeof(Token) <= kKeepTableBytes) {
            free(kept.table);
            kept.table = tokens;
            kept.tableCapacity = tokenCapacity;
        } else {
            free(tokens);
        }
    }

    // What a thread keeps between messages: the token blocks in the order
    // they are taken (block i always has BlockSize(i) tokens), the token
    // table and the cache in front of it, and the number of its last message.
    struct EncodeScratch {
        std::vector<uintptr_t *> blocks;
        Token *table = nullptr;
        size_t tableCapacity = 0;
        Token *recent = nullptr;
        uint32_t message = 0;
        ~EncodeScratch()
        {
            for (uintptr_t *b : blocks)
                free(b);
            free(table);
            free(recent);
        }
    };
    static constexpr size_t kKeepBlockBytes = size_t{16} << 20, kKeepTableBytes = size_t{8} << 20;
    static EncodeScratch &Scratch()
    {
        static thread_local EncodeScratch scratch;
        return scratch;
    }
    std::vector<uintptr_t *> spare;  // the thread's kept blocks: block i is taken from spare[i]
    size_t tokenCapacity = 0;        // slots allocated at tokens (at least tokenMask + 1)

    static long BlockSize(size_t i)
    {
        long size = kFirstBlock;
        for (size_t k = 0; k < i && size < kLargestBlock; ++k)
            size *= 2;
        return size;
    }

    static uint32_t TokenHash(const NxAtomRecord *r)
    {
        uint64_t v = reinterpret_cast<uintptr_t>(r);
        return static_cast<uint32_t>((v * 0x9e3779b97f4a7c15ULL) >> 32);
    }

    // The slot of `r`, or the empty slot where it would go.
    Token &TokenSlot(const NxAtomRecord *r) const
    {
        size_t i = TokenHash(r) & tokenMask;
        while (tokens[i].message == message && tokens[i].key != r)
            i = (i + 1) & tokenMask;
        return tokens[i];
    }

    // Count sizes the table for the message before the first token goes in,
    // so it grows only past what was allocated.
    void GrowTokens()
    {
        size_t oldCount = tokenMask + 1;
        tokenMask = 2 * oldCount - 1;
        Token *old = tokens;
        tokenCapacity = tokenMask + 1;
        tokens = static_cast<Token *>(calloc(tokenCapacity, sizeof(Token)));
        if (!tokens)
            abort();
        for (size_t i = 0; i < oldCount; ++i)
            if (old[i].message == message)
                TokenSlot(old[i].key) = old[i];
        free(old);
    }

    // The index of a token not in the table, now added with count 0. A
    // secret text is the same token as every other record of its text, so
    // that the message is the one its plain text would give.
    uint32_t AddToken(const NxAtomRecord *r)
    {
        if (NxAtom::IsSecretRecord(r)) {
            const NxAtomRecord *same = NxAtom::TextKey(r);
            if (same != r) {
                const Token &slot = TokenSlot(same);
                uint32_t index = slot.message == message ? slot.index : AddToken(same);
                if (2 * (distinct.size() + ++aliases) > tokenMask + 1)
                    GrowTokens();
                TokenSlot(r) = Token{r, index, message};
                return index;
            }
        }
        if (2 * (distinct.size() + aliases + 1) > tokenMask + 1)
            GrowTokens();
        auto index = static_cast<uint32_t>(distinct.size());
        TokenSlot(r) = Token{r, index, message};
        distinct.push_back(r);
        weights.push_back(0);
        return index;
    }

    static uint32_t RecentIndex(const NxAtomRecord *r)
    {
        uint64_t v = reinterpret_cast<uintptr_t>(r);
        return static_cast<uint32_t>((v * 0x9e3779b97f4a7c15ULL) >> 40) & (kRecent - 1);
    }

    // Starts the next block; -1 when the message has all the tokens it may
    // have. The last block may end early (fillEnd before its end), so that
    // the store in Put needs no count of its own.
    __attribute__((noinline)) int NewBlock()
    {
        if (!blocks.empty()) {
            blocks.back().count = fill - blocks.back().tokens;
            count += blocks.back().count;
        }
        if (count >= kMaxTokens) {
            error_debug_hook(0, 0, "EncodeNxSet: too many tokens");
            return -1;
        }
        long size = blocks.empty() ? kFirstBlock : 2 * (blockEnd - blocks.back().tokens);
        if (size > kLargestBlock)
            size = kLargestBlock;
        uintptr_t *tokens;
        if (spareAt < spare.size()) {
            tokens = spare[spareAt];
            spare[spareAt++] = nullptr;
        } else {
            tokens = static_cast<uintptr_t *>(malloc(static_cast<size_t>(size) * sizeof(uintptr_t)));
            if (!tokens)
                abort();
        }
        blocks.push_back(Block{tokens, 0});
        fill = tokens;
        blockEnd = tokens + size;
        fillEnd = kMaxTokens - count < size ? tokens + (kMaxTokens - count) : blockEnd;
        return 0;
    }
    size_t spareAt = 0;
    uintptr_t *blockEnd = nullptr;  // the end of the current block's room

    // Inline into the walk, which the compiler would otherwise leave calling
    // it for every token.
    __attribute__((always_inline)) int Put(uintptr_t token)
    {
        if (fill == fillEnd && NewBlock() < 0)
            return -1;
        *fill++ = token;
        return 0;
    }
    __attribute__((always_inline)) int Emit(const NxAtom &a) { return Put(reinterpret_cast<uintptr_t>(a.Record())); }
    __attribute__((always_inline)) int EmitBegin() { return Put(kBeginMark); }
    __attribute__((always_inline)) int EmitEnd() { return Put(kEndMark); }

    // The index of a token, added (with count 0) when it is new.
    uint32_t IndexOf(const NxAtomRecord *rec)
    {
        Token &r = recent[RecentIndex(rec)];
        if (r.key == rec && r.message == message)
            return r.index;
        const Token &slot = TokenSlot(rec);
        uint32_t index = slot.message == message ? slot.index : AddToken(rec);
        r = Token{rec, index, message};
        return index;
    }

    // Turns the tokens of every block into indices into distinct (new tokens
    // added in the order they were first sent) and counts them. Index i of a
    // block is written over bytes that held its token i / 2, already read:
    // the block is accessed as bytes, so that the compiler keeps the reads
    // and writes in order.
    void Count()
    {
        if (!blocks.empty()) {
            blocks.back().count = fill - blocks.back().tokens;
            count += blocks.back().count;
        }
        // The table is still empty: a kept one is used at the size the
        // message may need (two slots a token at most) rather than grown to it.
        size_t slots = tokenMask + 1;
        while (slots < tokenCapacity && slots < 2 * static_cast<size_t>(count))
            slots *= 2;
        tokenMask = slots - 1;
        uint32_t marks[3] = {0, UINT32_MAX, UINT32_MAX};
        constexpr long kAhead = 16;
        for (const Block &b : blocks) {
            auto *bytes = reinterpret_cast<unsigned char *>(b.tokens);
            auto tokenAt = [bytes](long i) {
                uintptr_t v;
                memcpy(&v, bytes + static_cast<size_t>(i) * sizeof v, sizeof v);
                return v;
            };
            for (long i = 0; i < b.count; ++i) {
                // Half the tokens are begin and end marks, which need no look.
                uintptr_t ahead = i + kAhead < b.count ? tokenAt(i + kAhead) : kEndMark;
                if (ahead > kEndMark) {
                    auto *rec = reinterpret_cast<const NxAtomRecord *>(ahead);
                    __builtin_prefetch(&recent[RecentIndex(rec)]);
                    __builtin_prefetch(&tokens[TokenHash(rec) & tokenMask]);
                }
                uintptr_t token = tokenAt(i);
                uint32_t index;
                if (token <= kEndMark) {
                    index = marks[token];
                    if (index == UINT32_MAX)
                        index = marks[token] = IndexOf((token == kBeginMark ? begin : end).Record());
                } else {
                    index = IndexOf(reinterpret_cast<const NxAtomRecord *>(token));
                }
                weights[index]++;
                memcpy(bytes + static_cast<size_t>(i) * sizeof index, &index, sizeof index);
            }
        }
    }

    int Tokenise(NxSet *set)
    {
        const NxAtom &name = set->Name().IsNull() ? empty_name() : set->Name();
        if (name == begin || name == end) {
            error_debug_hook(0, 0, "EncodeNxSet: a set name of one byte 1 or 2 cannot be sent");
            return -1;
        }
        // Only a set met before (or one of the definitions) can be defined
        // under its name: that takes a second reference, unless it is the
        // set the caller handed over. Most sets have one and skip the look.
        // (The empty text is always the empty atom's record: asking by
        // identity leaves the name's record untouched.)
        const bool named = name.Record() != NxAtom::EmptyRecord();
        if (named && (set == top || (set->RefCount() & ~1) >= 4) && scope->Lookup(key_of(name)) == set)
            return Emit(name);
        // The decoder enters a level for every set it reads, leaves included,
        // so the limit counts every set sent in full.
        if (scope->Level() + 1 >= kLevels) {
            error_debug_hook(0, 0, "EncodeNxSet: sets nested deeper than %d levels", kLevels - 1);
            return -1;
        }
        if (EmitBegin() < 0 || Emit(name) < 0)
            return -1;
        if (set->Count() > 0) {
            scope->Push(set);
            NxSetIter it(set);
            // The values' nodes are asked for a few attributes ahead of their
            // turn: most values are leaves met once, each a wait on memory.
            NxSetIter ahead(set);
            for (int k = 0; k < kNodesAhead; ++k)
                __builtin_prefetch(ahead.Next());
            while (NxSet *value = it.Next()) {
                __builtin_prefetch(ahead.Next());
                const NxAtom &key = it.CurrentKeyAtom();
                if (key.IsLocal())
                    continue;
                if (key == begin || key == end) {
                    error_debug_hook(0, 0, "EncodeNxSet: a key of one byte 1 or 2 cannot be sent");
                    return -1;
                }
                // Most values are leaves sent once: those go out here, key and
                // all, as Tokenise would send them, without a call.
                if (value->Count() == 0 && value != top && (value->RefCount() & ~1) < 4) {
                    if (Leaf(key, value) < 0)
                        return -1;
                    continue;
                }
                if (Emit(key) < 0 || Tokenise(value) < 0)
                    return -1;
            }
            scope->Pop();
        }
        if (EmitEnd() < 0)
            return -1;
        if (named && scope->Define(key_of(name), set) < 0) {
            error_debug_hook(0, 0, "ERROR: Cannot define <%s::%s>",
                             scope->Owner() ? scope->Owner()->Name().Text() : "", name.Text());
            return -1;
        }
        return 0;
    }

    // Sends `key` and then `set`, a set with no attributes that is neither
    // the top one nor held twice (so never sent by name), as Emit(key) and
    // Tokenise(set) would.
    int Leaf(const NxAtom &key, NxSet *set)
    {
        const NxAtom &name = set->Name().IsNull() ? empty_name() : set->Name();
        if (name == begin || name == end) {
            error_debug_hook(0, 0, "EncodeNxSet: a set name of one byte 1 or 2 cannot be sent");
            return -1;
        }
        if (scope->Level() + 1 >= kLevels) {
            error_debug_hook(0, 0, "EncodeNxSet: sets nested deeper than %d levels", kLevels - 1);
            return -1;
        }
        if (fillEnd - fill >= 4) {
            fill[0] = reinterpret_cast<uintptr_t>(key.Record());
            fill[1] = kBeginMark;
            fill[2] = reinterpret_cast<uintptr_t>(name.Record());
            fill[3] = kEndMark;
            fill += 4;
        } else if (Emit(key) < 0 || EmitBegin() < 0 || Emit(name) < 0 || EmitEnd() < 0) {
            return -1;
        }
        if (name.Record() != NxAtom::EmptyRecord() && scope->Define(key_of(name), set) < 0) {
            error_debug_hook(0, 0, "ERROR: Cannot define <%s::%s>",
                             scope->Owner() ? scope->Owner()->Name().Text() : "", name.Text());
            return -1;
        }
        return 0;
    }

    static constexpr int kNodesAhead = 4;

    static const NxAtom &empty_name()
    {
        static const NxAtom e("");
        return e;
    }
};

} // namespace

unsigned char *EncodeNxSet(NxSet *set, size_t *outLength, int debug, NxSet *defs)
{
    if (outLength)
        *outLength = 0;
    if (!set)
        return nullptr;
    Encoder enc(defs);
    if (!enc.scope)
        return nullptr;
    enc.top = set;
    if (enc.Tokenise(set) < 0)
        return nullptr;
    enc.Count();
    if (enc.distinct.size() == 1) {
        // A lone token would get an empty code, which no decoder can read; a
        // second leaf that is never sent gives it a one-bit code instead.
        bool endUsed = enc.TokenSlot(enc.end.Record()).message == enc.message;
        enc.AddToken((endUsed ? enc.begin : enc.end).Record());
    }
    if (enc.distinct.size() > static_cast<size_t>(INT32_MAX / 2))
        return nullptr;
    const int n = static_cast<int>(enc.distinct.size());
    HuffmanCode code;
    if (code.Build(enc.weights.data(), n) < 0) {
        error_debug_hook(0, 0, "EncodeNxSet: code longer than %d bits", HUFFMAN_MAX_CODE_BITS);
        return nullptr;
    }
    uint64_t bits = 0;
    for (int i = 0; i < n; ++i)
        bits += static_cast<uint64_t>(enc.weights[static_cast<size_t>(i)]) * code.Length(i);
    uint64_t d = (bits + 15) / 8;
    if (d > UINT32_MAX || d + 4 + 8 > SIZE_MAX / 4) {
        error_debug_hook(0, 0, "EncodeNxSet: payload too large");
        return nullptr;
    }
    std::vector<const char *> texts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        texts[static_cast<size_t>(i)] = enc.distinct[static_cast<size_t>(i)]->text;
    // The dictionary goes first, with room after it for the length and the
    // stream (and the stream writer's last whole word).
    size_t t = 0;
    unsigned char *out = code.WriteDictionary(texts.data(), static_cast<size_t>(d) + 4 + 8, &t);
    if (!out)
        return nullptr;
    if (t > SIZE_MAX / 4) {
        free(out);
        return nullptr;
    }
    unsigned char *dp = out + t;
    dp[0] = static_cast<unsigned char>(d);
    dp[1] = static_cast<unsigned char>(d >> 8);
    dp[2] = static_cast<unsigned char>(d >> 16);
    dp[3] = static_cast<unsigned char>(d >> 24);
    HuffmanStreamWriter writer(dp + 4, code);
    for (const Encoder::Block &b : enc.blocks)
        writer.Write(reinterpret_cast<const uint32_t *>(b.tokens), b.count);
    unsigned char *streamEnd = writer.Finish();
    if (static_cast<uint64_t>(streamEnd - (dp + 4)) != d) {
        error_debug_hook(0, 0, "Bug !!: datalen checksum error \n");
        free(out);
        return nullptr;
    }
    if (debug) {
        printf("total tokens are : %ld\n", enc.count);
        printf("total unique tokens are : %d\n", n);
        printf("encoded tree len is %zu encode data len is %" PRIu64 "\n", t, d);
    }
    if (outLength)
        *outLength = t + 4 + static_cast<size_t>(d);
    return out;
}

// ---- decoding

namespace {

using nxset::add_expansion;
using nxset::definition_expansion;
using nxset::kMaxExpansion;

struct Decoder {
    NxAtom begin{"\x01"};
    NxAtom end{"\x02"};
    HuffmanDecoding code;
    NxScope *scope = nullptr;

    // The attributes of the sets still open. A value gathered here is not
    // yet counted: a set named again lies wherever it was built, and its
    // count is taken when its parent closes (see Hold), asked for ahead.
    std::vector<NxAtom> keys;
    std::vector<NxSet *> values;
    std::unordered_map<NxSet *, uint64_t> defsExpansion;
    // The names and keys of the sets built, counted on their atoms once at
    // the end (or before anything built is let go).
    NxAtomTally tally;

    ~Decoder()
    {
        tally.Settle();
        nxscope_delete(scope);
    }

    // Lets go of a set that failed, with all it holds.
    void Drop(NxSet *set)
    {
        tally.Settle();
        HoldAll();
        nxset_release(set);
    }

    // Counts the references of the values gathered above `base`.
    void Hold(size_t base)
    {
        NxSet *const *v = values.data();
        const size_t n = values.size();
        for (size_t i = base; i < n; ++i) {
            if (i + kHoldAhead < n)
                __builtin_prefetch(v[i + kHoldAhead], 1);
            nxset_addref(v[i]);
        }
    }
    static constexpr size_t kHoldAhead = 8;

    // A failure ends the whole decode, each open set letting go of what it
    // gathered. Before anything is let go, every value gathered at every
    // level is counted: a set built here may be gathered again by name, in
    // the same set or in one inside it, and must live until the last of
    // them lets go.
    bool heldAll = false;
    void HoldAll()
    {
        if (!heldAll) {
            Hold(0);
            heldAll = true;
        }
    }

    // Lets go of what was gathered above `base` for a set that failed.
    void Unstage(size_t base)
    {
        tally.Settle();
        HoldAll();
        for (size_t i = base; i < values.size(); ++i)
            nxset_release(values[i]);
        keys.resize(base);
        values.resize(base);
    }

    // Tokens are read from the stream in batches, and each one's dictionary
    // entry asked for a little before its turn: a large message names tens
    // of thousands of rare tokens once each, far apart in the dictionary.
    // Past the stream's last token the batch holds kAhead + 1 nones, so that
    // the entry asked for ahead is always there.
    static constexpr int kBatch = 1024, kAhead = 32;
    HuffmanStreamReader *reader = nullptr;
    const NxAtom *tokens[kBatch + 2 * kAhead] = {};
    int at = 0;
    int filled = 0;
    bool drained = false;  // the reader has no more

    // Moves what is left of the batch to the front and reads more behind it.
    __attribute__((noinline)) void Refill()
    {
        int kept = filled - at;
        memmove(tokens, tokens + at, static_cast<size_t>(kept) * sizeof tokens[0]);
        at = 0;
        int room = kBatch + kAhead - kept;
        int got = reader->Read(tokens + kept, room);
        filled = kept + got;
        if (got < room) {
            drained = true;
            for (int i = 0; i <= kAhead; ++i)
                tokens[filled + i] = &code.None();
            filled += kAhead + 1;
        }
    }

    // A small message (most are) takes its sets from the pool as any code
    // does, so that a set kept from it holds no more than itself; past the
    // text reader's threshold the rest of the message is built in an arena,
    // in the order it is read.
    NxSetArena arena;
    unsigned arenaAfter = 0;
    unsigned built = 0;  // sets and arrays built before the arena was taken
    NxSetArena *Arena()
    {
        if (built >= arenaAfter)
            return &arena;
        ++built;
        return nullptr;
    }

    const NxAtom &Next()
    {
        if (__builtin_expect(at + kAhead >= filled, 0)) {
            // Once there is none, none stays: the stream is not read past it.
            if (drained)
                return code.None();
            Refill();
        }
        __builtin_prefetch(tokens[at + kAhead]);
        return *tokens[at++];
    }

    // A value starting with `token`, or null (everything it built released);
    // its expansion in *expansion. Inline into the loop over a set's
    // attributes, so that a leaf, as most values are, costs no call; a set
    // named again and a set with attributes are read by the calls below.
    __attribute__((always_inline)) NxSet *Value(const NxAtom &token, uint64_t *expansion)
    {
        if (token.IsNull()) {
            error_debug_hook(0, 0, "DecodeNxSet: premature end");
            return nullptr;
        }
        if (!(token == begin))
            return Named(token, expansion);
        const NxAtom &name = Next();
        if (name.IsNull()) {
            error_debug_hook(0, 0, "DecodeNxSet: premature end");
            return nullptr;
        }
        if (name == begin || name == end) {
            error_debug_hook(0, 0, "Illegal token in stream\n");
            return nullptr;
        }
        NxSet *set = new (Arena()) NxSet(tally.Take(name));
        const NxAtom *first = nullptr;  // the first key, when read before entering the set's level
        if (scope->Level() + 1 < kLevels) {
            first = &Next();
            if (*first == end) {
                // A leaf, as most sets are: nothing is gathered and nothing
                // is defined inside it, so its level is never entered.
                if (name.Record() != NxAtom::EmptyRecord() && scope->Define(key_of(name), set, 1) < 0) {
                    error_debug_hook(0, 0, "ERROR: Cannot define <%s::%s>",
                                     scope->Owner() ? scope->Owner()->Name().Text() : "", name.Text());
                    Drop(set);
                    return nullptr;
                }
                *expansion = 1;
                return set;
            }
        }
        return Open(set, name, first, expansion);
    }

    // The set a name that is not begin stands for.
    __attribute__((noinline)) NxSet *Named(const NxAtom &token, uint64_t *expansion)
    {
        uint32_t *weight = nullptr;
        if (NxSet *known = scope->Lookup(key_of(token), &weight)) {
            // Sets decoded here carry their expansion in the scope; a set
            // of the definitions is counted the first time it is named.
            if (*weight == 0)
                *weight = static_cast<uint32_t>(definition_expansion(known, defsExpansion, 0));
            *expansion = *weight;
            __builtin_prefetch(known, 1);
            return known;
        }
        error_debug_hook(0, 0, "DecodeNxSet:scope error <%s::%s> unfound",
                         scope->Owner() ? scope->Owner()->Name().Text() : "", token.Text());
        *expansion = 1;
        return new NxSet(token);
    }

    // Reads the attributes of `set`, named `name`, up to its end and closes
    // it; `first` is its first key when already read. The set, or null.
    __attribute__((noinline)) NxSet *Open(NxSet *set, const NxAtom &name, const NxAtom *first, uint64_t *expansion)
    {
        if (scope->Push(set) < 0) {
            error_debug_hook(0, 0, "DecodeNxSet: sets nested deeper than %d levels", kLevels - 1);
            Drop(set);
            return nullptr;
        }
        // The attributes gather on the decoder's stack and go into the set
        // in one step when it closes, their values counted then.
        size_t base = keys.size();
        uint64_t total = 1;
        for (;;) {
            const NxAtom &key = first ? *first : Next();
            first = nullptr;
            if (key == end)
                break;
            if (key.IsNull() || key == begin) {
                error_debug_hook(0, 0, key.IsNull() ? "DecodeNxSet: premature end" : "Illegal token in stream\n");
                Unstage(base);
                Drop(set);
                return nullptr;
            }
            uint64_t inner = 0;
            NxSet *value = Value(Next(), &inner);
            if (!value) {
                Unstage(base);
                Drop(set);
                return nullptr;
            }
            keys.push_back(tally.Take(key));
            values.push_back(value);
            total = add_expansion(total, inner);
        }
        if (total > kMaxExpansion) {
            error_debug_hook(0, 0, "DecodeNxSet: the message expands to more than %" PRIu64 " sets", kMaxExpansion);
            Unstage(base);
            Drop(set);
            return nullptr;
        }
        Hold(base);
        set->AdoptAll(keys.data() + base, values.data() + base, static_cast<int>(keys.size() - base), Arena());
        keys.resize(base);
        values.resize(base);
        scope->Pop();
        // A dictionary token has the empty text only as the empty atom (an
        // escaped NUL ends a name): asking by identity leaves the atom's
        // record untouched, where its text would wait on memory for nearly
        // every set of a large message.
        if (name.Record() != NxAtom::EmptyRecord() &&
            scope->Define(key_of(name), set, static_cast<uint32_t>(total)) < 0) {
            error_debug_hook(0, 0, "ERROR: Cannot define <%s::%s>",
                             scope->Owner() ? scope->Owner()->Name().Text() : "", name.Text());
            Drop(set);
            return nullptr;
        }
        *expansion = total;
        return set;
    }
};

} // namespace

namespace {
NxSet *Decode(const unsigned char *buffer, size_t length, NxSet *defs, bool stable);
}  // namespace

NxSet *DecodeNxSet(const unsigned char *buffer, size_t length, NxSet *defs)
{
    return Decode(buffer, length, defs, false);
}

NxSet *DecodeNxSetStable(const unsigned char *buffer, size_t length, NxSet *defs)
{
    return Decode(buffer, length, defs, true);
}

namespace {

NxSet *Decode(const unsigned char *buffer, size_t length, NxSet *defs, bool stable)
{
    if (!buffer || length == 0)
        return nullptr;
    if (length < 4) {
        error_debug_hook(0, 0, "DecodeNxSet : buffer too short (%zu)", length);
        return nullptr;
    }
    Decoder dec;
    const unsigned char *cursor = buffer;
    if (dec.code.Load(&cursor, buffer + length - 4) < 0) {
        error_debug_hook(0, 0, "DecodeNxSet: Dictionary error");
        return nullptr;
    }
    uint64_t t = static_cast<uint64_t>(cursor - buffer);
    uint64_t d = static_cast<uint64_t>(cursor[0]) | static_cast<uint64_t>(cursor[1]) << 8 |
                 static_cast<uint64_t>(cursor[2]) << 16 | static_cast<uint64_t>(cursor[3]) << 24;
    if (t + 4 + d > length) {
        error_debug_hook(0, 0, "DecodeNxSet : buffer length checksum failed");
        return nullptr;
    }
    HuffmanStreamReader reader(dec.code, cursor + 4, static_cast<size_t>(d));
    dec.reader = &reader;
    dec.tally.Reset(dec.code.Leaves(), dec.code.LeafCount());
    dec.scope = stable ? nxscope_new_stable(defs) : nxscope_new(nullptr, defs, 0);
    // The thread's setting, which the text reader follows too.
    dec.arenaAfter = nxset_io_arena_after(0);
    nxset_io_arena_after(dec.arenaAfter);
    uint64_t expansion = 0;
    NxSet *set = dec.Value(dec.Next(), &expansion);
    dec.tally.Settle();
    if (set && set->RefCount() >= 2) {
        // The whole message named a set of the caller's definitions: hand back
        // a new set of our own with the same contents, not a shared one that
        // the caller's release would take from the definitions.
        set = nxset_copy(set, 0);
    }
    return set;
}

}  // namespace
