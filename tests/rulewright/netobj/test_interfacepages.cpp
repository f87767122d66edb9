// The three pages of an interface's sheet: the unique name, a router's
// description, the anti-spoofing choices and their checks, and the rates of
// the two directions with their presets and limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "netobj/interfacepages.h"
#include "netobj/res/rwnetobjres.h"
#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "shell/rulewright.h"
#include "tests/rulewright/support/sheetfixture.h"

namespace {

// Opens an interface's property sheet through scripted dialogs and checks what the sheet shows,
// which message boxes come up and what OK leaves in the interface's set. A test describes the
// interface and its owner as set text, builds the object with Face and passes a step to Edit,
// which plays it against the open sheet. Edit returns after the sheet has closed, so the stored
// attributes and the boxes are compared after it. Answers to message boxes must be queued before
// the sheet opens, in the order the boxes will come. The owner's text decides the outcome in most
// checks: its type, vendor and modules change what the pages allow.
CNxObjectStore *g_pageStore = nullptr;

class InterfacePages : public NetObjSheetFixture {
protected:
  std::unique_ptr<CRulewrightApp> app;
  CNxObjectCategory interfaces;

  // The base fixture goes first because its store is what the hook hands out. The hooks are set
  // after the application object is constructed, so they replace whatever was in place by then.
  void SetUp() override {
    NetObjSheetFixture::SetUp();
    app = std::make_unique<CRulewrightApp>();
    g_pageStore = &store;
    // The lambda captures nothing and reads the store through g_pageStore, which is pointed anew
    // at the current fixture's store for each test.
    NxSetAppHooks({[] { return g_pageStore; }, nullptr, nullptr, nullptr});
    app->GetAppConf().SetMode(RW_MODE_STANDARD);
    g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
    // A sibling named eth1 gives the check for unique names something to collide with.
    CNxInterface *other = new CNxInterface;
    other->AttachSet(ParseSet("(:officialname (eth1) :ipaddr (10.0.1.1) :netmask (255.255.255.0))"));
    interfaces.Add(other, "eth1");
  }
  // Undoes SetUp in reverse: the interfaces go while the application object still exists, and that
  // object goes before the base fixture is torn down.
  void TearDown() override {
    interfaces.RemoveAll();
    app.reset();
    NetObjSheetFixture::TearDown();
  }
  // An interface of a gateway (owner text) taken out of its category, as
  // the Interfaces tab hands it to its editor.
  std::unique_ptr<CNxInterface> Face(const std::string &entry, const char *owner) {
    auto face = std::make_unique<CNxInterface>();
    face->AttachSet(ParseSet(entry));
    // The reference taken here keeps the parsed owner set alive across SetOwnerContext. It is
    // released straight after, so the fixture holds none of its own.
    NxSet *ownerSet = nxset_addref(ParseSet(owner));
    face->SetOwnerContext(ownerSet, 0, store.GetCategory(NXCAT_NETOBJ));
    nxset_release(ownerSet);
    // Names the category without adding the interface to it. The category lists eth1 alone, so the
    // interface cannot run into its own entry when its name is checked.
    face->SetCategory(&interfaces);
    return face;
  }
  // The expectation has to be in the script before face->Edit() opens the sheet, and the script
  // stays alive until that call returns. The result is the editor's own, RW_EDIT_OK where a test
  // ends on an accepted OK.
  int Edit(CNxInterface *face, std::function<void(NxDialogDriver &)> step) {
    NxDialogScript script;
    script.Expect("Interface Properties", step);
    return face->Edit();
  }
  // Looks a tab up by caption, so the steps don't depend on page order. A missing caption is
  // recorded as a failure that doesn't stop the step, which then goes on with tab 0.
  static int TabOf(NxDialogDriver &d, const char *caption) {
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      if (d.Sheet()->GetPage(i)->GetCaption() == caption) return i;
    ADD_FAILURE() << caption;
    return 0;
  }
  // Groups are resolved again after each addition, over the whole category. Members are therefore
  // added before the group that names them, as .example.com is before with-domain.
  CNxObject *AddObject(const std::string &text, const CRuntimeClass *cls) {
    CNxObject *object = store.CreateObjectFromSet(ParseSet(text), store.GetCategory(NXCAT_NETOBJ), nullptr, cls, 0,
                                                  0, 0);
    store.ResolveGroups(store.GetCategory(NXCAT_NETOBJ));
    return object;
  }
  static const char *Attr(CNxObject *o, const char *key) { return GetAttrString(o->GetSet(), NxAtom(key)); }
};

const char kGateway[] = "(gw :type (gateway) :firewall (installed) :quaydam (installed))";
// Has neither a netaccess entry nor any rate, so a test that opens it sees the pages' defaults,
// such as the inbound rate of 192000.
const char kEntry[] = "(:officialname (eth0) :ipaddr (10.0.0.1) :netmask (255.255.255.0) :uid (u0))";

TEST_F(InterfacePages, NamesAreUniqueAmongTheOwnersInterfaces) {
  auto face = Face(kEntry, kGateway);
  boxes.Answer(IDOK);
  int result = Edit(face.get(), [](NxDialogDriver &d) {
    d.Type(IDC_IFGEN_NAME, "eth1");
    d.Click(IDOK);  // 226: the sheet stays
    d.Type(IDC_IFGEN_NAME, "");
    d.Type(IDC_IFGEN_NAME, "eth0");  // its own name again
    d.Click(IDOK);
  });
  EXPECT_EQ(RW_EDIT_OK, result);
  // One box for two clicks on OK: eth1 belongs to the sibling and was refused, while eth0, the
  // interface's own name, passed.
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Interface name must be unique", boxes.Shown()[0].text);
  EXPECT_EQ(UINT(MB_ICONEXCLAMATION), boxes.Shown()[0].icon());
  EXPECT_STREQ("eth0", Attr(face.get(), "officialname"));
}

TEST_F(InterfacePages, ARoutersInterfaceIsDescribedByItsName) {
  auto face = Face(kEntry, "(rt :type (router) :vendor (cisco))");
  int result = Edit(face.get(), [](NxDialogDriver &d) {
    d.Type(IDC_IFGEN_NAME, "Serial0");
    // A Cisco router checks only the plain choices.
    d.SelectTab(TabOf(d, "Security"));
    EXPECT_TRUE(d.Enabled(IDC_IFSEC_OTHERS));
    // The int casts give the braced list a single element type, which the range-based for needs to
    // deduce it.
    for (int id : {int(IDC_IFSEC_OTHERS_PLUS), int(IDC_IFSEC_OTHERS_COMBO), int(IDC_IFSEC_SPECIFIC),
                   int(IDC_IFSEC_SPECIFIC_COMBO)})
      EXPECT_FALSE(d.Enabled(id)) << id;
    d.Click(IDOK);
  });
  EXPECT_EQ(RW_EDIT_OK, result);
  EXPECT_STREQ("Serial0", Attr(face.get(), "officialname"));
  EXPECT_STREQ("Serial0", Attr(face.get(), "description"));
  // A 3Com router's description is its own.
  auto threeCom = Face(kEntry, "(rt :type (router) :vendor (3com))");
  // Set before the sheet opens, so that the page loads it. The rename to Serial1 must then leave
  // it alone, where the Cisco router's description followed the name.
  SetAttrString(threeCom->GetSet(), NxAtom("description"), "uplink");
  Edit(threeCom.get(), [](NxDialogDriver &d) {
    EXPECT_EQ("uplink", std::string(d.Text(IDC_IFGEN_DESCRIPTION)));
    d.Type(IDC_IFGEN_NAME, "Serial1");
    d.Click(IDOK);
  });
  EXPECT_STREQ("uplink", Attr(threeCom.get(), "description"));
}

TEST_F(InterfacePages, LeavingAnInterfaceOpenAsksFirst) {
  auto face = Face(kEntry, kGateway);
  boxes.Answer(IDNO).Answer(IDYES);
  int result = Edit(face.get(), [](NxDialogDriver &d) {
    d.SelectTab(TabOf(d, "Security"));
    d.Click(IDC_IFSEC_OPEN);
    d.Click(IDOK);  // No: the sheet stays
    d.Click(IDOK);
  });
  EXPECT_EQ(RW_EDIT_OK, result);
  ASSERT_EQ(2u, boxes.Shown().size());
  // rfind with position 0 can match at the start of the text alone, so a result of 0 means the
  // message begins with these words. The rest of the message is left unchecked.
  EXPECT_EQ(0u, boxes.Shown()[0].text.rfind("Attention: You have left this interface open!", 0));
  // The choice is kept as the name of the netaccess set itself, not as an attribute inside it.
  EXPECT_STREQ("Open !!!", face->GetSet()->Find(NxAtom("netaccess"))->Name().Text());
}

TEST_F(InterfacePages, OthersPlusRefusesGroupsWithDomainsOrClusterMembers) {
  AddObject("(.example.com :type (domain))", RUNTIME_CLASS(CNxDomainNetObj));
  AddObject("(with-domain :type (group) : (.example.com) : (web))", RUNTIME_CLASS(CNxGroupObj));
  AddObject("(m1 :type (gateway) :cluster_member (true))", RUNTIME_CLASS(CNxNetObj));
  AddObject("(members :type (group) : (m1))", RUNTIME_CLASS(CNxGroupObj));
  auto face = Face(kEntry, kGateway);
  boxes.Answer(IDOK).Answer(IDOK);
  Edit(face.get(), [](NxDialogDriver &d) {
    d.SelectTab(TabOf(d, "Security"));
    d.Click(IDC_IFSEC_OTHERS_PLUS);
    CComboBox *combo = dynamic_cast<CComboBox *>(d.Item(IDC_IFSEC_OTHERS_COMBO));
    ASSERT_NE(combo, nullptr);
    // Picks the entry by the name of the object behind it rather than by the text shown. If no
    // object has that name, the selection stays as it was.
    auto choose = [&](const char *name) {
      for (int i = 0; i < combo->GetCount(); ++i)
        if (std::string(static_cast<CNxObject *>(combo->GetItemDataPtr(i))->GetName()) == name)
          d.Select(IDC_IFSEC_OTHERS_COMBO, i);
    };
    choose("with-domain");
    d.Click(IDOK);
    choose("members");
    d.Click(IDOK);
    // After two refusals the sheet is still open, and a plain network is accepted. The set's name
    // then reads " + lan" and its allowed reference leads to lan.
    choose("lan");
    d.Click(IDOK);
  });
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ("You may not select a group that contains domains", boxes.Shown()[0].text);
  EXPECT_EQ(0u, boxes.Shown()[1].text.rfind("The Object you selected is not supported", 0));
  NxSet *access = face->GetSet()->Find(NxAtom("netaccess"));
  ASSERT_NE(access, nullptr);
  EXPECT_STREQ(" + lan", access->Name().Text());
  EXPECT_STREQ("lan", GetRefTargetName(access, "allowed"));
}

TEST_F(InterfacePages, ASpecificReferenceComesBackUnchanged) {
  auto face = Face("(:officialname (eth0) :ipaddr (10.0.0.1) :netmask (255.255.255.0) "
                   ":netaccess (:type (refobj) :refname (\"#_web\")))",
                   kGateway);
  // Taken before the sheet opens. The page shows the stored \"#_web\" as web, so comparing the
  // whole text afterwards proves that OK writes the reference back in its stored form.
  std::string before = SetText(face->GetSet()->Find(NxAtom("netaccess")));
  Edit(face.get(), [](NxDialogDriver &d) {
    d.SelectTab(TabOf(d, "Security"));
    EXPECT_EQ(1, d.Check(IDC_IFSEC_SPECIFIC));
    EXPECT_TRUE(d.Enabled(IDC_IFSEC_SPECIFIC_COMBO));
    EXPECT_EQ("web", std::string(d.Text(IDC_IFSEC_SPECIFIC_COMBO)));
    d.Click(IDOK);
  });
  EXPECT_EQ(before, SetText(face->GetSet()->Find(NxAtom("netaccess"))));
}

TEST_F(InterfacePages, RatesFromPresetsAndTheirLimits) {
  NxScopedManualClock clock;
  auto face = Face(kEntry, kGateway);
  SetAttrString(face->GetSet(), NxAtom("qd_inbound_active"), "true");
  // Six answers in order: four for the refused outbound rates, then No and Yes for the warning
  // about switching inbound off.
  boxes.Answer(IDOK).Answer(IDOK).Answer(IDOK).Answer(IDOK).Answer(IDNO).Answer(IDYES);
  Edit(face.get(), [&](NxDialogDriver &d) {
    d.SelectTab(TabOf(d, "Traffic Control"));
    EXPECT_EQ("Bps", std::string(d.Text(IDC_IFQD_INBOUND_UNIT)));
    EXPECT_EQ("192000", std::string(d.Text(IDC_IFQD_INBOUND_RATE))) << "the default rate";
    EXPECT_FALSE(d.Enabled(IDC_IFQD_OUTBOUND_RATE));
    d.Select(IDC_IFQD_INBOUND_RATE, 3);  // T1
    // The number takes the preset's place in the field through the message queue, so the clock is
    // moved on by hand and the queue pumped until it is empty. T1 carries 24 channels of 64000
    // bits, 1536000 bits or 192000 bytes a second, which is also the default rate.
    clock.Advance(50);
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    EXPECT_EQ("192000", std::string(d.Text(IDC_IFQD_INBOUND_RATE)));
    d.Click(IDC_IFQD_OUTBOUND);  // outbound on: its rate can be typed
    EXPECT_TRUE(d.Enabled(IDC_IFQD_OUTBOUND_RATE));
    // Zero, a word, a text that C's number parsing accepts as not-a-number, and a value beyond 32
    // bits. Each is refused with the sheet left open, so the next can be typed into the same
    // field.
    for (const char *bad : {"0", "abc", "nan", "99999999999"}) {
      d.Type(IDC_IFQD_OUTBOUND_RATE, bad);
      d.Click(IDOK);  // 5556
    }
    d.Type(IDC_IFQD_OUTBOUND_RATE, "1000");
    // Inbound was stored as active above, so this click turns it off. No to the warning keeps the
    // sheet open and the second OK asks again.
    d.Click(IDC_IFQD_INBOUND);  // inbound off: the warning, No
    d.Click(IDOK);
    d.Click(IDOK);  // Yes
  });
  ASSERT_EQ(6u, boxes.Shown().size());
  for (int i = 0; i < 4; ++i) EXPECT_EQ("Invalid Bandwidth value.", boxes.Shown()[i].text);
  EXPECT_EQ(0u, boxes.Shown()[4].text.rfind("This interface may be the LAST in the INSTALL ON cell", 0));
  // Switching a direction off clears its active flag but keeps its rate.
  EXPECT_STREQ("192000", Attr(face.get(), "qd_inbound_rate"));
  EXPECT_STREQ("1000", Attr(face.get(), "qd_outbound_rate"));
  EXPECT_STREQ("false", Attr(face.get(), "qd_inbound_active"));
  EXPECT_STREQ("true", Attr(face.get(), "qd_outbound_active"));
}

// The owner has no quaydam entry, unlike kGateway. Both rates then read Any, the inbound box
// cannot be switched, and OK closes the sheet with no answer queued for a message box.
TEST_F(InterfacePages, WithoutTheBandwidthModuleTheRatesReadAny) {
  auto face = Face(kEntry, "(gw :type (gateway) :firewall (installed) :compression (installed))");
  Edit(face.get(), [](NxDialogDriver &d) {
    d.SelectTab(TabOf(d, "Traffic Control"));
    EXPECT_EQ("Any", std::string(d.Text(IDC_IFQD_INBOUND_RATE)));
    EXPECT_EQ("Any", std::string(d.Text(IDC_IFQD_OUTBOUND_RATE)));
    EXPECT_FALSE(d.Enabled(IDC_IFQD_INBOUND));
    EXPECT_EQ(0, d.Check(IDC_IFQD_OUTBOUND));
    d.Click(IDOK);
  });
}

}  // namespace
