// Interface targets: which target lies within which, equality, copies, the
// revalidation after a gateway's interfaces changed, and the shared symbols.
#include <gtest/gtest.h>

#include <memory>

#include "common/nxiftarget.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/collections.h"
#include "platform/qt/gdi.h"

namespace {

// The hook below is a lambda that captures nothing, so it can reach the current fixture's store
// only through a global.
CNxObjectStore *g_store = nullptr;

// The gateway gw has eth0 active both ways and eth1 active inbound only, with no outbound entry at
// all. The gateway other has no interfaces. The rates differ so that a label shows which interface
// and direction it was made from.
const char kObjects[] =
    "(objects :netobj (\"\""
    " : (gw :type (gateway)"
    "   :if-0 (\"\" :officialname (eth0) :uid (u0) :qd_inbound_active (true) :qd_inbound_rate (8000)"
    "     :qd_outbound_active (true) :qd_outbound_rate (3000))"
    "   :if-1 (\"\" :officialname (eth1) :uid (u1) :qd_inbound_active (true) :qd_inbound_rate (100)))"
    " : (other :type (gateway)))"
    " :anyobj (Any :color (Blue)))";
const char kSetup[] = "(setup :targobj (\"\" :default (Gateways) : (Gateways) : (Targets : (All :color (Blue)))))";

class InterfaceTargetTest : public ::testing::Test {
protected:
  // Built anew for each test, so the interface edits made by the revalidation test do not reach
  // the others.
  CNxObjectStore store;

  void SetUp() override {
    g_store = &store;
    NxSetAppHooks({[] { return g_store; }, nullptr, nullptr, nullptr});
    store.SetObjectsSet(nxset_from_string(kObjects));
    store.BindServerTables();
    store.CreateAllObjects();
    store.CreateAnyAndPseudo();
    NxSet *setup = nxset_from_string(kSetup);
    store.SetSetupSet(setup);
    ASSERT_TRUE(store.CreateAllTarget(setup->Find(NxAtom("targobj"))));
    // The formatter is static and would carry over between tests. With none set, labels take the
    // plain form the tests expect, such as "In 8000 Bps".
    CInterfaceTargetObj::SetRateFormatter(nullptr);
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the hook is gone before the
    // store it returns.
    NxSetAppHooks({});
    g_store = nullptr;
  }

  CNxObject *Gateway(const char *name = "gw") { return store.GetCategory(NXCAT_NETOBJ)->Lookup(name); }
  // An empty name stands for the whole gateway, and an empty uid for a target that has not learnt
  // one. The label starts empty, so any label seen later was made by Revalidate.
  std::unique_ptr<CInterfaceTargetObj> Target(const char *name, int direction, const char *uid = "",
                                               const char *gateway = "gw") {
    return std::make_unique<CInterfaceTargetObj>(Gateway(gateway), name, uid, direction, "");
  }
  // Reads the target's set, not its getters, so the tests can check that the two stay in step.
  static std::string Attr(CNxObject *object, const char *key) { return GetAttrString(object->GetSet(), key); }
};

TEST_F(InterfaceTargetTest, WithinAndEqualsFollowGatewayNameAndDirection) {
  // A target built without arguments is the All target, which has no gateway and is not counted as
  // a whole gateway.
  CInterfaceTargetObj all;
  auto whole = Target("", NXIF_EITHERBOUND);
  auto eth0 = Target("eth0", NXIF_EITHERBOUND, "u0");
  auto eth0In = Target("eth0", NXIF_INBOUND, "u0");
  auto eth0Out = Target("eth0", NXIF_OUTBOUND, "u0");
  auto eth1In = Target("eth1", NXIF_INBOUND, "u1");
  auto otherWhole = Target("", NXIF_EITHERBOUND, "", "other");

  EXPECT_TRUE(all.IsAll());
  EXPECT_EQ("All", Attr(&all, "interface"));
  EXPECT_EQ("eitherbound", Attr(&all, "direction"));
  EXPECT_TRUE(whole->IsWholeGateway());
  EXPECT_FALSE(eth0->IsWholeGateway());
  EXPECT_FALSE(all.IsWholeGateway());

  // A target lies within another if the other is at least as wide in gateway, interface and
  // direction. Inbound eth0 is within eitherbound eth0, the whole of gw and All, but not the
  // reverse, and a target is within itself.
  struct Case {
    CInterfaceTargetObj *a, *b;
    bool within;
  } cases[] = {
      {eth0In.get(), eth0.get(), true},     {eth0.get(), eth0In.get(), false},  {eth0In.get(), eth0Out.get(), false},
      {eth0In.get(), whole.get(), true},    {eth0In.get(), &all, true},         {whole.get(), &all, true},
      {eth1In.get(), eth0.get(), false},    {eth0.get(), otherWhole.get(), false}, {eth0In.get(), eth0In.get(), true},
  };
  for (const Case &c : cases) EXPECT_EQ(c.within, c.a->IsWithin(c.b) != 0);

  EXPECT_FALSE(eth0In->Equals(eth0.get()));
  EXPECT_TRUE(eth0In->Equals(Target("eth0", NXIF_INBOUND).get()));  // the uid is not compared
  // The same-object test: its gateway, or a target it lies within.
  EXPECT_TRUE(eth0In->IsSameObject(Gateway()));
  EXPECT_FALSE(eth0In->IsSameObject(Gateway("other")));
  EXPECT_TRUE(eth0In->IsSameObject(eth0.get()));
  EXPECT_FALSE(eth0->IsSameObject(eth0In.get()));

  CObList list;
  list.AddTail(eth0.get());
  list.AddTail(eth0In.get());
  // The list holds eitherbound eth0 at 0 and inbound eth0 at 1. The result is 1 although the
  // target also lies within the first, so the search goes by equality and not by containment.
  EXPECT_EQ(1, Target("eth0", NXIF_INBOUND)->FindInList(&list));
  EXPECT_EQ(-1, Target("eth0", NXIF_OUTBOUND)->FindInList(&list));
}

TEST_F(InterfaceTargetTest, CloneIsIndependent) {
  auto source = std::make_unique<CInterfaceTargetObj>(Gateway(), "eth0", "u0", NXIF_INBOUND, "In 8000 Bps", 8000, 3000);
  // Clone returns a new object that the caller owns, here through the unique_ptr.
  std::unique_ptr<CInterfaceTargetObj> copy(static_cast<CInterfaceTargetObj *>(source->Clone(1, 0)));
  EXPECT_TRUE(copy->Equals(source.get()));
  // Equals ignores the uid, so its copy has to be checked separately.
  EXPECT_EQ("u0", std::string(copy->GetUid()));
  EXPECT_EQ("In 8000 Bps", std::string(copy->GetLabel()));
  EXPECT_EQ(8000, copy->GetInboundRate());
  EXPECT_EQ(3000, copy->GetOutboundRate());
  // SetDirection also writes the target's set. The source still reading inbound shows that the two
  // do not share one.
  copy->SetDirection(NXIF_EITHERBOUND);
  EXPECT_EQ("inbound", Attr(source.get(), "direction"));
  EXPECT_EQ("eitherbound", Attr(copy.get(), "direction"));
}

TEST_F(InterfaceTargetTest, RevalidateFollowsTheGatewaysInterfaces) {
  // These point into the gateway's own set, so the edits below are what the next Revalidate sees.
  // The steps depend on their order.
  NxSet *gw = Gateway()->GetSet();
  NxSet *eth0 = gw->Find(NxAtom("if-0"));
  NxSet *eth1 = gw->Find(NxAtom("if-1"));

  auto in = Target("eth0", NXIF_INBOUND, "u0");
  auto either = Target("eth1", NXIF_EITHERBOUND, "u1");
  auto named = Target("eth0", NXIF_OUTBOUND);  // no uid: found by its name
  auto gone = Target("eth7", NXIF_INBOUND, "u7");
  auto whole = Target("", NXIF_EITHERBOUND);

  // Found by its name, a target takes the interface's uid, and so follows
  // the interface through a rename.
  EXPECT_EQ(1, named->Revalidate());
  EXPECT_EQ("u0", std::string(named->GetUid()));
  // The rate is eth0's outbound 3000, chosen by the target's direction.
  EXPECT_EQ("Out 3000 Bps", std::string(named->GetLabel()));

  // Only the name changes and the uid stays u0, which is how the targets that hold it find the
  // interface again.
  SetAttrString(eth0, "officialname", "lan0");
  EXPECT_EQ(1, in->Revalidate());
  EXPECT_EQ("lan0", std::string(in->GetInterfaceName()));
  EXPECT_EQ("lan0", Attr(in.get(), "interface"));
  EXPECT_EQ("In 8000 Bps", std::string(in->GetLabel()));

  // Only inbound is active on eth1: eitherbound narrows to it.
  EXPECT_EQ(1, either->Revalidate());
  // The narrowed direction is stored in the target and in its set, so it stays inbound from here
  // on.
  EXPECT_EQ(NXIF_INBOUND, either->GetDirection());
  EXPECT_EQ("inbound", Attr(either.get(), "direction"));
  EXPECT_EQ("In 100 Bps", std::string(either->GetLabel()));

  EXPECT_EQ(1, named->Revalidate());
  EXPECT_EQ("lan0", std::string(named->GetInterfaceName()));
  EXPECT_EQ("lan0", Attr(named.get(), "interface"));
  // One that never learnt a uid is lost to a rename: the gateway's editor
  // teaches the targets the uids it gives before a rename can happen.
  auto late = Target("eth0", NXIF_OUTBOUND);
  EXPECT_EQ(0, late->Revalidate());
  SetAttrString(eth0, "officialname", "eth0");

  // Neither the uid u7 nor the name eth7 is on the gateway, so both ways of finding it fail.
  EXPECT_EQ(0, gone->Revalidate());
  // A whole gateway names no interface, so renames and inactive directions do not affect it.
  EXPECT_EQ(1, whole->Revalidate());

  // Both directions off: it goes, and nothing about it changed.
  SetAttrString(eth1, "qd_inbound_active", "false");
  auto both = Target("eth1", NXIF_EITHERBOUND, "u1");
  EXPECT_EQ(0, both->Revalidate());
  // A failed Revalidate must not narrow the target first, so the old direction is still there in
  // both places.
  EXPECT_EQ(NXIF_EITHERBOUND, both->GetDirection());
  EXPECT_EQ("eitherbound", Attr(both.get(), "direction"));
  // This target was narrowed to inbound earlier, and that direction has now been switched off.
  EXPECT_EQ(0, either->Revalidate());
}

TEST_F(InterfaceTargetTest, SymbolsLiveFromTheFirstTargetToTheLast) {
  CBitmap *first = nullptr;
  {
    auto in = Target("eth0", NXIF_INBOUND);
    auto out = Target("eth0", NXIF_OUTBOUND);
    first = in->GetBitmap(0);
    ASSERT_NE(nullptr, first);
    EXPECT_NE(first, out->GetBitmap(0));
    // The symbol depends on the direction and not on the interface: inbound eth1 shares the bitmap
    // of inbound eth0, while outbound and eitherbound have their own.
    EXPECT_EQ(first, Target("eth1", NXIF_INBOUND)->GetBitmap(0));
    EXPECT_NE(first, Target("eth1", NXIF_EITHERBOUND)->GetBitmap(0));
  }
  // All gone: the next target loads them again.
  auto again = Target("eth0", NXIF_INBOUND);
  // The new pointer is not compared with first, because the old bitmap is gone and its address may
  // or may not be used again.
  EXPECT_NE(nullptr, again->GetBitmap(0));
}

}  // namespace
