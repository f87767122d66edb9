// The compression rule bases in the editor: the rules document loads them
// from the test management server (the current form, the older one with the
// named masks beside the rules, and a policy without rules), stores what was
// edited, and a new login reads the same back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "bandwidth/cmdialogs.h"
#include "bandwidth/res/rwaddifres.h"
#include "bandwidth/cmrulesview.h"
#include "bandwidth/model/cmrule.h"
#include "bandwidth/model/cmrulebase.h"
#include "bandwidth/model/cmruletab.h"
#include "common/nxiftarget.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/qt/listctrl.h"
#include "rules/addobjdlg.h"
#include "rules/model/rulecell.h"
#include "rules/rulecolumns.h"
#include "rules/rulesdoc.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/server/src/serverproc.h"

namespace {

void StripIds(NxSet *set) {
  static const NxAtom objid("objid");
  for (int i = set ? set->Count() - 1 : -1; i >= 0; --i) {
    if (set->KeyAt(i) == objid)
      set->RemoveAt(i);
    else
      StripIds(set->ValueAt(i));
  }
}
std::string RuleBaseText(CRuleBase *base) {
  NxSet *set = nxset_addref(base->SaveToSet());
  StripIds(set);
  const char *text = nxset_to_string(nullptr, 0, set);
  std::string result = text ? text : "";
  nxset_release(set);
  return result;
}

const char kOlderForm[] =
    "\t:cmp-rule-base (##Branch\n"
    "\t\t:rnode (\n"
    "\t\t\t:rule (\n"
    "\t\t\t\t:profile (\n"
    "\t\t\t\t\t:src (\n\t\t\t\t\t\t: (corp-lan)\n\t\t\t\t\t)\n"
    "\t\t\t\t\t:dst (\n\t\t\t\t\t\t: (Any)\n\t\t\t\t\t)\n"
    "\t\t\t\t\t:services (\n\t\t\t\t\t\t: (ssh)\n\t\t\t\t\t)\n"
    "\t\t\t\t)\n"
    "\t\t\t\t:props (\n\t\t\t\t\t:compress (true)\n\t\t\t\t\t:DictionarySize (32)\n\t\t\t\t\t:objid (1)\n"
    "\t\t\t\t)\n"
    "\t\t\t)\n"
    "\t\t)\n"
    "\t\t:masks_adtr (\n\t\t\t:Shells (\n\t\t\t\t: (1)\n\t\t\t)\n\t\t)\n"
    "\t)\n"
    "\t:cmp-rule-base (##Spare\n"
    "\t)\n"
    ")\n";

class CMDocumentTest : public EditorServerFixture<AppFixture> {
protected:
  std::string serverDir;
  void SetUp() override {
    EditorServerFixture::SetUp();
    if (HasFatalFailure()) return;
    // Beside the bundled policy: one in the older form, its mask beside the
    // rules, and one without any rule.
    std::string path = policy + "/cmprules.nxs";
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t end = text.rfind(')');
    ASSERT_NE(end, std::string::npos);
    text.erase(end);
    text += kOlderForm;
    std::ofstream(path, std::ios::trunc) << text;
    std::string answer = server->Command("database " + policy);
    ASSERT_EQ(0u, answer.rfind("ok ", 0));
    serverDir = answer.substr(3);
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
  }
  CNxRulesDoc *Doc() { return app->GetRulesDoc(); }
  CCMRuleBase *Base(int index) { return DYNAMIC_DOWNCAST(CCMRuleBase, Doc()->GetRuleBase(index, 2)); }
  CCMRuleBase *Named(const char *name) {
    for (int i = 0; i < Doc()->GetRuleBaseCount(2); ++i)
      if (Doc()->GetRuleBase(i, 2)->GetName() == name) return Base(i);
    return nullptr;
  }
  std::vector<int> Compress(CCMRuleBase *base) {
    std::vector<int> flags;
    for (int i = 0; base && i < base->GetCMTab()->GetRuleCount(); ++i)
      flags.push_back(base->GetCMTab()->GetCMRule(i)->m_compress);
    return flags;
  }
};

TEST_F(CMDocumentTest, LoadEditSaveReadsBackTheSame) {
  ASSERT_TRUE(StartConnected());
  CCMRuleBase *standard = DYNAMIC_DOWNCAST(CCMRuleBase, Doc()->GetSelected(2));
  ASSERT_NE(nullptr, standard);
  EXPECT_EQ(2, CNxRulesDoc::KindOf(standard));
  EXPECT_EQ("Standard", std::string(standard->GetName()));
  EXPECT_EQ(Compress(standard), (std::vector<int>{1, 0, 1}));
  ASSERT_NE(nullptr, DYNAMIC_DOWNCAST(CCMRuleBase, Doc()->GetRevertCopy(2)));

  CCMRuleTab *tab = standard->GetCMTab();
  CCMRule *mail = tab->GetCMRule(1);
  EXPECT_EQ(std::string(mail->m_peerName), "corp-gw");
  EXPECT_EQ(mail->m_dictionarySize, 64u);
  auto *target = DYNAMIC_DOWNCAST(CInterfaceTargetObj, tab->GetCMRule(0)->GetCell(CMRULE_INSTALL)->GetAt(0));
  ASSERT_NE(nullptr, target);
  EXPECT_EQ(GetObjectStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw"), target->GetGateway());
  EXPECT_EQ("Out 625000 Bps", std::string(target->GetLabel()));
  EXPECT_EQ(1, tab->GetCMRule(1)->GetCell(CMRULE_INSTALL)->GetCount());
  // Every bundled rule is in force: nothing could enable a disabled one.
  EXPECT_EQ(0, tab->GetCMRule(2)->IsDisabled());
  // The named mask hides the catch-all rule.
  ASSERT_EQ(1, tab->FetchNamedMask("Narrow"));
  EXPECT_EQ(std::vector<int>({tab->IsRuleHidden(0), tab->IsRuleHidden(1), tab->IsRuleHidden(2)}),
            (std::vector<int>{0, 0, 1}));

  // The older form and the policy without rules are kept.
  CCMRuleBase *branch = Named("Branch"), *spare = Named("Spare");
  ASSERT_NE(nullptr, branch);
  ASSERT_NE(nullptr, spare);
  EXPECT_EQ(0, spare->GetCMTab()->GetRuleCount());
  ASSERT_EQ(1, branch->GetCMTab()->FetchNamedMask("Shells"));
  EXPECT_EQ(1, branch->GetCMTab()->IsRuleHidden(0));

  // Edit: Don't Compress on the first rule, a new rule at the bottom.
  tab->GetCMRule(0)->m_compress = 0;
  EXPECT_EQ(3, standard->AddNewRuleAtBottom(0));
  Doc()->SetModifiedFlag(2, 1);
  ASSERT_TRUE(Doc()->OnSaveDocument(nullptr));
  EXPECT_FALSE(Doc()->GetModifiedFlag(2));

  std::vector<NxSet *> stores = Requests("store-command");
  int compressionStores = 0;
  for (NxSet *s : stores) {
    NxSet *body = s->Find(NxAtom("body"));
    if (std::string(GetAttrString(body, "filename")) != "cmprulebases.nxs") continue;
    ++compressionStores;
    EXPECT_EQ("cmp-rule-base", std::string(GetAttrString(body, "attrib")));
    EXPECT_EQ(".A", std::string(GetAttrString(body, "suffix")));
  }
  EXPECT_EQ(1, compressionStores);
  for (NxSet *s : stores) nxset_release(s);

  // Every policy is written with the one defaults set and an "rnode"; the
  // older form's masks now sit inside it.
  FILE *f = fopen((serverDir + "/cmprules.nxs").c_str(), "r");
  ASSERT_NE(nullptr, f);
  NxSet *stored = nxset_addref(nxset_read_nodefs(f));
  fclose(f);
  ASSERT_NE(nullptr, stored);
  std::vector<std::string> names;
  for (int i = 0; i < stored->Count(); ++i) {
    NxSet *entry = stored->ValueAt(i);
    names.push_back(entry->Name().Text());
    EXPECT_STREQ("20", GetAttrString(entry->Find(NxAtom("preferences")), "default_dic_update")) << names.back();
    EXPECT_NE(nullptr, entry->Find(NxAtom("rnode"))) << names.back();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"##Standard", "##Branch", "##Spare"}));
  NxSet *branchSet = stored->ValueAt(1);
  EXPECT_NE(nullptr, branchSet->Find(NxAtom("rnode"))->Find(NxAtom("masks")));
  nxset_release(stored);
  std::string standardText = RuleBaseText(standard), branchText = RuleBaseText(branch);

  // A new login reads what was stored: the same rules, masks and policies.
  app.reset();
  ASSERT_TRUE(StartConnected());
  standard = DYNAMIC_DOWNCAST(CCMRuleBase, Doc()->GetSelected(2));
  ASSERT_NE(nullptr, standard);
  EXPECT_EQ(Compress(standard), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(standardText, RuleBaseText(standard));
  ASSERT_NE(nullptr, Named("Branch"));
  EXPECT_EQ(branchText, RuleBaseText(Named("Branch")));
  ASSERT_EQ(1, standard->GetCMTab()->FetchNamedMask("Narrow"));
  EXPECT_EQ(1, standard->GetCMTab()->IsRuleHidden(2));
  EXPECT_EQ(0, standard->GetCMTab()->IsRuleHidden(3));
  ASSERT_NE(nullptr, Named("Spare"));
}

// The bundled policy in the editor as it starts: the compression tab shows
// the selected policy's rules; the Action popup, Edit Properties with Modify
// and a save reach a restarted editor.
class CMEditorTest : public AppFixture {
protected:
  CCMRulesView *CompressionView() {
    CMainTabView *tabs = GetMainTabView();
    for (int i = 0; tabs && i < tabs->GetTabCount(); ++i)
      if (auto *view = dynamic_cast<CCMRulesView *>(tabs->GetViewAt(i))) return view;
    return nullptr;
  }
  CCMRule *RuleOf(CCMRulesView *view, int row) { return view ? view->GetCMRule(row) : nullptr; }
};

TEST_F(CMEditorTest, TheCompressionTabEditsTheBundledRulesAndASaveKeepsThem) {
  ASSERT_TRUE(StartLocal());
  CMainTabView *tabs = GetMainTabView();
  ASSERT_NE(tabs, nullptr);
  int index = -1;
  ASSERT_NE(tabs->FindViewByTitle("Compression Policy - Standard", &index), nullptr);
  CCMRulesView *view = CompressionView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetRuleCount(), 3);
  EXPECT_EQ(RuleOf(view, 0)->m_compress, 1);

  // Don't Compress from the Action cell of the first rule.
  view->SetCurrentCell(0, 4);
  NxPopupMenuScript menus;
  menus.Pick(ID_CM_DONT_COMPRESS);
  view->GetColumn(4)->OnRButtonDown(0, CPoint(10, 40), 0, CPoint(4, 4));
  EXPECT_EQ(RuleOf(view, 0)->m_compress, 0);
  EXPECT_TRUE(app->GetRulesDoc()->GetModifiedFlag(2));

  // Edit Properties of the second rule: Modify the dictionary size to 64.
  view->SetCurrentCell(1, 4);
  NxDialogScript script;
  script.Expect(IDD_CM_RULE_PROPS, [](NxDialogDriver &d) {
    d.Click(IDC_CM_MODIFY);
    d.Click(IDOK);
  });
  script.Expect(IDD_CM_MODIFY, [](NxDialogDriver &d) {
    d.Type(IDC_CM_DIC_SIZE_EDIT, "128");
    d.Click(IDOK);
  });
  menus.Pick(ID_CM_EDIT_PROPERTIES);
  view->GetColumn(4)->OnRButtonDown(0, CPoint(10, 40), 1, CPoint(4, 4));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(RuleOf(view, 1)->m_dictionarySize, 128u);

  // Destination takes hosts, networks, domains and gateways (and groups of
  // them): no logical server.
  view->SetCurrentCell(1, 2);
  script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) {
    auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      names.push_back(text.GetString());
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "web-farm"), 0) << "a logical server";
    EXPECT_EQ(std::count(names.begin(), names.end(), "dmz-servers"), 1) << "a group of hosts";
    EXPECT_EQ(std::count(names.begin(), names.end(), "corp-gw"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "corp-lan"), 1);
    d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "corp-lan"));
    d.Click(IDOK);
  });
  auto *destination = dynamic_cast<CObjectListColumn *>(view->GetColumn(2));
  ASSERT_NE(destination, nullptr);
  EXPECT_EQ(destination->OnAdd(), 1);
  EXPECT_EQ(script.Remaining(), 0u);
  CRuleCell *dst = RuleOf(view, 1)->GetCell(CMRULE_DST);
  ASSERT_EQ(dst->GetCount(), 2);
  EXPECT_STREQ(dst->GetAt(1)->GetName(), "corp-lan");

  // Install On of the catch-all rule from its cell menu: eth1 outbound.
  view->SetCurrentCell(2, 5);
  menus.Pick(32774, [](const std::vector<NxMenuItemInfo> &items) {
    ASSERT_FALSE(items.empty());
    EXPECT_STREQ(items[0].text, "&Add...");
  });
  script.Expect(IDD_ADD_INTERFACE, [](NxDialogDriver &d) {
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_ADD_INTERFACE_LIST));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> rows;
    for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i, 0).GetString());
    ASSERT_EQ(rows, (std::vector<std::string>{"corp-gw", "eth0", "In 1250000 Bps", "Out 625000 Bps", "eth1",
                                              "In 12500000 Bps", "Out 192000 Bps"}));
    d.ClickListItem(IDC_ADD_INTERFACE_LIST, 6);
    d.Click(IDOK);
  });
  view->GetColumn(5)->OnRButtonDown(0, CPoint(10, 90), 2, CPoint(4, 4));
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(RuleOf(view, 2)->GetCell(CMRULE_INSTALL)->GetCount(), 1);

  ASSERT_TRUE(app->GetRulesDoc()->OnSaveDocument(nullptr));
  app.reset();
  ASSERT_TRUE(StartLocal());
  view = CompressionView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetRuleCount(), 3);
  EXPECT_EQ(RuleOf(view, 0)->m_compress, 0);
  EXPECT_EQ(RuleOf(view, 1)->m_dictionarySize, 128u);
  EXPECT_EQ(std::string(RuleOf(view, 1)->m_peerName), "corp-gw");
  auto *target = DYNAMIC_DOWNCAST(CInterfaceTargetObj, RuleOf(view, 2)->GetCell(CMRULE_INSTALL)->GetAt(0));
  ASSERT_NE(target, nullptr);
  EXPECT_STREQ(target->GetGateway()->GetName(), "corp-gw");
  EXPECT_EQ(target->GetDirection(), NXIF_OUTBOUND);
}

// The compression targets are judged by the interfaces' compression
// directions, at the load as at OK on the gateway's sheet: corp-gw's eth1
// compresses outbound only, so the eitherbound target shows outbound from
// the load on and an outbound target stays; both show so after a save.
// Their labels show the interface's rate before the OK and after it alike.
TEST_F(CMEditorTest, TheGatewaysOkChecksCompressionTargetsByTheirOwnDirections) {
  // The bundled eth1 compresses both ways; here it compresses outbound only.
  Edit("objects.nxs", ":qd_inbound_rate (12500000)\n\t\t\t\t:qd_outbound_active (false)\n\t\t\t\t:slc_inbound_active (true)",
       ":qd_inbound_rate (12500000)\n\t\t\t\t:qd_outbound_active (false)\n\t\t\t\t:slc_inbound_active (false)");
  ASSERT_TRUE(StartLocal());
  CCMRulesView *view = CompressionView();
  ASSERT_NE(view, nullptr);
  auto Target = [&](int row) {
    CRuleCell *cell = RuleOf(CompressionView(), row)->GetCell(CMRULE_INSTALL);
    return cell->GetCount() == 1 ? DYNAMIC_DOWNCAST(CInterfaceTargetObj, cell->GetAt(0)) : nullptr;
  };
  ASSERT_NE(Target(1), nullptr);
  EXPECT_EQ(Target(1)->GetDirection(), NXIF_OUTBOUND);
  EXPECT_EQ(Target(1)->IsInvalid(), 0);

  // eth1 outbound on the catch-all rule, from its cell menu.
  view->SetCurrentCell(2, 5);
  NxPopupMenuScript menus;
  menus.Pick(32774);
  NxDialogScript script;
  script.Expect(IDD_ADD_INTERFACE, [](NxDialogDriver &d) {
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_ADD_INTERFACE_LIST));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemText(5, 0), "Out 192000 Bps");
    d.ClickListItem(IDC_ADD_INTERFACE_LIST, 5);
    d.Click(IDOK);
  });
  view->GetColumn(5)->OnRButtonDown(0, CPoint(10, 90), 2, CPoint(4, 4));
  ASSERT_NE(Target(2), nullptr);
  EXPECT_EQ(Target(2)->GetDirection(), NXIF_OUTBOUND);
  for (int row : {1, 2})
    EXPECT_EQ(std::string(Target(row)->GetLabel()), "Out 192000 Bps") << row;

  NxFrameDriver frame(app->GetMainFrame());
  ASSERT_TRUE(EditThroughManager(frame, kManageNetworkObjects, "corp-gw", "Workstation Properties",
                                 [](NxDialogDriver &d) { d.Click(IDOK); }));
  ASSERT_NE(Target(1), nullptr);
  EXPECT_EQ(Target(1)->GetDirection(), NXIF_OUTBOUND);
  EXPECT_EQ(Target(1)->IsInvalid(), 0);
  ASSERT_NE(Target(2), nullptr) << "a valid outbound target was dropped";
  EXPECT_EQ(Target(2)->GetDirection(), NXIF_OUTBOUND);
  EXPECT_EQ(Target(2)->IsInvalid(), 0);
  EXPECT_STREQ(Target(2)->GetInterfaceName(), "eth1");
  for (int row : {1, 2})
    EXPECT_EQ(std::string(Target(row)->GetLabel()), "Out 192000 Bps") << "after the gateway's OK, row " << row;

  ASSERT_TRUE(frame.Command(ID_FILE_SAVE));
  app.reset();
  ASSERT_TRUE(StartLocal());
  ASSERT_NE(CompressionView(), nullptr);
  for (int row : {1, 2}) {
    SCOPED_TRACE(row);
    ASSERT_NE(Target(row), nullptr);
    EXPECT_STREQ(Target(row)->GetGateway()->GetName(), "corp-gw");
    EXPECT_STREQ(Target(row)->GetInterfaceName(), "eth1");
    EXPECT_EQ(Target(row)->GetDirection(), NXIF_OUTBOUND);
  }
}

}  // namespace
