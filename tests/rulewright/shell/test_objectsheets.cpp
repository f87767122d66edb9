// The object property sheets as a person uses them on the bundled policy:
// opened from their manager, used, OK'd, saved, and read back by a new
// start of the editor on the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/serveroperationdlg.h"
#include "platform/core/msgqueue.h"
#include "netobj/res/rwhostres.h"
#include "netobj/res/rwdeviceres.h"
#include "netobj/res/rwnetobjres.h"
#include "objdlg/res/rwsvrres.h"
#include "objdlg/res/rwtimeres.h"
#include "objdlg/res/rwuserres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetfile.h"
#include "nxset/nxsetio.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/wininternal.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "platform/qt/winutil.h"
#include "rules/addobjdlg.h"
#include "rules/removeobjdlg.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

constexpr UINT kNetworkObjects = 32816, kServices = 32817, kResources = 32840, kServers = 32893, kTimes = 32882,
               kUsers = 32818;

// What `after` lost or changed of `before`: every attribute keeps its value
// (a list, each element), in any order; attributes the sheets add with their
// defaults are no change. Empty when nothing was lost.
std::string Lost(NxSet *before, NxSet *after, const std::string &where)
{
  if (strcmp(before->Name().Text(), after->Name().Text()) != 0)
    return where + ": \"" + before->Name().Text() + "\" became \"" + after->Name().Text() + "\"\n";
  std::string lost;
  std::vector<bool> used(size_t(after->Count()), false);
  for (int i = 0; i < before->Count(); ++i) {
    const char *key = before->KeyAt(i).Text();
    NxSet *value = before->ValueAt(i);
    std::string here = where + "/" + (*key ? key : value->Name().Text());
    int match = -1;
    for (int j = 0; j < after->Count() && match < 0; ++j)
      if (!used[size_t(j)] && after->KeyAt(j) == before->KeyAt(i) &&
          (*key || strcmp(after->ValueAt(j)->Name().Text(), value->Name().Text()) == 0))
        match = j;
    if (match < 0) {
      lost += here + " is gone\n";
      continue;
    }
    used[size_t(match)] = true;
    lost += Lost(value, after->ValueAt(match), here);
  }
  return lost;
}

// Every object of a policy file in its written form, by table and name.
std::map<std::string, std::string> ObjectsOf(const std::string &path)
{
  std::map<std::string, std::string> out;
  std::string reason;
  NxSet *file = nxset_addref(nxset_read_file(path.c_str(), nullptr, &reason));
  EXPECT_NE(file, nullptr) << path << ": " << reason;
  if (!file)
    return out;
  for (int i = 0; i < file->Count(); ++i) {
    std::string table = file->KeyAt(i).Text();
    NxSet *value = file->ValueAt(i);
    bool list = value->Count() > 0;
    for (int j = 0; j < value->Count() && list; ++j)
      list = !*value->KeyAt(j).Text();
    if (!list) {
      out[table] = nxset_to_string(nullptr, 0, value);
      continue;
    }
    for (int j = 0; j < value->Count(); ++j)
      out[table + "/" + value->ValueAt(j)->Name().Text()] = nxset_to_string(nullptr, 0, value->ValueAt(j));
  }
  nxset_release(file);
  return out;
}

class ObjectSheetsTest : public AppFixture {
protected:
  void StartEditing()
  {
    ASSERT_TRUE(StartLocal());
    app->GetStore()->SetPermissions(0x7fffffff);
  }
  // A new start of the editor on the same files.
  void Restart()
  {
    app.reset();
    NxResetQueue();
    StartEditing();
  }
  void Save()
  {
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  }
  // Opens a manager, picks the object in its list and presses Edit; the
  // sheet of that caption runs step; the manager is closed after.
  void EditThroughManager(UINT manager, const char *name, const std::string &caption,
                          std::function<void(NxDialogDriver &)> step,
                          std::function<void(NxDialogScript &)> more = nullptr)
  {
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(::EditThroughManager(driver, manager, name, caption, step, more));
  }
  static void EditInterface(NxDialogDriver &d, int row)
  {
    PickSheetTab(d, "Interfaces");
    d.ClickListItem(IDC_IFTAB_LIST, row);
    d.Click(IDC_IFTAB_EDIT);
  }
  NxSet *Interface(const char *owner, const char *key)
  {
    CNxObject *object = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup(owner);
    return object && object->GetSet() ? object->GetSet()->Find(NxAtom(key)) : nullptr;
  }
};

// An interface opened and OK'd without a change keeps its valid addresses
// as written ("This net") and its bandwidth directions, asks nothing, and
// comes back so after a save and a new start.
TEST_F(ObjectSheetsTest, AnUntouchedInterfaceKeepsItsValidAddressesAndDirections)
{
  StartEditing();
  int shownRadio = 0;
  EditThroughManager(kNetworkObjects, "corp-gw", "Workstation Properties", [&](NxDialogDriver &d) {
    EditInterface(d, 0);
    d.Click(IDOK);
  }, [&](NxDialogScript &script) {
    script.Expect("Interface Properties", [&](NxDialogDriver &d) {
      PickSheetTab(d, "Security");
      for (int id : {int(IDC_IFSEC_ANY), int(IDC_IFSEC_THIS_NET), int(IDC_IFSEC_OPEN), int(IDC_IFSEC_OTHERS)})
        if (d.Check(id) == BST_CHECKED)
          shownRadio = id;
      d.Click(IDOK);
    });
  });
  EXPECT_EQ(shownRadio, int(IDC_IFSEC_THIS_NET));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  Save();
  Restart();
  NxSet *eth0 = Interface("corp-gw", "if-0");
  ASSERT_NE(eth0, nullptr);
  NxSet *access = eth0->Find(NxAtom("netaccess"));
  ASSERT_NE(access, nullptr);
  EXPECT_STREQ(access->Name().Text(), "This net");
  EXPECT_STREQ(GetAttrString(eth0, NxAtom("qd_inbound_active")), "true");
  EXPECT_STREQ(GetAttrString(eth0, NxAtom("qd_outbound_active")), "true");
}

// A router's interface shows its stored name; a tab switch and OK pass, and
// the name is kept after a save and a new start.
TEST_F(ObjectSheetsTest, ARouterInterfaceShowsItsName)
{
  StartEditing();
  CString shown;
  EditThroughManager(kNetworkObjects, "edge-rtr", "Router Properties", [&](NxDialogDriver &d) {
    EditInterface(d, 0);
    d.Click(IDOK);
  }, [&](NxDialogScript &script) {
    script.Expect("Interface Properties", [&](NxDialogDriver &d) {
      shown = d.Text(IDC_IFGEN_NAME);
      PickSheetTab(d, "Security");
      d.Click(IDOK);
    });
  });
  EXPECT_STREQ(shown, "Serial0");
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  Save();
  Restart();
  NxSet *face = Interface("edge-rtr", "if-0");
  ASSERT_NE(face, nullptr);
  EXPECT_STREQ(GetAttrString(face, NxAtom("officialname")), "Serial0");
}

// Makes an address range through the Network Objects manager's New; the
// sheet's step runs after the fields are typed.
void NewRange(NxFrameDriver &driver, const char *name, const char *first, const char *last,
              std::function<void(NxDialogDriver &)> after)
{
  NxPopupMenuScript menus;
  menus.Pick(32838);
  NxDialogScript script;
  script.Expect(130, [](NxDialogDriver &d) {
    d.Click(IDC_ADDOBJ_NEW);
    d.Click(IDOK);
  });
  script.Expect("Address Range Properties", [&](NxDialogDriver &d) {
    d.Type(IDC_RANGE_NAME, name);
    d.Type(IDC_RANGE_FIRST, first);
    d.Type(IDC_RANGE_LAST, last);
    after(d);
  });
  ASSERT_TRUE(driver.Command(kNetworkObjects));
  EXPECT_EQ(script.Remaining(), 0u);
}

// A second address range with the first one's addresses is refused with a
// message that names the first, and the sheet stays for a change; only the
// first is saved.
TEST_F(ObjectSheetsTest, ASecondRangeOfTheSameAddressesIsRefused)
{
  StartEditing();
  NxFrameDriver driver(app->GetMainFrame());
  NewRange(driver, "pool-a", "10.20.0.1", "10.20.0.99", [](NxDialogDriver &d) { d.Click(IDOK); });
  EXPECT_TRUE(boxes.Shown().empty());
  bool stayed = false;
  NewRange(driver, "pool-b", "10.20.0.1", "10.20.0.99", [&](NxDialogDriver &d) {
    boxes.Answer(IDOK);
    d.Click(IDOK);
    stayed = d.IsOpen();
    // A different last address is taken.
    d.Type(IDC_RANGE_LAST, "10.20.0.98");
    d.Click(IDOK);
  });
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("pool-a"), std::string::npos) << boxes.Shown()[0].text;
  Save();
  Restart();
  CNxObjectCategory *ranges = app->GetStore()->GetCategory(NXCAT_NETOBJ_ADTR);
  CNxObject *a = ranges->Lookup("pool-a"), *b = ranges->Lookup("pool-b");
  ASSERT_TRUE(a && b);
  EXPECT_STREQ(GetAttrString(a->GetSet(), NxAtom("ipaddr_last")), "10.20.0.99");
  EXPECT_STREQ(GetAttrString(b->GetSet(), NxAtom("ipaddr_last")), "10.20.0.98");
}

// A host that a logical server balances alone cannot be removed: the
// question says it is used by other objects and Where Used lists the
// logical server, as it lists the one behind a group. The host stays after
// a save and a new start.
TEST_F(ObjectSheetsTest, WhereUsedListsTheLogicalServersOfAHostAndOfAGroup)
{
  Edit("objects.nxs", "\t\t: (web-farm\n",
       "\t\t: (web-lb\n\t\t\t:type (logical)\n\t\t\t:ipaddr (198.51.100.81)\n\t\t\t:servers (\n\t\t\t\t:type "
       "(refobj)\n\t\t\t\t:refname (\"#_web-srv\")\n\t\t\t)\n\t\t\t:servers_type (http)\n\t\t\t:method (\"round "
       "robin\")\n\t\t\t:color (blue)\n\t\t)\n\t\t: (web-farm\n");
  StartEditing();
  NxFrameDriver driver(app->GetMainFrame());
  struct Case {
    const char *object, *referrer;
  } cases[] = {{"web-srv", "web-lb"}, {"dmz-servers", "web-farm"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.object);
    CString question;
    std::vector<std::string> listed;
    NxDialogScript script;
    script.Expect(130, [&](NxDialogDriver &d) {
      auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      int at = list->FindStringExact(-1, c.object);
      ASSERT_GE(at, 0);
      d.Select(IDC_ADDOBJ_LIST, at);
      d.Click(IDC_ADDOBJ_REMOVE);
      d.Click(IDOK);
    });
    script.Expect(IDD_REMOVE_OBJECT, [&](NxDialogDriver &d) {
      question = d.Text(IDC_REMOVE_MESSAGE);
      EXPECT_TRUE(d.Visible(IDC_REMOVE_WHERE_USED));
      d.Click(IDC_REMOVE_WHERE_USED);
      d.Click(IDC_REMOVE_CLOSE);
    });
    script.Expect(IDD_OBJECT_OCCURRENCES, [&](NxDialogDriver &d) {
      auto *objects = dynamic_cast<CListCtrl *>(d.Item(IDC_OCCUR_OBJECTS));
      ASSERT_NE(objects, nullptr);
      for (int i = 0; i < objects->GetItemCount(); ++i)
        listed.push_back(objects->GetItemText(i, 1).GetString());
      // No text is cut: every column is as wide as its texts.
      for (int id : {int(IDC_OCCUR_RULES), int(IDC_OCCUR_OBJECTS)}) {
        auto *list = dynamic_cast<CListCtrl *>(d.Item(id));
        ASSERT_NE(list, nullptr);
        for (int row = 0; row < list->GetItemCount(); ++row)
          for (int column = 0; column < list->GetColumnCount(); ++column)
            EXPECT_GE(list->GetColumnWidth(column), list->GetStringWidth(list->GetItemText(row, column)))
                << list->GetItemText(row, column).GetString();
      }
      d.Click(IDC_REMOVE_CLOSE);
    });
    ASSERT_TRUE(driver.Command(kNetworkObjects));
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_NE(std::string(question).find("used by other objects"), std::string::npos) << question;
    EXPECT_NE(std::find(listed.begin(), listed.end(), c.referrer), listed.end()) << c.referrer;
  }
  Save();
  Restart();
  EXPECT_NE(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("web-srv"), nullptr);
  CNxObject *lb = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("web-lb");
  ASSERT_NE(lb, nullptr);
  EXPECT_STREQ(GetRefName(lb->GetSet(), NxAtom("servers")), "web-srv");
}

// Renaming the host of an LDAP account unit keeps the unit's Host: without a
// word (every object that named it follows), the unit and the RADIUS server
// name the new name, the unit opens and OKs without a complaint, and so it
// is after a save and a new start.
TEST_F(ObjectSheetsTest, ARenamedHostStaysTheHostOfItsAccountUnit)
{
  StartEditing();
  EditThroughManager(kNetworkObjects, "dir-srv", "Workstation Properties", [&](NxDialogDriver &d) {
    d.Type(IDC_HOST_NAME, "ldap-srv");
    d.Click(IDOK);
  });
  // Every object that named it names it anew: nothing to choose again.
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  Save();
  Restart();
  EXPECT_EQ(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("dir-srv"), nullptr);
  CNxObject *unit = app->GetStore()->GetCategory(NXCAT_SERVERS)->Lookup("corp-au");
  ASSERT_NE(unit, nullptr);
  EXPECT_STREQ(GetRefName(unit->GetSet(), NxAtom("server")), "ldap-srv");
  CNxObject *radius = app->GetStore()->GetCategory(NXCAT_SERVERS)->Lookup("radius-main");
  ASSERT_NE(radius, nullptr);
  EXPECT_STREQ(GetRefName(radius->GetSet(), NxAtom("server")), "ldap-srv");
  bool closed = false;
  EditThroughManager(kServers, "corp-au", "LDAP Account Unit Properties", [&](NxDialogDriver &d) {
    d.Click(IDOK);
    closed = !d.IsOpen();
    if (!closed)
      d.Click(IDCANCEL);
  });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
}

// A mask whose bits do not run from the top is asked about; No goes back to
// the field, and only the mask the person then gives is saved.
TEST_F(ObjectSheetsTest, AnOddNetMaskCanBeTakenBack)
{
  StartEditing();
  bool stayed = false;
  int focus = 0;
  EditThroughManager(kNetworkObjects, "corp-lan", "Network Properties", [&](NxDialogDriver &d) {
    d.Type(IDC_NETWORK_NETMASK, "255.0.255.0");
    boxes.Answer(IDNO);
    d.Click(IDOK);
    stayed = d.IsOpen();
    focus = d.FocusId();
    d.Type(IDC_NETWORK_NETMASK, "255.255.0.0");
    d.Click(IDOK);
  });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(focus, int(IDC_NETWORK_NETMASK));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].buttons(), UINT(MB_YESNO));
  EXPECT_EQ(boxes.Shown()[0].text.rfind("Warning: Net Mask is invalid", 0), 0u);
  Save();
  Restart();
  CNxObject *lan = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-lan");
  ASSERT_NE(lan, nullptr);
  EXPECT_STREQ(GetAttrString(lan->GetSet(), NxAtom("netmask")), "255.255.0.0");
}

// A VLAN number outside 1..4094, or one the switch already has, is refused
// with the field named; a free number is saved.
TEST_F(ObjectSheetsTest, VlanNumbersAreInRangeAndOnce)
{
  Edit("objects.nxs", "\t\t: (web-farm\n",
       "\t\t: (core-sw\n\t\t\t:type (switch)\n\t\t\t:vendor (xylan)\n\t\t\t:ipaddr (10.1.0.2)\n\t\t\t:location "
       "(internal)\n\t\t\t:color (black)\n\t\t\t:vlan-0 (\n\t\t\t\t:vLanNumber (10)\n\t\t\t\t:vLanDescription "
       "(office)\n\t\t\t\t:vLanAuthGroupProtocol (IP)\n\t\t\t)\n\t\t\t:vlan-1 (\n\t\t\t\t:vLanNumber "
       "(20)\n\t\t\t\t:vLanDescription (lab)\n\t\t\t\t:vLanAuthGroupProtocol (IP)\n\t\t\t)\n\t\t)\n\t\t: (web-farm\n");
  StartEditing();
  std::vector<bool> refused;
  EditThroughManager(kNetworkObjects, "core-sw", "Switch Properties", [&](NxDialogDriver &d) {
    PickSheetTab(d, "VLANs");
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_IFTAB_LIST));
    ASSERT_NE(list, nullptr);
    int row = -1;
    for (int i = 0; i < list->GetItemCount() && row < 0; ++i)
      for (int c = 0; c < list->GetColumnCount(); ++c)
        if (list->GetItemText(i, c) == "lab")
          row = i;
    ASSERT_GE(row, 0);
    d.ClickListItem(IDC_IFTAB_LIST, row);
    d.Click(IDC_IFTAB_EDIT);
    d.Click(IDOK);
  }, [&](NxDialogScript &script) {
    script.Expect(IDD_VLAN_PROPERTIES, [&](NxDialogDriver &d) {
      for (const char *number : {"10", "5000", "0"}) {
        boxes.Answer(IDOK);
        d.Type(IDC_VLAN_NUMBER, number);
        d.Click(IDOK);
        refused.push_back(d.IsOpen());
      }
      d.Type(IDC_VLAN_NUMBER, "30");
      d.Click(IDOK);
    });
  });
  EXPECT_EQ(refused, (std::vector<bool>{true, true, true}));
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_NE(boxes.Shown()[0].text.find("office"), std::string::npos) << boxes.Shown()[0].text;
  EXPECT_NE(boxes.Shown()[1].text.find("4094"), std::string::npos) << boxes.Shown()[1].text;
  Save();
  Restart();
  CNxObject *sw = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("core-sw");
  ASSERT_NE(sw, nullptr);
  std::vector<std::string> numbers;
  for (const char *key : {"vlan-0", "vlan-1"})
    if (NxSet *vlan = sw->GetSet()->Find(NxAtom(key)))
      numbers.push_back(GetAttrString(vlan, NxAtom("vLanNumber")));
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<std::string>{"10", "30"}));
}

// A day the chosen month never has is asked about; No goes back, and the
// month the person then picks is saved with the day.
TEST_F(ObjectSheetsTest, ADayTheMonthNeverHasIsAskedAbout)
{
  StartEditing();
  bool stayed = false;
  EditThroughManager(kTimes, "work-hours", "", [&](NxDialogDriver &d) {
    PickSheetTab(d, "Days");
    d.Click(IDC_TIME_DAYS_MONTH);
    d.Click(IDC_TIME_DAY_FIRST + 30);
    d.Select(IDC_TIME_MONTH, 2);  // February
    boxes.Answer(IDNO);
    d.Click(IDOK);
    stayed = d.IsOpen();
    d.Select(IDC_TIME_MONTH, 3);  // March
    d.Click(IDOK);
  });
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("31"), std::string::npos) << boxes.Shown()[0].text;
  EXPECT_NE(boxes.Shown()[0].text.find("February"), std::string::npos) << boxes.Shown()[0].text;
  Save();
  Restart();
  CNxObject *hours = app->GetStore()->GetCategory(NXCAT_TIMEOBJ)->Lookup("work-hours");
  ASSERT_NE(hours, nullptr);
  NxSet *month = hours->GetSet()->Find(NxAtom("month"));
  ASSERT_TRUE(month && month->Count() == 1);
  EXPECT_STREQ(month->ValueAt(0)->Name().Text(), "Mar");
}

// Calls `seen` as each message box comes up, then lets the boxes installed
// before answer it.
class WatchBoxes : public NxMessageBoxService {
public:
  explicit WatchBoxes(std::function<void()> seen) : m_prev(NxGetMessageBoxService()), m_seen(std::move(seen))
  {
    NxSetMessageBoxService(this);
  }
  ~WatchBoxes() override { NxSetMessageBoxService(m_prev); }
  int Show(const char *text, const char *caption, UINT type) override
  {
    m_seen();
    return m_prev->Show(text, caption, type);
  }

private:
  NxMessageBoxService *m_prev;
  std::function<void()> m_seen;
};

// An integrated firewall whose vendor has no module of ours offers no
// version Get; leaving its Setup-A without an inside address names the
// field, keeps its tab and page together (also while the message is up)
// and puts the focus on the list.
TEST_F(ObjectSheetsTest, ACiscoFirewallsSetupNamesItsFieldAndKeepsItsTab)
{
  Edit("objects.nxs",
       "\t\t\t:internal_if (\n\t\t\t\t:internal_if-0 (\n\t\t\t\t\t:type (refobj)\n\t\t\t\t\t:refname "
       "(\"#_hq-lan\")\n\t\t\t\t)\n\t\t\t)\n",
       "");
  StartEditing();
  bool getEnabled = true, samePage = false;
  int focus = 0, setupTab = -1;
  std::vector<int> tabWhileAsked;
  EditThroughManager(kNetworkObjects, "hq-pix", "Integrated FireWall Properties", [&](NxDialogDriver &d) {
    getEnabled = d.Enabled(IDC_DEV_GET_VERSION);
    PickSheetTab(d, "Setup-A");
    setupTab = d.ShownTab();
    CPropertyPage *setup = d.Sheet()->GetActivePage();
    boxes.Answer(IDOK);
    {
      WatchBoxes watch([&] { tabWhileAsked.push_back(d.ShownTab()); });
      d.SelectTab(0);
    }
    samePage = d.Sheet()->GetActivePage() == setup && setup->IsWindowVisible() &&
               !d.Sheet()->GetPage(0)->IsWindowVisible() && d.ShownTab() == setupTab;
    focus = d.FocusId();
    d.Click(IDCANCEL);
  });
  EXPECT_FALSE(getEnabled);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Value is required! : Inside Addresses");
  EXPECT_TRUE(samePage);
  EXPECT_GT(setupTab, 0);
  EXPECT_EQ(tabWhileAsked, std::vector<int>{setupTab});
  EXPECT_EQ(focus, int(IDC_PIXA_INSIDE));
}

// The secrets typed for a Defender agent and an S/Key chain are masked as
// the other secrets are.
TEST_F(ObjectSheetsTest, AgentKeysAndSKeySecretsAreMasked)
{
  StartEditing();
  bool defender = false, skey = false;
  {
    NxFrameDriver driver(app->GetMainFrame());
    NxPopupMenuScript menus;
    menus.Pick(32906);
    NxDialogScript script;
    script.Expect(130, [](NxDialogDriver &d) {
      d.Click(IDC_ADDOBJ_NEW);
      d.Click(IDOK);
    });
    script.Expect("", [&](NxDialogDriver &d) {
      CWnd *key = d.Item(IDC_DEFENDER_KEY);
      ASSERT_NE(key, nullptr);
      defender = (key->GetStyle() & ES_PASSWORD) != 0;
      d.Click(IDCANCEL);
    });
    ASSERT_TRUE(driver.Command(kServers));
  }
  EditThroughManager(kUsers, "alice", "User Properties", [&](NxDialogDriver &d) {
    PickSheetTab(d, "Authentication");
    auto *schemes = dynamic_cast<CComboBox *>(d.Item(IDC_USRAUTH_SCHEME));
    ASSERT_NE(schemes, nullptr);
    int at = schemes->FindStringExact(-1, "S/Key");
    ASSERT_GE(at, 0);
    d.Select(IDC_USRAUTH_SCHEME, at);
    CWnd *secret = d.Item(IDC_SKEY_SECRET);
    ASSERT_NE(secret, nullptr);
    skey = (secret->GetStyle() & ES_PASSWORD) != 0;
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(defender);
  EXPECT_TRUE(skey);
}

// An object drop-down whose longest name is wider than the screen opens
// within the screen.
TEST_F(ObjectSheetsTest, AnObjectDropDownStaysOnTheScreen)
{
  std::string longName = "web-srv-of-the-department-with-a-name-nobody-would-type";
  while (longName.size() < 240)
    longName += "-and-more";
  Edit("objects.nxs", "\t\t: (mail-srv\n",
       "\t\t: (" + longName + "\n\t\t\t:type (host)\n\t\t\t:ipaddr (198.51.100.11)\n\t\t\t:color "
       "(blue)\n\t\t)\n\t\t: (mail-srv\n");
  StartEditing();
  CRect open;
  int dropped = 0, nameWidth = 0;
  EditThroughManager(kNetworkObjects, "web-farm", "Logical Server Properties", [&](NxDialogDriver &d) {
    auto *combo = dynamic_cast<CComboBox *>(d.Item(IDC_LOGICAL_SERVERS));
    ASSERT_NE(combo, nullptr);
    CDC *dc = combo->GetDC();
    nameWidth = int(dc->GetTextExtent(CString(longName.c_str())).cx);
    combo->ReleaseDC(dc);
    NxUiDriver ui(d.Window());
    open = ui.OpenComboList(IDC_LOGICAL_SERVERS);
    dropped = combo->GetDroppedWidth();
    ui.Key(VK_ESCAPE);
    d.Click(IDCANCEL);
  });
  int screen = GetSystemMetrics(SM_CXSCREEN);
  ASSERT_GT(nameWidth, screen) << "the name must be wider than the screen";
  ASSERT_FALSE(open.IsRectEmpty());
  EXPECT_GE(open.left, 0);
  EXPECT_LE(open.right, screen);
  EXPECT_LE(dropped, screen);
}

// Objects opened from a manager and cancelled, or OK'd, keep their places:
// the users file is written in the order it was read.
TEST_F(ObjectSheetsTest, EditedObjectsKeepTheirPlaceInTheirFiles)
{
  StartEditing();
  auto order = [this] {
    std::vector<std::string> names;
    CNxObjectCategory *users = app->GetStore()->GetUsers(3);
    CNxObject *object = nullptr;
    for (POSITION pos = users->GetStartPosition(); pos;) {
      users->GetNextObject(pos, object);
      names.push_back(object->GetName());
    }
    return names;
  };
  std::vector<std::string> before = order();
  ASSERT_GE(before.size(), 4u);
  EditThroughManager(kUsers, "alice", "User Properties", [](NxDialogDriver &d) { d.Click(IDCANCEL); });
  EditThroughManager(kUsers, "ops", "Group Properties", [](NxDialogDriver &d) { d.Click(IDOK); });
  EXPECT_EQ(order(), before);
  Save();
  Restart();
  EXPECT_EQ(order(), before);
}

// The load warning numbers a rule as the grid does, from 1.
TEST_F(ObjectSheetsTest, TheLoadWarningNumbersRulesAsTheGridDoes)
{
  Edit("rules.nxs", "\t\t\t:services (\n\t\t\t\t: web\n", "\t\t\t:services (\n\t\t\t\t: (gone-svc)\n");
  boxes.Answer(IDOK);
  StartEditing();
  ASSERT_GE(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text,
            "Inconsistent information found.\nVerify that your database is intact.\n\nRule 1, cannot locate object "
            "gone-svc.");
}

// Takes every modal window while it lives: a sheet has each of its tabs
// picked in turn and each page measured against its template; everything
// is then cancelled.
class MeasureEveryPage : public NxModalHook {
public:
  MeasureEveryPage() : m_prev(NxGetModalHook()) { NxSetModalHook(this); }
  ~MeasureEveryPage() override { NxSetModalHook(m_prev); }
  void RunModal(CWnd *wnd, UINT) override
  {
    CString caption;
    wnd->GetWindowText(caption);
    NxDialogDriver d(wnd);
    if (CPropertySheet *sheet = d.Sheet()) {
      ++sheets;
      CRect client;
      sheet->GetClientRect(&client);
      for (int i = 0; i < sheet->GetPageCount(); ++i) {
        d.SelectTab(i);
        CPropertyPage *page = sheet->GetActivePage();
        if (page != sheet->GetPage(i)) {
          refused.push_back(std::string(caption) + ": leaving " +
                           (page ? page->GetCaption().GetString() : std::string("?")) + " for tab " +
                           std::to_string(i) + " refused, focus on " + std::to_string(d.FocusId()));
          continue;
        }
        ++pages;
        CSize need = NxTemplatePixelSize(NxFindDialogTemplate(page->GetTemplateId()));
        CRect shown, now;
        page->GetWindowRect(&shown);
        sheet->ScreenToClient(&shown);
        sheet->GetClientRect(&now);
        std::string where = std::string(caption) + " / " + page->GetCaption().GetString();
        if (shown.Width() < need.cx || shown.Height() < need.cy)
          faults.push_back(where + ": page " + std::to_string(shown.Width()) + "x" + std::to_string(shown.Height()) +
                           " for a template of " + std::to_string(need.cx) + "x" + std::to_string(need.cy));
        if (shown.right > now.right || shown.bottom > now.bottom)
          faults.push_back(where + ": the page runs past the sheet");
      }
      // As large as its largest page from the start: no page makes it grow.
      CRect opened = client;
      sheet->GetClientRect(&client);
      if (client.Width() > opened.Width() || client.Height() > opened.Height())
        faults.push_back(std::string(caption) + ": opened " + std::to_string(opened.Width()) + "x" +
                         std::to_string(opened.Height()) + ", grew to " + std::to_string(client.Width()) + "x" +
                         std::to_string(client.Height()));
      if (CWnd *ok = sheet->GetDlgItem(IDOK)) {
        CRect r;
        ok->GetWindowRect(&r);
        sheet->ScreenToClient(&r);
        if (r.left < 0 || r.right > client.right || r.bottom > client.bottom)
          faults.push_back(std::string(caption) + ": OK lies outside the sheet");
      }
    }
    d.Click(IDCANCEL);
    if (d.IsOpen())
      d.CloseBox();
  }
  int sheets = 0, pages = 0;
  std::vector<std::string> faults, refused;

private:
  NxModalHook *m_prev;
};

// Every object's sheet opens at least as large as its largest page, with
// every page (those whose templates come with their first window too).
TEST_F(ObjectSheetsTest, EverySheetOpensAsLargeAsItsLargestPage)
{
  StartEditing();
  NxFrameDriver driver(app->GetMainFrame());
  int sheets = 0, pages = 0;
  std::vector<std::string> faults;
  for (UINT manager : {kNetworkObjects, kServices, kResources, kServers, kTimes, kUsers}) {
    SCOPED_TRACE(manager);
    NxDialogScript script;
    script.Expect(130, [&](NxDialogDriver &d) {
      for (const std::string &name : AddObjectListed(d)) {
        auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
        d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, name.c_str()));
        NxScriptedMessageBoxes questions;
        questions.onUnscripted = [](const std::string &) {};
        MeasureEveryPage measure;
        d.Click(IDC_ADDOBJ_EDIT);
        sheets += measure.sheets;
        pages += measure.pages;
        faults.insert(faults.end(), measure.faults.begin(), measure.faults.end());
        // A page the bundled data cannot leave is not measured here: the
        // untouched-OK table names those.
        for (const std::string &r : measure.refused)
          std::printf("not measured: %s: %s\n", name.c_str(), r.c_str());
      }
      d.Click(IDOK);
    });
    ASSERT_TRUE(driver.Command(manager));
  }
  EXPECT_GT(sheets, 30);
  EXPECT_GT(pages, 100);
  EXPECT_EQ(faults, std::vector<std::string>{});
}

// Every object of the bundled policy, opened from its manager, every page
// visited and OK'd untouched, is accepted without a question and written
// back as it was.
TEST_F(ObjectSheetsTest, EveryObjectOpenedAndOkdUntouchedChangesNothing)
{
  StartEditing();
  // The files in the form the editor writes them, before any sheet ran.
  app->GetStore()->SetObjectsModified(1);
  Save();
  std::map<std::string, std::string> before = ObjectsOf(policy + "/objects.nxs");
  ASSERT_FALSE(before.empty());
  std::vector<std::string> refused, asked, opened;
  NxFrameDriver driver(app->GetMainFrame());
  for (UINT manager : {kNetworkObjects, kServices, kResources, kServers, kTimes, kUsers}) {
    SCOPED_TRACE(manager);
    NxDialogScript script;
    script.Expect(130, [&](NxDialogDriver &d) {
      std::vector<std::string> names = AddObjectListed(d);
      EXPECT_FALSE(names.empty());
      for (const std::string &name : names) {
        auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
        int at = list->FindStringExact(-1, name.c_str());
        ASSERT_GE(at, 0) << name;
        d.Select(IDC_ADDOBJ_LIST, at);
        NxScriptedMessageBoxes questions;
        questions.onUnscripted = [](const std::string &) {};
        OkEveryWindow sheets;
        d.Click(IDC_ADDOBJ_EDIT);
        if (!sheets.captions.empty())
          opened.push_back(name);
        for (const std::string &caption : sheets.refused)
          refused.push_back(name + " (" + caption + ")");
        for (const NxScriptedMessageBoxes::Box &box : questions.Shown())
          asked.push_back(name + ": " + box.text);
      }
      d.Click(IDOK);
    });
    ASSERT_TRUE(driver.Command(manager));
  }
  EXPECT_GT(opened.size(), 30u);
  EXPECT_EQ(refused, std::vector<std::string>{});
  EXPECT_EQ(asked, std::vector<std::string>{});
  Save();
  std::map<std::string, std::string> after = ObjectsOf(policy + "/objects.nxs");
  for (const auto &[key, text] : before) {
    auto at = after.find(key);
    if (at == after.end()) {
      ADD_FAILURE() << key << " is gone";
      continue;
    }
    NxSet *was = nxset_addref(nxset_from_string(text.c_str()));
    NxSet *now = nxset_addref(nxset_from_string(at->second.c_str()));
    ASSERT_TRUE(was && now) << key;
    EXPECT_EQ(Lost(was, now, key), "");
    nxset_release(was);
    nxset_release(now);
  }
  for (const auto &[key, text] : after)
    EXPECT_TRUE(before.count(key)) << key << " is new";
  Restart();
  for (const char *name : {"corp-gw", "edge-rtr"})
    EXPECT_NE(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup(name), nullptr) << name;
}

// The bytes of a file, empty when it cannot be read.
std::string FileBytesSheets(const std::string &path)
{
  std::string bytes;
  if (FILE *f = fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
      bytes.append(buf, n);
    fclose(f);
  }
  return bytes;
}

// The list elements of one object of a policy file: each member's name, and
// whether the element holds anything but its name.
std::vector<std::pair<std::string, bool>> MembersInFile(const std::string &path, const char *table, const char *name)
{
  std::vector<std::pair<std::string, bool>> out;
  std::string reason;
  NxSet *file = nxset_addref(nxset_read_file(path.c_str(), nullptr, &reason));
  EXPECT_NE(file, nullptr) << path << ": " << reason;
  NxSet *list = file ? file->Find(NxAtom(table)) : nullptr;
  for (int i = 0; list && i < list->Count(); ++i) {
    NxSet *object = list->ValueAt(i);
    if (strcmp(object->Name().Text(), name) != 0)
      continue;
    for (int j = 0; j < object->Count(); ++j)
      if (!*object->KeyAt(j).Text())
        out.emplace_back(object->ValueAt(j)->Name().Text(), object->ValueAt(j)->Count() > 0);
  }
  nxset_release(file);
  return out;
}

size_t Occurrences(const std::string &text, const std::string &what)
{
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// A group opened from its manager and OK'd without a change writes the
// object tables as they were, byte for byte, and the bandwidth and
// compression rules that name the groups as they were.
TEST_F(ObjectSheetsTest, AGroupOkdUntouchedIsSavedAsItWas)
{
  struct Case {
    UINT manager;
    const char *group;
  } cases[] = {{kNetworkObjects, "dmz-servers"}, {kServices, "web"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.group);
    StartEditing();
    app->GetStore()->SetObjectsModified(1);
    Save();
    std::map<std::string, std::string> before;
    for (const char *file : {"objects.nxs", "qdrules.nxs", "cmprules.nxs"})
      before[file] = FileBytesSheets(policy + "/" + file);
    EditThroughManager(c.manager, c.group, "Group Properties", [](NxDialogDriver &d) { d.Click(IDOK); });
    ASSERT_TRUE(app->GetStore()->IsObjectsModified()) << "the OK is saved";
    Save();
    for (const auto &[file, bytes] : before)
      EXPECT_EQ(FileBytesSheets(policy + "/" + file), bytes) << file;
    Restart();
  }
}

// A group given a member that comes after it in its table writes that
// member by its name, not as a second copy of its definition; a member
// renamed afterwards is saved under its new name in the group, and a new
// start finds the group with the members it was given.
TEST_F(ObjectSheetsTest, AnEditedGroupNamesItsMembersAndFollowsTheirRenames)
{
  StartEditing();
  EditThroughManager(kNetworkObjects, "dmz-servers", "Group Properties", [](NxDialogDriver &d) {
    for (const char *name : {"gw-cluster", "corp-lan"}) {
      auto *out = static_cast<CListBox *>(d.Item(IDC_GROUP_OUT));
      int at = out->FindStringExact(-1, name);
      ASSERT_GE(at, 0) << name;
      d.Select(IDC_GROUP_OUT, at);
      d.Click(IDC_GROUP_ADD);
    }
    d.Click(IDOK);
  });
  boxes.AllowUnscriptedOk(true);
  EditThroughManager(kNetworkObjects, "mail-srv", "Workstation Properties", [](NxDialogDriver &d) {
    d.Type(IDC_HOST_NAME, "mail-gw");
    d.Click(IDOK);
  });
  Save();
  std::string objects = FileBytesSheets(policy + "/objects.nxs");
  EXPECT_EQ(Occurrences(objects, ":type (gateway_cluster)"), 1u) << "one definition of gw-cluster";
  EXPECT_EQ(Occurrences(objects, ":ipaddr (198.51.100.25)"), 1u) << "one definition of mail-gw";
  using Members = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(MembersInFile(policy + "/objects.nxs", "netobj", "dmz-servers"),
            (Members{{"web-srv", false}, {"mail-gw", false}, {"gw-cluster", false}, {"corp-lan", false}}));
  Restart();
  auto *group = dynamic_cast<CNxGroupObj *>(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("dmz-servers"));
  ASSERT_NE(group, nullptr);
  std::vector<std::string> names;
  for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;)
    names.push_back(static_cast<CNxObject *>(group->GetMembers().GetNext(pos))->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"web-srv", "mail-gw", "gw-cluster", "corp-lan"}));
  CNxObject *cluster = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("gw-cluster");
  ASSERT_NE(cluster, nullptr);
  EXPECT_STREQ(GetAttrString(cluster->GetSet(), NxAtom("comments")), "The two head-office gateways as one");
  // Saved again unchanged, the group is written as it was read.
  app->GetStore()->GetCategory(NXCAT_NETOBJ)->SetModified(1);
  app->GetStore()->SetObjectsModified(1);
  Save();
  EXPECT_EQ(FileBytesSheets(policy + "/objects.nxs"), objects);
}

// ------------------------------------------------------- the test server

class ServerObjectSheetsTest : public EditorServerFixture<ObjectSheetsTest> {
protected:
  // The operation window, left to the server's answer.
  static void AwaitAnswer(NxDialogDriver &d)
  {
    while (!d.Dialog()->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
  }
};

// Get asks the server for the module's version and shows it; for a name the
// server has no module of, its message is shown in the report.
TEST_F(ServerObjectSheetsTest, TheVersionGetShowsTheServersAnswer)
{
  ServePolicyAndConnect();
  std::string before, after, caption, report;
  EditThroughManager(kNetworkObjects, "corp-gw", "Workstation Properties", [&](NxDialogDriver &d) {
    auto *versions = dynamic_cast<CComboBox *>(d.Item(IDC_HOST_VERSION));
    ASSERT_NE(versions, nullptr);
    for (int i = 0; i < versions->GetCount(); ++i) {
      CString text;
      versions->GetLBText(i, text);
      if (text != "4.1") {
        d.Select(IDC_HOST_VERSION, i);
        break;
      }
    }
    before = d.Text(IDC_HOST_VERSION).GetString();
    ASSERT_TRUE(d.Enabled(IDC_HOST_GET_VERSION));
    d.Click(IDC_HOST_GET_VERSION);
    after = d.Text(IDC_HOST_VERSION).GetString();
    d.Type(IDC_HOST_NAME, "no-such-gw");
    d.Click(IDC_HOST_GET_VERSION);
    d.Click(IDCANCEL);
  }, [&](NxDialogScript &script) {
    script.Expect(IDD_SERVER_OPERATION, AwaitAnswer);
    script.Expect(IDD_SERVER_OPERATION, AwaitAnswer);
    script.Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
      CString text;
      d.Window()->GetWindowText(text);
      caption = text.GetString();
      report = d.Text(IDC_REPORT_TEXT).GetString();
      d.Click(IDC_OPERATION_BUTTON);
    });
  });
  EXPECT_NE(before, "4.1");
  EXPECT_EQ(after, "4.1");
  EXPECT_EQ(caption, "Version fetch error");
  EXPECT_NE(report.find("no-such-gw"), std::string::npos) << report;
  EXPECT_EQ(RequestCount("fetch-nxversion"), 2u);
}

// An interfaces Get for a device the server cannot read shows the server's
// message, not a bare word, and leaves the interfaces as they were.
TEST_F(ServerObjectSheetsTest, AnInterfacesGetTheServerCannotAnswerShowsItsMessage)
{
  ServePolicyAndConnect();
  std::string caption, report;
  int rowsBefore = -1, rowsAfter = -2;
  EditThroughManager(kNetworkObjects, "edge-rtr", "Router Properties", [&](NxDialogDriver &d) {
    PickSheetTab(d, "Interfaces");
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_IFTAB_LIST));
    ASSERT_NE(list, nullptr);
    rowsBefore = list->GetItemCount();
    boxes.Answer(IDYES);  // the anti-spoofing of the rows goes
    d.Click(IDC_IFTAB_GET);
    rowsAfter = list->GetItemCount();
    d.Click(IDCANCEL);
  }, [&](NxDialogScript &script) {
    script.Expect(IDD_SERVER_OPERATION, AwaitAnswer);
    script.Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
      CString text;
      d.Window()->GetWindowText(text);
      caption = text.GetString();
      report = d.Text(IDC_REPORT_TEXT).GetString();
      d.Click(IDC_OPERATION_BUTTON);
    });
  });
  EXPECT_EQ(caption, "SNMP Errors ");
  EXPECT_NE(report.find("edge-rtr"), std::string::npos) << report;
  EXPECT_EQ(rowsAfter, rowsBefore);
}

// An interfaces Get that ends well but brings no entry (an empty result)
// says so in words, not with the bare name of the result, and leaves the
// interfaces as they were.
TEST_F(ServerObjectSheetsTest, AnInterfacesGetWithAnEmptyResultSaysNoEntriesCame)
{
  ServePolicyAndConnect();
  ASSERT_EQ("ok", server->Command("operation subject=snmp-fetch-ifs end=ok result=%28result%29"));
  std::string report;
  int rowsBefore = -1, rowsAfter = -2;
  EditThroughManager(kNetworkObjects, "corp-gw", "Workstation Properties", [&](NxDialogDriver &d) {
    PickSheetTab(d, "Interfaces");
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_IFTAB_LIST));
    ASSERT_NE(list, nullptr);
    rowsBefore = list->GetItemCount();
    boxes.Answer(IDYES);
    d.Click(IDC_IFTAB_GET);
    rowsAfter = list->GetItemCount();
    d.Click(IDCANCEL);
  }, [&](NxDialogScript &script) {
    script.Expect(IDD_SERVER_OPERATION, AwaitAnswer);
    script.Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
      report = d.Text(IDC_REPORT_TEXT).GetString();
      d.Click(IDC_OPERATION_BUTTON);
    });
  });
  EXPECT_EQ(report, "No entries were read from the device.");
  EXPECT_EQ(rowsAfter, rowsBefore);
  EXPECT_GT(rowsBefore, 0);
}

}  // namespace
