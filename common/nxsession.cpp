#include "common/nxsession.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <strings.h>

#include "common/lostrequest.h"
#include "common/registry.h"
#include "nxset/nxset.h"
#include "nxu/error.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/endsignals.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/core/takebackbox.h"
#include "platform/qt/heldwait.h"

namespace {

std::string &LostRequestSubject()
{
  static std::string subject;
  return subject;
}

}  // namespace

const std::string &NxLostRequestSubject() { return LostRequestSubject(); }

void NxNoteLostRequest(const char *subject) { LostRequestSubject() = subject ? subject : ""; }

namespace {

std::string &LastSentSubject()
{
  static std::string subject;
  return subject;
}

}  // namespace

const std::string &NxLastSentSubject() { return LastSentSubject(); }

namespace {

const char *attrText(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

void addLeaf(NxSet *set, const char *key, const char *text) { set->Add(NxAtom(key), new NxSet(NxAtom(text))); }

constexpr UINT kWaitClasses = NX_MSG_TIMER | NX_MSG_PAINT | NX_MSG_SOCKET;

}  // namespace

int NxSessionServerVersion(int *major, int *minor) {
  if (CNxSession *s = GetSession()) return s->GetServerRelease(major, minor);
  if (major) *major = 4;
  if (minor) *minor = 1;
  return 4;
}

IMPLEMENT_DYNAMIC(CNxNotifyHandler, CObject)

CNxNotifyHandler::CNxNotifyHandler(CNxSession *session, const char *subject)
    : m_subject(subject ? subject : ""), m_session(nullptr) {
  if (session) Register(session);
}

CNxNotifyHandler::~CNxNotifyHandler() {
  if (IsRegistered()) Unregister();
}

void CNxNotifyHandler::OnBinaryData(const unsigned char *, int) {}

int CNxNotifyHandler::IsRegistered() const {
  return m_session && m_session->FindHandler(m_subject.c_str()) == this;
}

int CNxNotifyHandler::Register(CNxSession *session) {
  if (!session) return 0;
  session->AddHandler(this);
  m_session = session;
  return 1;
}

int CNxNotifyHandler::Unregister() {
  if (m_session && m_session->RemoveHandler(this)) {
    m_session = nullptr;
    return 1;
  }
  return 0;
}

CNxSession::CNxSession()
    : m_waiters(nullptr), m_sequence(0), m_notified(0), m_awaitingReply(1), m_versionReply(nullptr),
      m_permissions(0), m_serverMajor(-1), m_serverMinor(-1), m_hasBinarySubject(false), m_closed(false), m_unawaited{}, m_unawaitedNext(0) {}

CNxSession::~CNxSession() {
  takeBackNoReplyBoxes();
  for (Run *run : m_runs) delete run;
  nxset_release(m_versionReply);
  // Handlers outlive the session in some programs' teardown: they must not
  // reach back into it.
  for (auto &entry : m_handlers)
    if (entry.second->m_session == this) entry.second->m_session = nullptr;
}

UINT CNxSession::DefaultPort(const char *clientKind) {
  if (clientKind && (!strcmp(clientKind, "global-rule-editor") || !strcmp(clientKind, "multi-domain-gui")))
    return 8998;
  return 258;
}

namespace {

// What went wrong with a connection, in the words of a sentence.
std::string socketReason(int error) {
  switch (error) {
    case WSAECONNREFUSED: return "connection refused (nothing answers on that port)";
    case WSAETIMEDOUT: return "no answer in time";
    case WSAHOST_NOT_FOUND: return "the server's name is not known";
    case EHOSTUNREACH: return "the host cannot be reached";
    case ENETUNREACH: return "the network cannot be reached";
    case WSAECONNRESET: return "the connection was reset";
    default: break;
  }
  std::string text = strerror(error);
  if (!text.empty()) text[0] = char(tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

int CNxSession::ConnectSocket(const char *server, const char *clientKind) {
  Close();
  ResetReceiveState();
  m_closed = false;
  m_closeHandled = false;
  m_connectFailure.clear();
  ++m_connection;
  m_follows.clear();  // nothing of the old connection answers on the new one
  UINT port = UINT(RegGetServerPort(DefaultPort(clientKind)));
  m_connectAddress = std::string(server ? server : "") + ", port " + std::to_string(port);
  if (!Create()) {
    m_connectFailure = m_connectAddress + ": " + socketReason(GetLastError());
    return 0;
  }
  int error = 0;
  if (m_endableWaits) {
    error = connectHeld(server, port);
  } else {
    SetDeadline(NxNowMs() + int64_t(GetReplyTimeout()) * 1000);
    error = Connect(server, port) ? 0 : GetLastError();
    SetDeadline(-1);
  }
  if (error && !m_ending) m_connectFailure = m_connectAddress + ": " + socketReason(error);
  return error ? 0 : 1;
}

int CNxSession::connectHeld(const char *server, UINT port) {
  if (CAsyncSocket::Connect(server, port)) return 0;
  if (GetLastError() != WSAEWOULDBLOCK) return GetLastError();
  // A server that takes no more connections leaves the wait to its time-out;
  // meanwhile the person may end the program, as in the login's own waits.
  const int64_t start = NxNowMs();
  const int64_t limit = int64_t(GetReplyTimeout()) * 1000;
  auto until = [&] {
    const int64_t ending = NxEndSignalReplyDeadline();
    return ending >= 0 ? std::min(start + limit, std::max(start, ending)) : start + limit;
  };
  int error = 0;
  {
    NxEndableWaitHold hold;
    NxPumpScope scope(hold.Holds() ? kWaitClasses | NX_MSG_INPUT : kWaitClasses);
    for (;;) {
      pollfd p{static_cast<int>(m_hSocket), POLLOUT, 0};
      if (poll(&p, 1, 0) > 0) {
        socklen_t len = sizeof error;
        getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &error, &len);
        break;
      }
      if (hold.Ended()) m_ending = true;
      if (m_ending || NxNowMs() > until()) {
        error = ETIMEDOUT;
        break;
      }
      if (NxPumpMessage(NX_MSG_TIMER)) continue;
      hold.Step(until() + 1);
    }
  }
  if (error) {
    Close();
    return error;
  }
  ConnectWaited();
  return 0;
}

void CNxSession::SetConnectFailure(const char *reason) {
  m_connectFailure = reason && *reason ? m_connectAddress + ": " + reason : std::string();
}

NxSet *CNxSession::buildCommand(const char *subject, NxSet *body, int number, bool noReply, bool async) {
  NxSet *cmd = new NxSet(NxAtom("command"));
  addLeaf(cmd, "type", "command");
  addLeaf(cmd, "subject", subject);
  if (number) addLeaf(cmd, "seq", std::to_string(number).c_str());
  if (noReply) addLeaf(cmd, "no-reply", "true");
  if (async) addLeaf(cmd, "guisync-srvrasync", "true");
  // A shallow copy carries the body, so that releasing the command never
  // touches the caller's own reference, whatever its count.
  if (body) cmd->Add(NxAtom("body"), nxset_copy(body, 0));
  return cmd;
}

int CNxSession::SendCommand(const char *subject, NxSet *body, NxSet **reply, int showError, int wait, int async,
                            int numbered) {
  if (reply) *reply = nullptr;
  // Taken at once, so that a request sent from a timer during the wait is
  // never the one followed.
  LateReply onLate = std::move(m_nextFollow);
  const void *lateOwner = m_nextFollowOwner;
  m_nextFollow = nullptr;
  m_nextFollowOwner = nullptr;
  // A request of the run that stands: followed for it, unless someone asked
  // for this one alone.
  Run *run = !m_runs.empty() && subject && numbered && wait && !m_waiters ? m_runs.back() : nullptr;
  // Behind an unanswered request of the work: its answer can only come
  // later still, and waiting for it would only say again what was said.
  const bool behindSilence = run && IsRunUnanswered();
  if (run && !onLate) {
    onLate = run->onLate;
    lateOwner = run->owner;
  }
  // Nobody else follows it: its late answer still has an owner.
  if (!onLate && m_plainFollow && subject && numbered && wait) {
    onLate = [follow = m_plainFollow, said = std::string(subject)](NxSet *reply) { follow(said.c_str(), reply); };
    lateOwner = PlainLateOwner();
  }
  if (m_ending && wait) {
    // The person asked for the program's end during an earlier wait: the
    // command that sends this is on its way out, and must not wait again.
    if (run) {
      run->end.lost = true;
      ++run->end.notAnswered;
    }
    return NX_RESULT_NO_REPLY;
  }
  int number = 0;
  int sent;
  error_log_print(0, 0, "In SendCommand sending %s", subject ? subject : "(null)");
  if (subject) {
    if (numbered) number = ++m_sequence;
    // Only a request whose answer is awaited: one that is never waited for
    // (the frame's keep-alive, from a timer that also runs while a box
    // stands) is not the request a close cuts.
    if (wait) LastSentSubject() = subject;
    NxSet *cmd = buildCommand(subject, body, number, !wait, async);
    sent = !m_closed && SendSet(cmd, nullptr, 0);
    nxset_release(cmd);
  } else {
    sent = !m_closed && body && SendSet(body, nullptr, 1);
  }
  if (!sent) {
    // The send found the server gone: the connection is closed, whether or
    // not its close has been read yet.
    if (IsPeerClosed()) m_closed = true;
    if (run) {
      if (subject) NxNoteLostRequest(subject);
      run->end.lost = true;
      ++run->end.notAnswered;
    }
    // Nothing went out: no reply can come, so say so now rather than after
    // the time-out. A request that waits for none still found the
    // connection closed: that is said now, as the close's notice would,
    // since the program may end on the closed connection before reading it.
    if (wait) {
      if (!behindSilence) tellNoReply(m_closed);
    } else if (m_closed) {
      tellNoReply(true);
    }
    return NX_RESULT_NO_REPLY;
  }
  if (behindSilence) {
    abandon(number);
    ++run->end.notAnswered;
    const bool watched = m_watches.count(number) != 0;
    if (!onLate && !watched) return NX_RESULT_NO_REPLY;
    if (onLate) m_follows[number] = Follow{lateOwner, subject, std::move(onLate)};
    run->end.unanswered.push_back(number);
    return run->goOn && !reply ? 0 : NX_RESULT_NO_REPLY;
  }
  if (!wait) {
    if (number > 0 && onLate) {
      // No answer is awaited, but the server may give one all the same (a
      // refusal of a file's block): whoever sent it hears of it.
      abandon(number);
      m_follows[number] = Follow{lateOwner, subject, std::move(onLate)};
    } else if (number > 0) {
      m_unawaited[m_unawaitedNext] = number;
      m_unawaitedNext = (m_unawaitedNext + 1) % kUnawaited;
    }
    return 0;
  }

  Waiter w{number, subject == nullptr, nullptr, m_waiters};
  m_waiters = &w;
  const unsigned connection = m_connection;
  const int64_t start = NxNowMs();
  const int64_t limit = int64_t(GetReplyTimeout()) * 1000;
  // A program that a signal ends still says what it must on its way out
  // (the editor's "exit-client" gives the database lock back), but a silent
  // server must not hold its end for the whole time-out: from the take of
  // the signal on, a request waits at most until the good-bye bound, also
  // one that was waiting when the signal came (the wait takes it).
  auto until = [&] {
    const int64_t ending = NxEndSignalReplyDeadline();
    return ending >= 0 ? std::min(start + limit, std::max(start, ending)) : start + limit;
  };
  const bool outermost = w.outer == nullptr;
  if (outermost && m_waitWatch) m_waitWatch(true);
  {
    // The person's input waits meanwhile, but for what ends the program
    // where the program lets the person end it.
    std::optional<NxEndableWaitHold> hold;
    if (m_endableWaits) hold.emplace();
    const bool held = hold && hold->Holds();
    NxPumpScope scope(held ? kWaitClasses | NX_MSG_INPUT : kWaitClasses);
    LONG idle = 0;
    while (!w.reply && !m_closed && connection == m_connection && !IsBroken() && NxNowMs() <= until()) {
      if (held && hold->Ended()) m_ending = true;
      if (m_ending) break;
      if (NxPumpMessage(NX_MSG_TIMER)) continue;
      if (NxHasMessage(NX_MSG_ALL) && PumpSocketMessages()) {
        idle = 0;
        continue;
      }
      if (NxRunIdle(idle++)) continue;
      // A wait of the viewers that holds nothing (before the main window
      // shows, under a dialog) still waits as a held one does, so that a
      // test moves the clock through it the same way.
      if (hold)
        hold->Step(until() + 1);
      else
        NxWaitMessage(kWaitClasses, until() + 1);
    }
    // Asked as the answer came: the answer is taken, and the end runs all the same.
    if (held && hold->Ended()) m_ending = true;
  }
  m_waiters = w.outer;
  if (outermost && m_waitWatch) m_waitWatch(false);

  NxSet *got = w.reply;
  if (!got && m_ending) {
    // Given up for the program's end: its answer is nobody's, and so are
    // those of the requests given up before it.
    if (subject) abandon(number);
    m_follows.clear();
    if (run) {
      run->end.lost = true;
      ++run->end.notAnswered;
    }
    return NX_RESULT_NO_REPLY;
  }
  if (!got) {
    if (subject) abandon(number);
    const bool lost = m_closed || connection != m_connection;
    // A reply can still come on this connection: whoever asked hears of it.
    // A window that still waits on it (an operation's) follows it too.
    const bool followed =
        subject && number > 0 && (onLate || m_watches.count(number) != 0) && !lost && !IsBroken();
    if (followed && onLate) m_follows[number] = Follow{lateOwner, subject, std::move(onLate)};
    // A stream that lost its borders has said so, and its close was told.
    if (!IsBroken()) tellNoReply(lost);
    if (run) {
      ++run->end.notAnswered;
      if (followed) run->end.unanswered.push_back(number);
      else {
        if (subject) NxNoteLostRequest(subject);
        run->end.lost = true;
      }
      if (followed && run->goOn && !reply) return 0;
    }
    return NX_RESULT_NO_REPLY;
  }
  if (!subject) {
    if (reply) *reply = got;
    else nxset_release(got);
    return 0;
  }
  const char *seq = attrText(got, "seq");
  const char *replySubject = attrText(got, "subject");
  if (atoi(seq ? seq : "0") != number || !replySubject || strcasecmp(replySubject, subject) != 0) {
    abandon(number);  // its own reply may still come: it must not fail the next request
    AfxMessageBox(UINT(GetAppMessageId(4)), MB_OK);
    nxset_release(got);  // nobody takes a mismatched reply
    return NX_RESULT_MISMATCH;
  }
  const char *status = attrText(got, "status");
  int result = status && !strcasecmp(status, "ok") ? 0 : CheckReplyStatus(got, showError && !run && !m_plainTeller);
  if (result && !run && showError && m_plainTeller) {
    const char *text = attrText(got, "error-text");
    m_plainTeller(subject, text ? text : "");
  }
  if (result && run) {
    // A refusal of the work: told once for all of it.
    const char *text = attrText(got, "error-text");
    if (showError) TellRefusal(subject, text);
    else noteRefusal(subject, text);
  }
  if (reply) *reply = got;
  else nxset_release(got);
  return result;
}

int CNxSession::CheckReplyStatus(NxSet *reply, int showError) {
  const char *status = attrText(reply, "status");
  if (status && !strcasecmp(status, "ok")) return 0;
  const char *code = attrText(reply, "error-code");
  int result = code && *code ? atoi(code) : 0;
  // An error reply must never read as success: a code that is not a number
  // (or is 0) counts as no code.
  if (result == 0) result = NX_RESULT_UNKNOWN_ERROR;
  const char *text = attrText(reply, "error-text");
  if (showError && text && *text) AfxMessageBox(text, MB_OK | MB_ICONWARNING);
  return result;
}

int CNxSession::SendCommandAwaitNotification(const char *subject, NxSet *body) {
  if (!subject) return NX_RESULT_NO_REPLY;
  NxSet *cmd = buildCommand(subject, body, ++m_sequence, true, false);
  m_notified = 0;
  int sent = !m_closed && SendSet(cmd, nullptr, 0);
  nxset_release(cmd);
  if (!sent) return NX_RESULT_NO_REPLY;
  NxPumpScope scope(NX_MSG_ALL);
  LONG idle = 0;
  while (!m_notified) {
    if (m_closed || IsBroken() || NxQuitPosted()) return NX_RESULT_NO_REPLY;
    if (NxPumpMessage(NX_MSG_ALL)) {
      idle = 0;
      continue;
    }
    if (!NxRunIdle(idle++)) NxWaitMessage(NX_MSG_ALL, -1);
  }
  return 0;
}

int CNxSession::AddHandler(CNxNotifyHandler *handler) {
  if (!handler) return 0;
  m_handlers[handler->m_subject] = handler;
  return 1;
}

int CNxSession::RemoveHandler(CNxNotifyHandler *handler) {
  if (!handler) return 0;
  auto it = m_handlers.find(handler->m_subject);
  if (it == m_handlers.end() || it->second != handler) return 0;
  m_handlers.erase(it);
  return 1;
}

CNxNotifyHandler *CNxSession::FindHandler(const char *subject) const {
  if (!subject) return nullptr;
  auto it = m_handlers.find(subject);
  return it == m_handlers.end() ? nullptr : it->second;
}

void CNxSession::SetVersionReply(NxSet *reply) {
  if (reply == m_versionReply) return;
  nxset_release(m_versionReply);
  m_versionReply = reply;
}

int CNxSession::GetServerFlag(const char *name, int def) const {
  const char *v = attrText(m_versionReply, name);
  return v ? (strcmp(v, "true") == 0) : def;
}

const char *CNxSession::GetServerString(const char *name, const char *def) const {
  const char *v = attrText(m_versionReply, name);
  return v ? v : def;
}

int CNxSession::GetServerInt(const char *name, int def) const {
  const char *v = attrText(m_versionReply, name);
  return v ? atoi(v) : def;
}

int CNxSession::GetServerRelease(int *major, int *minor) const {
  if (major) *major = m_serverMajor;
  if (minor) *minor = m_serverMinor;
  return m_serverMajor;
}

void CNxSession::SetBinarySubject(const char *subject) {
  m_hasBinarySubject = subject != nullptr;
  m_binarySubject = subject ? subject : "";
}

const char *CNxSession::GetBinarySubject() const { return m_hasBinarySubject ? m_binarySubject.c_str() : nullptr; }

int CNxSession::PumpSocketMessages() {
  if (NxPumpMessage(NX_MSG_PAINT)) return 0;
  return NxPumpMessage(NX_MSG_SOCKET) ? 1 : 0;
}

int CNxSession::PumpMessages() {
  if (NxPumpMessage(NX_MSG_PAINT)) return 0;
  return NxPumpMessage(NX_MSG_ALL) ? 1 : 0;
}

void CNxSession::tellNoReply(bool lost) {
  if (!lost) {
    // The box stands for this connection's request: a close under it, or
    // the session's end, takes it away, and it never stands over what the
    // program does after the close (a login again).
    NxTakeBackBox box;
    m_noReplyBoxes.push_back(&box);
    box.Ask(UINT(GetAppMessageId(3)), MB_OK | MB_ICONWARNING);
    if (box.TakenBack()) return;  // the session may be gone
    std::erase(m_noReplyBoxes, &box);
    return;
  }
  // A closed connection is no silent server: it is said as it is, once,
  // unless the program's close handler has said it or the program says it.
  if (m_quietOnClose || m_closeHandled) return;
  m_closeHandled = true;
  // A send that found the server gone sees the close before its notice is
  // read: the program's close handler hears of it now, as it would then,
  // and is the one to say it (the notice, read later, tells nobody again).
  if (CNxNotifyHandler *h = FindHandler("AppOnCloseSocket")) {
    h->OnNotification(nullptr);
    return;
  }
  AfxMessageBox(kClosedText, MB_OK | MB_ICONSTOP);
}

void CNxSession::takeBackNoReplyBoxes() {
  std::vector<NxTakeBackBox *> standing = std::move(m_noReplyBoxes);
  m_noReplyBoxes.clear();
  // Innermost first, as their loops unwind.
  for (auto it = standing.rbegin(); it != standing.rend(); ++it) (*it)->TakeBack();
}

void CNxSession::FollowLateReply(const void *owner, LateReply onLate) {
  m_nextFollowOwner = owner;
  m_nextFollow = std::move(onLate);
}

void CNxSession::WatchLateReply(int number, const char *subject, LateWatch watch) {
  if (number > 0 && subject) m_watches[number] = Watch{subject, std::move(watch)};
}

void CNxSession::ForgetLateWatch(int number) { m_watches.erase(number); }

void CNxSession::ForgetLateReplies(const void *owner) {
  if (m_nextFollowOwner == owner) {
    m_nextFollow = nullptr;
    m_nextFollowOwner = nullptr;
  }
  for (auto it = m_follows.begin(); it != m_follows.end();)
    it = it->second.owner == owner ? m_follows.erase(it) : std::next(it);
}

void CNxSession::BeginRun(const void *owner, LateReply onLate, bool goOn, RefusalTeller tell) {
  m_runs.push_back(new Run{owner, std::move(onLate), goOn, std::move(tell), RunEnd{}});
}

CNxSession::RunEnd CNxSession::EndRun() {
  RunEnd end;
  if (m_runs.empty()) return end;
  Run *run = m_runs.back();
  m_runs.pop_back();
  end = std::move(run->end);
  delete run;
  // The work around it goes on knowing what this part learnt: a silence is
  // not waited for again, a refusal not told again.
  if (!m_runs.empty()) {
    RunEnd &outer = m_runs.back()->end;
    outer.notAnswered += end.notAnswered;
    outer.lost = outer.lost || end.lost;
  }
  return end;
}

void CNxSession::BeginStep() {
  const Run *around = m_runs.empty() ? nullptr : m_runs.back();
  m_runs.push_back(new Run{around ? around->owner : nullptr, around ? around->onLate : nullptr,
                           around && around->goOn, nullptr, RunEnd{}});
  m_runs.back()->apart = true;
}

void CNxSession::NoteLateAnswerTaken(int number) {
  for (Run *run : m_runs) {
    auto found = std::find(run->end.unanswered.begin(), run->end.unanswered.end(), number);
    if (found == run->end.unanswered.end()) continue;
    run->end.unanswered.erase(found);
    if (run->end.notAnswered > 0) --run->end.notAnswered;
  }
}

bool CNxSession::IsRunUnanswered() const {
  // A lost connection holds every run; a silence only its own step's.
  bool silent = false;
  for (const Run *run : m_runs) {
    if (run->end.lost) return true;
    if (run->apart) silent = false;
    silent = silent || run->end.notAnswered > 0;
  }
  return silent;
}

bool CNxSession::noteRefusal(const char *subject, const char *reason) {
  bool told = false;
  for (Run *run : m_runs) {
    if (!run->end.refused) {
      run->end.refused = true;
      run->end.refusedSubject = subject ? subject : "";
      run->end.reason = reason ? reason : "";
    }
    told = told || run->told;
  }
  return !told;
}

bool CNxSession::IsRefusalTold() const {
  for (const Run *run : m_runs)
    if (run->told) return true;
  return false;
}

void CNxSession::NoteRefusalTold(const char *subject, const char *reason) {
  noteRefusal(subject, reason);
  for (Run *run : m_runs) run->told = true;
}

void CNxSession::TellRefusal(const char *subject, const char *reason) {
  if (!noteRefusal(subject, reason)) return;
  for (Run *run : m_runs) run->told = true;
  for (Run *run : m_runs)
    if (run->tell) {
      run->tell(subject ? subject : "", reason ? reason : "");
      return;
    }
  if (m_plainTeller) m_plainTeller(subject ? subject : "", reason ? reason : "");
  else if (reason && *reason) AfxMessageBox(reason, MB_OK | MB_ICONWARNING);
}

void CNxSession::TellLateRefusal(const char *subject, const char *reason) {
  bool teller = false;
  for (const Run *run : m_runs) teller = teller || run->tell;
  if (teller || !m_plainLateTeller) {
    TellRefusal(subject, reason);
    return;
  }
  if (!noteRefusal(subject, reason)) return;
  for (Run *run : m_runs) run->told = true;
  m_plainLateTeller(subject ? subject : "", reason ? reason : "");
}

bool CNxSession::FollowsLateReply(const void *owner) const {
  for (auto &f : m_follows)
    if (f.second.owner == owner) return true;
  return false;
}

std::vector<std::string> CNxSession::FollowedSubjects(const void *owner) const {
  std::vector<std::pair<int, std::string>> followed;
  for (const auto &f : m_follows)
    if (f.second.owner == owner) followed.emplace_back(f.first, f.second.subject);
  std::sort(followed.begin(), followed.end());
  std::vector<std::string> subjects;
  for (auto &f : followed) subjects.push_back(std::move(f.second));
  return subjects;
}

std::string CNxSession::FollowedSubject(int number) const {
  auto found = m_follows.find(number);
  return found == m_follows.end() ? std::string() : found->second.subject;
}

void CNxSession::abandon(int number) {
  if (number <= 0) return;  // unnumbered replies cannot be told apart
  m_abandoned.insert(number);
}

void CNxSession::deliverReply(NxSet *set, bool textForm) {
  Waiter *target = nullptr;
  if (!textForm) {
    const char *seq = attrText(set, "seq");
    int number = atoi(seq ? seq : "0");
    for (Waiter *w = m_waiters; w; w = w->outer)
      if (!w->textForm && !w->reply && w->number == number) { target = w; break; }
    if (!target && number > 0 && m_abandoned.erase(number)) {
      // The answer to a request that gave up waiting: to the window that
      // still waits on it, then to whoever follows it.
      const char *subject = attrText(set, "subject");
      bool taken = false;
      auto watched = m_watches.find(number);
      const bool seen =
          watched != m_watches.end() && subject && !strcasecmp(subject, watched->second.subject.c_str());
      if (seen) {
        // A copy: the watch may end the window that forgets it.
        LateWatch watch = watched->second.watch;
        if (!(set->RefCount() & ~1)) nxset_addref(set);
        taken = watch(set);
      }
      auto it = m_follows.find(number);
      if (it != m_follows.end()) {
        Follow follow = std::move(it->second);
        m_follows.erase(it);
        // The window that watched it owns an answer it let by (an
        // operation the server took, whose end the window waits for): the
        // plain follower, who owns only what nobody else does, says nothing.
        const bool window = seen && follow.owner == PlainLateOwner();
        if (!taken && !window && subject && !strcasecmp(subject, follow.subject.c_str())) {
          if (!(set->RefCount() & ~1)) nxset_addref(set);
          follow.onLate(set);
        }
      }
      nxset_release(set);
      return;
    }
    if (!target && number > 0) {
      for (int &n : m_unawaited) {
        if (n == number) {
          n = 0;
          nxset_release(set);  // an answer nobody asked for
          return;
        }
      }
    }
  }
  if (!m_waiters) {
    nxset_release(set);  // never asked for: nobody will take it
    return;
  }
  // No request has this number: the innermost one still waiting of the same
  // form takes it (a login's answer is no reply to a timer's request), else
  // the innermost one still waiting; it finds the mismatch itself.
  for (Waiter *w = m_waiters; w && !target; w = w->outer)
    if (!w->reply && w->textForm == textForm) target = w;
  for (Waiter *w = m_waiters; w && !target; w = w->outer)
    if (!w->reply) target = w;
  if (!target) {
    nxset_release(set);
    return;
  }
  target->reply = set;
}

void CNxSession::OnReply(NxSet *set) {
  if (!m_awaitingReply) {
    nxset_release(set);
    return;
  }
  deliverReply(set, false);
}

void CNxSession::OnStringSet(NxSet *set) { deliverReply(set, true); }

void CNxSession::OnNotification(NxSet *set) {
  if (!set) return;
  // A set just decoded belongs to nobody (no reference counted), and one
  // release frees it whatever a handler added. Hold it by a counted reference
  // of our own while the handler runs, so that a reference the handler takes
  // keeps the set alive after ours goes.
  if (!(set->RefCount() & ~1)) nxset_addref(set);
  const char *subject = attrText(set, "subject");
  if (CNxNotifyHandler *h = FindHandler(subject)) {
    m_notified = 1;
    h->OnNotification(set);
  }
  nxset_release(set);
}

void CNxSession::OnBinaryData(const unsigned char *data, int length) {
  if (CNxNotifyHandler *h = FindHandler(GetBinarySubject())) {
    m_notified = 1;
    h->OnBinaryData(data, length);
  }
}

bool CNxSession::IsClosedByNow() {
  if (!m_closed && m_hSocket != INVALID_SOCKET && PeerClosedNow()) OnClose(0);
  return m_closed;
}

void CNxSession::OnClose(int error) {
  m_closed = true;
  takeBackNoReplyBoxes();
  // A stream that lost its packet borders says why first (the connection's
  // own OnClose); the close is then told as the server's own would be, and
  // nothing told meanwhile (a request a timer sends under that box) tells
  // it in its place. The handler comes last: it may end what owns the session.
  const bool tell = !m_closeHandled && FindHandler("AppOnCloseSocket");
  if (tell)
    m_closeHandled = true;
  CNxConnection::OnClose(error);
  if (CNxNotifyHandler *h = FindHandler("AppOnCloseSocket"); h && tell)
    h->OnNotification(nullptr);
}
