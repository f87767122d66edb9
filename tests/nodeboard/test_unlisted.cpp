// A start that got no module list (the server refused it, or never
// answered): the person's hidden and excluded modules, which the settings
// file names and no list confirmed, are written back as read when the
// person ends the viewer with File > Exit.
#include "appfixture.h"

#include <fstream>

#include "platform/qt/afxids.h"
#include "platform/test/uidriver.h"
#include "tests/support/filetext.h"

namespace {

constexpr const char kChoices[] =
    "(\n\t: (dont-show\n\t\t: (gw00005)\n\t)\n\t: (dont-update\n\t\t: (gw00007)\n\t\t: (gw00009)\n\t)\n"
    "\t: (automatic-update\n\t\t:timer-value (3)\n\t\t:enable (true)\n\t)\n)\n";

struct ListingFault {
  const char *name;
  const char *rule;
};
void PrintTo(const ListingFault &fault, std::ostream *out) { *out << fault.name; }

class UnlistedModulesTest : public AppTest, public ::testing::WithParamInterface<ListingFault> {
protected:
  ~UnlistedModulesTest() override { NxSetIdleHandler(nullptr); }

  std::string hiddenAndExcluded(const std::string &text)
  {
    std::string out;
    NxSet *top = nxset_from_string(text.c_str());
    if (!top)
      return "unreadable: " + text;
    for (int k = 0; k < top->Count(); ++k) {
      NxSet *list = top->ValueAt(k);
      const std::string name = list->Name().Text();
      if (name != "dont-show" && name != "dont-update")
        continue;
      out += name + ":";
      for (int i = 0; i < list->Count(); ++i)
        out += std::string(" ") + list->ValueAt(i)->Name().Text();
      out += "\n";
    }
    nxset_release(top);
    return out;
  }
};

TEST_P(UnlistedModulesTest, FileExitKeepsTheFlagsOfModulesNeverListed)
{
  const std::string file = dbDir + "/monitor.nxs";
  std::ofstream(file) << kChoices;
  ASSERT_TRUE(server.Rule(GetParam().rule));
  // A listing the server never answers runs into its time-out: the clock
  // passes it once the request is in the server's hands.
  const size_t recorded = server.Requests().size();
  bool moved = false;
  NxSetIdleHandler([&](LONG) {
    CNxSession *session = ::GetSession();
    if (!moved && session && session->GetSequence() > 0 && subjects().size() > recorded &&
        subjects().back() == "get-candidates") {
      moved = true;
      clock.Advance(15001);
    }
    return FALSE;
  });
  boxes.onUnscripted = [](const std::string &) {};
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(app->InitInstance());
  NxSetIdleHandler(nullptr);
  settle();
  ASSERT_EQ(0, app->m_view->List().GetItemCount()) << "the listing was not cut short";

  NxUiDriver ui(frame());
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_pMainWnd == nullptr; })) << "the viewer did not end";
  app->ExitInstance();
  app.reset();

  const std::string text = nxtest::FileText(file);
  EXPECT_EQ("dont-show: gw00005\ndont-update: gw00007 gw00009\n", hiddenAndExcluded(text)) << text;
}

INSTANTIATE_TEST_SUITE_P(Faults, UnlistedModulesTest,
                         ::testing::Values(ListingFault{"Refused", "subject=get-candidates status=error code=7 "
                                                                   "errtext=refused"},
                                           ListingFault{"Unanswered", "subject=get-candidates mode=none"}),
                         [](const ::testing::TestParamInfo<ListingFault> &info) { return info.param.name; });

// Once the module list came, a module the file names and the list lacks
// has left: its flags go with it.
TEST_F(AppTest, AListedStartDropsTheFlagsOfModulesNotListed)
{
  const std::string file = dbDir + "/monitor.nxs";
  std::ofstream(file) << "(\n\t: (dont-show\n\t\t: (gw00005)\n\t\t: (gone00001)\n\t)\n\t: (dont-update)\n)\n";
  ASSERT_TRUE(app->InitInstance());
  settle();
  NxUiDriver ui(frame());
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_pMainWnd == nullptr; }));
  app->ExitInstance();
  app.reset();
  const std::string text = nxtest::FileText(file);
  EXPECT_NE(std::string::npos, text.find("gw00005")) << text;
  EXPECT_EQ(std::string::npos, text.find("gone00001")) << text;
}

}  // namespace
