// Frame windows and their bars. A frame is a top-level window with a menu
// bar, tool bars along the top, a status bar along the bottom and its view
// filling the rest; the first frame created is the program's main window.
//
// Command routing: a command picked in the frame (menu, tool button,
// accelerator) goes to the active view, its document and template, then the
// frame itself, then the application; the first message-map entry found
// handles it. Update handlers run the same route: when a sub-menu opens (for
// its items) and when the program is idle (tool buttons, status panes, the
// title). A command that no target handles is shown disabled and cannot be
// picked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/afxids.h"
#include "platform/qt/menu.h"
#include "platform/qt/window.h"
#include "platform/qt/winutil.h"

class CFrameWnd;
class CView;
class CDocument;
class CMenu;
struct CCreateContext;

// Bar styles.
inline constexpr DWORD CBRS_ALIGN_TOP = 0x1000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x4000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
inline constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP;
inline constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM;
inline constexpr DWORD CBRS_TOOLTIPS = 0x0010;
inline constexpr DWORD CBRS_FLYBY = 0x0020;
inline constexpr DWORD CBRS_GRIPPER = 0x00400000;

// A bar of a frame (tool bar, status bar): its items follow update handlers at idle.
class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
public:
  // Runs the update handlers of the bar's items along target's route.
  virtual void OnUpdateCmdUI(CFrameWnd *target, BOOL disableIfNoHandler) = 0;
  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD style) { m_dwStyle = style; }
  // Docking is not offered: bars stay where the frame lays them out.
  void EnableDocking(DWORD) {}
  // The bar's height along its side of the frame.
  virtual int NxBarHeight() const = 0;
  // A control placed on the bar (a combo box) notifies the bar, its parent;
  // what the bar's own map leaves goes on to the window that owns the bar
  // (its frame), where the program handles it as it handles the buttons'
  // commands.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  DWORD m_dwStyle = 0;
};

class CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
public:
  // A bar along the bottom of parent's client area.
  BOOL Create(CWnd *parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = AFX_IDW_STATUS_BAR);
  // One pane per id: ID_SEPARATOR for the message pane (it takes the spare
  // width); another id's string-table text sizes and fills its pane. FALSE
  // (with the panes made all the same) when an id has no text.
  BOOL SetIndicators(const UINT *ids, int count);
  BOOL SetPaneText(int index, const char *text, BOOL update = TRUE);
  CString GetPaneText(int index) const;
  int GetCount() const { return int(m_ids.size()); }
  UINT GetItemID(int index) const;
  int CommandToIndex(UINT id) const;
  void OnUpdateCmdUI(CFrameWnd *target, BOOL disableIfNoHandler) override;
  int NxBarHeight() const override;
  // What pane index shows: its text, or nothing while its update handler disables it.
  CString NxShownText(int index) const;
  // An update handler's Enable on pane index.
  void NxEnablePane(int index, BOOL on);

private:
  void ShowPane(int index);
  std::vector<UINT> m_ids;
  std::vector<CString> m_texts;
  std::vector<char> m_off;
  std::vector<char> m_sizingOnly;  // a pane still holding the text that sized it, not shown
};

// Frame styles: the document's title goes before the program's in the title bar.
inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
public:
  CFrameWnd();
  ~CFrameWnd() override;
  // rect: screen position and size; rectDefault lets the layer choose.
  // menuName: a menu resource id (MAKEINTRESOURCE) or null.
  BOOL Create(const char *className, const char *title, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
              const RECT &rect = rectDefault, CWnd *parent = nullptr, const char *menuName = nullptr, DWORD exStyle = 0,
              CCreateContext *context = nullptr);
  // Creates the frame from resource id: the title is the first part of the
  // id's string (up to '\n'), the menu and accelerators those of the id.
  virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd *parent = nullptr,
                         CCreateContext *context = nullptr);
  BOOL LoadAccelTable(UINT resourceId);

  // The message pane of the status bar (pane 0). An id shows the text
  // GetMessageString gives for it.
  void SetMessageText(const char *text);
  void SetMessageText(UINT id);
  // The text of a prompt or message id: the string's part before '\n' (a
  // tool tip follows it). A frame may say more for the idle message
  // (AFX_IDS_IDLEMESSAGE), which shows whenever no prompt does.
  virtual void GetMessageString(UINT id, CString &message) const;
  CWnd *GetMessageBar();
  CControlBar *GetControlBar(UINT id);
  void ShowControlBar(CControlBar *bar, BOOL show, BOOL delay);
  void DockControlBar(CControlBar *, UINT = 0, LPCRECT = nullptr) {}
  void EnableDocking(DWORD) {}
  // Places the bars along their sides and the view in the rest; called when
  // the frame is resized and when a bar is shown or hidden.
  virtual void RecalcLayout(BOOL notify = TRUE);

  CView *GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView *view, BOOL notify = TRUE);
  virtual CDocument *GetActiveDocument();
  // The menu bar's menu (the frame owns the one LoadFrame loaded); SetMenu
  // shows another one (the caller keeps owning it), null for none.
  CMenu *GetMenu() const override;
  BOOL SetMenu(CMenu *menu);
  void DrawMenuBar();

  // The title: with FWS_ADDTOTITLE "<document> - <program>", else the program's.
  const CString &GetTitle() const { return m_strTitle; }
  void SetTitle(const char *title) { m_strTitle = title ? title : ""; }
  virtual void OnUpdateFrameTitle(BOOL addToTitle);

  // Runs the update handlers of every bar and the title (the idle work).
  virtual void OnIdleUpdateCmdUI();
  // Runs the update handlers of the items of a sub-menu that is about to open.
  void OnInitMenuPopup(CMenu *popup, UINT index, BOOL sysMenu) override;
  // A command through the update handler first: FALSE (nothing sent) when
  // the item would be disabled, as a user could not pick it.
  BOOL NxIssueCommand(UINT id);

  BOOL OnCmdMsg(UINT id, int code, void *extra, AFX_CMDHANDLERINFO *info) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG *msg) override;
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnClose() override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnSetFocus(CWnd *oldWnd) override;

  static const CRect rectDefault;

  CString m_strTitle;
  UINT m_nIDHelp = 0;
  HACCEL m_hAccelTable = nullptr;

protected:
  // Makes the view the context names, as the frame's pane (AFX_IDW_PANE_FIRST).
  virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext *context);
  CWnd *CreateView(CCreateContext *context, UINT id = AFX_IDW_PANE_FIRST);
  afx_msg void OnUpdateKeyIndicator(CCmdUI *cmdUI);
  afx_msg void OnUpdateControlBarMenu(CCmdUI *cmdUI);
  afx_msg BOOL OnBarCheck(UINT id);
  DECLARE_MESSAGE_MAP()

private:
  friend class CToolBar;
  void BuildMenuBar();
  CView *m_pViewActive = nullptr;
  CMenu *m_pMenuShown = nullptr;
  std::unique_ptr<CMenu> m_ownMenu;
  CCreateContext *m_pContext = nullptr;
};
