// The tree view: nodes owned by the control, shown as rows of the expanded
// part of the tree. The list of shown rows is rebuilt in one walk after a
// change of shape; painting and hit tests use only the rows in sight.
#include "platform/qt/treectrl.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/qt/cdcinternal.h"
#include "platform/qt/ctlinternal.h"
#include "platform/qt/labeledit.h"
#include "platform/qt/notify.h"

// One item of the tree. The HTREEITEM a program holds is the address of this struct. A node
// belongs to its parent's children vector through a unique_ptr, so the vector can grow, shrink or
// be sorted without moving the node, and handles stay valid until the item is removed.
struct NxTreeNode {
  NxTreeNode *parent = nullptr;
  std::vector<std::unique_ptr<NxTreeNode>> children;
  std::string text;
  // When set, text is left empty and the label is asked from the owner each time it is needed (see
  // TreeView::Text).
  bool callback = false;
  int image = 0, selectedImage = 0;
  UINT state = 0;
  LPARAM param = 0;
  // Depth below the hidden root: 0 for a top item, the parent's level + 1 otherwise. It is fixed
  // at insertion, so code that moved a node to another parent would have to renumber its whole
  // branch.
  int level = 0;
};

namespace {

// Longest text an owner can write into the buffer it is handed for a callback label; text stored
// in a node is not cut to this.
constexpr int kTextMax = 260;

using TreeLabelEditor = nxview::LabelEditor;
using nxview::Rgb;

// The widget behind a CTreeCtrl. It holds all state of the tree, and the CTreeCtrl methods below
// reach into it directly. Notices to the owner run program code that may delete items or close the
// tree, so methods here keep a QPointer to themselves and look nodes up again with Live() after a
// notice.
class TreeView : public QAbstractScrollArea {
public:
  TreeView(QWidget *parent, DWORD style) : QAbstractScrollArea(parent), m_style(style)
  {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // labels past the edge are cut
    m_rowHeight = QFontMetrics(font()).height() + 3;
  }

  HWND Rec() const { return NxRecOf(this); }
  // Hidden parent of the top items. It is no item itself: it is not in m_live, is not shown, and
  // the walks up through parent stop at it.
  NxTreeNode m_root;
  std::unordered_set<const NxTreeNode *> m_live;  // handles the program may still hold
  std::vector<NxTreeNode *> m_rows;               // the shown rows, top to bottom
  bool m_dirty = true;
  // The selected item, or null. TVIS_SELECTED is kept in step with it by Select(), and Remove()
  // clears it, so it does not outlive its node.
  NxTreeNode *m_caret = nullptr;
  // The item highlighted as a drop target, or null; it is paired with TVIS_DROPHILITED as m_caret
  // is with TVIS_SELECTED.
  NxTreeNode *m_drop = nullptr;
  // Borrowed image lists, indexed by the TVSIL_ values; the tree does not delete them, so they
  // must outlive their use here.
  CImageList *m_images[3] = {nullptr, nullptr, nullptr};
  DWORD m_style;
  int m_rowHeight = 16;
  int m_indent = 19;

  // Tests a handle by looking up its address without reading through it, so a handle to a deleted
  // item can be asked about.
  bool Live(HTREEITEM h) const { return h && m_live.count(h); }
  // Null and TVI_ROOT both mean the top level. A stale handle gives null, which callers must treat
  // as failure and not as the root.
  NxTreeNode *ParentOf(HTREEITEM h) { return h == TVI_ROOT || !h ? &m_root : (Live(h) ? h : nullptr); }

  // Returns the shown rows, rebuilding them first if the shape has changed. The reference is to
  // m_rows itself, so a later rebuild replaces what it shows. A rebuild also refits the scroll bar
  // and can thereby change Top().
  const std::vector<NxTreeNode *> &Rows()
  {
    if (m_dirty) {
      m_rows.clear();
      std::vector<NxTreeNode *> stack;
      // Children are pushed last to first so that they are popped in order. With A (expanded,
      // holding a1 and a2) and B at the top, the stack starts as B, A; popping A pushes a2, a1,
      // and the rows come out as A, a1, a2, B.
      for (auto it = m_root.children.rbegin(); it != m_root.children.rend(); ++it)
        stack.push_back(it->get());
      while (!stack.empty()) {
        NxTreeNode *n = stack.back();
        stack.pop_back();
        m_rows.push_back(n);
        // Children of a collapsed node are not pushed, so its whole branch is left out, even where
        // nodes deeper down are marked expanded. Those marks come into force again when it is
        // opened.
        if (n->state & TVIS_EXPANDED)
          for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(it->get());
      }
      m_dirty = false;
      UpdateScrollBars();
    }
    return m_rows;
  }

  // Index of a node among the shown rows, or -1 when an ancestor is collapsed. The search is
  // linear.
  int RowOf(const NxTreeNode *n)
  {
    const auto &rows = Rows();
    auto it = std::find(rows.begin(), rows.end(), n);
    return it == rows.end() ? -1 : int(it - rows.begin());
  }

  // Only marks the rows as out of date. The walk waits for the next Rows() call, so inserting a
  // thousand items in a row costs one rebuild, not a thousand.
  void Changed()
  {
    m_dirty = true;
    viewport()->update();
  }

  // The scroll bar counts rows, not pixels, so its value is the index of the first row in sight.
  int Top() const { return verticalScrollBar()->value(); }
  int PerPage() const { return std::max(1, viewport()->height() / std::max(1, m_rowHeight)); }

  // Reads m_rows directly because Rows() calls this at the end of a rebuild. With 25 rows and 10
  // to a page the range is 0 to 15, so the last page is full; with fewer rows than a page it is 0
  // to 0.
  void UpdateScrollBars()
  {
    int count = int(m_rows.size()), per = PerPage();
    verticalScrollBar()->setRange(0, std::max(0, count - per));
    verticalScrollBar()->setPageStep(per);
  }

  // The label of a node. For a callback item the owner is asked on each call and the answer is not
  // kept, so measuring, painting and sorting such items each send notices.
  CString Text(NxTreeNode *n)
  {
    if (!n->callback)
      return CString(std::string_view(n->text));
    NMTVDISPINFO di{};
    char buffer[kTextMax + 1] = {0};
    di.item.mask = TVIF_TEXT;
    di.item.hItem = n;
    di.item.pszText = buffer;
    di.item.cchTextMax = kTextMax;
    di.item.lParam = n->param;
    // The owner may either write into the buffer or point pszText at a string of its own. The
    // buffer is terminated again afterwards in case it was filled to the end, and a pointer left
    // null or set to the callback mark counts as an empty label.
    NxNotifyOwner(Rec(), NX_TRIG_GET_DISPINFO, &di.hdr);
    buffer[kTextMax] = 0;
    return CString(di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACK ? di.item.pszText : "");
  }

  // Client rectangles of a shown row: the button, the icon, the label.
  int ButtonLeft(const NxTreeNode *n) const
  {
    bool atRoot = m_style & TVS_LINESATROOT;
    // Without TVS_LINESATROOT everything moves one indent to the left, so top items get a negative
    // value and have no room for a button. At an indent of 19, a level 2 item has its button at 38
    // with the style and at 19 without it.
    return (n->level + (atRoot ? 0 : -1)) * m_indent;
  }
  int IconLeft(const NxTreeNode *n) const { return std::max(0, ButtonLeft(n) + m_indent); }
  int LabelLeft(const NxTreeNode *n) const
  {
    int cx = 0, cy = 0;
    if (m_images[TVSIL_NORMAL])
      m_images[TVSIL_NORMAL]->GetIconSize(cx, cy);
    // A 16 pixel icon puts the label 19 pixels right of the icon's left edge; with no image list
    // the label starts where the icon would.
    return IconLeft(n) + (cx ? cx + 3 : 0);
  }
  // The font an item's label is drawn in: bold for TVIS_BOLD.
  QFont LabelFont(NxTreeNode *n) const
  {
    QFont f = font();
    f.setBold(n->state & TVIS_BOLD);
    return f;
  }
  // The 6 extra pixels are a margin of 3 on each side of the text; PaintNative starts the text 3
  // pixels in to match.
  int LabelWidth(NxTreeNode *n) { return QFontMetrics(LabelFont(n)).horizontalAdvance(NxQStr(Text(n))) + 6; }
  int RowTop(int row) const { return (row - Top()) * m_rowHeight; }

  // Fills a notice with the state of both items at the moment of the call. That is why callers
  // build a second one after a change instead of sending the first again. A null item gives a null
  // handle, param 0 and state 0.
  NMTREEVIEW Describe(UINT action, NxTreeNode *oldItem, NxTreeNode *newItem)
  {
    NMTREEVIEW nm{};
    nm.action = action;
    nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    nm.itemOld.hItem = oldItem;
    nm.itemOld.lParam = oldItem ? oldItem->param : 0;
    nm.itemOld.state = oldItem ? oldItem->state : 0;
    nm.itemNew.hItem = newItem;
    nm.itemNew.lParam = newItem ? newItem->param : 0;
    nm.itemNew.state = newItem ? newItem->state : 0;
    return nm;
  }

  // Moves the selection to n, or clears it when n is null. The owner is asked first and a non-zero
  // answer refuses; it is told once the change is made. Selecting the current item again returns
  // true with no notices.
  bool Select(NxTreeNode *n, UINT action)
  {
    if (n == m_caret)
      return true;
    NxTreeNode *old = m_caret;
    NMTREEVIEW ask = Describe(action, old, n);
    QPointer<TreeView> self(this);
    if (NxNotifyOwner(Rec(), NX_TRIG_SELECT_ASK, &ask.hdr) || !self)
      return false;
    // The handler just asked may have deleted either item. A lost old item only means there is no
    // mark to clear; a lost new one ends the selection.
    if (old && !Live(old))
      old = nullptr;
    if (n && !Live(n))
      return false;
    if (old)
      old->state &= ~TVIS_SELECTED;
    m_caret = n;
    if (n) {
      n->state |= TVIS_SELECTED;
      // Opens the collapsed ancestors so that the item has a row to scroll to. This goes straight
      // to the state bits, without the expand notices of UserExpand.
      for (NxTreeNode *p = n->parent; p && p != &m_root; p = p->parent)
        if (!(p->state & TVIS_EXPANDED)) {
          p->state |= TVIS_EXPANDED;
          m_dirty = true;
        }
      EnsureRowVisible(RowOf(n));
    }
    viewport()->update();
    NMTREEVIEW done = Describe(action, old, n);
    // Comes last because this handler may close the tree; no member is touched after it.
    NxNotifyOwner(Rec(), NX_TRIG_SELECT_CHANGED, &done.hdr);
    return true;
  }

  // Scrolls as little as possible. With row 0 at the top and 10 to a page, row 12 sets the top to
  // 3, which makes row 12 the last full row. A row of -1, as RowOf gives for a hidden item, is
  // ignored.
  void EnsureRowVisible(int row)
  {
    if (row < 0)
      return;
    // Brings the scroll range up to date before setValue, which would otherwise clamp to the range
    // of the old rows.
    Rows();
    if (row < Top())
      verticalScrollBar()->setValue(row);
    else if (row >= Top() + PerPage())
      verticalScrollBar()->setValue(row - PerPage() + 1);
  }

  // The user's expansion: asks (a non-zero answer refuses), changes, tells.
  void UserExpand(NxTreeNode *n, bool expand)
  {
    if (!n || n->children.empty() || bool(n->state & TVIS_EXPANDED) == expand)
      return;
    NMTREEVIEW ask = Describe(expand ? TVE_EXPAND : TVE_COLLAPSE, nullptr, n);
    QPointer<TreeView> self(this);
    if (NxNotifyOwner(Rec(), NX_TRIG_EXPAND_ASK, &ask.hdr) || !self || !Live(n))
      return;
    SetExpanded(n, expand);
    NMTREEVIEW done = Describe(expand ? TVE_EXPAND : TVE_COLLAPSE, nullptr, n);
    NxNotifyOwner(Rec(), NX_TRIG_EXPANDED, &done.hdr);
  }

  // Changes the expansion without asking the owner, for calls made by the program and for
  // UserExpand once it has its answer. A node without children can be marked too; children added
  // later then show at once.
  void SetExpanded(NxTreeNode *n, bool expand)
  {
    if (expand)
      n->state |= TVIS_EXPANDED;
    else
      n->state &= ~TVIS_EXPANDED;
    // A collapse that hides the caret moves it to the collapsed item.
    if (!expand && m_caret)
      for (NxTreeNode *p = m_caret->parent; p && p != &m_root; p = p->parent)
        if (p == n) {
          Select(n, TVC_UNKNOWN);
          break;
        }
    Changed();
  }

  NxTreeNode *NodeAtY(int y)
  {
    // Integer division rounds toward zero, so without this test a point just above the view, such
    // as y = -5, would count as the first row.
    if (y < 0)
      return nullptr;
    int row = Top() + y / std::max(1, m_rowHeight);
    const auto &rows = Rows();
    return row < int(rows.size()) ? rows[size_t(row)] : nullptr;
  }

  // Tests the zones from left to right, each test relying on the ones before it having failed.
  // With TVS_LINESATROOT, an indent of 19 and 16 pixel icons, a level 1 item has its button at 19
  // to 37, its icon zone at 38 to 56 and its label from 57.
  UINT HitFlags(NxTreeNode *n, int x)
  {
    if (!n)
      return TVHT_NOWHERE;
    if ((m_style & TVS_HASBUTTONS) && !n->children.empty() && x >= ButtonLeft(n) && x < IconLeft(n))
      return TVHT_ONITEMBUTTON;
    if (x < IconLeft(n))
      return TVHT_ONITEMINDENT;
    if (x < LabelLeft(n))
      return TVHT_ONITEMICON;
    if (x < LabelLeft(n) + LabelWidth(n))
      return TVHT_ONITEMLABEL;
    return TVHT_ONITEMRIGHT;
  }

  // Removes n and what is below it, telling the parent of each (children first).
  void Remove(NxTreeNode *n)
  {
    QPointer<TreeView> self(this);
    std::vector<NxTreeNode *> order;
    // Lists parents before their children; read backwards below, it gives children first. For n
    // with children a and b the order is n, b, a, so the notices go to a, b, n.
    std::vector<NxTreeNode *> stack{n};
    while (!stack.empty()) {
      NxTreeNode *x = stack.back();
      stack.pop_back();
      order.push_back(x);
      for (auto &c : x->children)
        stack.push_back(c.get());
    }
    // Every notice goes out before anything is taken away, so a handler can still read the items,
    // for instance to free what their param points to.
    for (auto it = order.rbegin(); it != order.rend() && self; ++it) {
      NMTREEVIEW nm = Describe(0, *it, nullptr);
      NxNotifyOwner(Rec(), NX_TRIG_DELETE_ITEM, &nm.hdr);
    }
    // A handler may have closed the tree or deleted n itself; then nothing is left to do here.
    if (!self || !Live(n))
      return;
    // All pointers to the branch must be dropped before the erase below, which destroys n and,
    // through the unique_ptrs, everything under it. An open label editor on one of these nodes is
    // closed without an end-of-edit notice.
    for (NxTreeNode *x : order) {
      if (x == m_editNode && m_editor) {
        m_editor->hide();
        m_editor->deleteLater();
        m_editor = nullptr;
        m_editNode = nullptr;
      }
      m_live.erase(x);
      if (x == m_caret)
        m_caret = nullptr;
      if (x == m_drop)
        m_drop = nullptr;
    }
    auto &siblings = n->parent->children;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [n](auto &c) { return c.get() == n; }));
    // m_rows may still hold the destroyed nodes, so it must be marked for rebuilding before anyone
    // reads it.
    Changed();
  }

  // Mouse
  NxTreeNode *m_pressed = nullptr;
  QPoint m_pressAt;
  bool m_dragging = false;

  // Label editing
  QPointer<TreeLabelEditor> m_editor;
  NxTreeNode *m_editNode = nullptr;

  // Opens an editor over the label of n. An edit already open is accepted first, the owner may
  // refuse with a non-zero answer, and then the ancestors are opened and the row scrolled into
  // sight, since the editor is placed at the row's position.
  bool BeginEdit(NxTreeNode *n)
  {
    if (!Live(n))
      return false;
    EndEdit(true);
    std::string text(Text(n).GetString());
    // The owner gets a writable copy of the label. The editor is opened with text, so what a
    // handler writes into the copy does not reach it.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    NMTVDISPINFO di{};
    di.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
    di.item.hItem = n;
    di.item.pszText = buffer.data();
    di.item.cchTextMax = int(buffer.size());
    di.item.lParam = n->param;
    QPointer<TreeView> self(this);
    if (NxNotifyOwner(Rec(), NX_TRIG_BEGIN_LABEL_EDIT, &di.hdr) || !self || !Live(n))
      return false;
    for (NxTreeNode *p = n->parent; p && p != &m_root; p = p->parent)
      if (!(p->state & TVIS_EXPANDED))
        SetExpanded(p, true);
    EnsureRowVisible(RowOf(n));
    int row = RowOf(n);
    if (row < 0)
      return false;
    m_editNode = n;
    m_editor = nxview::OpenLabelEditor(
        this, viewport(), QRect(LabelLeft(n), RowTop(row), std::max(LabelWidth(n), 60), m_rowHeight), text);
    return true;
  }

  // Closes the editor and reports the result: the edited text, or replace if given, and a null
  // pszText when the edit is cancelled. The node's own text is not changed here; the owner's
  // handler has to store it. Returns false only when no edit was open.
  bool EndEdit(bool accept, const char *replace = nullptr)
  {
    if (!m_editor)
      return false;
    QPointer<TreeLabelEditor> editor = m_editor;
    // Cleared before the editor is hidden, so a nested call, such as one caused by the loss of
    // focus, finds no editor and does not report the same edit twice.
    m_editor = nullptr;
    std::string text = replace ? std::string(replace) : std::string(NxStdStr(editor->text()).GetString());
    NxTreeNode *n = m_editNode;
    m_editNode = nullptr;
    editor->hide();
    editor->deleteLater();
    if (!Live(n))
      return true;
    NMTVDISPINFO di{};
    di.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
    di.item.hItem = n;
    di.item.pszText = accept ? text.data() : nullptr;
    di.item.cchTextMax = int(text.size()) + 1;
    di.item.lParam = n->param;
    setFocus(Qt::OtherFocusReason);
    QPointer<TreeView> self(this);
    NxNotifyOwner(Rec(), NX_TRIG_END_LABEL_EDIT, &di.hdr);
    if (self)
      viewport()->update();
    return true;
  }

  void Notify(int trigger)
  {
    NMHDR hdr{};
    NxNotifyOwner(Rec(), trigger, &hdr);
  }

protected:
  void resizeEvent(QResizeEvent *event) override
  {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
  }

  void mousePressEvent(QMouseEvent *event) override
  {
    QPoint at = event->position().toPoint();
    NxTreeNode *n = NodeAtY(at.y());
    if (event->button() != Qt::LeftButton)
      return;
    setFocus(Qt::MouseFocusReason);
    UINT flags = HitFlags(n, at.x());
    m_pressed = nullptr;
    m_dragging = false;
    // A press on the button only opens or closes the branch; it neither selects the item nor
    // prepares a drag.
    if (flags == TVHT_ONITEMBUTTON) {
      UserExpand(n, !(n->state & TVIS_EXPANDED));
      return;
    }
    if (n && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL))) {
      // Noted before Select(), whose notices may run a handler that closes the tree; nothing is
      // written to the view afterwards.
      m_pressed = n;
      m_pressAt = at;
      Select(n, TVC_BYMOUSE);
    }
  }

  void mouseMoveEvent(QMouseEvent *event) override
  {
    if (!(event->buttons() & Qt::LeftButton) || !m_pressed || m_dragging || !Live(m_pressed) ||
        (m_style & TVS_DISABLEDRAGDROP))
      return;
    QPoint at = event->position().toPoint();
    // Small movements during a click do not start a drag. The distance is the sum of both axes:
    // with a limit of 10, a move of 6 across and 4 down is enough.
    if ((at - m_pressAt).manhattanLength() < QApplication::startDragDistance())
      return;
    // Set so that one press sends one drag notice, and so that the release that follows is not
    // also reported as a click.
    m_dragging = true;
    NMTREEVIEW nm = Describe(0, nullptr, m_pressed);
    // The drag is reported from where the button went down, not from where the pointer has got to
    // since.
    nm.ptDrag = POINT{m_pressAt.x(), m_pressAt.y()};
    NxNotifyOwner(Rec(), NX_TRIG_BEGIN_DRAG, &nm.hdr);
  }

  void mouseReleaseEvent(QMouseEvent *event) override
  {
    if (event->button() == Qt::RightButton) {
      Notify(NX_TRIG_USER_RCLICK);
      return;
    }
    if (event->button() != Qt::LeftButton)
      return;
    bool dragged = m_dragging;
    m_pressed = nullptr;
    m_dragging = false;
    if (!dragged)
      Notify(NX_TRIG_USER_CLICK);
  }

  void mouseDoubleClickEvent(QMouseEvent *event) override
  {
    if (event->button() != Qt::LeftButton)
      return;
    QPointer<TreeView> self(this);
    NxTreeNode *n = NodeAtY(event->position().toPoint().y());
    Notify(NX_TRIG_USER_DBLCLICK);
    // The parent's handler may have opened a window under which the tree closed.
    if (self && Rec() && n && Live(n))
      UserExpand(n, !(n->state & TVIS_EXPANDED));
  }

  // The owner sees each key first, then the tree acts on it. The rows and the caret are read only
  // after that notice, because the handler may have changed both.
  void keyPressEvent(QKeyEvent *event) override
  {
    NMTVKEYDOWN nm{};
    int key = event->key();
    nm.wVKey = WORD(NxVirtualKey(key));
    QPointer<TreeView> self(this);
    NxNotifyOwner(Rec(), NX_TRIG_USER_KEY, &nm.hdr);
    if (!self)
      return;
    const auto &rows = Rows();
    if (rows.empty())
      return;
    // With nothing selected this is -1, which sends both Up, max(0, -2), and Down, min(last, 0),
    // to the first row.
    int at = m_caret ? RowOf(m_caret) : -1;
    NxTreeNode *to = nullptr;
    switch (key) {
    case Qt::Key_Up: to = rows[size_t(std::max(0, at - 1))]; break;
    case Qt::Key_Down: to = rows[size_t(std::min(int(rows.size()) - 1, at + 1))]; break;
    case Qt::Key_Home: to = rows.front(); break;
    case Qt::Key_End: to = rows.back(); break;
    // Left closes an open item, and on a closed or childless one goes to its parent. Right mirrors
    // it: it opens a closed item, and on an open one goes to the first child.
    case Qt::Key_Left:
      if (m_caret && (m_caret->state & TVIS_EXPANDED) && !m_caret->children.empty())
        UserExpand(m_caret, false);
      else if (m_caret && m_caret->parent != &m_root)
        to = m_caret->parent;
      break;
    case Qt::Key_Right:
      if (m_caret && !(m_caret->state & TVIS_EXPANDED))
        UserExpand(m_caret, true);
      else if (m_caret && !m_caret->children.empty())
        to = m_caret->children.front().get();
      break;
    case Qt::Key_F2:
      // A tree with editable labels: F2 edits the selected item's.
      if (m_caret && (m_style & TVS_EDITLABELS))
        BeginEdit(m_caret);
      return;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    if (self && to)
      Select(to, TVC_BYKEYBOARD);
  }

  // The tree's own picture goes through its handler's OnPaint, which may
  // draw over it (after Default()).
  void paintEvent(QPaintEvent *event) override
  {
    QPainter painter(viewport());
    HWND h = Rec();
    if (!h || !h->owner) {
      PaintNative(painter);
      return;
    }
    NxPaintViewportControl(h, this, painter, event->rect(), [this](QPainter &p) { PaintNative(p); });
  }

  void PaintNative(QPainter &p)
  {
    p.fillRect(viewport()->rect(), QColor(Rgb(GetSysColor(COLOR_WINDOW))));
    // Fetched before Top() is read, as a rebuild can lower the scroll position.
    const auto &rows = Rows();
    // One row more than a page, for the row cut off at the bottom: a view 100 pixels high with
    // rows of 18 holds 5 full rows and part of a sixth.
    int first = Top(), last = std::min(int(rows.size()), first + PerPage() + 1);
    bool focused = hasFocus() || (m_editor && m_editor->hasFocus());
    QColor ink(Rgb(GetSysColor(COLOR_WINDOWTEXT)));
    for (int i = first; i < last; ++i) {
      NxTreeNode *n = rows[size_t(i)];
      int top = RowTop(i);
      if ((m_style & TVS_HASBUTTONS) && !n->children.empty() && ButtonLeft(n) >= 0) {
        // With its one pixel outline the box covers 9 pixels, hence the 9 in the centring. The
        // horizontal line is a minus; a collapsed item gets the vertical one too, making a plus.
        QRect box(ButtonLeft(n) + (m_indent - 9) / 2, top + (m_rowHeight - 9) / 2, 8, 8);
        p.setPen(ink);
        p.drawRect(box);
        p.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
        if (!(n->state & TVIS_EXPANDED))
          p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
      }
      int image = n == m_caret ? n->selectedImage : n->image;
      if (const QImage *icon = NxImageListImage(m_images[TVSIL_NORMAL], image))
        p.drawImage(QPoint(IconLeft(n), top + (m_rowHeight - icon->height()) / 2), *icon);
      QRect label(LabelLeft(n), top, LabelWidth(n), m_rowHeight);
      // While there is a drop target the selected item loses its highlight, so that one item
      // stands out. Otherwise the selection shows while the tree or its label editor has the
      // focus, or at any time with TVS_SHOWSELALWAYS.
      bool hilite =
          (n->state & TVIS_DROPHILITED) || (n == m_caret && !m_drop && (focused || (m_style & TVS_SHOWSELALWAYS)));
      if (hilite)
        p.fillRect(label, QColor(Rgb(GetSysColor(COLOR_HIGHLIGHT))));
      p.setFont(LabelFont(n));
      p.setPen(hilite ? QColor(Rgb(GetSysColor(COLOR_HIGHLIGHTTEXT))) : ink);
      p.drawText(label.adjusted(3, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter), NxQStr(Text(n)));
    }
  }
};

// Gives null both for a missing window and for one whose widget is not a tree, so the callers need
// a single test.
TreeView *View(HWND h) { return h ? dynamic_cast<TreeView *>(h->widget) : nullptr; }

// Opening line of most CTreeCtrl methods: declares v, the view behind the window, or leaves the
// method with the given failure value when there is none.
#define TV_OR(failure)                                                                                                 \
  TreeView *v = View(m_hWnd);                                                                                          \
  if (!v)                                                                                                              \
    return failure;

}  // namespace

// input receives the viewport because in a Qt scroll area that child widget, not the area itself,
// is what gets the mouse and is painted on.
QWidget *NxCreateTreeViewWidget(QWidget *host, DWORD style, QWidget **input)
{
  auto *view = new TreeView(host, style);
  *input = view->viewport();
  return view;
}

BOOL CTreeCtrl::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id)
{
  HWND h = NxCreateControl(parent, NX_CTL_TREEVIEW, id, "", NxChildStyle(style), rect);
  return h && SubclassWindow(h);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT *insert)
{
  if (!insert)
    return nullptr;
  const TVITEM &i = insert->item;
  return InsertItem(i.mask, i.pszText, i.iImage, i.iSelectedImage, i.state, i.stateMask, i.lParam, insert->hParent,
                    insert->hInsertAfter);
}

// Adds an item and returns its handle, or null when the parent handle is stale. Values whose mask
// bit is missing take defaults: image 0, the selected image the same as the normal one, param 0
// and an empty label.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, const char *text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM lParam, HTREEITEM parent, HTREEITEM after)
{
  TV_OR(nullptr);
  NxTreeNode *p = v->ParentOf(parent);
  if (!p)
    return nullptr;
  auto node = std::make_unique<NxTreeNode>();
  NxTreeNode *n = node.get();
  n->parent = p;
  n->level = p == &v->m_root ? 0 : p->level + 1;
  if (mask & TVIF_TEXT) {
    n->callback = text == LPSTR_TEXTCALLBACK;
    n->text = text && !n->callback ? text : "";
  }
  n->image = (mask & TVIF_IMAGE) ? image : 0;
  n->selectedImage = (mask & TVIF_SELECTEDIMAGE) ? selectedImage : n->image;
  n->param = (mask & TVIF_PARAM) ? lParam : 0;
  // The selected bit is dropped because selection also needs m_caret; an item is selected through
  // SelectItem after it is inserted.
  if (mask & TVIF_STATE)
    n->state = state & stateMask & ~TVIS_SELECTED;
  auto &siblings = p->children;
  // The end is the default place. It is also used when the item to insert after is stale or
  // belongs to another parent.
  size_t at = siblings.size();
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after == TVI_SORT) {
    QString mine = NxQStr(v->Text(n));
    at = 0;
    // Passes over labels that are equal as well, so items with the same text keep their order of
    // insertion. This finds the right place only if the siblings are already sorted.
    while (at < siblings.size() &&
           QString::compare(NxQStr(v->Text(siblings[at].get())), mine, Qt::CaseInsensitive) <= 0)
      ++at;
  } else if (after != TVI_LAST && v->Live(after) && after->parent == p) {
    at = size_t(std::find_if(siblings.begin(), siblings.end(), [after](auto &c) { return c.get() == after; }) -
                siblings.begin()) +
         1;
  }
  siblings.insert(siblings.begin() + long(at), std::move(node));
  v->m_live.insert(n);
  // Under a collapsed parent the list of shown rows stays the same, so no rebuild is needed.
  if (p == &v->m_root || (p->state & TVIS_EXPANDED))
    v->Changed();
  else
    v->viewport()->update();  // the parent's button appears
  return n;
}

HTREEITEM CTreeCtrl::InsertItem(const char *text, HTREEITEM parent, HTREEITEM after)
{
  return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(const char *text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after)
{
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}

// Null and TVI_ROOT empty the whole tree, so a caller must not pass on a null handle from a failed
// search.
BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
  TV_OR(FALSE);
  if (item == TVI_ROOT || !item)
    return DeleteAllItems();
  if (!v->Live(item))
    return FALSE;
  v->Remove(item);
  return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
  TV_OR(FALSE);
  QPointer<TreeView> self(v);
  // self is tested before v is read on each turn, as a delete handler may close the tree.
  while (self && !v->m_root.children.empty())
    v->Remove(v->m_root.children.back().get());
  return TRUE;
}

BOOL CTreeCtrl::SetItem(TVITEM *item)
{
  TV_OR(FALSE);
  if (!item || !v->Live(item->hItem))
    return FALSE;
  NxTreeNode *n = item->hItem;
  if (item->mask & TVIF_TEXT) {
    n->callback = item->pszText == LPSTR_TEXTCALLBACK;
    n->text = item->pszText && !n->callback ? item->pszText : "";
  }
  if (item->mask & TVIF_IMAGE)
    n->image = item->iImage;
  if (item->mask & TVIF_SELECTEDIMAGE)
    n->selectedImage = item->iSelectedImage;
  if (item->mask & TVIF_PARAM)
    n->param = item->lParam;
  if (item->mask & TVIF_STATE)
    SetItemState(n, item->state, item->stateMask);
  v->viewport()->update();
  return TRUE;
}

BOOL CTreeCtrl::GetItem(TVITEM *item) const
{
  TV_OR(FALSE);
  if (!item || !v->Live(item->hItem))
    return FALSE;
  NxTreeNode *n = item->hItem;
  if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
    CString t = v->Text(n);
    // Cuts the text to leave room for the final zero: with cchTextMax 4, "Folder" comes back as
    // "Fol".
    size_t len = std::min(size_t(t.GetLength()), size_t(item->cchTextMax - 1));
    memcpy(item->pszText, t.GetString(), len);
    item->pszText[len] = 0;
  }
  if (item->mask & TVIF_IMAGE)
    item->iImage = n->image;
  if (item->mask & TVIF_SELECTEDIMAGE)
    item->iSelectedImage = n->selectedImage;
  if (item->mask & TVIF_PARAM)
    item->lParam = n->param;
  if (item->mask & TVIF_STATE)
    item->state = n->state & item->stateMask;
  if (item->mask & TVIF_CHILDREN)
    item->cChildren = n->children.empty() ? 0 : 1;
  return TRUE;
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const char *text)
{
  TVITEM it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = const_cast<char *>(text);
  return SetItem(&it);
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
  TV_OR(CString());
  return v->Live(item) ? v->Text(item) : CString();
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
  TV_OR(FALSE);
  if (!v->Live(item))
    return FALSE;
  item->param = LPARAM(data);
  return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
  TV_OR(0);
  return v->Live(item) ? DWORD_PTR(item->param) : 0;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
  TV_OR(FALSE);
  if (!v->Live(item))
    return FALSE;
  item->image = image;
  item->selectedImage = selectedImage;
  v->viewport()->update();
  return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int &image, int &selectedImage) const
{
  TV_OR(FALSE);
  if (!v->Live(item))
    return FALSE;
  image = item->image;
  selectedImage = item->selectedImage;
  return TRUE;
}

// Sets the bits in mask to their values in state. Selection, expansion and drop highlight go
// through their own methods; the remaining bits are written directly.
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
  TV_OR(FALSE);
  if (!v->Live(item))
    return FALSE;
  // Selection and expansion have calls of their own that keep the tree consistent.
  if (mask & TVIS_SELECTED)
    SelectItem((state & TVIS_SELECTED) ? item : (v->m_caret == item ? nullptr : v->m_caret));
  if (mask & TVIS_EXPANDED)
    Expand(item, (state & TVIS_EXPANDED) ? TVE_EXPAND : TVE_COLLAPSE);
  // The calls above can send notices whose handlers delete the item, so it is checked again before
  // each further use.
  if ((mask & TVIS_DROPHILITED) && v->Live(item))
    SelectDropTarget((state & TVIS_DROPHILITED) ? item : (v->m_drop == item ? nullptr : v->m_drop));
  UINT plain = mask & ~(TVIS_SELECTED | TVIS_EXPANDED | TVIS_DROPHILITED);
  if (v->Live(item))
    item->state = (item->state & ~plain) | (state & plain);
  v->viewport()->update();
  return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
  TV_OR(0);
  return v->Live(item) ? item->state & mask : 0;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
  TV_OR(FALSE);
  return v->Live(item) && !item->children.empty();
}

UINT CTreeCtrl::GetCount() const
{
  TV_OR(0);
  return UINT(v->m_live.size());
}

// The number of whole rows that fit in the view, at least 1, whether or not the tree has that many
// items.
UINT CTreeCtrl::GetVisibleCount() const
{
  TV_OR(0);
  return UINT(v->PerPage());
}

// Expansion by the program: the owner is not asked or told about it, though a collapse that hides
// the selection still sends the selection notices. An unknown code changes nothing.
BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
  TV_OR(FALSE);
  if (!v->Live(item))
    return FALSE;
  bool expand = code == TVE_TOGGLE ? !(item->state & TVIS_EXPANDED) : code == TVE_EXPAND;
  if (code != TVE_TOGGLE && code != TVE_EXPAND && code != TVE_COLLAPSE)
    return FALSE;
  v->SetExpanded(item, expand);
  return TRUE;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item)
{
  TV_OR(FALSE);
  if (item && !v->Live(item))
    return FALSE;
  return v->Select(item, TVC_UNKNOWN);
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
  TV_OR(nullptr);
  return v->m_caret;
}

// Moves the drop highlight, or removes it for null, without notices. At most one item has it
// through this call, as the old one is cleared first.
BOOL CTreeCtrl::SelectDropTarget(HTREEITEM item)
{
  TV_OR(FALSE);
  if (item && !v->Live(item))
    return FALSE;
  if (v->m_drop)
    v->m_drop->state &= ~TVIS_DROPHILITED;
  v->m_drop = item;
  if (item)
    item->state |= TVIS_DROPHILITED;
  v->viewport()->update();
  return TRUE;
}

HTREEITEM CTreeCtrl::GetDropHilightItem() const
{
  TV_OR(nullptr);
  return v->m_drop;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const
{
  TV_OR(nullptr);
  // These codes concern the tree as a whole and ignore item; the ones further down need a live
  // item to start from.
  switch (code) {
  case TVGN_ROOT: return v->m_root.children.empty() ? nullptr : v->m_root.children.front().get();
  case TVGN_CARET: return v->m_caret;
  case TVGN_DROPHILITE: return v->m_drop;
  case TVGN_FIRSTVISIBLE: {
    const auto &rows = v->Rows();
    return v->Top() < int(rows.size()) ? rows[size_t(v->Top())] : nullptr;
  }
  // The last shown row of the whole tree, even when it is scrolled out of sight.
  case TVGN_LASTVISIBLE: {
    const auto &rows = v->Rows();
    return rows.empty() ? nullptr : rows.back();
  }
  default: break;
  }
  if (!v->Live(item))
    return nullptr;
  auto &siblings = item->parent->children;
  auto it = std::find_if(siblings.begin(), siblings.end(), [item](auto &c) { return c.get() == item; });
  switch (code) {
  case TVGN_NEXT: return it + 1 != siblings.end() ? (it + 1)->get() : nullptr;
  case TVGN_PREVIOUS: return it != siblings.begin() ? (it - 1)->get() : nullptr;
  // The hidden root is not handed out: a top item has no parent as far as the program can see.
  case TVGN_PARENT: return item->parent == &v->m_root ? nullptr : item->parent;
  case TVGN_CHILD: return item->children.empty() ? nullptr : item->children.front().get();
  case TVGN_NEXTVISIBLE:
  case TVGN_PREVIOUSVISIBLE: {
    int row = v->RowOf(item);
    const auto &rows = v->Rows();
    int to = code == TVGN_NEXTVISIBLE ? row + 1 : row - 1;
    // An item inside a collapsed branch has row -1 and therefore no visible neighbours.
    return row >= 0 && to >= 0 && to < int(rows.size()) ? rows[size_t(to)] : nullptr;
  }
  default: return nullptr;
  }
}

HTREEITEM CTreeCtrl::GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item)
{
  TV_OR(FALSE);
  if (!v->Live(item))
    return FALSE;
  for (NxTreeNode *p = item->parent; p && p != &v->m_root; p = p->parent)
    if (!(p->state & TVIS_EXPANDED))
      v->SetExpanded(p, true);
  v->EnsureRowVisible(v->RowOf(item));
  return TRUE;
}

// Fails for an item inside a collapsed branch, but not for one scrolled out of sight: with row 5
// at the top and rows of 18 pixels, row 3 gives a top of -36.
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const
{
  TV_OR(FALSE);
  int row = v->Live(item) ? v->RowOf(item) : -1;
  if (!rect || row < 0)
    return FALSE;
  int top = v->RowTop(row);
  if (textOnly)
    *rect = RECT{v->LabelLeft(item), top, v->LabelLeft(item) + v->LabelWidth(item), top + v->m_rowHeight};
  else
    *rect = RECT{0, top, v->viewport()->width(), top + v->m_rowHeight};
  return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO *info) const
{
  TV_OR(nullptr);
  if (!info)
    return nullptr;
  NxTreeNode *n = v->NodeAtY(info->pt.y);
  info->flags = n ? v->HitFlags(n, info->pt.x) : (info->pt.y >= 0 ? TVHT_NOWHERE | TVHT_BELOW : TVHT_NOWHERE);
  info->hItem = n;
  return n;
}

HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT *flags) const
{
  TVHITTESTINFO info{};
  info.pt = point;
  HTREEITEM n = HitTest(&info);
  if (flags)
    *flags = info.flags;
  return n;
}

// Keeps the pointer and returns the previous one; neither list is freed here.
CImageList *CTreeCtrl::SetImageList(CImageList *list, int which)
{
  TV_OR(nullptr);
  if (which != TVSIL_NORMAL && which != TVSIL_STATE)
    return nullptr;
  CImageList *old = v->m_images[which];
  v->m_images[which] = list;
  int cx = 0, cy = 0;
  // Rows grow to fit the icons plus one pixel: 32 pixel icons need at least 33. Removing the list
  // leaves the height as it was.
  if (which == TVSIL_NORMAL && list && list->GetIconSize(cx, cy))
    v->m_rowHeight = std::max(QFontMetrics(v->font()).height() + 3, cy + 1);
  // A new row height changes how many rows fit on a page, so the rows are marked for rebuilding,
  // which also refits the scroll bar.
  v->Changed();
  return old;
}

CImageList *CTreeCtrl::GetImageList(int which) const
{
  TV_OR(nullptr);
  return which == TVSIL_NORMAL || which == TVSIL_STATE ? v->m_images[which] : nullptr;
}

// Draws the icon and label of an item into a new image list, which the caller must delete.
// Positions are those of the row shifted so that the icon starts at 0.
CImageList *CTreeCtrl::CreateDragImage(HTREEITEM item)
{
  TV_OR(nullptr);
  if (!v->Live(item))
    return nullptr;
  int width = v->LabelLeft(item) - v->IconLeft(item) + v->LabelWidth(item);
  auto *list = new CImageList;
  list->Create(std::max(1, width), v->m_rowHeight, ILC_MASK | ILC_COLOR24, 1, 0);
  QImage picture(std::max(1, width), v->m_rowHeight, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  {
    QPainter p(&picture);
    if (const QImage *icon = NxImageListImage(v->m_images[TVSIL_NORMAL], item->image))
      p.drawImage(QPoint(0, (v->m_rowHeight - icon->height()) / 2), *icon);
    p.setPen(QColor(Rgb(GetSysColor(COLOR_WINDOWTEXT))));
    p.drawText(QRect(v->LabelLeft(item) - v->IconLeft(item) + 3, 0, width, v->m_rowHeight),
               int(Qt::AlignLeft | Qt::AlignVCenter), NxQStr(v->Text(item)));
  }
  NxImageListAppend(list, picture);
  return list;
}

UINT CTreeCtrl::GetIndent() const
{
  TV_OR(0);
  return UINT(v->m_indent);
}

void CTreeCtrl::SetIndent(UINT indent)
{
  if (TreeView *v = View(m_hWnd)) {
    v->m_indent = int(std::clamp(indent, 1u, 200u));
    v->viewport()->update();
  }
}

// Sorts the direct children by label, ignoring case; deeper levels keep their order. Null or
// TVI_ROOT sorts the top items.
BOOL CTreeCtrl::SortChildren(HTREEITEM item)
{
  TV_OR(FALSE);
  NxTreeNode *p = v->ParentOf(item);
  if (!p)
    return FALSE;
  std::stable_sort(p->children.begin(), p->children.end(), [v](auto &a, auto &b) {
    return QString::compare(NxQStr(v->Text(a.get())), NxQStr(v->Text(b.get())), Qt::CaseInsensitive) < 0;
  });
  v->Changed();
  return TRUE;
}

// Sorts the direct children with the program's function, which is given the params of two items,
// not their handles. std::sort demands a consistent ordering and has undefined behaviour without
// one; this merge stays within its bounds whatever the function answers.
BOOL CTreeCtrl::SortChildrenCB(const TVSORTCB *sort)
{
  TV_OR(FALSE);
  NxTreeNode *p = sort ? v->ParentOf(sort->hParent) : nullptr;
  if (!p || !sort->lpfnCompare)
    return FALSE;
  // A merge of runs: any comparison the program gives ends in some order.
  auto &c = p->children;
  std::vector<std::unique_ptr<NxTreeNode>> scratch(c.size());
  // Each pass merges neighbouring runs and doubles their length. Five children go from runs of 1
  // to 2, 2, 1, then 4, 1, then 5. The min calls shorten the last runs, and a run with no partner
  // is copied over as it is.
  for (size_t width = 1; width < c.size(); width *= 2) {
    for (size_t lo = 0; lo < c.size(); lo += 2 * width) {
      size_t mid = std::min(lo + width, c.size()), hi = std::min(lo + 2 * width, c.size());
      size_t a = lo, b = mid, out = lo;
      // The later run wins only when it is strictly less, so items that compare equal keep their
      // order.
      while (a < mid && b < hi)
        scratch[out++] =
            sort->lpfnCompare(c[b]->param, c[a]->param, sort->lParam) < 0 ? std::move(c[b++]) : std::move(c[a++]);
      while (a < mid)
        scratch[out++] = std::move(c[a++]);
      while (b < hi)
        scratch[out++] = std::move(c[b++]);
    }
    // After a pass scratch owns all nodes and c holds only empty pointers; the swap puts the nodes
    // back in the parent and leaves scratch free for the next pass.
    c.swap(scratch);
  }
  v->Changed();
  return TRUE;
}

BOOL CTreeCtrl::EditLabel(HTREEITEM item)
{
  TV_OR(FALSE);
  return v->BeginEdit(item) ? TRUE : FALSE;
}

// Ends an open label edit from outside: a text is accepted in place of what the editor holds, null
// cancels the edit. FALSE when no edit was open.
BOOL NxTreeEndLabelEdit(HWND h, const char *text)
{
  TreeView *v = View(h);
  return v && v->EndEdit(text != nullptr, text) ? TRUE : FALSE;
}

// Reads the text as it stands in the open editor, without ending the edit. text may be null to ask
// only whether an edit is open.
BOOL NxTreeLabelEditText(HWND h, CString *text)
{
  TreeView *v = View(h);
  if (!v || !v->m_editor)
    return FALSE;
  if (text)
    *text = NxStdStr(v->m_editor->text());
  return TRUE;
}
