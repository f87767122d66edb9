// Object editors work on a deep copy of the object's set: OK hands the copy
// to the object, anything else drops it, so a cancelled sheet leaves nothing.
#pragma once

#include "nxset/nxset.h"
#include "platform/core/msgbox.h"

class CNxObject;

// A referenced deep copy of the object's set, or null when it has none.
NxSet *RwCopyObjectSet(CNxObject *object);

// Whether the object edited is one as stored, whose edit began with its
// rename marker, not one made new: the pages of a stored object left alone
// keep its set as stored (CNxPropertyPage::keepsStored), while a new
// object's pages write what they show.
bool RwEditsStoredObject(CNxObject *object);

// Runs a sheet or dialog over the copy; on anything but OK the copy is dropped.
template <class Dialog> bool RwRunOnCopy(Dialog &dialog, NxSet *copy)
{
  if (dialog.DoModal() == IDOK)
    return true;
  nxset_release(copy);
  return false;
}
