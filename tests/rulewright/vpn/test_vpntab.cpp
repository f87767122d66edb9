// The VPN tab of the bundled policy's gateways: the encryption domain, the
// exportable and logging boxes and the backup gateways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "netobj/netobjeditors.h"
#include "netobj/res/rwhostres.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

// Each test opens one object's editor with OnVpnTab, works the controls inside the step callback,
// then checks the message boxes collected and the attributes found in the object's set. The
// expectations on controls run while the editor is open, those on saved values after it has
// closed.
class VpnTab : public AppFixture {
protected:
  void SetUp() override
  {
    AppFixture::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so its failure has to
    // be tested here before the application is started.
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(StartLocal());
  }
  CNxObjectCategory *Nets() { return GetObjectStore()->GetCategory(NXCAT_NETOBJ); }
  // Edits the named object, runs step on its VPN tab and returns what Edit gave. The name must
  // exist in the category, since the object is used unchecked, and step must finish by closing the
  // dialog: each step here ends with OK or Cancel.
  int OnVpnTab(const char *name, std::function<void(NxDialogDriver &)> step)
  {
    NxDialogScript script;
    script.Expect("Workstation Properties", [&](NxDialogDriver &d) {
      // The page is found by its caption, so the tests do not depend on its position in the sheet.
      for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
        if (d.Sheet()->GetPage(i)->GetCaption() == "VPN")
          d.SelectTab(i);
      step(d);
    });
    CNxObject *object = Nets()->Lookup(name);
    // The object is out of the category while it is edited and goes back afterwards. The pointer
    // is therefore looked up before Remove, and Add must follow Edit, or the tests' later lookups
    // by name would not find it.
    Nets()->Remove(object, nullptr);
    int result = object->Edit();
    Nets()->Add(object, nullptr);
    // A step left over means the dialog never opened, and the expectations inside the callback
    // would have been skipped in silence.
    EXPECT_EQ(script.Remaining(), 0u);
    return result;
  }
  // Picks a combo entry by the name of the object in its item data, so row order does not matter.
  // A failure here returns only from Choose; the calling step goes on with the old selection.
  static void Choose(NxDialogDriver &d, int id, const char *name)
  {
    auto *combo = dynamic_cast<CComboBox *>(d.Item(id));
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < combo->GetCount(); ++i)
      if (std::string(reinterpret_cast<CNxObject *>(combo->GetItemData(i))->GetName()) == name) {
        d.Select(id, i);
        return;
      }
    ADD_FAILURE() << "no " << name;
  }
  // Hands over the texts shown so far and empties the record, so that a test with several rounds
  // sees just the boxes of the current one.
  std::vector<std::string> TakeBoxes()
  {
    std::vector<std::string> texts;
    for (const auto &box : boxes.Shown())
      texts.push_back(box.text);
    boxes.Clear();
    return texts;
  }
  // Turns a missing reference into a comparable word; building a std::string from a null pointer
  // would be undefined.
  static std::string Ref(NxSet *set, const char *key)
  {
    const char *name = GetRefTargetName(set, key);
    return name ? name : "<absent>";
  }
};

// corp-gw's domain is corp-lan; a disabled domain with schemes defined is
// refused; another object is taken as the domain.
TEST_F(VpnTab, TheEncryptionDomain)
{
  EXPECT_NE(OnVpnTab("corp-gw",
                     [&](NxDialogDriver &d) {
                       EXPECT_EQ(d.Check(IDC_VPN_DOMAIN_OTHER), BST_CHECKED);
                       EXPECT_TRUE(d.Enabled(IDC_VPN_DOMAIN_COMBO));
                       EXPECT_EQ(d.Text(IDC_VPN_DOMAIN_COMBO), "corp-lan");
                       EXPECT_TRUE(d.Enabled(IDC_VPN_EXPORTABLE));
                       EXPECT_EQ(d.Check(IDC_VPN_LOGGING), BST_CHECKED) << "logging is on by default";
                       EXPECT_TRUE(d.Enabled(IDC_VPN_LOGGING)) << "corp-gw runs the compression module";
                       d.Click(IDC_VPN_DOMAIN_DISABLED);
                       EXPECT_FALSE(d.Enabled(IDC_VPN_DOMAIN_COMBO));
                       // The answer is queued before the click because the refusal box comes up
                       // while OK is being handled.
                       boxes.Answer(IDOK);
                       d.Click(IDOK);
                       EXPECT_TRUE(d.IsOpen());
                       d.Click(IDC_VPN_DOMAIN_OTHER);
                       Choose(d, IDC_VPN_DOMAIN_COMBO, "dmz-net");
                       d.Click(IDOK);
                     }),
            2);
  // Comparing the whole list also proves that the second OK, with dmz-net chosen, raised no box.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"You have enabled encryption, but encryption domain is disabled"});
  NxSet *gw = Nets()->Lookup("corp-gw")->GetSet();
  EXPECT_EQ(Ref(gw, "encdomain"), "dmz-net");
  EXPECT_STREQ(GetAttrString(gw, NxAtom("etm_logging")), "true");
  // The exportable box was enabled but not clicked, and the save writes an explicit "false" for
  // it.
  EXPECT_STREQ(GetAttrString(gw, NxAtom("exportable")), "false");
}

// A gateway outside a cluster names its backup gateway; without the
// policy's permission for it the boxes are hidden and the backup goes.
TEST_F(VpnTab, BackupGateways)
{
  EXPECT_NE(OnVpnTab("branch-gw",
                     [&](NxDialogDriver &d) {
                       // The gateway of another station is no domain of ours:
                       // branch-gw's domain is chosen first.
                       EXPECT_FALSE(d.Enabled(IDC_VPN_LOGGING)) << "no Traffic Control or compression module";
                       d.Click(IDC_VPN_DOMAIN_OTHER);
                       Choose(d, IDC_VPN_DOMAIN_COMBO, "corp-lan");
                       EXPECT_TRUE(d.Enabled(IDC_VPN_BACKUP));
                       // The combo follows the check box: it is disabled until the click below
                       // ticks the box.
                       EXPECT_FALSE(d.Enabled(IDC_VPN_BACKUP_COMBO));
                       d.Click(IDC_VPN_BACKUP);
                       EXPECT_TRUE(d.Enabled(IDC_VPN_BACKUP_COMBO));
                       boxes.Answer(IDOK);
                       d.Click(IDOK);  // 777: no backup chosen
                       EXPECT_TRUE(d.IsOpen());
                       // 783: the DMZ servers are hosts without the firewall module.
                       Choose(d, IDC_VPN_BACKUP_COMBO, "dmz-servers");
                       // The first refusal used up its answer, so the second needs one of its own.
                       // The dialog keeps its state between attempts, and just the backup choice
                       // changes.
                       boxes.Answer(IDOK);
                       d.Click(IDOK);
                       EXPECT_TRUE(d.IsOpen());
                       Choose(d, IDC_VPN_BACKUP_COMBO, "corp-gw");
                       d.Click(IDOK);
                     }),
            2);
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"Value is required: Backup Gateways name.          ",
                                                   "Wrong value: Backup Gateways must be Nexora Installed.          "}));
  NxSet *branch = Nets()->Lookup("branch-gw")->GetSet();
  EXPECT_STREQ(GetAttrString(branch, NxAtom("backup_gw")), "true");
  EXPECT_EQ(Ref(branch, "backup_gateway"), "corp-gw");

  // The permission is an attribute of the "props" set and is changed before the editor is opened
  // again, since the tab is expected to come up with the boxes already hidden.
  NxSet *props = GetObjectStore()->GetObjectsSet()->Find(NxAtom("props"));
  ASSERT_NE(props, nullptr);
  SetAttrString(props, NxAtom("enable_mep_configuration"), "false");
  OnVpnTab("branch-gw", [&](NxDialogDriver &d) {
    EXPECT_FALSE(d.Visible(IDC_VPN_BACKUP));
    EXPECT_FALSE(d.Visible(IDC_VPN_BACKUP_COMBO));
    d.Click(IDOK);
  });
  // The first edit stored corp-gw and "true", so these checks show that a plain OK with the boxes
  // hidden removes the reference and resets the flag.
  EXPECT_EQ(branch->Find(NxAtom("backup_gateway")), nullptr);
  EXPECT_STREQ(GetAttrString(branch, NxAtom("backup_gw")), "false");
}

// The exportable box belongs to this station's own firewall modules.
TEST_F(VpnTab, ExportableOnlyForOwnInstalledModules)
{
  OnVpnTab("partner-gw", [&](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDC_VPN_EXPORTABLE));
    EXPECT_EQ(d.Check(IDC_VPN_EXPORTABLE), BST_UNCHECKED);
    d.Click(IDCANCEL);
  });
}

// "Other" needs an object from the combo.
TEST_F(VpnTab, AnOtherDomainNeedsAnObject)
{
  EXPECT_NE(OnVpnTab("corp-gw",
                     [&](NxDialogDriver &d) {
                       auto *combo = dynamic_cast<CComboBox *>(d.Item(IDC_VPN_DOMAIN_COMBO));
                       ASSERT_NE(combo, nullptr);
                       boxes.Answer(IDOK);
                       // Clears the combo while "Other" stays checked, which is the state the
                       // first OK must refuse; the same dialog then accepts dmz-net.
                       combo->SetCurSel(-1);
                       d.Click(IDOK);
                       EXPECT_TRUE(d.IsOpen());
                       Choose(d, IDC_VPN_DOMAIN_COMBO, "dmz-net");
                       d.Click(IDOK);
                     }),
            RW_EDIT_CANCEL);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Must Specify Encryption Domain!"});
  EXPECT_EQ(Ref(Nets()->Lookup("corp-gw")->GetSet(), "encdomain"), "dmz-net");
}

// A backup group is refused only when none of its members runs the module.
TEST_F(VpnTab, ABackupGroupNeedsAnInstalledMember)
{
  NxSet *web = Nets()->Lookup("web-srv")->GetSet();
  NxSet *mail = Nets()->Lookup("mail-srv")->GetSet();
  // The second case has the module on mail-srv alone, so looking at web-srv only would wrongly
  // refuse the group.
  struct Case {
    const char *web, *mail;
    bool refused;
  } cases[] = {{"not-installed", "not-installed", true}, {"not-installed", "installed", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.web) + " " + c.mail);
    SetAttrString(web, NxAtom("firewall"), c.web);
    SetAttrString(mail, NxAtom("firewall"), c.mail);
    NxSet *branch = Nets()->Lookup("branch-gw")->GetSet();
    // Starts each round without a backup, so that "<absent>" after a refusal cannot be confused
    // with a value left from before.
    RemoveAttr(branch, NxAtom("backup_gateway"));
    OnVpnTab("branch-gw", [&](NxDialogDriver &d) {
      d.Click(IDC_VPN_DOMAIN_OTHER);
      Choose(d, IDC_VPN_DOMAIN_COMBO, "corp-lan");
      // A click toggles the box, so it is clicked only when not yet ticked; otherwise a stored
      // tick would be removed.
      if (d.Check(IDC_VPN_BACKUP) != BST_CHECKED)
        d.Click(IDC_VPN_BACKUP);
      Choose(d, IDC_VPN_BACKUP_COMBO, "dmz-servers");
      boxes.Answer(IDOK);
      d.Click(IDOK);
      // A refused OK leaves the dialog open, and Edit cannot return until it is closed. Cancel
      // also keeps the refused group from being stored.
      if (d.IsOpen())
        d.Click(IDCANCEL);
    });
    std::vector<std::string> shown = TakeBoxes();
    // In the else branch shown[0] is evaluated only when the expectation fails, that is, when
    // there is a first text to print.
    if (c.refused)
      EXPECT_EQ(shown, std::vector<std::string>{"Wrong value: Backup Gateways must be Nexora Installed.          "});
    else
      EXPECT_TRUE(shown.empty()) << shown[0];
    branch = Nets()->Lookup("branch-gw")->GetSet();
    EXPECT_EQ(Ref(branch, "backup_gateway"), c.refused ? "<absent>" : "dmz-servers");
  }
}

// A machine without the firewall module is never exportable.
TEST_F(VpnTab, NoModuleIsNeverExportable)
{
  NxSet *web = Nets()->Lookup("web-srv")->GetSet();
  // The two attributes contradict each other on purpose: the tab has to show the box unticked
  // despite the stored "true", and OK has to overwrite that value.
  SetAttrString(web, NxAtom("firewall"), "not-installed");
  SetAttrString(web, NxAtom("exportable"), "true");
  OnVpnTab("web-srv", [&](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDC_VPN_EXPORTABLE));
    EXPECT_EQ(d.Check(IDC_VPN_EXPORTABLE), BST_UNCHECKED);
    d.Click(IDOK);
  });
  EXPECT_STREQ(GetAttrString(Nets()->Lookup("web-srv")->GetSet(), NxAtom("exportable")), "false");
}

}  // namespace
