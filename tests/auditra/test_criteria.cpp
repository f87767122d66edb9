// Selection criteria: the class each column type gets, the descriptions, the
// criterion dialogs' checks and what they write, and the whole way from a
// column's menu to the server's filtered answer.
#include "auditrafixture.h"

#include <algorithm>

#include "auditra/columnlayout.h"
#include "auditra/currentseldlg.h"
#include "auditra/res/auditrares.h"
#include "auditra/selcriteria.h"
#include "auditra/seldlgs.h"
#include "common/nxcolor.h"
#include "common/nxobjstore.h"
#include "platform/core/apphooks.h"
#include "platform/qt/menu.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"
#include "platform/test/windowshot.h"

namespace {

// The reader wants a line break between "(" and a set's first key.
NxSet *ParseSet(const std::string &written)
{
  // Copies the text and adds a newline after each "(" whose next non-blank character is ":". In
  // "(c :val (:type (group)))" only the "(" before ":type" gets one; those before "c" and "group"
  // do not. The search starts past the bracket, and a bracket at the very end of the text finds
  // nothing and is left alone.
  std::string text;
  for (size_t i = 0; i < written.size(); ++i) {
    text += written[i];
    size_t next = written.find_first_not_of(' ', i + 1);
    if (written[i] == '(' && next != std::string::npos && written[next] == ':')
      text += '\n';
  }
  // A set that was read gets one reference here, which the caller gives back with nxset_release. A
  // null result is handed on as it is, so callers check for it before use.
  NxSet *s = nxset_from_string(text.c_str());
  if (s)
    nxset_addref(s);
  return s;
}

// Returns the text stored under key, which is the name of the set found there. A null set or a
// missing key gives "<absent>", so a test can tell ":start ()", which gives "", from no start at
// all.
std::string Leaf(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : "<absent>";
}

std::string Caption(NxDialogDriver &dlg)
{
  CString s;
  dlg.Window()->GetWindowText(s);
  return s.GetString();
}

// Reads the description through a CString, since Describe fills its argument rather than returning
// text.
std::string Described(CSelectionCriteria *c)
{
  CString s;
  c->Describe(s);
  return s.GetString();
}

// Base of the tests that need a running view. They read criteria from the view's own selection
// list and drive the modal dialogs by control id through a script. Across these dialogs 1030
// removes the criterion and 1014 turns it into "not in".
class CriteriaTest : public AuditraFixture {
protected:
  // The base fixture is set up before anything else here. A failed ASSERT in SetUp makes the test
  // framework skip the test body, so no test runs without its view.
  void SetUp() override
  {
    AuditraFixture::SetUp();
    ASSERT_TRUE(StartAlice());
    Settle();
  }
  // Looks the column up afresh in the view's present layout. The index is not checked here, so the
  // name must be one the layout has.
  CAuditraListColumn *Column(const char *name)
  {
    return View()->Layout()->GetColumn(View()->Layout()->FindColumn(name));
  }
  // This is the view's live list, not a copy: tests that load their own criteria empty it and add
  // to it directly.
  NxSet *Selections() { return View()->GetSelections(); }
  // "srule_1:num srule_2:action ...".
  std::string Listing()
  {
    // Joins name and type in list order, so one comparison covers order, numbering and count. An
    // empty list gives "", and a criterion without a type would show as "srule_1:<absent>".
    std::string out;
    for (int i = 0; i < Selections()->Count(); ++i) {
      NxSet *c = Selections()->ValueAt(i);
      out += (out.empty() ? "" : " ") + std::string(c->Name().Text()) + ":" + Leaf(c, "type");
    }
    return out;
  }
  // The index of the list item whose object is named name.
  static int ItemNamed(NxDialogDriver &dlg, const char *name)
  {
    // 1108 is the value list of template 226. Names are compared without regard to case, items
    // without an object are passed over, and -1 means not found, which callers must rule out
    // before they click.
    auto *list = static_cast<CListBox *>(dlg.Item(1108));
    for (int i = 0; i < list->GetCount(); ++i) {
      auto *o = static_cast<CNxObject *>(list->GetItemDataPtr(i));
      if (o && strcasecmp(o->GetName(), name) == 0)
        return i;
    }
    return -1;
  }
  // A criterion for column over set text (null: a new one), run through its dialog.
  int EditWith(const char *column, const char *setText, NxDialogScript::Step step, NxSet **out, UINT templateId)
  {
    // The step is queued before the edit starts because the dialog is modal: EditColumnCriterion
    // returns only once the step has ended it. The result is 1 when a set was written to out,
    // which the caller then releases, and 0 after Cancel.
    NxDialogScript script;
    script.Expect(templateId, std::move(step));
    NxSet *given = setText ? ParseSet(setText) : nullptr;
    int r = EditColumnCriterion(Column(column), out, given);
    // The reference from ParseSet is kept until the edit is over, so the given set outlives the
    // dialog that was opened on it.
    if (given)
      nxset_release(given);
    return r;
  }
};

// The last five rows fix the strictness of the lookup. "Enum" differs only in case and "enums"
// only by a suffix, yet both fall back to the not-implemented class, as do the empty and the null
// type.
TEST(SelectionCriteriaClasses, TypeTablePicksTheClassByExactName)
{
  struct Row {
    const char *type;
    const CRuntimeClass *cls;
  } rows[] = {
      {"enum", RUNTIME_CLASS(CSelCriteriaValueSelect)},
      {"net-obj", RUNTIME_CLASS(CSelCriteriaNetObj)},
      {"service", RUNTIME_CLASS(CSelCriteriaServiceObj)},
      {"range", RUNTIME_CLASS(CSelCriteriaRange)},
      {"by-pattern", RUNTIME_CLASS(CSelCriteriaInfoObj)},
      {"user", RUNTIME_CLASS(CSelCriteriaUserObj)},
      {"date", RUNTIME_CLASS(CSelCriteriaDate)},
      {"time", RUNTIME_CLASS(CSelCriteriaTime)},
      {"time_elapsed", RUNTIME_CLASS(CSelCriteriaTimeElapsed)},
      {"enum_and_other", RUNTIME_CLASS(CSelCriteriaValueOtherSelect)},
      {"text_icon_interface", RUNTIME_CLASS(CSelCriteriaInterface)},
      {"not-implemented", RUNTIME_CLASS(CSelCriteriaNotImplemented)},
      {"Enum", RUNTIME_CLASS(CSelCriteriaNotImplemented)},
      {"enums", RUNTIME_CLASS(CSelCriteriaNotImplemented)},
      {"", RUNTIME_CLASS(CSelCriteriaNotImplemented)},
      {nullptr, RUNTIME_CLASS(CSelCriteriaNotImplemented)},
  };
  // Each class has a single runtime descriptor, so comparing pointers is enough. The null type is
  // replaced in the failure text because a null character pointer must not be streamed.
  for (const Row &r : rows)
    EXPECT_EQ(r.cls, SelectionCriterionClass(r.type)) << (r.type ? r.type : "(absent)");
}

// The rows show the defaults: a missing "is" reads as "in" and 0 puts "not" in front. An empty
// start reads "start", an empty stop reads "end", and with both empty the range is "all". The
// keyed ":type (group)" inside val is not a value and stays out of the text.
TEST_F(CriteriaTest, DescriptionsPerClass)
{
  struct Row {
    const CRuntimeClass *cls;
    const char *set;
    const char *text;
  } rows[] = {
      {RUNTIME_CLASS(CSelCriteriaValueSelect), "(c :type (action) :val (:type (group) : (accept) : (drop)))",
       "in { accept, drop }"},
      {RUNTIME_CLASS(CSelCriteriaNetObj), "(c :type (src) :is (0) :val (:type (group) : (gw1)))", "not in { gw1 }"},
      {RUNTIME_CLASS(CSelCriteriaInterface), "(c :type (i) :is (1) :val (:type (group) : (le0.in) : (le1.all)))",
       "in { le0.in, le1.all }"},
      {RUNTIME_CLASS(CSelCriteriaRange), "(c :type (num) :val (:type (group) :start (10) :stop ()))",
       "from 10 to end"},
      {RUNTIME_CLASS(CSelCriteriaRange), "(c :type (num) :val (:type (group) :start () :stop (7)))",
       "from start to 7"},
      {RUNTIME_CLASS(CSelCriteriaDate), "(c :type (date) :is (0) :val (:type (group) :start (01/01/99) :stop (12/31/99)))",
       "not from 01/01/99 to 12/31/99"},
      {RUNTIME_CLASS(CSelCriteriaTime), "(c :type (time) :val (:type (group) :start () :stop ()))", "all"},
      {RUNTIME_CLASS(CSelCriteriaTimeElapsed), "(c :type (e) :is (0) :val (:type (group) :start () :stop ()))",
       "not all"},
      {RUNTIME_CLASS(CSelCriteriaInfoObj), "(c :type (info) :val (:type (group) : (telnet)))", "matching telnet"},
      {RUNTIME_CLASS(CSelCriteriaInfoObj), "(c :type (info) :is (0) :val (:type (group) : (x*)))",
       "not matching x*"},
      {RUNTIME_CLASS(CSelCriteriaNotImplemented), "(c :type (proto) :val (:type (group) : (tcp)))",
       "Not implemented"},
  };
  for (const Row &r : rows) {
    // Made straight from the runtime class, without CreateColumnCriterion, so types such as "i" or
    // "e" need no matching column. CreateObject returns a base pointer, hence the cast, and the
    // loop deletes the object itself.
    auto *c = static_cast<CSelectionCriteria *>(r.cls->CreateObject());
    NxSet *set = ParseSet(r.set);
    ASSERT_NE(nullptr, set) << r.set;
    c->AttachSet(set);
    // The local reference goes at once although the criterion is still described below, so
    // AttachSet has to keep its own hold on what it needs.
    nxset_release(set);
    c->InitFromColumn(nullptr, 160);
    // Being empty is about having no values stored, not about selecting everything: the time row
    // with neither start nor stop is described as "all" and still does not count as empty.
    EXPECT_FALSE(c->IsEmpty());
    EXPECT_EQ(r.text, Described(c)) << r.set;
    delete c;
  }
}

TEST_F(CriteriaTest, CreateCopiesTheSetOrMakesANewOneAndRefusesAnotherColumn)
{
  CSelectionCriteria *c = nullptr;
  // Without a set the criterion gets a fresh one named "New", typed after its column and holding
  // no values. It is then both absent, meaning not yet part of a selection, and empty.
  ASSERT_EQ(1, CreateColumnCriterion(Column("action"), nullptr, &c));
  EXPECT_TRUE(c->IsKindOf(RUNTIME_CLASS(CSelCriteriaValueSelect)));
  EXPECT_EQ("New", std::string(c->GetSet()->Name().Text()));
  EXPECT_EQ("action", Leaf(c->GetSet(), "type"));
  EXPECT_TRUE(c->IsAbsent());
  EXPECT_TRUE(c->IsEmpty());
  EXPECT_EQ("Action Selection Criterion", std::string(c->GetCaption()));
  delete c;

  // The stored type is "SRC", so matching a set to its column ignores case: "action" refuses it
  // and "src" takes it. On refusal the out pointer must be reset to null, since it still held the
  // criterion deleted just above.
  NxSet *other = ParseSet("(srule_1 :type (SRC) :val (:type (group) : (gw1)))");
  EXPECT_EQ(0, CreateColumnCriterion(Column("action"), other, &c));
  EXPECT_EQ(nullptr, c);
  ASSERT_EQ(1, CreateColumnCriterion(Column("src"), other, &c));
  EXPECT_FALSE(c->IsAbsent());
  EXPECT_NE(other, c->GetSet());  // a copy: the dialog never writes into the list's set
  // Clearing the copy must leave "val" in the source set. This would fail if the two shared their
  // contents instead of being separate.
  c->ClearValues();
  EXPECT_TRUE(c->IsEmpty());
  EXPECT_NE("<absent>", Leaf(other, "val"));
  delete c;
  nxset_release(other);

  // A column whose definition names no criterion (a selection file made
  // elsewhere) cannot be restricted: editing only says so.
  NxSet *fields = ParseSet("(fields :proto (:text-rid (186)))");
  {
    // The inner block destroys the layout before its definition set is released below. The
    // criterion is deleted inside the block too, while its column still exists.
    CAuditraColumnLayout bare(fields, nullptr);
    ASSERT_EQ(1, CreateColumnCriterion(bare.GetColumn(0), nullptr, &c));
    // The answer is queued before the call, because the message box is modal and opens inside
    // Edit.
    boxes.Answer(IDOK);
    // Edit gives 2 when nothing was changed, here as after Cancel in the later tests, and 0 after
    // OK.
    EXPECT_EQ(2, c->Edit());
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ("Cannot edit this criteria", boxes.Shown().back().text);
    delete c;
  }
  nxset_release(fields);
}

// Equal ends are a valid range of one entry, an empty From leaves the start open, and blanks round
// the digits are trimmed, so " 12 " is stored as "12". For "1a" the message only has to mention
// "From", which is why messages are searched rather than compared whole.
TEST_F(CriteriaTest, EntryNumberDialogChecksDigitsAndOrder)
{
  struct Row {
    const char *from, *to;
    const char *message;  // null: accepted
    const char *start, *stop;
  } rows[] = {
      {"5", "5", nullptr, "5", "5"},
      {"7", "5", "Invalid number range!", nullptr, nullptr},
      {"", "3", nullptr, "", "3"},
      {" 12 ", "40", nullptr, "12", "40"},
      {"1a", "3", "From", nullptr, nullptr},
  };
  for (const Row &r : rows) {
    NxSet *out = nullptr;
    // The lambda may capture the row and the locals by reference, since EditWith does not return
    // before the dialog has ended.
    int result = EditWith(
        "num", nullptr,
        [&](NxDialogDriver &dlg) {
          EXPECT_FALSE(dlg.Enabled(1030));  // a new criterion cannot be removed
          EXPECT_EQ("Number Selection Criterion", Caption(dlg));
          dlg.Type(1004, r.from);
          dlg.Type(1002, r.to);
          // A refused OK must leave the dialog open for correction. The step then cancels it,
          // because the modal call would otherwise not come back.
          if (r.message) {
            boxes.Answer(IDOK);
            dlg.Click(IDOK);
            EXPECT_FALSE(dlg.Dialog()->IsEnded());
            ASSERT_FALSE(boxes.Shown().empty());
            EXPECT_NE(std::string::npos, boxes.Shown().back().text.find(r.message)) << boxes.Shown().back().text;
            dlg.Click(IDCANCEL);
          } else {
            dlg.Click(IDOK);
          }
        },
        &out, 131);
    if (r.message) {
      // Cancelling after a refusal yields 0 and writes no set, so there is nothing to release
      // before the next row.
      EXPECT_EQ(0, result) << r.from;
      EXPECT_EQ(nullptr, out);
      continue;
    }
    ASSERT_EQ(1, result) << r.from;
    ASSERT_NE(nullptr, out);
    NxSet *val = out->Find(NxAtom("val"));
    EXPECT_EQ("group", Leaf(val, "type"));
    EXPECT_EQ(r.start, Leaf(val, "start"));
    EXPECT_EQ(r.stop, Leaf(val, "stop"));
    // The written set carries "is" as an explicit 1, although a missing one would be read as "in"
    // as well.
    EXPECT_EQ("1", Leaf(out, "is"));
    nxset_release(out);
  }
}

// With two-digit month and day, the year is brought to one form: "01/05/05" becomes 01/05/2005,
// while "01/05/1995" becomes 01/05/95. "1/5/05" is refused, but "1/1/99" and "1/1/1998" are taken
// as typed. The order is judged on real years: 12/31/99 comes before 01/01/2000, and 1/1/1998
// before 12/31/99, which comparing the year's digits as typed would get wrong.
TEST_F(CriteriaTest, DateDialogNormalisesYearsAndChecksTheRange)
{
  struct Row {
    const char *from, *to;
    const char *message;
    const char *start, *stop;
  } rows[] = {
      {"1/5/05", "01/06/05", "Value is not valid!", nullptr, nullptr},
      {"01/05/05", "01/06/05", nullptr, "01/05/2005", "01/06/2005"},
      {"01/05/1995", "02/01/1995", nullptr, "01/05/95", "02/01/95"},
      {"12/31/99", "01/01/2000", nullptr, "12/31/99", "01/01/2000"},
      {"03/01/05", "02/01/05", "Invalid date range!", nullptr, nullptr},
      {"13/01/05", "02/01/05", "Value is not valid!", nullptr, nullptr},
      // A two-digit year is of the 1990s also beside a four-digit year that
      // kept its century (a short date is not normalised).
      {"12/31/99", "1/1/1998", "Invalid date range!", nullptr, nullptr},
      {"1/1/99", "01/01/1998", "Invalid date range!", nullptr, nullptr},
      {"1/1/1998", "12/31/99", nullptr, "1/1/1998", "12/31/99"},
      {"1/1/95", "2/1/1995", nullptr, "1/1/95", "2/1/1995"},
  };
  for (const Row &r : rows) {
    NxSet *out = nullptr;
    int result = EditWith(
        "date", nullptr,
        [&](NxDialogDriver &dlg) {
          dlg.Type(1071, r.from);
          dlg.Type(1072, r.to);
          dlg.Click(1014);  // not in range
          if (r.message) {
            boxes.Answer(IDOK);
            dlg.Click(IDOK);
            EXPECT_FALSE(dlg.Dialog()->IsEnded());
            ASSERT_FALSE(boxes.Shown().empty());
            EXPECT_EQ(r.message, boxes.Shown().back().text) << r.from;
            dlg.Click(IDCANCEL);
          } else {
            dlg.Click(IDOK);
          }
        },
        &out, 228);
    if (r.message) {
      EXPECT_EQ(0, result);
      continue;
    }
    ASSERT_EQ(1, result) << r.from;
    NxSet *val = out->Find(NxAtom("val"));
    EXPECT_EQ(r.start, Leaf(val, "start"));
    EXPECT_EQ(r.stop, Leaf(val, "stop"));
    // The step clicked "not in range", so "is" must be 0 here, where the number test, which leaves
    // that choice alone, finds 1.
    EXPECT_EQ("0", Leaf(out, "is"));
    nxset_release(out);
  }
}

TEST_F(CriteriaTest, TimeDialogsRefuseEqualTimesAndAllowLongElapsedTimes)
{
  NxSet *out = nullptr;
  // One step tries two refusals in the same open dialog. Equal times are no range, unlike equal
  // entry numbers. From still holds 10:00 when To becomes 36:00:00, so the second message is about
  // the hour and not the order. Each message box needs its own queued answer.
  EXPECT_EQ(0, EditWith(
                   "time", nullptr,
                   [&](NxDialogDriver &dlg) {
                     dlg.Type(1001, "10:00");
                     dlg.Type(1002, "10:00");
                     boxes.Answer(IDOK);
                     dlg.Click(IDOK);
                     EXPECT_FALSE(dlg.Dialog()->IsEnded());
                     EXPECT_EQ("Invalid time range!", boxes.Shown().back().text);
                     dlg.Type(1002, "36:00:00");  // a time of day stops at 23
                     boxes.Answer(IDOK);
                     dlg.Click(IDOK);
                     EXPECT_EQ("Value is not valid!", boxes.Shown().back().text);
                     dlg.Click(IDCANCEL);
                   },
                   &out, 229));
  ASSERT_EQ(1, EditWith(
                   "time", nullptr,
                   [&](NxDialogDriver &dlg) {
                     dlg.Type(1001, "");
                     dlg.Type(1002, "9:5");
                     dlg.Click(IDOK);
                   },
                   &out, 229));
  // An open start is stored as an empty value, neither left out nor filled up to midnight.
  EXPECT_EQ("", Leaf(out->Find(NxAtom("val")), "start"));
  // Parts as typed; only the missing ones become "00".
  EXPECT_EQ("9:5:00", Leaf(out->Find(NxAtom("val")), "stop"));
  nxset_release(out);

  // The elapsed-time criterion takes any number of hours.
  auto *c = static_cast<CSelectionCriteria *>(RUNTIME_CLASS(CSelCriteriaTimeElapsed)->CreateObject());
  // A set with only a type is enough for a new criterion, which is then edited directly rather
  // than through a column.
  NxSet *set = ParseSet("(New :type (elapsed))");
  c->AttachSet(set);
  nxset_release(set);
  c->InitFromColumn(nullptr, 160);
  NxDialogScript script;
  // Template 229 serves both time classes, so the limit of 23 hours comes from the criterion class
  // and not from the dialog template.
  script.Expect(229, [&](NxDialogDriver &dlg) {
    dlg.Type(1001, "0");
    dlg.Type(1002, "36:00:00");
    dlg.Click(IDOK);
  });
  // Edit called on the criterion itself has no out set. After OK the values are read back from the
  // criterion: "0" was completed to 0:00:00, and 36 hours were kept as typed.
  EXPECT_EQ(0, c->Edit());
  EXPECT_EQ("36:00:00", Leaf(c->GetValues(false), "stop"));
  EXPECT_EQ("0:00:00", Leaf(c->GetValues(false), "start"));
  delete c;
}

TEST_F(CriteriaTest, PatternAndInterfaceDialogsWriteTheirEntries)
{
  // Builds a criterion over the given text with no column behind it. The caller owns the result
  // and deletes it.
  auto make = [&](const CRuntimeClass *cls, const char *text) {
    auto *c = static_cast<CSelectionCriteria *>(cls->CreateObject());
    NxSet *set = ParseSet(text);
    c->AttachSet(set);
    nxset_release(set);
    c->InitFromColumn(nullptr, 160);
    return c;
  };
  CSelectionCriteria *info = make(RUNTIME_CLASS(CSelCriteriaInfoObj), "(srule_1 :type (info) :val (:type (group) : (old)))");
  NxDialogScript script;
  script.Expect(130, [&](NxDialogDriver &dlg) {
    // The stored pattern must fill the edit box, and Remove is available because this criterion
    // already exists.
    EXPECT_EQ("old", std::string(dlg.Text(1001)));
    EXPECT_TRUE(dlg.Enabled(1030));
    dlg.Type(1001, "tel*");
    dlg.Click(IDOK);
  });
  EXPECT_EQ(0, info->Edit());
  EXPECT_EQ("matching tel*", Described(info));
  delete info;

  // The boxes decide the suffix: only In gives ".in", only Out gives ".out", and neither gives
  // ".all". A row without a name is skipped even when both of its boxes are ticked.
  struct Row {
    const char *name;
    bool in, out;
    const char *entry;  // null: not written
  } rows[] = {{"le0", true, false, "le0.in"},
              {"le1", false, true, "le1.out"},
              {"", true, true, nullptr},
              {"le2", false, false, "le2.all"}};
  CSelectionCriteria *c = make(RUNTIME_CLASS(CSelCriteriaInterface), "(New :type (i))");
  // One line per dialog row: the name's edit box, then its In and Out boxes. The ids of the edit
  // boxes are not consecutive, so they are listed rather than computed.
  const int ids[4][3] = {{1001, 1033, 1034}, {1002, 1035, 1036}, {1004, 1037, 1038}, {1005, 1039, 1040}};
  script.Expect(1009, [&](NxDialogDriver &dlg) {
    for (int i = 0; i < 4; ++i) {
      dlg.Type(ids[i][0], rows[i].name);
      if (rows[i].in)
        dlg.Click(ids[i][1]);
      if (rows[i].out)
        dlg.Click(ids[i][2]);
    }
    dlg.Click(IDOK);
  });
  EXPECT_EQ(0, c->Edit());
  EXPECT_EQ("in { le0.in, le1.out, le2.all }", Described(c));
  // Reopened, the rows come back from the names.
  script.Expect(1009, [&](NxDialogDriver &dlg) {
    // The nameless third row was not stored, so le2, typed in the fourth row, comes back in the
    // third. Its boxes 1037 and 1038 are both ticked although neither was when it was entered,
    // because ".all" stands for both directions.
    EXPECT_EQ("le1", std::string(dlg.Text(1002)));
    EXPECT_EQ(0, dlg.Check(1035));
    EXPECT_EQ(1, dlg.Check(1036));
    EXPECT_EQ(1, dlg.Check(1037));
    EXPECT_EQ(1, dlg.Check(1038));
    dlg.Click(IDCANCEL);
  });
  EXPECT_EQ(2, c->Edit());
  delete c;
}

TEST_F(CriteriaTest, ActionCriterionFromTheColumnMenuFiltersTheGridAndReddensItsTitle)
{
  CAuditraColumnLayout *layout = View()->Layout();
  // The click needs an x position inside the column. It is the sum of the widths of the shown
  // columns before it, with hidden ones counting 0, plus five pixels.
  int index = layout->FindColumn("action");
  ASSERT_GE(index, 0);
  int left = 0;
  for (int i = 0; i < index; ++i)
    left += layout->IsColumnShown(i) ? layout->GetColumnWidthAt(i) : 0;
  // Requests sent up to now are counted, so that the checks below look only at those the new
  // criterion causes.
  size_t before = MoveBodies().size();
  NxPopupMenuScript menus;
  // The menu choice and the dialog step are both queued before the right click, as each is used
  // the moment its window opens.
  menus.Pick(ID_COLUMN_SELECTION);
  NxDialogScript script;
  script.Expect(226, [&](NxDialogDriver &dlg) {
    EXPECT_EQ("Action Selection Criterion", Caption(dlg));
    EXPECT_FALSE(dlg.Enabled(1030));
    int drop = ItemNamed(dlg, "drop"), reject = ItemNamed(dlg, "reject");
    ASSERT_GE(drop, 0);
    ASSERT_GE(reject, 0);
    // The last argument is the distance from the left edge of the item. 2 falls in the check box,
    // so the click toggles the value rather than just selecting it.
    dlg.ClickItem(1108, drop, 2);
    dlg.ClickItem(1108, reject, 2);
    dlg.Click(IDOK);
  });
  View()->OnRButtonDown(0, CPoint(left + 5, 200));
  // Runs the queue dry, so that a command posted by the menu is handled before Settle.
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  Settle();
  // On joining the list the new criterion loses the name "New" and is numbered by its position.
  EXPECT_EQ("srule_1:action", Listing());
  EXPECT_TRUE(app->m_pDoc->IsModified());
  // The selection went out as the parameter of a "selection" request.
  std::vector<std::string> bodies = MoveBodies();
  ASSERT_GT(bodies.size(), before);
  bool sent = false;
  for (size_t i = before; i < bodies.size(); ++i)
    if (bodies[i].find("user_event (selection)") != std::string::npos ||
        bodies[i].find(":user_event (selection)") != std::string::npos) {
      sent = true;
      EXPECT_NE(std::string::npos, bodies[i].find("srule_1")) << bodies[i];
      EXPECT_NE(std::string::npos, bodies[i].find("drop")) << bodies[i];
    }
  EXPECT_TRUE(sent);
  // Only drop and reject records came back, a full page of them.
  ASSERT_GT(Client().FilledCount(), 5);
  // The size check above keeps this loop from passing on an empty page. A record without the field
  // reads as "" and so fails as well.
  for (int slot = 0; slot < Client().FilledCount(); ++slot) {
    const char *f = Client().GetRecord(slot).GetField("action");
    std::string action = f ? f : "";
    EXPECT_TRUE(action == "drop" || action == "reject") << slot << ": " << action;
  }
  // Title colours are read only after the view has been drawn. The src title must stay black,
  // which shows that just the restricted column is marked.
  CRecordingDC dc(1400, 400);
  View()->NxDrawInto(&dc);
  EXPECT_EQ(ColorFromName("Red"), layout->GetColumn(index)->m_headerTextColour);
  EXPECT_EQ(COLORREF(0), layout->GetColumn(layout->FindColumn("src"))->m_headerTextColour);

  // Reopened: the two values are checked; Cancel leaves the list alone.
  script.Expect(226, [&](NxDialogDriver &dlg) {
    EXPECT_TRUE(dlg.Enabled(1030));
    auto *list = static_cast<CNxObjSelectListbox *>(dlg.Item(1108));
    int checked = 0;
    // Counts the ticks over the whole list, so a value ticked by mistake is noticed along with a
    // missing one.
    for (int i = 0; i < list->GetCount(); ++i)
      checked += list->GetCheck(i) ? 1 : 0;
    EXPECT_EQ(2, checked);
    EXPECT_EQ(1, list->GetCheck(ItemNamed(dlg, "drop")));
    dlg.ClickItem(1108, ItemNamed(dlg, "drop"), 2);
    dlg.Click(IDCANCEL);
  });
  NxFrameDriver d(Frame());
  size_t count = MoveBodies().size();
  // ID_SEL_FIRST plus the column's layout index opens that column's criterion dialog without going
  // through the menu.
  ASSERT_TRUE(d.Command(ID_SEL_FIRST + UINT(index)));
  Settle();
  EXPECT_EQ(count, MoveBodies().size());
  // Builds a fresh criterion from the stored set to describe it. Both values must still be there
  // although drop was unticked before Cancel.
  EXPECT_EQ("in { drop, reject }", [&] {
    CSelectionCriteria *c = nullptr;
    CreateColumnCriterion(Column("action"), Selections()->ValueAt(0), &c);
    std::string s = c ? Described(c) : "";
    delete c;
    return s;
  }());
}

// A selection the server refuses, in time or after "Slow response" was
// answered No, is not drawn as applied: the server goes on under the
// selection before, and the heading shows that one, not a red title over
// records the criterion does not select.
TEST_F(CriteriaTest, ACriterionTheServerRefusesIsNotDrawnAsApplied)
{
  CAuditraListColumn *action = Column("action");
  ASSERT_NE(nullptr, action);
  const int index = View()->Layout()->FindColumn("action");
  // The same refusal is played twice: first answered at once, then held back past the send
  // timeout.
  for (bool late : {false, true}) {
    SCOPED_TRACE(late ? "refused late" : "refused in time");
    // The fault applies to "selection" requests and carries the text the message box must show,
    // with %20 for the space. In hold mode the reply waits until "release" is sent.
    ASSERT_EQ("ok", server.Command(std::string("logfault error=bad%20criterion event=selection") +
                                   (late ? " mode=hold" : "")));
    NxUiDriver ui(Frame());
    NxDialogScript script;
    script.Expect(226, [&](NxDialogDriver &dlg) {
      // Ticked anew on each pass: the refused criterion stays the person's.
      for (const char *name : {"drop", "reject"})
        if (static_cast<CNxObjSelectListbox *>(dlg.Item(1108))->GetCheck(ItemNamed(dlg, name)) != 1)
          dlg.ClickItem(1108, ItemNamed(dlg, name), 2);
      dlg.Click(IDOK);
    });
    // Earlier boxes are cleared because all the texts of this pass are compared as one string.
    // Answers are used in order, so the No for the slow response must be queued before the OK for
    // the refusal.
    boxes.Clear();
    if (late)
      boxes.Answer(IDNO);  // Slow response from server. Abort?
    boxes.Answer(IDOK);
    ASSERT_TRUE(ui.PickMenu(ID_SEL_FIRST + UINT(index)));
    // In the late pass the reply is still held, so the test first waits until the client is busy.
    // It then moves the test clock on by the send timeout, which brings up the question without a
    // real wait, and releases the reply only after No was answered.
    if (!late)
      Settle();
    if (late) {
      PumpUntil([&] { return Client().IsBusy(); });
      clock.Advance(View()->GetSendTimeout());
      ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return boxes.Shown().size() == 1; })) << "Slow response was not asked";
      ASSERT_EQ("ok", server.Command("release"));
      Settle();
    }
    NxUiDriver::Settle();
    std::string said;
    for (auto &b : boxes.Shown())
      said += b.text + "|";
    EXPECT_EQ(std::string(late ? "Slow response from server. Abort?|" : "") +
                  "The server refused the selection criteria:\nbad criterion|",
              said);
    // The records are the server's under no criterion: other actions too.
    bool other = false;
    // One record with an action other than drop or reject is enough to show that the page is not
    // filtered. Records without the field do not count.
    for (int slot = 0; slot < Client().FilledCount(); ++slot) {
      const char *f = Client().GetRecord(slot).GetField("action");
      other = other || (f && strcmp(f, "drop") && strcmp(f, "reject"));
    }
    EXPECT_TRUE(other) << "the server applied the criterion it refused";
    CRecordingDC dc(1400, 400);
    View()->NxDrawInto(&dc);
    EXPECT_EQ(COLORREF(0), action->m_headerTextColour) << "the refused criterion is drawn as applied";
    ASSERT_EQ("ok", server.Command("logfault"));
  }
}

// The value list draws a check box before each value: a click in the box
// checks it, a click on the text only selects, and Space checks the selected one.
TEST_F(CriteriaTest, ValueListsToggleInTheBoxAndOnSpaceAndSelectOnTheText)
{
  CAuditraColumnLayout *layout = View()->Layout();
  int index = layout->FindColumn("action");
  ASSERT_GE(index, 0);
  NxFrameDriver d(Frame());
  NxDialogScript script;
  script.Expect(226, [&](NxDialogDriver &dlg) {
    auto *list = static_cast<CNxObjSelectListbox *>(dlg.Item(1108));
    int drop = ItemNamed(dlg, "drop"), reject = ItemNamed(dlg, "reject");
    ASSERT_GE(drop, 0);
    ASSERT_GE(reject, 0);
    CRect row;
    ASSERT_NE(list->GetItemRect(drop, &row), LB_ERR);
    // The box: a dark frame of the check box picture in the first pixels of the row.
    int dark = 0;
    // Counts nearly black pixels in the first 18 columns of the row. A pixel counts when its three
    // colour parts add up to less than 120, so (30, 30, 30) with 90 does and (60, 60, 60) with 180
    // does not.
    for (int x = row.left; x < row.left + 18; ++x)
      for (int y = row.top; y < row.bottom; ++y) {
        COLORREF c = NxWindowPixel(list, x, y);
        dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 120;
      }
    EXPECT_GT(dark, 20) << "a check box is drawn before the value";
    dlg.ClickItem(1108, drop, 8);  // the middle of the box
    EXPECT_EQ(list->GetCheck(drop), 1);
    dlg.ClickItem(1108, reject, 60);  // on the text
    EXPECT_EQ(list->GetCheck(reject), 0);
    EXPECT_EQ(list->GetCurSel(), reject);
    // Space acts on the selected item, which is reject because of the click on its text just
    // before.
    dlg.Key(1108, VK_SPACE);
    EXPECT_EQ(list->GetCheck(reject), 1);
    dlg.ClickItem(1108, drop, 8);
    EXPECT_EQ(list->GetCheck(drop), 0) << "a second click in the box clears it";
    dlg.Click(IDCANCEL);
  });
  ASSERT_TRUE(d.Command(ID_SEL_FIRST + UINT(index)));
  Settle();
}

// A value list with nothing ticked would ask for no records at all: its
// OK is refused as the object dialog's is, the dialog stays, and Cancel
// leaves the selection and the window as they were. Product and Type, each
// from its header's menu, the second with its stored value unticked.
TEST_F(CriteriaTest, AValueListWithNothingTickedIsRefused)
{
  // The stored selection restricts only "type". The product dialog therefore opens with nothing
  // ticked, and the type dialog with "log" ticked, which the step has to untick.
  NxSet *stored = ParseSet("(selections : (srule_1 :type (type) :val (:type (group) : (log :text-rid (41586)))))");
  ASSERT_NE(nullptr, stored);
  while (Selections()->Count())
    Selections()->RemoveAt(0);
  Selections()->Add(NxAtom(""), stored->ValueAt(0));
  // The loaded criterion stays in the view's list after this release, so the list must hold it on
  // its own.
  nxset_release(stored);
  NxUiDriver ui(Frame());
  for (const char *field : {"product", "type"}) {
    SCOPED_TRACE(field);
    // Taken anew for each column, so that the comparisons below cover this dialog alone.
    const std::string listed = Listing();
    const size_t sent = MoveBodies().size(), shown = boxes.Shown().size();
    bool stayed = false;
    SelectThroughTheColumnMenu(ui, field, 226, [&](NxDialogDriver &dlg) {
      auto *list = static_cast<CNxObjSelectListbox *>(dlg.Item(1108));
      for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetCheck(i))
          dlg.ClickItem(1108, i, 2);  // its box unticked
      boxes.Answer(IDOK);
      dlg.Click(IDOK);
      // Noted before Cancel ends the dialog. It starts as false, so the test also fails if the
      // dialog never opened.
      stayed = !dlg.Dialog()->IsEnded();
      dlg.Click(IDCANCEL);
    });
    EXPECT_TRUE(stayed) << "OK with nothing ticked closed the dialog";
    ASSERT_EQ(shown + 1, boxes.Shown().size());
    EXPECT_EQ("An empty set is not valid!", boxes.Shown().back().text);
    EXPECT_EQ(UINT(MB_OK), boxes.Shown().back().buttons());
    EXPECT_EQ(listed, Listing());
    EXPECT_EQ(sent, MoveBodies().size()) << "a selection went to the server";
    EXPECT_GT(Client().FilledCount(), 0);
  }
}

TEST_F(CriteriaTest, EditingTheSecondOfThreeMovesItLastAndRemoveRenumbers)
{
  // Parsed from text and then moved into the live list entry by entry, with an empty key, as list
  // members have. The old content has to go first, since adding does not replace it.
  NxSet *list = ParseSet(
      "(selections : (srule_1 :type (num) :val (:type (group) :start (1) :stop (9)))"
      " : (srule_2 :type (action) :val (:type (group) : (drop)))"
      " : (srule_3 :type (date) :val (:type (group) :start (01/01/26) :stop (02/01/26))))");
  ASSERT_NE(nullptr, list);
  while (Selections()->Count())
    Selections()->RemoveAt(0);
  for (int i = 0; i < list->Count(); ++i)
    Selections()->Add(NxAtom(""), list->ValueAt(i));
  nxset_release(list);
  NxFrameDriver d(Frame());
  NxDialogScript script;
  script.Expect(226, [&](NxDialogDriver &dlg) {
    dlg.Click(1014);
    dlg.Click(IDOK);
  });
  ASSERT_TRUE(d.Command(ID_SEL_FIRST + UINT(View()->Layout()->FindColumn("action"))));
  Settle();
  // The edited criterion is taken out and put back at the end: num, action, date becomes num,
  // date, action. The names follow the new positions, so action turns from srule_2 into srule_3.
  EXPECT_EQ("srule_1:num srule_2:date srule_3:action", Listing());
  EXPECT_EQ("0", Leaf(Selections()->ValueAt(2), "is"));
  // Remove drops the number range and renumbers the rest.
  script.Expect(131, [&](NxDialogDriver &dlg) {
    EXPECT_EQ("1", std::string(dlg.Text(1004)));
    // Remove ends the dialog by itself, so no OK follows.
    dlg.Click(1030);
  });
  ASSERT_TRUE(d.Command(ID_SEL_FIRST + UINT(View()->Layout()->FindColumn("num"))));
  Settle();
  EXPECT_EQ("srule_1:date srule_2:action", Listing());
}

TEST_F(CriteriaTest, CurrentCriteriaDialogEditsDeletesAndClearsTheWholeSelection)
{
  // Puts the same four criteria in place of whatever the view holds. One names a column that does
  // not exist, and "Action" differs in case from the column's name.
  auto load = [&] {
    NxSet *list = ParseSet(
        "(selections : (srule_1 :type (num) :val (:type (group) :start (1) :stop (9)))"
        " : (srule_2 :type (nosuchcolumn) :val (:type (group) : (x)))"
        " : (srule_3 :type (Action) :val (:type (group) : (drop)))"
        " : (srule_4 :type (date) :val (:type (group) :start (01/01/26) :stop (02/01/26))))");
    ASSERT_NE(nullptr, list);
    while (Selections()->Count())
      Selections()->RemoveAt(0);
    for (int i = 0; i < list->Count(); ++i)
      Selections()->Add(NxAtom(""), list->ValueAt(i));
    nxset_release(list);
  };
  load();
  NxFrameDriver d(Frame());
  NxDialogScript script;
  // Cancel after deleting changes nothing; the unknown column is not listed.
  script.Expect(135, [&](NxDialogDriver &dlg) {
    auto *list = static_cast<CSelectionCriteriaListbox *>(dlg.Item(1006));
    // Three of the four are listed, so list positions and selection positions part after the
    // first: item 1 is srule_3 and item 2 is srule_4.
    ASSERT_EQ(3, list->GetCount());
    EXPECT_EQ("from 1 to 9", Described(list->CriterionAt(0)));
    EXPECT_EQ("in { drop }", Described(list->CriterionAt(1)));
    EXPECT_FALSE(dlg.Enabled(1009));
    EXPECT_FALSE(dlg.Enabled(1010));
    dlg.ClickItem(1006, 0, 2);
    EXPECT_TRUE(dlg.Enabled(1009));
    EXPECT_TRUE(dlg.Enabled(1010));
    dlg.Click(1010);
    EXPECT_EQ(2, list->GetCount());
    // The test does not fix whether another row gets selected after a delete, only that the button
    // is enabled exactly when one is.
    EXPECT_EQ(list->GetCurSel() >= 0, bool(dlg.Enabled(1010)));
    dlg.Click(IDCANCEL);
  });
  size_t before = MoveBodies().size();
  ASSERT_TRUE(d.Command(ID_SELECTION_CURRENT));
  Settle();
  EXPECT_EQ("srule_1:num srule_2:nosuchcolumn srule_3:Action srule_4:date", Listing());
  EXPECT_EQ(before, MoveBodies().size());

  // Edit negates the number range in place; Remove in the date's own dialog
  // drops it; OK writes the rest renumbered and without the unknown column.
  script.Expect(135, [&](NxDialogDriver &dlg) {
    // Each click on 1009 opens a second dialog inside this one. The steps for those, 131 and then
    // 228, are queued below in the order they open, before the command that starts it all.
    auto *list = static_cast<CSelectionCriteriaListbox *>(dlg.Item(1006));
    dlg.ClickItem(1006, 0, 2);
    dlg.Click(1009);
    EXPECT_EQ("not from 1 to 9", Described(list->CriterionAt(0)));
    dlg.ClickItem(1006, 2, 2);
    dlg.Click(1009);
    EXPECT_EQ(2, list->GetCount());
    dlg.Click(IDOK);
  });
  script.Expect(131, [&](NxDialogDriver &dlg) {
    dlg.Click(1014);
    dlg.Click(IDOK);
  });
  script.Expect(228, [&](NxDialogDriver &dlg) {
    EXPECT_TRUE(dlg.Enabled(1030));
    dlg.Click(1030);
  });
  ASSERT_TRUE(d.Command(ID_SELECTION_CURRENT));
  Settle();
  // The unknown column survived Cancel above and goes only now that OK rewrites the list. The
  // former srule_3 becomes srule_2, and its type keeps the case it was stored with.
  EXPECT_EQ("srule_1:num srule_2:Action", Listing());
  EXPECT_EQ("0", Leaf(Selections()->ValueAt(0), "is"));
  EXPECT_TRUE(app->m_pDoc->IsModified());

  // Clear All then OK empties the selection and sends the empty selection.
  script.Expect(135, [&](NxDialogDriver &dlg) {
    dlg.Click(1011);
    EXPECT_EQ(0, static_cast<CListBox *>(dlg.Item(1006))->GetCount());
    EXPECT_FALSE(dlg.Enabled(1009));
    dlg.Click(IDOK);
  });
  before = MoveBodies().size();
  ASSERT_TRUE(d.Command(ID_SELECTION_CURRENT));
  Settle();
  EXPECT_EQ(0, Selections()->Count());
  // An emptied list must still be sent, or the server would go on filtering by the criteria it had
  // before.
  std::vector<std::string> bodies = MoveBodies();
  bool sent = false;
  for (size_t i = before; i < bodies.size(); ++i)
    sent = sent || bodies[i].find("user_event (selection)") != std::string::npos;
  EXPECT_TRUE(sent);
}

// The names a list box of objects shows, in order.
std::string ListNames(NxDialogDriver &dlg, int id)
{
  auto *list = static_cast<CListBox *>(dlg.Item(id));
  std::string out;
  for (int i = 0; i < list->GetCount(); ++i) {
    auto *o = static_cast<CNxObject *>(list->GetItemDataPtr(i));
    out += (out.empty() ? "" : " ") + std::string(o ? o->GetName() : "<none>");
  }
  return out;
}

// "name" or "name[type,regexp,netmask]" per list entry of val.
std::string Entries(NxSet *criterion)
{
  // Entries with a key, such as val's ":type", are not values and are passed over. An entry of
  // type "empty", which is how a pattern is stored, also shows its regexp, netmask and icon-name.
  // Other entries show their name alone.
  NxSet *val = criterion ? criterion->Find(NxAtom("val")) : nullptr;
  std::string out;
  for (int i = 0; val && i < val->Count(); ++i) {
    if (*val->KeyAt(i).Text())
      continue;
    NxSet *e = val->ValueAt(i);
    out += (out.empty() ? "" : " ") + std::string(e->Name().Text());
    if (Leaf(e, "type") == "empty")
      out += "[" + Leaf(e, "regexp") + "," + Leaf(e, "netmask") + "," + Leaf(e, "icon-name") + "]";
  }
  return out;
}

TEST_F(CriteriaTest, ObjectDialogAddsPatternsAndExpandsGroupsOnYes)
{
  NxSet *out = nullptr;
  // In template 133 the list 1007 holds the available objects and 1006 the chosen ones. 1008 adds
  // what stands in the edit box 1057, and 1009 takes the selected entry out.
  ASSERT_EQ(1, EditWith(
                   "src", nullptr,
                   [&](NxDialogDriver &dlg) {
                     EXPECT_EQ("Source Selection Criterion", Caption(dlg));
                     EXPECT_FALSE(dlg.Enabled(1030));
                     EXPECT_EQ("lan mail servers web", ListNames(dlg, 1007));
                     // Choosing an available object puts its name in the edit.
                     dlg.Select(1007, 2);
                     // Item 2 counts from 0 over "lan mail servers web".
                     EXPECT_EQ("servers", std::string(dlg.Text(1057)));
                     // A name no object has becomes a pattern.
                     dlg.Type(1057, "10.1.*");
                     dlg.Click(1008);
                     EXPECT_EQ("10.1.*", ListNames(dlg, 1006));
                     dlg.Click(1008);  // not twice
                     EXPECT_EQ("10.1.*", ListNames(dlg, 1006));
                     // A group, typed in another case, splits into its members on Yes.
                     dlg.Type(1057, "SERVERS");
                     boxes.Answer(IDYES);
                     dlg.Click(1008);
                     ASSERT_FALSE(boxes.Shown().empty());
                     EXPECT_EQ("Would you like to add each member of the group separately?", boxes.Shown().back().text);
                     EXPECT_EQ(UINT(MB_YESNOCANCEL), boxes.Shown().back().buttons());
                     EXPECT_EQ(UINT(MB_ICONQUESTION), boxes.Shown().back().icon());
                     // On Yes the group itself is not added, only its members mail and web. The
                     // pattern entered earlier stays.
                     EXPECT_EQ("10.1.* mail web", ListNames(dlg, 1006));
                     dlg.Click(1014);
                     dlg.Click(IDOK);
                   },
                   &out, 133));
  ASSERT_NE(nullptr, out);
  EXPECT_EQ("0", Leaf(out, "is"));
  EXPECT_EQ("10.1.*[10.1.*,255.255.255.255,symbol-empty] mail web", Entries(out));
  // The pattern is at index 1 because val's own ":type" entry comes first at index 0.
  EXPECT_EQ("white", Leaf(out->Find(NxAtom("val"))->ValueAt(1), "color"));

  // Reopened: the pattern comes back; No adds the group itself, Cancel nothing.
  CSelectionCriteria *c = nullptr;
  // The criterion works on its own copy, so the written set can be released before the dialog is
  // opened again.
  ASSERT_EQ(1, CreateColumnCriterion(Column("src"), out, &c));
  nxset_release(out);
  NxDialogScript script;
  script.Expect(133, [&](NxDialogDriver &dlg) {
    EXPECT_TRUE(dlg.Enabled(1030));
    EXPECT_EQ(1, dlg.Check(1014));
    EXPECT_EQ("10.1.* mail web", ListNames(dlg, 1006));
    EXPECT_FALSE(dlg.Enabled(1009));
    dlg.Select(1006, 0);
    EXPECT_TRUE(dlg.Enabled(1009));
    dlg.Click(1009);  // the pattern goes
    EXPECT_EQ("mail web", ListNames(dlg, 1006));
    dlg.Type(1057, "servers");
    boxes.Answer(IDCANCEL);
    // The edit box still holds "servers" after Cancel, so the second click on 1008 asks about the
    // same group without retyping it.
    dlg.Click(1008);
    EXPECT_EQ("mail web", ListNames(dlg, 1006));
    boxes.Answer(IDNO);
    dlg.Click(1008);
    EXPECT_EQ("mail servers web", ListNames(dlg, 1006));
    dlg.Click(IDOK);
  });
  EXPECT_EQ(0, c->Edit());
  // "not" was set in the first dialog and not touched in the second, so it must have been carried
  // over with the values.
  EXPECT_EQ("not in { mail, servers, web }", Described(c));
  delete c;
}

TEST_F(CriteriaTest, ObjectDialogRefusesAnEmptySetAndRebuildsLostObjects)
{
  // "gone" is no longer in the policy: rebuilt from the stored set, it joins
  // the store's network objects.
  CSelectionCriteria *c = nullptr;
  // The stored entry carries the object's own fields, here its type and address, which is what
  // makes rebuilding it possible.
  NxSet *stored = ParseSet("(srule_1 :type (src) :val (:type (group) : (gone :type (host) :ipaddr (10.9.9.9))))");
  ASSERT_EQ(1, CreateColumnCriterion(Column("src"), stored, &c));
  nxset_release(stored);
  NxDialogScript script;
  script.Expect(133, [&](NxDialogDriver &dlg) {
    EXPECT_EQ("gone", ListNames(dlg, 1006));
    // The rebuilt object appears among the available ones too, not just among the chosen.
    EXPECT_EQ("gone lan mail servers web", ListNames(dlg, 1007));
    dlg.Select(1006, 0);
    dlg.Click(1009);
    EXPECT_EQ("", ListNames(dlg, 1006));
    boxes.Answer(IDOK);
    dlg.Click(IDOK);
    EXPECT_FALSE(dlg.Dialog()->IsEnded());
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ("An empty set is not valid!", boxes.Shown().back().text);
    EXPECT_EQ(UINT(MB_OK), boxes.Shown().back().buttons());
    dlg.Click(IDCANCEL);
  });
  EXPECT_EQ(2, c->Edit());
  delete c;
  CNxObjectStore *store = GetObjectStore();
  ASSERT_NE(nullptr, store);
  // Looked up after the criterion was deleted, so the object must be owned by the store and not by
  // the dialog or its criterion.
  CNxObject *gone = store->GetCategory(NXCAT_NETOBJ)->Lookup("gone");
  ASSERT_NE(nullptr, gone);  // removing it from the selection keeps a store object
  EXPECT_EQ("10.9.9.9", Leaf(gone->GetSet(), "ipaddr"));
}

}  // namespace

namespace {

// A time range through a column's menu in Account mode, as a person sets
// it: right-click the header, Selection..., From and To typed, In or Not in
// range, OK. The server applies it: the page holds only records whose time
// meets it, compared as hours, minutes and seconds whatever the digits typed.
class TimeRangeCriteria : public CriteriaTest {
protected:
  struct Range {
    const char *from, *to;
    bool notIn;
  };
  // Returns nothing because the ASSERT macros need a void function. The account log is served
  // before the mode changes, so the view has records to load when it switches.
  void InAccountMode(NxUiDriver &ui)
  {
    // The account log as a server started with --log serves it.
    ASSERT_EQ("ok", server.Command("log nx.alog=2000:7"));
    ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 1));
    NxUiDriver::Settle();
    Settle();
    ASSERT_EQ(1, app->GetLogMode());
  }
  // Right-click on field's header, Selection..., the range, OK.
  void SelectThroughTheColumnMenu(NxUiDriver &ui, const char *field, const Range &r)
  {
    // The qualified name is needed: this overload hides the fixture's function of the same name.
    // In or Not in is clicked in each case, since the dialog reopens with the choice stored by the
    // case before.
    AuditraFixture::SelectThroughTheColumnMenu(ui, field, 229, [&](NxDialogDriver &dlg) {
      dlg.Type(1001, r.from);
      dlg.Type(1002, r.to);
      dlg.Click(r.notIn ? 1014 : 1003);
      dlg.Click(IDOK);
    });
  }
  static long Seconds(const char *text)
  {
    // "0:10:00" gives 600. A null text, or one without all three parts, gives -1, which lies below
    // every lower bound in the cases and so fails their check.
    int h = 0, m = 0, s = 0;
    return text && sscanf(text, "%d:%d:%d", &h, &m, &s) == 3 ? h * 3600L + m * 60 + s : -1;
  }
  // The records of the page (full) and whether field's title is red.
  std::vector<std::string> PageValues(const char *field)
  {
    std::vector<std::string> out;
    for (int slot = 0; slot < Client().FilledCount(); ++slot) {
      const char *v = Client().GetRecord(slot).GetField(field);
      // A missing field is kept as "" instead of being skipped, so the number of values equals the
      // number of records on the page.
      out.push_back(v ? v : "");
    }
    return out;
  }
  // Draws the view before reading the colour, so the answer reflects the criterion now in force.
  bool TitleIsRed(const char *field)
  {
    CRecordingDC dc(1400, 400);
    View()->NxDrawInto(&dc);
    CAuditraColumnLayout *layout = View()->Layout();
    return layout->GetColumn(layout->FindColumn(field))->m_headerTextColour == ColorFromName("Red");
  }
};

TEST_F(TimeRangeCriteria, AnElapsedRangeFiltersTheAccountLog)
{
  NxUiDriver ui(Frame());
  InAccountMode(ui);
  // Both ends belong to the range: 00:10:00 is 600 seconds, so the range allows 0 to 600 and its
  // negation starts at 601. "0:10" is read as hours and minutes, thus again 600.
  struct Case {
    Range range;
    long lo, hi;  // the elapsed seconds a record on the page may have
  } cases[] = {
      {{"00:00:00", "00:10:00", false}, 0, 600},
      // Typed without the leading zeros: the same time.
      {{"0", "0:10", false}, 0, 600},
      {{"00:00:00", "00:10:00", true}, 601, 7200},
      {{"", "0:05:00", false}, 0, 300},
      {{"1:30:00", "36:00:00", false}, 5400, 7200},
  };
  // The cases share one window, and each replaces the range before it. The fourth asks for 0 to
  // 300 seconds, which the negated third would exclude entirely, so a leftover criterion would
  // empty the page.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.range.from) + " " + c.range.to + (c.range.notIn ? " not in" : ""));
    SelectThroughTheColumnMenu(ui, "elapsed", c.range);
    std::vector<std::string> values = PageValues("elapsed");
    // Requiring a full page keeps the loop below from passing because few or no records came back.
    ASSERT_EQ(Client().Capacity(), int(values.size())) << "a full page of them";
    for (const std::string &v : values) {
      long s = Seconds(v.c_str());
      EXPECT_TRUE(s >= c.lo && s <= c.hi) << v;
    }
    EXPECT_TRUE(TitleIsRed("elapsed"));
  }
}

TEST_F(TimeRangeCriteria, ATimeOfDayRangeFiltersTheAccountLog)
{
  NxUiDriver ui(Frame());
  InAccountMode(ui);
  // The account log's records run three seconds apart from 09:00:00.
  SelectThroughTheColumnMenu(ui, "time", {"9:05:00", "9:30:00", false});
  std::vector<std::string> values = PageValues("time");
  ASSERT_EQ(Client().Capacity(), int(values.size()));
  // With records three seconds apart from 09:00:00, one falls exactly on 09:05:00, 100 steps on.
  // Finding it first shows that the start is included.
  EXPECT_EQ("09:05:00", values.front());
  // Field values have two digits in each part, so comparing them as text follows the clock. The
  // typed "9:05:00" would not work that way, as it sorts after "09:30:00".
  for (const std::string &v : values)
    EXPECT_TRUE(v >= "09:05:00" && v <= "09:30:00") << v;
  EXPECT_TRUE(TitleIsRed("time"));
}

}  // namespace
