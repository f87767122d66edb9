// Logs of the test management server for the log viewer: generated on
// demand, nothing stored per record (nx-test-server --log NAME=COUNT[:SEED],
// or the control line "log NAME=COUNT[:SEED]").
//
// The records are those of logrecords.h: record i has num i and fields
// derived from i and the seed. A request that looks for matching records
// (a page, a find, an export chunk) looks through the whole log when the
// selection is sparse, never stopping short of its end. Requests:
//   "log-init"               answered {standard-file-name} (the first log's name)
//   "move-and-get-records"   answered by notifications of the same subject
//       {status, seq, body {user_event, number_of_results, filesize,
//       end-of-file, records...}} for By-Records (anchor, send_the_goto_record,
//       the count's sign), To-End (end-of-file "true" also when nothing is
//       newer than not_before), By-Bytes (the first record at or after an
//       offset), not_before, and the setup events (options and selection kept
//       per client). While the client's options say apply_selections "true",
//       only records that meet every criterion of its selection are answered:
//       value lists (entries by name, or by `regexp` with * and ?), patterns,
//       ranges of numbers, and ranges of times (an end with a colon: times of
//       day and elapsed times, compared as hours, minutes and seconds, so that
//       "0:10:00" is "00:10:00"); criteria on fields the records lack and
//       ranges of dates are accepted and ignored.
//       The "search" event answers from the record found on: find_search
//       (the pattern anywhere in `field`, or in any field for
//       "search_all_fields", any case, with * and ?) forward or backward from
//       the anchor or from the top; find_goto by `num` (the first record at or
//       after it) or by `date` and `time` (the first at or after them). Only
//       records that meet the selection are found; none found: no records.
//       A find of another kind answers from the anchor like By-Records.
//   "abort-log"              recorded; an answer already out or held still goes
//   "get-auditra-records-files-list"  answered {body {"" NAME...}}: the logs'
//       names, then the names this client saved its log under
//       ("file_records_save"; ".log" added to a name without an extension).
//       "file_records_open" of a log's name makes it the client's log; of
//       another name it is refused (status "error", error-text "Cannot open
//       log file NAME"). "file_records_new" answers an anonymous
//       {new_filename} naming where the log was saved. "file_records_purge"
//       empties the log its `file_records_purge` names (without one: the
//       standard log when `active_file` is "true", else the client's), for
//       every client; a name that is no log is refused ("Cannot purge log
//       file NAME").
//   "auditra-export"         answered by one notification of the same subject
//       {status, seq, body {number_of_results, end-of-file, records...}}: the
//       matching records from `val` on, at most `number_of_records`.
//   "get_intruder", "block_intruder", "clear_block_intruder" (user events of
//       "move-and-get-records") answered "done" with no records, but
//       "get_intruder" with the record whose conn_id it names from the log
//       "nx.vlog" (whose records have conn_id 1000 + num and orig), or a
//       record with src -1 when no record has it.
// Faults (control line "logfault ..."): split=K answers in notifications of K
// records, all but the last with status "more"; print=TEXT adds print_msg;
// error=TEXT answers status "error" with error-text (event=EV: only the
// requests whose user_event, or subject for "log-init", is EV); empty=1
// answers no records (event=EV: only EV's requests); mode=hold keeps answers
// until "release"; mode=none answers nothing; exporterror=TEXT answers an
// export request status "error" with error-text once exportok=N (default 1)
// requests of that export (counted from its request with val 0) were
// answered; a line without keys clears them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/server/src/logrecords.h"

class NxSet;

namespace nxtest {

struct Request;

// The logs a server started with specs serves: the account log "nx.alog"
// and the active-connections log "nx.vlog" come with the standard log
// unless named, so that every mode of the log viewer finds its log.
std::vector<std::string> LogSpecsWithModeLogs(const std::vector<std::string> &specs);

struct LogFaults {
  int split = 0;
  std::string printMsg;
  std::string errorText;
  std::string errorEvent;  // empty: every request
  bool empty = false;
  std::string mode = "normal";  // normal, hold, none
  std::string exportError;
  int exportOk = 1;
};

class LogService {
public:
  // name=count[:seed]; false with a reason.
  bool AddLog(const std::string &spec, std::string &error);
  bool HasLogs() const { return !logs_.empty(); }
  // Parses a "logfault" line's keys.
  bool SetFaults(const std::string &line, std::string &error);

  // Answers the request when it is one of the subjects above (send takes
  // whole packets); false for another subject.
  bool Answer(int client, const Request &request, const std::function<void(const std::string &)> &send);
  // Held answers, each with its client; taken by the caller.
  std::vector<std::pair<int, std::string>> TakeHeld();
  // A closed connection's log, options, selection and held answers go.
  void Forget(int client);

  // What a client set up last (the text forms), for tests.
  std::string OptionsOf(int client) const;
  std::string SelectionOf(int client) const;

private:
  struct Log {
    std::string name;
    int64_t count;
    uint32_t seed;
    bool active = false;   // the active-connections log, "nx.vlog"
    bool account = false;  // the account log, "nx.alog": accounting records only
  };
  // One criterion as the server applies it.
  struct Criterion {
    std::string field;
    int fieldId = -1;  // LogField, -1: a field no record has
    bool include = true;
    bool range = false;
    bool times = false;             // a range of times: the ends and the values in seconds
    int64_t start = -1, stop = -1;  // -1: open end
    std::vector<std::string> patterns;  // with * and ?, any case
  };
  struct Client {
    std::string options, selection;
    bool apply = false;
    std::vector<Criterion> criteria;
    size_t log = 0;
    std::vector<std::string> saved;  // names the client saved its log under
    int exportAnswers = 0;           // requests of the current export answered
    int savedCount = 0;              // logs kept by "file_records_new"
  };
  // The answer of "get_intruder", "block_intruder" or "clear_block_intruder" in note.
  NxSet *AnswerIntruder(const std::string &event, NxSet *body, NxSet *note, const std::string &errorText) const;
  bool AnswerFilesList(Client &cl, const Request &request, const std::function<void(const std::string &)> &send);
  void AnswerExport(Client &cl, const Log &log, const Request &request, NxSet *body,
                    const std::function<void(const std::string &)> &send);
  static void ParseSelection(const std::string &text, std::vector<Criterion> &out);
  // Whether record i of log meets the client's criteria.
  static bool Matches(const Client &cl, const Log &log, int64_t i);
  // The record a "search" finds (-1: none); inclusive when the anchor itself may be it.
  static int64_t FindRecord(const Client &cl, const Log &log, NxSet *find, const char *kind, int64_t anchor,
                            bool inclusive);
  std::vector<Log> logs_;
  std::map<int, Client> clients_;
  LogFaults faults_;
  std::vector<std::pair<int, std::string>> held_;
};

}  // namespace nxtest
