// A rule base made from another as saving it and loading the result would
// make it, without the set in between (the revert copy and Save As take
// this road): every part of the result equals what the set road gives.
#include <sstream>
#include <typeinfo>

#include "rules/model/ruletab.h"
#include "tests/rulewright/support/rulefixture.h"

namespace {

// A rule base with both tabs and everything a set may carry: negation,
// adtr methods, masks, queries, a global rule, a name the store lacks, Any
// and All, a compound service and an empty entry.
const char *kBase =
    "(policy"
    " :rule (:src (: (web) : (lan) :op (\"not in\")) :dst (: (servers)) :services (: (http) : (smtp))"
    "   :action (: (drop)) :track (: (Long)) :install (: (Gateways)) :time (: (hours))"
    "   :comments (\"first rule\") :rule_block_number (3) :id (7) :disabled (true) :rule_wiznum (4))"
    " :rule (:src (: (ghost-host)) :dst (: (Any :color (Blue))) :services (: (Any))"
    "   :action (: (accept)) :track (: (Short)) :install (: (All)) :time (: (Any)) :id (2))"
    " :rule (:src (: (gw)) :dst (: (mail)) :services (: (http)) :action (: (accept)) :track (: (Short))"
    "   :install (: (gw)) :time (: (Any)) :level (1) :global_before (true))"
    " :rule (:src (: (web)) :dst (:op (\"not in\")) :services (: (http-over-lms :service (http) :resource (lms)))"
    "   :action (: (accept)) :track (: (Short)) :install () :time (: (Any)) :level (1) :global_after (true))"
    " :masks (:m1 (: (7) : (2)) :m2 (: (2)))"
    " :queries (:q1 (:text (\"src = 'web'\")))"
    " :rule_adtr (:src_adtr (: (lan)) :dst_adtr (: (Any)) :services_adtr (: (http))"
    "   :src_adtr_translated (: (hide-pool) :adtr_method (adtr_method_hide))"
    "   :dst_adtr_translated (: (Any) :adtr_method (adtr_method_static))"
    "   :services_adtr_translated (: (nat-port) :adtr_method (adtr_method_static))"
    "   :install (: (Gateways)) :comments (nat) :rule_block_number (0) :id (1))"
    " :rule_adtr (:src_adtr (: (ghost-net)) :dst_adtr () :services_adtr (: (http))"
    "   :src_adtr_translated () :dst_adtr_translated () :services_adtr_translated ()"
    "   :install (: (gw)))"
    " :masks_adtr (:hidden (: (1)))"
    " :queries_adtr (:qa (:text (x)))"
    ")";

// Everything of a rule base the editor shows, scans or writes, with the
// store's objects by identity and the cell-owned ones by class and set.
std::string Describe(CRuleBase &base) {
  std::ostringstream out;
  for (int t = 0; t < base.GetTabCount(); ++t) {
    CRuleBaseTab *tab = base.GetTab(t);
    out << "tab " << t << " rules " << tab->GetRuleCount() << " global " << tab->HasGlobalRules() << "/"
        << tab->GetGlobalBeforeCount() << "/" << tab->GetGlobalAfterCount() << " implied "
        << tab->GetImpliedMode() << "\n";
    NxSet *mask = nxset_addref(tab->GetMaskSet());
    out << " mask " << SetText(mask) << "\n";
    nxset_release(mask);
    NxSet *masks = nxset_addref(tab->GetNamedMasks().GetMasksCopy());
    out << " named " << (masks ? SetText(masks) : "-") << "\n";
    nxset_release(masks);
    out << " queries " << (tab->GetQueries() ? SetText(tab->GetQueries()) : "-") << "\n";
    if (auto *security = dynamic_cast<CNxRuleTab *>(tab))
      out << " numbers " << security->GetFirstDisplayNumber() << " " << security->GetFirstImpliedCount() << "\n";
    for (int row = 0; row < tab->GetRuleCount(); ++row) {
      CNxRuleGeneral *rule = tab->GetRule(row);
      out << " rule " << typeid(*rule).name() << " flags " << rule->GetFlags() << " id " << rule->GetRuleId()
          << " disabled " << rule->IsDisabled() << " holder " << rule->IsPlaceHolder() << " global "
          << rule->IsGlobalRule() << rule->IsMarkedGlobalBefore() << rule->IsMarkedGlobalAfter() << " comment '"
          << rule->GetComment().GetString() << "' block " << rule->GetBlockNumber() << " wizard "
          << rule->GetWizardNumber() << " number " << rule->GetDisplayNumber() << " layout "
          << (rule->GetRowLayout() ? rule->GetRowLayout()->entry[RuleRowLayout::kNeedsLayout] : -1) << "\n";
      for (int c = 0; c < rule->GetCellCount(); ++c) {
        CRuleCell *cell = rule->GetCell(c);
        out << "  cell " << c << " negate " << cell->IsNegate() << " method " << cell->GetMethod() << " valid "
            << cell->IsShowValidAddress() << " text '" << cell->GetDisplayText().GetString() << "' empty "
            << (cell->GetEmptyValue() ? SetText(cell->GetEmptyValue()) : "-") << ":";
        for (int i = 0; i < cell->GetCount(); ++i) {
          CNxObject *object = cell->GetAt(i);
          if (object->GetCategory() || object == reinterpret_cast<CNxObject *>(GetObjectStore()->GetAnyObject()))
            out << " [" << static_cast<const void *>(object) << "]";
          else
            out << " <" << object->GetRuntimeClass()->m_lpszClassName << " missing " << cell->IsMissingAt(i)
                << " " << (object->GetSet() ? SetText(object->GetSet()) : "-") << ">";
        }
        out << "\n";
      }
    }
  }
  return out.str();
}

class LoadAsSavedTest : public RuleStoreTest {
protected:
  // The set road and the direct road from the same source: both results
  // and what each writes.
  void ExpectSameAsTheSetRoad(CNxRuleBase &source, const char *what) {
    SCOPED_TRACE(what);
    CNxRuleBase viaSet(source.GetName());
    NxSet *set = nxset_addref(source.SaveToSet());
    int setOk = viaSet.LoadFromSet(set, 1);
    nxset_release(set);
    CNxRuleBase direct(source.GetName());
    int directOk = direct.LoadAsSaved(&source, 1);
    EXPECT_EQ(setOk, directOk);
    EXPECT_EQ(Describe(viaSet), Describe(direct));
    EXPECT_EQ(Save(viaSet), Save(direct));
  }
};

TEST_F(LoadAsSavedTest, AReadRuleBaseCopiesAsTheSetRoadCopiesIt) {
  int ok = 0;
  auto base = Load(kBase, 1, &ok);
  ASSERT_EQ(1, ok);
  ASSERT_EQ(4, base->GetSecurityTab()->GetRuleCount());
  ExpectSameAsTheSetRoad(*base, "as read");
}

TEST_F(LoadAsSavedTest, EditsHiddenRulesImpliedRulesAndGlobalModeCopyAsTheSetRoad) {
  int ok = 0;
  auto base = Load(kBase, 1, &ok);
  ASSERT_EQ(1, ok);
  CNxRuleTab *tab = base->GetSecurityTab();
  // Edits the editor makes: an emptied Install On cell (written as the All
  // target), a cell of its own objects, a new rule with the defaults, a
  // hidden rule, a changed comment and a wizard number (not written).
  tab->GetRule(0)->GetCell(NXRULE_INSTALL)->RemoveAll();
  tab->GetRule(1)->GetCell(NXRULE_DST)->Add(Net("mail"));
  tab->GetRule(1)->GetCell(NXRULE_DST)->SetShowValidAddress(1);
  tab->GetRule(1)->SetComment("edited");
  tab->GetRule(1)->SetWizardNumber(9);
  // One object's set in cells of other categories: a service where only
  // network objects are looked for reads as a name the store lacks, however
  // often the same set was found among the services before.
  for (int row = 0; row < 3; ++row) {
    tab->GetRule(row)->GetCell(NXRULE_SERVICES)->Add(Service("smtp"));
    tab->GetRule(row)->GetCell(NXRULE_DST)->Add(Service("smtp"));
    tab->GetRule(row)->GetCell(NXRULE_INSTALL)->Add(Net("gw"));
  }
  base->InsertNewRule(1, 0);
  tab->SetRuleHidden(2, 1);
  tab->StoreNamedMask("edited-mask");
  ExpectSameAsTheSetRoad(*base, "edited");
  {
    CNxRuleBase direct("policy");
    ASSERT_EQ(1, direct.LoadAsSaved(base.get(), 1));
    for (int row : {0, 2, 3}) {
      SCOPED_TRACE(row);
      CRuleCell *dst = direct.GetSecurityTab()->GetRule(row)->GetCell(NXRULE_DST);
      CRuleCell *services = direct.GetSecurityTab()->GetRule(row)->GetCell(NXRULE_SERVICES);
      CRuleCell *install = direct.GetSecurityTab()->GetRule(row)->GetCell(NXRULE_INSTALL);
      ASSERT_GT(dst->GetCount(), 0);
      EXPECT_TRUE(dst->IsMissingAt(dst->GetCount() - 1)) << "no network object of that name";
      EXPECT_EQ(Service("smtp"), services->GetAt(services->GetCount() - 1));
      EXPECT_EQ(Net("gw"), install->GetAt(install->GetCount() - 1)) << "Install On falls back to the network objects";
    }
  }

  // The implied rules shown: never written, so never copied. (The fixture's
  // properties name an order the tab does not know, and it says so.)
  boxes.AllowUnscriptedOk(true);
  ASSERT_EQ(1, tab->ShowImpliedRules(1));
  ASSERT_GT(tab->GetFirstImpliedCount() + tab->GetLastImpliedCount() + tab->GetBeforeLastImpliedCount(), 0);
  ExpectSameAsTheSetRoad(*base, "implied rules shown");
  ASSERT_EQ(1, tab->ShowImpliedRules(0));

  // A place holder in the global policy: the marks the save sets around it.
  host.m_globalMode = 1;
  tab->GetRule(2)->SetPlaceHolder(1);
  ExpectSameAsTheSetRoad(*base, "global policy with a place holder");
  host.m_globalMode = 0;
  ExpectSameAsTheSetRoad(*base, "a place holder outside the global policy");
}

// Cells of many objects, grown and cut back by edits in every position,
// keep their order on both roads and in what they write.
TEST_F(LoadAsSavedTest, CellsOfManyObjectsCopyInOrderAfterEdits) {
  int ok = 0;
  auto base = Load(
      "(policy"
      " :rule (:src (: (web) : (lan) : (gw) : (mail) : (servers) : (ghost-a)) :dst (: (Any))"
      "   :services (: (http) : (smtp) : (ghost-b)) :action (: (accept)) :track (: (Short))"
      "   :install (: (gw) : (Gateways)) :time (: (Any))))",
      1, &ok);
  ASSERT_EQ(1, ok);
  CNxRuleGeneral *rule = base->GetSecurityTab()->GetRule(0);
  CRuleCell *src = rule->GetCell(NXRULE_SRC);
  ASSERT_EQ(6, src->GetCount());
  const char *names[] = {"web", "lan", "gw", "mail", "servers"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Net(names[i]), src->GetAt(i)) << i;
  EXPECT_TRUE(src->IsMissingAt(5));
  EXPECT_STREQ("ghost-a", src->GetAt(5)->GetSet()->Name().Text());
  const std::string read = Describe(*base);
  ExpectSameAsTheSetRoad(*base, "as read");

  // Cut back to one, in the middle, at the end and at the front.
  src->RemoveAt(2);  // gw
  src->RemoveAt(src->GetCount() - 1);  // ghost-a
  src->RemoveAt(0);  // web
  ASSERT_EQ(3, src->GetCount());
  EXPECT_EQ(Net("lan"), src->GetAt(0));
  EXPECT_EQ(Net("mail"), src->GetAt(1));
  EXPECT_EQ(Net("servers"), src->GetAt(2));
  ExpectSameAsTheSetRoad(*base, "cut back");
  src->RemoveAt(1);
  src->RemoveAt(1);
  src->RemoveAt(5);  // out of range: nothing
  ASSERT_EQ(1, src->GetCount());
  EXPECT_EQ(Net("lan"), src->GetAt(0));
  ExpectSameAsTheSetRoad(*base, "one left");

  // Grown again past the first ones, with a name the store lacks among them.
  for (const char *name : {"web", "gw", "mail", "servers"}) src->Add(Net(name));
  CRuleCell *dst = rule->GetCell(NXRULE_DST);
  dst->RemoveAll();
  for (int i = 0; i < 9; ++i) dst->Add(Net(i % 2 ? "web" : "lan"));
  ASSERT_EQ(5, src->GetCount());
  EXPECT_EQ(Net("servers"), src->GetAt(4));
  ExpectSameAsTheSetRoad(*base, "grown again");

  CNxRuleBase copy("policy");
  ASSERT_EQ(1, copy.LoadAsSaved(base.get(), 1));
  for (int c : {NXRULE_SRC, NXRULE_DST, NXRULE_SERVICES, NXRULE_INSTALL}) {
    CRuleCell *from = rule->GetCell(c);
    CRuleCell *to = copy.GetSecurityTab()->GetRule(0)->GetCell(c);
    ASSERT_EQ(from->GetCount(), to->GetCount()) << c;
    for (int i = 0; i < from->GetCount(); ++i)
      if (from->GetAt(i)->GetCategory())
        EXPECT_EQ(from->GetAt(i), to->GetAt(i)) << c << " " << i;
      else
        EXPECT_EQ(SetText(from->GetAt(i)->GetSet()), SetText(to->GetAt(i)->GetSet())) << c << " " << i;
  }
  EXPECT_NE(read, Describe(copy));
}

TEST_F(LoadAsSavedTest, AFailedRuleEndsTheSecurityTabOnBothRoads) {
  int ok = 0;
  auto base = Load(kBase, 1, &ok);
  ASSERT_EQ(1, ok);
  // The Encrypt action with a store that offers none: the rule fails to
  // load, with the message, on either road.
  auto *encrypt = new CNxObject;  // the cell's own
  NxSet *set = nxset_addref(ParseSet("(Encrypt :type (encrypt))"));
  encrypt->AttachSet(set);
  nxset_release(set);
  CRuleCell *action = base->GetSecurityTab()->GetRule(1)->GetCell(NXRULE_ACTION);
  action->RemoveAll();
  action->Add(encrypt);
  NxRuleModelEnsureStrings();
  boxes.AllowUnscriptedOk(true);
  ExpectSameAsTheSetRoad(*base, "a rule that cannot load");
  EXPECT_EQ(2u, boxes.Shown().size()) << "told once on each road";
}

}  // namespace
