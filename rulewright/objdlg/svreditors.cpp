#include "objdlg/svreditors.h"

#include <cstring>
#include <strings.h>
#include <memory>
#include <string>
#include <vector>

#include "common/secretfield.h"
#include "common/ausecret.h"
#include "common/nxbaseobj.h"
#include "common/nxobjeditors.h"
#include "common/nxobjstore.h"
#include "common/nxprop.h"
#include "common/nxsrvrobj.h"
#include "nxcrypto/nxwipe.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "objdlg/capages.h"
#include "objdlg/ldappages.h"
#include "objdlg/res/rwldapres.h"
#include "objdlg/res/rwsvrres.h"
#include "objdlg/svrpages.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rules/editcopy.h"
#include "rules/objrefs.h"

namespace {

using PageList = std::vector<std::unique_ptr<CNxPropertyPage>>;

struct ServerKind {
  const CRuntimeClass *cls;
  UINT caption;
  // The warning of a rename that left references behind; 0: the usual one.
  UINT renameMessage;
  // Makes the pages, in tab order (a certificate authority's sheet gets only
  // the first: its General page adds the second tab itself).
  void (*makePages)(PageList &pages, CNxPropertySheet &sheet);
};

template <class Page> void One(PageList &pages, CNxPropertySheet &)
{
  pages.push_back(std::make_unique<Page>());
}

void UfpPages(PageList &pages, CNxPropertySheet &)
{
  pages.push_back(std::make_unique<CUfpGeneralPage>());
  pages.push_back(std::make_unique<CUfpDictionaryPage>());
}

// The General page first; it adds one of the other two itself.
void CaPages(PageList &pages, CNxPropertySheet &sheet)
{
  auto dorazor = std::make_unique<CCADorazorPage>();
  auto other = std::make_unique<CCAOtherPage>();
  pages.push_back(std::make_unique<CCAGeneralPage>(&sheet, dorazor.get(), other.get()));
  pages.push_back(std::move(dorazor));
  pages.push_back(std::move(other));
}

// Users Preferences last: the General page takes it out of the sheet while
// the unit does not manage users.
void LdapPages(PageList &pages, CNxPropertySheet &sheet)
{
  auto users = std::make_unique<CLDAPAuthTab>();
  pages.push_back(std::make_unique<CLDAPGeneralPage>(&sheet, users.get()));
  pages.push_back(std::make_unique<CLDAPEncTab>());
  pages.push_back(std::move(users));
}

const ServerKind kKinds[] = {
    {RUNTIME_CLASS(CNxUfpSrvrObj), IDS_UFP_SERVER_PROPERTIES, IDS_RENAMED_UFP_REFERENCED, UfpPages},
    {RUNTIME_CLASS(CNxCvpObj), IDS_CVP_SERVER_PROPERTIES, IDS_RENAMED_CVP_REFERENCED,
     One<CUfpGeneralPage>},
    {RUNTIME_CLASS(CNxLmsObj), IDS_POLICY_SERVER_PROPERTIES, IDS_RENAMED_LMS_REFERENCED,
     One<CUfpGeneralPage>},
    {RUNTIME_CLASS(CNxRadiusObj), IDS_RADIUS_SERVER_PROPERTIES, IDS_RENAMED_SERVER_USED_BY_USER,
     One<CRadiusGeneralPage>},
    {RUNTIME_CLASS(CNxTacacsObj), IDS_TACACS_SERVER_PROPERTIES, IDS_RENAMED_SERVER_USED_BY_USER,
     One<CTacacsGeneralPage>},
    {RUNTIME_CLASS(CNxLdapAuObj), IDS_LDAP_AU_PROPERTIES, IDS_RENAMED_AU_USED_BY_GROUP,
     LdapPages},
    {RUNTIME_CLASS(CNxDefenderObj), IDS_DEFENDER_SERVER_PROPERTIES, 0, One<CDefenderGeneralPage>},
    {RUNTIME_CLASS(CNxCAObj), IDS_CA_PROPERTIES, 0, CaPages},
};

const ServerKind *KindOf(CNxObject *object)
{
  for (const ServerKind &kind : kKinds)
    if (object && object->GetRuntimeClass() == kind.cls)
      return &kind;
  return nullptr;
}

const char *const kUnitSecrets[] = {"login_password", "ISAKMP_Key"};

bool IsUnit(CNxObject *object) { return object->GetRuntimeClass() == RUNTIME_CLASS(CNxLdapAuObj); }

// Where the store has no LDAP account management, a unit's General page
// saves its usage without user management whatever the person did: a unit
// stored with it is written as its pages show it.
bool UnitUsageMustChange(CNxObject *object)
{
  CNxObjectStore *store = GetObjectStore();
  const char *use = store ? store->GetProperty("nxldap_UseLDAP") : nullptr;
  if (use && !strcasecmp(use, "true"))
    return false;
  NxSet *usage = object->GetSet()->Find(NxAtom("ldap_usage"));
  for (int i = 0; usage && i < usage->Count(); ++i)
    if (!strcmp(usage->ValueAt(i)->Name().Text(), "user"))
      return true;
  return false;
}

int EditServer(CNxObject *object, int, int) { return RwEditServer(object); }

const NxObjectEditor kServerEditor = {EditServer, nullptr};

}  // namespace

void RwUnscrambleUnitSecrets(NxSet *copy)
{
  for (const char *key : kUnitSecrets) {
    if (!copy->Find(NxAtom(key)))
      continue;
    std::string plain = ReadAuSecret(copy, key);
    // A secret ends at its first zero byte as a text.
    plain.resize(strnlen(plain.c_str(), plain.size()));
    NxSetSecretAttr(copy, key, plain.data(), plain.size());
    nxwipe(plain.data(), plain.size());
  }
}

void RwScrambleUnitSecrets(NxSet *copy)
{
  for (const char *key : kUnitSecrets) {
    if (!copy->Find(NxAtom(key)))
      continue;
    std::string plain = GetAttrString(copy, key);
    StoreAuSecret(copy, key, plain);
    nxwipe(plain.data(), plain.size());
  }
}

int RwEditServer(CNxObject *object)
{
  const ServerKind *kind = KindOf(object);
  if (!kind || !object->GetSet())
    return 2;
  RwAddServerResources();
  CNxPropertySheet sheet(kind->caption, nullptr, 0, RW_SERVER_PERMISSION);
  PageList pages;
  kind->makePages(pages, sheet);
  NxSet *copy = RwCopyObjectSet(object);
  sheet.set = copy;
  // An account unit's usage must change where the store has no account
  // management, whatever the person did: such a unit is written as shown.
  // Left alone, the other servers' pages keep the set as stored (a CA's
  // General page sets its kind's version still).
  const bool keepsStored = RwEditsStoredObject(object) && !(IsUnit(object) && UnitUsageMustChange(object));
  for (auto &page : pages) {
    page->set = copy;
    page->keepsStored = keepsStored;
  }
  // A certificate authority's General page adds its second tab itself.
  size_t shown = object->GetRuntimeClass() == RUNTIME_CLASS(CNxCAObj) ? 1 : pages.size();
  for (size_t i = 0; i < shown; ++i)
    sheet.AddPage(pages[i].get());
  if (object->GetRuntimeClass() == RUNTIME_CLASS(CNxCAObj))
    for (const char *marker : {"#pki-ca-cert-set", "#pki-ca-inifile-set", "#pki-ca-dorazor-ver-change"})
      copy->Remove(NxAtom(marker));
  if (IsUnit(object))
    RwUnscrambleUnitSecrets(copy);
  if (!RwRunOnCopy(sheet, copy))
    return 2;
  if (IsUnit(object))
    RwScrambleUnitSecrets(copy);
  int differs = object->DiffersFrom(copy);
  object->AssignSet(copy);
  return differs ? 0 : 1;
}

void RwRegisterServerEditors()
{
  RwAddServerResources();
  RwAddLdapResources();
  for (const ServerKind &kind : kKinds) {
    NxRegisterObjectEditor(kind.cls, &kServerEditor);
    // What a rename of such a server could not follow is told in its words.
    if (kind.renameMessage)
      RwSetUnfollowedRenameMessage(kind.cls, kind.renameMessage);
  }
}
