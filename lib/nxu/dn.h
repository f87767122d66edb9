// X.500 distinguished names in their text form: assertions "type=value",
// joined by "+" or ";" into a relative name, relative names separated by ",".
// Values may be in double quotes; a backslash takes the next character
// literally. Blanks (space, newline) around types and values are ignored.
#pragma once

extern "C" {

// Parses the first relative name of the text in place. On entry *count is
// the room in types and values; on return it is the number of assertions,
// each types[i] / values[i] pointing at a NUL-terminated text inside the
// text. Returns the position after the "," that ended the relative name, the
// end of the text when it was the last, or null on a syntax error (messages
// to the debug log when verbose).
char *dn_explode_prefix(char *text, char **types, char **values, int *count);

// 1 when the text (at most 2047 characters) parses completely as relative
// names of at most 8 assertions each; the empty text is valid.
int dn_is_valid(const char *text);

// The text after its first relative name; null when the text is too long,
// does not parse or has no assertion.
const char *dn_parent(const char *text);

// Normalises in place for comparing: blanks around types, "=" and values
// dropped, "," and ";" written ",", only the escapes that matter kept.
// Returns the text.
char *dn_normalize(char *text);

// dn_normalize, then the whole text upper-cased in place.
char *dn_canonical(char *text);

// Both non-empty: canonicalises both in place and returns 1 when name ends
// with base (letter case ignored).
int dn_is_within(char *base, char *name);

// 1 when the text ends with the suffix, letter case ignored.
int dn_ends_with(const char *text, const char *suffix);

// Upper-cases in place; returns the text.
char *dn_upper(char *text);

// 1 when the text contains "=". Two names for one test.
int dn_has_equals(const char *text);
int dn_has_equals2(const char *text);

// The position after the n-th ","; the text itself for n 0; null when the
// text has fewer commas.
const char *dn_skip_commas(const char *text, int n);
}
