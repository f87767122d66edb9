#include "nxset/HuffmanTree.h"

#include "nxu/BitStream.h"
#include "nxu/NxHeap.h"
#include "nxu/error.h"
#include "nxu/nxmalloc.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr unsigned char kSeparator = 0x01;
constexpr unsigned char kInner = 0x02;
constexpr unsigned char kEscape = 0x03;
// The text of a leaf whose name could not be read back.
constexpr const char *kLeafMarker = "huffleaf_decode_error";
constexpr unsigned char kEscapeOffset = 10;
// The first level for messages of at least kWideFrom bytes, and for the rest.
constexpr int kWideTopBits = 12;
constexpr int kNarrowTopBits = 8;
constexpr ptrdiff_t kWideFrom = 16384;
constexpr size_t kFixedText = 511;

} // namespace

void *HuffmanTreeNode::operator new(size_t size)
{
    void *p = nxmalloc(size);
    if (!p)
        abort();
    return p;
}

void HuffmanTreeNode::operator delete(void *p)
{
    nxfree(p);
}

HuffmanNode::~HuffmanNode()
{
    delete left;
    delete right;
}

HuffmanLeaf::HuffmanLeaf(const NxAtom &token) : HuffmanTreeNode(0, 0), atom(token), code(inlineCode_)
{
    const auto *p = reinterpret_cast<const unsigned char *>(atom.Text());
    uint32_t n = 0;
    bool escapes = false;
    if (!*p) {
        n = 2;  // the empty text is written as an escaped 0
        escapes = true;
    }
    for (; *p; ++p) {
        if (*p <= kEscape) {
            n += 2;
            escapes = true;
        } else {
            n += 1;
        }
    }
    writtenLength = n | (escapes ? 0x80000000u : 0);
}

HuffmanLeaf::~HuffmanLeaf()
{
    if (code != inlineCode_)
        free(code);
}

int HuffmanLeaf::SetCode(const uint32_t *path, int length)
{
    int words = (length + 31) / 32;
    if (words > 2) {
        auto *c = static_cast<uint32_t *>(calloc(static_cast<size_t>(words), sizeof(uint32_t)));
        if (!c)
            return -1;
        if (code != inlineCode_)
            free(code);
        code = c;
    }
    for (int i = 0; i < words; ++i) {
        uint32_t w = path[i];
        int rest = length - 32 * i;
        if (rest < 32)
            w &= (1u << rest) - 1;
        code[i] = w;
    }
    codeLength = length;
    return 0;
}

HuffmanTreeNode *huffman_build_tree(HuffmanLeaf *const *leaves, int n)
{
    if (n < 1)
        return nullptr;
    NxHeap heap(n);
    for (int i = 0; i < n; ++i)
        if (heap.Insert(leaves[i]->weight, leaves[i]) < 0)
            return nullptr;
    for (int i = 0; i < n - 1; ++i) {
        int32_t wl = 0, wr = 0;
        void *l = nullptr, *r = nullptr;
        heap.PopMin(&wl, &l);
        heap.PopMin(&wr, &r);
        auto *node = new HuffmanNode(static_cast<HuffmanTreeNode *>(l), static_cast<HuffmanTreeNode *>(r), wl + wr);
        heap.Insert(node->weight, node);
    }
    void *root = nullptr;
    heap.PopMin(nullptr, &root);
    return static_cast<HuffmanTreeNode *>(root);
}

namespace {

int assign(HuffmanTreeNode *node, uint32_t *path, int depth)
{
    if (!node->inner)
        return static_cast<HuffmanLeaf *>(node)->SetCode(path, depth) < 0 ? -1 : depth;
    if (depth >= HUFFMAN_MAX_CODE_BITS)
        return -1;
    auto *inner = static_cast<HuffmanNode *>(node);
    uint32_t bit = 1u << (depth % 32);
    path[depth / 32] &= ~bit;
    int a = assign(inner->left, path, depth + 1);
    path[depth / 32] |= bit;
    int b = a < 0 ? -1 : assign(inner->right, path, depth + 1);
    path[depth / 32] &= ~bit;
    return b < 0 ? -1 : (a > b ? a : b);
}

uint64_t dictionary_body(const HuffmanTreeNode *node)
{
    if (!node->inner)
        return static_cast<const HuffmanLeaf *>(node)->WrittenBytes();
    auto *inner = static_cast<const HuffmanNode *>(node);
    return 2 + dictionary_body(inner->left) + dictionary_body(inner->right);
}

unsigned char *write_tree(const HuffmanTreeNode *node, unsigned char *out)
{
    if (node->inner) {
        auto *inner = static_cast<const HuffmanNode *>(node);
        *out++ = kInner;
        out = write_tree(inner->left, out);
        *out++ = kSeparator;
        return write_tree(inner->right, out);
    }
    auto *leaf = static_cast<const HuffmanLeaf *>(node);
    const auto *p = reinterpret_cast<const unsigned char *>(leaf->atom.Text());
    if (!*p) {
        *out++ = kEscape;
        *out++ = kEscapeOffset;
        return out;
    }
    if (!leaf->NeedsEscapes()) {
        size_t n = leaf->WrittenBytes();
        memcpy(out, p, n);
        return out + n;
    }
    for (; *p; ++p) {
        if (*p <= kEscape) {
            *out++ = kEscape;
            *out++ = static_cast<unsigned char>(*p + kEscapeOffset);
        } else {
            *out++ = *p;
        }
    }
    return out;
}

} // namespace

int huffman_assign_codes(HuffmanTreeNode *root)
{
    uint32_t path[(HUFFMAN_MAX_CODE_BITS + 31) / 32 + 1] = {};
    return root ? assign(root, path, 0) : -1;
}

uint64_t huffman_dictionary_length(const HuffmanTreeNode *root)
{
    return dictionary_body(root) + 1;
}

size_t huffman_write_dictionary(const HuffmanTreeNode *root, unsigned char *out)
{
    unsigned char *end = write_tree(root, out);
    *end++ = kSeparator;
    return static_cast<size_t>(end - out);
}

void huffman_put_code(BitStream &bits, const HuffmanLeaf *leaf)
{
    int length = leaf->codeLength;
    int whole = length > 32 ? (length - 1) / 32 : 0;
    for (int i = 0; i < whole; ++i)
        bits.Put(leaf->code[i], 32);
    int rest = length - 32 * whole;
    if (rest > 0)
        bits.Put(leaf->code[whole], rest);
}

// ---- decoding

HuffmanDecoding::~HuffmanDecoding()
{
    Clear();
}

void HuffmanDecoding::Clear()
{
    // Letting go of an atom counts on its record, and a large dictionary's
    // records lie all over memory: each is asked for a few leaves ahead.
    constexpr int kRecordAhead = 16;
    for (int i = 0; i < leafBuilt_; ++i) {
        if (i + kRecordAhead < leafBuilt_)
            __builtin_prefetch(leaves_[i + kRecordAhead].atom.Record(), 1);
        leaves_[i].~NxCountedAtom();
    }
    free(leaves_);
    FreeTexts();
    free(paths_);
    paths_ = nullptr;
    depths_ = nullptr;
    leafBuilt_ = 0;
    free(table_);
    free(pairs_);
    pairs_ = nullptr;
    leaves_ = nullptr;
    table_ = nullptr;
    topBits_ = 0;
    entries_ = entryCap_ = 0;
    leafCount_ = leafCap_ = 0;
    longest_ = 0;
}

int HuffmanDecoding::NewTable(int bits, uint32_t *offset)
{
    uint32_t n = 1u << bits;
    if (entries_ + n > entryCap_) {
        uint32_t cap = entryCap_ ? entryCap_ * 2 : 1024;
        while (cap < entries_ + n)
            cap *= 2;
        // Offsets must fit beside the entry's kind.
        if (cap > (UINT32_MAX >> kKindBits))
            return -1;
        auto *table = static_cast<uint32_t *>(realloc(table_, cap * sizeof(uint32_t)));
        if (!table)
            return -1;
        table_ = table;
        entryCap_ = cap;
    }
    memset(table_ + entries_, 0, n * sizeof(uint32_t));
    *offset = entries_;
    entries_ += n;
    return 0;
}

int HuffmanDecoding::AddLeaf(const char *text, size_t length, uint64_t path, int codeLength, bool inDictionary)
{
    if (leafCount_ >= HUFFMAN_MAX_LEAVES) {
        error_debug_hook(0, 0, "HuffmanDecoding::create_tree: more than %d tokens", HUFFMAN_MAX_LEAVES);
        return -1;
    }
    if (leafCount_ == leafCap_) {
        int cap = leafCap_ ? leafCap_ * 2 : 256;
        const size_t was = static_cast<size_t>(leafCount_);
        // The texts' places, lengths and hashes in one block, and the codes
        // and their lengths in another.
        auto *at = static_cast<uint64_t *>(malloc(static_cast<size_t>(cap) * (sizeof(uint64_t) + 2 * sizeof(uint32_t))));
        if (!at)
            return -1;
        auto *lens = reinterpret_cast<uint32_t *>(at + cap);
        auto *hashes = lens + cap;
        auto *paths = static_cast<uint64_t *>(malloc(static_cast<size_t>(cap) * (sizeof(uint64_t) + 1)));
        if (!paths) {
            free(at);
            return -1;
        }
        auto *depths = reinterpret_cast<uint8_t *>(paths + cap);
        if (was > 0) {
            memcpy(at, textAt_, was * sizeof(uint64_t));
            memcpy(lens, textLen_, was * sizeof(uint32_t));
            memcpy(hashes, textHash_, was * sizeof(uint32_t));
            memcpy(paths, paths_, was * sizeof(uint64_t));
            memcpy(depths, depths_, was);
        }
        free(textAt_);
        textAt_ = at;
        textLen_ = lens;
        textHash_ = hashes;
        free(paths_);
        paths_ = paths;
        depths_ = depths;
        leafCap_ = cap;
    }
    if (length >= kMaxTexts || textsTotal_ + length + 1 > kMaxTexts)
        return -1;
    textsTotal_ += length + 1;
    if (inDictionary && dictionary_) {
        textAt_[leafCount_] = static_cast<uint64_t>(reinterpret_cast<const unsigned char *>(text) - dictionary_);
    } else {
        // The buffer is made even for an empty text, which must read as
        // the empty atom, not the null one.
        if (!texts_ || textsSize_ + length > textsCap_) {
            size_t cap = textsCap_ ? textsCap_ * 2 : 4096;
            while (cap < textsSize_ + length)
                cap *= 2;
            auto *grown = static_cast<char *>(realloc(texts_, cap));
            if (!grown)
                return -1;
            texts_ = grown;
            textsCap_ = cap;
        }
        if (length > 0)
            memcpy(texts_ + textsSize_, text, length);
        textAt_[leafCount_] = kInCopy | textsSize_;
        textsSize_ += length;
    }
    textLen_[leafCount_] = static_cast<uint32_t>(length);
    textHash_[leafCount_] = NxAtom::Hash(text, length);
    paths_[leafCount_] = path;
    depths_[leafCount_] = static_cast<uint8_t>(codeLength);
    leafCount_++;
    return 0;
}

int HuffmanDecoding::InternLeaves()
{
    int n = leafCount_;
    leaves_ = static_cast<NxCountedAtom *>(malloc(static_cast<size_t>(n > 0 ? n : 1) * sizeof(NxCountedAtom)));
    if (!leaves_)
        return -1;
    const uint32_t *hashes = textHash_;
    const uint32_t *lens = textLen_;
    auto textOf = [this](int i) {
        uint64_t at = textAt_[i];
        return at & kInCopy ? texts_ + (at & ~kInCopy) : reinterpret_cast<const char *>(dictionary_ + at);
    };
    // Each text's table slot is asked for well ahead, and the record it
    // holds a little later, once the slot has arrived.
    constexpr int kSlotAhead = 16, kRecordAhead = 8;
    for (int i = 0; i < n; ++i) {
        if (i + kSlotAhead < n)
            NxAtom::PrefetchSlot(hashes[i + kSlotAhead]);
        if (i + kRecordAhead < n)
            NxAtom::PrefetchRecord(hashes[i + kRecordAhead], lens[i + kRecordAhead]);
        new (&leaves_[i]) NxCountedAtom{NxAtom(textOf(i), lens[i], hashes[i])};
        leafBuilt_ = i + 1;
    }
    FreeTexts();
    return 0;
}

void HuffmanDecoding::FreeTexts()
{
    free(texts_);
    free(textAt_);
    texts_ = nullptr;
    textAt_ = nullptr;
    textLen_ = textHash_ = nullptr;
    textsSize_ = textsCap_ = textsTotal_ = 0;
    dictionary_ = nullptr;
}

int HuffmanDecoding::create_tree(const unsigned char **cursor, const unsigned char *end, int *error, int codeLength,
                                 uint64_t path)
{
    const unsigned char *p = *cursor;
    if (p >= end) {
        if (error_log_verbose)
            error_log_print(0, 0, "HuffmanDecoding::create_tree :end of input stream reached");
        *error = 1;
        return -1;
    }
    if (*p == kInner) {
        if (codeLength >= HUFFMAN_MAX_CODE_BITS) {
            error_debug_hook(0, 0, "HuffmanDecoding::create_tree: tree deeper than %d", HUFFMAN_MAX_CODE_BITS);
            *error = 1;
            return -1;
        }
        *cursor = p + 1;
        if (create_tree(cursor, end, error, codeLength + 1, path) < 0)
            return -1;
        if (*cursor >= end) {
            *error = 1;
            return -1;
        }
        ++*cursor;  // the separator
        return create_tree(cursor, end, error, codeLength + 1, path | uint64_t{1} << codeLength);
    }
    // Most texts hold no byte below 4: find the first such byte eight at a
    // time, and when it ends the leaf, the text is taken as it stands.
    const unsigned char *q = p;
    while (end - q >= 8) {
        uint64_t w;
        memcpy(&w, q, 8);
        if ((w - 0x0404040404040404ULL) & ~w & 0x8080808080808080ULL)
            break;
        q += 8;
    }
    while (q < end && *q > kEscape)
        ++q;
    if (q < end && (*q == kSeparator || *q == kInner)) {
        if (AddLeaf(reinterpret_cast<const char *>(p), static_cast<size_t>(q - p), path, codeLength, true) < 0) {
            *error = 1;
            return -1;
        }
        *cursor = q;
        if (codeLength > longest_)
            longest_ = codeLength;
        return 0;
    }
    // Escapes or a NUL: the careful way.
    while (q < end && *q != kSeparator && *q != kInner)
        ++q;
    if (q >= end) {
        if (error_log_verbose)
            error_log_print(0, 0, "HuffmanDecoding::create_tree :Unterminated name on input stream");
        *error = 1;
        return -1;
    }
    size_t n = static_cast<size_t>(q - p);
    char fixed[kFixedText + 1];
    char *text = n <= kFixedText ? fixed : static_cast<char *>(malloc(n + 1));
    // A damaged name spoils only its own token: the leaf gets the marker text
    // and the rest of the message stays readable.
    const char *leafText = kLeafMarker;
    if (!text) {
        error_debug_hook(0, 0, "HuffmanLeaf: allocation error");
    } else {
        size_t used = 0;
        bool legal = true;
        for (const unsigned char *s = p; s < q; ++s) {
            if (*s != kEscape) {
                text[used++] = static_cast<char>(*s);
                continue;
            }
            // An escape needs a following byte of at least 10 inside the leaf
            // (the byte that ends a leaf is below 10 too).
            if (s + 1 >= q || s[1] < kEscapeOffset) {
                error_debug_hook(0, 0, "HuffmanLeaf: illegal string");
                legal = false;
                break;
            }
            ++s;
            text[used++] = static_cast<char>(*s - kEscapeOffset);
        }
        if (legal) {
            text[used] = '\0';
            leafText = text;
        }
    }
    // A text ends at its first NUL (an escaped 0 cuts it short), as an atom made from it would.
    int r = AddLeaf(leafText, strlen(leafText), path, codeLength, false);
    if (text != fixed)
        free(text);
    if (r < 0) {
        *error = 1;
        return -1;
    }
    *cursor = q;
    if (codeLength > longest_)
        longest_ = codeLength;
    return 0;
}

int HuffmanDecoding::FillTable(uint32_t table, int bits, int consumed, int lo, int hi, int subBits, uint64_t budget)
{
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    int i = lo;
    while (i < hi) {
        int rest = depths_[i] - consumed;
        uint32_t slot = static_cast<uint32_t>((paths_[i] >> consumed) & mask);
        if (rest <= bits) {
            // Every entry whose low `rest` bits are the code's stands for this
            // leaf. A leaf at the root (a one-token tree) has no code and
            // fills nothing.
            if (rest > 0) {
                uint32_t entry = static_cast<uint32_t>(i) << kKindBits | static_cast<uint32_t>(rest);
                for (uint32_t k = slot; k < (1u << bits); k += 1u << rest)
                    table_[table + k] = entry;
            }
            ++i;
            continue;
        }
        // The leaves that go on past this table behind the same entry follow
        // one another in dictionary order: one sub-table for all of them, as
        // wide as the deepest needs, up to subBits.
        int j = i;
        int deepest = 0;
        while (j < hi && depths_[j] - consumed > bits && ((paths_[j] >> consumed) & mask) == slot) {
            if (depths_[j] > deepest)
                deepest = depths_[j];
            ++j;
        }
        int width = deepest - consumed - bits;
        if (width > subBits)
            width = subBits;
        if (entries_ + (uint64_t{1} << width) > budget)
            return -1;
        uint32_t sub;
        if (NewTable(width, &sub) < 0)
            return -1;
        table_[table + slot] = sub << kKindBits | kSubTable | static_cast<uint32_t>(width);
        if (FillTable(sub, width, consumed + bits, i, j, subBits, budget) < 0)
            return -1;
        i = j;
    }
    return 0;
}

int HuffmanDecoding::BuildTables(int topBits, int subBits)
{
    const uint64_t budget = TableBudget(topBits, leafCount_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        entries_ = 0;
        uint32_t top;
        if (NewTable(topBits, &top) < 0)
            return -1;
        if (FillTable(top, topBits, 0, 0, leafCount_, subBits, budget) == 0)
            return 0;
        if (subBits == kSubBits)
            return -1;
        subBits = kSubBits;  // within the budget whatever the tree
    }
    return -1;
}
int HuffmanDecoding::BuildPairs()
{
    const uint32_t n = 1u << topBits_;
    pairs_ = static_cast<uint64_t *>(malloc(n * sizeof(uint64_t)));
    if (!pairs_)
        return -1;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t first = table_[i];
        const unsigned length = first & kKindMask;
        if ((first & kSubTable) || length == 0) {
            pairs_[i] = 0;
            continue;
        }
        uint64_t pair = length | uint64_t{1} << kPairTokensShift | uint64_t{first >> kKindBits} << kPairFirstShift;
        // The bits after the first code, with zeros above them: a leaf found
        // there is the second token only when its code lies within them.
        const uint32_t second = table_[i >> length];
        const unsigned more = second & kKindMask;
        if (!(second & kSubTable) && more > 0 && length + more <= static_cast<unsigned>(topBits_))
            pair = (length + more) | uint64_t{2} << kPairTokensShift |
                   uint64_t{first >> kKindBits} << kPairFirstShift | uint64_t{second >> kKindBits} << kPairSecondShift;
        pairs_[i] = pair;
    }
    return 0;
}

int HuffmanDecoding::Load(const unsigned char **cursor, const unsigned char *end, int topBits, int subBits)
{
    Clear();
    if (topBits == 0)
        topBits = end - *cursor >= kWideFrom ? kWideTopBits : kNarrowTopBits;
    if (topBits < kNarrowTopBits || topBits > kWideTopBits)
        return -1;
    if (subBits == 0)
        subBits = kMaxSubBits;
    if (subBits < kSubBits || subBits > kMaxSubBits)
        return -1;
    dictionary_ = *cursor;
    int error = 0;
    if (create_tree(cursor, end, &error, 0, 0) < 0 || error) {
        Clear();
        return -1;
    }
    if (*cursor >= end) {
        if (error_log_verbose)
            error_log_print(0, 0, "HuffmanDecoding::create_tree :end of input stream reached");
        Clear();
        return -1;
    }
    ++*cursor;  // the closing separator
    topBits_ = topBits;
    if (BuildTables(topBits, subBits) < 0 || BuildPairs() < 0 || InternLeaves() < 0) {
        Clear();
        return -1;
    }
    free(paths_);
    paths_ = nullptr;
    depths_ = nullptr;
    topBits_ = topBits;
    return 0;
}

// ---- the encoder's flat code

namespace {

// NxHeap's order over (weight, node id) pairs: an inserted element rises
// only past strictly heavier parents, a popped hole is refilled from the
// right child only when it is strictly lighter than the left one. The tree
// built depends on these rules alone. The slot after the last element always
// holds the heaviest weight there can be, so that choosing between two
// children takes no branch (which one is lighter is a coin toss the
// processor would often guess wrong): a missing right child is never
// strictly lighter than the left.
//
// A large message's code has tens of thousands of leaves, most sent once,
// and nearly every pop sinks the last element through a dozen levels of
// equal weights, each level a load that waits on the one before. So the
// weights are an array of their own, dense for the cache, apart from the
// node ids that only move; and a pop goes down two levels a step, reading
// the four grandchildren with the two children, and asks for the level
// below them ahead.
struct CodeHeap {
    int32_t *weights;  // indexed from 1, with room for count + 2
    uint32_t *nodes;
    int count = 0;

    struct Item {
        int32_t weight;
        uint32_t node;
    };

    void Insert(int32_t weight, uint32_t node)
    {
        int i = ++count;
        weights[count + 1] = INT32_MAX;
        while (i > 1 && weights[i / 2] > weight) {
            weights[i] = weights[i / 2];
            nodes[i] = nodes[i / 2];
            i /= 2;
        }
        weights[i] = weight;
        nodes[i] = node;
    }

    Item PopMin()
    {
        // In locals: a store through the arrays could otherwise alias the
        // members and force them back to memory at every level.
        int32_t *const w = weights;
        uint32_t *const id = nodes;
        Item top{w[1], id[1]};
        const int32_t last = w[count];
        const uint32_t lastNode = id[count];
        w[count] = INT32_MAX;
        const int n = --count;
        int i = 1;
        // While all four grandchildren are there: two levels a step, each
        // the same choice and the same stop as one level at a time.
        while (4 * i + 3 <= n) {
            if (16 * i <= n)
                __builtin_prefetch(w + 16 * i);
            const int32_t *g = w + 4 * i;
            const int c = 2 * i;
            const int32_t w0 = w[c], w1 = w[c + 1];
            const int32_t g0 = g[0], g1 = g[1], g2 = g[2], g3 = g[3];
            const bool right = w1 < w0;
            const int child = c + right;
            const int32_t wc = right ? w1 : w0;
            if (!(wc < last))
                goto done;
            w[i] = wc;
            id[i] = id[child];
            i = child;
            const int32_t a = right ? g2 : g0, b = right ? g3 : g1;
            const bool rightAgain = b < a;
            const int grandchild = 2 * child + rightAgain;
            const int32_t wg = rightAgain ? b : a;
            if (!(wg < last))
                goto done;
            w[i] = wg;
            id[i] = id[grandchild];
            i = grandchild;
        }
        for (;;) {
            int child = 2 * i;
            if (child > n)
                break;
            child += w[child + 1] < w[child];
            if (!(w[child] < last))
                break;
            w[i] = w[child];
            id[i] = id[child];
            i = child;
        }
    done:
        w[i] = last;
        id[i] = lastNode;
        return top;
    }
};

// Whether any of the n bytes is one the dictionary escapes (0x01..0x03;
// the texts hold no 0), eight at a time.
bool HasControlByte(const unsigned char *p, size_t n)
{
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, p + i, 8);
        // A byte below 4 borrows through its high bit when 4 is taken from it.
        if ((w - 4 * kOnes) & ~w & kHigh)
            return true;
    }
    for (; i < n; ++i)
        if (p[i] <= kEscape)
            return true;
    return false;
}

} // namespace

HuffmanCode::~HuffmanCode()
{
    free(left_);
    free(codes_);
    free(leafOrder_);
}

int HuffmanCode::Build(const int32_t *weights, int n)
{
    free(left_);
    free(codes_);
    free(leafOrder_);
    left_ = right_ = nullptr;
    codes_ = nullptr;
    lengths_ = nullptr;
    leafOrder_ = nullptr;
    n_ = 0;
    if (n < 2 || n > INT32_MAX / 2)
        return -1;
    const size_t count = static_cast<size_t>(n);
    // One block each for the children and for the codes and lengths.
    left_ = static_cast<uint32_t *>(malloc(2 * (count - 1) * sizeof(uint32_t)));
    codes_ = static_cast<uint64_t *>(malloc(count * (sizeof(uint64_t) + sizeof(uint8_t))));
    // Each leaf in dictionary order, and how many inner nodes the dictionary
    // opens just before it.
    leafOrder_ = static_cast<uint32_t *>(malloc(count * (sizeof(uint32_t) + sizeof(uint8_t))));
    // The heap's weights start on a cache line, so that the sixteen
    // great-great-grandchildren a pop asks for ahead are one or two lines.
    const size_t weightBytes = ((count + 2) * sizeof(int32_t) + 63) & ~size_t{63};
    const size_t nodeBytes = ((count + 2) * sizeof(uint32_t) + 63) & ~size_t{63};
    auto *heapWeights = static_cast<int32_t *>(aligned_alloc(64, weightBytes + nodeBytes));
    if (!left_ || !codes_ || !leafOrder_ || !heapWeights) {
        free(heapWeights);
        return -1;
    }
    right_ = left_ + (count - 1);
    lengths_ = reinterpret_cast<uint8_t *>(codes_ + count);
    n_ = n;

    CodeHeap heap{heapWeights, reinterpret_cast<uint32_t *>(reinterpret_cast<unsigned char *>(heapWeights) + weightBytes)};
    heapWeights[1] = INT32_MAX;
    for (int i = 0; i < n; ++i)
        heap.Insert(weights[i], static_cast<uint32_t>(i));
    for (int k = 0; k < n - 1; ++k) {
        CodeHeap::Item l = heap.PopMin();
        CodeHeap::Item r = heap.PopMin();
        left_[k] = l.node;
        right_[k] = r.node;
        heap.Insert(l.weight + r.weight, static_cast<uint32_t>(n + k));
    }
    root_ = heap.PopMin().node;
    free(heapWeights);

    // Codes in pre-order, left (bit 0) before right (bit 1), as the dictionary
    // lists the leaves. The walk's stack holds at most one pending right
    // child per level.
    struct Pending {
        uint32_t node;
        int depth;
        uint64_t path;
    };
    Pending stack[HUFFMAN_MAX_CODE_BITS + 2];
    int sp = 0;
    int longest = 0;
    int leaves = 0;
    stack[sp++] = Pending{root_, 0, 0};
    const auto inner = static_cast<uint32_t>(n);
    uint8_t *opened = reinterpret_cast<uint8_t *>(leafOrder_ + count);
    while (sp > 0) {
        Pending p = stack[--sp];
        int innerNodes = 0;
        while (p.node >= inner) {
            if (p.depth >= HUFFMAN_MAX_CODE_BITS)
                return -1;
            uint32_t k = p.node - inner;
            stack[sp++] = Pending{right_[k], p.depth + 1, p.path | uint64_t{1} << p.depth};
            p = Pending{left_[k], p.depth + 1, p.path};
            ++innerNodes;
        }
        codes_[p.node] = p.path;
        lengths_[p.node] = static_cast<uint8_t>(p.depth);
        opened[leaves] = static_cast<uint8_t>(innerNodes);
        leafOrder_[leaves++] = p.node;
        if (p.depth > longest)
            longest = p.depth;
    }
    return longest;
}

unsigned char *HuffmanCode::WriteDictionary(const char *const *texts, size_t tail, size_t *length) const
{
    *length = 0;
    if (n_ < 2)
        return nullptr;
    size_t cap = 16 * static_cast<size_t>(n_) + tail + 64;
    auto *out = static_cast<unsigned char *>(malloc(cap));
    if (!out)
        return nullptr;
    size_t at = 0;
    // The tree in pre-order is each leaf in dictionary order after the inner
    // nodes opened just before it, and followed by a separator: the one
    // before the next right child, or the closing one after the last leaf.
    // Build noted both, so the tree itself is not walked again here.
    const uint8_t *opened = reinterpret_cast<const uint8_t *>(leafOrder_ + n_);
    constexpr int kTextAhead = 16;
    for (int i = 0; i < kTextAhead && i < n_; ++i)
        __builtin_prefetch(texts[leafOrder_[i]]);
    for (int leaf = 0; leaf < n_; ++leaf) {
        if (leaf + kTextAhead < n_)
            __builtin_prefetch(texts[leafOrder_[leaf + kTextAhead]]);
        const char *text = texts[leafOrder_[leaf]];
        const auto *p = reinterpret_cast<const unsigned char *>(text);
        size_t n = strlen(text);
        // Room for the inner nodes, every byte escaped, the empty text's
        // escape, the separator, and what follows.
        const size_t need = opened[leaf] + 2 * n + 4 + tail;
        if (cap - at < need) {
            while (cap - at < need)
                cap *= 2;
            auto *grown = static_cast<unsigned char *>(realloc(out, cap));
            if (!grown) {
                free(out);
                return nullptr;
            }
            out = grown;
        }
        unsigned char *o = out + at;
        for (int k = opened[leaf]; k > 0; --k)
            *o++ = kInner;
        if (n == 0) {
            *o++ = kEscape;
            *o++ = kEscapeOffset;
        } else if (!HasControlByte(p, n)) {
            memcpy(o, p, n);
            o += n;
        } else {
            for (size_t i = 0; i < n; ++i) {
                unsigned char c = p[i];
                if (c <= kEscape) {
                    *o++ = kEscape;
                    *o++ = static_cast<unsigned char>(c + kEscapeOffset);
                } else {
                    *o++ = c;
                }
            }
        }
        *o++ = kSeparator;
        at = static_cast<size_t>(o - out);
    }
    *length = at;
    return out;
}

// ---- the encoder's stream

namespace {

// The writer's state, worked on in locals: a store through the output bytes
// could otherwise alias the writer's members and force them back to memory
// after every code.
struct PackState {
    unsigned char *out;
    uint64_t acc;
    unsigned used;

    void Store()
    {
        if constexpr (std::endian::native == std::endian::little) {
            memcpy(out, &acc, 8);
        } else {
            for (int i = 0; i < 8; ++i)
                out[i] = static_cast<unsigned char>(acc >> (8 * i));
        }
        unsigned whole = used >> 3;
        out += whole;
        acc = whole ? acc >> (8 * whole) : acc;
        used &= 7;
    }

    void Put(uint64_t code, unsigned length)
    {
        if (length > 56) {
            // Past what fits beside 7 waiting bits: the low half first.
            acc |= (code & 0xffffffffu) << used;
            used += 32;
            Store();
            code >>= 32;
            length -= 32;
        }
        acc |= code << used;
        used += length;
        Store();
    }
};

} // namespace

void HuffmanStreamWriter::Write(const uint32_t *leaves, long count)
{
    PackState st{out_, acc_, used_};
    const uint64_t *codes = codes_;
    const uint8_t *lengths = lengths_;
    long i = 0;
    // Two codes at a time whenever they fit beside the bits waiting.
    for (; i + 1 < count; i += 2) {
        uint32_t a = leaves[i], b = leaves[i + 1];
        unsigned la = lengths[a], lb = lengths[b];
        if (la + lb <= 56) {
            st.acc |= codes[a] << st.used;
            st.used += la;
            st.acc |= codes[b] << st.used;
            st.used += lb;
            st.Store();
        } else {
            st.Put(codes[a], la);
            st.Put(codes[b], lb);
        }
    }
    if (i < count)
        st.Put(codes[leaves[i]], lengths[leaves[i]]);
    out_ = st.out;
    acc_ = st.acc;
    used_ = st.used;
}

unsigned char *HuffmanStreamWriter::Finish()
{
    PackState st{out_, acc_, used_ + 8};
    st.Store();
    return st.out + (st.used + 7) / 8;
}

// ---- the decoder's stream

HuffmanStreamReader::HuffmanStreamReader(const HuffmanDecoding &code, const unsigned char *data, size_t length)
    : table_(code.table_), pairs_(code.pairs_), leaves_(code.leaves_), topBits_(code.topBits_), next_(data),
      end_(data ? data + length : data)
{
    done_ = table_ == nullptr;
}

void HuffmanStreamReader::EnterTail()
{
    size_t rest = static_cast<size_t>(end_ - next_);
    memset(last_, 0, sizeof last_);
    if (rest > 0)
        memcpy(last_, next_, rest);
    next_ = last_;
    end_ = last_ + rest;
    tail_ = true;
}

int HuffmanStreamReader::Read(const NxAtom **out, int room)
{
    if (done_ || room <= 0)
        return 0;
    int n = 0;
    if (!tail_) {
        n = ReadSome<false>(out, room);
        if (n == room || done_)
            return n;
        EnterTail();
    }
    n += ReadSome<true>(out + n, room - n);
    if (n < room)
        done_ = true;
    return n;
}

// Reads tokens until `room` are read, the stream has no more or, away from
// the tail, too few bytes are left for whole-word loads.
template <bool kTail>
int HuffmanStreamReader::ReadSome(const NxAtom **out, int room)
{
    using D = HuffmanDecoding;
    const uint32_t *const table = table_;
    const NxCountedAtom *const leaves = leaves_;
    const unsigned top = static_cast<unsigned>(topBits_);
    const uint64_t topMask = (uint64_t{1} << top) - 1;
    const unsigned char *const end = end_;
    const unsigned char *next = next_;
    uint64_t bits = bits_;
    unsigned count = count_;
    // Tops the word up to 56 bits or more with the bytes that follow: the
    // bits above `count` are either zero or the very bits loaded again.
    auto refill = [&] {
        uint64_t w;
        if constexpr (std::endian::native == std::endian::little) {
            memcpy(&w, next, 8);
        } else {
            w = 0;
            for (int i = 0; i < 8; ++i)
                w |= static_cast<uint64_t>(next[i]) << (8 * i);
        }
        bits |= w << count;
        next += (63 - count) >> 3;
        count |= 56;
    };
    // A token's code past the first table: the sub-tables down to its leaf.
    // Returns the leaf's entry and, in *taken, the bits taken on the way.
    auto below = [&](uint32_t entry, unsigned *taken) {
        unsigned width = top;
        do {
            bits >>= width;
            count -= width;
            *taken += width;
            width = entry & D::kWidthMask;
            if (count < width)
                refill();
            entry = table[(entry >> D::kKindBits) + (bits & ((uint64_t{1} << width) - 1))];
        } while (entry & D::kSubTable);
        return entry;
    };
    int n = 0;
    if constexpr (!kTail) {
        // Four steps to a load: a refill leaves 56 bits or more, and four
        // steps within the first table's width take 48 at most; a code that
        // goes on into the sub-tables tops the word up again after it. A
        // step reads two tokens when both codes lie within the width (each
        // step writes two, the second to be overwritten when it was one).
        // Only the lookup and the shift stand between one step and the next.
        const uint64_t *const pairs = pairs_;
        while (room - n >= 8 && end - next >= kSafeBytes) {
            refill();
            for (int k = 0; k < 4; ++k) {
                const uint64_t pair = pairs[bits & topMask];
                const unsigned taken = pair & D::kPairBitsMask;
                if (__builtin_expect(taken == 0, 0)) {
                    uint32_t entry = table[bits & topMask];
                    if (entry & D::kSubTable) {
                        unsigned skipped = 0;
                        entry = below(entry, &skipped);
                    }
                    const unsigned length = entry & D::kKindMask;
                    if (length == 0) {
                        done_ = true;
                        goto stop;
                    }
                    bits >>= length;
                    count -= length;
                    out[n++] = &leaves[entry >> D::kKindBits].atom;
                    refill();
                    continue;
                }
                out[n] = &leaves[(pair >> D::kPairFirstShift) & D::kPairLeafMask].atom;
                out[n + 1] = &leaves[pair >> D::kPairSecondShift].atom;
                n += static_cast<int>((pair >> D::kPairTokensShift) & 3);
                bits >>= taken;
                count -= taken;
            }
        }
    }
    while (n < room) {
        if (!kTail && end - next < kSafeBytes)
            break;
        refill();
        uint32_t entry = table[bits & topMask];
        unsigned taken = 0;
        if (entry & D::kSubTable)
            entry = below(entry, &taken);
        const unsigned length = entry & D::kKindMask;
        if (length == 0) {
            done_ = true;
            break;
        }
        if constexpr (kTail) {
            // The bits of the data left before this token (the word may
            // already hold zeros from past the end).
            const int64_t left = (end - next) * 8 + static_cast<int64_t>(count) + taken;
            // As in NextToken: the bits an 8-bit first level and 4-bit steps
            // would have looked at for a code of this length.
            const unsigned code = taken + length;
            const unsigned looked = code <= D::kStepTopBits
                                        ? D::kStepTopBits
                                        : D::kStepTopBits + ((code - D::kStepTopBits + D::kSubBits - 1) & ~(D::kSubBits - 1));
            if (static_cast<int64_t>(looked) > left) {
                done_ = true;
                break;
            }
        }
        bits >>= length;
        count -= length;
        out[n++] = &leaves[entry >> D::kKindBits].atom;
    }
stop: __attribute__((unused));
    next_ = next;
    bits_ = bits;
    count_ = count;
    return n;
}
