// Splitting a command line into an argument vector, for programs that are
// started directly (posix_spawn), never through a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The quoting rule that installer and external-application command lines are
// written in:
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
std::vector<std::string> nx_split_command_line(std::string_view line);
