/*
 * Turns the managed modules into what the views show: rows, columns, groups, tiles and a detail
 * sheet. LoadIcons comes first, because it builds the product handlers that lay out each record's
 * cells and fetches the descriptors the column methods walk. LoadModules then makes the records
 * and the display list, and ApplyProductInfo later overwrites one record in place. A display row
 * is an index into m_display, which holds indices into m_modules, so replacing the records calls
 * for a new display list.
 */
#include "nodeboard/ssmodtable.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "nodeboard/res/nbres.h"
#include "nxset/nxset.h"
#include "platform/qt/gdi.h"
#include "platform/qt/window.h"

namespace {

// A value is read as the name of the entry found under key. A null set gives null just as a
// missing key does, so look-ups can be chained and tested once at the end.
const char *Text(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

// Same order as the SS_ICON_ values: a record's state is used directly as an index here.
const UINT kBaseIcons[4] = {170, 149, 151, 204};

// The four product names the views and the detail sheet recognise.
const char *const kKnownProducts[4] = {"Tunvara && Nexora", "Quaydam", "Compression", "High Availability"};

// Magenta pixels become the transparent part of the image. False if the bitmap does not load or
// the list refuses it.
bool AddIcon(CImageList &list, UINT id, int size)
{
  CBitmap bitmap;
  return bitmap.LoadBitmap(NbIconName(id, size).c_str()) && list.Add(&bitmap, RGB(255, 0, 255)) >= 0;
}

// The cluster a member belongs to: an object reference to it ("#_" and its
// name), as the editor writes it; a plain name is taken as it is.
CString ClusterName(NxSet *value)
{
  if (!value)
    return CString();
  const char *type = Text(value, "type");
  if (type && !strcmp(type, "refobj")) {
    const char *ref = Text(value, "refname");
    if (!ref)
      return CString();
    // "#_gw1" gives "gw1"; a reference without the prefix is kept whole.
    return CString(strncmp(ref, "#_", 2) == 0 ? ref + 2 : ref);
  }
  return CString(value->Name().Text());
}

}  // namespace

CSsModuleTable::CSsModuleTable() = default;
CSsModuleTable::~CSsModuleTable() = default;

CString CSsModuleTable::NowText()
{
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char text[64];
  strftime(text, sizeof text, "%d-%m-%Y at %H:%M:%S", &local);
  return text;
}

void CSsModuleTable::LoadIcons()
{
  m_large.DeleteImageList();
  m_small.DeleteImageList();
  m_large.Create(32, 32, ILC_COLOR24 | ILC_MASK, 0, 1);
  m_small.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
  m_large.SetBkColor(GetSysColor(COLOR_WINDOW));
  m_small.SetBkColor(GetSysColor(COLOR_WINDOW));
  for (UINT id : kBaseIcons) {
    AddIcon(m_large, id, 32);
    AddIcon(m_small, id, 16);
  }
  // Entries 0 to 3 of the icon table: the three states and the plain module
  // (which tiles draw from the large list).
  m_icons.Reset();
  for (UINT id : kBaseIcons)
    m_icons.Add(id);
  // The handlers must exist before they can be counted or asked for descriptors; m_productCount
  // then bounds the loops over m_products.
  m_handlers.BuildProductHandlers();
  m_productCount = m_handlers.Count();
  m_handlers.GetColumnInfo(m_products);
  for (int i = 0; i < m_productCount; ++i)
    m_products[i]->expanded = 1;
  // The base icons go in first, so the position passed here lies behind them and indices 0 to 3
  // stay theirs.
  m_handlers.LoadIcons(m_icons, m_icons.Count());
}

// Starts every record afresh: states return to 0 and earlier product cells are dropped. A null
// list leaves the table empty.
void CSsModuleTable::LoadModules(NxSet *candidates)
{
  m_modules.clear();
  m_moduleIndex.clear();
  CString now = NowText();
  int count = candidates ? candidates->Count() : 0;
  m_modules.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    NxSet *entry = candidates->ValueAt(i);
    CSsModuleRecord r;
    r.table = this;
    r.name = entry->Name().Text();
    const char *v = Text(entry, "ipaddr");
    r.ipaddr = v ? v : "";
    v = Text(entry, "comments");
    r.comments = v ? v : "";
    v = Text(entry, "cluster_member");
    r.clusterMember = v && !strcmp(v, "true");
    r.clusterName = ClusterName(entry->Find(NxAtom("gateway_cluster")));
    r.updated = now;
    r.state = 0;
    m_handlers.InitCells(entry, r.present, r.cells);
    // emplace keeps the first entry, so when two candidates share a name both get a record, but
    // look-ups and statuses go to the first.
    m_moduleIndex.emplace(r.name.GetString(), int(m_modules.size()));
    // A name met for the first time is shown. Entries of modules that left the list are kept, so
    // one that comes back has its old choice.
    if (!m_visibleIndex.count(r.name.GetString())) {
      m_visibleIndex.emplace(r.name.GetString(), int(m_visibility.size()));
      m_visibility.push_back({r.name, 1});
    }
    m_modules.push_back(std::move(r));
  }
  // Done even while the display is held: the old list's indices belong to the records just
  // replaced.
  BuildDisplayList();
}

// A module without an entry counts as shown; a null name is looked up as the empty one.
int CSsModuleTable::IsShown(const char *moduleName) const
{
  auto it = m_visibleIndex.find(moduleName ? moduleName : "");
  return it == m_visibleIndex.end() ? 1 : m_visibility[size_t(it->second)].shown;
}

// The name need not have a record: a choice made before LoadModules is stored and found when the
// module appears.
void CSsModuleTable::SetShown(const char *moduleName, int shown)
{
  std::string key = moduleName ? moduleName : "";
  auto it = m_visibleIndex.find(key);
  if (it == m_visibleIndex.end()) {
    m_visibleIndex.emplace(key, int(m_visibility.size()));
    m_visibility.push_back({key.c_str(), shown});
  } else {
    m_visibility[size_t(it->second)].shown = shown;
  }
  if (m_hold > 0)
    m_displayStale = true;
  else
    BuildDisplayList();
}

// With two holds and three SetShown calls between them, the first release does nothing and the
// second builds the list once. A release without a hold is ignored.
void CSsModuleTable::ReleaseDisplay()
{
  if (m_hold > 0 && --m_hold == 0 && m_displayStale)
    BuildDisplayList();
}

// Fills m_display and its inverse m_displayOf together. For a (no cluster), b (in Y) and c (in X),
// all shown, m_display becomes 2, 1, 0: cluster X, cluster Y, then the rest.
void CSsModuleTable::BuildDisplayList()
{
  m_displayStale = false;
  ++m_displayBuilds;
  m_display.clear();
  m_clusterNames.clear();
  m_displayOf.assign(m_modules.size(), -1);
  std::vector<char> shown(m_modules.size());
  for (size_t i = 0; i < m_modules.size(); ++i)
    shown[i] = char(IsShown(m_modules[i].name) != 0);
  // Cluster members by cluster name, then the rest, each in candidates order.
  std::unordered_map<std::string, std::vector<int>> members;
  for (size_t i = 0; i < m_modules.size(); ++i) {
    const CSsModuleRecord &r = m_modules[i];
    if (!shown[i] || !r.clusterMember)
      continue;
    auto &list = members[r.clusterName.GetString()];
    // The first shown member enters the cluster's name, so each name is listed once. A cluster
    // whose members are all hidden is left out, and with no names at all the Cluster Name column
    // disappears.
    if (list.empty())
      m_clusterNames.push_back(r.clusterName);
    list.push_back(int(i));
  }
  // Byte order, so capitals sort before small letters. Members within a cluster keep their
  // candidates order.
  std::sort(m_clusterNames.begin(), m_clusterNames.end(),
            [](const CString &a, const CString &b) { return strcmp(a, b) < 0; });
  m_display.reserve(m_modules.size());
  auto append = [this](int i) {
    m_displayOf[size_t(i)] = int(m_display.size());
    m_display.push_back(i);
  };
  for (const CString &cluster : m_clusterNames)
    for (int i : members[cluster.GetString()])
      append(i);
  for (size_t i = 0; i < m_modules.size(); ++i)
    if (shown[i] && !m_modules[i].clusterMember)
      append(int(i));
}

// Reads body/operation-ok, which must be "true", and then the module's name from
// body/result/object. A notification failing either test changes nothing. A hidden module's record
// is still updated, although -1 is returned.
int CSsModuleTable::ApplyProductInfo(NxSet *notification)
{
  NxSet *body = notification ? notification->Find(NxAtom("body")) : nullptr;
  const char *ok = Text(body, "operation-ok");
  if (!ok || strcmp(ok, "true"))
    return -1;
  NxSet *result = body->Find(NxAtom("result"));
  const char *object = Text(result, "object");
  if (!object)
    return -1;
  auto it = m_moduleIndex.find(object);
  if (it == m_moduleIndex.end())
    return -1;
  CSsModuleRecord &r = m_modules[size_t(it->second)];
  // The state doubles as the icon index of the Connected cell: 1 for a complete read, 2 otherwise.
  r.state = m_handlers.ReadProductInfo(notification, r.present, r.cells) ? 1 : 2;
  r.updated = NowText();
  // The display names records: the order depends on the candidates and the
  // shown choices, which a status does not touch.
  return m_displayOf[size_t(it->second)];
}

// Nothing is rebuilt here: column counts, descriptors and rows work out the shown columns on each
// call. An unknown name has no effect.
void CSsModuleTable::SetExpanded(const char *productName, int expanded)
{
  for (int i = 0; i < m_productCount; ++i)
    if (!strcmp(m_products[i]->displayName, productName))
      m_products[i]->expanded = expanded;
}

// A collapsed product keeps its first column.
int CSsModuleTable::shownColumns(int product) const
{
  return m_products[product]->expanded ? m_products[product]->columnCount : 1;
}

// Must agree with ColumnDescriptors and RowCells. Without clusters, an expanded product of 4
// columns and a collapsed one give 5 + 4 + 1 = 10.
int CSsModuleTable::ColumnCount() const
{
  int count = m_clusterNames.empty() ? 5 : 6;
  for (int i = 0; i < m_productCount; ++i)
    count += shownColumns(i);
  return count;
}

void CSsModuleTable::ColumnDescriptors(std::vector<CSsColumnDescriptor> &out) const
{
  out.clear();
  out.push_back({"Name", 0});
  out.push_back({"Connected", 1});
  out.push_back({"IP Address", 0});
  if (!m_clusterNames.empty())
    out.push_back({"Cluster Name", 0});
  out.push_back({"Comment", 0});
  out.push_back({"Updated", 0});
  for (int i = 0; i < m_productCount; ++i)
    for (int c = 0; c < shownColumns(i); ++c)
      out.push_back({m_products[i]->columns[c].title, m_products[i]->columns[c].iconColumn});
}

// Null for a row outside the list. The pointer holds until LoadModules replaces the records.
const CSsModuleRecord *CSsModuleTable::DisplayRecord(int row) const
{
  return row >= 0 && size_t(row) < m_display.size() ? &m_modules[size_t(m_display[size_t(row)])] : nullptr;
}

const CSsModuleRecord *CSsModuleTable::Module(int i) const
{
  return i >= 0 && size_t(i) < m_modules.size() ? &m_modules[size_t(i)] : nullptr;
}

// -1 stands for an unknown name as well as for a hidden module.
int CSsModuleTable::DisplayRowOf(const char *moduleName) const
{
  auto it = m_moduleIndex.find(moduleName ? moduleName : "");
  return it == m_moduleIndex.end() ? -1 : m_displayOf[size_t(it->second)];
}

// Cells follow the order of ColumnDescriptors, including the optional cluster column, so a change
// to one needs the same change in the other. A bad row leaves out empty.
void CSsModuleTable::RowCells(int row, CSsCells &out) const
{
  out.clear();
  const CSsModuleRecord *r = DisplayRecord(row);
  if (!r)
    return;
  out.push_back({r->name, 0});
  out.push_back({"", r->state});
  out.push_back({r->ipaddr, 0});
  if (!m_clusterNames.empty())
    out.push_back({r->clusterName, 0});
  out.push_back({r->comments, 0});
  out.push_back({r->updated, 0});
  for (int i = 0; i < m_productCount; ++i) {
    int n = shownColumns(i);
    // A cell the record lacks is filled with a blank one, so later products stay under their own
    // columns.
    for (int c = 0; c < n; ++c)
      out.push_back(size_t(i) < r->cells.size() && size_t(c) < r->cells[size_t(i)].size() ? r->cells[size_t(i)][size_t(c)]
                                                                                          : CSsCell{});
  }
}

void CSsModuleTable::GroupDescriptors(std::vector<CSsGroupDescriptor> &out) const
{
  out.clear();
  bool clusters = !m_clusterNames.empty();
  out.push_back({"General", "Gen", -1, 0, clusters ? 4 : 3});
  int c = clusters ? 5 : 4;
  for (int i = 0; i < m_productCount; ++i) {
    int n = shownColumns(i);
    out.push_back({m_products[i]->displayName, m_products[i]->shortName, m_products[i]->smallIcon, c, c + n - 1});
    c += n;
  }
}

// The module's own line comes first, then the summary lines the handlers make from its cells.
void CSsModuleTable::TileData(int row, std::vector<CSsTileEntry> &out)
{
  out.clear();
  const CSsModuleRecord *r = DisplayRecord(row);
  if (!r)
    return;
  std::vector<CSsTileEntry> lines;
  m_handlers.GetSummaryCells(r->cells, lines);
  out.push_back({SS_ICON_MODULE, r->name, 1});
  out.insert(out.end(), lines.begin(), lines.end());
}

void CSsModuleTable::BuildSheet(CPropertySheet *sheet, int row)
{
  const CSsModuleRecord *r = DisplayRecord(row);
  if (!r || !sheet)
    return;
  CString title;
  title.Format("Properties for %s", r->name.GetString());
  sheet->SetTitle(title);
  // The slots follow kKnownProducts, which is also the order of the last four arguments of Fill;
  // reordering one means reordering all.
  int installed[4] = {0, 0, 0, 0};
  for (int i = 0; i < m_productCount; ++i)
    for (int k = 0; k < 4; ++k)
      if (!strcmp(m_products[i]->displayName, kKnownProducts[k]) && size_t(i) < r->present.size() &&
          r->present[size_t(i)])
        installed[k] = 1;
  m_general.Fill(r->name, r->ipaddr, r->comments, r->updated, r->clusterName, r->clusterMember, installed[0],
                 installed[1], installed[2], installed[3]);
  sheet->AddPage(&m_general);
  // In state 0 no status has been read, so the sheet has just its General page.
  if (r->state != 0)
    m_handlers.AddDetailPages(sheet, r->present, r->cells);
}
