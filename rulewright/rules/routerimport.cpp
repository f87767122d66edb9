#include "rules/routerimport.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjclasses.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/serveroperation.h"
#include "common/serveroperationdlg.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/editorhost.h"
#include "rules/model/rulebase.h"
#include "rules/objectchange.h"
#include "rules/res/rwanswerres.h"
#include "rules/rulesdoc.h"
#include "rules/unanswered.h"

namespace {

constexpr char kUnknownPrefix[] = "Unknown_";
constexpr size_t kUnknownPrefixLength = sizeof kUnknownPrefix - 1;

// The cells of an imported rule that name objects, by the category they
// name them from.
const char *const kRuleNetCells[] = {"src", "dst"};
const char *const kRuleServiceCells[] = {"services"};
const char *const kAdtrNetCells[] = {"src_adtr", "dst_adtr", "src_adtr_translated", "dst_adtr_translated"};
const char *const kAdtrServiceCells[] = {"services_adtr", "services_adtr_translated"};

// False when the import is to go no further (an object refused, which is
// not made, or the connection cut): the rest of the list is not sent.
bool fileUnknown(CNxObjectStore *store, NxSet *list, int categoryIndex, const NxTypeClassRow *classes,
                 CRwMadeObjects &change)
{
  CNxObjectCategory *category = store->GetCategory(categoryIndex);
  const NxAtom empty("");
  for (int i = 0; list && i < list->Count(); ++i) {
    if (!(list->KeyAt(i) == empty))
      continue;
    NxSet *set = list->ValueAt(i);
    const char *name = set->Name().Text();
    // An unnamed element cannot be filed; a taken name already stands for
    // an object the policy may use as it is.
    if (!name || !*name || category->Lookup(name))
      continue;
    change.Making(category);
    CNxObject *object = store->CreateObjectFromSet(set, category, classes, nullptr, 0, 0, 0);
    if (!object)
      continue;
    // Only a filed object's set enters the table the server keeps.
    if (NxSet *table = category->GetTable())
      table->Add(empty, set);
    if (!change.Save(object))
      return false;
  }
  return true;
}

bool isUnknownName(const char *name) { return name && !strncmp(name, kUnknownPrefix, kUnknownPrefixLength); }

// Puts the object of every "Unknown_..." element the category holds in
// the element's place; the cell keeps its order and its other entries.
void resolveCell(NxSet *cell, CNxObjectCategory *category)
{
  if (!cell)
    return;
  const NxAtom empty("");
  bool any = false;
  for (int i = 0; i < cell->Count() && !any; ++i)
    any = cell->KeyAt(i) == empty && isUnknownName(cell->ValueAt(i)->Name().Text()) &&
          category->Lookup(cell->ValueAt(i)->Name().Text());
  if (!any)
    return;
  std::vector<std::pair<NxAtom, NxSet *>> entries;
  entries.reserve(size_t(cell->Count()));
  for (int i = 0; i < cell->Count(); ++i) {
    NxSet *value = cell->ValueAt(i);
    if (cell->KeyAt(i) == empty && isUnknownName(value->Name().Text()))
      if (CNxObject *object = category->Lookup(value->Name().Text()))
        if (object->GetSet())
          value = object->GetSet();
    entries.emplace_back(cell->KeyAt(i), nxset_addref(value));
  }
  while (cell->Count() > 0)
    cell->RemoveAt(0);
  for (auto &entry : entries) {
    cell->Add(entry.first, entry.second);
    nxset_release(entry.second);
  }
}

void resolveEntries(NxSet *policy, const char *entryKey, const char *const *netCells, size_t netCount,
                    const char *const *serviceCells, size_t serviceCount, CNxObjectStore *store)
{
  const NxAtom key(entryKey);
  CNxObjectCategory *net = store->GetCategory(NXCAT_NETOBJ);
  CNxObjectCategory *services = store->GetCategory(NXCAT_SERVOBJ);
  for (int i = 0; i < policy->Count(); ++i) {
    if (!(policy->KeyAt(i) == key))
      continue;
    NxSet *rule = policy->ValueAt(i);
    for (size_t c = 0; c < netCount; ++c)
      resolveCell(rule->Find(NxAtom(netCells[c])), net);
    for (size_t c = 0; c < serviceCount; ++c)
      resolveCell(rule->Find(NxAtom(serviceCells[c])), services);
  }
}

}  // namespace

bool CreateImportedObjects(NxSet *result, std::function<void()> then)
{
  CNxObjectStore *store = GetObjectStore();
  if (!result || !store)
    return true;
  CRwMadeObjects change(RwAnswerText(IDS_COMMAND_IMPORT_ACCESS_LIST, ""));
  change.ThenOnceAllTaken(std::move(then));
  change.AlsoTell(RwAnswerText(IDS_IMPORT_RULE_BASE_WAITS, ""), RwAnswerText(IDS_IMPORT_DROPPED, ""));
  const bool whole =
      fileUnknown(store, result->Find(NxAtom("unknown_hosts")), NXCAT_NETOBJ, g_nxNetworkClasses, change) &&
      fileUnknown(store, result->Find(NxAtom("unknown_services")), NXCAT_SERVOBJ, g_nxServiceClasses, change);
  change.End();
  return whole;
}

CString ImportedPolicyName(CNxRulesDoc *doc, const char *name)
{
  std::unordered_set<std::string> taken;
  for (int i = 0; doc && i < doc->GetRuleBaseCount(0); ++i)
    if (CRuleBase *rb = doc->GetRuleBase(i, 0))
      taken.insert(rb->GetName().GetString());
  std::string base = std::string(name ? name : "") + "_";
  std::string candidate;
  for (size_t n = 0;; ++n) {
    candidate = base + std::to_string(n);
    if (!taken.count(candidate))
      break;
  }
  return CString(candidate.c_str());
}

CRuleBase *CreateRuleBaseFromImport(CNxRulesDoc *doc, NxSet *result)
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *policy = result ? result->Find(NxAtom("policy")) : nullptr;
  if (!doc || !store || !policy)
    return nullptr;
  CString name = ImportedPolicyName(doc, policy->Name().Text());
  policy->Rename(NxAtom(name.GetString()));
  resolveEntries(policy, "rule", kRuleNetCells, std::size(kRuleNetCells), kRuleServiceCells,
                 std::size(kRuleServiceCells), store);
  resolveEntries(policy, "rule_adtr", kAdtrNetCells, std::size(kAdtrNetCells), kAdtrServiceCells,
                 std::size(kAdtrServiceCells), store);
  auto *ruleBase = new CNxRuleBase(name.GetString());
  if (ruleBase->LoadFromSet(policy, 0) != 1) {
    delete ruleBase;
    return nullptr;
  }
  doc->AddImportedRuleBase(ruleBase);
  return ruleBase;
}

void ImportRouterAccessLists(NxSet *targets, NxSet *info)
{
  CEditorHost *host = RwGetEditorHost();
  if (host)
    host->AddReportResources();
  CNxSession *session = GetSession();
  if (!session) {
    AfxMessageBox(664u, MB_OK);
    return;
  }
  CNxRulesDoc *doc = host ? host->GetRulesDoc() : nullptr;
  CNxObjectStore *store = GetObjectStore();
  if (!doc || !store || !doc->PromptSaveChanges() || !host->SendObjectsShowingProgress(store))
    return;
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  if (info)
    body->Add(NxAtom("info"), info);
  if (targets)
    body->Add(NxAtom("targets"), targets);
  CServerOperationDlg dialog(520u, nullptr, "abort-command");
  COperationResultHandler done(session, &dialog,
                               COperationResultHandler::END_ON_SUCCESS | COperationResultHandler::KEEP_RESULT);
  NxOperationOutcome outcome = RunServerOperation(dialog, done, "import-routers-filter", body);
  nxset_release(body);
  if (done.m_error) {
    COperationReportDlg report(COperationReportDlg::MODE_CLOSE, nullptr, "abort-command");
    AfxLoadString(521u, report.m_caption);
    report.m_reportText = done.m_resultText;
    report.DoModal();
    return;
  }
  if (outcome != NX_OPERATION_OK)
    return;
  NxSet *result = done.TakeResult();
  if (!result)
    return;
  // The objects are one change: a refused one takes back those made before
  // it, here and on the server, and the imported rules, which would name
  // what is not there, make no rule base; they make it once the server
  // took every object, late answers too.
  const std::shared_ptr<NxSet> imported(result, [](NxSet *set) { nxset_release(set); });
  CreateImportedObjects(result, [doc, imported] { CreateRuleBaseFromImport(doc, imported.get()); });
}
