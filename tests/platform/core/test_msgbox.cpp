/*
 * Checks what message boxes answer and show when no person is there to click, and the application
 * hooks with their defaults. A scripted service stands in for the screen: answers are queued
 * first, AfxMessageBox takes them in order, and Shown keeps a record of each box that reached the
 * service. The service, the ended state and the hooks are shared by the whole program, so a test
 * that changes one puts it back before it returns.
 */
#include <gtest/gtest.h>

#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgboxcaption.h"
#include "platform/core/strtable.h"

TEST(MessageBox, ScriptedAnswersAreRecordedWithTextButtonsAndIcon) {
  static const NxStringResource strings[] = {{61811, "Delete the object?"}};
  NxAddStringTable(strings, 1);
  NxScriptedMessageBoxes boxes;
  std::vector<std::string> problems;
  boxes.onUnscripted = [&](const std::string &p) { problems.push_back(p); };
  boxes.Answer(IDNO).Answer(IDYES);
  EXPECT_EQ(IDNO, AfxMessageBox(61811, MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(IDYES, AfxMessageBox("Accept the key?", MB_YESNO | MB_ICONERROR));
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ("Delete the object?", boxes.Shown()[0].text);
  // The type passed as one number is split again here, so the buttons and the icon can be checked
  // apart.
  EXPECT_EQ(UINT(MB_YESNO), boxes.Shown()[0].buttons());
  EXPECT_EQ(UINT(MB_ICONQUESTION), boxes.Shown()[0].icon());
  EXPECT_EQ(UINT(MB_ICONERROR), boxes.Shown()[1].icon());
  EXPECT_TRUE(problems.empty());
}

TEST(MessageBox, UnscriptedBoxesAndImpossibleAnswersAreReported) {
  NxScriptedMessageBoxes boxes;
  std::vector<std::string> problems;
  boxes.onUnscripted = [&](const std::string &p) { problems.push_back(p); };
  // With no answer queued the box does not block: it is reported through onUnscripted and comes
  // back as cancelled.
  EXPECT_EQ(IDCANCEL, AfxMessageBox("Quit?", MB_OKCANCEL));
  boxes.Answer(IDYES);
  EXPECT_EQ(IDOK, AfxMessageBox("Only OK", MB_OK));  // YES is not a button here
  ASSERT_EQ(2u, problems.size());
  EXPECT_NE(std::string::npos, problems[0].find("Quit?"));
  // From here a plain OK box needs no script, so the count of problems stays at two. It is still
  // recorded, which makes three boxes shown.
  boxes.AllowUnscriptedOk(true);
  EXPECT_EQ(IDOK, AfxMessageBox("Informational"));
  EXPECT_EQ(2u, problems.size());
  EXPECT_EQ(3u, boxes.Shown().size());
}

TEST(MessageBox, DefaultButtonsFollowTheButtonSet) {
  EXPECT_EQ(IDOK, NxDefaultButton(MB_OK));
  EXPECT_EQ(IDYES, NxDefaultButton(MB_YESNO));
  // The flag picks by place in the button set: the second of Yes and No is No.
  EXPECT_EQ(IDNO, NxDefaultButton(MB_YESNO | MB_DEFBUTTON2));
  EXPECT_EQ(IDCANCEL, NxDefaultButton(MB_YESNOCANCEL | MB_DEFBUTTON3));
  EXPECT_TRUE(NxButtonOffered(MB_RETRYCANCEL, IDRETRY));
  EXPECT_FALSE(NxButtonOffered(MB_RETRYCANCEL, IDOK));
}

TEST(MessageBox, WithNoServiceABoxIsAnsweredAsIfClosed) {
  // Kept so that it can be put back below; otherwise later tests would run with no service. The
  // checks between are EXPECTs, which do not leave the test early.
  NxMessageBoxService *installed = NxGetMessageBoxService();
  NxSetMessageBoxService(nullptr);
  struct {
    UINT type;
    int answer;
  } cases[] = {
      {MB_YESNO, IDNO},  // never "yes" to a question nobody saw
      {MB_YESNO | MB_ICONQUESTION, IDNO},
      {MB_YESNOCANCEL, IDCANCEL},
      {MB_OKCANCEL, IDCANCEL},
      {MB_RETRYCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_OK, IDOK},
  };
  // The answer is the one that commits to least, not the default button: MB_YESNO gives No here,
  // though NxDefaultButton gives Yes for it.
  for (const auto &c : cases) EXPECT_EQ(c.answer, AfxMessageBox("Accept the new key?", c.type)) << c.type;
  NxSetMessageBoxService(installed);
}

// Once the program is to end asking nothing, boxes are answered unseen with
// the answer of a closed box, never the default one.
TEST(MessageBox, EndedBoxesAreAnsweredUnseenWithTheirDismissal) {
  NxScriptedMessageBoxes boxes;
  // A box that still reached the service would have no scripted answer, so this turns it into a
  // test failure.
  boxes.onUnscripted = [](const std::string &p) { ADD_FAILURE() << p; };
  NxEndMessageBoxes();
  EXPECT_TRUE(NxMessageBoxesEnded());
  EXPECT_EQ(IDCANCEL, AfxMessageBox("Save changes?", MB_YESNOCANCEL));
  EXPECT_EQ(IDNO, AfxMessageBox("Abort?", MB_YESNO));
  EXPECT_EQ(IDOK, AfxMessageBox("Done.", MB_OK));
  EXPECT_TRUE(boxes.Shown().empty());
  // Passing false lifts the ended state. The next box then reaches the service again and is the
  // only one recorded.
  NxEndMessageBoxes(false);
  boxes.Answer(IDYES);
  EXPECT_EQ(IDYES, AfxMessageBox("Abort?", MB_YESNO));
  EXPECT_EQ(1u, boxes.Shown().size());
}

TEST(AppHooks, DefaultsAndInstalledHooks) {
  int major = 0, minor = 0;
  EXPECT_EQ(nullptr, GetSession());
  EXPECT_EQ(nullptr, GetObjectStore());
  EXPECT_EQ(4, GetServerVersion(&major, &minor));
  EXPECT_EQ(1, minor);
  EXPECT_EQ(248, GetAppMessageId(3));

  // The table ends at -1. Index 3 gives 259 and index 12 the last entry, 258; index 13 meets the
  // end mark and -1 lies before the start, so both fall back to 248. Being static, the table can
  // be used by the lambda without a capture.
  static const int table[] = {131, 132, 133, 259, 243, 244, 245, 246, 247, 248, 256, 257, 258, -1};
  NxSetAppHooks({nullptr, nullptr, nullptr, [](int i) { return NxMessageIdFromTable(table, i); }});
  EXPECT_EQ(259, GetAppMessageId(3));
  EXPECT_EQ(258, GetAppMessageId(12));
  EXPECT_EQ(248, GetAppMessageId(13));
  EXPECT_EQ(248, GetAppMessageId(-1));
  EXPECT_EQ(4, GetServerVersion(nullptr, nullptr));
  // Empty hooks bring the defaults back, as the next check shows.
  NxSetAppHooks({});
  EXPECT_EQ(248, GetAppMessageId(3));
}

// What a box shows of a text: all of it up to the box's bounds; past them
// the start, cut at a character's border, and "..." to say so.
TEST(MessageBox, ALongTextIsCutToWhatABoxHolds) {
  const std::string bound(NX_BOX_TEXT_MAX, 'a');
  std::string lines;
  for (size_t i = 0; i < NX_BOX_LINES_MAX; ++i)
    lines += "line\n";
  // A two-byte character across the byte bound.
  const std::string accented = std::string(NX_BOX_TEXT_MAX - 1, 'a') + "\xc3\xa9" + "tail";
  // The expected "..." comes on top of the bound, so a cut text may be three bytes longer than
  // NX_BOX_TEXT_MAX. In the last case the two-byte character has one byte on each side of the
  // bound, so the cut moves back one byte to drop it whole.
  struct Case {
    const char *name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"short", "maintenance window", "maintenance window"},
      {"empty", "", ""},
      {"at the byte bound", bound, bound},
      {"past the byte bound", bound + "b", bound + "..."},
      {"a megabyte", std::string(1 << 20, 'a'), bound + "..."},
      {"at the line bound", lines.substr(0, lines.size() - 1), lines.substr(0, lines.size() - 1)},
      {"past the line bound", lines + "more", lines.substr(0, lines.size() - 1) + "..."},
      {"a character across the bound", accented, std::string(NX_BOX_TEXT_MAX - 1, 'a') + "..."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NxBoxShownText(c.text.c_str()), c.shown);
    NxScriptedMessageBoxes boxes;
    // One answer for each of the two boxes opened below.
    boxes.Answer(IDOK).Answer(IDOK);
    AfxMessageBox(c.text.c_str(), MB_OK);
    NxMessageBoxCaptioned(c.text.c_str(), "Log Viewer", MB_OK);
    ASSERT_EQ(2u, boxes.Shown().size());
    EXPECT_EQ(boxes.Shown()[0].text, c.shown);
    EXPECT_EQ(boxes.Shown()[1].text, c.shown) << "the viewers' boxes alike";
  }
  EXPECT_EQ(NxBoxShownText(nullptr), "");
}

// Every line end a box breaks at counts toward its lines, not only "\n": a
// reason broken by carriage returns or Unicode separators is cut after as
// many lines as one broken by line feeds, at the line end.
TEST(MessageBox, EveryKindOfLineEndCountsTowardTheLines) {
  for (const std::string end : {"\r", "\r\n", "\xe2\x80\xa8", "\xe2\x80\xa9", "\v", "\f", "\xc2\x85"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    std::string lines;
    for (size_t i = 0; i < NX_BOX_LINES_MAX; ++i)
      lines += "line" + end;
    // Line ends here are one to three bytes long, so the last is taken off by its own size. What
    // remains has exactly NX_BOX_LINES_MAX lines and must come back uncut, which also means that
    // "\r\n" counts once, not twice.
    const std::string whole = lines.substr(0, lines.size() - end.size());
    EXPECT_EQ(NxBoxShownText(whole.c_str()), whole);
    std::string many;
    while (many.size() < (1u << 16))
      many += "maintenance window" + end;
    std::string expected;
    // Line ends go only between the lines, since the cut falls before the last one. This holds
    // only while that many lines fit within NX_BOX_TEXT_MAX, so that the line bound is reached
    // first.
    for (size_t i = 0; i < NX_BOX_LINES_MAX; ++i)
      expected += (i ? end : std::string()) + "maintenance window";
    EXPECT_EQ(NxBoxShownText(many.c_str()), expected + "...");
  }
}
