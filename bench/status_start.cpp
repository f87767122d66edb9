// The status viewer's start as a person starts it, against the test server
// (in its own process) serving its generated modules: the login and the
// objects loaded, the alerts subscribed, the module list taken and shown,
// and the statuses of every module fetched until each row shows one. The
// program's own InitInstance runs it, on a private registry and home folder.
//
// The start grows with the modules; its cost per module should not: at
// 100,000 modules it must end in about a hundred times the time it takes at
// 1,000. After the runs the program prints the cost per module at 10,000 and
// at 100,000 as a multiple of that at 1,000 (1.00 is linear; rounds.h
// shuffles the rounds of the sizes together).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "common/registry.h"
#include "common/registryfuncs.h"
#include "nodeboard/nbapp.h"
#include "nodeboard/ssdoc.h"
#include "nodeboard/ssmodtable.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/qtqueue.h"
#include "reporter.h"
#include "rounds.h"
#include "tests/server/src/serverproc.h"
#include "tests/server/src/statusservice.h"

namespace {

constexpr int kSizes[] = {1000, 10000, 100000};

// Nobody at the screen: a box is answered as Enter answers it, and counted.
struct Boxes : NxMessageBoxService {
  int shown = 0;
  std::string first;
  int Show(const char *text, const char *, UINT type) override
  {
    if (shown++ == 0)
      first = text ? text : "";
    return NxDismissButton(type);
  }
};

std::string TempFolder(const char *stem)
{
  std::string name = std::string("/tmp/") + stem + "-XXXXXX";
  return mkdtemp(name.data()) ? name : std::string();
}

struct Fixture {
  std::string dir, registry, error;
  std::unique_ptr<nxtest::ServerProcess> server;
  int count = 0;

  explicit Fixture(int n) : count(n)
  {
    dir = TempFolder("nx-start-bench");
    registry = TempFolder("nx-start-registry");
    if (dir.empty() || registry.empty()) {
      error = "no temp folder";
      return;
    }
    if (!nxtest::GenerateModules(count, dir, error))
      return;
    server = std::make_unique<nxtest::ServerProcess>();
    if (!server->Running()) {
      error = "the test server did not start";
      return;
    }
    const std::string login = server->Command("login users=" NX_FIXTURES "/login/users.nxs key=" + registry + "/server.key");
    const std::string database = server->Command("database " + dir);
    const std::string status = server->Command("statusfile " + dir + "/candidates.nxs");
    if (login != "ok" || database.rfind("ok ", 0) != 0 || status != "ok")
      error = "the test server refused its modules";
  }
  ~Fixture()
  {
    server.reset();
    std::error_code ec;
    for (const std::string &folder : {dir, registry})
      if (!folder.empty())
        std::filesystem::remove_all(folder, ec);
  }
  // The registry and home folder the program runs with, pointing at the server.
  void Enter() const
  {
    setenv("NX_REGISTRY_DIR", registry.c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port()));
  }
};

std::map<int, std::unique_ptr<Fixture>> g_fixtures;

// Whether every shown row has a status.
bool AllShown(CNodeboardApp &app)
{
  if (!app.m_doc || app.m_doc->OutstandingFetches() != 0)
    return false;
  CSsModuleTable &table = app.m_doc->Table();
  for (int r = 0; r < table.DisplayCount(); ++r)
    if (table.DisplayRecord(r)->state == SS_ICON_WAITING)
      return false;
  return table.DisplayCount() > 0;
}

void BM_Start(benchmark::State &state)
{
  auto &f = g_fixtures[int(state.range(0))];
  if (!f)
    f = std::make_unique<Fixture>(int(state.range(0)));
  if (!f->error.empty()) {
    state.SkipWithError(f->error.c_str());
    return;
  }
  f->Enter();
  for (auto _ : state) {
    Boxes boxes;
    NxMessageBoxService *previous = NxGetMessageBoxService();
    NxSetMessageBoxService(&boxes);
    auto app = std::make_unique<CNodeboardApp>();
    app->m_args = {"connect", "127.0.0.1", "alice", "s3cret-pw"};
    const bool started = app->InitInstance();
    // Ten minutes at most: a start that takes longer has failed the bench.
    const int64_t until = NxNowMs() + 600000;
    while (started && !AllShown(*app) && NxNowMs() < until)
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, NxNowMs() + 50);
    const bool whole = started && AllShown(*app);
    state.PauseTiming();
    if (app->m_pMainWnd)
      app->m_pMainWnd->DestroyWindow();
    app->ExitInstance();
    app.reset();
    NxResetQueue();
    NxSetAppHooks({});
    NxSetMessageBoxService(previous);
    if (!whole) {
      state.SkipWithError(boxes.shown ? ("the start did not end: " + boxes.first).c_str() : "the start did not end");
      return;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * f->count);
}
BENCHMARK(BM_Start)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(NxBenchRounds);

}  // namespace

int main(int argc, char **argv)
{
  NxQtEnsureApplication();
  NxBenchReporter reporter;
  NxBenchRunShuffled(argc, argv, reporter);
  auto name = [](int size) { return NxBenchRoundsName("BM_Start/" + std::to_string(size) + "/iterations:1"); };
  const double r0 = reporter.Fastest(name(kSizes[0])), c0 = reporter.FastestCpu(name(kSizes[0]));
  printf("\nThe start, fastest of %d rounds (per module, as a multiple of that at %d: 1.00 is linear)\n",
         kNxBenchRounds, kSizes[0]);
  for (int size : kSizes) {
    const double r = reporter.Fastest(name(size)), c = reporter.FastestCpu(name(size));
    if (r0 > 0 && c0 > 0 && r > 0 && c > 0)
      printf("  %d modules %.3f s; per module real %.2f, cpu %.2f\n", size, r, (r / size) / (r0 / kSizes[0]),
             (c / size) / (c0 / kSizes[0]));
  }
  g_fixtures.clear();
  benchmark::Shutdown();
  return 0;
}
