/*
 * Implements owner-drawn boxes whose item data is a CNxObject pointer, so finding, sizing and
 * painting a row all start from that pointer. The object boxes paint through DrawObjectItem, which
 * borrows the item's DC, selects the box's palette and lets the object draw itself; the box kind
 * and an optional decoration make up the differences. The select list box keeps no check state: it
 * reads and writes NXOBJ_CHECKED on the listed objects. Its mouse and keyboard handlers run the
 * click callback, then CheckByUser, then the base handling, and post to the parent last.
 */
#include "common/nxobjlist.h"

#include <algorithm>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxcolor.h"
#include "common/nxdraw.h"
#include "common/nxobjcategory.h"

namespace {

// Options of CNxObject::Draw for the items: vertical centring, background
// fill and a 3-pixel indent; selected items add the highlight over the whole
// rectangle with the symbol left as it is; a disabled item of a combo box or
// a check list greys its text.
constexpr DWORD kItemDraw = 0x3024;
// Contains the bits of kItemDraw plus 0x4000050, so DrawObjectItem picks one of the two values
// instead of combining them.
constexpr DWORD kSelectedItemDraw = 0x4003074;
constexpr DWORD kDisabledItem = 0x80000000;

// The check column's bitmaps are drawn with pure red as the see-through colour.
constexpr COLORREF kStateBitmapKey = RGB(255, 0, 0);

// The order must match kSet, kClear, kSetDisabled, kClearDisabled: LoadStateBitmaps puts name i
// into slot i, and DrawItem picks slots by those constants.
const char *const kCheckBoxBitmaps[] = {"BITMAP_CHECKBOX_SET", "BITMAP_CHECKBOX_CLEAR",
                                        "BITMAP_CHECKBOX_SET_DISABLED", "BITMAP_CHECKBOX_CLEAR_DISABLED"};
const char *const kRadioBitmaps[] = {"BITMAP_RADIOBUTTON_SET", "BITMAP_RADIOBUTTON_CLEAR",
                                     "BITMAP_RADIOBUTTON_SET_DISABLED", "BITMAP_RADIOBUTTON_CLEAR_DISABLED"};

// A failed GetItemData yields LB_ERR (-1), which a plain cast would turn into a non-null pointer.
// CB_ERR has the same value, so the combo box can use this too.
CNxObject *ObjectOf(uintptr_t data)
{
  return data == uintptr_t(LB_ERR) ? nullptr : reinterpret_cast<CNxObject *>(data);
}

// What a box adds to the drawing of an item before the object draws itself:
// the select list box's state bitmap.
struct ItemDecoration {
  // May move the edges of rect; the object is then drawn in what is left of it.
  virtual void Draw(CDC &dc, CRect &rect, CNxObject *object) = 0;

protected:
  // Protected and not virtual: a decoration lives on its caller's stack and cannot be deleted
  // through this base.
  ~ItemDecoration() = default;
};

enum class BoxKind { kList, kCheckList, kCombo };

void DrawObjectItem(LPDRAWITEMSTRUCT dis, CPalette *palette, BoxKind kind, ItemDecoration *decoration)
{
  // An itemID of -1 means there is no item to draw, as when an empty box gets the focus; the cast
  // makes it negative.
  if (!dis || int(dis->itemID) < 0)
    return;
  CDC dc;
  if (!dc.Attach(dis->hDC))
    return;
  CPalette *oldPalette = dc.SelectPalette(palette, FALSE);
  dc.RealizePalette();
  CNxObject *object = reinterpret_cast<CNxObject *>(dis->itemData);
  if (object) {
    CRect rect(dis->rcItem);
    // Runs before the object draws, since it takes its column off the left of rect.
    if (decoration)
      decoration->Draw(dc, rect, object);
    DWORD flags = (dis->itemState & ODS_SELECTED) ? kSelectedItemDraw : kItemDraw;
    // A plain or select list box passes kList, so its rows are not greyed here. A selected,
    // disabled combo item gets 0x4003074 | 0x80000000 = 0x84003074.
    if (kind != BoxKind::kList && (dis->itemState & ODS_DISABLED))
      flags |= kDisabledItem;
    object->Draw(&dc, &rect, flags, 0);
  } else if (kind == BoxKind::kCombo) {
    dc.TextOut(5, 3, "No object matches");
  }
  // The DC belongs to whoever asked for the drawing, so it goes back with its former palette and
  // is detached before dc is destroyed.
  if (oldPalette)
    dc.SelectPalette(oldPalette, FALSE);
  dc.Detach();
}

// The height of the first item's symbol plus 4, or height when there is no
// item; null data or a symbol-less first object keep height as well.
int HeightFromObjects(int count, CNxObject *first, int height)
{
  // Only the low 16 bits count: 0x10014 becomes 0x14, that is 20.
  height &= 0xFFFF;
  if (count <= 0 || !first)
    return height;
  CSize symbol = NxDrawGetBitmapSize(first->GetBitmap(0));
  // A symbol 16 pixels high gives rows of 20.
  return symbol.cy > 0 ? int(symbol.cy) + 4 : height;
}

}  // namespace

// Records for type checks; none of the boxes is made by name. The
// framework's list and combo boxes have no record of their own, so the
// chain goes from a box straight to CWnd.
IMPLEMENT_DYNAMIC(CNxObjListbox, CWnd)
IMPLEMENT_DYNAMIC(CNxObjCheckListbox, CWnd)
IMPLEMENT_DYNAMIC(CNxObjSelectListbox, CNxObjListbox)
IMPLEMENT_DYNAMIC(CNxObjCombobox, CWnd)
IMPLEMENT_DYNAMIC(CNxCombobox, CWnd)

// ---------------------------------------------------------------- list box

CNxObjListbox::CNxObjListbox() { CreateOfferedColorPalette(&m_palette); }

CNxObjListbox::~CNxObjListbox() = default;

// Compares pointers, not names. A null object finds the first item that carries no object.
int CNxObjListbox::FindObject(CNxObject *object) const
{
  for (int i = 0, n = GetCount(); i < n; ++i)
    if (ObjectOf(GetItemData(i)) == object)
      return i;
  return -1;
}

int CNxObjListbox::AddObject(CNxObject *object)
{
  // A null object still gets a row, with empty text. The data is set at the index the box
  // returned, because a sorted box may insert anywhere.
  int index = AddString(object ? object->GetName() : "");
  if (index == LB_ERR || index == LB_ERRSPACE)
    return index;
  return SetItemDataPtr(index, object);
}

int CNxObjListbox::AddObjects(CNxObject *const *objects, int count)
{
  std::vector<Entry> entries;
  // A negative count is raised to 0 first; cast to size_t directly it would ask for an enormous
  // reservation.
  entries.reserve(size_t(std::max(count, 0)));
  for (int i = 0; objects && i < count; ++i)
    entries.push_back({objects[i] ? objects[i]->GetName() : "", reinterpret_cast<uintptr_t>(objects[i])});
  return AddStrings(entries.data(), int(entries.size()));
}

void CNxObjListbox::SetItemHeightFromObjects(int height)
{
  int count = GetCount();
  // Index 0 sets the height of all rows when the box has rows of one height. Item 0 is read only
  // when it exists.
  SetItemHeight(0, UINT(HeightFromObjects(count, count > 0 ? ObjectOf(GetItemData(0)) : nullptr, height)));
}

void CNxObjListbox::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
  // A fixed starting height; SetItemHeightFromObjects can replace it once objects are listed.
  if (mis)
    mis->itemHeight = NX_OBJLIST_ITEM_HEIGHT;
}

void CNxObjListbox::DrawItem(LPDRAWITEMSTRUCT dis) { DrawObjectItem(dis, &m_palette, BoxKind::kList, nullptr); }

// ---------------------------------------------------------------- check list box

CNxObjCheckListbox::CNxObjCheckListbox() { CreateOfferedColorPalette(&m_palette); }

CNxObjCheckListbox::~CNxObjCheckListbox() = default;

int CNxObjCheckListbox::FindObject(CNxObject *object) const
{
  for (int i = 0, n = GetCount(); i < n; ++i)
    if (ObjectOf(GetItemData(i)) == object)
      return i;
  return -1;
}

void CNxObjCheckListbox::SetItemHeightFromObjects(int height)
{
  int count = GetCount();
  SetItemHeight(0, UINT(HeightFromObjects(count, count > 0 ? ObjectOf(GetItemData(0)) : nullptr, height)));
}

void CNxObjCheckListbox::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
  if (mis)
    mis->itemHeight = NX_OBJLIST_ITEM_HEIGHT;
}

void CNxObjCheckListbox::DrawItem(LPDRAWITEMSTRUCT dis)
{
  // With kCheckList a disabled row gets kDisabledItem, unlike one in the plain list box.
  DrawObjectItem(dis, &m_palette, BoxKind::kCheckList, nullptr);
}

// ---------------------------------------------------------------- select list box

CNxObjSelectListbox::CNxObjSelectListbox(int ownContainer)
{
  LoadStateBitmaps(kCheckBoxBitmaps);
  CSize size = NxDrawGetBitmapSize(m_bitmaps[kSet]);
  // The size of the checked bitmap stands for all four states, both in drawing and in the click
  // test of OnLButtonDown.
  m_bitmapWidth = int(size.cx);
  m_bitmapHeight = int(size.cy);
  if (ownContainer)
    m_ownObjects = new CNxObjectCategory;
}

CNxObjSelectListbox::~CNxObjSelectListbox()
{
  // The container deletes every object it holds.
  delete m_ownObjects;
  // AddObject puts an object here only when the container does not hold it, so nothing is deleted
  // twice.
  for (POSITION pos = m_ownExtras.GetHeadPosition(); pos;)
    delete static_cast<CNxObject *>(m_ownExtras.GetNext(pos));
  DeleteStateBitmaps();
}

// Stops at the first bitmap that fails: if the third does, slots 0 and 1 are loaded, 2 and 3 stay
// null and the result is 0. DrawItem skips a null slot.
int CNxObjSelectListbox::LoadStateBitmaps(const char *const names[kStates])
{
  DeleteStateBitmaps();
  for (int i = 0; i < kStates; ++i) {
    auto *bitmap = new CBitmap;
    if (!bitmap->LoadBitmap(names[i])) {
      delete bitmap;
      return 0;
    }
    m_bitmaps[i] = bitmap;
  }
  return 1;
}

void CNxObjSelectListbox::DeleteStateBitmaps()
{
  // Taken by reference so that each slot is nulled; a reload followed by the destructor would
  // otherwise delete the same bitmap twice.
  for (CBitmap *&bitmap : m_bitmaps) {
    delete bitmap;
    bitmap = nullptr;
  }
}

int CNxObjSelectListbox::UseRadioButtons()
{
  // Set before loading, so the box allows one check at a time even when the result is 0. Checks
  // already present stay until the next one is made.
  m_severalChecks = 0;
  return LoadStateBitmaps(kRadioBitmaps);
}

CNxObject *CNxObjSelectListbox::ObjectAt(int index) const
{
  if (index < 0 || index >= GetCount())
    return nullptr;
  return ObjectOf(GetItemData(index));
}

int CNxObjSelectListbox::AddObject(CNxObject *object)
{
  int index = AddString("");
  if (index >= 0)
    SetItemDataPtr(index, object);
  // Add also fails when this very object is already in the container; the look-up tells that from
  // a name clash, and the Find keeps an object given twice from being listed twice.
  if (m_ownObjects && object && !m_ownObjects->Add(object, nullptr)) {
    // Another object holds the name in the container: the box keeps this
    // one apart so that it is deleted with the box all the same.
    if (m_ownObjects->Lookup(object->GetName()) != object && !m_ownExtras.Find(object))
      m_ownExtras.AddTail(object);
  }
  if (index < 0)
    return index;
  SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
  SetCurSel(0);
  Invalidate();
  // Comes last because it settles the selection: the first checked row, or none, replaces row 0.
  SelectNthChecked(1);
  return 1;
}

POSITION CNxObjSelectListbox::HasOwnObjects() const
{
  return m_ownObjects ? m_ownObjects->GetStartPosition() : nullptr;
}

void CNxObjSelectListbox::GetNextOwnObject(POSITION &pos, CNxObject *&object) const
{
  // Nulled first, so a caller at the end of the walk gets null and not the previous object.
  object = nullptr;
  if (m_ownObjects && pos)
    m_ownObjects->GetNextObject(pos, object);
}

// Does not repaint; its callers invalidate the box themselves.
void CNxObjSelectListbox::ClearAllChecks()
{
  for (int i = 0, n = GetCount(); i < n; ++i)
    if (CNxObject *object = ObjectAt(i))
      object->ClearFlags(NXOBJ_CHECKED);
}

void CNxObjSelectListbox::SetAllChecks(int flag)
{
  for (int i = 0, n = GetCount(); i < n; ++i) {
    if (CNxObject *object = ObjectAt(i)) {
      if (flag)
        object->AddFlags(NXOBJ_CHECKED);
      else
        object->ClearFlags(NXOBJ_CHECKED);
    }
  }
  Invalidate();
}

void CNxObjSelectListbox::SelectNthChecked(int n)
{
  int seen = 0;
  for (int i = 0, count = GetCount(); i < count && n > 0; ++i) {
    // The counter moves only on checked rows. With rows 1, 4 and 6 checked and n = 2, it reaches 2
    // at row 4, which is selected.
    if (GetCheck(i) && ++seen == n) {
      SetCurSel(i);
      return;
    }
  }
  SetCurSel(-1);
}

void CNxObjSelectListbox::SetCheck(int index, int flag)
{
  CNxObject *object = ObjectAt(index);
  if (!object)
    return;
  if (flag) {
    if (!m_severalChecks) {
      ClearAllChecks();
      // The whole box is repainted because any row may just have lost its check; otherwise the one
      // row invalidated below is enough.
      Invalidate();
    }
    object->AddFlags(NXOBJ_CHECKED);
  } else {
    object->ClearFlags(NXOBJ_CHECKED);
  }
  InvalidateItem(index);
}

int CNxObjSelectListbox::GetCheck(int index) const
{
  CNxObject *object = ObjectAt(index);
  return object && (object->GetFlags() & NXOBJ_CHECKED) ? 1 : 0;
}

void CNxObjSelectListbox::CheckByUser(int index)
{
  CNxObject *object = ObjectAt(index);
  if (!object)
    return;
  if (m_severalChecks) {
    // The exclusive or flips the check bit and leaves the object's other flags alone.
    object->SetFlags(object->GetFlags() ^ NXOBJ_CHECKED);
    InvalidateItem(index);
  } else {
    // In radio mode a click on the checked row leaves it checked; only choosing another row moves
    // the check.
    ClearAllChecks();
    object->AddFlags(NXOBJ_CHECKED);
    Invalidate();
  }
}

void CNxObjSelectListbox::DrawItem(LPDRAWITEMSTRUCT dis)
{
  struct StateBitmap : ItemDecoration {
    CNxObjSelectListbox *box;
    explicit StateBitmap(CNxObjSelectListbox *b) : box(b) {}
    void Draw(CDC &dc, CRect &rect, CNxObject *object) override
    {
      bool checked = object->GetFlags() & NXOBJ_CHECKED;
      bool live = box->IsWindowEnabled() && box->m_checksEditable;
      // A checked row in a disabled or non-editable box uses kSetDisabled. In a row 20 high, a
      // bitmap 13 high starts (20 - 13) / 2 = 3 pixels down.
      CBitmap *bitmap = box->m_bitmaps[live ? (checked ? kSet : kClear) : (checked ? kSetDisabled : kClearDisabled)];
      if (bitmap)
        NxDrawTransparentBitmap(&dc, rect.left + 2, rect.top + (rect.Height() - box->m_bitmapHeight) / 2, bitmap,
                                kStateBitmapKey);
      // Moves the object right even when the bitmap is missing, so names stay aligned.
      // OnLButtonDown tests the same width plus 4.
      rect.left += box->m_bitmapWidth + 4;
    }
  } stateBitmap(this);
  DrawObjectItem(dis, &m_palette, BoxKind::kList, &stateBitmap);
}

void CNxObjSelectListbox::OnLButtonDown(UINT flags, CPoint point)
{
  int hit = -1;
  if (m_checksEditable) {
    BOOL outside = TRUE;
    int index = int(ItemFromPoint(point, outside));
    CRect item;
    // ItemFromPoint names the nearest row even for a click below the last one, hence the outside
    // test. With a bitmap 13 wide, offsets up to 16 hit the column and 17 belongs to the object.
    if (!outside && GetItemRect(index, &item) != LB_ERR && point.x - item.left < m_bitmapWidth + 4)
      hit = index;
  }
  if (hit >= 0) {
    // The callback sees the object before its check changes. CheckByUser then looks the row up
    // again by index, so a callback may alter the list.
    if (m_clickCallback && ObjectAt(hit))
      m_clickCallback(ObjectAt(hit));
    CheckByUser(hit);
  }
  // The list box's own handling (the selection moves) runs once this handler
  // returns, so the parent hears of the click through the queue, after it.
  CNxObjListbox::OnLButtonDown(flags, point);
  if (hit >= 0)
    if (CWnd *parent = GetParent())
      parent->PostMessage(NX_WM_OBJLIST_CHECK_CLICKED, 0, 0);
}

void CNxObjSelectListbox::OnChar(UINT ch, UINT repeat, UINT flags)
{
  int current = GetCurSel();
  // Decided before the base class handles the key, which may move the selection; without a
  // selection current is negative and nothing toggles.
  bool toggled = m_checksEditable && ch == ' ' && current >= 0;
  if (toggled) {
    if (m_clickCallback && ObjectAt(current))
      m_clickCallback(ObjectAt(current));
    CheckByUser(current);
  }
  CNxObjListbox::OnChar(ch, repeat, flags);
  // The parent hears of a box ticked from the keyboard as of one clicked.
  if (toggled)
    if (CWnd *parent = GetParent())
      parent->PostMessage(NX_WM_OBJLIST_CHECK_CLICKED, 0, 0);
}

// ---------------------------------------------------------------- combo boxes

CNxObjCombobox::CNxObjCombobox() { CreateOfferedColorPalette(&m_palette); }

CNxObjCombobox::~CNxObjCombobox() = default;

int CNxObjCombobox::FindObject(CNxObject *object) const
{
  for (int i = 0, n = GetCount(); i < n; ++i)
    if (ObjectOf(GetItemData(i)) == object)
      return i;
  return -1;
}

void CNxObjCombobox::SetItemHeightFromObjects(int height)
{
  int count = GetCount();
  // For a combo box index 0 means the rows of the drop-down list; the selection field has its own
  // height.
  SetItemHeight(0, UINT(HeightFromObjects(count, count > 0 ? ObjectOf(GetItemData(0)) : nullptr, height)));
}

void CNxObjCombobox::FitDroppedWidth()
{
  if (!m_hWnd)
    return;
  int width = GetDroppedWidth();
  CDC *dc = GetDC();
  if (!dc)
    return;
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  for (int i = 0, n = GetCount(); i < n; ++i) {
    CNxObject *object = ObjectOf(GetItemData(i));
    if (!object)
      continue;
    int name = int(dc->GetTextExtent(CString(object->GetName())).cx);
    int symbol = int(NxDrawGetBitmapSize(object->GetBitmap(0)).cx);
    // Starting from the present width means it can only grow: at 100, a name of 90, a symbol of 16
    // and an average character of 7 give 113.
    width = std::max(width, name + symbol + int(tm.tmAveCharWidth));
  }
  ReleaseDC(dc);
  SetDroppedWidth(UINT(width));
}

void CNxObjCombobox::DrawItem(LPDRAWITEMSTRUCT dis)
{
  // An itemID of -1 passes this signed comparison and is stopped in DrawObjectItem.
  if (!dis || int(dis->itemID) >= GetCount())
    return;
  DrawObjectItem(dis, &m_palette, BoxKind::kCombo, nullptr);
}

void NxFitDroppedWidth(CComboBox *combo)
{
  if (!combo || !combo->m_hWnd)
    return;
  // An empty box measures nothing and so keeps this width.
  int width = combo->GetDroppedWidth();
  CDC *dc = combo->GetDC();
  CString text;
  for (int i = 0, n = combo->GetCount(); i < n; ++i) {
    combo->GetLBText(i, text);
    width = std::max(width, int(dc->GetTextExtent(text).cx));
  }
  combo->ReleaseDC(dc);
  combo->SetDroppedWidth(UINT(width));
}
