/*
 * Runs a pop-up menu in which a command id is m_firstId plus the object's position in m_objects,
 * so a pick leads back to its object by subtraction. Track stores the owner, measures and shows
 * the menu; MeasureItem and DrawItem then work from the object pointer in the item's data. A
 * uniform menu needs MeasureAll before it is shown, since MeasureItem then only hands out the
 * stored size.
 */
#include "common/nxobjmenu.h"

#include <algorithm>

#include "common/nxbaseobj.h"

CNxObjMenu::CNxObjMenu(int firstId, CObList *objects, BOOL uniform) : m_firstId(firstId), m_uniform(uniform)
{
  if (!CreatePopupMenu() || !objects)
    return;
  // An entry the store refused is a null: it takes its id, so that ids keep
  // matching the list's positions, but offers no item.
  for (POSITION pos = objects->GetHeadPosition(); pos;)
    if (CNxObject *object = static_cast<CNxObject *>(objects->GetNext(pos)))
      AddObject(object);
    else
      m_objects.Add(nullptr);
}

CNxObjMenu::~CNxObjMenu()
{
  // Drops the pointers only; the objects are not deleted.
  m_objects.RemoveAll();
  DestroyMenu();
}

int CNxObjMenu::AddObject(CNxObject *object)
{
  static const NxAtom inactiveKey("menu_inactive");
  // Add returns the new position: with a first id of 100, the third entry gets 102, null entries
  // counted.
  int id = m_firstId + int(m_objects.Add(object));
  UINT flags = MF_OWNERDRAW;
  // Only the exact text "true" grays the item.
  if (object && object->GetSet() && AttrEquals(object->GetSet(), inactiveKey, "true"))
    flags |= MF_GRAYED;
  // With MF_OWNERDRAW the last argument is the item's data, not a text.
  AppendMenu(flags, UINT_PTR(id), reinterpret_cast<const char *>(object));
  return id;
}

CNxObject *CNxObjMenu::GetObject(int id) const
{
  if (id < m_firstId || id >= GetNextId())
    return nullptr;
  return static_cast<CNxObject *>(m_objects.GetAt(id - m_firstId));
}

CSize CNxObjMenu::Measure(CNxObject *object)
{
  if (!object)
    return CSize(0, 0);
  // The owner's DC measures as the menu will draw; without an owner a
  // screen-compatible DC does.
  CDC *dc = m_owner ? m_owner->GetDC() : nullptr;
  CSize size;
  if (dc) {
    size = object->CalcExtent(dc, 0);
    m_owner->ReleaseDC(dc);
  } else {
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    size = object->CalcExtent(&mem, 0);
  }
  return size;
}

void CNxObjMenu::MeasureAll(CWnd *owner)
{
  // Stored even when the menu is not uniform, because MeasureItem later measures on this owner's
  // DC.
  m_owner = owner;
  if (!m_uniform)
    return;
  int width = 0, height = 0;
  for (INT_PTR i = 0; i < m_objects.GetSize(); ++i) {
    CSize size = Measure(static_cast<CNxObject *>(m_objects.GetAt(i)));
    // The maxima are taken separately: objects of 80x16 and 60x20 give 80x20, and the margin makes
    // the height 26.
    width = std::max(width, int(size.cx));
    height = std::max(height, int(size.cy));
  }
  m_itemWidth = width;
  m_itemHeight = height + kItemMargin;
}

BOOL CNxObjMenu::Track(CWnd *owner, int x, int y)
{
  MeasureAll(owner);
  return TrackPopupMenu(TPM_RIGHTBUTTON, x, y, owner);
}

void CNxObjMenu::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
  if (!mis)
    return;
  if (m_uniform) {
    mis->itemWidth = UINT(m_itemWidth);
    mis->itemHeight = UINT(m_itemHeight);
    return;
  }
  CSize size = Measure(reinterpret_cast<CNxObject *>(mis->itemData));
  mis->itemWidth = UINT(size.cx);
  mis->itemHeight = UINT(size.cy + kItemMargin);
}

void CNxObjMenu::DrawItem(LPDRAWITEMSTRUCT dis)
{
  CNxObject *object = dis ? reinterpret_cast<CNxObject *>(dis->itemData) : nullptr;
  if (!object || !dis->hDC)
    return;
  CDC dc;
  if (!dc.Attach(dis->hDC))
    return;
  DWORD flags = (dis->itemState & ODS_SELECTED) ? kSelectedItemFlags : kItemFlags;
  // Added to either state: a selected, disabled item gets 0xC0003074.
  if (dis->itemState & ODS_DISABLED)
    flags |= kGrayedFlag;
  object->Draw(&dc, &dis->rcItem, flags, 0);
  dc.Detach();
}
