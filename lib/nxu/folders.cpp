#include "nxu/folders.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

std::string nx_make_folders(std::string path)
{
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        if (path[at - 1] == '/')
            continue;  // "//": no folder between
        const char kept = at < path.size() ? path[at] : '\0';
        path[at] = '\0';
        struct stat st {};
        int error = 0;
        if (stat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                error = ENOTDIR;
        } else if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
        }
        if (error)
            return std::string(path.c_str()) + ": " + strerror(error);
        if (at < path.size())
            path[at] = kept;
    }
    return std::string();
}
