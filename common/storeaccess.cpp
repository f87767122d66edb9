/*
 * Holds the table of functions through which store questions are answered, filled at first with
 * functions that ask the program's store. Each store function fetches the store anew on every
 * call, so a store that appears or goes later is noticed. The table is one global without locking.
 */
#include "common/storeaccess.h"

#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "platform/core/apphooks.h"

namespace {

// The program's store answers; without a store (no hook installed): no
// permission, no property, every name free and none global.
unsigned StorePermissions()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? unsigned(store->GetPermissions()) : 0u;
}

int StoreNameFree(const char *name)
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->IsNameFree(name) : 1;
}

int CategoryNameFree(CNxObjectCategory *category, const char *name, int ignoreCase)
{
  return category ? category->IsNameFree(name, ignoreCase) : 1;
}

const char *StoreProperty(const char *name)
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetProperty(name) : nullptr;
}

int StoreGlobalName(const char *name)
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->IsGlobalObjectName(name) : 0;
}

// The order must follow the members of NxStoreAccess; the two name checks of the same signature
// could be swapped unnoticed by the compiler.
const NxStoreAccess kDefaults = {StorePermissions, StoreProperty, StoreNameFree, StoreGlobalName, CategoryNameFree};
NxStoreAccess g_access = kDefaults;

}  // namespace

// A null member leaves the function now installed, so successive calls add up until
// NxResetStoreAccess.
void NxSetStoreAccess(const NxStoreAccess &access)
{
  if (access.permissions)
    g_access.permissions = access.permissions;
  if (access.property)
    g_access.property = access.property;
  if (access.isNameFree)
    g_access.isNameFree = access.isNameFree;
  if (access.isGlobalObjectName)
    g_access.isGlobalObjectName = access.isGlobalObjectName;
  if (access.categoryIsNameFree)
    g_access.categoryIsNameFree = access.categoryIsNameFree;
}

void NxResetStoreAccess() { g_access = kDefaults; }

// The reference is to the live table: later installs and resets show through it.
const NxStoreAccess &NxGetStoreAccess() { return g_access; }
