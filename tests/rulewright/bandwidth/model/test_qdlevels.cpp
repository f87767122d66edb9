// Levels of bandwidth rules: insertion before the Default rule, loading and
// saving the tree, copy and paste with their names, the edit restrictions
// and the where-used scan over every level.
#include "qdfixture.h"

namespace {

class QDLevelTest : public BandwidthStoreTest {
protected:
  static std::string Rule(const char *name, const std::string &extra = "") {
    return QDRuleText(std::string(":rule_name (\"") + name + "\")", extra);
  }
  static std::string Default() { return QDRuleText(":others (true)"); }
  // A rule with sub-rules.
  static std::string Parent(const char *name, const std::vector<std::string> &subs) {
    std::string rnode = " :rnode (";
    for (const std::string &sub : subs) rnode += " :rule " + sub;
    return Rule(name, rnode + ")");
  }
};

TEST_F(QDLevelTest, InsertionLandsBeforeTheDefaultRule) {
  CQDRuleBase base("policy");
  CQDRuleTab *root = base.GetRootLevel();
  EXPECT_EQ(0, base.InsertNewRule(0, 0));
  EXPECT_EQ((std::vector<std::string>{"Untitled", "Default"}), Names(root));
  EXPECT_TRUE(root->GetQDRule(1)->IsDefault());
  ASSERT_NE(nullptr, root->GetQDRule(1)->GetRowLayout());
  EXPECT_EQ(1, root->GetQDRule(0)->GetDisplayNumber());
  EXPECT_EQ(2, root->GetQDRule(1)->GetDisplayNumber());
  root->GetQDRule(0)->SetName("A");

  struct Case {
    const char *what;
    int (*insert)(CQDRuleBase &);
    int row;
    std::vector<std::string> names;
  } cases[] = {
      {"bottom", [](CQDRuleBase &b) { return b.AddNewRuleAtBottom(0); }, 1, {"A", "N", "Default"}},
      {"top", [](CQDRuleBase &b) { return b.AddNewRuleAtTop(0); }, 0, {"N", "A", "Default"}},
      {"after the Default row", [](CQDRuleBase &b) { return b.InsertNewRuleAfter(1, 0); }, 1, {"A", "N", "Default"}},
      {"past the end", [](CQDRuleBase &b) { return b.InsertNewRule(9, 0); }, 1, {"A", "N", "Default"}},
      {"before a row", [](CQDRuleBase &b) { return b.InsertNewRule(-3, 0); }, 0, {"N", "A", "Default"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto one = Load(QDBaseText({Rule("A"), Default()}));
    int row = c.insert(*one);
    ASSERT_EQ(c.row, row);
    one->GetRootLevel()->GetQDRule(row)->SetName("N");
    EXPECT_EQ(c.names, Names(one->GetRootLevel()));
  }
}

TEST_F(QDLevelTest, LoadingKeepsEachLevelClosedByItsDefault) {
  struct Case {
    const char *what;
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"no others rule gains one", QDBaseText({Rule("A"), Rule("B")}), {"A", "B", "Default"}},
      {"a Default in the middle moves last", QDBaseText({Rule("A"), Default(), Rule("B")}), {"A", "B", "Default"}},
      {"an empty rnode stays empty", "(policy :rnode (\"\"))", {}},
      {"no rnode stays empty", "(policy)", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto base = Load(c.text);
    EXPECT_EQ(c.names, Names(base->GetRootLevel()));
    std::string first = Save(*base);
    EXPECT_EQ(first, Save(*Load(first)));
  }
  // An empty level writes no rnode.
  auto empty = Load("(policy)");
  NxSet *saved = Saved(*empty);
  EXPECT_EQ(nullptr, Nth(saved, "rnode"));
  nxset_release(saved);
}

TEST_F(QDLevelTest, TreeReadsAndWritesEveryLevel) {
  auto base = LoadFixture();
  CQDRuleTab *root = base->GetRootLevel();
  EXPECT_EQ((std::vector<std::string>{"Office", "Default"}), Names(root));
  CQDRuleTab *sub = root->GetQDRule(0)->GetSubRules();
  ASSERT_NE(nullptr, sub);
  EXPECT_EQ((std::vector<std::string>{"Mail", "Default"}), Names(sub));
  EXPECT_EQ(root->GetQDRule(0), sub->GetParentRule());
  EXPECT_EQ(1, sub->GetQDRule(0)->GetDisplayNumber());  // numbering restarts per level
  EXPECT_EQ(nullptr, root->GetQDRule(1)->GetSubRules());
  EXPECT_TRUE(CQDRuleTab::NameExists("Mail", root));
  EXPECT_FALSE(CQDRuleTab::NameExists("mail", root));
  EXPECT_FALSE(CQDRuleTab::NameExists("Office", sub));

  // The grid works on the current level; the save always starts at the root.
  std::string before = Save(*base);
  base->SetCurrentLevel(sub);
  EXPECT_EQ(sub->GetQDRule(0), base->GetRule(0, 0));
  EXPECT_EQ(before, Save(*base));
  EXPECT_EQ(0, base->InsertNewRule(0, 0));
  EXPECT_EQ((std::vector<std::string>{"Untitled", "Mail", "Default"}), Names(sub));
  base->DeleteRule(0);
  EXPECT_EQ(before, Save(*base));

  // Deleting a rule takes its levels with it; when one of them is current,
  // the deleting level becomes current.
  base->SetCurrentLevel(nullptr);
  EXPECT_EQ(root, base->GetCurrentLevel());
  base->SetCurrentLevel(sub);
  root->DeleteRule(0);
  EXPECT_EQ((std::vector<std::string>{"Default"}), Names(root));
  EXPECT_EQ(root, base->GetCurrentLevel());

  // A sub-level left empty writes nothing.
  auto other = LoadFixture();
  CQDRuleTab *mail = other->GetRootLevel()->GetQDRule(0)->GetSubRules();
  mail->DeleteRule(1);
  mail->DeleteRule(0);
  NxSet *saved = Saved(*other);
  NxSet *office = Nth(Nth(saved, "rnode"), "rule");
  EXPECT_EQ(nullptr, Nth(office, "rnode"));
  nxset_release(saved);
}

TEST_F(QDLevelTest, PasteNamesTheCopyApart) {
  auto base = Load(QDBaseText({Parent("Web", {Rule("A"), Rule("B(2)"), Default()}), Rule("Web(1)"), Rule("A(2)"),
                               Default()}));
  CQDRuleTab *root = base->GetRootLevel();
  EXPECT_TRUE(base->IsClipboardEmpty());
  base->CopyRule(0);
  EXPECT_FALSE(base->IsClipboardEmpty());
  int row = base->PasteRule(1);
  EXPECT_EQ(1, row);
  EXPECT_EQ((std::vector<std::string>{"Web", "Web(2)", "Web(1)", "A(2)", "Default"}), Names(root));
  // A(2) is taken: the sub-rule takes the first free number from the rule's on.
  EXPECT_EQ((std::vector<std::string>{"A(3)", "B(2)(2)", "Default"}), Names(root->GetQDRule(1)->GetSubRules()));
  // The clipboard keeps its names, parentheses included.
  CQDRule *clip = CQDRuleBase::GetClipboardRule(0);
  ASSERT_NE(nullptr, clip);
  EXPECT_EQ("Web", std::string(clip->GetName()));
  EXPECT_EQ((std::vector<std::string>{"A", "B(2)", "Default"}), Names(clip->GetSubRules()));

  // Again: Web(3) now.
  base->PasteRuleAtBottom();
  EXPECT_EQ("Web(3)", std::string(root->GetQDRule(5 - 1)->GetName()));
  EXPECT_EQ("Default", std::string(root->GetQDRule(5)->GetName()));

  // The clipboard outlives the rule base it was copied from. In a rule base
  // where no rule holds them, the rule and its sub-rules keep their names;
  // only the sub-rule whose name is taken there is numbered apart.
  base.reset();
  auto other = Load(QDBaseText({Rule("X"), Rule("B(2)"), Default()}));
  EXPECT_EQ(0, other->PasteRuleAtTop());
  EXPECT_EQ((std::vector<std::string>{"Web", "X", "B(2)", "Default"}), Names(other->GetRootLevel()));
  EXPECT_EQ((std::vector<std::string>{"A", "B(2)(1)", "Default"}),
            Names(other->GetRootLevel()->GetQDRule(0)->GetSubRules()));
  EXPECT_EQ(other.get(), other->GetRootLevel()->GetQDRule(0)->GetSubRules()->GetRuleBase());

  // A copied sub-rule pastes after its parent was deleted, under its own
  // name, which no rule holds any more.
  other->SetCurrentLevel(other->GetRootLevel()->GetQDRule(0)->GetSubRules());
  other->CopyRule(0);
  other->SetCurrentLevel(nullptr);
  other->DeleteRule(0);
  EXPECT_EQ(0, other->PasteRule(0));
  EXPECT_EQ((std::vector<std::string>{"A", "X", "B(2)", "Default"}), Names(other->GetRootLevel()));
  // Pasted again, the name is taken: numbered apart.
  EXPECT_EQ(1, other->PasteRule(1));
  EXPECT_EQ((std::vector<std::string>{"A", "A(1)", "X", "B(2)", "Default"}), Names(other->GetRootLevel()));
}

TEST_F(QDLevelTest, ClipboardLosesRemovedObjects) {
  auto base = LoadFixture();
  base->CopyRule(0);  // Office with Mail on mail-srv
  base->RemoveObjectFromClipboard(Net("mail-srv"));
  CQDRule *clip = CQDRuleBase::GetClipboardRule(0);
  EXPECT_EQ(0, clip->GetSubRules()->GetQDRule(0)->GetCell(QDRULE_DST)->GetCount());
  CQDRuleBase::ClearClipboards();
  EXPECT_TRUE(base->IsClipboardEmpty());
  EXPECT_EQ(-1, base->PasteRule(0));
}

TEST_F(QDLevelTest, EditRestrictions) {
  auto base = Load(QDBaseText({Rule("A"), Default()}));
  CQDRuleTab *level = base->GetRootLevel();
  CQDRuleTab empty(base.get(), nullptr);
  const char *implied = "Implied rules cannot be directly modified.";
  struct Row {
    CQDRuleTab *level;
    int row;
  };
  const Row defaultRow{level, 1}, otherRow{level, 0}, emptyLevel{&empty, 0}, noRow{level, -1};
  struct Case {
    int operation;
    int onDefault;  // also with no row; 0 on another row and in an empty level
  } cases[] = {
      {NXEDIT_CLICK, 0},        {NXEDIT_DOUBLE_CLICK, 61658}, {NXEDIT_COMMENT, 0},    {NXEDIT_INSTALL_TARGET, 61658},
      {NXEDIT_CONTEXT_MENU, 0}, {NXEDIT_HIDE, 0},             {NXEDIT_PASTE_BELOW, 61662}, {NXEDIT_PASTE_ABOVE, 0},
      {NXEDIT_DELETE, 61660},   {NXEDIT_COPY, 61661},         {NXEDIT_DISABLE, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(c.onDefault, defaultRow.level->GetEditRestriction(c.operation, defaultRow.row));
    EXPECT_EQ(c.onDefault, noRow.level->GetEditRestriction(c.operation, noRow.row));
    EXPECT_EQ(0, otherRow.level->GetEditRestriction(c.operation, otherRow.row));
    EXPECT_EQ(0, emptyLevel.level->GetEditRestriction(c.operation, emptyLevel.row));
  }
  CString text;
  AfxLoadString(61658, text);
  EXPECT_EQ(0u, std::string(text).rfind(implied, 0));
}

TEST_F(QDLevelTest, WhereUsedNamesEveryRuleByItsPath) {
  auto base = Load(QDBaseText({Parent("Office", {Rule("Mail", ""), Default()}), Default()}));
  // Mail gets mail-srv alone in Destination, Office holds it beside another.
  CQDRule *office = base->GetRootLevel()->GetQDRule(0);
  CQDRule *mail = office->GetSubRules()->GetQDRule(0);
  mail->GetCell(QDRULE_DST)->RemoveAll();
  mail->GetCell(QDRULE_DST)->Add(Net("mail-srv"));
  office->GetCell(QDRULE_DST)->RemoveAll();
  office->GetCell(QDRULE_DST)->Add(Net("web-srv"));
  office->GetCell(QDRULE_DST)->Add(Net("mail-srv"));
  base->SetCurrentLevel(office->GetSubRules());

  NxSet *result = nxset_addref(new NxSet(NxAtom("")));
  EXPECT_EQ(1, base->FindObjectUse(Net("mail-srv"), result));
  NxSet *ruleBase = Nth(result, "rulebase");
  ASSERT_NE(nullptr, ruleBase);
  EXPECT_EQ("policy", std::string(ruleBase->Name().Text()));
  NxSet *tab = Nth(ruleBase, "tab");
  ASSERT_NE(nullptr, tab);
  EXPECT_EQ("Bandwidth Policy", std::string(tab->Name().Text()));
  ASSERT_EQ(2, tab->Count());
  EXPECT_EQ("\\Office", std::string(GetAttrString(Nth(tab, "rule", 0), "serial_number")));
  EXPECT_EQ("no", std::string(GetAttrString(Nth(tab, "rule", 0), "object_is_last_in_cell")));
  EXPECT_EQ("\\Office\\Mail", std::string(GetAttrString(Nth(tab, "rule", 1), "serial_number")));
  EXPECT_EQ("yes", std::string(GetAttrString(Nth(tab, "rule", 1), "object_is_last_in_cell")));
  nxset_release(result);
  EXPECT_EQ(2, base->GetTab(0)->FindObjectUse(Net("mail-srv"), nullptr));
  EXPECT_EQ(0, base->GetTab(0)->FindObjectUse(Net("branch-gw"), nullptr));

  // Removal reaches every level, whichever is current.
  EXPECT_EQ(2, base->RemoveObject(Net("mail-srv")));
  EXPECT_EQ(0, mail->GetCell(QDRULE_DST)->GetCount());
  EXPECT_EQ((std::vector<std::string>{"web-srv"}), CellNames(office->GetCell(QDRULE_DST)));
  EXPECT_EQ(0, base->FindObjectUse(Net("mail-srv"), nullptr));
}

}  // namespace
