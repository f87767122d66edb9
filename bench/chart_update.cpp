// Charting one data update of a monitoring session and repainting the chart:
// the history ring advances, every line series gets its new point (and the
// mirror point after a wrap), the values or connection items go into their
// series and bars, the time label is set, and the chart paints its shown X
// window. After the first update nothing is allocated (the counter
// "allocs_after_first" must stay 0), and a paint costs the same whether 16 or
// all 900 positions hold samples.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "flowatch/model/historywindow.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/xrtchart.h"

// The counting operators below pair malloc with free themselves; GCC's check
// cannot see that through the replaced global operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long long> g_allocs{0};
bool g_watching = false;
// A place to stop in a debugger when an update allocates.
__attribute__((noinline)) void AllocatedWhileWatching() { asm volatile(""); }

}  // namespace

void *operator new(std::size_t n)
{
  ++g_allocs;
  if (g_watching)
    AllocatedWhileWatching();
  if (void *p = std::malloc(n ? n : 1))
    return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t n) { return operator new(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void *p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int kSeries = 500, kPositions = 900;

struct Session {
  XrtHandle chart = XrtCreate();
  XrtDataHandle line = XrtDataCreate(XRT_DATA_ARRAY, kSeries, kPositions);
  XrtDataHandle bars = XrtDataCreate(XRT_DATA_ARRAY, 100, 1);
  CHistoryWindow history;
  uint32_t time = 1700000000;
  Session()
  {
    history.Setup(kPositions, 16);
    XrtSetValues(chart, {{XRT_DATA, line}, {XRT_AXIS_Y_MAX, 4000}, {XRT_LEGEND_SHOW, 1}});
    for (int s = 0; s < kSeries; ++s) {
      XrtDataStyle st;
      st.color = RGB(s * 37 % 256, s * 91 % 256, s * 53 % 256);
      XrtSetNthDataStyle(chart, s, &st);
    }
  }
  ~Session()
  {
    XrtDestroy(chart);
    XrtDataDestroy(line);
    XrtDataDestroy(bars);
  }
  // One update: `series` series get values (connections: one per series; entities: 50 values + total).
  void Update(int series)
  {
    XrtSetValues(chart, {{XRT_REPAINT, 0}});
    history.Advance();
    const int x = history.WritePos(), m = history.MirrorPos();
    for (int s = 0; s < kSeries; ++s) {
      XrtDataSetXElement(line, s, x, x);
      XrtDataSetYElement(line, s, x, -1.0);
      if (m >= 0)
        XrtDataSetYElement(line, s, m, -1.0);
    }
    XrtSetNthPointLabel(chart, x, nullptr);
    char label[16];
    const time_t t = time_t(time++);
    struct tm tmv;
    localtime_r(&t, &tmv);
    snprintf(label, sizeof label, "%02d:%02d:%02d", tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
    for (int s = 0; s < series; ++s) {
      const double v = double((s * 131 + x * 7) % 4000);
      XrtDataSetYElement(line, s, x, v);
      if (m >= 0)
        XrtDataSetYElement(line, s, m, v);
      if (s < 50)
        XrtDataSetYElement(bars, s, 0, v);
    }
    XrtSetNthPointLabel(chart, x, label);
    if (m >= 0)
      XrtSetNthPointLabel(chart, m, label);
    XrtSetValues(chart, {{XRT_AXIS_X_MIN, double(history.ViewStart())},
                         {XRT_AXIS_X_MAX, double(history.ViewEnd())}, {XRT_REPAINT, 1}});
  }
};

void BM_ChartUpdate(benchmark::State &state)
{
  NxQtEnsureApplication();
  Session s;
  const int series = int(state.range(0));
  s.Update(series);  // the first update may allocate
  long long extra = 0;
  for (auto _ : state) {
    const long long before = g_allocs.load();
    g_watching = true;
    s.Update(series);
    g_watching = false;
    extra += g_allocs.load() - before;
  }
  state.counters["allocs_after_first"] = double(extra);
  if (extra != 0)
    state.SkipWithError("an update allocated");
}
BENCHMARK(BM_ChartUpdate)->Arg(450)->Arg(51);

// The paint with `filled` positions written; the window shows 16 of them.
void BM_ChartPaint(benchmark::State &state)
{
  NxQtEnsureApplication();
  Session s;
  const int filled = int(state.range(0)), series = int(state.range(1));
  for (int i = 0; i < filled; ++i)
    s.Update(series);
  XrtPaintOffscreen(s.chart, 800, 500);
  for (auto _ : state)
    XrtPaintOffscreen(s.chart, 800, 500);
  state.counters["points_drawn"] = double(16 * series);
}
BENCHMARK(BM_ChartPaint)->Args({16, 450})->Args({900, 450})->Args({16, 51})->Args({900, 51});

}  // namespace

BENCHMARK_MAIN();
