/*
 * Serves file requests by writing packets through the send callback, and keeps one transfer record
 * per client number between calls. An init request fixes the path and the direction, and the block
 * requests that follow move the data until the last block or an abort ends the transfer. Storing
 * or loading a set finishes within a single call and leaves the transfer alone. Replies and
 * notifications are built as NxSet trees, which encode() turns into packets and releases.
 */
#include "tests/server/src/fileservice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/server/src/testserver.h"

namespace nxtest {

namespace {

constexpr size_t kBlock = 1024;
// 16 << 20 is 16777216 bytes; a file of exactly that size still passes, since readFile refuses
// only larger ones.
constexpr size_t kMaxFile = 16u << 20;

// Null covers both a missing set and a missing key, so lookups can be chained without checks. The
// pointer comes from the set's own value, so use it while the set is held.
const char *text(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

void leaf(NxSet *set, const char *key, const std::string &value) {
  set->Add(NxAtom(key), new NxSet(NxAtom(value.c_str())));
}

// Uses up the set: it is released here whether or not encoding worked, so callers must not touch
// it afterwards. The packet is a header carrying the byte count, then the encoded bytes; without a
// buffer the result is an empty string.
std::string encode(NxSet *set, uint32_t kind) {
  size_t n = 0;
  unsigned char *buf = EncodeNxSet(set, &n, 0, nullptr);
  std::string out;
  if (buf) out = Header(kind, uint32_t(n)) + std::string(reinterpret_cast<char *>(buf), n);
  free(buf);
  nxset_release(set);
  return out;
}

// An empty error text means success, and this alone decides between the status "ok" and the error
// leaves. A negative seq stands for a request without one and is left out. The body becomes part
// of the reply and goes with it in encode().
std::string reply(const Request &req, const std::string &error, NxSet *body) {
  NxSet *r = new NxSet(NxAtom("reply"));
  leaf(r, "type", "reply");
  leaf(r, "subject", req.subject);
  if (req.seq >= 0) leaf(r, "seq", std::to_string(req.seq));
  leaf(r, "status", error.empty() ? "ok" : "error");
  if (!error.empty()) {
    leaf(r, "error-code", "1");
    leaf(r, "error-text", error);
  }
  if (body) r->Add(NxAtom("body"), body);
  return encode(r, 1);
}

std::string notification(const char *subject, NxSet *body) {
  NxSet *n = new NxSet(NxAtom("notification"));
  leaf(n, "type", "notification");
  leaf(n, "subject", subject);
  n->Add(NxAtom("body"), body);
  return encode(n, 1);
}

NxSet *done(const char *key = nullptr, const std::string &value = "") {
  NxSet *b = new NxSet(NxAtom("body"));
  leaf(b, "operation-ok", "true");
  if (key) leaf(b, key, value);
  return b;
}

// Names are joined straight onto the folder path, so this check must come before a file is opened.
// Null is refused too, which lets callers pass a missing field as it is. The ".." test looks
// anywhere in the name, so "a..b" is refused as well.
bool safeName(const char *name) {
  return name && *name && !strchr(name, '/') && !strstr(name, "..");
}

bool readFile(const std::string &path, std::string &out, std::string &error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = "Can't open the file";
    return false;
  }
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  if (out.size() > kMaxFile) {
    error = "The file is too large";
    return false;
  }
  // Blocks and lines become atoms built from C strings, which end at the first NUL, so such a file
  // would arrive cut short.
  if (out.find('\0') != std::string::npos) {
    error = "The file is not text";
    return false;
  }
  return true;
}

// A final line feed ends the last line and does not start another: "a\r\n\nb\n" gives "a", "" and
// "b". Data without a final line feed keeps its last line, and empty data gives no lines.
std::vector<std::string> splitLines(const std::string &data) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    if (nl == std::string::npos) nl = data.size();
    std::string line = data.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = nl + 1;
  }
  return lines;
}

}  // namespace

// One client's transfer. The mode tells which fields count: target and temp while receiving, data
// and offset while sending. Destroying the record drops the transfer, so erasing it from the map
// is enough to clean up.
struct FileService::State {
  enum class Mode { None, FromClient, ToClient } mode = Mode::None;
  std::string target, temp;  // from the client
  std::string data;          // to the client
  size_t offset = 0;

  void drop() {
    // The temporary file belongs to the transfer only in this mode. A completed upload sets the
    // mode to None after the rename, so a later drop leaves the disk alone.
    if (mode == Mode::FromClient) unlink(temp.c_str());
    mode = Mode::None;
    data.clear();
    offset = 0;
  }
  ~State() { drop(); }
};

FileService::FileService(std::string dir) : dir_(std::move(dir)) {}
// Defined here and not in the header because destroying the map's unique_ptr values needs the
// complete State type.
FileService::~FileService() = default;

void FileService::Forget(int client) { transfers_.erase(client); }

bool FileService::Answer(int client, const Request &req, const std::function<void(const std::string &)> &send) {
  static const char *const subjects[] = {"send-file-init",   "send-file-block",   "rcv-file-init",
                                         "rcv-file-block",   "abort-file",        "store-set-in-file",
                                         "load-set-from-file"};
  bool ours = false;
  for (const char *s : subjects) ours = ours || strcasecmp(s, req.subject.c_str()) == 0;
  if (!ours) return false;
  std::unique_ptr<State> &transfer = transfers_[client];
  if (!transfer) transfer = std::make_unique<State>();
  State &st = *transfer;
  NxSet *command = nxset_from_string(req.text.c_str());
  NxSet *body = command ? command->Find(NxAtom("body")) : nullptr;
  // Takes over replyBody on both paths: reply() puts it into the packet, and with noReply it is
  // released here. Notifications are sent directly and so are not held back by noReply.
  auto answer = [&](const std::string &error, NxSet *replyBody) {
    if (!req.noReply) send(reply(req, error, replyBody));
    else if (replyBody) nxset_release(replyBody);
  };
  const std::string &subject = req.subject;
  if (subject == "send-file-init" || subject == "rcv-file-init") {
    // A new init ends the client's earlier transfer first, including its partial file, even if the
    // new name is then refused.
    st.drop();
    const char *name = text(body, "file_type");
    // A URI resource's match file: one per resource name, so that
    // an export gives back what the import stored.
    std::string uriFile;
    if (name && (!strcmp(name, "uri-import") || !strcmp(name, "uri-export"))) {
      const char *uriName = text(body ? body->Find(NxAtom("info")) : nullptr, "uri_name");
      // Declared outside this block because name is pointed at its buffer. A uri_name "site" gives
      // "site.uri"; an unsafe one leaves name null, which the check below refuses.
      uriFile = safeName(uriName) ? std::string(uriName) + ".uri" : std::string();
      name = uriFile.empty() ? nullptr : uriFile.c_str();
    }
    if (!safeName(name)) {
      answer("Bad file name", nullptr);
    } else if (subject == "send-file-init") {
      st.target = dir_ + "/" + name;
      st.temp = st.target + ".part";
      // Creates the temporary file empty, so that blocks can be appended from the start and an
      // unwritable folder shows at the init. The mode changes only on success.
      std::ofstream f(st.temp, std::ios::binary | std::ios::trunc);
      if (!f) {
        answer("Can't create the file", nullptr);
      } else {
        st.mode = State::Mode::FromClient;
        answer("", nullptr);
      }
    } else {
      std::string error;
      // The whole file is read now, so the size reported and the blocks sent later agree even if
      // the file changes meanwhile.
      if (!readFile(dir_ + "/" + name, st.data, error)) {
        answer(error, nullptr);
      } else {
        st.mode = State::Mode::ToClient;
        st.offset = 0;
        NxSet *b = new NxSet(NxAtom("body"));
        leaf(b, "file_size", std::to_string(st.data.size()));
        answer("", b);
      }
    }
  } else if (subject == "send-file-block") {
    if (st.mode == State::Mode::FromClient) {
      const char *block = text(body, "the_block");
      const char *last = text(body, "last_block");
      std::ofstream f(st.temp, std::ios::binary | std::ios::app);
      if (block) f << block;
      // Closing flushes the block, so the temporary file is complete before the rename puts it in
      // the target's place.
      f.close();
      if (last && !strcmp(last, "yes")) {
        rename(st.temp.c_str(), st.target.c_str());
        st.mode = State::Mode::None;
        send(notification("operation-done", done()));
      } else {
        send(notification("operation-cont", new NxSet(NxAtom("body"))));
      }
    }
    answer("", nullptr);
  } else if (subject == "rcv-file-block") {
    if (st.mode == State::Mode::ToClient) {
      // A 2500-byte file goes out as 1024, 1024 and 452 bytes, with offset at 1024, 2048 and 2500;
      // the third reaches the end and is sent as "operation-done". An empty file gives one empty
      // block, also the last. The block is a copy, so drop() may clear the data before it is sent.
      std::string block = st.data.substr(st.offset, kBlock);
      st.offset += block.size();
      if (st.offset >= st.data.size()) {
        st.drop();
        send(notification("operation-done", done("the_block", block)));
      } else {
        NxSet *b = new NxSet(NxAtom("body"));
        leaf(b, "the_block", block);
        send(notification("operation-cont", b));
      }
    }
    answer("", nullptr);
  } else if (subject == "abort-file") {
    st.drop();
    answer("", nullptr);
  } else {
    NxSet *fileName = body ? body->Find(NxAtom("file_name")) : nullptr;
    const char *name = fileName ? fileName->Name().Text() : nullptr;
    const char *format = text(body, subject == "store-set-in-file" ? "save_in_set_format" : "read_from_set_format");
    bool setFormat = format && !strcmp(format, "true");
    std::string path = dir_ + "/" + (name ? name : "");
    if (!safeName(name)) {
      answer("Bad file name", nullptr);
    } else if (subject == "store-set-in-file") {
      NxSet *lines = nullptr;
      // The lines are the body's element with an empty key; if there are several, the last one
      // counts.
      for (int i = 0; body && i < body->Count(); ++i)
        if (body->KeyAt(i).IsEmpty()) lines = body->ValueAt(i);
      std::string out;
      if (setFormat && lines) {
        const char *t = nxset_to_string(nullptr, 0, lines);
        out = t ? t : "";
      } else {
        for (int i = 0; lines && i < lines->Count(); ++i)
          if (lines->KeyAt(i).IsEmpty()) out += std::string(lines->ValueAt(i)->Name().Text()) + "\n";
      }
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      f << out;
      f.close();  // on disk before the client hears of it
      answer(f ? "" : "Can't write the file", nullptr);
    } else {
      std::string data, error;
      NxSet *result = nullptr;
      if (readFile(path, data, error)) {
        if (setFormat) {
          result = nxset_from_string(data.c_str());
          if (!result) error = "The file is not a set";
        } else {
          result = new NxSet(NxAtom("result"));
          for (const std::string &line : splitLines(data)) result->Add(NxAtom(""), new NxSet(NxAtom(line.c_str())));
        }
      }
      if (!result) {
        answer(error, nullptr);
      } else {
        // The reply goes out before the notification here, while the block requests send their
        // notification first.
        answer("", nullptr);
        NxSet *b = done();
        b->Add(NxAtom("result"), result);
        send(notification("operation-done", b));
      }
    }
  }
  // Names, blocks and format flags were read out of this set, so it is released only after every
  // branch is done with them.
  if (command) nxset_release(command);
  return true;
}

}  // namespace nxtest
