// The password word "-" of a program's command line ("connect SERVER USER
// -"): the password is read from standard input instead, so that it never
// stands among the program's arguments (ps, /proc/PID/cmdline) or in the
// shell's history. Every program that takes a password on its command line
// reads it so.
#pragma once

class NxSecret;

// The password word that asks for the password on standard input.
inline constexpr char NX_PASSWORD_FROM_STDIN[] = "-";

// Reads one line from fd into *password: at most 4096 bytes, without its
// line end ("\n", or "\r\n"); the end of the input ends the line too. Reads
// byte by byte, so that nothing after the line is taken from fd, and wipes
// what it read from its buffer.
void NxReadPasswordLine(int fd, NxSecret *password);

// For a program's start-up, once its command line was parsed: when
// *password holds the word "-", it is replaced by the line read from fd
// (standard input). Returns whether it was.
bool NxTakeStdinPassword(NxSecret *password, int fd = 0);
