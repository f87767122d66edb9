// Object wizards: finding the action of a wizard object, running it, and what
// a run leaves of the object (saved, marked again, or discarded).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/nxedwizard.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/wizardaction.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "objectsfixture.h"
#include "platform/qt/propsheet.h"

namespace {

// What the scripted action saw and will answer.
struct Script {
  int answer = 0;       // RunWizard's result
  int laterAnswer = -1;  // from the second run on, when >= 0
  int backAnswer = -1;  // written through the back flag when >= 0
  const char *rename = nullptr;
  int runs = 0, loaded = 0;
  int modeSeen = -1;
  int *backSeen = nullptr;
  std::string finishText;
  int home = -1, nameEditable = -1, direct = -1;
  NxSet *setSeen = nullptr;
  CNxObject *targetSeen = nullptr;
};
Script g_script;

}  // namespace

// Wizard actions are made by class name, so they live outside the anonymous namespace.
class CTestWizardAction : public CNxWizardActionGen {
  DECLARE_DYNCREATE(CTestWizardAction)
public:
  void OnLoaded() override { ++g_script.loaded; }
  int RunWizard(int *back, int mode) override {
    ++g_script.runs;
    g_script.modeSeen = mode;
    g_script.backSeen = back;
    g_script.finishText = m_finishText ? m_finishText : "<none>";
    g_script.home = m_withHomePage;
    g_script.nameEditable = m_nameEditable;
    g_script.direct = m_offerDirectEditing;
    g_script.setSeen = m_set;
    g_script.targetSeen = m_target;
    if (g_script.rename) m_target->GetSet()->Rename(NxAtom(g_script.rename));
    if (back && g_script.backAnswer >= 0) *back = g_script.backAnswer;
    return g_script.runs > 1 && g_script.laterAnswer >= 0 ? g_script.laterAnswer : g_script.answer;
  }
};
IMPLEMENT_DYNCREATE(CTestWizardAction, CNxWizardActionGen)

namespace {

const NxWizardActionName kTestNames[] = {
    {"test_wizard", "CTestWizardAction"}, {"plain_object", "CNxObject"}, {nullptr, nullptr}};

// A wizard object that records its saves and can refuse its fetch.
class WizardObject : public CNxObject {
public:
  int fetchResult = 1;
  int fetches = 0;
  std::vector<bool> savesWithOldName;
  // The marker each save carried: its type and the name it refers to.
  std::vector<std::string> oldNamesSaved;
  int Fetch() override {
    ++fetches;
    return fetchResult;
  }
  int SaveToServer() override {
    NxSet *marker = m_set->Find(NxAtom("#oldname"));
    savesWithOldName.push_back(marker != nullptr);
    oldNamesSaved.push_back(marker ? std::string(GetAttrString(marker, NxAtom("type"))) + " " +
                                         GetRefName(m_set, NxAtom("#oldname"))
                                   : "");
    return 1;
  }
};

struct RuleBases : CNxAutoRuleBases {
  int updates = 0;
  void UpdateAutomaticRules() override { ++updates; }
};

class ObjectWizard : public ::testing::Test {
protected:
  CNxObjectStore store;
  NxSet *table = nullptr;
  CNxObjectCategory *category() { return store.GetCategory(NXCAT_NETOBJ); }

  void SetUp() override {
    g_script = Script{};
    g_testStore = &store;
    InstallStoreHooks();
    SetWizardActionNames(kTestNames);
    store.SetSetupSet(nxset_from_string(
        "(setup :wizard_data (wd :host (h :default (TEST_Wizard) :alt (plain_object)) "
        ": (router :default (test_wizard)) :gateway (g :default (no_such_wizard)) : (plain :alt (test_wizard))))"));
    table = nxset_addref(new NxSet(NxAtom("network-objects")));
    category()->SetTable(table);
  }
  void TearDown() override {
    category()->SetTable(nullptr);
    nxset_release(table);
    SetWizardActionNames(nullptr);
    g_testStore = nullptr;
    NxSetAppHooks({});
  }
  // A wizard object in the category and its server table.
  WizardObject *wizardObject(const char *name, const char *type) {
    auto *o = new WizardObject;
    NxSet *s = new NxSet(NxAtom(name));
    SetAttrString(s, NxAtom("type"), type);
    o->AttachSet(s);
    o->MarkAsWizard();
    category()->Add(o, name);
    table->Add(NxAtom(""), s);
    return o;
  }
  int tableHas(const char *name) { return FindAttrIndex(table, "", name) >= 0; }
};

TEST_F(ObjectWizard, ActionFoundByTypeAndKind) {
  struct Case {
    const char *type;
    const char *kind;
    bool found;
  } cases[] = {
      {"host", nullptr, true},      // an attribute keyed by the type; the name in other letter case
      {"router", nullptr, true},    // a list element named like the type
      {"plain", "alt", true},
      {"plain", nullptr, false},    // no "default" for the type
      {"host", "alt", false},       // names a class that is no wizard action
      {"gateway", nullptr, false},  // an unknown wizard
      {"network", nullptr, false},  // no entry for the type
      {"", nullptr, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.type) + "/" + (k.kind ? k.kind : "default"));
    g_script = Script{};
    CNxObject target;
    NxSet *set = nxset_addref(new NxSet(NxAtom("obj")));
    SetAttrString(set, NxAtom("type"), k.type);
    std::unique_ptr<CNxWizardActionGen> action(CreateWizardAction(set, &target, k.kind));
    EXPECT_EQ(k.found, action != nullptr);
    if (action) {
      EXPECT_TRUE(action->IsKindOf(RUNTIME_CLASS(CTestWizardAction)));
      EXPECT_EQ(set, action->GetSet());  // shared, one more reference
      EXPECT_EQ(&target, action->m_target);
      EXPECT_EQ(1, g_script.loaded);
      EXPECT_EQ(0, action->GetCategory() != nullptr);
    }
    action.reset();
    nxset_release(set);  // the last reference: a leak checker sees any other
  }
  store.SetSetupSet(nullptr);
  NxSet *set = nxset_addref(nxset_from_string("(obj :type (host))"));
  EXPECT_EQ(nullptr, CreateWizardAction(set, nullptr, nullptr));
  nxset_release(set);
}

TEST_F(ObjectWizard, BuiltInNamesOfTheWizards) {
  SetWizardActionNames(nullptr);
  int rows = 0;
  for (const NxWizardActionName *row = GetWizardActionNames(); row->wizardName; ++row) ++rows;
  EXPECT_EQ(17, rows);
  EXPECT_STREQ("CNxWizActServiceGroup", FindWizardActionClass("Service_Group_Wizard"));
  EXPECT_STREQ("CNxWizActCvpServObj", FindWizardActionClass("cvp_wizard"));
  EXPECT_EQ(nullptr, FindWizardActionClass("group_wizard"));
  EXPECT_EQ(nullptr, FindWizardActionClass(nullptr));
}

TEST_F(ObjectWizard, RunsByTheWizardsAnswer) {
  struct Case {
    const char *what;
    int answer;           // the action's result
    int backAnswer;       // -1: not written
    DWORD presetFlags;    // NXOBJ_WIZARD_SAVED: saved by an earlier run
    int result;
    bool inCategory, marked;
    std::vector<bool> saves;  // whether #oldname was there at each save
    int ruleUpdates;
  } cases[] = {
      {"finished", 0, -1, 0, 0, true, false, {false, true}, 0},
      {"finished asking for the rules", 4, -1, 0, 3, true, false, {false, true}, 1},
      {"finished with 3", 3, -1, 0, 0, true, false, {false, true}, 0},
      {"finished with 1", 1, -1, 0, 0, true, false, {false, true}, 0},
      {"back", 1, 1, 0, 1, true, true, {}, 0},
      {"back after an earlier save", 1, 1, NXOBJ_WIZARD_SAVED, 1, true, false, {}, 0},
      {"cancelled after an earlier save", 2, -1, NXOBJ_WIZARD_SAVED, 2, true, false, {}, 0},
      {"cancelled", 2, -1, 0, 2, true, true, {}, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    g_script = Script{};
    g_script.answer = k.answer;
    g_script.backAnswer = k.backAnswer;
    WizardObject *object = wizardObject("w1", "host");
    object->AddFlags(k.presetFlags);
    NxSet *set = object->GetSet();
    RuleBases rules;
    int back = 0;
    store.SetObjectsModified(0);
    category()->SetModified(0);
    EXPECT_EQ(k.result, RunObjectWizard(object, "Next", nullptr, &back, nullptr, &rules, 0, 1));
    // The action ran once on the object's own set, without direct editing.
    EXPECT_EQ(1, g_script.runs);
    EXPECT_EQ(1, g_script.modeSeen);
    EXPECT_EQ(&back, g_script.backSeen);
    EXPECT_EQ("Next", g_script.finishText);
    EXPECT_EQ(0, g_script.home);
    EXPECT_EQ(0, g_script.nameEditable);
    EXPECT_EQ(0, g_script.direct);
    EXPECT_EQ(set, g_script.setSeen);
    EXPECT_EQ(object, g_script.targetSeen);

    EXPECT_EQ(k.inCategory, category()->Lookup("w1") == object);
    EXPECT_EQ(k.inCategory, tableHas("w1"));
    EXPECT_EQ(k.marked, (object->GetFlags() & NXOBJ_WIZARD) != 0);
    EXPECT_STREQ(k.marked ? "wizard_host" : "host", GetAttrString(set, NxAtom("type")));
    EXPECT_EQ(k.saves, object->savesWithOldName);
    bool saved = !k.saves.empty();
    EXPECT_EQ(saved || k.presetFlags, (object->GetFlags() & NXOBJ_WIZARD_SAVED) != 0);
    EXPECT_EQ(saved, category()->IsModified() != 0);
    EXPECT_EQ(saved, store.IsObjectsModified() != 0);
    if (saved) {
      // The second save went with a reference to the object itself; the
      // marker told of that save alone and is gone after it.
      EXPECT_EQ("refobj w1", object->oldNamesSaved.back());
      EXPECT_EQ(nullptr, set->Find(NxAtom("#oldname")));
    }
    EXPECT_EQ(k.ruleUpdates, rules.updates);
    if (category()->Lookup("w1")) category()->Remove(object, nullptr);
    NxRemoveListElementsNamed(table, "w1");
    delete object;
  }
}

TEST_F(ObjectWizard, CancelledObjectIsPutBackStillToBeDescribed) {
  WizardObject *object = wizardObject("w2", "router");
  wizardObject("other", "host");
  g_script.answer = 2;
  RuleBases rules;
  EXPECT_EQ(2, RunObjectWizard(object, nullptr, nullptr, nullptr, nullptr, &rules, 1, 4));
  EXPECT_EQ("<none>", g_script.finishText);
  EXPECT_EQ(1, g_script.home);
  EXPECT_EQ(1, g_script.nameEditable);
  // Only the code that made an object removes it: the run leaves it filed,
  // in its table, with its mark.
  EXPECT_EQ(object, category()->Lookup("w2"));
  EXPECT_TRUE(tableHas("w2"));
  EXPECT_TRUE(tableHas("other"));
  EXPECT_TRUE(object->GetFlags() & NXOBJ_WIZARD);
  EXPECT_STREQ("wizard_router", GetAttrString(object->GetSet(), NxAtom("type")));
  EXPECT_TRUE(object->savesWithOldName.empty());
  EXPECT_EQ(0, rules.updates);
}

// The server refuses the finished run's save; the run opens again over
// what was typed and the person cancels it. Nothing was stored: the unsaved
// marks of the category and the store are as they were before the run's
// end, whichever they were.
TEST_F(ObjectWizard, ARefusedSaveLeavesTheUnsavedMarksAsTheRunFoundThem) {
  static int saverCalls = 0;
  NxSetWizardObjectSaver([](CNxObject *, NxSet *) {
    ++saverCalls;
    return false;
  });
  for (const int was : {0, 1}) {
    SCOPED_TRACE(was ? "marked before" : "unmarked before");
    g_script = Script{};
    g_script.answer = 0;
    g_script.laterAnswer = 2;
    saverCalls = 0;
    WizardObject *object = wizardObject("w4", "host");
    store.SetObjectsModified(was);
    store.SetPolicyModified(was);
    category()->SetModified(was);
    EXPECT_EQ(2, RunObjectWizard(object, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1));
    EXPECT_EQ(1, saverCalls);
    EXPECT_EQ(2, g_script.runs) << "the run did not open again after the refusal";
    EXPECT_EQ(was != 0, category()->IsModified() != 0);
    EXPECT_EQ(was != 0, store.IsObjectsModified() != 0);
    EXPECT_EQ(was != 0, store.IsPolicyModified() != 0);
    EXPECT_TRUE(object->GetFlags() & NXOBJ_WIZARD) << "the object refused is to be described still";
    category()->Remove(object, nullptr);
    NxRemoveListElementsNamed(table, "w4");
    delete object;
  }
  NxSetWizardObjectSaver(nullptr);
}

TEST_F(ObjectWizard, RenamedObjectReturnsUnderItsNewName) {
  WizardObject *object = wizardObject("w3", "host");
  g_script.answer = 1;
  g_script.rename = "server7";
  EXPECT_EQ(0, RunObjectWizard(object, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1));
  EXPECT_EQ(nullptr, category()->Lookup("w3"));
  EXPECT_EQ(object, category()->Lookup("server7"));
  ASSERT_FALSE(object->oldNamesSaved.empty());
  EXPECT_EQ("refobj server7", object->oldNamesSaved.back());
  EXPECT_EQ(nullptr, object->GetSet()->Find(NxAtom("#oldname")));
}

TEST_F(ObjectWizard, NoWizardToRunOrNothingToRunOn) {
  // Not a wizard object: 1 at once, nothing fetched.
  WizardObject *plain = wizardObject("p", "host");
  plain->UnmarkWizard();
  plain->ClearFlags(NXOBJ_WIZARD);
  EXPECT_EQ(1, RunObjectWizard(plain, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0));
  EXPECT_EQ(0, plain->fetches);
  // Details that cannot be fetched: the mode comes back, the object stays as it was.
  WizardObject *unfetched = wizardObject("u", "host");
  unfetched->fetchResult = 0;
  EXPECT_EQ(4, RunObjectWizard(unfetched, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 4));
  EXPECT_EQ(0, g_script.runs);
  EXPECT_EQ(unfetched, category()->Lookup("u"));
  EXPECT_TRUE(unfetched->GetFlags() & NXOBJ_WIZARD);

  // No action for the type: the back flag receives the negated mode.
  struct Case {
    int mode;
    int back;
    int result;
    bool marked;
    size_t saves;
  } cases[] = {{0, 1, 0, true, 0}, {1, 0, 0, false, 2}, {4, 0, 3, false, 2}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.mode);
    WizardObject *object = wizardObject("g", "gateway");
    int back = -7;
    EXPECT_EQ(k.result, RunObjectWizard(object, nullptr, nullptr, &back, nullptr, nullptr, 1, k.mode));
    EXPECT_EQ(k.back, back);
    EXPECT_EQ(k.marked, (object->GetFlags() & NXOBJ_WIZARD) != 0);
    EXPECT_EQ(k.saves, object->savesWithOldName.size());
    EXPECT_EQ(object, category()->Lookup("g"));
    category()->Remove(object, nullptr);
    NxRemoveListElementsNamed(table, "g");
    delete object;
  }
  EXPECT_EQ(0, g_script.runs);
}

// The base run on a scripted sheet: pages made and deleted, the working copy
// handed over or dropped.
int g_pagesAlive = 0;
struct CountedPage : CPropertyPage {
  CountedPage() : CPropertyPage(9400) { ++g_pagesAlive; }
  ~CountedPage() override { --g_pagesAlive; }
};

class SheetAction : public CNxWizardActionGen {
public:
  int pages = 0;
  int end = NX_WIZARD_FINISH;
  int directEdit = 0;
  const char *rename = nullptr;
  const char *color = nullptr;
  int sheetRuns = 0, shownPages = -1, openOnLast = -1, chained = -1;
  CPropertyPage *CreatePage(int index, NxSet *) override { return index < pages ? new CountedPage : nullptr; }

protected:
  int RunSheet(NxSet *working, CPropertyPage *const *, int count, int last, int chain, int *direct) override {
    ++sheetRuns;
    shownPages = count;
    openOnLast = last;
    chained = chain;
    EXPECT_EQ(count, g_pagesAlive);
    EXPECT_NE(working, m_set);
    if (rename) working->Rename(NxAtom(rename));
    if (color) SetAttrString(working, NxAtom("color"), color);
    SetAttrString(working, NxAtom("comments"), "typed in the wizard");
    *direct = directEdit;
    return end;
  }
};

struct EditedObject : CNxObject {
  int edits = 0;
  int Edit() override { return ++edits, 7; }
};

TEST(WizardRun, ResultAndTheTargetsSetByHowTheSheetEnded) {
  struct Case {
    const char *what;
    int pages, home, end, directEdit;
    const char *rename, *color;
    bool withBack;
    int result;
    bool handedOver;
    int backAfter;  // -1: untouched
    int sheetRuns, shownPages;
  } cases[] = {
      {"nothing to show", 0, 0, NX_WIZARD_FINISH, 0, nullptr, nullptr, true, 1, false, -1, 0, 0},
      {"home page only, unchanged", 0, 1, NX_WIZARD_FINISH, 0, nullptr, nullptr, false, 1, true, -1, 1, 0},
      {"renamed", 2, 1, NX_WIZARD_FINISH, 0, "renamed", nullptr, true, 0, true, 0, 1, 2},
      {"recoloured", 1, 0, NX_WIZARD_FINISH, 0, nullptr, "red", false, 0, true, -1, 1, 1},
      {"back", 3, 0, NX_WIZARD_BACK, 0, nullptr, nullptr, true, 1, true, 1, 1, 3},
      {"cancelled", 2, 1, IDCANCEL, 0, "renamed", nullptr, true, 2, false, -1, 1, 2},
      {"direct editing", 1, 1, NX_WIZARD_FINISH, 1, "renamed", nullptr, true, 7, false, -1, 1, 1},
      {"direct editing without home page", 1, 0, NX_WIZARD_FINISH, 1, nullptr, nullptr, false, 1, true, -1, 1, 1},
      {"more pages than a sheet holds", 40, 0, NX_WIZARD_FINISH, 0, nullptr, nullptr, false, 1, true, -1, 1,
       NX_WIZARD_MAX_PAGES},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    EditedObject target;
    target.AttachSet(nxset_from_string("(obj :type (host) :color (blue))"));
    SheetAction action;
    action.AttachSet(target.GetSet());
    action.m_target = &target;
    action.pages = k.pages;
    action.m_withHomePage = k.home;
    action.end = k.end;
    action.directEdit = k.directEdit;
    action.rename = k.rename;
    action.color = k.color;
    int back = 1;  // asks to open on the last page
    EXPECT_EQ(k.result, action.RunWizard(k.withBack ? &back : nullptr, 1));
    EXPECT_EQ(k.sheetRuns, action.sheetRuns);
    if (k.sheetRuns) {
      EXPECT_EQ(k.shownPages, action.shownPages);
      EXPECT_EQ(k.withBack ? 1 : 0, action.openOnLast);
      EXPECT_EQ(k.withBack ? 1 : 0, action.chained);
    }
    EXPECT_EQ(0, g_pagesAlive);
    EXPECT_EQ(k.handedOver && k.sheetRuns, HasAttr(target.GetSet(), NxAtom("comments")) != 0);
    EXPECT_STREQ(k.handedOver && k.rename ? k.rename : "obj", target.GetName());
    EXPECT_STREQ(k.handedOver && k.color ? k.color : "blue", GetAttrString(target.GetSet(), NxAtom("color")));
    if (k.withBack) {
      EXPECT_EQ(k.backAfter < 0 ? 1 : k.backAfter, back);
    }
    EXPECT_EQ(k.result == 7 ? 1 : 0, target.edits);
  }
}

}  // namespace
