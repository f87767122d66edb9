// An owner-drawn pop-up menu whose items are policy objects, each drawn as the
// object draws itself (symbol, name, overlays). The rule views offer action,
// track and install-target values with it and map the picked command id back
// to its object. The objects are borrowed: they must outlive the menu.
#pragma once

#include "platform/core/collections.h"
#include "platform/qt/menu.h"

class CNxObject;

class CNxObjMenu : public CMenu {
public:
  // An empty pop-up menu; with a list, every object of it in list order.
  // Uniform: every item gets the size of the largest one.
  CNxObjMenu(int firstId, CObList *objects, BOOL uniform);
  ~CNxObjMenu() override;

  // Appends object (grayed when its set's menu_inactive is "true"); returns
  // the item's command id.
  int AddObject(CNxObject *object);
  // The object of a command id, or null outside the menu's ids.
  CNxObject *GetObject(int id) const;
  int GetNextId() const { return m_firstId + int(m_objects.GetSize()); }
  int GetCount() const { return int(m_objects.GetSize()); }
  // Remembers owner and, when uniform, measures every object on its DC.
  void MeasureAll(CWnd *owner);
  // Measures, then shows the menu at (x, y); the pick reaches owner as a command.
  BOOL Track(CWnd *owner, int x, int y);

  void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

  // Draw flags of an item: transparent symbol, indent 3, background erased,
  // centred vertically; selected adds the highlight bits, disabled the gray.
  static constexpr DWORD kItemFlags = 0x40003024;
  static constexpr DWORD kSelectedItemFlags = 0x40003074;
  static constexpr DWORD kGrayedFlag = 0x80000000;
  // Added to an item's measured height.
  static constexpr int kItemMargin = 6;

private:
  CSize Measure(CNxObject *object);

  int m_firstId;
  CPtrArray m_objects;
  int m_itemWidth = 0;
  int m_itemHeight = 0;
  CWnd *m_owner = nullptr;
  BOOL m_uniform;
};
