#include "nxset/HuffmanTree.h"

#include "nxu/BitStream.h"
#include "nxu/NxHeap.h"
#include "nxu/error.h"
#include "nxu/nxmalloc.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned char kSeparator = 0x01;
constexpr unsigned char kInner = 0x02;
constexpr unsigned char kEscape = 0x03;
constexpr unsigned char kEscapeOffset = 10;
constexpr int kTopBits = 8;
constexpr int kSubBits = 4;
constexpr size_t kFixedText = 511;

} // namespace

struct HuffmanTable {
    HuffmanTable *chain;
    uint8_t *len;
    const void **ptr;
};

namespace {

HuffmanTable *new_table(int bits)
{
    size_t n = size_t{1} << bits;
    // One block: header, pointers, then lengths.
    auto *t = static_cast<HuffmanTable *>(calloc(1, sizeof(HuffmanTable) + n * sizeof(void *) + n));
    if (!t)
        return nullptr;
    t->ptr = reinterpret_cast<const void **>(t + 1);
    t->len = reinterpret_cast<uint8_t *>(t->ptr + n);
    return t;
}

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

HuffmanDecoding::HuffmanDecoding() = default;

HuffmanDecoding::~HuffmanDecoding()
{
    Clear();
}

void HuffmanDecoding::Clear()
{
    delete root_;
    root_ = nullptr;
    free(top_);
    top_ = nullptr;
    while (subtables_) {
        HuffmanTable *next = subtables_->chain;
        free(subtables_);
        subtables_ = next;
    }
    leaves_ = 0;
}

HuffmanTreeNode *HuffmanDecoding::create_tree(const unsigned char **cursor, const unsigned char *end, int *error,
                                              int depth)
{
    const unsigned char *p = *cursor;
    if (p >= end) {
        if (error_log_verbose)
            error_log_print(0, 0, "HuffmanDecoding::create_tree :end of input stream reached");
        *error = 1;
        return nullptr;
    }
    if (*p == kInner) {
        if (depth >= HUFFMAN_MAX_CODE_BITS) {
            error_debug_hook(0, 0, "HuffmanDecoding::create_tree: tree deeper than %d", HUFFMAN_MAX_CODE_BITS);
            *error = 1;
            return nullptr;
        }
        *cursor = p + 1;
        HuffmanTreeNode *left = create_tree(cursor, end, error, depth + 1);
        if (!left)
            return nullptr;
        if (*cursor >= end) {
            delete left;
            *error = 1;
            return nullptr;
        }
        ++*cursor;  // the separator
        HuffmanTreeNode *right = create_tree(cursor, end, error, depth + 1);
        if (!right) {
            delete left;
            return nullptr;
        }
        return new HuffmanNode(left, right, 0);
    }
    const unsigned char *q = p;
    while (q < end && *q != kSeparator && *q != kInner)
        ++q;
    if (q >= end) {
        if (error_log_verbose)
            error_log_print(0, 0, "HuffmanDecoding::create_tree :Unterminated name on input stream");
        *error = 1;
        return nullptr;
    }
    if (++leaves_ > HUFFMAN_MAX_LEAVES) {
        error_debug_hook(0, 0, "HuffmanDecoding::create_tree: more than %d tokens", HUFFMAN_MAX_LEAVES);
        *error = 1;
        return nullptr;
    }
    size_t n = static_cast<size_t>(q - p);
    char fixed[kFixedText + 1];
    char *text = n <= kFixedText ? fixed : static_cast<char *>(malloc(n + 1));
    if (!text) {
        error_debug_hook(0, 0, "HuffmanLeaf: allocation error");
        *error = 1;
        return nullptr;
    }
    size_t used = 0;
    for (const unsigned char *s = p; s < q; ++s) {
        if (*s != kEscape) {
            text[used++] = static_cast<char>(*s);
            continue;
        }
        // An escape needs a following byte of at least 10 inside the leaf; a
        // legitimate peer never writes anything else.
        if (s + 1 >= q || s[1] < kEscapeOffset) {
            error_debug_hook(0, 0, "HuffmanLeaf: illegal string");
            if (text != fixed)
                free(text);
            *error = 1;
            return nullptr;
        }
        ++s;
        text[used++] = static_cast<char>(*s - kEscapeOffset);
    }
    text[used] = '\0';
    auto *leaf = new HuffmanLeaf(NxAtom(text));
    if (text != fixed)
        free(text);
    *cursor = q;
    return leaf;
}

int HuffmanDecoding::Fill(HuffmanTable *table, int bits, const HuffmanTreeNode *node, int depth, uint32_t path)
{
    if (!node->inner) {
        // Every entry whose low `depth` bits are the path stands for this leaf.
        // A leaf at depth 0 (a one-token tree) leaves the entries empty.
        if (depth == 0)
            return 0;
        auto *leaf = static_cast<const HuffmanLeaf *>(node);
        for (uint32_t i = path; i < (1u << bits); i += 1u << depth) {
            table->len[i] = static_cast<uint8_t>(depth);
            table->ptr[i] = &leaf->atom;
        }
        return 0;
    }
    auto *inner = static_cast<const HuffmanNode *>(node);
    if (depth == bits) {
        HuffmanTable *sub = new_table(kSubBits);
        if (!sub)
            return -1;
        sub->chain = subtables_;
        subtables_ = sub;
        table->len[path] = static_cast<uint8_t>(bits + 1);
        table->ptr[path] = sub;
        table = sub;
        bits = kSubBits;
        depth = 0;
        path = 0;
    }
    if (Fill(table, bits, inner->left, depth + 1, path) < 0)
        return -1;
    return Fill(table, bits, inner->right, depth + 1, path | (1u << depth));
}

int HuffmanDecoding::Load(const unsigned char **cursor, const unsigned char *end)
{
    Clear();
    int error = 0;
    root_ = create_tree(cursor, end, &error);
    if (!root_ || error) {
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
    top_ = new_table(kTopBits);
    if (!top_ || Fill(top_, kTopBits, root_, 0, 0) < 0) {
        Clear();
        return -1;
    }
    return 0;
}

const NxAtom &HuffmanDecoding::NextToken(BitStream &bits) const
{
    const HuffmanTable *t = top_;
    int b = kTopBits;
    while (t) {
        int index = bits.Get(b);
        if (index < 0)
            return none_;
        int length = t->len[index];
        if (length == 0)
            return none_;
        if (length <= b) {
            bits.Unget(b - length);
            return *static_cast<const NxAtom *>(t->ptr[index]);
        }
        t = static_cast<const HuffmanTable *>(t->ptr[index]);
        b = kSubBits;
    }
    return none_;
}
