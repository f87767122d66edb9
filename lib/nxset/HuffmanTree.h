// The Huffman code of the binary set form: tree nodes, the tree builder and
// code assignment, the dictionary writer, and the table-driven decoder that
// reads a dictionary back and turns a bit stream into tokens.
#pragma once

#include "nxset/NxAtom.h"
#include "nxu/BitStream.h"

#include <cstddef>
#include <cstdint>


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

// The encoder's code, kept in flat arrays: leaves 0..n-1 in the order they
// were given, inner nodes after them. Build makes the very tree
// huffman_build_tree makes from the same weights (the same heap and the same
// tie rules, so the same bytes go out), and gives every leaf its code. Leaves
// carry only a text pointer: the caller keeps the texts alive while the code
// is in use.
class HuffmanCode {
public:
    HuffmanCode() = default;
    ~HuffmanCode();
    HuffmanCode(const HuffmanCode &) = delete;
    HuffmanCode &operator=(const HuffmanCode &) = delete;

    // Builds the tree over n >= 2 leaves of these weights (each >= 0, their
    // sum below 2^31) and assigns the codes. Returns the longest code, or -1
    // when a code would pass HUFFMAN_MAX_CODE_BITS (or n is out of range).
    int Build(const int32_t *weights, int n);

    int LeafCount() const { return n_; }
    // Leaf i's code, its first bit in bit 0, and its length in bits.
    uint64_t Code(int leaf) const { return codes_[leaf]; }
    int Length(int leaf) const { return lengths_[leaf]; }
    const uint64_t *Codes() const { return codes_; }
    const uint8_t *Lengths() const { return lengths_; }

    // Writes the dictionary (the tree in pre-order and the closing 0x01),
    // leaf i as texts[i], into a buffer from the general heap that has `tail`
    // more bytes of room after it; its length in *length. Null when memory
    // runs out. The caller frees the buffer.
    unsigned char *WriteDictionary(const char *const *texts, size_t tail, size_t *length) const;

private:
    int n_ = 0;
    // Inner node k (node id n_ + k): its children's ids.
    uint32_t *left_ = nullptr;
    uint32_t *right_ = nullptr;
    uint32_t root_ = 0;
    uint64_t *codes_ = nullptr;
    uint8_t *lengths_ = nullptr;
    // Leaves in dictionary (pre-)order, so that their texts can be asked for ahead.
    uint32_t *leafOrder_ = nullptr;
};

// Writes the codes of a HuffmanCode's leaves into a stream, least
// significant bit first, as BitStream and huffman_put_code would. `out` needs
// 8 bytes of room past the last byte written: whole words are stored and the
// pointer moves on by the bytes completed.
class HuffmanStreamWriter {
public:
    HuffmanStreamWriter(unsigned char *out, const HuffmanCode &code)
        : out_(out), codes_(code.Codes()), lengths_(code.Lengths())
    {
    }

    // The codes of `count` leaves, in order.
    void Write(const uint32_t *leaves, long count);
    // The closing eight zero bits; returns the end of what was written.
    unsigned char *Finish();

private:
    unsigned char *out_;
    const uint64_t *codes_;
    const uint8_t *lengths_;
    uint64_t acc_ = 0;   // bits not yet complete bytes, from bit 0 up
    unsigned used_ = 0;  // at most 7 between codes
};

// Reads a dictionary into lookup tables: a first-level table and sub-tables
// for longer codes. A table of b bits has 2^b entries; entry i stands for the
// next b bits of the stream read least significant first, and holds a leaf
// whose code takes 1..b of those bits, a sub-table (with its width), or
// nothing. All tables live in one array (the first at 0), in dictionary
// order, so lookups stay close together. Large messages get a first level of
// 12 bits, so that all but the rarest tokens take one lookup; small ones 8
// bits, so that setting the table up stays cheap. A sub-table is as wide as
// the deepest code below it needs, up to kMaxSubBits, so that a rare token
// costs one more lookup, not three: rare tokens are most of a large
// dictionary, and each of their lookups is likely a wait on memory. When
// wide sub-tables would take more room than 4-bit ones may (see
// TableBudget), as only a contrived code tree makes them, 4-bit ones are
// built instead.
//
// Whatever the widths, a token is read only when the stream holds the bits
// an 8-bit first level and 4-bit steps would have looked at: at the end of
// a stream both widths read the same tokens.
class HuffmanDecoding {
public:
    // The widths whose reads decide, at the end of a stream, which tokens are
    // there: an 8-bit first step, then 4 bits at a time (the sub-tables' width).
    static constexpr int kStepTopBits = 8;
    static constexpr int kSubBits = 4;
    // The widest sub-table.
    static constexpr int kMaxSubBits = 10;

    HuffmanDecoding() = default;
    ~HuffmanDecoding();
    HuffmanDecoding(const HuffmanDecoding &) = delete;
    HuffmanDecoding &operator=(const HuffmanDecoding &) = delete;

    // Reads the dictionary from *cursor (not past end), advancing the cursor
    // past its closing byte. 0, or -1 for a bad dictionary (nothing is kept).
    // topBits: the first level's width (8..12), or 0 to choose by how many
    // bytes follow the cursor. subBits: the widest sub-table (kSubBits..
    // kMaxSubBits), or 0 for kMaxSubBits with the fall-back to 4 bits.
    int Load(const unsigned char **cursor, const unsigned char *end, int topBits = 0, int subBits = 0);

    // Reads one subtree whose code so far is `path` (codeLength bits, the
    // first in bit 0), advancing the cursor and noting each leaf's code.
    // 0, or -1 with *error set on bad input.
    int create_tree(const unsigned char **cursor, const unsigned char *end, int *error, int codeLength,
                    uint64_t path);

    // The next token of the stream, or the null atom when there is none
    // (end of stream, or bits that lead to no leaf). After none, where the
    // stream stands is not defined.
    const NxAtom &NextToken(BitStream &bits) const
    {
        if (!table_)
            return none_;
        uint64_t left = bits.Left();
        uint32_t entry = table_[bits.Peek(topBits_)];
        int taken = 0;
        if (entry & kSubTable) {
            int width = topBits_;
            do {
                bits.Skip(width);
                taken += width;
                width = static_cast<int>(entry & kWidthMask);
                entry = table_[(entry >> kKindBits) + bits.Peek(width)];
            } while (entry & kSubTable);
        }
        int length = static_cast<int>(entry & kKindMask);
        if (length == 0)
            return none_;
        // The bits an 8-bit first level and 4-bit steps would have looked
        // at for a code of this length must be in the stream.
        int code = taken + length;
        int looked = code <= kStepTopBits ? kStepTopBits
                                          : kStepTopBits + ((code - kStepTopBits + kSubBits - 1) & ~(kSubBits - 1));
        if (static_cast<uint64_t>(looked) > left)
            return none_;
        bits.Skip(length);
        return leaves_[entry >> kKindBits].atom;
    }

    // The token NextToken hands out for none.
    const NxAtom &None() const { return none_; }

    int LeafCount() const { return leafCount_; }
    // The dictionary's tokens (LeafCount of them), which NextToken hands
    // out, each with room for a tally's count.
    NxCountedAtom *Leaves() { return leaves_; }
    int LongestCode() const { return longest_; }
    int TopBits() const { return topBits_; }
    // Entries in all tables.
    uint32_t TableEntries() const { return entries_; }
    // The most entries the tables may take for a dictionary of this many
    // leaves: what a first level and 4-bit sub-tables under every inner node
    // could take.
    static uint64_t TableBudget(int topBits, int leaves) { return (uint64_t{1} << topBits) + 16 * uint64_t(leaves); }

private:
    friend class HuffmanStreamReader;

    void Clear();
    // Lets go of the texts noted while a dictionary is read.
    void FreeTexts();
    int NewTable(int bits, uint32_t *offset);
    // Notes a leaf of `n` bytes of text (with no NUL among them) and its
    // code. inDictionary: the text lies in the dictionary being read, and
    // stays there while it is read; otherwise it is copied.
    int AddLeaf(const char *text, size_t n, uint64_t path, int codeLength, bool inDictionary);
    // Fills `table` (of `bits` bits, standing `consumed` bits into the codes)
    // with leaves [lo, hi), which share those first bits. 0, or -1 when
    // memory or the budget runs out.
    int FillTable(uint32_t table, int bits, int consumed, int lo, int hi, int subBits, uint64_t budget);
    // Builds all tables from the leaves' codes; 0 or -1.
    int BuildTables(int topBits, int subBits);
    // Interns the texts AddLeaf gathered into leaves_, in order. 0, or -1
    // when memory runs out.
    int InternLeaves();

    // An entry: the low 6 bits are 0 for nothing, the code's length within
    // the table for a leaf (1..16), kSubTable plus its width for a sub-table;
    // the rest the leaf's index or the sub-table's offset.
    static constexpr uint32_t kKindBits = 6;
    static constexpr uint32_t kKindMask = (1u << kKindBits) - 1;
    static constexpr uint32_t kSubTable = 32;
    static constexpr uint32_t kWidthMask = kSubTable - 1;

    NxAtom none_;
    uint32_t *table_ = nullptr;
    int topBits_ = 0;
    uint32_t entries_ = 0;
    uint32_t entryCap_ = 0;
    NxCountedAtom *leaves_ = nullptr;
    int leafCount_ = 0;
    int leafCap_ = 0;
    int leafBuilt_ = 0;  // leaves_[0 .. leafBuilt_) hold atoms
    // While a dictionary is read, each leaf's text is noted where it lies:
    // in the dictionary itself, as most are, or unescaped in texts_ for one
    // that had escapes; its length and hash are taken while its bytes are at
    // hand. The texts are interned together at the end, so that the lookups
    // in the atom table can overlap.
    const unsigned char *dictionary_ = nullptr;
    char *texts_ = nullptr;
    size_t textsSize_ = 0;   // bytes in use at texts_
    size_t textsCap_ = 0;
    size_t textsTotal_ = 0;  // every text's length plus one, bounded
    // Per leaf: the offset into the dictionary, or kInCopy plus the offset
    // into texts_; the length; the hash.
    uint64_t *textAt_ = nullptr;
    uint32_t *textLen_ = nullptr;
    uint32_t *textHash_ = nullptr;
    static constexpr uint64_t kInCopy = uint64_t{1} << 63;
    // The most text a dictionary may hold, each text counted one byte longer.
    static constexpr size_t kMaxTexts = size_t{1} << 31;
    // Each leaf's code (first bit in bit 0) and its length, while the
    // tables are built.
    uint64_t *paths_ = nullptr;
    uint8_t *depths_ = nullptr;
    int longest_ = 0;
    // For the batch reader: what the next first-table width of bits reads
    // as, one token or two whose codes both lie within it: the bits taken
    // (0: a code that goes on into the sub-tables, or none), the number of
    // tokens, and their leaves. See BuildPairs.
    uint64_t *pairs_ = nullptr;
    static constexpr unsigned kPairTokensShift = 6, kPairFirstShift = 8, kPairSecondShift = 32;
    static constexpr uint64_t kPairBitsMask = 63, kPairLeafMask = 0xFFFFFF;
    int BuildPairs();
};

// Reads the tokens of a stream many at a time with a HuffmanDecoding's
// tables: the same tokens, and the same end, as NextToken over a BitStream.
// The bits are kept in one 64-bit word refilled by whole-word loads, in a
// loop that keeps its state in registers; the last few bytes of the stream
// are copied beside zero bytes first, so that those loads never pass the
// data. The code must outlive the reader and stay unchanged while it reads.
class HuffmanStreamReader {
public:
    HuffmanStreamReader(const HuffmanDecoding &code, const unsigned char *data, size_t length);
    HuffmanStreamReader(const HuffmanStreamReader &) = delete;
    HuffmanStreamReader &operator=(const HuffmanStreamReader &) = delete;

    // Puts up to `room` next tokens at out (the dictionary's atoms, which
    // the code holds) and returns how many. Fewer than `room` means the
    // stream has no more (its end, or bits that lead to no leaf); every
    // later call returns 0.
    int Read(const NxAtom **out, int room);

private:
    // Whole words are loaded only while this many bytes are left: four
    // steps (each one or two tokens) take at most 256 bits, the word holds
    // up to 63 more, and a load reads 8 bytes.
    static constexpr ptrdiff_t kSafeBytes = 64;
    template <bool kTail> int ReadSome(const NxAtom **out, int room);
    void EnterTail();

    const uint32_t *table_;
    const uint64_t *pairs_;
    const NxCountedAtom *leaves_;
    int topBits_;
    const unsigned char *next_;  // the first byte not yet in bits_
    const unsigned char *end_;
    uint64_t bits_ = 0;  // unread bits from bit 0 up; above `count_` a copy of what follows or zeros
    unsigned count_ = 0;
    bool tail_ = false;
    bool done_ = false;
    // The last bytes of the stream, then zeros.
    unsigned char last_[2 * kSafeBytes + 8] = {};
};
