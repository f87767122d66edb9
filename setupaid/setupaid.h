// The installer helper library: what an installer loads and calls while it
// installs or upgrades the product. These three functions are all that the
// shared library exports; each returns a plain integer to the installer and
// shows any trouble to the person through a message ("caption: text" on the
// standard error stream).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SETUPAID_EXPORT __attribute__((visibility("default")))

// Copies every entry of `sourceFolder` whose name matches `pattern` ("*" any
// run of characters, "?" one character, letters in either case) into
// `destFolder`, under `destName`, or under the entry's own name when
// `destName` is empty. A failed copy shows "Failed to copy file" and the
// others go on. Returns 1 when something matched, 0 when nothing did.
SETUPAID_EXPORT int32_t NexoraCopyFile(const char *sourceFolder, const char *pattern,
                                       const char *destFolder, const char *destName);

// Runs "program arguments" as a new process, without a shell, and waits up to
// 60 seconds for it. Trouble is shown; the result is always 0.
SETUPAID_EXPORT int32_t NexoraExecuteCommand(const char *program, const char *arguments);

// Carries one machine-wide registry value across an upgrade: phase 0 saves
// it (0, or -1 when it cannot be read), any other phase writes the saved
// bytes as a binary value under the key and name given to that call.
SETUPAID_EXPORT int32_t NexoraUpgradeRegData(const char *keyPath, const char *valueName, int32_t phase);

#ifdef __cplusplus
}
#endif
