// The password scrambler: passwords of servers, routers and users are stored
// as the hex text of the password XOR a fixed keystream, two upper-case digits
// per byte with the low nibble first (0x1F is written "F1"). Not encryption.
#pragma once

extern "C" {

// Scrambles the password's bytes (up to its NUL) and writes at most
// max_bytes of them as hex text followed by a NUL: output must hold
// 2 * max_bytes + 1 characters. A null password writes the empty text.
// Returns the number of bytes written as hex, or -1 for a null output.
int passwd_hide(char *output, const char *password, int max_bytes);

// Turns stored text back into the password. A null text gives the empty text;
// a version other than exactly "1" means the text was stored in clear and is
// copied unchanged; otherwise the hex pairs are decoded (a last lone character
// is ignored) and unscrambled. At most max_length bytes are written, then a
// NUL: output must hold max_length + 1 characters. Returns the number of bytes
// written before the NUL, or -1 for a null output.
int passwd_unhide(char *output, const char *stored, const char *version, int max_length);
}
