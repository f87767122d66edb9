// What the installer-helper tests share: a temporary folder per test, a
// temporary registry root and a reporter that records the messages instead
// of showing them.
#pragma once

#include "setupaid/reporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace setupaid_test {

namespace fs = std::filesystem;

struct Message {
    std::string caption;
    std::string text;
    bool operator==(const Message &) const = default;
};

// Lets gtest print a Message when a comparison fails; it must stay in Message's namespace to be
// found by argument lookup.
inline std::ostream &operator<<(std::ostream &os, const Message &m)
{
    return os << '[' << m.caption << "] " << m.text;
}

// Keeps the messages in the order shown, so a test can compare the whole list or check that it is
// empty.
class RecordingReporter final : public setupaid::Reporter {
public:
    void show(const std::string &caption, const std::string &text) override { shown.push_back({caption, text}); }
    std::vector<Message> shown;
};

// The folder is named after the process and the running test, so test processes running side by
// side do not meet. Hold one per test, counting the one inside RegistryRoot: a second would get
// the same name and empty the first.
class TempFolder {
public:
    TempFolder()
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("setupaid-") + std::to_string(getpid()) + "-" +
                           (info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("x"));
        // Parameterized tests have slashes in their names, which would make nested folders:
        // "A/B.C/0" becomes "A_B.C_0".
        for (char &c : name)
            if (c == '/')
                c = '_';
        path_ = fs::temp_directory_path() / name;
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const fs::path &path() const { return path_; }
    fs::path operator/(const std::string &name) const { return path_ / name; }

private:
    fs::path path_;
};

// Points the registry at a temporary folder for the test's lifetime.
class RegistryRoot {
public:
    RegistryRoot()
    {
        // The value is copied into a string because the setenv below may invalidate getenv's
        // pointer.
        if (const char *old = std::getenv("NX_REGISTRY_DIR"))
            old_ = old;
        ::setenv("NX_REGISTRY_DIR", tmp_.path().c_str(), 1);
    }
    ~RegistryRoot()
    {
        // The optional tells a variable that was unset from one set to empty. This body runs
        // before tmp_ is destroyed, so the variable stops naming the folder before it is removed.
        if (old_)
            ::setenv("NX_REGISTRY_DIR", old_->c_str(), 1);
        else
            ::unsetenv("NX_REGISTRY_DIR");
    }
    const fs::path &path() const { return tmp_.path(); }

private:
    TempFolder tmp_;
    std::optional<std::string> old_;
};

// Returns void because ASSERT_TRUE requires it; a failure ends this function but not the calling
// test.
inline void write_file(const fs::path &path, const std::string &contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened reads as an empty string, with no failure of its own.
inline std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Names in a folder, sorted.
inline std::vector<std::string> list_folder(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace setupaid_test
