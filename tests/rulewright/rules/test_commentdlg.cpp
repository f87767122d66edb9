// A rule's comment in the comment dialog, opened as a person opens it (a
// double click on the Comment cell of the real grid): a stored comment of
// megabytes opens at once and leaves the program idle, a stored comment is
// kept byte for byte unless the person changes it, and what is typed or
// pasted stops at the dialog's limit in its multi-line edit.
#include <time.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/showntext.h"
#include "platform/qt/controls.h"
#include "platform/qt/window.h"
#include "platform/test/layoutcheck.h"
#include "platform/test/uidriver.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

constexpr int kCommentDialog = 319, kCommentEdit = 1279, kCommentNote = 1280;
const char kFirstComment[] = ":comments (\"Staff browse the web\")";

double ThreadCpuSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class CommentDialog : public AppFixture {
protected:
  std::string original;

  void SetUp() override
  {
    AppFixture::SetUp();
    original = ReadRules();
    ASSERT_NE(original.find(kFirstComment), std::string::npos);
  }
  std::string ReadRules()
  {
    std::ifstream in(policy + "/rules.nxs", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // rules.nxs as bundled, its first rule's comment stored as given.
  std::string WithFirstComment(const std::string &comment)
  {
    std::string text = original;
    text.replace(text.find(kFirstComment), sizeof kFirstComment - 1, ":comments (\"" + comment + "\")");
    return text;
  }
  void StoreRules(const std::string &text) { std::ofstream(policy + "/rules.nxs", std::ios::trunc | std::ios::binary) << text; }
  CNxRulesView *Grid() { return dynamic_cast<CNxRulesView *>(app->m_securityRuleView); }
  // A double click on the Comment cell of a row near its top left corner,
  // the grid scrolled first with its scroll bars as far as it takes to show
  // it (the window is narrower than the rule, and lower than a rule of many
  // lines).
  void DoubleClickComment(int row)
  {
    CNxRulesView *grid = Grid();
    ASSERT_NE(grid, nullptr);
    int column = grid->GetColumnCount() - 1;
    ASSERT_NE(dynamic_cast<CCommentColumn *>(grid->GetColumn(column)), nullptr);
    CRect cell = grid->GetCellRect(row, column);
    CRect client;
    grid->GetClientRect(&client);
    NxUiDriver ui(app->GetMainFrame());
    for (int page = 0; page < 20 && cell.left + 8 - grid->GetScrollPosition().x >= client.right; ++page)
      ASSERT_TRUE(ui.ClickScrollBar(grid, false, SB_PAGEDOWN));
    for (int page = 0; page < 20 && cell.top + 8 - grid->GetScrollPosition().y >= client.bottom; ++page)
      ASSERT_TRUE(ui.ClickScrollBar(grid, true, SB_PAGEDOWN));
    CPoint scroll = grid->GetScrollPosition();
    // The headings stay over the rows' top.
    CPoint at(cell.left + 8 - scroll.x, std::max(cell.top - scroll.y, grid->GetHeadingBand()) + 8);
    ASSERT_TRUE(client.PtInRect(at) && at.y < cell.bottom - scroll.y) << "the cell shows in the window";
    ui.DoubleClick(grid, at);
  }
  std::string Comment(int row) { return Grid()->GetRule(row)->GetComment().GetString(); }
};

// A comment of 40 MiB, on one line or on lines longer than a cell shows: the
// dialog comes within seconds and the program then idles while it is open.
// Before, the edit was given the whole text: the dialog came after minutes,
// and a core stayed busy while it was open.
TEST_F(CommentDialog, OpensWithinSecondsAndIdlesOnACommentOfFortyMegabytes)
{
  struct Case {
    const char *name;
    std::string piece;  // repeated to 40 MiB
  } cases[] = {
      {"one line", "Staff browse the web "},
      // Each line is cut where a cell cuts it, and the edit gets as many as a cell shows.
      {"long lines", "Staff " + std::string(3000, 'x') + ";"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::string comment;
      comment.reserve((size_t(40) << 20) + c.piece.size());
      while (comment.size() < (size_t(40) << 20))
        comment += c.piece;
      StoreRules(WithFirstComment(comment));
    }
    ASSERT_TRUE(StartLocal());
    ASSERT_GE(Grid()->GetRule(0)->GetComment().GetLength(), 40 << 20);

    // The opening is measured in the program's processor time, not on the
    // clock: the clock counts what else the machine runs (a loaded two-core
    // runner took 25 s of it where the program used a fraction).
    const double clicked = ThreadCpuSeconds();
    double opening = -1, idleCpu = -1;
    NxDialogScript script;
    script.Expect(kCommentDialog, [&](NxDialogDriver &d) {
      opening = ThreadCpuSeconds() - clicked;
      NxUiDriver ui(d.Window());
      EXPECT_TRUE(ui.Visible(kCommentNote)) << "the dialog says it shows a part";
      EXPECT_TRUE(NxCheckShownLayout(d.Window()).empty());
      CString shown = ui.Text(kCommentEdit);
      EXPECT_EQ(std::string(shown.Left(6)), "Staff ");
      EXPECT_LE(shown.GetLength(), CCommentColumn::kShownLines * (kNxShownLineBytes + 5)) << "what a cell shows";
      // Shown and left alone: painted, then nothing to do for two seconds,
      // in which the program takes next to no processor time.
      NxPaintWindowNow(d.Window());
      EXPECT_TRUE(NxUiDriver::Settle());
      double cpu = ThreadCpuSeconds();
      NxUiDriver::SettleUntil([] { return false; }, 2000);
      idleCpu = ThreadCpuSeconds() - cpu;
      d.Click(IDCANCEL);
    });
    DoubleClickComment(0);
    EXPECT_EQ(script.Remaining(), 0u);
    // Under a second on an idle machine. The bounds leave room for a slow
    // runner and a sanitizer build, and still lie far below the minutes of
    // processor time the whole text took.
    EXPECT_GE(opening, 0.0);
    EXPECT_LT(opening, 20.0) << "the dialog's opening";
    EXPECT_GE(idleCpu, 0.0);
    EXPECT_LT(idleCpu, 0.5) << "processor seconds in two seconds of the open dialog";
    EXPECT_GE(Grid()->GetRule(0)->GetComment().GetLength(), 40 << 20) << "Cancel kept the comment";
    app.reset();
    NxResetQueue();
  }
}

// OK or Cancel on a dialog the person did not touch keeps the stored
// comment byte for byte through a save, whether the edit shows all of it
// or a part, and whatever the edit makes of its bytes.
TEST_F(CommentDialog, AnUntouchedOkOrCancelKeepsTheStoredCommentByteForByteThroughSave)
{
  // The comments hold blanks, so that the files have them in quotes as the
  // editor writes them.
  std::string megabyte;
  while (megabyte.size() < (size_t(1) << 20))
    megabyte += "Staff browse the web ";
  megabyte += "end";
  std::string lines;
  for (int i = 0; i < 300; ++i)
    lines += "line " + std::to_string(i) + ";";
  std::string overLimit;
  while (overLimit.size() < 400)
    overLimit += "Staff browse the web;";
  struct Case {
    const char *name;
    std::string comment;
    bool part;  // the edit shows a part
  } cases[] = {
      {"a megabyte on one line", megabyte, true},
      {"more lines than a cell shows", lines, true},
      {"longer than the limit, shown whole", overLimit, false},
      // Bytes that are no UTF-8 come back from the edit as other bytes.
      {"Latin-1 bytes", "Caf\xE9 staff browse the web", false},
  };
  for (const Case &c : cases) {
    for (UINT button : {UINT(IDOK), UINT(IDCANCEL)}) {
      SCOPED_TRACE(std::string(c.name) + (button == IDOK ? ", OK" : ", Cancel"));
      std::string stored = WithFirstComment(c.comment);
      StoreRules(stored);
      ASSERT_TRUE(StartLocal());
      NxDialogScript script;
      script.Expect(kCommentDialog, [&](NxDialogDriver &d) {
        EXPECT_EQ(NxUiDriver(d.Window()).Visible(kCommentNote), c.part);
        d.Click(int(button));
      });
      DoubleClickComment(0);
      EXPECT_EQ(script.Remaining(), 0u);
      EXPECT_EQ(Comment(0), c.comment);
      // Another rule's comment typed anew, so that the save writes the file.
      script.Expect(kCommentDialog, [](NxDialogDriver &d) {
        d.Type(kCommentEdit, "Public services reviewed");
        d.Click(IDOK);
      });
      DoubleClickComment(1);
      EXPECT_EQ(script.Remaining(), 0u);
      ASSERT_TRUE(NxFrameDriver(app->GetMainFrame()).Command(ID_FILE_SAVE));
      std::string expected = stored;
      const std::string second = ":comments (\"Public services in the DMZ\")";
      expected.replace(expected.find(second), second.size(), ":comments (\"Public services reviewed\")");
      std::string saved = ReadRules();
      EXPECT_TRUE(saved == expected) << "the saved rules differ from the stored ones but for the typed comment";
      app.reset();
      NxResetQueue();
    }
  }
}

// Typed into the multi-line edit, a comment stops at the dialog's 150
// characters; a stored comment longer than that can be shortened but not
// lengthened.
TEST_F(CommentDialog, WhatIsTypedStopsAtTheLimit)
{
  ASSERT_TRUE(StartLocal());
  const std::string start = "Staff browse the web";
  NxDialogScript script;
  script.Expect(kCommentDialog, [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.KeyIn(kCommentEdit, VK_END, MK_CONTROL);
    ui.Type(std::string(200, 'a').c_str());
    EXPECT_EQ(std::string(ui.Text(kCommentEdit)), start + std::string(150 - start.size(), 'a'));
    // Ten taken away, then forty typed: ten of them are taken.
    for (int i = 0; i < 10; ++i)
      ui.Key(VK_BACK);
    ui.Type(std::string(40, 'p').c_str());
    EXPECT_EQ(std::string(ui.Text(kCommentEdit)), start + std::string(140 - start.size(), 'a') + std::string(10, 'p'));
    ui.Key(VK_RETURN);
    EXPECT_EQ(ui.Text(kCommentEdit).GetLength(), 150) << "no line break past the limit";
    d.Click(IDOK);
  });
  DoubleClickComment(0);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(Comment(0), start + std::string(140 - start.size(), 'a') + std::string(10, 'p'));
  app.reset();
  NxResetQueue();

  // Stored longer than the limit, shown whole.
  const std::string over = "Staff;" + std::string(200, 'x');
  StoreRules(WithFirstComment(over));
  ASSERT_TRUE(StartLocal());
  script.Expect(kCommentDialog, [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    EXPECT_FALSE(ui.Visible(kCommentNote));
    ASSERT_EQ(std::string(ui.Text(kCommentEdit)), "Staff\n" + std::string(200, 'x'));
    ui.KeyIn(kCommentEdit, VK_END, MK_CONTROL);
    ui.Type("more");
    EXPECT_EQ(std::string(ui.Text(kCommentEdit)), "Staff\n" + std::string(200, 'x')) << "nothing added past the limit";
    for (int i = 0; i < 3; ++i)
      ui.Key(VK_BACK);
    d.Click(IDOK);
  });
  DoubleClickComment(0);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(Comment(0), "Staff;" + std::string(197, 'x'));
}

// One keystroke in a comment longer than the dialog shows. The edit holds
// the comment's first bytes and nothing else (no mark of the cut that the
// cell draws); OK with a change asks first, with the stored and the kept
// length: No keeps the stored comment whole, Yes keeps what the edit holds,
// which the save writes and the next start reads.
TEST_F(CommentDialog, AChangeToACommentLongerThanShownAsksBeforeItKeepsThePartShown)
{
  std::string megabyte;
  while (megabyte.size() < (size_t(1) << 20))
    megabyte += "Staff browse the web ";
  std::string lines;
  for (int i = 0; i < 300; ++i)
    lines += "line " + std::to_string(i) + ";";
  auto edited = [](std::string text) {
    for (char &c : text)
      if (c == ';')
        c = '\n';
    return text;
  };
  std::string lineStart;  // the edit's lines, as many as a cell shows
  for (int i = 0; i < CCommentColumn::kShownLines; ++i)
    lineStart += (i ? ";line " : "line ") + std::to_string(i);
  struct Case {
    const char *name;
    std::string comment, start;  // start: what the edit holds, in the stored form
  } cases[] = {
      {"a megabyte on one line", megabyte, megabyte.substr(0, size_t(kNxShownLineBytes))},
      {"more lines than a cell shows", lines, lineStart},
  };
  for (const Case &c : cases) {
    for (int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(std::string(c.name) + (answer == IDYES ? ", Yes" : ", No"));
      const std::string kept = c.start.substr(0, c.start.size() - 1);
      StoreRules(WithFirstComment(c.comment));
      ASSERT_TRUE(StartLocal());
      boxes.Answer(answer);
      NxDialogScript script;
      bool closed = false;
      script.Expect(kCommentDialog, [&](NxDialogDriver &d) {
        NxUiDriver ui(d.Window());
        EXPECT_TRUE(ui.Visible(kCommentNote));
        EXPECT_EQ(std::string(ui.Text(kCommentEdit)), edited(c.start)) << "the edit holds bytes of the comment only";
        ui.KeyIn(kCommentEdit, VK_END, MK_CONTROL);
        ui.Key(VK_BACK);
        ui.Click(IDOK);
        closed = !d.IsOpen();
      });
      DoubleClickComment(0);
      EXPECT_EQ(script.Remaining(), 0u);
      EXPECT_TRUE(closed);
      ASSERT_EQ(boxes.Shown().size(), 1u) << "OK asks";
      EXPECT_EQ(boxes.Shown()[0].text, "This comment is " + std::to_string(c.comment.size()) +
                                           " bytes long, and the box shows only its start.\n"
                                           "With your change the comment keeps only the " +
                                           std::to_string(kept.size()) +
                                           " bytes in the box, and the rest is lost.\n\n"
                                           "Replace the comment? No keeps the comment as it is.");
      const std::string now = answer == IDYES ? kept : c.comment;
      EXPECT_EQ(Comment(0).size(), now.size());
      EXPECT_TRUE(Comment(0) == now);
      EXPECT_EQ(app->GetRulesDoc()->IsModified() != 0, answer == IDYES);
      // Ctrl+S; the file holds the comment as kept, and so does a new start.
      boxes.Clear();
      if (answer == IDYES) {
        NxUiDriver(app->GetMainFrame()).Key('S', MK_CONTROL);
        NxUiDriver::Settle();
        EXPECT_FALSE(app->GetRulesDoc()->IsModified());
        EXPECT_TRUE(ReadRules() == WithFirstComment(kept)) << "the saved rules hold the kept comment and no more";
      }
      app.reset();
      NxResetQueue();
      ASSERT_TRUE(StartLocal());
      EXPECT_TRUE(Comment(0) == now);
      app.reset();
      NxResetQueue();
      boxes.Clear();
    }
  }
}

// The stored form keeps a comment's lines apart with ";": a typed one would
// come back as a line break. OK says so and leaves the dialog open; the
// person starts a new line instead.
TEST_F(CommentDialog, ATypedSemicolonIsExplainedAndTheDialogStaysOpen)
{
  ASSERT_TRUE(StartLocal());
  boxes.Answer(IDOK);
  NxDialogScript script;
  bool stayedOpen = false;
  script.Expect(kCommentDialog, [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.KeyIn(kCommentEdit, 'A', MK_CONTROL);
    ui.Type("web; mail");
    ui.Click(IDOK);
    stayedOpen = d.IsOpen();
    ui.KeyIn(kCommentEdit, 'A', MK_CONTROL);
    ui.Type("web");
    ui.Key(VK_RETURN);
    ui.Type("mail");
    ui.Click(IDOK);
  });
  DoubleClickComment(0);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text,
            "A comment cannot hold semicolons (;): the policy files keep a comment's lines apart with them.\n"
            "Please start a new line instead.");
  EXPECT_EQ(Comment(0), "web;mail");
}

}  // namespace
