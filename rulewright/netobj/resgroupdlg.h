// The group dialog of resource groups: a group holds resources of one kind
// only, so Add refuses a selection that mixes kinds or differs from the
// group's own.
#pragma once

#include "netobj/groupdlg.h"

class CNxGroupObj;
class CNxObject;

class CResGroupObjDlg : public CGroupObjDlg {
public:
  explicit CResGroupObjDlg(CNxGroupObj *group);
  // Shows message 263 and adds nothing when a selected resource's kind
  // differs from the group's or from the first selected resource's.
  void OnAdd() override;
};

// The editor of resource groups: 0 after OK (renamed, commented, coloured,
// its category and the store marked changed), 2 otherwise (the membership
// as it was).
int RwEditResourceGroup(CNxObject *object);
// Registers it (start-up).
void RwRegisterResourceGroupEditor();
