// The layout check of dialog templates: each template made as the layer
// makes it (at the dialog font, out of sight) and measured as a person would
// see it: every visible control inside its parent's client area, no two
// visible controls on top of each other (group boxes, which frame others, and
// a picture filling the whole window as its background excepted), and every text of a static, button, check box or group box
// fitting its control by the font's metrics.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/dlgtemplate.h"

class CWnd;

// What is wrong with template t, one line per fault naming the template id
// and the control id; empty when it reads as designed.
std::vector<std::string> NxCheckDialogLayout(const NxDlgTemplate *t);
// The same over every template installed now, each line prefixed with name
// (the program).
std::vector<std::string> NxCheckInstalledDialogLayouts(const char *name);
// The same checks over the controls of a window as it is shown now (a
// sheet's active page, say), and a static text that would fit on one line
// of at most oneLine pixels shown over several lines.
std::vector<std::string> NxCheckShownLayout(CWnd *wnd, int oneLine = 320);
// The drop-down lists among the controls of a window as it is shown now
// (owner-drawn ones aside) whose chosen item's text is cut by the box.
std::vector<std::string> NxCheckShownComboTexts(CWnd *wnd);
