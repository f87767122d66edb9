// The layer knows when a modal window, a box or a pop-up menu stands, and
// tells a watcher once the last of them has closed, so that work which must
// not change what such a window lists can wait for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/modalstand.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgboxcaption.h"
#include "platform/qt/afxids.h"
#include "platform/qt/dialog.h"
#include "platform/qt/frame.h"
#include "platform/qt/menu.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"

namespace modalstand {

enum : UINT { IDD_STAND = 9301, IDR_STAND_MENU = 9302, ID_STAND_PICK = 9303, IDC_STAND_PUSH = 1001 };

const NxDlgItem kStandItems[] = {
    {IDC_STAND_PUSH, NX_CTL_BUTTON, "Ask", BS_PUSHBUTTON, 7, 7, 50, 14},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_GROUP, 50, 40, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON, 105, 40, 50, 14},
};
const NxDlgTemplate kStandTemplates[] = {
    {IDD_STAND, "Stand", WS_CAPTION | DS_MODALFRAME, 0, 0, 160, 60, "MS Sans Serif", 8, kStandItems,
     sizeof kStandItems / sizeof kStandItems[0]},
};
const NxMenuRow kStandMenu[] = {
    {MF_POPUP, 0, "&Cell"},
    {0, ID_STAND_PICK, "&Delete"},
    {NX_MENU_END, 0, nullptr},
};

// What the watcher and the windows saw, in order.
std::vector<std::string> g_seen;

void Watch()
{
  NxWhenNoModalStands([] { g_seen.push_back("told at " + std::to_string(NxModalsStanding())); });
}

// A dialog whose button asks a question in a box.
class AskingDialog : public CDialog {
public:
  AskingDialog() : CDialog(IDD_STAND) {}
  BOOL OnCommand(WPARAM w, LPARAM l) override
  {
    if (LOWORD(w) == IDC_STAND_PUSH) {
      g_seen.push_back("button at " + std::to_string(NxModalsStanding()));
      AfxMessageBox("Sure?", MB_YESNO);
      g_seen.push_back("box gone at " + std::to_string(NxModalsStanding()));
      return TRUE;
    }
    return CDialog::OnCommand(w, l);
  }
};

// A window whose pop-up menu's command is handled by the window.
class MenuOwner : public CFrameWnd {
protected:
  afx_msg void OnPick() { g_seen.push_back("command at " + std::to_string(NxModalsStanding())); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MenuOwner, CFrameWnd)
  ON_COMMAND(ID_STAND_PICK, OnPick)
END_MESSAGE_MAP()

class ModalStandTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    g_seen.clear();
    NxClearDialogTemplates();
    NxAddDialogTemplates(kStandTemplates, 1);
    static const NxMenuResource menus[] = {{IDR_STAND_MENU, kStandMenu, int(sizeof kStandMenu / sizeof kStandMenu[0])}};
    NxAddMenuResources(menus, 1);
  }
  void TearDown() override { NxClearMenuResources(); }
};

TEST_F(ModalStandTest, ADialogAndTheBoxItOpensStandUntilTheLastCloses)
{
  ASSERT_FALSE(NxModalStands());
  NxScriptedMessageBoxes boxes;
  boxes.Answer(IDYES);
  NxDialogScript script;
  script.Expect(IDD_STAND, [](NxDialogDriver &d) {
    g_seen.push_back("dialog at " + std::to_string(NxModalsStanding()));
    Watch();
    d.Click(IDC_STAND_PUSH);
    d.Click(IDOK);
  });
  AskingDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  const std::vector<std::string> expected = {"dialog at 1", "button at 1", "box gone at 1", "told at 0"};
  EXPECT_EQ(g_seen, expected) << "the box's close left the dialog standing: the watcher waits for the dialog";
  EXPECT_FALSE(NxModalStands());
  // Told once: a later box does not tell it again.
  boxes.Answer(IDOK);
  AfxMessageBox("Again", MB_OK);
  EXPECT_EQ(g_seen.size(), expected.size());
}

TEST_F(ModalStandTest, AMessageBoxStandsWhileItIsShown)
{
  class Looking : public NxMessageBoxService {
  public:
    int Show(const char *, const char *, UINT) override
    {
      g_seen.push_back("box at " + std::to_string(NxModalsStanding()));
      return IDOK;
    }
  } looking;
  NxMessageBoxService *was = NxGetMessageBoxService();
  NxSetMessageBoxService(&looking);
  AfxMessageBox("First", MB_OK);
  Watch();  // nothing stands now: not told until something has stood and closed
  EXPECT_EQ(g_seen, std::vector<std::string>{"box at 1"});
  NxMessageBoxCaptioned("Second", "Own caption", MB_OK);
  NxSetMessageBoxService(was);
  const std::vector<std::string> expected = {"box at 1", "box at 1", "told at 0"};
  EXPECT_EQ(g_seen, expected);
}

TEST_F(ModalStandTest, AMenuStandsUntilThePickedCommandHasRun)
{
  MenuOwner owner;
  ASSERT_TRUE(owner.Create(nullptr, "Owner", WS_OVERLAPPEDWINDOW));
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_STAND_MENU));
  NxPopupMenuScript popups;
  popups.Pick(ID_STAND_PICK, [](const std::vector<NxMenuItemInfo> &) {
    g_seen.push_back("menu at " + std::to_string(NxModalsStanding()));
    Watch();
  });
  EXPECT_TRUE(menu.GetSubMenu(0)->TrackPopupMenu(TPM_RIGHTBUTTON, 10, 20, &owner));
  const std::vector<std::string> expected = {"menu at 1", "command at 1", "told at 0"};
  EXPECT_EQ(g_seen, expected) << "the command picked from the menu acts on what the menu showed";
  EXPECT_FALSE(NxModalStands());
  owner.DestroyWindow();
}

// A drop-down menu of a frame's menu bar stands as a pop-up menu does: from
// its show until it is hidden and the command picked from it has run (Qt
// hides the menu before it triggers the item, and the pick is posted).
TEST_F(ModalStandTest, ADropDownMenuOfTheMenuBarStandsUntilThePickedCommandHasRun)
{
  MenuOwner owner;
  ASSERT_TRUE(owner.Create(nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 20, 410, 320), nullptr,
                           MAKEINTRESOURCE(IDR_STAND_MENU)));
  NxUiDriver hands(&owner);
  EXPECT_TRUE(hands.PickMenu(ID_STAND_PICK, [] {
    g_seen.push_back("menu at " + std::to_string(NxModalsStanding()));
    Watch();
  }));
  NxUiDriver::Settle();
  const std::vector<std::string> picked = {"menu at 1", "command at 1", "told at 0"};
  EXPECT_EQ(g_seen, picked) << "the command picked from the menu acts on what the menu showed";
  EXPECT_FALSE(NxModalStands());

  // Left with Esc: it stands until it is hidden, then tells the watcher.
  g_seen.clear();
  EXPECT_TRUE(hands.MenuShows(ID_STAND_PICK, [] {
    g_seen.push_back("menu at " + std::to_string(NxModalsStanding()));
    Watch();
  }).found);
  NxUiDriver::Settle();
  const std::vector<std::string> left = {"menu at 1", "told at 0"};
  EXPECT_EQ(g_seen, left);
  EXPECT_FALSE(NxModalStands());
  owner.DestroyWindow();
}

// A frame whose program ends it when told to (as a lost connection's
// handler does, run while a drop-down menu's pick waits to run).
class GoingOwner : public MenuOwner {
public:
  enum : UINT { WM_GO = WM_USER + 18 };

protected:
  LRESULT OnGo(WPARAM, LPARAM)
  {
    g_seen.push_back("going at " + std::to_string(NxModalsStanding()));
    DestroyWindow();
    g_seen.push_back("gone at " + std::to_string(NxModalsStanding()));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(GoingOwner, MenuOwner)
  ON_MESSAGE(WM_GO, OnGo)
END_MESSAGE_MAP()

// The frame goes before the command picked from its drop-down menu has run
// (what the program did meanwhile ended it): the menu and the pick that
// will never run stand no longer once the frame is gone, and the work
// that waited for them is told as it goes, not once the program's loop
// has run again.
TEST_F(ModalStandTest, AFrameGoneBeforeThePickedCommandRanLeavesNothingStanding)
{
  GoingOwner owner;
  ASSERT_TRUE(owner.Create(nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 20, 410, 320), nullptr,
                           MAKEINTRESOURCE(IDR_STAND_MENU)));
  NxUiDriver hands(&owner);
  EXPECT_TRUE(hands.PickMenu(ID_STAND_PICK, [&] {
    g_seen.push_back("menu at " + std::to_string(NxModalsStanding()));
    Watch();
    owner.PostMessage(GoingOwner::WM_GO, 0, 0);
  }));
  NxUiDriver::Settle();
  const std::vector<std::string> seen = {"menu at 1", "going at 1", "told at 0", "gone at 0"};
  EXPECT_EQ(g_seen, seen) << "the command never runs; what waited is told as the frame goes";
  EXPECT_FALSE(NxModalStands());
}

}  // namespace modalstand
