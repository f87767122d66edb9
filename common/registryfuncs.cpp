/*
 * Reads and writes single registry values under a root the caller names, with thin HKLM and HKCU
 * wrappers at the end. Readers ask for the value's size first and then fetch it whole, so its
 * length is not limited by a fixed buffer. Writers create the key when needed and report their
 * result to noteWrite, which remembers a failure under HKEY_CURRENT_USER in one process-wide flag.
 * RegTellUnwrittenUserSettings reads and clears that flag, so it belongs after the last settings
 * have been written.
 */
#include "common/registryfuncs.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/msgbox.h"

namespace {

// A write of the person's own settings failed: said when the program ends.
std::atomic<bool> g_userWriteFailed{false};

// A later success does not clear the flag: one lost setting is enough for the message. Failures
// under other roots show only in the writer's result.
void noteWrite(HKEY root, bool ok) {
  if (!ok && root == HKEY_CURRENT_USER) g_userWriteFailed = true;
}

bool openForWrite(HKEY root, const char *keyPath, HKEY *key) {
  return RegCreateKeyEx(root, keyPath, 0, "NXClass", REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key, nullptr) ==
         ERROR_SUCCESS;
}

}  // namespace

// With out null this only tests that the value can be read.
bool RegReadDword(HKEY root, const char *keyPath, const char *valueName, DWORD *out) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  // A value longer than 4 bytes is not a DWORD: read it whole, keep its first 4.
  DWORD size = 0;
  bool ok = RegQueryValueEx(key, valueName, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
  if (ok) {
    // At least one byte, because an empty vector's data pointer may be null, and a null buffer
    // asks for the size alone.
    std::vector<BYTE> data(size ? size : 1);
    ok = RegQueryValueEx(key, valueName, nullptr, nullptr, data.data(), &size) == ERROR_SUCCESS;
    if (ok && out) {
      // Starts from the caller's value, so a value shorter than 4 bytes replaces just its first
      // bytes in memory and an empty one leaves *out as it was, still with the result true.
      DWORD v = *out;
      memcpy(&v, data.data(), size < 4 ? size : 4);
      *out = v;
    }
  }
  RegCloseKey(key);
  return ok;
}

bool RegReadDwordDefault(HKEY root, const char *keyPath, const char *valueName, DWORD *out, DWORD def) {
  if (RegReadDword(root, keyPath, valueName, out)) return true;
  if (out) *out = def;
  return false;
}

bool RegWriteDword(HKEY root, const char *keyPath, const char *valueName, DWORD value) {
  HKEY key = nullptr;
  if (!openForWrite(root, keyPath, &key)) {
    noteWrite(root, false);
    return false;
  }
  bool ok = RegSetValueEx(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), 4) == ERROR_SUCCESS;
  RegCloseKey(key);
  noteWrite(root, ok);
  return ok;
}

bool RegReadString(HKEY root, const char *keyPath, const char *valueName, CString *out, const char *def) {
  // Set before anything can fail, so every failing path leaves def in *out. Without def a failed
  // read leaves *out untouched.
  if (def && out) *out = def;
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  bool ok = RegQueryValueEx(key, valueName, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
  if (ok) {
    std::vector<char> text(size_t(size) + 1, '\0');
    ok = RegQueryValueEx(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE *>(text.data()), &size) ==
         ERROR_SUCCESS;
    // The search for a NUL is bounded by the stored size, so a text stored without one, as
    // RegWriteString does, is taken whole.
    if (ok && out) *out = CString(text.data(), int(strnlen(text.data(), size)));
  }
  RegCloseKey(key);
  return ok;
}

bool RegWriteString(HKEY root, const char *keyPath, const char *valueName, const char *text) {
  HKEY key = nullptr;
  if (!openForWrite(root, keyPath, &key)) {
    noteWrite(root, false);
    return false;
  }
  // A null text is stored as an empty value; the value is not deleted.
  if (!text) text = "";
  bool ok = RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(text), DWORD(strlen(text))) ==
            ERROR_SUCCESS;
  RegCloseKey(key);
  noteWrite(root, ok);
  return ok;
}

void RegTellUnwrittenUserSettings() {
  // The exchange reads and clears in one step, so two callers cannot both tell the same failure. A
  // write that fails afterwards sets the flag again.
  if (!g_userWriteFailed.exchange(false)) return;
  const char *folder = NxRegistryFolder(2);
  const std::string text = std::string("The settings of this session could not be written to ") +
                           (folder && *folder ? folder : "the registry") + ".\n\nThe next start will not have them.";
  // Ended by a signal, nobody sees a box: standard error says it.
  if (NxMessageBoxesEnded())
    fprintf(stderr, "%s\n", text.c_str());
  else
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
}

// The wrappers below only fix the root; results, defaults and the noting of failed HKCU writes are
// those of the general functions.
bool RegReadDwordHKLM(const char *k, const char *v, DWORD *out) { return RegReadDword(HKEY_LOCAL_MACHINE, k, v, out); }
bool RegReadDwordHKCU(const char *k, const char *v, DWORD *out) { return RegReadDword(HKEY_CURRENT_USER, k, v, out); }
bool RegReadDwordDefaultHKLM(const char *k, const char *v, DWORD *out, DWORD def) {
  return RegReadDwordDefault(HKEY_LOCAL_MACHINE, k, v, out, def);
}
bool RegReadDwordDefaultHKCU(const char *k, const char *v, DWORD *out, DWORD def) {
  return RegReadDwordDefault(HKEY_CURRENT_USER, k, v, out, def);
}
bool RegWriteDwordHKLM(const char *k, const char *v, DWORD value) { return RegWriteDword(HKEY_LOCAL_MACHINE, k, v, value); }
bool RegWriteDwordHKCU(const char *k, const char *v, DWORD value) { return RegWriteDword(HKEY_CURRENT_USER, k, v, value); }
bool RegReadStringHKLM(const char *k, const char *v, CString *out, const char *def) {
  return RegReadString(HKEY_LOCAL_MACHINE, k, v, out, def);
}
bool RegReadStringHKCU(const char *k, const char *v, CString *out, const char *def) {
  return RegReadString(HKEY_CURRENT_USER, k, v, out, def);
}
bool RegWriteStringHKLM(const char *k, const char *v, const char *text) {
  return RegWriteString(HKEY_LOCAL_MACHINE, k, v, text);
}
bool RegWriteStringHKCU(const char *k, const char *v, const char *text) {
  return RegWriteString(HKEY_CURRENT_USER, k, v, text);
}
