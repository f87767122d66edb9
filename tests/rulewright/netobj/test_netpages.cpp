// The General pages of networks and logical servers: the address checked
// against the mask, location and broadcast, the servers behind a logical
// server, and Get address answered by the test server's name table.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/nxgroupobj.h"
#include "common/registryfuncs.h"
#include "common/serveroperationdlg.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxsetio.h"
#include "platform/core/msgqueue.h"
#include "platform/test/framedriver.h"
#include "rules/addobjdlg.h"
#include "shell/rulewright.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/support/sheetfixture.h"

namespace {

// Plays the same part as the pointer behind the sheet tests' hook: the lambda captures nothing and
// returns whatever store SetUp put here.
CNxObjectStore *g_pageStore = nullptr;

const char kQuestion[] =
    "Tunvara & Nexora expects you to use a different IP address for this network\nbased on the Net Mask you have "
    "defined.\n\nsuggested IP address: \"10.1.1.0\"\n\nDo you want to accept the suggested IP address?";
const char kMaskQuestion[] = "Warning: Net Mask is invalid\n\nDo you want to keep it?";

// Gives the page tests an application in standard mode over the fixture's store, a network with a
// known colour, and helpers for choosing combo entries by object name.
class NetPagesTest : public NetObjSheetFixture {
protected:
  std::unique_ptr<CRulewrightApp> app;

  void SetUp() override
  {
    NetObjSheetFixture::SetUp();
    app = std::make_unique<CRulewrightApp>();
    g_pageStore = &store;
    NxSetAppHooks({[] { return g_pageStore; }, nullptr, nullptr, nullptr});
    app->GetAppConf().SetMode(RW_MODE_STANDARD);
    // A colour of its own: saving the page then changes nothing shown.
    Replace("lan", "(lan :type (network) :ipaddr (10.0.0.0) :netmask (255.255.255.0) :color (blue))");
  }
  void TearDown() override
  {
    // The application goes first, and the hooks are set again before the base teardown, so the
    // store can still be found through them.
    app.reset();
    NxSetAppHooks({[] { return g_pageStore; }, nullptr, nullptr, nullptr});
    NetObjSheetFixture::TearDown();
  }
  CNxObject *Make(const CRuntimeClass *cls, const std::string &text)
  {
    auto *object = static_cast<CNxObject *>(cls->CreateObject());
    object->AttachSet(ParseSet(text));
    // Runs before the object is filed, so the category receives an object that has been through
    // its loading step.
    object->OnLoaded();
    EXPECT_TRUE(store.GetCategory(NXCAT_NETOBJ)->Add(object, nullptr)) << text;
    // Members are looked up by name in the category, so a test has to make them before the group
    // that lists them.
    if (auto *group = dynamic_cast<CNxGroupObj *>(object))
      group->ResolveMembers(store.GetCategory(NXCAT_NETOBJ));
    return object;
  }
  static std::vector<std::string> ComboNames(NxDialogDriver &d, int id)
  {
    // A missing control gives an empty list, since the loop below checks the pointer first.
    auto *combo = static_cast<CComboBox *>(d.Item(id));
    std::vector<std::string> out;
    for (int i = 0; combo && i < combo->GetCount(); ++i)
      if (auto *object = static_cast<CNxObject *>(combo->GetItemDataPtr(i)))
        out.push_back(object->GetName());
    return out;
  }
  // Returns nothing because ASSERT needs a void function. A failed ASSERT leaves only this helper,
  // and the calling callback carries on.
  static void SelectNamed(NxDialogDriver &d, int id, const char *name)
  {
    std::vector<std::string> names = ComboNames(d, id);
    auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end()) << name;
    // A position in the name list is used as a combo index. That holds as long as every entry
    // carries an object, because ComboNames skips the ones without.
    d.Select(id, int(at - names.begin()));
  }
};

// An address that does not fit the mask leads to a question, and the answer decides whether the
// page closes. The rows edit the same network in turn, so each starts from what the one before it
// stored.
TEST_F(NetPagesTest, TheAddressIsCheckedAgainstTheMask)
{
  struct Case {
    const char *what, *address, *mask;
    std::vector<int> answers;  // message boxes in order
    std::vector<std::string> texts;
    const char *stored;        // null: the page stays open
  } cases[] = {
      {"outside, No then Yes", "10.1.1.5", "255.255.255.0", {IDNO, IDYES}, {kQuestion, kQuestion}, "10.1.1.0"},
      {"on the boundary", "10.1.1.0", "255.255.255.0", {}, {}, "10.1.1.0"},
      {"a mask with a gap is kept on Yes", "10.0.1.0", "255.0.255.0", {IDYES}, {kMaskQuestion}, "10.0.1.0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    for (int a : c.answers)
      boxes.Answer(a);
    bool openAfterNo = false;
    int focusAfterNo = 0;
    std::string shown;
    int result = EditObject(Net("lan"), "Network Properties", [&](NxDialogDriver &d) {
      d.Type(IDC_NETWORK_ADDRESS, c.address);
      d.Type(IDC_NETWORK_NETMASK, c.mask);
      d.Click(IDOK);
      // Two answers mean that the first OK was met with No. The page must then still be open with
      // the focus on the address, and the second OK asks the same question again.
      if (c.answers.size() == 2) {
        openAfterNo = d.IsOpen();
        focusAfterNo = d.FocusId();
        d.Click(IDOK);
      }
      // Read after the last OK, so it shows whether Yes also put the suggested address into the
      // control and not just into the set.
      shown = d.Text(IDC_NETWORK_ADDRESS).GetString();
    });
    EXPECT_EQ(result, 1);
    std::vector<std::string> texts;
    for (auto &b : boxes.Shown())
      texts.push_back(b.text);
    EXPECT_EQ(texts, c.texts);
    if (c.answers.size() == 2) {
      EXPECT_TRUE(openAfterNo);
      EXPECT_EQ(focusAfterNo, int(IDC_NETWORK_ADDRESS));
      EXPECT_EQ(boxes.Shown()[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
    }
    EXPECT_EQ(shown, c.stored);
    EXPECT_STREQ(GetAttrString(Net("lan")->GetSet(), NxAtom("ipaddr")), c.stored);
    EXPECT_STREQ(GetAttrString(Net("lan")->GetSet(), NxAtom("netmask")), c.mask);
  }
}

// The order of the two modes matters: the standard pass stores external and disallow, then the
// router pass closes with OK while the controls are hidden and must not overwrite them.
TEST_F(NetPagesTest, LocationAndBroadcastAreHiddenWithTheirFramesInRouterMode)
{
  const int ids[] = {IDC_NETWORK_LOCATION_GROUP, IDC_NETWORK_INTERNAL,        IDC_NETWORK_EXTERNAL,
                     IDC_NETWORK_BROADCAST_GROUP, IDC_NETWORK_BROADCAST_ALLOW, IDC_NETWORK_BROADCAST_DENY};
  for (unsigned mode : {unsigned(RW_MODE_STANDARD), unsigned(RW_MODE_ROUTERS)}) {
    SCOPED_TRACE(mode);
    app->GetAppConf().SetMode(mode);
    bool routers = mode == RW_MODE_ROUTERS;
    int result = EditObject(Net("lan"), "Network Properties", [&](NxDialogDriver &d) {
      EXPECT_EQ(Tabs(d), routers ? Row{"General"} : (Row{"General", "NAT"}));
      // The frames are in the list with their buttons, so an empty frame left on the page would
      // fail as well.
      for (int id : ids)
        EXPECT_EQ(d.Visible(id), !routers) << id;
      EXPECT_FALSE(d.Visible(IDC_NETWORK_GET_ADDRESS));  // no server to ask
      if (!routers) {
        // Absent values show their defaults.
        EXPECT_EQ(d.Check(IDC_NETWORK_INTERNAL), 1);
        EXPECT_EQ(d.Check(IDC_NETWORK_BROADCAST_ALLOW), 1);
        // Both choices differ from the defaults checked above, so the values found at the end must
        // come from these clicks.
        d.Click(IDC_NETWORK_EXTERNAL);
        d.Click(IDC_NETWORK_BROADCAST_DENY);
      }
      d.Click(IDOK);
    });
    EXPECT_EQ(result, 1);
  }
  // Router mode kept what the standard mode stored.
  EXPECT_STREQ(GetAttrString(Net("lan")->GetSet(), NxAtom("location")), "external");
  EXPECT_STREQ(GetAttrString(Net("lan")->GetSet(), NxAtom("broadcast")), "disallow");
}

// Covers what the combo offers, the defaults of a new logical server, the refusal without a
// server, and how the choice is written and read back.
TEST_F(NetPagesTest, TheServersComboOffersMachinesAndGroups)
{
  Make(RUNTIME_CLASS(CNxRouterNetObj), "(rt :type (router) :vendor (cisco))");
  Make(RUNTIME_CLASS(CNxNetObj), "(em :type (embedded))");
  Make(RUNTIME_CLASS(CNxGatewayClusterNetObj), "(cl :type (gateway_cluster))");
  Make(RUNTIME_CLASS(CNxMachinesRangeNetObj), "(rg :type (machines_range))");
  Make(RUNTIME_CLASS(CNxDomainNetObj), "(.example.com :type (domain))");
  CNxObject *ls = Make(RUNTIME_CLASS(CNxLogicalServerObj), "(ls :type (logical) :ipaddr (10.8.0.1) :color (blue))");
  std::vector<std::string> offered;
  // Starts at 0 and not at the expected -1, so a callback that never ran would be noticed.
  int selected = 0;
  bool checked = false;
  std::vector<int> radios;
  boxes.Answer(IDOK);
  int result = EditObject(ls, "Logical Server Properties", [&](NxDialogDriver &d) {
    offered = ComboNames(d, IDC_LOGICAL_SERVERS);
    selected = d.CurSel(IDC_LOGICAL_SERVERS);
    checked = d.Check(IDC_LOGICAL_PERSISTENT) == 1;  // use_cache absent
    for (int id : {IDC_LOGICAL_SERVER_LOAD, IDC_LOGICAL_OTHER})
      radios.push_back(d.Check(id));
    // The first OK is refused because no server is chosen; the sheet stays open, so the same
    // callback can go on.
    d.Click(IDOK);  // no server chosen
    EXPECT_TRUE(d.IsOpen());
    SelectNamed(d, IDC_LOGICAL_SERVERS, "servers");
    d.Click(IDC_LOGICAL_ROUND_ROBIN);
    d.Click(IDOK);
  });
  // Sorted, because which objects are offered matters here and not their order.
  std::sort(offered.begin(), offered.end());
  // The cluster, the address range and the domain made above are missing from the list, as is the
  // logical server itself.
  EXPECT_EQ(offered, (std::vector<std::string>{"em", "gw", "mail", "rt", "servers", "web"}));
  EXPECT_EQ(selected, -1);
  EXPECT_TRUE(checked);
  EXPECT_EQ(radios, (std::vector<int>{1, 1}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Server must be specified!");
  EXPECT_EQ(boxes.Shown()[0].type, UINT(MB_OK | MB_ICONWARNING));
  EXPECT_EQ(result, 1);
  NxSet *set = ls->GetSet();
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("servers")), NxAtom("type")), "refobj");
  // The reference is stored as "#_" followed by the object's name, so "servers" becomes
  // "#_servers".
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("servers")), NxAtom("refname")), "#_servers");
  EXPECT_STREQ(GetAttrString(set, NxAtom("use_cache")), "true");
  EXPECT_STREQ(GetAttrString(set, NxAtom("method")), "round robin");
  EXPECT_STREQ(GetAttrString(set, NxAtom("servers_type")), "other");

  // Opened again, the reference picks its object; unchecking keeps "false".
  std::string picked;
  result = EditObject(ls, "Logical Server Properties", [&](NxDialogDriver &d) {
    int at = d.CurSel(IDC_LOGICAL_SERVERS);
    std::vector<std::string> names = ComboNames(d, IDC_LOGICAL_SERVERS);
    picked = at >= 0 ? names[size_t(at)] : "";
    EXPECT_EQ(d.Check(IDC_LOGICAL_ROUND_ROBIN), 1);
    // The box was checked, so this click clears it. OK must then write "false" and not drop the
    // attribute, because an absent one shows as checked.
    d.Click(IDC_LOGICAL_PERSISTENT);
    d.Click(IDOK);
  });
  EXPECT_EQ(picked, "servers");
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("servers")), NxAtom("refname")), "#_servers");
  EXPECT_STREQ(GetAttrString(set, NxAtom("use_cache")), "false");
}

// The search for a cluster member goes through nested groups: outer holds inner, and inner holds
// m1. Naming m1 directly is refused too, while a group without such a member passes.
TEST_F(NetPagesTest, AGroupThatHoldsAClusterMemberIsRefused)
{
  Make(RUNTIME_CLASS(CNxHostNetObj), "(m1 :type (gateway) :cluster_member (true))");
  Make(RUNTIME_CLASS(CNxGroupObj), "(inner :type (group) : (m1))");
  Make(RUNTIME_CLASS(CNxGroupObj), "(outer :type (group) : (web) : (inner))");
  CNxObject *ls = Make(RUNTIME_CLASS(CNxLogicalServerObj), "(ls :type (logical) :ipaddr (10.8.0.1) :color (blue))");
  struct Case {
    const char *server;
    bool refused;
  } cases[] = {{"outer", true}, {"m1", true}, {"servers", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.server);
    boxes.Clear();
    if (c.refused)
      boxes.Answer(IDOK);
    bool open = false;
    int result = EditObject(ls, "Logical Server Properties", [&](NxDialogDriver &d) {
      // The refused rows end in Cancel and leave the logical server as it was, so the same object
      // can be used for all three.
      SelectNamed(d, IDC_LOGICAL_SERVERS, c.server);
      d.Click(IDOK);
      open = d.IsOpen();
      if (open)
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(open, c.refused);
    EXPECT_EQ(result, c.refused ? 2 : 1);
    if (c.refused) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      // Finding the text at position 0 tests how the message begins and leaves the rest of it
      // open.
      EXPECT_EQ(boxes.Shown()[0].text.rfind("The Object you selected is not supported because it's include Cluster", 0),
                0u);
    }
  }
}

// Against the test server on the bundled policy, from the Manage menu.
class NetPagesServerTest : public EditorServerFixture<AppFixture> {
protected:
  // The directory of the server's database, taken from its answer in Connect and read by
  // StoredObject.
  std::string dir;

  void Connect()
  {
    // The answer is "ok " followed by a directory, so cutting off three characters leaves the
    // path.
    std::string answer = server->Command("database " + policy);
    ASSERT_EQ(0u, answer.rfind("ok ", 0)) << answer;
    dir = answer.substr(3);
    // The port has to be in the registry before the editor starts, as the test server's port is
    // known only at run time.
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
    ASSERT_TRUE(StartConnected());
    // From here on a box without a scripted answer is no longer quietly accepted with OK.
    boxes.AllowUnscriptedOk(false);
  }
  // Waits in the operation window until the server's answer ends it.
  static void AwaitAnswer(NxDialogDriver &d)
  {
    // The wait is entered only when no message was handled, so the loop does not spin. It has no
    // limit of its own and ends when the dialog does.
    while (!d.Dialog()->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
  }
  // Manage > Network Objects, the object picked and edited, then OK.
  void EditFromManager(const char *name, NxDialogScript &script)
  {
    // The Edit click opens the object's sheet on top of this dialog and returns when that sheet
    // has closed. The caller therefore adds the sheet's expectation after this one, and OK comes
    // last.
    script.Expect(130, [name](NxDialogDriver &d) {
      auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      int at = list->FindStringExact(-1, name);
      ASSERT_GE(at, 0) << name;
      d.Select(IDC_ADDOBJ_LIST, at);
      d.Click(IDC_ADDOBJ_EDIT);
      d.Click(IDOK);
    });
  }
  // Reads the file in the server's directory and not the editor's store, so a match proves that
  // the change was saved there. Returns null when the file or the object is missing; otherwise the
  // caller releases the set.
  NxSet *StoredObject(const char *name)
  {
    FILE *f = fopen((dir + "/objects.nxs").c_str(), "r");
    if (!f)
      return nullptr;
    NxSet *objects = nxset_read_nodefs(f);
    fclose(f);
    NxSet *netobj = objects ? objects->Find(NxAtom("netobj")) : nullptr;
    for (int i = 0; netobj && i < netobj->Count(); ++i)
      if (std::string(netobj->ValueAt(i)->Name().Text()) == name) {
        // The copy gets a reference of its own, so it outlives the tree it was taken from, which
        // is released next.
        NxSet *found = nxset_addref(nxset_copy(netobj->ValueAt(i), -1));
        nxset_release(objects);
        return found;
      }
    nxset_release(objects);
    return nullptr;
  }
};

TEST_F(NetPagesServerTest, GetAddressFillsAddressAndMaskFromTheServer)
{
  Connect();
  // The third answer comes from an operation rule: an address without a mask.
  ASSERT_EQ("ok", server->Command("operation subject=resolve-name match=odd-net end=ok result=10.7.7.0"));
  std::vector<std::string> seen;
  NxDialogScript script;
  EditFromManager("dmz-net", script);
  script.Expect("Network Properties", [&](NxDialogDriver &d) {
    EXPECT_TRUE(d.Visible(IDC_NETWORK_GET_ADDRESS));
    for (const char *name : {"lab-net", "no-such-net", "odd-net"}) {
      d.Type(IDC_NETWORK_NAME, name);
      d.Type(IDC_NETWORK_NETMASK, "255.0.0.0");
      d.Click(IDC_NETWORK_GET_ADDRESS);
      seen.push_back(std::string(d.Text(IDC_NETWORK_ADDRESS)) + " " + d.Text(IDC_NETWORK_NETMASK).GetString());
    }
    d.Type(IDC_NETWORK_NAME, "lab-net");
    d.Type(IDC_NETWORK_ADDRESS, "10.9.8.0");
    d.Type(IDC_NETWORK_NETMASK, "255.255.255.0");
    d.Click(IDOK);
  });
  // One operation window for each of the three clicks. They are queued before the command runs,
  // because it returns only after the dialogs have closed.
  for (int i = 0; i < 3; ++i)
    script.Expect(IDD_SERVER_OPERATION, AwaitAnswer);
  boxes.Answer(IDOK);  // the unknown name
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(32816));
  // Nothing may be left over; a window that never opened would otherwise go unnoticed.
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(seen, (std::vector<std::string>{"10.9.8.0 255.255.255.0", "10.9.8.0 255.0.0.0", "10.7.7.0 255.0.0.0"}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Error: Cannot Resolve Name!");
  // The object is looked up under its new name, as the network that was dmz-net was saved as
  // lab-net.
  NxSet *stored = StoredObject("lab-net");
  ASSERT_NE(stored, nullptr);
  EXPECT_STREQ(GetAttrString(stored, NxAtom("ipaddr")), "10.9.8.0");
  EXPECT_STREQ(GetAttrString(stored, NxAtom("netmask")), "255.255.255.0");
  nxset_release(stored);
}

// The button depends on what the server says it can do, not just on being connected.
TEST_F(NetPagesServerTest, AServerThatCannotResolveNetworksHidesGetAddress)
{
  // Sent before Connect, so the editor meets the restricted server from the start.
  ASSERT_EQ("ok", server->Command("versionattr can-resolve-net=false"));
  Connect();
  // Starts as true, so only a sheet that really opened with the button hidden can make it false.
  bool visible = true;
  NxDialogScript script;
  script.Expect("Network Properties", [&](NxDialogDriver &d) {
    visible = d.Visible(IDC_NETWORK_GET_ADDRESS);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("dmz-net")->Edit(), 2);
  EXPECT_FALSE(visible);
}

// Takes a stored logical server through the whole path: its reference selects the combo entry, the
// server resolves its address, and the new choice is saved on the server's side.
TEST_F(NetPagesServerTest, ALogicalServerPicksItsServersAndItsAddress)
{
  Connect();
  std::string before, address;
  NxDialogScript script;
  EditFromManager("web-farm", script);
  script.Expect("Logical Server Properties", [&](NxDialogDriver &d) {
    auto *combo = static_cast<CComboBox *>(d.Item(IDC_LOGICAL_SERVERS));
    // Read before anything is changed, so it shows that the stored reference was matched to an
    // object in the list.
    int at = d.CurSel(IDC_LOGICAL_SERVERS);
    before = at >= 0 ? static_cast<CNxObject *>(combo->GetItemDataPtr(at))->GetName() : "";
    d.Type(IDC_LOGICAL_ADDRESS, "");
    d.Click(IDC_LOGICAL_GET_ADDRESS);
    address = d.Text(IDC_LOGICAL_ADDRESS).GetString();
    // The entry is found through the object behind it, which gives the true combo index even if
    // the shown text differs from the name.
    for (int i = 0; i < combo->GetCount(); ++i)
      if (std::string(static_cast<CNxObject *>(combo->GetItemDataPtr(i))->GetName()) == "web-srv")
        d.Select(IDC_LOGICAL_SERVERS, i);
    d.Click(IDOK);
  });
  // Get address is clicked once, so one operation window is expected.
  script.Expect(IDD_SERVER_OPERATION, AwaitAnswer);
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(32816));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(before, "dmz-servers");
  EXPECT_EQ(address, "198.51.100.80");
  NxSet *stored = StoredObject("web-farm");
  ASSERT_NE(stored, nullptr);
  EXPECT_STREQ(GetAttrString(stored->Find(NxAtom("servers")), NxAtom("refname")), "#_web-srv");
  // The sheet's method buttons were not touched, and the file must still say round robin.
  EXPECT_STREQ(GetAttrString(stored, NxAtom("method")), "round robin");
  nxset_release(stored);
}

}  // namespace
