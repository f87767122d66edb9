// The objects of the user database (users, user templates, user groups,
// external directory groups), which the store loads from the users list and
// each of which fetches, saves and deletes its full set with requests of its
// own; and the user-access object of a rule's source cell (a user group at a
// location). Without a session (local mode) nothing is sent and every request
// reports success.
#pragma once

#include "common/nxgroupobj.h"

// A user template: "get-template", "set-template", "delete-template", body key `template`.
class CNxUserTemplateObj : public CNxObject {
  DECLARE_DYNCREATE(CNxUserTemplateObj)
public:
  // The delete's result: 1 accepted (or local mode), 0 refused, so that a
  // caller can keep the object. The object stays in its category.
  int RemoveFromServer() override;
  NX_SYMBOL_MEMBERS
  // 1, or 0 on an error or a reply without the object (the set is kept).
  int Fetch() override;
  int SaveToServer() override;
  // The string id of the caption of the user sheet: 605 "User Definition Template".
  virtual UINT GetSheetCaptionId();

  // Set by the user sheet when its OK left the user's groups as the sheet
  // showed them: what follows that OK changes no group (nxusrgroups.h).
  // Taking the mark ends it.
  void SetGroupsKept(bool kept) { m_groupsKept = kept; }
  bool TakeGroupsKept()
  {
    bool kept = m_groupsKept;
    m_groupsKept = false;
    return kept;
  }

private:
  bool m_groupsKept = false;
};

// A user: "get-user", "set-user", "delete-user", body key `user`.
class CNxUserObj : public CNxUserTemplateObj {
  DECLARE_DYNCREATE(CNxUserObj)
public:
  int RemoveFromServer() override;
  NX_SYMBOL_MEMBERS
  int Fetch() override;
  int SaveToServer() override;
  // 606 "User Properties".
  UINT GetSheetCaptionId() override;
};

// A directory (LDAP) group: "get-ext-usr-group", "set-ext-usr-group",
// "delete-ext-usr-group", body key `extusrgroup`; its set is sent unchanged and
// fetching leaves its flags and members alone.
class CNxExternalUserGroupObj : public CNxUserGroupObj {
  DECLARE_DYNCREATE(CNxExternalUserGroupObj)
public:
  int RemoveFromServer() override;
  NX_SYMBOL_MEMBERS
  int Fetch() override;
  int SaveToServer() override;
  // 61685 "External User Group (LDAP)".
  virtual UINT GetSheetCaptionId();
};

// A user group at a location ("Sales@Any", "Sales@lan"). Fetch binds it to
// the group of the store's users (or "All Users") and to the network object
// named by `at` ("Any": none); every drawing then rebuilds its name and set
// from them. Unbound, it is drawn as loaded and equals nothing.
class CNxUserSourceObj : public CNxCompoundObject {
  DECLARE_DYNCREATE(CNxUserSourceObj)
public:
  CNxObject *Clone(int runOnLoaded, int context) override;
  int GetColorIndex() override;
  void OnLoaded() override;
  NX_SYMBOL_MEMBERS
  int Fetch() override;
  int SaveToServer() override;
  int IsSameObject(CNxObject *other) override;
  int Contains(CNxObject *other) override;

  CNxUserGroupObj *GetGroup() const { return m_group; }
  CNxObject *GetLocation() const { return m_location; }
  void SetGroup(CNxUserGroupObj *group) { m_group = group; }
  // Null stands for "Any".
  void SetLocation(CNxObject *location) { m_location = location; }

private:
  CNxObject *m_location = nullptr;     // not owned; null stands for "Any"
  CNxUserGroupObj *m_group = nullptr;  // not owned
};

// After an OK of the editor of a user-database object (user, template, user
// group, directory group), over its edited set. `old-name`, set when editing
// began, is the name the server renames from. An object made new had no
// name then: no server entry or file holds it under another name, so it is
// stored with its own name there, as each later OK without a change writes
// it (an empty one would be filled in by the next such OK, which would
// change the file). An `old-name` naming another entry is left alone: that
// is a rename.
void NxNameNewUserEntry(NxSet *edited);
