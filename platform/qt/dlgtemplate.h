// Dialog templates: data of each program's res/ folder (shared ones in
// common/res/), handed over at start-up like the string tables.
//
// Geometry is in dialog units of the template's font (x: a quarter of the
// average character width, y: an eighth of the line height). A template whose
// size is 0 x 0 is laid out by the layer from the order of its controls:
//   - a static text followed by an edit, combo box, list box or spin control
//     makes a label and field row;
//   - a group box holds the controls after it, up to the next group box or
//     the closing button row;
//   - the push buttons at the end make the button row, on the right;
//   - anything else takes a row of its own.
// A template with a size places every control where its geometry says.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/basetypes.h"

struct NxDlgItem {
  UINT id;              // 0xFFFF (IDC_STATIC) for controls nobody reaches
  int kind;             // NxControlKind
  const char *caption;  // initial text
  DWORD style;          // control styles and WS_ bits (NXS_HIDDEN starts it hidden)
  short x, y, cx, cy;   // dialog units; ignored when the template is laid out by the layer
};

struct NxDlgTemplate {
  UINT id;
  const char *caption;  // null: no caption bar
  DWORD style;          // WS_ and DS_ bits
  short x, y, cx, cy;   // dialog units; 0 x 0: laid out by the layer
  const char *font;     // null: the dialog font
  short pointSize;
  const NxDlgItem *items;
  size_t count;
};

enum : UINT { IDC_STATIC = 0xFFFF };
// Dialog styles.
inline constexpr DWORD DS_SYSMODAL = 0x2;
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_CENTER = 0x800;

// Adds templates (borrowed). A later table wins for an id both define.
void NxAddDialogTemplates(const NxDlgTemplate *templates, size_t count);
void NxClearDialogTemplates();
const NxDlgTemplate *NxFindDialogTemplate(UINT id);
// Every template installed now, one per id (the one NxFindDialogTemplate
// finds), in the order their tables came.
std::vector<const NxDlgTemplate *> NxInstalledDialogTemplates();
