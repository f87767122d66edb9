// The list view's widget (internal to platform/qt; includes Qt): a scroll area of
// fixed-height rows under a header. It paints only the rows in sight and asks
// a virtual list's parent only for those, so showing, scrolling and
// hit-testing cost the same at any row count. CListCtrl (listctrl.cpp) is the
// program's side of it.
#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStandardItemModel>

#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/cdcinternal.h"
#include "platform/qt/ctlinternal.h"
#include "platform/qt/labeledit.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/notify.h"

namespace nxlistview {

// Implements the list view widget: it stores rows and columns, works out where each item sits,
// turns mouse and key input into state changes, and paints. Input runs through Pick() or
// ToggleCheck() into ChangeState(), which asks the owner, stores the new state, repaints the row
// and then tells the owner. Geometry, hit tests and painting share the scroll bar values, the
// header's section positions and m_rowHeight, so UpdateScrollBars() must follow a change of rows,
// columns, view or size. An ordinary list keeps its rows in m_rows, while a virtual one keeps a
// count and a map of states and fetches texts and images through Ask(). Notifications run program
// code that may destroy the widget or remove rows.
constexpr int kCheckWidth = 16;  // the check box column of LVS_EX_CHECKBOXES
constexpr int kTextMax = 260;    // the buffer a parent fills on LVN_GETDISPINFO

// One stored row of an ordinary list; a virtual list has none. The vectors texts and callback run
// in parallel and may be shorter than the column count, in which case Text() decides what the
// absent columns show.
struct Row {
  std::vector<std::string> texts;  // per column; a missing one is empty
  std::vector<bool> callback;      // per column: the parent gives the text
  // The value I_IMAGECALLBACK (-1) makes Image() ask the parent at each use, so -1 here does not
  // simply mean no image.
  int image = 0;
  UINT state = 0;
  LPARAM param = 0;
  QPoint pos;           // icon views: the place given (view coordinates)
  // While this is false, pos is ignored and Pos() computes the slot from the row's index, so such
  // an item moves when rows are inserted before it or the viewport is resized.
  bool placed = false;  // else the grid's slot for the row
};

constexpr int kListColumn = 150;  // the column width of the list view
constexpr int kMaxLabel = 300;    // a small-icon label is at most this wide

using nxview::LabelEditor;
using nxview::Rgb;

// Three coordinate systems meet here. Client coordinates include the header, viewport coordinates
// start below it, and view coordinates are the scrolled surface of the icon views. With a header
// 20 high and the icon surface scrolled down by 50, viewport y 5 is client y 25 and view y 55 in
// their respective views. Rectangles meant for the program are in client coordinates; painting and
// Qt's mouse events use the viewport's.
class ListView : public QAbstractScrollArea {
public:
  ListView(QWidget *parent, DWORD style) : QAbstractScrollArea(parent), m_style(style)
  {
    setFrameShape(QFrame::NoFrame);
    // The model has no rows; it only feeds the header its titles and alignments. Like the header,
    // it is a Qt child of this widget and is deleted with it.
    m_headerModel = new QStandardItemModel(0, 0, this);
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setModel(m_headerModel);
    // A header that is not clickable emits no sectionClicked, so with LVS_NOSORTHEADER the column
    // click below never reaches the owner.
    m_header->setSectionsClickable(!(style & LVS_NOSORTHEADER));
    m_header->setStretchLastSection(false);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    // Columns are as wide as the program says, however narrow (the style's
    // minimum would widen a 15-pixel column).
    m_header->setMinimumSectionSize(0);
    // The number passed is the logical column, which stays the same when the user drags headers
    // into another order. It can therefore be used directly as an index into m_columns and
    // Row::texts.
    QObject::connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) {
      NMLISTVIEW nm{};
      nm.iItem = -1;
      nm.iSubItem = column;
      NxNotifyOwner(Rec(), NX_TRIG_COLUMN_CLICK, &nm.hdr);
    });
    // Fires for the user's drags and also for resizeSection() in code; either way the total width
    // changes, and with it the horizontal range.
    QObject::connect(m_header, &QHeaderView::sectionResized, this, [this] {
      UpdateScrollBars();
      viewport()->update();
    });
    QObject::connect(m_header, &QHeaderView::sectionMoved, this, [this] { viewport()->update(); });
    QFontMetrics fm(font());
    // Three pixels more than the font's height. All report geometry multiplies by this one value,
    // which is what lets a row be found by division.
    m_rowHeight = fm.height() + 3;
    LayoutHeader();
  }

  HWND Rec() const { return NxRecOf(this); }
  // The style as the program last set it (ModifyStyle changes the view).
  DWORD Style() const
  {
    HWND h = Rec();
    // Before a window record is attached, as can be the case in the constructor's LayoutHeader(),
    // the creation style stands in for it.
    return h ? h->style : m_style;
  }
  int ViewKind() const { return int(Style() & LVS_TYPEMASK); }
  bool Report() const { return ViewKind() == LVS_REPORT; }
  bool IconViews() const { return ViewKind() == LVS_ICON || ViewKind() == LVS_SMALLICON; }
  // Reads m_style and not Style(), so changing LVS_OWNERDATA in the window record alone does not
  // switch the list between stored rows and a bare count.
  bool Virtual() const { return m_style & LVS_OWNERDATA; }
  int Count() const { return Virtual() ? m_virtualCount : int(m_rows.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
  int ColumnCount() const { return int(m_columns.size()); }

  // Columns
  struct Column {
    std::string title;
    int fmt = LVCFMT_LEFT;
    // The width given at insertion. Once the user or the program resizes the section,
    // ColumnWidth() gives the current one, and painting uses that.
    int width = 0;
  };
  std::vector<Column> m_columns;

  int InsertColumn(int at, const char *title, int fmt, int width)
  {
    // An index out of range is pulled to the nearest end: with 3 columns, -1 inserts at 0 and 99
    // appends at 3. The index really used is returned.
    at = std::clamp(at, 0, ColumnCount());
    Column c;
    c.title = title ? title : "";
    c.fmt = fmt;
    // Zero is a valid width and gives a hidden-looking column; only a negative width falls back to
    // 60.
    c.width = width >= 0 ? width : 60;
    m_columns.insert(m_columns.begin() + at, c);
    m_headerModel->insertColumn(at);
    m_headerModel->setHeaderData(at, Qt::Horizontal, NxQStr(c.title.c_str()));
    m_headerModel->setHeaderData(at, Qt::Horizontal,
                                 int(fmt == LVCFMT_RIGHT    ? Qt::AlignRight | Qt::AlignVCenter
                                     : fmt == LVCFMT_CENTER ? Qt::AlignHCenter | Qt::AlignVCenter
                                                            : Qt::AlignLeft | Qt::AlignVCenter),
                                 Qt::TextAlignmentRole);
    m_header->resizeSection(at, c.width);
    // Rows that reach past the new column get an empty text there so that later texts stay under
    // their headings: {a, b} with a column inserted at 1 becomes {a, empty, b}. Shorter rows need
    // no change. The callback vector must reach as far as texts for the insertion to be valid.
    for (Row &r : m_rows)
      if (size_t(at) < r.texts.size()) {
        r.texts.insert(r.texts.begin() + at, std::string());
        r.callback.insert(r.callback.begin() + at, false);
      }
    LayoutHeader();
    UpdateScrollBars();
    viewport()->update();
    return at;
  }

  bool DeleteColumn(int at)
  {
    if (at < 0 || at >= ColumnCount())
      return false;
    m_columns.erase(m_columns.begin() + at);
    m_headerModel->removeColumn(at);
    // The inverse of the shift in InsertColumn(): the deleted column's text and its callback flag
    // go together, or the flags would apply to the wrong columns.
    for (Row &r : m_rows)
      if (size_t(at) < r.texts.size()) {
        r.texts.erase(r.texts.begin() + at);
        r.callback.erase(r.callback.begin() + at);
      }
    UpdateScrollBars();
    viewport()->update();
    return true;
  }

  // A viewport x that already includes horizontal scrolling, because scrollContentsBy() sets the
  // header's offset. Subtracting the scroll bar's value again would shift the columns twice.
  int ColumnLeft(int column) const { return m_header->sectionViewportPosition(column); }
  int ColumnWidth(int column) const { return m_header->sectionSize(column); }
  int TotalWidth() const { return m_header->length(); }
  // Gives the logical column, or -1 when x lies beyond the last section.
  int ColumnAt(int x) const { return m_header->logicalIndexAt(x); }  // viewport x

  // Rows and their states
  std::vector<Row> m_rows;
  int m_virtualCount = 0;
  // Rows with state 0 are left out, so clearing a selection costs by the number of marked rows and
  // not by the row count.
  std::map<int, UINT> m_virtualStates;  // a virtual list's rows with a state
  // The row holding LVIS_FOCUSED, or -1. ChangeState() keeps it in step with the stored bits;
  // writing the bits through PutState() alone leaves it behind.
  int m_focus = -1;

  UINT State(int i) const
  {
    if (!Valid(i))
      return 0;
    if (!Virtual())
      return m_rows[size_t(i)].state;
    auto it = m_virtualStates.find(i);
    return it == m_virtualStates.end() ? 0 : it->second;
  }

  // Stores without checking the index, asking the owner or repainting, so the caller must have
  // checked the row. ChangeState() is the route that does all of this.
  void PutState(int i, UINT s)
  {
    if (!Virtual()) {
      m_rows[size_t(i)].state = s;
      return;
    }
    if (s)
      m_virtualStates[i] = s;
    else
      m_virtualStates.erase(i);
  }

  // A virtual list has no item data, so notifications about its rows carry 0 in lParam and the
  // owner identifies them by iItem.
  LPARAM Param(int i) const { return !Virtual() && Valid(i) ? m_rows[size_t(i)].param : 0; }

  // Changes row i's state: asks first (LVN_ITEMCHANGING; a non-zero answer
  // keeps it), then tells (LVN_ITEMCHANGED). The focus is on one row at most.
  bool ChangeState(int i, UINT state, UINT mask)
  {
    if (!Valid(i))
      return false;
    UINT old = State(i);
    // Only the bits in mask change. A selected and focused row (3) given state 0 with mask
    // LVIS_SELECTED (2) becomes 1: still focused, no longer selected.
    UINT now = (old & ~mask) | (state & mask);
    // A request that changes nothing counts as success and sends no notification, so callers need
    // not compare first.
    if (now == old)
      return true;
    // The previous holder gives up the focus through its own ask and tell, so the owner hears of
    // the loss before it is asked about the gain.
    if ((now & LVIS_FOCUSED) && m_focus != i && Valid(m_focus))
      ChangeState(m_focus, 0, LVIS_FOCUSED);
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.uNewState = now;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = Param(i);
    QPointer<ListView> self(this);
    // The owner's handler may have destroyed this widget or deleted rows, so both are checked
    // again before the row is touched.
    if (NxNotifyOwner(Rec(), NX_TRIG_STATE_ASK, &nm.hdr) || !self || !Valid(i))
      return false;
    PutState(i, now);
    if (now & LVIS_FOCUSED)
      m_focus = i;
    else if (m_focus == i)
      m_focus = -1;
    UpdateRow(i);
    // Filled anew, because the handler of the first notification had write access to the struct
    // and may have given the row other item data.
    nm = NMLISTVIEW{};
    nm.iItem = i;
    nm.uNewState = now;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = Param(i);
    // Nothing after this call touches a member, because the handler may destroy the widget.
    NxNotifyOwner(Rec(), NX_TRIG_STATE_CHANGED, &nm.hdr);
    return true;
  }

  // The rows with a state bit, in order (a virtual list walks only its states).
  int NextWith(int start, UINT bits) const
  {
    if (Virtual()) {
      for (auto it = m_virtualStates.upper_bound(start); it != m_virtualStates.end(); ++it)
        if (it->second & bits)
          return it->first;
      return -1;
    }
    for (int i = std::max(0, start + 1); i < Count(); ++i)
      if (m_rows[size_t(i)].state & bits)
        return i;
    return -1;
  }

  // Clears the other rows' selection; the row that loses the focus to keep
  // loses both in one change.
  void ClearSelectionExcept(int keep)
  {
    QPointer<ListView> self(this);
    for (int i = NextWith(-1, LVIS_SELECTED); self && i >= 0; i = NextWith(i, LVIS_SELECTED))
      if (i != keep)
        ChangeState(i, 0, LVIS_SELECTED | (i == m_focus && keep >= 0 ? LVIS_FOCUSED : 0u));
  }

  // Texts and images, the parent's where the list keeps none.
  CString Text(int row, int column) const
  {
    if (!Valid(row) || column < 0)
      return CString();
    if (!Virtual()) {
      const Row &r = m_rows[size_t(row)];
      // A row whose label the parent gives has it give every column.
      bool ask =
          size_t(column) < r.callback.size() ? bool(r.callback[size_t(column)]) : !r.callback.empty() && r.callback[0];
      if (!ask)
        return size_t(column) < r.texts.size() ? CString(std::string_view(r.texts[size_t(column)])) : CString();
    }
    LVITEM item{};
    Ask(row, column, LVIF_TEXT, &item);
    return CString(m_askText);
  }

  int Image(int row) const
  {
    if (!Valid(row))
      return -1;
    if (!Virtual() && m_rows[size_t(row)].image != I_IMAGECALLBACK)
      return m_rows[size_t(row)].image;
    LVITEM item{};
    // Ask() presets the image to -1, so an owner that does not fill it in leaves the row without
    // one.
    Ask(row, 0, LVIF_IMAGE, &item);
    return item.iImage;
  }

  // Sends one LVN_GETDISPINFO and leaves the text in m_askText. That copy is needed because the
  // owner may either fill the buffer or point pszText at a string of its own. After the return,
  // out->pszText may refer to the local buffer, so callers take the text from m_askText and only
  // plain values from out.
  void Ask(int row, int column, UINT mask, LVITEM *out) const
  {
    NMLVDISPINFO di{};
    // One byte longer than the size announced to the owner, which leaves room for the terminator
    // set after the call even when all 260 bytes were filled.
    char buffer[kTextMax + 1] = {0};
    di.item.mask = mask;
    di.item.iItem = row;
    di.item.iSubItem = column;
    di.item.pszText = buffer;
    di.item.cchTextMax = kTextMax;
    di.item.lParam = Param(row);
    di.item.iImage = -1;
    NxNotifyOwner(Rec(), NX_TRIG_GET_DISPINFO, &di.hdr);
    buffer[kTextMax] = 0;
    m_askText = (mask & LVIF_TEXT) && di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACK ? di.item.pszText : "";
    *out = di.item;
  }

  // Geometry (client coordinates: the header is part of the client area)
  int m_rowHeight = 16;
  // In the report view the vertical scroll bar counts rows, so its value is the index of the first
  // row shown. In the icon views the same bar counts pixels and Origin() reads it.
  int Top() const { return verticalScrollBar()->value(); }
  // Counts whole rows only: a viewport 105 high with rows of 20 gives 5. It is never less than 1,
  // so paging keys still move in a very low window.
  int PerPage() const { return std::max(1, viewport()->height() / std::max(1, m_rowHeight)); }
  int ViewTop() const { return viewport()->y(); }

  QRect RowRect(int i) const  // client coordinates
  {
    // With the top row at 10, rows 18 high and a header of 20, row 12 starts at 20 + 2 * 18 = 56.
    // Rows above the top get smaller or negative y values, which is still a correct place for
    // them.
    return QRect(-horizontalScrollBar()->value(), ViewTop() + (i - Top()) * m_rowHeight, std::max(TotalWidth(), 1),
                 m_rowHeight);
  }

  int RowAtViewportY(int y) const
  {
    // Tested before dividing, because integer division rounds toward zero and a y just above the
    // viewport would otherwise count as the top row.
    if (y < 0)
      return -1;
    int i = Top() + y / std::max(1, m_rowHeight);
    return Valid(i) ? i : -1;
  }

  // The icon, small-icon and list views.
  QSize IconSize(int which) const
  {
    int cx = 0, cy = 0;
    if (m_images[which])
      m_images[which]->GetIconSize(cx, cy);
    else if (which == LVSIL_NORMAL)
      cx = cy = 32;
    return QSize(cx, cy);
  }
  QSize Cell() const  // a grid slot
  {
    if (ViewKind() == LVS_ICON) {
      QSize icon = IconSize(LVSIL_NORMAL);
      // Room for the icon, two lines of label and a gap. With a 32-pixel icon and a font 15 high
      // the slot is 76 wide, as 32 + 12 is less, and 32 + 6 + 30 = 68 high.
      return QSize(std::max(icon.width() + 12, 76), icon.height() + 6 + 2 * QFontMetrics(font()).height());
    }
    return QSize(kListColumn, m_rowHeight);
  }
  int PerColumn() const { return std::max(1, viewport()->height() / std::max(1, m_rowHeight)); }
  QPoint GridSlot(int i) const
  {
    QSize c = Cell();
    if (ViewKind() == LVS_LIST)
      return QPoint((i / PerColumn()) * c.width(), (i % PerColumn()) * c.height());
    // The icon views fill across first. A viewport 400 wide takes 5 slots of 76, so row 12 lands
    // in the third line at x 152. Widening the window moves the items that have no place of their
    // own.
    int perRow = std::max(1, viewport()->width() / std::max(1, c.width()));
    return QPoint((i % perRow) * c.width(), (i / perRow) * c.height());
  }
  QPoint Pos(int i) const
  {
    if (!Virtual() && IconViews() && m_rows[size_t(i)].placed)
      return m_rows[size_t(i)].pos;
    return GridSlot(i);
  }
  QPoint Origin() const
  {
    // The list view scrolls sideways only, so its vertical offset is fixed at 0 whatever the bar
    // holds.
    return QPoint(horizontalScrollBar()->value(), ViewKind() == LVS_LIST ? 0 : verticalScrollBar()->value());
  }
  // Row i's rectangle (LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL) in view coordinates.
  QRect ViewItemRect(int i, int code) const
  {
    QPoint p = Pos(i);
    if (ViewKind() == LVS_ICON) {
      QSize c = Cell(), icon = IconSize(LVSIL_NORMAL);
      if (code == LVIR_ICON)
        return QRect(p.x() + (c.width() - icon.width()) / 2, p.y() + 2, icon.width(), icon.height());
      if (code == LVIR_LABEL)
        return QRect(p.x(), p.y() + icon.height() + 4, c.width(), c.height() - icon.height() - 4);
      return QRect(p, c);
    }
    QSize icon = IconSize(LVSIL_SMALL);
    int iconWidth = icon.width() ? icon.width() + 3 : 0;
    int width = ViewKind() == LVS_LIST
                    ? kListColumn
                    : iconWidth + std::min(kMaxLabel, QFontMetrics(font()).horizontalAdvance(NxQStr(Text(i, 0)))) + 6;
    if (code == LVIR_ICON)
      return QRect(p.x(), p.y(), iconWidth, m_rowHeight);
    if (code == LVIR_LABEL)
      return QRect(p.x() + iconWidth, p.y(), std::max(1, width - iconWidth), m_rowHeight);
    return QRect(p, QSize(width, m_rowHeight));
  }
  // In client coordinates (the viewport's top left is the client's here).
  QRect ClientItemRect(int i, int code) const { return ViewItemRect(i, code).translated(viewport()->pos() - Origin()); }
  // The row under a viewport point, in any view.
  int RowAt(const QPoint &vp) const
  {
    if (Report()) {
      int row = RowAtViewportY(vp.y());
      // The strip to the right of the last column belongs to no row, so a click there counts as a
      // click on empty space.
      return row >= 0 && vp.x() + horizontalScrollBar()->value() >= TotalWidth() ? -1 : row;
    }
    QPoint at = vp + Origin();
    if (ViewKind() == LVS_LIST) {
      QSize c = Cell();
      // The strip below the last full slot is excluded. With a height of 105 and rows of 20 there
      // are 5 per column, and y 102 would give place 5, which is really the first row of the next
      // column.
      if (at.x() < 0 || at.y() < 0 || at.y() / c.height() >= PerColumn())
        return -1;
      int i = (at.x() / c.width()) * PerColumn() + at.y() / c.height();
      return Valid(i) && ViewItemRect(i, LVIR_BOUNDS).contains(at) ? i : -1;
    }
    // Icons may overlap: the one painted last is on top.
    for (int i = Count() - 1; i >= 0; --i)
      if (ViewItemRect(i, LVIR_ICON).contains(at) || ViewItemRect(i, LVIR_LABEL).contains(at))
        return i;
    return -1;
  }
  // The rows that may show in the viewport, in paint order.
  std::pair<int, int> ShownRange() const
  {
    if (ViewKind() == LVS_LIST) {
      int per = PerColumn(), x = Origin().x();
      int first = std::max(0, x / kListColumn) * per;
      // One column more than the right edge falls in, to cover a partly visible one. Scrolled to
      // 200 in a viewport 400 wide with 10 rows per column, the range is 10 up to but not
      // including 50.
      int last = std::min(Count(), (x + viewport()->width()) / kListColumn * per + per);
      return {first, last};
    }
    // The icon views may have items placed anywhere, so the index says nothing about visibility;
    // PaintNative() tests each item's bounds instead.
    return {0, Count()};
  }

  void EnsureVisible(int i)
  {
    if (!Valid(i))
      return;
    if (!Report()) {
      QRect r = ViewItemRect(i, LVIR_BOUNDS);
      QPoint o = Origin();
      QSize vs = viewport()->size();
      // Scrolls by the least amount. QRect's right edge is inclusive, hence the + 1: an item from
      // 300 to 449 in a viewport 400 wide scrolls to 50. An item starting left of the view is
      // aligned at its left edge.
      if (r.left() < o.x() || r.right() >= o.x() + vs.width())
        horizontalScrollBar()->setValue(r.left() < o.x() ? r.left() : r.right() - vs.width() + 1);
      if (ViewKind() != LVS_LIST && (r.top() < o.y() || r.bottom() >= o.y() + vs.height()))
        verticalScrollBar()->setValue(r.top() < o.y() ? r.top() : r.bottom() - vs.height() + 1);
      return;
    }
    int top = Top(), per = PerPage();
    if (i < top)
      verticalScrollBar()->setValue(i);
    else if (i >= top + per)
      verticalScrollBar()->setValue(i - per + 1);
  }

  void UpdateRow(int i)
  {
    if (!Report()) {
      // The margin of one pixel covers drawing at the edges of the bounds.
      if (Valid(i))
        viewport()->update(ClientItemRect(i, LVIR_BOUNDS).translated(-viewport()->pos()).adjusted(-1, -1, 1, 1));
      return;
    }
    QRect r = RowRect(i).translated(0, -ViewTop());
    // The whole viewport width is repainted, not just the columns, and a row out of sight yields a
    // rectangle that Qt clips away.
    viewport()->update(QRect(0, r.top(), viewport()->width(), r.height()));
  }

  void UpdateScrollBars()
  {
    if (!Report()) {
      bool noScroll = Style() & LVS_NOSCROLL;
      Qt::ScrollBarPolicy policy = noScroll ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
      setHorizontalScrollBarPolicy(policy);
      setVerticalScrollBarPolicy(policy);
      int right = 0, bottom = 0;
      if (ViewKind() == LVS_LIST) {
        // Rounds up to whole columns: 25 rows at 10 per column need 3 columns, 450 pixels. Each
        // column flows within the height, so bottom stays 0.
        right = (Count() + PerColumn() - 1) / PerColumn() * kListColumn;
      } else if (!noScroll) {
        // Items can be placed freely, so the extent is found by measuring each one. This is
        // skipped with LVS_NOSCROLL, where both ranges are 0 anyway.
        for (int i = 0; i < Count(); ++i) {
          QRect r = ViewItemRect(i, LVIR_BOUNDS);
          right = std::max(right, r.right() + 1);
          bottom = std::max(bottom, r.bottom() + 1);
        }
      }
      horizontalScrollBar()->setRange(0, noScroll ? 0 : std::max(0, right - viewport()->width()));
      verticalScrollBar()->setRange(0, noScroll ? 0 : std::max(0, bottom - viewport()->height()));
      horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
      verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
      horizontalScrollBar()->setSingleStep(std::max(1, m_rowHeight));
      verticalScrollBar()->setSingleStep(std::max(1, m_rowHeight));
      return;
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    int per = PerPage();
    // The unit here is rows: 100 rows with 10 per page give the range 0 to 90, so the last page
    // ends on the last row. Qt pulls the current value into the new range when rows go away.
    verticalScrollBar()->setRange(0, std::max(0, Count() - per));
    verticalScrollBar()->setPageStep(per);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, std::max(0, TotalWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
  }

  void LayoutHeader()
  {
    bool shown = Report() && !(Style() & LVS_NOCOLUMNHEADER);
    int h = shown ? m_header->sizeHint().height() : 0;
    m_header->setVisible(shown);
    // The top margin pushes the viewport below the header, and ViewTop() reads the header's height
    // back from there. A hidden header has height 0, so rows then start at the client's top.
    setViewportMargins(0, h, 0, 0);
    m_header->setGeometry(0, 0, width(), h);
  }

  // The width of a text in the list's font. Programs measure each cell
  // they set, and a list's cells repeat a few texts many times over (states,
  // dates, the same row set again when its status comes): shaping a text
  // costs far more than finding its width again. The widths are kept in
  // kKnownWidths slots chosen by the text's hash (a text displaces the one in
  // its slot); a new font forgets them.
  static constexpr size_t kKnownWidths = 1024;
  struct KnownWidth {
    std::string text;
    int width = -1;
  };
  int StringWidth(const char *text) const
  {
    std::string_view key = text ? text : "";
    if (m_widths.empty())
      m_widths.resize(kKnownWidths);
    // Masking picks a slot only because kKnownWidths is a power of two; another size would need a
    // remainder instead.
    KnownWidth &slot = m_widths[std::hash<std::string_view>{}(key) & (kKnownWidths - 1)];
    // The width test comes first because an unused slot holds an empty text: an empty key would
    // match it and return -1 without being measured. The text is compared because different texts
    // can share a slot.
    if (slot.width < 0 || slot.text != key) {
      slot.text.assign(key);
      slot.width = QFontMetrics(font()).horizontalAdvance(QString::fromUtf8(key.data(), qsizetype(key.size())));
    }
    return slot.width;
  }
  mutable std::vector<KnownWidth> m_widths;

  // Indexed by LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE. The widget does not delete these lists.
  CImageList *m_images[3] = {nullptr, nullptr, nullptr};
  DWORD m_style;
  DWORD m_exStyle = 0;
  QStandardItemModel *m_headerModel;
  QHeaderView *m_header;
  mutable CString m_askText;

  // Label editing
  QPointer<LabelEditor> m_editor;
  int m_editRow = -1;

  // Opens the editor over row's label once the owner agrees. A virtual list is refused, as it has
  // no stored label to edit. An edit already running is accepted first, so at most one editor is
  // open.
  bool BeginEdit(int row)
  {
    if (!Valid(row) || Virtual())
      return false;
    EndEdit(true);
    std::string text(Text(row, 0).GetString());
    // The notification needs a writable text, so the owner gets this copy, with its terminator
    // counted in cchTextMax (4 for a label of 3 bytes). The editor is opened with the original, so
    // changes to the copy do not reach it.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    NMLVDISPINFO di{};
    di.item.mask = LVIF_TEXT | LVIF_PARAM;
    di.item.iItem = row;
    di.item.pszText = buffer.data();
    di.item.cchTextMax = int(buffer.size());
    di.item.lParam = Param(row);
    QPointer<ListView> self(this);
    if (NxNotifyOwner(Rec(), NX_TRIG_BEGIN_LABEL_EDIT, &di.hdr) || !self || !Valid(row))
      return false;
    m_editRow = row;
    QRect label = (Report() ? LabelRect(row) : ClientItemRect(row, LVIR_LABEL)).translated(-viewport()->pos());
    m_editor = nxview::OpenLabelEditor(this, viewport(), label, text);
    return true;
  }

  // Ends the edit (the editor's own end is queued, so that it never deletes
  // itself inside its handler).
  bool EndEdit(bool accept, const char *replace = nullptr)
  {
    if (!m_editor)
      return false;
    QPointer<LabelEditor> editor = m_editor;
    // Cleared before the editor is hidden or the owner told: hiding can take the focus away and
    // bring a second call, which then finds no editor and returns false instead of notifying
    // twice.
    m_editor = nullptr;
    // The replacement, where given, takes the place of what was typed. The text is read here while
    // the editor still exists.
    std::string text = replace ? std::string(replace) : std::string(NxStdStr(editor->text()).GetString());
    int row = m_editRow;
    m_editRow = -1;
    editor->hide();
    editor->deleteLater();
    NMLVDISPINFO di{};
    di.item.mask = LVIF_TEXT | LVIF_PARAM;
    di.item.iItem = row;
    // The row's stored text is not changed by this method; the notification carries the new text,
    // or null when the edit was cancelled.
    di.item.pszText = accept ? text.data() : nullptr;
    di.item.cchTextMax = int(text.size()) + 1;
    di.item.lParam = Param(row);
    QPointer<ListView> self(this);
    if (hasFocus() || (editor && editor->hasFocus()))
      setFocus(Qt::OtherFocusReason);
    NxNotifyOwner(Rec(), NX_TRIG_END_LABEL_EDIT, &di.hdr);
    if (self)
      viewport()->update();
    return true;
  }

  QRect LabelRect(int row) const { return ReportItemRect(row, LVIR_LABEL); }

  // A row's rectangle in the report view, client coordinates.
  QRect ReportItemRect(int item, UINT code) const
  {
    QRect r = RowRect(item);
    // The places follow column 0 even when it has been dragged away from the left edge. With
    // column 0 at 0 and 100 wide, check boxes on and 16-pixel icons, the icon starts at 16 and the
    // label runs from 16 + 19 = 35 to 99.
    int left = ColumnLeft(0) + viewport()->x();
    int iconLeft = left + ((m_exStyle & LVS_EX_CHECKBOXES) ? kCheckWidth : 0);
    int cx = 0, cy = 0;
    if (m_images[LVSIL_SMALL])
      m_images[LVSIL_SMALL]->GetIconSize(cx, cy);
    int labelLeft = iconLeft + (cx ? cx + 3 : 0);
    int col0Right = left + ColumnWidth(0);
    switch (code) {
    case LVIR_ICON: return QRect(QPoint(iconLeft, r.top()), QPoint(iconLeft + cx + 1, r.bottom()));
    // When the column is too narrow for check box and icon, the label shrinks to width 0 instead
    // of getting a negative one.
    case LVIR_LABEL: return QRect(QPoint(labelLeft, r.top()), QPoint(std::max(labelLeft, col0Right) - 1, r.bottom()));
    default: return r;
    }
  }

  // A change of style by the program: a new view lays the rows out anew.
  void StyleChanged(DWORD before)
  {
    DWORD now = Style();
    // Given places are dropped only when the style is newly switched on. Turning it off leaves the
    // items on the grid, because the flags were already cleared.
    if ((now & LVS_AUTOARRANGE) && !(before & LVS_AUTOARRANGE))
      Unplace();
    LayoutHeader();
    UpdateScrollBars();
    viewport()->update();
  }

  // Auto-arranged icon views keep every row on its grid slot.
  void Unplace()
  {
    for (Row &r : m_rows)
      r.placed = false;
  }
  void AfterChange()
  {
    if (IconViews() && (Style() & LVS_AUTOARRANGE))
      Unplace();
  }

  // Mouse state
  int m_pressRow = -1;
  QPoint m_pressAt;  // client coordinates
  bool m_dragging = false;
  // The fixed end of a Shift selection. It is a plain index, so Pick() checks that it is still
  // valid before using it.
  int m_anchor = -1;

  QPoint ClientOf(const QPoint &viewportPoint) const { return viewportPoint + viewport()->pos(); }

  void Activate(int trigger, int row, const QPoint &client, Qt::KeyboardModifiers mods)
  {
    NMITEMACTIVATE nm{};
    nm.iItem = row;
    int column = Report() ? ColumnAt(client.x() - viewport()->x()) : 0;
    // A click on a row but past the columns reports column 0, while a click on no row reports -1.
    nm.iSubItem = row >= 0 ? std::max(0, column) : -1;
    nm.ptAction = POINT{client.x(), client.y()};
    nm.lParam = Param(row);
    nm.uKeyFlags = ((mods & Qt::ShiftModifier) ? 0x4u : 0u) | ((mods & Qt::ControlModifier) ? 0x1u : 0u);
    NxNotifyOwner(Rec(), trigger, &nm.hdr);
  }

  // Applies a click or a key move to the selection. Ctrl toggles one row, Shift selects from the
  // anchor to row, and otherwise row alone remains selected. With LVS_SINGLESEL both modifiers are
  // ignored. On no row, the selection is cleared unless Ctrl is held.
  void Pick(int row, Qt::KeyboardModifiers mods)
  {
    QPointer<ListView> self(this);
    bool multi = !(Style() & LVS_SINGLESEL);
    if (row < 0) {
      if (!(mods & Qt::ControlModifier))
        ClearSelectionExcept(-1);
      return;
    }
    if (multi && (mods & Qt::ControlModifier)) {
      ChangeState(row, (State(row) & LVIS_SELECTED) ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED,
                  LVIS_SELECTED | LVIS_FOCUSED);
      m_anchor = row;
      return;
    }
    if (multi && (mods & Qt::ShiftModifier) && Valid(m_anchor)) {
      // The range works in both directions: anchor 7 and row 3 select 3 to 7. The anchor is not
      // moved, so a further Shift click at 9 gives 7 to 9.
      int lo = std::min(m_anchor, row), hi = std::max(m_anchor, row);
      for (int i = NextWith(-1, LVIS_SELECTED); i >= 0 && self; i = NextWith(i, LVIS_SELECTED))
        if (i < lo || i > hi)
          ChangeState(i, 0, LVIS_SELECTED);
      for (int i = lo; i <= hi && self && Valid(i); ++i)
        ChangeState(i, LVIS_SELECTED, LVIS_SELECTED);
      // The focus goes to the clicked end only after the range is selected, whichever end of the
      // range that is.
      if (self)
        ChangeState(row, LVIS_FOCUSED, LVIS_FOCUSED);
      return;
    }
    ClearSelectionExcept(row);
    if (self)
      ChangeState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_anchor = row;
  }

  void ToggleCheck(int row)
  {
    // State image 2 is the checked box. A row whose image was never set has 0 and is treated like
    // 1, so its first toggle checks it; 2 goes back to 1.
    UINT image = (State(row) & LVIS_STATEIMAGEMASK) >> 12;
    ChangeState(row, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
  }

protected:
  void changeEvent(QEvent *event) override
  {
    if (event->type() == QEvent::FontChange)
      m_widths.clear();
    QAbstractScrollArea::changeEvent(event);
  }

  void resizeEvent(QResizeEvent *event) override
  {
    QAbstractScrollArea::resizeEvent(event);
    // The header comes first, since its height sets the viewport's height, from which the scroll
    // ranges are computed.
    LayoutHeader();
    UpdateScrollBars();
  }

  void scrollContentsBy(int, int) override
  {
    // The two arguments are ignored: vertical steps in the report view are rows, not pixels, so
    // the view is repainted instead of shifted.
    if (Report())
      m_header->setOffset(horizontalScrollBar()->value());
    viewport()->update();
  }

  void mousePressEvent(QMouseEvent *event) override
  {
    QPoint client = ClientOf(event->position().toPoint());
    int row = RowAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
      // A right click on a selected row leaves a multiple selection intact, so a context menu can
      // act on all of it; on another row it selects that one. The click itself is reported on
      // release.
      if (row >= 0 && !(State(row) & LVIS_SELECTED))
        Pick(row, Qt::NoModifier);
      return;
    }
    if (event->button() != Qt::LeftButton)
      return;
    setFocus(Qt::MouseFocusReason);
    // Recorded before the state changes below, because their notifications run program code.
    m_pressRow = row;
    m_pressAt = client;
    m_dragging = false;
    // Measured from column 0 wherever it now stands, so the check box is hit correctly after
    // scrolling or reordering. A press within its 16 pixels toggles the mark and leaves selection
    // and focus alone.
    int x = event->position().toPoint().x() - ColumnLeft(0);
    if (row >= 0 && Report() && (m_exStyle & LVS_EX_CHECKBOXES) && x >= 0 && x < kCheckWidth) {
      ToggleCheck(row);
      return;
    }
    Pick(row, event->modifiers());
  }

  void mouseMoveEvent(QMouseEvent *event) override
  {
    if (!(event->buttons() & Qt::LeftButton) || m_pressRow < 0 || m_dragging)
      return;
    QPoint client = ClientOf(event->position().toPoint());
    // Small movements during a click are not a drag; the threshold is the platform's own.
    if ((client - m_pressAt).manhattanLength() < QApplication::startDragDistance())
      return;
    // Set before the owner is told, so that mouse moves arriving while its handler runs do not
    // start the drag again.
    m_dragging = true;
    NMLISTVIEW nm{};
    nm.iItem = m_pressRow;
    // The drag is reported from where the button went down, not from where the threshold was
    // crossed, so the point still lies on the pressed row.
    nm.ptAction = POINT{m_pressAt.x(), m_pressAt.y()};
    nm.lParam = Param(m_pressRow);
    NxNotifyOwner(Rec(), NX_TRIG_BEGIN_DRAG, &nm.hdr);
  }

  void mouseReleaseEvent(QMouseEvent *event) override
  {
    QPoint client = ClientOf(event->position().toPoint());
    int row = RowAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
      Activate(NX_TRIG_USER_RCLICK, row, client, event->modifiers());
      return;
    }
    if (event->button() != Qt::LeftButton)
      return;
    // The press state is copied and cleared before the owner is told, as its handler may destroy
    // the widget. A release that ends a drag is not reported as a click.
    bool dragged = m_dragging;
    m_pressRow = -1;
    m_dragging = false;
    if (!dragged)
      Activate(NX_TRIG_USER_CLICK, row, client, event->modifiers());
  }

  // Qt sends this in place of the second press, so the second press neither changes the selection
  // nor toggles a check box.
  void mouseDoubleClickEvent(QMouseEvent *event) override
  {
    if (event->button() != Qt::LeftButton)
      return;
    QPoint client = ClientOf(event->position().toPoint());
    Activate(NX_TRIG_USER_DBLCLICK, RowAt(event->position().toPoint()), client, event->modifiers());
  }

  void keyPressEvent(QKeyEvent *event) override
  {
    NMLVKEYDOWN nm{};
    int key = event->key();
    nm.wVKey = WORD(NxVirtualKey(key));
    QPointer<ListView> self(this);
    // The owner hears of each key before the list acts on it, and may change or destroy the list
    // in response; hence the checks that follow.
    NxNotifyOwner(Rec(), NX_TRIG_USER_KEY, &nm.hdr);
    if (!self || Count() == 0)
      return;
    // Without a focused row at is -1, and both Up and Down then lead to row 0.
    int at = Valid(m_focus) ? m_focus : -1, to = at;
    switch (key) {
    case Qt::Key_Up: to = std::max(0, at - 1); break;
    case Qt::Key_Down: to = std::min(Count() - 1, at + 1); break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = Count() - 1; break;
    case Qt::Key_PageUp: to = std::max(0, at - PerPage()); break;
    // Stops at the last row: from row 5 with 10 per page and 12 rows, it goes to 11.
    case Qt::Key_PageDown: to = std::min(Count() - 1, std::max(0, at) + PerPage()); break;
    case Qt::Key_Space:
      if ((m_exStyle & LVS_EX_CHECKBOXES) && at >= 0)
        ToggleCheck(at);
      return;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    if (to != at) {
      // Only Shift is passed on, so Ctrl with an arrow key moves the selection as the plain key
      // does.
      Pick(to, event->modifiers() & Qt::ShiftModifier);
      if (self)
        EnsureVisible(to);
    }
  }

  // The list's own picture goes through its handler's OnPaint, which may
  // draw over it (after Default()).
  void paintEvent(QPaintEvent *event) override
  {
    QPainter painter(viewport());
    HWND h = Rec();
    if (!h || !h->owner || (Style() & LVS_OWNERDRAWFIXED)) {
      PaintNative(painter);
      return;
    }
    NxPaintViewportControl(h, this, painter, event->rect(), [this](QPainter &p) { PaintNative(p); });
  }

  void PaintNative(QPainter &painter)
  {
    HWND h = Rec();
    // The background is filled before the record is tested, so a view without one still shows an
    // empty list instead of leftover pixels.
    painter.fillRect(viewport()->rect(), QColor(Rgb(GetSysColor(COLOR_WINDOW))));
    if (!h)
      return;
    // While a label is edited the editor has the focus, but the list still counts as focused, so
    // the selection does not vanish.
    bool focused = hasFocus() || (m_editor && m_editor->hasFocus());
    if (!Report()) {
      auto [first, last] = ShownRange();
      QRect view(QPoint(0, 0), viewport()->size());
      for (int i = first; i < last; ++i) {
        QRect bounds = ClientItemRect(i, LVIR_BOUNDS).translated(-viewport()->pos());
        if (bounds.intersects(view))
          PaintIconItem(painter, i, focused);
      }
      return;
    }
    // One row beyond the whole ones, for a row cut off at the bottom edge.
    int first = Top(), last = std::min(Count(), first + PerPage() + 1);
    if ((Style() & LVS_OWNERDRAWFIXED) && h->owner) {
      PaintOwnerDrawn(painter, h, first, last);
      return;
    }
    for (int i = first; i < last; ++i)
      PaintRow(painter, i, RowRect(i).translated(0, -ViewTop()), focused);
  }

  void PaintIconItem(QPainter &p, int i, bool focused)
  {
    UINT s = State(i);
    // A selection in a list without focus shows only with LVS_SHOWSELALWAYS; a drop target is
    // highlighted regardless.
    bool selected = (s & LVIS_SELECTED) && (focused || (Style() & LVS_SHOWSELALWAYS));
    bool hilite = selected || (s & LVIS_DROPHILITED);
    QPoint shift = -Origin();
    QRect icon = ViewItemRect(i, LVIR_ICON).translated(shift), label = ViewItemRect(i, LVIR_LABEL).translated(shift);
    int which = ViewKind() == LVS_ICON ? LVSIL_NORMAL : LVSIL_SMALL;
    // The image is centred in the slot reserved for it, which matters where its size differs from
    // the icon size.
    if (const QImage *img = NxImageListImage(m_images[which], Image(i)))
      p.drawImage(
          QPoint(icon.left() + (icon.width() - img->width()) / 2, icon.top() + (icon.height() - img->height()) / 2),
          *img);
    QString text = NxQStr(Text(i, 0));
    bool big = ViewKind() == LVS_ICON;
    if (hilite)
      p.fillRect(label, QColor(Rgb(GetSysColor(COLOR_HIGHLIGHT))));
    p.setPen(QColor(Rgb(GetSysColor(hilite ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT))));
    if (big)
      p.drawText(label.adjusted(1, 0, -1, 0), int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap), text);
    else
      p.drawText(label.adjusted(2, 0, -1, 0), int(Qt::AlignLeft | Qt::AlignVCenter),
                 p.fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, label.width() - 3)));
  }

  void PaintOwnerDrawn(QPainter &painter, HWND h, int first, int last)
  {
    // One DC over the whole client area, so that rcItem and GetItemRect agree.
    CDC dc;
    NxCreateImageDC(dc, std::max(1, width()), std::max(1, height()), GetSysColor(COLOR_WINDOW));
    dc.SetBkColor(GetSysColor(COLOR_WINDOW));
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    QPointer<ListView> self(this);
    for (int i = first; i < last && self; ++i) {
      QRect r = RowRect(i);
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_LISTVIEW;
      dis.CtlID = h->id;
      dis.itemID = UINT(i);
      dis.itemAction = ODA_DRAWENTIRE;
      UINT s = State(i);
      dis.itemState = ((s & LVIS_SELECTED) ? ODS_SELECTED : 0u) | ((s & LVIS_FOCUSED) ? ODS_FOCUS : 0u);
      dis.hwndItem = h;
      dis.hDC = dc.m_hDC;
      // A RECT excludes its right and bottom edges while QRect's are inclusive, hence the + 1 on
      // both.
      dis.rcItem = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
      dis.itemData = uintptr_t(Param(i));
      h->owner->DrawItem(&dis);
    }
    if (QImage *img = NxDcImage(dc))
      painter.drawImage(QPoint(0, 0), *img, QRect(viewport()->pos(), viewport()->size()));
  }

  void PaintRow(QPainter &p, int i, const QRect &r, bool focused)
  {
    UINT s = State(i);
    bool selected = (s & LVIS_SELECTED) && (focused || (Style() & LVS_SHOWSELALWAYS));
    bool hilite = selected || (s & LVIS_DROPHILITED);
    QColor text(Rgb(GetSysColor(hilite ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)));
    int x0 = ColumnLeft(0);
    // Moves right past the check box and the icon as they are drawn. What remains of column 0 is
    // for the highlight and the text.
    int labelLeft = x0;
    if (m_exStyle & LVS_EX_CHECKBOXES) {
      QRect box(labelLeft + 2, r.top() + (r.height() - 11) / 2, 11, 11);
      p.setPen(QColor(Rgb(GetSysColor(COLOR_WINDOWTEXT))));
      p.drawRect(box);
      // Only state image 2 draws the tick; a row with 0 or 1 shows an empty box.
      if (((s & LVIS_STATEIMAGEMASK) >> 12) == 2) {
        p.drawLine(box.left() + 2, box.top() + 5, box.left() + 4, box.top() + 8);
        p.drawLine(box.left() + 4, box.top() + 8, box.left() + 9, box.top() + 2);
      }
      labelLeft += kCheckWidth;
    }
    // Without small images or columns the image is not looked up, which spares the owner a request
    // for something that could not be drawn.
    int image = (m_images[LVSIL_SMALL] && ColumnCount() > 0) ? Image(i) : -1;
    if (const QImage *icon = NxImageListImage(m_images[LVSIL_SMALL], image)) {
      p.drawImage(QPoint(labelLeft + 1, r.top() + (r.height() - icon->height()) / 2), *icon);
      labelLeft += icon->width() + 2;
    }
    if (hilite) {
      // Column by column: with the headers reordered the first column need
      // not be the leftmost.
      for (int c = 0; c < ColumnCount(); ++c) {
        if (c > 0 && !(m_exStyle & LVS_EX_FULLROWSELECT))
          break;
        // The highlight in column 0 starts after the check box and the icon, so these keep their
        // own colours.
        int left = c == 0 ? labelLeft : ColumnLeft(c);
        int right = ColumnLeft(c) + ColumnWidth(c);
        p.fillRect(QRect(left, r.top(), std::max(0, right - left), r.height()),
                   QColor(Rgb(GetSysColor(COLOR_HIGHLIGHT))));
      }
    }
    for (int c = 0; c < ColumnCount(); ++c) {
      int left = c == 0 ? labelLeft : ColumnLeft(c);
      int right = ColumnLeft(c) + ColumnWidth(c);
      // Columns scrolled out of sight are skipped before Text() is called, so the owner is not
      // asked for them.
      if (right <= 0 || left >= viewport()->width())
        continue;
      // Two pixels stay free on each side: a column from 0 to 100 gives a text area 96 wide from x
      // 2. A column narrower than that gets width 0.
      QRect cell(left + 2, r.top(), std::max(0, right - left - 4), r.height());
      // Without LVS_EX_FULLROWSELECT only the label lies on the highlight, so the other columns
      // keep the ordinary text colour and stay readable.
      bool inHilite = hilite && (c == 0 || (m_exStyle & LVS_EX_FULLROWSELECT));
      p.setPen(inHilite ? text : QColor(Rgb(GetSysColor(COLOR_WINDOWTEXT))));
      int fmt = m_columns[size_t(c)].fmt;
      Qt::Alignment align = (fmt == LVCFMT_RIGHT    ? Qt::AlignRight
                             : fmt == LVCFMT_CENTER ? Qt::AlignHCenter
                                                    : Qt::AlignLeft) |
                            Qt::AlignVCenter;
      QString shown = p.fontMetrics().elidedText(NxQStr(Text(i, c)), Qt::ElideRight, cell.width());
      p.drawText(cell, int(align), shown);
    }
    // Drawn last, so that the highlight does not cover the line.
    if ((m_exStyle & LVS_EX_GRIDLINES)) {
      p.setPen(QColor(Rgb(GetSysColor(COLOR_BTNFACE))));
      p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    }
  }
};

// Gives null for a null handle and for a window whose widget is not a list view, so callers can
// test the result instead of the kind of window.
inline ListView *View(HWND h) { return h ? dynamic_cast<ListView *>(h->widget) : nullptr; }

// A bottom-up merge sort of row order: safe with any comparison the program
// gives (an inconsistent one gives some order, never a fault).
inline void MergeSort(std::vector<Row> &rows, PFNLVCOMPARE compare, LPARAM data)
{
  // Indices are sorted, not rows, so a comparison moves no strings. Item data 3, 1, 2 gives the
  // order 1, 0, 2 after the first pass and 1, 2, 0 after the second.
  size_t n = rows.size();
  std::vector<size_t> order(n), scratch(n);
  for (size_t i = 0; i < n; ++i)
    order[i] = i;
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      // Both ends are limited to n, so an odd run at the end is merged with an empty one, which
      // just copies it.
      size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi)
        scratch[out++] = compare(rows[order[b]].param, rows[order[a]].param, data) < 0 ? order[b++] : order[a++];
      while (a < mid)
        scratch[out++] = order[a++];
      while (b < hi)
        scratch[out++] = order[b++];
    }
    order.swap(scratch);
  }
  // The rows are moved only after the last comparison, since comparing reads their item data. Each
  // index occurs once in order, so no row is moved twice. State travels with its row, but indices
  // kept elsewhere, such as m_focus and m_anchor, are not adjusted here.
  std::vector<Row> sorted;
  sorted.reserve(n);
  for (size_t i : order)
    sorted.push_back(std::move(rows[i]));
  rows.swap(sorted);
}

}  // namespace nxlistview
