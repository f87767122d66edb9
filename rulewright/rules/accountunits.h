// The Manage menu's "Users on account unit...": users kept in an LDAP
// directory are managed by the account-management program, which a dialog of
// the server dialogs starts. That area installs the dialog at start-up; the
// rule grid and the main frame run it through here.
#pragma once

class CWnd;

// Installs the dialog's runner (null: none, the command is grey).
void RwSetAccountUnitUsersDialog(void (*run)(CWnd *parent));
bool RwHasAccountUnitUsersDialog();
// The account-management program is configured: its registry values
// (AppPath, JavaProg, JavaArgs) are all there.
bool RwAccountManagementConfigured();
// The command is offered: the dialog is installed, LDAP account management
// is on in the store's properties and no target store is active. Whether
// the account-management program is configured is the command's to say.
bool RwAccountUnitUsersEnabled();
// The command: without the account-management program's registry values
// (AppPath, JavaProg, JavaArgs) message 61717 and no dialog; else the dialog.
void RwRunAccountUnitUsers(CWnd *parent);
