/*
 * Serves generated logs to clients: pages of records, searches, exports, file lists and setup.
 * Answer takes a request, finds the client's state and log, and branches on the subject and then
 * on the user event. Records are picked as indexes that pass Matches and are turned into sets only
 * when the reply is built. Replies are sent at once or, under the "hold" fault, most are queued
 * until TakeHeld. A log must have been added before record requests are answered, and the first
 * one added is the standard log.
 */
#include "tests/server/src/logservice.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cctype>
#include <cstring>

#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/server/src/testserver.h"

namespace nxtest {

namespace {

// At 160 bytes a record, this many records give offsets near 1.8e14, far inside 64 bits.
constexpr int64_t kMaxCount = int64_t(1) << 40;
constexpr int64_t kMaxAnswer = 300;  // never more records in one answer than a page holds

// A null set gives null, so callers can ask a set that may be absent without testing it first.
const char *Text(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

// Accepts text only when all of it is a decimal number: "12x" fails. On failure out keeps its
// value, so callers set their default beforehand.
bool ParseInt(const char *text, int64_t &out)
{
  if (!text || !*text)
    return false;
  // strtoll reports overflow through errno and does not clear it on success, so an old error has
  // to be wiped first.
  errno = 0;
  char *end = nullptr;
  long long v = strtoll(text, &end, 10);
  if (errno || *end)
    return false;
  out = v;
  return true;
}

void Leaf(NxSet *set, const char *key, const std::string &value)
{
  set->Add(NxAtom(key), new NxSet(NxAtom(value.c_str())));
}

// Puts the header with the payload length before the encoded set. The set stays the caller's to
// release; a failed encoding gives an empty string.
std::string Packet(NxSet *set)
{
  size_t n = 0;
  unsigned char *buf = EncodeNxSet(set, &n, 0, nullptr);
  std::string out;
  if (buf)
    out = Header(1, uint32_t(n)) + std::string(reinterpret_cast<char *>(buf), n);
  free(buf);
  return out;
}

NxSet *Record(int64_t i, uint32_t seed, bool active, bool accountLog)
{
  return LogRecordFields(i, seed, active, accountLog).MakeSet();
}

// A pattern with * (any run) and ? (any one character), any letter case.
bool Glob(const char *p, const char *t)
{
  // Remembers only the latest star and where its run may be extended. For "*ab" and "aab", the
  // star first takes nothing, "a" matches, "b" fails on the second "a"; the star then takes one
  // letter and the rest matches.
  const char *star = nullptr, *resume = nullptr;
  while (*t) {
    if (*p == '*') {
      star = p++;
      resume = t;
    } else if (*p == '?' || (*p && tolower(static_cast<unsigned char>(*p)) == tolower(static_cast<unsigned char>(*t)))) {
      ++p;
      ++t;
    } else if (star) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  // With the text used up, only stars, which may stand for nothing, can be left over.
  while (*p == '*')
    ++p;
  return !*p;
}

// Seconds of hours[:minutes[:seconds]] (any number of hours, minutes and
// seconds below 60, each part one or more digits), so that "00:10:00" and
// "0:10:00" are one time; -1 when the text is none.
int64_t ClockSeconds(const char *text)
{
  // "1:02:05" gives 3725 and "0:75" gives -1. The first part has no limit of 59, so "90" alone is
  // 90 hours.
  int64_t parts[3] = {0, 0, 0};
  int count = 0;
  const char *p = text;
  while (count < 3) {
    int digits = 0;
    int64_t v = 0;
    // Stopping at nine digits keeps the sum within 64 bits; a tenth digit is left unread and makes
    // the text invalid below.
    for (; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits)
      v = v * 10 + (*p - '0');
    if (digits == 0 || (count > 0 && v > 59))
      return -1;
    parts[count++] = v;
    if (*p != ':')
      break;
    ++p;
  }
  if (*p)
    return -1;
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

}  // namespace

// Adds the accounting and active-connections logs with default sizes unless the caller named them.
// They go to the end, so the caller's first log stays first, and an empty list stays empty.
std::vector<std::string> LogSpecsWithModeLogs(const std::vector<std::string> &specs)
{
  std::vector<std::string> out = specs;
  if (specs.empty())
    return out;
  for (const char *mode : {"nx.alog=2000:7", "nx.vlog=500:11"}) {
    std::string name = std::string(mode).substr(0, std::string(mode).find('='));
    bool named = false;
    // Comparing up to the equals sign keeps a log called "nx.alog2" from counting as "nx.alog".
    for (const std::string &s : specs)
      named = named || s.compare(0, name.size() + 1, name + "=") == 0;
    if (!named)
      out.push_back(mode);
  }
  return out;
}

// "big=1000:7" makes a log of 1000 records with seed 7; without a colon the seed is 0. The log is
// built aside, so a bad spec leaves the list as it was.
bool LogService::AddLog(const std::string &spec, std::string &error)
{
  size_t eq = spec.find('=');
  if (eq == std::string::npos || eq == 0) {
    error = "log NAME=COUNT[:SEED]";
    return false;
  }
  Log log{spec.substr(0, eq), 0, 0};
  // The name alone decides which extra fields the records carry.
  log.active = log.name == "nx.vlog";
  log.account = log.name == "nx.alog";
  std::string rest = spec.substr(eq + 1);
  size_t colon = rest.find(':');
  int64_t seed = 0;
  if (!ParseInt(rest.substr(0, colon).c_str(), log.count) || log.count < 0 || log.count > kMaxCount ||
      (colon != std::string::npos && !ParseInt(rest.substr(colon + 1).c_str(), seed))) {
    error = "bad count or seed";
    return false;
  }
  // Only the low 32 bits count, so a seed of -1 becomes 4294967295.
  log.seed = uint32_t(seed);
  // A log named again (grown, say) keeps its place: the first stays the
  // standard log, and the clients reading one keep reading it.
  auto same = std::find_if(logs_.begin(), logs_.end(), [&](const Log &l) { return l.name == log.name; });
  if (same != logs_.end())
    *same = log;
  else
    logs_.push_back(log);
  return true;
}

// Reads space-separated KEY=VALUE items into a fresh set of faults, which replaces the old one
// only when the whole line is good. Faults not named thus return to their defaults, and an empty
// line clears them all.
bool LogService::SetFaults(const std::string &line, std::string &error)
{
  LogFaults f;
  size_t pos = 0;
  while (pos < line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string::npos)
      end = line.size();
    std::string item = line.substr(pos, end - pos);
    pos = end + 1;
    if (item.empty())
      continue;
    size_t eq = item.find('=');
    // Values are decoded after the line is split, so an encoded space can be part of a text.
    std::string k = item.substr(0, eq), v = eq == std::string::npos ? "" : PercentDecode(item.substr(eq + 1));
    if (k == "split")
      f.split = std::max(0, atoi(v.c_str()));
    else if (k == "print")
      f.printMsg = v;
    else if (k == "error")
      f.errorText = v;
    else if (k == "event")
      f.errorEvent = v;
    else if (k == "empty")
      f.empty = v == "1";
    else if (k == "exporterror")
      f.exportError = v;
    else if (k == "exportok")
      f.exportOk = std::max(0, atoi(v.c_str()));
    else if (k == "mode" && (v == "normal" || v == "hold" || v == "none"))
      f.mode = v;
    else {
      // A known mode key with an unknown value ends up here too.
      error = "unknown logfault key " + k;
      return false;
    }
  }
  faults_ = f;
  return true;
}

std::vector<std::pair<int, std::string>> LogService::TakeHeld()
{
  // Swapping hands over the packets in the order they were held and leaves the queue empty.
  std::vector<std::pair<int, std::string>> out;
  out.swap(held_);
  return out;
}

// Held packets go with the client's state, otherwise they would still be handed out for a client
// that is gone.
void LogService::Forget(int client)
{
  clients_.erase(client);
  std::erase_if(held_, [client](const std::pair<int, std::string> &h) { return h.first == client; });
}

std::string LogService::OptionsOf(int client) const
{
  // Uses find, not operator[], so asking about an unknown client creates no state for it.
  auto it = clients_.find(client);
  return it == clients_.end() ? "" : it->second.options;
}

std::string LogService::SelectionOf(int client) const
{
  auto it = clients_.find(client);
  return it == clients_.end() ? "" : it->second.selection;
}

// Turns the selection text into the criteria that Matches tests. Text that cannot be read leaves
// the list empty, which lets each record pass.
void LogService::ParseSelection(const std::string &text, std::vector<Criterion> &out)
{
  out.clear();
  NxSet *sel = nxset_from_string(text.c_str());
  if (!sel)
    return;
  nxset_addref(sel);
  for (int i = 0; i < sel->Count(); ++i) {
    NxSet *c = sel->ValueAt(i);
    NxSet *val = c ? c->Find(NxAtom("val")) : nullptr;
    const char *field = Text(c, "type");
    if (!val || !field)
      continue;
    Criterion k;
    k.field = field;
    std::transform(k.field.begin(), k.field.end(), k.field.begin(), [](unsigned char ch) { return char(tolower(ch)); });
    // An unknown field gets -1, for which Field returns null, so Matches passes over the
    // criterion.
    k.fieldId = LogFieldOf(k.field.c_str());
    const char *is = Text(c, "is");
    // A criterion includes unless "is" is "0", which makes it exclude what it matches.
    k.include = !is || strcmp(is, "0") != 0;
    if (val->Find(NxAtom("start")) || val->Find(NxAtom("stop"))) {
      k.range = true;
      const char *a = Text(val, "start"), *b = Text(val, "stop");
      a = a ? a : "";
      b = b ? b : "";
      // Ranges of numbers, and of times (a time of day or an elapsed time)
      // when an end has a colon; dates are not applied.
      k.times = strchr(a, ':') || strchr(b, ':');
      // An empty end is accepted and stays open. When either end has a colon, both are read as
      // times, so "9" beside "10:30" means nine hours, 32400 seconds.
      auto parse = [&](const char *t, int64_t &out) {
        if (!*t)
          return true;
        out = k.times ? ClockSeconds(t) : -1;
        return k.times ? out >= 0 : ParseInt(t, out) && out >= 0;
      };
      int64_t x = -1, y = -1;
      // An unreadable or negative end drops the whole criterion, not just that end.
      if (!parse(a, x) || !parse(b, y))
        continue;
      k.start = *a ? x : -1;
      k.stop = *b ? y : -1;
    } else {
      for (int e = 0; e < val->Count(); ++e) {
        // Patterns are the entries without a key; named entries are passed over.
        if (*val->KeyAt(e).Text())
          continue;
        NxSet *entry = val->ValueAt(e);
        // Both forms are later matched by Glob, so a "regexp" here knows only the star and the
        // question mark.
        const char *re = Text(entry, "regexp");
        k.patterns.push_back(re ? re : entry->Name().Text());
      }
    }
    out.push_back(std::move(k));
  }
  nxset_release(sel);
}

// A record must satisfy each criterion on a field it has. Without "apply_selections" in the
// options the criteria are kept but not used.
bool LogService::Matches(const Client &cl, const Log &log, int64_t i)
{
  if (!cl.apply || cl.criteria.empty())
    return true;
  // Only the fields the criteria name are made, one at a time.
  LogRecordFields r(i, log.seed, log.active, log.account);
  for (const Criterion &k : cl.criteria) {
    const char *value = r.Field(k.fieldId);
    if (!value)
      continue;  // a field these records lack
    bool hit;
    if (k.range) {
      int64_t v = -1;
      // The value is read the way the ends were, as a time or as a number; a value that cannot be
      // read is no hit.
      bool read = k.times ? (v = ClockSeconds(value)) >= 0 : ParseInt(value, v);
      hit = read && (k.start < 0 || v >= k.start) && (k.stop < 0 || v <= k.stop);
    } else {
      hit = std::any_of(k.patterns.begin(), k.patterns.end(),
                        [&](const std::string &p) { return Glob(p.c_str(), value); });
    }
    // Excluding "drop" gives hit true and include false, so a dropped connection is turned away;
    // any other action passes.
    if (hit != k.include)
      return false;
  }
  return true;
}

namespace {

// Whether the record's field (every field for "search_all_fields") holds
// the pattern anywhere; anywhere is the pattern between two stars.
bool FieldHas(LogRecordFields &record, const char *field, const std::string &anywhere)
{
  // An absent field or an unknown field name gives null, which counts as not found.
  auto has = [&](const char *value) { return value && Glob(anywhere.c_str(), value); };
  if (strcmp(field, "search_all_fields") != 0)
    return has(record.Field(LogFieldOf(field)));
  for (int f = 0; f < kLogFieldCount; ++f)
    if (has(record.Field(f)))
      return true;
  return false;
}

// Seconds from midnight of h[:m[:s]]; -1 when not a time.
int64_t TimeOfDay(const char *text)
{
  // A search by date may leave the time out, which then means midnight.
  if (!text || !*text)
    return 0;
  int h = 0, m = 0, sec = 0, n = 0;
  // Each %n stores how many characters were read so far, so text[n] is the first one not
  // understood. "10:30" reads two numbers, leaves n at 5 and gives 37800; "10:30x" stops at the x
  // and is refused.
  int got = sscanf(text, "%d%n:%d%n:%d%n", &h, &n, &m, &n, &sec, &n);
  if (got < 1 || text[n] || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
    return -1;
  return h * 3600 + m * 60 + sec;
}

}  // namespace

// Returns the index of the record a search or goto leads to, or -1. The anchor and inclusive
// matter only to "find_search"; a goto starts from its own number or date.
int64_t LogService::FindRecord(const Client &cl, const Log &log, NxSet *find, const char *kind, int64_t anchor,
                               bool inclusive)
{
  if (!find || !kind)
    return -1;
  // The first record from..., step by step, that meets the selection and
  // hit; the whole log is looked through when need be.
  auto scan = [&](int64_t from, int64_t step, const std::function<bool(int64_t)> &hit) -> int64_t {
    // The bounds are tested before the first record, so a start outside the log finds nothing.
    for (int64_t i = from; i >= 0 && i < log.count; i += step)
      if (Matches(cl, log, i) && hit(i))
        return i;
    return -1;
  };
  auto any = [](int64_t) { return true; };
  const char *field = Text(find, "field");
  if (!field)
    return -1;
  if (!strcmp(kind, "find_search")) {
    // The pattern is stored under the name of the field itself: with field "src", it is the value
    // of "src".
    const char *pattern = Text(find, field);
    const char *direction = Text(find, "direction");
    if (!pattern || !*pattern)
      return -1;
    std::string anywhere = "*" + std::string(pattern) + "*", dir = direction ? direction : "forward";
    auto hit = [&](int64_t i) {
      LogRecordFields r(i, log.seed, log.active, log.account);
      return FieldHas(r, field, anywhere);
    };
    if (dir == "from-top")
      return scan(0, 1, hit);
    // Without inclusive the search starts one past the anchor, so repeating it moves on instead of
    // finding the same record again.
    if (dir == "backward")
      return scan(inclusive ? anchor : anchor - 1, -1, hit);
    return scan(inclusive ? anchor : anchor + 1, 1, hit);
  }
  if (strcmp(kind, "find_goto") != 0)
    return -1;
  // A number wins over a date. If the selection hides that record, the next one it lets through is
  // taken.
  const char *numText = Text(find, "num");
  if (numText && *numText) {
    int64_t num = 0;
    if (!ParseInt(numText, num) || num < 0)
      return -1;
    return scan(num, 1, any);
  }
  // Records run three seconds apart from 09:00 on 01/01/26, 28 days to a month.
  int m = 0, d = 0, y = 0, n = 0;
  const char *date = Text(find, "date");
  int64_t tod = TimeOfDay(Text(find, "time"));
  if (!date || sscanf(date, "%d/%d/%d%n", &m, &d, &y, &n) != 3 || date[n] || tod < 0)
    return -1;
  // Two-digit years below 40 belong to the 2000s, the others to the 1900s: 26 becomes 2026, 97
  // becomes 1997.
  y = y < 40 ? 2000 + y : y < 100 ? 1900 + y : y;
  if (y > 2026)
    return -1;
  // An earlier year leads to the start of the log, since no record is older; a later one was
  // refused above.
  int64_t target = y < 2026 ? 0 : ((int64_t(m) - 1) * 28 + (d - 1)) * 86400 + tod;
  // Adding 2 rounds up to the first record not before the target: 32401 gives (1 + 2) / 3 = 1, the
  // record at 32403 seconds.
  int64_t first = target <= 9 * 3600 ? 0 : (target - 9 * 3600 + 2) / 3;
  return scan(first, 1, any);
}

// Returns false when the request is not for this service, no log exists or its text cannot be
// read. True means handled, even if a fault kept the reply back.
bool LogService::Answer(int client, const Request &req, const std::function<void(const std::string &)> &send)
{
  bool init = req.subject == "log-init", move = req.subject == "move-and-get-records";
  bool exportRequest = req.subject == "auditra-export";
  if (req.subject == "abort-log")
    return true;  // recorded by the server; what is out or held still goes
  if (logs_.empty())
    return false;
  if (req.subject == "get-auditra-records-files-list")
    return AnswerFilesList(clients_[client], req, send);
  if (!init && !move && !exportRequest)
    return false;
  NxSet *command = nxset_from_string(req.text.c_str());
  if (!command)
    return false;
  nxset_addref(command);
  NxSet *body = command->Find(NxAtom("body"));
  Client &cl = clients_[client];
  // The index is capped at the last log; the list is known not to be empty here.
  const Log &log = logs_[std::min(cl.log, logs_.size() - 1)];
  // Exports leave before the faults below because AnswerExport applies its own.
  if (exportRequest) {
    AnswerExport(cl, log, req, body, send);
    nxset_release(command);
    return true;
  }

  // Takes over the notification's reference: the set is encoded and released at once, and only the
  // bytes are sent or held.
  auto out = [&](NxSet *n) {
    std::string p = Packet(n);
    nxset_release(n);
    if (faults_.mode == "hold")
      held_.emplace_back(client, p);
    else
      send(p);
  };
  auto notification = [&](const char *status) {
    NxSet *n = new NxSet(NxAtom("notification"));
    nxset_addref(n);
    Leaf(n, "type", "notification");
    Leaf(n, "subject", req.subject);
    if (req.seq >= 0)
      Leaf(n, "seq", std::to_string(req.seq));
    Leaf(n, "status", status);
    return n;
  };

  // Swallows the request before any setup in it is stored.
  if (faults_.mode == "none") {
    nxset_release(command);
    return true;
  }
  std::string event = Text(body, "user_event") ? Text(body, "user_event") : "";
  // The error fault, for every request or for one event's.
  std::string errorText = faults_.errorText;
  // When the error fault names an event, the text is dropped for all others; "log-init" stands for
  // the request that has no event.
  if (!faults_.errorEvent.empty() && faults_.errorEvent != (init ? std::string("log-init") : event))
    errorText.clear();
  if (init) {
    // A waited-for request: a reply carrying the standard file name.
    NxSet *r = new NxSet(NxAtom("reply"));
    nxset_addref(r);
    Leaf(r, "type", "reply");
    Leaf(r, "subject", "log-init");
    if (req.seq >= 0)
      Leaf(r, "seq", std::to_string(req.seq));
    Leaf(r, "status", errorText.empty() ? "ok" : "error");
    if (!errorText.empty())
      Leaf(r, "error-text", errorText);
    NxSet *b = new NxSet(NxAtom("body"));
    Leaf(b, "standard-file-name", logs_.front().name);
    r->Add(NxAtom("body"), b);
    // Goes straight to send, not through out, so "hold" does not delay it.
    send(Packet(r));
    nxset_release(r);
    nxset_release(command);
    return true;
  }

  if (event == "get_intruder" || event == "block_intruder" || event == "clear_block_intruder") {
    out(AnswerIntruder(event, body, notification(errorText.empty() ? "done" : "error"), errorText));
    nxset_release(command);
    return true;
  }
  // Setup kept per client.
  if (const char *type = Text(body, "parameter_type")) {
    // The setup lies under a key equal to its own type: type "options" is followed by an "options"
    // set.
    NxSet *p = body->Find(NxAtom(type));
    const char *t = p ? nxset_to_string(nullptr, 0, p) : nullptr;
    // A refused setup is not kept: the records go on under the one before.
    const bool refused = !errorText.empty();
    if (!strcmp(type, "options")) {
      if (!refused) {
        // The whole text is replaced, not merged, so options without "apply_selections" switch the
        // selection off.
        cl.options = t ? t : "";
        const char *apply = Text(p, "apply_selections");
        cl.apply = apply && !strcmp(apply, "true");
      }
    } else if (!strcmp(type, "selection")) {
      if (!refused) {
        // The text is kept for SelectionOf, while the parsed form spares Matches from reading it
        // again for each record.
        cl.selection = t ? t : "";
        ParseSelection(cl.selection, cl.criteria);
      }
    } else if (!strcmp(type, "file_records_save") && p && *p->Name().Text()) {
      std::string name = p->Name().Text();
      // "june" is stored as "june.log"; a name already in the list is not added twice.
      if (name.find('.') == std::string::npos)
        name += ".log";
      if (std::find(cl.saved.begin(), cl.saved.end(), name) == cl.saved.end())
        cl.saved.push_back(name);
    } else if (!strcmp(type, "file_records_open") && p) {
      bool known = false;
      for (size_t i = 0; i < logs_.size(); ++i)
        if (logs_[i].name == p->Name().Text()) {
          // Logs keep their position when added again, so the index stays good for the client's
          // later requests.
          cl.log = i;
          known = true;
        }
      if (!known && errorText.empty())
        errorText = "Cannot open log file " + std::string(p->Name().Text());
    }
  }
  if (errorText.empty() && event == "file_records_purge") {
    // The log the request names is emptied (its contents are lost); a
    // request that names none empties the active log, or the client's own.
    const char *named = Text(body, "file_records_purge");
    const char *active = Text(body, "active_file");
    std::string target = named && *named ? named
                         : active && !strcmp(active, "true") ? logs_.front().name
                                                             : log.name;
    auto purged = std::find_if(logs_.begin(), logs_.end(), [&](const Log &l) { return l.name == target; });
    if (purged == logs_.end()) {
      errorText = "Cannot purge log file " + target;
    } else {
      // Records exist only through the count, so zero empties the log for each client reading it.
      // The seed stays.
      purged->count = 0;
      NxSet *note = notification("done");
      NxSet *b = new NxSet(NxAtom("body"));
      Leaf(b, "user_event", event);
      Leaf(b, "number_of_results", "0");
      note->Add(NxAtom("body"), b);
      out(note);
      nxset_release(command);
      return true;
    }
  }
  if (errorText.empty() && event == "file_records_new") {
    // The old log was kept under a new name.
    NxSet *note = notification("done");
    NxSet *b = new NxSet(NxAtom("body"));
    Leaf(b, "user_event", event);
    Leaf(b, "number_of_results", "0");
    NxSet *saved = new NxSet(NxAtom(""));
    // The number is counted per client, starting with "nx-saved-1.log".
    Leaf(saved, "new_filename", "nx-saved-" + std::to_string(++cl.savedCount) + ".log");
    b->Add(NxAtom(""), saved);
    note->Add(NxAtom("body"), b);
    out(note);
    nxset_release(command);
    return true;
  }
  NxSet *go = body ? body->Find(NxAtom("goto")) : nullptr;
  std::string gotoType = Text(go, "goto_type") ? Text(go, "goto_type") : "";
  // A negative number_of_records asks for records before the anchor, and not_before at -1 sets no
  // lower limit.
  int64_t val = 0, n = 0, notBefore = -1;
  const char *valText = Text(go, "val");
  ParseInt(Text(body, "number_of_records"), n);
  bool sendGoto = Text(body, "send_the_goto_record") && !strcmp(Text(body, "send_the_goto_record"), "true");
  if (const char *nb = Text(body, "not_before"))
    ParseInt(nb, notBefore);
  n = std::clamp<int64_t>(n, -kMaxAnswer, kMaxAnswer);

  // The matching records from..., forward or backward, at most want of them;
  // a sparse selection is looked for through the whole log.
  std::vector<int64_t> picked;
  // The floor itself is excluded. A backward run is reversed at the end so that picked is in
  // ascending order: three records from the end of 100 are found as 99, 98, 97 and answered as 97,
  // 98, 99. Reversing covers the whole list, so a backward run must start with it empty.
  auto collect = [&](int64_t from, int64_t step, int64_t want, int64_t floor) {
    for (int64_t i = from; i >= 0 && i < log.count && i > floor && int64_t(picked.size()) < want; i += step)
      if (Matches(cl, log, i))
        picked.push_back(i);
    if (step < 0)
      std::reverse(picked.begin(), picked.end());
  };
  const char *kind = Text(body, "parameter_type");
  if (event == "search" && kind && (!strcmp(kind, "find_search") || !strcmp(kind, "find_goto"))) {
    ParseInt(valText, val);
    int64_t hit = FindRecord(cl, log, kind ? body->Find(NxAtom(kind)) : nullptr, kind, val, sendGoto);
    // Only the first record has to meet the search; those after it need only pass the selection.
    if (hit >= 0 && n > 0)
      collect(hit, 1, n, -1);
  } else if (n != 0 && log.count > 0) {
    if (gotoType == "To-End") {
      // With not_before set to the last record a client has, only newer ones are picked.
      collect(log.count - 1, -1, std::abs(n), notBefore);
    } else if (gotoType == "By-Bytes") {
      ParseInt(valText, val);
      // The first record at or after the offset: a binary search on the offsets.
      int64_t lo = 0, hi = log.count;
      while (lo < hi) {
        int64_t mid = lo + (hi - lo) / 2;
        if (LogRecordOffset(mid, log.seed) < val)
          lo = mid + 1;
        else
          hi = mid;
      }
      collect(std::min(lo, log.count - 1), 1, std::abs(n), -1);
    } else {
      ParseInt(valText, val);
      // Keeps the steps by one below from overflowing on extreme values. With val 10 and no
      // selection, n = 5 picks 11 to 15 and n = -5 picks 5 to 9; send_the_goto_record moves both
      // to begin at 10.
      val = std::clamp<int64_t>(val, -1, log.count);
      if (n > 0)
        collect(std::max<int64_t>(sendGoto ? val : val + 1, 0), 1, n, -1);
      else
        collect(std::min(sendGoto ? val : val - 1, log.count - 1), -1, -n, -1);
    }
  }
  if (faults_.empty && (faults_.errorEvent.empty() || faults_.errorEvent == event))
    picked.clear();
  int64_t results = int64_t(picked.size());
  // At the end when no matching record follows the last one answered.
  bool eof = log.count == 0;
  if (!eof && results > 0) {
    size_t before = picked.size();
    // Looks for one more match after the page. If the list does not grow, this was the end; resize
    // then removes the extra record.
    collect(picked.back() + 1, 1, int64_t(before) + 1, -1);
    eof = picked.size() == before;
    picked.resize(before);
  } else if (!eof && (n > 0 || gotoType == "To-End")) {
    // Nothing after the anchor, or nothing newer than not_before: the end.
    eof = true;
  }

  bool error = !errorText.empty();
  // Without the split fault all records go in one part. The minimum of 1 keeps the chunk positive
  // for an empty result.
  int64_t chunk = faults_.split > 0 ? faults_.split : std::max<int64_t>(results, 1);
  int64_t at = 0;
  // The body runs at least once, so an empty result still gets its notification. Five records
  // split by 2 go out as two with "more", two with "more" and one with "done".
  do {
    int64_t take = std::min(chunk, results - at);
    bool final = at + take >= results;
    NxSet *note = notification(error ? "error" : final ? "done" : "more");
    if (!faults_.printMsg.empty())
      Leaf(note, "print_msg", faults_.printMsg);
    if (error)
      Leaf(note, "error-text", errorText);
    NxSet *b = new NxSet(NxAtom("body"));
    Leaf(b, "user_event", event);
    // Counts the records in this part, not in the whole answer; an error carries none and ends the
    // loop.
    Leaf(b, "number_of_results", std::to_string(error ? 0 : take));
    Leaf(b, "filesize", std::to_string(LogFileSize(log.count, log.seed)));
    Leaf(b, "end-of-file", eof ? "true" : "false");
    for (int64_t i = 0; !error && i < take; ++i)
      b->Add(NxAtom(""), Record(picked[size_t(at + i)], log.seed, log.active, log.account));
    note->Add(NxAtom("body"), b);
    out(note);
    at += take;
    if (error || final || take == 0)
      break;
  } while (true);
  nxset_release(command);
  return true;
}

// Fills the notification it is given and returns the same one, so its reference stays with the
// caller. The two blocking events are only acknowledged and change nothing.
NxSet *LogService::AnswerIntruder(const std::string &event, NxSet *body, NxSet *note,
                                  const std::string &errorText) const
{
  if (!faults_.printMsg.empty())
    Leaf(note, "print_msg", faults_.printMsg);
  if (!errorText.empty())
    Leaf(note, "error-text", errorText);
  NxSet *b = new NxSet(NxAtom("body"));
  Leaf(b, "user_event", event);
  if (event == "get_intruder") {
    // The connection's record in the active-connections log; src -1 when
    // no record has that ID.
    NxSet *p = body ? body->Find(NxAtom("get_intruder")) : nullptr;
    int64_t id = -1;
    const char *text = Text(p, "conn_id");
    if (!text || !ParseInt(text, id))
      id = -1;
    NxSet *found = nullptr;
    // Connection IDs are 1000 plus the index, so 1005 is record 5. Names are unique and one name
    // alone makes a log active, so at most one log can match.
    for (const Log &l : logs_)
      if (l.active && id >= 1000 && id - 1000 < l.count)
        found = Record(id - 1000, l.seed, true, false);
    if (!found) {
      found = new NxSet(NxAtom("record"));
      Leaf(found, "conn_id", text ? text : "");
      Leaf(found, "src", "-1");
    }
    Leaf(b, "number_of_results", "1");
    b->Add(NxAtom(""), found);
  } else {
    Leaf(b, "number_of_results", "0");
  }
  note->Add(NxAtom("body"), b);
  return note;
}

bool LogService::AnswerFilesList(Client &cl, const Request &req, const std::function<void(const std::string &)> &send)
{
  NxSet *r = new NxSet(NxAtom("reply"));
  nxset_addref(r);
  Leaf(r, "type", "reply");
  Leaf(r, "subject", req.subject);
  if (req.seq >= 0)
    Leaf(r, "seq", std::to_string(req.seq));
  Leaf(r, "status", "ok");
  NxSet *b = new NxSet(NxAtom("body"));
  // The served logs come first in their own order, then the names this client saved, without
  // repeating any.
  std::vector<std::string> names;
  for (const Log &l : logs_)
    names.push_back(l.name);
  for (const std::string &n : cl.saved)
    if (std::find(names.begin(), names.end(), n) == names.end())
      names.push_back(n);
  for (const std::string &n : names)
    b->Add(NxAtom(""), new NxSet(NxAtom(n.c_str())));
  r->Add(NxAtom("body"), b);
  send(Packet(r));
  nxset_release(r);
  return true;
}

// Answers one page of an export, which goes forward only. Unlike a goto in Answer, val is itself
// the first record considered.
void LogService::AnswerExport(Client &cl, const Log &log, const Request &req, NxSet *body,
                              const std::function<void(const std::string &)> &send)
{
  NxSet *go = body ? body->Find(NxAtom("goto")) : nullptr;
  int64_t val = 0, n = 0;
  ParseInt(Text(go, "val"), val);
  ParseInt(Text(body, "number_of_records"), n);
  n = std::clamp<int64_t>(n, 0, kMaxAnswer);
  // Starting from the top begins a new export, so the count of answers restarts.
  if (val <= 0)
    cl.exportAnswers = 0;
  // With exportOk at 2, the first two pages succeed and the third reports the error.
  bool error = !faults_.exportError.empty() && cl.exportAnswers >= faults_.exportOk;
  ++cl.exportAnswers;
  std::vector<int64_t> picked;
  int64_t next = -1;
  for (int64_t i = std::max<int64_t>(val, 0); i < log.count; ++i) {
    if (!Matches(cl, log, i))
      continue;
    // A match beyond a full page is not sent; it only shows that more follows and makes
    // end-of-file "false".
    if (int64_t(picked.size()) == n) {
      next = i;
      break;
    }
    picked.push_back(i);
  }
  NxSet *note = new NxSet(NxAtom("notification"));
  nxset_addref(note);
  Leaf(note, "type", "notification");
  Leaf(note, "subject", req.subject);
  if (req.seq >= 0)
    Leaf(note, "seq", std::to_string(req.seq));
  Leaf(note, "status", error ? "error" : "done");
  if (error)
    Leaf(note, "error-text", faults_.exportError);
  NxSet *b = new NxSet(NxAtom("body"));
  Leaf(b, "number_of_results", std::to_string(error ? 0 : picked.size()));
  Leaf(b, "end-of-file", next < 0 ? "true" : "false");
  for (size_t i = 0; !error && i < picked.size(); ++i)
    b->Add(NxAtom(""), Record(picked[i], log.seed, log.active, log.account));
  note->Add(NxAtom("body"), b);
  std::string p = Packet(note);
  nxset_release(note);
  // Mode "none" holds back only the packet: the page has already been counted. Exports are not
  // queued under "hold".
  if (faults_.mode != "none")
    send(p);
}

}  // namespace nxtest
