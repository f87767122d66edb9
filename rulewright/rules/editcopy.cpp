#include "rules/editcopy.h"

#include "common/nxbaseobj.h"

NxSet *RwCopyObjectSet(CNxObject *object)
{
  return object && object->GetSet() ? nxset_addref(nxset_copy(object->GetSet(), -1)) : nullptr;
}
