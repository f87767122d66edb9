// The stored form of an LDAP account unit's two secrets, `login_password`
// and `ISAKMP_Key`: each byte combined by exclusive or with the byte of the
// scramble key at the same position (the key repeats when it runs out),
// stored as two lower-case hex digits a byte, last byte first. This hides the
// values from a casual reader of the objects file; it is not encryption. The
// management server and the account-management program read the same form.
//
// The key is the machine registry value NX_AU_SCRAMBLE_KEY_VALUE of the
// account-management key when it holds printable text, else the built-in
// default; every place that scrambles or unscrambles asks AuScrambleKey.
#pragma once

#include <cstddef>
#include <string>

class NxSet;

#define NX_AU_SCRAMBLE_KEY_VALUE "ScrambleKey"
// The built-in key: 76 printable characters.
extern const char *const kNxAuDefaultScrambleKey;

// The key in use (registry value, else the default).
std::string AuScrambleKey();

// Turns the text in place into its scrambled bytes and back (its own
// inverse); stops at the first zero byte, so a text whose scrambled form
// holds a zero byte is not turned back whole: the stored values go through
// ScrambleAuBytes by length.
void ScrambleAuSecret(char *text);
// The same over exactly length bytes.
void ScrambleAuBytes(unsigned char *bytes, size_t length);

// The plain text of the secret under key, read by the stored value's length
// (zero bytes and long values too); empty when absent, empty or not hex.
std::string ReadAuSecret(NxSet *set, const char *key);
// Stores the plain text's scrambled bytes, all of them, under key.
void StoreAuSecret(NxSet *set, const char *key, const std::string &plain);
