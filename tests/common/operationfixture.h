// A session of the rule editor connected over loopback to the test server
// (run as a process on the shared fixtures) for the server operation and
// its dialog: a temporary registry whose Port points at the server, a manual
// clock, scripted message boxes (an unscripted box fails the test) and the
// session given to the program through the application hooks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/nxsession.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "common/res/serveropres.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "tests/server/src/serverproc.h"
#include "tests/support/regtestdir.h"

class ServerOperationFixture : public ::testing::Test {
protected:
  ScopedRegistryDir reg;
  NxScopedManualClock clock;
  NxScriptedMessageBoxes boxes;
  nxtest::ServerProcess server{nxtest::ServerProcess::DefaultExecutable(), std::string(NX_FIXTURES) + "/server"};
  std::unique_ptr<CNxSession> session;

  void SetUp() override {
    NxAddServerOperationResources();
    NxSetAppHooks({nullptr, [] { return current; }, nullptr, nullptr});
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    NxQtEnsureApplication();
    NxResetQueue();
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server.Port())));
    session = std::make_unique<CNxSession>();
    current = session.get();
    ASSERT_EQ(1, session->ConnectSocket("127.0.0.1", "rule-editor"));
    ASSERT_EQ("ok 1", server.Command("waitclients 1"));  // let in before the test starts
  }
  void TearDown() override {
    session.reset();
    current = nullptr;
    NxResetQueue();
    NxSetAppHooks({});
  }

private:
  static inline CNxSession *current = nullptr;  // the hooks' session
};
