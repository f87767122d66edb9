/*
 * Turns the subject of a refused request into a line naming what was refused, and hands that line
 * on with the server's reason. For "register-service" the wording comes from the NbSubscribing
 * object standing at that moment, through g_subscribing.
 */
#include "nodeboard/nbrefusal.h"

#include <strings.h>

#include <string>

#include "common/storerefusal.h"
#include "platform/core/msgbox.h"

namespace {

const char *g_subscribing = nullptr;

}  // namespace

const char *const kNbAlertsRefused = "The server refused to send its alerts to the viewer";
const char *const kNbUpdatesRefused = "The server refused to tell the viewer of changes to the objects";

// Only the pointer is kept, so refusedText must outlive the object. The previous text comes back
// on destruction, which lets objects nest.
NbSubscribing::NbSubscribing(const char *refusedText) : m_previous(g_subscribing) { g_subscribing = refusedText; }

NbSubscribing::~NbSubscribing() { g_subscribing = m_previous; }

std::string NbRefusedWhat(const char *subject)
{
  if (!subject)
    return std::string();
  if (!strcasecmp(subject, "get-candidates"))
    return "The server refused to list the modules";
  if (!strcasecmp(subject, "register-service"))
    return g_subscribing ? g_subscribing : "The server refused a subscription of the viewer";
  // The objects' loads, as a reload after a change asks for them again.
  return NxStoreRefusedRequestText(subject).GetString();
}

void NbTellPlainRefusal(const char *subject, const char *reason)
{
  NxTellRefusal(NbRefusedWhat(subject).c_str(), subject, reason);
}
