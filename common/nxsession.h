// The session: the connection as the programs use it. Requests go out as
// command sets and wait for their reply in a nested loop that lets only
// timers, paints and socket notices run; notifications go to handlers
// registered by subject; binary data updates go to the handler of one chosen
// subject; the loss of the connection reaches the "AppOnCloseSocket" handler.
//
// Request results: 0 success (or sent without waiting), 10000 no reply within
// the time-out (also: not sent, or the connection closed meanwhile), 10001 a
// reply whose seq or subject does not match, 10002 an error reply without an
// error code, else the reply's error code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/nxconnect.h"
#include "platform/core/object.h"

class NxSet;
class CNxSession;

constexpr int NX_RESULT_NO_REPLY = 10000;
constexpr int NX_RESULT_MISMATCH = 10001;
constexpr int NX_RESULT_UNKNOWN_ERROR = 10002;

// A handler of one notification subject. It registers itself on construction
// and unregisters on destruction; a newer handler of the same subject replaces
// it, and then destroying the older one leaves the newer registered.
class CNxNotifyHandler : public CObject {
  DECLARE_DYNAMIC(CNxNotifyHandler)
public:
  CNxNotifyHandler(CNxSession *session, const char *subject);
  virtual ~CNxNotifyHandler();
  CNxNotifyHandler(const CNxNotifyHandler &) = delete;
  CNxNotifyHandler &operator=(const CNxNotifyHandler &) = delete;

  // The set belongs to the session; keep a reference to keep anything of it.
  // The close handler ("AppOnCloseSocket") gets a null set.
  virtual void OnNotification(NxSet *set) = 0;
  virtual void OnBinaryData(const unsigned char *data, int length);

  // Whether the session maps this handler's subject to this handler.
  int IsRegistered() const;
  int Register(CNxSession *session);
  int Unregister();
  const char *GetSubject() const { return m_subject.c_str(); }
  CNxSession *GetSession() const { return m_session; }

private:
  std::string m_subject;
  CNxSession *m_session;
  friend class CNxSession;
};

// What a program's GetServerVersion hook returns: with a session (GetSession)
// the release the server reported at login, without one 4 and 1.
int NxSessionServerVersion(int *major, int *minor);

class CNxSession : public CNxConnection {
public:
  CNxSession();
  ~CNxSession() override;

  // The socket part of connecting: a fresh socket to server on the port of
  // the client kind (8998 for "global-rule-editor" and "multi-domain-gui",
  // else 258), overridden by the registry value Port. 1 when connected.
  int ConnectSocket(const char *server, const char *clientKind);
  static UINT DefaultPort(const char *clientKind);
  // Why the last Connect failed, for the program's "Cannot connect to
  // server!": the server, the port and what went wrong ("127.0.0.1, port
  // 258: connection refused"). Empty when it did not fail that way, or when
  // the login has told the person itself (its own box, "No response from
  // server!", a key the person refused).
  const char *GetConnectFailure() const { return m_connectFailure.c_str(); }

  // The socket's own Connect (host, port) stays reachable beside the login's.
  using CNxConnection::Connect;
  // The login (common/nxlogin.cpp). Connect: a fresh socket, then Login.
  // Both return 1 once logged in with the session cipher on; *error (when
  // given) gets 1 authentication failed, 2 not authorized for this program,
  // 3 audit log not written (the server's codes) or 20 no answer.
  int Connect(const char *server, const char *user, const char *password, const char *clientKind,
              unsigned *error);
  int Login(const char *server, const char *user, const char *password, const char *clientKind, unsigned *error);
  // 1 when the server's version reply is one this client works with.
  int CheckServerVersion(NxSet *serverReply, NxSet *ours, int *majorRelease, int *minorRelease);
  // 1 when the server's key in the exchange's answer is the pinned one or the
  // user accepts it (then it is pinned); 0 ends the login.
  int CheckServerKey(NxSet *answer, const char *server);

  // Sends a request and, with wait, waits for its reply. body is not changed
  // or taken: the caller keeps and releases its own. *reply (when reply is
  // given) receives the reply, which the caller then owns. A null subject
  // sends body itself as a text set (the login's messages) and any answer is
  // handed out.
  int SendCommand(const char *subject, NxSet *body, NxSet **reply, int showError, int wait, int async,
                  int numbered);
  // 0 for status "ok" (any case); else the error code, or 10002 without a
  // usable one. With showError a non-empty error-text is shown.
  int CheckReplyStatus(NxSet *reply, int showError);
  // A reply that comes after its request gave up waiting (the time-out's "No
  // response from server!") still tells what the server did. The next
  // numbered request that waits is followed: should it time out, its reply,
  // when it comes later on the same connection with a matching subject, goes
  // to onLate (the set belongs to the session during the call). A request
  // that gets its reply in time, or fails otherwise, forgets onLate. A
  // numbered request sent without waiting right after it is followed too:
  // an answer the server gives it goes to onLate. owner names who asks,
  // for ForgetLateReplies.
  using LateReply = std::function<void(NxSet *reply)>;
  void FollowLateReply(const void *owner, LateReply onLate);
  // Drops every follow owner asked for (an owner that goes, or whose newer
  // request settles what an older one's late reply would say).
  void ForgetLateReplies(const void *owner);
  bool FollowsLateReply(const void *owner) const;
  // The subjects of the requests followed for owner whose late replies
  // have not come, in the order sent.
  std::vector<std::string> FollowedSubjects(const void *owner) const;
  // A window that waits on the request numbered number for more than its
  // reply (a long operation's end, which only a reply that accepts the
  // request can bring): its reply, should it come after the time-out with
  // the same subject, is shown to watch first, while the connection is
  // read. A watch that takes it (true) keeps it from the request's
  // follower: the window tells it. Stands until ForgetLateWatch.
  using LateWatch = std::function<bool(NxSet *reply)>;
  void WatchLateReply(int number, const char *subject, LateWatch watch);
  void ForgetLateWatch(int number);
  // The subject of the request numbered number whose late reply is
  // followed ("" when none is): what the work that sent it says of it.
  std::string FollowedSubject(int number) const;
  // A program the person may end while a request waits (the viewers): the
  // wait takes File > Exit and the main window's close (NxEndableWaitHold,
  // platform/qt/heldwait.h). Either gives the request up at once, without a
  // word: its answer, late or never, is nobody's. From then on the program
  // is ending: every request that would wait fails at once (unsent,
  // NX_RESULT_NO_REPLY) and says nothing, and no late answer is followed,
  // so the end the person asked for runs as soon as the command has unwound.
  void SetEndableWaits(bool endable) { m_endableWaits = endable; }
  bool IsEnding() const { return m_ending; }
  // Whether a request waits for its reply now.
  bool IsWaiting() const { return m_waiters != nullptr; }
  // Told when the outermost wait begins (true) and when it ends (false): a
  // program says meanwhile that it waits for the server.
  void SetWaitWatch(std::function<void(bool waiting)> watch) { m_waitWatch = std::move(watch); }
  // A run: the requests of one piece of work (a command a person picked, a
  // save, an object stored or removed), whose outcome is done, refused or
  // not known; it is the one place that knows which. Runs nest: a save run
  // inside Install's. While a run stands, each numbered request that waits
  // (and is not sent from within another's wait) belongs to it, and is
  // followed for owner as FollowLateReply follows one. Once one of them
  // has gone unanswered (in this run or one around it), the rest are sent
  // without waiting and followed at once: the server answers in order, so
  // their answers cannot come before its, and the one "No response from
  // server!" says it for all. With goOn, such a request that wants no reply
  // back returns 0, so that the work goes on as if it were done; its owner
  // learns the truth from EndRun and the late answers.
  // A refusal of a request sent with showError is told once for all the
  // runs that stand: by the outermost run's teller (which names the
  // command), else as the server's text alone; the later refusals of the
  // same work say nothing more.
  using RefusalTeller = std::function<void(const char *subject, const char *reason)>;
  void BeginRun(const void *owner, LateReply onLate, bool goOn, RefusalTeller tell = nullptr);
  struct RunEnd {
    std::vector<int> unanswered;  // the numbers followed, in order
    bool lost = false;            // a request found the connection gone
    int notAnswered = 0;          // requests of the run that got no answer
    // The run's first refusal: its subject and the server's reason.
    bool refused = false;
    std::string refusedSubject;
    std::string reason;
    bool Known() const { return notAnswered == 0 && !lost; }
  };
  RunEnd EndRun();
  // A run inside the standing one for a step that the server runs apart
  // from the others of the work (Install's batches, each its own operation
  // with its own end): an earlier step's silence does not hold it, its
  // request waits for its own answer; its late answers go where the
  // standing run's go. Ended by EndRun, which tells the work around it.
  void BeginStep();
  // The late answer to the request numbered number came, and the work that
  // sent it took it in its own wait (an operation's window): the standing
  // runs count it answered again, so that what comes after it waits for
  // its own answers.
  void NoteLateAnswerTaken(int number);
  // Whether a request of the standing runs got no answer: the rest of that
  // work is sent without waiting.
  bool IsRunUnanswered() const;
  // A refusal the caller read itself (a request sent without showError):
  // told as a showError refusal is, once for the standing runs. Without a
  // run, the reason alone in a box.
  void TellRefusal(const char *subject, const char *reason);
  // How a refusal is told that no standing run's teller tells (a request
  // sent with showError outside any run, or in runs without a teller): a
  // program names there what was refused. Without one, the reason alone.
  void SetPlainRefusalTeller(RefusalTeller tell) { m_plainTeller = std::move(tell); }
  // The owner of every late answer nobody else follows: a request that
  // waits and gets no answer in time, sent by work that follows none of its
  // own (a question's window, a send of one piece of work whose run follows
  // nothing), is followed for it all the same, so that no late answer goes
  // untold. Its reply comes with the request's subject.
  using PlainLateReply = std::function<void(const char *subject, NxSet *reply)>;
  void SetPlainLateFollower(PlainLateReply follow) { m_plainFollow = std::move(follow); }
  // Who follows for it, for FollowsLateReply and ForgetLateReplies.
  const void *PlainLateOwner() const { return &m_plainFollow; }
  // A refusal that comes after its request's time-out and that the work
  // that sent it tells (an operation's window that still waited): a run's
  // teller tells it as TellRefusal does; without one the plain late teller,
  // which names what was refused though no window asks any more.
  void TellLateRefusal(const char *subject, const char *reason);
  void SetPlainLateTeller(RefusalTeller tell) { m_plainLateTeller = std::move(tell); }
  // The refusal told by a caller's own report instead of a box: noted in
  // the standing runs, so that nothing of the same work boxes it again.
  void NoteRefusalTold(const char *subject, const char *reason);
  // Whether a refusal of the standing runs has been told.
  bool IsRefusalTold() const;
  // Sends a numbered no-reply command and returns once a handler has been
  // given a notification or binary data (0), or the connection ended (10000).
  // Every message is dispatched meanwhile.
  int SendCommandAwaitNotification(const char *subject, NxSet *body);

  int AddHandler(CNxNotifyHandler *handler);
  // Removes the handler's subject when it maps to this handler: 1, else 0.
  int RemoveHandler(CNxNotifyHandler *handler);
  CNxNotifyHandler *FindHandler(const char *subject) const;
  void SetAwaitingReply(int awaiting) { m_awaitingReply = awaiting; }

  // What the login learnt: the server's version reply (taken over), release, permissions.
  void SetVersionReply(NxSet *reply);
  NxSet *GetVersionReply() const { return m_versionReply; }
  int GetServerFlag(const char *name, int def) const;
  const char *GetServerString(const char *name, const char *def) const;
  int GetServerInt(const char *name, int def) const;
  void SetServerRelease(int major, int minor) { m_serverMajor = major; m_serverMinor = minor; }
  int GetServerRelease(int *major, int *minor) const;
  uint32_t GetPermissions() const { return m_permissions; }
  void SetPermissions(uint32_t permissions) { m_permissions = permissions; }
  // The number of the last numbered command sent (0 before the first).
  int GetSequence() const { return m_sequence; }
  // 1 once a registered handler has been given a notification or binary data.
  int GetNotified() const { return m_notified; }
  // Whether the server closed the connection.
  bool IsClosed() const { return m_closed; }
  // The same, counting a close that has arrived behind the last reply read
  // but whose notice has not been dispatched yet: that close is taken in
  // now, told by the close handler as its notice would be. For an answer
  // judged a failure, which a close right behind it must not turn into
  // words of its own (the close's are the ones that hold).
  bool IsClosedByNow();
  // A request whose connection closes, or gives way to a new one, while it
  // waits then fails without "No response from server!": for a program whose
  // close handler tells the user of the lost connection itself, so that the
  // one outage is not told twice.
  void SetQuietOnClose(bool quiet) { m_quietOnClose = quiet; }
  bool IsQuietOnClose() const { return m_quietOnClose; }
  // Notes why the login failed (see GetConnectFailure); empty: told already.
  void SetConnectFailure(const char *reason);

  virtual void SetBinarySubject(const char *subject);
  virtual const char *GetBinarySubject() const;
  virtual void EnableBinary() { m_binaryEnabled = 1; }
  virtual void DisableBinary() { m_binaryEnabled = 0; }
  virtual int IsBinaryEnabled() const { return m_binaryEnabled; }
  // One waiting paint (0), else one socket notice (1), else nothing (0).
  virtual int PumpSocketMessages();
  // One waiting paint (0), else any one message (1), else nothing (0).
  virtual int PumpMessages();

  void OnClose(int error) override;
  void OnReply(NxSet *set) override;
  void OnNotification(NxSet *set) override;
  void OnBinaryData(const unsigned char *data, int length) override;
  void OnStringSet(NxSet *set) override;

private:
  // The socket's connect, waited for as a request's answer is in a program
  // whose waits the person may end: 0, or why it failed.
  int connectHeld(const char *server, UINT port);
  // One request waiting for its reply; nested requests (sent from a timer
  // during another's wait) stack up, and each takes the reply with its number.
  struct Waiter {
    int number;
    bool textForm;
    NxSet *reply;
    Waiter *outer;
  };
  Waiter *m_waiters;
  int m_sequence;
  int m_notified;
  int m_awaitingReply;
  NxSet *m_versionReply;
  uint32_t m_permissions;
  int m_serverMajor;
  int m_serverMinor;
  bool m_hasBinarySubject;
  std::string m_binarySubject;
  std::unordered_map<std::string, CNxNotifyHandler *> m_handlers;
  bool m_closed;
  bool m_quietOnClose = false;
  bool m_endableWaits = false;
  bool m_ending = false;
  std::function<void(bool)> m_waitWatch;
  // The close was given to the "AppOnCloseSocket" handler, which tells it.
  bool m_closeHandled = false;
  std::string m_connectFailure;
  std::string m_connectAddress;  // "SERVER, port N" of the last connection
  // Counts the connections made: a request waits only on the one it went out on.
  unsigned m_connection = 0;
  // Numbers of requests that gave up waiting (time-out, mismatch): a reply
  // that comes for one of them later is dropped instead of confusing another
  // request. Requests sent without waiting get no reply and are not kept, so
  // each entry leaves with its own late reply and nothing else pushes it out.
  std::unordered_set<int> m_abandoned;
  // The given-up requests whose late reply someone waits for, by number.
  struct Follow {
    const void *owner;
    std::string subject;
    LateReply onLate;
  };
  std::unordered_map<int, Follow> m_follows;
  struct Watch {
    std::string subject;
    LateWatch watch;
  };
  std::unordered_map<int, Watch> m_watches;
  struct Run {
    const void *owner;
    LateReply onLate;
    bool goOn;
    RefusalTeller tell;
    RunEnd end;
    bool told = false;  // a refusal of this run has been told
    bool apart = false;  // a step: the silence of the runs around it holds it not
  };
  // The standing runs, outermost first.
  std::vector<Run *> m_runs;
  RefusalTeller m_plainTeller;
  RefusalTeller m_plainLateTeller;
  PlainLateReply m_plainFollow;
  // Notes a refusal in every standing run; true when none had told one yet.
  bool noteRefusal(const char *subject, const char *reason);
  // What FollowLateReply asked for the next waiting request.
  const void *m_nextFollowOwner = nullptr;
  LateReply m_nextFollow;
  // The numbers of the latest requests sent without waiting, apart from the
  // given-up ones: a server that answers one anyway does not confuse the
  // request that waits then.
  static constexpr int kUnawaited = 64;
  int m_unawaited[kUnawaited];
  int m_unawaitedNext;

  void abandon(int number);
  // Says that a waited-for reply will not come: "No response from server!",
  // or, when the connection was lost, that the server closed it.
  void tellNoReply(bool lost);
  NxSet *buildCommand(const char *subject, NxSet *body, int number, bool noReply, bool async);
  void deliverReply(NxSet *set, bool textForm);
};
