// What the key pages send and keep, without a server: the request bodies,
// the appliers of the answers, the unsigned key files and the SPI prefix.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "tests/rulewright/support/rulefixture.h"
#include "vpn/keyrequests.h"
#include "vpn/pkidialogs.h"
#include "vpn/spikeypages.h"
#include "vpn/udhfile.h"

namespace {

// Runs the key-page helpers on sets parsed from text and on files in a temporary folder, with no
// server behind them. Several tests are tables: a row gives an input set or text, a helper is
// called on it, and the result is compared attribute by attribute. Attr turns a lookup into a
// string for that, so "<absent>" (no such attribute, or no set at all) stays distinct from an
// attribute stored with an empty value. Owned keeps the parsed and built sets alive for the length
// of a scope, and UdhFileTest gives each file test its own folder.
std::string Attr(NxSet *set, const char *key)
{
  NxSet *value = set ? set->Find(NxAtom(key)) : nullptr;
  return value ? value->Name().Text() : "<absent>";
}

// Holds one reference to a set for the length of a scope, so a fatal assertion that returns early
// still releases it. A set from ParseSet gets its reference here, while a set that is already
// counted must come in through Taken.
struct Owned {
  NxSet *set;
  explicit Owned(NxSet *s) : set(nxset_addref(s)) {}
  // A set that already comes with its one reference (the request bodies).
  struct Taken {};
  // No reference is added here: the destructor releases once, so a second count would keep the set
  // alive for good.
  Owned(NxSet *s, Taken) : set(s) {}
  // A copy would release the same single reference a second time.
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
  ~Owned() { nxset_release(set); }
  NxSet *operator->() const { return set; }
  // Lets an Owned be passed straight to helpers that take a set pointer. The callee only borrows
  // it, as the reference stays with this object.
  operator NxSet *() const { return set; }
};

// The kind decides how the body's object says which gateway it means: by a "#name" reference with
// "#_" before the name, by nothing at all, or by its own name. When a location attribute is
// passed, one missing from the set is filled in from :location, internal giving "local" and
// external giving "remote". The row with "External" shows that capitals do not matter there, and
// the last row that a stored value wins over the derived one.
TEST(KeyRequestBody, EachKindNamesTheObjectItsWay)
{
  struct Case {
    const char *what;
    RwKeyBodyKind kind;
    const char *location;  // attribute defaulted, or null
    const char *working;
    std::string name, ref, keyloc;
  } cases[] = {
      {"reference", RW_KEYBODY_REFERENCE, nullptr, "(gw :location (internal))", "", "#_gw", "<absent>"},
      {"anonymous", RW_KEYBODY_ANONYMOUS, nullptr, "(gw :location (internal))", "", "<absent>", "<absent>"},
      {"named", RW_KEYBODY_NAMED, nullptr, "(gw :location (internal))", "gw", "<absent>", "<absent>"},
      {"internal gets local", RW_KEYBODY_REFERENCE, "keyloc", "(gw :location (internal))", "", "#_gw", "local"},
      {"external gets remote", RW_KEYBODY_REFERENCE, "keyloc", "(gw :location (External))", "", "#_gw", "remote"},
      {"a stored location stays", RW_KEYBODY_REFERENCE, "keyloc", "(gw :location (external) :keyloc (local))", "",
       "#_gw", "local"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Owned working(ParseSet(c.working));
    Owned body(RwKeyRequestBody(working, c.kind, c.location), Owned::Taken{});
    NxSet *object = body->Find(NxAtom("object"));
    // Fatal, because the lines below go through this pointer.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(std::string(object->Name().Text()), c.name);
    NxSet *ref = object->Find(NxAtom("#name"));
    // A missing "#name" reads the same as a missing refname, so one expected column serves the
    // kinds without a reference too.
    EXPECT_EQ(ref ? Attr(ref, "refname") : "<absent>", c.ref);
    EXPECT_EQ(Attr(object, "keyloc"), c.keyloc);
    // The page's own set is not touched.
    EXPECT_EQ(std::string(working->Name().Text()), "gw");
    EXPECT_EQ(working->Find(NxAtom("#name")), nullptr);
    // Only the last row's text holds a keyloc, and its value is local. In the two rows where the
    // body gets a default, the working set must still have none.
    EXPECT_EQ(Attr(working, "keyloc"), std::string(c.working).find("keyloc") != std::string::npos ? "local"
                                                                                                     : "<absent>");
  }
}

// Feeds each applier an answer and reads back what it stored. The flags choose the attribute
// family: true for RwApplyCaKey moves the id from nxsignkey to skipsignkey, and the first flag of
// RwApplySkipDhKey moves everything to the 512 names. Its second flag lets the numeric dates
// through. The last flag of both DH appliers marks a query, whose answer brings dates but leaves
// the stored key id alone.
TEST(KeyAnswers, AppliersStoreTextsAndPresentEntriesOnly)
{
  struct Case {
    const char *what;
    // The appliers take different flags, so each row binds its own in a lambda and the loop can
    // call them all alike.
    std::function<void(NxSet *, NxSet *)> apply;
    const char *answer;
    // Only the attributes listed are checked; "<absent>" demands that the applier left that one
    // out.
    std::vector<std::pair<const char *, const char *>> expected;
  } cases[] = {
      {"CA key", [](NxSet *s, NxSet *a) { RwApplyCaKey(s, a, false); }, "(result :key-id (k1) :date (d))",
       {{"nxsignkey", "k1"}, {"skipsignkey", "<absent>"}}},
      {"CA key without id", [](NxSet *s, NxSet *a) { RwApplyCaKey(s, a, false); }, "(result :date (d))",
       {{"nxsignkey", ""}}},
      {"SKIP CA key", [](NxSet *s, NxSet *a) { RwApplyCaKey(s, a, true); }, "(result :key-id (k2))",
       {{"skipsignkey", "k2"}, {"nxsignkey", "<absent>"}}},
      {"NXZ DH", [](NxSet *s, NxSet *a) { RwApplyNxzDhKey(s, a, false); },
       "(result :key-id (d1) :date (D) :public (P) :exp-date (E))",
       {{"nxkey", "d1"}, {"_date", "D"}, {"_public", "P"}, {"_expskipdate", "E"}}},
      {"NXZ DH without id or expiry", [](NxSet *s, NxSet *a) { RwApplyNxzDhKey(s, a, false); },
       "(result :date (D) :public (P))", {{"nxkey", ""}, {"_expskipdate", "<absent>"}}},
      {"NXZ DH query", [](NxSet *s, NxSet *a) { RwApplyNxzDhKey(s, a, true); }, "(body :date (D))",
       {{"nxkey", "old"}, {"_date", "D"}, {"_public", "<absent>"}}},
      {"SKIP generate", [](NxSet *s, NxSet *a) { RwApplySkipDhKey(s, a, false, true, false); },
       "(result :key-id (s1) :date (D) :date-int (11) :public (P) :exp-date (E) :exp-date-int (22))",
       {{"skipkey", "s1"}, {"_skipdate", "D"}, {"skipdateint", "11"}, {"_skippublic", "P"},
        {"_expskipdate", "E"}, {"_expskipdateint", "22"}, {"skip512key", "<absent>"}}},
      {"SKIP get keeps no numeric dates", [](NxSet *s, NxSet *a) { RwApplySkipDhKey(s, a, false, false, false); },
       "(result :key-id (s1) :date (D) :date-int (11) :public (P) :exp-date-int (22))",
       {{"skipkey", "s1"}, {"skipdateint", "<absent>"}, {"_expskipdateint", "<absent>"},
        {"_expskipdate", "<absent>"}}},
      {"exportable generate", [](NxSet *s, NxSet *a) { RwApplySkipDhKey(s, a, true, true, false); },
       "(result :key-id (x1) :date (D) :date-int (11) :public (P))",
       {{"skip512key", "x1"}, {"_skip512date", "D"}, {"skip512dateint", "11"}, {"_skip512public", "P"},
        {"skipkey", "<absent>"}, {"_skipdate", "<absent>"}}},
      {"exportable query", [](NxSet *s, NxSet *a) { RwApplySkipDhKey(s, a, true, true, true); },
       "(body :date (D) :exp-date-int (33))",
       {{"skip512key", "<absent>"}, {"_skip512date", "D"}, {"_expskip512dateint", "33"},
        {"_skip512public", "<absent>"}}},
      {"file read", [](NxSet *s, NxSet *a) { RwApplyReadUdh(s, a, false); },
       "(body :key-id (u1) :date (D) :public (P) :exp-date (E) :date-int (5))",
       {{"skipkey", "u1"}, {"_expskipdate", "E"}, {"skipdateint", "<absent>"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The old id tells two cases apart: a new key answered without :key-id overwrites nxkey with
    // an empty text, while a query must leave "old" standing.
    Owned set(ParseSet("(gw :nxkey (old))"));
    Owned answer(ParseSet(c.answer));
    c.apply(set, answer);
    for (auto &[key, value] : c.expected)
      EXPECT_EQ(Attr(set, key), value) << key;
  }
  // No answer stores nothing.
  Owned set(ParseSet("(gw)"));
  RwApplyCaKey(set, nullptr, false);
  RwApplySkipDhKey(set, nullptr, false, true, false);
  // The set started with no attributes, so a count of zero also rules out stray ones that no row
  // names.
  EXPECT_EQ(set->Count(), 0);
}

// Besides the id, the applier keeps the answer itself under one attribute, so the exponent and
// modulus can be read later. The exponent comes back as "010001", its leading zero intact, because
// it is kept as text and not as a number.
TEST(KeyAnswers, TheWholeCaKeyIsCachedAsTheServerSentIt)
{
  Owned set(ParseSet("(gw)"));
  Owned result(ParseSet("(result :key-id (k1) :date (d) :exponent (010001) :modulus (abcdef))"));
  RwApplyCaKey(set, result, false);
  NxSet *cached = set->Find(NxAtom("_certificate-authority-key"));
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(Attr(cached, "modulus"), "abcdef");
  EXPECT_EQ(Attr(cached, "exponent"), "010001");
}

// No session is set up here, so RunKeyOperation must return before it calls the applier and before
// it leaves the mark named by its last argument.
TEST(KeyOperation, WithoutASessionNothingRunsAndNothingIsStored)
{
  Owned set(ParseSet("(gw)"));
  Owned body(RwKeyRequestBody(set, RW_KEYBODY_REFERENCE), Owned::Taken{});
  bool applied = false;
  EXPECT_EQ(RunKeyOperation(set, "generate-cert-key", body, 635, 636, [&](NxSet *) { applied = true; }, "#cert-gen"),
            RW_KEY_NO_SESSION);
  EXPECT_FALSE(applied);
  EXPECT_EQ(Attr(set, "#cert-gen"), "<absent>");
  // With no session a query has no answer to give, which callers see as null.
  EXPECT_EQ(RwKeyQuery("cert-query", body), nullptr);
}

class UdhFileTest : public ::testing::Test {
protected:
  std::string dir;
  void SetUp() override
  {
    // A writable array, because mkdtemp puts the chosen name over the six X characters in place.
    char pattern[] = "/tmp/udhXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Writes the string at its full length, zero bytes included. The stream is a temporary, so it is
  // flushed and closed before the path is returned.
  std::string Write(const char *name, const std::string &bytes)
  {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  static std::string Read(const std::string &path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Counts the top level only, so a file inside a subfolder does not add to it.
  size_t Entries() const
  {
    size_t n = 0;
    for (auto &e : std::filesystem::directory_iterator(dir)) {
      (void)e;
      ++n;
    }
    return n;
  }
};

// Pins the size limits from both sides: 1 and 500 bytes are read, 0 and 501 are refused as
// corrupt, and a missing file gets a result of its own.
TEST_F(UdhFileTest, AKeyFileIsReadWholeOrNotAtAll)
{
  struct Case {
    const char *what;
    size_t size;
    RwUdhReadResult result;
  } cases[] = {
      {"one byte", 1, RW_UDH_READ_OK},
      {"the largest key", 500, RW_UDH_READ_OK},
      {"one byte more", 501, RW_UDH_CORRUPT},
      {"empty", 0, RW_UDH_CORRUPT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes(c.size, '\x5a');
    // Ends the key in a zero byte, so a reader that treated it as a C string would come back one
    // byte short. The empty row is skipped, as size - 1 would wrap around.
    if (c.size)
      bytes[c.size - 1] = '\0';
    std::string path = Write("key.udh", bytes);
    // Old content in the output shows that a failed read empties it instead of leaving the
    // previous key there.
    std::string read = "stale";
    EXPECT_EQ(RwReadUdhFile(path.c_str(), read), c.result);
    EXPECT_EQ(read, c.result == RW_UDH_READ_OK ? bytes : std::string());
  }
  std::string read;
  EXPECT_EQ(RwReadUdhFile((dir + "/none.udh").c_str(), read), RW_UDH_CANNOT_OPEN);
}

// Two hex digits make a byte and the pairs are taken from the end: "0a0b" holds 0a and 0b and
// gives 0b 0a. An odd count, other characters and an empty text are refused with the output
// emptied. 1000 digits make 500 bytes, the largest key file that is read, and 1002 digits make
// 501, one too many.
TEST_F(UdhFileTest, KeyTextsTurnIntoBytesLastByteFirst)
{
  struct Case {
    std::string text;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"0a0b", true, std::string("\x0b\x0a", 2)},
      {"FF00", true, std::string("\x00\xff", 2)},
      {"abc", false, ""},
      {"zz", false, ""},
      {"", false, ""},
      {std::string(1000, '1'), true, std::string(500, '\x11')},
      {std::string(1002, '1'), false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 8));
    std::string bytes = "stale";
    EXPECT_EQ(RwUdhBytesFromText(c.text.c_str(), bytes), c.ok);
    EXPECT_EQ(bytes, c.bytes);
  }
  // The set form of the same bytes round-trips.
  Owned body(ParseSet("(body)"));
  std::string bytes("\x01\x02\xfe", 3);
  // Storing binary must turn the order round as well: for 01 02 fe to come back unchanged, the
  // stored text has to begin with the pair for fe.
  nxobj_set_bin(body, "keydata", reinterpret_cast<const unsigned char *>(bytes.data()), 3);
  std::string back;
  EXPECT_TRUE(RwUdhBytesFromText(Attr(body, "keydata").c_str(), back));
  EXPECT_EQ(back, bytes);
}

TEST_F(UdhFileTest, AWriteReplacesTheFileOnlyWhenItIsComplete)
{
  std::string path = Write("gw.udh", "old key");
  // The length is given because the key has a zero byte in the middle; a plain literal would stop
  // after "new".
  ASSERT_TRUE(RwWriteUdhFile(path.c_str(), std::string("new\0key", 7)));
  EXPECT_EQ(Read(path), std::string("new\0key", 7));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The file holds an unsigned key, so only its owner may read or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // One entry means that no temporary file was left beside the key after a successful write.
  EXPECT_EQ(Entries(), 1u);

  // A folder in the file's place cannot be replaced: it stays, and no
  // temporary file is left beside it.
  std::string folder = dir + "/taken.udh";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  std::ofstream(folder + "/inside") << "kept";
  EXPECT_FALSE(RwWriteUdhFile(folder.c_str(), "key"));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(Read(folder + "/inside"), "kept");
  // The two entries are gw.udh and the folder taken.udh.
  EXPECT_EQ(Entries(), 2u);
  // Nor can a file in a folder that is not there.
  EXPECT_FALSE(RwWriteUdhFile((dir + "/no/such.udh").c_str(), "key"));
}

// The request carries a changed copy of the certificate entry: its name is emptied, the old name
// moves to certname, and "#name" refers to the host, so corp-gw becomes "#_corp-gw". Other
// attributes such as status travel along.
TEST(PkiRequests, TheElementNamesTheHostAndTheNickname)
{
  Owned certificate(ParseSet("(gw-cert :status (signed) :dn (CN=gw))"));
  Owned host(ParseSet("(corp-gw :type (gateway))"));
  Owned body(RwPkiRequestBody(certificate, host), Owned::Taken{});
  NxSet *element = body->Find(NxAtom("object"));
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Name().Text(), "");
  // Attr accepts null, so a missing "#name" fails as a mismatch and does not crash.
  EXPECT_EQ(Attr(element->Find(NxAtom("#name")), "refname"), "#_corp-gw");
  EXPECT_EQ(Attr(element, "certname"), "gw-cert");
  EXPECT_EQ(Attr(element, "status"), "signed");
  EXPECT_EQ(std::string(certificate->Name().Text()), "gw-cert") << "the entry itself is not touched";
  EXPECT_EQ(certificate->Find(NxAtom("certname")), nullptr);
}

// A result signs the certificate entry and may also update the host. The host's isakmp.dn follows
// the new DN only when isakmp.allowed_cert names this certificate: with gw-cert there CN=old
// becomes CN=new, with "other" it stays. A host without these attributes does not gain isakmp.dn.
TEST(PkiRequests, ResultsWriteTheCertificateAndTheHostsMatching)
{
  struct Case {
    const char *what;
    const char *host;
    const char *result;
    std::vector<std::pair<const char *, const char *>> certificate, hostAfter;
  } cases[] = {
      {"plain", "(gw)", "(result :dn (CN=gw) :host_cert (PEM) :key-id (k1))",
       {{"dn", "CN=gw"}, {"status", "signed"}, {"temp_cert", "PEM"}, {"pkisignkey", "k1"},
        {"#dorazor-pki-gen", "true"}, {"_cachange", "<absent>"}, {"_dn", "<absent>"}},
       {{"isakmp.dn", "<absent>"}}},
      {"the CA's certificate changed", "(gw)",
       "(result :dn (CN=gw) :host_cert (PEM) :key-id (k1) :ca_cert_changed (true) :new-ca-dn (CN=ca2) :new-ca-key-id "
       "(ca-k2))",
       {{"_cachange", ""}, {"_dn", "CN=ca2"}, {"_cacertificate", "ca-k2"}}, {}},
      {"the host matches by this certificate", "(gw :isakmp.dn (CN=old) :isakmp.allowed_cert (gw-cert))",
       "(result :dn (CN=new) :key-id (k1))", {{"dn", "CN=new"}}, {{"isakmp.dn", "CN=new"}}},
      {"the host matches by another", "(gw :isakmp.dn (CN=old) :isakmp.allowed_cert (other))",
       "(result :dn (CN=new) :key-id (k1))", {{"dn", "CN=new"}}, {{"isakmp.dn", "CN=old"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // This name is what the host's isakmp.allowed_cert is compared with in the rows above.
    Owned certificate(ParseSet("(gw-cert)"));
    Owned host(ParseSet(c.host));
    Owned result(ParseSet(c.result));
    RwApplyDorazorResult(certificate, host, result);
    for (auto &[key, value] : c.certificate)
      EXPECT_EQ(Attr(certificate, key), value) << key;
    for (auto &[key, value] : c.hostAfter)
      EXPECT_EQ(Attr(host, key), value) << key;
  }
  Owned request(ParseSet("(zen :dn (CN=typed))"));
  Owned result(ParseSet("(result :host_certreq (REQ) :key-id (k9))"));
  // A certificate request is not signed yet: the same temp_cert slot takes the request text, the
  // status becomes "unsigned", and the DN the user typed stays because the result brings none.
  RwApplyCertRequestResult(request, result);
  EXPECT_EQ(Attr(request, "status"), "unsigned");
  EXPECT_EQ(Attr(request, "temp_cert"), "REQ");
  EXPECT_EQ(Attr(request, "pkisignkey"), "k9");
  EXPECT_EQ(Attr(request, "#certreq-pki-gen"), "true");
  EXPECT_EQ(Attr(request, "dn"), "CN=typed");
}

// Only the prefix is looked at, not whether the rest is hex: "x12" becomes "0xx12". A capital "0X"
// is rewritten to "0x" and not doubled, and an empty field stays empty so that it does not turn
// into a bare prefix.
TEST(SpiPrefix, TheHexPrefixIsPutInFrontOnce)
{
  struct Case {
    const char *typed, *shown;
  } cases[] = {
      {"", ""}, {"01f4", "0x01f4"}, {"0x1f4", "0x1f4"}, {"0X200", "0x200"}, {"x12", "0xx12"}, {"0", "0x0"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(std::string(RwPrefixSpiText(c.typed).GetString()), c.shown) << c.typed;
}

}  // namespace
