// An interface edited from its gateway's sheet in the editor as it starts on
// the bundled policy (Manage > Network Objects, the gateway, Interfaces,
// Edit): the rules installed on it follow a rename, the rates refuse what
// they cannot store, and a save and a restart keep both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bandwidth/model/cmrule.h"
#include "bandwidth/model/cmrulebase.h"
#include "bandwidth/model/cmruletab.h"
#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdrulebase.h"
#include "bandwidth/model/qdruletab.h"
#include "common/nxiftarget.h"
#include "common/nxobjcategory.h"
#include "netobj/res/rwhostres.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "platform/qt/listctrl.h"
#include "rules/model/rulecell.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/managerpick.h"

namespace {

class InterfaceEdits : public AppFixture {
protected:
  CNxRulesDoc *Doc() { return app->GetRulesDoc(); }
  CNxObject *Net(const char *name) { return app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup(name); }
  NxSet *Entry(const char *gateway, const char *name)
  {
    NxSet *set = Net(gateway) ? Net(gateway)->GetSet() : nullptr;
    for (int i = 0; set && i < set->Count(); ++i)
      if (set->ValueAt(i)->Count() > 0 && !strcmp(GetAttrString(set->ValueAt(i), NxAtom("officialname")), name))
        return set->ValueAt(i);
    return nullptr;
  }
  // The first target of the first bandwidth rule and of the first
  // compression rule.
  CRuleCell *BandwidthInstallOn()
  {
    auto *base = DYNAMIC_DOWNCAST(CQDRuleBase, Doc()->GetSelected(1));
    return base ? base->GetRootLevel()->GetQDRule(0)->GetCell(QDRULE_INSTALL) : nullptr;
  }
  CRuleCell *CompressionInstallOn()
  {
    auto *base = DYNAMIC_DOWNCAST(CCMRuleBase, Doc()->GetSelected(2));
    return base ? base->GetCMTab()->GetCMRule(0)->GetCell(CMRULE_INSTALL) : nullptr;
  }
  static std::string Shown(CRuleCell *cell)
  {
    if (!cell || cell->GetCount() != 1)
      return "<" + std::to_string(cell ? cell->GetCount() : -1) + " entries>";
    auto *target = DYNAMIC_DOWNCAST(CInterfaceTargetObj, cell->GetAt(0));
    if (!target)
      return std::string("<not a target: ") + cell->GetAt(0)->GetName() + ">";
    return std::string(target->GetGateway()->GetName()) + " " + target->GetInterfaceName().GetString() + " " +
           CInterfaceTargetObj::DirectionText(target->GetDirection()) + (target->IsInvalid() ? " invalid" : "");
  }
  // The gateway's sheet from the manager, its Interfaces tab, the row of
  // the interface, Edit; step answers the interface's sheet. OK on the
  // gateway's sheet after.
  void EditInterface(const char *gateway, const char *name, std::function<void(NxDialogDriver &)> step)
  {
    NxFrameDriver frame(app->GetMainFrame());
    EXPECT_TRUE(EditThroughManager(frame, kManageNetworkObjects, gateway, "Workstation Properties",
                                   [&](NxDialogDriver &d) {
                                     for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
                                       if (d.Sheet()->GetPage(i)->GetCaption() == "Interfaces")
                                         d.SelectTab(i);
                                     auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_IFTAB_LIST));
                                     ASSERT_NE(list, nullptr);
                                     int row = -1;
                                     for (int i = 0; i < list->GetItemCount(); ++i)
                                       if (list->GetItemText(i, 0) == name)
                                         row = i;
                                     ASSERT_GE(row, 0) << name;
                                     d.ClickListItem(IDC_IFTAB_LIST, row);
                                     d.Click(IDC_IFTAB_EDIT);
                                     d.Click(IDOK);
                                   },
                                   [&](NxDialogScript &s) { s.Expect("Interface Properties", step); }));
  }
  static int TabOf(NxDialogDriver &d, const char *caption)
  {
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      if (d.Sheet()->GetPage(i)->GetCaption() == caption)
        return i;
    ADD_FAILURE() << caption;
    return 0;
  }
  void SaveAndRestart()
  {
    ASSERT_TRUE(NxFrameDriver(app->GetMainFrame()).Command(ID_FILE_SAVE));
    app.reset();
    ASSERT_TRUE(StartLocal());
  }
};

// branch-gw's eth0 has no stored uid. The first bandwidth and compression
// rules install on it; renamed to wan0, both follow, valid, and keep the new
// name through a save and a restart.
TEST_F(InterfaceEdits, RulesInstalledOnARenamedInterfaceWithoutAUidFollowIt)
{
  Edit("objects.nxs",
       "\t\t\t\t:officialname (eth0)\n\t\t\t\t:ipaddr (192.0.2.20)\n\t\t\t\t:netmask (255.255.255.0)\n"
       "\t\t\t\t:uid (\"{4F1D2C3B-0A00-4E11-9C01-000000000021}\")\n\t\t\t\t:qd_inbound_rate (192000)\n"
       "\t\t\t\t:qd_outbound_rate (192000)\n",
       "\t\t\t\t:officialname (eth0)\n\t\t\t\t:ipaddr (192.0.2.20)\n\t\t\t\t:netmask (255.255.255.0)\n"
       "\t\t\t\t:qd_inbound_rate (192000)\n\t\t\t\t:qd_outbound_active (true)\n"
       "\t\t\t\t:qd_outbound_rate (64000)\n\t\t\t\t:slc_outbound_active (true)\n");
  Edit("qdrules.nxs", ":target (corp-gw)", ":target (branch-gw)");
  Edit("cmprules.nxs", ":target (corp-gw)", ":target (branch-gw)");
  ASSERT_TRUE(StartLocal());
  ASSERT_NE(Entry("branch-gw", "eth0"), nullptr);
  ASSERT_FALSE(HasAttr(Entry("branch-gw", "eth0"), NxAtom("uid")));
  ASSERT_EQ(Shown(BandwidthInstallOn()), "branch-gw eth0 outbound");
  ASSERT_EQ(Shown(CompressionInstallOn()), "branch-gw eth0 outbound");

  EditInterface("branch-gw", "eth0", [](NxDialogDriver &d) {
    d.Type(IDC_IFGEN_NAME, "wan0");
    d.Click(IDOK);
  });
  ASSERT_NE(Entry("branch-gw", "wan0"), nullptr);
  EXPECT_EQ(Shown(BandwidthInstallOn()), "branch-gw wan0 outbound");
  EXPECT_EQ(Shown(CompressionInstallOn()), "branch-gw wan0 outbound");

  ASSERT_NO_FATAL_FAILURE(SaveAndRestart());
  EXPECT_EQ(Shown(BandwidthInstallOn()), "branch-gw wan0 outbound");
  EXPECT_EQ(Shown(CompressionInstallOn()), "branch-gw wan0 outbound");
}

// A positive rate that is less than a byte a second in the unit shown is
// refused with the page's message, as 0 is; a rate of one byte is stored.
TEST_F(InterfaceEdits, ARateBelowOneBytePerSecondIsRefused)
{
  // corp-gw with the bandwidth module: its interfaces' rates are set.
  Edit("objects.nxs", "\t\t\t:compression (installed)\n", "\t\t\t:compression (installed)\n\t\t\t:quaydam (installed)\n");
  ASSERT_TRUE(StartLocal());
  std::string unit;
  bool stayed = false;
  boxes.Answer(IDOK);
  EditInterface("corp-gw", "eth0", [&](NxDialogDriver &d) {
    d.SelectTab(TabOf(d, "Traffic Control"));
    unit = d.Text(IDC_IFQD_INBOUND_UNIT).GetString();
    d.Type(IDC_IFQD_INBOUND_RATE, "0.4");
    d.Click(IDOK);
    stayed = d.IsOpen();
    if (!stayed)
      return;
    d.Type(IDC_IFQD_INBOUND_RATE, "1");
    d.Click(IDOK);
  });
  ASSERT_EQ(unit, "Bps");
  EXPECT_TRUE(stayed);
  std::vector<std::string> texts;
  for (auto &b : boxes.Shown())
    texts.push_back(b.text);
  boxes.Clear();
  EXPECT_EQ(texts, std::vector<std::string>{"Invalid Bandwidth value."});
  EXPECT_STREQ(GetAttrString(Entry("corp-gw", "eth0"), NxAtom("qd_inbound_rate")), "1");
  ASSERT_NO_FATAL_FAILURE(SaveAndRestart());
  EXPECT_STREQ(GetAttrString(Entry("corp-gw", "eth0"), NxAtom("qd_inbound_rate")), "1");
}

}  // namespace
