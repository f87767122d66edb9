// Opening an object's sheet changes nothing: an OK without a change writes
// the objects file as it was, byte for byte, whatever the object was stored
// with (a cluster member kept internal with IKE matching criteria, a machine
// with the bandwidth module beside an older firewall version). And a free
// text the files cannot hold (a double quote) is refused at OK, the window
// staying open, rather than stored as another text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "netobj/res/rwhostres.h"
#include "netobj/res/rwnetobjres.h"
#include "platform/qt/controls.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "props/res/rwpropsres.h"
#include "rules/addobjdlg.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/storededgehost.h"
#include "tests/support/filetext.h"

namespace {

enum : UINT { kPropertiesCommand = 32819 };

// A machine stored with the bandwidth module and no firewall module, its
// firewall version the one an object from before versions were kept shows.
constexpr const char *kEdgeHost = kStoredEdgeHost;
constexpr const char *kClusterFirst = kStoredClusterFirst;
// The first member's interface: IKE matching criteria go just before it.
constexpr const char *kMemberInterface = "\t\t\t:ip_pool_farlink (false)\n\t\t\t:if-0 (\n\t\t\t\t:officialname (eth0)\n"
                                         "\t\t\t\t:uid (\"{4F1D2C3B-0A00-4E11-9C01-0000000000D1}\")\n";
constexpr const char *kMemberCriteria = "\t\t\t:isakmp.allowed_ca (\n\t\t\t\t:type (refobj)\n"
                                        "\t\t\t\t:refname (\"#_acme-ca\")\n\t\t\t)\n";

class SheetsKeepStoredTest : public AppFixture {
protected:
  void StartEditor()
  {
    ASSERT_TRUE(StartLocal());
    app->GetStore()->SetPermissions(0x7fffffff);
    ShowMainFrame();
  }
  // Ctrl+S with every part of the policy to be written, so that the file
  // shows all the editor holds.
  void Save()
  {
    app->GetStore()->SetObjectsModified(1);
    NxUiDriver(app->GetMainFrame()).Key('S', MK_CONTROL);
    NxUiDriver::Settle();
    ASSERT_FALSE(app->GetRulesDoc()->IsModified()) << "saved";
  }
  std::string Objects() { return nxtest::FileText(policy + "/objects.nxs"); }
  // An object's entry in the objects file, from its line to its closing one.
  static std::string Entry(const std::string &file, const std::string &name)
  {
    const std::string opening = "\n\t\t: (" + name + "\n";
    size_t at = file.find(opening);
    if (at == std::string::npos)
      return "";
    size_t end = file.find("\n\t\t)\n", at + 1);
    return end == std::string::npos ? "" : file.substr(at + 1, end + 4 - at);
  }
  // Manage > Network Objects, the object's row clicked, Edit; step answers
  // its window (caption); the manager closed.
  void EditNetworkObject(const char *name, const std::string &caption, std::function<void(NxDialogDriver &)> step)
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      int at = list ? list->FindStringExact(-1, name) : -1;
      ASSERT_GE(at, 0) << name;
      ui.ClickRow(IDC_ADDOBJ_LIST, at);
      ui.Click(IDC_ADDOBJ_EDIT);
      ui.Click(IDOK);
    });
    script.Expect(caption, step);
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // A field typed over as a person does: all of it selected, then the text.
  static void TypeOver(NxUiDriver &ui, int id, const char *text)
  {
    ui.KeyIn(id, 'A', MK_CONTROL);
    ui.Type(text);
  }
};

// A member's location radios are greyed by its membership, not by the
// location rule: opening the sheet and OK ask nothing and keep it internal,
// with its criteria.
TEST_F(SheetsKeepStoredTest, AClusterMemberWithIkeMatchingCriteriaIsOkdAsStored)
{
  Edit("objects.nxs", kMemberInterface, std::string(kMemberCriteria) + kMemberInterface);
  ASSERT_NO_FATAL_FAILURE(StartEditor());
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string before = Objects();
  ASSERT_NE(Entry(before, "cl-node-a").find(":isakmp.allowed_ca"), std::string::npos) << Entry(before, "cl-node-a");

  EditNetworkObject("cl-node-a", "Workstation Properties", [](NxDialogDriver &d) {
    EXPECT_TRUE(d.Check(IDC_HOST_MEMBER));
    EXPECT_TRUE(d.Check(IDC_HOST_INTERNAL));
    EXPECT_FALSE(d.Check(IDC_HOST_EXTERNAL));
    EXPECT_FALSE(d.Enabled(IDC_HOST_EXTERNAL)) << "the membership greys the location";
    NxUiDriver(d.Window()).Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  // A box beyond the script fails the test as it comes: none was asked.
  EXPECT_TRUE(boxes.Shown().empty());
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string after = Objects();
  EXPECT_TRUE(after == before) << nxtest::FirstDifference(before, after);
  EXPECT_NE(Entry(after, "cl-node-a").find(":location (internal)"), std::string::npos);
}

// The bandwidth module beside firewall version 3.x is kept by an untouched
// OK and by a rename; the person can still take it off.
TEST_F(SheetsKeepStoredTest, AMachineWithTheBandwidthModuleBesideAnOlderVersionKeepsIt)
{
  Edit("objects.nxs", kClusterFirst, std::string(kEdgeHost) + kClusterFirst);
  ASSERT_NO_FATAL_FAILURE(StartEditor());
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string before = Objects();
  ASSERT_NE(Entry(before, "edge-host").find(":quaydam (installed)"), std::string::npos) << Entry(before, "edge-host");
  ASSERT_NE(Entry(before, "edge-host").find(":nxver (3.0)"), std::string::npos);

  EditNetworkObject("edge-host", "Workstation Properties", [](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_HOST_VERSION), "3.x");
    EXPECT_TRUE(d.Check(IDC_HOST_BANDWIDTH));
    EXPECT_TRUE(d.Enabled(IDC_HOST_BANDWIDTH)) << "the person may take the module off";
    EXPECT_TRUE(d.Check(IDC_HOST_EXTERNAL));
    NxUiDriver(d.Window()).Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  ASSERT_NO_FATAL_FAILURE(Save());
  std::string after = Objects();
  EXPECT_TRUE(after == before) << nxtest::FirstDifference(before, after);

  // Renamed: the module goes with it.
  EditNetworkObject("edge-host", "Workstation Properties", [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    TypeOver(ui, IDC_HOST_NAME, "edge-host2");
    ui.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  ASSERT_NO_FATAL_FAILURE(Save());
  after = Objects();
  std::string renamed = Entry(before, "edge-host");
  renamed.replace(0, std::string("\t\t: (edge-host").size(), "\t\t: (edge-host2");
  EXPECT_EQ(Entry(after, "edge-host2"), renamed);

  // Taken off by a click: the box follows the older version from then on.
  EditNetworkObject("edge-host2", "Workstation Properties", [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.Click(IDC_HOST_BANDWIDTH);
    EXPECT_FALSE(d.Check(IDC_HOST_BANDWIDTH));
    ui.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  ASSERT_NO_FATAL_FAILURE(Save());
  EXPECT_NE(Entry(Objects(), "edge-host2").find(":quaydam (not-installed)"), std::string::npos)
      << Entry(Objects(), "edge-host2");
}

constexpr const char *kObjectCommentRefused = "Comment cannot hold double quotes (\"): the policy files have no way to "
                                        "store them.\nPlease use apostrophes (') instead.";

// An object's comment typed with double quotes: OK says so and the sheet
// stays open on it; with apostrophes it is stored as typed.
TEST_F(SheetsKeepStoredTest, DoubleQuotesInAnObjectsCommentAreRefusedAtOk)
{
  ASSERT_NO_FATAL_FAILURE(StartEditor());
  boxes.Answer(IDOK);
  EditNetworkObject("mail-srv", "Workstation Properties", [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    TypeOver(ui, IDC_HOST_COMMENT, "the \"new\" relay");
    ASSERT_EQ(d.Text(IDC_HOST_COMMENT), "the \"new\" relay");
    ui.Click(IDOK);
    ASSERT_TRUE(d.IsOpen()) << "the sheet stays open";
    EXPECT_EQ(ui.FocusId(), IDC_HOST_COMMENT);
    TypeOver(ui, IDC_HOST_COMMENT, "the 'new' relay");
    ui.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, kObjectCommentRefused);
  ASSERT_NO_FATAL_FAILURE(Save());
  EXPECT_NE(Entry(Objects(), "mail-srv").find(":comments (\"the 'new' relay\")"), std::string::npos)
      << Entry(Objects(), "mail-srv");

  // A group's comment is checked alike.
  boxes.Clear();
  boxes.Answer(IDOK);
  EditNetworkObject("dmz-servers", "Group Properties", [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    TypeOver(ui, IDC_GROUP_COMMENT, "web and \"mail\"");
    ui.Click(IDOK);
    ASSERT_TRUE(d.IsOpen()) << "the dialog stays open";
    TypeOver(ui, IDC_GROUP_COMMENT, "web and mail");
    ui.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, kObjectCommentRefused);
  ASSERT_NO_FATAL_FAILURE(Save());
  EXPECT_NE(Entry(Objects(), "dmz-servers").find(":comments (\"web and mail\")"), std::string::npos)
      << Entry(Objects(), "dmz-servers");
}

// Policy > Properties, Log and Alert: a mail command with double quotes is
// refused at OK, naming the field; the sheet stays open on that page.
TEST_F(SheetsKeepStoredTest, DoubleQuotesInAPropertiesTextAreRefusedAtOk)
{
  ASSERT_NO_FATAL_FAILURE(StartEditor());
  boxes.Answer(IDOK);
  NxDialogScript script;
  script.Expect("Properties Setup", [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    CPropertySheet *sheet = d.Sheet();
    ASSERT_NE(sheet, nullptr);
    int logging = -1;
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (sheet->GetPage(i)->GetCaption() == "Log and Alert")
        logging = i;
    ASSERT_GE(logging, 0);
    ui.ClickTab(0, logging);
    ASSERT_EQ(sheet->GetActiveIndex(), logging);
    TypeOver(ui, IDC_LOG_MAILCMD, "sendmail -s \"alert\" ops");
    ui.Click(IDOK);
    ASSERT_TRUE(d.IsOpen()) << "the sheet stays open";
    EXPECT_EQ(sheet->GetActiveIndex(), logging);
    EXPECT_EQ(ui.FocusId(), IDC_LOG_MAILCMD);
    TypeOver(ui, IDC_LOG_MAILCMD, "sendmail -s 'alert' ops");
    ui.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(kPropertiesCommand));
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Mail Alert Command cannot hold double quotes (\"): the policy files have no way "
                                   "to store them.\nPlease use apostrophes (') instead.");
  ASSERT_NO_FATAL_FAILURE(Save());
  EXPECT_NE(Objects().find(":mailcmd (\"sendmail -s 'alert' ops\")"), std::string::npos);
}

}  // namespace
