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
//   refresh       Refresh: the rule bases read again
// Every step but start-up and Save should cost at most half the parse.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

const Policy &ThePolicy()
{
  static Policy policy;
  static bool made = false;
  if (made)
    return policy;
  made = true;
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
  for (int t = 0; ok && t < db->Count(); ++t) {
    NxSet *from = db->ValueAt(t);
    NxSet *into = objects->Find(db->KeyAt(t));
    if (!into) {
      objects->Add(db->KeyAt(t), from);
      continue;
    }
    for (int i = 0; i < from->Count(); ++i)
      into->Add(from->KeyAt(i), from->ValueAt(i));
  }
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
  for (auto _ : state)
    for (const std::string &f : files) {
      NxSet *set = bench::ReadSetFile(f);
      if (!set) {
        state.SkipWithError("read failed");
        return;
      }
      nxset_release(set);
    }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

// Writing the objects and the rules with the set library alone.
void BM_WriteSets(benchmark::State &state)
{
  const Policy &policy = ThePolicy();
  NxSet *objects = bench::ReadSetFile(policy.dir + "/objects.nxs");
  NxSet *rules = bench::ReadSetFile(policy.dir + "/rules.nxs");
  char tmpl[] = "/tmp/nx-editorscale-write-XXXXXX";
  std::string out = mkdtemp(tmpl) ? tmpl : "";
  if (!objects || !rules || out.empty())
    state.SkipWithError("cannot read the policy");
  else
    for (auto _ : state)
      if (!bench::WriteSetFile(out + "/objects.nxs", objects) || !bench::WriteSetFile(out + "/rules.nxs", rules)) {
        state.SkipWithError("write failed");
        break;
      }
  nxset_release(objects);
  nxset_release(rules);
  std::error_code ec;
  fs::remove_all(out, ec);
}
BENCHMARK(BM_WriteSets)->Unit(benchmark::kMillisecond);

void BM_StartUp(benchmark::State &state)
{
  const Policy &policy = ThePolicy();
  int rules = 0;
  for (auto _ : state) {
    auto editor = std::make_unique<Editor>();
    if (policy.dir.empty() || !editor->Start(policy.dir)) {
      state.SkipWithError("start-up failed");
      return;
    }
    editor->Paint();
    rules = editor->View()->GetRuleCount();
    state.PauseTiming();
    editor.reset();
    state.ResumeTiming();
  }
  state.counters["rules"] = rules;
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AddObjectOnSource(benchmark::State &state)
{
  Editor *editor = Shared();
  if (!editor) {
    state.SkipWithError("start-up failed");
    return;
  }
  editor->View()->SetCurrentCell(0, 1);
  for (auto _ : state)
    editor->View()->OnCmdMsg(ID_CELL_ADD, CN_COMMAND, nullptr, nullptr);
  state.counters["listed"] = g_modals.listed;
}
BENCHMARK(BM_AddObjectOnSource)->Unit(benchmark::kMillisecond);

void BM_NetworkObjectsManager(benchmark::State &state)
{
  Editor *editor = Shared();
  if (!editor) {
    state.SkipWithError("start-up failed");
    return;
  }
  for (auto _ : state)
    editor->View()->OnManageNetObjects();
  state.counters["listed"] = g_modals.listed;
}
BENCHMARK(BM_NetworkObjectsManager)->Unit(benchmark::kMillisecond);

// The scan the removal question and "Where Used ?" show.
void BM_WhereUsed(benchmark::State &state)
{
  Editor *editor = Shared();
  CNxObject *host = editor ? editor->Host(ThePolicy().host) : nullptr;
  if (!host) {
    state.SkipWithError("no host");
    return;
  }
  int entries = 0;
  for (auto _ : state) {
    NxSet *result = nxset_addref(new NxSet(NxAtom("")));
    result->Set(NxAtom("object_to_look_for"), host->GetSet());
    editor->Doc()->FindObjectReferences(host, host->GetCategory(), 0, result, 0);
    entries = result->Count();
    nxset_release(result);
  }
  state.counters["entries"] = entries;
}
BENCHMARK(BM_WhereUsed)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State &state)
{
  Editor *editor = Shared();
  if (!editor) {
    state.SkipWithError("start-up failed");
    return;
  }
  for (auto _ : state) {
    editor->Store()->SetObjectsModified(1);
    editor->Doc()->SetModifiedFlag(0, 1);
    if (!editor->Doc()->OnSaveDocument(nullptr)) {
      state.SkipWithError("save failed");
      return;
    }
  }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Refresh(benchmark::State &state)
{
  Editor *editor = Shared();
  if (!editor) {
    state.SkipWithError("start-up failed");
    return;
  }
  int rules = 0;
  for (auto _ : state) {
    editor->Doc()->OnPolicyRefresh();
    editor->Paint();
    rules = editor->View()->GetRuleCount();
  }
  state.counters["rules"] = rules;
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

// The removal as the object manager does it once the administrator said
// Yes: the scans of the question, the references stripped from the rules
// and groups, the object taken out of its category.
void BM_Remove(benchmark::State &state)
{
  // The policy lock is the shared editor's until it ends.
  g_shared.reset();
  const Policy &policy = ThePolicy();
  int cells = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto editor = std::make_unique<Editor>();
    CNxObject *host = nullptr;
    if (policy.dir.empty() || !editor->Start(policy.dir) || !(host = editor->Host(policy.host))) {
      state.SkipWithError("start-up failed");
      return;
    }
    editor->Paint();
    state.ResumeTiming();
    unsigned flags = 0;
    editor->Doc()->ConfirmObjectRemoval(host, 0, &flags);
    editor->Doc()->RemoveObjectEverywhere(host, flags);
    CNxObjectCategory *category = host->GetCategory();
    category->SetModified(1);
    editor->Store()->SetObjectsModified(1);
    category->Remove(host, nullptr);
    delete host;
    editor->Paint();
    state.PauseTiming();
    cells = int(flags);
    editor.reset();
    state.ResumeTiming();
  }
  state.counters["flags"] = cells;
}
BENCHMARK(BM_Remove)->Unit(benchmark::kMillisecond)->Iterations(2);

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
  double parse = reporter.Seconds("BM_Parse"), write = reporter.Seconds("BM_WriteSets");
  struct Row {
    const char *step, *name;
    double target;
    double base;
  };
  const Row rows[] = {
      {"start-up to the first painted grid", "BM_StartUp/iterations:3", 2.0, parse},
      {"Add Object on a Source cell", "BM_AddObjectOnSource", 0.5, parse},
      {"Network Objects manager", "BM_NetworkObjectsManager", 0.5, parse},
      {"where-used scan", "BM_WhereUsed", 0.5, parse},
      {"remove the object", "BM_Remove/iterations:2", 0.5, parse},
      {"Save (to the parse)", "BM_Save", 0.0, parse},
      {"Save (to writing the sets)", "BM_Save", 2.0, write},
      {"Refresh", "BM_Refresh", 0.5, parse},
  };
  printf("\n%-38s %10s %8s %8s\n", "step", "ms", "ratio", "target");
  printf("%-38s %10.1f\n", "nxset_read of the policy files", parse * 1e3);
  printf("%-38s %10.1f\n", "nxset_write of objects and rules", write * 1e3);
  for (const Row &r : rows) {
    double s = reporter.Seconds(r.name);
    if (s <= 0 || r.base <= 0) {
      printf("%-38s %10s\n", r.step, "-");
      continue;
    }
    if (r.target > 0)
      printf("%-38s %10.1f %8.2f %8.1f%s\n", r.step, s * 1e3, s / r.base, r.target,
             s / r.base > r.target ? "  ABOVE" : "");
    else
      printf("%-38s %10.1f %8.2f %8s\n", r.step, s * 1e3, s / r.base, "-");
  }
  g_shared.reset();
  NxSetModalHook(nullptr);
  std::error_code ec;
  if (!ThePolicy().dir.empty())
    fs::remove_all(ThePolicy().dir, ec);
  benchmark::Shutdown();
  fs::remove_all(reg, ec);
  fs::remove_all(run, ec);
  return 0;
}
