#include "text_form_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct FileNameGuard {
    explicit FileNameGuard(const char *name) { nxset_io_set_filename(name); }
    ~FileNameGuard() { nxset_io_set_filename(nullptr); }
};

TEST(TextFormErrors, EveryKindWithFileAndLine)
{
    struct {
        const char *text;
        const char *message;  // after the "file", line N: prefix
        int line;
        int kind;
    } cases[] = {
        {"(a\n\t:b (c)\n", "ERROR: Cannot get attribute name: Unexpected EOF\n", 3, NXSET_IO_EOF},
        {"(a\n:", "ERROR: Cannot get name: Unexpected EOF\n", 2, NXSET_IO_EOF},
        {"(a\n\n  junk :x (y))", "ERROR: Bad format at name <junk>: Syntax Error\n", 3, NXSET_IO_SYNTAX},
        {"(a\n\t:type(host))", "ERROR: Cannot use <a::>: Not in Scope\n", 2, NXSET_IO_NOT_IN_SCOPE},
        {"(a\n\t:k (b\n\t\t:x nowhere\n\t)\n)", "ERROR: Cannot use <b::nowhere>: Not in Scope\n", 3,
         NXSET_IO_NOT_IN_SCOPE},
        // the line count includes newlines inside quoted tokens and comments
        {"(a # one\n\t:k (\"x\ny\")\n\t:j zz)", "ERROR: Cannot use <a::zz>: Not in Scope\n", 4,
         NXSET_IO_NOT_IN_SCOPE},
    };
    for (auto &c : cases) {
        FileNameGuard name("objects.nxs");
        EXPECT_EQ(nxset_from_string(c.text), nullptr) << c.text;
        std::string expect = "\"objects.nxs\", line " + std::to_string(c.line) + ": " + c.message;
        EXPECT_EQ(io_errors(), std::vector<std::string>{expect}) << c.text;
        EXPECT_EQ(nxset_io_kind(), c.kind) << c.text;
    }
    // without a file name there is no prefix; a new read clears the list
    EXPECT_EQ(nxset_from_string("(a :type(host))"), nullptr);
    EXPECT_EQ(io_errors(), std::vector<std::string>{"ERROR: Cannot use <a::>: Not in Scope\n"});
    SetPtr ok(nxset_from_string("(a)"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(nxset_io_errors(), nullptr);
    EXPECT_EQ(nxset_io_kind(), 0);
}

TEST(TextFormErrors, FileReadsCountCrLfLines)
{
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs("(a\r\n\t:k (\"x\r\ny\")\r\n\t:j zz)\r\n", f);
    rewind(f);
    FileNameGuard name("setup.nxs");
    EXPECT_EQ(nxset_read(f, nullptr), nullptr);
    fclose(f);
    EXPECT_EQ(io_errors(),
              std::vector<std::string>{"\"setup.nxs\", line 4: ERROR: Cannot use <a::zz>: Not in Scope\n"});
}

// A text in memory has its line ends counted only when a message needs them;
// a stream counts them as it reads. Both must name the same line, whatever
// lies between the tokens: runs of blank lines longer than a wide scan, CR LF
// pairs, a lone CR, comments, line ends inside quoted values.
TEST(TextFormErrors, MemoryAndStreamReadsNameTheSameLine)
{
    const std::string blank_lines = "\n\t\t\n \r\n\n\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n\n\r\n";
    const std::string cases[] = {
        "(a" + blank_lines + ":k (b)" + blank_lines + ":j zz)",
        "(a # note\r\n# another (\n\t:k (\"x\r\ny\n\nz\")" + blank_lines + "\t:j zz)",
        "(a\n\t:k (b\r x)\n" + blank_lines + "  junk :x (y))",
        "(a\n\t:k (b" + blank_lines + "\t\t:x nowhere\n\t)\n)",
        "(a" + blank_lines + "\t:k (\"open\nquote" + blank_lines,
        "(a" + blank_lines + "\t:k (b)" + blank_lines,
        "(a" + blank_lines + ":",
    };
    for (const std::string &text : cases) {
        FileNameGuard name("objects.nxs");
        EXPECT_EQ(nxset_from_string(text.c_str()), nullptr) << text;
        std::vector<std::string> from_memory = io_errors();
        FILE *f = tmpfile();
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        rewind(f);
        nxset_io_set_filename("objects.nxs");
        EXPECT_EQ(nxset_read(f, nullptr), nullptr) << text;
        fclose(f);
        ASSERT_EQ(from_memory.size(), 1u) << text;
        EXPECT_NE(from_memory[0].find("line "), std::string::npos) << text;
        EXPECT_EQ(io_errors(), from_memory) << text;
    }
    // After a good read a caller's own message names the line where the read ended.
    const std::string good = "(a" + blank_lines + "\t:k (\"x\ny\")\r\n# c\n\t:j (b))\n\n(next)";
    nxset_io_set_filename("objects.nxs");
    SetPtr from_memory(nxset_from_string(good.c_str()));
    ASSERT_TRUE(from_memory);
    nxset_io_report(0, NXSET_IO_SYNTAX, "ERROR: after <%s>", "a");
    std::vector<std::string> memory_after = io_errors();
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs(good.c_str(), f);
    rewind(f);
    nxset_io_set_filename("objects.nxs");
    SetPtr from_stream(nxset_read(f, nullptr));
    fclose(f);
    ASSERT_TRUE(from_stream);
    nxset_io_report(0, NXSET_IO_SYNTAX, "ERROR: after <%s>", "a");
    EXPECT_EQ(io_errors(), memory_after);
    EXPECT_EQ(memory_after,
              std::vector<std::string>{"\"objects.nxs\", line 12: ERROR: after <a>: Syntax Error\n"});
    nxset_io_set_filename(nullptr);
}

TEST(TextFormErrors, InputEndingEarlyFailsCleanly)
{
    // Each prefix of a valid text fails (or reads the complete set) without a crash.
    const std::string text = "(web\n\t:type (host)\n\t:\"ip addr\" (10.0.0.1)\n\t: (\"x y\")\n)\n";
    for (size_t n = 0; n + 1 < text.size(); ++n) {
        std::string prefix = text.substr(0, n);
        NxSet *s = nxset_from_string(prefix.c_str());
        EXPECT_EQ(s, nullptr) << prefix;
        nxset_release(s);
    }
    // the end right after a key (a value is missing) leaves no message
    EXPECT_EQ(nxset_from_string("(a :type"), nullptr);
    EXPECT_EQ(nxset_io_errors(), nullptr);
    EXPECT_EQ(nxset_from_string(""), nullptr);
    EXPECT_EQ(nxset_from_string("   \n# only a comment\n"), nullptr);
    // a NUL ends the input like the end of the text
    const char with_nul[] = "(a :k (v)\0)";
    EXPECT_EQ(nxset_from_string(with_nul), nullptr);
}

TEST(TextFormErrors, DeepNestingIsRefused)
{
    auto nested = [](int depth) {
        std::string t;
        for (int i = 0; i < depth; ++i)
            t += "(n :k ";
        t += "(leaf)";
        for (int i = 0; i < depth; ++i)
            t += ")";
        return t;
    };
    // the outermost set and 62 below it, plus the leaf: 63 levels
    SetPtr ok(nxset_from_string(nested(62).c_str()));
    ASSERT_TRUE(ok);
    EXPECT_FALSE(text_of(ok.get()).empty());
    EXPECT_EQ(nxset_from_string(nested(63).c_str()), nullptr);
    ASSERT_EQ(io_errors().size(), 1u);
    EXPECT_NE(io_errors()[0].find("nested deeper than 63 levels"), std::string::npos);
    EXPECT_EQ(nxset_io_kind(), NXSET_IO_SYNTAX);

    std::string brackets(100000, '(');
    EXPECT_EQ(nxset_from_string(brackets.c_str()), nullptr);
    std::string keyed;
    for (int i = 0; i < 100000; ++i)
        keyed += "(:";
    EXPECT_EQ(nxset_from_string(keyed.c_str()), nullptr);
}

TEST(TextFormErrors, WriterRefusesTooDeepAndCyclicSets)
{
    SetPtr top(new NxSet(NxAtom("top")));
    NxSet *cur = top.get();
    for (int i = 0; i < 70; ++i) {
        NxSet *next = new NxSet(NxAtom("n"));
        cur->Add(NxAtom("k"), next);
        cur = next;
    }
    cur->Add(NxAtom("v"), leaf("x"));
    char buf[64];
    EXPECT_EQ(nxset_to_string(nullptr, 0, top.get()), nullptr);
    EXPECT_EQ(nxset_to_string_by_name(buf, sizeof buf, top.get()), nullptr);

    // a set that holds itself cannot be written, and the write ends
    SetPtr loop(new NxSet());
    loop->Add(NxAtom("self"), loop.get());
    EXPECT_EQ(nxset_to_string(nullptr, 0, loop.get()), nullptr);
    loop->Remove(NxAtom("self"));
}

TEST(TextFormErrors, LenientModeListsUnknownNamesOnce)
{
    nxset_io_set_filename("x.nxs");
    nxset_io_lenient(1);  // also clears the file name
    SetPtr s(nxset_from_string("(r :a web :b (keep) :c mail :d web :e webx :f (y :g mail))"));
    nxset_io_lenient(0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Count(), 2);  // a, c, d and e dropped
    EXPECT_STREQ(s->KeyAt(0).Text(), "b");
    EXPECT_STREQ(s->KeyAt(1).Text(), "f");
    EXPECT_EQ(s->ValueAt(1)->Count(), 0);
    // each distinct name once, also when one is the start of another
    EXPECT_EQ(io_errors(), (std::vector<std::string>{"web\n", "mail\n", "webx\n"}));
    // back to strict
    EXPECT_EQ(nxset_from_string("(r :a web)"), nullptr);
}

TEST(TextFormErrors, ErrorListKeeps31AndSaysSo)
{
    std::string text = "(r";
    for (int i = 0; i < 40; ++i)
        text += " :k name" + std::to_string(i);
    text += ")";
    nxset_io_lenient(1);
    SetPtr s(nxset_from_string(text.c_str()));
    nxset_io_lenient(0);
    ASSERT_TRUE(s);
    std::vector<std::string> errors = io_errors();
    ASSERT_EQ(errors.size(), 31u);
    EXPECT_EQ(errors[0], "name0\n");
    EXPECT_EQ(errors[29], "name29\n");
    EXPECT_EQ(errors[30], "Too many errors...\n");

    // messages are cut, never overrun: a huge unknown name
    std::string huge(5000, 'n');
    EXPECT_EQ(nxset_from_string(("(r :k " + huge + ")").c_str()), nullptr);
    ASSERT_EQ(io_errors().size(), 1u);
    EXPECT_LE(io_errors()[0].size(), 1846u + 20u);
    EXPECT_EQ(io_errors()[0].substr(0, 22), "ERROR: Cannot use <r::");

    // a reported message without kind leaves the kind alone
    nxset_io_report(0, 0, "note %d", 7);
    nxset_io_report(0, NXSET_IO_NON_LIST, "ERROR: %s", "list expected");
    EXPECT_EQ(io_errors().back(), "ERROR: list expected: Non List Definition\n");
    EXPECT_EQ(io_errors()[1], "note 7\n");
    EXPECT_EQ(nxset_io_kind(), NXSET_IO_NON_LIST);
}

} // namespace

// Sets that each name the one before twice: a few hundred bytes of text whose
// full walk would visit 2^levels sets.
static std::string doubling_chain(int levels)
{
    std::string text = "(top\n:s0 (s0 :v (leaf))\n";
    for (int i = 1; i < levels; ++i)
        text += ":s" + std::to_string(i) + " (s" + std::to_string(i) + " :a s" + std::to_string(i - 1) + " :b s" +
                std::to_string(i - 1) + ")\n";
    return text + ")";
}

TEST(TextFormErrors, SharedSetsThatExpandWithoutBoundAreRefused)
{
    // 2^20 sets when walked: a big but real structure, read and kept shared.
    SetPtr ok(nxset_from_string(doubling_chain(20).c_str()));
    ASSERT_TRUE(ok) << (io_errors().empty() ? "" : io_errors()[0]);
    NxSet *s19 = ok->Find(NxAtom("s19"));
    ASSERT_TRUE(s19);
    EXPECT_EQ(s19->ValueAt(0), s19->ValueAt(1)) << "named sets stay shared";

    for (int levels : {26, 60}) {
        SCOPED_TRACE(levels);
        EXPECT_EQ(nxset_from_string(doubling_chain(levels).c_str()), nullptr);
        ASSERT_FALSE(io_errors().empty());
        EXPECT_NE(io_errors()[0].find("expands to more than"), std::string::npos) << io_errors()[0];
    }

    // The same through names the caller predefined: counted once, then remembered.
    SetPtr chain(nxset_from_string(doubling_chain(22).c_str()));
    ASSERT_TRUE(chain);
    SetPtr defs(new NxSet());
    NxSet *table = new NxSet();
    table->Add(NxAtom(""), chain->Find(NxAtom("s21")));
    defs->Add(NxAtom("objects"), table);
    SetPtr twice(nxset_from_string_defs("(m :a s21 :b s21)", defs.get()));
    EXPECT_TRUE(twice) << (io_errors().empty() ? "" : io_errors()[0]);
    SetPtr thrice(nxset_from_string_defs("(m :a s21 :b s21 :c s21)", defs.get()));
    EXPECT_FALSE(thrice);
}
