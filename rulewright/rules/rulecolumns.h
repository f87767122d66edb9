// The columns of the rule grids. A column shows one field of the rules: it
// measures and paints its cells and answers clicks, double-clicks and the
// in-place menus inside them. CRuleColumn is the base, CObjectListColumn the
// column of every cell that holds objects (selection, editing, negation,
// clipboard); the concrete columns below replace what differs.
#pragma once

#include <map>

#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/qt/gdi.h"

class CDC;
class CMenu;
class CBitmap;
class CNxObject;
class CNxRulesView;
class CRuleCell;
class CNxObjMenu;
class CNxRuleGeneral;

// Column flag bits: boxes of the grid and the object columns' own bits.
enum : DWORD {
  RWCOL_END_BOX = 0x1,        // the box ends here, 3 pixels gap
  RWCOL_NO_NEGATE = 0x2,      // Negate not offered
  RWCOL_REPLACE = 0x4,        // one object; Add replaces it
  RWCOL_TRANSLATED = 0x8,     // translated column: own bitmap, "Original" when empty
  RWCOL_END_BOX_WIDE = 0x10,  // the box ends here, 6 pixels gap
};

// Command ids of the cell menus.
enum : UINT {
  ID_CELL_ADD = 32774, ID_CELL_EDIT = 32775, ID_CELL_DELETE = 32796, ID_CELL_COPY = 32797, ID_CELL_PASTE = 32798,
  ID_CELL_CUT = 32799, ID_CELL_NEGATE = 32813, ID_CELL_ADD_USERS = 32823, ID_CELL_ADD_TARGET = 32826,
  ID_CELL_ADD_RESOURCE = 32863, ID_CELL_ADD_HIDE = 32865, ID_CELL_WIZARD = 32920, ID_CELL_ADD_RESOURCE_ETM = 32962,
  ID_CELL_PROPERTIES = 115, ID_CELL_TOGGLE_ENCRYPTION = 32874, ID_CELL_EDIT_ENCRYPTION = 32875,
  ID_EDIT_COMMENT = 5004, ID_OBJMENU_FIRST = 10000, ID_OBJMENU_LAST = 10100,
};

class CRuleColumn {
public:
  CRuleColumn(CNxRulesView *view, UINT headerId, int width, int columnIndex, DWORD flags, int cellIndex);
  virtual UINT GetHelpContext() { return m_helpContext; }
  virtual ~CRuleColumn();
  virtual int GetSelectedItem() { return -1; }
  virtual void OnLButtonDown(UINT, CPoint, int, CPoint) {}
  virtual void OnLButtonDblClk(UINT, CPoint, int, CPoint) {}
  virtual void OnRButtonDown(UINT, CPoint, int, CPoint) {}
  virtual void OnMenuCommand(UINT) {}
  virtual void EditProperties() {}
  virtual void EditEncryption() {}
  // Whether EditEncryption has something to edit in the current row.
  virtual int CanEditEncryption() { return 0; }
  virtual void ToggleEncryption() {}
  virtual CSize GetCellSize(CDC *dc, int row);
  virtual void DrawCell(CDC *dc, int row, const CRect &rect);

  int GetCellIndex() const { return m_cellIndex; }
  int GetColumnIndex() const { return m_columnIndex; }
  DWORD GetFlags() const { return m_flags; }
  int m_width;
  int m_minWidth;
  CString m_header;
  CString m_secondText;
  int m_twoLevel = 0;
  UINT m_helpContext = 0x1000;

  // The edit restriction of operation on row: 0 allows; else its message
  // was shown.
  int Refused(int operation, int row);
  CNxRuleGeneral *GetRule(int row);
  CRuleCell *GetCell(int row);
  void InvalidateCurrentCell(BOOL erase = FALSE);
  CNxRulesView *GetView() const { return m_view; }

protected:
  CNxRulesView *m_view;
  DWORD m_flags;
  int m_columnIndex;
  int m_cellIndex;
};

class CObjectListColumn : public CRuleColumn {
public:
  CObjectListColumn(CNxRulesView *view, UINT headerId, int popupIndex, int width, int columnIndex, int cellIndex,
                    int candidateCategory, int newSubmenu, int replaceTextId, DWORD flags);
  ~CObjectListColumn() override;
  int GetSelectedItem() override { return m_selected; }
  void OnLButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;
  void OnLButtonDblClk(UINT flags, CPoint point, int row, CPoint inCell) override;
  void OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;
  CSize GetCellSize(CDC *dc, int row) override;
  void DrawCell(CDC *dc, int row, const CRect &rect) override;
  // Each concrete column opens its own picker: 1 when an object was added.
  virtual int OnAdd() { return 0; }
  virtual void OnAddSpecial() {}
  virtual void EditSelectedObject(int mode);
  // The object an item's Edit opens the sheet of (the item itself; an
  // interface target's is its gateway's): the one marked and followed as
  // renamed. Null when there is none to edit.
  virtual CNxObject *EditedObject(CNxObject *item) { return item; }
  virtual void Edit() { EditSelectedObject(0); }
  virtual void ActivateWizard() { EditSelectedObject(1); }
  virtual void DeleteSelected();
  virtual int CanPaste(int row);
  virtual int IsSelectedWizardObject();
  virtual CNxObject *GetClipboardObject() { return nullptr; }
  virtual void SetClipboardObject(CNxObject *) {}
  virtual int Copy();
  virtual void Cut();
  virtual void Paste();
  virtual CRuleCell *GetCellObjects(int row) { return GetCell(row); }
  virtual int IsCellNegated(int row);
  virtual void SetCellNegated(int row, int on);
  virtual void AdjustCellMenu(CMenu *, int) {}
  virtual void CustomizeCellMenu(CMenu *, int) {}
  virtual int AcceptsObject(CNxObject *) { return 1; }
  virtual void OnAddWithResource() {}

  int IsItemSelected(int item, int row);
  void SelectItemAt(int row, CPoint point);
  int GetCellMethod(int row);
  void SetCellMethod(int row, int method);
  int GetCellShowValid(int row);
  void SetCellShowValid(int row, int on);
  int GetPopupIndex() const { return m_popupIndex; }
  void SetSelectedItem(int item) { m_selected = item; }
  int GetCandidateCategory() const { return m_candidateCategory; }

protected:
  // The current row's cell when an item of it is selected, else nullptr.
  CRuleCell *SelectedCell();
  // The name an object is shown by in the cell of row.
  const char *ShownName(CRuleCell *cell, int i);
  // Runs the network-object (services 0) or service picker over the current
  // cell with the Show entries of store category queries, additional (a
  // store category, -1 none) listed after the category's objects; the chosen
  // object joins the cell. 1 when one did.
  // filter: a query every listed object must pass (empty: none); label and
  // caption: the picker's string ids.
  int AddFromPicker(int services, int additional, int newSubmenu, int queries, const char *filter = "",
                    UINT label = 567, UINT caption = 567);
  // The object a picker chose joins the cell of row (replacing the one there
  // in a column of one object). 1 when it did.
  int JoinCell(int row, CNxObject *chosen);
  // A new compound value made for the current cell runs its editor; unless
  // that is cancelled it joins the cell (the cell repainted, the kind marked
  // changed), else it goes. 1 when it joined.
  int AddCompound(CNxObject *compound);

public:
  // A service paired with a resource (trafficControl: a URI service with a
  // resource for traffic control), picked in its dialog. 1 when added.
  int AddServiceWithResource(int trafficControl);

protected:
  CBitmap *m_bitmap = nullptr;
  UINT m_emptyTextId;
  int m_selected = -1;
  // The text ShownName last computed for a cell (it lives until the next call).
  CString m_shownText;
  int m_popupIndex;
  int m_negateAllowed;
  int m_replaceMode;
  CString m_replaceText;
  int m_candidateCategory;
  int m_newSubmenu;
};

// Network-object columns paste from the store's object buffer, service
// columns from its service buffer.
class CNetObjClipColumn : public CObjectListColumn {
public:
  using CObjectListColumn::CObjectListColumn;
  int OnAdd() override;
  CNxObject *GetClipboardObject() override;
  void SetClipboardObject(CNxObject *object) override;
};
class CServiceClipColumn : public CObjectListColumn {
public:
  using CObjectListColumn::CObjectListColumn;
  int OnAdd() override;
  void OnAddWithResource() override { AddServiceWithResource(0); }
  CNxObject *GetClipboardObject() override;
  void SetClipboardObject(CNxObject *object) override;
  void CustomizeCellMenu(CMenu *menu, int row) override;
};

// The Source column also takes a user group from the clipboard, which then
// stands in the cell like any other object; Add Users Access puts users of a
// group at a location there, picked in the editor of user-access values
// (greyed while no such editor is registered).
class CSourceColumn : public CNetObjClipColumn {
public:
  using CNetObjClipColumn::CNetObjClipColumn;
  int CanPaste(int row) override;
  void OnAddSpecial() override;
  void CustomizeCellMenu(CMenu *menu, int row) override;
};
class CDestinationColumn : public CNetObjClipColumn { using CNetObjClipColumn::CNetObjClipColumn; };
class CServiceColumn : public CServiceClipColumn { using CServiceClipColumn::CServiceClipColumn; };
// The address-translation columns also list the store's address-translation
// objects; the original columns take a group only when every member may be
// translated.
class CAdtrOriginalColumn : public CNetObjClipColumn {
public:
  using CNetObjClipColumn::CNetObjClipColumn;
  int OnAdd() override;
  int AcceptsObject(CNxObject *object) override;
};
class CAdtrOriginalServiceColumn : public CServiceClipColumn {
public:
  using CServiceClipColumn::CServiceClipColumn;
  int OnAdd() override;
  int AcceptsObject(CNxObject *object) override;
};
class CAdtrTranslatedDestinationColumn : public CNetObjClipColumn {
public:
  using CNetObjClipColumn::CNetObjClipColumn;
  int OnAdd() override;
};
class CAdtrTranslatedServiceColumn : public CServiceClipColumn {
public:
  using CServiceClipColumn::CServiceClipColumn;
  int OnAdd() override;
};
// Time: Add picks one of the store's time objects (or a group of them), made
// there with New when none fits.
class CTimeColumn : public CObjectListColumn {
public:
  using CObjectListColumn::CObjectListColumn;
  int OnAdd() override;
};

class CAdtrTranslatedSourceColumn : public CNetObjClipColumn {
public:
  using CNetObjClipColumn::CNetObjClipColumn;
  void CustomizeCellMenu(CMenu *menu, int row) override;
  // Static translation; a hiding cell takes Add as Add (Hide).
  int OnAdd() override;
  virtual void OnAddHide();
  int m_requestedMethod = -1;
};

// The rule number: the rule menu, the display number and the disabled cross.
class CRuleNumberColumn : public CRuleColumn {
public:
  using CRuleColumn::CRuleColumn;
  void OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;
  CSize GetCellSize(CDC *dc, int row) override;
  void DrawCell(CDC *dc, int row, const CRect &rect) override;
  virtual void AddRuleMenuItems(CMenu *, int) {}
};

// The comment, ";" separating its lines.
class CCommentColumn : public CRuleColumn {
public:
  // A cell shows at most this many lines of a comment, each of at most
  // kNxShownLineBytes (common/showntext.h): more than any screen or page
  // holds, few enough that a comment of megabytes read from a file is
  // measured and drawn at once.
  static constexpr int kShownLines = 256;

  using CRuleColumn::CRuleColumn;
  void OnLButtonDblClk(UINT flags, CPoint point, int row, CPoint inCell) override;
  void OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;
  CSize GetCellSize(CDC *dc, int row) override;
  void DrawCell(CDC *dc, int row, const CRect &rect) override;
};

// A cell holding one value of a fixed list (actions, tracks), picked from an
// owner-drawn menu of the store's menu objects.
class CMenuObjColumn : public CRuleColumn {
public:
  CMenuObjColumn(CNxRulesView *view, UINT headerId, int width, int columnIndex, DWORD flags, int cellIndex,
                 CObList *objects);
  void OnMenuCommand(UINT id) override;
  void EditProperties() override;
  CSize GetCellSize(CDC *dc, int row) override;
  void DrawCell(CDC *dc, int row, const CRect &rect) override;
  virtual CNxObject *GetCellObject(int row);
  virtual void SetCellObject(int row, CNxObject *object);

protected:
  CObList *m_objects;
  CSize m_itemSize{0, 0};
};

class CActionColumn : public CMenuObjColumn {
public:
  using CMenuObjColumn::CMenuObjColumn;
  void OnLButtonDblClk(UINT flags, CPoint point, int row, CPoint inCell) override;
  void OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;
  void ToggleEncryption() override;
  // The encryption that an authentication action of the current row carries.
  void EditEncryption() override;
  int CanEditEncryption() override;
  void DrawCell(CDC *dc, int row, const CRect &rect) override;
};

class CTrackColumn : public CMenuObjColumn {
public:
  using CMenuObjColumn::CMenuObjColumn;
  void OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;
};

// Install On: targets from the store's install-target menu objects, or any
// network object its query accepts through the Select Target dialog.
class CInstallOnColumn : public CObjectListColumn {
public:
  CInstallOnColumn(CNxRulesView *view, UINT headerId, int width, int columnIndex, int cellIndex, DWORD flags,
                   const char *query, UINT help);
  void OnLButtonDblClk(UINT flags, CPoint point, int row, CPoint inCell) override;
  void OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;
  void OnMenuCommand(UINT id) override;
  // Fills menu; 1 when there is nothing to offer.
  virtual int FillTargetMenu(CNxObjMenu *menu, int row);
  const CString &GetQuery() const { return m_query; }

protected:
  // Fills menu with the install targets the cell does not hold yet; with
  // gatewayListsOnly only the "Targets", "Gateways" and "Integrated FireWalls"
  // lists, and then a network object the cell holds does not count as one to
  // offer. 1 when there is nothing to offer.
  int FillTargetMenuOf(CNxObjMenu *menu, int row, bool gatewayListsOnly);
  CString m_query;
  std::map<UINT, CNxObject *> m_targets;
};

class CAdtrInstallOnColumn : public CInstallOnColumn {
public:
  using CInstallOnColumn::CInstallOnColumn;
  int FillTargetMenu(CNxObjMenu *menu, int row) override;
};

// Whether the object's set passes the query text (a query that does not parse passes nothing).
int RwObjectMatchesQuery(CNxObject *object, const char *query);
