// A session connected over loopback to the test management server, run as a
// process: a temporary registry whose Port points at the server, a manual
// clock, scripted message boxes (an unscripted box fails the test) and the
// shared messages' string table.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <string>

#include "common/nxsession.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/core/strtable.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/waitbound.h"
#include "tests/support/regtestdir.h"
#include "tests/server/src/serverproc.h"
#include "tests/server/src/testserver.h"

inline const int kMessageIds[] = {131, 132, 133, 259, 243, 244, 245, 246, 247, 248, 256, 257, 258, -1};

class SessionFixture : public ::testing::Test {
protected:
  ScopedRegistryDir reg;
  NxScopedManualClock clock;
  NxScriptedMessageBoxes boxes;
  nxtest::ServerProcess server;
  std::unique_ptr<CNxSession> session;

  void SetUp() override {
    static const NxStringResource strings[] = {
        {131, "Error in read."}, {132, "Error: Bad packet header."}, {259, "No response from server!"},
        {243, "Incorrect reply from server (seq or subject mismatch)."}, {248, "Unknown error."}};
    NxAddStringTable(strings, sizeof strings / sizeof strings[0]);
    NxSetAppHooks({nullptr, nullptr, nullptr, [](int i) { return NxMessageIdFromTable(kMessageIds, i); }});
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    NxQtEnsureApplication();
    NxResetQueue();
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server.Port())));
    session = std::make_unique<CNxSession>();
    ASSERT_EQ(1, session->ConnectSocket("127.0.0.1", "rule-editor"));
    ASSERT_EQ("ok 1", server.Command("waitclients 1"));  // let in before the test starts
  }

  void TearDown() override {
    session.reset();
    NxSetIdleHandler(nullptr);
    NxResetQueue();
    NxSetAppHooks({});
  }

  // Dispatches every kind of message until pred holds; waits block on events.
  // A wait that never ends fails the test after a minute of real time
  // instead of hanging the whole run.
  template <class P> void pumpUntil(P pred) {
    if (!NxPumpUntil(pred))
      ADD_FAILURE() << "the awaited state never came";
  }

  // Returns once the server holds n connections (it notices closes and lets
  // connections in on its own schedule); false on another answer.
  bool waitForClients(size_t n) {
    return server.Command("waitclients " + std::to_string(n)) == "ok " + std::to_string(n);
  }

  // The recorded requests, parsed back into sets (released by the caller via Release()).
  std::vector<NxSet *> requests() {
    std::vector<NxSet *> out;
    for (auto &r : server.Requests()) out.push_back(nxset_from_string(r.second.c_str()));
    return out;
  }
  static void Release(std::vector<NxSet *> &sets) {
    for (NxSet *s : sets) nxset_release(s);
    sets.clear();
  }
  static const char *get(NxSet *s, const char *key) {
    NxSet *v = s ? s->Find(NxAtom(key)) : nullptr;
    return v ? v->Name().Text() : nullptr;
  }
  // A whole packet of kind 1 (binary form) or 2 (text form) for a set text, in hex.
  static std::string packetHex(const char *text, int kind) {
    std::string out;
    if (kind == 2) {
      std::string body = std::string(text) + std::string(1, '\0');
      out = nxtest::Header(2, uint32_t(body.size())) + body;
    } else {
      NxSet *s = nxset_from_string(text);
      size_t n = 0;
      unsigned char *b = EncodeNxSet(s, &n, 0, nullptr);
      out = nxtest::Header(1, uint32_t(n)) + std::string(reinterpret_cast<char *>(b), n);
      free(b);
      nxset_release(s);
    }
    return nxtest::HexEncode(out);
  }
};

// Records what it is given.
struct RecordingHandler : CNxNotifyHandler {
  RecordingHandler(CNxSession *s, const char *subject) : CNxNotifyHandler(s, subject) {}
  std::vector<std::string> bodies;  // text of each notification's body ("<null>" for the close call)
  std::string binary;
  void OnNotification(NxSet *set) override {
    if (!set) {
      bodies.push_back("<null>");
      return;
    }
    NxSet *body = set->Find(NxAtom("body"));
    const char *t = body ? nxset_to_string(nullptr, 0, body) : "";
    bodies.push_back(t ? t : "");
  }
  void OnBinaryData(const unsigned char *data, int length) override {
    binary.append(reinterpret_cast<const char *>(data), size_t(length));
  }
};
