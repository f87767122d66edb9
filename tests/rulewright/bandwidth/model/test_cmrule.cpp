// Compression rules and rule bases: the set form of a rule and of a rule
// base, the defaults they share, masks and queries, empty policies, copies,
// the clipboard and the rule ids.
#include <optional>

#include "qdfixture.h"
#include "bandwidth/model/cmdefaults.h"
#include "bandwidth/model/cmrule.h"
#include "bandwidth/model/cmrulebase.h"
#include "bandwidth/model/cmruletab.h"
#include "rules/model/rateunits.h"

namespace {

// The value text at a path of keys ("props/compress"), none when a key is missing.
std::optional<std::string> At(NxSet *set, const std::string &path) {
  // Each turn cuts one key out of path and steps into its set: for "props/compress" the first
  // slash is at 5, so the key is "props" and start becomes 6; the second turn finds no slash,
  // takes "compress" and returns that set's name as the value.
  size_t start = 0;
  while (set) {
    size_t slash = path.find('/', start);
    std::string key = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    set = set->Find(NxAtom(key.c_str()));
    // A missing key gives no value, while a key that is there with nothing in it gives "", so
    // callers can tell "not written" from "written empty".
    if (!set) return std::nullopt;
    if (slash == std::string::npos) return std::string(set->Name().Text());
    start = slash + 1;
  }
  // Reached only when the caller passed a null set, since a failed Find returns inside the loop.
  return std::nullopt;
}

// Adds the compression defaults and clipboard, which outlive a single rule base, to the state
// cleared around each test. The base fixture's SetUp runs first and its TearDown last, so the
// store and model host are still installed while the compression state is cleared.
class CMRuleTest : public BandwidthStoreTest {
protected:
  void SetUp() override {
    BandwidthStoreTest::SetUp();
    ClearCompressionDefaults();
    CCMRuleBase::ClearClipboard();
  }
  void TearDown() override {
    CCMRuleBase::ClearClipboard();
    ClearCompressionDefaults();
    BandwidthStoreTest::TearDown();
  }
  // Takes a reference on the parsed set for the length of the load and drops it before returning,
  // so callers have only the base to keep. The checks are EXPECT because a function that returns a
  // value cannot use ASSERT.
  static std::unique_ptr<CCMRuleBase> LoadCM(const std::string &text, const char *name = "policy") {
    auto base = std::make_unique<CCMRuleBase>(name);
    NxSet *set = nxset_addref(ParseSet(text));
    EXPECT_NE(set, nullptr) << text;
    EXPECT_EQ(1, base->LoadFromSet(set, 1));
    nxset_release(set);
    return base;
  }
  // Rows count from 0, while the display numbers checked in CopyPasteAndDelete count from 1: row 2
  // shows 3.
  static CCMRule *Rule(CCMRuleBase &base, int row) { return base.GetCMTab()->GetCMRule(row); }
  // Nth accepts a null set, so a save without "rnode" gives null here and At then reports no
  // value. The result belongs to saved and must not be used after saved is released.
  static NxSet *FirstRule(NxSet *saved) { return Nth(Nth(saved, "rnode"), "rule"); }
};

// Empty props leave the ":props" key out altogether, which is not the same as a rule with an
// incomplete "props": the first loads with dictionary values 20, 10 and 5, the second with 0 for
// each value that is missing.
std::string CMRuleText(const std::string &props, const std::string &extra = "") {
  return "(:profile (:src (: (corp-lan)) :dst (: (Any)) :services (: (http)))" +
         (props.empty() ? std::string() : " :props (" + props + ")") + extra + ")";
}

TEST_F(CMRuleTest, SetFormOfOneRule) {
  const std::optional<std::string> none;
  // One expectation on the written rule: a value means the key must be there with exactly that
  // text, none means the key must be absent.
  struct Check {
    const char *path;
    std::optional<std::string> value;
  };
  // compress, disabled and peer are compared with the loaded rule, checks with the set it is saved
  // to. The two can differ: a peer "Any" is held in memory but leaves no PeerName in the set.
  struct Case {
    const char *what;
    std::string rule;
    int compress, disabled;
    const char *peer;
    std::vector<Check> checks;
  } cases[] = {
      {"a peer named Any writes no PeerName and reads back as any gateway",
       CMRuleText(":compress (true) :PeerName (Any)"),
       1,
       0,
       "Any",
       {{"props/PeerName", none}, {"props/compress", "true"}}},
      {"compress is compared exactly, disabled ignoring case",
       CMRuleText(":compress (TRUE) :DictionaryUpdate (7)", " :disabled (TRUE)"),
       0,
       1,
       "",
       {{"props/compress", "false"}, {"disabled", "true"}, {"props/DictionaryUpdate", "7"}, {"props/PeerName", ""}}},
      {"without props: Don't Compress with the defaults' dictionary values",
       CMRuleText(""),
       0,
       0,
       "",
       {{"props/compress", "false"},
        {"props/DictionaryUpdate", "20"},
        {"props/DictionarySize", "10"},
        {"props/IntDictionarySize", "5"}}},
      {"with props, a missing or unreadable value is 0",
       CMRuleText(":compress (true) :DictionarySize (x12) :IntDictionarySize (64) :PeerName (branch-gw)"),
       1,
       0,
       "branch-gw",
       {{"props/DictionaryUpdate", "0"},
        {"props/DictionarySize", "0"},
        {"props/IntDictionarySize", "64"},
        {"props/PeerName", "branch-gw"}}},
      {"values up to 32 bits unsigned read back as written",
       CMRuleText(":compress (true) :DictionaryUpdate (4294967295)"),
       1,
       0,
       "",
       {{"props/DictionaryUpdate", "4294967295"}}},
      {"comment and block number written, a missing time made Any",
       CMRuleText(":compress (false)", " :comments (\"slow link\") :rule_block_number (3)"),
       0,
       0,
       "",
       {{"comments", "slow link"}, {"rule_block_number", "3"}, {"disabled", none}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto base = LoadCM(QDBaseText({c.rule}));
    CCMRule *rule = Rule(*base, 0);
    // The lines below dereference rule, so a null one ends the whole test and not just this case.
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->m_compress, c.compress);
    EXPECT_EQ(rule->IsDisabled(), c.disabled);
    EXPECT_EQ(std::string(rule->m_peerName), c.peer);
    NxSet *saved = Saved(*base);
    NxSet *ruleSet = FirstRule(saved);
    for (const Check &check : c.checks) EXPECT_EQ(At(ruleSet, check.path), check.value) << check.path;
    // The time cell is always written; the Action cell never.
    EXPECT_TRUE(At(ruleSet, "time"));
    // Released last, because ruleSet points into saved.
    nxset_release(saved);
  }
}

TEST_F(CMRuleTest, ANewRuleWritesItsDefaultsInOrder) {
  // Fixes the id the new rule will take, so that "objid" can be compared with a known number
  // further down.
  CCMRule::SetNextRuleId(41);
  auto base = std::make_unique<CCMRuleBase>("policy");
  ASSERT_EQ(0, base->InsertNewRule(0, 0));
  NxSet *saved = Saved(*base);
  NxSet *rule = FirstRule(saved);
  // Keys keeps the set's order, so this pins the order of writing as well as which keys appear; a
  // new rule writes neither "disabled" nor "comments".
  EXPECT_EQ(Keys(rule), (std::vector<std::string>{"profile", "props", "installon", "time"}));
  EXPECT_EQ(Keys(rule->Find(NxAtom("props"))),
            (std::vector<std::string>{"compress", "DictionaryUpdate", "DictionarySize", "IntDictionarySize", "PeerName",
                                      "objid"}));
  // A rule made new compresses, unlike one loaded without "props", which comes out as "false".
  EXPECT_EQ(At(rule, "props/compress"), "true");
  EXPECT_EQ(At(rule, "props/DictionaryUpdate"), "20");
  EXPECT_EQ(At(rule, "props/DictionarySize"), "10");
  EXPECT_EQ(At(rule, "props/IntDictionarySize"), "5");
  EXPECT_EQ(At(rule, "props/PeerName"), "");
  EXPECT_EQ(At(rule, "props/objid"), "41");
  // An empty Install On cell is written as every gateway's every interface.
  NxSet *entry = Nth(rule->Find(NxAtom("installon")), "");
  EXPECT_EQ(At(entry, "target"), "Any");
  EXPECT_EQ(At(entry, "interface"), "Any");
  EXPECT_EQ(At(entry, "direction"), "eitherbound");
  nxset_release(saved);
}

TEST_F(CMRuleTest, RuleIdsAreCountedApartFromBandwidthRules) {
  // 0xFFFF is the largest 16-bit id, so a takes 65535 and b must take 0. The bandwidth rule is
  // made between the two to show that neither counter moves the other: it takes 7, and the next
  // bandwidth rule takes 8.
  CCMRule::SetNextRuleId(0xFFFF);
  CQDRule::SetNextRuleId(7);
  CCMRule a;
  CQDRule between(nullptr, 0);
  CCMRule b;
  EXPECT_EQ(a.GetRuleId(), 0xFFFF);
  EXPECT_EQ(b.GetRuleId(), 0) << "the counter wraps";
  EXPECT_EQ(between.GetRuleId(), 7);
  CQDRule next(nullptr, 0);
  EXPECT_EQ(next.GetRuleId(), 8);
}

TEST_F(CMRuleTest, InstallOnHoldsInterfaceTargetsLabelledWithTheirRates) {
  auto base = LoadCM(QDBaseText({CMRuleText(
      ":compress (true)",
      " :installon (: (:target (corp-gw) :interface (eth0) :direction (inbound)) : (:target (gone-gw) "
      ":interface (x) :direction (outbound)))")}));
  CRuleCell *cell = Rule(*base, 0)->GetCell(CMRULE_INSTALL);
  ASSERT_EQ(cell->GetCount(), 2);
  // The downcast gives null for an object of another class, so the check below also proves what
  // kind of object the cell holds.
  auto *target = DYNAMIC_DOWNCAST(CInterfaceTargetObj, cell->GetAt(0));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetDirection(), NXIF_INBOUND);
  // The rule text names no rate; it comes from the interface's settings in the store.
  EXPECT_EQ(std::string(target->GetLabel()), "In 8000 Bps");
  // A gateway the store lacks is kept as read, and written back.
  NxSet *saved = Saved(*base);
  NxSet *list = FirstRule(saved)->Find(NxAtom("installon"));
  ASSERT_EQ(list->Count(), 2);
  // Both entries have the same empty key, so the second is reached by its index.
  EXPECT_EQ(At(list->ValueAt(1), "target"), "gone-gw");
  nxset_release(saved);

  // Where-used and removal see the cell.
  CNxObject *gateway = Net("corp-gw");
  // An empty interface with both directions stands for the gateway as a whole. The cell holds just
  // eth0 inbound, and that still counts as a use of the gateway, so the search is wider than an
  // exact match.
  CInterfaceTargetObj whole(gateway, "", "", NXIF_EITHERBOUND, "");
  EXPECT_EQ(base->GetCMTab()->HoldsInterfaceTarget(&whole), 1);
  EXPECT_EQ(Rule(*base, 0)->RemoveObject(Net("corp-lan")), 1);
  EXPECT_EQ(Rule(*base, 0)->GetCell(CMRULE_SRC)->GetCount(), 0);
}

TEST_F(CMRuleTest, MasksAndQueriesSurviveSaveAndLoadAndTheOlderFormLoads) {
  // Three rules; the second hidden and in the named mask "quiet".
  auto base = LoadCM(QDBaseText({CMRuleText(":compress (true)"), CMRuleText(":compress (false)"),
                                 CMRuleText(":compress (true)")}));
  CCMRuleTab *tab = base->GetCMTab();
  // The rule has to be hidden before the mask is stored, since StoreNamedMask records what is
  // hidden at that moment.
  tab->SetRuleHidden(1, 1);
  tab->StoreNamedMask("quiet");
  NxSet *queries = new NxSet(NxAtom(""));
  SetAttrString(queries, "mine", "src = 'corp-lan'");
  tab->SetQueries(queries);
  NxSet *saved = Saved(*base);
  NxSet *rnode = saved->Find(NxAtom("rnode"));
  ASSERT_NE(rnode, nullptr);
  EXPECT_EQ(Keys(rnode), (std::vector<std::string>{"rule", "rule", "rule", "masks", "queries"}));

  // Going through text makes the second base read a freshly parsed set and share nothing with the
  // first. The text is copied out before saved is released.
  std::string text = SetText(saved);
  nxset_release(saved);
  auto again = std::make_unique<CCMRuleBase>("policy");
  NxSet *read = nxset_addref(nxset_from_string(text.c_str()));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(1, again->LoadFromSet(read, 1));
  nxset_release(read);
  CCMRuleTab *back = again->GetCMTab();
  EXPECT_EQ(back->IsRuleHidden(1), 0) << "a load starts with nothing hidden";
  // Fetching the named mask makes it the current one, which is how row 1 becomes hidden again; row
  // 0 is checked too, so a mask that hid the wrong rules would not pass.
  ASSERT_EQ(back->FetchNamedMask("quiet"), 1);
  EXPECT_EQ(back->IsRuleHidden(1), 1);
  EXPECT_EQ(back->IsRuleHidden(0), 0);
  ASSERT_NE(back->GetQueries(), nullptr);
  EXPECT_STREQ(GetAttrString(back->GetQueries(), "mine"), "src = 'corp-lan'");

  // The older form keeps them beside "rnode".
  NxSet *form = nxset_addref(nxset_from_string(text.c_str()));
  NxSet *formRnode = form->Find(NxAtom("rnode"));
  // The extra references keep both sets alive between their removal from "rnode" and their return
  // under the older keys; they are dropped once form holds the sets.
  NxSet *masks = nxset_addref(formRnode->Find(NxAtom("masks")));
  NxSet *formQueries = nxset_addref(formRnode->Find(NxAtom("queries")));
  formRnode->Remove(NxAtom("masks"));
  formRnode->Remove(NxAtom("queries"));
  form->Set(NxAtom("masks_adtr"), masks);
  form->Set(NxAtom("queries_adtr"), formQueries);
  nxset_release(masks);
  nxset_release(formQueries);
  auto old = std::make_unique<CCMRuleBase>("policy");
  ASSERT_EQ(1, old->LoadFromSet(form, 1));
  nxset_release(form);
  ASSERT_EQ(old->GetCMTab()->FetchNamedMask("quiet"), 1);
  EXPECT_EQ(old->GetCMTab()->IsRuleHidden(1), 1);
  ASSERT_NE(old->GetCMTab()->GetQueries(), nullptr);
  // ... and the next save writes the newer form.
  NxSet *rewritten = Saved(*old);
  EXPECT_NE(rewritten->Find(NxAtom("rnode"))->Find(NxAtom("masks")), nullptr);
  EXPECT_EQ(rewritten->Find(NxAtom("masks_adtr")), nullptr);
  nxset_release(rewritten);
}

TEST_F(CMRuleTest, AnAbsentOrEmptyRnodeLoadsAsAnEmptyPolicyAndIsWrittenBack) {
  for (const char *text : {"(policy :preferences (:default_dic_size (12)))", "(policy :rnode ())"}) {
    SCOPED_TRACE(text);
    auto base = LoadCM(text);
    EXPECT_EQ(base->GetCMTab()->GetRuleCount(), 0);
    NxSet *saved = Saved(*base);
    NxSet *rnode = saved->Find(NxAtom("rnode"));
    ASSERT_NE(rnode, nullptr) << "written also for an empty tab";
    EXPECT_EQ(rnode->Count(), 0);
    nxset_release(saved);
    // The first text sets the default dictionary size to 12. SetUp does not run between turns, so
    // without this the second text would be loaded with that setting in place.
    ClearCompressionDefaults();
  }
}

TEST_F(CMRuleTest, PreferencesComeFromTheFirstBaseAndEveryBaseWritesThem) {
  // Entries 3, 4 and 5 are the dictionary update, the dictionary size and the internal dictionary
  // size, as the preference keys below show.
  CRateUnitSettings &units = host.GetRateUnits();
  auto first = LoadCM("(A :preferences (:default_dic_update (30) :default_dic_size (bad)) :rnode ())", "A");
  EXPECT_EQ(units.m_defaults[3], 30);
  EXPECT_EQ(units.m_defaults[4], 10) << "an unreadable value is not taken";
  EXPECT_EQ(units.m_defaults[5], 5);
  auto second = LoadCM("(B :preferences (:default_dic_update (99)) :rnode ())", "B");
  EXPECT_EQ(units.m_defaults[3], 30) << "a later base's preferences are ignored";
  // New rules take the settings.
  ASSERT_EQ(0, second->InsertNewRule(0, 0));
  // The new rule takes 30 from the shared settings, although its own base was read with 99.
  EXPECT_EQ(Rule(*second, 0)->m_dictionaryUpdate, 30u);
  // The casts give both pointers one type, which the braced list needs.
  for (CRuleBase *base : {static_cast<CRuleBase *>(first.get()), static_cast<CRuleBase *>(second.get())}) {
    NxSet *saved = Saved(*base);
    EXPECT_EQ(At(saved, "preferences/default_dic_update"), "30");
    // The unreadable text is written back as it was read, by the second base too, while the
    // setting in use stays 10.
    EXPECT_EQ(At(saved, "preferences/default_dic_size"), "bad");
    EXPECT_EQ(At(saved, "preferences/default_internal_dic_size"), "5") << "a missing one is filled in";
    nxset_release(saved);
  }
}

TEST_F(CMRuleTest, CopyPasteAndDelete) {
  auto base = LoadCM(QDBaseText({CMRuleText(":compress (false) :DictionarySize (64) :PeerName (corp-gw)",
                                            " :disabled (true) :rule_block_number (4) :comments (first)"),
                                 CMRuleText(":compress (true)")}));
  EXPECT_EQ(base->IsClipboardEmpty(), 1);
  // With nothing copied, a paste adds no rule and returns -1; otherwise it returns the row where
  // the rule landed.
  EXPECT_EQ(base->PasteRule(0), -1);
  base->CopyRule(0);
  EXPECT_EQ(base->IsClipboardEmpty(), 0);
  EXPECT_EQ(base->PasteRule(5), 2) << "a position past the end appends";
  CCMRule *copy = Rule(*base, 2);
  // The copy keeps compress, the sizes, the peer, the comment and the cells, but not the state of
  // the original: disabled goes from 1 to 0 and the block number from 4 to 1.
  EXPECT_EQ(copy->IsDisabled(), 0);
  EXPECT_EQ(copy->GetBlockNumber(), 1);
  EXPECT_EQ(copy->m_compress, 0);
  EXPECT_EQ(copy->m_dictionarySize, 64u);
  EXPECT_EQ(std::string(copy->m_peerName), "corp-gw");
  EXPECT_EQ(std::string(copy->GetComment()), "first");
  EXPECT_EQ(CellNames(copy->GetCell(CMRULE_SRC)), (std::vector<std::string>{"corp-lan"}));
  EXPECT_EQ(copy->GetDisplayNumber(), 3);
  EXPECT_EQ(base->PasteRule(-3), 0) << "a negative position becomes the top";
  // The paste at the top moved the original first rule from row 0 to row 1, and its display number
  // followed.
  EXPECT_EQ(Rule(*base, 1)->GetDisplayNumber(), 2);

  // The clipboard loses an object removed from the store's use.
  base->RemoveObjectFromClipboard(Net("corp-lan"));
  EXPECT_EQ(CCMRuleBase::GetClipboardRule()->GetCell(CMRULE_SRC)->GetCount(), 0);

  // Deleting a hidden rule takes its id out of the hidden mask and every named mask.
  CCMRuleTab *tab = base->GetCMTab();
  // After the two pastes row 3 is the copy that was appended at row 2.
  tab->SetRuleHidden(3, 1);
  tab->StoreNamedMask("one");
  // The id is read before the delete, because the rule cannot be asked for it afterwards.
  WORD id = Rule(*base, 3)->GetRuleId();
  ASSERT_NE(id, 0);
  base->DeleteRule(3);
  EXPECT_EQ(tab->GetRuleCount(), 3);
  EXPECT_FALSE(tab->GetMask().IsHidden(id));
  // Fetching replaces the current mask with the stored one, so the same question now tests the
  // named mask and not the hidden mask checked above.
  ASSERT_EQ(tab->FetchNamedMask("one"), 1);
  EXPECT_FALSE(tab->GetMask().IsHidden(id));
  EXPECT_EQ(Rule(*base, 2)->GetDisplayNumber(), 3);
}

}  // namespace
