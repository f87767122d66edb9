/*
 * Computes log records from an index and a seed, so a log of any length needs no storage. The
 * constructor hashes both into h_ and settles the kind of record; Field then cuts the values out
 * of different bits of that hash, and MakeSet joins the fields into a set. The same index and seed
 * must keep giving the same record, because searches and answers build it separately.
 */
#include "tests/server/src/logrecords.h"

#include <cstdio>
#include <cstring>

#include "nxset/nxset.h"

namespace nxtest {

namespace {

// Scrambles 64 bits and returns the lower 32. Unsigned arithmetic makes the overflow well defined,
// and 0 stays 0.
uint32_t Mix(uint64_t x)
{
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return uint32_t(x);
}

// The order must match LogField, since LogFieldOf returns the position in this table as the field
// number.
const char *const kKeys[kLogFieldCount] = {"num",    "record_offset", "type",    "action", "product", "date",
                                           "time",   "origin",        "src",     "dst",    "service", "proto",
                                           "rule",   "elapsed",       "bytes",   "info",   "conn_id", "orig"};

}  // namespace

// The added part is at most 63, below the step of 160, so offsets grow strictly, by 97 to 223 from
// one record to the next. The binary search for an offset depends on this.
int64_t LogRecordOffset(int64_t i, uint32_t seed) { return i * 160 + int64_t(Mix(uint64_t(i) + seed) % 64); }

int64_t LogFileSize(int64_t count, uint32_t seed) { return count <= 0 ? 0 : LogRecordOffset(count - 1, seed) + 120; }

int LogFieldOf(const char *key)
{
  for (int f = 0; key && f < kLogFieldCount; ++f)
    if (!strcmp(kKeys[f], key))
      return f;
  return -1;
}

LogRecordFields::LogRecordFields(int64_t i, uint32_t seed, bool active, bool accountLog)
    : i_(i), seed_(seed), h_(Mix(uint64_t(i) * 0x9E3779B97F4A7C15ULL + seed)), active_(active)
{
  // Record 0 of seed 0 hashes to 0 and is therefore an accounting record. Control records are
  // chosen among the remaining ones, so no record is both.
  account_ = accountLog || h_ % 23 == 0;
  control_ = !account_ && h_ % 31 == 0;
  text_[0] = 0;
}

const char *LogRecordFields::Field(int field)
{
  static const char *const actions[] = {"accept", "accept", "drop", "reject", "encrypt", "accept", "authorize"};
  static const char *const services[] = {"http", "smtp", "ftp", "telnet", "domain-udp", "https"};
  static const char *const protos[] = {"tcp", "tcp", "tcp", "tcp", "udp", "tcp"};
  static const char *const infos[] = {"policy Standard installed", "log switched", "module started",
                                      "interface le1 down"};
  const uint32_t h = h_;
  // Three seconds apart from 09:00 on the first day.
  const int64_t seconds = 9 * 3600 + i_ * 3, day = seconds / 86400;
  // Accounting records: how long the connection lasted (up to two hours)
  // and how many bytes it moved.
  auto accounting = [&] { return Mix(uint64_t(h) + 0x51ED27ULL); };
  switch (field) {
  case kLogNum:
    snprintf(text_, sizeof text_, "%lld", static_cast<long long>(i_));
    return text_;
  case kLogRecordOffset:
    snprintf(text_, sizeof text_, "%lld", static_cast<long long>(LogRecordOffset(i_, seed_)));
    return text_;
  case kLogType:
    return account_ ? "account" : control_ ? "system" : "log";
  case kLogAction:
    return actions[h % 7];
  case kLogProduct:
    return h % 11 == 0 ? "quaydam" : "nx";
  case kLogDate:
    snprintf(text_, sizeof text_, "%02d/%02d/26", int(1 + (day / 28) % 12), int(1 + day % 28));
    return text_;
  case kLogTime:
    snprintf(text_, sizeof text_, "%02d:%02d:%02d", int(seconds / 3600 % 24), int(seconds / 60 % 60),
             int(seconds % 60));
    return text_;
  case kLogOrigin:
  case kLogOrig:
    if (field == kLogOrig && !active_)
      return nullptr;
    return (h >> 8) % 2 ? "gw-main" : "gw-branch";
  case kLogSrc:
    snprintf(text_, sizeof text_, "10.0.%u.%lld", (h >> 4) % 256, static_cast<long long>(i_ % 250 + 1));
    return text_;
  case kLogDst:
    snprintf(text_, sizeof text_, "192.168.%u.%u", (h >> 12) % 256, (h >> 20) % 250 + 1);
    return text_;
  case kLogService:
    // The service and the protocol use the same index, so "domain-udp" goes with "udp".
    return services[(h >> 16) % 6];
  case kLogProto:
    return protos[(h >> 16) % 6];
  case kLogRule:
    snprintf(text_, sizeof text_, "%u", (h >> 24) % 12 + 1);
    return text_;
  case kLogElapsed: {
    if (!account_)
      return nullptr;
    // Elapsed time and bytes use a second hash of h. A value of 3725 seconds reads "1:02:05".
    unsigned s = accounting() % 7200;
    snprintf(text_, sizeof text_, "%u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
    return text_;
  }
  case kLogBytes:
    if (!account_)
      return nullptr;
    snprintf(text_, sizeof text_, "%u", 40 + (accounting() >> 13) % 9000000);
    return text_;
  case kLogInfo:
    return control_ ? infos[(h >> 5) % 4] : nullptr;
  case kLogConnId:
    if (!active_)
      return nullptr;
    snprintf(text_, sizeof text_, "%lld", static_cast<long long>(1000 + i_));
    return text_;
  default:
    return nullptr;
  }
}

NxSet *LogRecordFields::MakeSet()
{
  // Each text is used before the next Field call, which may overwrite the shared buffer. The set
  // is returned without a reference of its own, for the caller to add to a parent.
  NxSet *r = new NxSet(NxAtom("record"));
  for (int f = 0; f < kLogFieldCount; ++f)
    if (const char *text = Field(f))
      r->Add(NxAtom(kKeys[f]), new NxSet(NxAtom(text)));
  return r;
}

}  // namespace nxtest
