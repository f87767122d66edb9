// The Install On column of interface targets and its Add Interface dialog:
// what the dialog offers for a cell, how a chosen target joins the cell
// (covered entries go, two directions of one interface become one entry,
// All empties the cell), how a cell is drawn, and the compression form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bandwidth/addifdlg.h"
#include "bandwidth/ifinstallcolumn.h"
#include "bandwidth/model/qdmodelstrings.h"
#include "bandwidth/res/rwaddifres.h"
#include "platform/qt/frame.h"
#include "platform/test/dialogscript.h"
#include "platform/test/recordingdc.h"
#include "rules/rulesview.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/bandwidth/model/qdfixture.h"

namespace {

// The tests fill the Install On cell of a one-rule base, run the column's Add Interface dialog
// through a script, and compare the cell, the view's modify count or the recorded drawing with
// what is expected. SetUp loads the rule base, Put seeds the cell directly, and Open builds the
// view, whose column reads that same cell. AddChoosing queues the dialog steps before it calls
// OnAdd, and Entries reads the result back as plain values. The view and the cell share the base
// owned by the fixture, so TearDown takes them apart in a fixed order.
const char kGateways[] = "type = 'gateway'";

// A grid of one column: the Install On column over cell QDRULE_INSTALL.
class InstallOnView : public CNxRulesView {
public:
  int kind = 1;
  // CreateColumns hands these flags to the column's constructor, so they have to be set before the
  // columns are made.
  DWORD columnFlags = 0;
  // The view that makes the columns gives them back, as the editor's views do.
  ~InstallOnView() override
  {
    for (int i = 0; i < m_columnCount; ++i)
      delete m_columns[i];
    // The base class destructor runs after this one; a count of zero leaves it no deleted column
    // to touch.
    m_columnCount = 0;
  }
  int GetActiveRuleBaseIndex() override { return kind; }
  void CreateColumns() override
  {
    // A second call would otherwise lose the columns of the first, so they are deleted before slot
    // 0 is filled again.
    for (int i = 0; i < m_columnCount; ++i)
      delete m_columns[i];
    m_columns[0] = new CInterfaceInstallOnColumn(this, 611, 36, 100, 0, QDRULE_INSTALL, kGateways, columnFlags);
    m_columnCount = 1;
  }
  // The static cast holds because CreateColumns puts only this column type in slot 0.
  CInterfaceInstallOnColumn *Column() { return static_cast<CInterfaceInstallOnColumn *>(GetColumn(0)); }
};

// The compression form: the directions active for compression are offered.
class CompressionAddDlg : public CAddInterfaceDlg {
public:
  using CAddInterfaceDlg::CAddInterfaceDlg;
  // The prefix picks the attributes that decide what is offered: "slc" goes with
  // slc_outbound_active, where the bandwidth tests set qd_outbound_active.
  int AddObjectInterfaces(CNxObject *gateway) override { return AddInterfacesActiveBy(gateway, "slc"); }
};

// A cell target reduced to values, so that a whole cell compares as one vector, order included. An
// empty name stands for the whole gateway.
struct Entry {
  std::string gateway, name;
  int direction;
  bool operator==(const Entry &o) const { return gateway == o.gateway && name == o.name && direction == o.direction; }
};
// GoogleTest finds this by argument lookup and prints "corp-gw/eth0/" and the direction in a
// failure instead of raw bytes.
void PrintTo(const Entry &e, std::ostream *os) { *os << e.gateway << "/" << e.name << "/" << e.direction; }

class InstallOnColumnTest : public BandwidthStoreTest {
protected:
  CFrameWnd frame;
  InstallOnView *view = nullptr;
  std::unique_ptr<CQDRuleBase> base;

  void SetUp() override
  {
    BandwidthStoreTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before the store is used.
    if (HasFatalFailure())
      return;
    RwInstallResources();
    NxQDModelEnsureStrings();
    store.SetPermissions(0xFFFFFFFF);
    ASSERT_TRUE(frame.Create(nullptr, "Grid", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 300)));
    base = Load(QDBaseText({QDRuleText(":rule_name (A)")}));
  }
  void TearDown() override
  {
    // The form is static and would outlive this test; without the reset, later tests would open
    // the compression dialog too.
    CAddInterfaceDlg::SetCompressionForm(nullptr);
    // The order matters: the view's window goes before its object, the child before its parent
    // frame, and the rule base last because the view holds a plain pointer to it. The tests for
    // null cover a SetUp that failed before Open.
    if (view && view->m_hWnd)
      view->DestroyWindow();
    delete view;
    view = nullptr;
    frame.DestroyWindow();
    base.reset();
    BandwidthStoreTest::TearDown();
  }
  void Open(DWORD columnFlags = 0, int kind = 1)
  {
    // Kind, flags and rule base are set before Create, so they are in place whenever the columns
    // are made. OnAdd takes no row, so the current cell is then set to the single rule and column.
    view = new InstallOnView;
    view->kind = kind;
    view->columnFlags = columnFlags;
    view->SetRuleBase(base.get());
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 300), &frame,
                             AFX_IDW_PANE_FIRST));
    view->SetCurrentCell(0, 0);
  }
  CRuleCell *Cell() { return base->GetRootLevel()->GetQDRule(0)->GetCell(QDRULE_INSTALL); }
  // Puts a target of gateway's interface (empty: the whole gateway) in the cell.
  void Put(const char *gateway, const char *name, int direction)
  {
    NxSet *entry = nullptr;
    NxSet *set = Net(gateway)->GetSet();
    // An empty name skips the search and leaves the uid empty, which is how a whole-gateway target
    // is built. Otherwise the first entry with that official name supplies the uid.
    for (int i = 0; *name && i < set->Count() && !entry; ++i)
      if (!strcmp(GetAttrString(set->ValueAt(i), "officialname"), name))
        entry = set->ValueAt(i);
    // The target goes straight into the cell, past the column's merging, so a test can start from
    // any mixture of entries.
    Cell()->Add(new CInterfaceTargetObj(Net(gateway), name, entry ? GetAttrString(entry, "uid") : "", direction,
                                        ""));
  }
  std::vector<Entry> Entries()
  {
    std::vector<Entry> entries;
    for (int i = 0; i < Cell()->GetCount(); ++i) {
      // The cast gives null for an object of another class; that is recorded as a failure and the
      // object is left out, so nothing is read through null.
      auto *t = DYNAMIC_DOWNCAST(CInterfaceTargetObj, Cell()->GetAt(i));
      EXPECT_NE(nullptr, t);
      if (t)
        entries.push_back({t->GetGateway()->GetName(), t->GetInterfaceName().GetString(), t->GetDirection()});
    }
    return entries;
  }
  static std::vector<std::string> Rows(NxDialogDriver &d)
  {
    std::vector<std::string> rows;
    // If the control is missing or no list, the pointer is null, the loop does not run and the
    // result is empty.
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_ADD_INTERFACE_LIST));
    for (int i = 0; list && i < list->GetItemCount(); ++i)
      rows.push_back(list->GetItemText(i, 0).GetString());
    return rows;
  }
  // Finds the first exact match at or after from. Direction rows don't name their interface, so
  // the rate tells them apart: "In 8000 Bps" belongs to eth0 and "In 16000 Bps" to eth1. A miss
  // records a failure and returns -1, which AddChoosing takes as no choice.
  static int RowOf(NxDialogDriver &d, const std::string &text, int from = 0)
  {
    std::vector<std::string> rows = Rows(d);
    for (int i = from; i < int(rows.size()); ++i)
      if (rows[i] == text)
        return i;
    ADD_FAILURE() << "no row " << text;
    return -1;
  }
  // Opens the dialog from the column, picks the row the step names and
  // presses OK; the column's answer.
  int AddChoosing(std::function<int(NxDialogDriver &)> pick)
  {
    // The steps are queued first because OnAdd does not return until the dialog has closed.
    NxDialogScript script;
    script.Expect(IDD_ADD_INTERFACE, [&](NxDialogDriver &d) {
      NxPaintWindowNow(d.Item(IDC_ADD_INTERFACE_LIST));
      int row = pick(d);
      // A negative row presses OK with nothing picked, which AllEmptiesTheCell uses on purpose.
      if (row >= 0)
        d.ClickListItem(IDC_ADD_INTERFACE_LIST, row);
      d.Click(IDOK);
    });
    return view->Column()->OnAdd();
  }
};

TEST_F(InstallOnColumnTest, TheDialogOffersActiveDirectionsNotInTheCell)
{
  Put("corp-gw", "eth0", NXIF_OUTBOUND);
  Open();
  NxDialogScript script;
  script.Expect(IDD_ADD_INTERFACE, [&](NxDialogDriver &d) {
    // Rows run gateway, interface, then its active directions. Only "Out" of eth0 is absent, since
    // the cell already has it; "All" leads because the cell is not empty.
    EXPECT_EQ((std::vector<std::string>{"All", "corp-gw", "eth0", "In 8000 Bps", "eth1", "In 16000 Bps", "branch-gw",
                                        "wan0", "In 2048 Bps", "Out 1024 Bps"}),
              Rows(d));
    EXPECT_TRUE(d.Enabled(IDOK));
    EXPECT_FALSE(d.Enabled(IDHELP)) << "no help files";
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(0, view->Column()->OnAdd());
  EXPECT_EQ((std::vector<Entry>{{"corp-gw", "eth0", NXIF_OUTBOUND}}), Entries());
  EXPECT_EQ(0, view->GetModifyCount());
}

TEST_F(InstallOnColumnTest, AnEmptyCellIsAllAndIsNotOfferedAllAgain)
{
  Open();
  NxDialogScript script;
  script.Expect(IDD_ADD_INTERFACE, [&](NxDialogDriver &d) {
    // Stops the step before row 0 of an empty list is read.
    ASSERT_FALSE(Rows(d).empty());
    EXPECT_EQ("corp-gw", Rows(d)[0]);
    d.Click(IDCANCEL);
  });
  view->Column()->OnAdd();
}

TEST_F(InstallOnColumnTest, InterfacesWithoutUidGetOneWhileListed)
{
  // The set is keyed by "if-0", while "wan0" is the official name shown in the list.
  NxSet *wan0 = Net("branch-gw")->GetSet()->Find(NxAtom("if-0"));
  RemoveAttr(wan0, NxAtom("uid"));
  Open();
  AddChoosing([&](NxDialogDriver &d) { return RowOf(d, "wan0"); });
  std::string uid = GetAttrString(wan0, "uid");
  // A braced GUID has 32 hex digits, 4 hyphens and 2 braces, which makes 38 characters.
  EXPECT_EQ(38u, uid.size()) << uid;
  EXPECT_EQ('{', uid[0]);
  auto *added = DYNAMIC_DOWNCAST(CInterfaceTargetObj, Cell()->GetAt(0));
  ASSERT_NE(nullptr, added);
  // The target has to carry the very uid written to the store, or it would not identify the
  // interface it was made from.
  EXPECT_EQ(uid, added->GetUid().GetString());
}

TEST_F(InstallOnColumnTest, OneDirectionJoinsTheOtherIntoBoth)
{
  Put("corp-gw", "eth0", NXIF_OUTBOUND);
  Put("branch-gw", "wan0", NXIF_INBOUND);
  Open();
  // The Out entry at index 0 is removed and the merged one is appended, so branch-gw moves up to
  // first place. Removal and addition together count as one modification.
  EXPECT_EQ(1, AddChoosing([&](NxDialogDriver &d) { return RowOf(d, "In 8000 Bps"); }));
  EXPECT_EQ((std::vector<Entry>{{"branch-gw", "wan0", NXIF_INBOUND}, {"corp-gw", "eth0", NXIF_EITHERBOUND}}),
            Entries());
  EXPECT_EQ(1, view->GetModifyCount());
  // The rule writes what the cell shows.
  NxSet *saved = Saved(*base);
  // Index 1 is the second saved target, the merged eth0 entry, because branch-gw now comes first.
  NxSet *installon = Nth(Nth(Nth(saved, "rnode"), "rule"), "installon");
  ASSERT_NE(nullptr, installon);
  EXPECT_EQ("eitherbound", std::string(GetAttrString(Nth(installon, "", 1), "direction")));
  nxset_release(saved);
}

TEST_F(InstallOnColumnTest, AWholeGatewayTakesThePlaceOfItsEntries)
{
  Put("corp-gw", "eth0", NXIF_OUTBOUND);
  Put("branch-gw", "wan0", NXIF_INBOUND);
  Put("corp-gw", "eth1", NXIF_INBOUND);
  Open();
  // Both corp-gw entries are covered by the whole gateway and go, while branch-gw stays. The new
  // entry has an empty name and both directions.
  EXPECT_EQ(1, AddChoosing([&](NxDialogDriver &d) { return RowOf(d, "corp-gw"); }));
  EXPECT_EQ((std::vector<Entry>{{"branch-gw", "wan0", NXIF_INBOUND}, {"corp-gw", "", NXIF_EITHERBOUND}}), Entries());
}

TEST_F(InstallOnColumnTest, AllEmptiesTheCell)
{
  Put("corp-gw", "eth0", NXIF_OUTBOUND);
  Put("branch-gw", "", NXIF_EITHERBOUND);
  Open();
  EXPECT_EQ(1, AddChoosing([&](NxDialogDriver &d) { return RowOf(d, "All"); }));
  // "All" is stored as no entries at all, so choosing it clears the cell instead of adding a
  // target.
  EXPECT_EQ(0, Cell()->GetCount());
  // Nothing chosen: nothing changes.
  EXPECT_EQ(0, AddChoosing([&](NxDialogDriver &) { return -1; }));
  // The single modification comes from choosing "All"; the second OK, with no row picked, returned
  // 0 and added none.
  EXPECT_EQ(1, view->GetModifyCount());
}

TEST_F(InstallOnColumnTest, ReplaceModeReplacesTheSelectedEntry)
{
  Put("corp-gw", "eth0", NXIF_OUTBOUND);
  Put("branch-gw", "wan0", NXIF_INBOUND);
  Open(RWCOL_REPLACE);
  // Index 1 is branch-gw wan0. The selection belongs to the column, so it can be set only after
  // Open has made one.
  view->Column()->SetSelectedItem(1);
  AddChoosing([&](NxDialogDriver &d) { return RowOf(d, "In 8000 Bps"); });
  // No merging in replace mode: eth0 Out stays beside the new eth0 In.
  EXPECT_EQ((std::vector<Entry>{{"corp-gw", "eth0", NXIF_OUTBOUND}, {"corp-gw", "eth0", NXIF_INBOUND}}), Entries());
}

TEST_F(InstallOnColumnTest, WithoutActiveInterfacesNothingCanBeChosen)
{
  // Both directions of each interface are turned off, since a single active one would still put
  // rows in the list.
  for (const char *name : {"corp-gw", "branch-gw"}) {
    NxSet *set = Net(name)->GetSet();
    for (int i = 0; i < set->Count(); ++i) {
      SetAttrString(set->ValueAt(i), "qd_inbound_active", "false");
      SetAttrString(set->ValueAt(i), "qd_outbound_active", "false");
    }
  }
  Open();
  NxDialogScript script;
  script.Expect(IDD_ADD_INTERFACE, [&](NxDialogDriver &d) {
    NxPaintWindowNow(d.Item(IDC_ADD_INTERFACE_LIST));
    EXPECT_EQ((std::vector<std::string>{"No Active Interface is defined"}), Rows(d));
    EXPECT_FALSE(d.Enabled(IDOK));
    d.ClickListItem(IDC_ADD_INTERFACE_LIST, 0);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(0, view->Column()->OnAdd());
}

TEST_F(InstallOnColumnTest, CellsShowGatewayAndInterfaceOrAllInBlue)
{
  Open();
  // The context records each text with its colour and rectangle, so the drawing is checked without
  // comparing pixels.
  CRecordingDC dc(300, 100);
  view->Column()->DrawCell(&dc, 0, CRect(0, 0, 300, 100));
  ASSERT_EQ(1u, dc.Texts().size());
  EXPECT_EQ("All", std::string(dc.Texts()[0].text));
  EXPECT_EQ(RGB(0, 0, 255), dc.Texts()[0].textColour);

  Put("corp-gw", "eth0", NXIF_INBOUND);
  Put("branch-gw", "", NXIF_EITHERBOUND);
  // Without this the "All" of the first drawing would still be among the recorded texts.
  dc.Clear();
  view->Column()->DrawCell(&dc, 0, CRect(0, 0, 300, 100));
  std::vector<std::string> texts;
  for (const NxDcOp &op : dc.Texts())
    texts.push_back(op.text.GetString());
  EXPECT_EQ((std::vector<std::string>{"corp-gw eth0", "branch-gw"}), texts);
  std::vector<CString> pictures = dc.PictureNames();
  ASSERT_EQ(2u, pictures.size());
  EXPECT_STRCASEEQ("SYMBOL_IF_IN", pictures[0]);
  EXPECT_STRCASEEQ("SYMBOL_IF_ANY", pictures[1]);
  EXPECT_LT(dc.Texts()[0].rect.top, dc.Texts()[1].rect.top);
  CSize size = view->Column()->GetCellSize(&dc, 0);
  // The height has to grow with the entries: two of them need more than 24.
  EXPECT_GT(size.cy, 2 * 12);
}

TEST_F(InstallOnColumnTest, TheCompressionViewUsesTheCompressionForm)
{
  // The cast makes the lambda return the base dialog pointer although it creates the derived form.
  // TearDown takes the form out again.
  CAddInterfaceDlg::SetCompressionForm([](CRuleCell *cell, const char *filter, int offerAll, CWnd *parent) {
    return static_cast<CAddInterfaceDlg *>(new CompressionAddDlg(cell, filter, offerAll, parent));
  });
  NxSet *eth1 = Net("corp-gw")->GetSet()->Find(NxAtom("if-1"));
  SetAttrString(eth1, "slc_outbound_active", "true");
  SetAttrString(eth1, "qd_outbound_rate", "4000");
  // Kind 2 is what GetActiveRuleBaseIndex then answers; the other tests leave it at 1 and get the
  // ordinary dialog.
  Open(0, 2);
  NxDialogScript script;
  script.Expect(IDD_ADD_INTERFACE, [&](NxDialogDriver &d) {
    // Only the direction with slc_outbound_active is listed; the "In 16000 Bps" of eth1 is active
    // for bandwidth alone and is absent. The rate still comes from qd_outbound_rate, and the empty
    // cell leaves out "All".
    EXPECT_EQ((std::vector<std::string>{"corp-gw", "eth1", "Out 4000 Bps"}), Rows(d));
    d.Click(IDCANCEL);
  });
  view->Column()->OnAdd();
}

}  // namespace
