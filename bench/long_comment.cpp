// The security rule grid of the bundled policy whose first rule's comment is
// long (1, 8 and 40 MiB, one line or lines of 20 characters): opening the
// view and painting its first screen offscreen, the rule base already read.
// A cell measures and draws only what it shows, so the first paint costs
// about the same for every length (the text is only scanned for its line
// breaks). At the end the program prints the cost at 40 MiB against 1 MiB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "bench/policy_folder.h"
#include "bench/rule_view_host.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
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

// The folders made so far, by length and form; the end removes these alone.
std::map<std::pair<int, bool>, std::string> &MadeFolders()
{
  static std::map<std::pair<int, bool>, std::string> folders;
  return folders;
}

// The bundled policy with the first comment replaced, per length and form.
const std::string &FolderOf(int mebibytes, bool lines)
{
  std::string &dir = MadeFolders()[{mebibytes, lines}];
  if (!dir.empty())
    return dir;
  char tmpl[] = "/tmp/nx-longcomment-bench-XXXXXX";
  if (!mkdtemp(tmpl))
    return dir;
  std::error_code ec;
  fs::copy(std::string(NX_SOURCE_DIR) + "/policy", tmpl, fs::copy_options::recursive, ec);
  std::ifstream in(std::string(tmpl) + "/rules.nxs");
  std::stringstream text;
  text << in.rdbuf();
  std::string rules = text.str();
  const std::string from = ":comments (\"Staff browse the web\")";
  size_t at = rules.find(from);
  if (ec || at == std::string::npos) {
    fs::remove_all(tmpl, ec);
    return dir;
  }
  const char *piece = lines ? "Staff browse the web;" : "Staff browse the web ";
  std::string comment;
  while (comment.size() < (size_t(mebibytes) << 20))
    comment += piece;
  rules.replace(at, from.size(), ":comments (\"" + comment + "\")");
  std::ofstream(std::string(tmpl) + "/rules.nxs", std::ios::trunc) << rules;
  dir = tmpl;
  return dir;
}

void BM_FirstPaint(benchmark::State &state)
{
  const std::string &dir = FolderOf(int(state.range(0)), state.range(1) != 0);
  CNxObjectStore store;
  g_store = &store;
  store.SetLocalFolder(dir.c_str());
  // The rules name the store's objects by reference, as the editor reads them.
  NxSet *rules = dir.empty() || store.Load(0x1, 0, 1) != 1
                     ? nullptr
                     : bench::ReadSetFile(dir + "/rules.nxs", store.GetDefinitions());
  NxSet *entry = rules ? rules->Find(NxAtom("rule-base")) : nullptr;
  CNxRuleBase base("Standard");
  if (!entry || !base.LoadFromSet(entry, 1)) {
    nxset_release(rules);
    g_store = nullptr;
    state.SkipWithError("cannot read the policy");
    return;
  }
  nxset_release(rules);
  for (auto _ : state) {
    CFrameWnd frame;
    frame.Create(nullptr, "Rules", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1100, 700));
    auto *view = new CNxRulesRBView;
    view->SetRuleBase(&base);
    view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1100, 700), &frame, AFX_IDW_PANE_FIRST);
    view->OnInitialUpdate();
    CDC dc;
    NxCreateImageDC(dc, 1100, 700, RGB(255, 255, 255));
    view->NxDrawInto(&dc);
    view->DestroyWindow();
    delete view;
    frame.DestroyWindow();
  }
  g_store = nullptr;
}
BENCHMARK(BM_FirstPaint)
    ->ArgsProduct({{1, 8, 40}, {0, 1}})
    ->ArgNames({"MiB", "lines"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  {
    RwBenchViewHost host([] { return g_store; });
    NxBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int lines : {0, 1}) {
      double small = reporter.Seconds("BM_FirstPaint/MiB:1/lines:" + std::to_string(lines));
      double large = reporter.Seconds("BM_FirstPaint/MiB:40/lines:" + std::to_string(lines));
      if (small > 0 && large > 0)
        printf("first paint, %s: 40 MiB cost %.2f times 1 MiB (a few at most: the text is scanned for its line "
               "breaks, never measured whole)\n",
               lines ? "short lines" : "one line", large / small);
    }
  }
  // Only the folders the runs made: a list of the benchmarks makes none.
  std::error_code ec;
  for (const auto &[size, dir] : MadeFolders())
    if (!dir.empty())
      fs::remove_all(dir, ec);
  benchmark::Shutdown();
  return 0;
}
