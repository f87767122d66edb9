// A small store read from tests/fixtures/rulewright (objects and setup, the
// setup's action, track and install-target lists as menu objects), installed
// as the program's store, with a plain model host, scripted message boxes and
// helpers that read and write rule bases in the text form.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulemodelhost.h"

inline CNxObjectStore *g_ruleStore = nullptr;

inline NxSet *ReadFixtureSet(const char *name) {
  std::string path = std::string(NX_FIXTURES) + "/rulewright/" + name;
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return nullptr;
  NxSet *set = nxset_read_nodefs(f);
  fclose(f);
  return set;
}

// A set text on one line: a set without a name gets the quoted empty name,
// since the text form otherwise wants a line break after its "(".
inline std::string OneLine(const std::string &text) {
  std::string t;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = (text[i] == '\n' || text[i] == '\t') ? ' ' : text[i];
    t += c;
    if (c != '(') continue;
    size_t j = i + 1;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\n' || text[j] == '\t')) ++j;
    if (j < text.size() && text[j] == ':') t += "\"\" ";
  }
  return t;
}

inline NxSet *ParseSet(const std::string &text) { return nxset_from_string(OneLine(text).c_str()); }

inline std::string SetText(NxSet *set) {
  const char *text = nxset_to_string(nullptr, 0, set);
  return text ? text : "";
}

class RuleStoreTest : public ::testing::Test {
protected:
  CNxObjectStore store;
  CRuleModelHost host;
  NxScriptedMessageBoxes boxes;

  void SetUp() override {
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    NxClearStringTables();
    g_ruleStore = &store;
    NxSetAppHooks({[] { return g_ruleStore; }, nullptr, nullptr, nullptr});
    NxSetRuleModelHost(&host);
    NxSet *objects = ReadFixtureSet("objects.nxs");
    ASSERT_NE(objects, nullptr);
    store.SetObjectsSet(objects);
    store.BindServerTables();
    store.CreateAllObjects();
    store.CreateAnyAndPseudo();
    NxSet *setup = ReadFixtureSet("setup.nxs");
    ASSERT_NE(setup, nullptr);
    store.SetSetupSet(setup);
    AddMenuObjects(setup, "actobj", NXCAT_ACTIONS, &store.GetActions());
    AddMenuObjects(setup, "trackobj", NXCAT_TRACKS, &store.GetTracks());
    AddMenuObjects(setup, "targobj", NXCAT_INSTALL_TARGETS, &store.GetInstallTargets());
    ASSERT_TRUE(store.CreateAllTarget(setup->Find(NxAtom("targobj"))));
  }

  void TearDown() override {
    CNxRuleBase::ClearClipboards();
    NxSetRuleModelHost(nullptr);
    NxSetAppHooks({});
    g_ruleStore = nullptr;
  }

  // A menu object per list element of the setup list, filed in the category
  // and listed in the store's list.
  void AddMenuObjects(NxSet *setup, const char *list, int category, CObList *objects) {
    NxSet *entries = setup->Find(NxAtom(list));
    NxAtom empty("");
    for (int i = 0; entries && i < entries->Count(); ++i) {
      if (!(entries->KeyAt(i) == empty)) continue;
      CNxObject *object = new CNxObject;
      object->AttachSet(entries->ValueAt(i));
      ASSERT_TRUE(store.GetCategory(category)->Add(object, nullptr));
      objects->AddTail(object);
    }
  }

  CNxObject *Net(const char *name) { return store.GetCategory(NXCAT_NETOBJ)->Lookup(name); }
  CNxObject *Service(const char *name) { return store.GetCategory(NXCAT_SERVOBJ)->Lookup(name); }

  // A rule base loaded from a text-form set; the load's result in *ok.
  static std::unique_ptr<CNxRuleBase> Load(const std::string &text, int quiet = 1, int *ok = nullptr) {
    auto base = std::make_unique<CNxRuleBase>("policy");
    NxSet *set = nxset_addref(ParseSet(text));
    EXPECT_NE(set, nullptr) << text;
    int result = base->LoadFromSet(set, quiet);
    if (ok) *ok = result;
    nxset_release(set);
    return base;
  }
  static std::string Save(CRuleBase &base) {
    NxSet *set = nxset_addref(base.SaveToSet());
    std::string text = SetText(set);
    nxset_release(set);
    return text;
  }
  // The written set of a rule base, held by the caller (Release it).
  static NxSet *Saved(CRuleBase &base) { return nxset_addref(base.SaveToSet()); }
  static void Release(NxSet *set) { nxset_release(set); }

  static std::vector<std::string> Elements(NxSet *set) {
    std::vector<std::string> names;
    NxAtom empty("");
    for (int i = 0; set && i < set->Count(); ++i)
      if (set->KeyAt(i) == empty) names.push_back(set->ValueAt(i)->Name().Text());
    return names;
  }
  static std::vector<std::string> Keys(NxSet *set) {
    std::vector<std::string> keys;
    for (int i = 0; set && i < set->Count(); ++i) keys.push_back(set->KeyAt(i).Text());
    return keys;
  }
  static std::vector<std::string> CellNames(CRuleCell *cell) {
    std::vector<std::string> names;
    for (int i = 0; i < cell->GetCount(); ++i) names.push_back(cell->GetAt(i)->GetName());
    return names;
  }
  // The n-th value of key in set (from 0), or null.
  static NxSet *Nth(NxSet *set, const char *key, int n) {
    NxAtom k(key);
    for (int i = 0; set && i < set->Count(); ++i)
      if (set->KeyAt(i) == k && n-- == 0) return set->ValueAt(i);
    return nullptr;
  }
};

// A rule in the text form with every cell given; extra is appended inside.
inline std::string RuleText(const char *src = "(: (web))", const char *extra = "") {
  return std::string("(:src ") + src +
         " :dst (: (mail)) :services (: (http)) :action (: (accept)) :track (: (Short)) :install (: (Gateways))"
         " :time (: (Any))" + extra + ")";
}
