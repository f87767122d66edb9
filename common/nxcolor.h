// Named colours: objects carry their colour as a name ("navy blue"), looked
// up without regard to case in the table of the X11 colour names. Two
// pseudo-colours follow the system: 10000 "Foreground" (window text) and
// 10001 "Background" (window); any name outside the table is Foreground.
// Dialogs offer 17 of the colours, in the colour combo box.
#pragma once

#include "platform/qt/controls.h"

enum : int { NX_COLOR_FOREGROUND = 10000, NX_COLOR_BACKGROUND = 10001 };

struct CNxColorEntry {
  const char *name;  // lower case
  COLORREF colour;   // palette-relative
};

class CNxColorTable {
public:
  // Enters every name into the look-up map (once; later calls do nothing).
  static void Build();
  static int IndexFromName(const char *name);
  // 10000 and 10001 give the system's colours of the moment; an index outside
  // the table gives the window-text colour.
  static COLORREF ColorFromIndex(int index);
  static const char *NameFromIndex(int index);
  static int GetCount();
  static const CNxColorEntry *Entries();
};

int ColorIndexFromName(const char *name);
COLORREF ColorFromIndex(int index);
const char *ColorNameFromIndex(int index);
COLORREF ColorFromName(const char *name);
// The 17 offered names, ended by a null entry.
const char *const *GetOfferedColorNames();
// A palette of the 17 offered colours ("foreground" as the window text is now).
BOOL CreateOfferedColorPalette(CPalette *palette);

// The owner-drawn combo box in which the user picks an object's colour: one
// swatch per offered colour, the item texts being their names.
class CNxColorCombobox : public CComboBox {
public:
  ~CNxColorCombobox() override;
  // Fills the box on first use and selects name's colour ("foreground" when
  // it is not offered).
  void SelectColor(const char *name);
  int GetSelectedColorIndex();
  // The item of the colour, or -1.
  int FindColor(int index);
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

private:
  CPalette *m_palette = nullptr;
};
