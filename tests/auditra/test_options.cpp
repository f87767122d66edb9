// The Options sheet against the test server: OK writes the four switches
// (also the absent ones) and sends the options with records; Cancel leaves
// the set, the document and the server alone.
#include "auditrafixture.h"

#include "auditra/res/auditrares.h"
#include "platform/qt/propsheet.h"
#include "platform/test/framedriver.h"

namespace {

// Drives the Options sheet through the frame's menu commands and compares three things afterwards:
// the view's live options set, the document's modified flag and the requests the server received.
// Each test first takes keys out of that set and clears the flag, so whatever is found later came
// from the sheet. The dialog script has to be registered before the menu command, because its
// steps run while that command has the sheet open. Remaining() at zero then proves that the sheet
// did appear.
class OptionsTest : public AuditraFixture {
protected:
  std::string Key(const char *key)
  {
    // A missing key gives a marker text, so a test can tell it from a key stored as "false".
    NxSet *v = View()->GetOptions()->Find(NxAtom(key));
    return v ? v->Name().Text() : "<absent>";
  }
  std::string OptionsText()
  {
    const char *t = nxset_to_string(nullptr, 0, View()->GetOptions());
    return t ? t : "";
  }
};

TEST_F(OptionsTest, OkWritesAllFourKeysAndSendsTheOptions)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxSet *options = View()->GetOptions();
  nxobj_remove(options, "hide_repeat");
  nxobj_remove(options, "show_null_match");
  nxobj_remove(options, "resolve");
  nxobj_set(options, "send_timeout", "90000");
  app->m_pDoc->SetModifiedFlag(FALSE);
  size_t before = MoveBodies().size();
  NxFrameDriver d(Frame());
  NxDialogScript script;
  script.Expect("Options", [&](NxDialogDriver &dlg) {
    ASSERT_NE(nullptr, dlg.Sheet());
    EXPECT_EQ(1, dlg.Sheet()->GetPageCount());
    // The view wrote apply_selections when it read it; the others are absent.
    EXPECT_EQ(1, dlg.Check(1024));
    EXPECT_EQ(0, dlg.Check(1026));
    EXPECT_EQ(0, dlg.Check(1025));
    EXPECT_EQ(0, dlg.Check(1029));
    // Each click flips a box: 1024 goes from 1 to 0, 1026 and 1029 from 0 to 1. 1025 stays
    // untouched at 0, yet OK must still store "false" for its absent key.
    dlg.Click(1024);
    dlg.Click(1026);
    dlg.Click(1029);
    dlg.Click(IDOK);
  });
  ASSERT_TRUE(d.Command(ID_OPTIONS));
  Settle();
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ("false", Key("apply_selections"));
  EXPECT_EQ("true", Key("hide_repeat"));
  EXPECT_EQ("false", Key("show_null_match"));
  EXPECT_EQ("true", Key("resolve"));
  EXPECT_EQ("90000", Key("send_timeout"));  // other keys stay
  EXPECT_TRUE(app->m_pDoc->IsModified());
  std::vector<std::string> bodies = MoveBodies();
  // Exactly one more request: the four switches travel together, not one by one.
  ASSERT_EQ(before + 1, bodies.size());
  const std::string &sent = bodies.back();
  EXPECT_NE(std::string::npos, sent.find("user_event (options)")) << sent;
  EXPECT_NE(std::string::npos, sent.find("hide_repeat (true)")) << sent;
  EXPECT_NE(std::string::npos, sent.find("show_null_match (false)")) << sent;
  EXPECT_NE(std::string::npos, sent.find("apply_selections (false)")) << sent;
  EXPECT_NE(std::string::npos, sent.find("send_timeout (90000)")) << sent;
  // The sheet opens on what was saved; the second menu item opens it too.
  script.Expect("Options", [&](NxDialogDriver &dlg) {
    EXPECT_EQ(0, dlg.Check(1024));
    EXPECT_EQ(1, dlg.Check(1026));
    EXPECT_EQ(0, dlg.Check(1025));
    EXPECT_EQ(1, dlg.Check(1029));
    dlg.Click(IDCANCEL);
  });
  ASSERT_TRUE(d.Command(ID_OPTIONS2));
  EXPECT_EQ(0u, script.Remaining());
}

TEST_F(OptionsTest, CancelChangesNothing)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  nxobj_remove(View()->GetOptions(), "resolve");
  app->m_pDoc->SetModifiedFlag(FALSE);
  // Taken after the removal, so a Cancel that put "resolve" back would change the text.
  std::string text = OptionsText();
  size_t before = server.Requests().size();
  NxFrameDriver d(Frame());
  NxDialogScript script;
  script.Expect("Options", [&](NxDialogDriver &dlg) {
    // Flipping all four makes the boxes differ from the stored options, so a wrongly saved sheet
    // could not go unnoticed.
    for (int id : {1024, 1025, 1026, 1029})
      dlg.Click(id);
    dlg.Click(IDCANCEL);
  });
  ASSERT_TRUE(d.Command(ID_OPTIONS));
  Settle();
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ(text, OptionsText());
  EXPECT_EQ("<absent>", Key("resolve"));
  EXPECT_FALSE(app->m_pDoc->IsModified());
  EXPECT_EQ(before, server.Requests().size());
}

}  // namespace
