#include "nxu/regexp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FreeProg {
    void operator()(nx_regexp *p) const { std::free(p); }
};
using Prog = std::unique_ptr<nx_regexp, FreeProg>;

Prog compile(const std::string &pattern) { return Prog(nx_regcomp(pattern.c_str())); }

// The node code from the magic byte up to and including the END node, walked
// by the documented node layout.
std::vector<unsigned char> code_of(const nx_regexp *r)
{
    const unsigned char *p = r->program;
    std::vector<unsigned char> out(p, p + 1);
    p += 1;
    for (;;) {
        int op = p[0];
        size_t len = 3;
        if (op == NX_RE_EXACTLY || op == NX_RE_ANYOF || op == NX_RE_ANYBUT)
            len += std::strlen(reinterpret_cast<const char *>(p + 3)) + 1;
        out.insert(out.end(), p, p + len);
        if (op == NX_RE_END && p[1] == 0 && p[2] == 0)
            break;
        p += len;
    }
    return out;
}

struct CompileCase {
    const char *pattern;
    const char *error;   // null: must compile
};

TEST(Regex, CompilerAcceptsAndRejects)
{
    const CompileCase cases[] = {
        {"a*", nullptr},
        {"(a*)*", "*+ operand could be empty"},
        {"(a*)+", "*+ operand could be empty"},
        {"(a*)?", nullptr},
        {"^*", "*+ operand could be empty"},
        {"\\<+", "*+ operand could be empty"},
        {"()", nullptr},
        {"()*", "*+ operand could be empty"},
        {"(|a)+", "*+ operand could be empty"},
        {"(b|a)+", nullptr},
        {"a**", "nested *?+"},
        {"a*?", "nested *?+"},
        {"(ab)+*", "nested *?+"},
        {"*a", "?+* follows nothing"},
        {"a|?", "?+* follows nothing"},
        {"(+)", "?+* follows nothing"},
        {"", nullptr},
        {"a||b", nullptr},
        {"|", nullptr},
        {"[]a]", nullptr},
        {"[^]a]", nullptr},
        {"[a-]", nullptr},
        {"[-a]", nullptr},
        {"[a-a]", nullptr},
        {"[z-a]", "invalid [] range"},
        {"[abc", "unmatched []"},
        {"[]", "unmatched []"},
        {"[\\]]", nullptr},   // no escapes inside brackets: "[\]" then a literal "]"
        {"(abc", "unmatched ()"},
        {"((a)", "unmatched ()"},
        {"abc)", "unmatched ()"},
        {")", "unmatched ()"},
        {"abc\\", "trailing \\"},
        {"\\", "trailing \\"},
        {"a\\\\", nullptr},
        {"(1)(2)(3)(4)(5)(6)(7)(8)(9)", nullptr},
        {"(1)(2)(3)(4)(5)(6)(7)(8)(9)(10)", "too many ()"},
        {"(((((((((a)))))))))", nullptr},
        {"((((((((((a))))))))))", "too many ()"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        Prog r = compile(c.pattern);
        if (c.error == nullptr) {
            EXPECT_NE(r, nullptr) << nx_regerror_last();
        } else {
            EXPECT_EQ(r, nullptr);
            EXPECT_STREQ(nx_regerror_last(), c.error);
        }
    }
}

TEST(Regex, NullArgumentsAndDamagedProgram)
{
    EXPECT_EQ(nx_regcomp(nullptr), nullptr);
    EXPECT_STREQ(nx_regerror_last(), "NULL argument");

    Prog r = compile("abc");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(nx_regexec(nullptr, "abc"), 0);
    EXPECT_STREQ(nx_regerror_last(), "NULL parameter");
    EXPECT_EQ(nx_regexec(r.get(), nullptr), 0);
    EXPECT_STREQ(nx_regerror_last(), "NULL parameter");

    r->program[0] = 0;
    EXPECT_EQ(nx_regexec(r.get(), "abc"), 0);
    EXPECT_STREQ(nx_regerror_last(), "corrupted program");
}

TEST(Regex, CodeSizeLimit)
{
    // A literal of n characters needs magic + BRANCH + EXACTLY + n + NUL + END = n + 11 bytes.
    Prog fits = compile(std::string(32766 - 11, 'a'));
    EXPECT_NE(fits, nullptr) << nx_regerror_last();
    Prog too_big = compile(std::string(32767 - 11, 'a'));
    EXPECT_EQ(too_big, nullptr);
    EXPECT_STREQ(nx_regerror_last(), "regexp too big");

    // Range members count one byte each: 250 ranges of 127 bytes fit, 251 do not.
    std::string range = "[\x01-\x7f]";
    std::string ranges;
    for (int i = 0; i < 250; ++i)
        ranges += range;
    EXPECT_NE(compile(ranges), nullptr) << nx_regerror_last();
    EXPECT_EQ(compile(ranges + range), nullptr);
    EXPECT_STREQ(nx_regerror_last(), "regexp too big");
}

TEST(Regex, BarAndNewlineCompileAlike)
{
    Prog bar = compile("ab|c(d|e)f*");
    Prog nl = compile("ab\nc(d\ne)f*");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(nl, nullptr);
    EXPECT_EQ(code_of(bar.get()), code_of(nl.get()));
}

TEST(Regex, LiteralRunLeavesLastCharacterToOperator)
{
    // "abc*": EXACTLY "ab", then STAR over EXACTLY "c".
    Prog r = compile("abc*");
    ASSERT_NE(r, nullptr);
    std::vector<unsigned char> code = code_of(r.get());
    const unsigned char expect_head[] = {NX_RE_MAGIC, NX_RE_BRANCH};
    ASSERT_GE(code.size(), 8u);
    EXPECT_EQ(code[0], expect_head[0]);
    EXPECT_EQ(code[1], expect_head[1]);
    EXPECT_EQ(code[4], NX_RE_EXACTLY);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&code[7])), "ab");
    EXPECT_EQ(code[10], NX_RE_STAR);
    EXPECT_EQ(r->regstart, 'a');
}

struct MatchCase {
    const char *pattern;
    const char *text;
    const char *match;   // the whole match, or null for no match
};

TEST(Regex, Matching)
{
    const MatchCase cases[] = {
        {"abc*", "ab", "ab"},
        {"abc*", "abccc", "abccc"},
        {"abc*", "xabcabc", "abc"},
        {"abc+", "ab", nullptr},
        {"ab?c", "ac", "ac"},
        {"colou?r", "my colour", "colour"},
        {"\\<ab", "x ab", "ab"},
        {"\\<ab", "xab", nullptr},
        {"\\<ab", "ab", "ab"},
        {"ab\\>", "ab cd", "ab"},
        {"ab\\>", "abc", nullptr},
        {"ab\\>", "xab", "ab"},
        {"[]x]+", "a]x]b", "]x]"},
        {"[a-]+", "b-a-c", "-a-"},
        {"[^a-c]", "abcd", "d"},
        {"[^a-c]", "abc", nullptr},
        {"^ab", "cab", nullptr},
        {"^ab", "abab", "ab"},
        {"ab$", "abcab", "ab"},
        {"^$", "", ""},
        {"a.c", "a\nc", "a\nc"},
        {"(ab)+", "xababa", "abab"},
        {"(a|b)*c", "xabbac", "abbac"},
        {"a*ab", "aaab", "aaab"},
        {"x*", "abc", ""},
        {"a\\.b", "axb a.b", "a.b"},
        {"a\\*", "aa*", "a*"},
        {"ab|cd", "xxcd", "cd"},
        {"ab\ncd", "xxcd", "cd"},
        {"a||b", "zzz", ""},
        {"a*bcd", "xaabcd", "aabcd"},
        {"a*bcd", "aabce", nullptr},
        {"(a*)?b", "aab", "aab"},
        {"[\xe0-\xe9]+", "x\xe4\xe9y", "\xe4\xe9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
        Prog r = compile(c.pattern);
        ASSERT_NE(r, nullptr) << nx_regerror_last();
        int got = nx_regexec(r.get(), c.text);
        if (c.match == nullptr) {
            EXPECT_EQ(got, 0);
        } else {
            ASSERT_EQ(got, 1);
            EXPECT_EQ(std::string(r->startp[0], r->endp[0]), c.match);
        }
    }
}

TEST(Regex, GroupPointers)
{
    Prog r = compile("(a(b)c)|(x)");
    ASSERT_NE(r, nullptr);
    const char *text = "zabcz";
    ASSERT_EQ(nx_regexec(r.get(), text), 1);
    EXPECT_EQ(r->startp[1], text + 1);
    EXPECT_EQ(r->endp[1], text + 4);
    EXPECT_EQ(r->startp[2], text + 2);
    EXPECT_EQ(r->endp[2], text + 3);
    EXPECT_EQ(r->startp[3], nullptr);   // the group that took no part
    EXPECT_EQ(r->endp[3], nullptr);

    // A loop records its group once: the outermost try, the last iteration.
    Prog loop = compile("(ab)+");
    ASSERT_NE(loop, nullptr);
    const char *t2 = "ababab";
    ASSERT_EQ(nx_regexec(loop.get(), t2), 1);
    EXPECT_EQ(loop->endp[0], t2 + 6);
    EXPECT_EQ(std::string(loop->startp[1], loop->endp[1]), "ab");

    // A later match clears the pointers of the earlier one.
    ASSERT_EQ(nx_regexec(r.get(), "x"), 1);
    EXPECT_EQ(r->startp[1], nullptr);
    EXPECT_NE(r->startp[3], nullptr);
}

TEST(Regex, HintsDoNotChangeResults)
{
    Prog anch = compile("^abc");
    ASSERT_NE(anch, nullptr);
    EXPECT_EQ(anch->reganch, 1);
    Prog must = compile("x*hello.y");
    ASSERT_NE(must, nullptr);
    ASSERT_NE(must->regmust, nullptr);
    EXPECT_EQ(std::string(must->regmust, static_cast<size_t>(must->regmlen)), "hello");
    EXPECT_EQ(nx_regexec(must.get(), "xxhelloZy"), 1);
    EXPECT_EQ(nx_regexec(must.get(), "xxhelZy"), 0);
    Prog two = compile("abc|^d");   // two choices: no hints
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->reganch, 0);
    EXPECT_EQ(two->regstart, 0);
    EXPECT_EQ(nx_regexec(two.get(), "dabc"), 1);
}

TEST(Regex, LongTextEndsWithoutCrash)
{
    // Every iteration of a looped group costs a level of backtracking; a text
    // long enough to exhaust the stack must end the try instead.
    Prog r = compile("(a|b)*c");
    ASSERT_NE(r, nullptr);
    std::string text = std::string(1000000, 'a') + "c";
    EXPECT_EQ(nx_regexec(r.get(), text.c_str()), 0);
    EXPECT_STREQ(nx_regerror_last(), "recursion too deep");
    std::string short_text = std::string(100, 'a') + "c";
    EXPECT_EQ(nx_regexec(r.get(), short_text.c_str()), 1);
}

TEST(Regex, NestedRepetitionGivesUpInsteadOfRunningForever)
{
    // Each a can be taken by a+ alone or with its neighbours: before reaching
    // the c at the end, the matcher would try 2^n splits at every position.
    Prog r = compile("(a+|b)*c");
    ASSERT_NE(r, nullptr);
    const std::string text = "baababaabaababaabaaaaaaabaabbaababaaabaabaaaabaababab";
    const std::string stray_c = text + "\x94" + "c";
    EXPECT_EQ(nx_regexec(r.get(), stray_c.c_str()), 0);
    EXPECT_STREQ(nx_regerror_last(), "too much backtracking");
    // The bound is per call and leaves ordinary matches alone.
    const std::string with_c = text + "c";
    EXPECT_EQ(nx_regexec(r.get(), with_c.c_str()), 1);
    EXPECT_EQ(r->startp[0], with_c.c_str());
    EXPECT_EQ(r->endp[0], with_c.c_str() + with_c.size());
    EXPECT_EQ(nx_regexec(r.get(), (text + "x").c_str()), 0);   // no c: ruled out at once
    // A search through a long text at every position stays within the bound.
    Prog star = compile("a*b*c*d");
    ASSERT_NE(star, nullptr);
    const std::string long_text = std::string(200000, 'x') + "aabbccd";
    EXPECT_EQ(nx_regexec(star.get(), long_text.c_str()), 1);
    EXPECT_EQ(star->startp[0], long_text.c_str() + 200000);
}

} // namespace
