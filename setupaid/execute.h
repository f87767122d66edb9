// Running a command for the installer: started directly from an argument
// vector, never through a shell, and waited for with a time limit.
#pragma once

#include "nxu/cmdline.h"
#include "setupaid/reporter.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace setupaid {

// How long the installer waits for a command before it lets it run on alone.
inline constexpr std::chrono::milliseconds kCommandWait{60000};

// Splits a command line into its argument vector by the quoting rule of
// nx_split_command_line (nxu/cmdline.h): blanks separate, double quotes group,
// backslashes escape only quotes; nothing is expanded, redirected or chained.
inline std::vector<std::string> split_command_line(std::string_view line)
{
    return nx_split_command_line(line);
}

// Formats "program arguments" (one blank between them, also when the
// arguments are empty), splits it by the rule above and starts the first
// element as the program (looked up on PATH when it holds no '/') with the
// rest as its arguments, in the caller's environment and current folder, its
// standard input on /dev/null and no descriptor of the caller's beyond the
// standard output and error. Waits up to `wait` for it to end:
//  - "Failed to execute <command line>" when it cannot be started;
//  - "Improper termination for <command line>" when it has not ended in
//    time (it is left running) or ended through a signal, without an exit code.
// The exit code itself is not passed on. Returns 0 in every case.
int execute_command(std::string_view program, std::string_view arguments, Reporter &reporter,
                    std::chrono::milliseconds wait = kCommandWait);

} // namespace setupaid
