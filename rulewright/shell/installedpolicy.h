// Showing the policy installed on a target: the check that the target still
// runs what this management station installed, and the product-status fetch
// that carries it. The rules document's Open, Delete and Installed Policies
// commands, which lead here, are in installedpolicy.cpp too.
#pragma once

#include "common/nxsession.h"
#include "platform/core/cstring.h"

// "product-info" while an installed policy is being opened: tells the user
// when the target runs another policy, none, or cannot be reached, and then
// leaves the security and address-translation tabs only.
class CInstalledPolicyReplyHandler : public CNxNotifyHandler {
public:
  CInstalledPolicyReplyHandler(CNxSession *session, const char *expectedPolicy);
  void OnNotification(NxSet *set) override;
  CString m_expectedPolicy;
};

// Asks the server for the product statuses of the network object named
// target and waits for the operation. 0 when the request could not be sent
// or the user aborted the operation, else 1.
int FetchProductStatuses(const char *target);
