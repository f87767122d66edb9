// The Encrypt action's sheet and the scheme sheets it opens: which scheme is
// chosen and stored, what the scheme sheets write into the action's copy and
// what reaches the action on OK and Cancel, the peer gateways and the checks
// of the scheme pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxnetobj.h"
#include "tests/rulewright/vpn/actionfixture.h"
#include "vpn/encryptpages.h"

namespace {

// Builds on the action sheet fixture: one peer gateway, a maker of Encrypt actions from attribute
// text, and helpers that read and set the scheme list. The helpers go by the object behind each
// row, so the tests name a scheme by its type name and don't depend on row numbers, which shift
// with the methods on offer.
class EncryptSheetTest : public ActionSheetFixture {
protected:
  void SetUp() override
  {
    // The base runs first, so that Replace works on a fixture that is already set up.
    ActionSheetFixture::SetUp();
    // A gateway every scheme may pair with: it keeps the keys of each.
    Replace("gw", "(gw :type (gateway) :ipaddr (10.0.0.254) :firewall (installed) :keymanager ()"
                  " :isakmpkeymanager () :manualkeymanager () :skipkeymanager ())");
  }
  std::unique_ptr<CNxObject> Encrypt(const std::string &attrs = "")
  {
    // The text is spliced in ahead of the closing parenthesis, so it must be balanced attribute
    // text such as ":scheme (SKIP)". Left empty, it gives a fresh action with a type and no
    // scheme.
    return Make(RUNTIME_CLASS(CNxEncryptMenuObj), "(Encrypt :type (encrypt) " + attrs + ")");
  }
  static CEncryptionPropDlg *Page(NxDialogDriver &d) { return dynamic_cast<CEncryptionPropDlg *>(d.Sheet()->GetPage(0)); }
  // Null when the control is not a list box; both readers below allow for that.
  static CListBox *List(NxDialogDriver &d) { return dynamic_cast<CListBox *>(d.Item(IDC_ENC_SCHEMES)); }
  // The scheme texts of the list, and which one is selected.
  static std::vector<std::string> Listed(NxDialogDriver &d)
  {
    std::vector<std::string> names;
    CListBox *list = List(d);
    // A null list ends the loop before its first round, so a missing list and an empty one both
    // come back as no names.
    for (int i = 0; list && i < list->GetCount(); ++i)
      names.push_back(static_cast<CNxObject *>(list->GetItemDataPtr(i))->GetSymbolInfo()->GetTypeName());
    return names;
  }
  static std::string Selected(NxDialogDriver &d)
  {
    CListBox *list = List(d);
    int at = list ? list->GetCurSel() : -1;
    return at < 0 ? "<none>" : static_cast<CNxObject *>(list->GetItemDataPtr(at))->GetSymbolInfo()->GetTypeName();
  }
  static void SelectScheme(NxDialogDriver &d, const char *name)
  {
    std::vector<std::string> names = Listed(d);
    auto at = std::find(names.begin(), names.end(), name);
    // ASSERT needs a function returning void, which is why the helper has no result. On failure it
    // leaves this helper only: the calling handler carries on with the selection unchanged.
    ASSERT_NE(at, names.end()) << name;
    // Listed keeps the row order, so a position in its result is also a row: with all four schemes
    // offered, "SKIP" is found at 2 and row 2 is selected.
    d.Select(IDC_ENC_SCHEMES, int(at - names.begin()));
  }
};

// Runs the same fresh action under two sets of methods, so that the scheme stored is seen to
// follow the first row of the list and not a fixed default.
TEST_F(EncryptSheetTest, WithoutASchemeTheFirstOfferedOneIsChosenAndStored)
{
  auto action = Encrypt();
  // Run returns the button that closed the sheet: 1 is IDOK, 2 is IDCANCEL.
  EXPECT_EQ(Run(action.get(), "Encryption Properties",
                [&](NxDialogDriver &d) {
                  EXPECT_EQ(Listed(d), (std::vector<std::string>{"IKE", "Manual IPSEC", "SKIP", "NXZ"}));
                  EXPECT_EQ(Selected(d), "IKE");
                  d.Click(IDOK);
                }),
            1);
  // The list shows the type name IKE, but the attribute holds ISAKMP. Tests compare the list with
  // the first and the action with the second.
  EXPECT_EQ(Attr(action.get(), "scheme"), "ISAKMP");
  // With NXZ1 as the only method and the ISAKMP encryption marked as not defined, the list shrinks
  // to NXZ, which then becomes the first row.
  Methods("(methods :default_method (NXZ) : (NXZ1) :isakmp_encryption (:encryption_defined (false)))");
  auto nxz = Encrypt();
  Run(nxz.get(), "Encryption Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(Listed(d), std::vector<std::string>{"NXZ"});
    EXPECT_EQ(Selected(d), "NXZ");
    EXPECT_TRUE(d.Visible(IDC_ENC_DIAG_GROUP));
    d.Click(IDOK);
  });
  EXPECT_EQ(Attr(nxz.get(), "scheme"), "NXZ");
}

TEST_F(EncryptSheetTest, IkeHidesTheDiagnosticsAndGetsItsDefaults)
{
  // The scheme is stored in lower case and still selects the NXZ row, so the match must ignore
  // case.
  auto action = Encrypt(":scheme (nxz) :diagnostics-track (CryptLog)");
  Run(action.get(), "Encryption Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(Selected(d), "NXZ");
    EXPECT_TRUE(d.Visible(IDC_ENC_DIAG_LOG));
    EXPECT_EQ(d.Check(IDC_ENC_DIAG_LOG), BST_CHECKED);
    // The switch happens with the sheet open, so the controls seen visible just before must be
    // hidden by the selection change itself.
    SelectScheme(d, "IKE");
    EXPECT_FALSE(d.Visible(IDC_ENC_DIAG_GROUP));
    EXPECT_FALSE(d.Visible(IDC_ENC_DIAG_ALERT));
    d.Click(IDOK);
  });
  EXPECT_EQ(Attr(action.get(), "scheme"), "ISAKMP");
  // The IKE sheet was never opened here: OK on the Encrypt sheet alone fills in the transform and
  // the integrity method.
  EXPECT_EQ(Attr(action.get(), "isakmp.transform"), "ESP");
  EXPECT_EQ(Attr(action.get(), "isakmp.data.integrity"), "MD5");
  // Present values stay.
  auto ah = Encrypt(":scheme (ISAKMP) :isakmp.transform (AH) :isakmp.data.integrity (SHA1)");
  Run(ah.get(), "Encryption Properties", [](NxDialogDriver &d) { d.Click(IDOK); });
  EXPECT_EQ(Attr(ah.get(), "isakmp.transform"), "AH");
  EXPECT_EQ(Attr(ah.get(), "isakmp.data.integrity"), "SHA1");
}

TEST_F(EncryptSheetTest, ManualIpsecWithoutAnSpiIsRefused)
{
  auto action = Encrypt(":scheme (MANUAL)");
  // The answer is queued before the sheet runs, because the message box comes up inside the click
  // on OK.
  boxes.Answer(IDOK);
  EXPECT_EQ(Run(action.get(), "Encryption Properties",
                [&](NxDialogDriver &d) {
                  EXPECT_EQ(Selected(d), "Manual IPSEC");
                  d.Click(IDOK);
                  // A refused OK leaves the sheet open, so the handler has to cancel it, and Run
                  // returns 2.
                  EXPECT_TRUE(d.IsOpen());
                  d.Click(IDCANCEL);
                }),
            2);
  // Stops the test here when no box came up, since the next lines index the first one.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Must specify one of the spi's.");
  EXPECT_EQ(boxes.Shown()[0].buttons(), UINT(MB_OK));
}

TEST_F(EncryptSheetTest, AStoredSchemeNoLongerOfferedIsKept)
{
  Methods("(methods :default_method (NXZ) : (NXZ1))");
  auto action = Encrypt(":scheme (SKIP)");
  Run(action.get(), "Encryption Properties", [&](NxDialogDriver &d) {
    // Unlike a fresh action, one that already names a scheme does not fall back to the first row;
    // with nothing selected, OK leaves the attribute as it was.
    EXPECT_EQ(Selected(d), "<none>");
    d.Click(IDOK);
  });
  EXPECT_EQ(Attr(action.get(), "scheme"), "SKIP");
  // No methods at all: an empty list, and the scheme stays.
  Methods(nullptr);
  Run(action.get(), "Encryption Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(Listed(d), std::vector<std::string>{});
    d.Click(IDOK);
  });
  EXPECT_EQ(Attr(action.get(), "scheme"), "SKIP");
}

// The edit passes two steps: OK on the scheme sheet puts it into the working copy, and OK on the
// Encrypt sheet brings it to the action. The second run reads it back through the scheme sheet.
TEST_F(EncryptSheetTest, AnIkeEditOfAFreshActionSurvivesBothOks)
{
  auto action = Encrypt();
  EXPECT_EQ(Run(action.get(), "Encryption Properties",
                [&](NxDialogDriver &d) {
                  SelectScheme(d, "IKE");
                  d.Click(IDC_ENC_EDIT);
                  d.Click(IDOK);
                },
                [&](NxDialogScript &script) {
                  // Sheets opened from within the first are scripted here by caption; the click on
                  // Edit brings up this one, and the outer OK follows once it has closed.
                  script.Expect("IKE Properties", [&](NxDialogDriver &d) {
                    EXPECT_EQ(Chosen(d, IDC_SCHEME_GATEWAY), "Any");
                    ChooseText(d, IDC_IKE_ENCRYPTION, "3DES");
                    d.Click(IDC_IKE_PFS);
                    ChooseObject(d, IDC_SCHEME_GATEWAY, "gw");
                    d.Click(IDOK);
                  });
                }),
            1);
  EXPECT_EQ(Attr(action.get(), "scheme"), "ISAKMP");
  EXPECT_EQ(Attr(action.get(), "isakmp.encryption"), "3DES");
  EXPECT_EQ(Attr(action.get(), "isakmp.use_pfs"), "true");
  EXPECT_EQ(Attr(action.get(), "isakmp.gateway"), "gw");
  // Not touched in the sheet, so this is the default that goes with IKE.
  EXPECT_EQ(Attr(action.get(), "isakmp.transform"), "ESP");
  // Opened again, the scheme sheet shows them.
  Run(action.get(), "Encryption Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(Selected(d), "IKE");
    // Row 0 is IKE, and a double click on it opens the scheme sheet just as Edit does.
    d.DoubleClick(IDC_ENC_SCHEMES, 0);
    d.Click(IDCANCEL);
  }, [&](NxDialogScript &script) {
    script.Expect("IKE Properties", [&](NxDialogDriver &d) {
      EXPECT_EQ(Shown(d, IDC_IKE_ENCRYPTION), "3DES");
      EXPECT_EQ(d.Check(IDC_IKE_PFS), BST_CHECKED);
      EXPECT_EQ(Chosen(d, IDC_SCHEME_GATEWAY), "gw");
      d.Click(IDCANCEL);
    });
  });
}

TEST_F(EncryptSheetTest, CancellingTheEncryptSheetUndoesAConfirmedSchemeSheet)
{
  auto action = Encrypt(":scheme (NXZ) :keym (DES) :gateway (gw)");
  std::string before = SetText(action->GetSet());
  // Kept only to compare the pointer afterwards: a cancel must leave the action with the same set
  // object, not an equal copy put in its place.
  NxSet *record = action->GetSet();
  EXPECT_EQ(Run(action.get(), "Encryption Properties",
                [&](NxDialogDriver &d) {
                  d.Click(IDC_ENC_EDIT);
                  d.Click(IDCANCEL);
                },
                [&](NxDialogScript &script) {
                  script.Expect("NXZ Properties", [&](NxDialogDriver &d) {
                    EXPECT_EQ(Shown(d, IDC_NXZ_KEY_METHOD), "DES");
                    ChooseText(d, IDC_NXZ_KEY_METHOD, "Clear");
                    d.Click(IDC_NXZ_MD_NONE);
                    d.Click(IDOK);
                  });
                }),
            2);
  EXPECT_EQ(action->GetSet(), record);
  EXPECT_EQ(SetText(action->GetSet()), before);
}

TEST_F(EncryptSheetTest, ASchemeOverASetOfItsOwnBringsOnlyWhatDiffers)
{
  // The VPN tab's way: a scheme object over another set brings the values
  // that differ and the ones the target lacks; the shared copy is left alone.
  NxSet *target = nxset_addref(ParseSet("(Encrypt :scheme (NXZ) :keym (DES) :datam (DES))"));
  // The page is used without a sheet around it, so the test hands it the set and creates the
  // scheme objects itself.
  CEncryptionPropDlg page;
  page.set = target;
  page.CreateSchemeObjects();
  ASSERT_EQ(page.GetSchemeCount(), 4);
  // Three cases in one set: keym differs (Clear against DES) and is overwritten, datam is DES in
  // both, and mdm is missing from the target and is added.
  page.GetScheme(0)->AttachSet(ParseSet("(other :keym (Clear) :datam (DES) :mdm (MD5))"));
  page.ApplySchemeSettings(target);
  // Applying the settings also disposes of the scheme objects, so they would have to be created
  // again before another round.
  EXPECT_EQ(page.GetSchemeCount(), 0);
  EXPECT_EQ(Attr(target, "keym"), "Clear");
  EXPECT_EQ(Attr(target, "datam"), "DES");
  EXPECT_EQ(Attr(target, "mdm"), "MD5");
  // Only attributes are carried over; the target keeps its own name although the source set is
  // called "other".
  EXPECT_STREQ(target->Name().Text(), "Encrypt");
  // Gives back the reference taken when the target was parsed.
  nxset_release(target);
}

TEST_F(EncryptSheetTest, PeerGatewaysOfEachSchemePage)
{
  struct Page {
    const char *scheme, *caption, *attr;
    bool anyWhenAbsent;
    std::string extra;  // what else the page needs to pass
  } pages[] = {
      {"NXZ", "NXZ Properties", "gateway", true, ""},
      {"IKE", "IKE Properties", "isakmp.gateway", true, ""},
      {"Manual IPSEC", "Manual IPSEC Properties", "manual.gateway", false, ":manual.SPI (0x101)"},
      {"SKIP", "SKIP Properties", "skip.gateway", false, ""},
  };
  struct Stored {
    const char *what;
    const char *value;  // null: absent
  } stored[] = {{"lower-case any", "any"}, {"absent", nullptr}, {"unknown", "old-gw"}, {"a gateway", "gw"}};
  // Files the key that the Manual IPSEC attributes name, so that only the gateway can hold up OK
  // on that page.
  File(NXCAT_KEYS, RUNTIME_CLASS(CNxSpiKeyObj), "(0x101 :type (spi))");
  for (const Page &p : pages) {
    for (const Stored &s : stored) {
      SCOPED_TRACE(std::string(p.scheme) + ", " + s.what);
      std::string attrs = p.extra;
      if (s.value)
        attrs += std::string(" :") + p.attr + " (" + s.value + ")";
      auto action = Encrypt(attrs);
      // A stored value counts unless it is the unknown "old-gw"; with none stored, the page
      // decides: NXZ and IKE start on Any, Manual IPSEC and SKIP on nothing.
      bool chosen = s.value ? std::string(s.value) != "old-gw" : p.anyWhenAbsent;
      std::string expected = !chosen ? "<none>" : s.value && std::string(s.value) == "gw" ? "gw" : "Any";
      if (!chosen)
        boxes.Answer(IDOK);
      Run(action.get(), "Encryption Properties", [&](NxDialogDriver &d) {
        SelectScheme(d, p.scheme);
        d.Click(IDC_ENC_EDIT);
        d.Click(IDOK);
      }, [&](NxDialogScript &script) {
        script.Expect(p.caption, [&](NxDialogDriver &d) {
          EXPECT_EQ(Chosen(d, IDC_SCHEME_GATEWAY), expected);
          d.Click(IDOK);
          // With a peer chosen, OK has already closed the sheet, so the handler must not go on to
          // cancel it.
          if (chosen)
            return;
          EXPECT_TRUE(d.IsOpen());
          d.Click(IDCANCEL);
        });
      });
      EXPECT_EQ(TakeBoxes(), chosen ? std::vector<std::string>{} : std::vector<std::string>{"Network must be specified!"});
      // Any kept where no peer was named stays unnamed, as stored.
      EXPECT_EQ(Attr(action.get(), p.attr), !chosen || !s.value ? (s.value ? s.value : "<absent>") : expected);
    }
  }
}

TEST_F(EncryptSheetTest, SkipNeedsAnIpsecOption)
{
  // An absent list checks both; without both the algorithms grey and OK is refused.
  auto action = Encrypt(":scheme (SKIP) :skip.gateway (gw)");
  boxes.Answer(IDOK);
  Run(action.get(), "Encryption Properties", [&](NxDialogDriver &d) {
    d.Click(IDC_ENC_EDIT);
    d.Click(IDOK);
  }, [&](NxDialogScript &script) {
    script.Expect("SKIP Properties", [&](NxDialogDriver &d) {
      EXPECT_EQ(d.Check(IDC_SKIP_ESP), BST_CHECKED);
      EXPECT_EQ(d.Check(IDC_SKIP_AH), BST_CHECKED);
      // The list's own default; a list without one preselects nothing.
      EXPECT_EQ(Shown(d, IDC_SKIP_KIJ), "3DES");
      EXPECT_EQ(Shown(d, IDC_SKIP_CRYPT), "<none>");
      d.Click(IDC_SKIP_ESP);
      // Each option governs its own algorithm list: ESP the encryption, AH the MAC.
      EXPECT_FALSE(d.Enabled(IDC_SKIP_CRYPT));
      EXPECT_TRUE(d.Enabled(IDC_SKIP_MAC));
      d.Click(IDC_SKIP_AH);
      EXPECT_FALSE(d.Enabled(IDC_SKIP_MAC));
      d.Click(IDOK);
      EXPECT_TRUE(d.IsOpen());
      // Checking one option again is enough for the second OK to pass, which is why the stored
      // list holds AH alone.
      d.Click(IDC_SKIP_AH);
      d.Click(IDOK);
    });
  });
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Must check at least one IPSEC Option."});
  NxSet *options = action->GetSet()->Find(NxAtom("skip.ipsec_options"));
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(Elements(options), std::vector<std::string>{"AH"});
  EXPECT_EQ(Attr(action.get(), "skip.kijalg"), "3DES");
}

TEST_F(EncryptSheetTest, ChoosingNullEncryptionWarnsAndKeepsTheChoice)
{
  auto action = Encrypt(":scheme (ISAKMP)");
  boxes.Answer(IDOK);
  Run(action.get(), "Encryption Properties", [&](NxDialogDriver &d) {
    d.Click(IDC_ENC_EDIT);
    d.Click(IDOK);
  }, [&](NxDialogScript &script) {
    script.Expect("IKE Properties", [&](NxDialogDriver &d) {
      // The box comes up on the choice itself and only informs; the selection stays.
      ChooseText(d, IDC_IKE_ENCRYPTION, "NULL");
      d.Click(IDC_IKE_AH);
      // AH greys the encryption list, yet its NULL is still written on OK, as the last checks
      // show.
      EXPECT_FALSE(d.Enabled(IDC_IKE_ENCRYPTION));
      d.Click(IDOK);
    });
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONINFORMATION));
  EXPECT_NE(boxes.Shown()[0].text.find("NULL encryption"), std::string::npos);
  EXPECT_EQ(Attr(action.get(), "isakmp.encryption"), "NULL");
  EXPECT_EQ(Attr(action.get(), "isakmp.transform"), "AH");
}

TEST_F(EncryptSheetTest, WithoutObjectWritePermissionTheSchemePagesAreGrey)
{
  // The rule base may be written, the objects database not.
  store.SetPermissions(0xFFFFFFFF & ~0x40000u);
  File(NXCAT_KEYS, RUNTIME_CLASS(CNxSpiKeyObj), "(0x101 :type (spi))");
  struct Case {
    const char *scheme, *caption;
    int control;
  } cases[] = {{"NXZ", "NXZ Properties", IDC_NXZ_KEY_METHOD},
               {"IKE", "IKE Properties", IDC_IKE_ESP},
               {"Manual IPSEC", "Manual IPSEC Properties", IDC_MANUAL_SPI},
               {"SKIP", "SKIP Properties", IDC_SKIP_KIJ}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scheme);
    auto action = Encrypt();
    Run(action.get(), "Encryption Properties", [&](NxDialogDriver &d) {
      // Still enabled, because this sheet depends on the rule base, which may be written; only the
      // scheme sheets below are locked.
      EXPECT_TRUE(d.Enabled(IDOK));
      SelectScheme(d, c.scheme);
      d.Click(IDC_ENC_EDIT);
      // Cancelled and not confirmed, since the Manual IPSEC round has no SPI stored and its OK
      // would be refused.
      d.Click(IDCANCEL);
    }, [&](NxDialogScript &script) {
      script.Expect(c.caption, [&](NxDialogDriver &d) {
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_FALSE(d.Enabled(c.control));
        EXPECT_FALSE(d.Enabled(IDC_SCHEME_GATEWAY));
        d.Click(IDCANCEL);
      });
    });
  }
}

TEST_F(EncryptSheetTest, ClientEncryptKeepsItsOptions)
{
  auto action = Make(RUNTIME_CLASS(CNxUserEncryptMenuObj), "(\"Client Encrypt\" :type (userc))");
  EXPECT_EQ(Run(action.get(), "User Encryption Action Properties",
                [&](NxDialogDriver &d) {
                  EXPECT_EQ(d.Check(IDC_USERENC_DESKTOP), BST_UNCHECKED);
                  d.Click(IDC_USERENC_DESKTOP);
                  // Row 1 is "ignore user database". The source list is left alone and must still
                  // be stored with its default.
                  d.Select(IDC_AUTH_DESTINATION, 1);
                  d.Click(IDOK);
                }),
            1);
  EXPECT_EQ(Attr(action.get(), "enforce_desktop_config"), "true");
  EXPECT_EQ(Attr(action.get(), "dst_options"), "ignore user database");
  EXPECT_EQ(Attr(action.get(), "src_options"), "intersect with user database");
  EXPECT_NE(action->GetSet()->Find(NxAtom("options")), nullptr);
}

}  // namespace
