/*
 * Reads machine-wide settings with short registry calls that open a key, query it and close it
 * again. Small texts go through a helper with a fixed 1025-byte buffer, and the editor's numbers
 * through another that accepts only a real REG_DWORD; the public getters add the key and the
 * fallback. The App Paths functions ask for create and set rights even for a lookup. The external
 * application rows own malloc'd texts, which FreeExternalApps releases.
 */
#include "common/registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a value of any type of at most 1024 bytes into buf (1025 bytes, so
// that a text stored without its NUL ends in one). False when the key or the
// value is missing or the value is longer.
bool readSmall(const char *keyPath, const char *valueName, char *buf) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD size = 1024;
  bool ok = RegQueryValueEx(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  // The size passed in stops at 1024, so this index is at most 1024, the last byte of the buffer.
  // After a failure the buffer holds the empty text.
  buf[ok ? size : 0] = '\0';
  return ok;
}

DWORD editorDword(const char *valueName, DWORD def) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, NX_EDITOR_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return def;
  DWORD value = 0, size = sizeof value, type = 0;
  bool ok = RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  // A text or binary value under the same name yields def. A longer value has already failed in
  // the query, which was offered 4 bytes.
  return ok && type == REG_DWORD && size == 4 ? value : def;
}

// The caller owns the copy and must release it with free; null when memory runs out.
char *copyText(const char *s, size_t n) {
  char *p = static_cast<char *>(malloc(n + 1));
  if (!p) return nullptr;
  memcpy(p, s, n);
  p[n] = '\0';
  return p;
}

}  // namespace

HKEY RegOpenAppPathsKey(const char *executable) {
  if (!executable || !*executable) return nullptr;
  const DWORD access = KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
  // Software exists on every installed machine; a fresh store may lack it.
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, "NXClass", REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return nullptr;
  const char *steps[] = {"Microsoft", "Windows", "CurrentVersion", "App Paths", executable};
  // Each step opens the child before its parent is closed, so one handle is held at a time and a
  // failed step leaves none open.
  for (const char *step : steps) {
    HKEY next = nullptr;
    LONG rc = RegCreateKeyEx(key, step, 0, "NXClass", REG_OPTION_NON_VOLATILE, access, nullptr, &next, nullptr);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return nullptr;
    key = next;
  }
  return key;
}

CString RegGetAppPath(const char *executable) {
  HKEY key = RegOpenAppPathsKey(executable);
  if (!key) return CString();
  CString out;
  DWORD size = 0;
  if (RegQueryValueEx(key, "Path", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    CString buf;
    // One byte beyond the stored size, since the value may have been stored without a NUL;
    // ReleaseBuffer then takes the length up to the first NUL.
    char *p = buf.GetBuffer(int(size) + 1);
    DWORD got = size;
    if (RegQueryValueEx(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE *>(p), &got) == ERROR_SUCCESS) {
      p[got] = '\0';
      buf.ReleaseBuffer();
      out = buf;
    }
  }
  RegCloseKey(key);
  return out;
}

bool ChangeToInstallDir() {
  struct stat st;
  if (stat("objects.nxs", &st) == 0) return true;
  CString dir = RegGetAppPath("Rulewright41.EXE");
  if (dir.IsEmpty()) dir = RegGetAppPath("nx.exe");
  if (dir.IsEmpty()) return false;
  return chdir(dir) == 0;
}

const char *RegGetVendorName() {
  static char buf[1025];
  if (readSmall(NX_EDITOR_KEY, "Vendor", buf)) return buf;
  return "Norvane";
}

DWORD RegGetServerPort(DWORD def) { return editorDword("Port", def); }
DWORD RegGetServerTimeout(DWORD def) { return editorDword("ServerTimeout", def); }
DWORD RegGetEditorDword(const char *valueName, DWORD def) { return editorDword(valueName, def); }

bool RegHasNx1Value(const char *valueName) {
  char buf[1025];
  return readSmall(NX_NX1_KEY, valueName, buf);
}

const char *RegGetAccountManagementValue(const char *valueName) {
  // Static because the pointer is handed to the caller; the next call overwrites it, also when
  // that call fails.
  static char buf[1025];
  return readSmall(NX_ACCOUNT_KEY, valueName, buf) ? buf : nullptr;
}

void LoadExternalApps(NxExternalApp *rows) {
  if (!rows) return;
  // The old pointers are overwritten, not freed: rows that were loaded before must go through
  // FreeExternalApps first.
  for (int i = 0; i < NX_EXTERNAL_APPS; ++i) rows[i] = NxExternalApp{nullptr, nullptr};
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, NX_APPLICATIONS_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
  for (int i = 1; i <= NX_EXTERNAL_APPS; ++i) {
    char name[24];
    snprintf(name, sizeof name, "nxapp_%d", i);
    char buf[1025];
    DWORD size = 1024;
    if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size) != ERROR_SUCCESS) continue;
    buf[size] = '\0';
    const char *cut = strstr(buf, "##");
    if (!cut) continue;
    NxExternalApp &row = rows[i - 1];
    // For "Ping##ping host" the cut is at offset 4: the text is "Ping" and the command starts at
    // offset 6.
    row.text = copyText(buf, size_t(cut - buf));
    row.command = copyText(cut + 2, strlen(cut + 2));
  }
  RegCloseKey(key);
}

void FreeExternalApps(NxExternalApp *rows) {
  if (!rows) return;
  for (int i = 0; i < NX_EXTERNAL_APPS; ++i) {
    free(rows[i].text);
    free(rows[i].command);
    // Nulling the row makes a second call harmless, as free accepts null.
    rows[i] = NxExternalApp{nullptr, nullptr};
  }
}
