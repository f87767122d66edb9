/*
 * Turns a module's attributes and its product notifications into display cells, through one
 * handler per product. InitCells decides whether a product is present and sets the starting state,
 * ReadProductInfo later overwrites the cells, and the summary and detail page are made from the
 * cells alone. The state is kept as an icon index in cell 0 and as text and a good flag in cell 1.
 * LoadIcons has to run before any cells are filled, because those indexes are stored in cells and
 * later compared to find the status wording. The handler list makes the same calls on its
 * handlers, matching flags and cells by position.
 */
#include "nodeboard/sshandlers.h"

#include <cstring>

#include "nodeboard/res/nbres.h"
#include "nxset/nxset.h"
#include "platform/qt/gdi.h"

namespace {

// An attribute's value is the name of the set found under its key. A null set or a missing key
// gives null, which Is accepts and never matches, so callers can chain the two without checks.
const char *Text(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

bool Is(const char *text, const char *value) { return text && !strcmp(text, value); }

NxSet *ResultOf(NxSet *notification)
{
  NxSet *body = notification ? notification->Find(NxAtom("body")) : nullptr;
  return body ? body->Find(NxAtom("result")) : nullptr;
}

// The result of a product-information notification, the cells first grown
// to the handler's column count; null when the notification has none.
NxSet *ProductResult(NxSet *notification, CSsCells &cells, int columnCount)
{
  // Cells only grow here, and what they hold is kept. The readers then index up to their column
  // count without further checks.
  if (cells.size() < size_t(columnCount))
    cells.resize(size_t(columnCount));
  return ResultOf(notification);
}

// The next "product" entry of the iteration that names the product.
NxSet *NextProduct(NxSetIter &it, const char *productName)
{
  // The iterator stays behind the entry returned, so calling again with the same iterator goes on
  // to the next match.
  while (NxSet *entry = it.Next())
    if (Is(Text(entry, "product_name"), productName))
      return entry;
  return nullptr;
}

void ClearFieldTexts(CSsCells &cells)
{
  // Cells 0 and 1 hold the status and are left alone; the product's fields start at cell 2.
  for (size_t i = 2; i < cells.size(); ++i)
    cells[i].text.Empty();
}

// The first "Status" column shows the icon of cell 0, the second the text of cell 1. The remaining
// columns pair with the field table in order, so column i takes field i - 2: seven columns need
// five fields. A column added here needs its field and the count in the config changed too.
const CSsColumnDef kNxColumns[] = {{"Status", 1},      {"Status", 0},   {"Policy Name", 0}, {"Installed At", 0},
                                   {"Accepted", 0},    {"Dropped", 0},  {"Logged", 0}};
const char *const kNxFields[] = {"policy_name", "date", "accepted", "rejected", "logged"};
const CSsColumnDef kQdColumns[] = {{"Status", 1},        {"Status", 0},          {"Policy Name", 0},
                                   {"Conversations", 0}, {"Pending Packets", 0}, {"Pending Bytes", 0}};
const char *const kQdFields[] = {"policy_name", "conversations", "pending_packets", "pending_bytes"};
const CSsColumnDef kCompressionColumns[] = {{"Status", 1}, {"Status", 0}};
const CSsColumnDef kHaColumns[] = {{"Status", 1}, {"Status", 0}, {"Started", 0}, {"Priority", 0}};
// The order is that of the handler's icon enum, from kNone to kProduct, since LoadIcons stores
// entry i in m_icon[i].
const UINT kHaIcons[8] = {169, 159, 200, 155, 168, 167, 194, 188};

// Handlers keep a reference to their config, not a copy, so it has to outlive them; these are
// static. The icon list follows the enum order kNone to kProduct.
const CSsStateProductHandler::Config kNxConfig = {
    "Tunvara && Nexora", "Nexora", "firewall", "installed", "nexora", kNxColumns, 7, kNxFields,
    {169, 159, 155, 168, 167, 164}};
const CSsStateProductHandler::Config kQdConfig = {
    "Quaydam", "QD-1", "quaydam", "installed", "quaydam", kQdColumns, 6, kQdFields,
    {169, 159, 155, 168, 167, 165}};
// With two columns there are no field cells, so the field loop never runs and the null table is
// not touched.
const CSsStateProductHandler::Config kCompressionConfig = {
    "Compression", "Cmp", "compression", "installed", "compression", kCompressionColumns, 2, nullptr,
    {169, 159, 155, 168, 167, 166}};

}  // namespace

// ---------------------------------------------------------------------------

CSsIconTable::CSsIconTable() { Reset(); }

// Starts an empty list again. Indexes handed out before no longer name their pictures, so the
// handlers have to load their icons anew.
void CSsIconTable::Reset()
{
  m_images.DeleteImageList();
  m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
  m_count = 0;
}

int CSsIconTable::Add(UINT iconId)
{
  if (m_count >= kCapacity)
    return -1;
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(NbIconName(iconId, 16).c_str()))
    return -1;
  // Magenta pixels become the transparent part of the icon.
  if (m_images.Add(&bitmap, RGB(255, 0, 255)) < 0)
    return -1;
  // The count rises only after a successful add, which keeps it equal to the next picture's index
  // in the list.
  return m_count++;
}

// ---------------------------------------------------------------------------

CSsStateProductHandler::CSsStateProductHandler(const Config &config) : m_config(config)
{
  m_desc.displayName = config.displayName;
  m_desc.shortName = config.shortName;
  m_desc.columnCount = config.columnCount;
  m_desc.columns = config.columns;
}

// A present product shows as disconnected until a notification says otherwise. For example,
// "firewall" set to "installed" gives present 1 and the text "Disconnected"; any other value, or
// none, gives 0, the kNone icon and no text.
void CSsStateProductHandler::InitCells(NxSet *module, int &present, CSsCells &cells)
{
  cells.assign(size_t(m_desc.columnCount), CSsCell{});
  present = Is(Text(module, m_config.installAttr), m_config.installValue) ? 1 : 0;
  cells[0].value = m_icon[present ? kDisconnected : kNone];
  cells[1].text = present ? "Disconnected" : "";
  cells[1].value = 0;
}

int CSsStateProductHandler::ReadProductInfo(NxSet *notification, int present, CSsCells &cells)
{
  // An absent product counts as in order, and its cells stay as InitCells left them.
  if (!present)
    return 1;
  NxSet *result = ProductResult(notification, cells, m_desc.columnCount);
  // Without a result only the field texts go; the status icon and text remain as last read.
  if (!result) {
    ClearFieldTexts(cells);
    return 0;
  }
  NxSetIter it(result, NxAtom("product"));
  // Every product keeps its good flag: a product in order is drawn as one,
  // whichever product it is.
  while (NxSet *entry = NextProduct(it, m_config.productName)) {
    cells[1].value = 0;
    const char *state = Text(entry, "state");
    if (Is(state, "installed")) {
      cells[1].text = "Installed";
      cells[0].value = m_icon[kInstalled];
      cells[1].value = 1;
      for (int i = 2; i < m_desc.columnCount; ++i) {
        // A field missing from the entry empties its cell, so no text of an earlier notification
        // lingers.
        const char *field = Text(entry, m_config.fields[i - 2]);
        cells[size_t(i)].text = field ? field : "";
      }
      return 1;
    }
    if (Is(state, "not installed")) {
      cells[1].text = "Not Installed";
      cells[0].value = m_icon[kNotInstalled];
    } else if (Is(state, "disconnected")) {
      cells[1].text = "Disconnected";
      cells[0].value = m_icon[kDisconnected];
    } else if (Is(state, "untrusted")) {
      cells[1].text = "Untrusted";
      cells[0].value = m_icon[kUntrusted];
    }
  }
  ClearFieldTexts(cells);
  return 0;
}

int CSsStateProductHandler::LoadIcons(CSsIconTable &table, int first)
{
  for (int i = 0; i < 6; ++i) {
    int at = table.Add(m_config.icons[i]);
    // When the picture can't be added, the index falls back to the icon's position counted from
    // first.
    m_icon[i] = at >= 0 ? at : first + i;
  }
  m_desc.smallIcon = m_icon[kProduct];
  // The full number of icons is returned even if some failed, so the next handler's first is
  // counted the same way.
  return 6;
}

void CSsStateProductHandler::GetSummaryCell(const CSsCells &cells, CSsTileEntry &out)
{
  out.icon = m_icon[kProduct];
  out.text = cells.size() > 1 ? cells[1].text : CString();
  out.normalColour = cells.size() > 1 ? cells[1].value : 0;
}

// Works back from the icon index in cell 0 to the state. The kNone icon, or empty cells once icons
// are loaded, give an empty text.
const char *CSsStateProductHandler::StatusText(const CSsCells &cells) const
{
  int icon = cells.empty() ? -1 : cells[0].value;
  if (icon == m_icon[kInstalled])
    return "Policy installed";
  if (icon == m_icon[kNotInstalled])
    return "Policy not installed";
  if (icon == m_icon[kDisconnected])
    return "Disconnected";
  if (icon == m_icon[kUntrusted])
    return "Untrusted";
  return "";
}

namespace {
// The pointer belongs to the cell's string and holds only while the cell is unchanged. An index
// past the end gives "".
const char *CellText(const CSsCells &cells, size_t i) { return i < cells.size() ? cells[i].text.GetString() : ""; }
}  // namespace

CSsNXProductHandler::CSsNXProductHandler() : CSsStateProductHandler(kNxConfig) {}

void CSsNXProductHandler::AddDetailPage(CPropertySheet *sheet, const CSsCells &cells)
{
  // The page is a member that each call refills, and the sheet is given its address, so the
  // handler has to outlive the sheet's use of it.
  m_page.Fill(StatusText(cells), CellText(cells, 2), CellText(cells, 3), CellText(cells, 4), CellText(cells, 5),
              CellText(cells, 6));
  sheet->AddPage(&m_page);
}

CSsQDProductHandler::CSsQDProductHandler() : CSsStateProductHandler(kQdConfig) {}

void CSsQDProductHandler::AddDetailPage(CPropertySheet *sheet, const CSsCells &cells)
{
  m_page.Fill(StatusText(cells), CellText(cells, 2), CellText(cells, 3), CellText(cells, 4), CellText(cells, 5));
  sheet->AddPage(&m_page);
}

CSsCompressionProductHandler::CSsCompressionProductHandler() : CSsStateProductHandler(kCompressionConfig) {}

void CSsCompressionProductHandler::AddDetailPage(CPropertySheet *sheet, const CSsCells &cells)
{
  m_page.Fill(StatusText(cells));
  sheet->AddPage(&m_page);
}

// ---------------------------------------------------------------------------

CSsHAProductHandler::CSsHAProductHandler()
{
  m_desc.displayName = "High Availability";
  m_desc.shortName = "HA";
  m_desc.columnCount = 4;
  m_desc.columns = kHaColumns;
}

void CSsHAProductHandler::InitCells(NxSet *module, int &present, CSsCells &cells)
{
  cells.assign(size_t(m_desc.columnCount), CSsCell{});
  present = Is(Text(module, "cluster_member"), "true") ? 1 : 0;
  cells[0].value = m_icon[present ? kDisconnected : kNone];
  cells[1].text = present ? "Disconnected" : "";
  cells[1].value = 0;
}

void CSsHAProductHandler::clear(CSsCells &cells) const
{
  // Indexes cells 0 to 3 directly; ReadProductInfo has grown them to four before calling.
  cells[1].text.Empty();
  cells[0].value = m_icon[kNone];
  cells[2].text.Empty();
  cells[3].text.Empty();
}

int CSsHAProductHandler::ReadProductInfo(NxSet *notification, int present, CSsCells &cells)
{
  if (!present)
    return 1;
  NxSet *result = ProductResult(notification, cells, m_desc.columnCount);
  if (!result) {
    clear(cells);
    return 0;
  }
  NxSetIter it(result, NxAtom("product"));
  // The first entry with "started" true or false settles the result, and both return 1, even when
  // the state is not a good one. Entries with any other value are passed over; if none settles it,
  // the cells are cleared and 0 returned.
  while (NxSet *entry = NextProduct(it, "high-availability")) {
    const char *started = Text(entry, "started");
    if (Is(started, "true")) {
      cells[1].value = 0;
      const char *state = Text(entry, "state");
      if (Is(state, "active")) {
        // An active member reporting a problem keeps the flag at 0; only plain active and stand-by
        // set it to 1.
        if (Is(Text(entry, "blocking_state"), "problem")) {
          cells[1].text = "Active Attention";
          cells[0].value = m_icon[kActiveAttention];
        } else {
          cells[1].text = "Active";
          cells[0].value = m_icon[kActive];
          cells[1].value = 1;
        }
      } else if (Is(state, "not active")) {
        cells[1].text = "Not Active";
        cells[0].value = m_icon[kNotActive];
      } else if (Is(state, "stand-by")) {
        cells[1].text = "Standby";
        cells[0].value = m_icon[kStandBy];
        cells[1].value = 1;
      }
      const char *id = Text(entry, "identifier");
      cells[2].text = "Yes";
      cells[3].text = id ? id : "";
      return 1;
    }
    if (Is(started, "false")) {
      cells[1].text.Empty();
      cells[0].value = m_icon[kNone];
      // A product that isn't started has its identifier read from a different key than a started
      // one.
      const char *id = Text(entry, "ha_identifier");
      cells[2].text = "No";
      cells[3].text = id ? id : "";
      return 1;
    }
  }
  clear(cells);
  return 0;
}

void CSsHAProductHandler::AddDetailPage(CPropertySheet *sheet, const CSsCells &cells)
{
  // An empty status text means the product isn't started or gave no usable entry, and then no page
  // is added.
  if (cells.size() < 4 || cells[1].text.IsEmpty())
    return;
  int icon = cells[0].value;
  const char *status = icon == m_icon[kActive]            ? "Active"
                       : icon == m_icon[kActiveAttention] ? "Active Attention"
                       : icon == m_icon[kNotActive]       ? "Not Active"
                       : icon == m_icon[kStandBy]         ? "Stand By"
                                                          : "";
  m_page.Fill(status, cells[2].text, cells[3].text);
  sheet->AddPage(&m_page);
}

int CSsHAProductHandler::LoadIcons(CSsIconTable &table, int first)
{
  for (int i = 0; i < 8; ++i) {
    int at = table.Add(kHaIcons[i]);
    m_icon[i] = at >= 0 ? at : first + i;
  }
  m_desc.smallIcon = m_icon[kProduct];
  return 8;
}

void CSsHAProductHandler::GetSummaryCell(const CSsCells &cells, CSsTileEntry &out)
{
  out.icon = m_icon[kProduct];
  out.text = cells.size() > 1 ? cells[1].text : CString();
  out.normalColour = cells.size() > 1 ? cells[1].value : 0;
}

// ---------------------------------------------------------------------------

CSsProductHandlerList::~CSsProductHandlerList() { clear(); }

void CSsProductHandlerList::clear()
{
  // The list owns its handlers. Resetting the count also makes Handler return null for every
  // index.
  for (int i = 0; i < m_count; ++i)
    delete m_handlers[i];
  m_count = 0;
}

void CSsProductHandlerList::BuildProductHandlers()
{
  // Clearing first frees the handlers of an earlier build. The order below fixes which position in
  // the present flags and cells belongs to which product, and kMax bounds how many fit. New
  // handlers have no icon indexes until LoadIcons runs.
  clear();
  m_handlers[m_count++] = new CSsNXProductHandler;
  m_handlers[m_count++] = new CSsQDProductHandler;
  m_handlers[m_count++] = new CSsCompressionProductHandler;
  m_handlers[m_count++] = new CSsHAProductHandler;
}

void CSsProductHandlerList::InitCells(NxSet *module, std::vector<int> &present, std::vector<CSsCells> &cells)
{
  present.assign(size_t(m_count), 0);
  cells.resize(size_t(m_count));
  for (int i = 0; i < m_count; ++i)
    m_handlers[i]->InitCells(module, present[size_t(i)], cells[size_t(i)]);
}

int CSsProductHandlerList::ReadProductInfo(NxSet *notification, const std::vector<int> &present,
                                           std::vector<CSsCells> &cells)
{
  int all = 1;
  cells.resize(size_t(m_count));
  for (int i = 0; i < m_count; ++i) {
    // A module without a flag for this handler is treated as not having the product.
    int p = size_t(i) < present.size() ? present[size_t(i)] : 0;
    // A failure doesn't end the loop, so the handlers after it still get to update their cells.
    if (!m_handlers[i]->ReadProductInfo(notification, p, cells[size_t(i)]))
      all = 0;
  }
  return all;
}

void CSsProductHandlerList::AddDetailPages(CPropertySheet *sheet, const std::vector<int> &present,
                                           const std::vector<CSsCells> &cells)
{
  for (int i = 0; i < m_count && size_t(i) < present.size() && size_t(i) < cells.size(); ++i)
    if (present[size_t(i)])
      m_handlers[i]->AddDetailPage(sheet, cells[size_t(i)]);
}

int CSsProductHandlerList::LoadIcons(CSsIconTable &table, int first)
{
  int total = 0;
  // Each handler starts where the one before ended: from first 0 they get 0, 6, 12 and 18, and the
  // total is 26.
  for (int i = 0; i < m_count; ++i)
    total += m_handlers[i]->LoadIcons(table, first + total);
  return total;
}

void CSsProductHandlerList::GetSummaryCells(const std::vector<CSsCells> &cells, std::vector<CSsTileEntry> &out)
{
  out.resize(size_t(m_count));
  // Stands in for cells a module doesn't have yet, giving a tile line with the product's icon and
  // no text.
  static const CSsCells kNoCells;
  for (int i = 0; i < m_count; ++i)
    m_handlers[i]->GetSummaryCell(size_t(i) < cells.size() ? cells[size_t(i)] : kNoCells, out[size_t(i)]);
}

void CSsProductHandlerList::GetColumnInfo(CSsProductDescriptor **out)
{
  // The caller's array needs room for Count() pointers. They point into the handlers and die with
  // them at the next build.
  for (int i = 0; i < m_count; ++i)
    out[i] = &m_handlers[i]->Descriptor();
}
