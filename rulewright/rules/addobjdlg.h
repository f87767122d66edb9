// Add Object: the dialog through which a rule cell's Add picks an existing
// object, and through which every object manager lists, creates, edits and
// removes the objects of one store category. The Show box narrows the list
// by a named query; a filter, when given, is a query every listed and chosen
// object must pass (a group only when all its members do). New offers the
// object kinds of a sub-menu of the cell-menu resource; the four subclasses
// create them.
#pragma once

#include <vector>

#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "platform/qt/dialog.h"
#include "rules/dialogsize.h"
#include "rules/ruleguard.h"

class CNxObject;
class CNxObjectCategory;
class CRuleCell;
class CMenu;
class NxSet;
class CRuleBaseSource;
class CNxRulesView;

enum : UINT { IDD_ADD_OBJECT = 130 };
enum : UINT {
  IDC_ADDOBJ_GROUP = 1061, IDC_ADDOBJ_SHOW = 1165, IDC_ADDOBJ_LIST = 1004, IDC_ADDOBJ_COMMENT = 1060,
  IDC_ADDOBJ_NEW = 1005, IDC_ADDOBJ_REMOVE = 1008, IDC_ADDOBJ_EDIT = 1006, IDC_ADDOBJ_HELP = 57670,
};

// Asked on OK with the chosen object: 0 keeps the dialog open (the checker
// has said why).
class CAddObjChecker {
public:
  virtual ~CAddObjChecker() = default;
  virtual int CheckObject(CNxObject *object) = 0;
};

// Keeps a list or combo box's horizontal extent as wide as its longest text.
class CListExtentTracker {
public:
  explicit CListExtentTracker(CWnd *box) : m_box(box) {}
  void Update(const char *text);
  int GetExtent() const { return m_extent; }

private:
  CWnd *m_box;
  int m_longest = 0;
  int m_extent = 0;
};

class CAddObjDialog : public CDialog {
  DECLARE_DYNAMIC(CAddObjDialog)
public:
  // owner: repainted after changes (a rule view: its selected item is reset
  // after a removal); cellObjects: the cell's objects (null for a manager);
  // queries: the Show entries (query objects; null: the store's default
  // query when defaultQuery); additional: listed after the category's
  // objects, under the Show query only.
  CAddObjDialog(CWnd *owner, CRuleCell *cellObjects, CNxObjectCategory *category, CNxObjectCategory *queries,
                CNxObject *currentQuery, int newSubmenu, UINT labelId, UINT captionId, CAddObjChecker *checker,
                CNxObjectCategory *additional, int managerMode, CWnd *parent, int defaultQuery = 0,
                const char *filter = "");
  ~CAddObjDialog() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;
  // The list and the comment follow the window's size, the buttons its right edge.
  void OnSize(UINT type, int cx, int cy) override;
  // Keeps the size a person gave the window for the next opening.
  void OnDestroy() override;
  // The name under which the window's size is kept: the picker's one, or
  // the manager's own.
  CString SizeKind() const;

  // The object chosen by OK.
  CNxObject *GetChosenObject() const { return m_chosen; }

  void FillList(CNxObjListbox *list, CNxObjectCategory *category, const char *query, CNxObjectCategory *additional);
  void AddNewObject(CNxObjectCategory *category, CNxObject *object, NxSet *templateSet);
  void AddToList(CNxObject *object);
  virtual int ConfirmRemove(CNxObject *object, unsigned *flags);

  // Handlers.
  void OnNew();
  // The New menu's kinds of object as the button offers them: resource
  // 135's sub-menu of the dialog's index (Gateway Cluster only with separate
  // configuration), held by menu; null when there is none.
  CMenu *LoadNewMenu(CMenu &menu) const;
  void OnEdit();
  void OnRemove();
  void OnListDoubleClick();
  void OnSelectionChange();
  void OnShowChange();

  // Where the rule bases come from: the installed source, else the owner
  // rule view's.
  CRuleBaseSource *RuleBases();
  // A removed object leaves the list (and is no longer the chosen one).
  void ForgetObject(CNxObject *object);

protected:
  virtual void SetUpManagerMode();
  virtual void AdjustNewMenu(CMenu *) {}
  virtual void UpdateButtons();
  // The Show query's text (empty: every object).
  CString CurrentQueryText();
  // Removes the object from the list when it no longer passes the Show query.
  void ReapplyQuery(CNxObject *object);
  // Whether the object passes the filter; -1 when the filter does not parse.
  int PassesFilter(CNxObject *object);
  // New handlers: makes an object of className for the store category.
  void NewObject(const char *className, int categoryIndex, NxSet *templateSet = nullptr);
  // 0 with message 106 when the server's major release is below minMajor.
  int ReleaseAtLeast(int minMajor);
  // A command of the New menus: makes the object of its kind.
  void RunNewCommand(UINT id);
  // Rebuilds the automatic rules of the selected rule bases and repaints.
  void RebuildAutomaticRules();
  void MarkKindModified();
  // The rule grids an object of this dialog shows in: the owner when a grid
  // opened the dialog, else every grid of the rules document.
  std::vector<CNxRulesView *> RuleGrids();
  // A name or colour changed: the rule grids draw their rows again.
  void RedrawRuleGrids();

  CWnd *m_owner;
  CRuleCell *m_cellObjects;
  CNxObjectCategory *m_category;
  CNxObjectCategory *m_queries;
  CNxObject *m_currentQuery;
  int m_newSubmenu;
  UINT m_labelId;
  UINT m_captionId;
  CAddObjChecker *m_checker;
  CNxObjectCategory *m_additional;
  int m_managerMode;
  int m_defaultQuery;
  CString m_filter;
  CNxObject *m_chosen = nullptr;
  CComboBox m_show;
  CNxObjListbox m_list;
  CRuleBaseSource *m_ownSource = nullptr;
  // Set by subclasses that guard New and Remove.
  CWritePermissionPolicy *m_policy = nullptr;
  CControlAnchors m_anchors;
  CSize m_openedSize;
  // Why nothing of the category can be changed (its file could not be
  // read): New, Edit and Remove stay greyed and the comment pane says it.
  // Empty when it can.
  CString m_unchangeable;

private:
  // Lets the controls follow the window's size and gives the window the
  // size it had the last time one of its kind was closed.
  void SetUpResizing();
  // The comment pane grows into the list to show why nothing can be changed.
  void MakeRoomForTheReason();

  DECLARE_MESSAGE_MAP()
};

// Takes a removed object out of the editor: what names it in the rules and
// groups (flags: as ConfirmRemove found them), its category and the lists of
// the open managers and pickers; the object is deleted and grids lose their
// selected item of it. 1 when it asked for automatic address-translation
// rules, which the rule bases of source then build again.
int RwRemoveObjectHere(CRuleBaseSource *source, const std::vector<CNxRulesView *> &grids, CNxObject *object,
                       unsigned flags);
// Takes out of the editor an object a take-back undoes the making of (its
// save refused by a late answer, or a made object taken back with its
// change): as RwRemoveObjectHere, from its category's table too, under the
// guard of the rules' meaning (RwChangeRulesGuarded): a rule it leaves
// taking in more than the person made it (a cell it alone filled reading
// Any, a negated cell or a group there leaving it out no more) is left out
// and noted for the take-back's box (RwTakeRulesLeftOutText).
void RwTakeBackObjectHere(CNxObject *object);
// Every rule grid of the rules document.
std::vector<CNxRulesView *> RwRulesDocGrids();
// Every rule grid laid out and painted again (its rows keep pictures of
// their cells, which a change made outside the grid leaves stale).
void RwRedrawRuleGrids(const std::vector<CNxRulesView *> &grids = RwRulesDocGrids());

// The network objects' picker and manager.
class CAddNetObjDialog : public CAddObjDialog {
public:
  using CAddObjDialog::CAddObjDialog;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  // Hides New and Remove in manager mode.
  int m_hideNewRemove = 0;

protected:
  void SetUpManagerMode() override;
  CWritePermissionPolicy m_writePolicy{0x40000, 1};
  DECLARE_MESSAGE_MAP()
};

class CAddSrvObjDialog : public CAddObjDialog {
public:
  using CAddObjDialog::CAddObjDialog;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

protected:
  void UpdateButtons() override;
  CWritePermissionPolicy m_writePolicy{0x40000, 1};
  DECLARE_MESSAGE_MAP()
};

class CAddResObjDialog : public CAddObjDialog {
public:
  using CAddObjDialog::CAddObjDialog;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

protected:
  CWritePermissionPolicy m_writePolicy{0x40000, 1};
  DECLARE_MESSAGE_MAP()
};

class CAddServerObjDialog : public CAddObjDialog {
public:
  using CAddObjDialog::CAddObjDialog;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

protected:
  CWritePermissionPolicy m_writePolicy{0x40000, 1};
  DECLARE_MESSAGE_MAP()
};

// The time objects' picker and manager: New offers a time object and a group
// of them.
class CAddTimeObjDialog : public CAddObjDialog {
public:
  using CAddObjDialog::CAddObjDialog;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnNewTime();
  void OnNewGroup();

protected:
  CWritePermissionPolicy m_writePolicy{0x40000, 1};
  DECLARE_MESSAGE_MAP()
};

// A manager of the Manage menu that adds nothing to the base but the
// permission guarding New and Remove (the keys and the users managers).
class CGuardedObjDialog : public CAddObjDialog {
public:
  CGuardedObjDialog(unsigned requiredBits, CWnd *owner, CNxObjectCategory *category, CNxObjectCategory *queries,
                    int newSubmenu, UINT labelId, UINT captionId, CWnd *parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

protected:
  CWritePermissionPolicy m_writePolicy;
};

