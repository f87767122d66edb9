/*
 * Copies the files of one folder that match a wildcard pattern into another folder.
 * copy_matching_files first gathers the matching names, then hands each to copy_file_atomic, which
 * writes a temporary file beside the target and renames it into place. A reader of the target name
 * therefore sees the old file or the finished new one. Failed copies go to the Reporter and do not
 * stop the remaining ones.
 */
#include "setupaid/copyfiles.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace setupaid {

namespace {

char lower_ascii(char c)
{
    // Folds A to Z only and ignores the locale; other bytes, such as those of UTF-8 letters, must
    // match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Greedy matching with one back-track point (the last '*'): linear in most
// cases and never worse than pattern length times name length.
bool match_plain(std::string_view pattern, std::string_view name)
{
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        // Tested before the literal comparison, so a '*' in the pattern is always a wildcard, even
        // when the name has a '*' there.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lower_ascii(pattern[p]) == lower_ascii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // The last '*' takes one more character and matching resumes behind it. For "a*b" and
            // "abb", the first b uses up the pattern with one character left, so the star takes
            // that b and the second b completes the match.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, and only stars can match nothing; other pattern characters left over
    // mean no match.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Closes its descriptor on every return path, with -1 meaning nothing to close. A copy would close
// the same descriptor twice, so it is not to be copied.
struct FdCloser {
    int fd = -1;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool write_all(int fd, const char *p, size_t len)
{
    while (len > 0) {
        // write may take only part of the data, so the loop goes on from where it stopped. An
        // interrupted call is repeated.
        ssize_t n = ::write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

bool copy_bytes(int in, int out)
{
    constexpr size_t kChunk = 128 * 1024;
    std::unique_ptr<char[]> buf(new char[kChunk]);
    for (;;) {
        ssize_t n = ::read(in, buf.get(), kChunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Zero marks the end of the file; a short read is simply written out and reading
        // continues.
        if (n == 0)
            return true;
        if (!write_all(out, buf.get(), static_cast<size_t>(n)))
            return false;
    }
}

} // namespace

std::string join_path(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    // An empty folder yields the bare name, not a path from the root, and an existing slash is not
    // doubled: "a" and "a/" both give "a/b".
    if (!folder.empty() && folder.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

bool wildcard_match(std::string_view pattern, std::string_view name)
{
    // "setup.*" fails here against "setup" for want of a dot; the second try drops ".*" and
    // compares "setup" with "setup".
    if (match_plain(pattern, name))
        return true;
    // "x.*" also matches "x": a missing extension counts as an empty one.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return match_plain(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

bool copy_file_atomic(const std::string &from, const std::string &to)
{
    // Non-blocking so that a FIFO or device that matches cannot hang the
    // installer before the type check below refuses it.
    FdCloser in{::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (in.fd < 0)
        return false;
    struct stat st;
    // The check is made on the open descriptor, so it concerns the very file that is read below.
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    int flags = ::fcntl(in.fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(in.fd, F_SETFL, flags & ~O_NONBLOCK);

    size_t slash = to.rfind('/');
    // The temporary file goes into the target's folder because rename cannot cross file systems.
    // For "out/a.txt" the prefix is "out/"; without a slash it is the current directory.
    std::string temp = (slash == std::string::npos) ? std::string() : to.substr(0, slash + 1);
    temp += ".setupaid-XXXXXX";
    // mkostemp replaces the X's in place, so temp afterwards holds the real name for the rename or
    // the removal.
    FdCloser out{::mkostemp(temp.data(), O_CLOEXEC)};
    if (out.fd < 0)
        return false;

    // mkostemp creates the file for its owner only, so the source's permissions are set here. The
    // mask leaves out the set-user, set-group and sticky bits.
    bool ok = copy_bytes(in.fd, out.fd) && ::fchmod(out.fd, st.st_mode & 0777) == 0;
    if (ok) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.fd, times); // the times are a courtesy; the copy stands without them
        // The data is flushed before the rename, so that a crash does not leave the target's name
        // on incomplete contents.
        ok = ::fsync(out.fd) == 0;
    }
    // The descriptor is taken from the guard so that the result of close counts as a possible
    // write error and the destructor does not close it again.
    int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0)
        ok = false;
    // rename replaces an existing target in one step. On any failure the target is untouched and
    // the temporary file is removed.
    if (ok && ::rename(temp.c_str(), to.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

int copy_matching_files(std::string_view sourceFolder, std::string_view pattern,
                        std::string_view destFolder, std::string_view destName, Reporter &reporter)
{
    // Only opendir needs the "."; the source paths below are built from the original, possibly
    // empty, folder.
    std::string folder = sourceFolder.empty() ? std::string(".") : std::string(sourceFolder);
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    // Names are gathered before copying starts, so files created in the same folder cannot turn up
    // in the scan.
    std::vector<std::string> matches;
    while (struct dirent *entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (wildcard_match(pattern, name))
            matches.emplace_back(name);
    }
    ::closedir(dir);
    if (matches.empty())
        return 0;

    for (const std::string &name : matches) {
        std::string from = join_path(sourceFolder, name);
        // A given destName is used for every match, so with several matches each successful copy
        // replaces the one before.
        std::string to = join_path(destFolder, destName.empty() ? std::string_view(name) : destName);
        if (!copy_file_atomic(from, to))
            reporter.show(kCaptionInstallation, "Failed to copy file");
    }
    // 1 means that something matched, not that every copy succeeded; 0 means an unreadable folder
    // or no match.
    return 1;
}

} // namespace setupaid
