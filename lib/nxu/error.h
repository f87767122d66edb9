// Diagnostics of the shared libraries: an error hook that discards what it is
// given, a trace writer and a hex dumper that write to the debug log while it
// is open. Only the editor and the log viewer open the log, and only when a
// developer asks for it through DEBUG_RULEWRIGHT.
#pragma once

#include <cstdio>

extern "C" {

// Called on library error paths with two zero integers and a message. Does nothing.
void error_debug_hook(int source, int level, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Appends one line to the debug log: the formatted text cut to 420 characters,
// then CR LF. Returns at once when no log is open.
void error_log_print(int source, int level, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Writes at most 400 bytes as lines of 20 "%02x " groups, while the verbose flag is on.
void error_log_hexdump(const unsigned char *data, int length);

// 1 while the debug log is open; library code tests it before building long traces.
extern int error_log_verbose;
}

// Where the debug log lives: $XDG_STATE_HOME/nexora/rulewright.log, or
// ~/.local/state/nexora/rulewright.log when XDG_STATE_HOME is unset.
// Returns an empty string when neither variable gives a folder.
const char *error_log_default_path();

// Opens the debug log as the editor and the log viewer do at start: only when
// DEBUG_RULEWRIGHT is set and the file already exists. The file is never created
// and a symbolic link, a hard link, a FIFO or a file of another user is
// refused. On success the file is truncated and the
// verbose flag set. Returns 1 when a log is open afterwards, else 0.
int error_log_open_from_env();

// Opens the given existing file as the debug log (same rules, no environment test).
int error_log_open_path(const char *path);

// Closes the debug log, if open, at program exit.
void error_log_close();
