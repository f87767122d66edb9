#include "nxset/HuffmanTree.h"

#include "nxu/BitStream.h"
#include "nxu/NxHeap.h"
#include "nxu/error.h"
#include "nxu/nxmalloc.h"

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
constexpr int kSubBits = HuffmanDecoding::kSubBits;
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
    for (int i = 0; i < leafBuilt_; ++i)
        leaves_[i].~NxCountedAtom();
    free(leaves_);
    free(texts_);
    free(textAt_);
    texts_ = nullptr;
    textAt_ = nullptr;
    textsSize_ = textsCap_ = 0;
    leafBuilt_ = 0;
    free(table_);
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

int HuffmanDecoding::AddLeaf(const char *text, uint32_t *index)
{
    if (leafCount_ >= HUFFMAN_MAX_LEAVES) {
        error_debug_hook(0, 0, "HuffmanDecoding::create_tree: more than %d tokens", HUFFMAN_MAX_LEAVES);
        return -1;
    }
    if (leafCount_ == leafCap_) {
        int cap = leafCap_ ? leafCap_ * 2 : 256;
        auto *at = static_cast<uint32_t *>(realloc(textAt_, static_cast<size_t>(cap) * sizeof(uint32_t)));
        if (!at)
            return -1;
        textAt_ = at;
        leafCap_ = cap;
    }
    // A text ends at its first NUL (an escaped 0 cuts it short), as an atom made from it would.
    size_t n = strlen(text) + 1;
    if (textsSize_ + n > textsCap_) {
        size_t cap = textsCap_ ? textsCap_ * 2 : 4096;
        while (cap < textsSize_ + n)
            cap *= 2;
        if (cap > UINT32_MAX)
            return -1;
        auto *grown = static_cast<char *>(realloc(texts_, cap));
        if (!grown)
            return -1;
        texts_ = grown;
        textsCap_ = cap;
    }
    memcpy(texts_ + textsSize_, text, n);
    textAt_[leafCount_] = static_cast<uint32_t>(textsSize_);
    textsSize_ += n;
    *index = static_cast<uint32_t>(leafCount_++);
    return 0;
}

int HuffmanDecoding::InternLeaves()
{
    int n = leafCount_;
    leaves_ = static_cast<NxCountedAtom *>(malloc(static_cast<size_t>(n > 0 ? n : 1) * sizeof(NxCountedAtom)));
    auto *hashes = static_cast<uint32_t *>(malloc(static_cast<size_t>(n > 0 ? n : 1) * sizeof(uint32_t) * 2));
    if (!leaves_ || !hashes) {
        free(hashes);
        return -1;
    }
    uint32_t *lens = hashes + n;
    for (int i = 0; i < n; ++i) {
        const char *t = texts_ + textAt_[i];
        lens[i] = static_cast<uint32_t>(strlen(t));
        hashes[i] = NxAtom::Hash(t, lens[i]);
    }
    // Each text's table slot is asked for well ahead, and the record it
    // holds a little later, once the slot has arrived.
    constexpr int kSlotAhead = 16, kRecordAhead = 8;
    for (int i = 0; i < n; ++i) {
        if (i + kSlotAhead < n)
            NxAtom::PrefetchSlot(hashes[i + kSlotAhead]);
        if (i + kRecordAhead < n)
            NxAtom::PrefetchRecord(hashes[i + kRecordAhead], lens[i + kRecordAhead]);
        new (&leaves_[i]) NxCountedAtom{NxAtom(texts_ + textAt_[i], lens[i], hashes[i])};
        leafBuilt_ = i + 1;
    }
    free(hashes);
    free(texts_);
    free(textAt_);
    texts_ = nullptr;
    textAt_ = nullptr;
    textsSize_ = textsCap_ = 0;
    return 0;
}

int HuffmanDecoding::create_tree(const unsigned char **cursor, const unsigned char *end, int *error, uint32_t table,
                                 int bits, int depth, uint32_t path, int codeLength)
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
        if (depth == bits) {
            // The code goes on past this table: continue in a new 4-bit one.
            uint32_t sub;
            if (NewTable(kSubBits, &sub) < 0) {
                *error = 1;
                return -1;
            }
            table_[table + path] = sub << kKindBits | kSubTable;
            table = sub;
            bits = kSubBits;
            depth = 0;
            path = 0;
        }
        *cursor = p + 1;
        if (create_tree(cursor, end, error, table, bits, depth + 1, path, codeLength + 1) < 0)
            return -1;
        if (*cursor >= end) {
            *error = 1;
            return -1;
        }
        ++*cursor;  // the separator
        return create_tree(cursor, end, error, table, bits, depth + 1, path | (1u << depth), codeLength + 1);
    }
    const unsigned char *q = p;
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
    uint32_t index;
    int r = AddLeaf(leafText, &index);
    if (text != fixed)
        free(text);
    if (r < 0) {
        *error = 1;
        return -1;
    }
    *cursor = q;
    if (codeLength > longest_)
        longest_ = codeLength;
    // Every entry whose low `depth` bits are the path stands for this leaf.
    // A leaf at the root (a one-token tree) has no code and fills nothing.
    if (depth > 0) {
        uint32_t entry = index << kKindBits | static_cast<uint32_t>(depth);
        for (uint32_t i = path; i < (1u << bits); i += 1u << depth)
            table_[table + i] = entry;
    }
    return 0;
}

int HuffmanDecoding::Load(const unsigned char **cursor, const unsigned char *end, int topBits)
{
    Clear();
    if (topBits == 0)
        topBits = end - *cursor >= kWideFrom ? kWideTopBits : kNarrowTopBits;
    if (topBits < kNarrowTopBits || topBits > kWideTopBits)
        return -1;
    int error = 0;
    uint32_t top;
    if (NewTable(topBits, &top) < 0 || create_tree(cursor, end, &error, top, topBits, 0, 0, 0) < 0 || error) {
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
    if (InternLeaves() < 0) {
        Clear();
        return -1;
    }
    topBits_ = topBits;
    return 0;
}
