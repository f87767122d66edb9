#include "sessionfixture.h"

#include "platform/core/timers.h"

namespace {

using SessionTest = SessionFixture;

TEST_F(SessionTest, CommandsAreNumberedAndCarryTheirFlags) {
  ASSERT_TRUE(server.Rule("subject=* count=-1"));
  NxSet *body = nxset_from_string("(body :name (host1))");
  nxset_addref(body);
  EXPECT_EQ(0, session->SendCommand("modify-net-obj", body, nullptr, 1, 1, 0, 1));
  EXPECT_EQ(0, session->SendCommand("keep-alive", nullptr, nullptr, 1, 0, 0, 1));  // returns at once
  EXPECT_EQ(0, session->SendCommand("unnumbered", nullptr, nullptr, 1, 1, 1, 0));
  EXPECT_EQ(0, session->SendCommand("third", nullptr, nullptr, 1, 1, 0, 1));
  // The caller's body is untouched by the session.
  EXPECT_EQ(2, body->RefCount());
  EXPECT_STREQ("host1", get(body, "name"));
  nxset_release(body);

  server.WaitRequests(4);
  std::vector<NxSet *> r = requests();
  ASSERT_EQ(4u, r.size());
  struct Expect { const char *subject, *seq, *noReply, *async; } expect[] = {
      {"modify-net-obj", "1", nullptr, nullptr},
      {"keep-alive", "2", "true", nullptr},
      {"unnumbered", nullptr, nullptr, "true"},
      {"third", "3", nullptr, nullptr},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expect[i].subject);
    EXPECT_STREQ("command", r[i]->Name().Text());
    EXPECT_STREQ("command", get(r[i], "type"));
    EXPECT_STREQ(expect[i].subject, get(r[i], "subject"));
    EXPECT_STREQ(expect[i].seq, get(r[i], "seq"));
    EXPECT_STREQ(expect[i].noReply, get(r[i], "no-reply"));
    EXPECT_STREQ(expect[i].async, get(r[i], "guisync-srvrasync"));
  }
  EXPECT_STREQ("host1", get(r[0]->Find(NxAtom("body")), "name"));
  EXPECT_EQ(nullptr, r[1]->Find(NxAtom("body")));
  Release(r);
}

TEST_F(SessionTest, RepliesDecideTheResult) {
  struct Case {
    const char *rule;
    int numbered, showError;
    int result;
    const char *box;  // the message shown, if any
    UINT icon;
  } cases[] = {
      {"status=OK", 1, 1, 0, nullptr, 0},
      {"rsubject=REQ", 1, 1, 0, nullptr, 0},  // the subject matches ignoring case
      {"seq=none", 0, 1, 0, nullptr, 0},      // unnumbered: no seq is seq 0
      {"seq=0", 0, 1, 0, nullptr, 0},
      {"seq=+1", 1, 1, 10001, "Incorrect reply from server (seq or subject mismatch).", 0},
      {"rsubject=other", 1, 1, 10001, "Incorrect reply from server (seq or subject mismatch).", 0},
      {"status=error code=7 errtext=Access%20denied", 1, 1, 7, "Access denied", MB_ICONWARNING},
      {"status=error code=7 errtext=Access%20denied", 1, 0, 7, nullptr, 0},
      {"status=error errtext=Failed", 1, 1, 10002, "Failed", MB_ICONWARNING},
      {"status=error code=0", 1, 1, 10002, nullptr, 0},  // an error never reads as success
      {"status=error code=abc", 1, 1, 10002, nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rule);
    boxes.Clear();
    if (c.box) boxes.Answer(IDOK);
    ASSERT_TRUE(server.Rule(std::string("subject=req ") + c.rule));
    NxSet *reply = nullptr;
    EXPECT_EQ(c.result, session->SendCommand("req", nullptr, &reply, c.showError, 1, 0, c.numbered));
    if (c.box) {
      ASSERT_EQ(1u, boxes.Shown().size());
      EXPECT_EQ(c.box, boxes.Shown()[0].text);
      EXPECT_EQ(c.icon, boxes.Shown()[0].icon());
    } else {
      EXPECT_TRUE(boxes.Shown().empty());
    }
    // A mismatched reply is never handed out; a matching one always is.
    EXPECT_EQ(c.result == 10001, reply == nullptr);
    nxset_release(reply);
  }
}

TEST_F(SessionTest, TheTimeOutCountsOnTheClockAndLateRepliesAreDropped) {
  // A reply 15 seconds after sending is still taken.
  ASSERT_TRUE(server.Rule("subject=slow mode=hold"));
  int step = 0;
  NxSetIdleHandler([&](LONG) {
    if (step == 0) {
      server.WaitRequests(1);
      clock.Advance(15000);
      server.Command("release");
      step = 1;
    }
    return FALSE;
  });
  EXPECT_EQ(0, session->SendCommand("slow", nullptr, nullptr, 1, 1, 0, 1));

  // One millisecond more and it is too late.
  ASSERT_TRUE(server.Rule("subject=slow mode=hold"));
  step = 0;
  NxSetIdleHandler([&](LONG) {
    if (step == 0) {
      server.WaitRequests(2);
      clock.Advance(15001);
      step = 1;
    }
    return FALSE;
  });
  boxes.Answer(IDOK);
  EXPECT_EQ(10000, session->SendCommand("slow", nullptr, nullptr, 1, 1, 0, 1));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("No response from server!", boxes.Shown()[0].text);
  EXPECT_EQ(UINT(MB_ICONWARNING), boxes.Shown()[0].icon());
  NxSetIdleHandler(nullptr);

  // The late reply arrives while nothing waits; the next request gets its own.
  ASSERT_EQ("ok", server.Command("release"));
  ASSERT_TRUE(server.Rule("subject=next body=(body :mine (yes))"));
  NxSet *reply = nullptr;
  ASSERT_EQ(0, session->SendCommand("next", nullptr, &reply, 1, 1, 0, 1));
  EXPECT_STREQ("yes", get(reply->Find(NxAtom("body")), "mine"));
  nxset_release(reply);
}

TEST_F(SessionTest, ALateReplyToAGivenUpRequestNeverAnswersALaterOne) {
  // Many requests sent without waiting, before and after the one that gives
  // up: none of them may push the given-up request out of the session's memory.
  auto sendWithoutWaiting = [&](int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(0, session->SendCommand("keep-alive", nullptr, nullptr, 1, 0, 0, 1));
  };
  sendWithoutWaiting(70);
  ASSERT_TRUE(server.Rule("subject=slow mode=hold"));
  bool moved = false;
  NxSetIdleHandler([&](LONG) {
    if (!moved) {
      server.WaitRequests(71);
      clock.Advance(15001);
      moved = true;
    }
    return FALSE;
  });
  boxes.Answer(IDOK);
  ASSERT_EQ(10000, session->SendCommand("slow", nullptr, nullptr, 1, 1, 0, 1));
  NxSetIdleHandler(nullptr);
  sendWithoutWaiting(70);

  // The given-up request's reply comes while the next request waits, just
  // before that request's own reply: it is dropped, and the next request gets
  // its own answer without a mismatch.
  ASSERT_TRUE(server.Rule("subject=next releasefirst=1 body=(body :mine (yes))"));
  NxSet *reply = nullptr;
  ASSERT_EQ(0, session->SendCommand("next", nullptr, &reply, 1, 1, 0, 1));
  ASSERT_NE(nullptr, reply);
  EXPECT_STREQ("yes", get(reply->Find(NxAtom("body")), "mine"));
  EXPECT_STREQ("142", get(reply, "seq"));
  nxset_release(reply);
  ASSERT_EQ(1u, boxes.Shown().size());  // the time-out's only
  EXPECT_EQ("No response from server!", boxes.Shown()[0].text);
}

TEST_F(SessionTest, ARequestFromATimerDuringAWaitLeavesTheOuterReplyAlone) {
  struct KeepAlive : NxMessageTarget {
    CNxSession *session;
    int result = -1;
    LRESULT DispatchQueuedMessage(UINT message, WPARAM, LPARAM) override {
      if (message == WM_TIMER && result == -1) result = session->SendCommand("keep-alive", nullptr, nullptr, 1, 1, 0, 1);
      return 0;
    }
  } timer;
  timer.session = session.get();
  // The server keeps the outer reply until the timer's request arrives, then
  // answers both, the outer one first.
  ASSERT_TRUE(server.Rule("subject=load-rules mode=hold body=(body :outer (1))"));
  ASSERT_TRUE(server.Rule("subject=keep-alive releasefirst=1"));
  SetTimer(&timer, 1, 1000);
  bool moved = false;
  NxSetIdleHandler([&](LONG) {
    if (!moved) {
      server.WaitRequests(1);
      clock.Advance(1000);  // the keep-alive timer is due, the request not yet late
      moved = true;
    }
    return FALSE;
  });
  NxSet *reply = nullptr;
  EXPECT_EQ(0, session->SendCommand("load-rules", nullptr, &reply, 1, 1, 0, 1));
  EXPECT_EQ(0, timer.result);
  ASSERT_NE(nullptr, reply);
  EXPECT_STREQ("1", get(reply->Find(NxAtom("body")), "outer"));
  nxset_release(reply);
  KillTimer(&timer, 1);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SessionTest, ATimersRequestDuringALoginWaitLeavesTheLoginsAnswerAlone) {
  // The login's answer (a text set) arrives while a request sent from a
  // timer waits for its own reply: each must get its own.
  struct Refresh : NxMessageTarget {
    CNxSession *session;
    nxtest::ServerProcess *server;
    std::string answer;
    int result = -1;
    LRESULT DispatchQueuedMessage(UINT message, WPARAM, LPARAM) override {
      if (message != WM_TIMER || result != -1) return 0;
      server->Command("raw " + answer);  // on the wire before the timer's reply
      result = session->SendCommand("status-refresh", nullptr, nullptr, 1, 1, 0, 1);
      return 0;
    }
  } timer;
  timer.session = session.get();
  timer.server = &server;
  timer.answer = packetHex("(answer :major (1) :ipaddr (10.0.0.1))", 2);
  ASSERT_TRUE(server.Rule("subject=status-refresh"));
  SetTimer(&timer, 1, 1000);
  bool moved = false;
  NxSetIdleHandler([&](LONG) {
    if (!moved) {
      server.WaitRequests(1);
      clock.Advance(1000);  // the timer is due
      moved = true;
    } else if (timer.result != -1) {
      clock.Advance(16000);  // the timer's request is over: an answer still missing never comes
    }
    return FALSE;
  });
  NxSet *version = nxset_from_string("(version :major (1))");
  nxset_addref(version);
  NxSet *answer = nullptr;
  EXPECT_EQ(0, session->SendCommand(nullptr, version, &answer, 1, 1, 0, 1));
  nxset_release(version);
  KillTimer(&timer, 1);
  EXPECT_EQ(0, timer.result);
  ASSERT_NE(nullptr, answer);
  EXPECT_STREQ("10.0.0.1", get(answer, "ipaddr"));
  nxset_release(answer);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SessionTest, TheRightReplyAfterAMismatchedOneDoesNotFailTheNextRequest) {
  ASSERT_TRUE(server.Rule("subject=first seq=+1"));
  boxes.Answer(IDOK);
  EXPECT_EQ(10001, session->SendCommand("first", nullptr, nullptr, 1, 1, 0, 1));
  // The first request's own reply comes after all, just before the second's.
  ASSERT_TRUE(server.Rule("subject=second pre=" +
                          packetHex("(reply :type (reply) :subject (first) :seq (1) :status (ok))", 1)));
  EXPECT_EQ(0, session->SendCommand("second", nullptr, nullptr, 1, 1, 0, 1));
  EXPECT_EQ(1u, boxes.Shown().size());
}

TEST_F(SessionTest, NotificationsReachTheHandlerOfTheirSubject) {
  RecordingHandler note(session.get(), "operation-note");
  EXPECT_TRUE(note.IsRegistered());
  EXPECT_EQ(&note, session->FindHandler("operation-note"));
  ASSERT_TRUE(server.Notify("subject=unhandled body=(body :x (1))"));
  ASSERT_TRUE(server.Notify("subject=operation-note body=(body :text (Installing))"));
  pumpUntil([&] { return !note.bodies.empty(); });
  EXPECT_NE(std::string::npos, note.bodies[0].find("Installing"));
  EXPECT_EQ(1, session->GetNotified());

  // A second handler replaces the first; destroying the first keeps the second.
  auto first = std::make_unique<RecordingHandler>(session.get(), "operation-done");
  RecordingHandler second(session.get(), "operation-done");
  EXPECT_FALSE(first->IsRegistered());
  first.reset();
  EXPECT_TRUE(second.IsRegistered());
  ASSERT_TRUE(server.Notify("subject=operation-done body=(body :operation-ok (true))"));
  pumpUntil([&] { return !second.bodies.empty(); });

  EXPECT_EQ(1, second.Unregister());
  EXPECT_EQ(nullptr, session->FindHandler("operation-done"));
  EXPECT_EQ(0, second.Unregister());
}

// A handler may keep the notification (or a part of it) by taking a reference:
// the session's release after the call leaves it alive, and the handler's own
// release frees it.
TEST_F(SessionTest, AHandlersReferenceKeepsTheNotificationAlive) {
  struct Keeper : CNxNotifyHandler {
    using CNxNotifyHandler::CNxNotifyHandler;
    std::vector<NxSet *> kept, keptBodies;
    void OnNotification(NxSet *set) override {
      kept.push_back(nxset_addref(set));
      keptBodies.push_back(nxset_addref(set->Find(NxAtom("body"))));
    }
  } keeper(session.get(), "operation-note");
  ASSERT_TRUE(server.Notify("subject=operation-note body=(body :text (Installing))"));
  ASSERT_TRUE(server.Notify("subject=operation-note body=(body :text (Done))"));
  pumpUntil([&] { return keeper.kept.size() == 2; });
  const char *texts[] = {"Installing", "Done"};
  for (size_t i = 0; i < 2; ++i) {
    NxSet *set = keeper.kept[i];
    // One reference left: the handler's.
    EXPECT_EQ(2, set->RefCount() & ~1);
    EXPECT_STREQ("operation-note", get(set, "subject"));
    EXPECT_EQ(keeper.keptBodies[i], set->Find(NxAtom("body")));
    EXPECT_STREQ(texts[i], get(keeper.keptBodies[i], "text"));
    nxset_release(set);
    // The body outlives the set it came in while its own reference lasts.
    EXPECT_EQ(2, keeper.keptBodies[i]->RefCount() & ~1);
    EXPECT_STREQ(texts[i], get(keeper.keptBodies[i], "text"));
    nxset_release(keeper.keptBodies[i]);
  }
}

TEST_F(SessionTest, ANotificationWithoutHandlerLeavesNotifiedAlone) {
  RecordingHandler other(session.get(), "operation-note");
  ASSERT_TRUE(server.Notify("subject=nobody-listens"));
  ASSERT_TRUE(server.Rule("subject=sync"));
  // The reply comes after the notification on the same stream.
  EXPECT_EQ(0, session->SendCommand("sync", nullptr, nullptr, 1, 1, 0, 1));
  EXPECT_EQ(0, session->GetNotified());
  EXPECT_TRUE(other.bodies.empty());
}

TEST_F(SessionTest, AWaitEndsAtOnceWhenTheServerClosesAndLaterSendsFail) {
  RecordingHandler closed(session.get(), "AppOnCloseSocket");
  ASSERT_TRUE(server.Rule("subject=lock-database mode=close"));
  NxSetIdleHandler([&](LONG) {
    if (session->IsClosed()) {
      ADD_FAILURE() << "the wait went on after the close";
      clock.Advance(100000);
    }
    return FALSE;
  });
  EXPECT_EQ(10000, session->SendCommand("lock-database", nullptr, nullptr, 1, 1, 0, 1));
  ASSERT_EQ(1u, closed.bodies.size());
  EXPECT_EQ("<null>", closed.bodies[0]);
  // The close handler tells the person; the request adds no box of its own,
  // and never calls the closed connection a silent server.
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;

  // Nothing can be sent any more: a failure, not a success, and no wait.
  EXPECT_EQ(10000, session->SendCommand("keep-alive", nullptr, nullptr, 1, 0, 0, 1));
  EXPECT_EQ(10000, session->SendCommand("keep-alive", nullptr, nullptr, 1, 1, 0, 1));
  EXPECT_EQ(10000, session->SendCommandAwaitNotification("open-log", nullptr));
  EXPECT_TRUE(boxes.Shown().empty());
}

// Without a close handler the request itself says that the server closed
// the connection, at once and once: not "No response from server!".
TEST_F(SessionTest, AWaitEndedByACloseSaysTheServerClosedIt) {
  ASSERT_TRUE(server.Rule("subject=lock-database mode=close"));
  boxes.Answer(IDOK);
  EXPECT_EQ(10000, session->SendCommand("lock-database", nullptr, nullptr, 1, 1, 0, 1));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("The management server closed the connection.", boxes.Shown()[0].text);
  EXPECT_EQ(UINT(MB_ICONSTOP), boxes.Shown()[0].icon());
  EXPECT_EQ(10000, session->SendCommand("keep-alive", nullptr, nullptr, 1, 1, 0, 1));
  EXPECT_EQ(1u, boxes.Shown().size()) << "said once";
}

TEST_F(SessionTest, AwaitingANotificationReturnsOnceAHandlerGotOne) {
  RecordingHandler data(session.get(), "log-data");
  ASSERT_TRUE(server.Rule("subject=open-log mode=none notify=log-data notifybody=(body%20:records%20(3))"));
  EXPECT_EQ(0, session->SendCommandAwaitNotification("open-log", nullptr));
  ASSERT_EQ(1u, data.bodies.size());
  EXPECT_NE(std::string::npos, data.bodies[0].find("records"));
  std::vector<NxSet *> r = requests();
  ASSERT_EQ(1u, r.size());
  EXPECT_STREQ("true", get(r[0], "no-reply"));
  EXPECT_STREQ("1", get(r[0], "seq"));
  Release(r);
}

TEST_F(SessionTest, TheTextFormRequestHandsOutTheAnswer) {
  // The login's form: the body itself as a text set, the answer a text set.
  ASSERT_TRUE(server.Rule("subject=x"));  // not used: text sets are not commands
  NxSet *version = nxset_from_string("(version :major (1) :type (rule-editor))");
  nxset_addref(version);
  bool sent = false;
  NxSetIdleHandler([&](LONG) {
    if (!sent) {
      server.WaitRequests(1);
      server.Command("raw " + packetHex("(answer :major (1) :ipaddr (10.0.0.1))", 2));
      sent = true;
    }
    return FALSE;
  });
  NxSet *answer = nullptr;
  EXPECT_EQ(0, session->SendCommand(nullptr, version, &answer, 0, 1, 0, 0));
  ASSERT_NE(nullptr, answer);
  EXPECT_STREQ("10.0.0.1", get(answer, "ipaddr"));
  nxset_release(answer);
  nxset_release(version);
  auto reqs = server.Requests();
  ASSERT_EQ(1u, reqs.size());
  EXPECT_EQ(2, reqs[0].first);
}

TEST_F(SessionTest, ServerFactsAndPortsFromTheLogin) {
  EXPECT_EQ(-1, session->GetServerRelease(nullptr, nullptr));
  session->SetVersionReply(nxset_from_string("(v :encryption_on (true) :motif_client (TRUE) :release (41))"));
  session->SetServerRelease(4, 1);
  int major = 0, minor = 0;
  EXPECT_EQ(4, session->GetServerRelease(&major, &minor));
  EXPECT_EQ(1, minor);
  EXPECT_EQ(1, session->GetServerFlag("encryption_on", 0));
  EXPECT_EQ(0, session->GetServerFlag("motif_client", 1));  // exactly "true"
  EXPECT_EQ(1, session->GetServerFlag("absent", 1));
  EXPECT_STREQ("41", session->GetServerString("release", "x"));
  EXPECT_STREQ("x", session->GetServerString("absent", "x"));
  EXPECT_EQ(41, session->GetServerInt("release", 0));
  EXPECT_EQ(8998u, CNxSession::DefaultPort("global-rule-editor"));
  EXPECT_EQ(8998u, CNxSession::DefaultPort("multi-domain-gui"));
  EXPECT_EQ(258u, CNxSession::DefaultPort("rule-editor"));
  EXPECT_EQ(258u, CNxSession::DefaultPort("Global-Rule-Editor"));  // the kind compares exactly
  EXPECT_EQ(nullptr, session->GetBinarySubject());

  // The program's version hook over its session.
  static CNxSession *current = nullptr;
  int ma = 0, mi = 0;
  current = nullptr;
  NxSetAppHooks({nullptr, [] { return current; }, NxSessionServerVersion, nullptr});
  EXPECT_EQ(4, GetServerVersion(&ma, &mi));
  EXPECT_EQ(1, mi);
  session->SetServerRelease(3, 0);
  current = session.get();
  EXPECT_EQ(3, GetServerVersion(&ma, &mi));
  EXPECT_EQ(0, mi);
}

TEST_F(SessionTest, NoticesDuringAHandlersLoopAreReadAfterItInOrder) {
  struct Ordered : CNxNotifyHandler {
    std::vector<std::string> *order;
    std::function<void()> inside;
    Ordered(CNxSession *s, const char *subject, std::vector<std::string> *o) : CNxNotifyHandler(s, subject), order(o) {}
    void OnNotification(NxSet *) override {
      order->push_back(GetSubject());
      if (inside) inside();
    }
  };
  std::vector<std::string> order;
  Ordered n1(session.get(), "n1", &order), n2(session.get(), "n2", &order), n3(session.get(), "n3", &order);
  // The first handler runs a loop of its own, as a dialog would; the notice of
  // the next packet is dispatched there but must not read inside it.
  n1.inside = [&] {
    while (!NxHasMessage(NX_MSG_SOCKET)) NxWaitMessage(NX_MSG_SOCKET, -1);
    EXPECT_TRUE(NxPumpMessage(NX_MSG_SOCKET));
    EXPECT_EQ(1u, order.size());
  };
  ASSERT_EQ("ok", server.Command("raw " + packetHex("(n :type (notification) :subject (n1))", 1) +
                                 packetHex("(n :type (notification) :subject (n2))", 1) +
                                 packetHex("(n :type (notification) :subject (n3))", 1)));
  pumpUntil([&] { return order.size() == 3; });
  EXPECT_EQ((std::vector<std::string>{"n1", "n2", "n3"}), order);
}

// A follower hears the reply its request gave up on, once, when it comes; a
// request answered in time, a forgotten follow and a later request's own
// reply reach nobody else.
TEST_F(SessionTest, AFollowedRequestsLateReplyGoesToItsFollower) {
  // The next request times out once the server has it.
  auto timeOut = [&] {
    const size_t recorded = server.Requests().size() + 1;
    auto moved = std::make_shared<bool>(false);
    NxSetIdleHandler([this, recorded, moved](LONG) {
      if (!*moved) {
        server.WaitRequests(recorded);
        clock.Advance(15001);
        *moved = true;
      }
      return FALSE;
    });
  };
  std::vector<std::string> heard;
  int owner = 0;
  auto follow = [&](const char *who) {
    session->FollowLateReply(&owner, [&heard, who](NxSet *late) {
      heard.push_back(std::string(who) + ":" + get(late->Find(NxAtom("body")), "said"));
    });
  };
  // A held "slow" request, followed by who, given up on at its time-out; the
  // server keeps its reply, said, until released.
  auto giveUp = [&](const char *said, const char *who) {
    ASSERT_TRUE(server.Rule(std::string("subject=slow mode=hold body=(body :said (") + said + "))"));
    follow(who);
    timeOut();
    boxes.Answer(IDOK);
    EXPECT_EQ(10000, session->SendCommand("slow", nullptr, nullptr, 1, 1, 0, 1));
    NxSetIdleHandler(nullptr);
  };

  // Answered in time: the follow goes with the request.
  ASSERT_TRUE(server.Rule("subject=quick body=(body :said (now))"));
  follow("quick");
  EXPECT_EQ(0, session->SendCommand("quick", nullptr, nullptr, 1, 1, 0, 1));
  EXPECT_FALSE(session->FollowsLateReply(&owner));

  EXPECT_EQ("", session->FollowedSubject(session->GetSequence()));

  // Given up: its late reply goes to the follower, which nothing else gets.
  ASSERT_NO_FATAL_FAILURE(giveUp("late", "slow"));
  EXPECT_TRUE(session->FollowsLateReply(&owner));
  const int slow = session->GetSequence();
  EXPECT_EQ("slow", session->FollowedSubject(slow)) << "a followed request is named by its subject";
  ASSERT_EQ("ok", server.Command("release"));
  // The next request, sent meanwhile, gets its own reply; the late one goes
  // to the follower while it waits.
  ASSERT_TRUE(server.Rule("subject=next body=(body :said (mine))"));
  NxSet *reply = nullptr;
  ASSERT_EQ(0, session->SendCommand("next", nullptr, &reply, 1, 1, 0, 1));
  EXPECT_STREQ("mine", get(reply->Find(NxAtom("body")), "said"));
  nxset_release(reply);
  EXPECT_EQ((std::vector<std::string>{"slow:late"}), heard);
  EXPECT_FALSE(session->FollowsLateReply(&owner));
  EXPECT_EQ("", session->FollowedSubject(slow)) << "its late reply came: no longer followed";

  // Forgotten before its reply comes: nobody hears it.
  ASSERT_NO_FATAL_FAILURE(giveUp("again", "forgotten"));
  session->ForgetLateReplies(&owner);
  ASSERT_EQ("ok", server.Command("release"));
  ASSERT_TRUE(server.Rule("subject=next body=(body :said (mine))"));
  ASSERT_EQ(0, session->SendCommand("next", nullptr, nullptr, 1, 1, 0, 1));
  EXPECT_EQ((std::vector<std::string>{"slow:late"}), heard);
  EXPECT_EQ(2u, boxes.Shown().size());
}

}  // namespace
