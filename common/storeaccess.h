// What the dialog toolkit asks of the program's object store: the user's
// permission bits, the store's properties and whether a name is free. The
// toolkit goes through these few functions instead of the store itself, so
// that a test can answer them without building a store. By default they ask
// the program's store (GetObjectStore): its permission bits, its properties,
// its global object names, its own and its categories' name checks. Without a
// store: no permission, no property, every name free and none global.
#pragma once

class CNxObjectCategory;

struct NxStoreAccess {
  // The permission bits granted at login and by the database lock.
  unsigned (*permissions)();
  // The store property's text, or null when it is absent.
  const char *(*property)(const char *name);
  // Whether no object of any category has the name (letter case ignored).
  int (*isNameFree)(const char *name);
  // Whether a global object has the name.
  int (*isGlobalObjectName)(const char *name);
  // Whether the category has no object of that name.
  int (*categoryIsNameFree)(CNxObjectCategory *category, const char *name, int ignoreCase);
};

// Installs the functions; a null member keeps its default.
void NxSetStoreAccess(const NxStoreAccess &access);
// Back to the defaults.
void NxResetStoreAccess();
const NxStoreAccess &NxGetStoreAccess();
