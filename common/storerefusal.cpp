#include "common/storerefusal.h"

#include <strings.h>

#include "common/nxobjstore.h"

CString NxStoreRefusedRequestText(const char *subject)
{
  if (!subject)
    return CString();
  if (!strcasecmp(subject, "unload-scope"))
    return "The server refused to reload the objects";
  const CString part = CNxObjectStore::LoadedPartName(subject);
  if (part != subject)
    return "The server refused to send " + part;
  return CString();
}
