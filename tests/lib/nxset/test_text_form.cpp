#include "text_form_util.h"

#include "nxset/NxScope.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Texts in the writer's own layout read back and write out unchanged.
TEST(TextForm, CanonicalTextsRoundTrip)
{
    const char *cases[] = {
        // a leaf
        "(host)\n",
        // the empty name, no attributes
        "()\n",
        // the seven-line example: a type and an unnamed list of two leaves
        "(\n\t:type (host)\n\t:members (\n\t\t: (a)\n\t\t: (b)\n\t)\n)\n",
        // repeated keys keep their order
        "(obj\n\t:ip (1.2.3.4)\n\t:ip (5.6.7.8)\n\t:ip (9.9.9.9)\n)\n",
        // the empty key and empty leaves
        "(\n\t: ()\n\t:comments ()\n)\n",
        // quoted names and keys
        "(\"my host\"\n\t:\"odd key\" (\"a(b)c\")\n\t:x (\"tab\there\")\n)\n",
        // bare-safe punctuation stays bare
        "(a.b_c-d@e!f\n\t:k (x.y)\n)\n",
        // a quoted token may hold a newline
        "(\n\t:comments (\"two\nlines\")\n)\n",
        // deeper nesting
        "(root\n\t:a (\n\t\t:b (\n\t\t\t:c (leaf)\n\t\t)\n\t)\n)\n",
    };
    for (const char *text : cases) {
        SetPtr s(nxset_from_string(text));
        ASSERT_TRUE(s) << text;
        EXPECT_EQ(text_of(s.get()), text);
    }
}

TEST(TextForm, ReadsStructureAsWritten)
{
    SetPtr s(nxset_from_string("(web :type (host) :ipaddr (10.0.0.1) : (x) : (y) :type (other))"));
    ASSERT_TRUE(s);
    EXPECT_STREQ(s->Name().Text(), "web");
    ASSERT_EQ(s->Count(), 5);
    EXPECT_STREQ(s->KeyAt(0).Text(), "type");
    EXPECT_STREQ(s->ValueAt(0)->Name().Text(), "host");
    EXPECT_EQ(s->ValueAt(0)->Count(), 0);
    EXPECT_TRUE(s->KeyAt(2) == NxAtom(""));
    EXPECT_STREQ(s->ValueAt(3)->Name().Text(), "y");
    EXPECT_STREQ(s->ValueAt(4)->Name().Text(), "other");
    // the result belongs to nobody yet: one release frees it (SetPtr added one)
    EXPECT_EQ(s->RefCount(), 2);
}

TEST(TextForm, CommentsBlanksAndCrLf)
{
    const char *text = "# a settings file\r\n"
                       "(cfg\r\n"
                       "\t:a (1)   # trailing comment\r\n"
                       "\xff\t:b (\"x\r\ny\")\r\n"
                       ")\r\n";
    SetPtr s(nxset_from_string(text));
    ASSERT_TRUE(s) << (io_errors().empty() ? "" : io_errors()[0]);
    ASSERT_EQ(s->Count(), 2);
    EXPECT_STREQ(s->Find(NxAtom("a"))->Name().Text(), "1");
    // Between tokens CR LF is a line end and files are written with LF; inside a
    // quoted value the CR is the value's own and is kept.
    EXPECT_STREQ(s->Find(NxAtom("b"))->Name().Text(), "x\r\ny");
    EXPECT_EQ(text_of(s.get()), "(cfg\n\t:a (1)\n\t:b (\"x\r\ny\")\n)\n");
    // So a value holding CR LF survives any number of writes and reads.
    for (const char *value : {"x\r\ny", "\r\n", "\r\r\n", "a\r\n\r\nb"}) {
        SetPtr v(new NxSet(NxAtom("v")));
        v->Add(NxAtom("k"), new NxSet(NxAtom(value)));
        std::string written = text_of(v.get());
        SetPtr back(nxset_from_string(written.c_str()));
        ASSERT_TRUE(back);
        EXPECT_STREQ(back->Find(NxAtom("k"))->Name().Text(), value);
        // and the same through a stream, which reads byte by byte
        FILE *f = tmpfile();
        ASSERT_TRUE(f);
        fputs(written.c_str(), f);
        rewind(f);
        SetPtr streamed(nxset_read_nodefs(f));
        fclose(f);
        ASSERT_TRUE(streamed);
        EXPECT_STREQ(streamed->Find(NxAtom("k"))->Name().Text(), value);
    }
    // a lone CR is no line end: it stays in a bare token
    SetPtr t(nxset_from_string("(a :k (v\rw))"));
    ASSERT_TRUE(t);
    EXPECT_STREQ(t->Find(NxAtom("k"))->Name().Text(), "v\rw");
}

// A text in memory is read with a look at the tokens coming up; a stream is
// read byte by byte. Texts whose tokens are easy to mistake (comments holding
// set syntax, keys that begin with ':', lone CRs, quotes holding parentheses,
// names reused, more tokens than any look ahead holds) must read the same
// both ways and keep every token's exact text.
TEST(TextForm, MemoryAndStreamReadsAgreeOnTokensEasyToMistake)
{
    std::string many = "(many\n";
    for (int i = 0; i < 300; ++i) {
        many += "\t:k" + std::to_string(i % 7) + " (v" + std::to_string(i) + ")";
        if (i % 5 == 0)
            many += " # (not :a set\" " + std::to_string(i);
        if (i % 9 == 0)
            many += "\n\t:q (\"(x) :y" + std::to_string(i) + "\")";
        if (i % 11 == 0)
            many += "\n\t:r v" + std::to_string(i - i % 11);  // names the value read above
        many += i % 13 == 0 ? "\r\n" : "\n";
    }
    many += ")\n";
    const std::string texts[] = {
        "(a # (b :c d) \"e\n :k (v) :k2 (w))",
        "(a ::k (v) :k: (w) :(x (y)))",
        "(a :k (v\rw) :k\rx (z\r\n) :\r (u))",
        "(a :k (\"b (c) :d\") :\"e\" (f) :g (\"\"))",
        "(top : (x :y (1)) :z x :w (x) :u x)",
        "(a :k (v) # trailing (unclosed",
        "(a :k (v) :j undefined-name)",
        many,
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        SetPtr mem(nxset_from_string(text.c_str()));
        std::vector<std::string> mem_errors = io_errors();
        FILE *f = tmpfile();
        ASSERT_TRUE(f);
        fputs(text.c_str(), f);
        rewind(f);
        SetPtr streamed(nxset_read_nodefs(f));
        fclose(f);
        EXPECT_EQ(io_errors(), mem_errors);
        ASSERT_EQ(!mem, !streamed);
        if (mem) {
            EXPECT_EQ(text_of(mem.get()), text_of(streamed.get()));
        }
    }
    // The long text read from memory keeps every one of its tokens.
    SetPtr m(nxset_from_string(many.c_str()));
    ASSERT_TRUE(m);
    int values = 0;
    NxSetIter it(m.get());
    while (NxSet *v = it.Next()) {
        const char *key = it.CurrentKey();
        if (key[1] >= '0' && key[1] <= '9' && key[0] == 'k') {
            EXPECT_EQ(std::string(v->Name().Text()), "v" + std::to_string(values++));
        }
    }
    EXPECT_EQ(values, 300);
    EXPECT_EQ(text_of(m->Find(NxAtom("q"))), "(\"(x) :y0\")\n");
}

// The reader from memory looks at the text in words and blocks where they stay
// inside a page; tokens of every length, standing anywhere up to the end of
// the text's page, must read as the stream reader reads them and intern as
// the same atoms as their plain text.
TEST(TextForm, TokensUpToThePageEdgeReadAsTheirText)
{
    const size_t page = 4096;
    char *buf = static_cast<char *>(aligned_alloc(page, 2 * page));
    ASSERT_TRUE(buf);
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789.-_@!\x80";
    for (size_t len = 1; len <= 40; ++len) {
        std::string token;
        for (size_t i = 0; i < len; ++i)
            token += alphabet[(len * 7 + i * 13) % alphabet.size()];
        const std::string quoted = token.substr(0, len / 2) + " (" + token.substr(len / 2);
        const std::string texts[] = {
            "(s\n\t:" + token + " (" + token + ")\n\t:q (\"" + quoted + "\")\n\t:r " + token + "\n)",
            "(" + token + "\r\n)",
            "(s :k (\"" + quoted + "\nline\"))",
        };
        for (const std::string &text : texts) {
            // The text ends (its terminator included) at each of the last 20 bytes of the page.
            for (size_t end = page - 20; end < page; ++end) {
                SCOPED_TRACE("length " + std::to_string(len) + ", ends at " + std::to_string(end) + ": " + text);
                char *at = buf + end - text.size();
                memcpy(at, text.c_str(), text.size() + 1);
                SetPtr mem(nxset_from_string(at));
                ASSERT_TRUE(mem);
                FILE *f = tmpfile();
                ASSERT_TRUE(f);
                fputs(text.c_str(), f);
                rewind(f);
                SetPtr streamed(nxset_read_nodefs(f));
                fclose(f);
                ASSERT_TRUE(streamed);
                EXPECT_EQ(text_of(mem.get()), text_of(streamed.get()));
                if (text[1] == 's' && text[3] == '\t') {
                    EXPECT_TRUE(mem->KeyAt(0) == NxAtom(token.c_str()));
                    EXPECT_TRUE(mem->ValueAt(0)->Name() == NxAtom(token.c_str()));
                    EXPECT_TRUE(mem->ValueAt(1)->Name() == NxAtom(quoted.c_str()));
                    EXPECT_EQ(mem->ValueAt(2), mem->ValueAt(0));  // the bare name found the set
                } else if (text[1] != 's') {
                    EXPECT_TRUE(mem->Name() == NxAtom(token.c_str()));
                } else {
                    EXPECT_TRUE(mem->ValueAt(0)->Name() == NxAtom((quoted + "\nline").c_str()));
                }
            }
        }
    }
    free(buf);
}

TEST(TextForm, OnlyTheFirstSetIsRead)
{
    SetPtr s(nxset_from_string("(a :k (v)) garbage ((("));
    ASSERT_TRUE(s);
    EXPECT_STREQ(s->Name().Text(), "a");
}

TEST(TextForm, QuotingRules)
{
    struct {
        const char *token;
        const char *written;
        const char *read_back;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"", "", ""},
        {"with blank", "\"with blank\"", "with blank"},
        {"a:b", "\"a:b\"", "a:b"},
        {"(x)", "\"(x)\"", "(x)"},
        {"#hash", "\"#hash\"", "#hash"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\"", "caf\xc3\xa9"},
        // no escape exists: a double quote is written as an apostrophe and stays one
        {"say \"hi\"", "\"say 'hi'\"", "say 'hi'"},
    };
    for (auto &c : cases) {
        SetPtr s(new NxSet());
        s->Add(NxAtom("k"), leaf(c.token));
        std::string expect = std::string("(\n\t:k (") + c.written + ")\n)\n";
        EXPECT_EQ(text_of(s.get()), expect) << c.token;
        SetPtr back(nxset_from_string(expect.c_str()));
        ASSERT_TRUE(back) << c.token;
        EXPECT_STREQ(back->Find(NxAtom("k"))->Name().Text(), c.read_back);
    }
    // keys are quoted the same way; the empty key writes ": "
    SetPtr s(new NxSet());
    s->Add(NxAtom("a key"), leaf("v"));
    s->Add(NxAtom(""), leaf("e"));
    EXPECT_EQ(text_of(s.get()), "(\n\t:\"a key\" (v)\n\t: (e)\n)\n");
}

TEST(TextForm, LongQuotedTokensSurviveEveryOutput)
{
    std::string big(20000, 'x');
    big[5] = ' ';
    big[9000] = '"';
    SetPtr s(new NxSet());
    s->Add(NxAtom("k"), leaf(big.c_str()));
    std::string expect_value = big;
    expect_value[9000] = '\'';
    std::string expect = "(\n\t:k (\"" + expect_value + "\")\n)\n";
    EXPECT_EQ(text_of(s.get()), expect);

    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(nxset_write(f, s.get(), nullptr), 0);
    rewind(f);
    SetPtr back(nxset_read(f, nullptr));
    fclose(f);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Find(NxAtom("k"))->Name().Text(), expect_value);
}

TEST(TextForm, LocalKeysAreNeverWritten)
{
    SetPtr s(new NxSet(NxAtom("o")));
    s->Add(NxAtom("_cache"), leaf("secret"));
    s->Add(NxAtom("type"), leaf("host"));
    NxSet *inner = new NxSet();
    inner->Add(NxAtom("_x"), leaf("1"));
    s->Add(NxAtom("sub"), inner);
    // a set whose attributes are all local is written as an empty one, so the
    // text (and a digest over it) does not depend on local attributes at all
    EXPECT_EQ(text_of(s.get()), "(o\n\t:type (host)\n\t:sub ()\n)\n");
    char buf[64];
    EXPECT_STREQ(nxset_to_string_by_name(buf, sizeof buf, inner), "()\n");
    SetPtr only_local(new NxSet(NxAtom("x")));
    only_local->Add(NxAtom("_a"), leaf("1"));
    EXPECT_EQ(text_of(only_local.get()), "(x)\n");
}

TEST(TextForm, SharedNamedSetsWrittenOnceThenByName)
{
    SetPtr db(new NxSet());
    NxSet *table = new NxSet();
    db->Add(NxAtom("objects"), table);
    NxSet *web = new NxSet(NxAtom("web"));
    web->Add(NxAtom("type"), leaf("host"));
    table->Add(NxAtom(""), web);
    NxSet *group = new NxSet(NxAtom("g"));
    group->Add(NxAtom(""), web);
    table->Add(NxAtom(""), group);
    // after the table closes, its names are out of scope: written in full again
    db->Add(NxAtom("later"), web);

    const char *expect = "(\n"
                         "\t:objects (\n"
                         "\t\t: (web\n\t\t\t:type (host)\n\t\t)\n"
                         "\t\t: (g\n\t\t\t: web\n\t\t)\n"
                         "\t)\n"
                         "\t:later (web\n\t\t:type (host)\n\t)\n"
                         ")\n";
    EXPECT_EQ(text_of(db.get()), expect);

    // reading gives the sharing back: the group member is the table's object
    SetPtr back(nxset_from_string(expect));
    ASSERT_TRUE(back);
    NxSet *t = back->Find(NxAtom("objects"));
    NxSet *w = t->ValueAt(0);
    EXPECT_EQ(t->ValueAt(1)->ValueAt(0), w);
    EXPECT_NE(back->Find(NxAtom("later")), w);
    EXPECT_EQ(text_of(back.get()), expect);
}

TEST(TextForm, ByNameFormWritesEveryRepeatedNameBare)
{
    // two different sets that share a name
    SetPtr s(new NxSet());
    NxSet *a = new NxSet(NxAtom("x"));
    a->Add(NxAtom("v"), leaf("1"));
    NxSet *b = new NxSet(NxAtom("x"));
    b->Add(NxAtom("v"), leaf("2"));
    s->Add(NxAtom("first"), a);
    s->Add(NxAtom("second"), b);
    s->Add(NxAtom("again"), a);

    // pointer form: b is another set, written in full; the third is a by pointer
    const char *pointer_form = "(\n\t:first (x\n\t\t:v (1)\n\t)\n\t:second (x\n\t\t:v (2)\n\t)\n\t:again x\n)\n";
    EXPECT_EQ(text_of(s.get()), pointer_form);
    // by name: the name alone decides, and leaf values repeat by name too
    char buf[256];
    EXPECT_STREQ(nxset_to_string_by_name(buf, sizeof buf, s.get()),
                 "(\n\t:first (x\n\t\t:v (1)\n\t)\n\t:second x\n\t:again x\n)\n");

    // a bare name binds to the newest visible definition: "again" reads back as b
    SetPtr back(nxset_from_string(pointer_form));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Find(NxAtom("again")), back->Find(NxAtom("second")));
    EXPECT_STREQ(back->Find(NxAtom("again"))->Find(NxAtom("v"))->Name().Text(), "2");

    // leaves of equal names repeat bare in the by-name form only
    SetPtr l(new NxSet());
    l->Add(NxAtom("a"), leaf("true"));
    l->Add(NxAtom("b"), leaf("true"));
    EXPECT_EQ(text_of(l.get()), "(\n\t:a (true)\n\t:b (true)\n)\n");
    EXPECT_STREQ(nxset_to_string_by_name(buf, sizeof buf, l.get()), "(\n\t:a (true)\n\t:b true\n)\n");
}

TEST(TextForm, NamesAreVisibleToLaterSiblingsAndTheirContentsOnly)
{
    SetPtr ok(nxset_from_string("(r :a (x :v (1)) :b (y :in x) :c x)"));
    ASSERT_TRUE(ok);
    NxSet *x = ok->Find(NxAtom("a"));
    EXPECT_EQ(ok->Find(NxAtom("b"))->Find(NxAtom("in")), x);
    EXPECT_EQ(ok->Find(NxAtom("c")), x);
    EXPECT_EQ(x->RefCount(), 6);  // held by three attributes

    // x was named inside a; after a's ")" it is gone
    EXPECT_EQ(nxset_from_string("(r :a (p :x (x)) :b x)"), nullptr);
    EXPECT_EQ(io_errors(), std::vector<std::string>{"ERROR: Cannot use <r::x>: Not in Scope\n"});
    // nor can a set refer to itself before it is complete
    EXPECT_EQ(nxset_from_string("(r :a (s :me s))"), nullptr);
}

TEST(TextForm, DefinitionsSetIsPredefinedByName)
{
    SetPtr defs(new NxSet());
    NxSet *list = new NxSet();
    NxSet *any = new NxSet(NxAtom("Any"));
    any->Add(NxAtom("type"), leaf("any"));
    list->Add(NxAtom(""), any);
    defs->Add(NxAtom("objects"), list);

    SetPtr s(nxset_from_string_defs("(rule :src Any :dst (Any))", defs.get()));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Find(NxAtom("src")), any);
    EXPECT_NE(s->Find(NxAtom("dst")), any);  // "(Any)" is a new leaf
    EXPECT_EQ(nxset_from_string("(rule :src Any)"), nullptr);

    // the writer writes the predefined sets by name
    char buf[128];
    SetPtr r(new NxSet(NxAtom("rule")));
    r->Add(NxAtom("src"), any);
    EXPECT_STREQ(nxset_to_string_defs(buf, sizeof buf, r.get(), defs.get()), "(rule\n\t:src Any\n)\n");

    // a bare name at the top gives the caller a set of its own to release
    const int held = any->RefCount();
    NxSet *top = nxset_from_string_defs("Any", defs.get());
    ASSERT_NE(top, nullptr);
    EXPECT_NE(top, any);
    EXPECT_STREQ(top->Name().Text(), "Any");
    EXPECT_EQ(top->Find(NxAtom("type")), any->Find(NxAtom("type")));
    nxset_release(top);
    EXPECT_EQ(any->RefCount(), held);
}

TEST(TextForm, CallerBuffers)
{
    SetPtr s(nxset_from_string("(a :k (v))"));
    ASSERT_TRUE(s);
    const std::string full = "(a\n\t:k (v)\n)\n";
    std::vector<char> buf(full.size() + 1, '#');
    EXPECT_STREQ(nxset_to_string(buf.data(), static_cast<int>(buf.size()), s.get()), full.c_str());
    // one byte short: null, and nothing written past the buffer
    std::vector<char> small(full.size() + 8, '#');
    EXPECT_EQ(nxset_to_string(small.data(), static_cast<int>(full.size()), s.get()), nullptr);
    for (size_t i = full.size(); i < small.size(); ++i)
        EXPECT_EQ(small[i], '#');
    // size 0: no limit
    EXPECT_STREQ(nxset_to_string(buf.data(), 0, s.get()), full.c_str());
    // a null set writes nothing
    EXPECT_EQ(nxset_write(stdout, nullptr, nullptr), 0);
    EXPECT_EQ(nxset_from_string(nullptr), nullptr);
}

TEST(TextForm, StreamsReadOneSetAtATime)
{
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs("(first :k (1))\n(second :k (2))\r\n", f);
    rewind(f);
    SetPtr a(nxset_read(f, nullptr));
    SetPtr b(nxset_read_nodefs(f));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_STREQ(a->Name().Text(), "first");
    EXPECT_STREQ(b->Name().Text(), "second");
    EXPECT_EQ(nxset_read_defs(f, nullptr), nullptr);  // only the line end is left
    EXPECT_EQ(io_errors().size(), 0u);

    // writing to a stream that cannot take it fails
    FILE *ro = fopen("/dev/null", "r");
    ASSERT_NE(ro, nullptr);
    EXPECT_LT(nxset_write(ro, a.get(), nullptr), 0);
    fclose(ro);
    fclose(f);
}

TEST(TextForm, ThreadPrintBufferGrows)
{
    SetPtr s(new NxSet(NxAtom("big")));
    for (int i = 0; i < 2000; ++i)
        s->Add(NxAtom("k"), leaf(std::to_string(i).c_str()));
    std::string t = text_of(s.get());
    EXPECT_GT(t.size(), 20000u);
    SetPtr back(nxset_from_string(t.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Count(), 2000);
    EXPECT_STREQ(back->ValueAt(1999)->Name().Text(), "1999");
}

TEST(NxScopeTest, VisibilityFollowsLevelsAndGenerations)
{
    NxSet *o1 = reinterpret_cast<NxSet *>(0x1000), *o2 = reinterpret_cast<NxSet *>(0x2000);
    int k1 = 0, k2 = 0;
    NxScope scope(nullptr);
    EXPECT_EQ(scope.Push(o1), 1);
    EXPECT_EQ(scope.Define(&k1, o1), 1);
    EXPECT_EQ(scope.Push(o2), 2);
    EXPECT_EQ(scope.Lookup(&k1), o1);  // visible inside later levels
    EXPECT_EQ(scope.Define(&k1, o2), 2);
    EXPECT_EQ(scope.Lookup(&k1), o2);  // newest shadows
    EXPECT_EQ(scope.Pop(), 1);
    EXPECT_EQ(scope.Lookup(&k1), o1);  // the shadow is gone with its level
    EXPECT_EQ(scope.Pop(), 0);
    EXPECT_EQ(scope.Lookup(&k1), nullptr);
    EXPECT_EQ(scope.Push(o1), 1);  // a new generation of level 1
    EXPECT_EQ(scope.Lookup(&k1), nullptr);
    EXPECT_EQ(scope.Lookup(&k2), nullptr);
    EXPECT_EQ(scope.Owner(), o1);

    // 64 levels and no more
    NxScope deep(nullptr);
    for (int i = 1; i < NxScope::kLevels; ++i)
        ASSERT_EQ(deep.Push(o1), i);
    EXPECT_EQ(deep.Push(o2), -1);
    EXPECT_EQ(deep.Owner(), o1);
    EXPECT_EQ(deep.Level(), NxScope::kLevels - 1);
}

// Definitions nobody has looked up yet must follow the same rules: those of
// a level left before any lookup are gone, the older ones stay in sight, and
// each keeps its caller's note.
TEST(NxScopeTest, DefinitionsNotYetLookedUpFollowTheSameRules)
{
    NxSet *o1 = reinterpret_cast<NxSet *>(0x1000), *o2 = reinterpret_cast<NxSet *>(0x2000),
          *o3 = reinterpret_cast<NxSet *>(0x3000);
    int k1 = 0, k2 = 0, k3 = 0;
    NxScope scope(nullptr);
    scope.Push(o1);
    scope.Define(&k1, o1, 11);
    scope.Push(o2);
    scope.Define(&k1, o2, 22);
    scope.Define(&k2, o2, 23);
    scope.Pop();  // nothing looked up inside level 2
    uint32_t *note = nullptr;
    EXPECT_EQ(scope.Lookup(&k1, &note), o1);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(*note, 11u);
    EXPECT_EQ(scope.Lookup(&k2), nullptr);
    // some looked up, some not, then the level left
    scope.Push(o2);
    scope.Define(&k2, o2, 31);
    EXPECT_EQ(scope.Lookup(&k2), o2);
    scope.Define(&k3, o3, 32);
    scope.Define(&k1, o3, 33);
    scope.Pop();
    EXPECT_EQ(scope.Lookup(&k1), o1);
    EXPECT_EQ(scope.Lookup(&k2), nullptr);
    EXPECT_EQ(scope.Lookup(&k3), nullptr);
    // a new generation of level 2 sees its own definitions only
    scope.Push(o3);
    scope.Define(&k3, o3, 41);
    EXPECT_EQ(scope.Lookup(&k3, &note), o3);
    EXPECT_EQ(*note, 41u);
    EXPECT_EQ(scope.Lookup(&k2), nullptr);
    EXPECT_EQ(scope.Lookup(&k1), o1);
    // a level left and entered again with no lookup in between
    scope.Pop();
    scope.Push(o2);
    scope.Define(&k2, o2, 51);
    scope.Pop();
    scope.Push(o3);
    EXPECT_EQ(scope.Lookup(&k2), nullptr);
    EXPECT_EQ(scope.Lookup(&k3), nullptr);
}

TEST(NxScopeTest, ManyKeysAndRemovalKeepLookupsRight)
{
    // Enough keys to grow the table several times, with stale entries removed
    // as they are met: every lookup must still find its own definition.
    std::vector<int> keys(5000);
    NxScope scope(nullptr);
    scope.Push(nullptr);
    for (size_t i = 0; i < keys.size(); ++i)
        scope.Define(&keys[i], reinterpret_cast<NxSet *>(i + 1));
    scope.Push(nullptr);
    for (size_t i = 0; i < keys.size(); i += 2)
        scope.Define(&keys[i], reinterpret_cast<NxSet *>(i + 100000));
    scope.Pop();
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(scope.Lookup(&keys[i]), reinterpret_cast<NxSet *>(i + 1)) << i;
    scope.Pop();
    for (size_t i = 0; i < keys.size(); i += 3)
        ASSERT_EQ(scope.Lookup(&keys[i]), nullptr);
    scope.Push(nullptr);
    for (size_t i = 0; i < keys.size(); i += 3)
        scope.Define(&keys[i], reinterpret_cast<NxSet *>(i + 7));
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(scope.Lookup(&keys[i]), i % 3 == 0 ? reinterpret_cast<NxSet *>(i + 7) : nullptr) << i;

    // the plain-function forms
    NxSet *defs = new NxSet();
    nxset_addref(defs);
    NxSet *list = new NxSet();
    NxSet *host = new NxSet(NxAtom("h1"));
    list->Add(NxAtom(""), host);
    defs->Add(NxAtom("x"), list);
    NxScope *s = nxscope_new(nullptr, defs, 0);
    EXPECT_EQ(nxscope_owner(s), defs);
    EXPECT_EQ(nxscope_lookup(s, "h1"), host);
    EXPECT_EQ(nxscope_push(s, host), 1);
    EXPECT_EQ(nxscope_lookup(s, "h1"), host);
    EXPECT_EQ(nxscope_pop(s), 0);
    nxscope_delete(s);
    NxScope *w = nxscope_new(nullptr, defs, 1);
    EXPECT_EQ(w->Lookup(host), host);  // keyed by pointer for writing
    EXPECT_EQ(nxscope_lookup(w, "h1"), nullptr);
    nxscope_delete(w);
    nxset_release(defs);
}

} // namespace
