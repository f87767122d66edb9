// The policy editor on a large installation: the generated objects database
// (20,000 objects) and 200 groups of up to 500 members beside the bundled
// policy, a rule base of 5,000 security and 2,000 address-translation rules,
// one host that 1,000 of those rules and 50 of the large groups name. Each
// step a user takes runs through the editor's own classes and is set against
// the bare parse of the same files in the same run:
//   start-up      the local start-up to the first painted grid (at most 2x)
//   add object    Add on a Source cell: the picker listing every object
//   manager       the Network Objects manager
//   where used    the where-used scan of the host
//   remove        the removal of the host, its references stripped
//   save          Save of the whole policy (at most 2x writing the same sets
//                 with the set library alone)
//   refresh       Refresh: every policy file read again (at most 2x)
// Every other step should cost at most half the parse.
//
// On a machine busy with other work a single run's wall time moves by a
// third, and the parse's with it. So the times leave out the waits for a
// core, each step runs several rounds, every round right after a bare parse
// of the same files, and the table sets the step's fastest round against the
// fastest of the parses timed beside it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/objects_db.h"
#include "bench/policy_folder.h"
#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/cdc.h"
#include "platform/qt/controls.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/window.h"
#include "reporter.h"
#include "rulewright/rules/addobjdlg.h"
#include "rulewright/rules/rulecolumns.h"
#include "rulewright/rules/rulesdoc.h"
#include "rulewright/rules/rulesview.h"
#include "rulewright/shell/res/rwres.h"
#include "rulewright/shell/rulewright.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRules = 5000, kAdtrRules = 2000, kBigGroups = 200, kMostMembers = 500, kNamingRules = 1000,
              kNamingGroups = 50;

// The policy folder and the name of the host so widely used.
struct Policy {
  std::string dir;
  std::string host;
};

// 200 groups of 50 to 500 network objects; the first kNamingGroups hold host.
void AddBigGroups(NxSet *netobj, NxSet *hostSet)
{
  bench::ObjectsDbRandom r(68);
  std::vector<NxSet *> pool;
  const NxAtom element("");
  for (int i = 0; i < netobj->Count(); ++i)
    if (netobj->KeyAt(i) == element && !IsAttrValue(netobj->ValueAt(i), NxAtom("type"), "group"))
      pool.push_back(netobj->ValueAt(i));
  char name[64];
  for (int g = 0; g < kBigGroups && !pool.empty(); ++g) {
    snprintf(name, sizeof name, "big-grp-%03d", g);
    NxSet *group = new NxSet(NxAtom(name));
    bench::objects_db_put(group, "type", "group");
    bench::objects_db_put(group, "color", "black");
    bench::objects_db_put(group, "comments", "");
    bench::objects_db_put(group, "is_in_group", "false");
    if (g < kNamingGroups)
      group->Add(element, hostSet);
    int members = 50 + int(r.Below(kMostMembers - 50 + 1));
    for (int m = int(group->Count()); m < members; ++m) {
      NxSet *member = pool[r.Below(unsigned(pool.size()))];
      if (member != hostSet)
        group->Add(element, member);
    }
    netobj->Add(element, group);
  }
}

// The policy, once a run has asked for it; the end removes only a made one.
Policy g_policy;
bool g_policyMade = false;

const Policy &ThePolicy()
{
  Policy &policy = g_policy;
  if (g_policyMade)
    return policy;
  g_policyMade = true;
  char tmpl[] = "/tmp/nx-editorscale-bench-XXXXXX";
  if (!mkdtemp(tmpl))
    return policy;
  std::string dir = tmpl;
  std::error_code ec;
  bool ok = true;
  for (const auto &file : fs::directory_iterator(std::string(NX_SOURCE_DIR) + "/policy", ec))
    ok = ok && fs::copy_file(file.path(), dir + "/" + file.path().filename().string(), ec);
  // The bundled objects keep their places (the rules' install targets and
  // the policy's gateways); the generated tables join them.
  NxSet *objects = bench::ReadSetFile(dir + "/objects.nxs");
  NxSet *db = nxset_addref(bench::objects_db_build_store(20260101));
  ok = ok && objects;
  if (ok)
    bench::MergeTables(objects, db);
  NxSet *netobj = ok ? objects->Find(NxAtom("netobj")) : nullptr;
  NxSet *hostSet = nullptr;
  for (int i = 0; netobj && i < netobj->Count() && !hostSet; ++i)
    if (IsAttrValue(netobj->ValueAt(i), NxAtom("type"), "host") &&
        strncmp(netobj->ValueAt(i)->Name().Text(), "web-", 4) == 0)
      hostSet = netobj->ValueAt(i);
  ok = ok && hostSet;
  if (ok) {
    AddBigGroups(netobj, hostSet);
    policy.host = hostSet->Name().Text();
  }
  ok = ok && bench::WriteSetFile(dir + "/objects.nxs", objects);
  std::vector<std::string> nets, services;
  if (ok) {
    for (const std::string &n : bench::TableNames(netobj))
      if (n != policy.host)
        nets.push_back(n);
    services = bench::TableNames(objects->Find(NxAtom("servobj")));
  }
  nxset_release(db);
  nxset_release(objects);
  bench::RulesShape shape;
  shape.rules = kRules;
  shape.adtrRules = kAdtrRules;
  shape.named = policy.host;
  shape.namedEvery = (kRules + kAdtrRules) / kNamingRules;
  ok = ok && bench::WriteRulesFile(dir + "/rules.nxs", shape, nets, services);
  if (ok)
    policy.dir = dir;
  else
    fs::remove_all(dir, ec);
  return policy;
}

// Every set file of the policy, as the start-up and Refresh read them.
std::vector<std::string> PolicyFiles(const std::string &dir)
{
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto &file : fs::directory_iterator(dir, ec))
    if (file.path().extension() == ".nxs")
      files.push_back(file.path().string());
  return files;
}

constexpr int kRounds = 5;

double Least(const std::vector<double> &v)
{
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// A step's benchmark: one run per round, timed by the step itself.
void Rounds(benchmark::internal::Benchmark *b)
{
  b->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(kRounds)
      ->UseManualTime()
      ->ReportAggregatesOnly()
      ->ComputeStatistics("min", Least);
}

// The seconds the program would have taken on an idle machine so far: the
// wall clock less the time this thread stood ready to run while others held
// the cores (Linux's schedstat). Time it waits on the disk or on threads of
// its own still counts. Without schedstat, the wall clock.
double BusyNow()
{
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  double now = double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  unsigned long long running = 0, waiting = 0;
  if (FILE *f = fopen("/proc/thread-self/schedstat", "r")) {
    if (fscanf(f, "%llu %llu", &running, &waiting) != 2)
      waiting = 0;
    fclose(f);
  }
  return now - double(waiting) * 1e-9;
}

double SecondsSince(double start)
{
  return BusyNow() - start;
}

// A policy's objects and setup, read as the editor reads them (the setup
// with the objects as its definitions), and the definitions the editor reads
// and writes its rule bases with: the tables of both. Once the editor has
// saved the rule bases they name objects, actions and tracks by reference.
struct PolicyTables {
  explicit PolicyTables(const std::string &dir)
      : objects(bench::ReadSetFile(dir + "/objects.nxs")),
        setup(objects ? bench::ReadSetFile(dir + "/setup.nxs", objects) : nullptr),
        definitions(nxset_addref(new NxSet(NxAtom(""))))
  {
    for (NxSet *tables : {objects, setup})
      for (int i = 0; tables && i < tables->Count(); ++i)
        definitions->Set(tables->KeyAt(i), tables->ValueAt(i));
  }
  ~PolicyTables()
  {
    nxset_release(definitions);
    nxset_release(setup);
    nxset_release(objects);
  }
  PolicyTables(const PolicyTables &) = delete;
  PolicyTables &operator=(const PolicyTables &) = delete;
  NxSet *objects, *setup, *definitions;
};

// The bare parse of every policy file; its seconds, or -1 if a file did not
// read.
double TimeParse(const std::vector<std::string> &files)
{
  double start = BusyNow();
  PolicyTables tables(ThePolicy().dir);
  bool ok = tables.setup != nullptr;
  for (const std::string &f : files) {
    std::string name = fs::path(f).filename().string();
    if (!ok || name == "objects.nxs" || name == "setup.nxs")
      continue;
    NxSet *set = bench::ReadSetFile(f, name.ends_with("rules.nxs") ? tables.definitions : nullptr);
    ok = set != nullptr;
    nxset_release(set);
  }
  return ok ? SecondsSince(start) : -1;
}

// One round of a step: the bare parse, then the step on its own clock. The
// parse's milliseconds go to the counter "parse".
class Beside {
public:
  explicit Beside(benchmark::State &state) : state_(state), files_(PolicyFiles(ThePolicy().dir)) {}
  // False (the run marked failed) if the policy is missing or did not read.
  bool Start()
  {
    double parse = files_.empty() ? -1 : TimeParse(files_);
    if (parse < 0) {
      state_.SkipWithError("cannot read the policy");
      return false;
    }
    state_.counters["parse"] = parse * 1e3;
    start_ = BusyNow();
    return true;
  }
  void Stop() { state_.SetIterationTime(SecondsSince(start_)); }

private:
  benchmark::State &state_;
  std::vector<std::string> files_;
  double start_ = 0;
};

// Modal windows run shown and initialised, then end as cancelled; the last
// one's list of objects is counted.
class Cancelling : public NxModalHook {
public:
  void RunModal(CWnd *wnd, UINT) override
  {
    auto *list = dynamic_cast<CListBox *>(wnd->GetDlgItem(IDC_ADDOBJ_LIST));
    listed = list ? list->GetCount() : -1;
  }
  int listed = -1;
};
Cancelling g_modals;

// The editor started as the program starts it on a local policy.
struct Editor {
  std::unique_ptr<CRulewrightApp> app;

  bool Start(const std::string &dir)
  {
    app = std::make_unique<CRulewrightApp>();
    for (const char *word : {"connect", "*local", "admin", "", "--policy"})
      app->m_args.emplace_back(word);
    app->m_args.emplace_back(dir.c_str());
    return app->InitInstance() && View() && Doc();
  }
  CNxRulesView *View() const { return dynamic_cast<CNxRulesView *>(app->m_securityRuleView); }
  CNxRulesDoc *Doc() const { return app->GetRulesDoc(); }
  CNxObjectStore *Store() const { return app->GetStore(); }
  void Paint()
  {
    CDC dc;
    NxCreateImageDC(dc, 1100, 700, RGB(255, 255, 255));
    View()->NxDrawInto(&dc);
  }
  CNxObject *Host(const std::string &name) const
  {
    return Store()->GetCategory(NXCAT_NETOBJ)->Lookup(name.c_str());
  }
  ~Editor()
  {
    app.reset();
    NxResetQueue();
  }
};

// The editor the steps that leave the policy as it was share.
std::unique_ptr<Editor> g_shared;
Editor *Shared()
{
  std::unique_ptr<Editor> &editor = g_shared;
  if (!editor) {
    editor = std::make_unique<Editor>();
    if (ThePolicy().dir.empty() || !editor->Start(ThePolicy().dir)) {
      editor.reset();
      return nullptr;
    }
    editor->Paint();
  }
  return editor.get();
}

void BM_Parse(benchmark::State &state)
{
  const Policy &policy = ThePolicy();
  if (policy.dir.empty()) {
    state.SkipWithError("cannot write the policy");
    return;
  }
  std::vector<std::string> files = PolicyFiles(policy.dir);
  size_t bytes = 0;
  for (const std::string &f : files)
    bytes += fs::file_size(f);
  for (auto _ : state) {
    double parse = files.empty() ? -1 : TimeParse(files);
    if (parse < 0) {
      state.SkipWithError("cannot read the policy");
      return;
    }
    state.SetIterationTime(parse);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_Parse)->Apply(Rounds);

// Writing the objects and the rules with the set library alone, the rules
// with the definitions the editor writes them with.
class SetWriter {
public:
  SetWriter() : tables_(ThePolicy().dir)
  {
    rules_ = tables_.setup ? bench::ReadSetFile(ThePolicy().dir + "/rules.nxs", tables_.definitions) : nullptr;
    char tmpl[] = "/tmp/nx-editorscale-write-XXXXXX";
    out_ = mkdtemp(tmpl) ? tmpl : "";
  }
  ~SetWriter()
  {
    nxset_release(rules_);
    std::error_code ec;
    if (!out_.empty())
      fs::remove_all(out_, ec);
  }
  // The seconds the two writes took, or -1 if one failed.
  double Write()
  {
    double start = BusyNow();
    if (!rules_ || out_.empty() || !bench::WriteSetFile(out_ + "/objects.nxs", tables_.objects) ||
        !bench::WriteSetFile(out_ + "/rules.nxs", rules_, tables_.definitions))
      return -1;
    return SecondsSince(start);
  }

private:
  PolicyTables tables_;
  NxSet *rules_ = nullptr;
  std::string out_;
};

void BM_WriteSets(benchmark::State &state)
{
  SetWriter writer;
  for (auto _ : state) {
    double write = writer.Write();
    if (write < 0) {
      state.SkipWithError("write failed");
      return;
    }
    state.SetIterationTime(write);
  }
}
BENCHMARK(BM_WriteSets)->Apply(Rounds);

void BM_StartUp(benchmark::State &state)
{
  const Policy &policy = ThePolicy();
  Beside round(state);
  int rules = 0;
  for (auto _ : state) {
    if (!round.Start())
      return;
    auto editor = std::make_unique<Editor>();
    if (policy.dir.empty() || !editor->Start(policy.dir)) {
      state.SkipWithError("start-up failed");
      return;
    }
    editor->Paint();
    round.Stop();
    rules = editor->View()->GetRuleCount();
  }
  state.counters["rules"] = rules;
}
BENCHMARK(BM_StartUp)->Apply(Rounds);

void BM_AddObjectOnSource(benchmark::State &state)
{
  Editor *editor = Shared();
  if (!editor) {
    state.SkipWithError("start-up failed");
    return;
  }
  Beside round(state);
  editor->View()->SetCurrentCell(0, 1);
  for (auto _ : state) {
    if (!round.Start())
      return;
    editor->View()->OnCmdMsg(ID_CELL_ADD, CN_COMMAND, nullptr, nullptr);
    round.Stop();
  }
  state.counters["listed"] = g_modals.listed;
}
BENCHMARK(BM_AddObjectOnSource)->Apply(Rounds);

void BM_NetworkObjectsManager(benchmark::State &state)
{
  Editor *editor = Shared();
  if (!editor) {
    state.SkipWithError("start-up failed");
    return;
  }
  Beside round(state);
  for (auto _ : state) {
    if (!round.Start())
      return;
    editor->View()->OnManageNetObjects();
    round.Stop();
  }
  state.counters["listed"] = g_modals.listed;
}
BENCHMARK(BM_NetworkObjectsManager)->Apply(Rounds);

// The scan the removal question and "Where Used ?" show.
void BM_WhereUsed(benchmark::State &state)
{
  Editor *editor = Shared();
  CNxObject *host = editor ? editor->Host(ThePolicy().host) : nullptr;
  if (!host) {
    state.SkipWithError("no host");
    return;
  }
  Beside round(state);
  int entries = 0;
  for (auto _ : state) {
    if (!round.Start())
      return;
    NxSet *result = nxset_addref(new NxSet(NxAtom("")));
    result->Set(NxAtom("object_to_look_for"), host->GetSet());
    editor->Doc()->FindObjectReferences(host, host->GetCategory(), 0, result, 0);
    entries = result->Count();
    nxset_release(result);
    round.Stop();
  }
  state.counters["entries"] = entries;
}
BENCHMARK(BM_WhereUsed)->Apply(Rounds);

// Save, with the sets' own write timed beside it too (the counter "write",
// in milliseconds).
void BM_Save(benchmark::State &state)
{
  Editor *editor = Shared();
  if (!editor) {
    state.SkipWithError("start-up failed");
    return;
  }
  Beside round(state);
  SetWriter writer;
  for (auto _ : state) {
    double write = writer.Write();
    if (write < 0) {
      state.SkipWithError("write failed");
      return;
    }
    state.counters["write"] = write * 1e3;
    if (!round.Start())
      return;
    editor->Store()->SetObjectsModified(1);
    editor->Doc()->SetModifiedFlag(0, 1);
    if (!editor->Doc()->OnSaveDocument(nullptr)) {
      state.SkipWithError("save failed");
      return;
    }
    round.Stop();
  }
}
BENCHMARK(BM_Save)->Apply(Rounds);

void BM_Refresh(benchmark::State &state)
{
  Editor *editor = Shared();
  if (!editor) {
    state.SkipWithError("start-up failed");
    return;
  }
  Beside round(state);
  int rules = 0;
  for (auto _ : state) {
    if (!round.Start())
      return;
    editor->Doc()->OnPolicyRefresh();
    editor->Paint();
    round.Stop();
    rules = editor->View()->GetRuleCount();
  }
  state.counters["rules"] = rules;
}
BENCHMARK(BM_Refresh)->Apply(Rounds);

// The removal as the object manager does it once the administrator said
// Yes: the scans of the question, the references stripped from the rules
// and groups, the object taken out of its category.
void BM_Remove(benchmark::State &state)
{
  // The policy lock is the shared editor's until it ends.
  g_shared.reset();
  const Policy &policy = ThePolicy();
  Beside round(state);
  int cells = 0;
  for (auto _ : state) {
    auto editor = std::make_unique<Editor>();
    CNxObject *host = nullptr;
    if (policy.dir.empty() || !editor->Start(policy.dir) || !(host = editor->Host(policy.host))) {
      state.SkipWithError("start-up failed");
      return;
    }
    editor->Paint();
    if (!round.Start())
      return;
    unsigned flags = 0;
    editor->Doc()->ConfirmObjectRemoval(host, 0, &flags);
    editor->Doc()->RemoveObjectEverywhere(host, flags);
    CNxObjectCategory *category = host->GetCategory();
    category->SetModified(1);
    editor->Store()->SetObjectsModified(1);
    category->Remove(host, nullptr);
    delete host;
    editor->Paint();
    round.Stop();
    cells = int(flags);
  }
  state.counters["flags"] = cells;
}
BENCHMARK(BM_Remove)->Apply(Rounds);

}  // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  // The editor keeps its settings and runtime files in folders of its own here.
  char reg[] = "/tmp/nx-editorscale-reg-XXXXXX", run[] = "/tmp/nx-editorscale-run-XXXXXX";
  if (!mkdtemp(reg) || !mkdtemp(run))
    return 1;
  setenv("NX_REGISTRY_DIR", reg, 1);
  setenv("XDG_RUNTIME_DIR", run, 1);
  NxQtEnsureApplication();
  RwInstallResources();
  NxSetModalHook(&g_modals);
  NxBenchReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A step's name as the rounds report it.
  auto named = [](const char *step) {
    return std::string(step) + "/iterations:1/repeats:" + std::to_string(kRounds) + "/manual_time";
  };
  struct Row {
    const char *step, *name;
    double target;
    const char *base;  // the counter of the round's parse or write
  };
  const Row rows[] = {
      {"start-up to the first painted grid", "BM_StartUp", 2.0, "parse"},
      {"Add Object on a Source cell", "BM_AddObjectOnSource", 0.5, "parse"},
      {"Network Objects manager", "BM_NetworkObjectsManager", 0.5, "parse"},
      {"where-used scan", "BM_WhereUsed", 0.5, "parse"},
      {"remove the object", "BM_Remove", 0.5, "parse"},
      {"Save (to the parse)", "BM_Save", 0.0, "parse"},
      {"Save (to writing the sets)", "BM_Save", 2.0, "write"},
      // Refresh drops every object and rule base and reads every file again, as start-up does.
      {"Refresh", "BM_Refresh", 2.0, "parse"},
  };
  printf("\n%-38s %10s %8s %8s\n", "step", "ms", "ratio", "target");
  printf("%-38s %10.1f\n", "nxset_read of the policy files", reporter.Fastest(named("BM_Parse")) * 1e3);
  printf("%-38s %10.1f\n", "nxset_write of objects and rules", reporter.Fastest(named("BM_WriteSets")) * 1e3);
  for (const Row &r : rows) {
    double s = reporter.Fastest(named(r.name)), base = reporter.FastestCounter(named(r.name), r.base) / 1e3;
    if (s <= 0 || base <= 0) {
      printf("%-38s %10s\n", r.step, "-");
      continue;
    }
    if (r.target > 0)
      printf("%-38s %10.1f %8.2f %8.1f%s\n", r.step, s * 1e3, s / base, r.target, s / base > r.target ? "  ABOVE" : "");
    else
      printf("%-38s %10.1f %8.2f %8s\n", r.step, s * 1e3, s / base, "-");
  }
  printf("(wall time less the waits for a core; the fastest of %d rounds, each ratio against the fastest parse\n"
         " or write timed beside it)\n", kRounds);
  g_shared.reset();
  NxSetModalHook(nullptr);
  std::error_code ec;
  // A list of the benchmarks made no policy.
  if (g_policyMade && !g_policy.dir.empty())
    fs::remove_all(g_policy.dir, ec);
  benchmark::Shutdown();
  fs::remove_all(reg, ec);
  fs::remove_all(run, ec);
  return 0;
}
