// The registry: a typed, file-backed store of keys and values with the calls
// and result codes program code expects of the Windows registry.
//
// Layout on disk. Two roots:
//   HKEY_LOCAL_MACHINE  machine values. Read from a per-user overlay folder
//                       first, then from a system folder; written to the
//                       overlay (an ordinary user cannot write the system one).
//   HKEY_CURRENT_USER   the user's values.
// Without NX_REGISTRY_DIR: system folder $XDG_CONFIG_DIRS' first entry (or
// /etc/xdg) + /nexora/registry/machine, overlay $XDG_CONFIG_HOME (or
// ~/.config) + /nexora/registry/machine, user ...registry/user.
// With NX_REGISTRY_DIR=D (tests, portable installs): D/system, D/machine, D/user.
// The variable is read on every open, so a test may point it at a temporary
// folder before it touches the registry.
//
// Each key is one text file named after its whole path (lower-cased, since key
// and value names compare without regard to ASCII case). Creating a key also
// creates its missing parents. Files are replaced atomically on every write;
// nothing is cached, so two programs see each other's writes at once.
// The file format is documented in platform/README.md.
#pragma once

#include "platform/core/basetypes.h"

struct NxRegKey;
typedef NxRegKey *HKEY;
typedef HKEY *PHKEY;

extern HKEY const HKEY_LOCAL_MACHINE;
extern HKEY const HKEY_CURRENT_USER;

// Value types.
enum : DWORD {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_MULTI_SZ = 7,
};

// Access rights a key is opened with. Query and enumerate are reading; set value
// and create subkey are writing. A value write through a key opened without
// KEY_SET_VALUE is refused with ERROR_ACCESS_DENIED.
enum : DWORD {
  KEY_QUERY_VALUE = 0x0001,
  KEY_SET_VALUE = 0x0002,
  KEY_CREATE_SUB_KEY = 0x0004,
  KEY_ENUMERATE_SUB_KEYS = 0x0008,
  KEY_NOTIFY = 0x0010,
  KEY_READ = 0x20019,
  KEY_WRITE = 0x20006,
  KEY_ALL_ACCESS = 0xF003F,
};

enum : DWORD { REG_OPTION_NON_VOLATILE = 0, REG_OPTION_VOLATILE = 1 };
enum : DWORD { REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2 };

// Longest value the store keeps (larger writes are refused), and longest file it reads.
constexpr DWORD NX_REG_MAX_VALUE = 1u << 20;

// Opens an existing key below key (subKey null or "" opens key itself again).
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, DWORD access, PHKEY result);
// Opens the key, creating it and its missing parents with the given class string.
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPCSTR keyClass, DWORD options, DWORD access,
                    void *security, PHKEY result, DWORD *disposition);
LONG RegCloseKey(HKEY key);
// Writes are durable when they return; flushing has nothing left to do.
LONG RegFlushKey(HKEY key);

// data null: *size gets the value's size. *size too small: ERROR_MORE_DATA and
// *size gets the size needed. type and size may be null when data is null.
LONG RegQueryValueEx(HKEY key, LPCSTR valueName, DWORD *reserved, DWORD *type, BYTE *data, DWORD *size);
LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE *data, DWORD size);
LONG RegDeleteValue(HKEY key, LPCSTR valueName);

// Values of a key by index, in the order they were first written (machine
// overlay values first, then system values that the overlay does not hide).
// nameSize in characters with room for the NUL; data as RegQueryValueEx.
LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, DWORD *nameSize, DWORD *reserved, DWORD *type, BYTE *data,
                  DWORD *size);

// The folders the roots resolve to now (tests and the platform page use them).
// which: 0 system machine folder, 1 machine overlay, 2 user.
const char *NxRegistryFolder(int which);
