// The editor against the test management server: the server running with the
// login users and the test registry's key, the editor connecting as the
// writer, and the requests the server took read back by subject.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/nxobjstore.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "common/nxsession.h"
#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "platform/test/uidriver.h"
#include "tests/server/src/serverproc.h"

// Starts the test server with the login users, its key in the test's
// registry folder.
inline void StartLoginServer(std::unique_ptr<nxtest::ServerProcess> &server, const std::string &regDir)
{
  server = std::make_unique<nxtest::ServerProcess>();
  ASSERT_TRUE(server->Running());
  ASSERT_EQ("ok", server->Command("login users=" NX_SOURCE_DIR "/tests/fixtures/login/users.nxs key=" + regDir +
                                  "/server.key"));
}

// Base is the editor fixture (AppFixture or one built on it).
template <class Base>
class EditorServerFixture : public Base {
protected:
  NxScopedManualClock clock;
  std::unique_ptr<nxtest::ServerProcess> server;

  void SetUp() override
  {
    Base::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartLoginServer(server, this->reg.dir()));
  }
  void TearDown() override
  {
    this->app.reset();
    server.reset();
    Base::TearDown();
  }
  // Connects as the writer. Other test clients may still hold the database
  // lock: the note that the permissions were reduced is answered, and the
  // writer's word put back.
  BOOL StartConnected()
  {
    this->boxes.AllowUnscriptedOk(true);
    BOOL ok = this->Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"});
    if (ok)
      this->app->GetStore()->SetPermissions(0x7fffffff);
    this->boxes.Clear();
    return ok;
  }
  // Connects as the writer with every right and shows the editor's window
  // as a person has it; the boxes of the start stay as they were shown.
  // False when the editor did not start.
  bool StartShownWriter()
  {
    this->boxes.AllowUnscriptedOk(true);
    if (!this->Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}))
      return false;
    this->app->GetStore()->SetPermissions(0x7fffffff);
    this->app->GetMainFrame()->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
    return true;
  }
  // The server answers from the test's copy of the policy (its own copy of
  // it in the folder `served`), and the editor connects to it as the writer;
  // from here on a message box nobody scripted fails the test.
  void ConnectToServedCopy(std::string &served)
  {
    std::string answer = server->Command("database " + this->policy);
    ASSERT_EQ(0u, answer.rfind("ok ", 0)) << answer;
    served = answer.substr(3);
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
    ASSERT_TRUE(StartConnected());
    this->boxes.AllowUnscriptedOk(false);
  }
  // As ConnectToServedCopy, with every policy kind, and the requests of the
  // start are forgotten. served (when given): the server's folder.
  void ServePolicyAndConnect(std::string *served = nullptr)
  {
    std::string folder;
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(folder));
    if (served)
      *served = folder;
    g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
    ASSERT_EQ("ok", server->Command("clear-requests"));
  }
  // From now on time runs on a second at each idle turn of a wait (600 turns
  // at most, so that a wait that never ends fails the test instead of
  // holding it). The caller takes the idle handler back.
  void AdvanceClockAtEachIdleTurn()
  {
    NxSetIdleHandler([this, turns = 0](LONG) mutable -> BOOL {
      if (++turns > 600)
        return FALSE;
      clock.Advance(1000);
      return TRUE;
    });
  }
  // From now on, each request's wait (where only timers, paints and socket
  // notices come through) runs into its time-out on the manual clock, but
  // only once the server holds the request the session numbered last: no
  // earlier answer is outrun by the clock. The caller takes the idle
  // handler back. subject (when given): only the waits of that request run
  // into their time-out; the others wait for their answers, however long
  // a loaded machine takes to give them. releaseOthers: their answers,
  // held by the server (`holdall on`), are let go for them.
  void TimeOutEachRequestOnceHeld(CNxSession *session, const char *subject = nullptr, bool releaseOthers = false)
  {
    const UINT requestWait = NX_MSG_TIMER | NX_MSG_PAINT | NX_MSG_SOCKET;
    const std::string only = subject ? subject : "";
    NxSetIdleHandler([this, session, requestWait, only, releaseOthers](LONG) -> BOOL {
      if (NxInnermostMask() != requestWait)
        return FALSE;
      const std::string seq = ":seq (" + std::to_string(session->GetSequence()) + ")";
      std::string held;
      for (size_t seen = 0; held.empty();) {
        const auto all = server->Requests();
        for (size_t i = all.size(); i > seen && held.empty(); --i)
          if (all[i - 1].second.find(seq) != std::string::npos)
            held = all[i - 1].second;
        if (!held.empty())
          break;
        seen = all.size();
        server->WaitRequests(seen + 1);
      }
      if (!only.empty() && held.find(only) == std::string::npos) {
        if (releaseOthers)
          server->Command("release");
        return FALSE;
      }
      clock.Advance(int64_t(session->GetReplyTimeout()) * 1000 + 1);
      return FALSE;
    });
  }
  // The unnamed words of a request body, in order.
  static std::vector<std::string> Words(NxSet *request)
  {
    std::vector<std::string> out;
    NxSet *body = request->Find(NxAtom("body"));
    for (int i = 0; body && i < body->Count(); ++i)
      if (!*body->KeyAt(i).Text())
        out.push_back(body->ValueAt(i)->Name().Text());
    return out;
  }
  // The subjects of the requests the server got, from the first-th on.
  std::vector<std::string> SubjectsFrom(size_t first)
  {
    std::vector<std::string> out;
    const auto all = server->Requests();
    for (size_t i = first; i < all.size(); ++i) {
      NxSet *s = nxset_from_string(all[i].second.c_str());
      if (!s)
        continue;
      nxset_addref(s);
      if (NxSet *subject = s->Find(NxAtom("subject")))
        out.push_back(subject->Name().Text());
      nxset_release(s);
    }
    return out;
  }
  // How many requests of a subject the server got.
  size_t RequestCount(const char *subject)
  {
    std::vector<NxSet *> sent = Requests(subject);
    for (NxSet *s : sent)
      nxset_release(s);
    return sent.size();
  }
  // The requests of a subject, as sets (one reference each).
  std::vector<NxSet *> Requests(const char *subject)
  {
    std::vector<NxSet *> out;
    for (auto &r : server->Requests()) {
      NxSet *s = nxset_from_string(r.second.c_str());
      NxSet *sub = s ? s->Find(NxAtom("subject")) : nullptr;
      if (sub && !strcmp(sub->Name().Text(), subject))
        out.push_back(nxset_addref(s));
      else
        nxset_release(s);
    }
    return out;
  }
};
