// The choice members of the data exchange: objects and values in list and
// combo boxes, checked objects, list-view columns.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/nxedgroups.h"
#include "common/nxgroupobj.h"
#include "common/nxobjlist.h"
#include "common/nxx.h"
#include "common/nxquery.h"
#include "common/nxxchoice.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "objectsfixture.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/dialog.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/qtqueue.h"

namespace {

// Drives the choice exchanges through a real dialog and compares the controls and the stored set
// with expected texts. Each Choices test hands a callback to the fixture's run, which installs it
// in the dialog and calls UpdateData; that leads to DoDataExchange, which wraps the pass and calls
// the callback. A pass with false loads from the set into the controls, one with true saves back.
// The set, the object category and the dialog are shared within a test and built anew for the
// next. The last test needs no dialog and checks group matching alone.
constexpr UINT kChoiceDialog = 9302;
constexpr int kList = 2001, kCombo = 2002, kListView = 2004, kLabel = 2005, kEdit = 2006;

// Keeps a plain pointer to the set, which the fixture owns and must keep alive while the dialog
// exists. The callback stays installed after a pass, so what it captured by reference has to
// outlive any later UpdateData, or the callback has to be replaced first.
struct ChoiceDialog : CDialog {
  ChoiceDialog() : CDialog(kChoiceDialog) {}
  std::function<void(CNxDataExchange &)> exchange;
  NxSet *set = nullptr;
  void DoDataExchange(CDataExchange *dx) override {
    CNxDataExchange nx(dx, set, this);
    // An UpdateData that comes before a test has set a callback passes with nothing to do.
    if (exchange) exchange(nx);
  }
};

std::string text(NxSet *s) {
  char *t = s ? nxset_to_string(nullptr, 0, s) : nullptr;
  return t ? t : "<none>";
}
// The text form of a set written in it (to compare with what was stored).
std::string canon(const char *written) {
  NxSet *s = nxset_from_string(written);
  std::string out = text(s);
  if (s) nxset_release(s);
  return out;
}

// Members are destroyed in reverse order of declaration: category goes before dialog, and loaded
// goes last. TearDown runs before that, so the window is already gone when the objects it listed
// are destroyed.
class Choices : public ::testing::Test {
protected:
  LoadedStore loaded;
  NxScriptedMessageBoxes boxes;
  ChoiceDialog dialog;
  CNxObjectCategory category;
  NxSet *set = nullptr;

  // Builds an object whose set name and category key are the same and whose type attribute is what
  // the queries test. Without a category it lands in the fixture's own one; tests pass another to
  // place objects in the store or to get a second object of nearly the same name.
  CNxObject *object(const char *name, const char *type, CNxObjectCategory *cat = nullptr) {
    auto *o = new CNxObject;
    NxSet *s = new NxSet(NxAtom(name));
    SetAttrString(s, NxAtom("type"), type);
    o->AttachSet(s);
    (cat ? cat : &category)->Add(o, name);
    return o;
  }
  void SetUp() override {
    InstallStoreHooks();
    // A message box that no test scripted becomes a test failure, so a pass that should be silent
    // cannot complain unnoticed. Tests that expect a box call Answer first.
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    NxQtEnsureApplication();
    // Static, because the template below keeps a pointer to this table and must find it after
    // SetUp has returned.
    static const NxDlgItem items[] = {
        {kList, NX_CTL_LISTBOX, "", LBS_NOTIFY, 7, 7, 80, 60},
        {kCombo, NX_CTL_COMBOBOX, "", CBS_DROPDOWN, 90, 7, 80, 60},
        {kListView, NX_CTL_LISTVIEW, "", LVS_REPORT, 7, 70, 160, 60},
        {kLabel, NX_CTL_STATIC, "&Target:", 0, 90, 30, 40, 8},
        {kEdit, NX_CTL_EDIT, "", 0, 90, 45, 40, 12},
    };
    static const NxDlgTemplate tmpl[] = {
        {kChoiceDialog, "Choices", WS_CAPTION | DS_MODALFRAME, 0, 0, 180, 140, nullptr, 8, items, 5}};
    NxAddDialogTemplates(tmpl, 1);
    // The row tables in the tests name these ids, so a box shows "Low" where the set may hold
    // "low" or "None". Expected items are therefore these texts, and expected stored values are
    // the row values.
    static const NxStringResource strings[] = {{9501, "Low"}, {9502, "Medium"}, {9503, "High"}};
    NxAddStringTable(strings, 3);
    // The expected item lists and indexes rest on these four: gw is 0, host1 is 1, host2 is 2 and
    // net is 3, which puts Any at 4 when it is added.
    object("gw", "gateway");
    object("host1", "host");
    object("host2", "host");
    object("net", "network");
    set = nxset_addref(new NxSet(NxAtom("obj")));
    dialog.set = set;
    // The template, the strings and the set have to be in place before this. A failure here ends
    // SetUp and skips the test body, but TearDown still runs. The control pointers can only be
    // fetched once the dialog is created.
    ASSERT_TRUE(dialog.Create(kChoiceDialog));
    list = static_cast<CListBox *>(dialog.GetDlgItem(kList));
    combo = static_cast<CComboBox *>(dialog.GetDlgItem(kCombo));
  }
  // The dialog goes first because it still points at the set. Resetting the hooks keeps those
  // installed by SetUp from reaching the next test.
  void TearDown() override {
    dialog.DestroyWindow();
    nxset_release(set);
    NxSetAppHooks({});
  }
  // Installs the callback and does one pass that must succeed. The assertion returns from this
  // helper only, not from the calling test. Passes that are meant to fail call UpdateData
  // themselves and check for FALSE.
  void run(bool save, std::function<void(CNxDataExchange &)> f) {
    dialog.exchange = f;
    ASSERT_EQ(TRUE, dialog.UpdateData(save ? TRUE : FALSE));
  }
  // Returns the texts in display order, so comparing the vector checks order and count along with
  // the names.
  std::vector<std::string> listItems() {
    std::vector<std::string> out;
    for (int i = 0; i < list->GetCount(); ++i) {
      CString t;
      list->GetText(i, t);
      out.push_back(t.GetString());
    }
    return out;
  }
  std::vector<std::string> comboItems() {
    std::vector<std::string> out;
    for (int i = 0; i < combo->GetCount(); ++i) {
      CString t;
      combo->GetLBText(i, t);
      out.push_back(t.GetString());
    }
    return out;
  }
  // Set in SetUp once the dialog exists; not to be used after TearDown has destroyed the window.
  CListBox *list = nullptr;
  CComboBox *combo = nullptr;
};

// Each case fills both controls and expects the same items, since list and combo box share one set
// of rules. The columns are the query, the attribute naming the objects to leave out, whether Any
// is added, and whether address ranges are added.
TEST_F(Choices, FillWithObjectsByQueryExclusionAnyAndRanges) {
  // These two live in the store's category, not in the fixture's, and show up only with ranges
  // set. Without a query both are appended. With the gateway query range1 still comes, although
  // its type is machines_range, while static1 stays out.
  CNxObjectCategory *adtr = loaded.store.GetCategory(NXCAT_NETOBJ_ADTR);
  object("range1", "machines_range", adtr);
  object("static1", "static", adtr);
  AddAttrString(set, NxAtom("skip"), "");
  NxSet *skip = set->Find(NxAtom("skip"));
  // host2 is added as a list element, so it counts as excluded. In the third case the query finds
  // host1 and host2, the exclusion leaves host1, and Any goes behind it.
  skip->Add(NxAtom(""), new NxSet(NxAtom("host2")));
  skip->Add(NxAtom("other"), new NxSet(NxAtom("gw")));  // not a list element: no exclusion
  struct Case {
    const char *query;
    const char *exclude;
    int any, ranges;
    std::vector<std::string> items;
  } cases[] = {
      {nullptr, nullptr, 0, 0, {"gw", "host1", "host2", "net"}},
      {"type = 'host'", nullptr, 0, 0, {"host1", "host2"}},
      {"type = 'host'", "skip", 1, 0, {"host1", "Any"}},
      {nullptr, "skip", 0, 1, {"gw", "host1", "net", "range1", "static1"}},
      {"type = 'gateway'", nullptr, 0, 1, {"gw", "range1"}},
      {"type = 'nothing'", nullptr, 1, 0, {"Any"}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.query ? k.query : "no query");
    // A leftover item: the expected lists lack it, so the fill has to empty the control before
    // adding.
    list->AddString("stale");
    FillWithObjects(kList, &category, k.exclude, k.query, k.any, &dialog, set, 0, k.ranges);
    EXPECT_EQ(k.items, listItems());
    FillWithObjects(kCombo, &category, k.exclude, k.query, k.any, &dialog, set, 0, k.ranges);
    EXPECT_EQ(k.items, comboItems());
  }
  // A name already listed (case ignored) is not added twice; other control kinds are ignored.
  ResetListOrCombo(kList, &dialog);
  // The result is the index of the new item, or -1 when nothing was added.
  EXPECT_EQ(0, AddObjectToListOrCombo(kList, category.Lookup("gw"), &dialog));
  EXPECT_EQ(-1, AddObjectToListOrCombo(kList, category.Lookup("gw"), &dialog));
  CNxObjectCategory other;
  // A different object from another category: the name alone decides, whatever the object behind
  // it.
  EXPECT_EQ(-1, AddObjectToListOrCombo(kList, object("GW", "host", &other), &dialog));
  EXPECT_EQ(-1, AddObjectToListOrCombo(kEdit, category.Lookup("gw"), &dialog));
  EXPECT_EQ(0, GetListOrComboCount(kEdit, &dialog));
  // This check works on the store's network objects rather than on the fixture's category, so the
  // probe goes there. A null query accepts whatever object it meets, hence 1.
  object("probe", "xyzzy", loaded.Net());
  EXPECT_EQ(1, AnyNetObjectMatches(nullptr));
  EXPECT_EQ(1, AnyNetObjectMatches("type = 'xyzzy'"));
  EXPECT_EQ(0, AnyNetObjectMatches("type = 'no-such-kind'"));
}

// With NXX_REFERENCE a save writes a small refobj set whose refname is "#_" and the object's name;
// without it the object's own set is stored. Loading finds the item by name from either form.
TEST_F(Choices, ObjectChoiceSavesAReferenceOrTheSetAndLoadsByName) {
  struct Case {
    DWORD flags;
    const char *stored;  // attribute after saving "host1"
  } saves[] = {{NXX_REFERENCE, "(\"\" :type (refobj) :refname (#_host1))"}, {0, "(host1 :type (host))"}};
  for (const Case &k : saves) {
    // Removing the attribute makes the load fall back to the default name "gw", which is item 0.
    // It also clears what the previous case stored.
    set->Remove(NxAtom("target"));
    run(false, [&](CNxDataExchange &nx) { nx.DDX_ObjectChoice(kCombo, "target", &category, nullptr, nullptr, k.flags, 1, "gw", kLabel); });
    EXPECT_EQ((std::vector<std::string>{"gw", "host1", "host2", "net", "Any"}), comboItems());
    EXPECT_EQ(0, combo->GetCurSel());  // the default name
    // Item 1 is host1, behind gw.
    combo->SetCurSel(1);
    run(true, [&](CNxDataExchange &nx) { nx.DDX_ObjectChoice(kCombo, "target", &category, nullptr, nullptr, k.flags, 1, "gw", kLabel); });
    EXPECT_EQ(canon(k.stored), text(set->Find(NxAtom("target"))));
    // Clearing the selection first proves that the 1 expected below comes from the stored value
    // and is not left over from the save.
    combo->SetCurSel(-1);
    run(false, [&](CNxDataExchange &nx) { nx.DDX_ObjectChoice(kCombo, "target", &category, nullptr, nullptr, k.flags, 1, "gw", kLabel); });
    EXPECT_EQ(1, combo->GetCurSel());
    if (k.flags & NXX_REFERENCE) {
      EXPECT_EQ(1, set->Find(NxAtom("target"))->Find(NxAtom("refname")) != nullptr);
    } else {
      // Compares pointers, not texts: the attribute and the object hold one and the same set, so a
      // change made through one is seen through the other.
      EXPECT_EQ(set->Find(NxAtom("target")), category.Lookup("host1")->GetSet());  // shared
    }
  }
  // "Any", an unknown name, and nothing selected with and without NXX_REQUIRED.
  SetAttrString(set, NxAtom("target"), "Any");
  run(false, [&](CNxDataExchange &nx) { nx.DDX_ObjectChoice(kCombo, "target", &category, nullptr, nullptr, 0, 1, nullptr, kLabel); });
  // The four objects take 0 to 3, so Any is item 4.
  EXPECT_EQ(4, combo->GetCurSel());
  SetAttrString(set, NxAtom("target"), "nowhere");
  run(false, [&](CNxDataExchange &nx) { nx.DDX_ObjectChoice(kList, "target", &category, nullptr, nullptr, 0, 0, nullptr, kLabel); });
  EXPECT_EQ(-1, list->GetCurSel());
  run(true, [&](CNxDataExchange &nx) { nx.DDX_ObjectChoice(kList, "target", &category, nullptr, nullptr, 0, 0, nullptr, kLabel); });
  EXPECT_STREQ("nowhere", GetAttrString(set, NxAtom("target")));  // left as it was
  // The answer has to be queued before the pass, because the box comes up inside UpdateData.
  boxes.Answer(IDOK);
  dialog.exchange = [&](CNxDataExchange &nx) {
    nx.DDX_ObjectChoice(kList, "target", &category, nullptr, nullptr, NXX_REQUIRED, 0, nullptr, kLabel);
  };
  // Called directly, since run would insist on success.
  EXPECT_EQ(FALSE, dialog.UpdateData(TRUE));
  ASSERT_EQ(1u, boxes.Shown().size());
  // The message names the field by the label control's caption "&Target:".
  EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find("Target")) << boxes.Shown()[0].text;
  // The failed field receives the focus, so the user lands where the choice is missing.
  EXPECT_EQ(kList, CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0);
}

// The combo box shows the string of each row and stores the row's value. A text that matches a row
// is translated, as "Medium" to "medium"; any other is stored as typed, as "Huge". The flags
// change only the form the value is stored in.
TEST_F(Choices, ComboChoiceRowsTypedTextsChildListsAndALongValuesSet) {
  // The null value ends the table; the exchange gets no length.
  const NxxValueChoice rows[] = {{"low", 9501}, {"medium", 9502}, {"high", 9503}, {nullptr, 0}};
  struct Case {
    const char *what;
    DWORD flags;
    const char *typed;
    const char *stored;
  } cases[] = {
      {"plain", 0, "Medium", "(medium)"},
      {"typed text", 0, "Huge", "(Huge)"},
      {"reference", NXX_REFERENCE, "High", "(\"\" :type (refobj) :refname (#_high))"},
      {"child list", NXX_CHILD_LIST, "High", "(\"\" : (high))"},
      {"child list, first row", NXX_CHILD_LIST | NXX_FIRST_EMPTY, "Low", "(\"\")"},
      {"child list, first row kept", NXX_CHILD_LIST, "Low", "(\"\" : (low))"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    set->Remove(NxAtom("level"));
    run(false, [&](CNxDataExchange &nx) { nx.DDX_ComboChoice(kCombo, "level", rows, k.flags, nullptr); });
    EXPECT_EQ((std::vector<std::string>{"Low", "Medium", "High"}), comboItems());
    EXPECT_EQ(0, combo->GetCurSel());
    // Loading has just selected row 0, yet "Medium" is expected to be stored as medium: the save
    // goes by the text in the box.
    combo->SetWindowText(k.typed);
    run(true, [&](CNxDataExchange &nx) { nx.DDX_ComboChoice(kCombo, "level", rows, k.flags, nullptr); });
    EXPECT_EQ(canon(k.stored), text(set->Find(NxAtom("level"))));
    // Loading selects the stored row again (row 0 for a text no row has).
    run(false, [&](CNxDataExchange &nx) { nx.DDX_ComboChoice(kCombo, "level", rows, k.flags, nullptr); });
    // "Huge" matches no row and "Low" is the first row, so both come back as 0.
    int expected = std::string(k.typed) == "Medium" ? 1 : std::string(k.typed) == "High" ? 2 : 0;
    EXPECT_EQ(expected, combo->GetCurSel());
  }
  // A values set longer than the caller's table: every value is offered and
  // the caller's table stays as it was.
  NxxValueChoice shortTable[] = {{"a", 9501}, {nullptr, 0}};
  // List elements become rows and the named attribute x does not, which gives four rows against
  // one in the caller's table. The extra reference keeps the set alive over both passes until the
  // release at the end.
  NxSet *values = nxset_addref(nxset_from_string("(v : (one) : (two) : (three) :x (not-a-row) : (four))"));
  // Matching ignores case, so this selects "three", item 2.
  SetAttrString(set, NxAtom("level"), "THREE");
  run(false, [&](CNxDataExchange &nx) { nx.DDX_ComboChoice(kCombo, "level", shortTable, 0, values); });
  EXPECT_EQ((std::vector<std::string>{"one", "two", "three", "four"}), comboItems());
  EXPECT_EQ(2, combo->GetCurSel());
  combo->SetWindowText("four");
  run(true, [&](CNxDataExchange &nx) { nx.DDX_ComboChoice(kCombo, "level", shortTable, 0, values); });
  EXPECT_STREQ("four", GetAttrString(set, NxAtom("level")));
  EXPECT_STREQ("a", shortTable[0].value);
  EXPECT_EQ(nullptr, shortTable[1].value);
  nxset_release(values);
}

// With NXX_KEEP_UNKNOWN a stored value that fits no row is appended as an extra item and selected,
// so opening and saving the dialog does not lose it. The three rows take 0 to 2, hence 3 for the
// extra one.
TEST_F(Choices, ComboChoiceKeepsAStoredValueNoRowHas) {
  // The row values differ from the texts shown: "URI spec" appears as "Medium". Known values are
  // thus listed by their string, while an unknown one is listed by the value itself.
  const NxxValueChoice rows[] = {{"None", 9501}, {"URI spec", 9502}, {"SMTP spec", 9503}, {nullptr, 0}};
  struct Case {
    const char *what;
    DWORD flags;
    const char *stored;
    std::vector<std::string> items;
    int selected;
  } cases[] = {
      {"unknown reference", NXX_REFERENCE, "(\"\" :type (refobj) :refname (\"#_HTTP spec\"))",
       {"Low", "Medium", "High", "HTTP spec"}, 3},
      {"known reference", NXX_REFERENCE, "(\"\" :type (refobj) :refname (\"#_uri spec\"))", {"Low", "Medium", "High"}, 1},
      {"plain value no reference", NXX_REFERENCE, "(Gopher)", {"Low", "Medium", "High", "Gopher"}, 3},
      {"unknown text", 0, "(Marimba)", {"Low", "Medium", "High", "Marimba"}, 3},
      {"absent", 0, nullptr, {"Low", "Medium", "High"}, 0},
      {"empty child list", NXX_CHILD_LIST, "(\"\")", {"Low", "Medium", "High"}, 0},
      {"unknown child", NXX_CHILD_LIST, "(\"\" : (other))", {"Low", "Medium", "High", "other"}, 3},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    DWORD flags = k.flags | NXX_KEEP_UNKNOWN;
    set->Remove(NxAtom("level"));
    if (k.stored) set->Set(NxAtom("level"), nxset_from_string(k.stored));
    std::string before = k.stored ? text(set->Find(NxAtom("level"))) : "";
    run(false, [&](CNxDataExchange &nx) { nx.DDX_ComboChoice(kCombo, "level", rows, flags, nullptr); });
    EXPECT_EQ(k.items, comboItems());
    EXPECT_EQ(k.selected, combo->GetCurSel());
    // Saved as shown, the value stays as it was stored.
    run(true, [&](CNxDataExchange &nx) { nx.DDX_ComboChoice(kCombo, "level", rows, flags, nullptr); });
    // Only an appended item has an original form to preserve. When the attribute was absent, for
    // instance, before is just an empty text and there is nothing to compare.
    if (k.selected == 3) {
      EXPECT_EQ(before, text(set->Find(NxAtom("level"))));
    }
    // Another row picked replaces it.
    combo->SetCurSel(2);
    combo->SetWindowText("High");
    run(true, [&](CNxDataExchange &nx) { nx.DDX_ComboChoice(kCombo, "level", rows, flags, nullptr); });
    const char *expected = k.flags & NXX_REFERENCE ? "(\"\" :type (refobj) :refname (\"#_SMTP spec\"))"
                           : k.flags & NXX_CHILD_LIST ? "(\"\" : (\"SMTP spec\"))"
                                                      : "(\"SMTP spec\")";
    EXPECT_EQ(canon(expected), text(set->Find(NxAtom("level"))));
  }
  // Without the flag an unknown value falls back to the first row.
  set->Set(NxAtom("level"), nxset_from_string("(Marimba)"));
  run(false, [&](CNxDataExchange &nx) { nx.DDX_ComboChoice(kCombo, "level", rows, 0, nullptr); });
  EXPECT_EQ((std::vector<std::string>{"Low", "Medium", "High"}), comboItems());
  EXPECT_EQ(0, combo->GetCurSel());
}

// The selection is stored as sel-0, sel-1 and so on, and loading counts up until a number is
// missing. The checks themselves are flags on the objects, not state of the list box.
TEST_F(Choices, CheckedObjectsStopAtTheFirstMissingCounter) {
  for (const char *name : {"gw", "host1", "host2", "net"}) {
    int i = list->AddString(name);
    // The item data carries the object as a CObject pointer. The cast comes before the conversion
    // to an integer, since an integer has no type by which the address could be adjusted later.
    list->SetItemData(i, uintptr_t(static_cast<CObject *>(category.Lookup(name))));
  }
  // There is no sel-2, so sel-3 is never reached and net stays unchecked. The keep attribute is
  // not part of the numbering.
  NxSet *stored = nxset_from_string("(\"\" :sel-0 (gw) :sel-1 (host2) :sel-3 (net) :keep (x))");
  set->Set(NxAtom("sel"), stored);
  run(false, [&](CNxDataExchange &nx) { nx.DDX_CheckedObjects(kList, "sel", &category, 0, 1); });
  std::vector<std::string> checked;
  for (const char *name : {"gw", "host1", "host2", "net"})
    if (category.Lookup(name)->GetFlags() & NXOBJ_CHECKED) checked.push_back(name);
  EXPECT_EQ((std::vector<std::string>{"gw", "host2"}), checked);
  // Saving renumbers the checked ones (as references here) and clears the checks.
  category.Lookup("net")->AddFlags(NXOBJ_CHECKED);
  category.Lookup("gw")->ClearFlags(NXOBJ_CHECKED);
  run(true, [&](CNxDataExchange &nx) { nx.DDX_CheckedObjects(kList, "sel", &category, NXX_REFERENCE, 1); });
  EXPECT_EQ(canon("(\"\" :keep (x) :sel-0 (\"\" :type (refobj) :refname (#_host2)) :sel-1 (\"\" :type (refobj) :refname (#_net)))"),
            text(set->Find(NxAtom("sel"))));
  for (const char *name : {"gw", "host1", "host2", "net"}) EXPECT_EQ(0u, category.Lookup(name)->GetFlags() & NXOBJ_CHECKED);
  // Loaded back by reference.
  run(false, [&](CNxDataExchange &nx) { nx.DDX_CheckedObjects(kList, "sel", &category, NXX_REFERENCE, 1); });
  EXPECT_TRUE(category.Lookup("net")->GetFlags() & NXOBJ_CHECKED);
  EXPECT_FALSE(category.Lookup("gw")->GetFlags() & NXOBJ_CHECKED);
  // Nothing checked and required: the exchange fails.
  for (const char *name : {"host2", "net"}) category.Lookup(name)->ClearFlags(NXOBJ_CHECKED);
  boxes.Answer(IDOK);
  dialog.exchange = [&](CNxDataExchange &nx) { nx.DDX_CheckedObjects(kList, "sel", &category, 0, 1); };
  EXPECT_EQ(FALSE, dialog.UpdateData(TRUE));
  EXPECT_EQ(1u, boxes.Shown().size());
}

// Covers two exchanges: a method picked from a list of names, with a default taken from the method
// set, and a whole list of objects shown and saved in stored order.
TEST_F(Choices, MethodChoiceAndObjectListWithAny) {
  // The names are the list elements under enc, giving DES 0, 3DES 1 and CAST 2. The default_method
  // beside them is not listed.
  NxSet *methods = nxset_addref(nxset_from_string("(m :enc (e : (DES) : (3DES) : (CAST) :default_method (3DES)))"));
  struct Case {
    const char *stored;  // null: absent
    int addAny;
    int selected;
  } cases[] = {{nullptr, 0, 1}, {"cast", 0, 2}, {"any", 1, 3}, {"other", 1, -1}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.stored ? k.stored : "absent");
    set->Remove(NxAtom("method"));
    if (k.stored) SetAttrString(set, NxAtom("method"), k.stored);
    run(false, [&](CNxDataExchange &nx) { nx.DDX_MethodChoice(kList, "method", "enc", methods, k.addAny); });
    EXPECT_EQ(k.selected, list->GetCurSel());
    EXPECT_EQ(size_t(3 + k.addAny), listItems().size());
  }
  // Without default_method and without the attribute nothing is selected.
  NxSet *plain = nxset_addref(nxset_from_string("(m :enc (e : (DES)))"));
  set->Remove(NxAtom("method"));
  run(false, [&](CNxDataExchange &nx) { nx.DDX_MethodChoice(kCombo, "method", "enc", plain, 0); });
  EXPECT_EQ(-1, combo->GetCurSel());
  // Nothing is selected here, so the value saved can only come from the text.
  combo->SetWindowText("DES");
  run(true, [&](CNxDataExchange &nx) { nx.DDX_MethodChoice(kCombo, "method", "enc", plain, 0); });
  EXPECT_STREQ("DES", GetAttrString(set, NxAtom("method")));
  nxset_release(plain);
  nxset_release(methods);

  // The name unknown has no object and is dropped on loading, which leaves three items. Saving
  // then writes the list without it, and the returned count is 3.
  set->Set(NxAtom("members"), nxset_from_string("(\"\" : (net) : (Any) : (unknown) : (gw))"));
  run(false, [&](CNxDataExchange &nx) { nx.DDX_ObjectList(kList, "members", &category, 1); });
  EXPECT_EQ((std::vector<std::string>{"net", "Any", "gw"}), listItems());
  int count = -1;
  run(true, [&](CNxDataExchange &nx) { count = nx.DDX_ObjectList(kList, "members", &category, 1); });
  EXPECT_EQ(3, count);
  EXPECT_EQ(canon("(\"\" : (net) : (Any) : (gw))"), text(set->Find(NxAtom("members"))));
  // With 1 as the last argument the elements were bare names, as "(net)"; with 0 the object's own
  // set is put in the list, which the pointer comparison confirms for the first item.
  run(true, [&](CNxDataExchange &nx) { nx.DDX_ObjectList(kList, "members", &category, 0); });
  EXPECT_EQ(category.Lookup("net")->GetSet(), set->Find(NxAtom("members"))->ValueAt(0));
}

// Rows come either from repeated attributes of one name, as "if", or from numbered ones, as n0 and
// n1. Filling column 0 starts the list afresh, and filling a later column adds texts to the rows
// already there.
TEST_F(Choices, ListViewColumnsFromEntriesOrNumberedAttributes) {
  auto *view = static_cast<CListCtrl *>(dialog.GetDlgItem(kListView));
  view->InsertColumn(0, "Name", LVCFMT_LEFT, 60);
  view->InsertColumn(1, "Kind", LVCFMT_LEFT, 60);
  NxSet *data = nxset_from_string("(d :if (eth0 :kind (lan) :up (true)) :if (eth1 :kind (wan) :up (TRUE)) "
                                  ":if (eth2 :kind (lan) :up (false)) :n0 (a :t (first)) :n1 (b :t (second)) :n3 (c))");
  set->Set(NxAtom("unused"), nxset_from_string("(x)"));
  // The exchange is built by hand for loading, because FillListCtrl is called directly on a set
  // other than the dialog's.
  CDataExchange dx(&dialog, FALSE);
  CNxDataExchange nx(&dx, data, &dialog);
  nx.FillListCtrl(kListView, 0, "if", nullptr, 0, "up", "true", nullptr, nullptr);
  // Needs the same filter as the column before, so that the rows line up. The filter value ignores
  // case: eth1 with "TRUE" is in, eth2 with "false" is out, and "wan" lands in row 1.
  nx.FillListCtrl(kListView, 1, "if", "kind", 0, "up", "true", nullptr, nullptr);
  ASSERT_EQ(2, view->GetItemCount());
  EXPECT_STREQ("eth0", view->GetItemText(0, 0));
  EXPECT_STREQ("wan", view->GetItemText(1, 1));
  // Each row keeps a pointer to the set it was made from; row 1 belongs to eth1, the second value
  // in data.
  EXPECT_EQ(DWORD_PTR(data->ValueAt(1)), DWORD_PTR(view->GetItemData(1)));
  // The old two rows are replaced, not added to: the count is 2 again and row 1 now reads
  // "second".
  nx.FillListCtrl(kListView, 0, "n", "t", 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(2, view->GetItemCount());  // n3 is past the gap
  EXPECT_STREQ("second", view->GetItemText(1, 0));
  nxset_release(data);
}

// The store's All object beside Any; the item without an object.
TEST_F(Choices, AllIsOfferedAndChosenLikeAny) {
  NxSet *targets = nxset_addref(nxset_from_string("(targobj : (Targets : (All :type (all_targets))))"));
  // The All object has to be created in the store before GetAllTarget can hand it out.
  ASSERT_EQ(1, loaded.store.CreateAllTarget(targets));
  nxset_release(targets);
  CNxObject *all = loaded.store.GetAllTarget();
  ASSERT_STREQ("All", all->GetName());
  // The query asks for hosts only, yet Any and All are added behind them: the query does not apply
  // to either.
  FillWithObjects(kList, &category, nullptr, "type = 'host'", 1, &dialog, set, 1, 0);
  EXPECT_EQ((std::vector<std::string>{"host1", "host2", "Any", "All"}), listItems());
  FillWithObjects(kList, &category, nullptr, "type = 'host'", 0, &dialog, set, 1, 0);
  EXPECT_EQ((std::vector<std::string>{"host1", "host2", "All"}), listItems());

  struct Case {
    DWORD flags;
    int addAll;
    int selected;  // after loading "All"
    const char *stored;
  } cases[] = {
      {0, 1, 5, "(All :type (all_targets))"},
      {NXX_REFERENCE, 1, 5, "(\"\" :type (refobj) :refname (#_All))"},
      {0, 0, -1, nullptr},  // All is found but not listed: nothing is selected
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.flags);
    if (k.flags & NXX_REFERENCE)
      set->Set(NxAtom("target"), nxset_from_string("(\"\" :type (refobj) :refname (#_All))"));
    else
      SetAttrString(set, NxAtom("target"), "All");
    // Starts from a real selection, so the -1 of the last case shows that the load cleared it.
    combo->SetCurSel(0);
    run(false, [&](CNxDataExchange &nx) {
      nx.DDX_ObjectChoice(kCombo, "target", &category, nullptr, nullptr, k.flags, 1, nullptr, kLabel, k.addAll);
    });
    EXPECT_EQ(k.selected, combo->GetCurSel());
    // A null stored text marks the case with nothing selected, where saving is not tried.
    if (!k.stored) continue;
    EXPECT_EQ("All", comboItems().back());
    // With the attribute removed, what is found after the save must come from the selected item.
    set->Remove(NxAtom("target"));
    run(true, [&](CNxDataExchange &nx) {
      nx.DDX_ObjectChoice(kCombo, "target", &category, nullptr, nullptr, k.flags, 1, nullptr, kLabel, k.addAll);
    });
    EXPECT_EQ(canon(k.stored), text(set->Find(NxAtom("target"))));
  }
}

TEST_F(Choices, SelectNullItemOnAnObjectComboBox) {
  // A local object attached to the dialog's existing combo box. It has to be detached at the end,
  // because it goes out of scope before TearDown destroys the window.
  CNxObjCombobox objects;
  ASSERT_TRUE(objects.SubclassDlgItem(kCombo, &dialog));
  auto load = [&](DWORD flags) {
    // The flags are captured by value since the callback stays in the dialog after load has
    // returned, when the parameter no longer exists.
    dialog.exchange = [&, flags](CNxDataExchange &nx) {
      nx.DDX_ObjectChoice(kCombo, "target", &category, nullptr, "type = 'host'", flags, 0, nullptr, kLabel);
    };
    ASSERT_EQ(TRUE, dialog.UpdateData(FALSE));
  };
  // A known object is selected with or without the flag.
  SetAttrString(set, NxAtom("target"), "host2");
  for (DWORD flags : {DWORD(0), DWORD(NXX_SELECT_NULL_ITEM)}) {
    // The load must make the selection itself. The query leaves host1 and host2, so host2 is item
    // 1.
    objects.SetCurSel(-1);
    load(flags);
    EXPECT_EQ(1, objects.GetCurSel());
    EXPECT_EQ(category.Lookup("host2"), reinterpret_cast<CNxObject *>(objects.GetItemData(objects.GetCurSel())));
  }
  // An unknown name: the refilled box holds objects only, so there is no item
  // without an object to select; nothing is selected either way.
  SetAttrString(set, NxAtom("target"), "gone");
  for (DWORD flags : {DWORD(0), DWORD(NXX_SELECT_NULL_ITEM)}) {
    objects.SetCurSel(0);
    load(flags);
    EXPECT_EQ(2, objects.GetCount());
    EXPECT_EQ(-1, objects.GetCurSel());
  }
  objects.UnsubclassWindow();
}

// Groups whose every member is of a kind, added behind what the box holds.
TEST_F(Choices, FillObjectsIfListsWhatTheFilterAccepts) {
  CNxObject *host1 = category.Lookup("host1"), *host2 = category.Lookup("host2"), *gw = category.Lookup("gw");
  // Makes a group in the fixture's category. The member list holds pointers to objects that the
  // category also lists, so a group can be a member of another, as hosts is of nested.
  auto group = [&](const char *name, std::vector<CNxObject *> members) {
    auto *g = new CNxGroupObj;
    NxSet *s = new NxSet(NxAtom(name));
    SetAttrString(s, NxAtom("type"), "group");
    g->AttachSet(s);
    for (CNxObject *m : members) g->GetMembers().AddTail(m);
    category.Add(g, name);
    return g;
  };
  CNxGroupObj *hosts = group("hosts", {host1, host2});
  CNxGroupObj *mixed = group("mixed", {host1, gw});
  CNxGroupObj *nested = group("nested", {hosts, host2});
  // Static so that the filter below can use it without a capture. It is cleared by hand because it
  // keeps its content when the test is repeated in one process.
  static std::vector<std::string> membersSeen;
  membersSeen.clear();
  // Two queries are at work: the one in the table picks objects from the category, and "type =
  // 'host'" is handed to the filter to judge members. mixed fails because of gw, nested passes
  // through hosts and host2, and plain objects such as host1 are turned down by the group filter.
  // The stale item stays, because this fill appends.
  struct Case {
    const char *query;
    NxxObjectFilter filter;
    std::vector<std::string> items;
  } cases[] = {
      {" type = 'group'", GroupAllMembersMatch, {"stale", "hosts", "nested"}},
      {" type = 'group'", nullptr, {"stale", "hosts", "mixed", "nested"}},
      {nullptr, GroupAllMembersMatch, {"stale", "hosts", "nested"}},
      {nullptr, nullptr, {"stale", "gw", "host1", "host2", "net", "hosts", "mixed", "nested"}},
      {" type = ", GroupAllMembersMatch, {"stale"}},  // a query that cannot be evaluated lists nothing
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.query ? k.query : "no query");
    ResetListOrCombo(kList, &dialog);
    list->AddString("stale");
    run(false, [&](CNxDataExchange &nx) { nx.FillObjectsIf(kList, &category, k.query, "type = 'host'", k.filter); });
    EXPECT_EQ(k.items, listItems());
  }
  // The filter gets each object with the member query; saving lists nothing.
  run(false, [&](CNxDataExchange &nx) {
    nx.FillObjectsIf(kList, &category, " type = 'group'", "type = 'gateway'",
                     [](CNxObject *o, CNxQuery *q) {
                       membersSeen.push_back(std::string(o->GetName()) + ":" + (q ? "query" : "none"));
                       // Turns each object down; the calls themselves are what is checked here.
                       return 0;
                     });
  });
  EXPECT_EQ((std::vector<std::string>{"hosts:query", "mixed:query", "nested:query"}), membersSeen);
  // The box starts out empty, so an item found after the save pass could only have come from it.
  ResetListOrCombo(kList, &dialog);
  run(true, [&](CNxDataExchange &nx) { nx.FillObjectsIf(kList, &category, nullptr, "type = 'host'", nullptr); });
  EXPECT_TRUE(listItems().empty());
  // The lists point at objects of the same category, so they are emptied while all of those still
  // exist.
  for (CNxGroupObj *g : {hosts, mixed, nested}) g->GetMembers().RemoveAll();
}

// Conversion callback for the key field. The result lives in a static buffer and is overwritten by
// the next call, so it must be copied before then. The cast is needed because toupper is undefined
// for negative char values.
const char *upper(const char *text) {
  static std::string out;
  out = text;
  for (char &c : out) c = char(toupper(static_cast<unsigned char>(c)));
  return out.c_str();
}

// Each list item carries a set of its own with the fields that are not shown, here key and note.
// Loading builds these sets, and saving merges them with the text and a running index into new
// rows.
TEST_F(Choices, IndexedListKeepsEachItemsSetBothWays) {
  // The second row has no text to show and is skipped together with its key, so two items come out
  // although list_len says 3.
  set->Set(NxAtom("rows"), nxset_from_string("(\"\" :list_len (3) : (rows :str (first) :index (1) :key (abc) :note (n1)) "
                                             ": (rows :str () :key (skipped)) : (rows :str (second) :key (de)))"));
  auto exchange = [&](bool save, int writeLength, int firstIndex) {
    run(save, [&](CNxDataExchange &nx) {
      nx.DDX_IndexedList(kList, "rows", writeLength, firstIndex, "ignored", "key", upper, "note");
    });
  };
  exchange(false, 1, 1);
  ASSERT_EQ((std::vector<std::string>{"first", "second"}), listItems());
  auto *data = static_cast<NxSet *>(list->GetItemDataPtr(0));
  // The key has passed through upper, as abc to ABC. The other item has no stored note and gets an
  // empty one, so both fields exist in each item's set.
  EXPECT_EQ(canon("(\"\" :key (ABC) :note (n1))"), text(data));
  EXPECT_EQ(canon("(\"\" :key (DE) :note ())"), text(static_cast<NxSet *>(list->GetItemDataPtr(1))));

  int added = list->AddString("third");
  // The item holds its own reference, like those made by loading, since the next load releases the
  // sets it replaces. The key stays lower case here and becomes XY on saving.
  list->SetItemDataPtr(added, nxset_addref(nxset_from_string("(\"\" :key (xy) :note (n3))")));
  struct Case {
    int writeLength, firstIndex;
    const char *stored;
  } cases[] = {
      {1, 1,
       "(\"\" :list_len (3) : (rows :str (first) :index (1) :key (ABC) :note (n1)) : (rows :str (second) :index (2) "
       ":key (DE) :note ()) : (rows :str (third) :index (3) :key (XY) :note (n3)))"},
      {0, 0,
       "(\"\" : (rows :str (first) :index (0) :key (ABC) :note (n1)) : (rows :str (second) :index (1) "
       ":key (DE) :note ()) : (rows :str (third) :index (2) :key (XY) :note (n3)))"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.writeLength);
    exchange(true, k.writeLength, k.firstIndex);
    EXPECT_EQ(canon(k.stored), text(set->Find(NxAtom("rows"))));
  }
  // Loading again frees the item sets it replaces (the leak checker sees any left).
  exchange(false, 0, 0);
  EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), listItems());
  // No further load follows to free the item sets, so they are released here. The items go right
  // after, so that none keeps a pointer to a released set.
  for (int i = 0; i < list->GetCount(); ++i) nxset_release(static_cast<NxSet *>(list->GetItemDataPtr(i)));
  list->ResetContent();
}

// A plain object is tested against the query itself, a group through its members. The groups here
// carry no type of their own, so a match can only come from the members.
TEST(ChoiceQueries, GroupsMatchOnlyWhenNotEmptyAndEveryMemberMatches) {
  CNxObjectCategory cat;
  auto make = [&](const char *name, const char *type) {
    auto *o = new CNxObject;
    NxSet *s = new NxSet(NxAtom(name));
    SetAttrString(s, NxAtom("type"), type);
    o->AttachSet(s);
    cat.Add(o, name);
    return o;
  };
  CNxObject *a = make("a", "host"), *b = make("b", "host"), *c = make("c", "gateway");
  auto *empty = new CNxGroupObj;
  empty->AttachSet(new NxSet(NxAtom("empty")));
  cat.Add(empty, "empty");
  auto *hosts = new CNxGroupObj;
  hosts->AttachSet(new NxSet(NxAtom("hosts")));
  hosts->GetMembers().AddTail(a);
  hosts->GetMembers().AddTail(b);
  // The match has to come to an end despite the group containing itself, and the cycle must not
  // count against it: a and b are hosts, so the result is 1.
  hosts->GetMembers().AddTail(hosts);  // a stored cycle
  cat.Add(hosts, "hosts");
  auto *mixed = new CNxGroupObj;
  mixed->AttachSet(new NxSet(NxAtom("mixed")));
  // A nested group is judged by its own members: hosts would pass, but the gateway c makes mixed
  // fail.
  mixed->GetMembers().AddTail(hosts);
  mixed->GetMembers().AddTail(c);
  cat.Add(mixed, "mixed");
  CNxQuery host("type = 'host'");
  ASSERT_TRUE(host.Parse());
  EXPECT_EQ(1, ObjectMatchesQuery(a, &host));
  EXPECT_EQ(0, ObjectMatchesQuery(c, &host));
  EXPECT_EQ(0, ObjectMatchesQuery(empty, &host));
  EXPECT_EQ(1, ObjectMatchesQuery(hosts, &host));
  EXPECT_EQ(0, ObjectMatchesQuery(mixed, &host));
  // Breaks the cycle and the cross links before cat is destroyed.
  for (CNxGroupObj *g : {hosts, mixed}) g->GetMembers().RemoveAll();
}

}  // namespace
