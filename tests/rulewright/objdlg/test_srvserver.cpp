// The service editors against the test management server on the bundled
// policy: Get asks the server for the port or program number, the RPC page
// offers Get only where the server resolves RPC names, and an edited service
// goes to the server and comes back with the policy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/nxobjstore.h"
#include "common/nxsrvobj.h"
#include "common/serveroperationdlg.h"
#include "common/registryfuncs.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "objdlg/res/rwsrvres.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/cdc.h"
#include "platform/test/framedriver.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "rules/addobjdlg.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

// An RPC service outside the store, as the tests edit it.
std::unique_ptr<CNxObject> NewRpc()
{
  std::unique_ptr<CNxObject> rpc(static_cast<CNxObject *>(RUNTIME_CLASS(CNxRPCsrvObj)->CreateObject()));
  // Port 7 is deliberately not the program number the server gives for nfs, so a successful Get is
  // visible as a change to 100003.
  rpc->AttachSet(nxset_from_string("(nfs :type (Rpc) :port (7) :color (blue))"));
  return rpc;
}

// Most tests here connect first, queue the dialogs they expect in a script and then call Edit,
// which runs that script. A Get needs two steps: the sheet and the operation window that opens on
// top of it.
class ServiceServerTest : public EditorServerFixture<AppFixture> {
protected:
  CNxObject *Service(const char *name) { return app->GetStore()->GetCategory(NXCAT_SERVOBJ)->Lookup(name); }
  // Connects, after the version replies were told what to carry.
  void ConnectWith(const char *versionAttribute)
  {
    // Null sends no command and leaves the version reply as it is. The attribute has to be set
    // before connecting. A failed ASSERT leaves just this helper, not the test that called it.
    if (versionAttribute) {
      ASSERT_EQ("ok", server->Command(std::string("versionattr ") + versionAttribute));
    }
    ServePolicyAndConnect();
  }
  // Presses Get; the sheet stays open.
  static void Get(NxDialogDriver &d, int button)
  {
    // The click comes back after the operation window has ended, so callers can read the answer
    // from the sheet at once. An AwaitAnswer step must have been queued for it.
    d.Click(button);
    EXPECT_TRUE(d.IsOpen());
  }
  // The operation window of a Get: the server's done notice ends it.
  static void AwaitAnswer(NxDialogScript &script)
  {
    // Keeps messages flowing until the dialog has ended, and waits only when there was none to
    // handle. It answers one window, so a test that presses Get twice queues it twice.
    script.Expect(IDD_SERVER_OPERATION, [](NxDialogDriver &d) {
      while (!d.Dialog()->IsEnded())
        if (!NxPumpMessage(NX_MSG_ALL))
          NxWaitMessage(NX_MSG_ALL, -1);
    });
  }
};

TEST_F(ServiceServerTest, GetFillsThePortFromTheServer)
{
  ConnectWith(nullptr);
  struct Case {
    const char *service, *caption;
    int nameEdit, portEdit, button;
    // The kind of lookup the server should be asked for, the name put into the name field, and the
    // port expected back. For domain-udp the typed "domain" must be sent, which shows that the
    // request takes the field's text and not the stored object name.
    const char *type, *typed, *port;
  } cases[] = {
      {"http", "TCP Service Properties", IDC_TCP_NAME, IDC_TCP_PORT, IDC_TCP_GET, "tcp-port", "http", "80"},
      {"domain-udp", "UDP Service Properties", IDC_UDP_NAME, IDC_UDP_PORT, IDC_UDP_GET, "udp-port", "domain", "53"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caption);
    CNxObject *service = Service(c.service);
    ASSERT_NE(service, nullptr);
    // Forgets the requests of the row before, so that the count of one below covers this Get
    // alone.
    ASSERT_EQ("ok", server->Command("clear-requests"));
    std::string port;
    NxDialogScript script;
    script.Expect(c.caption, [&](NxDialogDriver &d) {
      // A wrong port goes in first, so the expected value can only have come from the answer.
      d.Type(c.portEdit, "1");
      d.Type(c.nameEdit, c.typed);
      Get(d, c.button);
      port = d.Text(c.portEdit).GetString();
      d.Click(IDCANCEL);
    });
    AwaitAnswer(script);
    EXPECT_EQ(service->Edit(), 2);
    EXPECT_EQ(port, c.port);
    std::vector<NxSet *> asked = Requests("resolve-name");
    ASSERT_EQ(asked.size(), 1u);
    NxSet *body = asked[0]->Find(NxAtom("body"));
    EXPECT_STREQ(GetAttrString(body, NxAtom("type")), c.type);
    EXPECT_STREQ(GetAttrString(body, NxAtom("name")), c.typed);
    // The sets returned by Requests are released here by the test; the body pointer read above
    // belongs to one of them and must not be used after this.
    for (NxSet *s : asked)
      nxset_release(s);
  }
}

// Without the attribute in the version reply the button is shown, just as with "true"; an explicit
// "false" is what hides it.
TEST_F(ServiceServerTest, RpcGetShowsWhereTheServerResolvesRpcNames)
{
  struct Case {
    const char *attribute;  // of the version reply; null: none
    bool shown;
  } cases[] = {{nullptr, true}, {"can-resolve-RPC=true", true}, {"can-resolve-RPC=false", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.attribute ? c.attribute : "absent");
    // Connects anew in each row, since the version reply that carries the attribute is part of
    // connecting.
    ConnectWith(c.attribute);
    std::unique_ptr<CNxObject> rpc = NewRpc();
    bool shown = !c.shown;
    NxDialogScript script;
    script.Expect("RPC Service Properties", [&](NxDialogDriver &d) {
      shown = d.Visible(IDC_RPC_GET);
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(rpc->Edit(), 2);
    EXPECT_EQ(shown, c.shown);
    // Drops the connected application before the attribute is changed, so the next row starts with
    // a new connection.
    app.reset();
    ASSERT_EQ("ok", server->Command("versionattr can-resolve-RPC=-"));
  }
}

TEST_F(ServiceServerTest, RpcGetAsksForTheProgramNumberAndAnUnknownNameChangesNothing)
{
  ConnectWith(nullptr);
  std::unique_ptr<CNxObject> rpc = NewRpc();
  std::string known, unknown;
  // One answer for two lookups: the known name resolves silently, and the unknown one brings up
  // the error.
  boxes.Answer(IDOK);
  NxDialogScript script;
  script.Expect("RPC Service Properties", [&](NxDialogDriver &d) {
    Get(d, IDC_RPC_GET);
    known = d.Text(IDC_RPC_PROGRAM).GetString();
    d.Type(IDC_RPC_NAME, "no-such-program");
    Get(d, IDC_RPC_GET);
    unknown = d.Text(IDC_RPC_PROGRAM).GetString();
    d.Click(IDCANCEL);
  });
  // One operation window per Get. The failed lookup also goes through the server and opens its
  // window like the other.
  AwaitAnswer(script);
  AwaitAnswer(script);
  EXPECT_EQ(rpc->Edit(), 2);
  EXPECT_EQ(known, "100003");
  // A failed lookup leaves the field alone: it keeps the number of the first Get and is neither
  // cleared nor set back to the stored 7.
  EXPECT_EQ(unknown, "100003");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Error: Cannot Resolve Name!");
  std::vector<NxSet *> asked = Requests("resolve-name");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_STREQ(GetAttrString(asked[0]->Find(NxAtom("body")), NxAtom("type")), "rpc");
  EXPECT_STREQ(GetAttrString(asked[0]->Find(NxAtom("body")), NxAtom("name")), "nfs");
  for (NxSet *s : asked)
    nxset_release(s);
}

// A local start has no server to ask, so the button has to be hidden. shown begins as true to make
// the check fail if the sheet never opened.
TEST_F(ServiceServerTest, LocallyTheRpcPageHasNoGet)
{
  ASSERT_TRUE(StartLocal());
  std::unique_ptr<CNxObject> rpc = NewRpc();
  bool shown = true;
  NxDialogScript script;
  script.Expect("RPC Service Properties", [&](NxDialogDriver &d) {
    shown = d.Visible(IDC_RPC_GET);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(rpc->Edit(), 2);
  EXPECT_FALSE(shown);
}

// From the rule grid to the server and back: rule 2's http is edited in
// its Service cell, saved with the policy and read back by a new editor.
TEST_F(ServiceServerTest, AServiceEditedFromTheGridIsSavedAndReadBack)
{
  ConnectWith(nullptr);
  CNxRulesView *view = dynamic_cast<CNxRulesView *>(app->m_securityRuleView);
  ASSERT_NE(view, nullptr);
  if (!view->GetRuleBase())
    view->SetRuleBase(app->GetRulesDoc()->GetSelected(0));
  ASSERT_NE(view->GetRuleBase(), nullptr);
  {
    CDC dc;  // lays the rows out
    ASSERT_TRUE(NxCreateImageDC(dc, 1200, 400, RGB(255, 255, 255)));
    view->NxDrawInto(&dc);
  }
  // Rows and columns count from 0, so row 1 is rule 2 and column 3 its Service cell. The rectangle
  // is filled in by the drawing above, and an empty one would make the double click meaningless.
  CRect cell = view->GetCellRect(1, 3);
  ASSERT_FALSE(cell.IsRectEmpty());

  std::string name, fetched;
  NxDialogScript script;
  script.Expect("TCP Service Properties", [&](NxDialogDriver &d) {
    name = d.Text(IDC_TCP_NAME).GetString();
    // Clears the stored port first, so that the 80 read after Get is the server's answer. The 8080
    // typed afterwards differs from both and is the value followed to the server.
    d.Type(IDC_TCP_PORT, "");
    Get(d, IDC_TCP_GET);
    fetched = d.Text(IDC_TCP_PORT).GetString();
    d.Type(IDC_TCP_PORT, "8080");
    d.Click(IDOK);
  });
  AwaitAnswer(script);
  NxFrameDriver driver(app->GetMainFrame());
  // The first object of the cell: http.
  driver.DoubleClick(view, CPoint(cell.left + 30, cell.top + 8));
  // Nothing left in the script means that the double click did open the service sheet and that Get
  // opened its window. A click that missed the object would leave both steps waiting.
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(name, "http");
  EXPECT_EQ(fetched, "80");
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));

  // Ends the first application entirely before starting another, so the port checked below must
  // have come from the server and not from memory.
  app.reset();
  ASSERT_TRUE(StartConnected());
  CNxObject *http = Service("http");
  ASSERT_NE(http, nullptr);
  EXPECT_STREQ(http->GetRuntimeClass()->m_lpszClassName, "CNxTCPsrvObj");
  EXPECT_STREQ(GetAttrString(http->GetSet(), NxAtom("port")), "8080");
}

TEST_F(ServiceServerTest, ANewPortRangeFromTheServicesManagerIsTcp)
{
  ConnectWith(nullptr);
  NxFrameDriver driver(app->GetMainFrame());
  NxPopupMenuScript menus;
  // The menu choice is queued in advance because the menu pops up inside the manager's New click,
  // where the test has no other chance to act.
  menus.Pick(32839);
  int tcpChecked = -1;
  NxDialogScript script;
  // The manager is the outer dialog: its New click runs the port range sheet to the end, and OK
  // then closes the manager. The steps are queued in the order the dialogs open.
  script.Expect(130, [](NxDialogDriver &d) {
    d.Click(IDC_ADDOBJ_NEW);
    d.Click(IDOK);
  });
  script.Expect("Port range properties", [&](NxDialogDriver &d) {
    tcpChecked = d.Check(IDC_RANGE_SRV_TCP);
    d.Type(IDC_RANGE_SRV_NAME, "high-ports");
    d.Type(IDC_RANGE_SRV_FIRST, "1024");
    d.Type(IDC_RANGE_SRV_LAST, "65535");
    d.Click(IDOK);
  });
  ASSERT_TRUE(driver.Command(32817));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(tcpChecked, 1);
  // Port ranges live in a category of their own, so the new object is looked up there and not
  // through the Service helper. The stored "tcp" was never clicked; it is the page's default.
  CNxObject *range = app->GetStore()->GetCategory(NXCAT_SERVOBJ_ADTR)->Lookup("high-ports");
  ASSERT_NE(range, nullptr);
  EXPECT_STREQ(GetAttrString(range->GetSet(), NxAtom("ports_range_type")), "tcp");
}

}  // namespace
