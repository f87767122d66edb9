// Copying a small text file between the local disk and a named file on the
// management server in one request each way, the lines travelling as the
// elements of a set. A download is written to a temporary file beside the
// local file and renamed over it, so a failed one leaves the file as it was.
#pragma once

#include "platform/core/cstring.h"

class CServerSetFile {
public:
  // Both texts stay the caller's and must outlive the object.
  CServerSetFile(const CString *localPath, const CString *serverName);

  // Sends the local file's lines ("store-set-in-file"). 1 when the server
  // took them; 0 when the file cannot be read (string 115 shown), is empty
  // (nothing sent) or the request failed (the session showed why).
  int Upload(int saveInSetFormat);
  // Fetches the server file's lines ("load-set-from-file") while the
  // operation dialog waits for "operation-done", and writes them separated by
  // line feeds. 1 when written; 0 when the request failed (no dialog), the
  // operation failed or was aborted, the result had no lines (the local file
  // is left alone), or the local file cannot be written (string 115 shown).
  int Download(int readFromSetFormat);

private:
  const CString *m_localPath;
  const CString *m_serverName;
};
