// Routers, integrated firewalls and clusters of the bundled policy against
// the test server: the sheets show their vendor's pages and members, an
// install asks a prompting router's login into that request only,.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxprop.h"
#include "common/nxsession.h"
#include "netobj/blackboxpages.h"
#include "netobj/clusterpages.h"
#include "netobj/res/rwdeviceres.h"
#include "netobj/routerpages.h"
#include "nxobj/nxmisc.h"
#include "nxset/nxset.h"
#include "nxu/passwd.h"
#include "platform/core/apphooks.h"
#include "platform/qt/listctrl.h"
#include "shell/installrun.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/rulefixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

// Checks how network devices reach the user and the server: which property pages each kind of
// device gets, and what an install sends for each target. Both tests first serve the bundled
// policy and connect, then look objects up by name in the editor's own store. Open scripts a
// dialog, runs the object's modal Edit and hands the open sheet to the caller's step, which must
// close it. For installs, Requests fetches what the server received, Targets picks one device's
// sets out of that, and Plain turns a hidden password back into text for comparison.
class DeviceServer : public EditorServerFixture<AppFixture> {
protected:
  CNxObject *Object(const char *name) { return GetObjectStore()->GetCategory(NXCAT_NETOBJ)->Lookup(name); }
  // Opens the object's sheet as the rule cells do.
  void Open(const char *name, const char *caption, std::function<void(NxDialogDriver &)> step)
  {
    NxDialogScript script;
    // Scripted before Edit, because Edit runs the dialog modally and returns only once the step
    // has closed it.
    script.Expect(caption, step);
    CNxObject *object = Object(name);
    ASSERT_NE(object, nullptr) << name;
    CNxObjectCategory *category = object->GetCategory();
    // The object is out of its category while its sheet is open and goes back afterwards whichever
    // button closed the sheet, so the next lookup by name finds it again.
    category->Remove(object, nullptr);
    object->Edit();
    category->Add(object, nullptr);
    EXPECT_EQ(0u, script.Remaining());
  }
  static std::vector<std::string> Tabs(NxDialogDriver &d)
  {
    std::vector<std::string> tabs;
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      tabs.push_back(d.Sheet()->GetPage(i)->GetCaption().GetString());
    return tabs;
  }
  // A missing attribute and an empty password both come back as an empty string, so absence has to
  // be checked with HasAttr instead.
  static std::string Plain(NxSet *set, const char *key)
  {
    const char *stored = passwd_get_attr(set, key);
    if (!stored)
      return "";
    // One char more than the stored text, for the terminator; the plain text is expected to be no
    // longer than its hidden form.
    std::vector<char> out(strlen(stored) + 1);
    passwd_unhide(out.data(), stored, "1", int(strlen(stored)));
    return out.data();
  }
  // The sets of the targets named name among the requests' targets.
  static std::vector<NxSet *> Targets(const std::vector<NxSet *> &sent, const char *name)
  {
    // The returned pointers belong to the request sets, so the requests may be released only after
    // the last use of the result. A request without targets adds nothing.
    std::vector<NxSet *> out;
    for (NxSet *request : sent) {
      NxSet *targets = request->Find(NxAtom("body"))->Find(NxAtom("targets"));
      for (int i = 0; targets && i < targets->Count(); ++i)
        if (!strcmp(targets->ValueAt(i)->Name().Text(), name))
          out.push_back(targets->ValueAt(i));
    }
    return out;
  }
};

TEST_F(DeviceServer, TheBundledDevicesShowTheirPages)
{
  ServePolicyAndConnect();
  Open("edge-rtr", "Router Properties", [](NxDialogDriver &d) {
    EXPECT_EQ(Tabs(d), (std::vector<std::string>{"General", "Interfaces", "NAT", "SNMP", "Setup"}));
    CPropertySheet *sheet = d.Sheet();
    EXPECT_NE(dynamic_cast<CRouterNetObjDlgCISCOtab *>(sheet->GetPage(sheet->GetPageCount() - 1)), nullptr);
    CComboBox *vendor = dynamic_cast<CComboBox *>(d.Item(IDC_DEV_VENDOR));
    // Choosing another vendor swaps the last page while the sheet is open, so the page is fetched
    // again and told apart by its class.
    d.Select(IDC_DEV_VENDOR, vendor->FindStringExact(-1, "3Com"));
    EXPECT_NE(dynamic_cast<CRouterNetObjDlg3COMtab *>(sheet->GetPage(sheet->GetPageCount() - 1)), nullptr);
    d.Click(IDCANCEL);
  });
  Open("branch-pix", "Integrated FireWall Properties", [](NxDialogDriver &d) {
    EXPECT_EQ(Tabs(d), (std::vector<std::string>{"General", "Interfaces", "SNMP", "NAT", "Setup-A", "Setup-B"}));
    // Tabs count from 0, so 5 is Setup-B, the sixth caption in the list above.
    d.SelectTab(5);
    CListCtrl *list = dynamic_cast<CListCtrl *>(d.Item(IDC_PIXB_LIST));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(std::string(list->GetItemText(0, 0)), "hq-pix");
    EXPECT_EQ(std::string(list->GetItemText(0, 1)), "10.3.0.1");
    EXPECT_EQ(std::string(list->GetItemText(0, 2)), "203.0.113.9");
    EXPECT_EQ(std::string(list->GetItemText(0, 3)), "yes");
    d.Click(IDCANCEL);
  });
  Open("gw-cluster", "Gateway Cluster Properties", [](NxDialogDriver &d) {
    d.SelectTab(1);
    CListBox *members = dynamic_cast<CListBox *>(d.Item(IDC_CLM_LIST));
    ASSERT_NE(members, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < members->GetCount(); ++i) {
      CString text;
      members->GetText(i, text);
      names.push_back(text.GetString());
    }
    // Sorted, so the order of the members in the list box does not matter here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cl-node-a", "cl-node-b"}));
    d.Click(IDCANCEL);
  });
}

TEST_F(DeviceServer, AnInstallAsksTheRoutersLoginIntoItsOwnRequestOnly)
{
  ServePolicyAndConnect();
  ASSERT_EQ("ok", server->Command("operation subject=install-filter end=never count=-1"));
  // Taken before the install, so the comparison further down would reveal a login written into the
  // router's own set.
  NxSet *before = nxset_addref(nxset_copy(Object("edge-rtr")->GetSet(), -1));
  auto install = [&](std::function<void(NxDialogDriver &)> prompt) {
    NxDialogScript script;
    script.Expect("Cisco Passwords", prompt);
    // Both targets go into the first list and the other two stay empty. The lists hold plain
    // pointers, so deleting them leaves the objects in the store.
    CObList *lists[3] = {new CObList, new CObList, new CObList};
    lists[0]->AddTail(Object("corp-gw"));
    lists[0]->AddTail(Object("edge-rtr"));
    RunInstall(0, lists, nullptr);
    for (CObList *l : lists)
      delete l;
    EXPECT_EQ(0u, script.Remaining());
  };
  install([](NxDialogDriver &d) {
    // The user name is filled in but locked; just the two passwords are left to type.
    EXPECT_EQ(std::string(d.Text(IDC_CISCO_USER)), "netadmin");
    EXPECT_FALSE(d.Enabled(IDC_CISCO_USER));
    d.Type(IDC_CISCO_PASSWORD, "typed-pw");
    d.Type(IDC_CISCO_ENPASSWORD, "enable-pw");
    d.Click(IDOK);
  });
  std::vector<NxSet *> sent = Requests("install-filter");
  std::vector<NxSet *> router = Targets(sent, "edge-rtr");
  ASSERT_EQ(router.size(), 1u);
  EXPECT_EQ(Plain(router[0], "password"), "typed-pw");
  EXPECT_EQ(Plain(router[0], "enable_password"), "enable-pw");
  std::vector<NxSet *> gateway = Targets(sent, "corp-gw");
  ASSERT_EQ(gateway.size(), 1u);
  // The gateway went out in the same install, so this shows the login was added to the router's
  // target alone.
  EXPECT_FALSE(HasAttr(gateway[0], NxAtom("password")));
  for (NxSet *s : sent)
    nxset_release(s);
  // The object never saw the typed login.
  EXPECT_EQ(SetText(Object("edge-rtr")->GetSet()), SetText(before));
  nxset_release(before);

  // Cancel: the router is sent nowhere, the gateway still is.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  install([](NxDialogDriver &d) { d.Click(IDCANCEL); });
  // The log was cleared before this second install; otherwise the router's target from the first
  // one would still be found.
  sent = Requests("install-filter");
  EXPECT_TRUE(Targets(sent, "edge-rtr").empty());
  EXPECT_EQ(Targets(sent, "corp-gw").size(), 1u);
  for (NxSet *s : sent)
    nxset_release(s);
}

}  // namespace
