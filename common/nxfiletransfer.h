// Moving one text file between this machine and the management server over
// the session, in blocks of up to 1024 bytes paced by the server's operation
// notifications: each "operation-cont" makes the transfer send its next
// block (sending) or write the delivered block and ask for the next one
// (receiving); "operation-done" ends it. The caller's notification handlers
// call OnContinue, OnDone or, when the user aborted, Abort, and move the
// progress display on themselves: the transfer only sizes it at the start.
//
// Blocks travel as text, so a file holding a NUL byte is refused before
// anything is sent. A received file is written to a temporary file beside
// the target and renamed over it only once the transfer is done: an abort or
// a failure leaves the old file as it was.
#pragma once

#include <cstdio>
#include <string>

#include "platform/core/basetypes.h"

class NxSet;

// What shows the progress of a transfer (the transfer progress dialog).
class CNxTransferProgress {
public:
  virtual ~CNxTransferProgress() = default;
  virtual void SetSizes(int total, int blockSize) = 0;
  // The server refused a block: the transfer is over, nothing more comes.
  virtual void Refused() {}
};

class CNxFileTransfer {
public:
  enum { SEND = 1, RECEIVE = 2 };
  static constexpr int BLOCK_SIZE = 1024;

  // Stores the values; nothing is opened yet. info (not owned, may be null)
  // goes to the server with the init request.
  CNxFileTransfer(const char *fileType, const char *localPath, int direction, CNxTransferProgress *progress,
                  NxSet *info);
  // Closes the local file; an unfinished receive leaves the old file.
  ~CNxFileTransfer();
  CNxFileTransfer(const CNxFileTransfer &) = delete;
  CNxFileTransfer &operator=(const CNxFileTransfer &) = delete;

  // Opens the local file, asks the server, sends the first block or asks for
  // it. 1 when started, else 0 (after a message box or the server's error).
  int Start();
  // Sends the next block: "last_block" "yes" when it is shorter than 1024
  // bytes (also empty), else "no". The request's result (0 once sent).
  int SendNextBlock();
  // Unless skipWrite, appends text to the local file; with requestNext asks
  // the server for the next block.
  void WriteBlock(int skipWrite, const char *text, int requestNext);
  // The next step: sending, the next block goes; receiving, the block the
  // notification's body carries is written and the next one asked for.
  void OnContinue(NxSet *notification);
  // The end the server reports. A body whose "operation-ok" is there and is
  // not "true" is a failure: its "error" is shown, and a received file is
  // dropped (the old one stays). Otherwise the last block is written (when
  // receiving) and the file closed, a received one taking its target's
  // place. 1 when the transfer completed, else 0.
  int OnDone(NxSet *notification);
  // Closes (and, receiving, drops) the local file and tells the server.
  void Abort();
  // Whether the server refused a block: its reason was shown then, and the
  // transfer ended.
  int IsRefused() const { return m_refused; }

  int IsOpen() const { return m_open; }

private:
  std::string m_fileType;
  std::string m_localPath;
  int m_direction;
  int m_open = 0;
  NxSet *m_info;
  CNxTransferProgress *m_progress;
  char m_block[BLOCK_SIZE + 1];
  FILE *m_file = nullptr;
  std::string m_tempPath;  // receiving: the file being written
  int m_refused = 0;

  void closeFile(bool keepReceived);
  // A block's request, whose answer, should the server give one, is heard.
  int sendBlock(const char *subject, NxSet *body);
  void onBlockAnswer(NxSet *reply);
};
