// A small store read from tests/fixtures/bandwidth (gateways whose
// interfaces carry uids and bandwidth settings, hosts, services, a time
// object; the setup's action, track and install-target lists as menu
// objects), installed as the program's store, with a plain model host,
// scripted message boxes and helpers that read and write bandwidth rule
// bases in the text form.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxiftarget.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "bandwidth/model/qddefaults.h"
#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdrulebase.h"
#include "bandwidth/model/qdruletab.h"
#include "rules/model/rulemodelhost.h"

inline CNxObjectStore *g_qdStore = nullptr;

inline NxSet *ReadBandwidthFixture(const char *name) {
  std::string path = std::string(NX_FIXTURES) + "/bandwidth/" + name;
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

class BandwidthStoreTest : public ::testing::Test {
protected:
  CNxObjectStore store;
  CRuleModelHost host;
  NxScriptedMessageBoxes boxes;

  void SetUp() override {
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    NxClearStringTables();
    ClearBandwidthDefaults();
    CQDRuleBase::ClearClipboards();
    g_qdStore = &store;
    NxSetAppHooks({[] { return g_qdStore; }, nullptr, nullptr, nullptr});
    NxSetRuleModelHost(&host);
    NxSet *objects = ReadBandwidthFixture("objects.nxs");
    ASSERT_NE(objects, nullptr);
    store.SetObjectsSet(objects);
    store.BindServerTables();
    store.CreateAllObjects();
    store.CreateAnyAndPseudo();
    NxSet *setup = ReadBandwidthFixture("setup.nxs");
    ASSERT_NE(setup, nullptr);
    store.SetSetupSet(setup);
    AddMenuObjects(setup, "actobj", NXCAT_ACTIONS, &store.GetActions());
    AddMenuObjects(setup, "trackobj", NXCAT_TRACKS, &store.GetTracks());
    AddMenuObjects(setup, "targobj", NXCAT_INSTALL_TARGETS, &store.GetInstallTargets());
    ASSERT_TRUE(store.CreateAllTarget(setup->Find(NxAtom("targobj"))));
  }

  void TearDown() override {
    CQDRuleBase::ClearClipboards();
    ClearBandwidthDefaults();
    NxSetRuleModelHost(nullptr);
    NxSetAppHooks({});
    g_qdStore = nullptr;
  }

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

  // A rule base read from a text-form rule-base set.
  static std::unique_ptr<CQDRuleBase> Load(const std::string &text, const char *name = "policy") {
    auto base = std::make_unique<CQDRuleBase>(name);
    NxSet *set = nxset_addref(ParseSet(text));
    EXPECT_NE(set, nullptr) << text;
    EXPECT_EQ(1, base->LoadFromSet(set, 1));
    nxset_release(set);
    return base;
  }
  // The first rule-base entry of the fixture collection qdrules.nxs named name.
  static std::unique_ptr<CQDRuleBase> LoadFixture(const char *entry = "##Standard") {
    NxSet *collection = nxset_addref(ReadBandwidthFixture("qdrules.nxs"));
    EXPECT_NE(collection, nullptr);
    auto base = std::make_unique<CQDRuleBase>(entry + 2);
    for (int i = 0; collection && i < collection->Count(); ++i) {
      if (strcmp(collection->ValueAt(i)->Name().Text(), entry) != 0) continue;
      EXPECT_EQ(1, base->LoadFromSet(collection->ValueAt(i), 1));
    }
    nxset_release(collection);
    return base;
  }
  // The written set, objid values taken out (every load numbers afresh).
  static std::string Save(CRuleBase &base) {
    NxSet *set = nxset_addref(base.SaveToSet());
    StripIds(set);
    std::string text = SetText(set);
    nxset_release(set);
    return text;
  }
  static void StripIds(NxSet *set) {
    static const NxAtom objid("objid");
    for (int i = set ? set->Count() - 1 : -1; i >= 0; --i) {
      if (set->KeyAt(i) == objid)
        set->RemoveAt(i);
      else
        StripIds(set->ValueAt(i));
    }
  }
  static NxSet *Saved(CRuleBase &base) { return nxset_addref(base.SaveToSet()); }

  // The names of a level's rules.
  static std::vector<std::string> Names(CQDRuleTab *level) {
    std::vector<std::string> names;
    for (int i = 0; level && i < level->GetRuleCount(); ++i) names.push_back(level->GetQDRule(i)->GetName().GetString());
    return names;
  }
  static std::vector<std::string> CellNames(CRuleCell *cell) {
    std::vector<std::string> names;
    for (int i = 0; i < cell->GetCount(); ++i) names.push_back(cell->GetAt(i)->GetName());
    return names;
  }
  // The n-th value of key in set (from 0), or null.
  static NxSet *Nth(NxSet *set, const char *key, int n = 0) {
    NxAtom k(key);
    for (int i = 0; set && i < set->Count(); ++i)
      if (set->KeyAt(i) == k && n-- == 0) return set->ValueAt(i);
    return nullptr;
  }
  static std::vector<std::string> Keys(NxSet *set) {
    std::vector<std::string> keys;
    for (int i = 0; set && i < set->Count(); ++i) keys.push_back(set->KeyAt(i).Text());
    return keys;
  }
};

// One rule entry of a rule-base set: extra goes inside the rule, props
// inside its "props".
inline std::string QDRuleText(const std::string &props, const std::string &extra = "") {
  return "(:profile (:src (: (corp-lan)) :dst (: (Any)) :services (: (http))) :props (" + props + ")" + extra + ")";
}
// A rule-base set whose root level holds the given rule entries.
inline std::string QDBaseText(const std::vector<std::string> &rules, const std::string &extra = "") {
  std::string text = "(policy" + extra + " :rnode (";
  for (const std::string &rule : rules) text += " :rule " + rule;
  return text + "))";
}
