// The per-user runtime folder that programs of one user share for their
// rendezvous points (named events, the local bus between the programs).
#pragma once

#include <string>

// The folder "$XDG_RUNTIME_DIR/<name>", or "/tmp/<name>-<uid>" when that
// variable is unset or not an absolute path; made with mode 0700 when
// missing. Empty when it cannot be made, or when what is there is not a
// folder (a link included), belongs to another user or is open to others:
// such a folder may have been planted, and nothing of it is to be trusted.
std::string nx_user_runtime_folder(const char *name);

// Where nx_user_runtime_folder(name) is, without making or checking it.
std::string nx_user_runtime_folder_path(const char *name);
