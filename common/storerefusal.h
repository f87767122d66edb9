// The words that name a refused request of the object store's loads and
// reloads, for a program that tells a refusal in its own words.
#pragma once

#include "platform/core/cstring.h"

// "The server refused to send the setup objects", "The server refused to
// reload the objects"; empty for a subject that is none of the store's.
CString NxStoreRefusedRequestText(const char *subject);
