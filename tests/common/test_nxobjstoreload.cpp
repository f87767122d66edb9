// Loading the object store from the local set files of a folder.
#include <gtest/gtest.h>

#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjmenu.h"
#include "common/nxquery.h"
#include "common/nxqueryobj.h"
#include "common/nxsetsource.h"
#include "nxset/nxsetio.h"
#include "tests/common/storefixture.h"

using namespace storetest;

namespace {

class StoreLoad : public LocalStoreFixture {};

TEST_F(StoreLoad, FillsCategoriesTablesFixedObjectsAndMenus) {
  record();
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ((std::vector<std::string>{"BeginLoadObjects", "EndLoadObjects", "BeginLoadSetup", "EndLoadSetup"}),
            steps);

  // Tables bound to their slots and categories; a table the set lacks stays unbound.
  NxSet *objects = store->GetObjectsSet();
  ASSERT_NE(nullptr, objects);
  EXPECT_EQ(objects->Find(NxAtom("netobj")), store->m_netobj);
  EXPECT_EQ(store->m_netobj, cat(NXCAT_NETOBJ)->GetTable());
  EXPECT_EQ(objects->Find(NxAtom("servers")), cat(NXCAT_SERVERS)->GetTable());
  EXPECT_EQ(nullptr, store->m_netobjgraph);
  EXPECT_EQ(nullptr, cat(NXCAT_GRAPH)->GetTable());
  EXPECT_EQ(nullptr, store->m_netobjadtr);

  EXPECT_EQ((std::vector<std::string>{"web", "mail", "lan", "servers"}), names(cat(NXCAT_NETOBJ)));
  auto *group = DYNAMIC_DOWNCAST(CNxGroupObj, cat(NXCAT_NETOBJ)->Lookup("servers"));
  ASSERT_NE(nullptr, group);
  EXPECT_NE(nullptr, cat(NXCAT_SERVOBJ)->Lookup("mailsrv"));

  // Any over anyobj, Pseudo, and the All target from the setup's targobj.
  ASSERT_NE(nullptr, store->GetAnyObject());
  EXPECT_EQ(objects->Find(NxAtom("anyobj")), store->GetAnyObject()->GetSet());
  ASSERT_NE(nullptr, store->GetPseudoObject());
  EXPECT_STREQ("Pseudo", store->GetPseudoObject()->GetName());
  ASSERT_NE(nullptr, store->GetAllTarget());
  EXPECT_STREQ("All", store->GetAllTarget()->GetName());

  // Nested menus: the inactive "Client" menu gives its entries, each inactive;
  // "Drop" takes its Default entry's defaults and loses "Props...".
  EXPECT_EQ((std::vector<std::string>{"accept", "Encrypt", "ClientAuth", "SessionAuth", "Drop"}),
            names(store->GetActions()));
  CNxObject *clientAuth = cat(NXCAT_ACTIONS)->Lookup("ClientAuth");
  ASSERT_NE(nullptr, clientAuth);
  EXPECT_STREQ("true", GetAttrString(clientAuth->GetSet(), NxAtom("menu_inactive")));
  EXPECT_STREQ("", GetAttrString(cat(NXCAT_ACTIONS)->Lookup("accept")->GetSet(), NxAtom("menu_inactive")));
  NxSet *drop = cat(NXCAT_ACTIONS)->Lookup("Drop")->GetSet();
  EXPECT_STREQ("red", GetAttrString(drop, NxAtom("color")));
  EXPECT_STREQ("yes", GetAttrString(drop, NxAtom("log")));
  EXPECT_EQ(-1, FindAttrIndex(drop, "", "Props..."));
  EXPECT_EQ((std::vector<std::string>{"Long", "Short", "Account"}), names(store->GetTracks()));
  EXPECT_EQ((std::vector<std::string>{"Targets"}), names(store->GetInstallTargets()));
  // Each menu value is its class's object: actions by type, tracks and
  // targets by their own name, and a type no row names a plain menu object.
  struct Menu {
    int category;
    const char *name, *cls;
  } menus[] = {
      {NXCAT_ACTIONS, "accept", "CNxAcceptMenuObj"},   {NXCAT_ACTIONS, "Encrypt", "CNxEncryptMenuObj"},
      {NXCAT_ACTIONS, "ClientAuth", "CNxMenuObj"},     {NXCAT_ACTIONS, "Drop", "CNxDropMenuObj"},
      {NXCAT_TRACKS, "Long", "CNxTrackLongMenuObj"},   {NXCAT_TRACKS, "Short", "CNxTrackShortMenuObj"},
      {NXCAT_TRACKS, "Account", "CNxTrackAccountMenuObj"},
      {NXCAT_INSTALL_TARGETS, "Targets", "CNxTargetTargetsMenuObj"},
  };
  for (const Menu &m : menus) EXPECT_EQ(m.cls, ClassOf(cat(m.category), m.name)) << m.name;

  // Local mode: the definitions hold the object tables and the setup's lists.
  NxSet *definitions = store->GetDefinitions();
  ASSERT_NE(nullptr, definitions);
  EXPECT_EQ(store->m_netobj, definitions->Find(NxAtom("netobj")));
  EXPECT_NE(nullptr, definitions->Find(NxAtom("props")));
  EXPECT_NE(nullptr, definitions->Find(NxAtom("actobj")));
  EXPECT_EQ(300, store->GetSetupVersion());
  EXPECT_EQ(0, store->IsGlobalObjectName("web"));
}

// Which query lists each product mask loads into the four variant categories.
// A menu entry whose name is taken is refused and leaves a null in its list;
// whoever walks the list passes over it.
TEST_F(StoreLoad, RefusedTrackEntryIsPassedOver) {
  std::string setup = kSetup;
  setup.replace(setup.find(": (Long) : (Short) : (Account)"), 30, ": (Long) : (Account) : (Long)");
  folder.write("setup.nxs", setup);
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  EXPECT_EQ((std::vector<std::string>{"Long", "Account", "<null>"}), names(store->GetTracks()));
  EXPECT_EQ((std::vector<std::string>{"Account"}), names(*store->GetNoneAndAccountTracks()));
  CNxObjMenu menu(100, &store->GetTracks(), TRUE);
  EXPECT_EQ(cat(NXCAT_TRACKS)->Lookup("Long"), menu.GetObject(100));
  EXPECT_EQ(cat(NXCAT_TRACKS)->Lookup("Account"), menu.GetObject(101));
  EXPECT_EQ(nullptr, menu.GetObject(102));
  EXPECT_EQ(103, menu.GetNextId());
  EXPECT_EQ(2, menu.GetMenuItemCount());
}

// A stored query must read to its end: one that reads only in part is left
// out with a message naming it, never taken as its first half.
TEST_F(StoreLoad, QueryThatDoesNotReadWholeIsLeftOutLoudly) {
  std::string setup = kSetup;
  const std::string query = ":query (\"type = 'x'\")";
  setup.replace(setup.find(query), query.size(), ":query (\"type = 'host' or type = 'gateway'\")");
  folder.write("setup.nxs", setup);
  boxes.Answer(IDOK);
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find("type = 'host' or type = 'gateway'")) << boxes.Shown()[0].text;
  EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find("netobj")) << boxes.Shown()[0].text;
  EXPECT_EQ(nullptr, cat(NXCAT_NET_COLUMN_RULES)->Lookup("q-net"));
  EXPECT_NE(nullptr, cat(NXCAT_SERVICE_COLUMN_RULES)->Lookup("q-srv-nx"));
}

// The bundled policy's queries read whole: "Hosts" offers the gateway too.
TEST_F(StoreLoad, BundledQueriesReadWhole) {
  const std::string policy = std::string(NX_FIXTURES) + "/../../policy";
  store->SetLocalFolder(policy.c_str());
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  EXPECT_TRUE(boxes.Shown().empty());
  CNxObject *hosts = cat(NXCAT_NET_COLUMN_RULES)->Lookup("Hosts");
  ASSERT_NE(nullptr, hosts);
  CNxQuery query(GetAttrString(hosts->GetSet(), NxAtom("query")));
  ASSERT_EQ(1, query.ParseWhole());
  int offered = 0, gateways = 0;
  CNxObject *object = nullptr;
  CNxObjectCategory *net = cat(NXCAT_NETOBJ);
  for (POSITION pos = net->GetStartPosition(); pos;) {
    net->GetNextObject(pos, object);
    int truth = 0;
    if (!query.Evaluate(object->GetSet(), truth) || !truth) continue;
    ++offered;
    gateways += AttrEquals(object->GetSet(), NxAtom("type"), "gateway") ? 1 : 0;
  }
  EXPECT_GT(gateways, 0);
  EXPECT_GT(offered, gateways);
}

TEST_F(StoreLoad, ProductMaskChoosesQueryVariants) {
  struct Case {
    DWORD mask;
    std::vector<std::string> net, services, resources, exclusions;
  };
  const Case cases[] = {
      {0x1, {"q-net"}, {"q-srv-nx"}, {"q-res-nx"}, {"q-nag-nx", "q-nag"}},
      {0xb, {"q-net"}, {"q-srv"}, {"q-res"}, {"q-nag"}},
      {0x2, {"q-net-etm"}, {"q-srv-etm"}, {"q-res-etm"}, {"q-nag-etm", "q-nag"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mask);
    store = std::make_unique<CNxObjectStore>();
    g_store = store.get();
    store->SetLocalFolder(folder.dir().c_str());
    ASSERT_EQ(1, store->Load(c.mask, 0, 1));
    EXPECT_EQ(c.net, names(cat(NXCAT_NET_COLUMN_RULES)));
    EXPECT_EQ(c.services, names(cat(NXCAT_SERVICE_COLUMN_RULES)));
    EXPECT_EQ(c.resources, names(cat(NXCAT_RESOURCE_COLUMN_RULES)));
    EXPECT_EQ(c.exclusions, names(cat(NXCAT_GROUP_EXCLUSION_RULES)));
    // The exclusions end bound to the general list; the common lists load whatever the mask.
    EXPECT_EQ(store->GetSetupSet()->Find(NxAtom("queries2"))->Find(NxAtom("not_allowed_in_group")),
              cat(NXCAT_GROUP_EXCLUSION_RULES)->GetTable());
    EXPECT_EQ((std::vector<std::string>{"q-net-etm"}), names(cat(NXCAT_ETM_NET_RULES)));
    EXPECT_EQ((std::vector<std::string>{"q-users"}), names(cat(NXCAT_USER_RULES)));
    // A list the setup lacks is made empty and bound.
    ASSERT_NE(nullptr, cat(NXCAT_KEY_RULES)->GetTable());
    EXPECT_EQ(0, cat(NXCAT_KEY_RULES)->GetCount());
    EXPECT_TRUE(DYNAMIC_DOWNCAST(CNxQueryObj, cat(NXCAT_NET_COLUMN_RULES)->Lookup(c.net[0].c_str())));
  }
}

TEST_F(StoreLoad, EncryptionMethodsKeptOnlyWithEncryptAction) {
  record();
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  steps.clear();
  ASSERT_EQ(1, store->LoadEncryptionMethods());
  EXPECT_EQ((std::vector<std::string>{"BeginLoadEncryptionMethods", "EndLoadEncryptionMethods"}), steps);
  ASSERT_NE(nullptr, store->GetEncryptionMethods());
  NxSet *encrypt = cat(NXCAT_ACTIONS)->Lookup("Encrypt")->GetSet();
  EXPECT_STREQ("FWZ", GetAttrString(encrypt, NxAtom("datam")));
  EXPECT_STREQ("FWZ", GetAttrString(encrypt, NxAtom("keym")));
  EXPECT_STREQ("ISAKMP", GetAttrString(encrypt, NxAtom("scheme")));
  EXPECT_EQ(nullptr, encrypt->Find(NxAtom("isakmp")));  // only with a session
  EXPECT_EQ(1, store->GetVlanMode());

  // Without menu objects there is no "Encrypt" action: nothing kept, VLAN mode still read.
  store = std::make_unique<CNxObjectStore>();
  g_store = store.get();
  store->SetLocalFolder(folder.dir().c_str());
  ASSERT_EQ(1, store->Load(0x1, 0, 0));
  EXPECT_EQ(0, store->GetActions().GetCount());
  ASSERT_EQ(1, store->LoadEncryptionMethods());
  EXPECT_EQ(nullptr, store->GetEncryptionMethods());
  EXPECT_EQ(1, store->GetVlanMode());

  // Methods not defined: nothing kept; VLAN "no".
  folder.write("encrypt.nxs", "(methods :encryption_defined (false) :vlan (no))\n");
  store = std::make_unique<CNxObjectStore>();
  g_store = store.get();
  store->SetLocalFolder(folder.dir().c_str());
  store->SetVlanMode(1);
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  ASSERT_EQ(1, store->LoadEncryptionMethods());
  EXPECT_EQ(nullptr, store->GetEncryptionMethods());
  EXPECT_EQ(0, store->GetVlanMode());
}

TEST_F(StoreLoad, GlobalPolicyPrefixReadsObjectsFileOnly) {
  folder.write("gobjects.nxs", "(objects :netobj (\n: (global-host :type (host))))\n");
  store->SetFilePrefix("g");
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  EXPECT_EQ((std::vector<std::string>{"global-host"}), names(cat(NXCAT_NETOBJ)));
  EXPECT_EQ(300, store->GetSetupVersion());  // setup.nxs has no prefix
}

// Setups the software refuses: the message, a failed load, no menu or query objects.
TEST_F(StoreLoad, RefusedSetups) {
  for (const RefusedSetup &c : RefusedSetups()) {
    SCOPED_TRACE(c.messageId);
    folder.write("setup.nxs", c.setup);
    store = std::make_unique<CNxObjectStore>();
    g_store = store.get();
    store->SetLocalFolder(folder.dir().c_str());
    boxes.Clear();
    boxes.Answer(IDOK);
    EXPECT_EQ(0, store->Load(0x1, 0, 1));
    ExpectSetupRefused(boxes, c.messageId, store.get());
    EXPECT_EQ(nullptr, store->GetDefinitions());
    // The objects were loaded before the setup failed.
    EXPECT_EQ(4, cat(NXCAT_NETOBJ)->GetCount());
  }
}

TEST_F(StoreLoad, ParseErrorNamesFileAndLine) {
  folder.write("setup.nxs", "(setup\n\t:setup_version (300)\n\t:actobj ( : (a :type (x)\n\t)\n");
  boxes.Answer(IDOK);
  EXPECT_EQ(0, store->Load(0x1, 0, 1));
  ASSERT_EQ(1u, boxes.Shown().size());
  const std::string &text = boxes.Shown()[0].text;
  EXPECT_EQ(0u, text.find("Error while reading set file: ")) << text;
  EXPECT_NE(std::string::npos, text.find(folder.path("setup.nxs"))) << text;
  EXPECT_NE(std::string::npos, text.find("line")) << text;
  EXPECT_EQ(MB_ICONERROR, boxes.Shown()[0].icon());
}

TEST_F(StoreLoad, MissingObjectsFileIsReported) {
  std::filesystem::remove(folder.path("objects.nxs"));
  record();
  boxes.Answer(IDOK);
  EXPECT_EQ(0, store->Load(0x1, 0, 1));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Unable to open file: " + folder.path("objects.nxs"), boxes.Shown()[0].text);
  EXPECT_EQ(MB_ICONWARNING, boxes.Shown()[0].icon());
  // Every step still ends; nothing is loaded.
  EXPECT_EQ((std::vector<std::string>{"BeginLoadObjects", "EndLoadObjects", "BeginLoadSetup", "EndLoadSetup"}),
            steps);
  EXPECT_EQ(nullptr, store->GetObjectsSet());
  EXPECT_EQ(nullptr, store->GetSetupSet());
}

TEST_F(StoreLoad, ReloadKeepsMaskMenusAndStatusHandler) {
  record();
  ASSERT_EQ(1, store->Load(0xb, 0, 1));
  CNxObject *oldWeb = cat(NXCAT_NETOBJ)->Lookup("web");
  store->SetCopyBufferA(oldWeb);
  // A real copy (of an object copied on clone) is held beside the object itself.
  CNxObject *mail = cat(NXCAT_NETOBJ)->Lookup("mail");
  mail->AddFlags(NXOBJ_COPY_ON_CLONE);
  store->SetCopyBufferB(mail);
  ASSERT_NE(nullptr, store->m_copyBufferB);
  EXPECT_NE(mail, store->m_copyBufferB);
  EXPECT_EQ(nullptr, store->m_copyBufferB->GetCategory());
  folder.write("objects.nxs", "(objects :netobj (\n: (fresh :type (host))) :servobj (\n))\n");
  steps.clear();
  ASSERT_EQ(1, store->Reload(0, 0));
  EXPECT_EQ((std::vector<std::string>{"BeginLoadObjects", "EndLoadObjects", "BeginLoadSetup", "EndLoadSetup"}),
            steps);
  EXPECT_EQ((std::vector<std::string>{"fresh"}), names(cat(NXCAT_NETOBJ)));
  EXPECT_EQ(DWORD(0xb), store->GetProductMask());
  EXPECT_EQ((std::vector<std::string>{"q-srv"}), names(cat(NXCAT_SERVICE_COLUMN_RULES)));
  EXPECT_EQ(5, store->GetActions().GetCount());
  EXPECT_NE(nullptr, store->GetAllUsers());
  EXPECT_EQ(nullptr, store->m_copyBufferA);
  EXPECT_EQ(nullptr, store->m_copyBufferB);
  // The slots are usable again with the new objects.
  CNxObject *fresh = cat(NXCAT_NETOBJ)->Lookup("fresh");
  store->SetCopyBufferA(fresh);
  EXPECT_EQ(fresh, store->m_copyBufferA);
}

TEST(SetFileSource, BackupNames) {
  EXPECT_STREQ("/a/objects.old", CNxSetFileSource::BackupPath("/a/objects.nxs"));
  EXPECT_STREQ("/a/b.c/objects.old", CNxSetFileSource::BackupPath("/a/b.c/objects"));
  EXPECT_STREQ("x.y.old", CNxSetFileSource::BackupPath("x.y.nxs"));
  EXPECT_STREQ("plain.old", CNxSetFileSource::BackupPath("plain"));
}

TEST(SetFileSource, ExpandNestedMenuLeavesActiveMenusAlone) {
  NxSet *list = nxset_from_string(
      "(\n: (plain :type (a)) : (Sub :nested_menu (true) : (one :type (b)) : (two :type (c))) : (leaf :nested_menu "
      "(false) : (inner)))");
  ASSERT_NE(nullptr, list);
  nxset_addref(list);
  NxSet *result = CNxObjectStore::ExpandNestedMenu(list);
  std::vector<std::string> got;
  for (int i = 0; i < result->Count(); ++i) got.push_back(result->ValueAt(i)->Name().Text());
  EXPECT_EQ((std::vector<std::string>{"plain", "one", "two", "leaf"}), got);
  EXPECT_STREQ("", GetAttrString(result->ValueAt(1), NxAtom("menu_inactive")));
  nxset_release(result);
  nxset_release(list);
}

}  // namespace
