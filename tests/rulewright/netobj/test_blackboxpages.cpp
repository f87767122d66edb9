// The embedded Setup page and the PIX private-link connections: the keys'
// form, the refused names and a reader's view of the list.
#include <memory>
#include <string>
#include <vector>

#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "netobj/blackboxpages.h"
#include "netobj/res/rwdeviceres.h"
#include "platform/qt/listctrl.h"
#include "shell/rulewright.h"
#include "tests/rulewright/support/sheetfixture.h"

namespace {

// Runs the property sheets of PIX and embedded devices through scripted dialogs and checks what
// each run leaves in the object's attribute set. The fixture makes its store reachable through the
// application hook, and the tests build devices from set text in that store. A handler acts on
// each dialog while it is open, and answers for message boxes are queued before the click that
// raises them. Once the sheet has closed, the tests compare the result code, the recorded box
// texts and the stored attributes. PIX tests take the device out of its category around Edit and
// put it back afterwards.
CNxObjectStore *g_pixStore = nullptr;

class BlackboxPagesTest : public NetObjSheetFixture {
protected:
  std::unique_ptr<CRulewrightApp> app;

  void SetUp() override
  {
    NetObjSheetFixture::SetUp();
    // The application is created before the hooks are set, so the hooks installed here are the
    // ones in force during the test.
    app = std::make_unique<CRulewrightApp>();
    g_pixStore = &store;
    // The lambda captures nothing and reads the file-level pointer on each call, so the pointer
    // has to be assigned before anything asks for the store.
    NxSetAppHooks({[] { return g_pixStore; }, nullptr, nullptr, nullptr});
    app->GetAppConf().SetMode(RW_MODE_STANDARD);
    // In both menus the default is not the first entry: here it is "25 Nodes" after Unlimited, and
    // in the ramp menu it is Unlimited after "16 Nodes". A page that simply took the first row
    // would fail the licence checks below.
    store.GetSetupSet()->Set(NxAtom("embedded_licmenu"),
                             ParseSet("(embedded_licmenu : (Unlimited) : (\"25 Nodes\") :default_method (\"25 Nodes\"))"));
    store.GetSetupSet()->Set(NxAtom("embedded_licmenu_ramp"),
                             ParseSet("(embedded_licmenu_ramp : (\"16 Nodes\") : (Unlimited) :default_method (Unlimited))"));
  }
  void TearDown() override
  {
    app.reset();
    // Set again once the application is gone, so the store can still be reached while the base
    // class tears down.
    NxSetAppHooks({[] { return g_pixStore; }, nullptr, nullptr, nullptr});
    NetObjSheetFixture::TearDown();
  }
  // The set is attached before Add, so the category receives an object that already has its name
  // and type. A failed Add is reported with the text but does not stop the test, and the object is
  // returned either way.
  CNxObject *Make(const CRuntimeClass *cls, const std::string &text)
  {
    CNxObject *object = static_cast<CNxObject *>(cls->CreateObject());
    object->AttachSet(ParseSet(text));
    EXPECT_TRUE(store.GetCategory(NXCAT_NETOBJ)->Add(object, nullptr)) << text;
    return object;
  }
  // Remove only takes the object out of the category and leaves it alive, so the delete has to
  // follow it, in this order.
  void Drop(CNxObject *object)
  {
    store.GetCategory(NXCAT_NETOBJ)->Remove(object, nullptr);
    delete object;
  }
  // A PIX with one connection to "far", and the far PIX.
  CNxObject *Pix(const std::string &more = "")
  {
    Make(RUNTIME_CLASS(CNxBlackboxNetObj),
         "(far :type (blackbox) :vendor (cisco) :ipaddr (203.0.113.9)"
         " :if-0 (:ipaddr (203.0.113.9)) :if-1 (:ipaddr (10.3.0.1)))");
    Make(RUNTIME_CLASS(CNxBlackboxNetObj),
         "(near-2 :type (blackbox) :vendor (cisco) :ipaddr (203.0.113.5) :if-0 (:ipaddr (10.5.0.1)))");
    // The extra text goes in just before the closing bracket, so it must be complete attributes
    // with a leading space. The list starts with one connection, to "far", which the duplicate
    // check relies on.
    return Make(RUNTIME_CLASS(CNxBlackboxNetObj),
                "(near :type (blackbox) :vendor (cisco) :ipaddr (203.0.113.1) :color (blue)"
                " :firewall (not-installed) :key_age (10) :xlate_timeout (600) :conn_timeout (600)"
                " :remote_pixs (: (far :remote_pix (:type (refobj) :refname (\"#_far\")) :inside_addr (10.3.0.1)"
                " :outside_addr (203.0.113.9) :is_active (yes)))" +
                    more + ")");
  }
  // The Setup page is the last tab, so its index is taken from the page count and not fixed.
  static void ToSetupB(NxDialogDriver &d) { d.SelectTab(d.Sheet()->GetPageCount() - 1); }
  // Gives -1 both when the control is not a combo box and when no row matches the whole text; the
  // search starts at the top.
  static int ComboIndex(NxDialogDriver &d, int id, const char *text)
  {
    CComboBox *combo = dynamic_cast<CComboBox *>(d.Item(id));
    return combo ? combo->FindStringExact(-1, text) : -1;
  }
};

TEST_F(BlackboxPagesTest, KeysAreHexWithoutTheirPrefixAndNamesAreUnique)
{
  CNxObject *pix = Pix(" :internal_if (:internal_if-0 (:type (refobj) :refname (\"#_far\")))");
  NxDialogScript script;
  // Handlers are used up in the order they were queued. This one stays active while each click on
  // New opens a keys dialog, so the first New runs the second handler and the second New runs the
  // third.
  script.Expect("Integrated FireWall Properties", [&](NxDialogDriver &d) {
    ToSetupB(d);
    // A second connection to the same PIX is refused.
    d.Click(IDC_PIXB_NEW);
    d.Click(IDC_PIXB_NEW);
    d.Click(IDOK);
  });
  script.Expect("Pix Encryption Keys", [&](NxDialogDriver &d) {
    EXPECT_TRUE(d.Enabled(IDC_PIXK_REMOTE));
    d.Select(IDC_PIXK_REMOTE, ComboIndex(d, IDC_PIXK_REMOTE, "far"));
    // Neither address is typed: choosing the remote PIX fills in its main address and the first
    // interface address that differs from it.
    EXPECT_EQ(std::string(d.Text(IDC_PIXK_OUTSIDE)), "203.0.113.9");
    EXPECT_EQ(std::string(d.Text(IDC_PIXK_INSIDE)), "10.3.0.1");
    // The box opens inside the click on OK, so its answer must be waiting beforehand. The refusal
    // leaves the dialog open, and Cancel then closes it without adding a row.
    boxes.Answer(IDOK);
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Click(IDCANCEL);
  });
  script.Expect("Pix Encryption Keys", [&](NxDialogDriver &d) {
    d.Select(IDC_PIXK_REMOTE, ComboIndex(d, IDC_PIXK_REMOTE, "near-2"));
    // The address of the first interface that is not the PIX's own.
    EXPECT_EQ(std::string(d.Text(IDC_PIXK_INSIDE)), "10.5.0.1");
    // The 0x prefix is accepted on input and dropped on storing, which the check for "1F" below
    // confirms. The second key is not hexadecimal, so the first OK is refused.
    d.Type(IDC_PIXK_KEY1, "0x1F");
    d.Type(IDC_PIXK_KEY2, "xyz");
    boxes.Answer(IDOK);
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    // An empty second key is allowed, so clearing it is enough for the next OK to close the
    // dialog.
    d.Type(IDC_PIXK_KEY2, "");
    d.Click(IDC_PIXK_ACTIVE_YES);
    d.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  std::string before = SetText(pix->GetSet());
  CNxObjectCategory *category = pix->GetCategory();
  // The object is out of its category while the sheet runs and goes back only after Edit returns,
  // whatever the result.
  category->Remove(pix, nullptr);
  EXPECT_EQ(pix->Edit(), RW_EDIT_OK);
  category->Add(pix, nullptr);
  // Nothing left in the script means that both keys dialogs really opened; without this check,
  // expectations inside a handler that never ran would go unnoticed.
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "Remote PIX name already exists");
  // A result of 0 from rfind with start 0 means the text begins with this phrase; the rest of the
  // message is left open.
  EXPECT_EQ(boxes.Shown()[1].text.rfind("Value is not valid!", 0), 0u);
  NxSet *list = pix->GetSet()->Find(NxAtom("remote_pixs"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 2);
  // The new connection goes after the existing one, so "far" stays at index 0 and "near-2" is at
  // index 1.
  NxSet *added = list->ValueAt(1);
  EXPECT_STREQ(added->Name().Text(), "near-2");
  EXPECT_STREQ(GetAttrString(added, NxAtom("key1")), "1F");
  EXPECT_STREQ(GetAttrString(added, NxAtom("is_active")), "yes");
  // This address was filled in by the choice of remote PIX, so it shows that derived fields are
  // stored along with typed ones.
  EXPECT_STREQ(GetAttrString(added, NxAtom("outside_addr")), "203.0.113.5");
  EXPECT_STREQ(GetRefName(added, NxAtom("remote_pix")), "near-2");
  EXPECT_NE(SetText(pix->GetSet()), before);
}

TEST_F(BlackboxPagesTest, EditAndRemoveNeedASelectedConnection)
{
  CNxObject *pix = Pix(" :internal_if (:internal_if-0 (:type (refobj) :refname (\"#_far\")))");
  NxDialogScript script;
  script.Expect("Integrated FireWall Properties", [&](NxDialogDriver &d) {
    ToSetupB(d);
    // One answer for each of the two clicks made with no row selected. The later Remove has a
    // selection and asks nothing, so the count of two boxes below also covers that click.
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    d.Click(IDC_PIXB_EDIT);
    d.Click(IDC_PIXB_REMOVE);
    d.ClickListItem(IDC_PIXB_LIST, 0);
    d.Click(IDC_PIXB_REMOVE);
    // The row leaves the list at once, but the object's set is untouched until OK; after Cancel
    // its text must equal the copy taken before.
    EXPECT_EQ(dynamic_cast<CListCtrl *>(d.Item(IDC_PIXB_LIST))->GetItemCount(), 0);
    d.Click(IDCANCEL);
  });
  CNxObjectCategory *category = pix->GetCategory();
  std::string before = SetText(pix->GetSet());
  category->Remove(pix, nullptr);
  EXPECT_EQ(pix->Edit(), RW_EDIT_CANCEL);
  category->Add(pix, nullptr);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "Must specify a name for the remote Pix");
  EXPECT_EQ(boxes.Shown()[1].text, "Must specify a name for the remote Pix");
  EXPECT_EQ(SetText(pix->GetSet()), before);
}

TEST_F(BlackboxPagesTest, AReaderViewsTheConnections)
{
  CNxObject *pix = Pix();
  // The permissions are changed after the devices are in the store and before the sheet opens,
  // since the page's buttons depend on them.
  store.SetPermissions(0x1);
  NxDialogScript script;
  script.Expect("Integrated FireWall Properties", [&](NxDialogDriver &d) {
    ToSetupB(d);
    EXPECT_EQ(std::string(d.Text(IDC_PIXB_EDIT)), "&View");
    EXPECT_TRUE(d.Enabled(IDC_PIXB_EDIT));
    EXPECT_TRUE(d.Enabled(IDC_PIXB_LIST));
    EXPECT_FALSE(d.Enabled(IDC_PIXB_NEW));
    EXPECT_FALSE(d.Enabled(IDC_PIXB_REMOVE));
    // A double click on a row opens the same keys dialog, so a reader can look at a connection
    // although New and Remove are disabled.
    d.DoubleClickListItem(IDC_PIXB_LIST, 0);
    d.Click(IDCANCEL);
  });
  script.Expect("Pix Encryption Keys", [&](NxDialogDriver &d) {
    EXPECT_EQ(std::string(d.Text(IDC_PIXK_INSIDE)), "10.3.0.1");
    CComboBox *remote = dynamic_cast<CComboBox *>(d.Item(IDC_PIXK_REMOTE));
    // A failed ASSERT in a handler leaves only the handler, not the test; here it guards the
    // pointer and the row index used below.
    ASSERT_NE(remote, nullptr);
    ASSERT_GE(remote->GetCurSel(), 0);
    // Each row carries its object as item data, so the selected PIX is identified by the object
    // itself and not by the displayed text.
    EXPECT_STREQ(static_cast<CNxObject *>(remote->GetItemDataPtr(remote->GetCurSel()))->GetName(), "far");
    EXPECT_FALSE(d.Enabled(IDC_PIXK_REMOTE));
    EXPECT_FALSE(d.Enabled(IDC_PIXK_INSIDE));
    EXPECT_FALSE(d.Enabled(IDC_PIXK_KEY1));
    d.Click(IDCANCEL);
  });
  CNxObjectCategory *category = pix->GetCategory();
  category->Remove(pix, nullptr);
  EXPECT_EQ(pix->Edit(), RW_EDIT_CANCEL);
  category->Add(pix, nullptr);
  EXPECT_EQ(script.Remaining(), 0u);
}

// Each row gives a device, whether the interface field is shown, whether it may stay empty, the
// licence expected and whether a note appears. The two BayRS rows differ only in the stored
// licence: with the default "25 Nodes" an empty interface blocks OK, while Unlimited lets OK
// through with a note.
TEST_F(BlackboxPagesTest, EmbeddedSetupByVendorAndLicence)
{
  struct Case {
    const char *what;
    const char *set;
    bool field;     // External Interface shown
    bool required;  // OK with it empty refused
    const char *licence;
    bool warns;  // the General page's note that the interface is missing
  } cases[] = {
      {"Nokia", "(d :type (blackbox) :vendor (RAMP) :firewall (installed))", false, false, "Unlimited", false},
      {"CES", "(d :type (blackbox) :vendor (CES) :firewall (installed))", true, false, "25 Nodes", false},
      {"BayRS", "(d :type (router) :vendor (\"bay networks\") :firewall (installed))", true, true, "25 Nodes", false},
      {"BayRS unlimited", "(d :type (router) :vendor (\"bay networks\") :firewall (installed) :embedded_lictype (Unlimited))",
       true, false, "Unlimited", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = std::string(c.set).insert(strlen(c.set) - 1, " :ipaddr (10.8.0.1) :color (blue)");
    const CRuntimeClass *cls =
        strstr(c.set, "router") ? RUNTIME_CLASS(CNxRouterNetObj) : RUNTIME_CLASS(CNxBlackboxNetObj);
    CNxObject *device = Make(cls, text);
    // Boxes are counted per case, so those of the previous one are cleared first. An answer is
    // queued only where a box is expected.
    boxes.Clear();
    if (c.required || c.warns)
      boxes.Answer(IDOK);
    int result = EditObject(device, strstr(c.set, "router") ? "Router Properties" : "Integrated FireWall Properties",
                            [&](NxDialogDriver &d) {
                              d.SelectTab(d.Sheet()->GetPageCount() - 1);
                              EXPECT_EQ(d.Visible(IDC_EMB_EXTERNAL), c.field);
                              EXPECT_EQ(std::string(d.Text(IDC_EMB_LICENSE)), c.licence);
                              d.Click(IDOK);
                              // Still open after OK means the empty interface was refused; Cancel
                              // then ends the sheet, and the result below is a cancel.
                              EXPECT_EQ(d.IsOpen(), c.required);
                              if (d.IsOpen())
                                d.Click(IDCANCEL);
                            });
    EXPECT_EQ(result, c.required ? RW_EDIT_CANCEL : RW_EDIT_OK);
    // The condition groups as (required or warns) ? 1 : 0, so a case with neither must show no box
    // at all.
    ASSERT_EQ(boxes.Shown().size(), c.required || c.warns ? 1u : 0u);
    if (c.warns) {
      EXPECT_EQ(boxes.Shown()[0].text, "External Interface on Setup tab has to be specified.");
    }
    if (!c.required) {
      // Apart from the unlimited BayRS row, the accepted devices had no licence in their text, so
      // OK also stores the default that the page displayed.
      EXPECT_STREQ(GetAttrString(device->GetSet(), NxAtom("embedded_lictype")), c.licence);
    }
    // Every case names its device "d", so the old one has to go before the next is added.
    Drop(device);
  }
}

TEST_F(BlackboxPagesTest, TheOldExternalInterfaceKeyMoves)
{
  // The old key contains a space and is therefore quoted in the set text.
  CNxObject *device = Make(RUNTIME_CLASS(CNxBlackboxNetObj),
                           "(d :type (blackbox) :vendor (CES) :firewall (installed) :ipaddr (10.8.0.2) :color (blue)"
                           " :\"external interface\" (eth9))");
  EditObject(device, "Integrated FireWall Properties", [&](NxDialogDriver &d) {
    d.SelectTab(d.Sheet()->GetPageCount() - 1);
    EXPECT_EQ(std::string(d.Text(IDC_EMB_EXTERNAL)), "eth9");
    d.Click(IDOK);
  });
  NxSet *set = device->GetSet();
  // The value moves to the new key and the old one is removed, so the set never holds two keys
  // that could disagree.
  EXPECT_STREQ(GetAttrString(set, NxAtom("external_interface")), "eth9");
  EXPECT_FALSE(HasAttr(set, NxAtom("external interface")));
  // The General page's warning is for an interface missing when it was left.
  EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
