#include "rules/editobject.h"

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxedwizard.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxusrgroups.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rules/res/rwaddobjres.h"
#include "rules/model/rulemodelhost.h"
#include "rules/objrefs.h"

int IsObjectReadOnly(CNxObject *object)
{
  NxSet *set = object->GetSet();
  const char *readOnly = GetAttrString(set, NxAtom("read_only"));
  if (readOnly && strcmp(readOnly, "true") == 0)
    return 1;
  const char *level = GetAttrString(set, NxAtom("level"));
  return !NxGetRuleModelHost()->IsGlobalPolicyMode() && level && strcmp(level, "1") == 0;
}

void EditObject(CNxObject *object, CWnd *, int *result, int wizardMode)
{
  if (wizardMode) {
    int answer = RunWizardOfObject(object, 0);
    if (answer >= 0) {
      if (result)
        *result = answer;
      return;
    }
  }
  CNxObjectStore *store = GetObjectStore();
  int readOnly = IsObjectReadOnly(object);
  DWORD saved = store ? store->GetPermissions() : 0;
  if (readOnly && store)
    store->SetPermissions(0);
  int answer = object->Edit();
  if (readOnly && store)
    store->SetPermissions(saved);
  if (result)
    *result = answer;
}

int RwEditInnerObject(CNxObject *object, CWnd *owner, int marks)
{
  if (!object || !object->Fetch() || !object->GetSet())
    return -1;
  static const NxAtom oldNameKey("#oldname");
  CNxObjectCategory *category = object->GetCategory();
  if (category)
    category->Remove(object, nullptr);
  object->GetSet()->Set(oldNameKey, MakeObjectRef(object->GetSet()));
  CString oldName = object->GetName();
  int result = 2;
  EditObject(object, owner, &result);
  if (result != 2) {
    if (marks & RW_INNER_MARK_STORE) {
      if (category)
        category->SetModified(1);
      if (CNxObjectStore *store = GetObjectStore())
        store->SetObjectsModified(1);
    }
    if (marks & RW_INNER_MARK_GROUP)
      if (CNxUserGroupObj *group = DYNAMIC_DOWNCAST(CNxUserGroupObj, object))
        group->SetChanged(1);
    object->SaveToServer();
  }
  RemoveAttr(object->GetSet(), oldNameKey);
  if (category)
    category->Add(object, nullptr);
  if (result != 2)
    RwFollowKeptEdit(object, category, oldName);
  return result;
}

void RwFollowKeptEdit(CNxObject *object, CNxObjectCategory *category, const char *oldName)
{
  if (!object)
    return;
  if (oldName && *oldName && strcmp(oldName, object->GetName()) != 0) {
    // Copied: the caller's text may be the object's own name of before.
    CString former = oldName;
    RenameObjectReferences(object, category, former);
    // The stored files follow once the renamed object reaches its file.
    if (CNxObjectStore *store = GetObjectStore())
      store->NoteRename(category ? category : object->GetCategory(), former, object->GetName());
    // Only what the rename could not follow is left for the person to
    // choose again.
    if (FindUnfollowedReferences(object, former)) {
      RwAddObjectManagerResources();
      AfxMessageBox(RwUnfollowedRenameMessage(object), MB_OK | MB_ICONWARNING);
    }
  }
  RwFollowUserGroupMembership(object, oldName);
}

void RwFollowUserGroupMembership(CNxObject *object, const char *oldName)
{
  CNxObjectStore *store = GetObjectStore();
  if (store && NxFollowMembership(store->GetCategory(NXCAT_USERS), object, oldName))
    store->SetObjectsModified(1);
}
