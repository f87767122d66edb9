// What the viewer program tests share about the test management server: the
// start every fixture makes (the server's port in the registry, the login
// users), and a request held past the session's time-out on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "common/nxsession.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/heldwait.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/heldwaitscript.h"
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

// The person acts while the next request the program sends waits for an
// answer the server holds (a rule, or holdall): once the server has the
// request, step runs inside the wait, as its loop takes the person's input
// (the held wait's hook, NxHeldWaitScript). A wait that takes no input (no
// input hold stands) sets *unheld instead and runs into its time-out, so
// that the test fails rather than waits for good. The idle handler stays
// until the caller clears it.
inline void ActDuringNextWait(nxtest::ServerProcess &server, NxScopedManualClock &clock, NxHeldWaitScript &script,
                              std::function<void()> step, bool *unheld)
{
  CNxSession *session = ::GetSession();
  ASSERT_NE(nullptr, session);
  const int sent = session->GetSequence();
  const size_t recorded = server.Requests().size();
  script.Then([&server, recorded, step = std::move(step)] {
    server.WaitRequests(recorded + 1);
    step();
  });
  auto moved = std::make_shared<bool>(false);
  NxSetIdleHandler([&server, &clock, session, sent, recorded, moved, unheld](LONG) {
    // A request's wait runs no commands: a loop that leaves them queued.
    const bool inWait = !(NxInnermostMask() & NX_MSG_COMMAND);
    if (!*moved && inWait && session->GetSequence() > sent && !NxInputHold::Current()) {
      server.WaitRequests(recorded + 1);
      *unheld = true;
      clock.Advance(15001);
      *moved = true;
    }
    return FALSE;
  });
}
