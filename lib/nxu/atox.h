// Hex text of byte strings and small number-to-text conversions. Byte strings
// are stored in object sets as hex text with the last byte first, so that a
// key record reads the same way as the big-endian numbers stored beside it.
#pragma once

// The value of one hex digit, or -1 when the character is not one.
int atox_hex_digit(char c);

// Reads `count` two-character hex pairs from `text` and stores them in reverse
// order (the first pair becomes out[count - 1]). A pair stops at its first
// non-hex character, like "%02x": "0g" gives 0x00, "g0" gives 0x00. Reading
// stops at the end of the text; the bytes for which no pair remains are 0.
// Returns the number of pairs actually present in the text.
int atox_to_bytes(const char *text, unsigned char *out, int count);

// Writes `count` bytes as lower-case hex, last byte first, then a NUL. `out`
// must hold 2 * count + 1 characters. A count of 0 or less writes "".
void atox_from_bytes(const unsigned char *bytes, char *out, int count);

// The text as an unsigned hexadecimal number: optional blanks, an optional
// "0x"/"0X", then hex digits up to the first other character. Overflow wraps.
unsigned atox_hex_value(const char *text);

// A heap copy of the value printed with "%x"; the caller frees it with free().
char *atox_hex_text(unsigned value);

// The value printed with "%d" into one static buffer; the next call overwrites it.
const char *atox_decimal_text(int value);
