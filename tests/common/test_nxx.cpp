/*
 * Drives dialog field exchanges over an attribute set, checking what gets stored, what gets shown
 * and which message boxes appear. A test puts its exchange into a dialog as a function, sets
 * control texts or attributes, then saves or loads through UpdateData, which reaches that function
 * by way of DoDataExchange. The dialog only borrows the set that the fixture holds, so a test that
 * replaces the set has to hand the dialog the new one before the next exchange. Boxes pile up in a
 * recorder until they are taken, and string tables, message table and store access are shared
 * settings that the fixture puts in place again for each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/nxx.h"
#include "common/res/nxxstrings.h"
#include "common/storeaccess.h"
#include "nxobj/nxmisc.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/strtable.h"
#include "platform/test/dialogscript.h"
#include "res/testdialogs.h"
#include "tests/support/setholder.h"

namespace {

// A set from its text form; a text that does not read fails the test.
NxSet *Parse(const char *text)
{
  // EXPECT is used because gtest's ASSERT macros return without a value and so need a void
  // function. A null set is still returned to the caller, which is why SetUp asserts on its own
  // set afterwards.
  NxSet *s = nxset_from_string(text);
  EXPECT_NE(s, nullptr) << text;
  return s;
}

// A dialog whose exchange is the test's: one CNxDataExchange over the test's set.
class ExchangeDialog : public CDialog {
public:
  ExchangeDialog() : CDialog(IDD_NXX_FIELDS) {}
  // Borrowed: the dialog does not release it. After obj.reset() this still points to the earlier
  // set until the test assigns it again.
  NxSet *set = nullptr;
  std::function<void(CNxDataExchange &)> exchange;
  int completed = 0;  // exchanges that ran to their end
  // Runs for both directions, with dx saying which. The CNxDataExchange lives for one pass only,
  // so a range set in one save is not carried over into the next.
  void DoDataExchange(CDataExchange *dx) override
  {
    // Creating a dialog already runs a load, and SetUp creates dlg before any test has given it an
    // exchange. Calling an empty std::function would throw std::bad_function_call.
    if (!exchange)
      return;
    CNxDataExchange nx(dx, set, this);
    exchange(nx);
    ++completed;
  }
  // The control must exist in the dialog, as the result of GetDlgItem is used unchecked.
  CString Text(int id)
  {
    CString t;
    GetDlgItem(id)->GetWindowText(t);
    return t;
  }
};

// Gives each test a created dialog over a small set named fw1 with port 80, the editor's texts,
// and a recorder for the boxes.
class NxxTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Templates and string tables are cleared before they are filled, so entries registered by an
    // earlier test cannot mix with these. Both have to be in place before the dialog is created
    // and the first text is looked up.
    NxClearDialogTemplates();
    AddTestDialogs();
    NxClearStringTables();
    NxAddValidationStrings(NX_PROGRAM_EDITOR);
    NxxSetMessageTable(&NxxRulewrightMessages);
    obj.reset(Parse("(fw1 :type (host) :port (80))"));
    ASSERT_NE(obj.get(), nullptr);
    // Set before Create, because creation itself runs a load.
    dlg.set = obj;
    ASSERT_TRUE(dlg.Create(IDD_NXX_FIELDS));
    // Lets a validation box be answered with OK without a script, so a test can provoke a refusal
    // and read its text afterwards.
    boxes.AllowUnscriptedOk(true);
  }
  void TearDown() override
  {
    // Tests that check names install their own lookup functions; without the reset the next test
    // would run against them.
    NxResetStoreAccess();
    NxClearStringTables();
  }
  // The texts of the boxes shown since the last call.
  std::vector<std::string> TakeBoxes()
  {
    // Copies the texts out before the recorder is cleared, and checks on the way that each box is
    // an exclamation with just an OK button. Calling it after each step keeps one step's boxes
    // from being counted in the next.
    std::vector<std::string> texts;
    for (auto &b : boxes.Shown()) {
      texts.push_back(b.text);
      EXPECT_EQ(b.type, UINT(MB_OK | MB_ICONEXCLAMATION)) << b.text;
    }
    boxes.Clear();
    // Given again after Clear, so that a test can go on provoking refusals once it has taken the
    // boxes.
    boxes.AllowUnscriptedOk(true);
    return texts;
  }
  // False when a field refused its text. The exchange stops at that field, but what the fields
  // before it stored stays in the set.
  bool Save() { return dlg.UpdateData(TRUE); }
  bool Load() { return dlg.UpdateData(FALSE); }
  const char *Get(const char *key) { return nxobj_get(obj, key); }
  // Looks for the child itself, so an attribute that is there but empty counts as present. List()
  // gives an empty string for an empty list, so a test that cares asks this as well.
  bool Has(const char *key) { return nxobj_child(obj, key, 0) != nullptr; }
  // The names of a list attribute's elements, joined by commas.
  std::string List(const char *key)
  {
    // List elements sit under the empty key, which is what the iterator is asked for. The order
    // and spelling are those of the set: elements FTP and other give "FTP,other".
    std::string out;
    NxSet *list = nxobj_child(obj, key, 0);
    NxSetIter it(list, NxAtom(""));
    while (NxSet *v = it.Next())
      out += std::string(out.empty() ? "" : ",") + nxobj_name(v);
    return out;
  }

  // Members are destroyed in reverse order: the dialog goes first, while the set it points to and
  // the box recorder are still there.
  NxTestMessageBoxes boxes;
  SetHolder obj;
  ExchangeDialog dlg;
};

// Runs each row as a save of its own: one text typed under one combination of flags, then either
// the stored form or the refusal with its box.
TEST_F(NxxTest, TextFieldsValidateAndStore)
{
  const char *kInvalid = "Value is not valid! : Port";  // every field here has the label
  // A refused number names what the field takes: its range, else a whole number.
  const char *kOutOfRange = "Value is not valid! : Port\nEnter a number from 1 to 10.";
  const char *kNotNumber = "Value is not valid! : Port\nEnter a whole number.";
  // With range 1 to 10, "<11" passes since the numbers below it end at 10, while "<1" leaves
  // nothing inside; ">0" starts at 1, while ">10" starts at 11. "3-7" passes and the reversed
  // "7-3" does not. Among the hex rows "0xAbC" loses its prefix and "00ff12" its leading zeros.
  // The date rows turn on real calendars: 1996 has a 29 February and 1997 has not.
  struct Case {
    DWORD flags;
    bool range;  // 1 to 10
    const char *typed;
    const char *stored;   // null: refused
    const char *message;  // the box shown when refused
  } cases[] = {
      {NXX_NUMBER, false, " 12 ", "12", nullptr},
      {NXX_NUMBER, true, "12", nullptr, kOutOfRange},
      {NXX_NUMBER, true, "10", "10", nullptr},
      {NXX_NUMBER, true, "0", nullptr, kOutOfRange},
      {NXX_NUMBER, true, "<11", nullptr, kOutOfRange},  // operators need their flag
      {NXX_NUMBER, false, "1a", nullptr, kNotNumber},
      {NXX_NUMBER, false, "99999999999", nullptr, kNotNumber},
      {NXX_NUMBER | NXX_OPERATORS, true, "<11", "<11", nullptr},
      {NXX_NUMBER | NXX_OPERATORS, true, ">0", ">0", nullptr},
      {NXX_NUMBER | NXX_OPERATORS, true, "<1", nullptr, kOutOfRange},
      {NXX_NUMBER | NXX_OPERATORS, true, ">10", nullptr, kOutOfRange},
      {NXX_NUMBER | NXX_OPERATORS, true, "3-7", "3-7", nullptr},
      {NXX_NUMBER | NXX_OPERATORS, true, "7-3", nullptr, kOutOfRange},
      {NXX_NUMBER | NXX_OPERATORS, true, "-5", nullptr, kOutOfRange},
      {NXX_NUMBER | NXX_OPERATORS, true, "5-", nullptr, kOutOfRange},
      {NXX_NUMBER | NXX_OPERATORS, true, "<", nullptr, kOutOfRange},
      {NXX_NUMBER | NXX_OPERATORS, true, "5<", nullptr, kOutOfRange},
      {NXX_NUMBER | NXX_OPERATORS, true, "<5-6", nullptr, kOutOfRange},
      {0, false, "  a b  ", "  a b  ", nullptr},
      {NXX_REQUIRED, false, " x ", " x ", nullptr},
      {NXX_REQUIRED, false, "   ", nullptr, "Value is required! : Port"},
      {NXX_IPADDR, false, " 10.0.0.1 ", "10.0.0.1", nullptr},
      {NXX_IPADDR, false, "10.0.0", nullptr, kInvalid},
      {NXX_IPADDR, false, "", "", nullptr},
      {NXX_HEX, false, "0xAbC", "AbC", nullptr},
      {NXX_HEX, false, "ab1g", nullptr, kInvalid},
      {NXX_HEX_SPI, false, "00ff12", "ff12", nullptr},
      {NXX_HEX_SPI, false, "ff", nullptr, kInvalid},
      {NXX_HEX_SPI, false, "0x100", nullptr, kInvalid},
      {NXX_HEX_SPI, false, "", nullptr, kInvalid},
      {NXX_NUMBER_UNIT, false, "15m", "15m", nullptr},
      {NXX_NUMBER_UNIT, false, "3h", "3h", nullptr},
      {NXX_NUMBER_UNIT, false, "m", nullptr, kInvalid},
      {NXX_NUMBER_UNIT, false, "15", nullptr, kInvalid},
      {NXX_NUMBER_UNIT, false, "m15", nullptr, kInvalid},
      {NXX_DIGITS_COLON_SLASH, false, "1/2:3", "1/2:3", nullptr},
      {NXX_DIGITS_COLON_SLASH, false, "1-2", nullptr, kInvalid},
      {NXX_TIME, false, "12:30", "12:30", nullptr},
      {NXX_TIME, false, "24:00", nullptr, kInvalid},
      {NXX_TIME_HM, false, "7:61", nullptr, kInvalid},
      {NXX_DATE_MDY, false, "02/31/1999", nullptr, kInvalid},
      {NXX_DATE_DMY, false, "29-Feb-96", "29-Feb-96", nullptr},
      {NXX_DATE_DMY, false, "29-Feb-97", nullptr, kInvalid},
  };
  for (const Case &c : cases) {
    // All rows run the same lines, so a failure could not be told apart without the flags and the
    // text in the trace.
    SCOPED_TRACE(std::string("flags ") + std::to_string(c.flags) + " text '" + c.typed + "'");
    // A marker that no row types: a refused row must leave it in place, and an accepted one must
    // overwrite it.
    nxobj_set(obj, "value", "before");
    dlg.exchange = [&](CNxDataExchange &nx) {
      if (c.range)
        nx.SetRange(1, 10);
      nx.DDX_Text(IDC_FIELD, "value", c.flags, IDC_PORT_LABEL);
    };
    dlg.GetDlgItem(IDC_FIELD)->SetWindowText(c.typed);
    bool ok = Save();
    // Taken in every row, accepted or not, so a box that should not be there is reported in its
    // own row and not in the next.
    auto shown = TakeBoxes();
    if (c.stored) {
      EXPECT_TRUE(ok);
      EXPECT_STREQ(Get("value"), c.stored);
      EXPECT_TRUE(shown.empty());
    } else {
      EXPECT_FALSE(ok);
      EXPECT_STREQ(Get("value"), "before");
      // ASSERT, because the next line reads the first element.
      ASSERT_EQ(shown.size(), 1u) << "exactly one box";
      EXPECT_EQ(shown[0], c.message);
    }
  }
}

// Three number fields in one pass: the first is blank and drops the range, the second passes with
// 99 because of that, and the third meets a range set anew and is refused with 11.
TEST_F(NxxTest, EmptyNumberSwitchesTheRangeOffUntilTheNextSetRange)
{
  dlg.exchange = [&](CNxDataExchange &nx) {
    nx.SetRange(1, 10);
    nx.DDX_Text(IDC_FIELD, "a", NXX_NUMBER);
    // Checked inside the exchange, since the state belongs to the exchange object and is gone once
    // the pass ends.
    EXPECT_EQ(nx.rangeOn, 0);
    nx.DDX_Text(IDC_FIELD2, "b", NXX_NUMBER);  // outside 1-10, no longer checked
    nx.SetRange(1, 10);
    nx.DDX_Text(IDC_FIELD3, "c", NXX_NUMBER);
  };
  dlg.GetDlgItem(IDC_FIELD)->SetWindowText("  ");
  dlg.GetDlgItem(IDC_FIELD2)->SetWindowText("99");
  dlg.GetDlgItem(IDC_FIELD3)->SetWindowText("11");
  EXPECT_FALSE(Save());
  EXPECT_STREQ(Get("a"), "");
  EXPECT_STREQ(Get("b"), "99");
  // The refused field stores nothing, so the attribute is not even created, while "a" and "b" from
  // earlier in the same pass are kept.
  EXPECT_FALSE(Has("c"));
  // Without a label id the message has no " : Port" part.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Value is not valid!\nEnter a number from 1 to 10."});
  EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDC_FIELD3));
}

TEST_F(NxxTest, LoadingShowsGroupedKeepsAbsentAndDisplayOnlyNeverWrites)
{
  nxobj_set(obj, "key", "abcdefgh");
  // Both fields get a text first, so the load shows the difference: the one with
  // NXX_KEEP_IF_ABSENT keeps it, and the plain one is emptied.
  dlg.GetDlgItem(IDC_FIELD2)->SetWindowText("typed");
  dlg.GetDlgItem(IDC_FIELD3)->SetWindowText("typed");
  dlg.exchange = [&](CNxDataExchange &nx) {
    // The group size travels in the same flags word as the other options.
    nx.DDX_Text(IDC_FIELD, "key", NXX_DISPLAY_ONLY | NxxGroup(4));
    nx.DDX_Text(IDC_FIELD2, "absent", NXX_KEEP_IF_ABSENT);
    nx.DDX_Text(IDC_FIELD3, "absent", 0);
  };
  ASSERT_TRUE(Load());
  // A space follows each complete group, the last one too: eight characters in fours give two
  // groups and a trailing space. Below, seven characters in threes end in the incomplete group
  // "g", which gets none.
  EXPECT_EQ(dlg.Text(IDC_FIELD), "abcd efgh ");
  EXPECT_EQ(dlg.Text(IDC_FIELD2), "typed");
  EXPECT_EQ(dlg.Text(IDC_FIELD3), "");

  // Saving a display-only field shows the attribute again and writes nothing.
  dlg.GetDlgItem(IDC_FIELD)->SetWindowText("changed");
  dlg.GetDlgItem(IDC_FIELD2)->SetWindowText("x");
  ASSERT_TRUE(Save());
  EXPECT_EQ(dlg.Text(IDC_FIELD), "abcd efgh ");
  EXPECT_STREQ(Get("key"), "abcdefgh");
  // Two fields share this attribute. The last one in the exchange was emptied by the load, and its
  // empty text is what remains, not the "x" typed into the field before it.
  EXPECT_STREQ(Get("absent"), "") << "the field without display-only wrote";

  CString grouped;
  CNxDataExchange::GroupText("abcdefg", grouped, NxxGroup(3));
  EXPECT_EQ(grouped, "abc def g");
  // A group size of zero leaves the text as it is.
  CNxDataExchange::GroupText("abc", grouped, 0);
  EXPECT_EQ(grouped, "abc");
}

// Plays a whole modal session: the first OK is refused by the second field and leaves the dialog
// open, the second OK closes it.
TEST_F(NxxTest, FailingFieldKeepsTheModalDialogOpenWithItsTextSelected)
{
  ExchangeDialog modal;
  modal.set = obj;
  modal.exchange = [&](CNxDataExchange &nx) {
    nx.DDX_Text(IDC_FIELD, "name", NXX_REQUIRED);
    nx.SetRange(1, 100);
    nx.DDX_Text(IDC_FIELD2, "port", NXX_NUMBER, IDC_PORT_LABEL);
    nx.ClearRange();
  };
  NxDialogScript script;
  // The steps are registered before DoModal, which does not return until they have closed the
  // dialog.
  script.Expect(IDD_NXX_FIELDS, [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_FIELD2), "80") << "loaded on opening";
    d.Type(IDC_FIELD, "gw");
    d.Type(IDC_FIELD2, "500");
    // "gw" passes, then 500 falls outside 1 to 100, so the dialog stays open.
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.FocusId(), int(IDC_FIELD2));
    int start = -1, end = -1;
    // The selection runs from 0 to 3, the whole of "500", so typing replaces the refused text.
    static_cast<CEdit *>(d.Item(IDC_FIELD2))->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
    d.Type(IDC_FIELD2, "99");
    d.Click(IDOK);
  });
  EXPECT_EQ(modal.DoModal(), IDOK);
  EXPECT_STREQ(Get("name"), "gw");
  EXPECT_STREQ(Get("port"), "99");
  // A single box for the two clicks: the second OK passed without one.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Value is not valid! : Port\nEnter a number from 1 to 100."});
}

TEST_F(NxxTest, LongPasswordsAndHiddenValuesRoundTripWhole)
{
  // The texts vary by position, so a cut, shifted or repeated piece would show in the comparison;
  // one repeated character would hide all but a change of length.
  std::string password(300, 'p');
  for (size_t i = 0; i < password.size(); ++i)
    password[i] = char('a' + i % 26);
  std::string secret(2000, 's');
  for (size_t i = 0; i < secret.size(); ++i)
    secret[i] = char('0' + i % 70);
  dlg.exchange = [&](CNxDataExchange &nx) {
    nx.DDX_Password(IDC_FIELD, "password");
    nx.DDX_Text(IDC_FIELD2, "shared", NXX_HIDDEN);
  };
  dlg.GetDlgItem(IDC_FIELD)->SetWindowText(password.c_str());
  dlg.GetDlgItem(IDC_FIELD2)->SetWindowText(secret.c_str());
  ASSERT_TRUE(Save());

  // The stored forms: the scrambled password child of version 1, and the
  // hidden value as hex text, neither in clear.
  EXPECT_STREQ(passwd_get_version(obj, "password"), "1");
  // Two stored characters for each one typed: 300 give 600 here, and 2000 give 4000 for the hidden
  // value below.
  EXPECT_EQ(std::strlen(passwd_get_attr(obj, "password")), 600u);
  EXPECT_EQ(std::strlen(Get("shared")), 4000u);
  // The first eight characters typed are "01234567"; finding them in the stored text would mean
  // that the value went in unscrambled.
  EXPECT_EQ(std::string(Get("shared")).find(secret.substr(0, 8)), std::string::npos);

  // Both fields are emptied first, so the texts compared below can only have come from the load.
  dlg.GetDlgItem(IDC_FIELD)->SetWindowText("");
  dlg.GetDlgItem(IDC_FIELD2)->SetWindowText("");
  ASSERT_TRUE(Load());
  EXPECT_EQ(std::string(dlg.Text(IDC_FIELD)), password);
  EXPECT_EQ(std::string(dlg.Text(IDC_FIELD2)), secret);

  // An older password stored in clear reads back as it is; none reads empty.
  nxobj_remove(obj, "password");
  // The scrambled child was removed just before, so the attribute now holds nothing but the clear
  // text.
  nxobj_set(obj, "password", "plain");
  nxobj_remove(obj, "shared");
  ASSERT_TRUE(Load());
  EXPECT_EQ(dlg.Text(IDC_FIELD), "plain");
  EXPECT_EQ(dlg.Text(IDC_FIELD2), "");
  nxobj_remove(obj, "password");
  ASSERT_TRUE(Load());
  EXPECT_EQ(dlg.Text(IDC_FIELD), "");
}

// A free text holding a double quote is refused as the field's own: the
// files would keep an apostrophe in its place. A value that already holds
// one (a server may send it) is kept by an OK that leaves it alone, and a
// scrambled value, stored as hex digits, holds any character.
TEST_F(NxxTest, DoubleQuotesInAFreeTextAreRefusedUnlessAlreadyHeld)
{
  // The part that both refusals share. What comes before it depends on the field: its label, here
  // "Port", or "This text" where no label is given.
  const std::string kTail = " cannot hold double quotes (\"): the policy files have no way to store them.\n"
                            "Please use apostrophes (') instead.";
  ExchangeDialog modal;
  modal.set = obj;
  const int edits[] = {IDC_FIELD2};
  modal.exchange = [&](CNxDataExchange &nx) {
    nx.DDX_Text(IDC_FIELD, "cmd", 0, IDC_PORT_LABEL);
    nx.DDX_EditList(1, edits, "from", 0);
  };
  nxobj_set(obj, "cmd", "say \"hi\"");
  NxDialogScript script;
  script.Expect(IDD_NXX_FIELDS, [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_FIELD), "say \"hi\"");
    d.Type(IDC_FIELD2, "a \"b\"");
    d.Click(IDOK);  // the held value passes; the list's new text does not
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.FocusId(), int(IDC_FIELD2));
    d.Type(IDC_FIELD2, "a 'b'");
    // The command now differs from the held value, so its quotes count. It comes first in the
    // exchange and is refused before the list is looked at again.
    d.Type(IDC_FIELD, "say \"bye\"");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.FocusId(), int(IDC_FIELD));
    d.Type(IDC_FIELD, "say 'bye'");
    d.Click(IDOK);
  });
  EXPECT_EQ(modal.DoModal(), IDOK);
  // The boxes are in the order of the clicks: the list's text at the first OK, the command at the
  // second.
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"This text" + kTail, "Port" + kTail}));
  EXPECT_STREQ(Get("cmd"), "say 'bye'");
  // The edit list is stored as an element of the object named "from", with the typed texts as
  // elements of its own. A count of one shows that the refused attempts left no extra list behind.
  ASSERT_EQ(nxobj_list_count(obj), 1);
  NxSet *from = nxobj_list_nth(obj, 0);
  EXPECT_STREQ(nxobj_name(from), "from");
  ASSERT_EQ(nxobj_list_count(from), 1);
  EXPECT_STREQ(nxobj_name(nxobj_list_nth(from, 0)), "a 'b'");

  // An OK that leaves the held value as it is stores it again, unasked.
  nxobj_set(obj, "cmd", "say \"hi\"");
  // Each opening of the dialog needs its own Expect, so the second DoModal gets a new one.
  script.Expect(IDD_NXX_FIELDS, [&](NxDialogDriver &d) { d.Click(IDOK); });
  EXPECT_EQ(modal.DoModal(), IDOK);
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_STREQ(Get("cmd"), "say \"hi\"");

  // Scrambled, a double quote is kept as typed.
  dlg.exchange = [&](CNxDataExchange &nx) { nx.DDX_Text(IDC_FIELD, "shared", NXX_HIDDEN); };
  // The same kind of text that the plain field refused above, now under NXX_HIDDEN.
  dlg.GetDlgItem(IDC_FIELD)->SetWindowText("pass\"word");
  ASSERT_TRUE(Save());
  EXPECT_TRUE(TakeBoxes().empty());
  dlg.GetDlgItem(IDC_FIELD)->SetWindowText("");
  ASSERT_TRUE(Load());
  EXPECT_EQ(dlg.Text(IDC_FIELD), "pass\"word");
}

// Names held by the store's objects, and by global objects.
int NameFreeInStore(const char *name) { return strcasecmp(name, "fw1") != 0 && strcasecmp(name, "gw") != 0; }
// Compares with case, unlike the two name checks beside it.
int GlobalName(const char *name) { return std::strcmp(name, "GlobalNet") == 0; }
// Here only fw1 is taken, while the store's check also refuses gw. That difference lets a row show
// which of the two was asked.
int CategoryFree(CNxObjectCategory *, const char *name, int ignoreCase)
{
  // The exchange is expected to ask for a comparison without case, which is why "FW1" counts as
  // taken.
  EXPECT_EQ(ignoreCase, 1);
  return strcasecmp(name, "fw1") != 0;
}

TEST_F(NxxTest, ObjectNamesAreCheckedUnlessUnchanged)
{
  NxStoreAccess access{};
  access.isNameFree = NameFreeInStore;
  access.isGlobalObjectName = GlobalName;
  access.categoryIsNameFree = CategoryFree;
  NxSetStoreAccess(access);
  // Only a non-null pointer is needed to stand for a category. CategoryFree does not look at it,
  // so the address of an int will do.
  int category = 0;
  auto *cat = reinterpret_cast<CNxObjectCategory *>(&category);

  // "fw1 " is refused although it trims to the present name: the text as typed differs, so the
  // check runs and finds fw1 taken. "  web-1 " passes and is stored without its blanks. With a
  // category, gw and GlobalNet are both accepted, so there the category's check replaces the
  // store-wide and global ones.
  struct Case {
    bool withCategory;
    int letter, quotes;
    const char *typed;
    const char *name;     // the set's name afterwards
    const char *message;  // null: accepted
  } cases[] = {
      {false, 1, 1, "fw1", "fw1", nullptr},  // unchanged: no check at all
      {false, 1, 1, "fw1 ", "fw1", "Name already used!"},
      {true, 1, 1, "FW1", "fw1", "Name already used!"},
      {true, 1, 1, "gw", "gw", nullptr},  // free in the category
      {false, 1, 1, "gw", "fw1", "Name already used!"},
      {false, 1, 1, "  ", "fw1", "Name may not be empty!"},
      {false, 1, 1, "GlobalNet", "fw1", "Name is already used by a Global Object."},
      {true, 1, 1, "GlobalNet", "GlobalNet", nullptr},
      {false, 1, 1, "a\"b", "fw1", "Value is not valid! : Port"},
      {false, 1, 0, "a\"b", "fw1", "\" is not allowed in a name"},
      {false, 0, 1, "1abc", "1abc", nullptr},
      {false, 1, 1, "1abc", "fw1", "Object name must start with a letter"},
      {false, 1, 1, "sr1", "fw1", "You cannot start a token with sr[0-9]"},
      {false, 0, 1, "sr1", "sr1", nullptr},
      {false, 1, 1, "  web-1 ", "web-1", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    // An accepted row renames the object, so each row starts again from fw1; otherwise the
    // "unchanged" row and the expected names would depend on the order of the table.
    nxobj_rename(obj, "fw1");
    dlg.exchange = [&](CNxDataExchange &nx) {
      nx.DDX_ObjectName(IDC_FIELD, c.letter, c.withCategory ? cat : nullptr, c.quotes);
    };
    dlg.GetDlgItem(IDC_FIELD)->SetWindowText(c.typed);
    EXPECT_EQ(Save(), c.message == nullptr);
    EXPECT_STREQ(nxobj_name(obj), c.name);
    auto shown = TakeBoxes();
    // The one expected message that contains a double quote is not compared word for word; for it
    // only the number of boxes counts.
    if (c.message && std::strchr(c.message, '"') == nullptr) {
      EXPECT_EQ(shown, std::vector<std::string>{c.message});
    } else if (c.message) {
      ASSERT_EQ(shown.size(), 1u);  // the name checker's own text
    } else {
      EXPECT_TRUE(shown.empty());
    }
  }
  // The limit of 100 characters is set on the control by the exchange itself.
  EXPECT_EQ(static_cast<CEdit *>(dlg.GetDlgItem(IDC_FIELD))->GetLimitText(), 100);
  nxobj_rename(obj, "fw1");
  ASSERT_TRUE(Load());
  EXPECT_EQ(dlg.Text(IDC_FIELD), "fw1");
}

// Each program pairs its own string table with its own message table, so the two are switched
// together before a name is refused.
TEST_F(NxxTest, MessageTablesOfThePrograms)
{
  NxStoreAccess access{};
  access.isGlobalObjectName = GlobalName;
  NxSetStoreAccess(access);
  dlg.exchange = [&](CNxDataExchange &nx) { nx.DDX_ObjectName(IDC_FIELD, 1, nullptr, 1); };

  struct Case {
    const NxxMessageTable *table;
    NxProgramKind program;
    const char *empty, *global;
  } cases[] = {
      {&NxxRulewrightMessages, NX_PROGRAM_EDITOR, "Name may not be empty!", "Name is already used by a Global Object."},
      // The log viewer has its own wording; its table has no global-name
      // text, so the editor's is shown instead of an empty box.
      {&NxxAuditraMessages, NX_PROGRAM_LOG_VIEWER, "Name cannot be empty!", "Name is already used by a Global Object."},
      {&NxxFlowatchMessages, NX_PROGRAM_MONITOR, "Name may not be empty!", "Name is already used by a Global Object."},
  };
  for (const Case &c : cases) {
    NxClearStringTables();
    NxAddValidationStrings(c.program);
    NxxSetMessageTable(c.table);
    dlg.GetDlgItem(IDC_FIELD)->SetWindowText("");
    EXPECT_FALSE(Save());
    dlg.GetDlgItem(IDC_FIELD)->SetWindowText("GlobalNet");
    EXPECT_FALSE(Save());
    // Both refusals are read at once, in the order of the two saves: the empty name, then the
    // global one.
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{c.empty, c.global}));
  }
  // Every index of every table has a text.
  for (const Case &c : cases) {
    NxClearStringTables();
    NxAddValidationStrings(c.program);
    // NxxMessageText takes no table as an argument and reads the one installed, so it has to be
    // set before the loop over the indexes.
    NxxSetMessageTable(c.table);
    for (int i = 0; i < NXX_MSG_COUNT; ++i)
      EXPECT_FALSE(NxxMessageText(i).IsEmpty()) << i;
  }
  // TearDown does not touch the message table, so the editor's is put back here.
  NxxSetMessageTable(&NxxRulewrightMessages);
}

TEST_F(NxxTest, CheckListGroupRebuildsTheListFromTheBoxes)
{
  const NxxCheckValue rows[] = {{IDC_CHECK1, "http"}, {IDC_CHECK2, "ftp"}, {IDC_CHECK3, "smtp"}};
  dlg.exchange = [&](CNxDataExchange &nx) { nx.DDX_CheckListGroup(rows, 3, "services"); };
  obj.reset(Parse("(o\n:services (\n: (FTP)\n: (other)\n)\n)"));
  // The reset gave the fixture another set, and the dialog must follow it before the next
  // exchange.
  dlg.set = obj;
  ASSERT_TRUE(Load());
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK1), 0u);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK2), 1u) << "compared without case";
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK3), 0u);

  dlg.CheckDlgButton(IDC_CHECK1, 1);
  dlg.CheckDlgButton(IDC_CHECK3, 1);
  ASSERT_TRUE(Save());
  // The list is built anew from the rows: "other", which has no box, is gone, "FTP" has taken the
  // row's spelling, and the order is that of the rows.
  EXPECT_EQ(List("services"), "http,ftp,smtp");
  dlg.CheckDlgButton(IDC_CHECK1, 0);
  dlg.CheckDlgButton(IDC_CHECK2, 0);
  dlg.CheckDlgButton(IDC_CHECK3, 0);
  ASSERT_TRUE(Save());
  ASSERT_TRUE(Has("services")) << "an empty list stays";
  EXPECT_STREQ(nxobj_name(nxobj_child(obj, "services", 0)), "");
  EXPECT_EQ(List("services"), "");

  // Absent list: the boxes get the default state.
  nxobj_remove(obj, "services");
  // Checked beforehand, so the load has to clear it; a box left alone would fail the test.
  dlg.CheckDlgButton(IDC_CHECK2, 1);
  ASSERT_TRUE(Load());
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK2), 0u);
}

// Here the list is edited in place: values without a box, such as Mon, survive a save, which they
// would not in a group that rebuilds its list.
TEST_F(NxxTest, CheckInListWithoutRebuildAddsOnceAndRemovesUnchecked)
{
  obj.reset(Parse("(o\n:days (\n: (Mon)\n: (TUE)\n)\n)"));
  dlg.set = obj;
  dlg.exchange = [&](CNxDataExchange &nx) {
    nx.DDX_CheckInList(IDC_CHECK1, "days", "tue", 0, 1);
    nx.DDX_CheckInList(IDC_CHECK2, "days", "wed", 0, 1);
  };
  ASSERT_TRUE(Load());
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK1), 1u);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK2), 0u);
  dlg.CheckDlgButton(IDC_CHECK2, 1);
  ASSERT_TRUE(Save());
  ASSERT_TRUE(Save());
  // "TUE" keeps its own spelling although the box stands for "tue": a value that is already there
  // is not written again.
  EXPECT_EQ(List("days"), "Mon,TUE,wed") << "each checked value once, however often saved";
  dlg.CheckDlgButton(IDC_CHECK1, 0);
  ASSERT_TRUE(Save());
  // Unchecking "tue" removes "TUE", so removal also compares without case.
  EXPECT_EQ(List("days"), "Mon,wed");
  nxobj_remove(obj, "days");
  // Unchecked first, so the check found after the load can only be the default state given as the
  // last argument.
  dlg.CheckDlgButton(IDC_CHECK2, 0);
  ASSERT_TRUE(Load());
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK2), 1u) << "an absent list gives the default";
}

TEST_F(NxxTest, RadioChoiceStoresLoadsAndFallsBack)
{
  const char *values[] = {"none", "low", "high"};
  int result = -1;
  NxSet *choices = nullptr;
  int defaultIndex = 1;
  dlg.exchange = [&](CNxDataExchange &nx) {
    // On loading, 0 means that the default button was used; an unknown value with no default still
    // gives 1. On saving, 0 means that no button was checked or that the values set lacked the
    // choice.
    result = nx.DDX_RadioChoice(IDC_RADIO1, "level", values, 3, choices, defaultIndex);
  };
  auto checked = [&] {
    // Gives each button a bit of its own: 1, 2 or 4 is that button alone, and any other sum means
    // none or several are checked.
    return int(dlg.IsDlgButtonChecked(IDC_RADIO1)) + 2 * int(dlg.IsDlgButtonChecked(IDC_RADIO2)) +
           4 * int(dlg.IsDlgButtonChecked(IDC_RADIO3));
  };

  ASSERT_TRUE(Load());  // absent: the default
  EXPECT_EQ(checked(), 2);
  EXPECT_EQ(result, 0);
  nxobj_set(obj, "level", "high");
  ASSERT_TRUE(Load());
  EXPECT_EQ(checked(), 4);
  EXPECT_EQ(result, 1);
  nxobj_set(obj, "level", "HIGH");  // exact comparison
  ASSERT_TRUE(Load());
  EXPECT_EQ(checked(), 2);
  EXPECT_EQ(result, 0);
  // A reference loads by its name.
  nxobj_put(obj, "level", nxobj_make_ref_to_name("none"));
  ASSERT_TRUE(Load());
  EXPECT_EQ(checked(), 1);

  // No default: an unknown value changes no button.
  defaultIndex = -1;
  // The first button is still checked from the reference loaded before, so 1 below means that the
  // load left the group alone.
  nxobj_set(obj, "level", "other");
  ASSERT_TRUE(Load());
  EXPECT_EQ(checked(), 1);
  EXPECT_EQ(result, 1);

  // Saving.
  dlg.CheckRadioButton(IDC_RADIO1, IDC_RADIO3, IDC_RADIO3);
  ASSERT_TRUE(Save());
  EXPECT_STREQ(Get("level"), "high");
  EXPECT_EQ(result, 1);
  // Nothing checked: the attribute stays as it was.
  static_cast<CButton *>(dlg.GetDlgItem(IDC_RADIO3))->SetCheck(0);
  ASSERT_TRUE(Save());
  EXPECT_STREQ(Get("level"), "high");
  EXPECT_EQ(result, 0);

  // With a values set the chosen entry's set itself becomes the value.
  SetHolder set(Parse("(methods\n: (none)\n: (low\n:strength (1)\n)\n: (high\n:strength (9)\n)\n)"));
  choices = set;
  dlg.CheckRadioButton(IDC_RADIO1, IDC_RADIO3, IDC_RADIO2);
  ASSERT_TRUE(Save());
  // Compares pointers: the attribute holds the very entry of the values set, not a copy, and so
  // brings its "strength" along.
  EXPECT_EQ(nxobj_child(obj, "level", 0), nxobj_list_nth(set, 1));
  EXPECT_STREQ(nxobj_get(nxobj_child(obj, "level", 0), "strength"), "1");
  // A value the set lacks falls back to the default's text.
  SetHolder partial(Parse("(methods\n: (none)\n)"));
  // "low" is still the checked button, but this set has only "none". Default index 0 therefore
  // stores the plain text "none", and the result is 0.
  choices = partial;
  defaultIndex = 0;
  ASSERT_TRUE(Save());
  EXPECT_STREQ(Get("level"), "none");
  EXPECT_EQ(result, 0);
}

TEST_F(NxxTest, BitsChecksAndSubsets)
{
  // The row with a null name ends the table. Bit 0 is listed twice, and only its first name,
  // "zero", reaches the list.
  const NxxBitName names[] = {{"zero", 0}, {"two", 2}, {"again", 0}, {"thirty-one", 31}, {nullptr, 0}};
  dlg.exchange = [&](CNxDataExchange &nx) {
    nx.DDX_CheckBit(IDC_CHECK1, "mask", 2);
    nx.DDX_CheckBit(IDC_CHECK2, "mask", 31);
    // Placed after the two mask fields so that a save builds the names from the mask just written;
    // placed before them it would list the old bits.
    nx.DDX_BitsToList("mask", "names", names);
    nx.DDX_CheckBool(IDC_CHECK3, "enabled", "yes", "no", 1);
    nx.DDX_CheckBoolInSubset(IDC_AFTER, "opts", "option", nullptr, nullptr);
  };
  nxobj_set(obj, "mask", "3");  // bits 0 and 1; bit 1 has no name
  ASSERT_TRUE(Load());
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK1), 0u);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK3), 1u) << "absent: the default state";
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_AFTER), 0u);

  dlg.CheckDlgButton(IDC_CHECK1, 1);
  dlg.CheckDlgButton(IDC_CHECK2, 1);
  dlg.CheckDlgButton(IDC_CHECK3, 0);
  dlg.CheckDlgButton(IDC_AFTER, 1);
  ASSERT_TRUE(Save());
  // The old bits 0 and 1 make 3, bit 2 adds 4, and bit 31 is the sign bit of a 32-bit number:
  // -2147483648 + 7 = -2147483641. Bit 1 has no box and is kept.
  EXPECT_STREQ(Get("mask"), "-2147483641");  // bits 0, 1, 2 and 31
  EXPECT_EQ(List("names"), "zero,two,thirty-one");
  EXPECT_STREQ(Get("enabled"), "no");
  ASSERT_TRUE(Save());  // the subset entry is replaced, not added again
  int subsets = 0;
  // Walks all the children instead of asking for one by key, since a lookup would not reveal a
  // second entry.
  for (int i = 0; i < nxobj_count(obj); ++i)
    if (std::strcmp(nxobj_key_at(obj, i), "option") == 0) {
      ++subsets;
      EXPECT_STREQ(nxobj_name(nxobj_value_at(obj, i)), "opts");
      EXPECT_STREQ(nxobj_get(nxobj_value_at(obj, i), ""), "true");
    }
  EXPECT_EQ(subsets, 1);

  // The boxes are set against the stored values, so the load has to turn them back.
  dlg.CheckDlgButton(IDC_CHECK1, 0);
  dlg.CheckDlgButton(IDC_CHECK2, 0);
  dlg.CheckDlgButton(IDC_AFTER, 0);
  ASSERT_TRUE(Load());
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK1), 1u);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK2), 1u);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK3), 0u);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_AFTER), 1u);
}

TEST_F(NxxTest, EditListTimesAndYears)
{
  const int edits[] = {IDC_FIELD, IDC_FIELD2};
  dlg.exchange = [&](CNxDataExchange &nx) { nx.DDX_EditList(2, edits, "dns", NXX_IPADDR); };
  obj.reset(Parse("(o\n: (dns\n: (10.0.0.1)\n)\n)"));
  dlg.set = obj;
  dlg.GetDlgItem(IDC_FIELD2)->SetWindowText("kept");
  ASSERT_TRUE(Load());
  EXPECT_EQ(dlg.Text(IDC_FIELD), "10.0.0.1");
  // The list has one element for two edits, and the load leaves the edit without an element as it
  // was.
  EXPECT_EQ(dlg.Text(IDC_FIELD2), "kept");
  dlg.GetDlgItem(IDC_FIELD2)->SetWindowText("10.0.0.300");
  EXPECT_FALSE(Save());
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Value is not valid!"});
  EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDC_FIELD2));
  dlg.GetDlgItem(IDC_FIELD2)->SetWindowText("");
  ASSERT_TRUE(Save());
  ASSERT_EQ(nxobj_list_count(obj), 1) << "the old element was replaced";
  NxSet *dns = nxobj_list_nth(obj, 0);
  EXPECT_STREQ(nxobj_name(dns), "dns");
  ASSERT_EQ(nxobj_list_count(dns), 2) << "empty texts are kept";
  EXPECT_STREQ(nxobj_name(nxobj_list_nth(dns, 0)), "10.0.0.1");
  EXPECT_STREQ(nxobj_name(nxobj_list_nth(dns, 1)), "");

  // Times: hour and minute attributes.
  dlg.exchange = [&](CNxDataExchange &nx) {
    nx.DDX_TimeHM(IDC_FIELD, "hour", "minute", 0);
    // A short year is placed inside 1990 to 2030: "95" becomes 1995 because 2095 is too late, and
    // "05" becomes 2005 because 1905 is too early.
    nx.DDX_Year(IDC_FIELD2, "year", 1990, 2030, 0);
  };
  // Without a minute the hour stands alone, without an hour nothing is shown, and a one-digit
  // minute is not padded: 14 and 5 give "14:5".
  struct Shown {
    const char *hour, *minute, *time, *year, *yearShown;
  } shown[] = {
      {"9", "", "9", "95", "1995"},
      {"9", "30", "9:30", "05", "2005"},
      {"", "30", "", "5", "2005"},
      {"14", "5", "14:5", "2001", "2001"},
  };
  for (const Shown &s : shown) {
    nxobj_set(obj, "hour", s.hour);
    nxobj_set(obj, "minute", s.minute);
    nxobj_set(obj, "year", s.year);
    ASSERT_TRUE(Load());
    EXPECT_EQ(dlg.Text(IDC_FIELD), s.time);
    EXPECT_EQ(dlg.Text(IDC_FIELD2), s.yearShown);
  }
  // A missing minute is stored as "00" and seconds are dropped. Years are stored with two digits,
  // so 1999 becomes "99" and "5" becomes "05". "89" is refused because neither 1989 nor 2089 lies
  // within 1990 to 2030.
  struct Saved {
    const char *time, *year;
    const char *hour, *minute, *yearStored;  // null hour: refused
    const char *message;
  } saved[] = {
      {"7:05", "1999", "7", "05", "99", nullptr},
      {"7", "5", "7", "00", "05", nullptr},
      {"7:05:10", "", "7", "05", "", nullptr},
      {"24:00", "1999", nullptr, nullptr, nullptr, "Value is not valid! : Port"},
      {"7:05", "2040", nullptr, nullptr, nullptr, "Value is not valid!"},  // the year has no label
      {"7:05", "89", nullptr, nullptr, nullptr, "Value is not valid!"},
  };
  for (const Saved &s : saved) {
    SCOPED_TRACE(std::string(s.time) + " " + s.year);
    // Markers that no row would store, so an attribute left alone can be told from one written.
    nxobj_set(obj, "hour", "h");
    nxobj_set(obj, "minute", "m");
    nxobj_set(obj, "year", "y");
    dlg.GetDlgItem(IDC_FIELD)->SetWindowText(s.time);
    dlg.GetDlgItem(IDC_FIELD2)->SetWindowText(s.year);
    bool ok = Save();
    auto boxesShown = TakeBoxes();
    if (s.hour) {
      EXPECT_TRUE(ok);
      EXPECT_STREQ(Get("hour"), s.hour);
      EXPECT_STREQ(Get("minute"), s.minute);
      EXPECT_STREQ(Get("year"), s.yearStored);
    } else {
      EXPECT_FALSE(ok);
      // Only the year is checked here: the time comes first in the exchange, so where the year is
      // the refused field the time may already have been stored.
      EXPECT_STREQ(Get("year"), "y");
      EXPECT_EQ(boxesShown, std::vector<std::string>{s.message});
    }
  }
}

TEST_F(NxxTest, RangeChecksOfNumbersAndTimes)
{
  // The start has to lie before the end, so equal times are refused. With one side empty, the
  // empty field is the one named in the message.
  struct Case {
    const char *from, *to;
    const char *message;
  } times[] = {
      {"", "", nullptr},  // no range given
      {" 9:00 ", "10:00", nullptr},
      // The message names the faulty field by its label: the fixture labels
      // the first field "Port" and leaves the second without one.
      {"9:00", "", "Range is not valid!"},
      {"", "9:00", "Range is not valid! : Port"},
      {"10:00", "9:59", "Range is not valid! : Port"},
      {"10:00", "10:00", "Range is not valid! : Port"},
      {"25:00", "26:00", "Value is not valid! : Port"},
      {"9:00", "x", "Value is not valid!"},
  };
  dlg.exchange = [&](CNxDataExchange &nx) {
    // The two text fields take any text, so a refusal in these rows comes from the range check
    // that follows them.
    nx.DDX_Text(IDC_FIELD, "from", 0);
    nx.DDX_Text(IDC_FIELD2, "to", 0);
    nx.DDV_TimeRange(IDC_FIELD, IDC_FIELD2);
  };
  for (const Case &c : times) {
    SCOPED_TRACE(std::string(c.from) + "-" + c.to);
    dlg.GetDlgItem(IDC_FIELD)->SetWindowText(c.from);
    dlg.GetDlgItem(IDC_FIELD2)->SetWindowText(c.to);
    EXPECT_EQ(Save(), c.message == nullptr);
    auto shown = TakeBoxes();
    if (c.message)
      EXPECT_EQ(shown, std::vector<std::string>{c.message});
    else
      EXPECT_TRUE(shown.empty());
  }

  // "FF" is 255 and so just fits a maximum of 255, but not 254. "123456789" has nine hex digits
  // and is refused even with the largest maximum in the table.
  struct Number {
    const char *text;
    DWORD flags;
    int max;
    bool ok;
  } numbers[] = {
      {"", 0, 10, true},         {"10", 0, 10, true},        {"11", 0, 10, false},
      {"FF", NXX_HEX, 255, true}, {"FF", NXX_HEX, 254, false}, {"ff", NXX_HEX_SPI | NXX_REQUIRED, 255, true},
      {"1f", NXX_HEX | NXX_NUMBER, 100, true},  // not exactly NXX_HEX: read as decimal 1
      {"123456789", NXX_HEX, 0x7fffffff, false},
  };
  for (const Number &n : numbers) {
    SCOPED_TRACE(n.text);
    dlg.exchange = [&](CNxDataExchange &nx) { nx.DDV_NumberRange(IDC_FIELD, 0, n.max, n.flags); };
    dlg.GetDlgItem(IDC_FIELD)->SetWindowText(n.text);
    EXPECT_EQ(Save(), n.ok);
    EXPECT_EQ(TakeBoxes().size(), n.ok ? 0u : 1u);
  }

  // ParseHex reads both cases; a sign is applied; a ninth digit fails.
  long parsed[3] = {};
  dlg.exchange = [&](CNxDataExchange &nx) {
    parsed[0] = nx.ParseHex("FF");
    parsed[1] = nx.ParseHex("  -ff");
    // Reading stops at the first character that is not a hex digit, here the "x", and the eight
    // digits before it are kept.
    parsed[2] = nx.ParseHex("+7fffFFFFx");
    // Nine digits make the exchange fail and leave the function at once. The next line does not
    // run, which is why parsed[0] is still 255 below.
    nx.ParseHex("100000000");
    parsed[0] = 0;
  };
  EXPECT_FALSE(Save());
  EXPECT_EQ(parsed[0], 255);
  EXPECT_EQ(parsed[1], -255);
  EXPECT_EQ(parsed[2], 0x7fffffffL);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Value is not valid!"});

  // The operators' bounds.
  CDataExchange raw(&dlg, TRUE);
  // An exchange built by hand in the saving direction, so CheckRange can be asked directly without
  // typing into a field.
  CNxDataExchange nx(&raw, obj, &dlg);
  EXPECT_EQ(nx.CheckRange('=', 1000, 0), 1) << "off: everything passes";
  nx.SetRange(1, 10);
  // Only '-' uses b. For range 1 to 10, '<' 2 leaves 1 inside while '<' 1 leaves nothing; '>' 0
  // starts at 1 while '>' -1 starts at 0, outside. '-' needs both ends inside and in order, and an
  // unknown operator such as '?' is refused.
  struct Op {
    char op;
    int a, b, ok;
  } ops[] = {
      {'=', 1, 0, 1},  {'=', 0, 0, 0},  {'=', 11, 0, 0}, {'<', 11, 0, 1}, {'<', 1, 0, 0},  {'<', 2, 0, 1},
      {'>', 0, 0, 1},  {'>', 10, 0, 0}, {'>', -1, 0, 0}, {'-', 1, 10, 1}, {'-', 5, 4, 0}, {'-', 0, 4, 0},
      {'-', 4, 11, 0}, {'?', 5, 5, 0},
  };
  for (const Op &o : ops)
    EXPECT_EQ(nx.CheckRange(o.op, o.a, o.b), o.ok) << o.op << o.a << "," << o.b;
  // The spin control gets its own limits, apart from the range of 1 to 10 set on the exchange
  // above.
  nx.SetSpinRange(IDC_SPIN, 1, 9999);
  int lo = 0, hi = 0;
  static_cast<CSpinButtonCtrl *>(dlg.GetDlgItem(IDC_SPIN))->GetRange(lo, hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 9999);
}

TEST_F(NxxTest, CommentsShowIfAndEnableIf)
{
  nxobj_set(obj, "comments", "a note");
  nxobj_set(obj, "advanced", "true");
  nxobj_set(obj, "locked", "yes");
  dlg.exchange = [&](CNxDataExchange &nx) {
    nx.DDX_Comments(IDC_FIELD);
    // With no value given, the attribute is compared with "true": "advanced" holds that and its
    // field stays visible, while "locked" holds "yes" and hides its control.
    nx.ShowIfAttr(IDC_FIELD2, "advanced");
    nx.ShowIfAttr(IDC_FIELD3, "absent");
    nx.EnableIfAttr(IDC_CHECK1, "locked", "no");
    nx.EnableIfAttr(IDC_CHECK2, "locked", "yes");
    nx.ShowIfAttr(IDC_CHECK3, "locked");
  };
  // IsWindowVisible also depends on the parent, so with the dialog hidden every control would
  // report false.
  dlg.ShowWindow(SW_SHOW);
  // Hidden beforehand, so a load that showed the control for an absent attribute would be noticed.
  dlg.GetDlgItem(IDC_FIELD3)->ShowWindow(SW_HIDE);
  ASSERT_TRUE(Load());
  EXPECT_EQ(dlg.Text(IDC_FIELD), "a note");
  EXPECT_EQ(static_cast<CEdit *>(dlg.GetDlgItem(IDC_FIELD))->GetLimitText(), 1000);
  EXPECT_TRUE(dlg.GetDlgItem(IDC_FIELD2)->IsWindowVisible());
  EXPECT_FALSE(dlg.GetDlgItem(IDC_FIELD3)->IsWindowVisible()) << "absent: left alone";
  EXPECT_FALSE(dlg.GetDlgItem(IDC_CHECK1)->IsWindowEnabled());
  EXPECT_TRUE(dlg.GetDlgItem(IDC_CHECK2)->IsWindowEnabled());
  EXPECT_FALSE(dlg.GetDlgItem(IDC_CHECK3)->IsWindowVisible());
  // Enabling is never done: an attribute that matches leaves a disabled control disabled.
  nxobj_set(obj, "locked", "no");
  ASSERT_TRUE(Load());
  EXPECT_FALSE(dlg.GetDlgItem(IDC_CHECK1)->IsWindowEnabled());
  dlg.GetDlgItem(IDC_FIELD)->SetWindowText(" new note ");
  ASSERT_TRUE(Save());
  // The blanks around the text are kept, so comments are stored exactly as typed.
  EXPECT_STREQ(Get("comments"), " new note ");
}

}  // namespace
