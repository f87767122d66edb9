/*
 * Builds a per-user path without touching the disk, then makes the folder and checks it on every
 * call.
 */
#include "nxu/rundir.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::string nx_user_runtime_folder_path(const char *name)
{
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/')
        return std::string(runtime) + "/" + name;
    return "/tmp/" + std::string(name) + "-" + std::to_string(getuid());
}

std::string nx_user_runtime_folder(const char *name)
{
    std::string dir = nx_user_runtime_folder_path(name);
    // EEXIST goes on to the checks below.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return "";
    struct stat s;
    // lstat sees a link itself, so S_ISDIR rejects it; 0750 & 077 leaves 050 and fails.
    if (lstat(dir.c_str(), &s) != 0 || !S_ISDIR(s.st_mode) || s.st_uid != getuid() || (s.st_mode & 077) != 0)
        return "";
    return dir;
}
