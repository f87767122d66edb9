/*
 * Keeps one replaceable function pointer to a dialog's runner, decides from it and the store
 * whether the command is offered, and checks the registry values before calling it.
 */
#include "rules/accountunits.h"

#include <strings.h>

#include "common/nxedaccount.h"
#include "common/nxobjstore.h"
#include "common/registry.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rules/editorhost.h"

namespace {
// Null until a runner is installed; a later install replaces the earlier one.
void (*g_run)(CWnd *) = nullptr;
}  // namespace

void RwSetAccountUnitUsersDialog(void (*run)(CWnd *parent)) { g_run = run; }

bool RwHasAccountUnitUsersDialog() { return g_run != nullptr; }

bool RwAccountManagementConfigured()
{
  return RegGetAccountManagementValue("AppPath") && RegGetAccountManagementValue("JavaProg") &&
         RegGetAccountManagementValue("JavaArgs");
}

bool RwAccountUnitUsersEnabled()
{
  CEditorHost *host = RwGetEditorHost();
  // The account-management program's absence does not grey the command:
  // run, it says what is missing.
  if (!g_run || (host && host->IsTargetStoreActive()))
    return false;
  CNxObjectStore *store = host ? host->GetStore() : GetObjectStore();
  const char *ldap = store ? store->GetProperty("nxldap_UseLDAP") : nullptr;
  // Letter case is ignored, so "TRUE" passes, while "1" or an unset property leaves the command
  // off.
  return ldap && !strcasecmp(ldap, "true");
}

void RwRunAccountUnitUsers(CWnd *parent)
{
  NxAddAccountManagementResources();
  if (!RwAccountManagementConfigured()) {
    AfxMessageBox(IDS_AU_NO_ACCOUNT_REGISTRY, MB_OK);
    return;
  }
  // With no runner installed the call ends silently, without a message.
  if (g_run)
    g_run(parent);
}
