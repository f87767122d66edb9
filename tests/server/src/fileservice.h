// File transfers of the test management server, over files in one folder
// (nx-test-server --files DIR):
//
//   "send-file-init" {file_type, info}   opens DIR/<file_type> for a
//       transfer from the client: status ok, then each "send-file-block"
//       {last_block, the_block} is appended and answered with the
//       notification "operation-cont", the last ("yes") with "operation-done"
//       once the file is in place (written to a temporary file first)
//   "rcv-file-init" {file_type, info}    status ok with file_size; each
//       "rcv-file-block" is answered with "operation-cont" carrying the next
//       block of up to 1024 bytes in the_block, the last block with
//       "operation-done"
//   "abort-file"                         drops the transfer (and its temporary file)
//   "store-set-in-file" {file_name, save_in_set_format, (lines)}
//       writes the lines, each ended by a line feed (or, in set format, the
//       list's text form); status ok
//   "load-set-from-file" {file_name, read_from_set_format}
//       status ok, then "operation-done" with operation-ok and result (the
//       lines as list elements); an error when the file cannot be read
//
// The file types "uri-import" and "uri-export" move the file of the URI
// resource that the init's info {uri_name} names (DIR/<uri_name>.uri), so an
// export returns what the import stored; a name never imported is refused.
//
// A name holding "/" or "..", or an empty one, gets an error reply, as do a
// missing file and a file holding a NUL byte (blocks travel as text).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

class NxSet;

namespace nxtest {

struct Request;

class FileService {
public:
  explicit FileService(std::string dir);
  ~FileService();
  FileService(const FileService &) = delete;
  FileService &operator=(const FileService &) = delete;

  // Answers a connection's request when it is one of the subjects above,
  // sending whole packets through send; false for any other subject. Each
  // connection has its own transfer.
  bool Answer(int client, const Request &request, const std::function<void(const std::string &packet)> &send);
  // A closed connection's transfer goes, with the file it was writing.
  void Forget(int client);

private:
  struct State;
  std::string dir_;
  std::map<int, std::unique_ptr<State>> transfers_;
};

}  // namespace nxtest
