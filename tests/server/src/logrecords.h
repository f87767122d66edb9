// The records of the test server's generated logs, made from their index and
// the log's seed alone: nothing is stored per record. A field is computed
// only when asked for, so that a scan for a sparse selection over a log of
// millions of records reads the few fields its criteria name and builds no
// set for the records it passes over.
//
// Record i has num i, a record_offset that grows strictly with i, and type,
// action, product, date, time, origin, src, dst, service, proto and rule
// derived from i and the seed. Accounting records (every record of the
// account log, one in 23 elsewhere) add elapsed and bytes; control records
// (type "system", one in 31 of the others) an info text; the records of the
// active-connections log conn_id (1000 + i) and orig.
#pragma once

#include <cstdint>

class NxSet;

namespace nxtest {

// The byte offset of record i: strictly growing, 96 to 159 bytes apart.
int64_t LogRecordOffset(int64_t i, uint32_t seed);
// The size of a log of count records.
int64_t LogFileSize(int64_t count, uint32_t seed);

// The fields records may have, in the order a record carries them.
enum LogField : int {
  kLogNum,
  kLogRecordOffset,
  kLogType,
  kLogAction,
  kLogProduct,
  kLogDate,
  kLogTime,
  kLogOrigin,
  kLogSrc,
  kLogDst,
  kLogService,
  kLogProto,
  kLogRule,
  kLogElapsed,
  kLogBytes,
  kLogInfo,
  kLogConnId,
  kLogOrig,
  kLogFieldCount
};

// The field of that key (the lower-case name records carry), or -1 when no
// record has it.
int LogFieldOf(const char *key);

class LogRecordFields {
public:
  // Record i of a log of that seed; active: the active-connections log,
  // accountLog: the account log.
  LogRecordFields(int64_t i, uint32_t seed, bool active, bool accountLog);
  // The text of the field, or null when this record has none (or the field
  // is no field); valid until the next call.
  const char *Field(int field);
  // The record as a new set named "record" with every field it has, in order.
  NxSet *MakeSet();

private:
  int64_t i_;
  uint32_t seed_, h_;
  bool active_, account_, control_;
  char text_[48];
};

}  // namespace nxtest
