// Copying the files of a folder that match a pattern, for the installer.
#pragma once

#include "setupaid/reporter.h"

#include <string>
#include <string_view>

namespace setupaid {

// Folder and name joined with one '/' between them: none is added when the
// folder already ends in '/', and an empty folder leaves the name relative to
// the current folder.
std::string join_path(std::string_view folder, std::string_view name);

// Whether a file name matches a pattern: '*' matches any run of characters
// (also none), '?' exactly one, every other character itself with ASCII
// letters in either case. As on the installer's home platform, a pattern
// ending in ".*" also matches names without any extension ("*.*" matches
// every name). A name never holds '/', so a pattern with one matches nothing.
bool wildcard_match(std::string_view pattern, std::string_view name);

// Copies one regular file so that no reader ever sees a half-written
// destination: the bytes go to a temporary file beside the destination,
// which then replaces it in one rename. Permission bits and the modification
// time come along. Returns false (leaving nothing behind) when the source is
// not a readable regular file or the destination cannot be written.
bool copy_file_atomic(const std::string &from, const std::string &to);

// Copies every entry of the source folder whose name matches the pattern to
// the destination folder, under destName or, when destName is empty, under
// the entry's own name; with several matches and one destName each copy
// replaces the previous one, in the order the folder lists them. The folder
// is read completely before the first copy, so files appearing during the
// copies (the temporary files among them) are never picked up. "." and ".."
// are not entries. Every failed copy shows "Failed to copy file" with the
// caption "Installation" and the next entry follows.
// Returns 0 when the folder cannot be read or nothing matches, else 1.
int copy_matching_files(std::string_view sourceFolder, std::string_view pattern,
                        std::string_view destFolder, std::string_view destName, Reporter &reporter);

} // namespace setupaid
