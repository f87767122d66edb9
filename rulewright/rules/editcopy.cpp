/*
 * Copies an object's set for its editor and tells stored objects from new ones.
 */
#include "rules/editcopy.h"

#include "common/nxbaseobj.h"
#include "common/nxrenamemark.h"
#include "rules/editobject.h"

NxSet *RwCopyObjectSet(CNxObject *object)
{
  NxSet *copy = object && object->GetSet() ? nxset_addref(nxset_copy(object->GetSet(), -1)) : nullptr;
  // The edit takes its own reference; the caller keeps this one.
  if (copy)
    CRefusableEdit::NoteWorkingCopy(object, copy);
  return copy;
}

bool RwEditsStoredObject(CNxObject *object)
{
  return object && HasAttr(object->GetSet(), NxRenameMarkerKey());
}
