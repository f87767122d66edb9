// A selection that few records meet, answered by the test server's log
// service in-process: origin gw-main, a drop, from 10:00:00 to 10:02:00,
// which 96 of 1,000,000 records meet, a few each day. A page of 35 and a
// whole export (chunks of 20, as the viewer asks for them) look through the
// log for them; each record passed over costs the few fields the criteria
// name, no set. The page looks through the records up to its 36th match,
// the same span in a log four times as large (1.00); the export through the
// whole log, so it grows with the log and not faster (4.00 is linear). The
// program prints both as the large log's fastest round over the small
// log's, and the export as a multiple of the page in the small log.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"
#include "log_services.h"
#include "reporter.h"
#include "rounds.h"
#include "tests/server/src/logservice.h"
#include "tests/server/src/testserver.h"

namespace {

constexpr int64_t kSmallLog = 1000000, kLargeLog = 4000000;
constexpr int kPageRows = 35, kChunk = 20;

std::string Command(const std::string &subject, const std::string &body)
{
  return "(command\n\t:type (command)\n\t:subject (" + subject + ")\n\t:seq (7)\n\t:no-reply (true)\n\t:body (\n" +
         body + "\t)\n)\n";
}

std::string Goto(int64_t val, int count, const char *event)
{
  return "\t\t:goto (\n\t\t\t:goto_type (By-Records)\n\t\t\t:val (" + std::to_string(val) +
         ")\n\t\t)\n\t\t:user_event (" + event + ")\n\t\t:number_of_records (" + std::to_string(count) +
         ")\n\t\t:send_the_goto_record (true)\n\t\t:reply_per_record (false)\n\t\t:order_of_records (forward)\n";
}

const char kOptions[] = "\t\t:parameter_type (options)\n\t\t:options (\n\t\t\t:apply_selections (true)\n\t\t)\n";
const char kSelection[] =
    "\t\t:parameter_type (selection)\n\t\t:selection (\n"
    "\t\t\t:srule_1 (\n\t\t\t\t:type (origin)\n\t\t\t\t:val (\n\t\t\t\t\t: (gw-main)\n\t\t\t\t)\n\t\t\t)\n"
    "\t\t\t:srule_2 (\n\t\t\t\t:type (time)\n\t\t\t\t:val (\n\t\t\t\t\t:start (\"10:00:00\")\n"
    "\t\t\t\t\t:stop (\"10:02:00\")\n\t\t\t\t)\n\t\t\t)\n"
    "\t\t\t:srule_3 (\n\t\t\t\t:type (action)\n\t\t\t\t:val (\n\t\t\t\t\t: (drop)\n\t\t\t\t)\n\t\t\t)\n\t\t)\n";

// The service of a log of count records whose client 1 has set up the
// selection, made once per size.
nxtest::LogService *ServiceOf(int64_t count, std::string &error)
{
  return LogServiceOfSize(count, error, [](nxtest::LogService &made) {
    for (const char *setup : {kOptions, kSelection}) {
      std::string text = Command("move-and-get-records", setup + Goto(0, 0, "setup_without_get_records"));
      made.Answer(1, nxtest::Request{1, text, "move-and-get-records", 7, true}, [](const std::string &) {});
    }
  });
}

// The body of the one notification a request is answered with.
NxSet *Answer(nxtest::LogService *service, const nxtest::Request &request)
{
  std::string packet;
  service->Answer(1, request, [&](const std::string &p) { packet = p; });
  if (packet.size() <= 8)
    return nullptr;
  NxSet *n = DecodeNxSet(reinterpret_cast<const unsigned char *>(packet.data()) + 8, packet.size() - 8, nullptr);
  if (n)
    nxset_addref(n);
  return n;
}

const char *Leaf(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : "";
}

// The first page of the selection, as the viewer's Reload asks for it.
void BM_SparsePage(benchmark::State &state)
{
  std::string error;
  nxtest::LogService *service = ServiceOf(state.range(0), error);
  if (!service) {
    state.SkipWithError(error.c_str());
    return;
  }
  nxtest::Request request{1, Command("move-and-get-records", Goto(0, kPageRows, "refresh")), "move-and-get-records",
                          7, true};
  int64_t results = 0;
  for (auto _ : state) {
    NxSet *n = Answer(service, request);
    results = atoll(Leaf(n ? n->Find(NxAtom("body")) : nullptr, "number_of_results"));
    nxset_release(n);
  }
  state.counters["records"] = double(results);
  if (results != kPageRows)
    state.SkipWithError("the page is not full");
}

// The whole export, chunk after chunk until the end of the log.
void BM_SparseExport(benchmark::State &state)
{
  std::string error;
  nxtest::LogService *service = ServiceOf(state.range(0), error);
  if (!service) {
    state.SkipWithError(error.c_str());
    return;
  }
  int64_t exported = 0;
  for (auto _ : state) {
    exported = 0;
    int64_t val = 0;
    for (bool end = false; !end;) {
      std::string text = Command("auditra-export", Goto(val, kChunk, "export"));
      NxSet *n = Answer(service, nxtest::Request{1, text, "auditra-export", 7, true});
      NxSet *body = n ? n->Find(NxAtom("body")) : nullptr;
      end = !body || !strcmp(Leaf(body, "end-of-file"), "true");
      for (int i = 0; body && i < body->Count(); ++i)
        if (!*body->KeyAt(i).Text()) {
          ++exported;
          val = atoll(Leaf(body->ValueAt(i), "num")) + 1;
        }
      nxset_release(n);
    }
  }
  state.counters["records"] = double(exported);
  if (exported == 0)
    state.SkipWithError("nothing was exported");
}

BENCHMARK(BM_SparsePage)->Arg(kSmallLog)->Arg(kLargeLog)->Unit(benchmark::kMillisecond)->Apply(NxBenchRounds);
BENCHMARK(BM_SparseExport)->Arg(kSmallLog)->Arg(kLargeLog)->Unit(benchmark::kMillisecond)->Apply(NxBenchRounds);

}  // namespace

int main(int argc, char **argv)
{
  NxBenchReporter reporter;
  NxBenchRunShuffled(argc, argv, reporter);
  printf("\nA sparse selection, 1,000,000 and 4,000,000 records, fastest of %d rounds\n"
         "(large / small: the page 1.00, the same records looked through; the export 4.00, linear)\n",
         kNxBenchRounds);
  printf("  %-8s %12s %12s %7s %12s %12s %7s\n", "", "real 1M", "real 4M", "ratio", "cpu 1M", "cpu 4M", "ratio");
  double page = 0;
  for (const char *name : {"BM_SparsePage", "BM_SparseExport"}) {
    std::string small = NxBenchRoundsName(std::string(name) + "/" + std::to_string(kSmallLog));
    std::string large = NxBenchRoundsName(std::string(name) + "/" + std::to_string(kLargeLog));
    double s = reporter.Fastest(small), l = reporter.Fastest(large);
    double cs = reporter.FastestCpu(small), cl = reporter.FastestCpu(large);
    if (s > 0 && l > 0 && cs > 0 && cl > 0)
      printf("  %-8s %9.1f ms %9.1f ms %7.2f %9.1f ms %9.1f ms %7.2f\n", page == 0 ? "page" : "export", s * 1e3,
             l * 1e3, l / s, cs * 1e3, cl * 1e3, cl / cs);
    if (page == 0)
      page = cs;
    else if (page > 0 && cs > 0)
      printf("  the export costs %.2f pages in the small log\n", cs / page);
  }
  benchmark::Shutdown();
  return 0;
}
