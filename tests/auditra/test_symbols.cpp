// The value symbols of the log grid as a person sees them: each symbol's
// background lets the cell show through, its own colours and white marks
// stay, accept is the green badge the selection dialogs show, a selected row
// keeps its symbols, the selection dialogs' lists show them as the grid does,
// the printed forms are line drawings, and each row's text is drawn in the
// colour its selection names.
#include "auditrafixture.h"

#include <algorithm>

#include "auditra/cellobj.h"
#include "auditra/columnlayout.h"
#include "auditra/res/auditrares.h"
#include "common/nxdraw.h"
#include "platform/qt/cdc.h"
#include "platform/qt/gdi.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"

namespace {

const char *const kSymbols[] = {
    "symbol_accept",     "symbol_account",     "symbol_alert",   "symbol_authcrypt", "symbol_authorize",
    "symbol_control",    "symbol_deauthorize", "symbol_decrypt", "symbol_drop",      "symbol_encrypt",
    "symbol_firewall",   "symbol_quaydam",     "symbol_if_in",   "symbol_if_out",    "symbol_keyinstall",
    "symbol_log",        "symbol_reject",
};

constexpr COLORREF kLime = RGB(0, 255, 0), kSilver = RGB(192, 192, 192), kGreen = RGB(0, 128, 0);

// The bitmap's own pixels, copied as they are.
std::vector<COLORREF> PixelsOf(CBitmap *bitmap, CSize size)
{
  CDC target;
  NxCreateImageDC(target, size.cx, size.cy, RGB(1, 2, 3));
  CDC source;
  source.CreateCompatibleDC(&target);
  CBitmap *old = source.SelectObject(bitmap);
  target.BitBlt(0, 0, size.cx, size.cy, &source, 0, 0, SRCCOPY);
  source.SelectObject(old);
  std::vector<COLORREF> out;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x)
      out.push_back(target.GetPixel(x, y));
  return out;
}

class AuditraSymbolsTest : public AuditraFixture {
protected:
  // The left edge of a column, from the shown columns before it.
  int ColumnLeft(const char *name)
  {
    CAuditraColumnLayout *layout = View()->Layout();
    int index = layout->FindColumn(name);
    EXPECT_GE(index, 0) << name;
    int left = 0;
    for (int i = 0; i < index; ++i)
      left += layout->IsColumnShown(i) ? layout->GetColumnWidthAt(i) : 0;
    return left;
  }
  CRect Cell(const char *column, int row)
  {
    CAuditraColumnLayout *layout = View()->Layout();
    int left = ColumnLeft(column);
    int top = CAuditraColumnLayout::RowTop(row);
    return CRect(left, top, left + layout->GetColumnWidthAt(layout->FindColumn(column)),
                 top + CAuditraColumnLayout::kRowHeight);
  }
  int RowWith(const char *field, const char *value)
  {
    for (int row = 0; row < Client().FilledCount(); ++row) {
      const char *v = Client().GetRecord(row).GetField(field);
      if (v && strcasecmp(v, value) == 0)
        return row;
    }
    return -1;
  }
  static int Count(const std::vector<COLORREF> &px, COLORREF c) { return int(std::count(px.begin(), px.end(), c)); }
};

TEST_F(AuditraSymbolsTest, EverySymbolDrawnTransparentShowsTheCellAroundItsOwnColours)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  const COLORREF cell = RGB(200, 120, 40);
  for (const char *name : kSymbols) {
    SCOPED_TRACE(name);
    CBitmap symbol;
    ASSERT_TRUE(symbol.LoadBitmap(name));
    CSize size = NxDrawGetBitmapSize(&symbol);
    ASSERT_EQ(CSize(16, 16), size);
    std::vector<COLORREF> own = PixelsOf(&symbol, size);
    // A badge or picture on the cells' transparent colour, which it uses nowhere else.
    int background = Count(own, kLime);
    EXPECT_GT(background, 16);
    EXPECT_LT(background, 16 * 16 - 60);
    EXPECT_EQ(own[0], kLime);
    EXPECT_EQ(0, Count(own, kSilver)) << "no grey square behind the symbol";

    // Drawn as a grid cell draws it, on a coloured cell.
    CDC dc;
    NxCreateImageDC(dc, 120, 20, cell);
    dc.SetBkColor(cell);
    CRect rect(0, 0, 120, 20);
    DrawCellItem(&dc, &rect, kLime, &symbol, "value", AUDITRA_CELL_SYMBOL | AUDITRA_CELL_TRANSPARENT, RGB(0, 0, 0));
    int top = (20 - 16) / 2;
    int throughs = 0, kept = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        COLORREF want = own[size_t(y * 16 + x)], shown = dc.GetPixel(x, top + y);
        if (want == kLime) {
          throughs += shown == cell;
          EXPECT_EQ(shown, cell) << "the cell shows through at " << x << "," << y;
        } else {
          kept += shown == want;
          EXPECT_EQ(shown, want) << "the symbol keeps its colour at " << x << "," << y;
        }
      }
    EXPECT_EQ(throughs, background);
    EXPECT_EQ(kept, 16 * 16 - background);
  }
}

TEST_F(AuditraSymbolsTest, PrintedSymbolsAreLineDrawingsOfTheSameShapes)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  for (const char *name : kSymbols) {
    SCOPED_TRACE(name);
    CBitmap colour, mono;
    ASSERT_TRUE(colour.LoadBitmap(name));
    ASSERT_TRUE(mono.LoadBitmap((std::string(name) + "_mono").c_str()));
    std::vector<COLORREF> c = PixelsOf(&colour, CSize(16, 16)), m = PixelsOf(&mono, CSize(16, 16));
    int black = 0;
    for (size_t i = 0; i < m.size(); ++i) {
      EXPECT_TRUE(m[i] == RGB(0, 0, 0) || m[i] == RGB(255, 255, 255));
      if (m[i] == RGB(0, 0, 0)) {
        ++black;
        EXPECT_NE(c[i], kLime) << "ink only where the symbol is";
      }
    }
    EXPECT_GT(black, 20);
    // No 8 x 8 block of ink anywhere: an outline, not a blot.
    int blocks = 0;
    for (int y = 0; y + 8 <= 16; ++y)
      for (int x = 0; x + 8 <= 16; ++x) {
        bool solid = true;
        for (int dy = 0; dy < 8 && solid; ++dy)
          for (int dx = 0; dx < 8 && solid; ++dx)
            solid = m[size_t((y + dy) * 16 + x + dx)] == RGB(0, 0, 0);
        blocks += solid;
      }
    EXPECT_EQ(0, blocks);
  }
}

TEST_F(AuditraSymbolsTest, TheGridShowsAcceptGreenAndLogAsAPageAlsoOnASelectedRow)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver person(Frame());
  int accept = RowWith("action", "accept");
  int log = RowWith("type", "log");
  ASSERT_GE(accept, 0);
  ASSERT_GE(log, 0);

  std::vector<COLORREF> acceptCell = NxUiDriver::ShownPixels(View(), Cell("action", accept));
  ASSERT_FALSE(acceptCell.empty());
  EXPECT_GT(Count(acceptCell, kGreen), 60) << "accept is the green badge, as in the selection dialogs";
  EXPECT_EQ(0, Count(acceptCell, kSilver)) << "no grey square";
  EXPECT_EQ(0, Count(acceptCell, kLime)) << "the transparent colour never shows";
  std::vector<COLORREF> logCell = NxUiDriver::ShownPixels(View(), Cell("type", log));
  EXPECT_GT(Count(logCell, RGB(0, 0, 128)), 40) << "the log's page, edged, with its lines";
  EXPECT_EQ(0, Count(logCell, kSilver));

  // A click selects the row: the highlight fills the row around the symbols, which stay.
  CRect source = Cell("src", accept);
  person.Click(View(), CPoint(source.left + 10, source.CenterPoint().y));
  NxUiDriver::Settle();
  ASSERT_TRUE(Client().GetRecord(accept).IsSelected());
  acceptCell = NxUiDriver::ShownPixels(View(), Cell("action", accept));
  EXPECT_GT(Count(acceptCell, kGreen), 60) << "the selected row keeps the green badge";
  EXPECT_GT(Count(acceptCell, GetSysColor(COLOR_HIGHLIGHT)), 100) << "the row is highlighted";
  EXPECT_EQ(0, Count(acceptCell, kSilver));
  EXPECT_EQ(0, Count(acceptCell, kLime));
}

// The shipped selection gives each action its colour: the text of a row is
// drawn in it on screen, a reject row's in magenta and a drop row's in red,
// the others in black.
TEST_F(AuditraSymbolsTest, EachRowsTextIsDrawnInTheColourItsSelectionNames)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver::Settle();
  // The text is smoothed at its edges: its ink is the pixels near the colour.
  auto near = [](const std::vector<COLORREF> &px, COLORREF ink) {
    return int(std::count_if(px.begin(), px.end(), [&](COLORREF p) {
      return std::abs(GetRValue(p) - GetRValue(ink)) < 60 && std::abs(GetGValue(p) - GetGValue(ink)) < 60 &&
             std::abs(GetBValue(p) - GetBValue(ink)) < 60;
    }));
  };
  struct Case {
    const char *action;
    COLORREF ink;
  } cases[] = {{"reject", RGB(255, 0, 255)}, {"drop", RGB(255, 0, 0)}, {"accept", RGB(0, 0, 0)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.action);
    int row = -1;
    for (int i = 0; i < Client().FilledCount() && row < 0; ++i) {
      const CAuditraLogRecord &r = Client().GetRecord(i);
      if (!strcmp(r.GetField("type"), "log") && !strcmp(r.GetField("action"), c.action) &&
          strcmp(r.GetField("product"), "quaydam") != 0)
        row = i;
    }
    ASSERT_GE(row, 0);
    std::vector<COLORREF> source = NxUiDriver::ShownPixels(View(), Cell("src", row));
    ASSERT_FALSE(source.empty());
    EXPECT_GT(near(source, c.ink), 20) << "the source address is written in the action's colour";
    for (const Case &other : cases)
      if (other.ink != c.ink) {
        EXPECT_EQ(0, near(source, other.ink)) << "nothing in the colour of " << other.action;
      }
  }
}

// Right-click a column's header, Selection...: the dialog's list draws each
// value's symbol with the list showing through around it, as the grid does;
// the pictures' key colour (lime) is nowhere on screen, on a plain item or a
// selected one, and each symbol keeps its own colours.
TEST_F(AuditraSymbolsTest, TheSelectionDialogsShowTheSymbolsOnTheListItself)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  struct Case {
    const char *column;
    const char *value;  // an item whose symbol's own colour is known
    COLORREF ink;
    int atLeast;
  } cases[] = {
      {"action", "accept", kGreen, 60},
      {"type", "log", RGB(0, 0, 128), 40},
  };
  NxUiDriver person(Frame());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.column);
    int checked = 0;
    NxDialogScript script;
    script.Expect(226, [&](NxDialogDriver &dlg) {
      auto *list = static_cast<CListBox *>(dlg.Item(1108));
      ASSERT_NE(nullptr, list);
      CRect client;
      list->GetClientRect(&client);
      ASSERT_GT(list->GetCount(), 1);
      const COLORREF window = GetSysColor(COLOR_WINDOW), highlight = GetSysColor(COLOR_HIGHLIGHT);
      int known = -1;
      for (int i = 0; i < list->GetCount(); ++i) {
        auto *o = static_cast<CNxObject *>(list->GetItemDataPtr(i));
        if (o && strcasecmp(o->GetName(), c.value) == 0)
          known = i;
      }
      ASSERT_GE(known, 0) << c.value;
      // Every item in view, unselected and then selected by a click on its name.
      for (bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "plain");
        if (selected)
          dlg.ClickItem(1108, known, 60);
        for (int i = 0; i < list->GetCount(); ++i) {
          CRect item;
          list->GetItemRect(i, &item);
          item.bottom = std::min(item.bottom, client.bottom);
          if (item.Height() < 16)
            continue;
          std::vector<COLORREF> px = NxUiDriver::ShownPixels(list, item);
          ASSERT_FALSE(px.empty());
          EXPECT_EQ(0, Count(px, kLime)) << "item " << i << ": no lime square behind the symbol";
          ++checked;
        }
        CRect item;
        list->GetItemRect(known, &item);
        std::vector<COLORREF> px = NxUiDriver::ShownPixels(list, item);
        EXPECT_GE(Count(px, c.ink), c.atLeast) << "the symbol keeps its own colours";
        // Around the symbol the item's own background: the list's colour,
        // and on the selected item the highlight over its name.
        EXPECT_GT(Count(px, window), 16 * 20) << "the list shows around the symbol";
        if (selected) {
          EXPECT_GT(Count(px, highlight), 100);
        }
      }
      dlg.Click(IDCANCEL);
    });
    NxPopupMenuPicks menus;
    menus.Pick(ID_COLUMN_SELECTION);
    CRect header = Cell(c.column, 0);
    person.RightClick(View(), CPoint(header.left + 10, CNxColumnLayout::kHeaderHeight / 2));
    NxUiDriver::Settle();
    EXPECT_EQ(0u, script.Remaining());
    EXPECT_GT(checked, 4);
  }
}

}  // namespace
