// A warning the administrator can silence for the whole policy: the state of
// its "Don't show this message again." box is a property of the policy's
// properties set, which goes to the server with the objects.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/basetypes.h"

class NxSet;

constexpr UINT IDD_POLICY_WARNING = 373;

class CPolicyWarning {
public:
  // properties null: the store's policy properties. The warning shows only
  // while the property has the triggering value; argument replaces %1.
  CPolicyWarning(const char *property, UINT messageId, UINT helpId, NxSet *properties, const char *trigger,
                 const char *argument);
  // 1 (IDOK) when the warning is silenced, else the dialog's result (1 OK,
  // 2 Cancel).
  int DoModal();
  // Whether the last DoModal sent the objects (with the box's state) to the
  // server successfully.
  bool SentObjects() const { return m_sent; }

private:
  CString m_property, m_trigger, m_argument;
  bool m_hasArgument;
  UINT m_messageId, m_helpId;
  NxSet *m_properties;
  bool m_sent = false;
};

// Template 373 and its texts.
void NxAddPolicyWarningResources();
