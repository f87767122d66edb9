// Every test program that links this library fails the running test at once
// when a modal window, a pop-up menu or a message box comes that no script answers. Without
// this the layer would refuse the window quietly (the dialog ends as Cancel)
// or answer the box with its default button, and a test that forgot a step
// could pass for the wrong reason. A test's own NxDialogScript or
// NxTestMessageBoxes takes over for its scope and hands back to these.
//
// The library's CMakeLists makes every program that links it take this file
// (through nx_test_strict_modals), whether or not the program uses anything
// else of it.
#include <gtest/gtest.h>

#include "platform/core/msgbox.h"
#include "platform/qt/menu.h"
#include "platform/qt/window.h"

namespace {

class StrictModals : public NxModalHook {
public:
  // Returns with the window still open: the layer then ends it as Cancel.
  void RunModal(CWnd *, UINT templateId) override
  {
    ADD_FAILURE() << "unscripted modal window of template " << templateId
                  << " (install an NxDialogScript that expects it)";
  }
};

class StrictMessageBoxes : public NxMessageBoxService {
public:
  int Show(const char *text, const char *, UINT type) override
  {
    ADD_FAILURE() << "unscripted message box \"" << (text ? text : "")
                  << "\" (install NxTestMessageBoxes with its answer)";
    return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
  }
};

class StrictPopups : public NxPopupMenuHook {
public:
  UINT TrackPopup(CMenu *menu, UINT, int, int, CWnd *) override
  {
    ADD_FAILURE() << "unscripted pop-up menu of " << (menu ? menu->GetMenuItemCount() : 0)
                  << " items (install an NxPopupMenuScript with its answer)";
    return 0;
  }
};

StrictModals g_modals;
StrictPopups g_popups;
StrictMessageBoxes g_boxes;

struct Install {
  Install()
  {
    NxSetModalHook(&g_modals);
    NxSetPopupMenuHook(&g_popups);
    NxSetMessageBoxService(&g_boxes);
  }
} g_install;

}  // namespace

extern "C" {
// Referenced by the link of every program that uses the library.
extern const int nx_test_strict_modals;
const int nx_test_strict_modals = 1;
}
