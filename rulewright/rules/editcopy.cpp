#include "rules/editcopy.h"

#include "common/nxbaseobj.h"
#include "common/nxrenamemark.h"

NxSet *RwCopyObjectSet(CNxObject *object)
{
  return object && object->GetSet() ? nxset_addref(nxset_copy(object->GetSet(), -1)) : nullptr;
}

bool RwEditsStoredObject(CNxObject *object)
{
  return object && HasAttr(object->GetSet(), NxRenameMarkerKey());
}
