/*
 * Builds the sentence for a refused store request and shows it with the server's reason,
 * preferring the caller's words to those derived from the subject.
 */
#include "common/storerefusal.h"

#include <strings.h>

#include <string>

#include "common/nxobjstore.h"
#include "platform/core/msgbox.h"

CString NxStoreRefusedRequestText(const char *subject)
{
  if (!subject)
    return CString();
  if (!strcasecmp(subject, "unload-scope"))
    return "The server refused to reload the objects";
  const CString part = CNxObjectStore::LoadedPartName(subject);
  // A name equal to the subject counts as no known part, which yields no sentence.
  if (part != subject)
    return "The server refused to send " + part;
  return CString();
}

void NxTellRefusal(const char *what, const char *subject, const char *reason)
{
  std::string words = what ? what : "";
  if (words.empty())
    words = NxStoreRefusedRequestText(subject).GetString();
  const bool given = reason && *reason;
  if (words.empty()) {
    if (given)
      AfxMessageBox(reason, MB_OK | MB_ICONWARNING);
    return;
  }
  // The sentence ends in a colon and the reason on a new line, or in a full stop when there is no
  // reason.
  AfxMessageBox(given ? (words + ":\n" + reason).c_str() : (words + ".").c_str(), MB_OK | MB_ICONWARNING);
}
