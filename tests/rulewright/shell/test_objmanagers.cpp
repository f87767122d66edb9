// The object managers of the Manage menu on the bundled policy and on the
// test server (create, edit and remove through the Add Object dialog), the
// rules document's removal question and the stripping of a removed object's
// uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjeditors.h"
#include "common/nxresobj.h"
#include "common/nxsrvrobj.h"
#include "common/nxusrobj.h"
#include "common/registryfuncs.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwsrvres.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/rulemodelhost.h"
#include "rules/removeobjdlg.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

// A property sheet stand-in for a class without an editor of its own: the
// test says what the user does in it.
std::function<int(CNxObject *)> g_edit;
int RunTestEditor(CNxObject *object, int, int) { return g_edit ? g_edit(object) : 2; }
void NoDefaults(CNxObject *) {}
const NxObjectEditor kTestEditor = {RunTestEditor, NoDefaults};

class ScopedTestEditor {
public:
  ScopedTestEditor(const CRuntimeClass *cls, std::function<int(CNxObject *)> edit) : m_cls(cls)
  {
    g_edit = std::move(edit);
    NxRegisterObjectEditor(cls, &kTestEditor);
  }
  ~ScopedTestEditor()
  {
    NxRegisterObjectEditor(m_cls, nullptr);
    g_edit = nullptr;
  }

private:
  const CRuntimeClass *m_cls;
};

// An editor that names the object and answers OK.
std::function<int(CNxObject *)> Names(const char *name)
{
  return [name](CNxObject *object) {
    object->GetSet()->Rename(NxAtom(name));
    return 1;
  };
}

void SelectNamed(NxDialogDriver &d, const char *name)
{
  auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
  int at = list->FindStringExact(-1, name);
  ASSERT_GE(at, 0) << name;
  d.Select(IDC_ADDOBJ_LIST, at);
}

// Makes an object through a manager: New, the class picked from its menu,
// the test editor answering, then OK. False when the manager did not run.
bool NewThroughManager(NxFrameDriver &driver, UINT manager, UINT pick, const CRuntimeClass *cls,
                       std::function<int(CNxObject *)> edit)
{
  ScopedTestEditor editor(cls, std::move(edit));
  NxPopupMenuScript menus;
  menus.Pick(pick);
  NxDialogScript script;
  script.Expect(130, [](NxDialogDriver &d) {
    d.Click(IDC_ADDOBJ_NEW);
    d.Click(IDOK);
  });
  return driver.Command(manager);
}

// Every kind the four object managers' New menus offer: its manager, its
// menu command, the class it makes and the category it is filed in.
struct OfferedKind {
  UINT manager, pick;
  const char *cls;
  int category;
};
const OfferedKind kOfferedKinds[] = {
    {32816, 32805, "CNxHostNetObj", NXCAT_NETOBJ},
    {32816, 32806, "CNxNetworkNetObj", NXCAT_NETOBJ},
    {32816, 32807, "CNxDomainNetObj", NXCAT_NETOBJ},
    {32816, 32828, "CNxRouterNetObj", NXCAT_NETOBJ},
    {32816, 32898, "CNxSwitchNetObj", NXCAT_NETOBJ},
    {32816, 32899, "CNxBlackboxNetObj", NXCAT_NETOBJ},
    {32816, 32808, "CNxGroupObj", NXCAT_NETOBJ},
    {32816, 32876, "CNxLogicalServerObj", NXCAT_NETOBJ},
    {32816, 32838, "CNxMachinesRangeNetObj", NXCAT_NETOBJ_ADTR},
    // Offered while the policy's properties enable gateway clusters (the
    // bundled policy has one).
    {32816, 32939, "CNxGatewayClusterNetObj", NXCAT_NETOBJ},
    {32817, 32809, "CNxTCPsrvObj", NXCAT_SERVOBJ},
    {32817, 32942, "CNxCompTCPsrvObj", NXCAT_SERVOBJ},
    {32817, 32810, "CNxUDPsrvObj", NXCAT_SERVOBJ},
    {32817, 32811, "CNxRPCsrvObj", NXCAT_SERVOBJ},
    {32817, 32824, "CNxICMPsrvObj", NXCAT_SERVOBJ},
    {32817, 32825, "CNxOtherSrvObj", NXCAT_SERVOBJ},
    {32817, 32812, "CNxGroupObj", NXCAT_SERVOBJ},
    {32817, 32839, "CNxPortsRangeSrvObj", NXCAT_SERVOBJ_ADTR},
    {32840, 32949, "CNxETMUriResObj", NXCAT_RESOURCES},
    {32840, 32841, "CNxUriResObj", NXCAT_RESOURCES},
    {32840, 32862, "CNxResGroupObj", NXCAT_RESOURCES},
    {32840, 32873, "CNxSmtpResObj", NXCAT_RESOURCES},
    {32840, 32880, "CNxFtpResObj", NXCAT_RESOURCES},
    {32893, 32894, "CNxUfpSrvrObj", NXCAT_SERVERS},
    {32893, 32897, "CNxCvpObj", NXCAT_SERVERS},
    {32893, 32896, "CNxRadiusObj", NXCAT_SERVERS},
    {32893, 32895, "CNxGroupObj", NXCAT_SERVERS},
    {32893, 32900, "CNxTacacsObj", NXCAT_SERVERS},
    {32893, 32906, "CNxDefenderObj", NXCAT_SERVERS},
    {32893, 32924, "CNxLdapAuObj", NXCAT_SERVERS},
    {32893, 32938, "CNxCAObj", NXCAT_SERVERS},
    {32893, 32940, "CNxLmsObj", NXCAT_SERVERS},
};

std::string MadeName(UINT pick) { return "made-" + std::to_string(pick); }

// Makes one object of every kind the managers offer, each named after its
// command; the commands each manager offers are checked against the table.
void MakeEveryOfferedKind(NxFrameDriver &driver)
{
  for (UINT manager : {32816u, 32817u, 32840u, 32893u}) {
    SCOPED_TRACE(manager);
    std::vector<UINT> offered, listed;
    {
      NxPopupMenuScript menus;
      menus.Pick(0, [&](const std::vector<NxMenuItemInfo> &items) {
        for (const NxMenuItemInfo &item : items)
          if (item.id && item.id != UINT(-1))
            offered.push_back(item.id);
      });
      NxDialogScript script;
      script.Expect(130, [](NxDialogDriver &d) {
        d.Click(IDC_ADDOBJ_NEW);
        d.Click(IDOK);
      });
      ASSERT_TRUE(driver.Command(manager));
    }
    for (const OfferedKind &k : kOfferedKinds)
      if (k.manager == manager)
        listed.push_back(k.pick);
    std::sort(offered.begin(), offered.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(offered, listed) << "every kind offered is made and read back";
  }
  for (const OfferedKind &k : kOfferedKinds) {
    SCOPED_TRACE(k.pick);
    std::string name = MadeName(k.pick);
    const CRuntimeClass *cls = CRuntimeClass::FromName(k.cls);
    ASSERT_NE(cls, nullptr) << k.cls;
    ASSERT_TRUE(NewThroughManager(driver, k.manager, k.pick, cls, [name](CNxObject *object) {
      object->GetSet()->Rename(NxAtom(name.c_str()));
      return 1;
    }));
  }
}

// Each made kind in its category of store, of its class.
void ExpectEveryMadeKind(CNxObjectStore *store)
{
  for (const OfferedKind &k : kOfferedKinds) {
    SCOPED_TRACE(k.pick);
    CNxObject *object = store->GetCategory(k.category)->Lookup(MadeName(k.pick).c_str());
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, k.cls);
  }
}

bool Contains(const std::vector<std::string> &names, const char *name)
{
  for (const std::string &n : names)
    if (n == name)
      return true;
  return false;
}

class ObjectManagerTest : public AppFixture {
protected:
  CNxObjectCategory *Category(int index) { return app->GetStore()->GetCategory(index); }
};

TEST_F(ObjectManagerTest, EachManagerListsItsCategoryInManagerMode)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  struct Case {
    UINT command;
    const char *caption;
    const char *label;
    const char *listed;
  } cases[] = {
      {32816, "Network Objects", "Existing Objects: ", "corp-lan"},
      {32817, "Services", "Services: ", "http"},
      {32840, "Resources", "Resources:", "intranet-uri"},
      {32893, "Servers", "Existing Objects: ", "radius-main"},
      {32882, "Time Objects", "Existing Objects: ", "work-hours"},
      {32818, "Users", "Users", "alice"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caption);
    CString caption, label, ok;
    bool cancelShown = true, newEnabled = false;
    std::vector<std::string> names;
    NxDialogScript script;
    script.Expect(130, [&](NxDialogDriver &d) {
      d.Window()->GetWindowText(caption);
      label = d.Text(IDC_ADDOBJ_GROUP);
      ok = d.Text(IDOK);
      cancelShown = d.Visible(IDCANCEL);
      newEnabled = d.Enabled(IDC_ADDOBJ_NEW);
      names = AddObjectListed(d);
      d.Click(IDOK);
    });
    EXPECT_TRUE(driver.UpdateState(c.command).enabled);
    ASSERT_TRUE(driver.Command(c.command));
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_STREQ(caption, c.caption);
    EXPECT_STREQ(label, c.label);
    EXPECT_STREQ(ok, "&Close");
    EXPECT_FALSE(cancelShown);
    EXPECT_TRUE(newEnabled);
    EXPECT_TRUE(Contains(names, c.listed)) << c.listed;
  }
  // The time manager offers a time object and a group.
  std::vector<UINT> offered;
  NxPopupMenuScript menus;
  menus.Pick(0, [&](const std::vector<NxMenuItemInfo> &items) {
    for (const NxMenuItemInfo &item : items)
      offered.push_back(item.id);
  });
  NxDialogScript script;
  script.Expect(130, [](NxDialogDriver &d) {
    d.Click(IDC_ADDOBJ_NEW);
    d.Click(IDOK);
  });
  ASSERT_TRUE(driver.Command(32882));
  EXPECT_EQ(offered, (std::vector<UINT>{32883, 32884}));
}

// Every kind the New menus make is written by Save and read back from the
// files (an address range lands in a table the bundled policy lacks).
TEST_F(ObjectManagerTest, EveryNewKindIsSavedToTheFilesAndReadBack)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  MakeEveryOfferedKind(driver);
  ExpectEveryMadeKind(app->GetStore());
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  CNxObjectStore fresh;
  fresh.SetLocalFolder(policy.c_str());
  ASSERT_EQ(1, fresh.Load(0x1, 0, 1));
  ExpectEveryMadeKind(&fresh);
}

// A new network is not stored without a name: its sheet refuses OK with its
// own message and stays, and Cancel then makes nothing.
TEST_F(ObjectManagerTest, ANewNetworkWithoutANameIsRefused)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  INT_PTR before = Category(NXCAT_NETOBJ)->GetCount();
  bool open = false;
  NxPopupMenuScript menus;
  menus.Pick(32806);
  NxDialogScript script;
  script
      .Expect(130,
              [](NxDialogDriver &d) {
                d.Click(IDC_ADDOBJ_NEW);
                d.Click(IDOK);
              })
      .Expect("Network Properties", [&](NxDialogDriver &d) {
        d.Type(IDC_NETWORK_ADDRESS, "10.9.0.0");
        d.Type(IDC_NETWORK_NETMASK, "255.255.0.0");
        boxes.Answer(IDOK);
        d.Click(IDOK);
        open = d.IsOpen();
        d.Click(IDCANCEL);
      });
  ASSERT_TRUE(driver.Command(32816));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_TRUE(open);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Category(NXCAT_NETOBJ)->GetCount(), before);
  EXPECT_EQ(Category(NXCAT_NETOBJ)->Lookup(""), nullptr);
}

// The extent tracker widens a list box to its longest text, and never
// narrows it again.
TEST_F(ObjectManagerTest, TheExtentTrackerSetsTheListsExtent)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  int first = -1, widest = -1, after = -1, tracked = -1;
  NxDialogScript script;
  script.Expect(130, [&](NxDialogDriver &d) {
    auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    CListExtentTracker tracker(list);
    tracker.Update("web");
    first = list->GetHorizontalExtent();
    tracker.Update("a name much longer than any other in the list");
    widest = list->GetHorizontalExtent();
    tracker.Update("mail");
    after = list->GetHorizontalExtent();
    tracked = tracker.GetExtent();
    d.Click(IDOK);
  });
  ASSERT_TRUE(driver.Command(32816));
  EXPECT_GT(first, 0);
  EXPECT_GT(widest, first);
  EXPECT_EQ(after, widest);
  EXPECT_EQ(tracked, widest);
}

TEST_F(ObjectManagerTest, ManagersWithoutTheReadWriteBitOnlyView)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x80);  // rules only
  NxFrameDriver driver(app->GetMainFrame());
  for (UINT command : {32816u, 32882u}) {
    SCOPED_TRACE(command);
    bool newEnabled = true, removeEnabled = true;
    CString edit;
    NxDialogScript script;
    script.Expect(130, [&](NxDialogDriver &d) {
      newEnabled = d.Enabled(IDC_ADDOBJ_NEW);
      removeEnabled = d.Enabled(IDC_ADDOBJ_REMOVE);
      edit = d.Text(IDC_ADDOBJ_EDIT);
      d.Click(IDOK);
    });
    ASSERT_TRUE(driver.Command(command));
    EXPECT_FALSE(newEnabled);
    EXPECT_FALSE(removeEnabled);
    EXPECT_STREQ(edit, "&View");
  }
}

TEST_F(ObjectManagerTest, EnableRulesOfResourcesAndKeys)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  NxSet *props = app->GetStore()->GetObjectsSet()->Find(NxAtom("props"));
  ASSERT_NE(props, nullptr);
  struct Case {
    const char *name;
    const char *manual;  // null: no manual IPsec entry
    bool target;
    bool keys;
  } cases[] = {
      {"no manual IPsec", nullptr, false, false},
      {"manual IPsec defined", "true", false, true},
      {"manual IPsec without its flag", "", false, true},
      {"manual IPsec not defined", "FALSE", false, false},
      {"an installed policy shown", "true", true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RemoveAttr(props, NxAtom("manual_ipsec_encryption"));
    if (c.manual) {
      NxSet *manual = new NxSet(NxAtom("manual_ipsec_encryption"));
      props->Add(NxAtom("manual_ipsec_encryption"), manual);
      if (*c.manual)
        SetAttrString(manual, NxAtom("encryption_defined"), c.manual);
    }
    if (c.target)
      app->PushTargetStore(new CNxObjectStore());
    EXPECT_EQ(driver.UpdateState(32879).enabled, c.keys);
    if (c.target)
      app->PopTargetStore();
    EXPECT_TRUE(driver.UpdateState(32840).enabled) << "the local files are of the current release";
  }
}

// On the bundled policy: New makes a domain (named in its sheet), Edit
// renames it, Remove asks and takes it out of the store.
TEST_F(ObjectManagerTest, NetworkObjectsManagerCreatesEditsAndRemovesADomain)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  ScopedTestEditor editor(RUNTIME_CLASS(CNxDomainNetObj), Names(".partner.example"));
  std::vector<std::string> afterNew, afterEdit, afterRemove;
  CString removeMessage;
  NxPopupMenuScript menus;
  menus.Pick(32807);
  NxDialogScript script;
  script.Expect(130, [&](NxDialogDriver &d) {
    d.Click(IDC_ADDOBJ_NEW);
    afterNew = AddObjectListed(d);
    g_edit = Names(".partner.test");
    SelectNamed(d, ".partner.example");
    d.Click(IDC_ADDOBJ_EDIT);
    afterEdit = AddObjectListed(d);
    SelectNamed(d, ".partner.test");
    d.Click(IDC_ADDOBJ_REMOVE);
    afterRemove = AddObjectListed(d);
    d.Click(IDOK);
  });
  CNxObject *made = nullptr;
  script.Expect(842, [&](NxDialogDriver &d) {
    removeMessage = d.Text(IDC_REMOVE_MESSAGE);
    made = Category(NXCAT_NETOBJ)->Lookup(".partner.test");
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(GetAttrString(made->GetSet(), NxAtom("color")), "white smoke");
    EXPECT_STREQ(GetAttrString(made->GetSet(), NxAtom("type")), "domain");
    EXPECT_FALSE(HasAttr(made->GetSet(), NxAtom("level"))) << "not a global object";
    d.Click(IDC_REMOVE_YES);
  });
  ASSERT_TRUE(driver.Command(32816));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_TRUE(Contains(afterNew, ".partner.example"));
  EXPECT_FALSE(Contains(afterEdit, ".partner.example"));
  EXPECT_TRUE(Contains(afterEdit, ".partner.test"));
  EXPECT_FALSE(Contains(afterRemove, ".partner.test"));
  EXPECT_STREQ(removeMessage, "Are you sure you want to remove the object ?");
  EXPECT_EQ(Category(NXCAT_NETOBJ)->Lookup(".partner.test"), nullptr);
  EXPECT_EQ(Category(NXCAT_NETOBJ)->Lookup(".partner.example"), nullptr);
  EXPECT_TRUE(app->GetStore()->IsObjectsModified());
}

// ----------------------------------------------------- the rules document

// The document's removal question over the bundled rules: what each use
// of an object asks, and that only Yes lets the removal go on.
TEST_F(ObjectManagerTest, ConfirmObjectRemovalChoosesByTheUses)
{
  Edit("rules.nxs", ": Gateways", ": corp-gw");  // the first rule's only target
  // corp-lan is used by rules alone: the gateway's encryption domain is elsewhere.
  Edit("objects.nxs", ":refname (\"#_corp-lan\")", ":refname (\"#_dmz-net\")");
  Edit("objects.nxs", "\n\t:servers (\n", "\n\t:servers (\n\t\t: (auth-ref\n\t\t\t:type (radius)\n\t\t\t:server (mail-srv)\n\t\t)\n");
  ASSERT_TRUE(StartLocal());
  CNxRulesDoc *doc = app->GetRulesDoc();
  struct Case {
    const char *object;
    int category;
    DWORD permissions;
    const char *message;
    int question;
  } cases[] = {
      {"mail-srv", NXCAT_NETOBJ, 0x7fffffff, "used by other objects", 0},
      {"corp-gw", NXCAT_NETOBJ, 0x7fffffff, "only target", 0},
      {"corp-lan", NXCAT_NETOBJ, 0x7fffffff, "This object is used in a rule.", 1},
      {"corp-lan", NXCAT_NETOBJ, 0x40, "You have no permission", 0},
      {"http", NXCAT_SERVOBJ, 0x7fffffff, "This object is used in a rule.", 1},
      {"ssh", NXCAT_SERVOBJ, 0x7fffffff, "Are you sure you want to remove the object ?", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.object) + " " + c.message);
    app->GetStore()->SetPermissions(c.permissions);
    CNxObject *object = Category(c.category)->Lookup(c.object);
    ASSERT_NE(object, nullptr);
    for (int yes : {0, 1}) {
      boxes.Clear();
      boxes.Answer(c.question ? (yes ? IDYES : IDNO) : IDOK);
      unsigned flags = 0;
      int answer = doc->ConfirmObjectRemoval(object, 1, &flags);
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_NE(boxes.Shown()[0].text.find(c.message), std::string::npos) << boxes.Shown()[0].text;
      EXPECT_EQ(answer, c.question && yes);
      EXPECT_EQ(flags, doc->FindObjectReferences(object, object->GetCategory(), 1, nullptr, 0));
    }
    boxes.Clear();
    EXPECT_EQ(doc->ConfirmObjectRemoval(object, 0, nullptr), 1) << "without asking";
    EXPECT_TRUE(boxes.Shown().empty());
  }
}

TEST_F(ObjectManagerTest, RemoveObjectEverywhereStripsRulesGroupsAndHeldCopies)
{
  // corp-lan is used by rules alone: the gateway's encryption domain is elsewhere.
  Edit("objects.nxs", ":refname (\"#_corp-lan\")", ":refname (\"#_dmz-net\")");
  ASSERT_TRUE(StartLocal());
  CNxRulesDoc *doc = app->GetRulesDoc();
  CNxObjectStore *store = app->GetStore();
  CNxObject *web = Category(NXCAT_NETOBJ)->Lookup("web-srv");
  CNxObject *http = Category(NXCAT_SERVOBJ)->Lookup("http");
  ASSERT_TRUE(web && http);
  store->SetCopyBufferB(http);
  doc->SetModifiedFlag(0, 0);
  unsigned flags = doc->FindObjectReferences(http, http->GetCategory(), 1, nullptr, 0);
  ASSERT_TRUE(flags & NXREF_RULE);
  ASSERT_TRUE(flags & NXREF_GROUP);
  doc->RemoveObjectEverywhere(http, flags);
  EXPECT_EQ(doc->FindObjectReferences(http, http->GetCategory(), 1, nullptr, 0), 0u);
  EXPECT_EQ(store->m_copyBufferB, nullptr);
  EXPECT_TRUE(doc->GetModifiedFlag(0));
  auto *group = dynamic_cast<CNxGroupObj *>(Category(NXCAT_SERVOBJ)->Lookup("web"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetMembers().GetCount(), 1);

  // Only the groups when only they are asked for: web-srv stays in the
  // rules through the group in their cells until that group loses it.
  flags = doc->FindObjectReferences(web, web->GetCategory(), 1, nullptr, 0);
  ASSERT_EQ(flags & (NXREF_GROUP | NXREF_RULE), unsigned(NXREF_GROUP | NXREF_RULE));
  doc->RemoveObjectEverywhere(web, NXREF_GROUP);
  EXPECT_EQ(doc->FindObjectReferences(web, web->GetCategory(), 1, nullptr, 0), 0u);

  // An object alone in a cell leaves the cell.
  CNxObject *lan = Category(NXCAT_NETOBJ)->Lookup("corp-lan");
  ASSERT_NE(lan, nullptr);
  doc->RemoveObjectEverywhere(lan, NXREF_RULE);
  EXPECT_EQ(doc->FindObjectReferences(lan, lan->GetCategory(), 1, nullptr, 0), 0u);
}

// ------------------------------------------------------- the test server

class ServerObjectManagerTest : public EditorServerFixture<AppFixture> {
protected:
  CNxObjectCategory *Category(int index) { return app->GetStore()->GetCategory(index); }
  // The object of the last request of a subject (a reference for the caller).
  NxSet *LastObject(const char *subject)
  {
    std::vector<NxSet *> sent = Requests(subject);
    NxSet *object = nullptr;
    if (!sent.empty())
      if (NxSet *found = sent.back()->Find(NxAtom("body"))->Find(NxAtom("object")))
        object = nxset_addref(found);
    for (NxSet *s : sent)
      nxset_release(s);
    return object;
  }
};

// Every kind the New menus make reaches the server and comes back with a reload.
TEST_F(ServerObjectManagerTest, EveryNewKindIsSavedToTheServerAndReadBack)
{
  ServePolicyAndConnect();
  NxFrameDriver driver(app->GetMainFrame());
  MakeEveryOfferedKind(driver);
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  ASSERT_EQ(1, app->GetStore()->Reload(0, 0));
  ExpectEveryMadeKind(app->GetStore());
}

TEST_F(ServerObjectManagerTest, NewObjectsAreSavedWithTheirDefaults)
{
  ServePolicyAndConnect();
  NxFrameDriver driver(app->GetMainFrame());
  app->m_globalMode = 1;
  ASSERT_TRUE(NewThroughManager(driver, 32816, 32807, RUNTIME_CLASS(CNxDomainNetObj), Names(".global.example")));
  NxSet *domain = LastObject("modify-net-obj");
  ASSERT_NE(domain, nullptr);
  EXPECT_STREQ(GetAttrString(domain->Find(NxAtom("#name")), NxAtom("refname")), "#_.global.example");
  EXPECT_STREQ(GetAttrString(domain, NxAtom("color")), "white smoke");
  EXPECT_STREQ(GetAttrString(domain, NxAtom("type")), "domain");
  EXPECT_STREQ(GetAttrString(domain, NxAtom("level")), "1");
  nxset_release(domain);

  app->m_globalMode = 0;
  ASSERT_TRUE(NewThroughManager(driver, 32840, 32873, RUNTIME_CLASS(CNxSmtpResObj), Names("mail-filter")));
  NxSet *smtp = LastObject("modify-res-obj");
  ASSERT_NE(smtp, nullptr);
  EXPECT_STREQ(GetAttrString(smtp->Find(NxAtom("#name")), NxAtom("refname")), "#_mail-filter");
  EXPECT_STREQ(GetAttrString(smtp, NxAtom("maxsize")), "1000");
  EXPECT_STREQ(GetAttrString(smtp, NxAtom("color")), "white smoke");
  EXPECT_STREQ(GetAttrString(smtp, NxAtom("type")), "smtp");
  EXPECT_FALSE(HasAttr(smtp, NxAtom("level")));
  nxset_release(smtp);
  EXPECT_NE(Category(NXCAT_RESOURCES)->Lookup("mail-filter"), nullptr);

  // Cancel in the sheet makes nothing and sends nothing.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  ASSERT_TRUE(NewThroughManager(driver, 32840, 32873, RUNTIME_CLASS(CNxSmtpResObj), [](CNxObject *) { return 2; }));
  EXPECT_EQ(RequestCount("modify-res-obj"), 0u);
}

// A removal the server refuses changes nothing here: the object, its group
// membership and the list stay. Accepted, it is gone everywhere (the group
// in the rules no longer holds it).
TEST_F(ServerObjectManagerTest, ARefusedServerRemovalKeepsTheObject)
{
  ServePolicyAndConnect();
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_EQ("ok", server->Command("rule subject=remove-net-obj status=error code=5 errtext=locked"));
  auto *group = dynamic_cast<CNxGroupObj *>(Category(NXCAT_NETOBJ)->Lookup("dmz-servers"));
  ASSERT_NE(group, nullptr);
  CNxObject *mail = Category(NXCAT_NETOBJ)->Lookup("mail-srv");
  ASSERT_NE(mail, nullptr);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    boxes.Clear();
    boxes.AllowUnscriptedOk(true);  // the server's refusal is shown
    CString question;
    std::vector<std::string> after;
    NxDialogScript script;
    script.Expect(130, [&](NxDialogDriver &d) {
      SelectNamed(d, "mail-srv");
      d.Click(IDC_ADDOBJ_REMOVE);
      after = AddObjectListed(d);
      d.Click(IDOK);
    });
    script.Expect(842, [&](NxDialogDriver &d) {
      question = d.Text(IDC_REMOVE_MESSAGE);
      d.Click(IDC_REMOVE_YES);
    });
    ASSERT_TRUE(driver.Command(32816));
    // Alone in the Destination of the bandwidth sub-rule Mail.
    EXPECT_STREQ(question, "This object is LAST IN CELL in at least one rule.\nIf you remove it, these cells will get "
                           "the value \"Any\" !!!\n\nAre you sure you want to remove this object ?");
    EXPECT_EQ(RequestCount("remove-net-obj"), size_t(attempt + 1));
    if (attempt == 0) {
      EXPECT_EQ(Category(NXCAT_NETOBJ)->Lookup("mail-srv"), mail);
      EXPECT_TRUE(group->GetMembers().Find(mail));
      EXPECT_TRUE(Contains(after, "mail-srv"));
    } else {
      EXPECT_EQ(Category(NXCAT_NETOBJ)->Lookup("mail-srv"), nullptr);
      EXPECT_EQ(group->GetMembers().GetCount(), 1);
      EXPECT_FALSE(Contains(after, "mail-srv"));
    }
  }
}

TEST_F(ServerObjectManagerTest, RemovingTheDefenderClearsItsPropertiesAndSendsThem)
{
  Edit("objects.nxs", "\n\t:servers (\n", "\n\t:servers (\n\t\t: (guard\n\t\t\t:type (defender)\n\t\t)\n");
  Edit("objects.nxs", "\t:props (\n",
       "\t:props (\n\t\t:snk_server_ip (10.1.0.9)\n\t\t:snk_server_bkp_ip (10.1.0.10)\n\t\t:snk_agent_id (fw1)\n"
       "\t\t:snk_agent_key (s3cret)\n");
  ServePolicyAndConnect();
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_NE(Category(NXCAT_SERVERS)->Lookup("guard"), nullptr);
  NxDialogScript script;
  script.Expect(130, [&](NxDialogDriver &d) {
    SelectNamed(d, "guard");
    d.Click(IDC_ADDOBJ_REMOVE);
    d.Click(IDOK);
  });
  script.Expect(842, [](NxDialogDriver &d) { d.Click(IDC_REMOVE_YES); });
  ASSERT_TRUE(driver.Command(32893));
  EXPECT_EQ(RequestCount("remove-server-obj"), 1u);
  EXPECT_EQ(Category(NXCAT_SERVERS)->Lookup("guard"), nullptr);
  NxSet *props = app->GetStore()->GetObjectsSet()->Find(NxAtom("props"));
  for (const char *key : {"snk_server_ip", "snk_server_bkp_ip", "snk_agent_id", "snk_agent_key"})
    EXPECT_STREQ(GetAttrString(props, NxAtom(key)), "") << key;
  std::vector<NxSet *> sent = Requests("send-conf-objects");
  ASSERT_FALSE(sent.empty());
  std::string body = nxset_to_string(nullptr, 0, sent.back());
  EXPECT_EQ(body.find("s3cret"), std::string::npos) << "the cleared key is what goes";
  for (NxSet *s : sent)
    nxset_release(s);
}

// A network object or a service renamed in its manager against the server,
// as a person does it: the next login lists it once, under its new name,
// the group and the rules that named it name it so, whatever was answered
// at the end, and the server's tables keep no marker of the rename.
struct RenameCase {
  const char *what;
  UINT manager;
  const char *from, *to, *caption;
  int nameId, category;
  const char *group;
};
const RenameCase kRenames[] = {
    {"network", kManageNetworkObjects, "dmz-net", "dmznet2", "Network Properties", IDC_NETWORK_NAME, NXCAT_NETOBJ,
     "dmz-servers"},
    {"service", kManageServices, "https", "tls443", "TCP Service Properties", IDC_TCP_NAME, NXCAT_SERVOBJ, "web"},
};

class ServerRenameTest : public ServerObjectManagerTest {
protected:
  std::string database;  // the server's private copy of the policy
  void Serve()
  {
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(database));
  }
  std::string ServerFile(const char *name)
  {
    std::ifstream in(database + "/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The manager opened from the Manage menu; step runs in it, then Close.
  void InManager(UINT manager, std::function<void(NxDialogDriver &, NxUiDriver &)> step,
                 std::function<void(NxDialogScript &)> more = nullptr)
  {
    NxDialogScript script;
    script.Expect(130, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      step(d, ui);
      ui.Click(IDOK);
    });
    if (more)
      more(script);
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(manager));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  void Rename(const RenameCase &c)
  {
    InManager(
        c.manager,
        [&](NxDialogDriver &d, NxUiDriver &ui) {
          ClickListBoxName(d, IDC_ADDOBJ_LIST, c.from);
          ui.Click(IDC_ADDOBJ_EDIT);
        },
        [&](NxDialogScript &script) {
          script.Expect(c.caption, [&](NxDialogDriver &d) { TypeNameOverAndOk(d, c.nameId, c.to); });
        });
  }
};

TEST_F(ServerRenameTest, ARenamedObjectIsOneObjectAtTheNextLoginAndWhatNamedItFollows)
{
  // dmz-net is a member of the DMZ servers' group and the Destination of
  // the DMZ rule; https is in the group web and in that rule.
  Edit("objects.nxs", "\t\t\t: (web-srv)\n", "\t\t\t: (web-srv)\n\t\t\t: (dmz-net)\n");
  Edit("rules.nxs", "\t\t\t\t: dmz-servers\n", "\t\t\t\t: dmz-servers\n\t\t\t\t: dmz-net\n");
  for (const RenameCase &c : kRenames)
    for (int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(std::string(c.what) + (answer == IDNO ? ", No" : ", Yes"));
      Serve();
      Rename(c);
      ExitAnswering(answer);
      ASSERT_TRUE(StartConnected());
      boxes.AllowUnscriptedOk(false);
      std::vector<std::string> listed;
      InManager(c.manager, [&](NxDialogDriver &d, NxUiDriver &) { listed = AddObjectListed(d); });
      EXPECT_TRUE(Contains(listed, c.to));
      EXPECT_FALSE(Contains(listed, c.from));
      CNxObject *object = Category(c.category)->Lookup(c.to);
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(Category(c.category)->Lookup(c.from), nullptr);
      auto *group = dynamic_cast<CNxGroupObj *>(Category(c.category)->Lookup(c.group));
      ASSERT_NE(group, nullptr);
      EXPECT_TRUE(group->GetMembers().Find(object)) << "the group holds it";
      unsigned uses = app->GetRulesDoc()->FindObjectReferences(object, object->GetCategory(), 0, nullptr, 0);
      EXPECT_TRUE(uses & NXREF_RULE) << "the rule names it";
      EXPECT_TRUE(uses & NXREF_GROUP);
      std::string objects = ServerFile("objects.nxs"), rules = ServerFile("rules.nxs");
      EXPECT_EQ(objects.find("#oldname"), std::string::npos);
      EXPECT_EQ(objects.find(std::string("(") + c.from + "\n"), std::string::npos);
      EXPECT_EQ(rules.find(std::string("(") + c.from + ")"), std::string::npos);
      EXPECT_NE(rules.find(std::string("(") + c.to + ")"), std::string::npos);
      app->ExitInstance();
      app.reset();
    }
}

}  // namespace
