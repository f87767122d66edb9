// Real-time monitoring sessions of the test management server:
//
//   "RTM-start-session-request"  body {result 0, session-id N}: a new id each time
//   "RTM-session-setup-request"  keeps the request's body as the setup of the
//       session named by its session-id; body {session-id, result 0, status}
//   "RTM-set-schedule-request"   body {result 0} (or the refusal code); an
//       accepted one switches its module's scheduling ("state" on or off),
//       which later setup replies for that module say (status bit 2)
//
// Data updates are built from each kept setup: one value per configured
// entity and the aggregate total (connection-mode "false"), or a number of
// individual items with stable ids (named items for "by-service", address
// items 10.0.0.1, 10.0.0.2 ... for the address criteria). They are pushed as
// kind-3 packets by the control line "monitor push", or, for a person trying
// the monitor, every `interval` seconds of each setup. Each update goes to the
// connection that set its session up and to no other: a client still logging
// in must not meet a data packet where it waits for its login answer. A
// connection's setups end with it.
//
// Knobs (control line "monitor KEY=VALUE ..."; each stays until changed):
//   start=ok|refuse|hex|id100|nokey   refuse: result 5; hex: the id as "0x.."
//                                     text; id100: id 100; nokey: no session-id
//   setup=ok|otherid|nostatus|refuse  the setup reply's faults (refuse: result 3)
//   status=N                          the setup reply's status (default 2); a
//                                     module switched since keeps bit 2 as set
//   schedule=N                        the scheduling reply's result (default 0)
//   items=N firstid=N                 individual items per update and the first id
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class NxSet;

namespace nxtest {

class MonitorService {
public:
  MonitorService() = default;
  ~MonitorService();
  MonitorService(const MonitorService &) = delete;
  MonitorService &operator=(const MonitorService &) = delete;

  // The reply body (set text) for a monitoring request of the given client
  // (its connection's descriptor); false for any other subject.
  bool Answer(const std::string &subject, NxSet *command, std::string &body, int client = -1);
  // One knob line ("key=value ..."); false with a reason.
  bool SetKnobs(const std::string &line, std::string &error);
  struct Push {
    int client;  // the connection that set the session up
    std::string bytes;
  };
  // The data update of every kept setup, for the sample time given, with the
  // client it goes to.
  std::vector<Push> Pushes(uint32_t sampleTime);
  // The same, without the clients.
  std::vector<std::string> Updates(uint32_t sampleTime);
  // Drops the setups of a client whose connection closed.
  void Forget(int client);
  // The update of one setup (exposed for the server's own tests).
  std::string UpdateFor(int session, uint32_t sampleTime);
  // Seconds between pushes for a person: the smallest kept interval, or 0 without setups.
  int Interval() const;
  size_t Setups() const { return setups_.size(); }

private:
  std::map<int, NxSet *> setups_;  // session id -> kept setup (one reference each)
  std::map<int, int> owners_;      // session id -> client that set it up
  std::map<std::string, bool> scheduling_;  // module -> scheduling on, as the last accepted request left it
  int nextId_ = 0;
  uint32_t tick_ = 0;
  std::string start_ = "ok", setup_ = "ok";
  int status_ = 2, schedule_ = 0, items_ = 3;
  uint32_t firstId_ = 1;
};

}  // namespace nxtest
