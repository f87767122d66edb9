// The compression rule grid over two rules (Don't Compress to corp-gw's
// eth0, Compress with a peer gateway the store does not offer): its columns,
// the Action cell and popup, the properties dialogs and Add Interface in
// the compression form, driven as the user drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bandwidth/addifdlg.h"
#include "bandwidth/cmaddifdlg.h"
#include "bandwidth/cmcolumns.h"
#include "bandwidth/cmdialogs.h"
#include "bandwidth/cmrulesview.h"
#include "bandwidth/model/cmdefaults.h"
#include "bandwidth/model/cmrule.h"
#include "bandwidth/model/cmrulebase.h"
#include "bandwidth/model/cmruletab.h"
#include "bandwidth/model/qdmodelstrings.h"
#include "bandwidth/res/rwaddifres.h"
#include "platform/qt/controls.h"
#include "platform/qt/document.h"
#include "platform/qt/frame.h"
#include "platform/qt/menu.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"
#include "rules/editormode.h"
#include "rules/model/rulecell.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/bandwidth/model/qdfixture.h"

namespace {

// Editor mode built from a bit mask, so a test can switch single grid features on or off.
// RwGridSetAppConf receives the address of such an object.
class TestMode : public CEditorMode {
public:
  explicit TestMode(unsigned mode) { m_mode = mode; }
};

// The tests address these as row 0 and row 1 and rely on their values. Row 0 has an empty peer,
// sizes 10 and 5, an update of 20 and one inbound eth0 target. Row 1 has no install target, a peer
// that no dialog offers, and an update of 4294967295, the largest unsigned 32-bit value.
const char kRules[] =
    "(policy :rnode ("
    " :rule (:profile (:src (: (corp-lan)) :dst (: (Any)) :services (: (http)))"
    "  :props (:compress (false) :DictionaryUpdate (20) :DictionarySize (10) :IntDictionarySize (5) :PeerName (\"\"))"
    "  :installon (: (:target (corp-gw) :interface (eth0) :direction (inbound))))"
    " :rule (:profile (:src (: (Any)) :dst (: (web-srv)) :services (: (smtp)))"
    "  :props (:compress (true) :DictionaryUpdate (4294967295) :DictionarySize (32) :IntDictionarySize (8)"
    "   :PeerName (old-gw)))"
    "))";

// Holds one view over a real rule base inside a real frame and document. SetUp prepares everything
// except the view, and each test calls Open once it has adjusted the store or the mode.
class CMRulesViewTest : public BandwidthStoreTest {
protected:
  CFrameWnd frame;
  CDocument doc;
  // Owned by the fixture: null until Open and deleted in TearDown.
  CCMRulesView *view = nullptr;
  // The view gets only the raw pointer, so the rule base has to outlive it.
  std::unique_ptr<CCMRuleBase> base;
  TestMode standard{RW_MODE_STANDARD};
  // The configuration in force before SetUp replaced it; TearDown puts it back.
  CEditorMode *before = nullptr;

  void SetUp() override {
    BandwidthStoreTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be checked before going on.
    if (HasFatalFailure()) return;
    // The defaults and the clipboard are kept outside the fixture. They are cleared here and again
    // in TearDown, so no test sees what another one left.
    ClearCompressionDefaults();
    CCMRuleBase::ClearClipboard();
    NxQtEnsureApplication();
    RwInstallResources();
    NxQDModelEnsureStrings();
    RwInstallCompressionAddInterface();
    // Every permission bit is set; a test about a missing right masks out just that bit, before
    // Open or between draws.
    store.SetPermissions(0xFFFFFFFF);
    // corp-gw runs compression: on eth0 both ways, on eth1 outbound only.
    NxSet *gateway = Net("corp-gw")->GetSet();
    // These two attributes are the ones the Install On filter compares, so corp-gw needs both
    // values to be offered there.
    SetAttrString(gateway, "compression", "installed");
    SetAttrString(gateway, "location", "internal");
    for (const char *key : {"slc_inbound_active", "slc_outbound_active"})
      SetAttrString(gateway->Find(NxAtom("if-0")), key, "true");
    // Without an inbound flag on if-1, the Add Interface list shows an In and an Out row for eth0
    // but only an Out row for eth1.
    SetAttrString(gateway->Find(NxAtom("if-1")), "slc_outbound_active", "true");
    before = RwGridAppConf();
    RwGridSetAppConf(&standard);
    ASSERT_TRUE(frame.Create(nullptr, "Grid", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 400)));
    base = std::make_unique<CCMRuleBase>("Standard");
    // The added reference keeps the parsed set alive during the load and is given back right after
    // it.
    NxSet *set = nxset_addref(ParseSet(kRules));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(1, base->LoadFromSet(set, 1));
    nxset_release(set);
  }
  // Teardown runs from the inside out: the view leaves the document and is destroyed before the
  // frame that is its parent window and before the rule base it points to.
  void TearDown() override {
    if (view) {
      doc.RemoveView(view);
      // Open may have stopped at Create, which leaves a view object without a window.
      if (view->m_hWnd) view->DestroyWindow();
      delete view;
      view = nullptr;
    }
    frame.DestroyWindow();
    base.reset();
    CAddInterfaceDlg::SetCompressionForm(nullptr);
    RwGridSetAppConf(before);
    CCMRuleBase::ClearClipboard();
    ClearCompressionDefaults();
    BandwidthStoreTest::TearDown();
  }
  // Kept apart from SetUp because the columns depend on the mode in force. The rule base is set
  // before the window is created, and the view is made active so that frame commands reach it.
  void Open() {
    view = new CCMRulesView;
    view->SetRuleBase(base.get());
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), &frame,
                             AFX_IDW_PANE_FIRST));
    doc.AddView(view);
    view->OnInitialUpdate();
    frame.SetActiveView(view);
    // Starts on the Action cell of the first rule; OnEditProperties works on the current cell, so
    // tests about the second rule move there first.
    view->SetCurrentCell(0, 4);
  }
  // Reads the model directly, so a check on it proves that the edit got past the view and the
  // dialogs.
  CCMRule *Rule(int row) { return base->GetCMTab()->GetCMRule(row); }
  // Null when the item is missing or is no combo box; the two helpers below then return an empty
  // list and an empty text.
  static CComboBox *Combo(NxDialogDriver &d) { return dynamic_cast<CComboBox *>(d.Item(IDC_CM_PEER)); }
  static std::vector<std::string> ComboTexts(NxDialogDriver &d) {
    std::vector<std::string> texts;
    CComboBox *combo = Combo(d);
    for (int i = 0; combo && i < combo->GetCount(); ++i) {
      CString text;
      combo->GetLBText(i, text);
      texts.push_back(text.GetString());
    }
    return texts;
  }
  // Returns an empty text both for no selection and for a selected empty entry.
  static std::string Selected(NxDialogDriver &d) {
    CComboBox *combo = Combo(d);
    CString text;
    if (combo && combo->GetCurSel() >= 0) combo->GetLBText(combo->GetCurSel(), text);
    return text.GetString();
  }
  // The Action cell as drawn: its texts and pictures.
  std::pair<std::vector<std::string>, std::vector<std::string>> DrawAction(int row) {
    // The drawing goes to a recording device context, which lets the test read back texts and
    // picture names instead of comparing pixels. The cell is drawn at the size it measured for
    // itself.
    CRecordingDC dc(300, 40);
    CRuleColumn *action = view->GetColumn(4);
    CSize size = action->GetCellSize(&dc, row);
    EXPECT_EQ(size.cy, 32);
    action->DrawCell(&dc, row, CRect(0, 0, size.cx, size.cy));
    std::pair<std::vector<std::string>, std::vector<std::string>> drawn;
    for (const NxDcOp &op : dc.Texts()) drawn.first.push_back(op.text.GetString());
    for (const CString &name : dc.PictureNames()) drawn.second.push_back(name.GetString());
    return drawn;
  }
};

TEST_F(CMRulesViewTest, SevenColumnsOrEightWithTheTimeFeature) {
  // Set before Open, so that the first set of columns is already built without Time.
  TestMode noTime(RW_MODE_STANDARD & ~RW_FEATURE_TIME_COLUMN);
  RwGridSetAppConf(&noTime);
  Open();
  std::vector<std::string> headers;
  for (int i = 0; i < view->GetColumnCount(); ++i) headers.push_back(view->GetColumn(i)->m_header.GetString());
  EXPECT_EQ(headers,
            (std::vector<std::string>{"No.", "Source", "Destination", "Service", "Action", "Install On", "Comment"}));
  // A column's index follows its position: Comment is 6 here and moves to 7 once Time is inserted
  // before it.
  EXPECT_EQ(view->GetColumn(6)->GetColumnIndex(), 6);
  RwGridSetAppConf(&standard);
  // Building the columns again must replace the old ones: 8 are expected afterwards, not 7 + 8 =
  // 15.
  view->CreateColumns();
  ASSERT_EQ(view->GetColumnCount(), 8);
  EXPECT_STREQ(view->GetColumn(6)->m_header, "Time");
  EXPECT_STREQ(view->GetColumn(7)->m_header, "Comment");
  EXPECT_EQ(view->GetColumn(7)->GetColumnIndex(), 7);
  EXPECT_EQ(view->GetColumn(7)->m_helpContext, 0x1002u);
  auto *installOn = dynamic_cast<CInterfaceInstallOnColumn *>(view->GetColumn(5));
  ASSERT_NE(installOn, nullptr);
  EXPECT_STREQ(installOn->GetFilter(), "compression = 'installed' & location = 'internal'");
}

TEST_F(CMRulesViewTest, TheVlanEditorShowsTheGridInASmallFrame) {
  Open();
  CRect before;
  frame.GetWindowRect(&before);
  // Makes sure that the frame starts elsewhere, so the equality at the end proves that
  // CreateColumns moved it.
  EXPECT_NE(before, CRect(100, 100, 480, 480));
  TestMode vlan(RW_MODE_VLAN);
  RwGridSetAppConf(&vlan);
  view->CreateColumns();
  CRect after;
  frame.GetWindowRect(&after);
  EXPECT_EQ(after, CRect(100, 100, 480, 480));
}

TEST_F(CMRulesViewTest, TheActionPopupSwitchesTheRuleAndMarksTheChange) {
  Open();
  EXPECT_EQ(DrawAction(0), (std::pair<std::vector<std::string>, std::vector<std::string>>{{"Don't Compress"}, {"468"}}));
  NxPopupMenuScript menus;
  // The callback inspects the popup before the item is picked.
  menus.Pick(ID_CM_COMPRESS, [](const std::vector<NxMenuItemInfo> &items) {
    ASSERT_EQ(items.size(), 4u);
    std::vector<UINT> ids;
    for (const NxMenuItemInfo &item : items) ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<UINT>{5000, 5001, 0, 5003}));
    // The mask keeps just two flags, so equality with MF_OWNERDRAW means owner-drawn and not
    // greyed at once.
    EXPECT_EQ(items[0].flags & (MF_OWNERDRAW | MF_GRAYED), UINT(MF_OWNERDRAW));
    EXPECT_EQ(items[1].flags & (MF_OWNERDRAW | MF_GRAYED), UINT(MF_OWNERDRAW));
    EXPECT_STREQ(items[3].text, "Edit Properties...");
  });
  view->GetColumn(4)->OnRButtonDown(0, CPoint(20, 40), 0, CPoint(4, 4));
  // An unused pick would mean that no popup had opened.
  EXPECT_EQ(menus.Remaining(), 0u);
  EXPECT_EQ(Rule(0)->m_compress, 1);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(DrawAction(0), (std::pair<std::vector<std::string>, std::vector<std::string>>{{"Compress"}, {"467"}}));

  // Cleared so that the second switch has to set the flag by itself.
  doc.SetModifiedFlag(FALSE);
  menus.Pick(ID_CM_DONT_COMPRESS);
  view->GetColumn(4)->OnRButtonDown(0, CPoint(20, 40), 0, CPoint(4, 4));
  EXPECT_EQ(Rule(0)->m_compress, 0);
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(CMRulesViewTest, WithoutTheCompressionWriteBitTheActionItemsAreGreyed) {
  // Takes away only the compression write bit; all other rights stay.
  store.SetPermissions(0xFFFFFFFF & ~kCompressionWrite);
  Open();
  NxPopupMenuScript menus;
  menus.Pick(0, [](const std::vector<NxMenuItemInfo> &items) {
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].flags & MF_GRAYED);
    EXPECT_TRUE(items[1].flags & MF_GRAYED);
    EXPECT_FALSE(items[3].flags & MF_GRAYED) << "the properties can still be viewed";
  });
  view->GetColumn(4)->OnRButtonDown(0, CPoint(20, 40), 0, CPoint(4, 4));
  // The properties can be viewed, not changed.
  NxDialogScript script;
  script.Expect(IDD_CM_RULE_PROPS, [](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDC_CM_PEER));
    EXPECT_FALSE(d.Enabled(IDC_CM_MODIFY));
    EXPECT_FALSE(d.Enabled(IDOK));
    EXPECT_TRUE(d.Enabled(IDCANCEL));
    d.Click(IDCANCEL);
  });
  view->OnEditProperties();
  EXPECT_EQ(script.Remaining(), 0u);
  // The command itself changes nothing either.
  view->OnCompress();
  // The first rule starts as Don't Compress, so a command that went through would show as 1.
  EXPECT_EQ(Rule(0)->m_compress, 0);
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(CMRulesViewTest, TheOwnerDrawnItemsAreMeasuredAndDrawnByTheView) {
  Open();
  // Width and height start at 0, so the values checked below come from the view's handler.
  MEASUREITEMSTRUCT compress{ODT_MENU, 0, ID_CM_COMPRESS, 0, 0, 0}, dont{ODT_MENU, 0, ID_CM_DONT_COMPRESS, 0, 0, 0};
  view->OnMeasureItem(&compress);
  view->OnMeasureItem(&dont);
  EXPECT_EQ(compress.itemHeight, 32u);
  EXPECT_EQ(compress.itemWidth, dont.itemWidth) << "both as wide as the wider text";
  EXPECT_GT(compress.itemWidth, 53u);
  struct Case {
    UINT id, state;
    DWORD permissions;
    const char *text, *picture;
  } cases[] = {
      {ID_CM_COMPRESS, 0, 0xFFFFFFFF, "Compress", "467"},
      {ID_CM_DONT_COMPRESS, ODS_SELECTED, 0xFFFFFFFF, "Don't Compress", "468"},
      {ID_CM_COMPRESS, 0, 0xFFFFFFFF & ~kCompressionWrite, "Compress", "467"},
  };
  // The last case repeats the first without the write bit: the missing right must change neither
  // the text nor the picture.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    store.SetPermissions(c.permissions);
    CRecordingDC dc(200, 32);
    DRAWITEMSTRUCT dis{ODT_MENU, 0, c.id, ODA_DRAWENTIRE, c.state, view->m_hWnd, dc.m_hDC, RECT{0, 0, 200, 32}, 0};
    view->OnDrawItem(&dis);
    std::vector<std::string> texts, pictures;
    for (const NxDcOp &op : dc.Texts()) texts.push_back(op.text.GetString());
    for (const CString &name : dc.PictureNames()) pictures.push_back(name.GetString());
    EXPECT_EQ(texts, std::vector<std::string>{c.text});
    EXPECT_EQ(pictures, std::vector<std::string>{c.picture});
  }
}

TEST_F(CMRulesViewTest, PropertiesPreselectAnyAndStoreTheChosenGateway) {
  Open();
  // "" and "Any" both show Any; picking the gateway stores its name.
  for (const char *stored : {"", "Any"}) {
    SCOPED_TRACE(stored);
    // Set on each pass, because the first pass leaves corp-gw in the rule.
    Rule(0)->m_peerName = stored;
    NxDialogScript script;
    script.Expect(IDD_CM_RULE_PROPS, [](NxDialogDriver &d) {
      // The list holds the Any object and the gateway running compression; old-gw, named by the
      // second rule, is not offered.
      EXPECT_EQ(ComboTexts(d), (std::vector<std::string>{"Any", "corp-gw"}));
      EXPECT_EQ(Selected(d), "Any");
      EXPECT_EQ(d.Text(IDC_CM_DIC_UPDATE), "20");
      EXPECT_EQ(d.Text(IDC_CM_DIC_SIZE_UNIT), "KB");
      EXPECT_TRUE(d.Enabled(IDOK));
      d.Select(IDC_CM_PEER, 1);
      d.Click(IDOK);
    });
    // A double click on the Action cell opens the same properties dialog as the menu command.
    view->GetColumn(4)->OnLButtonDblClk(0, CPoint(), 0, CPoint());
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(std::string(Rule(0)->m_peerName), "corp-gw");
    EXPECT_TRUE(doc.IsModified());
    doc.SetModifiedFlag(FALSE);
  }
}

TEST_F(CMRulesViewTest, AStoredPeerThatIsNotOfferedStaysUnlessAnotherIsPicked) {
  Open();
  view->SetCurrentCell(1, 4);
  NxDialogScript script;
  script.Expect(IDD_CM_RULE_PROPS, [](NxDialogDriver &d) {
    // A peer that cannot be offered is shown as Any, but OK must not write that display value over
    // the stored name.
    EXPECT_EQ(Selected(d), "Any");
    d.Click(IDOK);
  });
  // Sent through the frame, so this also covers the routing of the command to the active view.
  EXPECT_TRUE(NxFrameDriver(&frame).Command(ID_CM_EDIT_PROPERTIES));
  EXPECT_EQ(std::string(Rule(1)->m_peerName), "old-gw");
  EXPECT_FALSE(doc.IsModified()) << "OK that changes nothing is no change";

  script.Expect(IDD_CM_RULE_PROPS, [](NxDialogDriver &d) {
    // Any is already selected, so the script moves to entry 1 and back to 0. The selection ends
    // where it began, yet it counts as the user's choice and replaces old-gw.
    d.Select(IDC_CM_PEER, 1);
    d.Select(IDC_CM_PEER, 0);
    d.Click(IDOK);
  });
  view->OnEditProperties();
  EXPECT_EQ(std::string(Rule(1)->m_peerName), "Any") << "picked by the user";
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(CMRulesViewTest, ModifyShowsTheNewValuesAndCancelLeavesRuleAndFlag) {
  Open();
  NxDialogScript script;
  script.Expect(IDD_CM_RULE_PROPS, [](NxDialogDriver &d) {
    // The Modify dialog opens and closes within this click, using the second expectation below.
    // The next lines therefore already see its result in the properties dialog.
    d.Click(IDC_CM_MODIFY);
    EXPECT_EQ(d.Text(IDC_CM_DIC_SIZE), "64");
    EXPECT_EQ(d.Text(IDC_CM_DIC_UPDATE), "21");
    d.Click(IDCANCEL);
  });
  script.Expect(IDD_CM_MODIFY, [](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_CM_DIC_SIZE_EDIT), "10");
    EXPECT_EQ(d.Text(IDC_CM_INT_DIC_SIZE_UNIT2), "KB");
    d.Type(IDC_CM_DIC_SIZE_EDIT, "64");
    d.Type(IDC_CM_DIC_UPDATE_EDIT, "21");
    d.Click(IDOK);
  });
  view->OnEditProperties();
  EXPECT_EQ(script.Remaining(), 0u);
  // The new 64 and 21 lived only in the dialog; after Cancel the rule still has the 10 and 20 it
  // was loaded with.
  EXPECT_EQ(Rule(0)->m_dictionarySize, 10u);
  EXPECT_EQ(Rule(0)->m_dictionaryUpdate, 20u);
  EXPECT_FALSE(doc.IsModified());

  // The same with OK takes the values over.
  script.Expect(IDD_CM_RULE_PROPS, [](NxDialogDriver &d) {
    d.Click(IDC_CM_MODIFY);
    d.Click(IDOK);
  });
  script.Expect(IDD_CM_MODIFY, [](NxDialogDriver &d) {
    d.Type(IDC_CM_DIC_SIZE_EDIT, "64");
    d.Click(IDOK);
  });
  view->OnEditProperties();
  EXPECT_EQ(Rule(0)->m_dictionarySize, 64u);
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(CMRulesViewTest, ModifyRefusesAValueBelowZero) {
  Open();
  view->SetCurrentCell(1, 4);
  // A stored 4294967295 comes in as -1 and must be corrected before OK.
  boxes.Answer(IDOK);
  NxDialogScript script;
  script.Expect(IDD_CM_RULE_PROPS, [](NxDialogDriver &d) {
    d.Click(IDC_CM_MODIFY);
    // Runs after Modify has closed, so it shows the corrected value and not the stored one.
    EXPECT_EQ(d.Text(IDC_CM_DIC_UPDATE), "100");
    d.Click(IDOK);
  });
  script.Expect(IDD_CM_MODIFY, [](NxDialogDriver &d) {
    // 4294967295 is 2^32 - 1, whose bits read as a signed 32-bit number give -1. The upper limit
    // in the message, 2147483647, is the largest signed 32-bit value.
    EXPECT_EQ(d.Text(IDC_CM_DIC_UPDATE_EDIT), "-1");
    d.Click(IDOK);
    // The refused OK keeps the dialog open with the focus on the offending field, so the script
    // can go on typing there.
    ASSERT_TRUE(d.IsOpen()) << "refused";
    EXPECT_EQ(d.FocusId(), int(IDC_CM_DIC_UPDATE_EDIT));
    d.Type(IDC_CM_DIC_UPDATE_EDIT, "100");
    d.Click(IDOK);
  });
  view->OnEditProperties();
  // Exactly one message: the second OK, with 100, passes without another.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Error: Value Should be between 0 and 2147483647.");
  EXPECT_EQ(boxes.Shown()[0].caption, "Value out of range");
  EXPECT_EQ(Rule(1)->m_dictionaryUpdate, 100u);
}

TEST_F(CMRulesViewTest, WithoutAnyCandidateOnlyAnEmptyEntryAndOKIsDisabled) {
  Open();
  // A store without the Any object and without a gateway running compression.
  CNxObjectStore bare;
  bare.SetPermissions(0xFFFFFFFF);
  // Swapped after Open, so only the dialog works with the bare store. That store is a local
  // object, so the pointer has to be set back before the test returns; a fatal assertion in
  // between would skip that.
  g_qdStore = &bare;
  NxDialogScript script;
  script.Expect(IDD_CM_RULE_PROPS, [](NxDialogDriver &d) {
    // One entry with an empty text, not an empty list.
    EXPECT_EQ(ComboTexts(d), std::vector<std::string>{""});
    EXPECT_FALSE(d.Enabled(IDOK));
    EXPECT_FALSE(d.Enabled(IDC_CM_PEER));
    EXPECT_FALSE(d.Enabled(IDC_CM_MODIFY));
    d.Click(IDCANCEL);
  });
  view->OnEditProperties();
  g_qdStore = &store;
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(CMRulesViewTest, AddInterfaceOffersTheCompressionActiveDirections) {
  Open();
  struct Case {
    const char *what;
    std::vector<CInterfaceTargetObj *> inCell;
    // Expected texts of the first list column from top to bottom, with gateway, interface and
    // direction rows mixed.
    std::vector<std::string> rows;
  };
  CNxObject *gateway = Net("corp-gw");
  ASSERT_NE(gateway, nullptr);
  // eth0 compresses both ways, eth1 outbound only (its bandwidth rates label them).
  Case cases[] = {
      {"an empty cell", {}, {"corp-gw", "eth0", "In 8000 Bps", "Out 3000 Bps", "eth1", "Out 0 Bps"}},
      {"In of eth0 already in the cell",
       {new CInterfaceTargetObj(gateway, "eth0", "{7A1C0E52-0001}", NXIF_INBOUND, "")},
       {"All", "corp-gw", "eth0", "Out 3000 Bps", "eth1", "Out 0 Bps"}},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    CRuleCell cell;
    for (CInterfaceTargetObj *target : c.inCell) cell.Add(target);
    std::vector<std::string> rows;
    NxDialogScript script;
    // The rows are copied out while the dialog is open, because its list can be read only then;
    // Cancel closes it without a choice.
    script.Expect(IDD_ADD_INTERFACE, [&rows](NxDialogDriver &d) {
      auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_ADD_INTERFACE_LIST));
      ASSERT_NE(list, nullptr);
      for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i, 0).GetString());
      d.Click(IDCANCEL);
    });
    CCMAddInterfaceDlg dialog(&cell, kCMInstallOnFilter, 1, view);
    dialog.DoModal();
    // With In of eth0 already in the cell, the "In 8000 Bps" row is gone and an "All" row stands
    // at the top. eth1 has no In row in either case.
    EXPECT_EQ(rows, c.rows);
  }
}

TEST_F(CMRulesViewTest, AnInterfaceWithoutUidGetsOne) {
  NxSet *eth1 = Net("corp-gw")->GetSet()->Find(NxAtom("if-1"));
  ASSERT_NE(eth1, nullptr);
  // Removed before the dialog runs, so a uid found afterwards must have been created by it.
  eth1->Remove(NxAtom("uid"));
  Open();
  CRuleCell cell;
  NxDialogScript script;
  // Cancel is enough: the uid is written to the interface's set even though no target is added.
  script.Expect(IDD_ADD_INTERFACE, [](NxDialogDriver &d) { d.Click(IDCANCEL); });
  CCMAddInterfaceDlg dialog(&cell, kCMInstallOnFilter, 1, view);
  dialog.DoModal();
  std::string uid = GetAttrString(eth1, "uid");
  // A GUID in braces has 36 + 2 = 38 characters. The opening brace is at index 0 and eight hex
  // digits fill 1 to 8, which puts the first dash at index 9.
  ASSERT_EQ(uid.size(), 38u) << uid;
  EXPECT_EQ(uid.front(), '{');
  EXPECT_EQ(uid[9], '-');
}

TEST_F(CMRulesViewTest, TheInstallOnColumnOpensTheCompressionForm) {
  Open();
  // The second rule is loaded without install targets, so the count of 1 below is the new target
  // alone.
  view->SetCurrentCell(1, 5);
  NxDialogScript script;
  script.Expect(IDD_ADD_INTERFACE, [](NxDialogDriver &d) {
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_ADD_INTERFACE_LIST));
    ASSERT_NE(list, nullptr);
    // Counted from 0, the rows are corp-gw, eth0, its In and Out, eth1 and then its Out at 5.
    // Checking the text first keeps the click from hitting another row if the list changes.
    ASSERT_EQ(list->GetItemText(5, 0), "Out 0 Bps") << "eth1 is offered outbound for compression";
    d.ClickListItem(IDC_ADD_INTERFACE_LIST, 5);
    d.Click(IDOK);
  });
  auto *installOn = dynamic_cast<CObjectListColumn *>(view->GetColumn(5));
  ASSERT_NE(installOn, nullptr);
  // OnAdd works on the current cell chosen above and returns 1 when a target was added.
  EXPECT_EQ(installOn->OnAdd(), 1);
  CRuleCell *cell = Rule(1)->GetCell(CMRULE_INSTALL);
  ASSERT_EQ(cell->GetCount(), 1);
  auto *target = DYNAMIC_DOWNCAST(CInterfaceTargetObj, cell->GetAt(0));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetDirection(), NXIF_OUTBOUND);
}

}  // namespace
