// Filling a list box at once (AddStrings) against adding each entry with
// AddString and SetItemData: the two roads must leave the same list.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/qt/dialog.h"
#include "platform/qt/notify.h"
#include "platform/test/dialogscript.h"

namespace {

enum : UINT { IDD_BULK = 9101, IDC_SORTED_A = 1000, IDC_SORTED_B, IDC_PLAIN_A, IDC_PLAIN_B };

// The lists come in pairs of equal style and size, one filled singly and one in bulk. Equal
// heights matter, since the first visible row is compared too.
const NxDlgItem kItems[] = {
    {IDC_SORTED_A, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_SORT | WS_VSCROLL, 7, 7, 70, 60},
    {IDC_SORTED_B, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_SORT | WS_VSCROLL, 80, 7, 70, 60},
    {IDC_PLAIN_A, NX_CTL_LISTBOX, "", LBS_NOTIFY | WS_VSCROLL, 7, 70, 70, 60},
    {IDC_PLAIN_B, NX_CTL_LISTBOX, "", LBS_NOTIFY | WS_VSCROLL, 80, 70, 70, 60},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON, 100, 140, 50, 14},
};
const NxDlgTemplate kTemplate = {
    IDD_BULK, "Lists", WS_CAPTION, 0, 0, 160, 160, nullptr, 8, kItems, sizeof kItems / sizeof kItems[0]};

// Records each command as control id and notification code before passing it on, so a test can
// tell what the lists reported, or that they kept silent.
class ListsDialog : public CDialog {
public:
  ListsDialog() : CDialog(IDD_BULK) {}
  BOOL OnCommand(WPARAM w, LPARAM l) override
  {
    notes.emplace_back(LOWORD(w), HIWORD(w));
    return CDialog::OnCommand(w, l);
  }
  std::vector<std::pair<UINT, UINT>> notes;
};

struct Item {
  std::string text;
  uintptr_t data;
  int selected;
  // Compares text, data and selection together, so a row whose data or selection landed on the
  // wrong text counts as a difference.
  bool operator==(const Item &) const = default;
};

std::vector<Item> Items(CListBox *list)
{
  std::vector<Item> items;
  for (int i = 0; i < list->GetCount(); ++i) {
    CString text;
    list->GetText(i, text);
    items.push_back({text.GetString(), list->GetItemData(i), list->GetSel(i)});
  }
  return items;
}

// GoogleTest finds this by argument lookup and uses it to print rows when a comparison fails.
void PrintTo(const Item &item, std::ostream *os) { *os << item.text << "/" << item.data << "/" << item.selected; }

// GoogleTest builds a new fixture for each test, so the dialog and its lists start empty every
// time. Within one test the cases share lists and must reset them.
class ListBoxBulkTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxClearDialogTemplates();
    NxAddDialogTemplates(&kTemplate, 1);
    ASSERT_TRUE(dlg.Create(IDD_BULK));
  }
  CListBox *List(UINT id) { return static_cast<CListBox *>(dlg.GetDlgItem(int(id))); }
  ListsDialog dlg;
};

// Equal texts apart from case, exact repeats, texts before, between and after
// those already listed, and one with a character outside ASCII.
const CListBox::Entry kEntries[] = {
    {"web", 11}, {"Mail", 12}, {"dns", 13}, {"mail", 14}, {"WEB", 15},    {"a-net", 16},
    {"dns", 17}, {"zulu", 18}, {"", 19},    {"Éire", 20}, {"b-host", 21}, {"web", 22},
};
// Must follow the array: the tests use it both as the number to add and as the growth they expect.
constexpr int kCount = int(sizeof kEntries / sizeof kEntries[0]);

TEST_F(ListBoxBulkTest, GivesWhatItemByItemAddsGive)
{
  struct Case {
    const char *name;
    UINT one, bulk;
    std::vector<const char *> before;  // listed first, item by item in both
    int selectBefore;                  // selected before the adds (-1: none)
  } cases[] = {
      {"sorted, empty", IDC_SORTED_A, IDC_SORTED_B, {}, -1},
      {"sorted, with items and a selection", IDC_SORTED_A, IDC_SORTED_B, {"mail", "carrot", "Web"}, 1},
      {"unsorted, empty", IDC_PLAIN_A, IDC_PLAIN_B, {}, -1},
      {"unsorted, with items and a selection", IDC_PLAIN_A, IDC_PLAIN_B, {"mail", "carrot", "Web"}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CListBox *one = List(c.one), *bulk = List(c.bulk);
    one->ResetContent();
    bulk->ResetContent();
    for (const char *text : c.before) {
      // In a sorted list a new row may land anywhere, so the data goes to the index AddString
      // returns, not to the last row.
      one->SetItemData(one->AddString(text), 1);
      bulk->SetItemData(bulk->AddString(text), 1);
    }
    // The index is taken after sorting: the sorted pair holds carrot, mail, Web, so 1 selects
    // "mail"; the plain pair keeps its order, so 2 selects "Web". An index of -1 clears the
    // selection.
    one->SetCurSel(c.selectBefore);
    bulk->SetCurSel(c.selectBefore);
    // Drops whatever the preparation reported, so that the check below covers the adds alone.
    dlg.notes.clear();

    for (const CListBox::Entry &e : kEntries)
      one->SetItemData(one->AddString(e.text), e.data);
    // The result is the list's new total, not the number added: with three rows before, 3 + 12 =
    // 15.
    EXPECT_EQ(bulk->AddStrings(kEntries, kCount), int(c.before.size()) + kCount);

    std::vector<Item> wanted = Items(one);
    ASSERT_EQ(wanted.size(), c.before.size() + size_t(kCount));
    EXPECT_EQ(Items(bulk), wanted);
    // No fixed index is expected: whatever the single adds did to the selection, the bulk add must
    // do as well.
    EXPECT_EQ(bulk->GetCurSel(), one->GetCurSel());
    EXPECT_EQ(bulk->GetTopIndex(), one->GetTopIndex());
    EXPECT_TRUE(dlg.notes.empty()) << "adding is the program's doing: no notification";
  }
  // The sorted road really sorted: ties keep the order they came in.
  std::vector<Item> sorted = Items(List(IDC_SORTED_B));
  std::vector<std::string> texts;
  for (const Item &item : sorted)
    texts.push_back(item.text);
  // These are the rows the second case left, as the later cases use only the plain pair. Case is
  // ignored: "mail" was there first, then came "Mail" (12) and "mail" (14). The name beginning
  // with a letter outside ASCII goes after "zulu".
  EXPECT_EQ(texts, (std::vector<std::string>{"", "a-net", "b-host", "carrot", "dns", "dns", "mail", "Mail", "mail",
                                             "Web", "web", "WEB", "web", "zulu", "Éire"}));
}

TEST_F(ListBoxBulkTest, BulkItemsAnswerTheUserAsAnyOther)
{
  CListBox *list = List(IDC_SORTED_B);
  ASSERT_EQ(list->AddStrings(kEntries, kCount), kCount);
  EXPECT_EQ(list->GetCurSel(), LB_ERR) << "adding selects nothing";
  int at = list->FindStringExact(-1, "zulu");
  ASSERT_GE(at, 0);
  dlg.notes.clear();
  NxDialogDriver user(&dlg);
  // Selecting as a user must send exactly one LBN_SELCHANGE, unlike the program's own adds, which
  // send none.
  user.Select(IDC_SORTED_B, at);
  EXPECT_EQ(dlg.notes, (std::vector<std::pair<UINT, UINT>>{{IDC_SORTED_B, LBN_SELCHANGE}}));
  EXPECT_EQ(list->GetCurSel(), at);
  EXPECT_EQ(list->GetItemData(at), 18u);
  // Later single adds find their places among the bulk ones.
  list->SetItemData(list->AddString("carrot"), 99);
  // Searched for again instead of using AddString's result, so the neighbours are checked around
  // the row where the text really stands.
  int carrot = list->FindStringExact(-1, "carrot");
  CString before, after;
  list->GetText(carrot - 1, before);
  list->GetText(carrot + 1, after);
  EXPECT_EQ(std::string(before.GetString()), "b-host");
  EXPECT_EQ(std::string(after.GetString()), "dns");
  EXPECT_EQ(list->GetItemData(carrot), 99u);
}

TEST_F(ListBoxBulkTest, NothingToAddOrNoWindow)
{
  CListBox *list = List(IDC_PLAIN_A);
  list->AddString("one");
  // A count of zero or a null array is no error: the list is left alone and its present total, 1,
  // comes back.
  EXPECT_EQ(list->AddStrings(kEntries, 0), 1);
  EXPECT_EQ(list->AddStrings(nullptr, 3), 1);
  EXPECT_EQ(list->GetCount(), 1);
  CListBox unmade;
  // Without a window there is no list to count, so the answer is LB_ERR and not 0.
  EXPECT_EQ(unmade.AddStrings(kEntries, kCount), LB_ERR);
}

}  // namespace
