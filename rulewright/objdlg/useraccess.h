// The User Access dialog: the user group of a rule's user-access entry and
// the network object its users must connect from (or none), with the group's
// and the location's own properties a button away. A pair that another entry
// of the same cell already holds is refused.
#pragma once

#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "platform/qt/dialog.h"

class CNxObject;
class CNxUserGroupObj;
class CNxUserSourceObj;

class CUserAccessDlg : public CDialog {
public:
  CUserAccessDlg(CNxUserSourceObj *entry, CWnd *parent);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  // Whether an Edit inside the dialog changed a name or colour.
  int IsEdited() const { return m_edited; }

  void OnRestrictionClicked();
  void OnSelectionChanged() { UpdateButtons(); }
  void OnGroupDoubleClick() { OnOK(); }
  void OnEditGroup();
  void OnEditLocation();
  // The group Edit while a group other than "All Users" is chosen; the
  // location Edit while a location restricts the entry.
  void UpdateButtons();

  // 0: no restriction, 1: restricted to the chosen location.
  int m_restriction = 0;

private:
  void FillGroups();
  void FillLocations();
  CNxUserGroupObj *ChosenGroup() const;
  CNxObject *ChosenLocation() const;

  CNxUserSourceObj *m_entry;
  CNxObjListbox m_groups;
  CNxObjCombobox m_locations;
  // Only relabels: without the right to write objects the Edit buttons in
  // its map read "&View"; nothing is disabled.
  CWritePermissionPolicy m_policy;
  int m_edited = 0;
  DECLARE_MESSAGE_MAP()
};

// The editor of user-access entries: 0 when OK was pressed or an Edit inside
// the dialog changed a name or colour, else 2 (the entry as it was).
int RwEditUserAccess(CNxObject *object);
