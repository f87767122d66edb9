// How the sweep reaches a frame's commands as a person does: the menu bar's
// items by their path of captions ("Edit > Paste > After"), opened level by
// level so that each sub-menu's update handlers run as it opens, and the
// tool bar's buttons by their command.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/qt/frame.h"

class CComboBox;

namespace sweep {

// Whether the menu item at path is shown enabled (and checked) once its
// menus are open; false when there is no such item.
bool MenuItemState(CFrameWnd *frame, const std::string &path, bool *checked);
// Opens the menus down to path and picks the item; false when it could not be picked.
bool PickMenuItem(CFrameWnd *frame, const std::string &path);
// A tool button of command id after the idle update: enabled, and checked.
bool ToolButtonState(CFrameWnd *frame, UINT id, bool *checked);
// Presses the tool button of id; false when it could not be pressed.
bool PressToolButton(CFrameWnd *frame, UINT id);

// The combo boxes that sit on the frame's tool bars.
std::vector<CComboBox *> ToolBarCombos(CFrameWnd *frame);
// Whether the combo of id is shown and enabled; current: its chosen entry.
bool ToolBarComboState(CFrameWnd *frame, UINT id, int *current);
// Opens the list of the tool-bar combo of id with the mouse and clicks
// entry; false when it could not be picked.
bool PickToolBarComboEntry(CFrameWnd *frame, UINT id, int entry);

// Every menu item of command id, as shown when its menu opens.
struct MenuEntry {
  std::string path;
  bool enabled;
  bool checked;
};
std::vector<MenuEntry> MenuEntries(CFrameWnd *frame, UINT id);

// The titles of the frame's drop-down menus, as its menu table gives them.
std::vector<std::string> MenuTitles(CFrameWnd *frame);
// The drop-down menu at index among them opened through the bar as a
// person opens it (a click on its title; its update handlers run),
// whileOpen run while it stands, and the menu left with Esc; false when it
// has no item to open it by.
bool OpenMenu(CFrameWnd *frame, size_t index, const std::function<void()> &whileOpen = nullptr);
// Each of them opened and left in turn.
void OpenEachMenu(CFrameWnd *frame);
// Each drop-down menu of the menu bar opened as a person opens it, one
// start of the program each (a close under a menu, whatever the program
// does after it): start() starts the program and gives its frame (null: it
// did not start, which fails the sweep); whileOpen runs while the menu
// stands; judge() judges what the program did once the menu was left; end()
// ends the program, also after the start that finds no menu more. Returns
// how many menus were opened.
size_t UnderEachDropDownMenu(const std::function<CFrameWnd *()> &start, const std::function<void()> &whileOpen,
                             const std::function<void()> &judge, const std::function<void()> &end);
// Every command item of the menu bar whose opened menu shows it enabled
// when its handlers say disabled, or the other way, in words ("" for none):
// what a person sees against what the program means.
std::vector<std::string> MenuItemsUnlikeTheirHandlers(CFrameWnd *frame);

// A caption as a person reads it: no mnemonic marks, no accelerator, no trailing dots.
std::string Caption(const CString &text);

}  // namespace sweep
