#include "nxset/EncodeSet.h"
#include "nxset/HuffmanTree.h"
#include "nxset/nxset.h"
#include "nxu/BitStream.h"
#include "nxu/NxHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

NxSet *LeafBinary(const char *text)
{
    return new NxSet(NxAtom(text));
}

// Same names, keys and values, local keys left out (the binary form drops them);
// a null name counts as the empty one.
bool Equivalent(NxSet *a, NxSet *b, std::string *why, const std::string &path = "")
{
    if (std::string(a->Name().Text()) != b->Name().Text()) {
        *why = path + ": name " + a->Name().Text() + " vs " + b->Name().Text();
        return false;
    }
    NxSetIter ia(a), ib(b);
    NxSet *va = ia.Next(), *vb = ib.Next();
    for (;;) {
        while (va && ia.CurrentKeyAtom().IsLocal())
            va = ia.Next();
        if (!va || !vb)
            break;
        if (!(ia.CurrentKeyAtom() == ib.CurrentKeyAtom())) {
            *why = path + ": key " + ia.CurrentKey() + " vs " + ib.CurrentKey();
            return false;
        }
        if (!Equivalent(va, vb, why, path + "/" + ia.CurrentKey()))
            return false;
        va = ia.Next();
        vb = ib.Next();
    }
    if (va || vb) {
        *why = path + ": attribute counts differ";
        return false;
    }
    return true;
}

Bytes Encode(NxSet *set, NxSet *defs = nullptr)
{
    size_t n = 0;
    unsigned char *p = EncodeNxSet(set, &n, 0, defs);
    Bytes out;
    if (p)
        out.assign(p, p + n);
    free(p);
    return out;
}

NxSet *Decode(const Bytes &b, NxSet *defs = nullptr)
{
    return DecodeNxSet(b.data(), b.size(), defs);
}

// A payload from a hand-written dictionary and the codes of the tokens in
// stream order ("0" = left): D, then the bits least significant first, then
// eight zero bits and the padding.
Bytes HandPayload(const Bytes &dictionary, const std::vector<std::string> &codes)
{
    std::vector<int> bits;
    for (const auto &c : codes)
        for (char ch : c)
            bits.push_back(ch == '1');
    size_t d = (bits.size() + 15) / 8;
    Bytes out = dictionary;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(d >> (8 * i)));
    Bytes stream(d, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            stream[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

Bytes Text(const char *s)
{
    return Bytes(s, s + strlen(s));
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The tree: ((BEGIN, END), ((obj, type), host)); codes BEGIN 00, END 01,
// obj 100, type 101, host 11.
const Bytes kDictionary = Cat({{0x02, 0x02, 0x03, 0x0B, 0x01, 0x03, 0x0C, 0x01, 0x02, 0x02}, Text("obj"),
                               {0x01}, Text("type"), {0x01}, Text("host"), {0x01}});

TEST(BinaryForm, HandBuiltPayloadDecodes)
{
    // obj {type: host}: BEGIN obj type BEGIN host END END
    Bytes payload = HandPayload(kDictionary, {"00", "100", "101", "00", "11", "01", "01"});
    // 16 code bits: D = 3 and the stream bytes are fixed by the bit order.
    ASSERT_EQ(payload.size(), kDictionary.size() + 4 + 3);
    EXPECT_EQ(payload[kDictionary.size()], 3);
    EXPECT_EQ(payload[kDictionary.size() + 4], 0xA4);
    EXPECT_EQ(payload[kDictionary.size() + 5], 0xAC);
    NxSet *s = Decode(payload);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->Name().Text(), "obj");
    EXPECT_EQ(s->RefCount(), 0);
    ASSERT_EQ(s->Count(), 1);
    EXPECT_STREQ(s->KeyAt(0).Text(), "type");
    EXPECT_STREQ(s->ValueAt(0)->Name().Text(), "host");
    EXPECT_EQ(s->ValueAt(0)->Count(), 0);
    nxset_release(s);

    // Bytes after the stream are allowed.
    Bytes longer = payload;
    longer.push_back(0xEE);
    s = Decode(longer);
    ASSERT_NE(s, nullptr);
    nxset_release(s);
}

TEST(BinaryForm, NamesOutsideTheScopeBecomeLeaves)
{
    // obj {type: host} with host sent as a bare name that nothing defines.
    NxSet *s = Decode(HandPayload(kDictionary, {"00", "100", "101", "11", "01"}));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->Find("type")->Name().Text(), "host");
    nxset_release(s);
}

// A name that is neither begin nor defined arrives as a leaf of that name,
// also the empty text when it is the dictionary's only escaped one (every
// real message has the begin and end marks escaped beside it).
TEST(BinaryForm, AnUndefinedEmptyNameArrivesAsAnEmptyLeaf)
{
    // The tree ("" escaped, "x"): "" is 0, x is 1.
    const Bytes dictionary = Cat({{0x02, 0x03, 0x0A, 0x01}, Text("x"), {0x01}});
    for (const char *code : {"0", "1"}) {
        NxSet *s = Decode(HandPayload(dictionary, {code}));
        ASSERT_NE(s, nullptr) << code;
        EXPECT_FALSE(s->Name().IsNull()) << code;
        EXPECT_STREQ(s->Name().Text(), code[0] == '0' ? "" : "x");
        EXPECT_EQ(s->Count(), 0);
        nxset_release(s);
    }
}

TEST(BinaryForm, MalformedPayloadsGiveNull)
{
    Bytes good = HandPayload(kDictionary, {"00", "100", "101", "00", "11", "01", "01"});
    size_t t = kDictionary.size();
    struct Case {
        const char *what;
        Bytes payload;
    };
    Bytes wrongD = good;
    wrongD[t] = 4;  // one byte more than there is
    Bytes hugeD = good;
    hugeD[t] = hugeD[t + 1] = hugeD[t + 2] = hugeD[t + 3] = 0xFF;
    Bytes deep(100000, 0x02);
    Bytes deepPayload = Cat({deep, {0, 0, 0, 0}});
    std::vector<Case> cases = {
        {"three bytes", Bytes{1, 2, 3}},
        {"length word only", Bytes{0, 0, 0, 0}},
        {"wrong D", wrongD},
        {"huge D", hugeD},
        {"hostile deep tree", deepPayload},
        {"unterminated leaf", Cat({{0x02}, Text("abc"), {0, 0, 0, 0}})},
        {"no right subtree", Cat({{0x02}, Text("a"), {0x01}, {0, 0, 0, 0}})},
        {"one token only", HandPayload(Cat({Text("x"), {0x01}}), {""})},
        {"premature end", HandPayload(kDictionary, {"00", "100", "101", "00", "11", "01"})},
        {"BEGIN as a name", HandPayload(kDictionary, {"00", "00", "01"})},
        {"END as a name", HandPayload(kDictionary, {"00", "01", "01"})},
        {"BEGIN as a key", HandPayload(kDictionary, {"00", "100", "00", "11", "01", "01"})},
        {"empty stream", HandPayload(kDictionary, {})},
    };
    for (size_t cut = 0; cut < good.size(); ++cut)
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + static_cast<long>(cut))});
    for (const auto &c : cases) {
        NxSet *s = DecodeNxSet(c.payload.empty() ? reinterpret_cast<const unsigned char *>("") : c.payload.data(),
                               c.payload.size(), nullptr);
        EXPECT_EQ(s, nullptr) << c.what << " (" << c.payload.size() << " bytes)";
        nxset_release(s);
    }
    EXPECT_EQ(DecodeNxSet(nullptr, 10, nullptr), nullptr);
}

TEST(BinaryForm, ADamagedNameSpoilsOnlyItsOwnLeaf)
{
    // The tree of kDictionary with the leaf "host" replaced by a damaged text:
    // the message obj {type: <that leaf>} still decodes, with the marker text
    // in the damaged leaf's place and every other token intact.
    auto withHostLeaf = [](const Bytes &leaf) {
        return Cat({{0x02, 0x02, 0x03, 0x0B, 0x01, 0x03, 0x0C, 0x01, 0x02, 0x02}, Text("obj"), {0x01}, Text("type"),
                    {0x01}, leaf, {0x01}});
    };
    struct Case {
        const char *what;
        Bytes leaf;
        const char *name;
    } cases[] = {
        {"escape of a byte below 10", Cat({Text("ho"), {0x03, 0x05}, Text("st")}), "huffleaf_decode_error"},
        {"escape of the escape byte", Cat({Text("ho"), {0x03, 0x03, 0x0D}}), "huffleaf_decode_error"},
        {"escape at the end of the leaf", Cat({Text("host"), {0x03}}), "huffleaf_decode_error"},
        {"escape as the whole leaf", Bytes{0x03}, "huffleaf_decode_error"},
        {"escape of 9", Bytes{0x03, 0x09}, "huffleaf_decode_error"},
        {"escape of 12 is 2", Cat({Text("h"), {0x03, 0x0C}}), "h\x02"},
        {"escape of 13 is 3", Cat({Text("h"), {0x03, 0x0D}}), "h\x03"},
        {"escape of 10 is a NUL, which ends the name", Cat({Text("ho"), {0x03, 0x0A}, Text("st")}), "ho"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NxSet *s = Decode(HandPayload(withHostLeaf(c.leaf), {"00", "100", "101", "00", "11", "01", "01"}));
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->Name().Text(), "obj");
        ASSERT_EQ(s->Count(), 1);
        EXPECT_STREQ(s->KeyAt(0).Text(), "type");
        EXPECT_STREQ(s->ValueAt(0)->Name().Text(), c.name);
        // the very atom of that text, not one that merely prints the same
        EXPECT_TRUE(s->ValueAt(0)->Name() == NxAtom(c.name));
        nxset_release(s);
    }

    // Two damaged leaves both read as the marker; the message keeps its shape.
    Bytes twoDamaged = Cat({{0x02, 0x02, 0x03, 0x0B, 0x01, 0x03, 0x0C, 0x01, 0x02, 0x02}, Text("obj"), {0x01},
                            {0x03, 0x00}, {0x01}, {0x03, 0x01}});
    NxSet *s = Decode(HandPayload(twoDamaged, {"00", "100", "101", "00", "11", "01", "01"}));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->KeyAt(0).Text(), "huffleaf_decode_error");
    EXPECT_STREQ(s->ValueAt(0)->Name().Text(), "huffleaf_decode_error");
    nxset_release(s);

    // The damage stays in the leaf: a dictionary whose structure is broken
    // still fails the whole message.
    EXPECT_EQ(Decode(Cat({{0x02}, Text("a"), {0x03}})), nullptr);
    EXPECT_EQ(Decode(HandPayload(Cat({{0x02}, Text("ab"), {0x03, 0x05}}), {"0"})), nullptr);
}

TEST(BinaryForm, NestingIsBoundedByTheScopeLevels)
{
    // Tree ((BEGIN, END), (a, k)): BEGIN 00, END 01, a 10, k 11.
    Bytes dict = Cat({{0x02, 0x02, 0x03, 0x0B, 0x01, 0x03, 0x0C, 0x01, 0x02}, Text("a"), {0x01}, Text("k"), {0x01}});
    auto nested = [&](int depth) {
        std::vector<std::string> codes;
        for (int i = 0; i < depth; ++i) {
            codes.push_back("00");  // BEGIN
            codes.push_back("10");  // a
            if (i + 1 < depth)
                codes.push_back("11");  // k
        }
        for (int i = 0; i < depth; ++i)
            codes.push_back("01");
        return HandPayload(dict, codes);
    };
    NxSet *ok = Decode(nested(63));
    ASSERT_NE(ok, nullptr);
    nxset_release(ok);
    EXPECT_EQ(Decode(nested(64)), nullptr);
    EXPECT_EQ(Decode(nested(5000)), nullptr);

    // The encoder refuses the same depth.
    NxSet *root = LeafBinary("a");
    NxSet *cur = root;
    for (int i = 1; i < 64; ++i) {
        NxSet *next = LeafBinary("a");
        cur->Add("k", next);
        cur = next;
    }
    size_t n = 99;
    EXPECT_EQ(EncodeNxSet(root, &n, 0, nullptr), nullptr);
    EXPECT_EQ(n, 0u);
    cur = root->Find("k");
    nxset_addref(cur);
    NxSet *shallower = cur;  // 63 levels
    nxset_release(root);
    NxSet *back = Decode(Encode(shallower));
    ASSERT_NE(back, nullptr);
    nxset_release(back);
    nxset_release(shallower);
}

// Random trees: names and keys from small pools (so that names repeat), some
// values shared, some local keys.
class RandomSets {
public:
    explicit RandomSets(unsigned seed) : rng_(seed) {}
    NxSet *Make(int depth)
    {
        NxSet *s = new NxSet(NxAtom(Name().c_str()));
        int n = depth > 0 ? Pick(6) : 0;
        for (int i = 0; i < n; ++i) {
            NxSet *value;
            if (!shared_.empty() && Pick(5) == 0) {
                value = shared_[Pick(static_cast<int>(shared_.size()))];
            } else if (!pool_.empty() && Pick(6) == 0) {
                value = pool_[Pick(static_cast<int>(pool_.size()))];
            } else {
                value = Make(depth - 1);
                if (Pick(4) == 0)
                    shared_.push_back(value);
            }
            s->Add(NxAtom(Key().c_str()), value);
        }
        return s;
    }
    // Values that the definitions provide.
    void UsePool(const std::vector<NxSet *> &pool) { pool_ = pool; }

private:
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    std::string Name()
    {
        static const char *names[] = {"", "host", "net", "a\x01b", "\x03", "x\x02", "true", "10.0.0.1", "gw"};
        return names[Pick(9)];
    }
    std::string Key()
    {
        static const char *keys[] = {"", "", "type", "ipaddr", "_local", "members", "k\x03", "color"};
        return keys[Pick(8)];
    }
    std::mt19937 rng_;
    std::vector<NxSet *> shared_;
    std::vector<NxSet *> pool_;
};

TEST(BinaryForm, RandomSetsRoundTripWithoutDefinitions)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        RandomSets gen(seed);
        NxSet *s = gen.Make(5);
        Bytes payload = Encode(s);
        ASSERT_FALSE(payload.empty()) << seed;
        NxSet *back = Decode(payload);
        ASSERT_NE(back, nullptr) << seed;
        std::string why;
        EXPECT_TRUE(Equivalent(s, back, &why)) << "seed " << seed << why;
        EXPECT_EQ(back->RefCount(), 0);
        nxset_release(back);
        nxset_release(s);
    }
}

NxSet *MakeDefinitions(std::vector<NxSet *> *members)
{
    NxSet *defs = new NxSet(NxAtom("defs"));
    NxSet *table = new NxSet(NxAtom("network_objects"));
    for (const char *name : {"gw", "dmz", "lan"}) {
        NxSet *obj = new NxSet(NxAtom(name));
        obj->Add("type", LeafBinary("network"));
        table->Add(NxAtom(""), obj);
        members->push_back(obj);
    }
    defs->Add("network_objects", table);
    return defs;
}

TEST(BinaryForm, RandomSetsRoundTripWithDefinitionsSentByName)
{
    std::vector<NxSet *> members;
    NxSet *defs = MakeDefinitions(&members);
    for (unsigned seed = 100; seed < 140; ++seed) {
        RandomSets gen(seed);
        gen.UsePool(members);
        // The reference comes first: a random set of the same name further on
        // would shadow the definition from there.
        NxSet *s = new NxSet(NxAtom("msg"));
        s->Add("ref", members[seed % 3]);
        s->Add("body", gen.Make(4));
        Bytes payload = Encode(s, defs);
        ASSERT_FALSE(payload.empty());
        NxSet *back = Decode(payload, defs);
        ASSERT_NE(back, nullptr) << seed;
        std::string why;
        EXPECT_TRUE(Equivalent(s, back, &why)) << "seed " << seed << why;
        // The definition arrives as the receiver's own set, not a copy.
        EXPECT_EQ(back->Find("ref"), members[seed % 3]);
        nxset_release(back);
        nxset_release(s);
    }
    for (NxSet *m : members)
        EXPECT_EQ(m->RefCount(), 2);
    nxset_release(defs);
}

TEST(BinaryForm, DefinitionSentAloneDecodesToItsOwnCopy)
{
    // The whole message is one name: a single distinct token, which must still
    // decode.
    std::vector<NxSet *> members;
    NxSet *defs = MakeDefinitions(&members);
    Bytes payload = Encode(members[1], defs);
    ASSERT_FALSE(payload.empty());
    NxSet *back = Decode(payload, defs);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->Name().Text(), "dmz");
    EXPECT_EQ(back->RefCount(), 0);
    EXPECT_EQ(back->Find("type"), members[1]->Find("type"));
    nxset_release(back);  // must not take the definition's reference
    EXPECT_EQ(members[1]->RefCount(), 2);
    // Without the definitions at the receiving end it is a leaf of that name.
    back = Decode(payload);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->Name().Text(), "dmz");
    EXPECT_EQ(back->Count(), 0);
    nxset_release(back);
    nxset_release(defs);
}

TEST(BinaryForm, SharedNamedSetIsSentOnceAndArrivesShared)
{
    NxSet *s = new NxSet(NxAtom("rule"));
    NxSet *svc = new NxSet(NxAtom("http"));
    svc->Add("port", LeafBinary("80"));
    s->Add("a", svc);
    s->Add("b", svc);
    Bytes shared = Encode(s);

    NxSet *t = new NxSet(NxAtom("rule"));
    t->Add("a", nxset_copy(svc, -1));
    t->Add("b", nxset_copy(svc, -1));
    Bytes separate = Encode(t);
    EXPECT_LT(shared.size(), separate.size());

    NxSet *back = Decode(shared);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Find("a"), back->Find("b"));
    EXPECT_EQ(back->Find("a")->RefCount(), 4);
    NxSet *back2 = Decode(separate);
    EXPECT_NE(back2->Find("a"), back2->Find("b"));
    nxset_release(back);
    nxset_release(back2);
    nxset_release(s);
    nxset_release(t);
}

TEST(BinaryForm, DifferentSetsOfOneNameKeepTheirOwnContents)
{
    // x1 and x2 are different sets named "x"; x1 comes back after x2 shadowed
    // the name, so it must travel in full again.
    NxSet *x1 = new NxSet(NxAtom("x"));
    x1->Add("v", LeafBinary("1"));
    NxSet *x2 = new NxSet(NxAtom("x"));
    x2->Add("v", LeafBinary("2"));
    NxSet *s = new NxSet(NxAtom("root"));
    s->Add("a", x1);
    s->Add("b", x2);
    s->Add("c", x1);
    NxSet *back = Decode(Encode(s));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->Find("a")->Find("v")->Name().Text(), "1");
    EXPECT_STREQ(back->Find("b")->Find("v")->Name().Text(), "2");
    EXPECT_STREQ(back->Find("c")->Find("v")->Name().Text(), "1");
    nxset_release(back);
    nxset_release(s);
}

TEST(BinaryForm, EscapedBytesAndTheEmptyName)
{
    NxSet *s = new NxSet(NxAtom(""));
    s->Add("\x01x", LeafBinary("a\x02"));
    s->Add("k", LeafBinary("\x03\x03"));
    s->Add("", new NxSet());
    s->Add("_secret", LeafBinary("never sent"));
    NxSet *nameless = new NxSet(NxAtom());
    nameless->Add("z", LeafBinary("1"));
    s->Add("n", nameless);
    Bytes payload = Encode(s);
    ASSERT_FALSE(payload.empty());
    // The empty token is written as an escaped zero; local keys are not sent.
    const unsigned char escapedEmpty[] = {0x03, 0x0A};
    EXPECT_NE(std::search(payload.begin(), payload.end(), escapedEmpty, escapedEmpty + 2), payload.end());
    EXPECT_EQ(std::search(payload.begin(), payload.end(), std::begin("_secret"), std::end("_secret") - 1),
              payload.end());
    NxSet *back = Decode(payload);
    ASSERT_NE(back, nullptr);
    std::string why;
    EXPECT_TRUE(Equivalent(s, back, &why)) << why;
    EXPECT_EQ(back->Find("_secret"), nullptr);
    EXPECT_STREQ(back->Find("\x01x")->Name().Text(), "a\x02");
    EXPECT_TRUE(back->Find("n")->Name() == NxAtom(""));  // the null name arrives empty
    nxset_release(back);
    nxset_release(s);

    // Names that are the structural tokens themselves cannot be sent.
    NxSet *bad = LeafBinary("\x01");
    EXPECT_TRUE(Encode(bad).empty());
    nxset_release(bad);
    // Nor as the name of a value inside a set, shared or not.
    for (const char *name : {"\x01", "\x02"}) {
        for (bool shared : {false, true}) {
            NxSet *holder = LeafBinary("obj");
            NxSet *value = LeafBinary(name);
            holder->Add("ok", LeafBinary("fine"));
            holder->Add("k", value);
            if (shared)
                holder->Add("again", value);
            EXPECT_TRUE(Encode(holder).empty()) << int(name[0]) << shared;
            nxset_release(holder);
        }
    }
}

int LongestCode(const Bytes &payload)
{
    HuffmanDecoding dec;
    const unsigned char *cursor = payload.data();
    if (dec.Load(&cursor, payload.data() + payload.size() - 4) < 0)
        return -1;
    return dec.LongestCode();
}

TEST(BinaryForm, SkewedCountsGiveLongCodesThatStillDecode)
{
    // Key i appears fib(i) times: the rarest keys get codes past 8 and 12 bits.
    NxSet *s = new NxSet(NxAtom("skewed"));
    NxSet *v = LeafBinary("v");
    long a = 1, b = 1;
    for (int i = 0; i < 22; ++i) {
        std::string key = "k" + std::to_string(i);
        for (long j = 0; j < a; ++j)
            s->Add(NxAtom(key.c_str()), v);
        long c = a + b;
        a = b;
        b = c;
    }
    Bytes payload = Encode(s);
    ASSERT_FALSE(payload.empty());
    EXPECT_GT(LongestCode(payload), 12);
    NxSet *back = Decode(payload);
    ASSERT_NE(back, nullptr);
    std::string why;
    EXPECT_TRUE(Equivalent(s, back, &why)) << why;
    nxset_release(back);
    nxset_release(s);
}

TEST(BinaryForm, CodesLongerThan32BitsAreWrittenInPieces)
{
    // Fibonacci weights on the leaves of a real token stream give a code
    // longer than 32 bits without sending millions of tokens. The payload is
    // put together from the encoder's own parts.
    NxAtom begin("\x01"), end("\x02"), root("r");
    std::vector<NxAtom> keys;
    for (int i = 0; i < 40; ++i)
        keys.emplace_back(("key" + std::to_string(i)).c_str());
    std::vector<NxAtom> distinct = {begin, end, root};
    distinct.insert(distinct.end(), keys.begin(), keys.end());
    std::vector<HuffmanLeaf *> leaves;
    int32_t fa = 1, fb = 1;
    for (const NxAtom &a : distinct) {
        auto *leaf = new HuffmanLeaf(a);
        leaf->weight = fa;
        int32_t fc = fa + fb;
        fa = fb;
        fb = fc;
        leaves.push_back(leaf);
    }
    HuffmanTreeNode *tree = huffman_build_tree(leaves.data(), static_cast<int>(leaves.size()));
    ASSERT_NE(tree, nullptr);
    int longest = huffman_assign_codes(tree);
    EXPECT_GT(longest, 32);
    // r {key_i: r-leaf for every i}: BEGIN r (key BEGIN r END)* END
    std::vector<HuffmanLeaf *> seq = {leaves[0], leaves[2]};
    for (int i = 0; i < 40; ++i) {
        seq.push_back(leaves[3 + i]);
        seq.push_back(leaves[0]);
        seq.push_back(leaves[2]);
        seq.push_back(leaves[1]);
    }
    seq.push_back(leaves[1]);
    uint64_t bits = 0;
    for (auto *l : seq)
        bits += static_cast<uint64_t>(l->codeLength);
    size_t t = huffman_dictionary_length(tree);
    size_t d = (bits + 15) / 8;
    Bytes payload(t + 4 + d + 4);
    ASSERT_EQ(huffman_write_dictionary(tree, payload.data()), t);
    for (int i = 0; i < 4; ++i)
        payload[t + static_cast<size_t>(i)] = static_cast<unsigned char>(d >> (8 * i));
    BitStream w;
    w.Init(payload.data() + t + 4);
    for (auto *l : seq)
        huffman_put_code(w, l);
    w.Put(0, 8);
    w.Flush();
    EXPECT_EQ(w.ByteLength(), d);
    payload.resize(t + 4 + d);
    delete tree;

    NxSet *back = Decode(payload);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Count(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(back->KeyAt(i) == keys[static_cast<size_t>(i)]);
        EXPECT_STREQ(back->ValueAt(i)->Name().Text(), "r");
    }
    nxset_release(back);
}

TEST(BitStreamTest, PutPacksLeastSignificantFirstAcrossWords)
{
    unsigned char buf[16] = {};
    BitStream w;
    w.Init(buf);
    w.Put(0x5, 3);          // 101
    w.Put(0xFFFFFFFF, 32);  // crosses into the second word
    w.Put(0, 1);
    w.Put(0x3, 2);
    w.Flush();
    EXPECT_EQ(w.BitLength(), 38u);
    EXPECT_EQ(w.ByteLength(), 5u);
    EXPECT_EQ(buf[0], 0xFD);  // 1 0 1 then five ones
    EXPECT_EQ(buf[1], 0xFF);
    EXPECT_EQ(buf[2], 0xFF);
    EXPECT_EQ(buf[3], 0xFF);
    EXPECT_EQ(buf[4], 0x37);  // three ones, a zero, two ones
    EXPECT_EQ(buf[5], 0x00);

    // A 32-bit piece that exactly fills an empty word leaves nothing behind.
    unsigned char buf2[12] = {};
    w.Init(buf2);
    w.Put(0x12345678, 32);
    w.Put(0x1, 1);
    w.Flush();
    EXPECT_EQ(buf2[0], 0x78);
    EXPECT_EQ(buf2[3], 0x12);
    EXPECT_EQ(buf2[4], 0x01);
    EXPECT_EQ(w.ByteLength(), 5u);

    BitStream r;
    r.InitRead(buf, 5);
    EXPECT_EQ(r.Get(3), 5);
    EXPECT_EQ(r.Get(8), 0xFF);
    r.Unget(5);
    EXPECT_EQ(r.Get(5), 0x1F);
    EXPECT_EQ(r.Get(8), 0xFF);
    r.InitRead(buf, 1);
    EXPECT_EQ(r.Get(7), 0x7D);
    EXPECT_EQ(r.Get(2), -1);
    EXPECT_EQ(r.Get(1), 1);
}

TEST(NxHeapTest, PopsInWeightOrderAndTiesFollowTheFixedRules)
{
    NxHeap h(5);
    int tags[5] = {0, 1, 2, 3, 4};
    int32_t weights[5] = {3, 1, 3, 1, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(h.Insert(weights[i], &tags[i]), 1);
    EXPECT_EQ(h.Insert(0, nullptr), -1);
    std::vector<int> order;
    int32_t w;
    void *d;
    int32_t last = -1;
    while (h.PopMin(&w, &d) == 1) {
        EXPECT_GE(w, last);
        last = w;
        order.push_back(*static_cast<int *>(d));
    }
    // Insert rises only past strictly heavier parents, so the first 1 stays on
    // top; the hole is refilled from the right only when strictly lighter.
    EXPECT_EQ(order, (std::vector<int>{1, 3, 4, 2, 0}));
    EXPECT_EQ(h.PopMin(&w, &d), -1);
}

// The decoder counts the names and keys it hands out on their atoms in one
// step, not per set: whether a message decodes or fails half way, every atom
// must end up counting exactly the references the sets hold.
TEST(BinaryForm, EncodingLeavesEveryAtomAsItFoundIt)
{
    // A lone token (which gets a filler leaf), a small set, and one with
    // hundreds of distinct tokens, repeated and shared values among them.
    const NxAtom key("encode-count-key"), common("encode-count-common");
    std::vector<NxAtom> own;
    for (int i = 0; i < 400; ++i)
        own.emplace_back(("encode-count-" + std::to_string(i)).c_str());
    NxSet *lone = new NxSet(common);
    NxSet *small = new NxSet(NxAtom("encode-count-small"));
    small->Add(key, LeafBinary("encode-count-common"));
    NxSet *large = new NxSet(NxAtom("encode-count-large"));
    NxSet *shared = new NxSet(own[0]);
    for (size_t i = 1; i < own.size(); ++i) {
        NxSet *item = new NxSet(own[i]);
        item->Add(key, new NxSet(common));
        item->Add(key, shared);
        large->Add(NxAtom(""), item);
    }
    // The encoder's two marks are atoms made at its first message and kept.
    free(EncodeNxSet(small, nullptr, 0, nullptr));
    for (NxSet *s : {lone, small, large}) {
        std::vector<int> before;
        for (const NxAtom &a : own)
            before.push_back(a.RefCount());
        const int keyBefore = key.RefCount(), commonBefore = common.RefCount(), atoms = nxatom_count();
        size_t n = 0;
        unsigned char *p = EncodeNxSet(s, &n, 0, nullptr);
        ASSERT_NE(p, nullptr);
        free(p);
        EXPECT_EQ(key.RefCount(), keyBefore);
        EXPECT_EQ(common.RefCount(), commonBefore);
        for (size_t i = 0; i < own.size(); ++i)
            EXPECT_EQ(own[i].RefCount(), before[i]) << i;
        EXPECT_EQ(nxatom_count(), atoms);
        nxset_release(s);
    }
    for (const NxAtom &a : own)
        EXPECT_EQ(a.RefCount(), 1);
}

TEST(BinaryForm, AtomCountsFollowTheSetsBuiltAndFailedDecodesLeaveNone)
{
    const int kItems = 40;
    NxSet *root = new NxSet(NxAtom("root-tally"));
    for (int i = 0; i < kItems; ++i) {
        NxSet *item = new NxSet(NxAtom(("item-tally-" + std::to_string(i)).c_str()));
        item->Add(NxAtom("key-tally"), LeafBinary("value-tally"));
        item->Add(NxAtom("key-tally"), LeafBinary(("own-tally-" + std::to_string(i)).c_str()));
        root->Add(NxAtom(""), item);
    }
    size_t n = 0;
    unsigned char *p = EncodeNxSet(root, &n, 0, nullptr);
    ASSERT_NE(p, nullptr);
    Bytes payload(p, p + n);
    free(p);
    // Only the payload is left: while a message is decoded, its atoms are held
    // by nothing but the decoder (and this test's own references below).
    nxset_release(root);
    // Where the stream's length stands (the dictionary read holds its tokens,
    // so it is read before the counts are taken).
    HuffmanDecoding code;
    const unsigned char *cursor = payload.data();
    ASSERT_EQ(code.Load(&cursor, payload.data() + payload.size() - 4), 0);
    size_t t = static_cast<size_t>(cursor - payload.data());
    const NxAtom key("key-tally"), value("value-tally"), item0("item-tally-0"), own7("own-tally-7");
    const int keyBase = key.RefCount(), valueBase = value.RefCount(), item0Base = item0.RefCount(),
              own7Base = own7.RefCount();
    const int atoms = nxatom_count();

    NxSet *back = DecodeNxSet(payload.data(), payload.size(), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(key.RefCount(), keyBase + 2 * kItems);
    EXPECT_EQ(value.RefCount(), valueBase + kItems);
    EXPECT_EQ(item0.RefCount(), item0Base + 1);
    EXPECT_EQ(own7.RefCount(), own7Base + 1);
    nxset_release(back);
    EXPECT_EQ(key.RefCount(), keyBase);
    EXPECT_EQ(value.RefCount(), valueBase);
    EXPECT_EQ(item0.RefCount(), item0Base);

    // The stream cut short at every length: each decode builds part of the
    // tree, fails, and lets go of all it built.
    size_t d = payload[t] | payload[t + 1] << 8 | payload[t + 2] << 16 | static_cast<size_t>(payload[t + 3]) << 24;
    for (size_t cut = 0; cut < d; ++cut) {
        Bytes shorter = payload;
        shorter[t] = static_cast<unsigned char>(cut);
        shorter[t + 1] = static_cast<unsigned char>(cut >> 8);
        shorter[t + 2] = static_cast<unsigned char>(cut >> 16);
        shorter[t + 3] = static_cast<unsigned char>(cut >> 24);
        NxSet *s = DecodeNxSet(shorter.data(), shorter.size(), nullptr);
        EXPECT_EQ(s, nullptr) << cut;
        nxset_release(s);
        ASSERT_EQ(key.RefCount(), keyBase) << cut;
        ASSERT_EQ(value.RefCount(), valueBase) << cut;
        ASSERT_EQ(own7.RefCount(), own7Base) << cut;
    }
    EXPECT_EQ(nxatom_count(), atoms);
}

// Sets sent once and then by name are gathered by every set that names
// them, at the same level and inside others. Wherever the stream stops,
// each failed decode must let go of every set it built exactly once: one
// let go too early would be gone while a later set still holds it.
// The pattern below, `copies` times over under one root: sets sent once and
// then by name, gathered at the same level and inside other sets.
NxSet *NamedAgainTree(int copies)
{
    NxSet *root = new NxSet(NxAtom("root-again"));
    for (int c = 0; c < copies; ++c) {
        const std::string tag = copies > 1 ? "-" + std::to_string(c) : "";
        NxSet *x = LeafBinary(("shared-x-again" + tag).c_str());
        NxSet *y = new NxSet(NxAtom(("shared-y-again" + tag).c_str()));
        y->Add(NxAtom("k-again"), LeafBinary("v-again"));
        NxSet *inner = new NxSet(NxAtom(("inner-again" + tag).c_str()));
        NxSet *deep = new NxSet(NxAtom(("deep-again" + tag).c_str()));
        root->Add(NxAtom("a-again"), x);
        root->Add(NxAtom("b-again"), y);
        inner->Add(NxAtom("p-again"), x);
        inner->Add(NxAtom("q-again"), y);
        inner->Add(NxAtom("r-again"), LeafBinary("tail-again"));
        deep->Add(NxAtom("p-again"), x);
        deep->Add(NxAtom("q-again"), y);
        inner->Add(NxAtom("s-again"), deep);
        root->Add(NxAtom("c-again"), inner);
        root->Add(NxAtom("d-again"), x);
        root->Add(NxAtom("e-again"), y);
    }
    return root;
}

// Wherever the stream stops, a failed decode must let go of every set it
// built exactly once: one let go too early would be gone while a later set
// still holds it. The large message spans many of the decoder's batches of
// tokens.
TEST(BinaryForm, AFailedDecodeLetsGoOfSetsNamedAgainExactlyOnce)
{
    for (int copies : {1, 300}) {
        SCOPED_TRACE(copies);
        NxSet *root = NamedAgainTree(copies);
        Bytes payload = Encode(root);
        ASSERT_FALSE(payload.empty());

        NxSet *back = Decode(payload);
        ASSERT_NE(back, nullptr);
        std::string why;
        EXPECT_TRUE(Equivalent(root, back, &why)) << why;
        // Named again, the sets arrive shared.
        NxSet *backX = back->Find(NxAtom("a-again"));
        ASSERT_NE(backX, nullptr);
        EXPECT_EQ(back->Find(NxAtom("d-again")), backX);
        NxSet *backInner = back->Find(NxAtom("c-again"));
        ASSERT_NE(backInner, nullptr);
        EXPECT_EQ(backInner->Find(NxAtom("p-again")), backX);
        EXPECT_EQ(back->Find(NxAtom("e-again")), back->Find(NxAtom("b-again")));
        EXPECT_EQ(backX->RefCount(), 2 * 4);
        nxset_release(back);
        nxset_release(root);

        HuffmanDecoding code;
        const unsigned char *cursor = payload.data();
        ASSERT_EQ(code.Load(&cursor, payload.data() + payload.size() - 4), 0);
        size_t t = static_cast<size_t>(cursor - payload.data());
        const NxAtom xName(copies > 1 ? "shared-x-again-0" : "shared-x-again"),
            yName(copies > 1 ? "shared-y-again-0" : "shared-y-again"), value("v-again"), key("p-again");
        const int xBase = xName.RefCount(), yBase = yName.RefCount(), valueBase = value.RefCount(),
                  keyBase = key.RefCount();
        const int atoms = nxatom_count();
        size_t d = payload[t] | payload[t + 1] << 8 | payload[t + 2] << 16 | static_cast<size_t>(payload[t + 3]) << 24;
        // Every length for the small message; for the large one, every
        // seventh and all near the end.
        const size_t step = copies > 1 ? 7 : 1;
        for (size_t cut = 0; cut < d; cut += cut + 64 >= d ? 1 : step) {
            Bytes shorter = payload;
            for (int i = 0; i < 4; ++i)
                shorter[t + static_cast<size_t>(i)] = static_cast<unsigned char>(cut >> (8 * i));
            NxSet *s = DecodeNxSet(shorter.data(), shorter.size(), nullptr);
            EXPECT_EQ(s, nullptr) << cut;
            nxset_release(s);
            ASSERT_EQ(xName.RefCount(), xBase) << cut;
            ASSERT_EQ(yName.RefCount(), yBase) << cut;
            ASSERT_EQ(value.RefCount(), valueBase) << cut;
            ASSERT_EQ(key.RefCount(), keyBase) << cut;
            ASSERT_EQ(nxatom_count(), atoms) << cut;
        }
    }
}

} // namespace

namespace {

// A tree with many tokens of equal count, whose atoms exist only while it does.
NxSet *TiedTree(const std::string &tag)
{
    NxSet *root = new NxSet(NxAtom(("ties-" + tag).c_str()));
    for (int i = 0; i < 300; ++i) {
        NxSet *item = new NxSet(NxAtom(("item-" + tag + "-" + std::to_string(i)).c_str()));
        item->Add(NxAtom(("key-" + tag + "-" + std::to_string(i % 7)).c_str()),
                  LeafBinary(("value-" + tag + "-" + std::to_string(i)).c_str()));
        root->Add(NxAtom(""), item);
    }
    return root;
}

TEST(BinaryForm, TheSameTreeEncodesToTheSameBytesWhereverItsAtomsLie)
{
    NxSet *first = TiedTree("x");
    Bytes once = Encode(first);
    nxset_release(first);
    // The atoms are gone; others take their place in memory before the same
    // texts are interned again at other addresses.
    std::vector<NxAtom> filler;
    for (int i = 0; i < 2000; ++i)
        filler.emplace_back(("filler-" + std::to_string(i)).c_str());
    NxSet *second = TiedTree("x");
    Bytes again = Encode(second);
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(once, again);
    NxSet *back = Decode(again);
    ASSERT_NE(back, nullptr);
    std::string why;
    EXPECT_TRUE(Equivalent(second, back, &why)) << why;
    nxset_release(back);
    nxset_release(second);
}


// Many distinct tokens (a grown token table) and a few hundred thousand
// tokens (several blocks), with the texts every tree here shares.
NxSet *WideTree(const char *tag, int objects)
{
    NxSet *top = new NxSet(NxAtom(tag));
    for (int i = 0; i < objects; ++i) {
        NxSet *obj = new NxSet(NxAtom((std::string(tag) + "-obj-" + std::to_string(i)).c_str()));
        obj->Add("type", LeafBinary(i % 3 ? "host" : "network"));
        obj->Add("ipaddr", LeafBinary(("10." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ".1").c_str()));
        obj->Add("color", LeafBinary("black"));
        top->Add(NxAtom(""), obj);
    }
    return top;
}

NxSet *SmallTree()
{
    NxSet *s = new NxSet(NxAtom("host"));
    s->Add("type", LeafBinary("network"));
    s->Add("color", LeafBinary("red"));
    return s;
}

Bytes EncodeOnNewThread(NxSet *set)
{
    Bytes out;
    std::thread t([&] { out = Encode(set); });
    t.join();
    return out;
}

// A thread keeps what its encoder allocated for the next message: a message
// after a larger one, on the same thread, is the same bytes as on a thread
// that never encoded anything, while the larger one's atoms are still alive.
TEST(BinaryForm, AMessageAfterALargerOneOnTheSameThreadIsUnchanged)
{
    NxSet *wide = WideTree("w", 30000);
    NxSet *small = SmallTree();
    const Bytes wideFresh = EncodeOnNewThread(wide);
    const Bytes smallFresh = EncodeOnNewThread(small);
    ASSERT_FALSE(wideFresh.empty());
    ASSERT_FALSE(smallFresh.empty());
    std::thread t([&] {
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(Encode(wide), wideFresh) << round;
            EXPECT_EQ(Encode(small), smallFresh) << round;
        }
        NxSet *back = Decode(Encode(small));
        ASSERT_NE(back, nullptr);
        std::string why;
        EXPECT_TRUE(Equivalent(small, back, &why)) << why;
        nxset_release(back);
    });
    t.join();
    nxset_release(small);
    nxset_release(wide);
}

TEST(BinaryForm, ThreadsEncodingAtOnceGetTheirOwnBytes)
{
    NxSet *sets[2] = {WideTree("a", 20000), WideTree("b", 12000)};
    NxSet *small = SmallTree();
    const Bytes fresh[2] = {EncodeOnNewThread(sets[0]), EncodeOnNewThread(sets[1])};
    const Bytes smallFresh = EncodeOnNewThread(small);
    int mismatches[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 2; ++k)
        threads.emplace_back([&, k] {
            for (int round = 0; round < 4; ++round) {
                mismatches[k] += Encode(sets[k]) != fresh[k];
                mismatches[k] += Encode(small) != smallFresh;
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
    nxset_release(small);
    nxset_release(sets[0]);
    nxset_release(sets[1]);
}

} // namespace

// Definitions that change only by having their lists replaced (a viewer's
// objects): read message after message, each message finds the definitions
// as they are then, the same as DecodeNxSet finds them, a replaced list's
// new elements among them and its old ones no longer.
TEST(BinaryForm, StableDefinitionsAreReadAsTheyAreAtEachMessage)
{
    std::vector<NxSet *> members;
    NxSet *defs = MakeDefinitions(&members);
    auto readRef = [&](NxSet *named) {
        NxSet *s = new NxSet(NxAtom("msg"));
        s->Add("ref", named);
        Bytes payload = Encode(s, defs);
        nxset_release(nxset_addref(s));  // the message was only to send
        NxSet *back = DecodeNxSetStable(payload.data(), payload.size(), defs);
        NxSet *plain = Decode(payload, defs);
        NxSet *ref = back ? back->Find("ref") : nullptr;
        EXPECT_EQ(ref, plain ? plain->Find("ref") : nullptr);
        nxset_release(plain);
        return std::pair<NxSet *, NxSet *>(back, ref);
    };
    for (int round = 0; round < 3; ++round)
        for (NxSet *m : members) {
            auto [back, ref] = readRef(m);
            EXPECT_EQ(ref, m) << m->Name().Text();
            nxset_release(back);
        }
    // The table replaced: a new "dmz" and a new "web", the old ones gone.
    NxSet *table = new NxSet(NxAtom("network_objects"));
    NxSet *dmz = new NxSet(NxAtom("dmz")), *web = new NxSet(NxAtom("web"));
    dmz->Add("type", LeafBinary("host"));
    web->Add("type", LeafBinary("host"));
    table->Add(NxAtom(""), dmz);
    table->Add(NxAtom(""), web);
    defs->Set(NxAtom("network_objects"), table);
    for (NxSet *m : {dmz, web}) {
        auto [back, ref] = readRef(m);
        EXPECT_EQ(ref, m) << m->Name().Text();
        nxset_release(back);
    }
    nxset_release(defs);
}
