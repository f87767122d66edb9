#include "auditra/recordclient.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/latework.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxupdatedata.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetfile.h"
#include "nxset/nxsetio.h"
#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/core/takebackbox.h"
#include "platform/core/msgqueue.h"
#include "platform/core/strtable.h"
#include "platform/qt/heldwait.h"

namespace {

// The view's command that reloads the object store after an update notice.
constexpr int ID_TRIGGER_RELOAD_COMMAND = 32915;

// Counts and sizes from the server are bounded: nothing beyond this is believed.
constexpr int64_t kMaxServerValue = int64_t(1) << 53;

const char *Text(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

// A decimal text as a bounded 64-bit value; def when absent or not a number.
int64_t Number(const char *text, int64_t def)
{
  if (!text || !*text)
    return def;
  errno = 0;
  char *end = nullptr;
  long long v = strtoll(text, &end, 10);
  if (errno || end == text || *end)
    return def;
  return std::clamp<int64_t>(v, -kMaxServerValue, kMaxServerValue);
}

void AddLeaf(NxSet *set, const char *key, const char *text)
{
  set->Add(NxAtom(key), new NxSet(NxAtom(text ? text : "")));
}

CString Decimal(int64_t v)
{
  CString s;
  s.Format("%lld", static_cast<long long>(v));
  return s;
}

// The handlers the client registers with the session.
class RecordsHandler : public CNxNotifyHandler {
public:
  RecordsHandler(CNxSession *s, const char *subject, std::function<void(NxSet *)> fn)
      : CNxNotifyHandler(s, subject), m_fn(std::move(fn))
  {
  }
  void OnNotification(NxSet *set) override { m_fn(set); }

private:
  std::function<void(NxSet *)> m_fn;
};

}  // namespace

// ---------------------------------------------------------------------------

CAuditraLogRecord::~CAuditraLogRecord() { nxset_release(m_set); }

void CAuditraLogRecord::Assign(NxSet *set)
{
  if (set)
    nxset_addref(set);
  nxset_release(m_set);
  m_set = set;
}

const char *CAuditraLogRecord::GetField(const char *name) const
{
  if (!m_set || !name)
    return nullptr;
  char lower[256];
  size_t n = strnlen(name, sizeof lower - 1);
  for (size_t i = 0; i < n; ++i)
    lower[i] = char(tolower(static_cast<unsigned char>(name[i])));
  lower[n] = 0;
  return Text(m_set, lower);
}

void CAuditraLogRecord::Select()
{
  if (m_set)
    nxobj_set(m_set, "selected", "true");
}

void CAuditraLogRecord::Deselect()
{
  if (m_set)
    nxobj_set(m_set, "selected", "false");
}

bool CAuditraLogRecord::IsSelected() const
{
  const char *v = m_set ? Text(m_set, "selected") : nullptr;
  return v && strcmp(v, "true") == 0;
}

CString CAuditraLogRecord::GetColor(NxSet *colors) const
{
  if (!m_set)
    return "";
  const char *product = Text(m_set, "product");
  const char *type = Text(m_set, "type");
  const char *action = Text(m_set, "action");
  auto lookup = [&](const char *key) -> const char * { return key && colors ? Text(colors, key) : nullptr; };
  const char *c;
  if (product && strcmp(product, "quaydam") == 0 && (c = lookup(product)))
    return c;
  bool isLog = type && strcmp(type, "log") == 0;
  if (!isLog && (c = lookup(type)))
    return c;
  if (isLog && (c = lookup(action)))
    return c;
  if ((c = lookup("default")))
    return c;
  return "";
}

void CAuditraLogRecord::CopyDeep(const CAuditraLogRecord &other)
{
  NxSet *copy = other.m_set ? nxset_copy(other.m_set, -1) : nullptr;
  Assign(copy);
}

// ---------------------------------------------------------------------------

CAuditraRecordClient::CAuditraRecordClient(IAuditraRecordView *view) : m_view(view) {}

CAuditraRecordClient::~CAuditraRecordClient()
{
  *m_alive = false;
  NxForgetLater(this);
  // A question still standing asks about a client that is no more: its box
  // closes, and the code that asked it touches nothing of this one.
  TakeBackQuestion();
  DropQueue();
  for (NxSet *n : m_deferred)
    nxset_release(n);
  nxset_release(m_lastBody);
  nxset_release(m_appliedSelection);
}

int CAuditraRecordClient::FilledCount() const
{
  int n = 0;
  while (n < m_capacity && n < kSlots && !m_page[n].IsEmpty())
    ++n;
  return n;
}

void CAuditraRecordClient::RememberSlot0()
{
  if (!m_page[0].IsEmpty())
    m_before.Assign(m_page[0].Set());
}

void CAuditraRecordClient::ClearPage()
{
  RememberSlot0();
  for (auto &r : m_page)
    r.Clear();
  m_givenUpLast.Empty();
}

void CAuditraRecordClient::GiveUpPage()
{
  const char *last = FilledCount() > 0 ? m_page[FilledCount() - 1].GetField("num") : nullptr;
  const CString kept = last ? CString(last) : m_givenUpLast;
  ClearPage();
  m_givenUpLast = kept;
}

void CAuditraRecordClient::ShiftUp(int count)
{
  int filled = FilledCount();
  count = std::clamp(count, 0, filled);
  if (count == 0)
    return;
  RememberSlot0();
  for (int i = 0; i + count < filled; ++i)
    m_page[i].Swap(m_page[i + count]);
  for (int i = filled - count; i < filled; ++i)
    m_page[i].Clear();
}

void CAuditraRecordClient::ShiftDown(int count)
{
  int cap = std::min(m_capacity, kSlots);
  count = std::clamp(count, 0, cap);
  if (count == 0)
    return;
  RememberSlot0();
  for (int i = cap - 1; i >= count; --i)
    m_page[i].Swap(m_page[i - count]);
  for (int i = 0; i < count; ++i)
    m_page[i].Clear();
}

bool CAuditraRecordClient::Append(NxSet *record)
{
  int filled = FilledCount();
  int cap = std::min(m_capacity, kSlots);
  if (cap <= 0)
    return false;
  if (filled >= cap) {
    ShiftUp(1);
    filled = cap - 1;
  }
  m_page[filled].Assign(record);
  return true;
}

void CAuditraRecordClient::PutAt(int slot, NxSet *record)
{
  if (slot >= 0 && slot < std::min(m_capacity, kSlots))
    m_page[slot].Assign(record);
}

const char *CAuditraRecordClient::LastNum() const
{
  int filled = FilledCount();
  if (filled > 0)
    return m_page[filled - 1].GetField("num");
  return m_before.GetField("num");
}

void CAuditraRecordClient::SetPageCapacity(int rows)
{
  rows = std::clamp(rows, 0, kSlots);
  for (int i = rows; i < kSlots; ++i) {
    if (i == 0)
      RememberSlot0();
    m_page[i].Clear();
  }
  m_capacity = rows;
}

void CAuditraRecordClient::SelectSlot(int slot)
{
  for (int i = 0; i < FilledCount(); ++i)
    i == slot ? m_page[i].Select() : m_page[i].Deselect();
}

void CAuditraRecordClient::DeselectRecordNum(const char *num)
{
  if (!num || !*num)
    return;
  for (int i = 0; i < FilledCount(); ++i) {
    const char *n = m_page[i].GetField("num");
    if (n && strcmp(n, num) == 0) {
      m_page[i].Deselect();
      return;
    }
  }
}

// ---------------------------------------------------------------------------

void CAuditraRecordClient::ReadTimeouts()
{
  NxSet *options = m_view->GetOptions();
  auto read = [&](const char *key, const char *def) -> unsigned {
    if (!options)
      return unsigned(atoi(def));
    if (!options->Find(NxAtom(key)))
      nxobj_set(options, key, def);
    int64_t v = Number(Text(options, key), atoi(def));
    return unsigned(std::clamp<int64_t>(v, 1, 24 * 3600 * 1000));
  };
  m_sendTimeout = read("send_timeout", "120000");
  m_onlineTimeout = read("online_timeout", "5000");
}

void CAuditraRecordClient::LoadLocalFile()
{
  for (auto &r : m_page)
    r.Clear();
  std::string reason;
  bool missing = false;
  NxSet *top = nxset_read_file(kLocalFile, nullptr, &reason, &missing);
  if (!top) {
    // The page stays empty. Local mode without records is how selection
    // files are edited, so a missing file is only noted; one that is there
    // and cannot be read is told, with its name and why.
    fprintf(stderr, "auditra: cannot open the local record file %s: %s\n", kLocalFile, reason.c_str());
    if (!missing) {
      CString text;
      text.Format("The record file %s cannot be read: %s", kLocalFile, reason.c_str());
      AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    }
    return;
  }
  nxset_addref(top);
  int slot = 0;
  for (int i = 0; i < top->Count() && slot < kSlots; ++i)
    if (top->KeyAt(i).Text()[0] == 0)
      m_page[slot++].Assign(top->ValueAt(i));
  nxset_release(top);
}

void CAuditraRecordClient::ShowLocalRecords()
{
  if (m_session)
    return;
  ReadTimeouts();
  int rows = m_view->RowsPerPage();
  m_capacity = std::clamp(rows, 0, kSlots);
  LoadLocalFile();
  m_capacity = kSlots;  // every local record stays on the page
  m_view->SetRecordsShown();
  m_view->Repaint();
}

namespace {

// What the person asked for, as a refusal of it says: the server's reason
// alone does not tell which request it refused. The text is a phrase that
// "The server refused " starts. Empty for the requests whose own window
// says what was asked (opening the log, a log file, Find): the reason alone.
// The phrase, with the file the request named when its body names one.
std::string NamingTheFile(NxSet *lastBody, const char *key, const std::string &phrase, const char *joint)
{
  NxSet *named = lastBody ? lastBody->Find(NxAtom(key)) : nullptr;
  const char *name = named ? named->Name().Text() : "";
  return *name ? phrase + joint + name : phrase;
}

std::string RefusedRequest(const CString &event, const CString &subEvent, NxSet *lastBody)
{
  if (event == "log-init")
    return std::string();
  if (event == "file_records_open") {
    return NamingTheFile(lastBody, "file_records_open", "to open the log file", " ");
  }
  if (event == "search")
    return "to search the log records";
  if (event == "block_intruder")
    return "to block the connection";
  if (event == "clear_block_intruder")
    return "to clear the blocking of the blocked connections";
  if (event == "get_intruder")
    return "to look up the connection to block";
  if (event == "file_records_new")
    return "to start a new log file";
  if (event == "file_records_purge") {
    return NamingTheFile(lastBody, "file_records_purge", "to purge the log file", " ");
  }
  if (event == "setup_without_get_records") {
    if (subEvent == "file_records_save") {
      return NamingTheFile(lastBody, "file_records_save", "to save the log file", " as ");
    }
    if (subEvent == "options")
      return "the options";
    if (subEvent == "selection")
      return "the selection criteria";
  }
  if (event == "selection")
    return "the selection criteria";
  if (event == "options")
    return "the options";
  return "to send the log records";
}

// What the box says of a request given up because the server left its
// stop unanswered. Of a request that changes the server's logs or blocks
// (a block, its clearing, a new log, a purge, a save), that whether the
// server did it is not known; of every request, how the records the window
// gave up come again: Reload, which is there only while the log is not
// followed online, else Go To Bottom, which is always there.
// Whether the request changes the server's logs or blocks.
bool ChangesTheServer(const CString &event, const CString &subEvent)
{
  return event == "block_intruder" || event == "clear_block_intruder" || event == "file_records_new" ||
         event == "file_records_purge" || (event == "setup_without_get_records" && subEvent == "file_records_save");
}

// The person's own move of the window or its records, as the given-up
// request's box names it when it was dropped with it; empty for what no
// person asked for (the online poll, a resize, the setup that goes first
// again, a reload of the objects).
std::string MoveWords(const CString &event)
{
  static const struct {
    const char *event, *words;
  } kMoves[] = {
      {"goto_top", "Go To Top"},
      {"goto_bottom", "Go To Bottom"},
      {"page_forward", "Page Down"},
      {"page_backward", "Page Up"},
      {"lines_forward", "Line Down"},
      {"line_backward", "Line Up"},
      {"thumb_position", "the move of the scroll bar"},
      {"thumb_position_lc", "the move of the scroll bar"},
      {"refresh", "Reload"},
      {"search", "Find"},
      {"selection", "the selection criteria's records"},
      {"options", "the options' records"},
      {"get_intruder", "Block Intruder"},
  };
  for (const auto &m : kMoves)
    if (event == m.event)
      return m.words;
  return std::string();
}

std::string GivenUpWords(const CString &event, const CString &subEvent, NxSet *lastBody, bool online)
{
  const bool changes = ChangesTheServer(event, subEvent);
  const std::string again = online ? "Go To Bottom gets the records again." : "Reload gets the records again.";
  if (!changes)
    return "The server has not answered the request to stop getting data.\nThe request is given up: " + again;
  return "The server has not answered the request to stop the request " + RefusedRequest(event, subEvent, lastBody) +
         ".\nThe request is given up: whether the server did it is not known. " + again;
}

}  // namespace

void CAuditraRecordClient::Start(CNxSession *session)
{
  m_session = session;
  if (!session) {
    ShowLocalRecords();
    return;
  }
  auto deliver = [this](NxSet *n) {
    if (!n || !n->Find(NxAtom("body")))
      return;
    const char *event = Text(n->Find(NxAtom("body")), "user_event");
    if (event && strcmp(event, "sync_page_forward") == 0) {
      OnNotification(n);
      return;
    }
    // The session holds the set while we run and drops only its own
    // reference afterwards: ours keeps it, with no copy of the page.
    nxset_addref(n);
    m_deferred.push_back(n);
    TakeInLater();
  };
  m_handlers[0] = std::make_unique<RecordsHandler>(session, "move-and-get-records", deliver);
  m_handlers[1] = std::make_unique<RecordsHandler>(session, "log-init", [this](NxSet *n) { OnNotification(n); });
  m_handlers[2] = std::make_unique<RecordsHandler>(session, "AppOnCloseSocket", [this](NxSet *) {
    // No answer comes on a closed connection: no time-out is left to ask
    // about it, and a question standing about one ends with its wait.
    TakeBackQuestion();
    m_view->StopTimer(kSendTimer);
    m_view->StopTimer(kAbortTimer);
    StopOnlineTimer();
    const std::shared_ptr<bool> alive = m_alive;
    IAuditraRecordView *view = m_view;
    AfxMessageBox(110, MB_OK);
    if (*alive)
      view->CloseMainWindow();
  });
  // Its subscription waits for the server's answer, and a close meanwhile
  // may take the window, and this client with it.
  const std::shared_ptr<bool> alive = m_alive;
  auto updates = std::make_unique<CNxUpdateDataHandler>(ID_TRIGGER_RELOAD_COMMAND, m_view->Window(), true);
  if (!*alive)
    return;
  m_handlers[3] = std::move(updates);
  m_capacity = 0;
  NxSet *body = new NxSet(NxAtom("body"));
  nxset_addref(body);
  AddLeaf(body, "user_event", "log-init");
  AddLeaf(body, "records_filename", "default");
  NxSet *reply = nullptr;
  int rc = session->SendCommand("log-init", body, &reply, 0, 1, 0, 1);
  nxset_release(body);
  if (!*alive) {
    nxset_release(reply);
    return;
  }
  if (!reply) {
    // No answer at all; a refusal is an answer and goes the notification's way.
    (void)rc;
    // A closed connection has told the person, and its close ends the
    // program: the log is not said to be unsupported on top of it.
    if (session->IsClosed())
      return;
    AfxMessageBox(193, MB_OK);
    if (*alive)
      m_view->Quit();
    return;
  }
  OnNotification(reply);
  nxset_release(reply);
  if (!*alive || !m_initialised)
    return;
  ReadTimeouts();
  m_capacity = std::clamp(m_view->RowsPerPage(), 0, kSlots);
  m_setupPending = true;
  Refresh();
}

// ---------------------------------------------------------------------------

void CAuditraRecordClient::Send(const char *event, const char *subEvent, NxSet *parameter)
{
  Event e{event, subEvent ? subEvent : "", parameter};
  if (!m_session) {
    nxset_release(parameter);
    return;
  }
  // The setup the server may have lost goes before the next request that
  // reads records under it. A log file's own request (a new log, a purge,
  // an open) reads none and does not wait behind it: the records that
  // follow it send it first. So a server that left the setup unanswered
  // still gets the request the person made, and a Stop given up then says
  // what it was.
  const bool fileEvent = e.name == "file_records_new" || e.name == "file_records_purge" ||
                         e.name == "file_records_open";
  if (m_setupPending && !fileEvent) {
    m_setupPending = false;
    SetOptions(false);
    SetSelection(false);
  }
  if (IsBusy()) {
    if (e.name == "size")
      m_queue.push_front(e);
    else
      m_queue.push_back(e);
    return;
  }
  SendNow(e);
  nxset_release(e.parameter);
}

void CAuditraRecordClient::SetSelection(bool withRecords)
{
  NxSet *s = m_view->GetSelections();
  NxSet *copy = s ? nxset_copy(s, -1) : new NxSet(NxAtom("selections"));
  nxset_addref(copy);
  withRecords ? Send("selection", "selection", copy) : Send("setup_without_get_records", "selection", copy);
}

void CAuditraRecordClient::SetOptions(bool withRecords)
{
  NxSet *o = m_view->GetOptions();
  NxSet *copy = o ? nxset_copy(o, -1) : new NxSet(NxAtom("options"));
  nxset_addref(copy);
  withRecords ? Send("options", "options", copy) : Send("setup_without_get_records", "options", copy);
}

void CAuditraRecordClient::ThumbPosition(int64_t position)
{
  NxSet *value = new NxSet(NxAtom(Decimal(position)));
  nxset_addref(value);
  Send(m_view->IsActiveMode() ? "thumb_position_lc" : "thumb_position", nullptr, value);
}

void CAuditraRecordClient::Search(NxSet *find)
{
  if (!find)
    return;
  // The find goes under its own name; the set itself is sent unnamed.
  CString kind = find->Name().Text();
  NxSet *copy = nxset_copy(find, -1);
  copy->Rename(NxAtom(""));
  nxset_addref(copy);
  Send("search", kind, copy);
}

void CAuditraRecordClient::GetIntruder(const char *connectionId)
{
  if (!m_session)
    return;
  m_view->ForgetClickedRecord();
  NxSet *p = new NxSet(NxAtom(""));
  nxset_addref(p);
  AddLeaf(p, "conn_id", connectionId ? connectionId : "");
  Send("get_intruder", "get_intruder", p);
}

void CAuditraRecordClient::BlockIntruder(NxSet *block)
{
  if (!m_session || !block)
    return;
  if (IsBlocking()) {
    AfxMessageBox(136, MB_OK);
    return;
  }
  m_view->ForgetClickedRecord();
  NxSet *copy = nxset_copy(block, -1);
  nxset_addref(copy);
  // The row's selection mark is the viewer's own, never the server's.
  copy->Remove(NxAtom("selected"));
  Send("block_intruder", "block_intruder", copy);
}

void CAuditraRecordClient::ClearBlockIntruder()
{
  if (!m_session)
    return;
  if (IsBlocking()) {
    AfxMessageBox(136, MB_OK);
    return;
  }
  const std::shared_ptr<bool> alive = m_alive;
  if (AfxMessageBox(140, MB_YESNO | MB_ICONQUESTION) != IDYES || !*alive)
    return;
  NxSet *p = new NxSet(NxAtom(""));
  nxset_addref(p);
  Send("clear_block_intruder", "clear_block_intruder", p);
}

void CAuditraRecordClient::SendFileEvent(const char *event, const char *name)
{
  NxSet *p = name ? new NxSet(NxAtom(name)) : nullptr;
  if (p)
    nxset_addref(p);
  Send(event, event, p);
}

void CAuditraRecordClient::OpenLogFile(const char *name)
{
  if (name && *name)
    SendFileEvent("file_records_open", name);
}

void CAuditraRecordClient::SaveLogFileAs(const char *name)
{
  if (!name || !*name)
    return;
  NxSet *p = new NxSet(NxAtom(name));
  nxset_addref(p);
  Send("setup_without_get_records", "file_records_save", p);
}

void CAuditraRecordClient::TriggerReload()
{
  if (IsBusy())
    m_queue.push_back(Event{"trigger_to_reload", "", nullptr});
  else
    ReloadObjectStore();
}

void CAuditraRecordClient::Size()
{
  if (!m_session) {
    return;
  }
  if (IsBusy()) {
    m_queue.push_front(Event{"size", "", nullptr});
    return;
  }
  // After an abort the page is empty and the server's setup unsure: the
  // options and the selection go first, then the page is fetched whole.
  if (m_setupPending) {
    m_capacity = std::clamp(m_view->RowsPerPage(), 0, kSlots);
    Refresh();
    return;
  }
  SizeNow(false);
}

void CAuditraRecordClient::SizeNow(bool)
{
  int rows = m_view->RowsPerPage();
  if (rows <= 0)
    return;
  rows = std::min(rows, kSlots);
  if (rows == m_capacity)
    return;
  int filled = FilledCount();
  if (rows < m_capacity) {
    for (int i = rows; i < kSlots; ++i) {
      if (i == 0)
        RememberSlot0();
      m_page[i].Clear();
    }
    m_capacity = rows;
    return;
  }
  int missing = rows - filled;
  m_capacity = rows;
  if (missing > 0) {
    NxSet *count = new NxSet(NxAtom(Decimal(missing)));
    nxset_addref(count);
    Event e{"resize", "", count};
    SendNow(e);
    nxset_release(count);
  }
}

NxSet *CAuditraRecordClient::BuildBody(const Event &e)
{
  int filled = FilledCount();
  int cap = m_capacity;
  const CString &ev = e.name;
  CString gotoType = "By-Records", val;
  int64_t count = cap;
  CString sendGoto = "true";

  auto forward = [&] {
    if (filled > 0) {
      const char *n = m_page[filled - 1].GetField("num");
      val = n ? n : "0";
      sendGoto = "false";
    } else if (const char *n = m_before.GetField("num")) {
      val = n;
      sendGoto = "true";
    } else {
      val = "0";
      sendGoto = "true";
    }
  };
  auto backward = [&]() -> bool {
    const char *n = filled > 0 ? m_page[0].GetField("num") : m_before.GetField("num");
    if (!n || strcmp(n, "0") == 0)
      return false;
    val = n;
    sendGoto = "false";
    return true;
  };
  auto firstRecord = [&] {
    const char *n = filled > 0 ? m_page[0].GetField("num") : m_before.GetField("num");
    val = n ? n : "0";
    sendGoto = "true";
  };

  bool hasParameter = false;
  if (ev == "file_records_new" || ev == "file_records_purge" || ev == "file_records_open") {
    // The file events carry no position.
    NxSet *body = new NxSet(NxAtom("body"));
    nxset_addref(body);
    AddLeaf(body, "parameter_type", ev);
    if (ev == "file_records_open") {
      AddLeaf(body, "file_records_open", e.parameter ? e.parameter->Name().Text() : "");
    } else {
      // A purge names the log it empties: the one shown, which in Account
      // mode is not the active log.
      if (ev == "file_records_purge" && e.parameter)
        AddLeaf(body, "file_records_purge", e.parameter->Name().Text());
      bool active = m_view->GetCurrentLogFile() == m_view->GetActiveLogFile();
      AddLeaf(body, "active_file", active ? "true" : "false");
    }
    AddLeaf(body, "user_event", ev);
    return body;
  }
  if (ev == "lines_forward") {
    forward();
    count = 1;
  } else if (ev == "line_backward") {
    if (!backward())
      return nullptr;
    count = -1;
  } else if (ev == "page_forward") {
    forward();
    count = filled > 0 ? cap - 1 : cap;
    // A page given up with its request goes on from its last record, as
    // Page Down from it shown would: not back to its first.
    if (filled == 0 && !m_givenUpLast.IsEmpty()) {
      val = m_givenUpLast;
      sendGoto = "true";
    }
  } else if (ev == "page_backward") {
    if (!backward())
      return nullptr;
    count = filled > 0 ? -(cap - 1) : -cap;
  } else if (ev == "goto_top") {
    val = "0";
  } else if (ev == "goto_bottom" || ev == "goto_bottom_online") {
    gotoType = "To-End";
    val = "last";
    count = -cap;
  } else if (ev == "thumb_position") {
    gotoType = "By-Bytes";
    val = e.parameter ? e.parameter->Name().Text() : "0";
  } else if (ev == "thumb_position_lc") {
    val = Decimal(Number(e.parameter ? e.parameter->Name().Text() : "0", 0) / 1000);
  } else if (ev == "resize") {
    forward();
    count = Number(e.parameter ? e.parameter->Name().Text() : "0", 0);
  } else if (ev == "refresh") {
    firstRecord();
  } else if (ev == "selection" || ev == "options") {
    firstRecord();
    hasParameter = true;
  } else if (ev == "setup_without_get_records" || ev == "get_intruder" || ev == "block_intruder" ||
             ev == "clear_block_intruder") {
    firstRecord();
    count = 0;
    hasParameter = true;
  } else if (ev == "search") {
    // From the selected record on, else from the first one.
    const char *selected = nullptr;
    for (int i = 0; i < filled && !selected; ++i)
      if (m_page[i].IsSelected())
        selected = m_page[i].GetField("num");
    if (selected) {
      val = selected;
      sendGoto = "false";
    } else {
      firstRecord();
    }
    hasParameter = true;
  } else if (ev == "sync_page_forward") {
    if (e.subEvent == "first") {
      val = e.parameter ? e.parameter->Name().Text() : "0";
      sendGoto = "true";
    } else {
      forward();
    }
  } else {
    return nullptr;
  }

  NxSet *body = new NxSet(NxAtom("body"));
  nxset_addref(body);
  if (hasParameter && e.parameter) {
    AddLeaf(body, "parameter_type", e.subEvent);
    body->Add(NxAtom(e.subEvent), e.parameter);
  }
  if (ev == "goto_bottom_online" && !m_view->IsActiveMode())
    if (const char *last = LastNum())
      AddLeaf(body, "not_before", last);
  NxSet *go = new NxSet(NxAtom("goto"));
  AddLeaf(go, "goto_type", gotoType);
  AddLeaf(go, "val", val);
  body->Add(NxAtom("goto"), go);
  AddLeaf(body, "user_event", ev);
  AddLeaf(body, "number_of_records", Decimal(count));
  AddLeaf(body, "send_the_goto_record", sendGoto);
  AddLeaf(body, "reply_per_record", "false");
  AddLeaf(body, "order_of_records", "forward");
  return body;
}

void CAuditraRecordClient::SendNow(const Event &e)
{
  // A move in the log window while a preview holds a printed page is the
  // screen's: it goes from the screen's page, and stays when printing ends.
  if (m_printHeld && e.name != "sync_page_forward")
    PutScreenPageBack();
  if (e.name == "size") {
    SizeNow(true);
    return;
  }
  if (e.name == "trigger_to_reload") {
    ReloadObjectStore();
    return;
  }
  NxSet *body = BuildBody(e);
  if (!body)
    return;
  nxset_release(m_lastBody);
  m_lastBody = body;
  m_outstanding = "Sending...";
  m_filledBefore = FilledCount();
  m_view->StartTimer(1, m_sendTimeout);
  SetState(0);
  m_session->SendCommand("move-and-get-records", body, nullptr, 0, 0, 0, 1);
  m_outstanding = Decimal(m_session->GetSequence());
}

void CAuditraRecordClient::DropQueue()
{
  for (Event &e : m_queue)
    nxset_release(e.parameter);
  m_queue.clear();
}

void CAuditraRecordClient::DropQueuedMoves()
{
  std::deque<Event> kept;
  for (Event &e : m_queue)
    if (e.name == "trigger_to_reload" && kept.empty())
      kept.push_back(e);  // one reload takes in every change that waited
    else
      nxset_release(e.parameter);
  m_queue = std::move(kept);
}

void CAuditraRecordClient::ReplayQueue()
{
  // A reload waits for its answer, and a close meanwhile may take this client.
  const std::shared_ptr<bool> alive = m_alive;
  while (!m_queue.empty() && !IsBusy()) {
    Event e = m_queue.front();
    m_queue.pop_front();
    if (e.name != "goto_bottom_online")
      SendNow(e);
    nxset_release(e.parameter);
    if (!*alive)
      return;
  }
}

void CAuditraRecordClient::SetState(int state)
{
  if (state == m_state)
    return;
  m_state = state;
  if (state == 0) {
    m_view->ShowProgress(0);
    StopOnlineTimer();
  } else {
    m_view->ShowProgress(1);
    StartOnlineTimerIfDue();
  }
}

void CAuditraRecordClient::StartOnlineTimerIfDue()
{
  if (IsBusy() || m_onlineTimer)
    return;
  bool due;
  if (m_view->IsActiveMode()) {
    due = m_view->IsOnline();
  } else {
    CString log = m_view->GetCurrentLogFile();
    due = m_endOfFile && m_view->IsOnline() && (log == "nx.log" || log == "nx.alog");
  }
  if (due) {
    m_view->StartTimer(2, m_onlineTimeout);
    m_onlineTimer = true;
  }
}

void CAuditraRecordClient::StopOnlineTimer()
{
  if (m_onlineTimer)
    m_view->StopTimer(2);
  m_onlineTimer = false;
}

void CAuditraRecordClient::SetOnline(bool on)
{
  if (m_view->IsActiveMode())
    return;
  on ? StartOnlineTimerIfDue() : StopOnlineTimer();
}

void CAuditraRecordClient::Abort()
{
  if (!IsBusy() || !m_session)
    return;
  // Stop answers the question that may stand about this request.
  TakeBackQuestion();
  m_aborting = true;
  m_setupPending = true;
  m_session->SendCommand("abort-log", nullptr, nullptr, 0, 0, 0, 1);
  // The request is stopped: "Slow response" is no longer its question. The
  // wait for the abort's answer is bounded instead, and a server that
  // leaves it unanswered is told once.
  m_view->StopTimer(kSendTimer);
  m_view->StartTimer(kAbortTimer, kAbortAnswerMs);
}

void CAuditraRecordClient::EndForExit()
{
  TakeBackQuestion();
  m_view->StopTimer(kSendTimer);
  m_view->StopTimer(kAbortTimer);
  StopOnlineTimer();
  DropQueue();
  if (IsBusy() && m_session && !m_aborting)
    m_session->SendCommand("abort-log", nullptr, nullptr, 0, 0, 0, 1);
  // Unregistered, the handlers leave a late answer to nobody.
  for (auto &handler : m_handlers)
    handler.reset();
  for (NxSet *n : m_deferred)
    nxset_release(n);
  m_deferred.clear();
  NxForgetLater(this);
  m_outstanding = "";
  m_aborting = false;
}

void CAuditraRecordClient::OnAbortUnanswered()
{
  m_view->StopTimer(kAbortTimer);
  if (!m_aborting || !IsBusy() || m_abortUnanswered)
    return;
  m_abortUnanswered = true;
  m_view->ShowProgress(3);
  const std::shared_ptr<bool> alive = m_alive;
  NxSet *type = m_lastBody ? m_lastBody->Find(NxAtom("parameter_type")) : nullptr;
  std::string words = GivenUpWords(OutstandingEvent(), type ? type->Name().Text() : "", m_lastBody, m_view->IsOnline());
  // What waited behind it goes with it: a change of the server's logs or
  // blocks the person asked for is said not sent, not left to be thought done.
  // The person's moves behind it are named too: each is dropped, and the
  // window shows no records of it.
  std::string moves;
  for (const Event &e : m_queue) {
    if (!ChangesTheServer(e.name, e.subEvent)) {
      const std::string move = MoveWords(e.name);
      if (!move.empty() && moves.find(move) == std::string::npos)
        moves += (moves.empty() ? "" : ", ") + move;
      continue;
    }
    // The file a queued request names is its parameter.
    NxSet *named = nullptr;
    if (e.parameter && *e.parameter->Name().Text()) {
      named = new NxSet(NxAtom("body"));
      named->Add(NxAtom(e.subEvent), new NxSet(NxAtom(e.parameter->Name().Text())));
      nxset_addref(named);
    }
    words += "\nThe request " + RefusedRequest(e.name, e.subEvent, named) + " was not sent.";
    nxset_release(named);
  }
  if (!moves.empty())
    words += "\nNot done, picked while it waited: " + moves + ".";
  AfxMessageBox(words.c_str(), MB_OK | MB_ICONWARNING);
  // Once the person knows, the request is counted lost: no answer is
  // waited for any more, and the next command is sent. An answer that came
  // while the box stood has ended it already.
  if (*alive && m_aborting && m_abortUnanswered && IsBusy())
    LoseOutstanding();
}

void CAuditraRecordClient::OnTimer(int id)
{
  if (id == kAbortTimer) {
    OnAbortUnanswered();
  } else if (id == kSendTimer) {
    if (m_asking)
      return;
    if (m_aborting || !IsBusy() || !m_deferred.empty()) {
      // Stopped already (its abort has a bound of its own), or answered
      // (the answer may wait for the open windows to close).
      m_view->StopTimer(kSendTimer);
      return;
    }
    AskAboutSlowResponse();
  } else if (id == 2) {
    if (IsBusy())
      return;
    if (!m_view->IsActiveMode())
      GotoBottomOnline();
    else if (m_endOfFile && m_view->IsOnline())
      GotoBottomOnline();
    else if (m_view->IsOnline())
      Refresh();
  }
}

void CAuditraRecordClient::AskAboutSlowResponse()
{
  const CString asked = m_outstanding;
  // The box is this call's: an answer that comes, Stop, or the close of
  // the connection takes it back while it stands, and the close may take
  // the client with its window before the box returns.
  int answer = 0;
  if (!NxAskTakeBack(m_question, m_asking, 175, MB_YESNO | MB_ICONQUESTION, &answer))
    return;  // what it asked about ended: nothing to do, maybe nobody to do it
  if (answer == IDYES)
    Abort();
  else if (m_outstanding == asked)
    m_view->StopTimer(kSendTimer);
}

void CAuditraRecordClient::TakeBackQuestion()
{
  NxTakeBackStanding(m_question, m_asking);
}

CString CAuditraRecordClient::OutstandingEvent() const
{
  NxSet *event = m_lastBody && IsBusy() ? m_lastBody->Find(NxAtom("user_event")) : nullptr;
  return event ? CString(event->Name().Text()) : CString();
}

bool CAuditraRecordClient::IsBlocking() const
{
  // A stopped block is no longer waited for: its answer, late or never, is
  // discarded, and the person may block again.
  if (!m_aborting && OutstandingEvent() == "block_intruder")
    return true;
  for (const Event &e : m_queue)
    if (e.name == "block_intruder")
      return true;
  return false;
}

void CAuditraRecordClient::TakeInLater()
{
  // The records change what the view, its menus and the dialogs over it
  // show: they wait while one of those stands. An answer to the request
  // the client's own question stands about ("Slow response") is that
  // box's, and is taken in under it (it takes the box back). A printed
  // page's wait takes its answers in itself (WaitIdle).
  const std::shared_ptr<bool> alive = m_alive;
  auto work = [this, alive] {
    if (*alive)
      ProcessDeferred();
  };
  if (m_asking)
    NxRunLaterInWindow(this, std::move(work));
  else
    NxRunLater(this, std::move(work));
}

void CAuditraRecordClient::ProcessDeferred()
{
  if (m_deferred.empty())
    return;
  NxSet *n = m_deferred.front();
  m_deferred.pop_front();
  OnNotification(n);
  nxset_release(n);
}

// ---------------------------------------------------------------------------

bool CAuditraRecordClient::IsLostAnswer(NxSet *n)
{
  const char *seq = Text(n, "seq");
  if (!seq || !*seq)
    return false;
  for (auto lost = m_lost.begin(); lost != m_lost.end(); ++lost) {
    if (*lost != seq)
      continue;
    const char *status = Text(n, "status");
    if (status && (!strcmp(status, "done") || !strcmp(status, "ok") || !strcmp(status, "error")))
      m_lost.erase(lost);  // its last notification: nothing more comes of it
    return true;
  }
  return false;
}

bool CAuditraRecordClient::QueueHoldsOpen() const
{
  for (const Event &e : m_queue)
    if (e.name == "file_records_open")
      return true;
  return false;
}

void CAuditraRecordClient::ShowLogAgain()
{
  const std::shared_ptr<bool> alive = m_alive;
  // The mode of the log the window shows comes back, with its selection,
  // and the server is asked to open that log: whatever it did with the
  // other, it holds the one shown from then on.
  m_view->OnOpenRefused();
  if (!*alive)
    return;
  OpenLogFile(m_view->GetCurrentLogFile());
}

void CAuditraRecordClient::LoseOutstanding()
{
  const CString event = OutstandingEvent();
  // Its answer, should it come after all, is nobody's (IsLostAnswer).
  if (!m_outstanding.IsEmpty() && m_outstanding != "Sending...") {
    m_lost.push_back(m_outstanding);
    if (m_lost.size() > kLostKept)
      m_lost.erase(m_lost.begin());
  }
  TakeBackQuestion();
  m_view->StopTimer(kSendTimer);
  m_view->StopTimer(kAbortTimer);
  m_aborting = false;
  m_abortUnanswered = false;
  m_outstanding = "";
  nxset_release(m_lastBody);
  m_lastBody = nullptr;
  m_notificationCount = 0;
  // As after a stopped request whose answer came: the page's records are
  // given up (a printed page's job has none), the setup goes first again,
  // and what waited behind the request is dropped.
  if (event != "sync_page_forward" || m_printSync) {
    GiveUpPage();
    m_view->Repaint();
  }
  if (m_printSync)
    m_printDiscarded = true;
  m_setupPending = true;
  const bool reopen = event == "file_records_open" || QueueHoldsOpen();
  DropQueuedMoves();
  SetState(1);
  // The objects' reload that waited for the request runs now that the
  // request is given up; it waits for its own answer, during which a close
  // may take the window and this client.
  const std::shared_ptr<bool> alive = m_alive;
  ReplayQueue();
  if (!*alive)
    return;
  // An open of another log that never ends: the window shows the log it
  // showed, and the server holds that one.
  if (reopen)
    ShowLogAgain();
}

void CAuditraRecordClient::OnNotification(NxSet *n)
{
  const std::shared_ptr<bool> alive = m_alive;
  // A request counted lost has no one waiting for its answer.
  if (IsLostAnswer(n))
    return;
  CString status = Text(n, "status") ? Text(n, "status") : "";
  bool discarded = false;
  bool reopen = false;
  if (m_aborting) {
    m_aborting = false;
    m_abortUnanswered = false;
    m_view->StopTimer(kAbortTimer);
    discarded = true;
  }
  ++m_notificationCount;
  m_view->StopTimer(1);
  NxSet *body = n->Find(NxAtom("body"));
  const char *event = Text(body, "user_event");
  CString ev = event ? event : "";
  if (discarded) {
    // The answer to a printed page whose job has ended is nobody's: the
    // page shows the screen's records, which stay.
    if (ev != "sync_page_forward" || m_printSync) {
      GiveUpPage();
      m_view->Repaint();
    }
    if (m_printSync)
      m_printDiscarded = true;
    m_setupPending = true;
    // An open whose answer is discarded, or one dropped from the queue,
    // leaves the server's log unsure: the shown one is opened again.
    reopen = ev == "file_records_open" || QueueHoldsOpen();
    DropQueuedMoves();
  } else if (ev == "sync_page_forward" && !m_printSync) {
    // The answer to a printed page whose job has ended (cancelled while
    // the server held it): nobody prints it, and the screen's page stays.
  } else {
    const char *printMsg = Text(n, "print_msg");
    if (printMsg && *printMsg)
      AfxMessageBox(printMsg, MB_OK | MB_ICONINFORMATION);
    if (!*alive)
      return;
    if (status == "error") {
      const char *text = Text(n, "error-text");
      NxSet *type = m_lastBody ? m_lastBody->Find(NxAtom("parameter_type")) : nullptr;
      const std::string refused =
          m_initialised ? RefusedRequest(ev, type ? type->Name().Text() : "", m_lastBody) : std::string();
      if (!refused.empty())
        AfxMessageBox(text && *text ? ("The server refused " + refused + ":\n" + text).c_str()
                                    : ("The server refused " + refused + ".").c_str(),
                      MB_OK | MB_ICONWARNING);
      else if (text && *text)
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
      if (!*alive)
        return;
      if (!m_initialised) {
        AfxMessageBox(193, MB_OK);
        if (!*alive)
          return;
        m_view->Quit();
      } else if (ev == "file_records_open") {
        m_view->OnOpenRefused();
      }
    } else if (ev == "file_records_new" || ev == "file_records_purge" || ev == "file_records_open" ||
               ev == "log-init" || !m_initialised) {
      OnFileReply(n, body, status);
    } else {
      OnRecordsReply(n, body, status);
    }
    // A box or a window of the answer's ran the program's loop, and the
    // connection's close may have taken the window, and this client, meanwhile.
    if (!*alive)
      return;
  }
  if (status == "done" || status == "ok" || status == "error") {
    // The question about this request is answered by its answer.
    TakeBackQuestion();
    if (!discarded)
      NoteSelectionAnswered(status == "error");
    m_outstanding = "";
    nxset_release(m_lastBody);
    m_lastBody = nullptr;
    m_notificationCount = 0;
    ReplayQueue();
    if (!*alive)
      return;
  }
  if (!IsBusy())
    SetState(1);
  if (reopen)
    ShowLogAgain();
}

void CAuditraRecordClient::NoteSelectionAnswered(bool refused)
{
  NxSet *type = m_lastBody ? m_lastBody->Find(NxAtom("parameter_type")) : nullptr;
  if (!type || strcmp(type->Name().Text(), "selection") != 0)
    return;
  if (!refused) {
    NxSet *taken = m_lastBody->Find(NxAtom("selection"));
    if (taken)
      nxset_addref(taken);
    nxset_release(m_appliedSelection);
    m_appliedSelection = taken;
  }
  // A refused selection was drawn as applied while it was out: the
  // headings go back to what the server applies.
  m_view->Repaint();
}

void CAuditraRecordClient::OnFileReply(NxSet *, NxSet *body, const CString &status)
{
  CString ev = Text(body, "user_event") ? Text(body, "user_event") : "";
  if (m_initialised && (ev == "file_records_new" || ev == "file_records_purge" || ev == "file_records_open")) {
    if (ev == "file_records_open") {
      NxSet *p = m_lastBody ? m_lastBody->Find(NxAtom("file_records_open")) : nullptr;
      CString name = p ? p->Name().Text() : "";
      m_view->SetActiveMode(name == "nx.vlog");
      m_view->SetLogFiles(name, nullptr);
    } else {
      for (int i = 0; body && i < body->Count(); ++i) {
        if (body->KeyAt(i).Text()[0] != 0)
          continue;
        if (const char *saved = Text(body->ValueAt(i), "new_filename")) {
          CString text;
          text.LoadString(198);
          const std::shared_ptr<bool> alive = m_alive;
          AfxMessageBox(text + saved, MB_OK);
          if (!*alive)
            return;
        }
        break;
      }
    }
    StartFileAnew();
    return;
  }
  if (status != "error") {
    if (const char *name = Text(body, "standard-file-name"))
      m_view->SetLogFiles(name, name);
    m_setupPending = true;
    m_initialised = true;
    // The log is open: its columns' headers show at once, over a page still
    // awaited.
    m_view->SetRecordsShown();
    m_view->Repaint();
  }
}

void CAuditraRecordClient::StartFileAnew()
{
  for (auto &r : m_page)
    r.Clear();
  m_before.Clear();
  m_givenUpLast.Empty();
  m_capacity = 0;
  m_fileSize = -1;
  // The scroll bar starts again with the page: a log left empty (purged)
  // answers no records that would move its thumb back to the top.
  m_view->UpdateVerticalScroll(0, 0, 0, false);
  m_view->Repaint();
  Size();
}

bool CAuditraRecordClient::PageBeyondFileEnd() const
{
  // Offsets are the records' places in the file, each below its size; the
  // active-connections log counts records instead and is never purged.
  if (m_fileSize < 0 || m_printSync || m_view->IsActiveMode())
    return false;
  int filled = FilledCount();
  const char *offset = filled > 0 ? m_page[filled - 1].GetField("record_offset") : m_before.GetField("record_offset");
  int64_t last = Number(offset, -1);
  return last >= 0 && last >= m_fileSize;
}

void CAuditraRecordClient::OnRecordsReply(NxSet *n, NxSet *body, const CString &status)
{
  CString ev = Text(body, "user_event") ? Text(body, "user_event") : "";
  int64_t results = Number(Text(body, "number_of_results"), 0);
  bool active = m_view->IsActiveMode();
  if (const char *fs = Text(body, "filesize")) {
    int64_t v = Number(fs, -1);
    if (active && v > 0)
      v = v * 1000 - 1000;
    if (active && v < 0)
      v = 1000;
    m_fileSize = v;
  }
  if (ev != "sync_page_forward" && PageBeyondFileEnd()) {
    // Every anchor the page gives names a record the log no longer holds:
    // the answers would stay empty (Page Down doing nothing) until Reload.
    // The page starts again from the first record of the log as it is now,
    // and the person is told why the records shown went.
    StartFileAnew();
    AfxMessageBox("The log file on the server was purged or started anew since these records were read.\n"
                  "The view starts again from its first record.",
                  MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (const char *eof = Text(body, "end-of-file")) {
    bool exempt = ev == "setup_without_get_records" ||
                  (results == 0 && (ev == "thumb_position" || ev == "selection" || ev == "search" || ev == "options"));
    if (!exempt)
      m_endOfFile = strcmp(eof, "true") == 0;
  }
  if (ev == "get_intruder") {
    NxSet *record = nullptr;
    for (int i = 0; body && i < body->Count() && !record; ++i)
      if (body->KeyAt(i).Text()[0] == 0)
        record = body->ValueAt(i);
    const char *src = Text(record, "src");
    if (src && strcmp(src, "-1") == 0)
      AfxMessageBox(131, MB_OK);
    else if (record)
      m_view->OnIntruderFound(record);
    return;
  }
  if (ev == "block_intruder" || ev == "clear_block_intruder") {
    if (Text(n, "print_msg"))
      return;
    const std::shared_ptr<bool> alive = m_alive;
    if (status == "done")
      AfxMessageBox(ev == "block_intruder" ? 138 : 137, MB_OK);
    if (ev == "block_intruder" && *alive)
      m_view->SwitchOnline();
    return;
  }
  if (results == 0) {
    OnEmptyReply(ev);
    return;
  }
  if (ev == "search" && m_notificationCount == 1 && OnSearchOnPage(body))
    return;
  bool first = m_notificationCount == 1;
  bool placed = true;
  bool appendMode = ev == "lines_forward" || ev == "resize" || (ev == "goto_bottom_online" && !active);
  bool fresh = ev == "search" || ev == "goto_top" || ev == "goto_bottom" || ev == "selection" || ev == "options" ||
               ev == "thumb_position" || ev == "thumb_position_lc" || ev == "sync_page_forward" ||
               (ev == "goto_bottom_online" && active) || ev == "refresh";
  if (ev == "refresh")
    m_view->SetRecordsShown();
  if (ev == "page_forward") {
    int filled = FilledCount();
    if (first && filled >= 2)
      ShiftUp(filled - 1);
    appendMode = true;
  } else if (ev == "page_backward") {
    if (first)
      ShiftDown(int(std::min<int64_t>(results, m_capacity)));
  } else if (fresh) {
    if (first)
      ClearPage();
    appendMode = true;
  } else if (!appendMode && ev != "line_backward") {
    placed = false;
  }
  if (placed && body) {
    // Records beyond the free slots are dropped: the page holds its capacity.
    int cap = std::min(m_capacity, kSlots);
    int room = ev == "line_backward" || ev == "page_backward" ? cap : cap;
    int taken = 0;
    for (int i = 0; i < body->Count() && taken < room; ++i) {
      if (body->KeyAt(i).Text()[0] != 0)
        continue;
      NxSet *record = body->ValueAt(i);
      if (!record || record->Count() == 0)
        continue;
      if (ev == "line_backward") {
        ShiftDown(1);
        PutAt(0, record);
      } else if (ev == "page_backward") {
        int slot = FilledCount();
        if (slot >= cap)
          break;
        PutAt(slot, record);
      } else if (ev == "lines_forward" || ev == "resize" || ev == "goto_bottom_online") {
        Append(record);
      } else {
        if (FilledCount() >= cap)
          break;
        Append(record);
      }
      ++taken;
    }
  }
  if (ev == "search" && first && FilledCount() > 0)
    SelectSlot(0);
  if (ev == "sync_page_forward" || FilledCount() == 0)
    return;
  UpdateScrollFromPage();
  if (ev == "lines_forward" && results == 1)
    m_view->ScrollUpOneRow(m_filledBefore);
  else if (ev == "line_backward" && results == 1)
    m_view->ScrollDownOneRow(0);
  else if (ev == "resize")
    m_view->InvalidateFromRow(m_filledBefore);
  else
    m_view->Repaint();
}

void CAuditraRecordClient::UpdateScrollFromPage()
{
  int filled = FilledCount();
  if (filled == 0)
    return;
  bool active = m_view->IsActiveMode();
  auto position = [&](const CAuditraLogRecord &r) -> int64_t {
    if (active)
      return Number(r.GetField("num"), 0) * 1000;
    return Number(r.GetField("record_offset"), 0);
  };
  m_view->UpdateVerticalScroll(m_fileSize, position(m_page[0]), position(m_page[filled - 1]), m_endOfFile);
}

bool CAuditraRecordClient::OnSearchOnPage(NxSet *body)
{
  NxSet *hit = nullptr;
  for (int i = 0; body && i < body->Count() && !hit; ++i)
    if (body->KeyAt(i).Text()[0] == 0)
      hit = body->ValueAt(i);
  int filled = FilledCount();
  if (!hit || filled == 0)
    return false;
  int64_t num = Number(Text(hit, "num"), -1);
  int64_t lo = Number(m_page[0].GetField("num"), -1), hi = Number(m_page[filled - 1].GetField("num"), -1);
  if (num < 0 || num < lo || num > hi)
    return false;
  for (int i = 0; i < filled; ++i)
    if (Number(m_page[i].GetField("num"), -2) == num) {
      // Already on the page: only the selection moves.
      SelectSlot(i);
      m_view->Repaint();
      return true;
    }
  return false;
}

void CAuditraRecordClient::OnEmptyReply(const CString &ev)
{
  if (ev == "sync_page_forward") {
    // Nothing more to print: an empty page ends the job.
    for (auto &r : m_page)
      r.Clear();
    m_endOfFile = true;
    return;
  }
  if (ev == "search") {
    AfxMessageBox(196, MB_OK | MB_ICONWARNING);
    return;
  }
  const std::shared_ptr<bool> alive = m_alive;
  if (ev == "selection") {
    ClearPage();
    AfxMessageBox(194, MB_OK | MB_ICONWARNING);
  } else if (ev == "thumb_position") {
    AfxMessageBox(195, MB_OK | MB_ICONWARNING);
    // The thumb goes back to the page still shown.
    if (*alive)
      UpdateScrollFromPage();
    return;
  } else if (ev == "options") {
    ClearPage();
    AfxMessageBox(197, MB_OK | MB_ICONWARNING);
  } else if (ev == "refresh") {
    m_view->SetRecordsShown();
    ClearPage();
  } else {
    return;
  }
  if (*alive)
    m_view->Repaint();
}

// ---------------------------------------------------------------------------

bool CAuditraRecordClient::WaitIdle()
{
  while (m_session && (IsBusy() || !m_deferred.empty())) {
    if (!m_deferred.empty()) {
      ProcessDeferred();
      continue;
    }
    // The person may give the print up meanwhile (its Cancel, the
    // preview's Close, Exit): the wait ends then, the request still out.
    if (!NxHeldWaitStep())
      return false;
  }
  return true;
}

void CAuditraRecordClient::PutScreenPageBack()
{
  for (int i = 0; i < kSlots; ++i) {
    m_page[i].Assign(m_backup[i].Set());
    m_backup[i].Clear();
  }
  m_before.Assign(m_backupBefore.Set());
  m_backupBefore.Clear();
  m_givenUpLast = m_backupGivenUpLast;
  m_capacity = m_backupCapacity;
  m_endOfFile = m_backupEndOfFile;
  m_printHeld = false;
}

bool CAuditraRecordClient::PrintPage(bool firstPage, int64_t firstRecord, int rows)
{
  if (!m_session)
    return false;
  if (!WaitIdle())
    return false;
  if (!m_printHeld) {
    // The screen's page is kept aside while the printed one is held. It
    // is shared, not copied: printing never changes a record.
    for (int i = 0; i < kSlots; ++i)
      m_backup[i].Assign(m_page[i].Set());
    m_backupBefore.Assign(m_before.Set());
    m_backupGivenUpLast = m_givenUpLast;
    m_backupCapacity = m_capacity;
    m_backupEndOfFile = m_endOfFile;
    m_printHeld = true;
  }
  m_printSync = true;
  m_capacity = std::clamp(rows, 1, kSlots);
  NxSet *start = new NxSet(NxAtom(Decimal(std::max<int64_t>(firstRecord, 0))));
  nxset_addref(start);
  Event e{"sync_page_forward", firstPage ? "first" : "", start};
  if (firstPage) {
    // A first page that gets no records prints none of the screen's.
    for (auto &r : m_page)
      r.Clear();
  }
  m_printDiscarded = false;
  SendNow(e);
  nxset_release(start);
  // A page whose request was stopped is not known: its emptied page is not
  // the log's end.
  return WaitIdle() && !m_printDiscarded;
}

void CAuditraRecordClient::EndPrint()
{
  if (!m_printSync)
    return;
  m_printSync = false;
  if (m_printHeld)
    PutScreenPageBack();
}
