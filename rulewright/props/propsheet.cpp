#include "props/propsheet.h"

#include <cstring>
#include <memory>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/qt/window.h"
#include "props/propauth.h"
#include "props/propencryption.h"
#include "props/propfeatures.h"
#include "props/proppages.h"
#include "props/res/rwpropsres.h"
#include "rules/editobject.h"
#include "rules/editorhost.h"
#include "rules/editormode.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/res/rwanswerres.h"
#include "rules/rulesdoc.h"
#include "rules/unanswered.h"
#include "rules/awaitedchanges.h"

namespace {

RwPropertiesPageMaker g_trafficControlMaker = nullptr;

bool HasFeature(unsigned bits)
{
  CEditorHost *host = RwGetEditorHost();
  return host && (host->GetMode() & bits) != 0;
}

bool Security() { return g_bSecurityPolicy != 0; }
bool TrafficControl() { return (g_bBandwidthPolicy || g_bCompressionPolicy) && g_trafficControlMaker; }
bool Encryption()
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *methods = store ? store->GetEncryptionMethods() : nullptr;
  return Security() && methods && !std::strcmp(GetAttrString(methods, NxAtom("encryption_defined")), "true");
}
bool Routers() { return Security() && HasFeature(RW_FEATURE_ACCESS_LISTS); }

template <class Page>
CNxPropertyPage *Make()
{
  return new Page;
}
CNxPropertyPage *MakeTrafficControl() { return g_trafficControlMaker(); }

struct PageEntry {
  UINT id;
  bool (*wanted)();
  CNxPropertyPage *(*make)();
};

// The sheet's pages in their order.
const PageEntry kPages[] = {
    {IDD_PROP_SECURITY, Security, Make<CPropSecurityPolicy>},
    {RW_TRAFFIC_CONTROL_PAGE, TrafficControl, MakeTrafficControl},
    {IDD_PROP_SERVICES, Security, Make<CPropServices>},
    {IDD_PROP_LOGGING, Security, Make<CPropLogging>},
    {IDD_PROP_SECSERVERS, Security, Make<CPropAuthentication>},
    {IDD_PROP_AUTHFILES, Security, Make<CPropAuthFiles>},
    {IDD_PROP_OPENSHIELD, Security, Make<CPropOpenshield>},
    {IDD_PROP_LDAP, Security, Make<CPropLdap>},
    {IDD_PROP_ENCRYPTION, Encryption, Make<CPropEncryption>},
    {IDD_PROP_LOADSTEER, Security, Make<CPropLoadsteer>},
    {IDD_PROP_HA, Security, Make<CPropHighAvailability>},
    {IDD_PROP_IPPOOL, Security, Make<CPropIpPoolNat>},
    {IDD_PROP_ROUTERS, Routers, Make<CPropRouters>},
    {IDD_PROP_DESKTOP, Security, Make<CPropDesktopSecurity>},
};

std::vector<const PageEntry *> WantedPages()
{
  std::vector<const PageEntry *> out;
  if (!HasFeature(RW_FEATURE_ALL_PROPERTIES))
    return out;
  for (const PageEntry &page : kPages)
    if (page.wanted())
      out.push_back(&page);
  return out;
}

// In global mode every page and the sheet are read-only: the permission
// word is cleared while the sheet is open and comes back however it ends.
class GlobalModeGuard {
public:
  explicit GlobalModeGuard(CNxObjectStore *store)
  {
    CEditorHost *host = RwGetEditorHost();
    if (store && host && host->IsGlobalMode()) {
      m_store = store;
      m_saved = store->GetPermissions();
      store->SetPermissions(0);
    }
  }
  ~GlobalModeGuard()
  {
    if (m_store)
      m_store->SetPermissions(m_saved);
  }
  GlobalModeGuard(const GlobalModeGuard &) = delete;
  GlobalModeGuard &operator=(const GlobalModeGuard &) = delete;

private:
  CNxObjectStore *m_store = nullptr;
  DWORD m_saved = 0;
};

// The new properties reach the server now, or the objects file at the next
// local save (held in the window without its server: its next copy). The
// saved note shows only when the server took them: after a refusal the
// flags stay, so the next save sends them with the objects, and the
// command's box tells the person so.
void CommitProperties(CNxObjectStore *store, CNxRulesDoc *doc)
{
  store->SetObjectsModified(1);
  store->SetPolicyModified(1);
  if (CNxSession *session = (store->IsHeldInMemory() ? nullptr : store->GetSessionPtr())) {
    // Given with the OK: unsaved work until the server takes it, so that a
    // connection lost at the send keeps it in the copy.
    CRwStandingChange given;
    CRwRequestRun run(session, IDS_COMMAND_PROPERTIES, IDS_PROPERTIES_GO_WITH_SAVE);
    if (store->SendProperties()) {
      RwShowOutcome("send-properties", kSaysDone, IDS_PROPERTIES_SAVED);
      return;
    }
    // No answer in time: neither taken nor refused. The properties stay
    // marked for the next Save, and the late answer is told when it comes.
    if (!run.End().unanswered.empty())
      if (UINT id = RwOutcomeWord("send-properties", kSaysNotKnown, IDS_PROPERTIES_NOT_KNOWN))
        RwTellNotKnown(RwAnswerText(id, ""), MB_OK | MB_ICONINFORMATION);
  } else if (doc) {
    doc->SetCurrentKindModified();
  }
}

// Implied rules shown in the active tab are built from the properties: they
// are hidden and shown again to follow the new ones.
void RebuildImpliedRules(CNxRulesDoc *doc)
{
  CEditorHost *host = RwGetEditorHost();
  if (!doc || !host)
    return;
  int kind = host->GetActiveRuleBaseIndex();
  int tab = host->GetActiveRuleTab();
  CRuleBase *selected = doc->GetSelected(kind);
  CRuleBaseTab *t = selected ? selected->GetTab(tab) : nullptr;
  if (!t || t->GetImpliedMode() != 1)
    return;
  doc->SetImpliedRulesMode(kind, tab, 0);
  doc->SetImpliedRulesMode(kind, tab, 1);
}

}  // namespace

void RwSetTrafficControlPageMaker(RwPropertiesPageMaker maker) { g_trafficControlMaker = maker; }

std::vector<UINT> RwPolicyPropertiesPages()
{
  std::vector<UINT> ids;
  for (const PageEntry *page : WantedPages())
    ids.push_back(page->id);
  return ids;
}

int RwRunPolicyProperties(CNxRulesDoc *doc)
{
  RwAddPropertiesResources();
  CNxObjectStore *store = GetObjectStore();
  NxSet *objects = store ? store->GetObjectsSet() : nullptr;
  std::vector<const PageEntry *> wanted = WantedPages();
  if (!objects || wanted.empty())
    return IDCANCEL;

  CNxPropertySheet sheet(IDS_PROPERTIES_SETUP, AfxGetMainWnd(), 0, RW_PROPERTIES_PERMISSION);
  std::vector<std::unique_ptr<CNxPropertyPage>> pages;
  for (const PageEntry *entry : wanted)
    if (CNxPropertyPage *page = entry->make())
      pages.emplace_back(page);
  if (pages.empty())
    return IDCANCEL;
  NxSet *props = objects->Find(NxAtom("props"));
  NxSet *copy = nxset_addref(props ? nxset_copy(props, -1) : new NxSet(NxAtom("props")));
  sheet.set = copy;
  for (auto &page : pages) {
    sheet.AddPage(page.get());
    page->set = copy;
  }

  INT_PTR result;
  {
    GlobalModeGuard readOnly(store);
    result = sheet.DoModal();
  }
  if (result != IDOK) {
    nxset_release(copy);
    return IDCANCEL;
  }
  objects->Set(NxAtom("props"), copy);
  nxset_release(copy);
  CommitProperties(store, doc);
  RebuildImpliedRules(doc);
  return IDOK;
}
