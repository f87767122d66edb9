// The status viewer's Alerts window under a burst of alerts: each alert is
// added and the window brought up as the server's notification does, then
// the queue is run as the program's loop runs it (layout and painting). The
// cost of one alert must stay the same at the 100th and at the 10,000th, also
// once the window's history is full, and a huge alert must cost no more than
// a short one.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "nodeboard/res/nbres.h"
#include "nodeboard/ssalerts.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/qtqueue.h"

namespace {

NxSet *Alert(int i, size_t length = 0)
{
  std::string message = "gw" + std::to_string(10000 + i % 5000) + ": interface eth" + std::to_string(i % 4) +
                        " down, policy Standard, alert " + std::to_string(i);
  if (length > message.size())
    message.append(length - message.size(), 'x');
  NxSet *body = new NxSet(NxAtom("body"));
  body->Add(NxAtom("severity"), new NxSet(NxAtom("high")));
  body->Add(NxAtom("message"), new NxSet(NxAtom(message.c_str())));
  return nxset_addref(body);
}

struct Window {
  CSsAlertsDlg dialog;
  Window()
  {
    NxQtEnsureApplication();
    NbInstallResources();
    dialog.CreateHidden(nullptr);
    dialog.CheckDlgButton(IDC_ALERT_BEEP, 0);
  }
  ~Window()
  {
    dialog.DestroyWindow();
    NxResetQueue();
  }
  void add(NxSet *body)
  {
    dialog.AddAlert(body);
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
  }
};

// A burst of N alerts into an empty window; items: alerts, so the rate is
// per alert and must not fall as N grows.
void BM_AlertBurst(benchmark::State &state)
{
  const int count = int(state.range(0));
  std::vector<NxSet *> alerts;
  for (int i = 0; i < count; ++i)
    alerts.push_back(Alert(i));
  Window w;
  for (auto _ : state) {
    state.PauseTiming();
    w.dialog.SendMessage(WM_COMMAND, IDC_ALERT_CLEAR);
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    state.ResumeTiming();
    for (NxSet *a : alerts)
      w.add(a);
  }
  if (w.dialog.LineCount() != count)
    state.SkipWithError("the lines did not all arrive");
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
  for (NxSet *a : alerts)
    nxset_release(a);
}
BENCHMARK(BM_AlertBurst)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One alert into a window whose history is full: the oldest line goes.
void BM_AlertIntoAFullWindow(benchmark::State &state)
{
  Window w;
  for (int i = 0; i < CSsAlertsDlg::kMaxLines + 10; ++i) {
    NxSet *a = Alert(i);
    w.dialog.AddAlert(a);
    nxset_release(a);
  }
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  NxSet *a = Alert(1);
  for (auto _ : state)
    w.add(a);
  if (w.dialog.LineCount() != CSsAlertsDlg::kMaxLines)
    state.SkipWithError("the history is not bounded");
  state.SetItemsProcessed(int64_t(state.iterations()));
  nxset_release(a);
}
BENCHMARK(BM_AlertIntoAFullWindow)->Unit(benchmark::kMicrosecond);

// One alert of the given length: a 2 MB text costs what a short one does.
void BM_OneLongAlert(benchmark::State &state)
{
  Window w;
  NxSet *a = Alert(0, size_t(state.range(0)));
  for (auto _ : state)
    w.add(a);
  state.SetItemsProcessed(int64_t(state.iterations()));
  nxset_release(a);
}
BENCHMARK(BM_OneLongAlert)->Arg(100)->Arg(2 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
