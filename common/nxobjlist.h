// List and combo boxes of the programs' dialogs. Dialogs subclass their
// controls with these classes. The object boxes are owner-drawn: each item's
// data is a CNxObject pointer and the object draws itself (symbol, coloured
// name, overlays). The boxes do not own the objects they list, except a select
// list box built with its own container.
#pragma once

#include "platform/core/collections.h"
#include "platform/qt/controls.h"

class CNxObject;
class CNxObjectCategory;

// Item height of the object list boxes when the control asks.
inline constexpr int NX_OBJLIST_ITEM_HEIGHT = 20;
// Sent to a select list box's parent after a click in its check column.
inline constexpr UINT NX_WM_OBJLIST_CHECK_CLICKED = WM_USER + 100;

// An owner-drawn list box of objects.
class CNxObjListbox : public CListBox {
  DECLARE_DYNAMIC(CNxObjListbox)
public:
  CNxObjListbox();
  ~CNxObjListbox() override;

  // Index of the first item whose data is object, -1 when none.
  int FindObject(CNxObject *object) const;
  // Adds an item with the object's name as text and the object as data. The
  // list box's error (LB_ERR, LB_ERRSPACE) when adding failed, else the
  // result of setting the data.
  int AddObject(CNxObject *object);
  // Adds every object as AddObject of each in turn would, in one insertion.
  // The count of items afterwards; LB_ERR without a window.
  int AddObjects(CNxObject *const *objects, int count);
  // With no items the height given (its low 16 bits); else the height of the
  // first item's symbol plus 4.
  void SetItemHeightFromObjects(int height);

  void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
  // The 17 offered colours, selected into every item's DC.
  CPalette m_palette;
};

// A check list box of objects: the control draws the check box, the object
// the rest of the row.
class CNxObjCheckListbox : public CCheckListBox {
  DECLARE_DYNAMIC(CNxObjCheckListbox)
public:
  CNxObjCheckListbox();
  ~CNxObjCheckListbox() override;

  int FindObject(CNxObject *object) const;
  void SetItemHeightFromObjects(int height);
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
  CPalette m_palette;
};

// A list of objects with a column of check boxes (or radio buttons) drawn by
// the box itself. The check of an item is the listed object's NXOBJ_CHECKED
// flag, not a state of the item: two boxes listing one object share its check.
class CNxObjSelectListbox : public CNxObjListbox {
  DECLARE_DYNAMIC(CNxObjSelectListbox)
public:
  typedef void (*ClickCallback)(CNxObject *object);

  // With ownContainer the box owns the objects it is given (AddObject) and
  // deletes them with itself.
  explicit CNxObjSelectListbox(int ownContainer = 0);
  ~CNxObjSelectListbox() override;
  CNxObjSelectListbox(const CNxObjSelectListbox &) = delete;
  CNxObjSelectListbox &operator=(const CNxObjSelectListbox &) = delete;

  // One check at a time, drawn as radio buttons. 1 when all four radio
  // bitmaps loaded. The column keeps the check box's width.
  int UseRadioButtons();
  // Adds an item with no text and the object as data and gives the object to
  // the own container; then takes the item height from the objects, selects
  // the first checked item (none when nothing is checked) and repaints.
  // Returns 1, or the list box's error when the item could not be added (the
  // box owns the object all the same).
  int AddObject(CNxObject *object);

  // The own container's first position (null when it is empty or there is
  // none); GetNextOwnObject walks on from it.
  POSITION HasOwnObjects() const;
  void GetNextOwnObject(POSITION &pos, CNxObject *&object) const;

  void SetAllChecks(int flag);
  // Selects the n-th checked item counting from 1; no selection when fewer are checked.
  void SelectNthChecked(int n);
  // Checking clears every other check first in radio mode.
  void SetCheck(int index, int flag);
  int GetCheck(int index) const;

  void SetClickCallback(ClickCallback callback) { m_clickCallback = callback; }
  // Whether clicks and the space bar change checks (and the column is drawn
  // enabled).
  void SetChecksEditable(int editable) { m_checksEditable = editable; }
  int GetChecksEditable() const { return m_checksEditable; }
  int AllowsSeveralChecks() const { return m_severalChecks; }

  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnChar(UINT ch, UINT repeat, UINT flags) override;

private:
  enum { kSet, kClear, kSetDisabled, kClearDisabled, kStates };
  // Loads the four state bitmaps of a family, each only after the one before it.
  int LoadStateBitmaps(const char *const names[kStates]);
  void DeleteStateBitmaps();
  CNxObject *ObjectAt(int index) const;
  // Sets or toggles the item's check as the box's mode wants.
  void CheckByUser(int index);
  void ClearAllChecks();

  CBitmap *m_bitmaps[kStates] = {};
  int m_bitmapWidth = 0;
  int m_bitmapHeight = 0;
  ClickCallback m_clickCallback = nullptr;
  int m_checksEditable = 1;
  int m_severalChecks = 1;
  CNxObjectCategory *m_ownObjects = nullptr;
  // Objects given to the box whose name the own container already held: the
  // box owns them too.
  CPtrList m_ownExtras;
};

// An owner-drawn combo box of objects; an item without an object reads
// "No object matches".
class CNxObjCombobox : public CComboBox {
  DECLARE_DYNAMIC(CNxObjCombobox)
public:
  CNxObjCombobox();
  ~CNxObjCombobox() override;

  int FindObject(CNxObject *object) const;
  // The height of the list items, as the list box's.
  void SetItemHeightFromObjects(int height);
  // Widens the drop-down list to the widest name plus its symbol and an
  // average character; never narrows it.
  void FitDroppedWidth();
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
  CPalette m_palette;
};

// Widens a combo box's drop-down list to its longest item text (measured on
// the control's window DC); never narrows it. Works on any combo box.
void NxFitDroppedWidth(CComboBox *combo);

// A plain combo box whose drop-down list fits its longest text.
class CNxCombobox : public CComboBox {
  DECLARE_DYNAMIC(CNxCombobox)
public:
  void FitDroppedWidth() { NxFitDroppedWidth(this); }
};
