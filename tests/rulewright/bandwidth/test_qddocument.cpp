// The bandwidth rule bases in the editor: the rules document loads them from
// the test management server into their levels of sub-rules, stores what was
// edited so that it reads back the same, finds and removes objects in every
// level, follows a gateway's interfaces, and makes new ones with their
// Default rule.
#include <gtest/gtest.h>

#include "bandwidth/model/qddefaults.h"
#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdrulebase.h"
#include "bandwidth/model/qdruletab.h"
#include "common/nxiftarget.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "rules/model/rateunits.h"
#include "rules/objrefs.h"
#include "rules/rulesdoc.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/server/src/serverproc.h"

namespace {

// The text of a set with its rule ids taken out (every load numbers afresh).
void StripIdsQd(NxSet *set) {
  static const NxAtom objid("objid");
  // Walks from the last entry down, so RemoveAt doesn't shift an index still to be visited. A null
  // set starts at -1 and skips the loop, which ends the recursion at values that hold no set.
  for (int i = set ? set->Count() - 1 : -1; i >= 0; --i) {
    if (set->KeyAt(i) == objid)
      set->RemoveAt(i);
    else
      StripIdsQd(set->ValueAt(i));
  }
}
// Changes the set it is given: the ids are gone from it afterwards, so pass a set nobody else
// still needs them from. A null text becomes an empty string.
std::string Text(NxSet *set) {
  StripIdsQd(set);
  const char *text = nxset_to_string(nullptr, 0, set);
  return text ? text : "";
}
std::string RuleBaseTextQd(CRuleBase *base) {
  // Holds a reference while the text is made and drops it after; the string returned is a copy
  // that outlives the set.
  NxSet *set = nxset_addref(base->SaveToSet());
  std::string text = Text(set);
  nxset_release(set);
  return text;
}

// A null level gives an empty list, so a rule without sub-rules can be asked about without a check
// first.
std::vector<std::string> Names(CQDRuleTab *level) {
  std::vector<std::string> names;
  for (int i = 0; level && i < level->GetRuleCount(); ++i) names.push_back(level->GetQDRule(i)->GetName().GetString());
  return names;
}

class QDDocumentTest : public EditorServerFixture<AppFixture> {
protected:
  std::string serverDir;
  void SetUp() override {
    EditorServerFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // about here before server is used.
    if (HasFatalFailure()) return;
    std::string answer = server->Command("database " + policy);
    // rfind with position 0 matches at the very start of the answer, so "ok /tmp/db" passes and
    // substr(3) leaves "/tmp/db". A refusal stops the test here.
    ASSERT_EQ(0u, answer.rfind("ok ", 0));
    serverDir = answer.substr(3);
    // The port has to be in the registry before a test body calls StartConnected.
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
  }
  CNxRulesDoc *Doc() { return app->GetRulesDoc(); }
  // Index 1 is the bandwidth kind, the same number KindOf gives below. The cast yields null when
  // the selected base is of another class.
  CQDRuleBase *Bandwidth() { return DYNAMIC_DOWNCAST(CQDRuleBase, Doc()->GetSelected(1)); }
  CNxObject *Net(const char *name) { return GetObjectStore()->GetCategory(NXCAT_NETOBJ)->Lookup(name); }
};

// One base is followed all the way round: loaded, edited at two levels, saved, read back from the
// server's file, and loaded again by a second login.
TEST_F(QDDocumentTest, LoadEditSaveReadsBackTheSame) {
  ASSERT_TRUE(StartConnected());
  CQDRuleBase *base = Bandwidth();
  ASSERT_NE(nullptr, base);
  EXPECT_EQ(1, CNxRulesDoc::KindOf(base));
  EXPECT_EQ("Standard", std::string(base->GetName()));
  CQDRuleTab *root = base->GetRootLevel();
  EXPECT_EQ((std::vector<std::string>{"Office", "Default"}), Names(root));
  EXPECT_EQ((std::vector<std::string>{"Mail", "Default"}), Names(root->GetQDRule(0)->GetSubRules()));
  auto *target = DYNAMIC_DOWNCAST(CInterfaceTargetObj, root->GetQDRule(0)->GetCell(QDRULE_INSTALL)->GetAt(0));
  ASSERT_NE(nullptr, target);
  EXPECT_EQ(Net("corp-gw"), target->GetGateway());
  EXPECT_EQ("Out 625000 Bps", std::string(target->GetLabel()));
  // The revert copy is a bandwidth rule base of its own.
  ASSERT_NE(nullptr, DYNAMIC_DOWNCAST(CQDRuleBase, Doc()->GetRevertCopy(1)));
  EXPECT_NE(base, Doc()->GetRevertCopy(1));

  // Insert into the sub-level and paste Office at the root.
  base->SetCurrentLevel(root->GetQDRule(0)->GetSubRules());
  // The sub-level holds Mail at 0 and Default at 1. The new rule goes in before Default, so it
  // gets index 1 and Default moves to 2.
  EXPECT_EQ(1, base->AddNewRuleAtBottom(0));
  // A null level means the root. Without this step row 0 would still be Mail in the sub-level, and
  // the copy below would take that instead of Office.
  base->SetCurrentLevel(nullptr);
  base->CopyRule(0);
  EXPECT_EQ(1, base->PasteRule(1));
  EXPECT_EQ((std::vector<std::string>{"Office", "Office(1)", "Default"}), Names(root));
  // Names are kept apart over the whole rule base, not just within a level: Mail and Untitled
  // still stand under Office, so their copies are numbered as well. Default keeps its name in each
  // level.
  EXPECT_EQ((std::vector<std::string>{"Mail(1)", "Untitled(1)", "Default"}),
            Names(root->GetQDRule(1)->GetSubRules()));
  Doc()->SetModifiedFlag(1, 1);
  ASSERT_TRUE(Doc()->OnSaveDocument(nullptr));
  EXPECT_FALSE(Doc()->GetModifiedFlag(1));

  std::vector<NxSet *> stores = Requests("store-command");
  int bandwidthStores = 0;
  for (NxSet *s : stores) {
    NxSet *body = s->Find(NxAtom("body"));
    // Other stores of the same save are passed over. The request names qdrulebases.nxs, while the
    // file opened further down is qdrules.nxs in the server's directory.
    if (std::string(GetAttrString(body, "filename")) != "qdrulebases.nxs") continue;
    ++bandwidthStores;
    EXPECT_EQ("qd-rule-base", std::string(GetAttrString(body, "attrib")));
    EXPECT_EQ(".F", std::string(GetAttrString(body, "suffix")));
  }
  EXPECT_EQ(1, bandwidthStores);
  // Released after the last look at their bodies, which are parts of these sets.
  for (NxSet *s : stores) nxset_release(s);

  // The stored file reads back to the same text.
  FILE *f = fopen((serverDir + "/qdrules.nxs").c_str(), "r");
  ASSERT_NE(nullptr, f);
  // The reference must last until reread has been loaded and compared, since entry points into
  // this set.
  NxSet *stored = nxset_addref(nxset_read_nodefs(f));
  fclose(f);
  ASSERT_NE(nullptr, stored);
  NxSet *entry = stored->Find(NxAtom("qd-rule-base"));
  ASSERT_NE(nullptr, entry);
  // The stored name carries a "##" prefix that GetName leaves off.
  EXPECT_EQ("##Standard", std::string(entry->Name().Text()));
  EXPECT_EQ("1", std::string(GetAttrString(entry, "default")));
  CQDRuleBase reread("Standard");
  ASSERT_EQ(1, reread.LoadFromSet(entry, 1));
  EXPECT_EQ(RuleBaseTextQd(base), RuleBaseTextQd(&reread));
  EXPECT_EQ((std::vector<std::string>{"Office", "Office(1)", "Default"}), Names(reread.GetRootLevel()));
  nxset_release(stored);

  // A new login reads what was stored.
  app.reset();
  // The rule base is fetched anew through Bandwidth(), because base and root came from the editor
  // just closed.
  ASSERT_TRUE(StartConnected());
  EXPECT_EQ((std::vector<std::string>{"Office", "Office(1)", "Default"}), Names(Bandwidth()->GetRootLevel()));
}

TEST_F(QDDocumentTest, RemovingAHostTakesItOutOfTheSubRule) {
  ASSERT_TRUE(StartConnected());
  CNxObject *mail = Net("mail-srv");
  ASSERT_NE(nullptr, mail);
  NxSet *result = nxset_addref(new NxSet(NxAtom("refs")));
  // The flags found here are handed on to RemoveObjectReferences below, so the search has to come
  // first.
  unsigned flags = FindObjectReferences(RwGetRuleBaseSource(), mail, GetObjectStore()->GetCategory(NXCAT_NETOBJ),
                                        0, result, 0);
  EXPECT_TRUE(flags & NXREF_RULE);
  std::vector<std::string> serials;
  for (int i = 0; i < result->Count(); ++i) {
    NxSet *ruleBase = result->ValueAt(i);
    if (!(result->KeyAt(i) == NxAtom("rulebase"))) continue;
    NxSet *tab = ruleBase->Find(NxAtom("tab"));
    // The result lists other rule bases too; what counts here is the tab titled "Bandwidth
    // Policy", with one entry per place the host is used.
    if (!tab || std::string(tab->Name().Text()) != "Bandwidth Policy") continue;
    for (int j = 0; j < tab->Count(); ++j)
      serials.push_back(std::string(GetAttrString(tab->ValueAt(j), "serial_number")) + " " +
                        GetAttrString(tab->ValueAt(j), "object_is_last_in_cell"));
  }
  nxset_release(result);
  // The serial number is the path of rule names down to the sub-rule, \Office\Mail. The "yes" says
  // the host is the last object in its cell, which is why the cell counts 0 after the removal.
  EXPECT_EQ((std::vector<std::string>{"\\Office\\Mail yes"}), serials);

  RemoveObjectReferences(RwGetRuleBaseSource(), mail, GetObjectStore()->GetCategory(NXCAT_NETOBJ), flags);
  CQDRule *rule = Bandwidth()->GetRootLevel()->GetQDRule(0)->GetSubRules()->GetQDRule(0);
  EXPECT_EQ(0, rule->GetCell(QDRULE_DST)->GetCount());
  EXPECT_TRUE(Doc()->GetModifiedFlag(1));
  EXPECT_EQ(0u, FindObjectReferences(RwGetRuleBaseSource(), mail, nullptr, 1, nullptr, 0) & NXREF_RULE);
}

TEST_F(QDDocumentTest, AGatewayEditKeepsTargetsByUid) {
  ASSERT_TRUE(StartConnected());
  // Cleared first, so that the flag seen below can come from UpdateInterfaceTargets alone.
  Doc()->SetModifiedFlag(1, 0);
  CNxObject *gateway = Net("corp-gw");
  // The edit is made on a copy, and the gateway keeps its old set until AssignSet. The interface's
  // uid is left as it was, which is what lets the targets follow the new name.
  NxSet *edited = nxset_addref(nxset_copy(gateway->GetSet(), -1));
  SetAttrString(edited->Find(NxAtom("if-0")), "officialname", "wan0");
  gateway->AssignSet(edited);
  Doc()->UpdateInterfaceTargets(gateway);
  EXPECT_TRUE(Doc()->GetModifiedFlag(1));
  CQDRuleTab *root = Bandwidth()->GetRootLevel();
  // Office and its sub-rule Mail both have a target on this interface, so the update must reach
  // below the root level.
  for (CQDRule *rule : {root->GetQDRule(0), root->GetQDRule(0)->GetSubRules()->GetQDRule(0)}) {
    auto *target = DYNAMIC_DOWNCAST(CInterfaceTargetObj, rule->GetCell(QDRULE_INSTALL)->GetAt(0));
    ASSERT_NE(nullptr, target);
    EXPECT_EQ("wan0", std::string(target->GetInterfaceName()));
  }
  // Outbound switched off: the only target of each cell stays, marked.
  edited = nxset_addref(nxset_copy(gateway->GetSet(), -1));
  SetAttrString(edited->Find(NxAtom("if-0")), "qd_outbound_active", "false");
  gateway->AssignSet(edited);
  Doc()->UpdateInterfaceTargets(gateway);
  auto *last = DYNAMIC_DOWNCAST(CInterfaceTargetObj, root->GetQDRule(0)->GetCell(QDRULE_INSTALL)->GetAt(0));
  ASSERT_NE(nullptr, last);
  // Dropping the target would have left the Install On cell empty; it is kept and flagged invalid
  // instead.
  EXPECT_TRUE(last->IsInvalid());
}

// A new empty bandwidth policy starts with its Default rule, so the first
// rule the user adds lands before it.
TEST_F(QDDocumentTest, ANewBandwidthPolicyHasItsDefaultRule) {
  ASSERT_TRUE(StartConnected());
  NxDialogScript script;
  script.Expect(IDD_NEW_POLICY, [](NxDialogDriver &d) {
    d.Type(IDC_NEW_POLICY_NAME, "Fresh");
    // A click toggles a box, so its state is read first. Security ends off and bandwidth on,
    // whatever the dialog starts with.
    if (d.Check(IDC_POLICY_KIND_SECURITY)) d.Click(IDC_POLICY_KIND_SECURITY);
    if (!d.Check(IDC_POLICY_KIND_BANDWIDTH)) d.Click(IDC_POLICY_KIND_BANDWIDTH);
    d.Click(IDC_HELPER_EMPTY);
    d.Click(IDOK);
  });
  Doc()->NewPolicyFlow(0);
  EXPECT_EQ(0u, script.Remaining());
  // The new policy has become the selected one, so Bandwidth() now returns it and not Standard.
  CQDRuleBase *fresh = Bandwidth();
  ASSERT_NE(nullptr, fresh);
  EXPECT_EQ("Fresh", std::string(fresh->GetName()));
  EXPECT_EQ((std::vector<std::string>{"Default"}), Names(fresh->GetRootLevel()));
  // With Default alone at index 0, the new rule takes 0 and pushes Default to 1.
  EXPECT_EQ(0, fresh->AddNewRuleAtBottom(0));
  EXPECT_EQ((std::vector<std::string>{"Untitled", "Default"}), Names(fresh->GetRootLevel()));
  // Kind 0 was switched off in the dialog, so its selection stays where it was.
  EXPECT_EQ("Standard", std::string(Doc()->GetSelectedRuleBaseName(0)));
}

}  // namespace
