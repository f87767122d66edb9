// Menus and accelerators.
//
// A menu is a tree of items (command items, separators, sub-menus) behind a
// handle (HMENU); CMenu wraps one. Menu resources are data of each program's
// res/ folder, handed over at start-up (NxAddMenuResources): rows in order,
// MF_POPUP opening a sub-menu with the row's caption and NX_MENU_END closing
// it, as a resource script lists them:
//
//   const NxMenuRow kMainMenu[] = {
//       {MF_POPUP, 0, "&File"},
//         {0, ID_FILE_SAVE, "&Save\tCtrl+S"},
//         {MF_SEPARATOR, 0, nullptr},
//         {0, ID_APP_EXIT, "E&xit"},
//       {NX_MENU_END, 0, nullptr},
//   };
//
// A frame shows its menu as a menu bar; before a sub-menu opens (one inside
// another too) the frame runs the update handlers of its items (enable,
// check, text), and a command that nobody handles is shown disabled. TrackPopupMenu shows a pop-up menu
// and delivers the picked command to its owner window before it returns.
// Owner-drawn items (MF_OWNERDRAW) are measured and drawn by the CMenu
// object's MeasureItem and DrawItem.
//
// Accelerator tables (ACCEL rows) are data too (NxAddAccelResources); a frame
// loads the table of its resource id and turns matching keys into commands,
// unless the command's update handler disables it.
#pragma once

#include <memory>

#include "platform/qt/window.h"

#define MAKEINTRESOURCE(i) ((const char *)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)

struct NxMenuRec;
typedef NxMenuRec *HMENU;

// Item flags.
inline constexpr UINT MF_STRING = 0x0;
inline constexpr UINT MF_BYCOMMAND = 0x0;
inline constexpr UINT MF_ENABLED = 0x0;
inline constexpr UINT MF_UNCHECKED = 0x0;
inline constexpr UINT MF_GRAYED = 0x1;
inline constexpr UINT MF_DISABLED = 0x2;
inline constexpr UINT MF_CHECKED = 0x8;
inline constexpr UINT MF_POPUP = 0x10;
inline constexpr UINT MF_MENUBARBREAK = 0x20;
inline constexpr UINT MF_MENUBREAK = 0x40;
inline constexpr UINT MF_OWNERDRAW = 0x100;
inline constexpr UINT MF_RADIOCHECK = 0x200;
inline constexpr UINT MF_BYPOSITION = 0x400;
inline constexpr UINT MF_SEPARATOR = 0x800;
inline constexpr UINT MF_DEFAULT = 0x1000;
// Closes a sub-menu in a resource's rows.
inline constexpr UINT NX_MENU_END = 0x80000000;
// Owner drawing of menu items.
enum : UINT { ODT_MENU = 1 };

// TrackPopupMenu flags.
inline constexpr UINT TPM_LEFTALIGN = 0x0;
inline constexpr UINT TPM_LEFTBUTTON = 0x0;
inline constexpr UINT TPM_RIGHTBUTTON = 0x2;
inline constexpr UINT TPM_CENTERALIGN = 0x4;
inline constexpr UINT TPM_RIGHTALIGN = 0x8;
inline constexpr UINT TPM_NONOTIFY = 0x80;
inline constexpr UINT TPM_RETURNCMD = 0x100;

struct NxMenuRow {
  UINT flags;
  UINT id;
  const char *text;
};
struct NxMenuResource {
  UINT id;
  const NxMenuRow *rows;
  int count;
};
// Adds menu resources (borrowed: they must outlive their use); a later one
// wins for an id both define.
void NxAddMenuResources(const NxMenuResource *menus, int count);
void NxClearMenuResources();

// Accelerators.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct ACCEL {
  BYTE fVirt;
  WORD key;  // a virtual key (FVIRTKEY), else a character
  WORD cmd;
};
struct NxAccelResource {
  UINT id;
  const ACCEL *entries;
  int count;
};
typedef const NxAccelResource *HACCEL;
void NxAddAccelResources(const NxAccelResource *tables, int count);
void NxClearAccelResources();
// The table of resource id, or null.
HACCEL LoadAccelerators(void *instance, UINT id);
// The command of a key message (WM_KEYDOWN, modifiers as GetKeyState says),
// or 0 when the table has none.
UINT NxAcceleratorCommand(HACCEL table, const MSG &msg);

class CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)
public:
  CMenu() = default;
  ~CMenu() override;
  CMenu(const CMenu &) = delete;
  CMenu &operator=(const CMenu &) = delete;

  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  // A menu resource; FALSE when the id has none (or the resource is malformed).
  BOOL LoadMenu(UINT id);
  // Frees the menu and its sub-menus (a sub-menu of another menu is only let go).
  BOOL DestroyMenu();
  BOOL Attach(HMENU menu);
  HMENU Detach();
  // The object of a handle: the one attached to it, else a lasting wrapper.
  static CMenu *FromHandle(HMENU menu);
  HMENU GetSafeHmenu() const { return m_hMenu; }
  operator HMENU() const { return m_hMenu; }

  int GetMenuItemCount() const;
  // The command id at pos: 0 for a separator, (UINT)-1 for a sub-menu or a bad position.
  UINT GetMenuItemID(int pos) const;
  // The item's MF_ flags (MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_POPUP, ...), or (UINT)-1.
  UINT GetMenuState(UINT item, UINT flags) const;
  int GetMenuString(UINT item, CString &text, UINT flags) const;
  CMenu *GetSubMenu(int pos) const;
  // idOrPopup: a command id, or the HMENU of a sub-menu with MF_POPUP (the
  // menu takes it over). With MF_OWNERDRAW, text is the item's data.
  BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, const char *text = nullptr);
  BOOL InsertMenu(UINT item, UINT flags, UINT_PTR idOrPopup = 0, const char *text = nullptr);
  BOOL ModifyMenu(UINT item, UINT flags, UINT_PTR idOrPopup = 0, const char *text = nullptr);
  // Removes the item and frees its sub-menu.
  BOOL DeleteMenu(UINT item, UINT flags);
  // Removes the item; its sub-menu lives on (the caller has its handle).
  BOOL RemoveMenu(UINT item, UINT flags);
  // Previous state (MF_GRAYED/MF_DISABLED bits), or (UINT)-1 when there is no such item.
  UINT EnableMenuItem(UINT item, UINT enable);
  UINT CheckMenuItem(UINT item, UINT check);
  BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags);
  BOOL SetDefaultItem(UINT item, BOOL byPosition = FALSE);

  // Shows the menu at screen point (x, y) for owner. The picked command is
  // sent to owner as WM_COMMAND before the call returns; with TPM_RETURNCMD
  // it is returned instead (0: nothing picked). Without TPM_RETURNCMD the
  // result is TRUE when the menu was shown.
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd *owner, LPCRECT rect = nullptr);

  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);

  HMENU m_hMenu = nullptr;
};

// What a pop-up menu shows, for the test driver and the on-screen form.
struct NxMenuItemInfo {
  UINT id = 0;     // 0 for a separator, (UINT)-1 for a sub-menu
  UINT flags = 0;  // MF_ flags
  CString text;
  uintptr_t data = 0;
};
std::vector<NxMenuItemInfo> NxMenuItems(HMENU menu);

// How pop-up menus are answered. A test installs a hook (platform/test);
// without one a real menu opens, except on Qt's offscreen platform, where
// nobody could pick: there nothing is picked (said on standard error).
class NxPopupMenuHook {
public:
  virtual ~NxPopupMenuHook() = default;
  // The command picked (0 for none); a disabled item cannot be picked.
  virtual UINT TrackPopup(CMenu *menu, UINT flags, int x, int y, CWnd *owner) = 0;
};
void NxSetPopupMenuHook(NxPopupMenuHook *hook);
// The on-screen form of a pop-up menu, as TrackPopupMenu shows it with no
// hook: up at (x, y) until the person picks an item or leaves it, or the
// program's end closes it. The command picked, 0 for none.
UINT NxShowPopupMenu(CMenu *menu, int x, int y, CWnd *owner);
NxPopupMenuHook *NxGetPopupMenuHook();
