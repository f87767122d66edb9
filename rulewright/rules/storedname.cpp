/*
 * Refuses a name that begins with an underscore and says so in a message; an empty name passes.
 */
#include "rules/storedname.h"

#include "platform/core/msgbox.h"

const char kRwStoredNameLocalText[] =
    "A name may not begin with \"_\": the policy would not keep it.";

bool RwStoredNameAllowed(const CString &name)
{
  if (name.IsEmpty() || name[0] != '_')
    return true;
  AfxMessageBox(IDS_STORED_NAME_LOCAL, MB_OK | MB_ICONEXCLAMATION);
  return false;
}
