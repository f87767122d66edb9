/*
 * Checks how nxtoken_check_flags judges a name and which message it returns, with the flags
 * argument switching groups of tests on and off. Table-driven cases go through check, which turns
 * the result into a string, while the last test calls the shorter entry points directly. Forbidden
 * characters and the sr[0-9] prefix are rejected even with flags 0, the blank needs flag 4, and
 * reserved words depend on flags 1, 2 and 8.
 */
#include "nxu/nxtoken.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A null result means the name is acceptable. It becomes "OK" here so that EXPECT_EQ compares text
// and not pointers, and so that one table can hold good and bad names.
std::string check(const char *name, int flags = 255)
{
    const char *m = nxtoken_check_flags(name, flags);
    return m == nullptr ? std::string("OK") : std::string(m);
}

TEST(Nxtoken, EveryForbiddenCharacter)
{
    const struct {
        char ch;
        const char *message;
    } rows[] = {
        {' ', "Token contains space"},   {'+', "Token contains '+'"},
        {'*', "Token contains '*'"},     {'?', "Token contains '?'"},
        {'(', "Token contains '('"},     {')', "Token contains ')'"},
        {'{', "Token contains '{'"},     {'}', "Token contains '}'"},
        {'[', "Token contains '['"},     {']', "Token contains ']'"},
        {'!', "Token contains '!'"},     {'#', "Token contains '#'"},
        {'<', "Token contains '<'"},     {'>', "Token contains '>'"},
        {'=', "Token contains '='"},     {'@', "Token contains '@'"},
        {'$', "Token contains '$'"},     {'%', "Token contains '%'"},
        {'^', "Token contains '^'"},     {'|', "Token contains '|'"},
        {'&', "Token contains '&'"},     {',', "Token contains comma"},
        {':', "Token contains colon"},   {';', "Token contains semicolon"},
        {'\'', "Token contains quote"},  {'`', "Token contains back quote"},
        {'"', "Token contains double quote"}, {'/', "Token contains slash"},
        {'\\', "Token contains back slash"},  {'\t', "Token contains tab"},
    };
    for (const auto &row : rows) {
        // The character sits in the middle, so a test of just the first or last position would not
        // find it.
        std::string name = std::string("ab") + row.ch + "cd";
        SCOPED_TRACE(name);
        EXPECT_EQ(check(name.c_str()), row.message);
        // Every row but the space applies without any flag.
        if (row.ch != ' ') {
            EXPECT_EQ(check(name.c_str(), 0), row.message);
        }
    }
}

TEST(Nxtoken, TableOrderDecidesAndSpaceNeedsItsFlag)
{
    // "\t" is the last row and "+" an early one: "+" wins wherever it stands.
    EXPECT_EQ(check("a\tb+c"), "Token contains '+'");
    // The slash comes first in the name, yet colon is reported: the order of the rows decides, not
    // the position in the text.
    EXPECT_EQ(check("a/b:c"), "Token contains colon");
    EXPECT_EQ(check("a b+c"), "Token contains space");
    EXPECT_EQ(check("a b+c", 0), "Token contains '+'");
    // Flags 3 is 1 + 2 and leaves bit 4 clear, so the blank passes. Flags 4 alone is enough to
    // reject it.
    EXPECT_EQ(check("my name", 3), "OK");
    EXPECT_EQ(check("my name", 4), "Token contains space");
}

TEST(Nxtoken, NamesAndReservedWords)
{
    // Matching ignores case. Words under flag 2 also match a single part between dashes, so
    // "my-host" fails while "myhost" passes; words under flag 1 need the whole name. Names with a
    // blank, such as "Dark Orchid", are tested without flag 4, since otherwise the space message
    // would hide the word check.
    const struct {
        const char *name;
        int flags;
        const char *expect;
    } cases[] = {
        {"x+y", 255, "Token contains '+'"},
        {"SR5", 255, "You cannot start a token with sr[0-9]"},
        {"sr0abc", 0, "You cannot start a token with sr[0-9]"},
        {"sr", 0, "OK"},
        {"srx1", 255, "OK"},
        {"ACCEPT", 255, "Token is a reserved word"},
        {"my-host", 255, "Token includes a reserved word"},
        {"host-a-b", 2, "Token includes a reserved word"},
        {"myhost", 255, "OK"},
        {"web-server", 255, "OK"},
        // Table words: whole name only, and only with flag 1.
        {"spoofAlert", 1, "Token is a reserved word"},
        {"spoofalert", 2, "OK"},
        {"UserDefined", 255, "Token is a reserved word"},
        {"x-userdefined", 255, "OK"},
        // Colours only with flag 8.
        {"Sienna", 8, "Token is a reserved word"},
        {"sienna", 7, "OK"},
        {"Dark Orchid", 8, "Token is a reserved word"},
        // The language list covers some colours and names with blanks.
        {"forest green", 2, "Token is a reserved word"},
        {"Forest Green-x", 2, "Token includes a reserved word"},
        // Each "-" part is compared whole.
        {"a--b", 255, "OK"},
        {"-tod", 255, "Token includes a reserved word"},
        {"todo-", 255, "OK"},
        {"December", 2, "Token is a reserved word"},
        {"xlatesrc", 1, "OK"},
        {"", 255, "OK"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.name, c.flags), c.expect);
    }
}

TEST(Nxtoken, EntryPointsAndLongNames)
{
    EXPECT_EQ(nxtoken_check(nullptr), nullptr);
    EXPECT_STREQ(nxtoken_check("a b"), "Token contains space");
    EXPECT_EQ(nxtoken_check_basic("a b"), nullptr);              // flags 3: no space check
    EXPECT_STREQ(nxtoken_check_basic("x-log"), "Token includes a reserved word");
    // The part after the dash is reserved under flag 2, as the line above shows, so flag 1 alone
    // lets the same name through.
    EXPECT_EQ(nxtoken_check_reserved("x-log"), nullptr);         // flag 1 only
    EXPECT_STREQ(nxtoken_check_reserved("ROUTERS"), "Token is a reserved word");

    // Far beyond any name a dialog allows; must be read without overrun.
    std::string longname(5000, 'a');
    EXPECT_EQ(nxtoken_check(longname.c_str()), nullptr);
    // The reserved part starts after 5000 other characters, so a check that cut the name short
    // would miss it.
    longname += "-sync";
    EXPECT_STREQ(nxtoken_check(longname.c_str()), "Token includes a reserved word");
}

} // namespace
