// How the installer helper shows trouble to the person running the installer.
// The library has no window of its own, so by default a message goes to the
// standard error stream as one line "caption: text"; tests put their own
// reporter in its place to see what would have been shown.
#pragma once

#include <string>

namespace setupaid {

// Captions of the messages: the copy failure has its own, the rest a blank.
inline constexpr const char *kCaptionInstallation = "Installation";
inline constexpr const char *kCaptionBlank = " ";

class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void show(const std::string &caption, const std::string &text) = 0;
};

// Writes "caption: text\n" to standard error in one write, so that messages
// from several threads never interleave within a line.
class StderrReporter final : public Reporter {
public:
    void show(const std::string &caption, const std::string &text) override;
};

} // namespace setupaid
