// The General, Groups and Location pages of the user and template sheet:
// name, comment, colour and expiration date; the user groups the user
// belongs to; the network objects from and to which the user may connect.
// Every page edits the sheet's working copy of the user's set and is guarded
// by the User Edit permission.
#pragma once

#include <vector>

#include "common/nxcolor.h"
#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CNxObject;
class CNxDataExchange;
class NxSet;

// The permission bit (User Edit) that guards the user sheet and its pages.
constexpr unsigned RW_USER_PERMISSION = 0x10;
// Whether the logged-in administrator holds it.
bool RwUserMayEdit();
// Whether the edited set is a user template (its `type`, case ignored).
bool RwIsUserTemplate(NxSet *set);

// The list elements of a set's list attribute that the page could not show
// (their names are not in the store): kept, in order, so that a save puts
// them back after the listed entries.
class CUserKeptEntries {
public:
  ~CUserKeptEntries();
  void Clear();
  void Keep(NxSet *entry);
  void AppendTo(NxSet *list) const;
  bool Empty() const { return m_entries.empty(); }

private:
  std::vector<NxSet *> m_entries;  // one reference each
};

class CUserObjDlgGeneral : public CNxPropertyPage {
  DECLARE_DYNAMIC(CUserObjDlgGeneral)
public:
  CUserObjDlgGeneral();
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  // Refuses a user that asks for NXZ encryption without an authentication
  // method while the server offers NXZ.
  BOOL OnApply() override;

  CNxColorCombobox m_colorCombo;
  CWritePermissionPolicy m_policy;
};

class CUserObjDlgGroups : public CNxPropertyPage {
  DECLARE_DYNAMIC(CUserObjDlgGroups)
public:
  CUserObjDlgGroups();
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;

  void OnAdd();
  void OnDelete();
  void UpdateButtons();

  CNxObjListbox m_available;
  CNxObjListbox m_member;
  CWritePermissionPolicy m_policy;

private:
  CUserKeptEntries m_unknown;
  DECLARE_MESSAGE_MAP()
};

class CUserObjDlgLocation : public CNxPropertyPage {
  DECLARE_DYNAMIC(CUserObjDlgLocation)
public:
  CUserObjDlgLocation();
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;

  void OnSourceAdd() { AddTo(m_source); }
  void OnDestinationAdd() { AddTo(m_destination); }
  void OnSourceDelete() { DeleteFrom(m_source); }
  void OnDestinationDelete() { DeleteFrom(m_destination); }
  void OnObjectsDoubleClick() {}
  void UpdateButtons();

  CNxObjListbox m_objects;
  CNxObjListbox m_source;
  CNxObjListbox m_destination;
  CWritePermissionPolicy m_policy;

private:
  // Copies the selected network objects into the list, refusing clusters,
  // cluster members and groups that hold one.
  void AddTo(CNxObjListbox &target);
  // Takes the selected objects out; an emptied list holds Any.
  void DeleteFrom(CNxObjListbox &list);
  void ExchangeList(CNxDataExchange &x, CNxObjListbox &list, const char *attr, CUserKeptEntries &unknown,
                    std::vector<CNxObject *> &loaded);

  CUserKeptEntries m_unknownSources;
  CUserKeptEntries m_unknownDestinations;
  // The objects each list showed when loaded: a list left as it was keeps
  // its stored entries, in their stored form.
  std::vector<CNxObject *> m_loadedSources;
  std::vector<CNxObject *> m_loadedDestinations;
  DECLARE_MESSAGE_MAP()
};
