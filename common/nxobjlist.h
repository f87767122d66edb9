// List and combo boxes of the programs' dialogs. Dialogs subclass their
// controls with these classes.
#pragma once

#include "platform/qt/controls.h"

// Widens a combo box's drop-down list to its longest item text (measured on
// the control's window DC); never narrows it. Works on any combo box.
void NxFitDroppedWidth(CComboBox *combo);

// A plain combo box whose drop-down list fits its longest text.
class CNxCombobox : public CComboBox {
public:
  void FitDroppedWidth() { NxFitDroppedWidth(this); }
};
