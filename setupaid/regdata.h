// Carrying one machine-wide registry value across an upgrade: the installer
// saves it before the old version goes and writes it back afterwards. The
// saved bytes live only in memory, for as long as the library stays loaded.
#pragma once

#include "setupaid/reporter.h"

#include "platform/core/basetypes.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace setupaid {

class RegDataCarrier {
public:
    // Largest value that can be carried.
    static constexpr DWORD kCapacity = 4096;

    // Phase 0 saves, any other phase restores.
    int32_t upgrade(std::string_view keyPath, std::string_view valueName, int32_t phase, Reporter &reporter);

    // Reads the value under HKEY_LOCAL_MACHINE (its type is not kept). 0 when
    // it was read; -1 when the key or value is missing, unreadable, longer
    // than kCapacity or named outside the store. Never shows anything.
    int32_t save(std::string_view keyPath, std::string_view valueName);

    // After a successful save: writes the saved bytes as a binary value under
    // the key and name given here (the key must exist), shows any failure and
    // returns 0 either way, and forgets the saved bytes. After a failed save:
    // nothing, 0. With nothing saved: "No data is available", -1.
    int32_t restore(std::string_view keyPath, std::string_view valueName, Reporter &reporter);

    // A key path ('\'-separated) or value name that could reach outside the
    // registry store: a '/' anywhere (a file-system path, absolute ones
    // included) or a "." or ".." segment.
    static bool leaves_store(std::string_view keyPath, std::string_view valueName);

private:
    enum class State { Empty, Saved, Failed };

    std::mutex lock_; // callers on several threads share one saved value
    std::array<BYTE, kCapacity> buffer_{};
    DWORD length_ = kCapacity;
    State state_ = State::Empty;
};

} // namespace setupaid
