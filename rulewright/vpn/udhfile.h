// Unsigned Diffie-Hellman key files (*.udh): the key's bytes exactly as the
// management server produced them. The editor neither parses nor checks
// them; it only moves them between a file and the server, as a hex text
// (two lower-case digits per byte, last byte first). A key is never cut: a
// file or an answer longer than the largest key is refused whole, and a
// file is replaced only once its new content is complete on disk.
#pragma once

#include <string>

// The largest key file the server makes.
inline constexpr size_t kRwUdhMaxBytes = 500;

enum RwUdhReadResult {
  RW_UDH_READ_OK,
  RW_UDH_CANNOT_OPEN,  // the file cannot be opened
  RW_UDH_CORRUPT,      // empty, longer than a key, or unreadable midway
};
// Reads a whole key file into bytes.
RwUdhReadResult RwReadUdhFile(const char *path, std::string &bytes);

// The bytes of a key text; false when it is not an even run of hex digits
// or holds more than a key.
bool RwUdhBytesFromText(const char *text, std::string &bytes);

// Writes bytes as path: into a temporary file beside it, flushed and synced,
// then renamed over it. False (nothing changed at path, no temporary left)
// when any step fails.
bool RwWriteUdhFile(const char *path, const std::string &bytes);
