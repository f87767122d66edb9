// Key utilities of the login's key exchange: keyed signatures of sets, the
// enciphered session key and its check bytes, method choice by name, key
// dates, and the text rules for secrets and SPI values.
#pragma once

#include <cstdint>

#include "nxcrypto/nxkeyrec.h"

class NxSet;

// ---- signatures ------------------------------------------------------------------
// MD5 over the message's by-name text form (blanks, tabs and line feeds
// removed) with the shared key of the two keys, and the password when given,
// added as attributes: only a holder of the same shared secret can make it.

// Static 16 bytes, overwritten by the next call; null on failure.
const unsigned char *nxkey_sign(NxSet *ownKey, NxSet *peerKey, const char *password, NxSet *message);
// A new set {md5} or null.
NxSet *nxkey_sign_set(NxSet *ownKey, NxSet *peerKey, const char *password, NxSet *message);
// 0 when signature's md5 is exactly the 16 bytes nxkey_sign gives, else -1.
int nxkey_checksign(NxSet *ownKey, NxSet *peerKey, const char *password, NxSet *message, NxSet *signature);

// ---- session key ---------------------------------------------------------------------

// Deciphers ekey (key length of cipher + key length of mdMethod + 4 bytes, in
// place) with the shared record and the 6-byte iv, and checks the last 4 bytes
// against MD5 of the rest. A new key record (free with free) or null.
NxKeyRecord *decrypt_session_key(NxKeyRecord *shared, unsigned char *ekey, const unsigned char *iv6, int cipher,
                                 int mdMethod, int encapsulation, int value);
// The inverse: key, check key and the first 4 bytes of their MD5, enciphered.
// Static buffer of nxkey_ekey_length(session) bytes; null on failure.
const unsigned char *encrypt_session_key(NxKeyRecord *shared, const NxKeyRecord *session, const unsigned char *iv6);
// Bytes of the enciphered session key for a cipher and digest method; -1 when unknown.
int nxkey_ekey_length(int cipher, int mdMethod);
// A static record of random key bytes (k_scheme 4 with flag); null for an unknown cipher.
NxKeyRecord *random_key(int cipher, int mdMethod, int flag, int value);

// ---- methods -----------------------------------------------------------------------------

// Puts cypher-method, key-method (lists) and md-method into request, from the
// "Encrypt" action of the rule encryptAttrs or, without one, every available
// scheme. 1 when every named method exists, else 0.
int AddOfferedMethods(NxSet *request, NxSet *encryptAttrs);
// Reads the answer's chosen methods: 0, or -1 when a name is unknown or
// differs from what encryptAttrs' "Encrypt" action names.
int ChooseMethods(NxSet *answer, int *cipher, int *keyMethod, int *mdMethod, NxSet *encryptAttrs);
// The element of offer.key whose name equals the name of choice.key (case ignored), or null.
NxSet *FindOffered(NxSet *offer, NxSet *choice, const char *key);
// Whether an encryption-method set has a data method ("NXZ": datam, "ISAKMP": isakmp.transform).
int nxkey_has_data_method(NxSet *method);
// A new set of the chosen methods: the first offered name of each list (null when offer lacks one).
NxSet *nxkey_chosen_methods(NxSet *offer);
// Whether a set's cypher-method and md-method equal the names (case ignored).
int nxkey_methods_equal(NxSet *set, const char *cipher, const char *md);

// ---- key dates ----------------------------------------------------------------------------

constexpr long NXKEY_SKIP_LIFETIME = 157680000L;  // five years of 365 days

// The clock of the key dates (seconds); null restores the real one.
void nxkey_set_clock(long long (*now)());
long long nxkey_now();
// date = now (hex text); a kind beginning "skip" also sets after_date.
void SetKeyDate(NxSet *key, const char *kind);
// 1 valid, else 0 with a reason.
int skip_key_valid(NxSet *key, const char **why);
long long nxkey_get_date(NxSet *key);        // -1 when missing
long long nxkey_get_after_date(NxSet *key);  // -1 when missing
void nxkey_set_dates(NxSet *key, long long date, long long afterDate);
// -1, 0 or 1 as a's date is before, equal to or after b's.
int nxkey_compare_dates(NxSet *a, NxSet *b);

// ---- text rules -----------------------------------------------------------------------------

// 1 when text has 6..30 characters, at least 4 of them different; else 0.
int nxkey_check_secret_text(const char *name, const char *text);
// 0 valid; -1 not hex; -2 above the largest signed 32-bit value; -3 below 0x100.
int nxkey_check_spi_text(const char *text);
// -1 / -2 for an invalid min / max, -3 when min is not below max, -4 for a
// span of 4000000001 or more, else 0.
int nxkey_check_spi_range(const char *min, const char *max);
// Lifetime ranges: 600..86400 (else -2), 900..144000 (else -1), the pair in
// that order, a non-zero volume of at least 10000000 (else -2).
int nxkey_check_lifetime(long seconds);
int nxkey_check_rekey_lifetime(long seconds);
int nxkey_check_lifetimes(long seconds, long rekeySeconds);
int nxkey_check_volume(long kbytes);
// 1..599 is refused with 600 proposed in *proposal (-1); else 0.
int nxkey_check_minimum_lifetime(long seconds, long *proposal);

// Describes a key record (methods and lengths, never its bytes) on the
// standard output while the key-debug switch is on.
void key_debug(const NxKeyRecord *key, const char *label);
