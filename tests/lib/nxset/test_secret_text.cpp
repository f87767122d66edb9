// Secret texts in sets: a key or shared secret held as a value is shared with
// no other text, lives in locked memory left out of core files, is wiped when
// the last set holding it lets it go, and is written and encoded exactly as
// its plain text would be.
#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/memscan.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes EncodeSecret(NxSet *set, NxSet *defs = nullptr)
{
    size_t n = 0;
    unsigned char *p = EncodeNxSet(set, &n, 0, defs);
    Bytes out(p, p + (p ? n : 0));
    free(p);
    return out;
}

std::string TextSecret(NxSet *set)
{
    const char *t = nxset_to_string(nullptr, 0, set);
    return t ? t : "<failed>";
}

std::string TextByName(NxSet *set)
{
    const char *t = nxset_to_string_by_name(nullptr, 0, set);
    return t ? t : "<failed>";
}

// The flags of the mapping that holds `p`, as /proc/self/smaps lists them.
std::string MappingFlags(const void *p)
{
    auto at = reinterpret_cast<uintptr_t>(p);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long lo = 0, hi = 0;
        if (sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2 && line.find(' ') > line.find('-'))
            inside = at >= lo && at < hi;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return "";
}

// A set shaped like what the editor sends: a request body whose key holds a
// value, built once with the value as a secret text and once as a plain one.
// `secret` makes the value's atom; the comment and the second peer's key may
// carry the same text, as a person may type it twice.
NxSet *Body(const std::function<NxAtom(const char *)> &value, const char *text, bool sameInComment,
            bool secondKey, bool sharedValue)
{
    NxSet *body = new NxSet(NxAtom("body"));
    NxSet *host1 = new NxSet(NxAtom("corp-gw"));
    host1->Add(NxAtom("type"), new NxSet(NxAtom("gateway")));
    if (sameInComment)
        host1->Add(NxAtom("comments"), new NxSet(NxAtom(text)));
    body->Add(NxAtom("host1"), host1);
    NxSet *key = new NxSet(NxAtom(""));
    NxSet *leaf = new NxSet(value(text));
    key->Add(NxAtom("value"), leaf);
    body->Add(NxAtom("key"), key);
    if (secondKey) {
        NxSet *other = new NxSet(NxAtom(""));
        other->Add(NxAtom("value"), new NxSet(value(text)));
        body->Add(NxAtom("again"), other);
    }
    if (sharedValue)
        body->Add(NxAtom("copy"), leaf);  // the same set held twice: sent by name the second time
    body->Add(NxAtom("host2"), new NxSet(NxAtom("branch-gw")));
    return nxset_addref(body);
}

TEST(SecretText, IsHeldApartFromTheInternedTexts)
{
    int interned = nxatom_count(), secrets = nxatom_secret_count();
    {
        NxAtom secret = NxAtom::Secret("swordfish-77");
        EXPECT_TRUE(secret.IsSecret());
        EXPECT_STREQ(secret.Text(), "swordfish-77");
        EXPECT_EQ(nxatom_count(), interned) << "nothing entered in the table";
        EXPECT_EQ(nxatom_secret_count(), secrets + 1);
        NxAtom plain("swordfish-77");
        EXPECT_FALSE(plain.IsSecret());
        EXPECT_FALSE(secret == plain) << "a secret is shared with no other text";
        EXPECT_FALSE(NxAtom::Secret("swordfish-77") == secret);
        NxAtom copy = secret;
        EXPECT_TRUE(copy == secret);
        EXPECT_EQ(secret.RefCount(), 2);
        EXPECT_TRUE(NxAtom::Secret("").IsEmpty());
        EXPECT_TRUE(NxAtom::Secret(nullptr).IsNull());
        // Pages locked against swapping and left out of core files.
        std::string flags = MappingFlags(secret.Text());
        EXPECT_NE(flags.find(" dd"), std::string::npos) << flags;
    }
    EXPECT_EQ(nxatom_secret_count(), secrets);
    EXPECT_EQ(nxatom_count(), interned);
}

TEST(SecretText, IsWipedWhenTheLastSetLetsItGo)
{
    char typed[33];
    MaskedSecret watch(32, typed);
    NxSet *key = nxset_addref(new NxSet(NxAtom("")));
    key->Add(NxAtom("value"), new NxSet(NxAtom::Secret(typed)));
    memset(typed, 0, sizeof typed);
    const char *where = key->Find(NxAtom("value"))->Name().Text();
    NxSet *copy = nxset_addref(nxset_copy(key, -1));
    EXPECT_EQ(copy->Find(NxAtom("value"))->Name().Text(), where) << "copies share the one record";
    EXPECT_EQ(watch.CountInMemory(), 1);
    nxset_release(key);
    EXPECT_EQ(watch.CountInMemory(), 1) << "the copy still holds it";
    nxset_release(copy);
    EXPECT_EQ(watch.CountInMemory(), 0);
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(where[i], 0) << i;
    // The record's room serves the next secret of its size.
    NxAtom next = NxAtom::Secret(std::string(32, 'n').c_str());
    EXPECT_EQ(next.Text(), where);
}

// Each form of a set with a secret value is byte for byte the form of the
// same set with the plain text: alone, next to an ordinary text that is the
// same, twice as a secret, and held twice (sent by name).
TEST(SecretText, WritesAndEncodesAsItsPlainText)
{
    struct Case {
        const char *name;
        bool sameInComment, secondKey, sharedValue;
    } cases[] = {
        {"alone", false, false, false},
        {"an ordinary text the same", true, false, false},
        {"two secrets the same", false, true, false},
        {"all three", true, true, false},
        {"held twice", false, false, true},
        {"held twice beside the same texts", true, true, true},
    };
    auto secret = [](const char *t) { return NxAtom::Secret(t); };
    auto plain = [](const char *t) { return NxAtom(t); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A text no atom holds yet, so that the secret's forms cannot lean on
        // an interned record of it.
        std::string text = std::string("k3y-") + c.name + "-" + std::to_string(reinterpret_cast<uintptr_t>(&c));
        int before = nxatom_count();
        NxSet *withSecret = Body(secret, text.c_str(), c.sameInComment, c.secondKey, c.sharedValue);
        Bytes secretBinary = EncodeSecret(withSecret);
        std::string secretText = TextSecret(withSecret), secretByName = TextByName(withSecret);
        nxset_release(withSecret);
        EXPECT_LE(nxatom_count(), before + 8);
        NxSet *withPlain = Body(plain, text.c_str(), c.sameInComment, c.secondKey, c.sharedValue);
        Bytes plainBinary = EncodeSecret(withPlain);
        ASSERT_FALSE(plainBinary.empty());
        EXPECT_EQ(secretBinary, plainBinary);
        EXPECT_EQ(secretText, TextSecret(withPlain));
        EXPECT_EQ(secretByName, TextByName(withPlain));
        nxset_release(withPlain);
        // And encoded again while the plain text is interned elsewhere.
        NxAtom held(text.c_str());
        NxSet *again = Body(secret, text.c_str(), c.sameInComment, c.secondKey, c.sharedValue);
        EXPECT_EQ(EncodeSecret(again), plainBinary);
        // What is read back holds the value.
        NxSet *read = DecodeNxSet(plainBinary.data(), plainBinary.size(), nullptr);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(TextSecret(nxset_addref(read)), TextSecret(again));
        nxset_release(read);
        nxset_release(again);
    }
}

}  // namespace
