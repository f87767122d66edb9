/*
 * Answers the Windows-style registry calls from one text file per key, with no copy kept in memory
 * between calls. Opening or creating a key resolves a path into a new handle. Value calls load
 * that key's file into a KeyFile, copy a value out or change it, and store writes the whole file
 * back. Machine keys have two layers, and an overlay entry, even one marked deleted, wins over the
 * system's. Calls that open, read or change keys hold g_lock. Those that write then take a
 * FolderLock, in that order, before the load whose result they write back.
 */
#include "platform/core/registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "nxu/atox.h"
#include "nxu/error.h"
#include "nxu/folders.h"
#include "nxu/safefile.h"

// What an HKEY points at. It holds a resolved path and no open file, so each call finds and reads
// the key's file afresh, and a key removed after opening is noticed only at the next use.
struct NxRegKey {
  int root;          // 0 machine, 1 user
  std::string path;  // segments joined by '\', case as first given
  // Recorded as requested when the key is opened; the value calls and RegCreateKeyEx test it
  // later.
  DWORD access;
  // True only for the two static roots below. They skip the access checks and RegCloseKey must not
  // delete them. Opening a root with an empty subkey gives an ordinary heap handle with this
  // false.
  bool isRoot;
};

namespace {

NxRegKey g_machine{0, "", KEY_ALL_ACCESS, true};
NxRegKey g_user{1, "", KEY_ALL_ACCESS, true};

// Guards read-modify-write of key files between threads of this process; a
// lock file guards it between processes.
std::mutex g_lock;

// Limits in bytes. The first two are applied by joinPath to the path as given, before fileName
// expands it; kMaxFile is 16 MiB and is tested before a file is read into memory.
constexpr size_t kMaxSegment = 255;
constexpr size_t kMaxPath = 1024;
constexpr size_t kMaxValueName = 1024;
constexpr size_t kMaxFile = 16u << 20;

// The numbers are also the `which` argument of NxRegistryFolder, so they cannot be reordered
// freely.
enum Folder { kSystem = 0, kOverlay = 1, kUser = 2 };

// An unset variable and an empty one both come back as an empty string, so callers need a single
// test.
std::string envFolder(const char *name)
{
  const char *v = getenv(name);
  return v && *v ? std::string(v) : std::string();
}

// Works out a layer's folder from the environment on each call. An empty result means that no home
// folder is known, which can happen only for the overlay and user layers: load then treats every
// key as missing, and store refuses to write.
std::string folderPath(int which)
{
  std::string d = envFolder("NX_REGISTRY_DIR");
  if (!d.empty())
    return d + (which == kSystem ? "/system" : which == kOverlay ? "/machine" : "/user");
  if (which == kSystem) {
    std::string dirs = envFolder("XDG_CONFIG_DIRS");
    // With no ':' find gives npos and substr takes the whole list. A list that starts with ':' has
    // an empty first entry and falls back to /etc/xdg.
    std::string first = dirs.substr(0, dirs.find(':'));
    if (first.empty())
      first = "/etc/xdg";
    return first + "/nexora/registry/machine";
  }
  std::string home = envFolder("XDG_CONFIG_HOME");
  if (home.empty()) {
    std::string h = envFolder("HOME");
    if (h.empty())
      return std::string();
    home = h + "/.config";
  }
  return home + (which == kOverlay ? "/nexora/registry/machine" : "/nexora/registry/user");
}

// Folds ASCII letters only and ignores the locale. File names depend on it, so a locale-aware
// version could look for an existing key under another name.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i]))
      return false;
  return true;
}

// Joins base and a relative path, dropping empty segments. False when a
// segment or the whole path is too long.
bool joinPath(const std::string &base, const char *sub, std::string &out)
{
  out = base;
  if (!sub)
    return true;
  std::string_view s(sub);
  size_t pos = 0;
  // The `<=` admits one last empty segment after a trailing separator, and pos = end + 1 then ends
  // the loop. Base "A" with "\B\\C\" becomes "A\B\C": the empty pieces are dropped and one
  // separator goes between the others.
  while (pos <= s.size()) {
    size_t end = s.find('\\', pos);
    if (end == std::string_view::npos)
      end = s.size();
    std::string_view seg = s.substr(pos, end - pos);
    if (!seg.empty()) {
      if (seg.size() > kMaxSegment)
        return false;
      if (!out.empty())
        out += '\\';
      out.append(seg);
      if (out.size() > kMaxPath)
        return false;
    }
    pos = end + 1;
  }
  return true;
}

// The result becomes part of file names on disk, so changing either constant would make the files
// of long paths unreachable.
uint64_t fnv(std::string_view s)
{
  uint64_t h = 1469598103934665603ull;
  for (char c : s) {
    h ^= (unsigned char)c;
    h *= 1099511628211ull;
  }
  return h;
}

// File name of a key: its lower-cased path with every byte outside a safe set
// written as %HH, so no path can leave the folder. Long paths are cut and
// carry a hash; the path stored inside the file tells them apart.
std::string fileName(const std::string &path)
{
  // Folding comes first, so "Soft\App" and "SOFT\app" share the file "soft%5capp.key". The path
  // inside the file keeps its case.
  std::string lower;
  lower.reserve(path.size());
  for (char c : path)
    lower += fold(c);
  static const char hex[] = "0123456789abcdef";
  std::string enc;
  for (unsigned char c : lower) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == ' ')
      enc += char(c);
    else {
      enc += '%';
      enc += hex[c >> 4];
      enc += hex[c & 15];
    }
  }
  // An encoded path has two hex digits after each '%', so "%root" cannot clash with the file of
  // any real key.
  if (enc.empty())
    enc = "%root";
  // 180 characters plus '~' and 16 hex digits make 197, or 201 with ".key", which leaves room for
  // the temporary suffix that store adds. The hash covers the full folded path, not only the part
  // cut off.
  if (enc.size() > 200) {
    char h[20];
    snprintf(h, sizeof h, "~%016llx", (unsigned long long)fnv(lower));
    enc = enc.substr(0, 180) + h;
  }
  return enc + ".key";
}

// One entry of a key file. The data is the raw bytes: a string is kept just as the caller passed
// it, and no terminating NUL is added or removed.
struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
  bool deleted = false;  // overlay entry hiding a system value
};

// A key file in memory. exists is not written to disk: load sets it once the stored path matches,
// and the writing calls set it for a key they are about to create.
struct KeyFile {
  bool exists = false;
  std::string path;
  std::string keyClass;
  std::vector<Value> values;

  // Also returns entries marked deleted, which callers must test for themselves. The pointer goes
  // into the vector, so it is void after a push_back or erase.
  Value *find(std::string_view name)
  {
    for (Value &v : values)
      if (sameName(v.name, name))
        return &v;
    return nullptr;
  }
};

// Makes text fit one tab-separated line: after this no raw tab, line break or other ASCII control
// byte is left to be taken for a separator. Bytes from 0x80 up pass unchanged, so UTF-8 text stays
// readable in the file.
void escape(std::string &out, std::string_view s)
{
  static const char hex[] = "0123456789abcdef";
  for (unsigned char c : s) {
    switch (c) {
    case '\\': out += "\\\\"; break;
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    default:
      if (c < 0x20 || c == 0x7f) {
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
      } else
        out += char(c);
    }
  }
}

// The inverse of escape. A lone backslash at the end, an unknown letter or a short \x sequence
// fails the whole string, and out may then hold a partial result that the caller must discard.
bool unescape(std::string_view s, std::string &out)
{
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= s.size())
      return false;
    switch (s[i]) {
    case '\\': out += '\\'; break;
    case 't': out += '\t'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case 'x': {
      // i stands on the 'x', so both digits exist only when i + 2 is still a valid index.
      if (i + 2 >= s.size())
        return false;
      int a = atox_hex_digit(s[i + 1]), b = atox_hex_digit(s[i + 2]);
      if (a < 0 || b < 0)
        return false;
      out += char(a * 16 + b);
      i += 2;
      break;
    }
    default: return false;
    }
  }
  return true;
}

bool unhex(std::string_view s, std::string &out)
{
  out.clear();
  if (s.size() % 2)
    return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    int a = atox_hex_digit(s[i]), b = atox_hex_digit(s[i + 1]);
    if (a < 0 || b < 0)
      return false;
    out += char(a * 16 + b);
  }
  return true;
}

void putHex(std::string &out, std::string_view s)
{
  static const char hex[] = "0123456789abcdef";
  for (unsigned char c : s) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
}

// The class and key lines are always written, even when empty. Strings and four-byte numbers get
// readable forms; any other type is written as its number with hex data, so parse can restore type
// and bytes exactly.
std::string serialize(const KeyFile &k)
{
  std::string out = "NXREG 1\nkey\t";
  escape(out, k.path);
  out += "\nclass\t";
  escape(out, k.keyClass);
  out += '\n';
  for (const Value &v : k.values) {
    std::string name;
    escape(name, v.name);
    if (v.deleted) {
      // The empty third field is needed because parse rejects a value line without a second tab.
      out += "deleted\t" + name + "\t\n";
      continue;
    }
    if (v.type == REG_SZ) {
      out += "sz\t" + name + "\t";
      escape(out, v.data);
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
      const unsigned char *b = (const unsigned char *)v.data.data();
      char num[16];
      // The bytes are joined in little-endian order: 2c 01 00 00 is written as 0x0000012c. A
      // REG_DWORD whose data is not four bytes long takes the last branch instead, as "type:4"
      // with its bytes in hex.
      snprintf(num, sizeof num, "0x%08x", unsigned(b[0] | b[1] << 8 | b[2] << 16 | unsigned(b[3]) << 24));
      out += "dword\t" + name + "\t" + num;
    } else if (v.type == REG_BINARY) {
      out += "binary\t" + name + "\t";
      putHex(out, v.data);
    } else {
      out += "type:" + std::to_string(v.type) + "\t" + name + "\t";
      putHex(out, v.data);
    }
    out += '\n';
  }
  return out;
}

// Parses one key file. Lines that do not parse are skipped with a note to the
// debug hook, so a damaged line costs one value, not the key.
void parse(std::string_view text, KeyFile &k)
{
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Accepts files saved with CRLF line ends. No data is lost, since escape writes a carriage
    // return in a value as the two characters \r.
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (first) {
      first = false;
      // Only the prefix is compared, not the number after it. A first line without the prefix is
      // parsed like any other line.
      if (line.substr(0, 6) == "NXREG ")
        continue;
    }
    // Comment lines are not kept in KeyFile, so they disappear the next time the key is written.
    if (line.empty() || line[0] == '#')
      continue;
    size_t t1 = line.find('\t');
    if (t1 == std::string_view::npos) {
      error_debug_hook(0, 0, "registry: bad line in key file");
      continue;
    }
    std::string_view kind = line.substr(0, t1);
    std::string_view rest = line.substr(t1 + 1);
    std::string s;
    if (kind == "key" || kind == "class") {
      if (!unescape(rest, s))
        continue;
      (kind == "key" ? k.path : k.keyClass) = s;
      continue;
    }
    size_t t2 = rest.find('\t');
    if (t2 == std::string_view::npos) {
      error_debug_hook(0, 0, "registry: bad value line");
      continue;
    }
    Value v;
    if (!unescape(rest.substr(0, t2), v.name) || v.name.size() > kMaxValueName)
      continue;
    std::string_view data = rest.substr(t2 + 1);
    bool ok = true;
    if (kind == "sz") {
      v.type = REG_SZ;
      ok = unescape(data, v.data);
    } else if (kind == "dword") {
      std::string num(data);
      char *endp = nullptr;
      errno = 0;
      // Base 0 lets a hand-edited file use decimal as well as hex: "300" and "0x12c" give the same
      // value. The whole field must be consumed and fit in 32 bits.
      unsigned long long n = strtoull(num.c_str(), &endp, 0);
      ok = !num.empty() && endp && !*endp && errno == 0 && n <= 0xffffffffull;
      uint32_t d = uint32_t(n);
      v.type = REG_DWORD;
      v.data.assign(reinterpret_cast<const char *>(&d), 4);  // little-endian host
    } else if (kind == "binary") {
      v.type = REG_BINARY;
      ok = unhex(data, v.data);
    } else if (kind == "deleted") {
      v.deleted = true;
    } else if (kind.substr(0, 5) == "type:") {
      std::string num(kind.substr(5));
      char *endp = nullptr;
      unsigned long n = strtoul(num.c_str(), &endp, 10);
      ok = !num.empty() && endp && !*endp && n <= 0xffffffffu;
      v.type = DWORD(n);
      ok = ok && unhex(data, v.data);
    } else {
      ok = false;
    }
    if (!ok || v.data.size() > NX_REG_MAX_VALUE) {
      error_debug_hook(0, 0, "registry: bad value line");
      continue;
    }
    // When a name occurs twice the later line wins but takes the earlier one's place, so names
    // stay unique and the order of first appearance is kept.
    if (Value *old = k.find(v.name))
      *old = std::move(v);
    else
      k.values.push_back(std::move(v));
  }
}

// Loads the key file of path from folder. A missing file leaves exists false;
// a file that names another path (a hashed name's neighbour) counts as missing.
LONG load(int folder, const std::string &path, KeyFile &k)
{
  // Clears whatever the caller's KeyFile held, so one object can be loaded from the overlay and
  // then from the system folder.
  k = KeyFile();
  std::string dir = folderPath(folder);
  if (dir.empty())
    return ERROR_SUCCESS;
  std::string file = dir + "/" + fileName(path);
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // A missing file or folder is a normal answer, told by exists staying false. Other failures,
  // such as a symbolic link refused by O_NOFOLLOW, are reported as errors so that callers do not
  // take the key for absent.
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxFile) {
    close(fd);
    return ERROR_BADDB;
  }
  std::string text;
  text.resize(size_t(st.st_size));
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = read(fd, &text[got], text.size() - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += size_t(n);
  }
  close(fd);
  text.resize(got);
  parse(text, k);
  // A file with no key line has an empty path, so it matches only a root.
  if (!sameName(k.path, path)) {
    k = KeyFile();
    return ERROR_SUCCESS;
  }
  k.exists = true;
  return ERROR_SUCCESS;
}

// Writes a complete temporary file beside the target and renames it over the old one. Readers take
// no file lock, so they depend on this to see either the old content or the new, never a
// half-written file.
LONG store(int folder, const KeyFile &k)
{
  std::string dir = folderPath(folder);
  if (dir.empty() || !nx_make_folders(dir).empty())
    return ERROR_ACCESS_DENIED;
  std::string file = dir + "/" + fileName(k.path);
  // Not atomic: callers must hold g_lock. With the process id it gives each write its own
  // temporary name, as O_EXCL requires.
  static unsigned long counter = 0;
  std::string tmp = file + ".tmp" + std::to_string(getpid()) + "." + std::to_string(++counter);
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return ERROR_ACCESS_DENIED;
  std::string text = serialize(k);
  size_t put = 0;
  while (put < text.size()) {
    ssize_t n = write(fd, text.data() + put, text.size() - put);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    put += size_t(n);
  }
  bool ok = put == text.size();
  // close comes first in the expression so that it runs even after a short write; an error it
  // reports also stops the rename.
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), file.c_str()) != 0) {
    unlink(tmp.c_str());
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

// Serialises writers of one folder across processes for a read-modify-write.
struct FolderLock {
  int fd = -1;
  explicit FolderLock(int folder)
  {
    std::string dir = folderPath(folder);
    if (dir.empty() || !nx_make_folders(dir).empty())
      return;
    // Key files end in ".key", so this name cannot collide with one.
    fd = open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
      flock(fd, LOCK_EX);
  }
  ~FolderLock()
  {
    // Closing the descriptor releases the lock. The file itself stays for the next writer.
    if (fd >= 0)
      close(fd);
  }
};

int writableFolder(int root) { return root == 0 ? kOverlay : kUser; }

// Callers must hold g_lock, and on false must look at err to tell a missing key from a failed
// read. The roots exist without a file. A machine key counts as existing when either layer has it.
bool keyExists(int root, const std::string &path, LONG &err)
{
  if (path.empty())
    return true;
  KeyFile k;
  err = load(writableFolder(root), path, k);
  if (err != ERROR_SUCCESS || k.exists)
    return k.exists;
  if (root != 0)
    return false;
  err = load(kSystem, path, k);
  return k.exists;
}

// Tests for null only, so a handle must not be used again after RegCloseKey has deleted it.
bool validKey(HKEY key) { return key != nullptr; }

}  // namespace

HKEY const HKEY_LOCAL_MACHINE = &g_machine;
HKEY const HKEY_CURRENT_USER = &g_user;

namespace {

// The journal of the programs' temporaries (nxu/safefile.h) lives in the
// person's settings folder: a start finds there what a killed one left.
std::string JournalFolder()
{
  const std::string user = folderPath(2);
  return user.empty() ? std::string() : user + "/temporaries";
}

// The comma expression installs the hook while this file's statics are initialised and yields
// true; the variable exists only to make that happen.
[[maybe_unused]] const bool g_journalHooked = (nxfile_set_journal_hook(&JournalFolder), true);

}  // namespace

const char *NxRegistryFolder(int which)
{
  // The pointer stays good until the next call on the same thread; copy the text before asking for
  // a second folder.
  static thread_local std::string s;
  s = folderPath(which);
  return s.c_str();
}

// On success the caller owns the handle and must give it to RegCloseKey. On failure *result is
// null, provided result itself was not. The requested access is only recorded here, not compared
// with that of the parent handle.
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, DWORD access, PHKEY result)
{
  if (!result)
    return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (!validKey(key))
    return ERROR_INVALID_HANDLE;
  std::string path;
  if (!joinPath(key->path, subKey, path))
    return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> g(g_lock);
  LONG err = ERROR_SUCCESS;
  if (!keyExists(key->root, path, err))
    return err != ERROR_SUCCESS ? err : ERROR_FILE_NOT_FOUND;
  *result = new NxRegKey{key->root, path, access, false};
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPCSTR keyClass, DWORD, DWORD access, void *, PHKEY result,
                    DWORD *disposition)
{
  if (!result)
    return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (!validKey(key))
    return ERROR_INVALID_HANDLE;
  std::string path;
  if (!joinPath(key->path, subKey, path))
    return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> g(g_lock);
  LONG err = ERROR_SUCCESS;
  bool existed = keyExists(key->root, path, err);
  if (err != ERROR_SUCCESS)
    return err;
  // The right to create is needed only when something is missing, so a key opened for reading can
  // still be used to reach an existing subkey.
  if (!existed) {
    if (!key->isRoot && !(key->access & KEY_CREATE_SUB_KEY))
      return ERROR_ACCESS_DENIED;
    int folder = writableFolder(key->root);
    FolderLock lock(folder);
    // Create every missing key from the top down, so each parent opens too.
    std::string prefix;
    std::string_view rest(path);
    while (true) {
      size_t cut = rest.find('\\');
      // For "A\B\C" the prefix grows as "A", "A\B", "A\B\C". At the last segment cut is npos, and
      // substr then takes all that is left.
      std::string_view seg = rest.substr(0, cut);
      if (!prefix.empty())
        prefix += '\\';
      prefix.append(seg);
      // Asked again under the folder lock, since another process may have created the key after
      // the first check; storing an empty file then would wipe its values. A machine parent found
      // only in the system folder gets no overlay file here.
      if (!keyExists(key->root, prefix, err)) {
        if (err != ERROR_SUCCESS)
          return err;
        KeyFile k;
        k.exists = true;
        k.path = prefix;
        k.keyClass = keyClass ? keyClass : "";
        if ((err = store(folder, k)) != ERROR_SUCCESS)
          return err;
      }
      if (cut == std::string_view::npos)
        break;
      rest.remove_prefix(cut + 1);
    }
  }
  if (disposition)
    *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = new NxRegKey{key->root, path, access, false};
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
  if (!validKey(key))
    return ERROR_INVALID_HANDLE;
  if (!key->isRoot)
    delete key;
  return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key)
{
  if (!validKey(key))
    return ERROR_INVALID_HANDLE;
  std::string dir = folderPath(writableFolder(key->root));
  if (dir.empty())
    return ERROR_SUCCESS;
  // Only the writable folder is looked at. A key without a file there, such as a machine key known
  // only to the system folder, still gets success.
  int fd = open((dir + "/" + fileName(key->path)).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return ERROR_SUCCESS;
}

namespace {

// The value as the reader sees it: the writable folder's entry, else (machine
// root) the system folder's. Sets found false when absent or deleted.
LONG lookup(HKEY key, LPCSTR valueName, Value &out, bool &found)
{
  found = false;
  std::string_view name(valueName ? valueName : "");
  KeyFile k;
  LONG err = load(writableFolder(key->root), key->path, k);
  if (err != ERROR_SUCCESS)
    return err;
  // An overlay entry settles the question either way: a deleted marker ends the search here,
  // before the system value it hides can be seen.
  if (Value *v = k.find(name)) {
    if (v->deleted)
      return ERROR_SUCCESS;
    out = *v;
    found = true;
    return ERROR_SUCCESS;
  }
  if (key->root != 0)
    return ERROR_SUCCESS;
  if ((err = load(kSystem, key->path, k)) != ERROR_SUCCESS)
    return err;
  if (Value *v = k.find(name)) {
    if (v->deleted)
      return ERROR_SUCCESS;
    out = *v;
    found = true;
  }
  return ERROR_SUCCESS;
}

// Gives back type and data under the size protocol of RegQueryValueEx. The type is set even when
// the buffer turns out too small. With 10 bytes stored and *size at 4, nothing is copied and *size
// becomes 10.
LONG copyOut(const Value &v, DWORD *type, BYTE *data, DWORD *size)
{
  if (type)
    *type = v.type;
  DWORD need = DWORD(v.data.size());
  if (!data) {
    if (size)
      *size = need;
    return ERROR_SUCCESS;
  }
  if (!size)
    return ERROR_INVALID_PARAMETER;
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  memcpy(data, v.data.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

// Loads the writable copy of key's file for a change; a machine key that so
// far lives only in the system folder gets an overlay file of its own.
LONG loadForWrite(HKEY key, KeyFile &k)
{
  LONG err = load(writableFolder(key->root), key->path, k);
  if (err != ERROR_SUCCESS)
    return err;
  if (k.exists)
    return ERROR_SUCCESS;
  if (key->root == 0 && !key->path.empty()) {
    KeyFile sys;
    if ((err = load(kSystem, key->path, sys)) != ERROR_SUCCESS)
      return err;
    if (sys.exists) {
      // Only path and class are taken over, not the values. Copying those would freeze them in the
      // overlay and hide later changes to the system file.
      k.exists = true;
      k.path = sys.path;
      k.keyClass = sys.keyClass;
      return ERROR_SUCCESS;
    }
  }
  if (key->path.empty()) {  // values straight under a root
    k.exists = true;
    return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;  // the key was removed behind the handle
}

}  // namespace

LONG RegQueryValueEx(HKEY key, LPCSTR valueName, DWORD *, DWORD *type, BYTE *data, DWORD *size)
{
  if (!validKey(key))
    return ERROR_INVALID_HANDLE;
  if (!key->isRoot && !(key->access & KEY_QUERY_VALUE))
    return ERROR_ACCESS_DENIED;
  std::lock_guard<std::mutex> g(g_lock);
  Value v;
  bool found = false;
  LONG err = lookup(key, valueName, v, found);
  if (err != ERROR_SUCCESS)
    return err;
  if (!found)
    return ERROR_FILE_NOT_FOUND;
  return copyOut(v, type, data, size);
}

LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE *data, DWORD size)
{
  if (!validKey(key))
    return ERROR_INVALID_HANDLE;
  if (!key->isRoot && !(key->access & KEY_SET_VALUE))
    return ERROR_ACCESS_DENIED;
  // Null data is accepted with size 0, which stores an empty value.
  if (size > NX_REG_MAX_VALUE || (size && !data))
    return ERROR_INVALID_PARAMETER;
  std::string_view name(valueName ? valueName : "");
  if (name.size() > kMaxValueName)
    return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> g(g_lock);
  int folder = writableFolder(key->root);
  FolderLock lock(folder);
  KeyFile k;
  LONG err = loadForWrite(key, k);
  if (err != ERROR_SUCCESS)
    return err;
  if (k.path.empty())
    k.path = key->path;
  Value v;
  v.name.assign(name);
  v.type = type;
  if (size)
    v.data.assign(reinterpret_cast<const char *>(data), size);
  // The entry found may be a deleted marker; replacing it with v, whose deleted is false, makes
  // the value visible again. Replacing in place also keeps its position in the enumeration.
  if (Value *old = k.find(name)) {
    v.name = old->name;  // keep the case the value was first written with
    *old = std::move(v);
  } else {
    k.values.push_back(std::move(v));
  }
  return store(folder, k);
}

LONG RegDeleteValue(HKEY key, LPCSTR valueName)
{
  if (!validKey(key))
    return ERROR_INVALID_HANDLE;
  if (!key->isRoot && !(key->access & KEY_SET_VALUE))
    return ERROR_ACCESS_DENIED;
  std::string_view name(valueName ? valueName : "");
  std::lock_guard<std::mutex> g(g_lock);
  Value seen;
  bool found = false;
  // Looks at the merged view first, so deleting a value that is absent or already hidden answers
  // ERROR_FILE_NOT_FOUND and writes nothing.
  LONG err = lookup(key, valueName, seen, found);
  if (err != ERROR_SUCCESS)
    return err;
  if (!found)
    return ERROR_FILE_NOT_FOUND;
  int folder = writableFolder(key->root);
  FolderLock lock(folder);
  KeyFile k;
  if ((err = loadForWrite(key, k)) != ERROR_SUCCESS)
    return err;
  if (k.path.empty())
    k.path = key->path;
  bool inSystem = false;
  if (key->root == 0) {
    KeyFile sys;
    if (load(kSystem, key->path, sys) == ERROR_SUCCESS && sys.exists) {
      Value *sv = sys.find(name);
      inSystem = sv && !sv->deleted;
    }
  }
  // The overlay's own entry goes first, so the marker added below is the only entry of that name.
  // If the system holds A=1 and the overlay A=2, the overlay ends up with just "deleted A";
  // without the erase, A=2 would still be found.
  for (size_t i = 0; i < k.values.size(); ++i) {
    if (sameName(k.values[i].name, name)) {
      k.values.erase(k.values.begin() + long(i));
      break;
    }
  }
  if (inSystem) {  // hide the system value behind a marker in the overlay
    Value tomb;
    tomb.name.assign(name);
    tomb.deleted = true;
    k.values.push_back(std::move(tomb));
  }
  return store(folder, k);
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, DWORD *nameSize, DWORD *, DWORD *type, BYTE *data, DWORD *size)
{
  if (!validKey(key))
    return ERROR_INVALID_HANDLE;
  if (!key->isRoot && !(key->access & KEY_QUERY_VALUE))
    return ERROR_ACCESS_DENIED;
  if (!name || !nameSize)
    return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> g(g_lock);
  // Both must outlive `all`, which points into their values.
  KeyFile top, sys;
  LONG err = load(writableFolder(key->root), key->path, top);
  if (err != ERROR_SUCCESS)
    return err;
  if (key->root == 0 && (err = load(kSystem, key->path, sys)) != ERROR_SUCCESS)
    return err;
  std::vector<const Value *> all;
  for (const Value &v : top.values)
    if (!v.deleted)
      all.push_back(&v);
  for (const Value &v : sys.values)
    if (!v.deleted && !top.find(v.name))
      all.push_back(&v);
  if (index >= all.size())
    return ERROR_NO_MORE_ITEMS;
  const Value &v = *all[index];
  // The buffer needs room for the NUL, but success reports the length without it: "Width" needs 6
  // and returns 5. The list is rebuilt on each call, so deleting a value during an enumeration
  // moves later ones down an index.
  if (*nameSize <= v.name.size()) {
    *nameSize = DWORD(v.name.size() + 1);
    return ERROR_MORE_DATA;
  }
  memcpy(name, v.name.c_str(), v.name.size() + 1);
  *nameSize = DWORD(v.name.size());
  if (!data && !size) {
    if (type)
      *type = v.type;
    return ERROR_SUCCESS;
  }
  return copyOut(v, type, data, size);
}
