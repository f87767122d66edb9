/*
 * Keeps one registry value in memory between two calls, with state_ telling restore what the last
 * save left behind. A save ends in Saved or Failed; a restore from Saved writes the bytes and
 * moves to Empty, while Failed stays until the next save. The mutex guards the state, buffer and
 * length together.
 */
#include "setupaid/regdata.h"

#include "platform/core/registry.h"

#include <optional>
#include <string>

namespace setupaid {

namespace {

bool dot_segment(std::string_view s)
{
    return s == "." || s == "..";
}

// Closes an opened key on every way out.
struct OpenKey {
    HKEY key = nullptr;
    ~OpenKey()
    {
        if (key)
            RegCloseKey(key);
    }
};

} // namespace

bool RegDataCarrier::leaves_store(std::string_view keyPath, std::string_view valueName)
{
    if (keyPath.find('/') != std::string_view::npos || valueName.find('/') != std::string_view::npos ||
        dot_segment(valueName))
        return true;
    // Checks the segments between backslashes: "a\..\b" gives "a", then "..", and is refused.
    // After a trailing backslash the last segment is empty, which passes.
    size_t pos = 0;
    for (;;) {
        size_t end = keyPath.find('\\', pos);
        if (dot_segment(keyPath.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos)))
            return true;
        if (end == std::string_view::npos)
            return false;
        pos = end + 1;
    }
}

int32_t RegDataCarrier::upgrade(std::string_view keyPath, std::string_view valueName, int32_t phase,
                                Reporter &reporter)
{
    return phase == 0 ? save(keyPath, valueName) : restore(keyPath, valueName, reporter);
}

int32_t RegDataCarrier::save(std::string_view keyPath, std::string_view valueName)
{
    const std::string key(keyPath), name(valueName);
    std::lock_guard<std::mutex> guard(lock_);
    // Set first, so that every early return below leaves a failed save behind, and bytes from an
    // earlier save can no longer be restored.
    state_ = State::Failed;
    if (leaves_store(keyPath, valueName))
        return -1;
    OpenKey open;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &open.key) != ERROR_SUCCESS)
        return -1;
    // Goes in as the room in the buffer and comes back as the length of the value.
    DWORD size = kCapacity;
    if (RegQueryValueEx(open.key, name.c_str(), nullptr, nullptr, buffer_.data(), &size) != ERROR_SUCCESS ||
        size > kCapacity)
        return -1;
    length_ = size;
    state_ = State::Saved;
    return 0;
}

int32_t RegDataCarrier::restore(std::string_view keyPath, std::string_view valueName, Reporter &reporter)
{
    const std::string key(keyPath), name(valueName);
    std::optional<std::string> message;
    int32_t result = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        switch (state_) {
        case State::Failed:
            return 0;
        case State::Empty:
            message = "No data is available";
            result = -1;
            break;
        case State::Saved: {
            // The saved bytes are spent whatever the write's outcome.
            state_ = State::Empty;
            bool refused = leaves_store(keyPath, valueName);
            // An empty value name always passes, so this tests the key alone. A bad key is
            // reported as a failed open, a bad name as a failed set once the key has opened.
            bool keyRefused = refused && leaves_store(keyPath, {});
            OpenKey open;
            LONG err = keyRefused ? LONG(ERROR_INVALID_PARAMETER)
                                  : RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_WRITE, &open.key);
            if (err != ERROR_SUCCESS) {
                message = "Failed to open key " + key + " (" + std::to_string(err) + ")";
                break;
            }
            err = refused ? LONG(ERROR_INVALID_PARAMETER)
                          : RegSetValueEx(open.key, name.c_str(), 0, REG_BINARY, buffer_.data(), length_);
            if (err != ERROR_SUCCESS)
                message = "Failed to set value " + name + " (" + std::to_string(err) + ")";
            break;
        }
        }
    }
    // Shown after the lock is released, so a slow reporter does not hold up other callers.
    if (message)
        reporter.show(kCaptionBlank, *message);
    return result;
}

} // namespace setupaid
