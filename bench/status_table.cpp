// The status viewer's module table under a full status fetch: the candidates
// loaded, the list rows filled, then one "product-info" per module taken by
// the document (component status, table record, display copy, list row).
// A single "product-info" must cost the same at 500 and at 5,000 modules.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "nodeboard/res/nbres.h"
#include "nodeboard/ssdoc.h"
#include "nodeboard/ssview.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/document.h"
#include "platform/qt/frame.h"
#include "platform/qt/qtqueue.h"

namespace {

struct ViewHost : CSsDocHost {
  CSsView *view = nullptr;
  void ModulesLoaded() override
  {
    view->ApplyProducts();
    view->RefillRows();
  }
  void ModuleRowChanged(int row) override { view->UpdateRow(row); }
};

std::string ModuleName(int i) { return "gw" + std::to_string(100000 + i); }

NxSet *Candidates(int count)
{
  std::string text = "(candidates\n";
  for (int i = 0; i < count; ++i) {
    text += " : (" + ModuleName(i) + " :ipaddr (10.0." + std::to_string(i % 250) + ".1) :firewall (installed)";
    if (i % 3 == 0)
      text += " :quaydam (installed)";
    if (i % 10 < 2)
      text += " :cluster_member (true) :gateway_cluster (c" + std::to_string(i / 10) + ")";
    text += ")\n";
  }
  text += ")";
  return nxset_addref(nxset_from_string(text.c_str()));
}

NxSet *ProductInfo(int i, const char *state)
{
  std::string text = "(notification :type (notification) :subject (product-info) :body (body :operation-ok (true) "
                     ":result (r :object (" +
                     ModuleName(i) + ") :product (p :product_name (nexora) :state (" + state +
                     ") :policy_name (Standard) :accepted (" + std::to_string(i * 7) +
                     ") :rejected (3) :logged (1)) :product (p :product_name (quaydam) :state (installed)) "
                     ":product (p :product_name (high-availability) :started (true) :state (active)))))";
  NxSet *set = nxset_from_string(text.c_str());
  return set ? nxset_addref(set) : nullptr;
}

// A document and its view in a frame, offscreen.
struct Fixture {
  CFrameWnd frame;
  CSsDoc *doc = new CSsDoc;
  CSsView *view = new CSsView;
  ViewHost host;
  NxSet *candidates;
  std::vector<NxSet *> infos;

  explicit Fixture(int count)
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
    candidates = Candidates(count);
    for (int i = 0; i < count; ++i)
      if (NxSet *n = ProductInfo(i, "installed"))
        infos.push_back(n);
  }
  ~Fixture()
  {
    for (NxSet *n : infos)
      nxset_release(n);
    nxset_release(candidates);
    frame.DestroyWindow();
    delete doc;
    NxResetQueue();
  }
  void load()
  {
    doc->Table().LoadModules(candidates);
    host.ModulesLoaded();
  }
};

void BM_FullFetch(benchmark::State &state)
{
  int count = int(state.range(0));
  Fixture f(count);
  if (f.infos.size() != size_t(count)) {
    state.SkipWithError("the notifications do not parse");
    return;
  }
  for (auto _ : state) {
    f.load();
    for (NxSet *n : f.infos)
      f.doc->OnProductInfo(n);
    NxResetQueue();  // the rows' drawing messages are not part of the fetch
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_FullFetch)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// One status of a module in the middle, the others known already.
void BM_OneProductInfo(benchmark::State &state)
{
  int count = int(state.range(0));
  Fixture f(count);
  f.load();
  for (NxSet *n : f.infos)
    f.doc->OnProductInfo(n);
  NxResetQueue();
  NxSet *n = f.infos[size_t(count / 2)];
  long done = 0;
  for (auto _ : state) {
    f.doc->OnProductInfo(n);
    if (++done % 1024 == 0)
      NxResetQueue();
  }
  if (f.doc->Table().DisplayRecord(f.doc->Table().DisplayRowOf(ModuleName(count / 2).c_str()))->state != 1)
    state.SkipWithError("the status was not taken");
}
BENCHMARK(BM_OneProductInfo)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
