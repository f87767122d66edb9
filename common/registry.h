// The programs' machine-wide settings: named getters over the registry for the
// editor key, the edition marks, the account-management program, installation
// directories and the user-defined external applications. Nothing here shows
// a message: each getter falls back to a default.
#pragma once

#include "platform/core/basetypes.h"
#include "platform/core/cstring.h"
#include "platform/core/registry.h"

// The editor's key under HKEY_LOCAL_MACHINE.
#define NX_EDITOR_KEY "SOFTWARE\\Norvane\\Policy Editor\\4.1"
#define NX_NX1_KEY "SOFTWARE\\Norvane\\NX1"
#define NX_ACCOUNT_KEY "SOFTWARE\\Norvane\\Account Management"
#define NX_APPLICATIONS_KEY "SOFTWARE\\Norvane\\Nexora GUI\\Applications"

// Opens (creating what is missing) the App Paths key of an executable with
// read, create-subkey and set-value access; null when that is not possible.
// The caller closes it. A lookup for an unknown executable leaves an empty key.
HKEY RegOpenAppPathsKey(const char *executable);
// The Path value of the executable's App Paths key, or the empty text.
CString RegGetAppPath(const char *executable);
// Makes the installation directory current unless "objects.nxs" is in the
// current one; false when there is no directory to go to or the change fails.
bool ChangeToInstallDir();

// Vendor of the editor key (static buffer), or "Norvane".
const char *RegGetVendorName();
// The editor key's Port, unused by the programs' own logic: the connection
// takes it to override the fixed server port (tests reach a test server so).
DWORD RegGetServerPort(DWORD def);
DWORD RegGetServerTimeout(DWORD def);
DWORD RegGetEditorDword(const char *valueName, DWORD def);
// Whether the value exists under the NX1 key (only presence counts).
bool RegHasNx1Value(const char *valueName);
// The value of the account-management key in a static buffer shared by all
// calls (copy it at once), or null when absent.
const char *RegGetAccountManagementValue(const char *valueName);

// One user-defined external application: menu text and command, both owned,
// both null when the row is empty.
struct NxExternalApp {
  char *text;
  char *command;
};
constexpr int NX_EXTERNAL_APPS = 10;

// Fills the 10 rows from the values "nxapp_1" .. "nxapp_10": each the menu
// text, "##" and the command (cut at the first "##"; a value without it leaves
// its row empty).
void LoadExternalApps(NxExternalApp *rows);
void FreeExternalApps(NxExternalApp *rows);
