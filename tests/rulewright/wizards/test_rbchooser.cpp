// The template chooser over a template file and objects.nxt in a temporary
// current folder: which templates each mode lists, the encryption filter,
// the description and picture of the selection, and what OK and a double
// click choose.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/listctrl.h"
#include "tests/rulewright/wizards/wizfixture.h"
#include "wizards/rbchooser.h"

namespace {

// A 2 x 2 bitmap file of 24 bits a pixel.
std::string BitmapFile()
{
  std::string b;
  // Appends the low n bytes of v, lowest first, as the bitmap format wants: put(70, 4) gives 46 00
  // 00 00 in hex.
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
      b.push_back(char((v >> (8 * i)) & 0xFF));
  };
  b += "BM";
  // The file size is 54 bytes of headers plus 16 of pixels. A row of two pixels takes 6 bytes,
  // padded to 8, and there are two rows. Changing the picture's size means changing this, the
  // pixel size below and the filler at the end together.
  put(70, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(2, 4);
  put(2, 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(16, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  b += std::string(16, '\x7f');
  return b;
}

// Gives each test a fresh temporary folder as the current one, because the chooser's files are
// named by relative paths. A test may rewrite or remove these files before it constructs its
// dialog.
class TemplateChooser : public WizardFixture {
protected:
  std::filesystem::path dir;
  char cwd[4096] = {};
  void SetUp() override
  {
    WizardFixture::SetUp();
    // The old folder is saved before chdir so that TearDown can go back to it.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // mkdtemp replaces the X's in place, so this must be a writable array; afterwards it holds the
    // real folder name.
    char pattern[] = "/tmp/rbchooseXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_EQ(0, chdir(pattern));
    std::ofstream("objects.nxt") << "(objects :netobj (netobj : (corp-gw :type (wizard_gateway))))\n";
    // The entries differ on purpose: "template" and "none" appear in two letter cases, one entry
    // is not a :file, and the pictures are one good, one broken and one that does not exist.
    std::ofstream("rules.ws") << "(templates\n"
                                 " :file (Standard :type (template) :description (Plain) :encryption (none)\n"
                                 "        :full-description (\"The plain one\") :bitmap-description (pic.bmp))\n"
                                 " :file (Secure :type (Template) :description (Encrypted) :encryption (fwz)\n"
                                 "        :bitmap-description (broken.bmp))\n"
                                 " :file (Guided :type (wizard) :description (Asks) :encryption (NONE)\n"
                                 "        :bitmap-description (gone.bmp))\n"
                                 " :other (x :type (template)))\n";
    std::ofstream("pic.bmp", std::ios::binary) << BitmapFile();
    std::ofstream("broken.bmp", std::ios::binary) << "BM not really a bitmap";
  }
  void TearDown() override
  {
    // Leave the folder before deleting it, or the process would be left in a current folder that
    // no longer exists.
    EXPECT_EQ(0, chdir(cwd));
    std::filesystem::remove_all(dir);
    WizardFixture::TearDown();
  }
  static std::vector<std::string> Rows(NxDialogDriver &d)
  {
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_RBWIZ_TEMPLATES));
    std::vector<std::string> rows;
    for (int i = 0; list && i < list->GetItemCount(); ++i)
      rows.push_back(std::string(list->GetItemText(i, 0)) + "|" + std::string(list->GetItemText(i, 1)));
    return rows;
  }
};

TEST_F(TemplateChooser, ModesAndTheEncryptionFilter)
{
  // Secure needs an encryption method, so it is listed only when FWZ is set; Guided appears only
  // among the wizards. Rows are expected in file order.
  struct Case {
    int mode;
    bool encryption;
    std::vector<std::string> rows;
  } cases[] = {
      {RBCHOOSE_TEMPLATES, false, {"Standard|Plain"}},
      {RBCHOOSE_TEMPLATES, true, {"Standard|Plain", "Secure|Encrypted"}},
      {RBCHOOSE_WIZARDS, false, {"Guided|Asks"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    store.SetEncryptionMethods(c.encryption ? ParseSet("(methods : (FWZ))") : nullptr);
    CRuleBaseTemplateDlg dlg("rules.ws", c.mode);
    NxDialogScript script;
    script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) {
      EXPECT_EQ(Rows(d), c.rows);
      // Closing the box chooses nothing, yet the template objects are still there afterwards.
      d.CloseBox();
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(dlg.GetChosen(), nullptr);
    ASSERT_NE(dlg.GetTemplateObjects(), nullptr);
  }
}

TEST_F(TemplateChooser, DescriptionAndPictureOfTheSelection)
{
  // Without a method Secure would be filtered out, and there would be no row 1 to click.
  store.SetEncryptionMethods(ParseSet("(methods : (FWZ))"));
  CRuleBaseTemplateDlg dlg("rules.ws", RBCHOOSE_TEMPLATES);
  NxDialogScript script;
  script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) {
    // The first row starts selected, with its long description and picture.
    EXPECT_EQ(d.Text(IDC_RBWIZ_DESCRIPTION), "The plain one");
    EXPECT_NE(dlg.GetPicture(), nullptr);
    d.ClickListItem(IDC_RBWIZ_TEMPLATES, 1);
    // Secure has no :full-description, so its short description is shown instead.
    EXPECT_EQ(d.Text(IDC_RBWIZ_DESCRIPTION), "Encrypted");
    EXPECT_EQ(dlg.GetPicture(), nullptr) << "a broken file removes the picture";
    d.ClickListItem(IDC_RBWIZ_TEMPLATES, 0);
    EXPECT_NE(dlg.GetPicture(), nullptr);
    // The double click both selects Secure and ends the dialog with IDOK; no click on OK follows.
    d.DoubleClickListItem(IDC_RBWIZ_TEMPLATES, 1);
  });
  EXPECT_EQ(IDOK, dlg.DoModal());
  ASSERT_NE(dlg.GetChosen(), nullptr);
  EXPECT_STREQ(dlg.GetChosen()->Name().Text(), "Secure");
}

TEST_F(TemplateChooser, AMissingPictureKeepsThePreviousOneAndDefaultBmpStandsIn)
{
  std::ofstream("default.bmp", std::ios::binary) << BitmapFile();
  // Replaces the file SetUp wrote, since opening an ofstream truncates it.
  std::ofstream("rules.ws") << "(templates :file (A :type (wizard) :encryption (none))"
                               " :file (B :type (wizard) :encryption (none) :bitmap-description (gone.bmp))"
                               " :file (C :type (wizard) :encryption (none) :bitmap-description (\"../pic.bmp\")))\n";
  CRuleBaseTemplateDlg dlg("rules.ws", RBCHOOSE_WIZARDS);
  NxDialogScript script;
  script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) {
    // A names no picture, so default.bmp is used. The handle is kept to check that the later rows
    // leave this very picture in place.
    HDIB first = dlg.GetPicture();
    EXPECT_NE(first, nullptr) << "default.bmp";
    d.ClickListItem(IDC_RBWIZ_TEMPLATES, 1);
    EXPECT_EQ(dlg.GetPicture(), first);
    // C's path leads out of the folder; the unchanged handle shows that the pic.bmp inside it is
    // not taken instead.
    d.ClickListItem(IDC_RBWIZ_TEMPLATES, 2);
    EXPECT_EQ(dlg.GetPicture(), first);
    d.Click(IDOK);
  });
  EXPECT_EQ(IDOK, dlg.DoModal());
  ASSERT_NE(dlg.GetChosen(), nullptr);
  EXPECT_STREQ(dlg.GetChosen()->Name().Text(), "C");
}

TEST_F(TemplateChooser, MissingFilesLeaveTheListEmptyAndChooseNothing)
{
  // Only objects.nxt goes; rules.ws still lists a matching template, so the missing objects file
  // alone empties the list.
  std::filesystem::remove("objects.nxt");
  boxes.AllowUnscriptedOk(true);
  CRuleBaseTemplateDlg dlg("rules.ws", RBCHOOSE_TEMPLATES);
  NxDialogScript script;
  script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) {
    EXPECT_TRUE(Rows(d).empty());
    d.Click(IDOK);
  });
  // OK on an empty list still returns IDOK, so a caller has to test GetChosen for null as well as
  // the result.
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(dlg.GetChosen(), nullptr);
  EXPECT_EQ(dlg.GetTemplateObjects(), nullptr);
  EXPECT_EQ(boxes.Shown().size(), 1u);  // the file source's message
}

}  // namespace
