// How objects draw: symbols by class and attributes, overlay marks, the VLAN
// text and the compound install target, on the recording DC.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/res/nxbitmaps.h"
#include "objectsfixture.h"
#include "platform/test/recordingdc.h"

namespace {

// The class must be creatable at run time and derived from CNxObject, as the cast result is used
// at once. The caller deletes the object unless it hands it to a store.
CNxObject *Make(const CRuntimeClass *cls, const char *text) {
  CNxObject *object = DYNAMIC_DOWNCAST(CNxObject, cls->CreateObject());
  object->AttachSet(nxset_from_string(text));
  return object;
}

// Each call draws on a new recording DC, so the result holds only the pictures of this one
// drawing, in the order they were drawn.
std::vector<std::string> Drawn(CNxObject *object, bool listItem = false) {
  CRecordingDC dc(400, 80);
  CRect rect(0, 0, 400, 80);
  if (listItem)
    object->DrawListItem(&dc, &rect, 0, nullptr, 0);
  else
    object->Draw(&dc, &rect, 0, 0);
  std::vector<std::string> names;
  for (const CString &n : dc.PictureNames()) names.push_back(n.GetString());
  return names;
}

bool Has(const std::vector<std::string> &names, const char *name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class ObjectDrawTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Clearing comes before adding, otherwise the bitmaps just registered would be lost again.
    // Every test thus starts from the same table.
    NxClearBitmapTables();
    NxAddCommonBitmaps();
    NxDrawCleanup();
    InstallStoreHooks();
  }
  void TearDown() override { NxSetAppHooks({}); }
};

}  // namespace

TEST_F(ObjectDrawTest, SymbolsAndOverlays) {
  // Each case is checked against all of these marks, so one that appears without being listed
  // fails as well as one that is missing.
  const char *kOverlays[] = {"BITMAP_MODIF1", "BITMAP_MODIF_QD", "BITMAP_MODIF_CM", "BITMAP_MODIF_GLOBAL",
                             "BITMAP_MODIF_WIZARD", "BITMAP_MODIF_NRVN"};
  // Attribute values are matched differently. The cloud size ignores case and falls back to small
  // when unknown or absent. Type, firewall and level need the exact text: "Gateway" draws a host,
  // and "Installed" or level "01" adds no mark.
  struct Case {
    const CRuntimeClass *cls;
    const char *set;
    DWORD flags;
    const char *symbol;
    std::vector<const char *> overlays;
  } cases[] = {
      {RUNTIME_CLASS(CNxHostNetObj), "(h :type (host))", 0, "symbol_host", {}},
      {RUNTIME_CLASS(CNxHostNetObj), "(h)", 0, "symbol_host", {}},
      {RUNTIME_CLASS(CNxHostNetObj), "(h :type (Gateway))", 0, "symbol_host", {}},
      {RUNTIME_CLASS(CNxHostNetObj), "(g :type (gateway) :firewall (installed) :level (1))", 0, "symbol_gateway",
       {"BITMAP_MODIF1", "BITMAP_MODIF_GLOBAL"}},
      {RUNTIME_CLASS(CNxHostNetObj), "(g :type (gateway) :firewall (Installed) :level (01))", 0, "symbol_gateway", {}},
      {RUNTIME_CLASS(CNxHostNetObj), "(h :quaydam (installed))", NXOBJ_WIZARD, "symbol_host",
       {"BITMAP_MODIF_QD", "BITMAP_MODIF_WIZARD"}},
      {RUNTIME_CLASS(CNxNetworkCloudObj), "(c :size (MEDIUM))", 0, "symbol_cloud_medium", {}},
      {RUNTIME_CLASS(CNxNetworkCloudObj), "(c :size (big))", 0, "symbol_cloud_big", {}},
      {RUNTIME_CLASS(CNxNetworkCloudObj), "(c :size (huge))", 0, "symbol_cloud_small", {}},
      {RUNTIME_CLASS(CNxNetworkCloudObj), "(c)", 0, "symbol_cloud_small", {}},
      {RUNTIME_CLASS(CNxRouterNetObj), "(r)", 0, "symbol_router", {}},
      {RUNTIME_CLASS(CNxGroupObj), "(g :compression (i))", 0, "symbol_group", {"BITMAP_MODIF_CM"}},
      {RUNTIME_CLASS(CNxAnyObj), "(Any)", 0, "symbol_any", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.set);
    CNxObject *object = Make(c.cls, c.set);
    // The wizard mark comes from an object flag, while the other expected marks come from
    // attributes in the set.
    object->SetFlags(c.flags);
    std::vector<std::string> names = Drawn(object);
    ASSERT_FALSE(names.empty());
    // The symbol has to be the first picture, since the marks are laid over it.
    EXPECT_EQ(names[0], c.symbol);
    for (const char *overlay : kOverlays) {
      bool expected = std::find_if(c.overlays.begin(), c.overlays.end(),
                                   [&](const char *o) { return std::string(o) == overlay; }) != c.overlays.end();
      EXPECT_EQ(Has(names, overlay), expected) << overlay;
    }
    delete object;
  }
}

TEST_F(ObjectDrawTest, ListItemWithTheAlternativeSymbolDropsTheFirewallMark) {
  CNxObject *gw = Make(RUNTIME_CLASS(CNxHostNetObj), "(g :type (gateway) :firewall (installed))");
  EXPECT_TRUE(Has(Drawn(gw, true), "BITMAP_MODIF1"));
  // The same object was just drawn with the mark, so this flag alone accounts for the change of
  // symbol and the missing mark.
  gw->AddFlags(NXOBJ_ALT_SYMBOL);
  std::vector<std::string> names = Drawn(gw, true);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "symbol_gateway_brickwall");
  EXPECT_FALSE(Has(names, "BITMAP_MODIF1"));
  EXPECT_TRUE(Has(Drawn(gw), "BITMAP_MODIF1")) << "Draw keeps the ordinary symbol and its mark";
  delete gw;
}

// The text is the number padded to two places, a point, three blanks and the VLAN name: "5" gives
// " 5." and "120" gives "120.". A name that is not a number counts as 0, and a missing VLAN name
// leaves the trailing blanks.
TEST_F(ObjectDrawTest, VlanText) {
  std::string longName(400, 'n');
  struct Case {
    const char *name;
    const char *vlanName;
    std::string text;
  } cases[] = {
      {"5", "Sales", " 5.   Sales"},
      {"120", "Ops", "120.   Ops"},
      {"trunk", "Core", " 0.   Core"},
      {"7", nullptr, " 7.   "},
      {"9", longName.c_str(), " 9.   " + longName},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto *vlan = static_cast<CNxVlan *>(Make(RUNTIME_CLASS(CNxVlan), "(x)"));
    // The number is taken from the name of the set, so renaming the set after it was attached is
    // enough to change the text.
    vlan->GetSet()->Rename(NxAtom(c.name));
    if (c.vlanName) SetAttrString(vlan->GetSet(), "vlan-name", c.vlanName);
    EXPECT_EQ(std::string(vlan->GetDisplayText().GetString()), c.text);
    CRecordingDC dc(300, 40);
    CRect rect(0, 0, 300, 40);
    vlan->Draw(&dc, &rect, NXDRAW_FIT_TEXT, 0);
    auto texts = dc.Texts();
    ASSERT_EQ(texts.size(), 1u);
    std::string drawn = texts[0].text.GetString();
    // Separates the short texts, at most 12 characters, from the one with 406. GetDisplayText
    // returns that one in full; only drawing into the 300 wide rectangle cuts it and ends it with
    // dots.
    if (c.text.size() < 30) {
      EXPECT_EQ(drawn, c.text);
    } else {
      EXPECT_LT(drawn.size(), 60u) << "shortened by the drawing";
      EXPECT_EQ(drawn.substr(drawn.size() - 3), "...");
    }
    ASSERT_FALSE(dc.PictureNames().empty());
    EXPECT_EQ(dc.PictureNames()[0], "symbol_network");
    delete vlan;
  }
}

TEST_F(ObjectDrawTest, InstallTargetFollowsItsHostAndMarksOnlyChanges) {
  LoadedStore loaded;
  CNxObjectStore &store = loaded.store;
  NxSet *set = nxset_from_string("(old :type (interface) :host (gw) :interface (eth0) :direction (in))");
  CNxObject *target = NewCompoundObject(set);
  ASSERT_NE(target, nullptr);
  target->AttachSet(set);
  target->OnLoaded();
  EXPECT_TRUE(target->GetFlags() & NXOBJ_COPY_ON_CLONE);
  ASSERT_TRUE(store.GetCategory(NXCAT_INSTALL_TARGETS)->Add(target, "target"));

  // Unbound: drawn as loaded, no symbol, equal to nothing.
  CRecordingDC dc(300, 40);
  CRect rect(0, 0, 300, 40);
  // Drawn before Fetch on purpose: without its host the target can only show the name it was
  // loaded with, and it does not even contain itself.
  target->Draw(&dc, &rect, 0, 0);
  ASSERT_EQ(dc.Texts().size(), 1u);
  EXPECT_EQ(dc.Texts()[0].text, "old");
  EXPECT_TRUE(dc.PictureNames().empty());
  EXPECT_FALSE(target->IsSameObject(loaded.Net("gw")));
  EXPECT_FALSE(target->Contains(target));
  EXPECT_FALSE(store.IsPolicyModified());

  // Fetch binds the target to its host. After the drawing that follows, the name is built as
  // direction.interface@host, here in.eth0@gw, and replaces "old", which marks the policy as
  // modified.
  ASSERT_EQ(target->Fetch(), 1);
  std::vector<std::string> names = Drawn(target);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "symbol_gateway") << "the host's symbol";
  EXPECT_STREQ(target->GetName(), "in.eth0@gw");
  EXPECT_STREQ(GetAttrString(target->GetSet(), "color"), "red");
  EXPECT_TRUE(store.IsPolicyModified());
  EXPECT_TRUE(target->IsSameObject(loaded.Net("gw")));

  // A repaint that changes nothing marks nothing.
  store.SetPolicyModified(0);
  // Both marks are reset first, so that only the drawing below could set them again.
  store.GetCategory(NXCAT_INSTALL_TARGETS)->SetModified(0);
  Drawn(target);
  EXPECT_FALSE(store.IsPolicyModified());
  EXPECT_FALSE(store.GetCategory(NXCAT_INSTALL_TARGETS)->IsModified());

  // The host renamed: the next drawing shows the new name.
  loaded.Net("gw")->GetSet()->Rename(NxAtom("gw-east"));
  // A new DC is needed because the first one still holds the text "old".
  CRecordingDC dc2(300, 40);
  target->Draw(&dc2, &rect, 0, 0);
  ASSERT_EQ(dc2.Texts().size(), 1u);
  EXPECT_EQ(dc2.Texts()[0].text, "in.eth0@gw-east");
  EXPECT_TRUE(store.IsPolicyModified());

  // Copies keep the host; Contains compares host, interface and direction.
  CNxObject *copy = target->Clone(1, 7);
  ASSERT_NE(copy, target);
  EXPECT_TRUE(target->Contains(copy));
  // Only the copy's interface changes, so host and direction still agree and the one difference
  // must be enough. The gateway itself is no install target and is not contained either.
  SetAttrString(copy->GetSet(), "interface", "eth1");
  EXPECT_FALSE(target->Contains(copy));
  EXPECT_FALSE(target->Contains(loaded.Net("gw")));
  // The copy was never added to a category, so it is deleted here, unlike target, which was.
  delete copy;
}
