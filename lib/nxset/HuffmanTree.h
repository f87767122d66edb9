// The Huffman code of the binary set form: tree nodes, the tree builder and
// code assignment, the dictionary writer, and the table-driven decoder that
// reads a dictionary back and turns a bit stream into tokens.
#pragma once

#include "nxset/NxAtom.h"

#include <cstddef>
#include <cstdint>

class BitStream;

// Longest code either side accepts. Counts that fit in 32 bits cannot build a
// deeper tree (that would take Fibonacci counts past 2^31), so this bounds only
// what a hostile peer can send.
constexpr int HUFFMAN_MAX_CODE_BITS = 64;
// Most distinct tokens in one message.
constexpr int HUFFMAN_MAX_LEAVES = 1 << 20;

class HuffmanTreeNode {
public:
    HuffmanTreeNode(int32_t w, int isInner) : weight(w), inner(isInner) {}
    virtual ~HuffmanTreeNode() = default;
    HuffmanTreeNode(const HuffmanTreeNode &) = delete;
    HuffmanTreeNode &operator=(const HuffmanTreeNode &) = delete;

    static void *operator new(size_t size);
    static void operator delete(void *p);

    int32_t weight;
    int inner;
};

// Inner node; owns its children.
class HuffmanNode : public HuffmanTreeNode {
public:
    HuffmanNode(HuffmanTreeNode *l, HuffmanTreeNode *r, int32_t w) : HuffmanTreeNode(w, 1), left(l), right(r) {}
    ~HuffmanNode() override;

    HuffmanTreeNode *left;
    HuffmanTreeNode *right;
};

class HuffmanLeaf : public HuffmanTreeNode {
public:
    // Weight 0; the written length is computed from the atom's text.
    explicit HuffmanLeaf(const NxAtom &token);
    ~HuffmanLeaf() override;

    // Stores the code: bit i of the path in bit i % 32 of word i / 32.
    int SetCode(const uint32_t *path, int length);
    // Bytes the text takes in the dictionary (escapes included).
    uint32_t WrittenBytes() const { return writtenLength & 0x7fffffffu; }
    bool NeedsEscapes() const { return (writtenLength & 0x80000000u) != 0; }

    NxAtom atom;
    uint32_t *code;
    int codeLength = 0;
    uint32_t writtenLength;  // bit 31: the text needs escapes

private:
    uint32_t inlineCode_[2] = {0, 0};
};

// Builds the tree over n leaves by their weights (n >= 1; the leaves become
// the tree's). Returns the root, or null when the heap cannot be made.
HuffmanTreeNode *huffman_build_tree(HuffmanLeaf *const *leaves, int n);

// Gives every leaf its path code. Returns the longest code length, or -1 when
// a code would pass HUFFMAN_MAX_CODE_BITS.
int huffman_assign_codes(HuffmanTreeNode *root);

// Dictionary length of the tree: written leaf bytes + 2 x leaves - 1.
uint64_t huffman_dictionary_length(const HuffmanTreeNode *root);

// Writes the tree in pre-order and the closing 0x01; returns the bytes written.
size_t huffman_write_dictionary(const HuffmanTreeNode *root, unsigned char *out);

// Appends a leaf's code to the stream.
void huffman_put_code(BitStream &bits, const HuffmanLeaf *leaf);

struct HuffmanTable;

class HuffmanDecoding {
public:
    HuffmanDecoding();
    ~HuffmanDecoding();
    HuffmanDecoding(const HuffmanDecoding &) = delete;
    HuffmanDecoding &operator=(const HuffmanDecoding &) = delete;

    // Reads the dictionary from *cursor (not past end), advancing the cursor
    // past its closing byte, and builds the lookup tables. 0, or -1 for a bad
    // dictionary (nothing is kept).
    int Load(const unsigned char **cursor, const unsigned char *end);

    // Reads one subtree, advancing the cursor; sets *error and returns null on
    // bad input. depth: the subtree's depth below the root.
    HuffmanTreeNode *create_tree(const unsigned char **cursor, const unsigned char *end, int *error,
                                 int depth = 0);

    // The next token of the stream, or the null atom when there is none
    // (end of stream, or bits that lead to no leaf).
    const NxAtom &NextToken(BitStream &bits) const;

    const HuffmanTreeNode *Root() const { return root_; }

private:
    void Clear();
    int Fill(HuffmanTable *table, int bits, const HuffmanTreeNode *node, int depth, uint32_t path);

    NxAtom none_;
    HuffmanTreeNode *root_ = nullptr;
    HuffmanTable *top_ = nullptr;
    HuffmanTable *subtables_ = nullptr;  // all sub-tables, chained for freeing
    long leaves_ = 0;
};
