// From the rule grid to the server and back: a double click on a host in a
// Source cell opens its sheet, and OK saves the edited host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/nxobjstore.h"
#include "common/registryfuncs.h"
#include "common/serveroperationdlg.h"
#include "netobj/res/rwhostres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/cdc.h"
#include "platform/test/framedriver.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/server/src/serverproc.h"

namespace {

// Follows a host from the editor to the server: one test double-clicks it in the rule grid and
// checks the saved request, the other presses the sheet's buttons that ask the server for an
// address and a version. StartOnServer must come first, since it loads the policy, stores the port
// and connects. Server operations open their own window inside the click that starts them, and
// Done ends that window by sending the server's answer and pumping messages. The tests then
// compare the sheet, the object and the logged requests.
class HostEditServerTest : public EditorServerFixture<AppFixture> {
protected:
  BOOL StartOnServer()
  {
    // The database is loaded and the port stored before the connection starts. The checks here are
    // EXPECTs because the function returns a value; the caller asserts the result.
    std::string answer = server->Command("database " + policy);
    EXPECT_EQ(0u, answer.rfind("ok ", 0));
    EXPECT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
    return StartConnected();
  }
  // Ends a server operation window by the server's done notification.
  void Done(NxDialogDriver &d, const std::string &body)
  {
    ASSERT_TRUE(server->Notify("subject=operation-done body=" + body));
    // The notification arrives as a message, so the loop handles what is queued and waits only
    // when the queue is empty. It ends when the window does, which keeps the step from returning
    // while the operation is still open.
    while (!d.Dialog()->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
  }
};

TEST_F(HostEditServerTest, ADoubleClickedSourceHostIsEditedAndSaved)
{
  // The first rule's source is a host with two interfaces.
  Edit("rules.nxs", ": corp-lan\n\t\t\t\t: (ops)", ": web-srv");
  // Both edits change the policy before StartOnServer hands it to the server. The interfaces are
  // not touched in the sheet, so finding them in the saved request shows that a save carries them
  // along.
  Edit("objects.nxs", "(web-srv\n", "(web-srv\n\t\t\t:if-0 (\n\t\t\t\t:officialname (eth0)\n\t\t\t\t:uid (u0)\n\t\t\t)\n"
                                    "\t\t\t:if-1 (\n\t\t\t\t:officialname (eth1)\n\t\t\t\t:uid (u1)\n\t\t\t)\n");
  ASSERT_TRUE(StartOnServer());
  CNxRulesView *view = dynamic_cast<CNxRulesView *>(app->m_securityRuleView);
  ASSERT_NE(view, nullptr);
  // The view shows the document's selected security rule base.
  if (!view->GetRuleBase())
    view->SetRuleBase(app->GetRulesDoc()->GetSelected(0));
  ASSERT_NE(view->GetRuleBase(), nullptr);
  {
    // Cell rectangles exist only after a drawing pass, so the view is drawn once into an image;
    // otherwise the rectangle below could be empty.
    CDC dc;  // lays the rows out
    ASSERT_TRUE(NxCreateImageDC(dc, 900, 400, RGB(255, 255, 255)));
    view->NxDrawInto(&dc);
  }
  // Row 0 is the first rule and column 1 its Source cell.
  CRect source = view->GetCellRect(0, 1);
  ASSERT_FALSE(source.IsRectEmpty());

  NxDialogScript script;
  std::vector<std::string> tabsSeen;
  script.Expect("Workstation Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_HOST_NAME), "web-srv");
    auto tabs = [&] {
      std::string row;
      for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
        row += std::string(i ? "," : "") + d.Sheet()->GetPage(i)->GetCaption().GetString();
      return row;
    };
    tabsSeen.push_back(tabs());
    // Ticked before the internal box, and the tab row is recorded on either side of the two
    // clicks, which shows the Certificates page appearing while the sheet is open.
    d.Click(IDC_HOST_MANAGEMENT);  // a management station may be internal
    d.Click(IDC_HOST_INTERNAL);
    tabsSeen.push_back(tabs());
    d.Type(IDC_HOST_COMMENT, "edited from the grid");
    d.Click(IDOK);
  });
  // Empties the log, so the single save counted below belongs to this edit.
  server->Command("clear-requests");
  NxFrameDriver driver(app->GetMainFrame());
  // The cell holds just web-srv after the edit above, so a point a little in from the left at half
  // height falls on that host.
  driver.DoubleClick(view, CPoint(source.left + 30, source.top + source.Height() / 2));
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(tabsSeen.size(), 2u);
  EXPECT_EQ(tabsSeen[0].rfind("General,Interfaces", 0), 0u) << tabsSeen[0];
  EXPECT_NE(tabsSeen[1].find("Certificates"), std::string::npos);
  EXPECT_EQ(tabsSeen[0].find("Certificates"), std::string::npos);

  std::vector<NxSet *> saves = Requests("modify-net-obj");
  ASSERT_EQ(saves.size(), 1u);
  NxSet *object = saves[0]->Find(NxAtom("body"))->Find(NxAtom("object"));
  ASSERT_NE(object, nullptr);
  std::string body = nxset_to_string(nullptr, 0, saves[0]->Find(NxAtom("body")));
  EXPECT_NE(body.find("web-srv"), std::string::npos) << body;
  EXPECT_STREQ(GetAttrString(object, NxAtom("comments")), "edited from the grid");
  EXPECT_STREQ(GetAttrString(object, NxAtom("management")), "true");
  EXPECT_STREQ(GetAttrString(object->Find(NxAtom("if-0")), NxAtom("uid")), "u0");
  EXPECT_STREQ(GetAttrString(object->Find(NxAtom("if-1")), NxAtom("officialname")), "eth1");
  // The object checked above points into these sets, so they are released last.
  for (NxSet *s : saves)
    nxset_release(s);
}

TEST_F(HostEditServerTest, GetAddressAndGetVersionAskTheServer)
{
  ASSERT_TRUE(StartOnServer());
  ASSERT_TRUE(server->Rule("subject=resolve-name"));
  ASSERT_TRUE(server->Rule("subject=fetch-nxversion"));
  CNxObject *host = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("web-srv");
  ASSERT_NE(host, nullptr);
  server->Command("clear-requests");
  std::string address, version;
  // Starts as true, so the check below fails if the step stops before reading the control.
  bool bandwidthUsable = true;
  NxDialogScript script;
  script.Expect("Workstation Properties", [&](NxDialogDriver &d) {
    // The click returns only after Done has closed the operation window, so the answer can be read
    // from the field on the next line.
    d.Click(IDC_HOST_GET_ADDRESS);
    address = d.Text(IDC_HOST_ADDRESS).GetString();
    d.Click(IDC_HOST_FIREWALL);  // the version belongs to the module
    ASSERT_TRUE(d.Enabled(IDC_HOST_GET_VERSION));
    d.Click(IDC_HOST_GET_VERSION);
    version = d.Text(IDC_HOST_VERSION).GetString();
    bandwidthUsable = d.Enabled(IDC_HOST_BANDWIDTH);
    d.Click(IDCANCEL);
  });
  // The two operation windows share one template, so the order of these entries decides which
  // answer goes to which button: the address first, then the version.
  script.Expect(IDD_SERVER_OPERATION,
                [&](NxDialogDriver &d) { Done(d, "(body :operation-ok (true) :result (203.0.113.80))"); });
  script.Expect(IDD_SERVER_OPERATION,
                [&](NxDialogDriver &d) { Done(d, "(body :operation-ok (true) :version (4.0))"); });
  // Edit is called on the host directly, without the grid; 2 is the result of Cancel, so the
  // fetched address was shown in the sheet but not stored.
  EXPECT_EQ(host->Edit(), 2);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(address, "203.0.113.80");
  EXPECT_EQ(version, "4.0");
  EXPECT_FALSE(bandwidthUsable);  // only version 4.1 has the bandwidth module
  EXPECT_STREQ(GetAttrString(host->GetSet(), NxAtom("ipaddr")), "198.51.100.10");  // cancelled

  std::vector<NxSet *> resolves = Requests("resolve-name");
  ASSERT_EQ(resolves.size(), 1u);
  NxSet *body = resolves[0]->Find(NxAtom("body"));
  // The host is looked up by the name shown in the sheet, and the request says what kind of name
  // it is.
  EXPECT_STREQ(GetAttrString(body, NxAtom("type")), "host");
  EXPECT_STREQ(GetAttrString(body, NxAtom("name")), "web-srv");
  std::vector<NxSet *> fetches = Requests("fetch-nxversion");
  ASSERT_EQ(fetches.size(), 1u);
  EXPECT_STREQ(GetAttrString(fetches[0]->Find(NxAtom("body")), NxAtom("target")), "web-srv");
  for (NxSet *s : resolves)
    nxset_release(s);
  for (NxSet *s : fetches)
    nxset_release(s);
}

}  // namespace
