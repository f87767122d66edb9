// The key viewers against the test management server: the certificate
// authority's key is asked once and kept on the object (a refusal keeps
// nothing), both viewers group their long values, and without a connection
// they show nothing and send nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/test/dialogscript.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "vpn/keyviewers.h"

namespace {

// Opens the real dialogs under a script and compares the texts of their controls, the requests the
// server recorded and the boxes shown. SetUp prepares the server's answer file and an authority
// object before a test chooses to connect or to start locally. OpenCertKey then runs one opening
// of the certificate authority viewer and hands back what it displayed. The object lives through
// the whole test, so a key stored on it by one opening is there for the next.
const char kModulusGrouped[] = "c3a1f09e4b 7d22e81a5c 6f3390b4de 7721aa0c95 e6f14b8d03 c2797be5a6 4f1d";

// Copies of the field texts, taken while the dialog is open so that they can be compared after its
// controls are gone.
struct Shown {
  std::string id, date, exponent, modulus;
};

class KeyViewerTest : public EditorServerFixture<AppFixture> {
protected:
  NxSet *ca = nullptr;
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    std::filesystem::copy_file(NX_SOURCE_DIR "/tests/fixtures/server/cert-query.nxs", policy + "/cert-query.nxs");
    // The fixture holds its own reference until TearDown, as the dialogs are given the bare
    // pointer. The comment is quoted because it contains a blank.
    ca = nxset_addref(nxset_from_string("(corp-ca :type (ca) :comments (\"the CA\"))"));
    ASSERT_NE(ca, nullptr);
  }
  void TearDown() override
  {
    nxset_release(ca);
    EditorServerFixture::TearDown();
  }
  // DoModal blocks until the dialog closes, so the handler that reads the fields and clicks Cancel
  // has to be registered first.
  Shown OpenCertKey()
  {
    Shown shown;
    CCertAuthorityKeyDlg dlg(ca);
    NxDialogScript script;
    script.Expect(IDD_CERT_AUTHORITY_KEY, [&shown](NxDialogDriver &d) {
      shown = {d.Text(IDC_CA_KEY_ID).GetString(), d.Text(IDC_CA_KEY_DATE).GetString(),
               d.Text(IDC_CA_KEY_EXPONENT).GetString(), d.Text(IDC_CA_KEY_MODULUS).GetString()};
      d.Click(IDCANCEL);
    });
    dlg.DoModal();
    // Proves that the dialog did open. Without this, the tests that expect empty fields would pass
    // even if it never appeared.
    EXPECT_EQ(script.Remaining(), 0u);
    return shown;
  }
};

TEST_F(KeyViewerTest, TwoOpeningsAskTheServerOnceAndShowTheKeyGrouped)
{
  // A fatal failure inside the helper ends only the helper, so the test has to check for it and
  // stop here.
  ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect());
  // The first pass gets the key from the server and the second must show the same texts from the
  // object, which is why one request is expected below.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    Shown shown = OpenCertKey();
    EXPECT_EQ(shown.id, "4f1c2a90");
    EXPECT_EQ(shown.date, "12-Mar-2026 10:15:00");
    EXPECT_EQ(shown.exponent, "65537");
    // The digits are set in groups of ten; the four left over at the end form a short group.
    EXPECT_EQ(shown.modulus, kModulusGrouped);
  }
  // Each set returned carries a reference that the test has to release.
  std::vector<NxSet *> sent = Requests("cert-query");
  ASSERT_EQ(sent.size(), 1u);
  // The object goes whole, with its name emptied.
  NxSet *object = sent[0]->Find(NxAtom("body"))->Find(NxAtom("object"));
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->Name().Text(), "");
  EXPECT_STREQ(object->Find(NxAtom("type"))->Name().Text(), "ca");
  EXPECT_STREQ(object->Find(NxAtom("comments"))->Name().Text(), "the CA");
  for (NxSet *s : sent)
    nxset_release(s);
  // The key is kept on the object, as a local attribute the set text leaves out.
  NxSet *kept = ca->Find(NxAtom(kRwCertAuthorityKeyAttr));
  ASSERT_NE(kept, nullptr);
  EXPECT_STREQ(kept->Find(NxAtom("key-id"))->Name().Text(), "4f1c2a90");
  const char *text = nxset_to_string(nullptr, 0, ca);
  ASSERT_NE(text, nullptr);
  // The key's id serves as the search text: the stored attribute must not appear in the set's text
  // form, though Find has just returned it.
  EXPECT_EQ(std::string(text).find("4f1c2a90"), std::string::npos) << text;
  EXPECT_EQ(boxes.Shown().size(), 0u);
}

TEST_F(KeyViewerTest, ARefusalShowsTheServersErrorKeepsNothingAndTheNextOpeningAsksAgain)
{
  ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect());
  // The rule covers one request, so the second opening below gets the normal answer. Blanks in the
  // error text are sent as %20.
  ASSERT_EQ("ok", server->Command("rule subject=cert-query status=error code=9 errtext=no%20such%20authority"));
  // The box comes up while the dialog is being opened, so its answer must be waiting beforehand.
  boxes.Answer(IDOK);
  Shown shown = OpenCertKey();
  EXPECT_EQ(shown.id, "");
  EXPECT_EQ(shown.modulus, "");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "no such authority");
  EXPECT_EQ(ca->Find(NxAtom(kRwCertAuthorityKeyAttr)), nullptr);

  shown = OpenCertKey();
  EXPECT_EQ(shown.id, "4f1c2a90");
  // The refused request counts too: one refusal and one answer.
  EXPECT_EQ(RequestCount("cert-query"), 2u);
  EXPECT_NE(ca->Find(NxAtom(kRwCertAuthorityKeyAttr)), nullptr);
}

// Each full group of four is followed by a blank, even the last: eight digits give "0123 4567 "
// with a blank at the end, while eighteen end in the short group "01" without one. An object with
// no _public still shows its id and name beside an empty value.
TEST_F(KeyViewerTest, TheDiffieHellmanValueIsShownInGroupsOfFour)
{
  ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect());
  struct Case {
    const char *object;
    const char *id, *name, *value;
  } cases[] = {
      {"(corp-gw :nxkey (k-17) :_public (0123456789abcdef01))", "k-17", "corp-gw", "0123 4567 89ab cdef 01"},
      {"(corp-gw :nxkey (k-17) :_public (01234567))", "k-17", "corp-gw", "0123 4567 "},
      {"(edge-gw :nxkey (k-2))", "k-2", "edge-gw", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.object);
    NxSet *object = nxset_addref(nxset_from_string(c.object));
    ASSERT_NE(object, nullptr);
    CDhPublicKeyDlg dlg(object);
    NxDialogScript script;
    script.Expect(IDD_DH_PUBLIC_KEY, [&c](NxDialogDriver &d) {
      EXPECT_STREQ(d.Text(IDC_DH_KEY_ID), c.id);
      EXPECT_STREQ(d.Text(IDC_DH_KEY_NAME), c.name);
      EXPECT_STREQ(d.Text(IDC_DH_KEY_PUBLIC), c.value);
      d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    nxset_release(object);
  }
  EXPECT_EQ(server->Requests().size(), 0u) << "the Diffie-Hellman viewer asks nothing";
}

TEST_F(KeyViewerTest, WithoutAConnectionBothViewersShowNothingAndSendNothing)
{
  // rfind from position 0 tests whether the reply starts with "ok ". The server has its data
  // loaded, so an empty request list shows that the editor did not ask.
  ASSERT_EQ(0u, server->Command("database " + policy).rfind("ok ", 0));
  ASSERT_TRUE(StartLocal());
  Shown shown = OpenCertKey();
  EXPECT_EQ(shown.id, "");
  EXPECT_EQ(shown.date, "");
  EXPECT_EQ(shown.modulus, "");
  EXPECT_EQ(ca->Find(NxAtom(kRwCertAuthorityKeyAttr)), nullptr);

  // Id, name and value are all present on the object, so the empty fields come from the missing
  // connection and not from missing data.
  NxSet *object = nxset_addref(nxset_from_string("(corp-gw :nxkey (k-17) :_public (0123456789))"));
  CDhPublicKeyDlg dlg(object);
  NxDialogScript script;
  script.Expect(IDD_DH_PUBLIC_KEY, [](NxDialogDriver &d) {
    EXPECT_STREQ(d.Text(IDC_DH_KEY_ID), "");
    EXPECT_STREQ(d.Text(IDC_DH_KEY_NAME), "");
    EXPECT_STREQ(d.Text(IDC_DH_KEY_PUBLIC), "");
    d.Click(IDOK);
  });
  dlg.DoModal();
  nxset_release(object);
  EXPECT_EQ(server->Requests().size(), 0u);
  EXPECT_EQ(boxes.Shown().size(), 0u);
}

// The key kept on a store object is local: the objects as they go to the
// server (the binary form, without definitions) leave it out.
TEST_F(KeyViewerTest, TheKeptKeyOfAStoreObjectNeverGoesOut)
{
  ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect());
  CNxObjectStore *store = app->GetStore();
  // The object belongs to the store, so it is not released here.
  CNxObject *gw = store->FindObject("corp-gw");
  ASSERT_NE(gw, nullptr);
  {
    CCertAuthorityKeyDlg dlg(gw->GetSet());
    NxDialogScript script;
    script.Expect(IDD_CERT_AUTHORITY_KEY, [](NxDialogDriver &d) {
      EXPECT_STREQ(d.Text(IDC_CA_KEY_ID), "4f1c2a90");
      d.Click(IDCANCEL);
    });
    dlg.DoModal();
  }
  // Makes sure the key really was stored; otherwise its absence from the encoded form would prove
  // nothing.
  ASSERT_NE(gw->GetSet()->Find(NxAtom(kRwCertAuthorityKeyAttr)), nullptr);
  NxSet *objects = store->GetObjectsSet();
  ASSERT_NE(objects, nullptr);
  size_t length = 0;
  unsigned char *wire = EncodeNxSet(objects, &length, 0, nullptr);
  ASSERT_NE(wire, nullptr);
  NxSet *decoded = nxset_addref(DecodeNxSet(wire, length, nullptr));
  // The decoded set is still used after this, so it must not point into the encoded buffer.
  free(wire);
  ASSERT_NE(decoded, nullptr);
  const char *text = nxset_to_string(nullptr, 0, decoded);
  ASSERT_NE(text, nullptr);
  // Finding corp-gw shows that the object itself was encoded, so an empty result cannot pass the
  // check for the missing key.
  EXPECT_NE(std::string(text).find("corp-gw"), std::string::npos);
  EXPECT_EQ(std::string(text).find("4f1c2a90"), std::string::npos);
  nxset_release(decoded);
}

}  // namespace
