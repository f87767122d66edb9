/*
 * Creates what is missing of a folder path from the top down, cutting the string at each slash,
 * and creates uniquely named temporary folders with mkdtemp. Both makers return an empty string on
 * success and a message otherwise, so callers must test the text.
 */
#include "nxu/folders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

std::string nx_make_folders(std::string path)
{
    // For "/a//b" the cuts fall at 2 and 5, so "/a" and then "/a//b" are tried. Starting at 1
    // skips the root slash, and an empty path succeeds without touching the disk.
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

std::string nx_temp_folder()
{
    const char *tmp = getenv("TMPDIR");
    if (tmp && tmp[0] == '/')
        return tmp;
    return "/tmp";
}

std::string nx_make_private_temp_folder(const std::string &prefix, std::string &made)
{
    made.clear();
    std::string under = nx_temp_folder();
    while (under.size() > 1 && under.back() == '/')
        under.pop_back();
    std::string pattern = (under == "/" ? std::string() : under) + "/" + prefix + "XXXXXX";
    if (pattern.size() >= PATH_MAX)
        return under + ": " + strerror(ENAMETOOLONG);
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder with mode 0700 and fails on a name that exists.
    if (!mkdtemp(name.data()))
        return under + ": " + strerror(errno);
    made = name.data();
    return std::string();
}
