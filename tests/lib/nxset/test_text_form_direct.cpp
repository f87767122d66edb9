// A text in memory is read by the one-pass reader, which hands anything it
// does not read itself to the general reader. Every text here is read both
// ways (nxset_io_direct on and off) and must give the same sets, shared the
// same way and counted the same, the same messages and the same line count
// afterwards: valid texts of every shape, texts the one-pass reader hands
// over, broken texts, the fuzz corpus and a generated document with bytes
// changed all through it.
#include "nxset/NxAtom.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/support/setholder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef NX_FUZZ_CORPUS_DIR
#define NX_FUZZ_CORPUS_DIR ""
#endif

namespace {

// Everything a read leaves behind that a caller can see.
struct Outcome {
    bool ok = false;
    std::string text;     // pointer form, with the definitions
    std::string by_name;  // by-name form
    std::string shape;    // names, keys, counts and which sets are shared
    std::vector<std::string> errors;
    int kind = 0;
    std::string after;  // a message reported after the read (its line number)
};

// Walks the tree, numbering each set the first time it is met, so that two
// trees shaped alike give the same text whatever their addresses.
void describe(NxSet *s, std::map<NxSet *, int> &seen, std::string &out, int depth)
{
    auto it = seen.find(s);
    if (it != seen.end()) {
        out += "@" + std::to_string(it->second) + "\n";
        return;
    }
    int id = static_cast<int>(seen.size());
    seen[s] = id;
    out += "#" + std::to_string(id) + " <" + s->Name().Text() + "> refs " + std::to_string(s->RefCount()) +
           " attrs " + std::to_string(s->Count()) + " cbs " + std::to_string(s->CallbackCount()) + "\n";
    if (depth > 80)
        return;
    for (int i = 0; i < s->Count(); ++i) {
        out += std::string(static_cast<size_t>(depth + 1), ' ') + ":" + s->KeyAt(i).Text() + " ";
        describe(s->ValueAt(i), seen, out, depth + 1);
    }
}

std::vector<std::string> errors_now()
{
    std::vector<std::string> out;
    if (char **e = nxset_io_errors())
        for (; *e; ++e)
            out.emplace_back(*e);
    return out;
}

Outcome read_text(const std::string &text, NxSet *defs, int direct, bool lenient = false)
{
    int was = nxset_io_direct(direct);
    nxset_io_lenient(lenient ? 1 : 0);
    nxset_io_set_filename("policy.nxs");
    Outcome o;
    NxSet *s = nxset_from_string_defs(text.c_str(), defs);
    o.errors = errors_now();
    o.kind = nxset_io_kind();
    nxset_io_report(0, 0, "after");  // carries the line the read left behind
    o.after = errors_now().back();
    nxset_io_lenient(0);
    nxset_io_set_filename(nullptr);
    nxset_io_direct(was);
    o.ok = s != nullptr;
    if (s) {
        nxset_addref(s);
        const char *t = nxset_to_string_defs(nullptr, 0, s, defs);
        o.text = t ? t : "<not written>";
        t = nxset_to_string_by_name(nullptr, 0, s);
        o.by_name = t ? t : "<not written>";
        std::map<NxSet *, int> seen;
        describe(s, seen, o.shape, 0);
        nxset_release(s);
    }
    return o;
}

// The definitions the tests name: {objects: (Any (type any)) (Web)}.
NxSet *make_defs()
{
    NxSet *defs = new NxSet();
    NxSet *list = new NxSet();
    NxSet *any = new NxSet(NxAtom("Any"));
    any->Add(NxAtom("type"), new NxSet(NxAtom("any")));
    list->Add(NxAtom(""), any);
    list->Add(NxAtom(""), new NxSet(NxAtom("Web")));
    defs->Add(NxAtom("objects"), list);
    return defs;
}

void expect_same(const std::string &text, NxSet *defs, const std::string &what)
{
    for (bool lenient : {false, true}) {
        int atoms = nxatom_count();
        Outcome general = read_text(text, defs, 0, lenient);
        Outcome direct = read_text(text, defs, 1, lenient);
        SCOPED_TRACE(what + (lenient ? " (lenient)" : ""));
        EXPECT_EQ(direct.ok, general.ok);
        EXPECT_EQ(direct.text, general.text);
        EXPECT_EQ(direct.by_name, general.by_name);
        EXPECT_EQ(direct.shape, general.shape);
        EXPECT_EQ(direct.errors, general.errors);
        EXPECT_EQ(direct.kind, general.kind);
        EXPECT_EQ(direct.after, general.after);
        EXPECT_EQ(nxatom_count(), atoms) << "a read leaves atoms behind";
    }
}

std::string file_text(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A document shaped like the objects database: named objects with leaves,
// quoted values, nested lists, and groups that name earlier objects.
std::string document_direct(int objects)
{
    std::string t = "(\n\t:network_objects (network_objects\n";
    for (int i = 0; i < objects; ++i) {
        std::string n = std::to_string(i);
        t += "\t\t: (host-" + n + "\n\t\t\t:type (host)\n\t\t\t:ipaddr (10.1." + std::to_string(i % 250) + "." + n +
             ")\n\t\t\t:comments (\"kept 'as is' #" + n + "\")\n\t\t\t:color (\"dark green\")\n" +
             "\t\t\t:interfaces (\n\t\t\t\t: (eth0\n\t\t\t\t\t:netmask (255.255.255.0)\n\t\t\t\t)\n\t\t\t)\n" +
             "\t\t\t:empty ()\n\t\t\t: (\"\")\n\t\t)\n";
        if (i % 10 == 9) {
            t += "\t\t: (group-" + n + "\n\t\t\t:type (group)\n";
            for (int m = i - 9; m <= i; m += 3)
                t += "\t\t\t: host-" + std::to_string(m) + "\n";
            t += "\t\t\t: Any\n\t\t)\n";
        }
    }
    t += "\t)\n)\n";
    return t;
}

class TextFormDirect : public ::testing::Test {
protected:
    void SetUp() override { defs_.reset(make_defs()); }
    SetHolder defs_;
};

TEST_F(TextFormDirect, ValidTextsOfEveryShape)
{
    const char *const texts[] = {
        "(a)",
        "()",
        "(\"\")",
        "(\"quoted name\")",
        "(a\n)",
        "(a :b (c))",
        "(a\n\t:b (c)\n\t:d (e)\n)",
        "(a : (x) : (y) : (\"z z\"))",
        "(a :b (c) :d c)",                      // a leaf named again by its later sibling
        "(a :b (c :x (y)) :d c :e (f :g c))",   // and inside a later sibling's contents
        "(a :b (c) :d (e :f (c) :g c))",        // the nearest definition wins
        "(a :x Any :y Web :z (Any) :w Any)",    // the caller's definitions, then shadowed
        "(a : Any : Any : Any)",
        "(a :b (c : (d) : d : d) :e c :f c)",   // a shared set held several times
        "(a\r\n\t:b (c)\r\n\t:d (\"q\")\r\n)\r\n",
        "(a\r\n:b (c\rd)\r\n:e (f\r)\r\n)",     // a lone CR belongs to its token
        "(a :b (\"c\rd\"))",
        "(a # a comment (not a set\n :b (c) # another\n)",
        "# before\n\n(a)",
        "(a\t\t :b\t(c)\xff:d (e))",
        "(a :\tb (c))",                         // a blank after ':': the empty key
        "(a :\nb (c))",
        "(a :\r\n (c))",
        "(a :\x0b (c))",
        "(a :k(x) (c))",                        // a key may hold '(' after its first byte
        "(a :k:y (c))",
        "(a :\"quoted key\" (c))",
        "(a :b (c)) trailing (ignored",
        "(a :b (c))(second)",
        "(a\x0c:b (c))",
        "  \t\n(a :_local (x) :b (c))",
        "(a :b (c\x01\x02))",
        "(a :b (\"\xc3\xa9t\xc3\xa9\"))",
        "(a :b (\"x\") :c \"x\")",
        "(a :b (c) :d \"c\")",
        "(a :b (c) :d (c))",                    // the same name defined twice
    };
    for (const char *t : texts)
        expect_same(t, defs_, t);
}

TEST_F(TextFormDirect, TextsHandedToTheGeneralReader)
{
    const char *const texts[] = {
        "",
        "   \n# only a comment\n",
        "Any",                                // a defined name at the top
        "Nothing",
        "(a :b (\"two\nlines\"))",            // a quoted token over two lines
        "(a :b (\"two\r\nlines\"))",
        "(a :b (\"unclosed",
        "(\"unclosed name",
        "(a :b \"unclosed",
        "(a :b unknown)",                     // unknown names: an error, or dropped when lenient
        "(a :b unknown :c (d) :e unknown :f d)",
        "(a :b (c :d e) :e e)",               // names inside a set are not visible after it
        "(a :b (c)",
        "(a :b",
        "(a :b ",
        "(a :",
        "(a",
        "(",
        "(a b)",
        "(a :b (c) x)",
        "(a ::b (c))",
        "(a :b (c)))",
        "(a :b )",
        "(a :b (c) :d)",
        "(a :b (c) :d \n)",
        "(a :b ())",
        "(a :b :c (d))",
    };
    for (const char *t : texts)
        expect_same(t, defs_, t);
}

TEST_F(TextFormDirect, NestingAtAndPastTheLimit)
{
    for (int depth : {NXSET_IO_MAX_DEPTH - 1, NXSET_IO_MAX_DEPTH, NXSET_IO_MAX_DEPTH + 1, NXSET_IO_MAX_DEPTH + 2}) {
        std::string leafy, open;
        for (int i = 0; i < depth; ++i) {
            leafy += "(s" + std::to_string(i) + " :k ";
            open += "(s" + std::to_string(i) + " :k ";
        }
        leafy += "(leaf)";
        open += "(inner :x (y))";
        for (int i = 0; i < depth; ++i) {
            leafy += ")";
            open += ")";
        }
        expect_same(leafy, defs_, "leaf at depth " + std::to_string(depth));
        expect_same(open, defs_, "set at depth " + std::to_string(depth));
    }
}

TEST_F(TextFormDirect, ExpansionPastTheLimit)
{
    // Each set names the one before twice: small text, huge expansion.
    std::string t = "(top :a0 (x0)";
    for (int i = 1; i < 30; ++i)
        t += " :a" + std::to_string(i) + " (x" + std::to_string(i) + " : x" + std::to_string(i - 1) + " : x" +
             std::to_string(i - 1) + ")";
    t += ")";
    expect_same(t, defs_, "doubling");
    std::string small = "(top :a0 (x0) :a1 (x1 : x0 : x0) :a2 (x2 : x1 : x1))";
    expect_same(small, defs_, "small doubling");
}

TEST_F(TextFormDirect, LineCountAfterAReadIsTheGeneralReadersOwn)
{
    // The message after the read names the line the read stopped on.
    Outcome o = read_text("(a\n:b (c)\n\n:d (e)\n)\n\n(more)\n", defs_, 1);
    ASSERT_TRUE(o.ok);
    EXPECT_NE(o.after.find("line 5:"), std::string::npos) << o.after;
    expect_same("(a\r\n:b (c)\r\n# x\r\n:d (e)\r\n)\r\n", defs_, "CR LF lines");
    expect_same("(a # x\n:b (c) # y (\n)", defs_, "comments");
}

TEST_F(TextFormDirect, LargeDocumentsAndTheirSharing)
{
    std::string doc = document_direct(300);
    expect_same(doc, defs_, "document");
    // The sets named again are the very sets read earlier, held once more.
    int was = nxset_io_direct(1);
    SetHolder s(nxset_from_string_defs(doc.c_str(), defs_));
    nxset_io_direct(was);
    ASSERT_NE(s.get(), nullptr);
    NxSet *table = s->ValueAt(0);
    NxSet *first = table->ValueAt(0);
    NxSet *group = table->Find(NxAtom("group-9"));
    EXPECT_EQ(group, nullptr);  // list elements have the empty key
    group = table->ValueAt(10);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->Name().Text(), "group-9");
    EXPECT_EQ(group->ValueAt(1), first);
    EXPECT_EQ(first->RefCount(), 4);  // the table and the group
}

TEST_F(TextFormDirect, EveryCutAndChangedByteOfADocument)
{
    // Small enough to read at every cut; the bytes changed are those that
    // change the reading: structure, quotes, line ends, comments.
    const std::string doc = document_direct(12);
    for (size_t cut = 0; cut <= doc.size(); cut += 7)
        expect_same(doc.substr(0, cut), defs_, "cut at " + std::to_string(cut));
    const char swaps[] = {'(', ')', ':', '"', '\n', '\r', '#', ' ', '\t', 'x', '\xff'};
    uint32_t r = 12345;
    for (int n = 0; n < 400; ++n) {
        r = r * 1103515245u + 12345u;
        std::string t = doc;
        size_t at = (r >> 8) % t.size();
        t[at] = swaps[(r >> 3) % sizeof swaps];
        expect_same(t, defs_, "byte " + std::to_string(at) + " changed");
    }
}

TEST_F(TextFormDirect, TheFuzzCorpus)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::path(NX_FUZZ_CORPUS_DIR) / "nxset_read";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int files = 0;
    for (const auto &entry : fs::directory_iterator(dir)) {
        std::string t = file_text(entry.path());
        // The fuzz target's first '!' asks for lenient mode; read both ways here.
        expect_same(t, defs_, entry.path().filename().string());
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST_F(TextFormDirect, DefinitionsKeepTheirCountsWhateverTheOutcome)
{
    NxSet *any = defs_->ValueAt(0)->ValueAt(0);
    int before = any->RefCount();
    for (const char *t : {"(a : Any : Any :b unknown)", "(a : Any : Any :b (c)", "(a : Any : Any)"}) {
        for (int direct : {0, 1}) {
            int was = nxset_io_direct(direct);
            NxSet *s = nxset_from_string_defs(t, defs_);
            nxset_io_direct(was);
            nxset_release(s);
            EXPECT_EQ(any->RefCount(), before) << t << " direct " << direct;
        }
    }
}

TEST_F(TextFormDirect, ReadsInAnArenaAndInThePoolAgree)
{
    std::string doc = document_direct(200);
    for (unsigned after : {0u, 1u, 5u, 1024u, ~0u}) {
        unsigned old = nxset_io_arena_after(after);
        expect_same(doc, defs_, "arena after " + std::to_string(after));
        nxset_io_arena_after(old);
    }
}

} // namespace
