// Resources against the test management server on the bundled policy: a new
// FTP resource made from the Resources manager needs a method, reaches the
// server with its defaults, and a restarted editor shows it as it was left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxobjstore.h"
#include "common/nxresobj.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwresres.h"
#include "platform/test/framedriver.h"
#include "rules/addobjdlg.h"
#include "rules/rulesdoc.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

// The first is sent to the main frame as a command; the second is the entry picked from the popup
// menu behind the manager's New button.
constexpr UINT kResourcesManager = 32840, kNewFtp = 32880;

class ResourceServerTest : public EditorServerFixture<AppFixture> {
protected:
  // The object belongs to the running application's store, so a pointer obtained here must not be
  // used after the application is reset; look it up again.
  CNxObject *Resource(const char *name)
  {
    return app->GetStore()->GetCategory(NXCAT_RESOURCES)->Lookup(name);
  }
  // The resource in the last request of the subject that carries it, or null.
  NxSet *Sent(const char *subject, const char *name)
  {
    NxSet *found = nullptr;
    for (NxSet *request : Requests(subject)) {
      if (!found)
        found = FindNamed(request, name);
      if (found)
        nxset_addref(found);
      nxset_release(request);
    }
    return found;
  }
  // Searches depth first and returns null when nothing matches or the set is null. The name alone
  // is not enough, because a set elsewhere in the request may carry the same name; only one that
  // also has method_val counts as the resource itself.
  static NxSet *FindNamed(NxSet *set, const char *name)
  {
    for (int i = 0; set && i < set->Count(); ++i) {
      NxSet *value = set->ValueAt(i);
      if (!std::strcmp(value->Name().Text(), name) && value->Find(NxAtom("method_val")))
        return value;
      if (NxSet *deeper = FindNamed(value, name))
        return deeper;
    }
    return nullptr;
  }
};

// Follows one resource from the New button through the refused OK, the save request and a restart,
// checking the stored values at each stage.
TEST_F(ResourceServerTest, ANewFtpResourceNeedsAMethodAndIsSavedWithItsPath)
{
  ServePolicyAndConnect();
  NxFrameDriver driver(app->GetMainFrame());
  NxPopupMenuScript menus;
  // The menu pick, the box answer and both dialog steps are queued before the command is sent,
  // because that single call runs through all of them.
  menus.Pick(kNewFtp);
  boxes.Answer(IDOK);
  bool refused = false;
  NxDialogScript script;
  script.Expect(130, [](NxDialogDriver &d) {
    // The sheet opens from this click and is handled by the next step, so the OK below reaches the
    // manager once the sheet has closed.
    d.Click(IDC_ADDOBJ_NEW);
    d.Click(IDOK);
  });
  script.Expect("FTP Definition", [&](NxDialogDriver &d) {
    d.Type(IDC_FTP_NAME, "ftp-uploads");
    d.Click(IDOK);
    refused = d.IsOpen();
    d.SelectTab(1);
    d.Click(IDC_FTP_GET);
    d.Click(IDOK);
  });
  ASSERT_TRUE(driver.Command(kResourcesManager));
  // Nothing left in the script proves that both dialogs really opened; a step that never ran would
  // otherwise go unnoticed.
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_TRUE(refused);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "You must select GET or PUT or both");
  CNxObject *ftp = Resource("ftp-uploads");
  ASSERT_NE(ftp, nullptr);
  EXPECT_STREQ(GetAttrString(ftp->GetSet(), NxAtom("path")), "*");

  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  NxSet *sent = Sent("send-conf-objects", "ftp-uploads");
  ASSERT_NE(sent, nullptr) << "the objects database went to the server";
  EXPECT_STREQ(GetAttrString(sent, NxAtom("path")), "*");
  // Only GET was clicked, which is stored as 1.
  EXPECT_STREQ(GetAttrString(sent, NxAtom("method_val")), "1");
  nxset_release(sent);

  // Ends the first session, so what is read next has come back through the server and not from
  // memory.
  app.reset();
  ASSERT_TRUE(StartConnected());
  ftp = Resource("ftp-uploads");
  ASSERT_NE(ftp, nullptr);
  // The reloaded set has to produce the FTP class again, since that class decides which sheet Edit
  // opens.
  EXPECT_STREQ(ftp->GetRuntimeClass()->m_lpszClassName, "CNxFtpResObj");
  int get = -1, put = -1;
  NxDialogScript again;
  again.Expect("FTP Definition", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    get = d.Check(IDC_FTP_GET);
    put = d.Check(IDC_FTP_PUT);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(ftp->Edit(), 2);
  EXPECT_EQ(get, 1);
  EXPECT_EQ(put, 0);
}

// An OK the General page refuses (no name) leaves no OK mark behind: the
// next switch to the Match page runs only the page's own checks, not the
// method check of an OK; the method set there and OK are saved.
TEST_F(ResourceServerTest, ARefusedOkLeavesNoMarkForTheNextPageSwitch)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  bool refused = false, switched = false;
  std::vector<std::string> beforeSwitch, atSwitch;
  // Returns the texts shown since the previous call and clears them, so each stage of the script
  // is judged by its own boxes.
  auto texts = [&] {
    std::vector<std::string> out;
    for (auto &b : boxes.Shown())
      out.push_back(b.text);
    boxes.Clear();
    return out;
  };
  ASSERT_TRUE(EditThroughManager(driver, kManageResources, "ftp-downloads", "FTP Definition", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    // The resource must have no method when the page is switched later; with one set, a wrongly
    // run method check would find nothing to report and the test would prove nothing.
    if (d.Check(IDC_FTP_GET) == BST_CHECKED)
      d.Click(IDC_FTP_GET);
    d.SelectTab(0);
    d.Type(IDC_FTP_NAME, "");
    boxes.Answer(IDOK);
    d.Click(IDOK);
    refused = d.IsOpen();
    beforeSwitch = texts();
    d.Type(IDC_FTP_NAME, "ftp-downloads");
    // Lets an unexpected box be answered during this one switch, so that it turns up in the
    // collected texts.
    boxes.AllowUnscriptedOk(true);
    d.SelectTab(1);
    boxes.AllowUnscriptedOk(false);
    atSwitch = texts();
    // PUT is clicked only if the switch succeeded, as the button belongs to the Match page.
    switched = d.Sheet()->GetActiveIndex() == 1;
    if (switched)
      d.Click(IDC_FTP_PUT);
    d.Click(IDOK);
  }));
  EXPECT_TRUE(refused);
  EXPECT_EQ(beforeSwitch.size(), 1u);
  EXPECT_EQ(atSwitch, std::vector<std::string>{});
  EXPECT_TRUE(switched);
  CNxObject *ftp = Resource("ftp-downloads");
  ASSERT_NE(ftp, nullptr);
  // PUT alone is stored as 2, which also shows that clearing GET took effect.
  EXPECT_STREQ(GetAttrString(ftp->GetSet(), NxAtom("method_val")), "2");

  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  app.reset();
  ASSERT_TRUE(StartLocal());
  int get = -1, put = -1;
  NxFrameDriver again(app->GetMainFrame());
  ASSERT_TRUE(EditThroughManager(again, kManageResources, "ftp-downloads", "FTP Definition", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    get = d.Check(IDC_FTP_GET);
    put = d.Check(IDC_FTP_PUT);
    d.Click(IDCANCEL);
  }));
  EXPECT_EQ(get, 0);
  EXPECT_EQ(put, 1);
}

}  // namespace
