/*
 * Drives the file, folder and print dialogs, two PDF print jobs and the beep counter with no user
 * present. A dialog test queues its steps in an NxDialogScript before calling DoModal; each step
 * names the dialog it expects and acts as the user through the driver it is given. Message boxes
 * get their answers from NxTestMessageBoxes, which also records their texts. Files are made in a
 * TempDir that goes away with its test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/qt/filedlg.h"
#include "platform/qt/print.h"
#include "platform/test/dialogscript.h"

namespace {

class TempDir {
public:
  TempDir()
  {
    char pattern[] = "/tmp/nx-services-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array. An empty path
    // marks failure.
    path = mkdtemp(pattern) ? pattern : "";
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string File(const char *name) const { return path + "/" + name; }
  std::string path;
};

void Touch(const std::string &path)
{
  if (FILE *f = fopen(path.c_str(), "w"))
    fclose(f);
}

TEST(FileDialogTest, SaveAddsTheExtensionAndAsksBeforeReplacing)
{
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Touch(dir.File("rules.nxs"));
  CFileDialog save(FALSE, "nxs", nullptr, OFN_OVERWRITEPROMPT, "Rule bases (*.nxs)|*.nxs|All files (*.*)|*.*||");
  // The filter string holds pairs of label and pattern, closed by "||": two pairs here, so two
  // entries, with the pattern as the second of each.
  ASSERT_EQ(save.NxFilters().size(), 2u);
  EXPECT_EQ(save.NxFilters()[0].second, "*.nxs");
  NxTestMessageBoxes boxes;
  boxes.Answer(IDNO);  // do not replace rules.nxs
  NxDialogScript script;
  // The lambdas capture these strings by reference, so they must outlive DoModal. Neither has an
  // extension: "rules" becomes "rules.nxs", which exists, and "other" becomes "other.nxs", which
  // does not.
  std::string replaced = dir.File("rules"), fresh = dir.File("other");
  script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(replaced.c_str()); })
      .Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(fresh.c_str()); });
  // One call uses up both steps: the answer IDNO brings the dialog back for another name, and the
  // second name needs no question.
  EXPECT_EQ(save.DoModal(), IDOK);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("rules.nxs already exists."), std::string::npos);
  EXPECT_EQ(save.GetPathName(), CString(dir.File("other.nxs").c_str()));
  EXPECT_EQ(save.GetFileName(), CString("other.nxs"));
  EXPECT_EQ(save.GetFileExt(), CString("nxs"));
  EXPECT_EQ(save.GetFileTitle(), CString("other"));
}

TEST(FileDialogTest, OpenWantsAnExistingFileAndCancelGivesCancel)
{
  TempDir dir;
  Touch(dir.File("found.txt"));
  CFileDialog open(TRUE, "txt", nullptr, OFN_FILEMUSTEXIST, "Text (*.txt)|*.txt||");
  NxTestMessageBoxes boxes;
  boxes.Answer(IDOK);
  NxDialogScript script;
  std::string missing = dir.File("missing.txt"), found = dir.File("found");
  // Three steps serve two DoModal calls. The first call takes the missing name, shows one message
  // and asks again; "found" then gets the default extension and matches found.txt. The null name
  // in the last step cancels the second call.
  script.Expect(NX_IDD_FILEOPEN, [&](NxDialogDriver &d) { d.ChooseFile(missing.c_str()); })
      .Expect(NX_IDD_FILEOPEN, [&](NxDialogDriver &d) { d.ChooseFile(found.c_str()); })
      .Expect(NX_IDD_FILEOPEN, [&](NxDialogDriver &d) { d.ChooseFile(nullptr); });
  EXPECT_EQ(open.DoModal(), IDOK);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(open.GetPathName(), CString(dir.File("found.txt").c_str()));
  EXPECT_EQ(open.DoModal(), IDCANCEL);
}

// A folder is chosen as it is: no extension is added to it, the root's
// name (empty) is taken, and no file question is asked; Cancel gives Cancel.
TEST(FileDialogTest, TheFolderDialogTakesTheFolderChosen)
{
  TempDir dir;
  NxTestMessageBoxes boxes;
  NxDialogScript script;
  script.Expect(NX_IDD_FOLDER, [&](NxDialogDriver &d) { d.ChooseFile(dir.path.c_str()); })
      .Expect(NX_IDD_FOLDER, [&](NxDialogDriver &d) { d.ChooseFile("/"); })
      .Expect(NX_IDD_FOLDER, [&](NxDialogDriver &d) { d.ChooseFile(nullptr); });
  CFolderPickerDialog folder(dir.path.c_str());
  EXPECT_EQ(folder.DoModal(), IDOK);
  EXPECT_EQ(folder.GetFolderPath(), CString(dir.path.c_str()));
  EXPECT_EQ(folder.DoModal(), IDOK);
  EXPECT_EQ(folder.GetFolderPath(), CString("/"));
  EXPECT_EQ(folder.DoModal(), IDCANCEL);
  // Checked after all three showings, so neither a chosen folder nor the cancel may have raised a
  // box.
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST(PrintTest, TwoPagesGoIntoThePdfTheUserChose)
{
  TempDir dir;
  std::string pdf = dir.File("skeys.pdf");
  CPrintDialog print(FALSE);
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
  ASSERT_EQ(print.DoModal(), IDOK);
  CDC dc;
  ASSERT_TRUE(dc.Attach(print.GetPrinterDC()));
  EXPECT_TRUE(dc.IsPrinting());
  // More than 96 dots per inch, the usual screen value, so the DC must report a printer's finer
  // resolution.
  EXPECT_GT(dc.GetDeviceCaps(LOGPIXELSY), 96);
  DOCINFO info{sizeof(DOCINFO), "S/Key chain", nullptr};
  ASSERT_GT(dc.StartDoc(&info), 0);
  EXPECT_EQ(dc.EndPage(), SP_ERROR);  // no page started
  for (int page = 1; page <= 2; ++page) {
    ASSERT_GT(dc.StartPage(), 0);
    dc.TextOut(100, 100, ("page " + std::to_string(page)).c_str());
    ASSERT_GT(dc.EndPage(), 0);
  }
  ASSERT_GT(dc.EndDoc(), 0);
  // The DC is let go only after EndDoc, and the page count is read from the file after that.
  dc.Detach();
  EXPECT_EQ(NxPdfPageCount(pdf.c_str()), 2);

  // A cancelled dialog makes no printer.
  CPrintDialog again(FALSE);
  // The first step is used up by now, so the same script can take another one.
  script.Expect(NX_IDD_PRINT, [](NxDialogDriver &d) { d.PrintTo(nullptr); });
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_EQ(again.GetPrinterDC(), nullptr);
}

TEST(PrintTest, AnAbortedJobLeavesNoFile)
{
  TempDir dir;
  std::string pdf = dir.File("aborted.pdf");
  CPrintDialog print(FALSE);
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
  ASSERT_EQ(print.DoModal(), IDOK);
  CDC dc;
  dc.Attach(print.GetPrinterDC());
  ASSERT_GT(dc.StartDoc(nullptr), 0);
  ASSERT_GT(dc.StartPage(), 0);
  // Aborted with a page still open: no EndPage or EndDoc comes first.
  ASSERT_GT(dc.AbortDoc(), 0);
  dc.Detach();
  EXPECT_EQ(NxPdfPageCount(pdf.c_str()), -1);
}

TEST(BeepTest, BeepsAreCounted)
{
  // The count runs on through the whole process, so only the difference is compared.
  int before = NxBeepCount();
  MessageBeep(MB_ICONEXCLAMATION);
  EXPECT_EQ(NxBeepCount(), before + 1);
}

}  // namespace
