/*
 * Exercises the named list, the string buffer and the dialog value checks through their own calls
 * and compares results with literal values. The list and buffer keep state between calls, above
 * all the list's cursor, so the statements inside a test depend on their order. List tests fill a
 * list by one helper and read the whole order back by another. Check tests put a text into an edit
 * control, run the save exchange and read the verdict from recorded message boxes, so the dialog
 * and its string table have to be registered first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/nxnamedlist.h"
#include "objectsfixture.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/dialog.h"

namespace {

// Follows the next links from the front, so it also shows whether the forward chain is whole. The
// cast requires that the list holds NxNamedListEntry items. A null name becomes "(none)", since a
// std::string cannot be built from a null pointer.
std::vector<std::string> Names(const NxList &l)
{
  std::vector<std::string> out;
  for (NxListEntry *e = l.FirstEntry(); e; e = e->next) {
    const char *n = static_cast<NxNamedListEntry *>(e)->name;
    out.push_back(n ? n : "(none)");
  }
  return out;
}

// Gives the entries the data 1, 2, 3 and so on, so in a fresh list data and position are the same
// number. It must return void because ASSERT_EQ leaves by a plain return; a failure therefore ends
// this helper, not the test that called it.
void FillNamed(NxNamedList &l, const std::vector<const char *> &names)
{
  uintptr_t d = 1;
  for (const char *n : names)
    ASSERT_EQ(l.AppendNamed(n, d++), 1);
}

// The two lookups differ on null: IndexOfName(nullptr) finds the unnamed entry at 2, while
// FindByName(nullptr) gives 0, the same as for an unknown name.
TEST(NxNamedListTest, NameLookUpIsExact)
{
  NxNamedList l;
  FillNamed(l, {"Web", nullptr, "mail", "web"});
  EXPECT_EQ(l.IndexOfName("web"), 4);
  EXPECT_EQ(l.Current(), 4u);
  EXPECT_EQ(l.IndexOfName("Web"), 1);
  EXPECT_EQ(l.IndexOfName("MAIL"), LIST_NO_ID);  // other case: not the same name
  EXPECT_EQ(l.IndexOfName(nullptr), 2);           // the first entry without a name
  EXPECT_EQ(l.FindByName("MAIL"), 0u);
  EXPECT_EQ(l.FindByName(nullptr), 0u);
  EXPECT_EQ(l.FindByName("mail"), 3u);
  // The successful FindByName moved the cursor to entry 3, which CurrentName reads when it gets no
  // position.
  EXPECT_STREQ(l.CurrentName(), "mail");
  EXPECT_EQ(l.CurrentName(2), nullptr);
  EXPECT_EQ(l.AllNamed(), 0);
  EXPECT_TRUE(l.Contains(4));
  EXPECT_FALSE(l.Contains(5));
  // Same sum and length, other bytes: the quick test does not decide alone.
  NxNamedList m;
  // 'a' + 'd' is 97 + 100 = 197 and 'b' + 'c' is 98 + 99 = 197, both with length 2. The "cb"
  // looked up below has the same sum and length as well and must still match neither.
  FillNamed(m, {"ad", "bc"});
  EXPECT_EQ(m.IndexOfName("bc"), 2);
  EXPECT_EQ(m.FindByName("cb"), 0u);
}

TEST(NxNamedListTest, FindDuplicateName)
{
  struct Case {
    std::vector<const char *> names;
    const char *duplicate;
  } cases[] = {
      {{"a", "b", "a"}, "a"},
      {{"a", "b", "c"}, nullptr},
      {{nullptr, "b", nullptr}, nullptr},  // entries without names are never duplicates
      {{"x", "y", "y", "x"}, "x"},         // the first from the front that a later one repeats
      {{"A", "a"}, nullptr},
      {{}, nullptr},
  };
  for (auto &c : cases) {
    NxNamedList l;
    FillNamed(l, c.names);
    // For x, y, y, x the second y comes at position 3, before the second x at 4. The answer is
    // still x, because the earliest first occurrence decides, not the earliest repeat.
    const char *d = l.FindDuplicateName();
    if (c.duplicate)
      EXPECT_STREQ(d, c.duplicate);
    else
      EXPECT_EQ(d, nullptr) << d;
  }
  // With no entry to lack a name, the empty list counts as fully named.
  NxNamedList empty;
  EXPECT_EQ(empty.AllNamed(), 1);
}

TEST(NxNamedListTest, SetCurrentNameReusesItsBuffer)
{
  NxNamedList l;
  l.AppendNamed("medium", 1);
  auto *e = static_cast<NxNamedListEntry *>(l.CurrentEntry());
  // The address is kept to tell reuse from a new allocation: "short" needs 6 bytes with its
  // terminator, and the buffer already held the 7 of "medium".
  char *buffer = e->name;
  EXPECT_EQ(l.SetCurrentName("short", 1), 1);
  EXPECT_EQ(e->name, buffer);  // shorter: written into the same buffer
  EXPECT_STREQ(e->name, "short");
  EXPECT_EQ(e->nameLength, 5);
  // The sum adds up the byte values, 115 + 104 + 111 + 114 + 116 = 560. Length and sum have to
  // follow each rename, or a later lookup by name could miss the entry.
  EXPECT_EQ(e->nameSum, 's' + 'h' + 'o' + 'r' + 't');
  EXPECT_EQ(l.SetCurrentName("a much longer name"), 1);
  EXPECT_STREQ(e->name, "a much longer name");
  EXPECT_EQ(e->nameLength, 18);
  EXPECT_EQ(l.IndexOfName("a much longer name"), 1);
  // A null name is a valid argument: it takes the name away, resets length and sum to 0 and leaves
  // the entry in the list.
  EXPECT_EQ(l.SetCurrentName(nullptr), 1);
  EXPECT_EQ(e->name, nullptr);
  EXPECT_EQ(e->nameLength, 0);
  EXPECT_EQ(e->nameSum, 0);
  // No entry holds the data 99, so the rename that follows has no current entry to work on and
  // returns 0.
  l.Find(99);
  EXPECT_EQ(l.SetCurrentName("x"), 0);
}

TEST(NxNamedListTest, CloneKeepsNamesAndOrder)
{
  NxNamedList l;
  l.SetName("columns");
  FillNamed(l, {"Name", nullptr, "Rate"});
  // Clone returns a base class pointer to an object the caller owns. The cast below proves that
  // the copy is still a named list and not just a plain one.
  std::unique_ptr<NxList> c(l.Clone());
  auto *named = dynamic_cast<NxNamedList *>(c.get());
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(c->GetName(), "columns");
  EXPECT_EQ(Names(*c), (std::vector<std::string>{"Name", "(none)", "Rate"}));
  EXPECT_EQ(named->FindByName("Rate"), 3u);
  // The copies are the clone's own.
  l.SetCurrentName("Changed", 3);
  EXPECT_EQ(Names(*c), (std::vector<std::string>{"Name", "(none)", "Rate"}));
}

TEST(NxNamedListTest, SortMovesAndInserts)
{
  NxNamedList l;
  FillNamed(l, {"beta", "Alpha", "alpha", "Gamma"});
  // In byte order 'A' (65) and 'G' (71) come before 'a' (97), so Gamma lands ahead of alpha.
  l.SortByName(false);  // bytes: upper case first
  EXPECT_EQ(Names(l), (std::vector<std::string>{"Alpha", "Gamma", "alpha", "beta"}));
  // An unnamed entry compares equal to every other, which is no order at all:
  // sorting still keeps every entry and the links sound.
  NxNamedList odd;
  // Each third entry, starting with the first, is unnamed, 67 of the 200. The temporary string
  // lives only until the end of the statement, so the list has to store its own copy of the name.
  for (int i = 0; i < 200; ++i)
    odd.AppendNamed(i % 3 ? std::to_string(997 * i % 200).c_str() : nullptr, uintptr_t(i + 1));
  odd.SortByName(false);
  EXPECT_EQ(odd.GetCount(), 200);
  EXPECT_EQ(Names(odd).size(), 200u);
  // Names follows only the next links, so the prev links get their own count from the back.
  int back = 0;
  for (NxListEntry *e = odd.LastEntry(); e; e = e->prev)
    ++back;
  EXPECT_EQ(back, 200);
  NxNamedList m;
  FillNamed(m, {"beta", "Gamma", "alpha"});
  // With true, case is ignored; by bytes Gamma would have come first.
  m.SortByName(true);
  EXPECT_EQ(Names(m), (std::vector<std::string>{"alpha", "beta", "Gamma"}));

  // Moves by name.
  m.FindByName("alpha");
  // The named entry is what moves, not the current one: the cursor stands on alpha, and Gamma is
  // taken from the end and put right behind it.
  EXPECT_EQ(m.MoveAfterNamed("Gamma"), 1);  // alpha, Gamma, beta; cursor on Gamma
  EXPECT_EQ(Names(m), (std::vector<std::string>{"alpha", "Gamma", "beta"}));
  EXPECT_STREQ(m.CurrentName(), "Gamma");
  EXPECT_EQ(m.MoveBeforeNamed("alpha"), 0);  // already right before: the cursor stays
  EXPECT_STREQ(m.CurrentName(), "Gamma");
  EXPECT_EQ(m.MoveBeforeNamed("nothing"), 0);
  EXPECT_STREQ(m.CurrentName(), "Gamma");
  EXPECT_EQ(m.MoveBeforeNamed("beta"), 1);
  EXPECT_EQ(Names(m), (std::vector<std::string>{"alpha", "beta", "Gamma"}));
  // Inserts: named ones and plain ones.
  m.FindByName("Gamma");
  // Each insert makes the new entry current. Delta goes before Gamma, and the plain entry then
  // lands after delta, not after Gamma.
  EXPECT_EQ(m.InsertNamedBefore("delta", 9), 1);
  EXPECT_EQ(m.InsertAfter(10), 1);
  EXPECT_EQ(m.PrependNamed("first", 11), 1);
  EXPECT_EQ(Names(m), (std::vector<std::string>{"first", "alpha", "beta", "delta", "(none)", "Gamma"}));
  m.Find(99);
  // Without a current entry there is no place to insert at. The call returns 0 and the count stays
  // 6, the three sorted names plus three inserts.
  EXPECT_EQ(m.InsertNamedAfter("x", 1), 0);
  EXPECT_EQ(m.GetCount(), 6);
}

// A neighbour without a name and a missing neighbour give different lines: entry 1 has an unnamed
// next entry but no previous one at all. A position past the end, 99, is reported as a missing
// element.
TEST(NxNamedListTest, DumpLines)
{
  NxNamedList l;
  FillNamed(l, {"one", nullptr, "three"});
  testing::internal::CaptureStdout();
  EXPECT_EQ(l.Dump(), 3);
  l.DumpCurrent(1);
  l.DumpNext(1);
  l.DumpPrev(1);
  l.DumpCurrent(2);
  l.DumpNext(2);
  l.DumpPrev(3);
  l.DumpNext(3);
  l.DumpCurrent(99);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "\t  1:  one\n\t  2:  No Name Found\n\t  3:  three\n"
            "\tCurrent Name: \"one\"\n\tNo Next Name Found\n\tNo Prev Elemnt\n"
            "\tNo Current Name Found\n\tNext Name: \"three\"\n\tNo Prev Name Found\n"
            "\tNo Next Elemnt\n\tNo Current Elemnt\n");
}

TEST(NxStringBufferTest, AppendsChain)
{
  NxStringBuffer b("rate=");
  // Each append returns the buffer itself, which allows the chain. 4294967295 has all 32 bits set
  // and is written as a signed number, hence -1.
  b.AppendInt(-3).AppendChar(',').AppendLong(7L).AppendChar(',').AppendInt(4294967295u);
  EXPECT_STREQ(b.Text(), "rate=-3,7,-1");
  // 2147483648 is one more than the largest signed 32-bit value and comes out as -2147483648. No
  // separator is added, so it follows the -1 directly.
  b.AppendLong(2147483648ul);
  EXPECT_STREQ(b.Text(), "rate=-3,7,-1-2147483648");
  NxStringBuffer empty;
  EXPECT_STREQ(empty.Text(), "");
  EXPECT_EQ(empty.FindChar(0), LIST_NO_ID);  // no text at all
  // Appending null or an empty text allocates nothing, so the capacity stays 0, while Text still
  // gives "" and not null.
  empty.AppendText(nullptr).AppendText("");
  EXPECT_EQ(empty.Capacity(), 0);
}

// Ordinary values are rounded to four decimals and lose trailing zeros and a bare point:
// 1234.56789 gives 1234.5679 and 0.00001 gives 0. Large ones, 2147483647.0 among them, take the
// exponent form with nine decimals. NAN is padded with blanks on the left.
TEST(NxStringBufferTest, AppendDouble)
{
  struct {
    double value;
    const char *text;
  } cases[] = {
      {3.5, "3.5"}, {2.0, "2"}, {0.00001, "0"}, {-0.5, "-0.5"}, {1234.56789, "1234.5679"},
      {1e10, "1.000000000e+10"}, {-3e12, "-3.000000000e+12"}, {2147483647.0, "2.147483647e+09"},
      {NAN, "            nan"},
  };
  for (auto &c : cases) {
    NxStringBuffer b;
    b.AppendDouble(c.value);
    EXPECT_STREQ(b.Text(), c.text) << c.value;
  }
}

TEST(NxStringBufferTest, CharacterOperations)
{
  NxStringBuffer b("ab");
  b.AppendText("cd").AppendChar('e');
  EXPECT_EQ(b.Length(), 5);
  EXPECT_EQ(b.FindChar('c'), 2);
  EXPECT_EQ(b.FindChar(0), 5);  // the terminator counts
  EXPECT_EQ(b.FindChar('z'), LIST_NO_ID);
  int room = b.Capacity();
  b.AppendChar(1);  // empties, keeps the room
  EXPECT_STREQ(b.Text(), "");
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Capacity(), room);
  b.AppendText("Mixed").AppendChar(' ').AppendText("Case");
  EXPECT_STREQ(b.Text(), "Mixed Case");
  EXPECT_EQ(b.SetCase(true), 10);
  EXPECT_STREQ(b.Text(), "MIXED CASE");
  b.SetCase(false);
  EXPECT_STREQ(b.Text(), "mixed case");
  EXPECT_EQ(b.CharAt(0), 'm');
  EXPECT_EQ(b.CharAt(10), 0);
  EXPECT_EQ(b.CharAt(-1), 0);
  b.SetCharAt(0, 'M');
  // Index 40 is outside the 10 characters, so the write is dropped, just as reads outside the text
  // give 0.
  b.SetCharAt(40, 'x');
  EXPECT_STREQ(b.Text(), "Mixed case");
  b.SetCharAt(5, 0);  // 0 truncates
  EXPECT_STREQ(b.Text(), "Mixed");
  // The return value is the 9 that was asked for, although the text keeps its 5 characters; Length
  // tells the real size.
  EXPECT_EQ(b.Truncate(9), 9);  // beyond the end: nothing
  EXPECT_STREQ(b.Text(), "Mixed");
  EXPECT_EQ(b.LastChar(), 'd');
  b.SetLastChar('D');
  EXPECT_STREQ(b.Text(), "MixeD");
  b.SetLastChar(0);
  EXPECT_STREQ(b.Text(), "Mixe");
  EXPECT_EQ(b.Length(), 4);
  // With no last character to replace, SetLastChar must not append one.
  b.Truncate(0);
  EXPECT_EQ(b.LastChar(), 0);
  b.SetLastChar('x');
  EXPECT_STREQ(b.Text(), "");
}

// The text ends up 3890 characters long: 2890 digits and 1000 separators. Growth has to keep the
// earlier content each time.
TEST(NxStringBufferTest, GrowsAcrossManyAppends)
{
  NxStringBuffer b;
  std::string want;
  for (int i = 0; i < 1000; ++i) {
    b.AppendInt(i).AppendChar(';');
    want += std::to_string(i) + ";";
  }
  EXPECT_EQ(b.Text(), want);
  EXPECT_EQ(b.Length(), int(want.size()));
  EXPECT_GE(b.Capacity(), b.Length());
}

// A dialog whose exchange runs one check on a text.
enum { IDD_CHECKS = 4100, IDC_VALUE = 4101 };
const NxDlgItem kCheckItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Value:", SS_LEFT, 0, 0, 0, 0},
    {IDC_VALUE, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 0, 0, 0, 0},
};
// The closing 2 is the number of entries in kCheckItems and has to change with that array.
const NxDlgTemplate kCheckTemplate[] = {{IDD_CHECKS, "Checks", WS_CAPTION, 0, 0, 0, 0, nullptr, 8, kCheckItems, 2}};
// The case tables below compare the shown messages with these texts word for word, so both must
// change together.
const NxStringResource kCheckStrings[] = {
    {577, "Invalid port number!"}, {578, "Port number is required"},
    {584, "Value is required!"},   {585, "Value is not valid!"},
    {565, "Name may not be empty!"}, {566, "Name already used!"},
};

class CheckDialog : public CDialog {
public:
  CheckDialog() : CDialog(IDD_CHECKS) {}
  void DoDataExchange(CDataExchange *dx) override
  {
    // The exchange must come before the check: when saving, it fills value from the control, and
    // the check is given no control id, so a failure goes to the control exchanged last.
    DDX_Text(dx, IDC_VALUE, value);
    if (kind == kPort)
      DDV_PortNumber(dx, value, optional);
    else if (kind == kAddress)
      DDV_IpAddress(dx, value, optional);
    else
      DDV_ObjectName(dx, value, 0);
    // Reached only when the check lets the exchange go on, which is how Check sees that a failure
    // cuts it short.
    ++completed;
  }
  enum Kind { kPort, kAddress, kName };
  CString value;
  Kind kind = kPort;
  // Nonzero lets an empty text pass as a port or an address; the name check does not receive it.
  int optional = 0;
  int completed = 0;
};

class CheckTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Template and strings have to be registered before Create, which finds the dialog by its id.
    NxAddDialogTemplates(kCheckTemplate, 1);
    NxAddStringTable(kCheckStrings, sizeof kCheckStrings / sizeof kCheckStrings[0]);
    ASSERT_TRUE(dlg.Create(IDD_CHECKS));
  }
  // The message the check showed, "" when it passed.
  std::string Check(CheckDialog::Kind kind, const char *text, int optional)
  {
    // A new recorder for each call keeps messages of earlier cases out of the result. Boxes
    // without a script are answered with OK, so no case has to announce its message.
    NxScriptedMessageBoxes boxes;
    boxes.AllowUnscriptedOk(true);
    dlg.kind = kind;
    dlg.optional = optional;
    dlg.SetDlgItemText(IDC_VALUE, text);
    // The dialog is shared by all cases of a test and its counter keeps growing, so only the
    // difference counts.
    int before = dlg.completed;
    BOOL ok = dlg.UpdateData(TRUE);
    EXPECT_EQ(ok, boxes.Shown().empty());
    EXPECT_EQ(dlg.completed - before, ok ? 1 : 0);  // a failure ends the exchange
    if (!boxes.Shown().empty()) {
      EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONEXCLAMATION));
      EXPECT_EQ(dlg.GetFocus(), dlg.GetDlgItem(IDC_VALUE));
    }
    return boxes.Shown().empty() ? "" : boxes.Shown()[0].text;
  }
  CheckDialog dlg;
};

// Both ends of 0 to 65535 pass, as do a range and a leading < or >. The whole text has to fit the
// form, so a leading blank or a trailing letter fails, and the 20-digit number must not wrap
// around into the valid range.
TEST_F(CheckTest, PortNumber)
{
  struct {
    const char *text;
    int optional;
    const char *message;
  } cases[] = {
      {"8080", 0, ""},
      {"0", 0, ""},
      {"65535", 0, ""},
      {"1024-2048", 0, ""},
      {">1024", 0, ""},
      {"<1024", 0, ""},
      {"", 1, ""},
      {"", 0, "Port number is required"},
      {"65536", 0, "Invalid port number!"},
      {"99999999999999999999", 0, "Invalid port number!"},
      {"80a", 0, "Invalid port number!"},
      {" 80", 0, "Invalid port number!"},
      {"-5", 0, "Invalid port number!"},
  };
  for (auto &c : cases)
    EXPECT_EQ(Check(CheckDialog::kPort, c.text, c.optional), c.message) << "'" << c.text << "'";
}

// Exactly four non-empty parts from 0 to 255 are accepted, leading zeros included. A trailing
// blank or a fifth part fails, and the very long last part must not overflow into a valid number.
TEST_F(CheckTest, IpAddress)
{
  struct {
    const char *text;
    int optional;
    const char *message;
  } cases[] = {
      {"10.0.0.1", 0, ""},
      {"255.255.255.255", 0, ""},
      {"010.0.0.1", 0, ""},
      {"", 1, ""},
      {"", 0, "Value is required!"},
      {"10..0.1", 0, "Value is not valid!"},
      {".10.0.1", 0, "Value is not valid!"},
      {"10.0.0.", 0, "Value is not valid!"},
      {"10.0.0", 0, "Value is not valid!"},
      {"10.0.0.256", 0, "Value is not valid!"},
      {"10.0.0.1 ", 0, "Value is not valid!"},
      {"10.0.0.1.5", 0, "Value is not valid!"},
      {"10.0.0.99999999999999", 0, "Value is not valid!"},
      {"a.b.c.d", 0, "Value is not valid!"},
  };
  for (auto &c : cases)
    EXPECT_EQ(Check(CheckDialog::kAddress, c.text, c.optional), c.message) << "'" << c.text << "'";
}

// UpdateData(FALSE) carries the member to the control. Each value used here would fail when
// saving, so an empty record proves that the checks skip this direction.
TEST_F(CheckTest, NothingIsCheckedWhileLoading)
{
  NxScriptedMessageBoxes boxes;
  dlg.value = "not a port";
  EXPECT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_TRUE(boxes.Shown().empty());
  for (auto kind : {CheckDialog::kAddress, CheckDialog::kName}) {
    dlg.kind = kind;
    dlg.value = "";
    EXPECT_TRUE(dlg.UpdateData(FALSE));
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(CheckTest, ObjectNameMustBeFreeInTheNamedCategories)
{
  InstallStoreHooks();
  LoadedStore loaded;
  CNxObjectStore &store = loaded.store;
  // The "web" cases below rest on these two objects from the loaded store, so their absence ends
  // the test here.
  ASSERT_NE(loaded.Net("web"), nullptr);
  ASSERT_NE(store.GetCategory(NXCAT_SERVOBJ)->Lookup("Web"), nullptr);
  // One object in each further category the check looks at, and one in a
  // category it leaves alone.
  struct {
    int category;
    const char *name;
  } extra[] = {{NXCAT_USERS, "alice"}, {NXCAT_SERVOBJ_ADTR, "natsvc"}, {NXCAT_NETOBJ_ADTR, "natnet"},
               {NXCAT_TIMEOBJ, "weekdays"}};
  // The same kind of object serves for each category, since only the category and the name it is
  // added under matter to the check.
  for (auto &e : extra) {
    NxSet *set = nxset_from_string(
        (std::string("(") + e.name + " :type (interface) :host (gw) :interface (eth0) :direction (in))").c_str());
    CNxObject *o = NewCompoundObject(set);
    ASSERT_NE(o, nullptr);
    o->AttachSet(set);
    ASSERT_TRUE(store.GetCategory(e.category)->Add(o, e.name));
  }
  // Names clash regardless of case, so "ALICE" hits alice. "weekdays" passes although it exists,
  // because the time objects are the category left alone.
  struct {
    const char *text;
    const char *message;
  } cases[] = {
      {"", "Name may not be empty!"}, {"web", "Name already used!"}, {"WEB", "Name already used!"},
      {"wEb", "Name already used!"},  {"ALICE", "Name already used!"}, {"natsvc", "Name already used!"},
      {"NatNet", "Name already used!"}, {"weekdays", ""}, {"mailgw", ""},
  };
  for (auto &c : cases)
    EXPECT_EQ(Check(CheckDialog::kName, c.text, 0), c.message) << "'" << c.text << "'";
  NxSetAppHooks({});
}

}  // namespace
