// The table-driven token reader against a plain walk of the code tree that
// reads the stream the way the form describes it: 8 bits, then 4 at a time,
// pushing back what the code did not use. Whatever width the first table
// has, both must read the same tokens, also when the stream is cut short
// anywhere.
#include "nxset/HuffmanTree.h"
#include "nxu/BitStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The dictionary as a pointer-free tree: node i is a leaf when `text` is set.
struct Tree {
    struct Node {
        int left = -1, right = -1;
        bool leaf = false;
        std::string text;
    };
    std::vector<Node> nodes;

    // Reads a subtree in pre-order (texts without escapes); its index.
    int Read(const Bytes &d, size_t &at)
    {
        int i = static_cast<int>(nodes.size());
        nodes.emplace_back();
        if (d.at(at) == 0x02) {
            ++at;
            int l = Read(d, at);
            ++at;  // the separator
            int r = Read(d, at);
            nodes[static_cast<size_t>(i)].left = l;
            nodes[static_cast<size_t>(i)].right = r;
            return i;
        }
        size_t start = at;
        while (d.at(at) != 0x01 && d.at(at) != 0x02)
            ++at;
        nodes[static_cast<size_t>(i)].leaf = true;
        nodes[static_cast<size_t>(i)].text.assign(d.begin() + static_cast<long>(start), d.begin() + static_cast<long>(at));
        return i;
    }

    // The next token as the plain walk reads it; false for none.
    bool Next(BitStream &bits, std::string *text) const
    {
        int node = 0;
        if (nodes[0].leaf)
            return false;  // a lone leaf has no code
        for (int b = 8;; b = 4) {
            int v = bits.Get(b);
            if (v < 0)
                return false;
            for (int i = 0; i < b; ++i) {
                const Node &n = nodes[static_cast<size_t>(node)];
                node = (v >> i) & 1 ? n.right : n.left;
                if (nodes[static_cast<size_t>(node)].leaf) {
                    bits.Unget(b - 1 - i);
                    *text = nodes[static_cast<size_t>(node)].text;
                    return true;
                }
            }
        }
    }
};

std::vector<std::string> TableTokens(const Bytes &dictionary, const unsigned char *stream, size_t length,
                                     int topBits, int subBits = 0)
{
    HuffmanDecoding code;
    const unsigned char *cursor = dictionary.data();
    EXPECT_EQ(code.Load(&cursor, dictionary.data() + dictionary.size(), topBits, subBits), 0);
    EXPECT_EQ(code.TopBits(), topBits);
    // Whatever the tree, the tables stay within what 4-bit sub-tables may take.
    EXPECT_LE(code.TableEntries(), HuffmanDecoding::TableBudget(topBits, code.LeafCount()));
    std::vector<std::string> out;
    BitStream bits;
    bits.InitRead(stream, length);
    for (;;) {
        const NxAtom &t = code.NextToken(bits);
        if (t.IsNull())
            break;
        out.emplace_back(t.Text());
    }
    // The batch reader the decoder uses reads the very same tokens, however
    // many it is asked for at a time, and nothing more once it has stopped.
    for (int batch : {1, 3, 64, 4096}) {
        HuffmanStreamReader reader(code, stream, length);
        std::vector<std::string> read;
        std::vector<const NxAtom *> got(static_cast<size_t>(batch));
        for (;;) {
            int n = reader.Read(got.data(), batch);
            EXPECT_GE(n, 0);
            EXPECT_LE(n, batch);
            for (int i = 0; i < n; ++i) {
                EXPECT_FALSE(got[static_cast<size_t>(i)]->IsNull());
                read.emplace_back(got[static_cast<size_t>(i)]->Text());
            }
            if (n < batch)
                break;
        }
        EXPECT_EQ(reader.Read(got.data(), batch), 0) << batch;
        EXPECT_EQ(read, out) << "batch " << batch << ", top " << topBits << ", cut " << length;
    }
    return out;
}

std::vector<std::string> WalkTokens(const Tree &tree, const unsigned char *stream, size_t length)
{
    std::vector<std::string> out;
    BitStream bits;
    bits.InitRead(stream, length);
    std::string text;
    while (tree.Next(bits, &text))
        out.push_back(text);
    return out;
}

TEST(HuffmanTables, EveryWidthReadsWhatThePlainWalkReadsAtEveryCut)
{
    // Fibonacci weights give codes far past 12 bits; many tokens of weight 1
    // fill sub-tables under both first-level widths.
    std::vector<HuffmanLeaf *> leaves;
    std::vector<NxAtom> atoms;
    int32_t fa = 1, fb = 1;
    for (int i = 0; i < 30; ++i) {
        atoms.emplace_back(("fib" + std::to_string(i)).c_str());
        leaves.push_back(new HuffmanLeaf(atoms.back()));
        leaves.back()->weight = fa;
        int32_t fc = fa + fb;
        fa = fb;
        fb = fc;
    }
    for (int i = 0; i < 3000; ++i) {
        atoms.emplace_back(("flat" + std::to_string(i)).c_str());
        leaves.push_back(new HuffmanLeaf(atoms.back()));
        leaves.back()->weight = 1 + i % 3;
    }
    HuffmanTreeNode *root = huffman_build_tree(leaves.data(), static_cast<int>(leaves.size()));
    ASSERT_NE(root, nullptr);
    int longest = huffman_assign_codes(root);
    ASSERT_GT(longest, 16);
    Bytes dictionary(huffman_dictionary_length(root));
    ASSERT_EQ(huffman_write_dictionary(root, dictionary.data()), dictionary.size());

    // Tokens of every code length, the rarest included, then the closing
    // eight zero bits, as the encoder writes them.
    std::mt19937 rng(7);
    std::vector<const HuffmanLeaf *> sequence;
    for (int i = 0; i < 30; ++i)
        sequence.push_back(leaves[static_cast<size_t>(i)]);
    for (int i = 0; i < 200; ++i)
        sequence.push_back(leaves[rng() % leaves.size()]);
    std::shuffle(sequence.begin(), sequence.end(), rng);
    uint64_t total = 0;
    for (const HuffmanLeaf *l : sequence)
        total += static_cast<uint64_t>(l->codeLength);
    Bytes stream((total + 15) / 8 + 4);
    BitStream w;
    w.Init(stream.data());
    for (const HuffmanLeaf *l : sequence)
        huffman_put_code(w, l);
    w.Put(0, 8);
    w.Flush();
    size_t length = w.ByteLength();
    std::vector<std::string> sent;
    for (const HuffmanLeaf *l : sequence)
        sent.emplace_back(l->atom.Text());
    delete root;

    // A dictionary this large gets the wide first level by default.
    {
        HuffmanDecoding code;
        const unsigned char *cursor = dictionary.data();
        ASSERT_GE(dictionary.size(), 16384u);
        ASSERT_EQ(code.Load(&cursor, dictionary.data() + dictionary.size()), 0);
        EXPECT_EQ(code.TopBits(), 12);
    }

    Tree tree;
    size_t at = 0;
    tree.Read(dictionary, at);
    ASSERT_EQ(at + 1, dictionary.size());

    // The whole stream gives back what was sent, under every width (the
    // closing zero bits may read as a token or two more: a real message
    // ends before them).
    std::vector<std::string> whole = WalkTokens(tree, stream.data(), length);
    ASSERT_GE(whole.size(), sent.size());
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), whole.begin()));
    for (int top : {8, 10, 12})
        for (int sub : {4, 7, 10})
            EXPECT_EQ(TableTokens(dictionary, stream.data(), length, top, sub), whole) << top << " " << sub;
    // Cut short at every byte, and over data that is not a stream at all.
    for (size_t cut = 0; cut < length; ++cut) {
        std::vector<std::string> walked = WalkTokens(tree, stream.data(), cut);
        for (int top : {8, 12})
            for (int sub : {4, 10})
                ASSERT_EQ(TableTokens(dictionary, stream.data(), cut, top, sub), walked) << cut << " " << top << " " << sub;
    }
    Bytes noise(64);
    for (int round = 0; round < 50; ++round) {
        for (auto &b : noise)
            b = static_cast<unsigned char>(rng());
        size_t n = rng() % noise.size();
        std::vector<std::string> walked = WalkTokens(tree, noise.data(), n);
        for (int top : {8, 12})
            for (int sub : {4, 10})
                ASSERT_EQ(TableTokens(dictionary, noise.data(), n, top, sub), walked) << round;
    }
}

TEST(HuffmanTables, ALoneLeafReadsNothingAndWidthsOutOfRangeAreRefused)
{
    const Bytes dictionary = {'o', 'n', 'l', 'y', 0x01};
    const unsigned char stream[4] = {0x00, 0xFF, 0x5A, 0x00};
    for (int top : {8, 12})
        EXPECT_TRUE(TableTokens(dictionary, stream, sizeof stream, top).empty());

    HuffmanDecoding code;
    for (int top : {7, 13}) {
        const unsigned char *cursor = dictionary.data();
        EXPECT_EQ(code.Load(&cursor, dictionary.data() + dictionary.size(), top), -1) << top;
    }
    for (int sub : {3, 11}) {
        const unsigned char *cursor = dictionary.data();
        EXPECT_EQ(code.Load(&cursor, dictionary.data() + dictionary.size(), 8, sub), -1) << sub;
    }
    // By default the width follows the size of what is to be read.
    const unsigned char *cursor = dictionary.data();
    ASSERT_EQ(code.Load(&cursor, dictionary.data() + dictionary.size()), 0);
    EXPECT_EQ(code.TopBits(), 8);
}

TEST(HuffmanTables, PeekReadsZerosPastTheEndAndLeftCountsOnlyData)
{
    const unsigned char data[10] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x10, 0x32};
    // Bit i of the stream, and n bits from `from` with zeros past the data.
    auto bit = [&](size_t i) { return i < 80 ? (data[i / 8] >> (i % 8)) & 1u : 0u; };
    auto bitsAt = [&](size_t from, int n) {
        uint32_t v = 0;
        for (int k = 0; k < n; ++k)
            v |= bit(from + static_cast<size_t>(k)) << k;
        return v;
    };
    BitStream r;
    r.InitRead(data, sizeof data);
    size_t at = 0;
    for (int step : {12, 32, 1, 31, 4}) {
        ASSERT_EQ(r.Left(), 80u - at) << at;
        EXPECT_EQ(r.Peek(32), bitsAt(at, 32)) << at;
        EXPECT_EQ(r.Peek(step), bitsAt(at, step)) << at;
        r.Skip(step);
        at += static_cast<size_t>(step);
    }
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(r.Peek(16), 0u);
    EXPECT_EQ(r.Get(1), -1);
    // Taking the zeros past the end leaves nothing to Get.
    r.InitRead(data, 1);
    EXPECT_EQ(r.Peek(12), 0x001u);
    r.Skip(12);
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(r.Get(1), -1);
}

// A code tree that is a long chain (one leaf per depth) is where wide
// sub-tables cost most room: 2^10 entries for every ten leaves. Such a
// dictionary gets 4-bit sub-tables instead, and still reads what the walk reads.
TEST(HuffmanTables, AChainOfCodesStaysWithinTheBudgetAndReadsTheSame)
{
    std::vector<NxAtom> atoms;
    std::vector<HuffmanLeaf *> leaves;
    int32_t fa = 1, fb = 1;
    for (int i = 0; i < 44; ++i) {
        atoms.emplace_back(("chain" + std::to_string(i)).c_str());
        leaves.push_back(new HuffmanLeaf(atoms.back()));
        leaves.back()->weight = fa;
        int32_t fc = fa + fb;
        fa = fb;
        fb = fc;
    }
    HuffmanTreeNode *root = huffman_build_tree(leaves.data(), static_cast<int>(leaves.size()));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(huffman_assign_codes(root), 43);
    Bytes dictionary(huffman_dictionary_length(root));
    ASSERT_EQ(huffman_write_dictionary(root, dictionary.data()), dictionary.size());
    // Every token once, rarest first.
    Bytes stream(64 * 44 / 8 + 16);
    BitStream w;
    w.Init(stream.data());
    uint64_t total = 0;
    for (const HuffmanLeaf *l : leaves) {
        huffman_put_code(w, l);
        total += static_cast<uint64_t>(l->codeLength);
    }
    w.Put(0, 8);
    w.Flush();
    size_t length = w.ByteLength();
    ASSERT_EQ(length, (total + 15) / 8);
    delete root;

    Tree tree;
    size_t at = 0;
    tree.Read(dictionary, at);
    std::vector<std::string> walked = WalkTokens(tree, stream.data(), length);
    ASSERT_GE(walked.size(), atoms.size());
    for (size_t i = 0; i < atoms.size(); ++i)
        EXPECT_EQ(walked[i], atoms[i].Text()) << i;
    for (int top : {8, 12}) {
        HuffmanDecoding code;
        const unsigned char *cursor = dictionary.data();
        ASSERT_EQ(code.Load(&cursor, dictionary.data() + dictionary.size(), top), 0);
        EXPECT_LE(code.TableEntries(), HuffmanDecoding::TableBudget(top, code.LeafCount()));
        // Wider sub-tables than 4 bits would not have fitted.
        HuffmanDecoding narrow;
        cursor = dictionary.data();
        ASSERT_EQ(narrow.Load(&cursor, dictionary.data() + dictionary.size(), top, 4), 0);
        EXPECT_EQ(code.TableEntries(), narrow.TableEntries()) << top;
        EXPECT_EQ(TableTokens(dictionary, stream.data(), length, top), walked) << top;
        for (size_t cut = 0; cut < length; ++cut)
            ASSERT_EQ(TableTokens(dictionary, stream.data(), cut, top), WalkTokens(tree, stream.data(), cut)) << cut;
    }
}

// A peer may send a tree no encoder builds: a chain down to the deepest code
// accepted (64 bits), whose longest codes are all ones. Streams mostly of ones
// take the readers through every depth, and the batch reader through several
// loads for one token.
TEST(HuffmanTables, CodesOfSixtyFourBitsReadTheSameAtEveryCut)
{
    Bytes dictionary;
    for (int i = 0; i < 64; ++i) {
        dictionary.push_back(0x02);
        for (char c : "L" + std::to_string(i))
            dictionary.push_back(static_cast<unsigned char>(c));
        dictionary.push_back(0x01);
    }
    for (char c : std::string("L64"))
        dictionary.push_back(static_cast<unsigned char>(c));
    dictionary.push_back(0x01);
    Tree tree;
    size_t at = 0;
    tree.Read(dictionary, at);
    ASSERT_EQ(at + 1, dictionary.size());
    {
        HuffmanDecoding code;
        const unsigned char *cursor = dictionary.data();
        ASSERT_EQ(code.Load(&cursor, dictionary.data() + dictionary.size()), 0);
        EXPECT_EQ(code.LongestCode(), 64);
    }

    std::mt19937 rng(3);
    for (int round = 0; round < 6; ++round) {
        Bytes stream(96 + rng() % 64);
        for (auto &b : stream)
            b = rng() % 10 ? 0xFF : static_cast<unsigned char>(rng());
        std::vector<std::string> whole = WalkTokens(tree, stream.data(), stream.size());
        ASSERT_FALSE(whole.empty());
        for (size_t cut = 0; cut <= stream.size(); ++cut) {
            std::vector<std::string> walked = WalkTokens(tree, stream.data(), cut);
            for (int top : {8, 12})
                for (int sub : {4, 10})
                    ASSERT_EQ(TableTokens(dictionary, stream.data(), cut, top, sub), walked)
                        << round << " " << cut << " " << top << " " << sub;
        }
    }
}

// The encoder's flat code against the tree of nodes it replaced: the same
// weights must give the same codes and the same dictionary bytes, ties and
// all, or the same message would go out as different bytes.
TEST(HuffmanCode, BuildsWhatTheNodeTreeBuilds)
{
    std::mt19937 rng(11);
    struct Case {
        const char *what;
        std::vector<int32_t> weights;
    };
    std::vector<Case> cases;
    cases.push_back({"two leaves", {5, 5}});
    cases.push_back({"one sent, one filler", {1, 0}});
    cases.push_back({"all equal", std::vector<int32_t>(1000, 1)});
    std::vector<int32_t> fib;
    for (int32_t a = 1, b = 1; fib.size() < 44; std::swap(a, b), b += a)
        fib.push_back(a);
    cases.push_back({"Fibonacci, codes past 32 bits", fib});
    std::vector<int32_t> few;
    for (int i = 0; i < 5000; ++i)
        few.push_back(1 + static_cast<int32_t>(rng() % 4));
    cases.push_back({"many ties among few weights", few});
    std::vector<int32_t> skew;
    for (int i = 0; i < 3000; ++i)
        skew.push_back(i % 50 == 0 ? static_cast<int32_t>(rng() % 100000) : static_cast<int32_t>(1 + rng() % 3));
    cases.push_back({"a few heavy tokens among rare ones", skew});
    // A large message's shape: tens of thousands of tokens, most sent once,
    // so that pops sink through many levels of equal weights.
    std::vector<int32_t> large;
    for (int i = 0; i < 60000; ++i) {
        uint32_t r = rng() % 100;
        large.push_back(r < 80 ? 1 : r < 97 ? static_cast<int32_t>(2 + rng() % 6) : static_cast<int32_t>(rng() % 5000));
    }
    cases.push_back({"a large message: mostly tokens sent once", large});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.weights.size());
        // Texts that need escapes and the empty text among them.
        std::vector<NxAtom> atoms;
        for (int i = 0; i < n; ++i) {
            std::string text = i % 97 == 3 ? "" : i % 89 == 5 ? "e\x01s\x03" + std::to_string(i) : "t" + std::to_string(i);
            atoms.emplace_back(text.c_str());
        }
        std::vector<HuffmanLeaf *> leaves;
        for (int i = 0; i < n; ++i) {
            leaves.push_back(new HuffmanLeaf(atoms[static_cast<size_t>(i)]));
            leaves.back()->weight = c.weights[static_cast<size_t>(i)];
        }
        HuffmanTreeNode *root = huffman_build_tree(leaves.data(), n);
        ASSERT_NE(root, nullptr);
        int longest = huffman_assign_codes(root);
        ASSERT_GT(longest, 0);
        Bytes expected(huffman_dictionary_length(root));
        ASSERT_EQ(huffman_write_dictionary(root, expected.data()), expected.size());

        HuffmanCode code;
        ASSERT_EQ(code.Build(c.weights.data(), n), longest);
        ASSERT_EQ(code.LeafCount(), n);
        for (int i = 0; i < n; ++i) {
            const HuffmanLeaf *l = leaves[static_cast<size_t>(i)];
            ASSERT_EQ(code.Length(i), l->codeLength) << i;
            uint64_t old = l->code[0] | (l->codeLength > 32 ? static_cast<uint64_t>(l->code[1]) << 32 : 0);
            ASSERT_EQ(code.Code(i), old) << i;
        }
        std::vector<const char *> texts;
        for (const NxAtom &a : atoms)
            texts.push_back(a.Text());
        size_t length = 0;
        unsigned char *written = code.WriteDictionary(texts.data(), 16, &length);
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(Bytes(written, written + length), expected);
        free(written);
        delete root;
    }

    // Fewer than two leaves has no code to build.
    HuffmanCode none;
    const int32_t one[1] = {3};
    EXPECT_EQ(none.Build(one, 1), -1);
    size_t length = 99;
    EXPECT_EQ(none.WriteDictionary(nullptr, 0, &length), nullptr);
    EXPECT_EQ(length, 0u);
}

// The encoder's stream writer packs codes several at a time: whatever the
// code lengths (past 28 bits two no longer fit in one word, past 56 one is
// split) and however the codes are handed over, the bytes must be the bit
// writer's.
TEST(HuffmanCode, StreamWriterWritesWhatTheBitWriterWrites)
{
    std::vector<int32_t> weights;
    for (int32_t a = 1, b = 1; weights.size() < 44; std::swap(a, b), b += a)
        weights.push_back(a);
    const int n = static_cast<int>(weights.size());
    std::vector<NxAtom> atoms;
    std::vector<HuffmanLeaf *> leaves;
    for (int i = 0; i < n; ++i) {
        atoms.emplace_back(("w" + std::to_string(i)).c_str());
        leaves.push_back(new HuffmanLeaf(atoms.back()));
        leaves.back()->weight = weights[static_cast<size_t>(i)];
    }
    HuffmanTreeNode *root = huffman_build_tree(leaves.data(), n);
    ASSERT_NE(root, nullptr);
    ASSERT_GT(huffman_assign_codes(root), 40);
    HuffmanCode code;
    ASSERT_GT(code.Build(weights.data(), n), 40);

    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        // Rare (long) codes next to each other, and runs of short ones.
        std::vector<uint32_t> sequence;
        size_t length = 1 + rng() % 700;
        for (size_t i = 0; i < length; ++i)
            sequence.push_back(rng() % 3 == 0 ? static_cast<uint32_t>(rng() % 12) : static_cast<uint32_t>(n - 1 - rng() % 6));
        uint64_t bits = 0;
        for (uint32_t l : sequence)
            bits += static_cast<uint64_t>(code.Length(static_cast<int>(l)));
        const size_t d = (bits + 15) / 8;

        Bytes expected(d + 8);
        BitStream w;
        w.Init(expected.data());
        for (uint32_t l : sequence)
            huffman_put_code(w, leaves[l]);
        w.Put(0, 8);
        w.Flush();
        ASSERT_EQ(w.ByteLength(), d);
        expected.resize(d);

        Bytes got(d + 8, 0xEE);
        HuffmanStreamWriter writer(got.data(), code);
        // Handed over in pieces of uneven sizes, as the encoder's blocks are.
        for (size_t at = 0; at < sequence.size();) {
            size_t piece = std::min(sequence.size() - at, static_cast<size_t>(1 + rng() % 9));
            writer.Write(sequence.data() + at, static_cast<long>(piece));
            at += piece;
        }
        unsigned char *end = writer.Finish();
        ASSERT_EQ(static_cast<size_t>(end - got.data()), d) << round;
        got.resize(d);
        EXPECT_EQ(got, expected) << round;
    }
    delete root;
}

} // namespace
