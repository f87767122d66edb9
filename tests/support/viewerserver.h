// What the viewer program tests share about the test management server: the
// start every fixture makes (the server's port in the registry, the login
// users), and a request held past the session's time-out on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "common/nxsession.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/qtqueue.h"
#include "tests/server/src/serverproc.h"
#include "tests/support/regtestdir.h"

// The queue starts empty; the program finds the running server by the
// registry's port and logs in with the users of the login fixture, the
// server's key kept in the registry's folder.
inline void PrepareServedViewer(nxtest::ServerProcess &server, const ScopedRegistryDir &reg)
{
  NxQtEnsureApplication();
  NxResetQueue();
  ASSERT_TRUE(server.Running());
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server.Port())));
  ASSERT_EQ("ok", server.Command("login users=" + std::string(NX_FIXTURES) + "/login/users.nxs key=" + reg.dir() +
                                 "/server.key"));
}

// The next request the program sends runs into its time-out once the
// server has it (a rule holds the answer): the clock moves past the
// time-out from inside the request's wait, and the "No response from
// server!" box is answered OK. The idle handler stays until the caller
// clears it.
inline void TimeOutNextRequest(nxtest::ServerProcess &server, NxScopedManualClock &clock,
                               NxScriptedMessageBoxes &boxes)
{
  CNxSession *session = ::GetSession();
  ASSERT_NE(nullptr, session);
  const int sent = session->GetSequence();
  const size_t recorded = server.Requests().size();
  auto moved = std::make_shared<bool>(false);
  NxSetIdleHandler([&server, &clock, session, sent, recorded, moved](LONG) {
    if (!*moved && session->GetSequence() > sent) {
      server.WaitRequests(recorded + 1);
      clock.Advance(15001);
      *moved = true;
    }
    return FALSE;
  });
  boxes.Answer(IDOK);  // "No response from server!"
}
