// Running a command for the installer: started directly from an argument
// vector, never through a shell, and waited for with a time limit.
#pragma once

#include "setupaid/reporter.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace setupaid {

// How long the installer waits for a command before it lets it run on alone.
inline constexpr std::chrono::milliseconds kCommandWait{60000};

// Splits a command line into its argument vector, by the quoting rule that
// installer command lines are written in:
//  - blanks (space, tab) outside double quotes separate arguments; a run of
//    them counts as one, and leading or trailing blanks make no argument;
//  - a double quote opens or closes a quoted stretch, in which blanks belong
//    to the argument; the quote itself is dropped, stretches join with the
//    characters around them (a"b c"d is the one argument ab cd), and "" is an
//    empty argument; a stretch left open runs to the end of the line;
//  - backslashes are ordinary characters except just before a double quote:
//    2n of them then give n backslashes and the quote opens or closes a
//    stretch, 2n+1 give n backslashes and a literal double quote.
// Every other character, ';', '|', '&', '$', '`', '<', '>' and '*' included,
// is taken literally: nothing is expanded, redirected or chained.
std::vector<std::string> split_command_line(std::string_view line);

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
