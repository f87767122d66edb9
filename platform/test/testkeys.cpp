/*
 * Translates virtual-key codes to Qt key codes, by a table for the named keys and by arithmetic
 * for the function keys, digits and letters.
 */
#include "platform/test/testkeys.h"

#include <Qt>

#include "platform/qt/window.h"

int NxTestQtKey(UINT vk)
{
  switch (vk) {
  case VK_RETURN: return Qt::Key_Return;
  case VK_ESCAPE: return Qt::Key_Escape;
  case VK_SPACE: return Qt::Key_Space;
  case VK_TAB: return Qt::Key_Tab;
  case VK_BACK: return Qt::Key_Backspace;
  case VK_DELETE: return Qt::Key_Delete;
  case VK_INSERT: return Qt::Key_Insert;
  case VK_HOME: return Qt::Key_Home;
  case VK_END: return Qt::Key_End;
  case VK_PRIOR: return Qt::Key_PageUp;
  case VK_NEXT: return Qt::Key_PageDown;
  case VK_LEFT: return Qt::Key_Left;
  case VK_UP: return Qt::Key_Up;
  case VK_RIGHT: return Qt::Key_Right;
  case VK_DOWN: return Qt::Key_Down;
  case VK_APPS: return Qt::Key_Menu;
  case VK_CAPITAL: return Qt::Key_CapsLock;
  case VK_NUMLOCK: return Qt::Key_NumLock;
  case VK_SCROLL: return Qt::Key_ScrollLock;
  default:
    // F1 to F12 run in sequence in both sets: VK_F1 + 4 gives Qt::Key_F1 + 4, which is F5.
    if (vk >= VK_F1 && vk < VK_F1 + 12)
      return Qt::Key_F1 + int(vk - VK_F1);
    // Both sets use the ASCII code here, so 'A' stays 65.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
      return int(vk);
    return 0;
  }
}
