// The words that name a refused request of the object store's loads and
// reloads, for a program that tells a refusal in its own words.
#pragma once

#include "platform/core/cstring.h"

// "The server refused to send the setup objects", "The server refused to
// reload the objects"; empty for a subject that is none of the store's.
CString NxStoreRefusedRequestText(const char *subject);

// Shows a refusal the session passes to the program: WHAT (the program's
// own words for the refused request; null or empty leaves it to the
// store's words for SUBJECT) before the server's REASON. With neither
// words nor reason nothing is shown.
void NxTellRefusal(const char *what, const char *subject, const char *reason);
