// A viewer's server that falls silent: from the start it answers no
// request (or none from a given request on, or one message of the login),
// and once the person has been told of it (any box) it answers again, the
// lost request staying unanswered. The person meanwhile waits
// as one does on a server that says nothing, moving the clock through the
// wait's time-out.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "platform/test/uidriver.h"
#include "tests/server/src/serverproc.h"
#include "tests/sweep/harness/closedperson.h"

namespace sweep {

class SilentServer {
public:
  // silence: the control line that sets the server silent; answer: the one
  // that has it answer again once the person is told.
  SilentServer(NxManualClock &clock, nxtest::ServerProcess &server,
               std::string silence = "rule subject=* count=-1 mode=none", std::string answer = "clear-rules")
      : m_server(server), m_silence(std::move(silence)), m_answer(std::move(answer)),
        m_person(clock, FirstAnswer::AlwaysYes, [this] { return WaitsOnSilence(); })
  {
    m_person.OnBox([this](const std::string &) {
      if (m_silent) {
        EXPECT_EQ("ok", m_server.Command(m_answer));
        m_silent = false;
      }
    });
  }
  // Sets the server silent; false when it did not take the rule.
  bool Start() { return m_server.Command(m_silence) == "ok"; }
  ClosedPerson &Person() { return m_person; }
  // Whether the person has not been told yet (the server still silent).
  bool Silent() const { return m_silent; }
  // Whether the program waits on the server, for a program whose session
  // the program hooks do not give yet (its start's login): by default its
  // session waits for an answer, or a window of a wait stands.
  void WaitsWhen(std::function<bool()> waits) { m_waits = std::move(waits); }

private:
  bool WaitsOnSilence() const
  {
    if (!m_silent)
      return false;
    if (m_waits)
      return m_waits();
    CNxSession *session = ::GetSession();
    return (session && session->IsWaiting()) || NxUiDriver::OpenWindows().size() > 1;
  }

  nxtest::ServerProcess &m_server;
  std::string m_silence, m_answer;
  bool m_silent = true;
  std::function<bool()> m_waits;
  ClosedPerson m_person;
};

}  // namespace sweep
