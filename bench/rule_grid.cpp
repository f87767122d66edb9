// The security rule grid over a large policy: the generated objects database
// (about 20,000 objects) as objects.nxs beside the bundled policy's setup,
// encryption and users files, and a rules.nxs of 5,000 rules whose cells name
// those objects. Opening (loading the store, reading the rule base, making
// the grid and painting its first screen offscreen) should cost at most three
// times the bare parse of the same files; a repaint after a scroll touches
// only the rows shown, so it costs the same for 500 rules as for 5,000. At
// the end the program prints both comparisons.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/objects_db.h"
#include "bench/policy_folder.h"
#include "bench/rule_view_host.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/qt/cdc.h"
#include "platform/qt/frame.h"
#include "platform/qt/qtqueue.h"
#include "reporter.h"
#include "rulewright/rules/model/rulebase.h"
#include "rulewright/rules/model/rulemodelhost.h"
#include "rulewright/rules/rulesview.h"
#include "rulewright/shell/res/rwres.h"

namespace {

namespace fs = std::filesystem;

CNxObjectStore *g_store = nullptr;
const char *const kPolicyFiles[] = {"setup.nxs", "encrypt.nxs", "users.nxs"};

// A policy folder per rule count, written once.
struct Folder {
  std::string dir;
};

// The folders made so far, by rule count; the end removes these alone.
std::map<int, Folder> &MadeFolders()
{
  static std::map<int, Folder> folders;
  return folders;
}

const Folder &FolderOf(int rules)
{
  std::map<int, Folder> &folders = MadeFolders();
  auto it = folders.find(rules);
  if (it != folders.end())
    return it->second;
  Folder &f = folders[rules];
  char tmpl[] = "/tmp/nx-rulegrid-bench-XXXXXX";
  if (!mkdtemp(tmpl))
    return f;
  std::string dir = tmpl;
  NxSet *db = nxset_addref(bench::objects_db_build_store(20260101));
  std::string objects = dir + "/objects.nxs";
  FILE *out = fopen(objects.c_str(), "w");
  bool ok = out && nxset_write(out, db, nullptr) == 0;
  if (out)
    ok = fclose(out) == 0 && ok;
  std::vector<std::string> nets = bench::TableNames(db->Find(NxAtom("netobj")));
  std::vector<std::string> services = bench::TableNames(db->Find(NxAtom("servobj")));
  nxset_release(db);
  std::error_code ec;
  for (const char *name : kPolicyFiles)
    ok = ok && fs::copy_file(std::string(NX_SOURCE_DIR) + "/policy/" + name, dir + "/" + name, ec);
  bench::RulesShape shape;
  shape.rules = rules;
  ok = ok && bench::WriteRulesFile(dir + "/rules.nxs", shape, nets, services);
  if (ok)
    f.dir = dir;
  else
    fs::remove_all(dir, ec);
  return f;
}

// The parse alone: every file the open reads.
void BM_ParseFiles(benchmark::State &state)
{
  const Folder &f = FolderOf(int(state.range(0)));
  if (f.dir.empty()) {
    state.SkipWithError("cannot write the policy");
    return;
  }
  for (auto _ : state) {
    for (const char *name : {"objects.nxs", "setup.nxs", "encrypt.nxs", "users.nxs", "rules.nxs"}) {
      NxSet *set = bench::ReadSetFile(f.dir + "/" + name);
      if (!set) {
        state.SkipWithError("read failed");
        return;
      }
      nxset_release(set);
    }
  }
}
BENCHMARK(BM_ParseFiles)->Arg(5000)->Unit(benchmark::kMillisecond);

// An opened grid: the store, the rule base and the view in a frame.
struct OpenGrid {
  std::unique_ptr<CNxObjectStore> store;
  std::unique_ptr<CNxRuleBase> base;
  CFrameWnd frame;
  CNxRulesRBView *view = nullptr;

  bool Open(const std::string &dir)
  {
    store = std::make_unique<CNxObjectStore>();
    g_store = store.get();
    store->SetLocalFolder(dir.c_str());
    if (store->Load(0x1, 0, 1) != 1)
      return false;
    NxSet *rules = bench::ReadSetFile(dir + "/rules.nxs");
    NxSet *entry = rules ? rules->Find(NxAtom("rule-base")) : nullptr;
    if (!entry) {
      nxset_release(rules);
      return false;
    }
    base = std::make_unique<CNxRuleBase>("Standard");
    int loaded = base->LoadFromSet(entry, 1);
    nxset_release(rules);
    if (!loaded)
      return false;
    if (!frame.Create(nullptr, "Rules", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1100, 700)))
      return false;
    view = new CNxRulesRBView;
    view->SetRuleBase(base.get());
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1100, 700), &frame, AFX_IDW_PANE_FIRST))
      return false;
    view->OnInitialUpdate();
    return true;
  }
  void Paint()
  {
    CDC dc;
    NxCreateImageDC(dc, 1100, 700, RGB(255, 255, 255));
    view->NxDrawInto(&dc);
  }
  ~OpenGrid()
  {
    if (view && view->m_hWnd)
      view->DestroyWindow();
    delete view;
    if (frame.m_hWnd)
      frame.DestroyWindow();
    base.reset();
    store.reset();
    g_store = nullptr;
  }
};

void BM_OpenAndPaint(benchmark::State &state)
{
  const Folder &f = FolderOf(int(state.range(0)));
  if (f.dir.empty()) {
    state.SkipWithError("cannot write the policy");
    return;
  }
  int rows = 0;
  for (auto _ : state) {
    auto grid = std::make_unique<OpenGrid>();
    if (!grid->Open(f.dir)) {
      state.SkipWithError("open failed");
      return;
    }
    grid->Paint();
    rows = grid->view->GetRuleCount();
    state.PauseTiming();
    grid.reset();
    state.ResumeTiming();
  }
  state.counters["rules"] = rows;
}
BENCHMARK(BM_OpenAndPaint)->Arg(5000)->Unit(benchmark::kMillisecond);

// A repaint after a scroll: two positions in the middle of the rule base,
// one screen apart, painted in turn after the first full layout.
void BM_RepaintAfterScroll(benchmark::State &state)
{
  const Folder &f = FolderOf(int(state.range(0)));
  OpenGrid grid;
  if (f.dir.empty() || !grid.Open(f.dir)) {
    state.SkipWithError("open failed");
    return;
  }
  grid.Paint();
  int count = grid.view->GetRuleCount();
  int middle = grid.view->GetRowRect(count / 2).top;
  int positions[2] = {middle, middle + 650};
  // Both screens once, so that their rows have their pictures.
  for (int y : positions) {
    grid.view->ScrollToPosition(CPoint(0, y));
    grid.Paint();
  }
  int turn = 0;
  for (auto _ : state) {
    grid.view->ScrollToPosition(CPoint(0, positions[turn]));
    turn ^= 1;
    grid.Paint();
  }
  state.counters["rules"] = count;
}
BENCHMARK(BM_RepaintAfterScroll)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  {
    RwBenchViewHost host([] { return g_store; });
    NxBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double parse = reporter.Seconds("BM_ParseFiles/5000"), open = reporter.Seconds("BM_OpenAndPaint/5000");
    if (parse > 0 && open > 0)
      printf("open and paint: %.2f times the bare parse (at most 3 expected)\n", open / parse);
    double small = reporter.Seconds("BM_RepaintAfterScroll/500"),
           large = reporter.Seconds("BM_RepaintAfterScroll/5000");
    if (small > 0 && large > 0)
      printf("repaint after a scroll: 5,000 rules cost %.2f times 500 rules (about 1 expected)\n", large / small);
  }
  // Only the folders the runs made: a list of the benchmarks makes none.
  std::error_code ec;
  for (const auto &[rules, folder] : MadeFolders())
    if (!folder.dir.empty())
      fs::remove_all(folder.dir, ec);
  benchmark::Shutdown();
  return 0;
}
