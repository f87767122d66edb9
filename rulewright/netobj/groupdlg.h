// The group properties dialog: a group's name, comment and colour, and its
// membership as two lists, the category's objects outside the group and the
// members, with buttons that move objects between them. Groups of network
// objects, services, times and servers are edited by it through their Edit;
// user and resource groups run it (or a subclass that checks what may join
// in its OnAdd) from their own editors.
#pragma once

#include "common/nxcolor.h"
#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "platform/qt/dialog.h"

class CNxGroupObj;
class CNxObject;
class CNxQuery;

class CGroupObjDlg : public CDialog {
public:
  // filterText: the group's query, or null; a text that does not parse
  // filters nothing.
  CGroupObjDlg(CNxGroupObj *group, const char *filterText, CWnd *parent);
  ~CGroupObjDlg() override;
  CGroupObjDlg(const CGroupObjDlg &) = delete;
  CGroupObjDlg &operator=(const CGroupObjDlg &) = delete;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  // A valid name first; only then do the listed members become the group's.
  void OnOK() override;

  // Moves the selected objects of "Not in Group" into "In Group" (a selected
  // group may be taken apart into its members; one that holds this group is
  // refused). Subclasses check the selection first and call this to move.
  virtual void OnAdd();
  // Moves the selected members back out.
  void OnRemove();
  // Enables each move button while its source list has a selection.
  void UpdateButtons();

  // Set by the caller before the dialog runs and read back after OK.
  CString m_name;
  CString m_comment;
  int m_colorIndex = 0;

protected:
  // Whether the object may be offered in "Not in Group": the filter passes
  // it and the store's exclusion rule does not hold it back.
  bool Offered(CNxObject *object);
  void FillLists();

  CNxGroupObj *m_group;
  CNxQuery *m_filter = nullptr;
  CWritePermissionPolicy m_policy;
  CNxColorCombobox m_colorCombo;
  CNxObjListbox m_outList;
  CNxObjListbox m_inList;

private:
  // Whether "In Group" holds the group's members, no more and no fewer.
  bool SameMembers();
  void OnAddClicked() { OnAdd(); }
  void OnOutDoubleClick() { OnAdd(); }
  DECLARE_MESSAGE_MAP()
};

// The editor of exactly the plain group class: runs the dialog and applies
// its result. 0 after OK, 2 on Cancel or when the rename is refused because
// other objects name the group; the membership is then as it was.
int RwEditGroup(CNxObject *object);

// The editor of user groups: the dialog over the users category, never
// offering templates as members. 0 after OK (the group renamed, commented
// and coloured as the dialog says, its category and the store marked
// changed), 2 on Cancel (the membership as it was). The group keeps its name
// at the start in `old-name`, so that the server can rename it; saving it is
// the caller's step.
int RwEditUserGroup(CNxObject *object);
