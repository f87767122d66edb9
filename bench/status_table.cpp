// The status viewer's module table against the test server's generated
// modules (its --modules generator and its status service): the candidates
// and every "product-info" come as the server answers them, through the
// binary set form as over the wire.
//
// A full status fetch (the candidates loaded, the list rows filled, one
// "product-info" per module) grows with the modules; its cost per module
// should not. A single "product-info" (component status, table record,
// display copy, list row; in icon mode also the repaint of the tile it
// invalidates) and the server's answer to a fetch of one module must cost the
// same with 20,000 modules as with 5,000. They are timed on the same module
// at both sizes: what a status costs depends on what the module carries
// (installed products have more fields to show), so only the same module's
// status compares the sizes alone. Every step runs in rounds, the rounds of
// both sizes shuffled together (rounds.h). After the runs the program prints
// each step's fastest round at 20,000 as a multiple of its fastest at 5,000,
// in real and in CPU time (the latter steadier on a busy machine).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nodeboard/res/nbres.h"
#include "nodeboard/ssdoc.h"
#include "nodeboard/ssview.h"
#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/cdc.h"
#include "platform/qt/document.h"
#include "platform/qt/frame.h"
#include "platform/qt/qtqueue.h"
#include "reporter.h"
#include "rounds.h"
#include "tests/server/src/statusservice.h"

namespace {

constexpr int kSmall = 5000, kLarge = 20000;

struct ViewHost : CSsDocHost {
  CSsView *view = nullptr;
  void ModulesLoaded() override
  {
    view->ApplyProducts();
    view->RefillRows();
  }
  void ModuleRowChanged(int row) override { view->UpdateRow(row); }
};

// A set as the client gets it: encoded as the server sends it, decoded.
std::string Encode(NxSet *set)
{
  size_t n = 0;
  unsigned char *buf = EncodeNxSet(set, &n, 0, nullptr);
  std::string out = buf ? std::string(reinterpret_cast<char *>(buf), n) : std::string();
  free(buf);
  return out;
}

NxSet *Decode(const std::string &bytes)
{
  NxSet *set = DecodeNxSet(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), nullptr);
  return set ? nxset_addref(set) : nullptr;
}

// A "fetch-product-statuses" command naming the given modules.
NxSet *FetchCommand(NxSet *candidates, int first, int count)
{
  NxSet *command = nxset_addref(new NxSet(NxAtom("command")));
  NxSet *body = new NxSet(NxAtom("body"));
  body->Add(NxAtom("doasync"), new NxSet(NxAtom("true")));
  for (int i = first; i < first + count && i < candidates->Count(); ++i)
    body->Add(NxAtom(""), candidates->ValueAt(i));
  command->Add(NxAtom("body"), body);
  return command;
}

// The server's generated modules, its status service, and a document and
// its view in a frame, offscreen; made once per module count.
struct Fixture {
  std::string dir;
  nxtest::StatusService service;
  CFrameWnd frame;
  CSsDoc *doc = new CSsDoc;
  CSsView *view = new CSsView;
  ViewHost host;
  int count = 0;
  NxSet *candidates = nullptr;        // as the client decoded them
  std::vector<std::string> infos;     // every module's "product-info", encoded
  std::string error;

  explicit Fixture(int n) : count(n)
  {
    NxQtEnsureApplication();
    NbInstallResources();
    frame.Create(nullptr, "bench");
    CCreateContext context;
    context.m_pCurrentDoc = doc;
    view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), &frame, AFX_IDW_PANE_FIRST, &context);
    view->OnInitialUpdate();
    host.view = view;
    doc->SetHost(&host);
    doc->Table().LoadIcons();
    char tmpl[] = "/tmp/nx-status-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
      error = "no temp folder";
      return;
    }
    dir = tmpl;
    if (!nxtest::GenerateModules(count, dir, error) || !service.Load(dir + "/candidates.nxs", error))
      return;
    NxSet *reply = nullptr;
    std::vector<NxSet *> after;
    if (!service.Answer("get-candidates", nullptr, reply, after) || !reply) {
      error = "no candidates";
      return;
    }
    NxSet *decoded = Decode(Encode(reply));
    nxset_release(reply);
    NxSet *list = decoded ? decoded->Find(NxAtom("candidates")) : nullptr;
    if (list)
      candidates = nxset_addref(list);
    if (decoded)
      nxset_release(decoded);
    if (!candidates || candidates->Count() != count) {
      error = "the candidates do not decode";
      return;
    }
    NxSet *command = FetchCommand(candidates, 0, count);
    service.Answer("fetch-product-statuses", command, reply, after);
    nxset_release(command);
    for (NxSet *n : after) {
      const char *subject = n->Find(NxAtom("subject")) ? n->Find(NxAtom("subject"))->Name().Text() : "";
      if (!strcmp(subject, "product-info"))
        infos.push_back(Encode(n));
      nxset_release(n);
    }
    if (int(infos.size()) != count)
      error = "a module has no product-info";
    else if (!infoNames(probe(), probeName()))
      error = "the product-infos are not in the order asked";
  }
  ~Fixture()
  {
    if (candidates)
      nxset_release(candidates);
    frame.DestroyWindow();
    delete doc;
    NxResetQueue();
    std::error_code ec;
    if (!dir.empty())
      std::filesystem::remove_all(dir, ec);
  }
  void load()
  {
    doc->Table().LoadModules(candidates);
    host.ModulesLoaded();
  }
  // Takes the product-info of module i as the document's handler does.
  void take(size_t i)
  {
    if (NxSet *n = Decode(infos[i])) {
      doc->OnProductInfo(n);
      nxset_release(n);
    }
  }
  // Every module loaded and its status taken, the view in the given mode.
  void ready(int details)
  {
    if (!loaded) {
      load();
      for (size_t i = 0; i < infos.size(); ++i)
        take(i);
      NxResetQueue();
      loaded = true;
    }
    if (view->IsDetailsMode() != details) {
      view->SetDetailsMode(details);
      NxResetQueue();
    }
  }
  // The module timed at both sizes: the middle one of the smaller table. The
  // generator names a module by its place, so the larger table has it too,
  // with the same attributes and the same status.
  const char *probeName() const { return candidates->ValueAt(kSmall / 2)->Name().Text(); }
  // The place of the probe's product-info and candidate (the server answers
  // in the order asked).
  size_t probe() const { return size_t(kSmall / 2); }
  bool infoNames(size_t i, const char *name) const
  {
    NxSet *n = i < infos.size() ? Decode(infos[i]) : nullptr;
    NxSet *body = n ? n->Find(NxAtom("body")) : nullptr;
    NxSet *result = body ? body->Find(NxAtom("result")) : nullptr;
    NxSet *object = result ? result->Find(NxAtom("object")) : nullptr;
    bool same = object && !strcmp(object->Name().Text(), name);
    if (n)
      nxset_release(n);
    return same;
  }
  bool loaded = false;
};

std::map<int, std::unique_ptr<Fixture>> g_fixtures;

Fixture *FixtureOf(benchmark::State &state)
{
  int count = int(state.range(0));
  auto &f = g_fixtures[count];
  if (!f)
    f = std::make_unique<Fixture>(count);
  if (!f->error.empty()) {
    state.SkipWithError(f->error.c_str());
    return nullptr;
  }
  return f.get();
}

void BM_FullFetch(benchmark::State &state)
{
  Fixture *f = FixtureOf(state);
  if (!f)
    return;
  f->ready(1);
  for (auto _ : state) {
    f->load();
    for (size_t i = 0; i < f->infos.size(); ++i)
      f->take(i);
    NxResetQueue();  // the rows' drawing messages are not part of the fetch
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * f->count);
}
BENCHMARK(BM_FullFetch)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(2)->Apply(NxBenchRounds);

// One status of the probe module, the others known already, in the details
// list: with its row out of sight (the list at its top), and with the list
// scrolled to it, so that the row's repaint is asked for.
void OneProductInfoList(benchmark::State &state, bool inView)
{
  Fixture *f = FixtureOf(state);
  if (!f)
    return;
  f->ready(1);
  CSsModuleTable &table = f->doc->Table();
  CSsStatusListCtrl &list = f->view->List();
  int row = table.DisplayRowOf(f->probeName());
  list.EnsureVisible(inView ? row : 0, FALSE);
  int top = list.GetTopIndex();
  if (row < 0 || (row >= top && row < top + list.GetCountPerPage()) != inView) {
    state.SkipWithError(inView ? "the row is not in view" : "the row is in view");
    return;
  }
  long done = 0;
  for (auto _ : state) {
    f->take(f->probe());
    if (++done % 1024 == 0)
      NxResetQueue();
  }
  NxResetQueue();
  list.EnsureVisible(0, FALSE);
  const CSsModuleRecord *r = table.DisplayRecord(row);
  if (!r || r->state == 0 || r->name != f->probeName())
    state.SkipWithError("the status was not taken");
}

void BM_OneProductInfo(benchmark::State &state) { OneProductInfoList(state, false); }
BENCHMARK(BM_OneProductInfo)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)->Apply(NxBenchRounds);

void BM_OneProductInfoInView(benchmark::State &state) { OneProductInfoList(state, true); }
BENCHMARK(BM_OneProductInfoInView)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)->Apply(NxBenchRounds);

// The same in icon mode, the module's tile scrolled into view, with the
// repaint of what the status invalidates.
void BM_OneProductInfoTiles(benchmark::State &state)
{
  Fixture *f = FixtureOf(state);
  if (!f)
    return;
  f->ready(0);
  CSsView *view = f->view;
  CSsModuleTable &table = f->doc->Table();
  int row = table.DisplayRowOf(f->probeName());
  view->ScrollToPosition(CPoint(0, row / std::max(1, view->TilesPerRow()) * view->TileHeight()));
  CRect client;
  view->GetClientRect(&client);
  CDC dc;
  if (row < 0 || !NxCreateImageDC(dc, client.Width(), client.Height(), RGB(255, 255, 255))) {
    state.SkipWithError("no tile to repaint");
    return;
  }
  CRect hint = view->HintRect(row);
  long done = 0;
  for (auto _ : state) {
    f->take(f->probe());
    int saved = dc.SaveDC();
    dc.IntersectClipRect(hint.left, hint.top, hint.right, hint.bottom);
    view->NxDrawInto(&dc);
    dc.RestoreDC(saved);
    if (++done % 1024 == 0)
      NxResetQueue();
  }
  NxResetQueue();
  if (hint.bottom <= client.top || hint.top >= client.bottom)
    state.SkipWithError("the tile is not in view");
}
BENCHMARK(BM_OneProductInfoTiles)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)->Apply(NxBenchRounds);

// The server's side: its answer to a fetch of the probe module, encoded for
// the wire.
void BM_ServeProductInfo(benchmark::State &state)
{
  Fixture *f = FixtureOf(state);
  if (!f)
    return;
  NxSet *command = FetchCommand(f->candidates, int(f->probe()), 1);
  size_t bytes = 0;
  for (auto _ : state) {
    NxSet *reply = nullptr;
    std::vector<NxSet *> after;
    f->service.Answer("fetch-product-statuses", command, reply, after);
    for (NxSet *n : after) {
      bytes += Encode(n).size();
      nxset_release(n);
    }
    if (after.size() != 2) {
      state.SkipWithError("not one product-info and the end");
      break;
    }
  }
  nxset_release(command);
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_ServeProductInfo)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)->Apply(NxBenchRounds);

}  // namespace

int main(int argc, char **argv)
{
  NxBenchReporter reporter;
  NxBenchRunShuffled(argc, argv, reporter);
  printf("\n%d and %d modules, fastest of %d rounds (large / small: 1.00 is flat)\n", kSmall, kLarge, kNxBenchRounds);
  printf("  %-30s %12s %12s %7s %12s %12s %7s\n", "", "real 5k", "real 20k", "ratio", "cpu 5k", "cpu 20k", "ratio");
  struct Step {
    const char *name, *label;
    bool perModule;  // the full fetch: its time per module
  };
  for (const Step &s : {Step{"BM_FullFetch", "full fetch, per module", true},
                        Step{"BM_OneProductInfo", "product-info, list", false},
                        Step{"BM_OneProductInfoInView", "product-info, list row in view", false},
                        Step{"BM_OneProductInfoTiles", "product-info, tiles", false},
                        Step{"BM_ServeProductInfo", "server's answer", false}}) {
    std::string suffix = s.perModule ? "/iterations:2" : "";
    std::string small = NxBenchRoundsName(std::string(s.name) + "/" + std::to_string(kSmall) + suffix);
    std::string large = NxBenchRoundsName(std::string(s.name) + "/" + std::to_string(kLarge) + suffix);
    double rs = reporter.Fastest(small), rl = reporter.Fastest(large);
    double cs = reporter.FastestCpu(small), cl = reporter.FastestCpu(large);
    if (s.perModule) {
      rs /= kSmall, cs /= kSmall;
      rl /= kLarge, cl /= kLarge;
    }
    if (rs > 0 && rl > 0 && cs > 0 && cl > 0)
      printf("  %-30s %9.1f us %9.1f us %7.2f %9.1f us %9.1f us %7.2f\n", s.label, rs * 1e6, rl * 1e6, rl / rs,
             cs * 1e6, cl * 1e6, cl / cs);
  }
  g_fixtures.clear();
  benchmark::Shutdown();
  return 0;
}
