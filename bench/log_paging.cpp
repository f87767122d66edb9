// Paging through a generated log served in-process: the test server's log
// service answers a Page Down as the viewer asks for it, the answer is
// decoded and the record client places it into its page. The cost is that
// of the page, not of the position nor of the log's size: Page Down at the
// first record and at the last page cost the same in a log of 1,000,000
// records and in one of 10,000,000, and no record outside the page is made,
// sent or looked at. The records are made from their index on demand, so
// neither log is built up front. Page Down runs in rounds, the rounds of
// both logs and both positions shuffled together (rounds.h). After the runs
// the program prints each position's fastest round in the large log as a
// multiple of the small log's, in real and in CPU time (the latter steadier
// on a busy machine).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "auditra/recordclient.h"
#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "auditra/columnlayout.h"
#include "auditra/res/auditrares.h"
#include "platform/qt/cdc.h"
#include "platform/qt/qtqueue.h"
#include "log_services.h"
#include "reporter.h"
#include "rounds.h"
#include "tests/server/src/logservice.h"
#include "tests/server/src/testserver.h"

namespace {

// What the client needs of a view, doing nothing.
struct QuietView : IAuditraRecordView {
  int RowsPerPage() override { return 50; }
  NxSet *GetOptions() override { return nullptr; }
  NxSet *GetSelections() override { return nullptr; }
  bool IsActiveMode() override { return false; }
  void SetActiveMode(bool) override {}
  bool IsOnline() override { return false; }
  CString GetCurrentLogFile() override { return "nx.log"; }
  CString GetActiveLogFile() override { return "nx.log"; }
  void SetLogFiles(const char *, const char *) override {}
  void ShowProgress(int) override {}
  void UpdateVerticalScroll(int64_t, int64_t, int64_t, bool) override {}
  void ScrollUpOneRow(int) override {}
  void ScrollDownOneRow(int) override {}
  void InvalidateFromRow(int) override {}
  void Repaint() override {}
  void SetRecordsShown() override {}
  void StartTimer(int, unsigned) override {}
  void StopTimer(int) override {}
  void Quit() override {}
  void CloseMainWindow() override {}
  CWnd *Window() override { return nullptr; }
  void ForgetClickedRecord() override {}
  void OnIntruderFound(NxSet *) override {}
  void SwitchOnline() override {}
  void OnOpenRefused() override {}
};

std::string PageDownRequest(int64_t anchor, int count)
{
  return "(command\n\t:type (command)\n\t:subject (move-and-get-records)\n\t:seq (7)\n\t:no-reply (true)\n"
         "\t:body (\n\t\t:goto (\n\t\t\t:goto_type (By-Records)\n\t\t\t:val (" +
         std::to_string(anchor) + ")\n\t\t)\n\t\t:user_event (page_forward)\n\t\t:number_of_records (" +
         std::to_string(count) +
         ")\n\t\t:send_the_goto_record (false)\n\t\t:reply_per_record (false)\n\t\t:order_of_records (forward)\n\t)\n)\n";
}

constexpr int64_t kSmallLog = 1000000, kLargeLog = 10000000;

// The service of a log of count records, made once per size.
nxtest::LogService *ServiceOf(int64_t count, std::string &error) { return LogServiceOfSize(count, error); }

// Arguments: the log's size and where the page starts (-1: the last page).
void BM_PageDown(benchmark::State &state)
{
  const int64_t count = state.range(0);
  const int rows = 50;
  const int64_t at = state.range(1) < 0 ? count - rows : state.range(1);
  std::string error;
  nxtest::LogService *service = ServiceOf(count, error);
  if (!service) {
    state.SkipWithError(error.c_str());
    return;
  }
  nxtest::Request request{1, PageDownRequest(at, rows - 1), "move-and-get-records", 7, true};
  QuietView view;
  CAuditraRecordClient client(&view);
  client.SetPageCapacity(rows);
  auto pageDown = [&] {
    std::string packet;
    service->Answer(1, request, [&](const std::string &p) { packet = p; });
    NxSet *n = DecodeNxSet(reinterpret_cast<const unsigned char *>(packet.data()) + 8, packet.size() - 8, nullptr);
    nxset_addref(n);
    client.OnNotification(n);
    nxset_release(n);
  };
  pageDown();  // the first answer opens the client's log session
  int64_t placed = 0;
  for (auto _ : state) {
    pageDown();
    placed += client.FilledCount();
  }
  state.counters["records_per_page"] = benchmark::Counter(double(placed) / double(state.iterations()));
  // The page ends with the last record the answer carried.
  int filled = client.FilledCount();
  const char *last = filled > 0 ? client.GetRecord(filled - 1).GetField("num") : nullptr;
  if (!last || std::to_string(at + rows - 1) != last)
    state.SkipWithError("the page is not the one asked for");
}
BENCHMARK(BM_PageDown)
    ->Args({kSmallLog, 0})
    ->Args({kLargeLog, 0})
    ->Args({kSmallLog, -1})
    ->Args({kLargeLog, -1})
    ->Unit(benchmark::kMicrosecond)
    ->Apply(NxBenchRounds);

// Painting one page of 50 rows and 30 columns (the record's 13 fields and
// columns the records lack, the action as symbols) into an image.
void BM_PaintPage(benchmark::State &state)
{
  NxQtEnsureApplication();
  AuditraInstallResources();
  const int rows = 50;
  nxtest::LogService service;
  std::string error;
  if (!service.AddLog("nx.log=1000000", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  static const char *const names[] = {"num", "date", "time", "product", "origin", "type", "src", "dst",
                                      "service", "proto", "rule", "record_offset"};
  std::string fields = "(fields\n";
  for (int i = 0; i < 30; ++i) {
    std::string name = i < 12 ? names[i] : "extra" + std::to_string(i);
    fields += " :" + name + " (\n:screen_width (" + std::to_string(60 + i % 5 * 10) + "))\n";
  }
  fields += " :action (\n:cell_type (icon) :cell_enum_vals (\n:accept (\n:icon-name (icon_accept))"
            " :drop (\n:icon-name (icon_drop)) :reject (\n:icon-name (icon_reject))))\n)\n";
  NxSet *fieldSet = nxset_from_string(fields.c_str());
  if (!fieldSet) {
    state.SkipWithError("fields do not parse");
    return;
  }
  nxset_addref(fieldSet);
  QuietView view;
  CAuditraRecordClient client(&view);
  client.SetPageCapacity(rows);
  std::string text = PageDownRequest(-1, rows);
  nxtest::Request request{1, text, "move-and-get-records", 7, true};
  // The first answer opens the client's log session; the second fills the page.
  for (int i = 0; i < 2; ++i) {
    std::string packet;
    service.Answer(1, request, [&](const std::string &p) { packet = p; });
    NxSet *n = DecodeNxSet(reinterpret_cast<const unsigned char *>(packet.data()) + 8, packet.size() - 8, nullptr);
    nxset_addref(n);
    client.OnNotification(n);
    nxset_release(n);
  }
  {
    CAuditraColumnLayout layout(fieldSet, &client);
    CRect area(0, 0, layout.TotalWidth(), CNxColumnLayout::RowTop(rows));
    CDC dc;
    NxCreateImageDC(dc, area.Width(), area.Height(), RGB(255, 255, 255));
    for (auto _ : state)
      layout.Paint(&dc, area, nullptr, rows);
    state.counters["rows"] = client.FilledCount();
    state.counters["columns"] = layout.GetColumnCount();
  }
  nxset_release(fieldSet);
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
  NxBenchReporter reporter;
  NxBenchRunShuffled(argc, argv, reporter);
  printf("\nPage Down, 1,000,000 and 10,000,000 records, fastest of %d rounds (large / small: 1.00 is flat)\n",
         kNxBenchRounds);
  printf("  %-12s %12s %12s %7s %12s %12s %7s\n", "", "real 1M", "real 10M", "ratio", "cpu 1M", "cpu 10M", "ratio");
  for (const char *where : {"0", "-1"}) {
    std::string small = NxBenchRoundsName("BM_PageDown/" + std::to_string(kSmallLog) + "/" + where);
    std::string large = NxBenchRoundsName("BM_PageDown/" + std::to_string(kLargeLog) + "/" + where);
    double s = reporter.Fastest(small), l = reporter.Fastest(large);
    double cs = reporter.FastestCpu(small), cl = reporter.FastestCpu(large);
    if (s > 0 && l > 0 && cs > 0 && cl > 0)
      printf("  %-12s %9.1f us %9.1f us %7.2f %9.1f us %9.1f us %7.2f\n", *where == '0' ? "first page" : "last page",
             s * 1e6, l * 1e6, l / s, cs * 1e6, cl * 1e6, cl / cs);
  }
  benchmark::Shutdown();
  return 0;
}
