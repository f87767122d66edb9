/*
 * Keeps the log grid's columns and does the work that hangs on their widths: header, border
 * dragging, rows, export lines, and the criterion and find dialogs. Widths and visibility are read
 * from a column's own set at every call, so no positions are cached: they come from walking the
 * shown columns from the left and adding widths. Paint draws the header, then PaintRow takes a
 * row's record from the client and loads it into the one cell a column reuses for all rows. The
 * mouse methods share m_dragState and the other drag fields and expect a press, moves and a
 * release in that order.
 */
#include "auditra/columnlayout.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "auditra/cellobj.h"
#include "auditra/recordclient.h"
#include "auditra/searchobj.h"
#include "auditra/selcriteria.h"
#include "auditra/valueobjs.h"
#include "common/nxcolor.h"
#include "common/nxdraw.h"
#include "nxset/nxset.h"
#include "platform/qt/view.h"
#include "platform/qt/window.h"

IMPLEMENT_DYNCREATE(CNxListColumn, CNxMenuObj)
IMPLEMENT_DYNCREATE(CAuditraListColumn, CNxListColumn)

namespace {

// The text of key in set, written with def first when the key is absent.
const char *Repaired(NxSet *set, const char *key, const char *def)
{
  // Without a set there is nowhere to write, so the default is only returned.
  if (!set)
    return def;
  NxAtom atom(key);
  if (!HasAttr(set, atom))
    SetAttrString(set, atom, def);
  return GetAttrString(set, atom);
}

// A width text as pixels; not a number counts as 0.
int Pixels(const char *text)
{
  if (!text)
    return 0;
  char *end = nullptr;
  long v = strtol(text, &end, 10);
  // strtol leaves end at the start when it read no number. Text after a number is ignored: "120px"
  // gives 120.
  if (end == text)
    return 0;
  // A negative width becomes 0. The upper limit keeps the cast to int exact and leaves room to add
  // up many widths without overflow.
  return int(std::clamp<long>(v, 0, 1000000));
}

CString Lower(const char *text)
{
  CString s(text ? text : "");
  s.MakeLower();
  return s;
}

// Edges that only touch do not count: a row from 23 to 43 does not meet a clip box that starts at
// 43.
bool Intersects(const RECT &a, const RECT &b)
{
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// ------------------------------------------------------------ columns

int CNxListColumn::GetWidth() { return Pixels(Repaired(m_set, "screen_width", "100")); }

// Only the exact text "0" hides a column. Entries with "2" do not get this far, as the grid's
// constructor leaves them out.
bool CNxListColumn::IsShown() { return strcmp(Repaired(m_set, "active", "1"), "0") != 0; }

void CNxListColumn::SetShown(bool shown) { SetAttrString(m_set, NxAtom("active"), shown ? "1" : "0"); }

int CNxListColumn::GetDefaultWidth() { return Pixels(Repaired(m_set, "screen_width_default", "100")); }

void CNxListColumn::SetWidth(int width)
{
  CString text;
  text.Format("%d", width);
  SetAttrString(m_set, NxAtom("screen_width"), text);
  // Forgotten here so that CAuditraColumnLayout::Measure divides the new width again at the next
  // paint. The character sizes stay, as they do not depend on the width.
  m_widthInChars = -1;
}

void CNxListColumn::ResetWidth() { SetWidth(GetDefaultWidth()); }

CAuditraListColumn::~CAuditraListColumn()
{
  // The column owns its cell and its value objects, and holds one counted reference on the last
  // search.
  delete m_cell;
  for (CNxMenuObj *v : m_enumValues)
    delete v;
  if (m_lastSearch)
    nxset_release(m_lastSearch);
}

const char *CAuditraListColumn::GetSetName() const
{
  const char *name = m_set ? m_set->Name().Text() : "";
  // The fallback is the key given through SetEntryName, so that call has to come before Setup,
  // which takes the field name from here.
  return *name ? name : m_entryName.GetString();
}

const char *CAuditraListColumn::GetTitle()
{
  const char *name = GetName();
  return name && *name ? name : GetSetName();
}

// Must run only once per column: a second run would overwrite m_cell without deleting it and
// append the enumerated values again.
void CAuditraListColumn::Setup()
{
  m_fieldName = Lower(GetSetName());
  // Called for its side effect alone: the key is in the set afterwards, and the returned text is
  // not needed.
  Repaired(m_set, "icon-name", "symbol-host");
  const char *selectionType = Repaired(m_set, "selection_type", "not-implemented");
  m_longTitle = GetTitle();
  if (HasAttr(m_set, NxAtom("long-text-rid"))) {
    CString s;
    // When the resource cannot be loaded, the long title stays the plain title set above.
    if (s.LoadString(UINT(atoi(GetAttrString(m_set, NxAtom("long-text-rid"))))))
      m_longTitle = s;
  }
  // The names and titles are set before this because the cell sets itself up from the column.
  // m_enumValues is still empty here, so the cell cannot take the values from it.
  m_cell = CreateCellObject(this);
  SetLastSearch(nullptr);
  bool enumerated = !strcmp(selectionType, "enum") || !strcmp(selectionType, "enum_and_other") ||
                    !strcmp(selectionType, "text_icon_interface");
  NxSet *vals = enumerated && m_set ? m_set->Find(NxAtom("selection_enum_vals")) : nullptr;
  // Null entries are skipped. A value whose set has no name goes by its key in the list.
  for (int i = 0; vals && i < vals->Count(); ++i)
    if (NxSet *value = vals->ValueAt(i))
      m_enumValues.push_back(MakeValueObject(value, *value->Name().Text() ? value->Name().Text() : vals->KeyAt(i).Text()));
}

void CAuditraListColumn::SetLastSearch(NxSet *search)
{
  // The new reference is taken before the old one is given back, so passing the set already held
  // cannot destroy it in between.
  if (search)
    nxset_addref(search);
  if (m_lastSearch)
    nxset_release(m_lastSearch);
  m_lastSearch = search;
}

// The caller owns the cell returned. The type is compared with case, so "Icon" gives a text cell,
// as does a column with no set.
CCellObject *CreateCellObject(CAuditraListColumn *column)
{
  const char *type = column->GetSet() ? GetAttrString(column->GetSet(), NxAtom("cell_type")) : "";
  type = type ? type : "";
  CCellObject *cell;
  if (!strcmp(type, "icon"))
    cell = new CCellIconObject;
  else if (!strcmp(type, "text_icon"))
    cell = new CCellTextIconObject;
  else
    cell = new CCellTextObject;
  cell->SetupFromColumn(column);
  return cell;
}

CString FitTextToWidth(CDC *dc, const char *text, int width)
{
  text = text ? text : "";
  int length = int(strlen(text));
  // The comparison is strict: a text exactly as wide as the space is shortened too.
  if (dc->GetTextExtent(text, length).cx < width)
    return text;
  int dots = dc->GetTextExtent("..", 2).cx;
  // This also catches a zero or negative width, which PaintHeader can pass for a column cut at a
  // strip's edge.
  if (dots > width)
    return "";
  // The longest prefix, at most one character short of the whole, whose
  // extent leaves room for "..": extents grow with the length, so halve.
  int lo = 0, hi = length - 1;
  // Rounding mid up makes lo = mid advance each time; rounded down, the loop would hang once hi is
  // lo + 1. With characters and dots 10 pixels wide each, "Hostname" in 60 pixels has 40 left for
  // the prefix: mid 4 fits, 6 and 5 do not, and the result is "Host..".
  while (lo < hi) {
    int mid = (lo + hi + 1) / 2;
    if (dc->GetTextExtent(text, mid).cx <= width - dots)
      lo = mid;
    else
      hi = mid - 1;
  }
  return CString(text, lo) + "..";
}

// ------------------------------------------------------------ layout

CNxColumnLayout::~CNxColumnLayout()
{
  for (CAuditraListColumn *c : m_columns)
    delete c;
}

CAuditraListColumn *CNxColumnLayout::GetColumn(int index) const
{
  // Out of range, also the -1 of a failed search, gives null, and the methods below that take an
  // index turn that into false or 0.
  return index >= 0 && index < int(m_columns.size()) ? m_columns[size_t(index)] : nullptr;
}

int CNxColumnLayout::FindColumn(const char *name) const
{
  for (size_t i = 0; name && i < m_columns.size(); ++i)
    if (strcasecmp(m_columns[i]->GetSetName(), name) == 0)
      return int(i);
  return -1;
}

CAuditraListColumn *CNxColumnLayout::ColumnAtX(int x, int *index, int *left) const
{
  int right = 0;
  for (size_t i = 0; i < m_columns.size(); ++i) {
    CAuditraListColumn *c = m_columns[i];
    if (!c->IsShown())
      continue;
    int l = right;
    right += c->GetWidth();
    // Both edges are left out. With widths 100 and 50, x = 100 belongs to neither column and the
    // search ends with -1. On a miss *left is not written.
    if (l < x && x < right) {
      if (index)
        *index = int(i);
      if (left)
        *left = l;
      return c;
    }
  }
  if (index)
    *index = -1;
  return nullptr;
}

bool CNxColumnLayout::IsColumnShown(int index) const
{
  CAuditraListColumn *c = GetColumn(index);
  return c && c->IsShown();
}

bool CNxColumnLayout::ShowColumn(int index, bool shown, CWnd *view)
{
  CAuditraListColumn *c = GetColumn(index);
  if (!c)
    return false;
  // The result tells whether the column exists, not whether it changed. The scroll range is
  // recomputed only on a real change, as hidden columns take no width.
  if (c->IsShown() != shown) {
    c->SetShown(shown);
    UpdateScrollSizes(view);
  }
  return true;
}

int CNxColumnLayout::GetColumnWidthAt(int index) const
{
  CAuditraListColumn *c = GetColumn(index);
  return c ? c->GetWidth() : 0;
}

int CNxColumnLayout::GetDefaultWidth(int index) const
{
  CAuditraListColumn *c = GetColumn(index);
  return c ? c->GetDefaultWidth() : 0;
}

bool CNxColumnLayout::SetColumnWidth(CWnd *view, int index, int width)
{
  CAuditraListColumn *c = GetColumn(index);
  if (!c)
    return false;
  c->SetWidth(std::max(0, width));
  UpdateScrollSizes(view);
  return true;
}

bool CNxColumnLayout::ResetColumnWidth(CWnd *view, int index)
{
  CAuditraListColumn *c = GetColumn(index);
  if (!c)
    return false;
  c->ResetWidth();
  UpdateScrollSizes(view);
  return true;
}

int CNxColumnLayout::TotalWidth() const
{
  int total = 0;
  for (CAuditraListColumn *c : m_columns)
    if (c->IsShown())
      total += c->GetWidth();
  return total;
}

std::vector<int> CNxColumnLayout::ShownWidths() const
{
  std::vector<int> widths;
  for (CAuditraListColumn *c : m_columns)
    if (c->IsShown())
      widths.push_back(c->GetWidth());
  return widths;
}

std::vector<CNxColumnLayout::Placed> CNxColumnLayout::PlacedColumns(CDC *dc) const
{
  // The strip counts only on a printer, so a screen paint during a print still gets all shown
  // columns at their normal places.
  const NxPrintStrip *strip = dc && dc->IsPrinting() ? m_strip : nullptr;
  std::vector<Placed> placed;
  int first = -1, firstWidth = 0;
  int x = 0;
  for (size_t i = 0; i < m_columns.size(); ++i) {
    CAuditraListColumn *c = m_columns[i];
    if (!c->IsShown())
      continue;
    int w = c->GetWidth();
    // The first shown column is remembered even when the strip does not show it, since it may have
    // to be repeated below.
    if (first < 0)
      first = int(i), firstWidth = w;
    if (!strip)
      placed.push_back({int(i), x, w, false});
    else if (strip->Shows(x, x + w))
      placed.push_back({int(i), strip->ToStrip(x), w, false});
    x += w;
  }
  // The repeated column is narrowed to the strip's key width: a first column of 120 with a key of
  // 80 is placed at 0 with width 80.
  if (strip && strip->key > 0 && first >= 0)
    placed.push_back({first, 0, std::min(firstWidth, strip->key), true});
  return placed;
}

void CNxColumnLayout::SetHeaderTextColor(COLORREF colour)
{
  for (CAuditraListColumn *c : m_columns)
    c->m_headerTextColour = colour;
}

void CNxColumnLayout::UpdateScrollSizes(CWnd *view)
{
  auto *scroll = view && view->IsKindOf(RUNTIME_CLASS(CScrollView)) ? static_cast<CScrollView *>(view) : nullptr;
  // Only the width follows the columns. The height is read back from the view and set again, so it
  // stays what SetScrollHeight last gave it.
  if (scroll)
    SetScrollHeight(view, scroll->GetTotalSize().cy);
}

void CNxColumnLayout::SetScrollHeight(CWnd *view, int height)
{
  if (view && view->IsKindOf(RUNTIME_CLASS(CScrollView)))
    static_cast<CScrollView *>(view)->SetScrollSizes(MM_TEXT, CSize(TotalWidth(), height));
}

// The zone reaches 8 pixels left of a border, and from the border itself 8 pixels right. With
// widths 100 and 12 the borders are at 100 and 112: x = 95 and x = 102 give column 0, but x = 105
// gives column 1, whose own zone starts at 104.
int CNxColumnLayout::HitTestBorder(int x, int y, int *left) const
{
  if (y <= 0 || y >= kHeaderHeight)
    return -1;
  int right = 0;
  int remembered = -1, rememberedLeft = 0;
  for (size_t i = 0; i < m_columns.size(); ++i) {
    CAuditraListColumn *c = m_columns[i];
    if (!c->IsShown())
      continue;
    int l = right;
    right += c->GetWidth();
    // Inside the column's own zone (left of its border) it wins, even over
    // the zone right of the previous border.
    if (right - kBorderZone < x && x < right) {
      if (left)
        *left = l;
      return int(i);
    }
    // Only the next shown column can claim a point right of the remembered border, and it was just
    // tested, so the search can stop.
    if (remembered >= 0)
      break;
    if (right <= x && x < right + kBorderZone) {
      remembered = int(i);
      rememberedLeft = l;
    }
  }
  if (remembered >= 0 && left)
    *left = rememberedLeft;
  return remembered;
}

bool CNxColumnLayout::OnMouseMove(CWnd *view, int x, int y)
{
  // m_dragState is 0 away from a border, 1 over one and 2 while dragging. Outside a drag a move
  // only updates the state that OnSetCursor reads.
  if (m_dragState != 2) {
    m_dragState = HitTestBorder(x, y, nullptr) >= 0 ? 1 : 0;
    return m_dragState != 0;
  }
  CAuditraListColumn *c = GetColumn(m_dragIndex);
  if (!c)
    return false;
  // Measured from the left edge noted when the button went down: with the edge at 100, x = 130
  // gives width 30, and any x left of 100 gives 0. The width goes into the column's set at every
  // move, but the scroll range waits for the button's release.
  int width = std::max(0, x - m_dragLeft);
  c->SetWidth(width);
  int lineX = m_dragLeft + width;
  if (lineX != m_dragLine && view) {
    // The drag line: an inverting vertical line, first over the old one.
    CClientDC dc(view);
    CRect client;
    view->GetClientRect(&client);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen *oldPen = dc.SelectObject(&pen);
    // R2_NOT inverts what is on the screen, so drawing the same line a second time brings the old
    // pixels back. The raster mode is put back afterwards.
    int oldRop = dc.SetROP2(R2_NOT);
    if (m_dragLine >= 0) {
      dc.MoveTo(m_dragLine, 0);
      dc.LineTo(m_dragLine, client.bottom);
    }
    dc.MoveTo(lineX, 0);
    dc.LineTo(lineX, client.bottom);
    dc.SetROP2(oldRop);
    // The local pen must be out of the device context before it is destroyed at the end of this
    // block.
    dc.SelectObject(oldPen);
    m_dragLine = lineX;
  }
  return true;
}

bool CNxColumnLayout::OnSetCursor()
{
  // Relies on the last OnMouseMove; false leaves the cursor to the caller.
  if (m_dragState == 0)
    return false;
  SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
  return true;
}

bool CNxColumnLayout::OnLButtonDown(CWnd *view, int x, int y)
{
  int left = 0;
  int index = HitTestBorder(x, y, &left);
  if (index < 0)
    return false;
  m_dragIndex = index;
  m_dragLeft = left;
  m_dragState = 2;
  // -1 means no line is on the screen yet, so the first move draws one without inverting an old
  // one.
  m_dragLine = -1;
  // With the capture the view keeps getting the moves and the release when the mouse leaves it
  // during the drag.
  if (view)
    SetCapture(view);
  return true;
}

bool CNxColumnLayout::OnLButtonUp(CWnd *view, int x, int y)
{
  if (m_dragState != 2)
    return false;
  ReleaseCapture();
  // The state is cleared before OnMouseMove so that this call only tests for a border under the
  // mouse. The width stays the one set by the last move of the drag.
  m_dragState = 0;
  m_dragLine = -1;
  OnMouseMove(view, x, y);
  UpdateScrollSizes(view);
  // The whole view is repainted with the new widths, which also removes the last drag line.
  if (view)
    view->Invalidate(TRUE);
  return true;
}

void CNxColumnLayout::PaintHeader(CDC *dc, const RECT &client, int index, bool highlighted)
{
  const bool printing = dc->IsPrinting();
  const COLORREF grey = RGB(128, 128, 128), light = RGB(192, 192, 192);
  CPen black(PS_SOLID, 1, RGB(0, 0, 0)), white(PS_SOLID, 1, RGB(255, 255, 255)), shadow(PS_SOLID, 1, grey);
  COLORREF background = printing ? RGB(255, 255, 255) : highlighted ? GetSysColor(COLOR_HIGHLIGHT) : light;
  CPen *oldPen = dc->SelectObject(&black);
  COLORREF oldBk = dc->SetBkColor(background);
  COLORREF oldText = dc->GetTextColor();
  int oldMode = dc->SetBkMode(TRANSPARENT);
  const int h = kHeaderHeight;
  int x = 0;
  for (const Placed &p : PlacedColumns(dc)) {
    CAuditraListColumn *c = m_columns[size_t(p.index)];
    const int w = p.width;
    x = p.left;
    // Columns not asked for are still walked, so x ends up behind the last one.
    if (index == -1 || index == p.index) {
      // A column repeated on a printed strip covers what a cut column drew under it.
      if (!printing || p.repeated)
        dc->FillSolidRect(x, 0, w, h, background);
      dc->SelectObject(&black);
      // The black lines run along the bottom and the right edge. LineTo leaves out its end point,
      // so the last line goes to -1 to reach the pixel at y = 0.
      dc->MoveTo(x, h - 1);
      dc->LineTo(x + w - 1, h - 1);
      dc->LineTo(x + w - 1, -1);
      // On the screen a white edge at the left and top and a grey one inside the black lines make
      // the cell look raised; paper gets the black lines only.
      if (!printing) {
        dc->SelectObject(&white);
        dc->MoveTo(x, h - 2);
        dc->LineTo(x, 0);
        dc->LineTo(x + w - 1, 0);
        dc->SelectObject(&shadow);
        dc->MoveTo(x + 1, h - 2);
        dc->LineTo(x + w - 2, h - 2);
        dc->LineTo(x + w - 2, 0);
      }
      // The title gives up 8 pixels of the width, so 9 is the least that leaves it a pixel.
      if (w >= 9 && h >= 4) {
        dc->SetTextColor(printing ? RGB(0, 0, 0) : highlighted ? RGB(255, 255, 255) : c->m_headerTextColour);
        // A column cut at a printed strip's edge has its title over the part shown.
        int left = x, right = x + w;
        // A column placed at -30 with width 100 on a strip with key 0 gets its title over 0 to 70,
        // provided the strip is at least that wide. The repeated column is already narrowed and
        // needs no cut.
        if (m_strip && printing && !p.repeated) {
          left = std::max(left, m_strip->key);
          right = std::min(right, m_strip->Width());
        }
        CString title = FitTextToWidth(dc, c->GetTitle(), right - left - 8);
        CRect text(left + 1, 1, right - 7, h - 2);
        dc->DrawText(title, &text, DT_SINGLELINE | DT_VCENTER);
      }
    }
    x += w;
  }
  // With no shown column x is still 0 and the whole header is drawn empty.
  if (index == -1 && !printing && x < client.right) {
    // The strip after the last column: an empty header.
    dc->FillSolidRect(x, 0, client.right - x, h, light);
    dc->SelectObject(&black);
    dc->MoveTo(x, h - 1);
    dc->LineTo(client.right, h - 1);
    dc->SelectObject(&white);
    dc->MoveTo(x, 0);
    dc->LineTo(client.right, 0);
    dc->SelectObject(&shadow);
    dc->MoveTo(x, h - 2);
    dc->LineTo(client.right, h - 2);
  }
  // Colours, mode and pen go back to what the caller had. The pen matters most: the three pens
  // here are destroyed on return and may not stay selected.
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldText);
  dc->SetBkColor(oldBk);
  dc->SelectObject(oldPen);
}

// Nothing is copied on the screen; the rows are repainted from their records at once. With room
// for 5 rows, row 3 repaints only 83 to 103, while row 5 repaints 23 to 123. No erase is asked for
// because PaintRow fills the background itself.
void CNxColumnLayout::ScrollUpOneRow(CWnd *view, const RECT &client, int row)
{
  int rows = RowsInRect(client);
  if (rows <= 0 || !view)
    return;
  CRect band;
  if (row < rows)
    band = CRect(client.left, RowTop(row), client.right, RowTop(row) + kRowHeight);
  else  // the rows move up by one: the band from row 0 to the new last row
    band = CRect(client.left, RowTop(0), client.right, RowTop(rows));
  view->InvalidateRect(&band, FALSE);
  view->UpdateWindow();
}

// All rows change places here, so the whole band of full rows is repainted at once.
void CNxColumnLayout::ScrollDownOneRow(CWnd *view, const RECT &client)
{
  int rows = RowsInRect(client);
  if (rows <= 0 || !view)
    return;
  CRect band(client.left, RowTop(0), client.right, RowTop(rows));
  view->InvalidateRect(&band, FALSE);
  view->UpdateWindow();
}

void CNxColumnLayout::InvalidateFromRow(CWnd *view, const RECT &client, int row)
{
  if (!view)
    return;
  CRect band(client.left, RowTop(row), client.right, client.bottom);
  // There is no UpdateWindow here, so the repaint waits for the next paint message. The band
  // reaches the bottom of the client area and so covers the space below the rows too.
  view->InvalidateRect(&band, FALSE);
}

// ------------------------------------------------------------ the log grid

CAuditraColumnLayout::CAuditraColumnLayout(NxSet *fields, CAuditraRecordClient *client) : m_client(client)
{
  // A null fields set gives a layout without columns.
  for (int i = 0; fields && i < fields->Count(); ++i) {
    NxSet *entry = fields->ValueAt(i);
    if (!entry)
      continue;
    const char *active = GetAttrString(entry, NxAtom("active"));
    // Such an entry gets no column at all, unlike one with "0", which gets a hidden one. Column
    // indexes can therefore differ from the positions in fields.
    if (active && !strcmp(active, "2"))
      continue;
    auto *column = new CAuditraListColumn;
    column->SetEntryName(fields->KeyAt(i).Text());
    column->AttachSet(entry);
    column->SetCategory(nullptr);
    column->OnLoaded();
    column->Setup();
    m_columns.push_back(column);
  }
}

CAuditraColumnLayout::~CAuditraColumnLayout() = default;

const char *CAuditraColumnLayout::GetLongTitleAt(int index) const
{
  CAuditraListColumn *c = GetColumn(index);
  return c ? c->GetLongTitle() : nullptr;
}

void CAuditraColumnLayout::Measure(CDC *dc, CAuditraListColumn *c)
{
  if (c->m_averageCharWidth <= 0) {
    CSize extent = dc->GetTextExtent("Abcdefghijklmnopqrstuvwxyz", 26);
    // At least 1, as the next step divides by it. An alphabet 182 pixels wide gives 7, and a
    // column of 100 pixels then holds 14 characters.
    c->m_averageCharWidth = std::max(1, int(extent.cx / 26));
    c->m_charHeight = extent.cy;
  }
  if (c->m_widthInChars < 0)
    c->m_widthInChars = c->GetWidth() / c->m_averageCharWidth;
}

void CAuditraColumnLayout::Paint(CDC *dc, const RECT &client, CWnd *view, int rows)
{
  const bool printing = dc->IsPrinting();
  // At least as wide as the client area, so that a row's background reaches the right edge when
  // the columns do not.
  int total = std::max(TotalWidth(), int(client.right - client.left));
  // The header is painted straight onto the target each time: it is a
  // handful of lines and titles, and the texts stay where tests read them.
  CRect header(client.left, 0, std::max(LONG(total), client.right), kHeaderHeight);
  PaintHeader(dc, header, -1, false);
  CFont *font = nullptr;
  // Chosen after the header, which is thus drawn in the font the caller selected. The rows and
  // Measure use this one.
  CFont *oldFont = NxDrawGetFont(dc, 8, &font) && font ? dc->SelectObject(font) : nullptr;
  CString previous;
  bool previousSelected = false;
  for (int row = 0; row < rows; ++row) {
    // Rows past the client's slots have no record: they get an empty colour name and count as not
    // selected.
    bool inPage = row < CAuditraRecordClient::kSlots;
    CString colour = inPage ? Record(row, printing).GetColor(m_colors) : CString();
    // The colour is set only when it differs from the row before, since the device context keeps
    // it between rows. PaintRow relies on it for the rows on the screen.
    if (row == 0 || colour != previous || previousSelected)
      dc->SetTextColor(ColorFromName(colour));
    previous = colour;
    previousSelected = inPage && Record(row, printing).IsSelected();
    if (printing) {
      PaintRow(view, client, dc, row, true, nullptr, nullptr);
    } else {
      CRect rowRect(0, RowTop(row), total, RowTop(row) + kRowHeight);
      CRect clip;
      dc->GetClipBox(&clip);
      PaintRow(view, client, dc, row, false, &rowRect, &clip);
    }
  }
  PaintBelowRows(view, client, dc, rows);
  if (oldFont)
    dc->SelectObject(oldFont);
}

const CAuditraLogRecord &CAuditraColumnLayout::Record(int row, bool printing) const
{
  // A printed page draws the page printed; the screen its own, which a
  // print keeps aside while the page it prints is held.
  return printing ? m_client->GetRecord(row) : m_client->GetShownRecord(row);
}

void CAuditraColumnLayout::PaintRow(CWnd *, const RECT &client, CDC *dc, int row, bool printing, const RECT *rowRect,
                                    const RECT *clip)
{
  CRect clipBox;
  if (clip)
    clipBox = *clip;
  else
    dc->GetClipBox(&clipBox);
  // Outside the page record and set are null, and the cells then load an empty text, so the row is
  // painted blank.
  const CAuditraLogRecord *record =
      row >= 0 && row < CAuditraRecordClient::kSlots ? &Record(row, printing) : nullptr;
  NxSet *set = record ? record->Set() : nullptr;
  // Paper gets black text whatever colour the record has on the screen.
  CString colourName = printing ? CString("black") : record ? record->GetColor(m_colors) : CString();
  bool selected = record && record->IsSelected();
  CRect r;
  // A printed strip is as wide as its page, so the full width of all columns does not apply there.
  if (rowRect)
    r = *rowRect;
  else
    r = CRect(0, RowTop(row), printing && m_strip ? int(client.right) : std::max(TotalWidth(), int(client.right)),
              RowTop(row) + kRowHeight);
  COLORREF oldText = dc->GetTextColor(), oldBk = dc->GetBkColor();
  if (selected) {
    dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    dc->SetBkColor(GetSysColor(COLOR_HIGHLIGHT));
  } else if (printing && dc->GetTextColor() != ColorFromName(colourName)) {
    dc->SetTextColor(ColorFromName(colourName));
  }
  // The whole row is filled first with the normal or the highlight background, and the cells are
  // drawn on top.
  dc->FillSolidRect(&r, dc->GetBkColor());
  int x = 0;
  for (const Placed &p : PlacedColumns(dc)) {
    CAuditraListColumn *c = m_columns[size_t(p.index)];
    CRect cellRect(p.left, r.top, p.left + p.width, r.top + kRowHeight);
    // The repeated column is drawn without the clip test; others outside the clip box are skipped.
    if (p.repeated || Intersects(cellRect, clipBox)) {
      Measure(dc, c);
      CCellObject *cell = c->GetCell();
      // The cell still holds the previous row's state, so value, colour, selection and metrics are
      // all loaded before Draw.
      cell->SetValue(set);
      cell->SetTextColor(dc->GetTextColor());
      cell->SetSelected(selected);
      cell->SetMetrics(c->m_widthInChars, c->m_charHeight, c->m_averageCharWidth);
      cell->Draw(dc, &cellRect);
    }
    // The repeated column comes last but stands at the left, so the furthest right edge is kept:
    // after columns ending at 500, a repeated one ending at 80 leaves x at 500.
    x = std::max(x, p.left + p.width);
  }
  if (x < client.right) {
    CRect rest(x, r.top, client.right, r.top + kRowHeight);
    DrawCellItem(dc, &rest, 0, nullptr, "", AUDITRA_CELL_TEXT | (selected ? DWORD(AUDITRA_CELL_SELECTED) : DWORD(0)),
                 dc->GetTextColor());
  }
  // Only the highlight is undone. The black set for a printed row stays, so the following rows
  // need not set it again.
  if (selected) {
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBk);
  }
}

void CAuditraColumnLayout::PaintBelowRows(CWnd *, const RECT &client, CDC *dc, int rows)
{
  CRect below(client.left, RowTop(rows), std::max(client.right, LONG(TotalWidth())), client.bottom);
  // Nothing is left to paint when the rows reach the bottom of the client area.
  if (below.top >= below.bottom)
    return;
  CRect clip;
  dc->GetClipBox(&clip);
  if (Intersects(below, clip))
    DrawCellItem(dc, &below, 0, nullptr, "", AUDITRA_CELL_TEXT, dc->GetTextColor());
}

void CAuditraColumnLayout::WriteRowText(FILE *file, NxSet *record)
{
  // Uses the same cells as the painting and leaves this record in them, which does no harm because
  // PaintRow loads a cell before drawing it.
  for (CAuditraListColumn *c : m_columns) {
    if (!c->IsShown())
      continue;
    CCellObject *cell = c->GetCell();
    cell->SetValue(record);
    cell->WriteText(file);
  }
  // Exported logs are read by tools that expect CR LF line ends.
  fputs("\r\n", file);
}

bool CAuditraColumnLayout::SelectRowAt(int, int y, int *row)
{
  // Only rows that hold a record can be hit. The edges are left out: y = 43, between rows 0 and 1,
  // hits neither.
  int filled = m_client->FilledCount();
  int hit = -1;
  for (int i = 0; i < filled; ++i)
    if (RowTop(i) < y && y < RowTop(i + 1)) {
      hit = i;
      break;
    }
  // One selected row at most: every other mark is cleared, also below the hit.
  m_client->SelectSlot(hit);
  // On a miss the caller gets -1 here along with the false result.
  if (row)
    *row = hit;
  return hit >= 0;
}

bool CAuditraColumnLayout::EditColumnSelection(CAuditraListColumn *column, NxSet *selections)
{
  if (!column || !selections)
    return false;
  // Both names are lowered, so a criterion matches its column in any case. Only the first match is
  // edited.
  CString name = Lower(column->GetSetName());
  int found = -1;
  for (int i = 0; i < selections->Count() && found < 0; ++i) {
    NxSet *type = selections->ValueAt(i)->Find(NxAtom("type"));
    if (type && Lower(type->Name().Text()) == name)
      found = i;
  }
  NxSet *edited = nullptr;
  // Nothing in selections has been touched before this, so a cancelled dialog leaves the list as
  // it was. A confirmed one that leaves edited null means the criterion was removed.
  if (!EditColumnCriterion(column, &edited, found >= 0 ? selections->ValueAt(found) : nullptr))
    return false;
  if (found >= 0) {
    // The old criterion goes and the rest are renumbered before the new one gets its name from the
    // count. With three criteria and the second edited, two remain and the new one becomes
    // srule_3, a number the old third one has just given up.
    selections->RemoveAt(found);
    RenumberSelections(selections);
  }
  if (edited) {
    CString entry;
    entry.Format("srule_%d", selections->Count() + 1);
    edited->Rename(NxAtom(entry.GetString()));
    selections->Add(NxAtom(""), edited);
    // Gives back the reference received from the dialog; the list holds the set from here on.
    nxset_release(edited);
  }
  return true;
}

NxSet *CAuditraColumnLayout::FindInColumn(CAuditraListColumn *column)
{
  NxSet *find = nullptr;
  return column && RunColumnFind(column, &find) ? find : nullptr;
}

NxSet *CAuditraColumnLayout::FindInAllColumns()
{
  // Built at the first call and kept, so that the column's last search is still there the next
  // time.
  static std::unique_ptr<CAuditraListColumn> all;
  if (!all) {
    NxSet *set = new NxSet(NxAtom("search_all_fields"));
    set->Add(NxAtom("text-rid"), new NxSet(NxAtom("281")));
    all = std::make_unique<CAuditraListColumn>();
    // The same order as in the constructor: set, category, load hook, Setup. No entry name is
    // needed, as this set has a name of its own, and without a cell_type the column gets a text
    // cell.
    all->AttachSet(set);
    all->SetCategory(nullptr);
    all->OnLoaded();
    all->Setup();
  }
  return FindInColumn(all.get());
}
