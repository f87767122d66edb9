// Product status handlers: one object per product a module can carry
// (firewall, bandwidth, compression, high availability). Each knows its
// column group, how to tell from a module's attributes whether the product is
// installed, how to read its entry of a "product-info" notification into the
// module's display cells, and which detail page shows it. They keep no
// per-module state: the module table owns the cells and hands them in.
#pragma once

#include <vector>

#include "nodeboard/sspages.h"
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "platform/qt/imagelist.h"

class NxSet;
class CPropertySheet;

// One display cell: a text, and a number (an icon index or a flag).
struct CSsCell {
  CString text;
  int value = 0;
};
using CSsCells = std::vector<CSsCell>;

struct CSsColumnDef {
  const char *title;
  int iconColumn;  // the cell's value is an icon index; its text is not shown
};

// What the views draw a product's column group with.
struct CSsProductDescriptor {
  const char *displayName;
  const char *shortName;
  int smallIcon = -1;  // index in the icon table (-1 until the icons are loaded)
  int expanded = 1;
  int columnCount = 0;
  const CSsColumnDef *columns = nullptr;
};

// One line of an icon-mode tile.
struct CSsTileEntry {
  int icon = -1;
  CString text;
  int normalColour = 0;
};

// The icons that cells and tiles name by index: 16 x 16 pictures in one list.
class CSsIconTable {
public:
  static constexpr int kCapacity = 128;
  CSsIconTable();
  // Appends the icon of resource id (its 16 x 16 picture); the index, or -1
  // when the table is full or the picture is missing.
  int Add(UINT iconId);
  int Count() const { return m_count; }
  CImageList &Images() { return m_images; }
  void Reset();

private:
  CImageList m_images;
  int m_count = 0;
};

class CSsProductHandler : public CObject {
public:
  ~CSsProductHandler() override = default;

  virtual void InitCells(NxSet *module, int &present, CSsCells &cells) = 0;
  // Non-zero when the product is in order or not installed.
  virtual int ReadProductInfo(NxSet *notification, int present, CSsCells &cells) = 0;
  virtual void AddDetailPage(CPropertySheet *sheet, const CSsCells &cells) = 0;
  virtual int LoadIcons(CSsIconTable &table, int first) = 0;
  virtual void GetSummaryCell(const CSsCells &cells, CSsTileEntry &out) = 0;

  CSsProductDescriptor &Descriptor() { return m_desc; }
  const CSsProductDescriptor &Descriptor() const { return m_desc; }
  int ColumnCount() const { return m_desc.columnCount; }

protected:
  CSsProductDescriptor m_desc;
};

// The firewall, bandwidth and compression products share their reading: a
// "state" and, when installed, a row of field texts.
class CSsStateProductHandler : public CSsProductHandler {
public:
  struct Config {
    const char *displayName, *shortName;
    const char *installAttr, *installValue;  // the module attribute that says "installed"
    const char *productName;                 // "product_name" in "product-info"
    const CSsColumnDef *columns;
    int columnCount;
    const char *const *fields;  // fields read into cells 2 onwards
    UINT icons[6];              // none, installed, not installed, disconnected, untrusted, product
  };
  explicit CSsStateProductHandler(const Config &config);

  void InitCells(NxSet *module, int &present, CSsCells &cells) override;
  int ReadProductInfo(NxSet *notification, int present, CSsCells &cells) override;
  int LoadIcons(CSsIconTable &table, int first) override;
  void GetSummaryCell(const CSsCells &cells, CSsTileEntry &out) override;

  enum { kNone, kInstalled, kNotInstalled, kDisconnected, kUntrusted, kProduct };
  int Icon(int which) const { return m_icon[which]; }
  // The detail page's status wording for the state icon of cell 0.
  const char *StatusText(const CSsCells &cells) const;

protected:
  const Config &m_config;
  int m_icon[6] = {-1, -1, -1, -1, -1, -1};
};

class CSsNXProductHandler : public CSsStateProductHandler {
public:
  CSsNXProductHandler();
  void AddDetailPage(CPropertySheet *sheet, const CSsCells &cells) override;
  CSSPP_NX m_page;
};

class CSsQDProductHandler : public CSsStateProductHandler {
public:
  CSsQDProductHandler();
  void AddDetailPage(CPropertySheet *sheet, const CSsCells &cells) override;
  CSSPP_QD m_page;
};

class CSsCompressionProductHandler : public CSsStateProductHandler {
public:
  CSsCompressionProductHandler();
  void AddDetailPage(CPropertySheet *sheet, const CSsCells &cells) override;
  CSSPP_COPMR m_page;
};

class CSsHAProductHandler : public CSsProductHandler {
public:
  CSsHAProductHandler();
  void InitCells(NxSet *module, int &present, CSsCells &cells) override;
  int ReadProductInfo(NxSet *notification, int present, CSsCells &cells) override;
  void AddDetailPage(CPropertySheet *sheet, const CSsCells &cells) override;
  int LoadIcons(CSsIconTable &table, int first) override;
  void GetSummaryCell(const CSsCells &cells, CSsTileEntry &out) override;

  enum { kNone, kActive, kActiveAttention, kNotActive, kDisconnected, kSixth, kStandBy, kProduct };
  int Icon(int which) const { return m_icon[which]; }
  CSSPP_HA m_page;

private:
  int m_icon[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  void clear(CSsCells &cells) const;
};

// The four handlers in the order firewall, bandwidth, compression, high
// availability; calls go to each in that order with the module's per-handler
// present flags and cells.
class CSsProductHandlerList {
public:
  static constexpr int kMax = 4;
  CSsProductHandlerList() = default;
  ~CSsProductHandlerList();
  CSsProductHandlerList(const CSsProductHandlerList &) = delete;
  CSsProductHandlerList &operator=(const CSsProductHandlerList &) = delete;

  void BuildProductHandlers();
  int Count() const { return m_count; }
  CSsProductHandler *Handler(int i) const { return i >= 0 && i < m_count ? m_handlers[i] : nullptr; }

  void InitCells(NxSet *module, std::vector<int> &present, std::vector<CSsCells> &cells);
  int ReadProductInfo(NxSet *notification, const std::vector<int> &present, std::vector<CSsCells> &cells);
  void AddDetailPages(CPropertySheet *sheet, const std::vector<int> &present, const std::vector<CSsCells> &cells);
  int LoadIcons(CSsIconTable &table, int first);
  void GetSummaryCells(const std::vector<CSsCells> &cells, std::vector<CSsTileEntry> &out);
  void GetColumnInfo(CSsProductDescriptor **out);

private:
  void clear();
  int m_count = 0;
  CSsProductHandler *m_handlers[kMax] = {};
};
