// The Encryption page: its defaults, the limits of the encryption methods,
// the product version that decides what is shown and checked, and the SPI
// range read as hexadecimal.
#include <gtest/gtest.h>

#include <string>

#include "props/propencryption.h"
#include "props/res/rwpropsres.h"
#include "tests/rulewright/props/propsfixture.h"

namespace {

class EncryptionPage : public PropsTest {
protected:
  void SetUp() override
  {
    PropsTest::SetUp();
    ASSERT_TRUE(StartLocal());
  }
  NxSet *Methods() { return app->GetStore()->GetEncryptionMethods(); }
  void SetVersion(const char *version) { SetAttrString(Methods(), NxAtom("version"), version); }
  void SetLimit(const char *entry, const char *key, const char *value)
  {
    NxSet *e = Methods()->Find(NxAtom(entry));
    if (value)
      SetAttrString(e, NxAtom(key), value);
    else
      e->Remove(NxAtom(key));
  }
  // Opens the page, types into the fields given, and leaves the page: the
  // texts of the boxes shown (none: it let go).
  std::vector<std::string> Leave(std::vector<std::pair<int, const char *>> typed, int *focus = nullptr)
  {
    RunSheet([&](NxDialogDriver &d) {
      SelectPage(d, IDD_PROP_ENCRYPTION);
      for (auto &[id, text] : typed)
        d.Type(id, text);
      d.SelectTab(0);
      if (focus)
        *focus = d.FocusId();
      d.Click(IDCANCEL);
    });
    std::vector<std::string> texts;
    for (auto &b : boxes.Shown())
      texts.push_back(b.text);
    boxes.Clear();
    return texts;
  }
};

TEST_F(EncryptionPage, AnUntouchedPageWritesItsDefaults)
{
  ClearProps();
  RunSheet([](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_ENCRYPTION);
    d.Click(IDOK);
  });
  EXPECT_EQ(Prop("isakmpphase2reneg"), "60");
  EXPECT_EQ(Prop("isakmpphase1reneg"), "10");
  EXPECT_EQ(Prop("IPSEC_SPI_alloc_min"), "100");
  EXPECT_EQ(Prop("IPSEC_SPI_alloc_max"), "ffff");
  EXPECT_EQ(Prop("exportableskip"), "false");
  EXPECT_EQ(Prop("skipmaxtime"), "60");
  EXPECT_EQ(Prop("skipmaxbytes"), "10000") << "the SKIP minimum, raised to the byte floor it must pass";
  EXPECT_EQ(Prop("allow_clear_gettopo"), "true");
}

// The VPN product raises a SKIP time below its minimum to 600 when the page
// opens; without a stored time that is when the minimum exceeds 1.
TEST_F(EncryptionPage, TheVpnProductRaisesAShortSkipTime)
{
  struct Case {
    const char *version, *minimum, *stored, *after;
  } cases[] = {
      {"VPN", "1000", nullptr, "600"},  {"VPN", "1", nullptr, "1"},      {"VPN", "0", nullptr, "0"},
      {"VPN", "1000", "999", "600"},    {"VPN", "1000", "0", "0"},       {"VPN", "1000", "1000", "1000"},
      {"VPN+DES", "1000", "999", "999"},
      // Stored times are decimal, leading zero or not.
      {"VPN", "60", "070", "070"},      {"VPN", "60", "059", "600"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.minimum + " " + (c.stored ? c.stored : "-"));
    SetVersion(c.version);
    SetLimit("skip_encryption", "skip_reneg_min", c.minimum);
    Props()->Remove(NxAtom("skipmaxtime"));
    if (c.stored)
      SetProp("skipmaxtime", c.stored);
    std::string shown;
    RunSheet([&](NxDialogDriver &d) {
      SelectPage(d, IDD_PROP_ENCRYPTION);
      shown = d.Text(IDC_ENC_SKIP_TIME).GetString();
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(shown, c.after);
  }
}

TEST_F(EncryptionPage, TheChecksComeInTheirOrder)
{
  struct Case {
    const char *name;
    std::vector<std::pair<int, const char *>> typed;
    std::string message;  // empty: the page lets go
    int focus;
  } cases[] = {
      {"SKIP time one below", {{IDC_ENC_SKIP_TIME, "59"}}, "Error: Value Should be at least 60.", IDC_ENC_SKIP_TIME},
      {"SKIP time 0", {{IDC_ENC_SKIP_TIME, "0"}}, "", 0},
      {"SKIP bytes 9999", {{IDC_ENC_SKIP_BYTES, "9999"}}, "Error: Value Should be at least 10000.",
       IDC_ENC_SKIP_BYTES},
      {"IPsec before IKE",
       {{IDC_ENC_IPSEC_RENEG, "59"}, {IDC_ENC_IKE_RENEG, "5000"}},
       "Error: Value Should be between 60 and 86400.",
       IDC_ENC_IPSEC_RENEG},
      {"IKE", {{IDC_ENC_IKE_RENEG, "1441"}}, "Error: Value Should be between 10 and 1440.", IDC_ENC_IKE_RENEG},
      {"SPI 2FF to ffff", {{IDC_ENC_SPI_FROM, "2FF"}, {IDC_ENC_SPI_TO, "ffff"}}, "", 0},
      // The end of the range may not come before its start.
      {"SPI ffff to 100",
       {{IDC_ENC_SPI_FROM, "ffff"}, {IDC_ENC_SPI_TO, "100"}},
       "Value is not valid!\nEnter a number from 0xFFFF to 0xFFFF.",
       IDC_ENC_SPI_TO},
      {"SPI below 100", {{IDC_ENC_SPI_FROM, "ff"}}, "Value is not valid!", IDC_ENC_SPI_FROM},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.message.empty())
      boxes.Answer(IDOK);
    int focus = 0;
    std::vector<std::string> shown = Leave(c.typed, &focus);
    if (c.message.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], c.message);
      EXPECT_EQ(focus, c.focus);
    }
  }
}

// A SKIP time typed with a leading zero is kept as typed and still shown so
// after a save and a restart of the editor.
TEST_F(EncryptionPage, ATypedSkipTimeWithALeadingZeroSurvivesARestart)
{
  SetVersion("VPN");
  SetLimit("skip_encryption", "skip_reneg_min", "60");
  RunSheet([](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_ENCRYPTION);
    d.Type(IDC_ENC_SKIP_TIME, "070");
    d.Click(IDOK);
  });
  EXPECT_EQ(Prop("skipmaxtime"), "070");
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  app.reset();
  ASSERT_TRUE(StartLocal());
  SetVersion("VPN");
  SetLimit("skip_encryption", "skip_reneg_min", "60");
  std::string shown;
  RunSheet([&](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_ENCRYPTION);
    shown = d.Text(IDC_ENC_SKIP_TIME).GetString();
    d.Click(IDOK);
  });
  EXPECT_EQ(shown, "070");
  EXPECT_EQ(Prop("skipmaxtime"), "070");
}

// Another version hides the byte limit and the SPI range, and does not check them.
TEST_F(EncryptionPage, OtherVersionsHideAndSkipTheByteLimit)
{
  SetVersion("VPN");
  bool bytesShown = true, spiShown = true, exportShown = true;
  RunSheet([&](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_ENCRYPTION);
    bytesShown = d.Visible(IDC_ENC_SKIP_BYTES);
    spiShown = d.Visible(IDC_ENC_SPI_FROM);
    exportShown = d.Visible(IDC_ENC_EXPORTABLE);
    d.Type(IDC_ENC_SKIP_BYTES, "9999");
    d.Click(IDOK);
  });
  EXPECT_FALSE(bytesShown);
  EXPECT_FALSE(spiShown);
  EXPECT_FALSE(exportShown);
  EXPECT_EQ(Prop("skipmaxbytes"), "9999");
}

// A limit the methods do not give is not checked.
TEST_F(EncryptionPage, AMissingLimitIsNotChecked)
{
  SetLimit("isakmp_encryption", "isakmp_reneg_isakmp_max", nullptr);
  SetLimit("skip_encryption", "skip_reneg_min", nullptr);
  EXPECT_EQ(Leave({{IDC_ENC_IKE_RENEG, "99999"}, {IDC_ENC_SKIP_TIME, "1"}}), std::vector<std::string>{});
}

}  // namespace
