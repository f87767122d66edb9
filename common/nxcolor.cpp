/*
 * Translates between colour names, table indices and COLORREF values, and drives an owner-drawn
 * combo box offering a fixed choice of names. A name is lower-cased and looked up in a map built
 * from the colour table on first use; the resulting index then yields the colour. Foreground and
 * background stay outside the table and follow the system's window colours. Unknown names and
 * out-of-range indices fall back to foreground. The combo box stores only names, so painting and
 * reading the selection go through the same lookup.
 */
#include "common/nxcolor.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::unordered_map<std::string, int> &Map()
{
  static std::unordered_map<std::string, int> map;
  return map;
}

// Folds ASCII letters only; null becomes an empty string.
std::string Lower(const char *name)
{
  std::string s = name ? name : "";
  for (char &c : s)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return s;
}

const char *const kOffered[] = {
    "foreground", "dark green", "navy blue", "red", "cyan", "green", "yellow", "orange", "magenta",
    "blue", "forest green", "sienna", "medium slate blue", "gold", "firebrick", "dark orchid", "black",
    nullptr,
};
// Must equal the number of names before the null in kOffered, because it sizes the palette and
// bounds its loop.
constexpr int kOfferedCount = 17;

}  // namespace

void CNxColorTable::Build()
{
  auto &map = Map();
  if (!map.empty())
    return;
  int n = GetCount();
  map.reserve(size_t(n));
  // Names are stored as the table spells them, so an entry containing capitals would not match a
  // lower-cased lookup. For duplicate names emplace keeps the first index.
  for (int i = 0; i < n; ++i)
    map.emplace(Entries()[i].name, i);
}

int CNxColorTable::IndexFromName(const char *name)
{
  std::string key = Lower(name);
  if (key == "foreground")
    return NX_COLOR_FOREGROUND;
  if (key == "background")
    return NX_COLOR_BACKGROUND;
  Build();
  auto it = Map().find(key);
  return it == Map().end() ? NX_COLOR_FOREGROUND : it->second;
}

COLORREF CNxColorTable::ColorFromIndex(int index)
{
  if (index == NX_COLOR_BACKGROUND)
    return GetSysColor(COLOR_WINDOW);
  if (index < 0 || index >= GetCount())
    return GetSysColor(COLOR_WINDOWTEXT);  // 10000, and any index the table does not have
  return Entries()[index].colour;
}

const char *CNxColorTable::NameFromIndex(int index)
{
  if (index == NX_COLOR_BACKGROUND)
    return "Background";
  if (index < 0 || index >= GetCount())
    return "Foreground";
  return Entries()[index].name;
}

int ColorIndexFromName(const char *name) { return CNxColorTable::IndexFromName(name); }
COLORREF ColorFromIndex(int index) { return CNxColorTable::ColorFromIndex(index); }
const char *ColorNameFromIndex(int index) { return CNxColorTable::NameFromIndex(index); }
COLORREF ColorFromName(const char *name) { return ColorFromIndex(ColorIndexFromName(name)); }
const char *const *GetOfferedColorNames() { return kOffered; }

BOOL CreateOfferedColorPalette(CPalette *palette)
{
  if (!palette)
    return FALSE;
  // LOGPALETTE already contains one entry, so 17 colours need room for 16 more.
  std::vector<unsigned char> bytes(sizeof(LOGPALETTE) + (kOfferedCount - 1) * sizeof(PALETTEENTRY));
  auto *lp = reinterpret_cast<LOGPALETTE *>(bytes.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = kOfferedCount;
  for (int i = 0; i < kOfferedCount; ++i) {
    COLORREF c = ColorFromName(kOffered[i]);
    lp->palPalEntry[i] = PALETTEENTRY{BYTE(GetRValue(c)), BYTE(GetGValue(c)), BYTE(GetBValue(c)), 0};
  }
  return palette->CreatePalette(lp);
}

CNxColorCombobox::~CNxColorCombobox() { delete m_palette; }

void CNxColorCombobox::SelectColor(const char *name)
{
  if (!m_palette) {
    m_palette = new CPalette;
    CreateOfferedColorPalette(m_palette);
  }
  if (GetCount() == 0) {
    ResetContent();
    for (int i = 0; kOffered[i]; ++i)
      AddString(kOffered[i]);
  }
  std::string wanted = Lower(name);
  for (int i = 0; kOffered[i]; ++i) {
    if (wanted == kOffered[i]) {
      // The text is searched for because the list position can differ from i if the control sorts
      // its items.
      int item = FindStringExact(-1, kOffered[i]);
      SetCurSel(item >= 0 ? item : 0);
      return;
    }
  }
  SetCurSel(0);
}

int CNxColorCombobox::GetSelectedColorIndex()
{
  CString text;
  GetLBText(GetCurSel(), text);
  return ColorIndexFromName(text);
}

int CNxColorCombobox::FindColor(int index)
{
  // FindStringExact ignores case, so "Foreground" finds the item "foreground". A table colour that
  // is not offered gives -1.
  int item = FindStringExact(-1, ColorNameFromIndex(index));
  return item >= 0 ? item : -1;
}

void CNxColorCombobox::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
  CRect dropped;
  GetDroppedControlRect(&dropped);
  mis->itemWidth = UINT(std::max(0, dropped.Width()));
  mis->itemHeight = 10;
}

void CNxColorCombobox::DrawItem(LPDRAWITEMSTRUCT dis)
{
  CDC dc;
  if (!dis || !dc.Attach(dis->hDC))
    return;
  CPalette *oldPalette = dc.SelectPalette(m_palette, FALSE);
  dc.RealizePalette();
  CRect r(dis->rcItem);
  CBrush back((dis->itemState & ODS_SELECTED) ? GetSysColor(COLOR_HIGHLIGHT) : dc.GetBkColor());
  dc.FillRect(&r, &back);
  CString text;
  // An itemID of -1 means there is no item; only the background is painted then.
  if (int(dis->itemID) >= 0 && GetLBText(int(dis->itemID), text) >= 0) {
    CBrush swatch(ColorFromName(text));
    r.DeflateRect(4, 2);
    CBrush *oldBrush = dc.SelectObject(&swatch);
    dc.Rectangle(&r);
    // The swatch brush must be deselected before it is destroyed at the end of this block.
    if (oldBrush)
      dc.SelectObject(oldBrush);
  }
  dc.SelectPalette(oldPalette, FALSE);
  // The DC belongs to the caller, so it is detached before the wrapper's destructor could delete
  // it.
  dc.Detach();
}
