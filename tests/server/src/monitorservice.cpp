/*
 * Plays the monitoring side of a test server: it answers requests that start a session, set it up
 * or switch a module's scheduling, and then makes up numeric samples for the sessions that were
 * set up. A setup request stores its body under the session id along with the client that sent it,
 * and updates, the push interval and cleanup all work from that store. Knobs set beforehand bend
 * the answers towards refusals or odd ids. Sample values come from a tick counter, not from
 * measurements, so a run can be repeated exactly.
 */
#include "tests/server/src/monitorservice.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace nxtest {

namespace {

// Accepts a null set and returns null for a missing key, so callers can pass a body that may be
// absent without checking it first.
const char *text(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

// Most significant byte first, whatever the host's byte order: 0x01020304 is appended as 01 02 03
// 04.
void put(std::string &b, uint32_t w) {
  b += char(w >> 24);
  b += char(w >> 16);
  b += char(w >> 8);
  b += char(w);
}

std::vector<std::string> entities(NxSet *setup) {
  std::vector<std::string> out;
  NxSet *list = setup ? setup->Find(NxAtom("data-group-entities")) : nullptr;
  for (int i = 0; list && i < list->Count(); ++i) {
    NxSet *e = list->ValueAt(i);
    if (e) out.push_back(e->Name().Text());
  }
  return out;
}

}  // namespace

// Gives back the references that Answer took on the stored setups.
MonitorService::~MonitorService() {
  for (auto &s : setups_) nxset_release(s.second);
}

// Items apply from left to right, so those ahead of an unknown one stay in force even though the
// call returns false. A known key with a value outside its list counts as unknown too.
bool MonitorService::SetKnobs(const std::string &line, std::string &error) {
  size_t pos = 0;
  while (pos < line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    std::string item = line.substr(pos, end - pos);
    pos = end + 1;
    if (item.empty()) continue;
    size_t eq = item.find('=');
    std::string key = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
    if (key == "start" && (value == "ok" || value == "refuse" || value == "hex" || value == "id100" || value == "nokey"))
      start_ = value;
    else if (key == "setup" && (value == "ok" || value == "otherid" || value == "nostatus" || value == "refuse"))
      setup_ = value;
    else if (key == "status") status_ = atoi(value.c_str());
    else if (key == "schedule") schedule_ = atoi(value.c_str());
    else if (key == "items" && atoi(value.c_str()) >= 0) items_ = atoi(value.c_str());
    else if (key == "firstid") firstId_ = uint32_t(strtoul(value.c_str(), nullptr, 10));
    else {
      error = "unknown monitor knob " + item;
      return false;
    }
  }
  return true;
}

bool MonitorService::Answer(const std::string &subject, NxSet *command, std::string &body, int client) {
  const char *s = subject.c_str();
  if (!strcasecmp(s, "RTM-start-session-request")) {
    // The id is used up even when the start is refused, so the next session gets a higher one.
    int id = nextId_++;
    if (start_ == "refuse") body = "(\n:result (5) :session-id (" + std::to_string(id) + "))";
    else if (start_ == "hex") {
      char hex[16];
      snprintf(hex, sizeof hex, "0x%02x", id);
      body = std::string("(\n:result (0) :session-id (") + hex + "))";
    } else if (start_ == "id100") body = "(\n:result (0) :session-id (100))";
    else if (start_ == "nokey") body = "(\n:result (0))";
    else body = "(\n:result (0) :session-id (" + std::to_string(id) + "))";
    return true;
  }
  if (!strcasecmp(s, "RTM-session-setup-request")) {
    NxSet *setup = command ? command->Find(NxAtom("body")) : nullptr;
    const char *idText = text(setup, "session-id");
    int id = idText ? atoi(idText) : -1;
    if (setup && setup_ != "refuse") {
      // The new reference is taken before the old one is released, so a repeated setup stays valid
      // even if both are the same set. Holding it lets the setup outlive the command.
      nxset_addref(setup);
      auto it = setups_.find(id);
      if (it != setups_.end()) nxset_release(it->second);
      setups_[id] = setup;
      owners_[id] = client;
    }
    // Only the reply carries the shifted id; the setup stays stored under the id the client sent.
    int answeredId = setup_ == "otherid" ? id + 1 : id;
    body = "(\n:session-id (" + std::to_string(answeredId) + ") :result (" + (setup_ == "refuse" ? "3" : "0") + ")";
    // A module whose scheduling a request switched is answered as it was
    // left: bit 2 says whether it schedules.
    int status = status_;
    const char *module = text(setup, "module");
    auto scheduled = module ? scheduling_.find(module) : scheduling_.end();
    // With status 5, a module switched on answers 7; with status 7, one switched off answers 5.
    if (scheduled != scheduling_.end()) status = scheduled->second ? (status | 2) : (status & ~2);
    if (setup_ != "nostatus") body += " :status (" + std::to_string(status) + ")";
    body += ")";
    return true;
  }
  if (!strcasecmp(s, "RTM-set-schedule-request")) {
    NxSet *request = command ? command->Find(NxAtom("body")) : nullptr;
    const char *module = text(request, "module"), *state = text(request, "state");
    // A nonzero result code leaves the module's recorded state as it was.
    if (schedule_ == 0 && module && state && (!strcmp(state, "on") || !strcmp(state, "off")))
      scheduling_[module] = !strcmp(state, "on");
    body = "(\n:result (" + std::to_string(schedule_) + "))";
    return true;
  }
  return false;
}

// Builds the items first because the header, which goes in front of them, carries their total and
// count. An unknown session gives an empty string.
std::string MonitorService::UpdateFor(int session, uint32_t sampleTime) {
  auto it = setups_.find(session);
  if (it == setups_.end()) return std::string();
  NxSet *setup = it->second;
  const char *mode = text(setup, "connection-mode");
  const char *criteria = text(setup, "data-group-criteria");
  const bool individual = mode && !strcmp(mode, "true");
  const bool byService = !criteria || !strcmp(criteria, "by-service");
  const std::vector<std::string> names = entities(setup);
  const uint32_t t = tick_;
  std::string data;
  int32_t total = 0;
  uint32_t count = 0;
  if (!individual) {
    count = uint32_t(names.size());
    for (uint32_t i = 0; i < count; ++i) {
      // At tick 0 two entities get 1000 and 2059, total 3059; at tick 1 the first becomes 1137.
      int32_t v = int32_t(1000 * (i + 1) + (t * 137 + i * 59) % 700);
      total += v;
      put(data, uint32_t(v));
    }
  } else {
    static const char *const fallback[] = {"http", "smtp", "telnet"};
    count = uint32_t(items_);
    for (uint32_t i = 0; i < count; ++i) {
      int32_t v = int32_t(500 * (i % 7 + 1) + (t * 71 + i * 31) % 400);
      total += v;
      put(data, firstId_ + i);
      if (byService) {
        std::string name = names.empty() ? fallback[i % 3] : names[i % names.size()];
        put(data, 0);
        // The length counts the closing zero byte, so "http" is sent as 5 and five bytes, with no
        // padding.
        put(data, uint32_t(name.size() + 1));
        data += name;
        data += '\0';
      } else {
        put(data, 1);
        // Items beyond the entity count wrap round: with three entities, item 4 repeats the word
        // of item 1.
        put(data, 0x0a000001u + (names.empty() ? i : uint32_t(i % names.size())));
      }
      put(data, uint32_t(v));
    }
  }
  std::string block;
  put(block, uint32_t(session));
  put(block, sampleTime);
  put(block, uint32_t(total));
  put(block, individual ? 1 : 0);
  put(block, count);
  return block + data;
}

std::vector<MonitorService::Push> MonitorService::Pushes(uint32_t sampleTime) {
  std::vector<Push> out;
  for (auto &s : setups_) out.push_back({owners_[s.first], UpdateFor(s.first, sampleTime)});
  // Advances only after every session is built, so all updates of one round share a tick.
  ++tick_;
  return out;
}

std::vector<std::string> MonitorService::Updates(uint32_t sampleTime) {
  std::vector<std::string> out;
  for (Push &p : Pushes(sampleTime)) out.push_back(std::move(p.bytes));
  return out;
}

// Drops the client's sessions but keeps the scheduling states, which belong to modules.
void MonitorService::Forget(int client) {
  for (auto it = setups_.begin(); it != setups_.end();) {
    if (owners_[it->first] != client) {
      ++it;
      continue;
    }
    nxset_release(it->second);
    owners_.erase(it->first);
    it = setups_.erase(it);
  }
}

// The shortest interval among the sessions, 0 when there are none. A setup without one counts as
// 2, and values below 1 count as 1.
int MonitorService::Interval() const {
  int best = 0;
  for (auto &s : setups_) {
    const char *iv = text(s.second, "interval");
    int v = iv ? atoi(iv) : 2;
    if (v < 1) v = 1;
    if (best == 0 || v < best) best = v;
  }
  return best;
}

}  // namespace nxtest
