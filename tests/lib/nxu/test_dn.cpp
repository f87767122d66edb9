/*
 * Checks splitting, validation, normalization and comparison of distinguished names.
 * dn_explode_prefix takes the pairs off the front of a name and returns the rest, so a whole name
 * is read by calling it again on its own result. It works on a mutable buffer, so explode hands it
 * a copy and copies the pairs out before that buffer goes. The tables further down pin the limits
 * and the exact text of normalized names.
 */
#include "nxu/dn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Exploded {
    bool ok = false;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string rest;
};

// The count carries the room in and the number of pairs out. The arrays hold 16 pointers, so room
// must not be larger than that.
Exploded explode(const std::string &dn, int room = 8)
{
    std::vector<char> buf(dn.begin(), dn.end());
    buf.push_back('\0');
    char *types[16], *values[16];
    int count = room;
    char *rest = dn_explode_prefix(buf.data(), types, values, &count);
    Exploded e;
    // Null means failure; an empty rest is success with nothing left to read.
    e.ok = rest != nullptr;
    for (int i = 0; e.ok && i < count; ++i)
        e.pairs.emplace_back(types[i], values[i]);
    if (e.ok)
        e.rest = rest;
    return e;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(Dn, ExplodeFirstRelativeName)
{
    Exploded e = explode("CN=a,OU=b+O=c");
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.pairs, (Pairs{{"CN", "a"}}));
    EXPECT_EQ(e.rest, "OU=b+O=c");

    e = explode(e.rest);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.pairs, (Pairs{{"OU", "b"}, {"O", "c"}}));
    EXPECT_EQ(e.rest, "");

    // Blanks and line breaks around types and values go, as do the quotes and the backslashes of
    // escapes. The semicolon does not end the prefix here: O comes back with CN, and the rest
    // starts after the comma.
    e = explode("  CN \n= \"Smith, J\\\"r\" ;  O = Acme \\, Inc  , C=US");
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.pairs, (Pairs{{"CN", "Smith, J\"r"}, {"O", "Acme , Inc"}}));
    EXPECT_EQ(e.rest, " C=US");

    e = explode("CN=a\\ ,O=b");   // an escaped blank is kept
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.pairs, (Pairs{{"CN", "a "}}));

    e = explode("CN=\"q\"+O=p");
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.pairs, (Pairs{{"CN", "q"}, {"O", "p"}}));

    e = explode("");
    ASSERT_TRUE(e.ok);
    EXPECT_TRUE(e.pairs.empty());
}

TEST(Dn, ExplodeErrors)
{
    EXPECT_FALSE(explode("C N=a").ok);            // blank inside a type
    EXPECT_FALSE(explode("CN=").ok);              // ended before the value
    EXPECT_FALSE(explode("CN").ok);
    EXPECT_FALSE(explode("CN=\"abc").ok);         // quote never closed
    EXPECT_FALSE(explode("CN=abc\\").ok);         // escape of nothing
    EXPECT_FALSE(explode("A=1+B=2+C=3", 2).ok);   // more than the room
    EXPECT_TRUE(explode("A=1+B=2", 2).ok);

    int count = 4;
    char *t[4], *v[4];
    EXPECT_EQ(dn_explode_prefix(nullptr, t, v, &count), nullptr);
    // The count is cleared on failure too, so a caller that loops over it reads no pairs.
    EXPECT_EQ(count, 0);
}

TEST(Dn, Validity)
{
    // Eight pairs joined by plus signs are accepted and nine are not.
    const struct {
        const char *dn;
        int valid;
    } cases[] = {
        {"CN=a,OU=b+O=c", 1},
        {"", 1},
        {"CN=a;O=b;C=c", 1},
        {"CN=\"a,b\",O=c", 1},
        {"A=1+B=2+C=3+D=4+E=5+F=6+G=7+H=8", 1},
        {"A=1+B=2+C=3+D=4+E=5+F=6+G=7+H=8+I=9", 0},
        {"CN=a,O", 0},
        {"CN=a,O =", 0},
        {"Type With Space=x", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dn);
        EXPECT_EQ(dn_is_valid(c.dn), c.valid);
    }
    // 3 + 2044 = 2047 characters is the longest accepted name; one more is refused.
    std::string big = "CN=" + std::string(2044, 'x');
    ASSERT_EQ(big.size(), 2047u);
    EXPECT_EQ(dn_is_valid(big.c_str()), 1);
    big += 'x';
    EXPECT_EQ(dn_is_valid(big.c_str()), 0);
    EXPECT_EQ(dn_is_valid(nullptr), 0);
}

TEST(Dn, Normalize)
{
    // Blanks inside a type are dropped, so "C N" becomes CN although explode refuses it, while the
    // blank in "x y" stays. An escape that is not needed loses its backslash (\g gives g), text
    // after a closing quote is dropped, and a semicolon becomes a comma.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"CN = a , O=b;C=c", "CN=a,O=b,C=c"},
        {"  C N = x y  + O=z", "CN=x y+O=z"},
        {"CN=a\\,b\\+c\\;d\\\\e\\\"f\\g", "CN=a\\,b\\+c\\;d\\\\e\\\"fg"},
        {"CN=\"a\\\\b\\\"c\\d\" junk ; O=x", "CN=\"a\\\\b\\\"cd\",O=x"},
        {"CN=\"q\"+O=p", "CN=\"q\"+O=p"},
        {"CN=trailing   ", "CN=trailing"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        std::string buf = c.in;
        EXPECT_STREQ(dn_normalize(buf.data()), c.out);
    }
    std::string canon = "cn = Joe , o=acme";
    EXPECT_STREQ(dn_canonical(canon.data()), "CN=JOE,O=ACME");
}

TEST(Dn, ParentWithinAndHelpers)
{
    const char *dn = "CN=a,O=b,C=c";
    EXPECT_STREQ(dn_parent(dn), "O=b,C=c");
    // A name with one part has an empty parent; null is kept for names that cannot be split.
    EXPECT_STREQ(dn_parent("C=c"), "");
    EXPECT_EQ(dn_parent(""), nullptr);          // no assertion
    EXPECT_EQ(dn_parent("CN"), nullptr);        // does not parse
    EXPECT_EQ(dn_parent(std::string(3000, 'x').c_str()), nullptr);

    // Case, blanks and the kind of separator differ, yet the name counts as within the base.
    std::string base = "o = Acme ; c=US", name = "CN=joe, O=acme, C=us";
    EXPECT_EQ(dn_is_within(base.data(), name.data()), 1);
    std::string other = "O=Other", name2 = "CN=joe,O=Acme";
    EXPECT_EQ(dn_is_within(other.data(), name2.data()), 0);
    // An empty base contains no name, although every text ends with an empty one.
    std::string empty;
    EXPECT_EQ(dn_is_within(empty.data(), name2.data()), 0);

    EXPECT_EQ(dn_ends_with("CN=x,O=ACME", "o=acme"), 1);
    EXPECT_EQ(dn_ends_with("O=x", "CN=y,O=x"), 0);
    EXPECT_EQ(dn_has_equals("a=b"), 1);
    EXPECT_EQ(dn_has_equals2("ab"), 0);
    EXPECT_STREQ(dn_skip_commas("a,b,c", 2), "c");
    EXPECT_STREQ(dn_skip_commas("a,b,c", 0), "a,b,c");
    // Three commas are asked for and the text has one, so there is no place to return.
    EXPECT_EQ(dn_skip_commas("a,b", 3), nullptr);
}

} // namespace
