// Tool bars: a row of buttons along the top of a frame, each the command of
// a menu item. The buttons' pictures are one bitmap resource cut into equal
// slices, one per button in order (separators take none); tool tips are the
// part after '\n' of the command's string-table text. A bar's position can
// hold a control instead (SetButtonInfo with TBBS_SEPARATOR and a width, then
// a control placed at GetItemRect). Buttons follow their update handlers at
// idle: disabled, checked (pressed) or not.
//
// Tool bar resources are data of each program's res/ folder:
//   const UINT kMainButtons[] = {ID_FILE_SAVE, ID_SEPARATOR, ID_FILE_PRINT};
//   const NxToolBarResource kBars[] = {{IDR_MAINFRAME, "IDR_MAINFRAME", 16, 15, kMainButtons, 3}};
#pragma once

#include <vector>

#include "platform/qt/frame.h"

struct NxToolBarResource {
  UINT id;
  const char *bitmap;  // bitmap resource: the button pictures side by side
  int buttonWidth;
  int buttonHeight;
  const UINT *ids;  // ID_SEPARATOR for a gap
  int count;
};
void NxAddToolBarResources(const NxToolBarResource *bars, int count);
void NxClearToolBarResources();

// Tool bar styles.
inline constexpr DWORD TBSTYLE_FLAT = 0x0800;
inline constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
// Button styles.
inline constexpr UINT TBBS_BUTTON = 0x00;
inline constexpr UINT TBBS_SEPARATOR = 0x01;
inline constexpr UINT TBBS_CHECKBOX = 0x02;
inline constexpr UINT TBBS_CHECKED = 0x0100;
inline constexpr UINT TBBS_PRESSED = 0x0200;
inline constexpr UINT TBBS_DISABLED = 0x0400;

class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
public:
  CToolBar();
  ~CToolBar() override;

  BOOL Create(CWnd *parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
  BOOL CreateEx(CWnd *parent, DWORD ctrlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                const RECT &borders = RECT{0, 0, 0, 0}, UINT id = AFX_IDW_TOOLBAR);
  // The buttons and pictures of a tool bar resource; FALSE when there is none.
  BOOL LoadToolBar(UINT resourceId);
  // The pictures: a bitmap resource cut into slices of the button size.
  BOOL LoadBitmap(const char *resourceName);
  BOOL SetButtons(const UINT *ids, int count);
  void SetSizes(SIZE button, SIZE image);

  int GetCount() const { return int(m_buttons.size()); }
  UINT GetItemID(int index) const;
  int CommandToIndex(UINT id) const;
  void GetItemRect(int index, LPRECT rect) const;
  UINT GetButtonStyle(int index) const;
  void SetButtonStyle(int index, UINT style);
  // A separator of width pixels leaves room for a control at the position.
  void SetButtonInfo(int index, UINT id, UINT style, int imageOrWidth);
  void GetButtonInfo(int index, UINT &id, UINT &style, int &imageOrWidth) const;
  // The tool tip of a button: its command's text after '\\n'.
  CString GetToolTip(int index) const;

  void OnUpdateCmdUI(CFrameWnd *target, BOOL disableIfNoHandler) override;
  int NxBarHeight() const override;
  // A click on button index, as the user's: the command goes to the frame
  // when the button is enabled. FALSE when it was not.
  BOOL NxClick(int index);
  // Modifies the style of the underlying control (TBSTYLE_FLAT).
  DWORD GetToolBarStyle() const { return m_ctrlStyle; }
  void ModifyToolBarStyle(DWORD remove, DWORD add);

private:
  struct Button {
    UINT id = 0;
    UINT style = 0;
    int image = -1;
    int width = 0;
    bool heldGrey = false;  // greyed by a job's wait (NxInputHold), not by its handlers
  };
  void Rebuild();
  std::vector<Button> m_buttons;
  CSize m_button{23, 22};
  CSize m_image{16, 15};
  CString m_bitmap;
  DWORD m_ctrlStyle = 0;
};
