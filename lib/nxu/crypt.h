// The traditional DES-based crypt(3) one-way hash of internal users' passwords.
// Works in static buffers: not safe for concurrent use, and each call
// overwrites the previous result.
#pragma once

extern "C" {

// Hashes the first 8 characters of the password (7 bits each) with a
// 2-character salt from the alphabet "./0-9A-Za-z". Returns the 13-character
// result: the salt, then 11 characters of that alphabet. A one-character salt
// hashes with a NUL as its second character, and the result repeats the first
// character in its place. Null for a null password or a null or empty salt.
const char *nx_crypt(const char *password, const char *salt);

// The DES key schedule from 64 key bits, one bit (0 or 1) per byte; every
// eighth bit is parity and unused. Also resets the salt perturbation.
void nx_crypt_setkey(const char *key);

// Enciphers (decrypt 0) or deciphers (decrypt 1) one block of 64 bits, one bit
// per byte, in place with the current key schedule.
void nx_crypt_encrypt(char *block, int decrypt);
}
