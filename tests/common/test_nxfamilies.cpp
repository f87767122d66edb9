// The object families of services, resources, servers, keys, times and
// encryption schemes: which class the store makes of a set, what each draws,
// what Edit does without and with the program's editor, and the compound
// service with a resource.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/nxcolor.h"
#include "common/nxencobj.h"
#include "common/nxkeyobj.h"
#include "common/nxobjeditors.h"
#include "common/nxresobj.h"
#include "common/nxsrvobj.h"
#include "common/nxsrvrobj.h"
#include "common/nxusrobj.h"
#include "familiesfixture.h"
#include "platform/core/msgbox.h"
#include "platform/test/recordingdc.h"

namespace {

// The table in EditWithoutAnEditorShowsTheBaseBehaviour is tested against this array by address as
// well as by text, so a row that expects this message has to name the constant. A second copy of
// the same words would still match the text but would skip the icon check.
const char kNotEditable[] = "The properties of this object cannot be edited by this version of the software!";

// Builds an object straight from its runtime class, past the store, with a set parsed from the
// text. The result is in no category, so the caller deletes it or files it. The class has to
// support dynamic creation and derive from CNxObject, because the pointer is used at once.
CNxObject *Make(const CRuntimeClass *cls, const char *text) {
  CNxObject *object = DYNAMIC_DOWNCAST(CNxObject, cls->CreateObject());
  object->AttachSet(nxset_from_string(text));
  return object;
}

// What one drawing left in the recording, as plain strings. The tests take pictures[0] as the
// object's symbol; any further entries are overlays.
struct Drawing {
  std::vector<std::string> pictures;
  std::vector<std::string> texts;
};

// Draws on a recording context of 400 by 40 and copies the names out, since the context is gone
// when the function returns. Drawing can also change the object: a compound service or a user
// access writes its name and colour and marks the store during Draw. Several tests therefore call
// this for the effect and drop the result.
Drawing Draw(CNxObject *object, DWORD flags = 0) {
  CRecordingDC dc(400, 40);
  CRect rect(0, 0, 400, 40);
  object->Draw(&dc, &rect, flags, 0);
  Drawing d;
  for (const CString &n : dc.PictureNames()) d.pictures.push_back(n.GetString());
  for (const NxDcOp &op : dc.Texts()) d.texts.push_back(op.text.GetString());
  return d;
}

// Google Test builds a new fixture for each test, so every test starts with its own store and its
// own list of scripted boxes. Registered editors are not held here; a test that registers one has
// to take it out again.
class FamiliesTest : public ::testing::Test {
protected:
  // A message box that no test has answered in advance is turned into a test failure here. That is
  // why the tests below can leave out a check for boxes they do not expect.
  void SetUp() override {
    InstallStoreHooks();
    NxDrawCleanup();
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
  }
  // The hooks are set through a free function and would outlive the fixture, so they are replaced
  // by empty ones before the store goes away.
  void TearDown() override { NxSetAppHooks({}); }
  NxScriptedMessageBoxes boxes;
  FamiliesStore loaded;
  // Refers into loaded, so it has to stay declared after it: members are initialised in the order
  // of declaration.
  CNxObjectStore &store = loaded.store;
};

}  // namespace

// Checks which class the store picks for each entry. The notes beside the rows show the spelling
// of the type: "Tcp", "tcp" and "TCP" all have to give CNxTCPsrvObj, so the type is matched
// without regard to letter case.
TEST_F(FamiliesTest, TheStoreMakesEachKindOfItsTable) {
  struct Case {
    int category;
    const char *name;
    const CRuntimeClass *cls;
  } cases[] = {
      {NXCAT_SERVOBJ, "ftp", RUNTIME_CLASS(CNxTCPsrvObj)},       // "Tcp"
      {NXCAT_SERVOBJ, "http", RUNTIME_CLASS(CNxTCPsrvObj)},      // "tcp"
      {NXCAT_SERVOBJ, "smtp-srv", RUNTIME_CLASS(CNxTCPsrvObj)},  // "TCP"
      {NXCAT_SERVOBJ, "ftp-sub", RUNTIME_CLASS(CNxCompTCPsrvObj)},
      {NXCAT_SERVOBJ, "dns", RUNTIME_CLASS(CNxUDPsrvObj)},
      {NXCAT_SERVOBJ, "nfs", RUNTIME_CLASS(CNxRPCsrvObj)},
      {NXCAT_SERVOBJ, "ping", RUNTIME_CLASS(CNxICMPsrvObj)},
      {NXCAT_SERVOBJ, "custom", RUNTIME_CLASS(CNxOtherSrvObj)},
      {NXCAT_SERVOBJ, "hi-ports", RUNTIME_CLASS(CNxPortsRangeSrvObj)},
      {NXCAT_SERVOBJ, "Web", RUNTIME_CLASS(CNxGroupObj)},
      {NXCAT_RESOURCES, "r1", RUNTIME_CLASS(CNxFtpResObj)},
      {NXCAT_RESOURCES, "u1", RUNTIME_CLASS(CNxUriResObj)},  // "URI"
      {NXCAT_RESOURCES, "e1", RUNTIME_CLASS(CNxETMUriResObj)},
      {NXCAT_RESOURCES, "s1", RUNTIME_CLASS(CNxSmtpResObj)},
      {NXCAT_RESOURCES, "rgroup", RUNTIME_CLASS(CNxResGroupObj)},  // not the plain group
      {NXCAT_SERVERS, "rad", RUNTIME_CLASS(CNxRadiusObj)},         // "RADIUS"
      {NXCAT_SERVERS, "policy", RUNTIME_CLASS(CNxLmsObj)},
      {NXCAT_SERVERS, "ufp1", RUNTIME_CLASS(CNxUfpSrvrObj)},
      {NXCAT_SERVERS, "cvp1", RUNTIME_CLASS(CNxCvpObj)},
      {NXCAT_SERVERS, "tac", RUNTIME_CLASS(CNxTacacsObj)},
      {NXCAT_SERVERS, "ldap", RUNTIME_CLASS(CNxLdapAuObj)},
      {NXCAT_SERVERS, "def", RUNTIME_CLASS(CNxDefenderObj)},
      {NXCAT_SERVERS, "ca1", RUNTIME_CLASS(CNxCAObj)},
      {NXCAT_SERVERS, "sgroup", RUNTIME_CLASS(CNxGroupObj)},
      {NXCAT_TIMEOBJ, "working_hours", RUNTIME_CLASS(CNxTimeObj)},
      {NXCAT_TIMEOBJ, "tgroup", RUNTIME_CLASS(CNxGroupObj)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CNxObject *object = loaded.Get(c.category, c.name);
    ASSERT_NE(object, nullptr);
    // The runtime classes are compared for identity, not with IsKindOf, so an object of a derived
    // or a base class fails too. This is what tells CNxResGroupObj from CNxGroupObj in the rgroup
    // row.
    EXPECT_EQ(object->GetRuntimeClass(), c.cls) << object->GetRuntimeClass()->m_lpszClassName;
  }
  // The resource group resolved its members like every group.
  CNxGroupObj *group = static_cast<CNxGroupObj *>(loaded.Get(NXCAT_RESOURCES, "rgroup"));
  EXPECT_EQ(group->GetMembers().GetCount(), 2);

  // Keys come from their own list.
  NxSet *keys = nxset_from_string("(keys : (k1 :type (SPI)) : (k2 :type (other)))");
  // The test takes a reference of its own before the call and gives it back at the end, so the
  // list stays valid while the keys made from it are looked up.
  nxset_addref(keys);
  store.CreateKeyObjects(keys);
  ASSERT_NE(loaded.Get(NXCAT_KEYS, "k1"), nullptr);
  EXPECT_EQ(loaded.Get(NXCAT_KEYS, "k1")->GetRuntimeClass(), RUNTIME_CLASS(CNxSpiKeyObj));
  EXPECT_EQ(loaded.Get(NXCAT_KEYS, "k2"), nullptr) << "no class for the type: nothing made";
  nxset_release(keys);
}

// An object without special marks draws exactly one picture and one text, its name. The picture
// names are compared with their letter case, so a row has to spell the symbol as the class does,
// although the bitmap lookup itself ignores case.
TEST_F(FamiliesTest, EachKindDrawsItsSymbol) {
  struct Case {
    int category;
    const char *name;
    const char *symbol;
  } cases[] = {
      {NXCAT_SERVOBJ, "ftp", "symbol_service_TCP"},
      {NXCAT_SERVOBJ, "ftp-sub", "symbol_service_COMPOUND_TCP"},
      {NXCAT_SERVOBJ, "dns", "symbol_service_UDP"},
      {NXCAT_SERVOBJ, "nfs", "symbol_service_RPC"},
      {NXCAT_SERVOBJ, "ping", "symbol_service_ICMP"},
      {NXCAT_SERVOBJ, "custom", "symbol_service_other"},
      {NXCAT_SERVOBJ, "hi-ports", "symbol_ports_range"},
      {NXCAT_RESOURCES, "r1", "SYMBOL_FTP_RESOURCE"},
      {NXCAT_RESOURCES, "u1", "SYMBOL_URI_RESOURCE"},
      {NXCAT_RESOURCES, "e1", "SYMBOL_ETM_URI_RESOURCE"},
      {NXCAT_RESOURCES, "s1", "SYMBOL_SMTP_RESOURCE"},
      {NXCAT_RESOURCES, "rgroup", "symbol_group"},
      {NXCAT_SERVERS, "rad", "symbol_radius"},
      {NXCAT_SERVERS, "policy", "symbol_lms_server"},
      {NXCAT_SERVERS, "ufp1", "symbol_uri_resource"},
      {NXCAT_SERVERS, "cvp1", "symbol_ftp_resource"},
      {NXCAT_SERVERS, "tac", "symbol_tacacs"},
      {NXCAT_SERVERS, "ldap", "symbol_ldap_au"},
      {NXCAT_SERVERS, "def", "symbol_defender"},
      {NXCAT_SERVERS, "ca1", "symbol_ca"},
      {NXCAT_TIMEOBJ, "working_hours", "SYMBOL_TIME"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CNxObject *object = loaded.Get(c.category, c.name);
    ASSERT_NE(object, nullptr);
    Drawing d = Draw(object);
    // The count has to be asserted before the element is read; with an empty vector, index 0 would
    // be undefined behaviour instead of a failed test.
    ASSERT_EQ(d.pictures.size(), 1u) << "the symbol is a picture of the resources";
    EXPECT_EQ(d.pictures[0], c.symbol);
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0], c.name);
    // Loaded once into the class's record.
    EXPECT_EQ(object->GetBitmap(0), object->GetBitmap(1));
    ASSERT_NE(object->GetSymbolInfo(), nullptr);
  }
  // Names match without regard to case: a UFP server and a URI resource draw one picture.
  EXPECT_EQ(NxFindBitmap("SYMBOL_URI_RESOURCE"), NxFindBitmap("symbol_uri_resource"));
  // The two classes share a picture but not a record: symbol information is kept per class, so
  // equal pictures do not make equal symbol infos.
  EXPECT_NE(loaded.Get(NXCAT_SERVERS, "ufp1")->GetSymbolInfo(), loaded.Get(NXCAT_RESOURCES, "u1")->GetSymbolInfo());
  // One symbol record per class, whatever the number of objects.
  EXPECT_EQ(loaded.Get(NXCAT_SERVOBJ, "ftp")->GetBitmap(0), loaded.Get(NXCAT_SERVOBJ, "http")->GetBitmap(0));
  EXPECT_STREQ(loaded.Get(NXCAT_SERVOBJ, "ftp")->GetSymbolInfo()->GetTypeName(), "Tcp");

  // This key is made by hand and filed nowhere, so the test deletes it itself.
  CNxObject *key = Make(RUNTIME_CLASS(CNxSpiKeyObj), "(k1 :type (spi))");
  Drawing d = Draw(key);
  ASSERT_EQ(d.pictures.size(), 1u);
  EXPECT_EQ(d.pictures[0], "SYMBOL_SPI_RESOURCE");
  delete key;
}

// Edit gives 2 in every row, whether a box appears or not, so the return value alone does not tell
// the two behaviours apart. The box is what separates them: null in the table means the class
// stays silent.
TEST_F(FamiliesTest, EditWithoutAnEditorShowsTheBaseBehaviour) {
  // The base classes have nothing to edit; the concrete ones fall back to their base without an editor.
  struct Case {
    const CRuntimeClass *cls;
    const char *box;  // null: no box
  } cases[] = {
      {RUNTIME_CLASS(CNxSrvObj), kNotEditable},
      {RUNTIME_CLASS(CNxTCPsrvObj), kNotEditable},
      {RUNTIME_CLASS(CNxResObj), kNotEditable},
      {RUNTIME_CLASS(CNxUriResObj), kNotEditable},
      {RUNTIME_CLASS(CNxTimeGenObj), kNotEditable},
      {RUNTIME_CLASS(CNxTimeObj), kNotEditable},
      {RUNTIME_CLASS(CNxKeyObj), kNotEditable},
      {RUNTIME_CLASS(CNxSpiKeyObj), kNotEditable},
      {RUNTIME_CLASS(CNxEncryptObj), kNotEditable},
      {RUNTIME_CLASS(CNxEncryptMachineObj), kNotEditable},
      {RUNTIME_CLASS(CNxEncryptClientObj), kNotEditable},
      {RUNTIME_CLASS(CNxEncryptNXZMenuObj), kNotEditable},
      {RUNTIME_CLASS(CNxEncryptManualIPSECMachineObj),
       "There is no specific editting to Manual IPSEC for a network object, you can edit Security Parameter "
       "Indices (SPI's) from the key management window."},
      {RUNTIME_CLASS(CNxEncryptISAKMPMachineObj), nullptr},
      {RUNTIME_CLASS(CNxEncMethodObj), nullptr},
      {RUNTIME_CLASS(CNxSrvrObj), nullptr},
      {RUNTIME_CLASS(CNxLmsObj), nullptr},
      {RUNTIME_CLASS(CNxResGroupObj), nullptr},
      {RUNTIME_CLASS(CNxCompoundSrvObj), nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cls->m_lpszClassName);
    // Forgets the boxes of the previous row; without this the count of one below would also
    // include earlier ones.
    boxes.Clear();
    // An answer is scripted just for the rows that expect a box. A silent class that shows one
    // after all is then caught twice, by the unscripted handler and by the empty check below.
    if (c.box) boxes.Answer(IDOK);
    CNxObject *object = Make(c.cls, "(o :color (red))");
    EXPECT_EQ(object->Edit(), 2);
    if (c.box) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, c.box);
      // Compares pointers on purpose: this picks the rows that use the shared message and leaves
      // out the one about Manual IPSEC, whose icon is not checked.
      if (c.box == kNotEditable) {
        EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
      }
    } else {
      EXPECT_TRUE(boxes.Shown().empty());
    }
    EXPECT_STREQ(GetAttrString(object->GetSet(), "color"), "red") << "nothing changed";
    delete object;
  }
  // A new resource of the base class gets the message instead of defaults.
  boxes.Clear();
  // The answer has to be in place before InitDefaults runs, since the box is shown inside that
  // call.
  boxes.Answer(IDOK);
  CNxObject *resource = Make(RUNTIME_CLASS(CNxResObj), "(r)");
  resource->InitDefaults();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, kNotEditable);
  delete resource;
}

// With an editor registered for the class, Edit hands over the object and passes on the editor's
// result. The editor answers 1 while the fallback gives 2, so the result shows which path was
// taken.
TEST_F(FamiliesTest, EditOpensTheProgramsEditorOfTheClass) {
  // These are static because the editor's functions are lambdas converted to plain function
  // pointers. Such a lambda cannot capture, so it can reach no local variables but static ones.
  static CNxObject *edited;
  static int defaults;
  // The first function stands for the editor's dialog: it notes the object and writes to its set,
  // so the test can see that the edit reached the object itself. The second one counts requests
  // for the defaults of a new object.
  static const NxObjectEditor editor = {[](CNxObject *object, int, int) {
                                          edited = object;
                                          SetAttrString(object->GetSet(), "comments", "edited");
                                          return 1;
                                        },
                                        [](CNxObject *) { ++defaults; }};
  const CRuntimeClass *classes[] = {RUNTIME_CLASS(CNxTCPsrvObj),         RUNTIME_CLASS(CNxUriResObj),
                                    RUNTIME_CLASS(CNxLmsObj),            RUNTIME_CLASS(CNxTimeObj),
                                    RUNTIME_CLASS(CNxSpiKeyObj),         RUNTIME_CLASS(CNxEncryptSKIPMachineObj),
                                    RUNTIME_CLASS(CNxEncryptISAKMPClientObj), RUNTIME_CLASS(CNxCompoundSrvObj)};
  for (const CRuntimeClass *cls : classes) {
    SCOPED_TRACE(cls->m_lpszClassName);
    // The registration is global to the program, not part of the fixture. It is withdrawn with
    // null after the row, because an editor left behind would change what tests that expect the
    // fallback see.
    NxRegisterObjectEditor(cls, &editor);
    CNxObject *object = Make(cls, "(o)");
    // Reset for every row, because a new object may get the address of the one just deleted. A
    // stale pointer could then equal it although the editor was not called.
    edited = nullptr;
    EXPECT_EQ(object->Edit(), 1);
    EXPECT_EQ(edited, object);
    EXPECT_STREQ(GetAttrString(object->GetSet(), "comments"), "edited");
    NxRegisterObjectEditor(cls, nullptr);
    delete object;
  }
  // No box was scripted or shown in the whole loop: a registered editor replaces the message
  // rather than following it.
  EXPECT_TRUE(boxes.Shown().empty());
  // The editor's defaults for a new resource, without the message.
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxSmtpResObj), &editor);
  CNxObject *smtp = Make(RUNTIME_CLASS(CNxSmtpResObj), "(s)");
  // Static variables keep their value when the test is repeated in one process, so the count
  // starts from zero here.
  defaults = 0;
  smtp->InitDefaults();
  EXPECT_EQ(defaults, 1);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxSmtpResObj), nullptr);
  delete smtp;

  // IKE of a host is edited for a given object; plain Edit opens nothing.
  static CNxObject *ikeFor;
  // The object in question is read while the editor runs, because the machine holds it just for
  // the length of EditIke. The null second member means this editor offers no defaults.
  static const NxObjectEditor ike = {[](CNxObject *object, int, int) {
                                       ikeFor = static_cast<CNxEncryptISAKMPMachineObj *>(object)->GetIkeObject();
                                       return 1;
                                     },
                                     nullptr};
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxEncryptISAKMPMachineObj), &ike);
  CNxEncryptISAKMPMachineObj *machine =
      static_cast<CNxEncryptISAKMPMachineObj *>(Make(RUNTIME_CLASS(CNxEncryptISAKMPMachineObj), "(gw1)"));
  ikeFor = nullptr;
  // The result is the real evidence here. Had the editor run, it would have returned 1, while
  // ikeFor could still be null because the machine has no object to edit for. So 2 shows that
  // plain Edit passed over the registered editor.
  EXPECT_EQ(machine->Edit(), 2);
  EXPECT_EQ(ikeFor, nullptr);
  CNxObject *gw = loaded.Get(NXCAT_NETOBJ, "gw");
  EXPECT_EQ(machine->EditIke(gw), 1);
  EXPECT_EQ(ikeFor, gw);
  // The machine forgets the object once the editor is closed, so a later plain Edit again finds
  // nothing to edit for.
  EXPECT_EQ(machine->GetIkeObject(), nullptr);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxEncryptISAKMPMachineObj), nullptr);
  delete machine;
}

// Scheme objects put the name of their scheme in place of their own. For example, a
// CNxEncryptSKIPMenuObj whose set is named gw1 draws the text "SKIP", while the base classes and
// the method item draw "gw1".
TEST_F(FamiliesTest, SchemeObjectsDrawTheirSchemeTextWithoutOverlays) {
  struct Case {
    const CRuntimeClass *cls;
    const char *text;
    const char *symbol;  // null: none
  } cases[] = {
      {RUNTIME_CLASS(CNxEncryptNXZMachineObj), "NXZ", "symbol_encrypt_nxz"},
      {RUNTIME_CLASS(CNxEncryptNXZMenuObj), "NXZ", "symbol_encrypt_nxz"},
      {RUNTIME_CLASS(CNxEncryptNXZClientObj), "NXZ", "symbol_encrypt_nxz"},
      {RUNTIME_CLASS(CNxEncryptSKIPMachineObj), "SKIP", "symbol_encrypt_skip"},
      {RUNTIME_CLASS(CNxEncryptSKIPMenuObj), "SKIP", "symbol_encrypt_skip"},
      {RUNTIME_CLASS(CNxEncryptManualIPSECMachineObj), "Manual IPSEC", "symbol_encrypt_man_ipsec"},
      {RUNTIME_CLASS(CNxEncryptManualIPSECMenuObj), "Manual IPSEC", "symbol_encrypt_man_ipsec"},
      {RUNTIME_CLASS(CNxEncryptISAKMPMachineObj), "IKE", "symbol_encrypt_ike"},
      {RUNTIME_CLASS(CNxEncryptISAKMPMenuObj), "IKE", "symbol_encrypt_ike"},
      {RUNTIME_CLASS(CNxEncryptISAKMPClientObj), "IKE", "symbol_encrypt_ike"},
      // The base classes have no scheme: their name, no symbol.
      {RUNTIME_CLASS(CNxEncryptObj), "gw1", nullptr},
      {RUNTIME_CLASS(CNxEncryptMachineObj), "gw1", nullptr},
      {RUNTIME_CLASS(CNxEncryptClientObj), "gw1", nullptr},
      // A method item is drawn as any object: its name and its symbol.
      {RUNTIME_CLASS(CNxEncMethodObj), "gw1", "symbol_enc_method"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cls->m_lpszClassName);
    // Marks that would give overlays to any other object.
    CNxObject *object = Make(c.cls, "(gw1 :firewall (installed) :level (1) :quaydam (installed))");
    Drawing d = Draw(object);
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0], c.text);
    // Three outcomes. A class without a symbol draws no picture at all. A scheme object draws
    // exactly its symbol, so an overlay would raise the count above one. The method item follows
    // the general drawing, where the marks in the set may add overlays, so just the first picture
    // is checked.
    if (!c.symbol) {
      EXPECT_TRUE(d.pictures.empty());
    } else if (object->IsKindOf(RUNTIME_CLASS(CNxEncryptObj))) {
      ASSERT_EQ(d.pictures.size(), 1u) << "the symbol and no overlay";
      EXPECT_EQ(d.pictures[0], c.symbol);
    } else {
      ASSERT_FALSE(d.pictures.empty());
      EXPECT_EQ(d.pictures[0], c.symbol);
    }
    delete object;
  }
  // Each role keeps its own record over the one picture.
  CNxObject *menu = Make(RUNTIME_CLASS(CNxEncryptNXZMenuObj), "(a)");
  CNxObject *machine = Make(RUNTIME_CLASS(CNxEncryptNXZMachineObj), "(b)");
  EXPECT_NE(menu->GetSymbolInfo(), machine->GetSymbolInfo());
  // Each class has a bitmap object of its own, so the pointers differ even for one picture. That
  // both show the same picture can be seen from the resource name alone.
  EXPECT_NE(menu->GetBitmap(0), machine->GetBitmap(0));
  EXPECT_STREQ(menu->GetBitmap(0)->GetResourceName(), machine->GetBitmap(0)->GetResourceName());
  delete menu;
  delete machine;
}

// Follows a service with a resource through its life: the class is chosen from the set, the set is
// attached, Fetch binds the two parts by name, and Draw writes what it derives from them into the
// set. The marks on the store and the category come from that last step.
TEST_F(FamiliesTest, CompoundServiceFollowsItsPartsAfterTheFirstDrawing) {
  // The name x and the colour blue are there to be replaced: the first drawing turns them into
  // "ftp->r1" and "orange".
  NxSet *set = nxset_from_string("(x :service (ftp) :resource (r1) :color (blue))");
  // This call chooses the class and no more. The set still has to be attached, and OnLoaded
  // called, by whoever asked for the object.
  CNxObject *compound = NewCompoundObject(set);
  ASSERT_NE(compound, nullptr);
  ASSERT_EQ(compound->GetRuntimeClass(), RUNTIME_CLASS(CNxCompoundSrvObj));
  compound->AttachSet(set);
  compound->OnLoaded();
  // The flag goes with the Clone further down, which has to give a new object and not the same
  // one.
  EXPECT_TRUE(compound->GetFlags() & NXOBJ_COPY_ON_CLONE);
  CNxObjectCategory *cells = store.GetCategory(NXCAT_SERVICE_COLUMN_RULES);
  // The object has to be in a category for the drawing to mark one; the check of cells->IsModified
  // below depends on it.
  ASSERT_TRUE(cells->Add(compound, "cell"));
  CNxObject *ftp = loaded.Get(NXCAT_SERVOBJ, "ftp");
  CNxObject *r1 = loaded.Get(NXCAT_RESOURCES, "r1");

  ASSERT_EQ(compound->Fetch(), 1);
  // Adding and fetching may leave marks of their own. They are cleared here so that those found
  // after Draw can come from the drawing alone.
  loaded.ClearModified();
  Drawing d = Draw(compound);
  EXPECT_STREQ(compound->GetName(), "ftp->r1");
  ASSERT_EQ(d.texts.size(), 1u);
  EXPECT_EQ(d.texts[0], "ftp->r1");
  ASSERT_EQ(d.pictures.size(), 1u);
  EXPECT_EQ(d.pictures[0], "SYMBOL_FTP_RESOURCE") << "the resource's symbol";
  NxSet *s = compound->GetSet();
  EXPECT_STREQ(GetAttrString(s, "type"), "Tcp");
  EXPECT_STREQ(GetAttrString(s, "icon"), "ftp");
  EXPECT_STREQ(GetAttrString(s, "color"), "orange");
  // The set holds the service's own set, so anything written through this attribute would change
  // the real ftp object as well.
  EXPECT_EQ(s->Find(NxAtom("service")), ftp->GetSet()) << "shared, not copied";
  EXPECT_EQ(s->Find(NxAtom("resource")), r1->GetSet());
  EXPECT_EQ(compound->GetColorIndex(), r1->GetColorIndex());
  EXPECT_TRUE(store.IsPolicyModified());
  EXPECT_TRUE(cells->IsModified());

  // A repaint with nothing changed marks nothing; a changed part is followed.
  loaded.ClearModified();
  Draw(compound);
  EXPECT_FALSE(store.IsPolicyModified());
  EXPECT_FALSE(cells->IsModified());
  // The colour is changed in the resource's set without telling the compound. The next Draw
  // compares, copies green into the compound's own set and marks the policy; until a drawing
  // happens, the change is not carried over.
  SetAttrString(r1->GetSet(), "color", "green");
  Draw(compound);
  EXPECT_STREQ(GetAttrString(s, "color"), "green");
  EXPECT_TRUE(store.IsPolicyModified());

  // Comparisons: the same object as either part; a copy over the same parts is Contains-equal.
  EXPECT_TRUE(compound->IsSameObject(ftp));
  EXPECT_TRUE(compound->IsSameObject(r1));
  // IsSameObject asks whether the argument is one of the parts, so another service of the same
  // kind is not enough.
  EXPECT_FALSE(compound->IsSameObject(loaded.Get(NXCAT_SERVOBJ, "http")));
  CNxObject *copy = compound->Clone(1, 5);
  ASSERT_NE(copy, compound);
  EXPECT_TRUE(compound->Contains(copy));
  EXPECT_TRUE(copy->Contains(compound));
  // Contains compares one compound with another, part by part. A bare service is no compound, so
  // it is not contained even though IsSameObject accepts it.
  EXPECT_FALSE(compound->Contains(ftp));
  CNxObject *other = NewCompoundObject(set);
  other->AttachSet(nxset_from_string("(y :service (http) :resource (r1))"));
  // Without this fetch the check below would prove little: unbound parts compare unequal anyway,
  // so it would pass whatever service the set names. Once bound, the two differ by http against
  // ftp alone.
  other->Fetch();
  EXPECT_FALSE(compound->Contains(other));
  delete other;
  delete copy;
}

// Covers a missing resource, a missing service and neither part named. One bound part is not
// enough for a derived name, type or colour, so Draw leaves the set as it was loaded.
TEST_F(FamiliesTest, UnresolvedCompoundServiceDrawsAsLoadedAndMarksNothing) {
  const char *sets[] = {"(as-loaded :service (ftp) :resource (nowhere) :color (blue))",
                        "(as-loaded :service (nothing) :resource (r1) :color (blue))",
                        "(as-loaded :color (blue))"};
  for (const char *text : sets) {
    SCOPED_TRACE(text);
    NxSet *set = nxset_from_string(text);
    CNxCompoundSrvObj *compound = new CNxCompoundSrvObj;
    compound->AttachSet(set);
    compound->OnLoaded();
    ASSERT_TRUE(store.GetCategory(NXCAT_SERVICE_COLUMN_RULES)->Add(compound, "cell"));
    // A user access differs in this point: its Fetch gives 0 when a name cannot be resolved.
    EXPECT_EQ(compound->Fetch(), 1) << "a missing part is no failure";
    loaded.ClearModified();
    Drawing d = Draw(compound);
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0], "as-loaded");
    EXPECT_FALSE(store.IsPolicyModified());
    EXPECT_STREQ(compound->GetName(), "as-loaded");
    // A bound compound gets its type during Draw, so the absence of the attribute shows that
    // nothing was written.
    EXPECT_FALSE(HasAttr(compound->GetSet(), "type"));
    EXPECT_EQ(compound->GetColorIndex(), ColorIndexFromName("blue")) << "the set's own colour";
    // Only the part that exists compares.
    CNxObject *ftp = loaded.Get(NXCAT_SERVOBJ, "ftp");
    CNxObject *r1 = loaded.Get(NXCAT_RESOURCES, "r1");
    // The expected value is taken from the object's own getter, which lets the same two lines
    // serve all three sets. Where the service is bound to ftp the comparison has to be true, and
    // where it is null it has to be false.
    EXPECT_EQ(compound->IsSameObject(ftp), compound->GetService() == ftp);
    EXPECT_EQ(compound->IsSameObject(r1), compound->GetResource() == r1);
    // Even the object itself is refused, so code that looks for an equal cell cannot rely on
    // Contains finding an unresolved one.
    EXPECT_FALSE(compound->Contains(compound)) << "unbound parts compare unequal";
    // Taken out of the category before it is deleted, under the key it was added with; otherwise
    // the category would keep a pointer to freed memory.
    store.GetCategory(NXCAT_SERVICE_COLUMN_RULES)->Remove(compound, "cell");
    delete compound;
  }
}

// Each server operation reports success, yet the object stays as it was: it is not flagged as
// fetched, it stays in its category and its attributes are unchanged. A result of 1 therefore does
// not mean that details were loaded.
TEST_F(FamiliesTest, KeysInLocalModeSendNothingAndSucceed) {
  CNxObject *key = Make(RUNTIME_CLASS(CNxSpiKeyObj), "(k1 :type (spi) :spi (100))");
  // With null for the key the object is filed under the name of its set, which is why the lookup
  // of "k1" below finds it.
  ASSERT_TRUE(store.GetCategory(NXCAT_KEYS)->Add(key, nullptr));
  EXPECT_EQ(key->Fetch(), 1);
  EXPECT_FALSE(key->GetFlags() & NXOBJ_FETCHED);
  EXPECT_EQ(key->SaveToServer(), 1);
  EXPECT_EQ(key->RemoveFromServer(), 1);
  EXPECT_EQ(store.GetCategory(NXCAT_KEYS)->Lookup("k1"), key) << "the caller removes it";
  EXPECT_STREQ(GetAttrString(key->GetSet(), "spi"), "100");
}

namespace {

// The users list as the store loads it: groups, users, a template, a directory group.
const char kUsers[] =
    "(users : (Sales :type (usrgroup) :color (green) : (alice) : (bob) : (nobody))"
    " : (alice :type (user) :color (red)) : (bob :type (user))"
    " : (std :type (template)) : (dir :type (extusrgroup) :color (navy))"
    " : (odd :type (usergroup)))";

}  // namespace

TEST_F(FamiliesTest, UsersListMakesItsClasses) {
  NxSet *users = nxset_from_string(kUsers);
  nxset_addref(users);
  store.CreateUserObjects(users);
  struct Case {
    const char *name;
    const CRuntimeClass *cls;
    const char *symbol;
  } cases[] = {
      {"Sales", RUNTIME_CLASS(CNxUserGroupObj), "symbol_user_group"},
      {"alice", RUNTIME_CLASS(CNxUserObj), "symbol_user"},
      {"std", RUNTIME_CLASS(CNxUserTemplateObj), "symbol_user_template"},
      {"dir", RUNTIME_CLASS(CNxExternalUserGroupObj), "symbol_ext_group"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CNxObject *object = loaded.Get(NXCAT_USERS, c.name);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRuntimeClass(), c.cls);
    // Pictures after the first are allowed here, so the test fixes the symbol and says nothing
    // about overlays.
    Drawing d = Draw(object);
    ASSERT_FALSE(d.pictures.empty());
    EXPECT_EQ(d.pictures[0], c.symbol);
  }
  // The type of this entry is "usergroup", not "usrgroup". An unknown type makes no object and
  // does not stop the rest of the list.
  EXPECT_EQ(loaded.Get(NXCAT_USERS, "odd"), nullptr);
  // Both calls go through CNxUserTemplateObj, yet the template and the user give different ids, so
  // the caption depends on the object and not on the type it is called through. The cast of alice
  // holds only while CNxUserObj derives from that class.
  EXPECT_EQ(static_cast<CNxUserTemplateObj *>(loaded.Get(NXCAT_USERS, "std"))->GetSheetCaptionId(), 605u);
  EXPECT_EQ(static_cast<CNxUserTemplateObj *>(loaded.Get(NXCAT_USERS, "alice"))->GetSheetCaptionId(), 606u);
  EXPECT_EQ(static_cast<CNxExternalUserGroupObj *>(loaded.Get(NXCAT_USERS, "dir"))->GetSheetCaptionId(), 61685u);
  nxset_release(users);
}

// Locally a template's set is the whole object: its fetch succeeds and
// counts as done, a user's fetch leaves the user as it was.
TEST_F(FamiliesTest, ATemplateInLocalModeCountsAsFetched) {
  NxSet *users = nxset_from_string(kUsers);
  nxset_addref(users);
  store.CreateUserObjects(users);
  CNxObject *tmpl = loaded.Get(NXCAT_USERS, "std");
  CNxObject *alice = loaded.Get(NXCAT_USERS, "alice");
  ASSERT_NE(tmpl, nullptr);
  ASSERT_NE(alice, nullptr);
  // Checked before the first fetch, so that the flag found afterwards is known to come from Fetch
  // and not from loading.
  EXPECT_FALSE(tmpl->GetFlags() & NXOBJ_FETCHED);
  EXPECT_EQ(tmpl->Fetch(), 1);
  EXPECT_TRUE(tmpl->GetFlags() & NXOBJ_FETCHED);
  EXPECT_EQ(alice->Fetch(), 1);
  EXPECT_FALSE(alice->GetFlags() & NXOBJ_FETCHED);
  // Releasing the details takes the flag away again, so the template counts as not fetched and can
  // be fetched anew.
  tmpl->ReleaseDetails();
  EXPECT_FALSE(tmpl->GetFlags() & NXOBJ_FETCHED);
  nxset_release(users);
}

// The group keeps two views of its content: the member objects and the names in its set. Fetch
// builds the first from the second, and SaveToServer writes the second from the first.
TEST_F(FamiliesTest, UserGroupInLocalModeRebuildsItsMembersAndKeepsUnknownNames) {
  NxSet *users = nxset_from_string(kUsers);
  nxset_addref(users);
  store.CreateUserObjects(users);
  CNxUserGroupObj *sales = static_cast<CNxUserGroupObj *>(loaded.Get(NXCAT_USERS, "Sales"));
  ASSERT_NE(sales, nullptr);
  EXPECT_EQ(sales->Fetch(), 1);
  EXPECT_FALSE(sales->GetFlags() & NXOBJ_FETCHED) << "nothing was fetched";
  // The set lists three names, but nobody matches no user, so two members are bound.
  ASSERT_EQ(sales->GetMembers().GetCount(), 2);
  EXPECT_EQ(sales->GetMembers().GetHead(), loaded.Get(NXCAT_USERS, "alice"));
  EXPECT_EQ(sales->GetMembers().GetTail(), loaded.Get(NXCAT_USERS, "bob"));
  // Fetching again rebuilds rather than adds.
  EXPECT_EQ(sales->Fetch(), 1);
  // Still two and not four: the member list is emptied before it is filled.
  EXPECT_EQ(sales->GetMembers().GetCount(), 2);

  EXPECT_EQ(sales->SaveToServer(), 1);
  NxSet *set = sales->GetSet();
  // The bound members come first and the unresolved name follows. It is kept although no object
  // stands for it, so saving does not drop a user who merely was not loaded.
  EXPECT_EQ(ElementNames(set), (std::vector<std::string>{"alice", "bob", "nobody"}));
  NxSet *alice = FindAttrValue(set, "", "alice");
  ASSERT_NE(alice, nullptr);
  EXPECT_NE(alice, loaded.Get(NXCAT_USERS, "alice")->GetSet()) << "a new set, not the user's own";
  EXPECT_STREQ(GetAttrString(alice, "color"), "red");
  EXPECT_STREQ(GetAttrString(alice, "type"), "user");
  NxSet *bob = FindAttrValue(set, "", "bob");
  ASSERT_NE(bob, nullptr);
  // GetAttrString alone could not show this, since the test needs to tell an empty colour from an
  // absent one.
  EXPECT_TRUE(HasAttr(bob, "color")) << "written even when the user has none";
  EXPECT_STREQ(GetAttrString(bob, "color"), "");
  // Rebuilding the list leaves the group's own colour alone.
  EXPECT_STREQ(GetAttrString(set, "color"), "green");
  // Saved twice, the list stays the same.
  EXPECT_EQ(sales->SaveToServer(), 1);
  // Saving twice neither doubles the members nor repeats the unresolved name.
  EXPECT_EQ(ElementNames(set), (std::vector<std::string>{"alice", "bob", "nobody"}));
  nxset_release(users);
}

// A user access joins a user group with a location. Fetch binds both by name and gives 1 only when
// both are resolved; "Any" counts as resolved without an object. Draw then writes the name as
// group@location, so "Sales" with the location lan becomes "Sales@lan".
TEST_F(FamiliesTest, UserAccessResolvesGroupAndLocation) {
  NxSet *users = nxset_from_string(kUsers);
  nxset_addref(users);
  store.CreateUserObjects(users);
  CNxObject *sales = loaded.Get(NXCAT_USERS, "Sales");
  CNxObject *lan = loaded.Get(NXCAT_NETOBJ, "lan");
  struct Case {
    const char *set;
    int resolves;
    const char *drawn;   // the name after drawing
    const char *symbol;  // null: none expected
  } cases[] = {
      {"(Sales@Any :type (usrgroup) :at (Any))", 1, "Sales@Any", "symbol_user_group"},
      {"(Sales :type (usrgroup) :at (lan))", 1, "Sales@lan", "symbol_user_group"},
      {"(All_Users@Any :type (usrgroup) :at (Any))", 1, "All Users@Any", "symbol_user_group"},
      {"(dir@Any :type (usrgroup) :at (Any))", 1, "dir@Any", "symbol_ext_group"},
      // Failures: an unknown group, a non-group, an unknown location, no location.
      {"(Nobody@Any :type (usrgroup) :at (Any))", 0, "Nobody@Any", "symbol_user_group"},
      {"(alice@Any :type (usrgroup) :at (Any))", 0, "alice@Any", "symbol_user_group"},
      {"(Sales@nowhere :type (usrgroup) :at (nowhere) :color (blue))", 0, "Sales@nowhere", "symbol_user_group"},
      {"(Sales :type (usrgroup))", 0, "Sales", "symbol_user_group"},
      {"(Sales@Any :type (usrgroup) :at (any))", 0, "Sales@Any", "symbol_user_group"},  // exact "Any"
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.set);
    // In the renaming below, 9 is the length of "All_Users". The text after it is kept, so
    // "All_Users@Any" becomes "All Users@Any".
    NxSet *set = nxset_from_string(c.set);
    // The text form has no names with spaces: "All_Users" stands for "All Users".
    if (!strncmp(set->Name().Text(), "All_Users", 9))
      set->Rename(NxAtom((std::string("All Users") + (set->Name().Text() + 9)).c_str()));
    CNxObject *source = NewCompoundObject(set);
    ASSERT_NE(source, nullptr);
    // The last but one row has no location at all and still gets this class, so the class does not
    // depend on the attribute "at" being there.
    ASSERT_EQ(source->GetRuntimeClass(), RUNTIME_CLASS(CNxUserSourceObj));
    source->AttachSet(set);
    source->OnLoaded();
    ASSERT_TRUE(store.GetCategory(NXCAT_USER_RULES)->Add(source, "cell"));
    EXPECT_EQ(source->Fetch(), c.resolves);
    loaded.ClearModified();
    Drawing d = Draw(source);
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0], c.drawn);
    ASSERT_FALSE(d.pictures.empty());
    // A resolved access borrows the symbol of its group, which is why dir shows the external
    // group. An unresolved one shows the plain user group.
    EXPECT_EQ(d.pictures[0], c.symbol);
    CNxUserSourceObj *typed = static_cast<CNxUserSourceObj *>(source);
    if (c.resolves) {
      EXPECT_STREQ(GetAttrString(source->GetSet(), "type"), "usrgroup");
      EXPECT_EQ(source->GetColorIndex(), typed->GetGroup()->GetColorIndex());
      EXPECT_TRUE(source->IsSameObject(typed->GetGroup()));
      // In a resolved access a null location means "Any": the attribute stays plain text. With a
      // real location the attribute holds that object's own set.
      if (typed->GetLocation()) {
        EXPECT_EQ(source->GetSet()->Find(NxAtom("at")), lan->GetSet()) << "shared, not copied";
        EXPECT_TRUE(source->IsSameObject(lan));
      } else {
        EXPECT_STREQ(GetAttrString(source->GetSet(), "at"), "Any");
        // "Any" is not taken as being every network object, so the access does not compare equal
        // to lan.
        EXPECT_FALSE(source->IsSameObject(lan));
      }
      CNxObject *copy = source->Clone(1, 3);
      EXPECT_TRUE(source->Contains(copy));
      delete copy;
      // A repaint with nothing changed marks nothing.
      loaded.ClearModified();
      Draw(source);
      EXPECT_FALSE(store.IsPolicyModified());
    } else {
      // Unbound: drawn as loaded, nothing marked, equal to nothing.
      EXPECT_FALSE(store.IsPolicyModified());
      EXPECT_FALSE(source->IsSameObject(sales));
      // As with the compound service, an unbound access does not even contain itself.
      EXPECT_FALSE(source->Contains(source));
    }
    store.GetCategory(NXCAT_USER_RULES)->Remove(source, "cell");
    delete source;
  }
  // The group's colour is followed, and Sales@Any differs from Sales@lan.
  CNxUserSourceObj a, b;
  // These two are local objects in no category, with neither a type nor OnLoaded. Binding and
  // drawing need just the name and the location.
  a.AttachSet(nxset_from_string("(Sales@Any :at (Any))"));
  b.AttachSet(nxset_from_string("(Sales@lan :at (lan))"));
  ASSERT_EQ(a.Fetch(), 1);
  ASSERT_EQ(b.Fetch(), 1);
  Draw(&a);
  // The set was made without a colour, so this value was written by Draw from the group.
  EXPECT_STREQ(GetAttrString(a.GetSet(), "color"), "green");
  // The group is the same in both; the location alone makes them different.
  EXPECT_FALSE(a.Contains(&b));
  EXPECT_TRUE(a.IsSameObject(sales));
  // A group is itself alone: a user access over Sales is not its member alice
  // (a rule cell holding Sales@Any does not go when alice goes).
  CNxObject *alice = loaded.Get(NXCAT_USERS, "alice");
  ASSERT_NE(nullptr, alice);
  auto *salesGroup = DYNAMIC_DOWNCAST(CNxGroupObj, sales);
  ASSERT_NE(nullptr, salesGroup);
  // Members are bound by Fetch, so it has to run before the search for alice.
  ASSERT_EQ(1, salesGroup->Fetch());
  // The membership is proved first. Otherwise the two checks below could pass simply because the
  // group was empty.
  ASSERT_NE(nullptr, salesGroup->GetMembers().Find(alice)) << "alice is a member of Sales";
  EXPECT_FALSE(sales->IsSameObject(alice));
  EXPECT_FALSE(a.IsSameObject(alice));
  nxset_release(users);
}
