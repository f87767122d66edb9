// The module status table: one record per managed module with the cells the
// product handlers fill, the user's choice of shown modules, the display
// order (gateway-cluster members first, by cluster name), the images the
// views draw with, and from all that the descriptors, rows and tiles of the
// views and a filled detail sheet.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "nodeboard/sshandlers.h"

class CSsModuleTable;

class CSsModuleRecord {
public:
  CSsModuleRecord() = default;
  virtual ~CSsModuleRecord() = default;
  CSsModuleRecord(const CSsModuleRecord &) = default;
  CSsModuleRecord &operator=(const CSsModuleRecord &) = default;

  CString name, ipaddr, comments, updated;
  int state = 0;  // 0 no status yet, 1 read completely, 2 a product entry failed to read
  std::vector<int> present;
  std::vector<CSsCells> cells;
  CSsModuleTable *table = nullptr;
  CString clusterName;
  int clusterMember = 0;
};

struct CSsColumnDescriptor {
  CString title;
  int iconColumn = 0;
};

struct CSsGroupDescriptor {
  CString name, shortName;
  int icon = -1;  // index in the icon table, -1 for none
  int first = 0, last = 0;
};

// The base icons at the start of the icon table and of both image lists;
// 0 to 2 are also the module states.
enum { SS_ICON_WAITING = 0, SS_ICON_READ = 1, SS_ICON_PROBLEM = 2, SS_ICON_MODULE = 3 };

class CSsModuleTable {
public:
  CSsModuleTable();
  ~CSsModuleTable();
  CSsModuleTable(const CSsModuleTable &) = delete;
  CSsModuleTable &operator=(const CSsModuleTable &) = delete;

  // The image lists, the icon table and the product handlers; once.
  void LoadIcons();
  // Rebuilds the records from a "get-candidates" list; choices of shown
  // modules stay.
  void LoadModules(NxSet *candidates);
  void BuildDisplayList();
  // Takes a "product-info" notification into the module's record. Returns
  // its display row, or -1 (hidden, or no such module).
  int ApplyProductInfo(NxSet *notification);

  int ProductCount() const { return m_productCount; }
  CSsProductDescriptor *ProductDescriptor(int i) const { return i >= 0 && i < m_productCount ? m_products[i] : nullptr; }
  CSsProductHandlerList &Handlers() { return m_handlers; }
  void SetExpanded(const char *productName, int expanded);
  // The module's shown choice; the display list follows at once, or, while
  // the display is held, when the last hold ends.
  void SetShown(const char *moduleName, int shown);
  int IsShown(const char *moduleName) const;
  // Many shown choices in a row (a dialog's checks, a settings file) rebuild
  // the display list once instead of once per module. Holds nest.
  void HoldDisplay() { ++m_hold; }
  void ReleaseDisplay();
  // How many times the display list was built, for tests.
  int DisplayBuildCount() const { return m_displayBuilds; }

  int ColumnCount() const;
  void ColumnDescriptors(std::vector<CSsColumnDescriptor> &out) const;
  int DisplayCount() const { return int(m_display.size()); }
  const CSsModuleRecord *DisplayRecord(int row) const;
  void RowCells(int row, CSsCells &out) const;
  int GroupCount() const { return m_productCount + 1; }
  void GroupDescriptors(std::vector<CSsGroupDescriptor> &out) const;
  void TileData(int row, std::vector<CSsTileEntry> &out);
  void BuildSheet(CPropertySheet *sheet, int row);

  int ModuleCount() const { return int(m_modules.size()); }
  const CSsModuleRecord *Module(int i) const;
  const std::vector<CString> &ClusterNames() const { return m_clusterNames; }
  // The display row of a module name, or -1.
  int DisplayRowOf(const char *moduleName) const;

  CImageList &LargeImages() { return m_large; }
  CImageList &SmallImages() { return m_small; }
  CSsIconTable &IconTable() { return m_icons; }
  CSSPP_General &GeneralPage() { return m_general; }

  // The time text of "updated" for now, in local time.
  static CString NowText();

private:
  std::vector<CString> m_clusterNames;
  std::vector<CSsModuleRecord> m_modules;
  std::vector<int> m_display;  // display row -> index in m_modules
  struct Visibility {
    CString name;
    int shown;
  };
  std::vector<Visibility> m_visibility;
  CSsProductHandlerList m_handlers;
  int m_productCount = 0;
  CSsProductDescriptor *m_products[CSsProductHandlerList::kMax] = {};
  CImageList m_large, m_small;
  CSsIconTable m_icons;
  CSSPP_General m_general;
  // Look-ups that keep a notification's cost flat in the module count.
  std::unordered_map<std::string, int> m_moduleIndex;    // first record of a name
  std::unordered_map<std::string, int> m_visibleIndex;   // entry of the visibility list
  std::vector<int> m_displayOf;                          // module index -> display row, -1 hidden
  int m_hold = 0;
  bool m_displayStale = false;
  int m_displayBuilds = 0;

  int shownColumns(int product) const;
};
