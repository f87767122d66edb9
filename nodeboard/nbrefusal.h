// What the status viewer says when the server refuses one of its requests
// with its reason alone: the reason follows a line naming what was refused.
#pragma once

#include <string>

// While one stands, a refused "register-service" names this subscription
// (the request's subject alone does not say which service it asked for).
class NbSubscribing {
public:
  explicit NbSubscribing(const char *refusedText);
  ~NbSubscribing();
  NbSubscribing(const NbSubscribing &) = delete;
  NbSubscribing &operator=(const NbSubscribing &) = delete;

private:
  const char *m_previous;
};

// The words that name a refused request of subject ("The server refused to
// list the modules"), or empty for a subject the viewer does not send with
// the session's own refusal box.
std::string NbRefusedWhat(const char *subject);

// The alerts' and the object changes' subscriptions, as NbSubscribing takes them.
extern const char *const kNbAlertsRefused;
extern const char *const kNbUpdatesRefused;

// Tells a refusal the session shows for the viewer: what was refused, then
// the server's reason when it gave one.
void NbTellPlainRefusal(const char *subject, const char *reason);
