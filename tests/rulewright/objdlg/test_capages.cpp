// The certificate-authority sheet without a server: the second tab follows
// the CA kind, OK wants what the kind needs to accept certificates, a
// configured CA keeps its name and kind, and the revocation sources.
#include <gtest/gtest.h>

#include <string>

#include "objdlg/capages.h"
#include "tests/rulewright/objdlg/svrfixture.h"

namespace {

// Edits certificate authorities in their property sheet with no server behind it, checking what OK
// demands, what it writes and which tabs are shown. Each test builds a CA from set text, and
// EditObject opens the sheet, runs the handler on it and returns 1 after OK or 2 after Cancel.
// Answers to message boxes are queued before the click that raises them. Handlers copy what they
// see into locals, which are compared once the sheet has closed.
class CaPageTest : public ServerSheetFixture {
protected:
  using Rows = std::vector<std::string>;
  // Clears the earlier boxes so that the first one shown belongs to this click, and queues the
  // answer beforehand because the box is raised inside the click. Returns "" when OK asked
  // nothing.
  std::string Ok(NxDialogDriver &d, int answer)
  {
    boxes.Clear();
    boxes.Answer(answer);
    d.Click(IDOK);
    std::string text = boxes.Shown().empty() ? "" : boxes.Shown()[0].text;
    return text;
  }
};

TEST_F(CaPageTest, TheSecondTabFollowsTheKind)
{
  CNxObject *ca = Server("(ca1 :type (ca) :ca_type (Dorazor) :color (blue))");
  std::vector<Rows> seen;
  std::string label;
  EditObject(ca, "CA Properties", [&](NxDialogDriver &d) {
    seen.push_back(Tabs(d));
    // Row 2 is Zentra, 1 Dorazor and 0 Tunvara. Going back to kinds already visited shows that the
    // second tab is replaced each time and not added to. With the tabs read before the loop this
    // makes six entries.
    for (int row : {2, 1, 0, 2, 1}) {
      d.Select(IDC_CA_TYPE, row);
      seen.push_back(Tabs(d));
    }
    // The last row chosen was Dorazor, so the label read here must be that kind's.
    d.SelectTab(1);
    label = d.Text(IDC_CA_VERSION_LABEL).GetString();
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(seen, (std::vector<Rows>{{"General", "Dorazor PKI"},
                                     {"General", "Zentra PKI"},
                                     {"General", "Dorazor PKI"},
                                     {"General", "Tunvara CM"},
                                     {"General", "Zentra PKI"},
                                     {"General", "Dorazor PKI"}}));
  EXPECT_EQ(label, "Dorazor PKI Version:");
}

TEST_F(CaPageTest, OkWantsWhatTheKindNeedsToAcceptCertificates)
{
  // The first two rows are errors: the sheet stays open even though the box is answered with OK.
  // The last two are warnings, where the answer decides: Cancel keeps the sheet open and OK lets
  // it close.
  struct Case {
    const char *what, *set;
    int answer;  // to the box
    const char *message;
    bool closes;
  } cases[] = {
      {"Zentra without a certificate", "(ca :type (ca) :ca_type (\"Zentra PKI\") :color (blue))", IDOK,
       "In order to accept certificates issued by this CA\nyou must get the CA certificate (from the Zentra PKI tab).",
       false},
      {"Dorazor without its ini file", "(ca :type (ca) :ca_type (Dorazor) :color (blue))", IDOK,
       "In order to accept certificates issued by this CA,\nyou must get the dorazor.ini file (from the Dorazor PKI "
       "tab).",
       false},
      {"Tunvara without a certificate, cancelled",
       "(ca :type (ca) :ca_type (TunvaraCM) :dorazor_ini (\"dorazor_ca.ini\") :color (blue))", IDCANCEL,
       "WARNING: You did not get the CA certificate.\nWhen you generate a certificate on this CA, the CA's own "
       "certificate will be automatically fetched.\nOtherwise you must get the CA's certificate (from the Tunvara CM "
       "tab) before continuing.",
       false},
      {"Dorazor without a certificate, confirmed",
       "(ca :type (ca) :ca_type (Dorazor) :dorazor_ini (\"dorazor_ca.ini\") :color (blue))", IDOK,
       "WARNING: You did not get the CA certificate.\nWhen you generate a certificate on this CA, the CA's own "
       "certificate will be automatically fetched.\nOtherwise you must get the CA's certificate (from the Dorazor PKI "
       "tab) before continuing.",
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CNxObject *ca = Server(c.set);
    std::string shown;
    UINT icon = 0;
    int result = EditObject(ca, "CA Properties", [&](NxDialogDriver &d) {
      shown = Ok(d, c.answer);
      icon = boxes.Shown().empty() ? 0 : boxes.Shown()[0].icon();
      EXPECT_EQ(d.IsOpen(), !c.closes);
      // A refused OK leaves the sheet open, and it has to be closed for EditObject to return.
      if (d.IsOpen())
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(shown, c.message);
    // The error icon is expected for the rows that stay open although the answer was OK, which are
    // the two missing-item errors.
    EXPECT_EQ(icon, UINT(c.closes || c.answer == IDCANCEL ? MB_ICONWARNING : MB_ICONERROR));
    EXPECT_EQ(result, c.closes ? 1 : 2);
    if (c.closes) {
      // A Dorazor CA saved without a version gets 3.0, marked as changed.
      EXPECT_EQ(Attr(ca, "dorazor_version"), "30");
      EXPECT_EQ(Attr(ca, "#pki-ca-dorazor-ver-change"), "true");
    }
    // The rows share the name ca, so each object leaves the table before the next is filed.
    store.GetCategory(NXCAT_SERVERS)->Remove(ca, nullptr);
    delete ca;
  }
}

TEST_F(CaPageTest, AfterTheCertificateGetTheMissingCertificateIsNotAskedAbout)
{
  // The ini file is present but no certificate is, the state that raised the warning in the last
  // row of the previous test.
  CNxObject *ca = Server("(ca :type (ca) :ca_type (Dorazor) :dorazor_version (40) :dorazor_ini (\"x.ini\") "
                         ":color (blue))");
  int result = EditObject(ca, "CA Properties", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    // Even with the note answered by Cancel, having used the Get button is enough for OK to close
    // without the warning.
    boxes.Answer(IDCANCEL);  // the note
    d.Click(IDC_CA_CERT_GET);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONINFORMATION));
    boxes.Clear();
    d.Click(IDOK);
    EXPECT_TRUE(boxes.Shown().empty());
  });
  EXPECT_EQ(result, 1);
  // A Dorazor CA that already has a version keeps it; 30 is filled in where there is none.
  EXPECT_EQ(Attr(ca, "dorazor_version"), "40");
}

// A stored CA (one its manager opened, with the rename marker) OK'd
// untouched keeps what it was stored with, but a Tunvara CM or Dorazor CA
// is still given the version its kind needs.
TEST_F(CaPageTest, AStoredCaOkdUntouchedKeepsItsStateButGetsTheVersionItsKindNeeds)
{
  // Tunvara is forced from 40 to 30, Dorazor gets 30 when it has no version, and Dorazor at 50 is
  // left alone.
  struct Case {
    const char *what, *kind, *version, *written;
  } cases[] = {
      {"Tunvara CM at another version", "TunvaraCM", " :dorazor_version (40)", "30"},
      {"Dorazor without a version", "Dorazor", "", "30"},
      {"Dorazor at its own version", "Dorazor", " :dorazor_version (50)", "50"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The ini file and the certificate key are there so that OK has nothing to ask, and #oldname
    // marks the CA as stored.
    CNxObject *ca = Server(std::string("(ca :type (ca) :ca_type (") + c.kind + ")" + c.version +
                           " :dorazor_ini (\"x.ini\") :cacertsignkey (k) :#oldname (ca))");
    int result = EditObject(ca, "CA Properties", [&](NxDialogDriver &d) {
      // Visiting both tabs gives each page the chance to write its defaults, which the checks
      // below must not find.
      d.SelectTab(1);
      d.SelectTab(0);
      d.Click(IDOK);
      EXPECT_FALSE(d.IsOpen());
    });
    EXPECT_EQ(result, 1) << SetText(ca->GetSet());
    EXPECT_EQ(Attr(ca, "dorazor_version"), c.written);
    // The change marker goes with a written version: expected for the two rows that end at 30,
    // absent for the one that stays at 50.
    EXPECT_EQ(HasAttr(ca->GetSet(), NxAtom("#pki-ca-dorazor-ver-change")), strcmp(c.written, "50") != 0);
    // Nothing the pages show by default is written into it.
    EXPECT_FALSE(HasAttr(ca->GetSet(), NxAtom("color")));
    EXPECT_FALSE(HasAttr(ca->GetSet(), NxAtom("comments")));
    store.GetCategory(NXCAT_SERVERS)->Remove(ca, nullptr);
    delete ca;
  }
}

TEST_F(CaPageTest, AConfiguredCaKeepsItsNameAndKindAndTheSheetsMarkersStartCleared)
{
  // The DN and certificate key make the CA count as configured. The two #pki-ca markers stand for
  // leftovers of an earlier edit.
  CNxObject *ca = Server("(ca :type (ca) :ca_type (\"Zentra PKI\") :dn (\"O=Acme\") :cacertsignkey (k1) "
                         ":#pki-ca-cert-set (true) :#pki-ca-inifile-set (true) :color (blue))");
  // Each flag starts as the opposite of what is expected, so a handler that did not run fails the
  // checks.
  bool nameEnabled = true, typeEnabled = true, viewEnabled = false;
  std::string copy;
  EditObject(ca, "CA Properties", [&](NxDialogDriver &d) {
    nameEnabled = d.Enabled(IDC_CA_NAME);
    typeEnabled = d.Enabled(IDC_CA_TYPE);
    // This is the sheet's working copy, taken before anything is clicked, so missing markers mean
    // they were cleared on opening.
    copy = SetText(SheetSet(d));
    d.SelectTab(1);
    viewEnabled = d.Enabled(IDC_CA_CERT_VIEW) && d.Enabled(IDC_CA_CERT_SAVE);
    d.Click(IDCANCEL);
  });
  EXPECT_FALSE(nameEnabled);
  EXPECT_FALSE(typeEnabled);
  EXPECT_TRUE(viewEnabled);
  EXPECT_EQ(copy.find("#pki-ca"), std::string::npos) << copy;
  // The clearing touched the copy alone; after Cancel the CA itself still has its marker.
  EXPECT_EQ(Attr(ca, "#pki-ca-cert-set"), "true");
}

TEST_F(CaPageTest, RevocationSourcesAreNotAllDroppedUnasked)
{
  CNxObject *ca = Server("(ca :type (ca) :ca_type (\"Zentra PKI\") :cacertsignkey (k) :dn (d) :color (blue))");
  std::vector<std::string> shown;
  int result = EditObject(ca, "CA Properties", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    EXPECT_EQ(d.Check(IDC_CA_CRL_LDAP), 0);
    EXPECT_EQ(d.Check(IDC_CA_CRL_HTTP), 1);
    // HTTP is the one source checked, so clearing it would leave none. Cancel in the box puts the
    // check mark back.
    boxes.Answer(IDCANCEL);
    d.Click(IDC_CA_CRL_HTTP);
    EXPECT_EQ(d.Check(IDC_CA_CRL_HTTP), 1);
    // Here the answer is OK, so LDAP stays checked although no unit serves revocation lists.
    boxes.Answer(IDOK);
    d.Click(IDC_CA_CRL_LDAP);  // no LDAP CRL unit
    EXPECT_EQ(d.Check(IDC_CA_CRL_LDAP), 1);
    // The texts are copied out first because the Clear before OK empties the list of boxes.
    for (const auto &box : boxes.Shown())
      shown.push_back(box.text);
    boxes.Clear();
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(shown.size(), 2u);
  // A search that may match just at position 0 tests for a prefix, so the rest of the message is
  // left open.
  EXPECT_EQ(shown[0].rfind("WARNING: You have disabled CRL retrieval.", 0), 0u);
  EXPECT_EQ(shown[1].rfind("WARNING: You've checked the LDAP CRL, but no LDAP CRL object is defined.", 0), 0u);
  EXPECT_EQ(Attr(ca, "crl_ldap"), "true");
  EXPECT_EQ(Attr(ca, "crl_http"), "true");
  // With a unit that serves revocation lists, a new Zentra CA starts with LDAP checked.
  Server("(dir :type (ldap_au) :ldap_usage (: (users) : (crl)))");
  EXPECT_TRUE(RwHasLdapCrlUnit());
  CNxObject *fresh = Server("(ca2 :type (ca) :ca_type (\"Zentra PKI\") :color (blue))");
  // Neither checked nor unchecked, so a handler that did not run cannot pass for a result.
  int ldap = -1;
  EditObject(fresh, "CA Properties", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    ldap = d.Check(IDC_CA_CRL_LDAP);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(ldap, 1);
}

TEST_F(CaPageTest, LocallyTheCertificateButtonsSayTheyNeedAServer)
{
  CNxObject *ca = Server("(ca :type (ca) :ca_type (\"Zentra PKI\") :color (blue))");
  EditObject(ca, "CA Properties", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    boxes.Answer(IDOK);
    d.Click(IDC_CA_CERT_GET);
    d.Click(IDCANCEL);
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // The quotation marks are part of the text the box shows.
  EXPECT_EQ(boxes.Shown()[0].text, "\"Not supported in local mode\"");
}

}  // namespace
