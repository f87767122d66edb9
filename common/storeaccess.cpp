#include "common/storeaccess.h"

namespace {

unsigned NoPermissions() { return 0; }
const char *NoProperty(const char *) { return nullptr; }
int NameFree(const char *) { return 1; }
int NotGlobal(const char *) { return 0; }
int CategoryNameFree(CNxObjectCategory *, const char *, int) { return 1; }

const NxStoreAccess kDefaults = {NoPermissions, NoProperty, NameFree, NotGlobal, CategoryNameFree};
NxStoreAccess g_access = kDefaults;

}  // namespace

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

const NxStoreAccess &NxGetStoreAccess() { return g_access; }
