/*
 * Keeps secrets in a set as scrambled bytes and gets them back. StoreAuSecret scrambles a copy of
 * the plain text and passes it to nxobj_set_bin; ReadAuSecret checks the stored text, decodes it
 * with nxobj_get_bin and runs the same ScrambleAuBytes over the result. Each scrambling call
 * fetches the key afresh, so a value reads back correctly only under the key that wrote it.
 */
#include "common/ausecret.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "common/registry.h"
#include "nxcrypto/nxwipe.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/registry.h"

const char *const kNxAuDefaultScrambleKey =
    "Norvane account units keep their login and IKE secrets under this key, v4.1.";

namespace {

// A stored secret longer than this is refused as damaged.
constexpr size_t kMaxSecretBytes = 65536;

// Empty text counts as not printable, so a missing registry value falls back to the default and
// the key length used as a divisor is never zero.
bool printable(const std::string &text)
{
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7e)
      return false;
  return !text.empty();
}

}  // namespace

std::string AuScrambleKey()
{
  HKEY key = nullptr;
  std::string value;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, NX_ACCOUNT_KEY, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    char buf[1025] = {0};
    // Leaves the last byte of the zeroed buffer untouched as a terminator.
    DWORD size = sizeof buf - 1;
    if (RegQueryValueEx(key, NX_AU_SCRAMBLE_KEY_VALUE, nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size) ==
        ERROR_SUCCESS)
      value.assign(buf, strnlen(buf, size));
    RegCloseKey(key);
  }
  return printable(value) ? value : std::string(kNxAuDefaultScrambleKey);
}

void ScrambleAuBytes(unsigned char *bytes, size_t length)
{
  if (!bytes)
    return;
  std::string key = AuScrambleKey();
  for (size_t i = 0; i < length; ++i)
    bytes[i] ^= static_cast<unsigned char>(key[i % key.size()]);
}

void ScrambleAuSecret(char *text)
{
  if (!text)
    return;
  std::string key = AuScrambleKey();
  // The loop tests each byte before changing it, so a byte equal to its key byte becomes zero
  // without ending this pass.
  for (size_t i = 0; text[i]; ++i)
    text[i] = char(static_cast<unsigned char>(text[i]) ^ static_cast<unsigned char>(key[i % key.size()]));
}

std::string ReadAuSecret(NxSet *set, const char *key)
{
  const char *stored = set ? nxobj_get(set, key) : nullptr;
  // Two hex digits make a byte: six digits give 3, and a lone digit rounds down to 0 and reads as
  // empty.
  size_t length = stored ? strlen(stored) / 2 : 0;
  if (length == 0 || length > kMaxSecretBytes)
    return std::string();
  for (const char *p = stored; *p; ++p)
    if (!isxdigit(static_cast<unsigned char>(*p)))
      return std::string();
  std::vector<unsigned char> bytes(length);
  int n = nxobj_get_bin(set, key, bytes.data(), int(length));
  if (n <= 0)
    return std::string();
  ScrambleAuBytes(bytes.data(), size_t(n));
  std::string plain(reinterpret_cast<const char *>(bytes.data()), size_t(n));
  nxwipe(bytes.data(), bytes.size());
  return plain;
}

void StoreAuSecret(NxSet *set, const char *key, const std::string &plain)
{
  if (!set || !key)
    return;
  std::vector<unsigned char> bytes(plain.begin(), plain.end());
  ScrambleAuBytes(bytes.data(), bytes.size());
  nxobj_set_bin(set, key, bytes.data(), int(bytes.size()));
  nxwipe(bytes.data(), bytes.size());
}
