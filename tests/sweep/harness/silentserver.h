// A viewer's server that falls silent: from the start it answers no
// request, and once the person has been told of it (any box) it answers
// again, the lost request staying unanswered. The person meanwhile waits
// as one does on a server that says nothing, moving the clock through the
// wait's time-out.
#pragma once

#include <gtest/gtest.h>

#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "platform/test/uidriver.h"
#include "tests/server/src/serverproc.h"
#include "tests/sweep/harness/closedperson.h"

namespace sweep {

class SilentServer {
public:
  SilentServer(NxManualClock &clock, nxtest::ServerProcess &server)
      : m_server(server), m_person(clock, FirstAnswer::AlwaysYes, [this] { return WaitsOnSilence(); })
  {
    m_person.OnBox([this](const std::string &) {
      if (m_silent) {
        EXPECT_EQ("ok", m_server.Command("clear-rules"));
        m_silent = false;
      }
    });
  }
  // Sets the server silent; false when it did not take the rule.
  bool Start() { return m_server.Command("rule subject=* count=-1 mode=none") == "ok"; }
  ClosedPerson &Person() { return m_person; }
  // Whether the person has not been told yet (the server still silent).
  bool Silent() const { return m_silent; }

private:
  bool WaitsOnSilence() const
  {
    CNxSession *session = ::GetSession();
    return m_silent && ((session && session->IsWaiting()) || NxUiDriver::OpenWindows().size() > 1);
  }

  nxtest::ServerProcess &m_server;
  bool m_silent = true;
  ClosedPerson m_person;
};

}  // namespace sweep
