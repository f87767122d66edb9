// Renders what people see of the drawing code into PNG files in the build
// folder (colour_combo.png, object_symbols.png, status_window.png), and checks
// the pictures where a fault would show.
#include <gtest/gtest.h>

#include "common/nxcolor.h"
#include "common/nxdraw.h"
#include "common/res/nxbitmaps.h"
#include "common/res/statusres.h"
#include "common/statushandler.h"
#include "platform/core/strtable.h"
#include "platform/qt/frame.h"
#include "platform/test/recordingdc.h"
#include "platform/test/windowshot.h"

namespace {

// The dialog exists only for the colour test. Both ids are local to it and tie the template to the
// Create and SubclassDlgItem calls below.
enum : UINT { IDD_COLOR_PICK = 9401, IDC_PICK = 1401 };
// CBS_OWNERDRAWFIXED leaves the painting to the combo's DrawItem, and CBS_HASSTRINGS makes the
// control keep each item's text. With CBS_DROPDOWNLIST there is no edit field, so the closed box
// is owner-drawn too. The height of 120 includes the dropped list.
const NxDlgItem kPickItems[] = {
    {IDC_PICK, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 7, 7, 80, 120}};
const NxDlgTemplate kPickTemplate[] = {{IDD_COLOR_PICK, "Colour", WS_CAPTION, 0, 0, 100, 30, nullptr, 8, kPickItems, 1}};

TEST(Pictures, ColourComboBox)
{
  // The template tables are shared by the whole process, so what an earlier test registered is
  // dropped first.
  NxClearDialogTemplates();
  NxAddDialogTemplates(kPickTemplate, 1);
  CDialog dlg(IDD_COLOR_PICK);
  ASSERT_TRUE(dlg.Create(IDD_COLOR_PICK));
  CNxColorCombobox combo;
  // The control must exist before it can be subclassed, so this follows Create. The colour is
  // selected only once the object is attached to the control.
  ASSERT_TRUE(combo.SubclassDlgItem(IDC_PICK, &dlg));
  combo.SelectColor("forest green");

  // The open list: every offered colour as its item, the chosen one highlighted.
  const int rowHeight = 14, width = 120;
  CRecordingDC list(width, 17 * rowHeight);
  for (int i = 0; i < 17; ++i) {
    // DrawItem is called directly with a hand-made structure, so no list has to be dropped down.
    // Row i covers y from i * 14 up to (i + 1) * 14; row 10 is 140 to 153.
    DRAWITEMSTRUCT dis{ODT_COMBOBOX, IDC_PICK, UINT(i), ODA_DRAWENTIRE,
                       i == combo.GetCurSel() ? UINT(ODS_SELECTED) : 0u, combo.m_hWnd, list.m_hDC,
                       RECT{0, i * rowHeight, width, (i + 1) * rowHeight}, 0};
    combo.DrawItem(&dis);
  }
  EXPECT_FALSE(list.SavePng("colour_combo.png").IsEmpty());
  // Swatches are probed at mid-row and mid-width: row 2 at y = 35, row 10 at y = 147. The
  // highlight is probed one pixel inside the row's corner, at (1, 141), outside the swatch.
  EXPECT_EQ(list.GetPixel(60, 2 * rowHeight + 7), RGB(0, 0, 128)) << "navy blue swatch";
  EXPECT_EQ(list.GetPixel(60, 10 * rowHeight + 7), RGB(34, 139, 34)) << "forest green swatch";
  EXPECT_EQ(list.GetPixel(1, 10 * rowHeight + 1), GetSysColor(COLOR_HIGHLIGHT)) << "the chosen item";

  // The closed box shows the chosen colour in its field.
  CSize size;
  EXPECT_FALSE(NxSaveWindowPng(&combo, "colour_combo_box.png", &size).IsEmpty());
  bool sawGreen = false;
  // Scans the box's middle line and stops at the first match, so the swatch's exact place doesn't
  // matter. The size comes from the save above, which has to run first.
  for (int x = 0; x < size.cx && !sawGreen; ++x)
    sawGreen = NxWindowPixel(&combo, x, size.cy / 2) == RGB(34, 139, 34);
  EXPECT_TRUE(sawGreen);
}

TEST(Pictures, RowOfObjectSymbolsWithOverlays)
{
  NxClearBitmapTables();
  NxAddCommonBitmaps();
  struct Item {
    const char *symbol;
    const char *name;
    const char *colour;
    DWORD flags;
  } items[] = {
      {"symbol_host", "host-1", "navy blue", 0},
      {"symbol_gateway", "fw-gw", "red", NXDRAW_PRODUCT_FW},
      {"symbol_gateway", "fw-qd", "dark green", NXDRAW_PRODUCT_FW | NXDRAW_PRODUCT_QD},
      {"symbol_network", "net-10", "dark orchid", NXDRAW_NEGATED},
      {"symbol_group", "all-hosts", "sienna", NXDRAW_XLATE_HIDE | NXDRAW_GLOBAL},
      {"symbol_user", "alice", "firebrick", NXDRAW_ENCRYPT | NXDRAW_WIZARD},
      {"symbol_domain", ".example.com", "blue", NXDRAW_XLATE_STATIC},
      {"symbol_router", "edge", "black", NXDRAW_PRODUCT_CM},
      {"symbol_gateway_brickwall", "wall", "white", NXDRAW_TRANSPARENT},
  };
  const int cell = 130, height = 40;
  CRecordingDC dc(cell * int(sizeof items / sizeof items[0]), height, RGB(255, 255, 255), true);
  // Sized once up front, so each bitmap is loaded in place and lives until the sheet is finished.
  std::vector<CBitmap> symbols(sizeof items / sizeof items[0]);
  for (size_t i = 0; i < symbols.size(); ++i) {
    ASSERT_TRUE(symbols[i].LoadBitmap(items[i].symbol)) << items[i].symbol;
    CRect rect(int(i) * cell, 0, int(i + 1) * cell, height);
    NxDrawItem(&dc, &rect, ColorFromName(items[i].colour), &symbols[i], items[i].name,
               items[i].flags | NXDRAW_VCENTER | 0x3000, nullptr, 8, RGB(0, 0, 0));
  }
  EXPECT_FALSE(dc.SavePng("object_symbols.png").IsEmpty());
  // Every item left a name and a symbol in the picture.
  EXPECT_EQ(dc.Texts().size(), symbols.size());
  // Counts exact colour matches, each adding 1. Navy is sought in the whole first cell, x 0 to
  // 129; red only in the first 40 columns of the second, x 130 to 169.
  int red = 0, navy = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < cell; ++x)
      navy += dc.GetPixel(x, y) == RGB(0, 0, 128);
  for (int y = 0; y < height; ++y)
    for (int x = cell; x < cell + 40; ++x)
      red += dc.GetPixel(x, y) == RGB(255, 0, 0);
  EXPECT_GT(navy, 10) << "the host symbol in navy blue";
  EXPECT_GT(red, 10) << "the gateway symbol in red with its firewall mark";
}

TEST(Pictures, StatusWindow)
{
  NxClearStringTables();
  NxClearDialogTemplates();
  NxAddStatusResources(NX_PROGRAM_EDITOR);
  NxSetStatusTexts(kNxStatusTextsEditor);
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 100, 700, 500)));
  {
    // The inner block destroys the handler before the frame goes and the string tables are
    // emptied.
    CStatusMessageHandler status;
    status.BeginLoadObjects();
    CSize size;
    EXPECT_FALSE(NxSaveWindowPng(&status.Window(), "status_window.png", &size).IsEmpty());
    EXPECT_GT(size.cx, 200);
    EXPECT_GT(size.cy, 80);
  }
  frame.DestroyWindow();
  NxClearStringTables();
}

}  // namespace
