// The editor-wide helpers: group transfers and walks, field checks, local and
// server name resolution, module versions, the input box.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/nxedgroups.h"
#include "common/nxedserver.h"
#include "common/nxedtext.h"
#include "common/nxedvalid.h"
#include "common/nxgroupobj.h"
#include "common/nxresobj.h"
#include "common/nxx.h"
#include "common/nxquery.h"
#include "common/nxsession.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "common/serveroperationdlg.h"
#include "common/res/serveropres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "objectsfixture.h"
#include "operationfixture.h"
#include "pumpingmodal.h"
#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "platform/core/strtable.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "tests/server/src/serverproc.h"
#include "tests/support/regtestdir.h"

namespace {

constexpr UINT kListsDialog = 9301;
constexpr int kLeft = 1001, kRight = 1002, kAdd = 1003, kRemove = 1004;

// Builds the window for the transfer tests: two multiple-selection list boxes and two buttons.
// LBS_MULTIPLESEL is needed because select() marks rows with SetSel, which works only on such
// lists. Without LBS_SORT the rows keep the order in which fill() adds them, so a row index equals
// the position in the vector.
void addListsTemplate() {
  static const NxDlgItem items[] = {
      {kLeft, NX_CTL_LISTBOX, "", LBS_MULTIPLESEL | LBS_NOTIFY, 7, 7, 80, 80},
      {kRight, NX_CTL_LISTBOX, "", LBS_MULTIPLESEL | LBS_NOTIFY, 120, 7, 80, 80},
      {kAdd, NX_CTL_BUTTON, "Add >", BS_PUSHBUTTON, 90, 20, 26, 14},
      {kRemove, NX_CTL_BUTTON, "< Remove", BS_PUSHBUTTON, 90, 40, 26, 14},
  };
  static const NxDlgTemplate tmpl[] = {
      {kListsDialog, "Group", WS_CAPTION | DS_MODALFRAME, 0, 0, 210, 100, nullptr, 8, items, 4}};
  NxAddDialogTemplates(tmpl, 1);
}

// A category of plain objects and groups built in the test.
struct Objects {
  CNxObjectCategory category;
  // Makes an object whose set carries its name and a type attribute, and enters it in the category
  // under the same name. The type is what the queries in these tests look at, so the default
  // "host" matters to their results.
  CNxObject *object(const char *name, const char *type = "host") {
    auto *o = new CNxObject;
    NxSet *s = new NxSet(NxAtom(name));
    SetAttrString(s, NxAtom("type"), type);
    o->AttachSet(s);
    category.Add(o, name);
    return o;
  }
  // Members are listed by pointer in the order given, and the expected target lists follow that
  // order when a group is expanded. A cycle cannot be written here, as a group must exist before
  // it can be listed; tests add such links afterwards.
  CNxGroupObj *group(const char *name, std::vector<CNxObject *> members) {
    auto *g = new CNxGroupObj;
    NxSet *s = new NxSet(NxAtom(name));
    SetAttrString(s, NxAtom("type"), "group");
    g->AttachSet(s);
    for (CNxObject *m : members) g->GetMembers().AddTail(m);
    category.Add(g, name);
    return g;
  }
  // A destructor's body runs before the members are destroyed, so the category can still be walked
  // here and every pointer found in it is valid.
  ~Objects() {
    // Groups may list each other: empty every member list before the objects go.
    for (POSITION pos = category.GetStartPosition(); pos;) {
      CNxObject *o = nullptr;
      category.GetNextObject(pos, o);
      // The downcast gives null for a plain object, so just the groups have a list to empty.
      if (auto *g = DYNAMIC_DOWNCAST(CNxGroupObj, o)) g->GetMembers().RemoveAll();
    }
  }
};

// Gives the names in row order, and checks along the way that each row's item data still belongs
// to the text shown beside it.
std::vector<std::string> items(CListBox *list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->GetCount(); ++i) {
    CString t;
    list->GetText(i, t);
    auto *o = reinterpret_cast<CNxObject *>(reinterpret_cast<CObject *>(list->GetItemData(i)));
    // A transfer has to carry text and item data together. A row that got the right name but
    // another object's pointer fails here, even if the list of names looks right.
    EXPECT_STREQ(t, o->GetName());
    out.push_back(t.GetString());
  }
  return out;
}

void fill(CListBox *list, std::vector<CNxObject *> objects) {
  // Clears the rows and selection left by the previous case, so that the indexes given to select()
  // start from a fresh list.
  list->ResetContent();
  for (CNxObject *o : objects) {
    // The index returned by AddString says where the row landed; the object pointer must be
    // attached to that very row.
    int i = list->AddString(o->GetName());
    list->SetItemData(i, uintptr_t(static_cast<CObject *>(o)));
  }
}

// Adds to the present selection and clears nothing, so callers fill the list first.
void select(CListBox *list, std::vector<int> indexes) {
  for (int i : indexes) list->SetSel(i, TRUE);
}

// A live dialog with two lists, scripted message boxes and a loaded store. Members are destroyed
// in reverse order, so the test's own objects go before the dialog and the store.
class GroupTransfers : public ::testing::Test {
protected:
  LoadedStore loaded;
  NxScriptedMessageBoxes boxes;
  CDialog dialog{kListsDialog};
  CListBox *left = nullptr, *right = nullptr;
  Objects objs;
  // Belongs to the loaded store and not to objs, so it is not in the category that the other
  // objects are entered in.
  CNxObject *any = nullptr;

  void SetUp() override {
    InstallStoreHooks();
    // A message box that no test has scripted is reported as a failure instead of passing
    // unnoticed.
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    // The Qt application object must exist before the first window is created.
    NxQtEnsureApplication();
    addListsTemplate();
    ASSERT_TRUE(dialog.Create(kListsDialog));
    left = static_cast<CListBox *>(dialog.GetDlgItem(kLeft));
    right = static_cast<CListBox *>(dialog.GetDlgItem(kRight));
    any = reinterpret_cast<CNxObject *>(loaded.store.GetAnyObject());
    ASSERT_TRUE(left && right && any);
  }
  // Runs before the fixture's members are destroyed, so the window and its lists go while the
  // objects they point to still exist. The empty hooks keep this fixture's ones from reaching the
  // next test.
  void TearDown() override {
    dialog.DestroyWindow();
    NxSetAppHooks({});
  }
};

// The groups nest as outer > middle > edited, so adding outer or middle to edited would close a
// ring, as would adding edited to itself. One such group in the selection refuses the whole
// transfer, including plain objects selected with it.
TEST_F(GroupTransfers, AGroupHoldingTheEditedGroupIsRefusedAndNothingMoves) {
  CNxObject *a = objs.object("a"), *b = objs.object("b"), *c = objs.object("c");
  CNxGroupObj *edited = objs.group("edited", {a});
  CNxGroupObj *middle = objs.group("middle", {b, edited});
  CNxGroupObj *outer = objs.group("outer", {c, middle});
  struct Case {
    const char *what;
    std::vector<CNxObject *> source;
    std::vector<int> selected;
  } cases[] = {
      {"the group alone", {outer}, {0}},
      {"the group, then other objects", {outer, a, b}, {0, 1, 2}},
      {"the edited group itself", {edited, c}, {0, 1}},
      {"the directly holding group", {middle}, {0}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    fill(left, k.source);
    fill(right, {});
    select(left, k.selected);
    boxes.Clear();
    // One answer is enough: the refusal comes before the question about adding members separately,
    // which the fourth argument of 1 would otherwise bring up.
    boxes.Answer(IDOK);
    EXPECT_FALSE(TransferSelectedObjects(left, right, 1, 1, edited));
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ("Circular insertions are forbidden !", boxes.Shown()[0].text);
    EXPECT_EQ(UINT(MB_ICONSTOP), boxes.Shown()[0].icon());
    EXPECT_TRUE(items(right).empty());
    // The move flag is 1 here, so an unchanged row count shows that the check is made before
    // anything is taken from the source.
    EXPECT_EQ(k.source.size(), size_t(left->GetCount()));
  }
  // Without a group being edited the same group goes across.
  fill(left, {outer});
  select(left, {0});
  // With 0 as the fourth argument the group crosses as one row and no question is asked.
  EXPECT_TRUE(TransferSelectedObjects(left, right, 1, 0, nullptr));
  EXPECT_EQ(std::vector<std::string>{"outer"}, items(right));
  EXPECT_EQ(0, left->GetCount());
}

// Group g holds a, b and inner, and inner holds c and a. Expanded depth first, that gives a, b, c,
// with the second a dropped.
TEST_F(GroupTransfers, EachGroupAsksWhetherToAddItsMembersSeparately) {
  CNxObject *a = objs.object("a"), *b = objs.object("b"), *c = objs.object("c"), *d = objs.object("d");
  CNxGroupObj *inner = objs.group("inner", {c, a});
  CNxGroupObj *g = objs.group("g", {a, b, inner});
  struct Case {
    int answer;
    // With 1 the transferred objects leave the source, with 0 they stay. After Yes the source g,
    // a, c keeps just g: a and c crossed as members, b was not in the source, and g itself was not
    // transferred.
    int move;
    // Cancel gives false and leaves both lists as they were; Yes and No both count as a transfer.
    bool result;
    std::vector<std::string> target, source;
  } cases[] = {
      // Yes: the members (nested groups expanded, each once), not the group; moving takes them from the source.
      {IDYES, 1, true, {"d", "a", "b", "c"}, {"g"}},
      {IDYES, 0, true, {"d", "a", "b", "c"}, {"g", "a", "c"}},
      {IDNO, 1, true, {"d", "g"}, {"a", "c"}},
      {IDCANCEL, 1, false, {"d"}, {"g", "a", "c"}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.answer);
    fill(left, {g, a, c});
    fill(right, {d});
    // Row 0 is g. The rows a and c are not selected, so when they leave the source after Yes it is
    // because they are members of g.
    select(left, {0});
    boxes.Clear();
    boxes.Answer(k.answer);
    EXPECT_EQ(k.result, TransferSelectedObjects(left, right, k.move, 1, nullptr));
    // One question for the selected group; the nested group inner is expanded under the same
    // answer without a question of its own.
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ("Would you like to add each member of the group g separately?", boxes.Shown()[0].text);
    EXPECT_EQ(UINT(MB_YESNOCANCEL), boxes.Shown()[0].buttons());
    EXPECT_EQ(k.target, items(right));
    EXPECT_EQ(k.source, items(left));
  }
}

// Any stands for everything, so it does not share the target with other objects: whichever arrives
// last pushes the other out.
TEST_F(GroupTransfers, AnyIsReplacedBothWaysAndReturnsGoBack) {
  CNxObject *x = objs.object("x"), *y = objs.object("y");
  // A target holding only Any loses it.
  fill(left, {x, y});
  fill(right, {any});
  select(left, {1});
  EXPECT_TRUE(TransferSelectedObjects(left, right, 1, 0, nullptr));
  EXPECT_EQ(std::vector<std::string>{"y"}, items(right));
  // Any itself empties the target.
  fill(left, {x, any});
  fill(right, {y});
  select(left, {1});
  EXPECT_TRUE(TransferSelectedObjects(left, right, 1, 0, nullptr));
  EXPECT_EQ(std::vector<std::string>{"Any"}, items(right));
  EXPECT_EQ(std::vector<std::string>{"x"}, items(left));
  // Already there: skipped, nothing added.
  fill(left, {x});
  fill(right, {x});
  select(left, {0});
  // False means that nothing was transferred, here because x is in the target already.
  EXPECT_FALSE(TransferSelectedObjects(left, right, 1, 0, nullptr));
  // Nothing selected.
  fill(left, {x});
  fill(right, {});
  EXPECT_FALSE(TransferSelectedObjects(left, right, 1, 0, nullptr));
  // No row is selected on the left, so the Add button must be disabled; the Remove button is tried
  // below with a selection on the right.
  EnableTransferButtons(&dialog, left, right, kAdd, kRemove);
  EXPECT_FALSE(dialog.GetDlgItem(kAdd)->IsWindowEnabled());
  // Returning: selected items of the second list go back, without duplicates.
  fill(left, {x});
  fill(right, {x, y});
  select(right, {0, 1});
  EnableTransferButtons(&dialog, left, right, kAdd, kRemove);
  EXPECT_TRUE(dialog.GetDlgItem(kRemove)->IsWindowEnabled());
  // Both rows leave the right list, but x is in the left one already and is not added again: {x}
  // and {x, y} give {x, y}.
  EXPECT_TRUE(ReturnSelectedObjects(left, right));
  EXPECT_EQ((std::vector<std::string>{"x", "y"}), items(left));
  EXPECT_EQ(0, right->GetCount());
  // The right list is empty by now, so there is nothing to return and the result is false.
  EXPECT_FALSE(ReturnSelectedObjects(left, right));
}

// After the two extra links g1 holds a and g2, while g2 holds b, g1 and itself. Each helper must
// remember the groups it has visited, or it would run without end on this data.
TEST_F(GroupTransfers, AStoredGroupCycleEndsEveryWalk) {
  CNxObject *a = objs.object("a", "host"), *b = objs.object("b", "gateway"), *z = objs.object("z");
  CNxGroupObj *g1 = objs.group("g1", {a});
  CNxGroupObj *g2 = objs.group("g2", {b, g1});
  g1->GetMembers().AddTail(g2);  // g1 -> g2 -> g1
  g2->GetMembers().AddTail(g2);  // and g2 holds itself

  // z is in neither group, so the walk has to go through the whole ring before it can answer
  // false.
  EXPECT_FALSE(GroupContainsGroup(g1, z));
  EXPECT_TRUE(GroupContainsGroup(g1, g1));  // through g2

  CNxQuery gateway("type = 'gateway'"), host("type = 'host'"), either("type = 'host' | type = 'gateway'");
  ASSERT_TRUE(gateway.Parse() && host.Parse() && either.Parse());
  // The gateway b is not a direct member of g1; it is found through g2.
  EXPECT_TRUE(GroupHasMatchingMember(g1, &gateway));
  CNxQuery none("type = 'router'");
  EXPECT_FALSE(GroupHasMatchingMember(g1, &none));
  // g1 and g2 have the type "group", which the query does not accept, yet the answer is 1. Nested
  // groups are therefore judged by their members and not as members themselves.
  EXPECT_EQ(1, GroupAllMembersMatch(g1, &either));
  // a is a host but b is a gateway, so one member that fails is enough for 0.
  EXPECT_EQ(0, GroupAllMembersMatch(g1, &host));

  fill(left, {});
  fill(right, {});
  // a comes directly from g1 and b through g2. The groups met again on the way add nothing, and no
  // group gets a row of its own.
  EXPECT_TRUE(TransferGroupMembers(left, right, 0, g1));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), items(right));

  CObList list;
  list.AddTail(static_cast<CObject *>(z));
  list.AddTail(static_cast<CObject *>(g1));
  list.AddTail(static_cast<CObject *>(a));
  // The list z, g1, a becomes z, a, b: g1 gives way to its members, and a stands once although
  // both g1 and the list itself bring it.
  ExpandGroupsInList(&list);
  std::vector<std::string> names;
  for (POSITION p = list.GetHeadPosition(); p;) names.push_back(static_cast<CNxObject *>(list.GetNext(p))->GetName());
  EXPECT_EQ((std::vector<std::string>{"z", "a", "b"}), names);

  fill(left, {z, g2});
  // Row 1 is g2, which is replaced by b and, through g1, by a. The second call is for row 0, the
  // plain object z, which has nothing to expand and gives false.
  EXPECT_TRUE(ExpandGroupAndRefresh(left, 1));
  EXPECT_EQ((std::vector<std::string>{"z", "b", "a"}), items(left));
  EXPECT_FALSE(ExpandGroupAndRefresh(left, 0));
}

// A named query is an object of type "query" in the category, with its text in the "query"
// attribute. The group matches when at least one member satisfies the query or, negated, when at
// least one does not.
TEST_F(GroupTransfers, NamedQueriesAreLookedUpAndNegated) {
  CNxObject *a = objs.object("a", "host"), *b = objs.object("b", "gateway");
  CNxGroupObj *g = objs.group("g", {a, b});
  CNxObject *q = objs.object("gateways", "query");
  SetAttrString(q->GetSet(), NxAtom("query"), "type = 'gateway'");
  CNxObject *broken = objs.object("broken", "query");
  // The parenthesis is left open on purpose, so the object is found but its text does not parse.
  SetAttrString(broken->GetSet(), NxAtom("query"), "(type = 'x'");
  struct Case {
    // The group holds a host and a gateway, so "gateways" gives 1 both plain and negated: b
    // matches the first and a the second. The name "a" exists but is a host, not a query, and
    // counts as not found.
    const char *query;
    int negate;
    bool found;
    int result;
  } cases[] = {{"gateways", 0, true, 1}, {"gateways", 1, true, 1}, {"missing", 0, false, 0},
               {"a", 0, false, 0}, {"broken", 0, false, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.query) + (k.negate ? " negated" : ""));
    // Starts at 7, a value the function does not give, to show that the result is set to 0 even
    // when the query cannot be used.
    int result = 7;
    EXPECT_EQ(k.found, GroupMatchesNamedQuery(g, &objs.category, k.query, k.negate, &result));
    EXPECT_EQ(k.result, result);
  }
  // Negated over a group of gateways only: nothing matches.
  CNxGroupObj *gw = objs.group("gw", {b});
  int result = 7;
  // The query is usable, hence true, but the only member b is a gateway and the negation leaves
  // none. The return value and the result are separate answers.
  EXPECT_TRUE(GroupMatchesNamedQuery(gw, &objs.category, "gateways", 1, &result));
  EXPECT_EQ(0, result);
}

TEST(EditorText, LineBreaksAndMenuMarks) {
  CString out("x");
  // CR LF and a lone LF each become one mark, the one at the end of the text included. The text is
  // added behind the "x" already there.
  AppendReplacingLineBreaks(out, "a\r\nb\nc\r\n", '|');
  EXPECT_STREQ("xa|b\nc|", out);
  CString split;
  // The two separators in a row leave an empty line between b and c.
  AppendSplitLines(split, "a;b;;c", ';');
  EXPECT_STREQ("a\r\nb\r\n\r\nc", split);

  // Entries a, b and c are visited in order. The marks go from the top level and from a, while b,
  // whose name begins with "Others", ends the walk.
  NxSet *s = nxset_from_string("(m :include (x) :menu (y) :a (one :include (1) :keep (k)) :b (\"Others + more\" :menu (2)) "
                               ":c (last :menu (3)))");
  ASSERT_NE(nullptr, s);
  StripMenuMarks(s);
  char *text = nxset_to_string(nullptr, 0, s);
  // Copied at once, because nxset_to_string was given no buffer and its result lies in one that a
  // later call may reuse.
  std::string t = text ? text : "";
  EXPECT_EQ(std::string::npos, t.find("include"));
  EXPECT_NE(std::string::npos, t.find("keep"));
  // The name "Others + more" is cut down to "Others" although the marks inside b stay.
  EXPECT_STREQ("Others", s->Find(NxAtom("b"))->Name().Text());
  EXPECT_NE(nullptr, s->Find(NxAtom("b"))->Find(NxAtom("menu")));  // the walk stopped there
  EXPECT_NE(nullptr, s->Find(NxAtom("c"))->Find(NxAtom("menu")));
  nxset_release(s);
}

TEST(EditorChecks, NetmasksAskOnlyWhenOnesAreNotContiguous) {
  NxScriptedMessageBoxes boxes;
  struct Case {
    const char *mask;
    bool asks;
    int answer;
  } cases[] = {{"255.255.0.255", true, IDYES}, {"255.255.255.0", false, 0}, {"0.0.0.0", false, 0},
               {"255.255.255.255", false, 0}, {"0.255.255.255", true, IDNO}, {"255.254.0.0", false, 0},
               {"255.0.1.0", true, IDYES}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.mask);
    boxes.Clear();
    if (k.asks)
      boxes.Answer(k.answer);
    bool goOn = CheckNetmask(k.mask);
    // The count is checked for the good masks as well: they must bring up no box at all.
    ASSERT_EQ(k.asks ? 1u : 0u, boxes.Shown().size());
    EXPECT_EQ(goOn, !k.asks || k.answer == IDYES);
    if (k.asks) {
      EXPECT_EQ("Warning: Net Mask is invalid\n\nDo you want to keep it?", boxes.Shown()[0].text);
      EXPECT_EQ(UINT(MB_YESNO | MB_ICONEXCLAMATION), boxes.Shown()[0].type);
    }
  }
}

// Patterns may hold wildcards, alternatives in braces and percent escapes. A parenthesis or brace
// that is not closed gives null instead of a compiled expression.
TEST(EditorChecks, UrlPatternsCompileOrNot) {
  struct Case {
    const char *pattern;
    bool compiles;
  } cases[] = {{"*.example.com", true}, {"www.{a,b}.com/%41*", true}, {"a(b", false}, {"{a,b", false}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.pattern);
    nx_regexp *r = CompileUrlPattern(k.pattern);
    EXPECT_EQ(k.compiles, r != nullptr);
    // The caller owns the compiled expression and releases it with free(), which also accepts the
    // null of a pattern that failed.
    free(r);
  }
}

// A resource group answers with its first resource member's type, nested
// groups searched depth first; anything else is no resource.
TEST(EditorGroups, ResourceTypeOfResourcesAndTheirGroups) {
  CNxObjectCategory category;
  // A null type leaves the attribute out altogether. Such a resource is still found, with an empty
  // type, as the "ftp1" case shows.
  auto make = [&](CNxObject *o, const char *name, const char *type) {
    NxSet *s = new NxSet(NxAtom(name));
    if (type) SetAttrString(s, NxAtom("type"), type);
    o->AttachSet(s);
    category.Add(o, name);
    return o;
  };
  auto group = [&](CNxGroupObj *g, const char *name, std::vector<CNxObject *> members) {
    make(g, name, "group");
    for (CNxObject *m : members) g->GetMembers().AddTail(m);
    return g;
  };
  CNxObject *uri = make(new CNxUriResObj, "uri1", "uri");
  CNxObject *untyped = make(new CNxFtpResObj, "ftp1", nullptr);
  CNxObject *smtp = make(new CNxSmtpResObj, "smtp1", "smtp");
  CNxObject *host = make(new CNxObject, "host1", "host");
  CNxGroupObj *empty = group(new CNxResGroupObj, "empty", {});
  CNxGroupObj *inner = group(new CNxResGroupObj, "inner", {empty, smtp});
  // The search passes host, which is no resource, and the empty group, then goes into inner and
  // finds smtp there. The uri behind it comes too late, so the answer is "smtp".
  CNxGroupObj *outer = group(new CNxResGroupObj, "outer", {host, empty, inner, uri});
  CNxGroupObj *loop = group(new CNxResGroupObj, "loop", {});
  loop->GetMembers().AddTail(loop);  // a stored file may hold such a group
  // Its type attribute is "group" like that of the resource groups, but its class is not
  // CNxResGroupObj. The class decides, so the uri inside is not looked at.
  CNxGroupObj *plainGroup = group(new CNxGroupObj, "plain", {uri});
  struct Case {
    CNxObject *object;
    bool found;
    const char *type;
  } cases[] = {{uri, true, "uri"},    {untyped, true, ""}, {outer, true, "smtp"}, {inner, true, "smtp"},
               {empty, false, "keep"}, {loop, false, "keep"}, {plainGroup, false, "keep"}, {host, false, "keep"},
               {nullptr, false, "keep"}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.object ? k.object->GetName() : "null");
    // The starting value must still be there after each false result: the output is written just
    // when a resource is found.
    CString type("keep");
    EXPECT_EQ(k.found, GetResourceType(k.object, type));
    EXPECT_STREQ(k.type, type);
  }
  // Done before the category is destroyed at the end of the test, as loop lists itself and the
  // empty group is listed by two others.
  for (CNxGroupObj *g : {empty, inner, outer, loop, plainGroup}) g->GetMembers().RemoveAll();
}

// The pattern check inside a dialog's exchange.
constexpr UINT kPatternDialog = 9303;
constexpr int kPatternEdit = 1011, kOtherEdit = 1012;
constexpr UINT kBadPatternMessage = 9601;

// A small dialog with two text fields, of which just the pattern field is checked. The set must be
// in place before the first exchange, as DoDataExchange reads it in both directions.
struct PatternDialog : CDialog {
  PatternDialog() : CDialog(kPatternDialog) {}
  NxSet *set = nullptr;
  void DoDataExchange(CDataExchange *dx) override {
    CNxDataExchange nx(dx, set, this);
    nx.DDX_Text(kOtherEdit, "other", 0);
    nx.DDX_Text(kPatternEdit, "pattern", 0);
    // Must follow the DDX_Text of the same field. On saving, that call puts the typed text into
    // the set, and the check reads it from there; in the other order the former value would be
    // judged.
    DDV_UrlPattern(&nx, GetAttrString(set, NxAtom("pattern")), kBadPatternMessage, kPatternEdit);
  }
};

TEST(EditorChecks, UrlPatternFailsTheExchangeAtItsField) {
  NxScriptedMessageBoxes boxes;
  boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
  NxQtEnsureApplication();
  static const NxDlgItem items[] = {{kOtherEdit, NX_CTL_EDIT, "", 0, 7, 7, 80, 12},
                                    {kPatternEdit, NX_CTL_EDIT, "", 0, 7, 25, 80, 12}};
  static const NxDlgTemplate tmpl[] = {
      {kPatternDialog, "Pattern", WS_CAPTION | DS_MODALFRAME, 0, 0, 100, 50, nullptr, 8, items, 2}};
  NxAddDialogTemplates(tmpl, 1);
  static const NxStringResource strings[] = {{kBadPatternMessage, "The pattern is not valid."}};
  NxAddStringTable(strings, 1);
  PatternDialog dialog;
  // The stored pattern is itself a bad one, so loading it without a message proves that the check
  // is left to saving.
  dialog.set = nxset_addref(nxset_from_string("(res :pattern (\"a(b\"))"));
  ASSERT_TRUE(dialog.Create(kPatternDialog));
  // Loading checks nothing.
  ASSERT_EQ(TRUE, dialog.UpdateData(FALSE));
  EXPECT_TRUE(boxes.Shown().empty());
  struct Case {
    const char *typed;
    bool accepted;
  } cases[] = {{"*.example.com/*", true}, {"a(b", false}, {"{x,y", false}, {"www.{a,b}.com", true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.typed);
    boxes.Clear();
    // Puts the focus in the other field first, so that finding it in the pattern field afterwards
    // can only come from the failed check.
    dialog.GetDlgItem(kOtherEdit)->SetFocus();
    dialog.SetDlgItemText(kPatternEdit, k.typed);
    if (!k.accepted) boxes.Answer(IDOK);
    EXPECT_EQ(k.accepted ? TRUE : FALSE, dialog.UpdateData(TRUE));
    ASSERT_EQ(k.accepted ? 0u : 1u, boxes.Shown().size());
    if (!k.accepted) {
      EXPECT_EQ("The pattern is not valid.", boxes.Shown()[0].text);
      EXPECT_EQ(UINT(MB_ICONEXCLAMATION), boxes.Shown()[0].icon());
      // With no focused window the id becomes 0, which fails the comparison instead of going
      // through a null pointer.
      EXPECT_EQ(kPatternEdit, CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0);
    }
  }
  // The window goes before the set it exchanges with; the release then gives back the reference
  // taken by nxset_addref above.
  dialog.DestroyWindow();
  nxset_release(dialog.set);
}

// The expected ports depend on this machine's services table, which must list smtp for TCP but not
// UDP, and tftp for UDP but not TCP. The .invalid domain is reserved, so a host name under it does
// not resolve.
TEST(EditorLocal, ServiceAndHostNamesResolveOnThisMachine) {
  NxScriptedMessageBoxes boxes;
  boxes.AllowUnscriptedOk(true);
  // Without hooks there is no session to ask, so the names are looked up locally.
  NxSetAppHooks({});
  ASSERT_EQ(1, StartWinsock());
  struct Case {
    const char *name;
    int kind;
    bool ok;
    const char *out;
    // Null means that no box may appear, on success as well as for the network and RPC kinds,
    // which fail silently here.
    const char *message;
  } cases[] = {
      {"smtp", NX_RESOLVE_TCP_PORT, true, "25", nullptr},
      {"smtp", NX_RESOLVE_UDP_PORT, false, "", "Name is not of a UDP service"},
      {"tftp", NX_RESOLVE_UDP_PORT, true, "69", nullptr},
      {"tftp", NX_RESOLVE_TCP_PORT, false, "", "Name is not of a TCP service"},
      {"no-such-service-here", NX_RESOLVE_TCP_PORT, false, "", "Unrecognized service name!"},
      {"localhost", NX_RESOLVE_HOST, true, "127.0.0.1", nullptr},
      {"no-such-host.invalid", NX_RESOLVE_HOST, false, "", "Error: Cannot Resolve Name!"},
      {"localhost", NX_RESOLVE_NETWORK, false, "", nullptr},
      {"localhost", NX_RESOLVE_RPC, false, "", nullptr},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.kind));
    boxes.Clear();
    CString out;
    EXPECT_EQ(k.ok, ResolveAddressOrPort(k.name, out, k.kind));
    EXPECT_STREQ(k.out, out);
    ASSERT_EQ(k.message ? 1u : 0u, boxes.Shown().size());
    if (k.message) {
      EXPECT_EQ(k.message, boxes.Shown()[0].text);
    }
  }
}

TEST(EditorLocal, VersionsNeedASessionAndServerErrorsShowTheirMessage) {
  NxScriptedMessageBoxes boxes;
  boxes.AllowUnscriptedOk(true);
  NxSetAppHooks({});
  // Without a session the version cannot be fetched: the user is told so, and the result is an
  // empty string.
  EXPECT_STREQ("", FetchNxVersion("gw1"));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Not Supported in Local Mode", boxes.Shown()[0].text);
  boxes.Clear();
  // Code 600 puts the user's name into the text twice and 702 does without one. Code 601 shows
  // nothing, so three calls leave two boxes.
  ShowServerErrorMessage(600, "bob");
  ShowServerErrorMessage(702, nullptr);
  ShowServerErrorMessage(601, "bob");
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ("Someone else (bob) is using Policy Editor - Information is locked. You can either retry connecting "
            "when bob logs out, or login again in read-only mode.",
            boxes.Shown()[0].text);
  EXPECT_EQ("Failed to create backup files. Verify you have free disk space on the management server.",
            boxes.Shown()[1].text);
}

// Each round opens the box with "old", types a new text and leaves by OK or Cancel.
TEST(EditorLocal, TheInputBoxHandsBackTheTextOnOkOnly) {
  NxQtEnsureApplication();
  NxAddEditorHelperResources();
  static const NxStringResource strings[] = {{9401, "Rename"}, {9402, "New name:"}};
  NxAddStringTable(strings, 2);
  for (int ok : {1, 0}) {
    NxDialogScript script;
    std::string caption, prompt, initial;
    // The handler runs while InputBox is waiting, so what it reads from the window is kept in the
    // outer strings and compared after the box has closed.
    script.Expect(IDD_INPUT_BOX, [&](NxDialogDriver &d) {
      CString c;
      d.Window()->GetWindowText(c);
      caption = c.GetString();
      prompt = d.Text(IDC_INPUT_PROMPT).GetString();
      initial = d.Text(IDC_INPUT_VALUE).GetString();
      // Typed before either button is pressed; on Cancel the value must still be "old", which
      // shows that the typed text is dropped.
      d.Type(IDC_INPUT_VALUE, "new text");
      d.Click(ok ? IDOK : IDCANCEL);
    });
    CString value("old");
    EXPECT_EQ(bool(ok), InputBox(9401, 9402, value));
    EXPECT_STREQ(ok ? "new text" : "old", value);
    EXPECT_EQ("Rename", caption);
    EXPECT_EQ("New name:", prompt);
    EXPECT_EQ("old", initial);
  }
}

// ------------------------------------------------------------------ with the server

class EditorServer : public ServerOperationFixture {
protected:
  // Subjects and bodies of the recorded requests.
  std::vector<std::pair<std::string, std::string>> requests() {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto &r : server.Requests()) {
      NxSet *s = nxset_from_string(r.second.c_str());
      NxSet *sub = s ? s->Find(NxAtom("subject")) : nullptr;
      NxSet *body = s ? s->Find(NxAtom("body")) : nullptr;
      char *t = body ? nxset_to_string(nullptr, 0, body) : nullptr;
      // The body text is copied here, before the set is released and before the next round calls
      // nxset_to_string again.
      out.emplace_back(sub ? sub->Name().Text() : "", t ? t : "");
      if (s) nxset_release(s);
    }
    return out;
  }
};

// The result may arrive before the dialog waits for it or while it is open, and both must end the
// same way. The value "true" is compared by case, so TRUE counts as a failure and its address is
// not used.
TEST_F(EditorServer, ResolvingThroughTheServerTakesTheDoneResult) {
  struct Case {
    const char *what;
    bool before;  // the notification comes with the reply, before it
    const char *body;
    bool ok;
    const char *out;
    const char *message;
  } cases[] = {
      {"before the reply", true, "(body :operation-ok (true) :result (10.1.2.3))", true, "10.1.2.3", nullptr},
      {"after the reply", false, "(body :operation-ok (true) :result (10.4.5.6))", true, "10.4.5.6", nullptr},
      {"an error", false, "(body :operation-ok (false) :error (unknown host))", false, "",
       "Error: Cannot Resolve Name!"},
      {"ok in other letters", false, "(body :operation-ok (TRUE) :result (10.9.9.9))", false, "",
       "Error: Cannot Resolve Name!"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    boxes.Clear();
    // Empties the server's record so that the single request expected below is this case's own.
    ASSERT_EQ("ok", server.Command("clear-requests"));
    std::string escaped;
    // Blanks separate the fields of a rule, so those inside the body are written as %20.
    for (const char *p = k.body; *p; ++p) escaped += *p == ' ' ? std::string("%20") : std::string(1, *p);
    ASSERT_TRUE(server.Rule(k.before ? "subject=resolve-name notify=operation-done notifybody=" + escaped
                                     : std::string("subject=resolve-name")));
    PumpingModal modal;
    std::string description;
    modal.onShow = [&](CWnd *w) {
      CString t;
      w->GetDlgItemText(IDC_OPERATION_TEXT, t);
      description = t.GetString();
      // Sent once the dialog is showing, which puts the notification safely behind the reply to
      // the command.
      if (!k.before) {
        ASSERT_TRUE(server.Notify(std::string("subject=operation-done body=") + k.body));
      }
    };
    if (k.message) boxes.Answer(IDOK);
    CString out;
    EXPECT_EQ(k.ok, ResolveAddressOrPort("gw.example", out, NX_RESOLVE_HOST));
    EXPECT_STREQ(k.out, out);
    // The text is compared where the dialog has to open, since its notification is sent from
    // onShow.
    if (!k.before) {
      EXPECT_EQ("Resolving name gw.example...", description);
    }
    ASSERT_EQ(k.message ? 1u : 0u, boxes.Shown().size());
    auto reqs = requests();
    ASSERT_EQ(1u, reqs.size());
    EXPECT_EQ("resolve-name", reqs[0].first);
    EXPECT_NE(std::string::npos, reqs[0].second.find(":type (host)"));
    EXPECT_NE(std::string::npos, reqs[0].second.find(":name (gw.example)"));
  }
}

// The rule for resolve-name sends no notification, so the operation stays pending until the dialog
// is aborted and the server answers with operation-aborted.
TEST_F(EditorServer, AbortSendsTheAbortCommandAndTheAbortedNotificationEndsIt) {
  ASSERT_TRUE(server.Rule("subject=resolve-name"));
  ASSERT_TRUE(server.Rule("subject=abort-command notify=operation-aborted"));
  PumpingModal modal;
  modal.onShow = [&](CWnd *w) { static_cast<CServerOperationDlg *>(w)->OnAbortOrClose(); };
  CString out;
  EXPECT_FALSE(ResolveAddressOrPort("smtp", out, NX_RESOLVE_TCP_PORT));
  EXPECT_STREQ("", out);
  auto reqs = requests();
  ASSERT_EQ(2u, reqs.size());
  EXPECT_EQ("resolve-name", reqs[0].first);
  EXPECT_NE(std::string::npos, reqs[0].second.find(":type (tcp-port)"));
  EXPECT_EQ("abort-command", reqs[1].first);
  // The abort names the command it is to end. The abort was itself numbered after resolve-name, so
  // that command's number is one below the session's present one.
  EXPECT_NE(std::string::npos, reqs[1].second.find(":seq (" + std::to_string(session->GetSequence() - 1) + ")"));
  // Stopping by the user's own wish is no error, so no message follows.
  EXPECT_TRUE(boxes.Shown().empty());
}

// The server refuses both commands at once. Each shows the server's error text in one box and
// returns, as there is no operation left to wait for.
TEST_F(EditorServer, AFailedSendReturnsWithoutTheDialog) {
  ASSERT_TRUE(server.Rule("subject=resolve-name status=error code=5 errtext=refused"));
  ASSERT_TRUE(server.Rule("subject=fetch-nxversion status=error code=5 errtext=refused"));
  PumpingModal modal;
  // One answer for each of the two calls below.
  boxes.Answer(IDOK).Answer(IDOK);
  CString out;
  EXPECT_FALSE(ResolveAddressOrPort("gw", out, NX_RESOLVE_NETWORK));
  EXPECT_STREQ("", FetchNxVersion("gw"));
  EXPECT_TRUE(modal.shown.empty());
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ("refused", boxes.Shown()[0].text);
}

TEST_F(EditorServer, VersionsComeFromTheDoneBodyAndErrorsGoToTheReport) {
  // %20 stands for a blank and %22 for a quotation mark. The quotes keep "4.1 SP2" together as one
  // value.
  ASSERT_TRUE(server.Rule("subject=fetch-nxversion notify=operation-done "
                          "notifybody=(body%20:operation-ok%20(true)%20:version%20(%224.1%20SP2%22))"));
  PumpingModal modal;
  EXPECT_STREQ("4.1 SP2", FetchNxVersion("gw1"));
  auto reqs = requests();
  ASSERT_EQ(1u, reqs.size());
  EXPECT_EQ("fetch-nxversion", reqs[0].first);
  EXPECT_NE(std::string::npos, reqs[0].second.find(":target (gw1)"));

  // The second fetch gets no notification from the rule, so its dialog stays open until onShow
  // sends the failing result.
  ASSERT_TRUE(server.Rule("subject=fetch-nxversion"));
  std::string caption, report;
  // Called for both windows in turn: first for the operation dialog, which is sent the error, then
  // for the report that opens because of it. The class of the window tells them apart.
  modal.onShow = [&](CWnd *w) {
    if (auto *r = dynamic_cast<COperationReportDlg *>(w)) {
      CString t;
      r->GetWindowText(t);
      caption = t.GetString();
      r->GetDlgItemText(IDC_REPORT_TEXT, t);
      report = t.GetString();
      // Pressed last, because caption and text can be read only while the window is there.
      r->OnButton();  // Close
      return;
    }
    ASSERT_TRUE(server.Notify("subject=operation-done body=(body :operation-ok (false) :error (\"no such module\"))"));
  };
  EXPECT_STREQ("", FetchNxVersion("gw2"));
  EXPECT_EQ((std::vector<UINT>{IDD_SERVER_OPERATION, IDD_OPERATION_REPORT}), modal.shown);
  EXPECT_EQ("Version fetch error", caption);
  EXPECT_EQ("no such module", report);
}

// The report window in its Abort mode: the text grows with the operation, the
// button sends the abort once, and the window ends by the abort's time-out
// or at once when the abort cannot be sent.
TEST_F(EditorServer, ReportWindowAbortsOnceAndEndsByItsTimeOut) {
  struct Case {
    const char *what;
    const char *abortRule;
    bool refused;
  } cases[] = {{"abort accepted", "subject=abort-command", false},
               {"abort refused", "subject=abort-command status=error code=5 errtext=refused", true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ("ok", server.Command("clear-requests"));
    ASSERT_TRUE(server.Rule(k.abortRule));
    boxes.Clear();
    // A refused abort brings up one error box; an accepted one brings up none.
    if (k.refused) boxes.Answer(IDOK);
    COperationReportDlg report(COperationReportDlg::MODE_ABORT, nullptr, "abort-command");
    report.m_caption = "Installing";
    // There is no edit control yet, hence the null result. The text shows up later as the first
    // line in the window.
    EXPECT_EQ(nullptr, report.AppendText("before\n"));  // kept until the window shows it
    PumpingModal modal;
    std::string caption, button, shown;
    bool enabledAfter = true;
    modal.onShow = [&](CWnd *w) {
      CString t;
      w->GetWindowText(t);
      caption = t.GetString();
      w->GetDlgItemText(IDC_OPERATION_BUTTON, t);
      button = t.GetString();
      CWnd *edit = report.AppendText("one\ntwo");
      // Once the window is showing, AppendText returns the edit control that holds the text.
      ASSERT_EQ(w->GetDlgItem(IDC_REPORT_TEXT), edit);
      edit->GetWindowText(t);
      shown = t.GetString();
      report.OnButton();
      enabledAfter = w->GetDlgItem(IDC_OPERATION_BUTTON)->IsWindowEnabled();
      if (!report.IsEnded()) report.OnButton();  // aborting already: nothing more is sent
      // Passes the time-out on the fixture's clock without really waiting. A refused abort has
      // ended the window already and needs no time-out.
      if (!report.IsEnded()) clock.Advance(30000);
    };
    report.DoModal();
    EXPECT_EQ("Installing", caption);
    EXPECT_EQ("&Abort", button);
    // The report keeps its lines with CR LF, so "before\n" and "one\ntwo" become
    // "before\r\none\r\ntwo".
    EXPECT_STREQ("before\r\none\r\ntwo", report.m_reportText);
    EXPECT_EQ("before\none\ntwo", shown);  // the edit shows the lines
    EXPECT_EQ(k.refused, enabledAfter);  // disabled while the abort is pending
    // No timer may be left behind, whether the window ended by the time-out or at once.
    EXPECT_EQ(0u, report.m_abortTimer);
    auto reqs = requests();
    // One abort in both cases, although the button is pressed twice when the abort is accepted.
    ASSERT_EQ(1u, reqs.size());
    EXPECT_EQ("abort-command", reqs[0].first);
    EXPECT_EQ(k.refused ? 1u : 0u, boxes.Shown().size());
  }
  // In Close mode the button ends the window and sends nothing.
  ASSERT_EQ("ok", server.Command("clear-requests"));
  // An abort command is given here too, to show that Close mode leaves it unsent.
  COperationReportDlg report(COperationReportDlg::MODE_CLOSE, nullptr, "abort-command");
  PumpingModal modal;
  std::string button;
  modal.onShow = [&](CWnd *w) {
    CString t;
    w->GetDlgItemText(IDC_OPERATION_BUTTON, t);
    button = t.GetString();
    report.OnButton();
  };
  report.DoModal();
  EXPECT_EQ("&Close", button);
  EXPECT_TRUE(requests().empty());
}

TEST_F(EditorServer, NotesAreCollectedFromTheirNotifications) {
  // Must exist before the notifications are sent, as it collects them from the session while they
  // come in.
  COperationNoteHandler notes(session.get(), nullptr);
  ASSERT_TRUE(server.Notify("subject=operation-note body=(body :note (\"first part\"))"));
  // A notification without a note adds nothing to the text and does not disturb the ones around
  // it.
  ASSERT_TRUE(server.Notify("subject=operation-note body=(body :other (x))"));
  ASSERT_TRUE(server.Notify("subject=operation-note body=(body :note (second))"));
  // A request's reply comes behind the notifications: they have been handled by then.
  ASSERT_TRUE(server.Rule("subject=resolve-name"));
  NxSet *body = new NxSet(NxAtom("body"));
  EXPECT_EQ(0, session->SendCommand("resolve-name", body, nullptr, 0, 1, 0, 1));
  nxset_release(body);
  // Notes are joined just as they come, with nothing put between them.
  EXPECT_STREQ("first partsecond", notes.m_noteText);
  // Line feeds become CR LF.
  NxSet *note = nxset_addref(new NxSet(NxAtom("notification")));
  NxSet *noteBody = new NxSet(NxAtom("body"));
  SetAttrString(noteBody, NxAtom("note"), "\nline 1\nline 2");
  note->Set(NxAtom("body"), noteBody);
  notes.OnNotification(note);
  // A null notification is ignored and the collected text stays.
  notes.OnNotification(nullptr);
  // Each of the two line feeds becomes CR LF, the one at the start of the note included, which is
  // what sets it off from the earlier text.
  EXPECT_STREQ("first partsecond\r\nline 1\r\nline 2", notes.m_noteText);
  nxset_release(note);
}

}  // namespace
