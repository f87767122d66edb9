// The status viewer's Automatic Update window (and Show/Hide Objects, which
// fills the same list) over the test server's generated modules: the store
// loaded from the generated objects, the document given the generated
// candidates as its start gives them, and the window opened and closed.
//
// Opening grows with the modules; its cost per module should not: at 30,000
// modules the window opens in about a second, not in a minute. After the
// runs the program prints the cost per module at 30,000 as a multiple of
// that at 5,000 (rounds.h shuffles the rounds of both sizes together).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "common/nxobjstore.h"
#include "nodeboard/res/nbres.h"
#include "nodeboard/ssdoc.h"
#include "nodeboard/ssseldlg.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/frame.h"
#include "platform/qt/qtqueue.h"
#include "reporter.h"
#include "rounds.h"
#include "tests/server/src/statusservice.h"

namespace {

constexpr int kSmall = 5000, kLarge = 30000;

CNxObjectStore *g_store = nullptr;

struct Fixture {
  std::string dir, error;
  std::unique_ptr<CNxObjectStore> store = std::make_unique<CNxObjectStore>();
  CFrameWnd frame;
  CSsDoc *doc = new CSsDoc;
  int count = 0;

  explicit Fixture(int n) : count(n)
  {
    NxQtEnsureApplication();
    NbInstallResources();
    frame.Create(nullptr, "bench");
    char tmpl[] = "/tmp/nx-selection-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
      error = "no temp folder";
      return;
    }
    dir = tmpl;
    if (!nxtest::GenerateModules(count, dir, error))
      return;
    store->SetLocalFolder(dir.c_str());
    g_store = store.get();
    if (store->Load(0x1, 0, 1) != 1) {
      error = "the generated objects do not load";
      return;
    }
    FILE *in = fopen((dir + "/candidates.nxs").c_str(), "r");
    NxSet *candidates = in ? nxset_read(in, nullptr) : nullptr;
    if (in)
      fclose(in);
    NxSet *list = candidates ? candidates->Find(NxAtom("candidates")) : nullptr;
    if (!list && candidates && candidates->Name() == NxAtom("candidates"))
      list = candidates;
    doc->TakeCandidates(list);
    if (candidates)
      nxset_release(candidates);
    if (int(doc->Modules().size()) != count)
      error = "the candidates do not name the generated modules";
  }
  ~Fixture()
  {
    frame.DestroyWindow();
    delete doc;
    g_store = nullptr;
    store.reset();
    NxResetQueue();
    std::error_code ec;
    if (!dir.empty())
      std::filesystem::remove_all(dir, ec);
  }
};

std::map<int, std::unique_ptr<Fixture>> g_fixtures;

Fixture *FixtureOf(benchmark::State &state)
{
  auto &f = g_fixtures[int(state.range(0))];
  if (!f)
    f = std::make_unique<Fixture>(int(state.range(0)));
  if (!f->error.empty()) {
    state.SkipWithError(f->error.c_str());
    return nullptr;
  }
  return f.get();
}

// The Automatic Update window opened (its list filled) and closed.
void BM_OpenAutomaticUpdate(benchmark::State &state)
{
  Fixture *f = FixtureOf(state);
  if (!f)
    return;
  int listed = 0;
  for (auto _ : state) {
    CSsAutoUpdateDlg dlg(f->doc, &f->frame);
    dlg.Create(IDD_NB_AUTO_UPDATE, &f->frame);
    listed = dlg.m_list.GetCount();
    dlg.DestroyWindow();
    NxResetQueue();
  }
  if (listed != f->count)
    state.SkipWithError("the window did not list every module");
  state.SetItemsProcessed(int64_t(state.iterations()) * f->count);
}
BENCHMARK(BM_OpenAutomaticUpdate)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(NxBenchRounds);

}  // namespace

int main(int argc, char **argv)
{
  NxSetAppHooks({[] { return g_store; }, nullptr, nullptr, nullptr});
  NxBenchReporter reporter;
  NxBenchRunShuffled(argc, argv, reporter);
  const std::string suffix = "/iterations:1";
  const std::string small = NxBenchRoundsName("BM_OpenAutomaticUpdate/" + std::to_string(kSmall) + suffix);
  const std::string large = NxBenchRoundsName("BM_OpenAutomaticUpdate/" + std::to_string(kLarge) + suffix);
  const double rs = reporter.Fastest(small), rl = reporter.Fastest(large);
  const double cs = reporter.FastestCpu(small), cl = reporter.FastestCpu(large);
  printf("\nAutomatic Update opened, fastest of %d rounds (per module, large / small: 1.00 is linear)\n",
         kNxBenchRounds);
  if (rs > 0 && rl > 0 && cs > 0 && cl > 0)
    printf("  %d modules %.3f s, %d modules %.3f s; per module real %.2f, cpu %.2f\n", kSmall, rs, kLarge, rl,
           (rl / kLarge) / (rs / kSmall), (cl / kLarge) / (cs / kSmall));
  g_fixtures.clear();
  benchmark::Shutdown();
  return 0;
}
