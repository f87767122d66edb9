// Late answers that come while a window of the editor stands: what they
// settle waits for the window, in the order the answers came, and a box one
// of them shows (a refusal) does not hold back the answers after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/removeobjdlg.h"
#include "rules/res/rwanswerres.h"
#include "rules/rulesview.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace latewindows {

class LateUnderWindowsTest : public EditorServerFixture<AppFixture> {
protected:
  std::string served;

  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
    boxes.AllowUnscriptedOk(true);
    app->GetMainFrame()->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
  }
  void TearDown() override
  {
    NxSetIdleHandler(nullptr);
    EditorServerFixture::TearDown();
  }
  std::string Word()
  {
    auto *bar = DYNAMIC_DOWNCAST(CStatusBar, app->GetMainFrame()->GetMessageBar());
    return bar ? std::string(bar->GetPaneText(0).GetString()) : std::string();
  }
  CNxObject *Service(const char *name) { return app->GetStore()->GetCategory(NXCAT_SERVOBJ)->Lookup(name); }
  // Services > name > Remove > Yes, the server holding the answer past its
  // time-out; "No response from server!" and "not known" OK'd, Close.
  void RemoveAnsweredLate(const char *name)
  {
    ASSERT_EQ("ok", server->Command("holdall on"));
    TimeOutEachRequestOnceHeld(GetSession());
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ClickListBoxName(d, IDC_ADDOBJ_LIST, name);
      ui.Click(IDC_ADDOBJ_REMOVE);
      ui.Click(IDOK);
    });
    script.Expect(IDD_REMOVE_OBJECT, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDC_REMOVE_YES); });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_SERVICES));
    NxSetIdleHandler(nullptr);
    ASSERT_EQ("ok", server->Command("holdall off"));
    ASSERT_NE(Service(name), nullptr) << "kept until the server answers";
  }
};

// A box that, as a real one does, runs the program's messages while it
// stands, and notes what the editor holds meanwhile.
class PumpingBoxes : public NxMessageBoxService {
public:
  explicit PumpingBoxes(std::function<std::string()> look) : m_prev(NxGetMessageBoxService()), m_look(look)
  {
    NxSetMessageBoxService(this);
  }
  ~PumpingBoxes() override { NxSetMessageBoxService(m_prev); }
  int Show(const char *text, const char *, UINT type) override
  {
    NxUiDriver::Settle();
    shown.push_back(std::string(text) + " [" + m_look() + "]");
    return NxDefaultButton(type);
  }
  std::vector<std::string> shown;

private:
  NxMessageBoxService *m_prev;
  std::function<std::string()> m_look;
};

// echo-request's removal refused and ssh's done, both answered while the
// Services manager stands again: the manager lists both to the end; once it
// closes, the refusal's box comes first, ssh is still there while it
// stands, and after it ssh goes.
TEST_F(LateUnderWindowsTest, AnswersTakenInOnceTheWindowClosesInTheirOrderPastABoxOfTheirOwn)
{
  // Opened once while the server answers: what it loads on the way in is there.
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_SERVICES));
  }
  ASSERT_EQ("ok", server->Command("rule subject=remove-srv-obj status=error code=7 errtext=Kept%20by%20the%20server"));
  ASSERT_NO_FATAL_FAILURE(RemoveAnsweredLate("echo-request"));
  ASSERT_NO_FATAL_FAILURE(RemoveAnsweredLate("ssh"));
  RwAddAnswerResources();
  CString waits;
  waits.LoadString(IDS_LATE_ANSWER_WAITS);

  std::vector<std::string> listedBefore, listedAfter;
  std::string wordWhileOpen;
  PumpingBoxes shownBoxes([this] { return std::string(Service("ssh") ? "ssh here" : "ssh gone"); });
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      listedBefore = AddObjectListed(d);
      ASSERT_EQ("ok", server->Command("release"));
      ASSERT_EQ(0, GetSession()->SendCommand("sync", nullptr, nullptr, 1, 1, 0, 1));
      NxUiDriver::Settle();
      listedAfter = AddObjectListed(d);
      wordWhileOpen = Word();
      EXPECT_NE(Service("ssh"), nullptr);
      NxUiDriver(d.Window()).Click(IDOK);
    });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_SERVICES));
  }
  EXPECT_EQ(listedAfter, listedBefore) << "the list stood as it was while the manager stood";
  EXPECT_EQ(wordWhileOpen, waits.GetString());
  NxUiDriver::Settle();
  ASSERT_EQ(shownBoxes.shown.size(), 1u);
  EXPECT_NE(shownBoxes.shown[0].find("Kept by the server"), std::string::npos) << shownBoxes.shown[0];
  EXPECT_NE(shownBoxes.shown[0].find("[ssh here]"), std::string::npos)
      << "ssh's answer came after echo-request's: it waits for echo-request's box";
  EXPECT_EQ(Service("ssh"), nullptr) << "the box did not hold back the answer after it";
  EXPECT_NE(Service("echo-request"), nullptr) << "its removal was refused";
  EXPECT_EQ(Word(), "The server answered: ssh removed.");
}

}  // namespace latewindows
