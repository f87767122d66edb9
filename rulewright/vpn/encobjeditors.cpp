/*
 * Opens the property sheet that belongs to each kind of encryption object. Start-up registration
 * ties page ids to small factory functions and object classes to editors. When an object is
 * edited, its editor collects the pages, the host and SPI ones by id and the client ones directly,
 * and gives them to RunSheet. There they all work on one copy of the object's set, which the
 * object receives only after OK. Registration must therefore come before the first edit.
 */
#include "vpn/encobjeditors.h"

#include <memory>
#include <strings.h>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxencobj.h"
#include "common/nxkeyobj.h"
#include "common/nxobjeditors.h"
#include "common/nxobjstore.h"
#include "common/nxprop.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "rules/editcopy.h"
#include "rules/editorhost.h"
#include "vpn/certpropsdlg.h"
#include "vpn/clientpages.h"
#include "vpn/dhkeypages.h"
#include "vpn/ikepage.h"
#include "vpn/keymanagerpages.h"
#include "vpn/spikeypages.h"
#include "vpn/hostschemepages.h"
#include "vpn/res/rwactres.h"
#include "vpn/res/rwencobjres.h"

namespace {

using Pages = std::vector<std::unique_ptr<CNxPropertyPage>>;

// The sheet over a copy of the object's set: true after OK, when the object
// has taken the copy.
bool RunSheet(CNxObject *object, UINT captionId, unsigned required, Pages &pages)
{
  // An object without a set has nothing to edit. The editors report this just as they report a
  // cancelled sheet, with 2.
  if (!object || !object->GetSet())
    return false;
  NxSet *copy = RwCopyObjectSet(object);
  CNxPropertySheet sheet(captionId, nullptr, 0, required);
  sheet.set = copy;
  // The sheet and its pages share one copy, so a change on one page is visible to the others. The
  // sheet gets plain pointers only: the caller's vector owns the pages and outlives the sheet,
  // which is local to this function.
  for (auto &page : pages) {
    page->set = copy;
    sheet.AddPage(page.get());
  }
  // Leaving here skips AssignSet, so the object keeps the set it had.
  if (!RwRunOnCopy(sheet, copy))
    return false;
  object->AssignSet(copy);
  return true;
}

RwHostSchemePageArgs HostArgs(CNxObject *object)
{
  // Any object that is not an encryption machine keeps the default arguments, without a category
  // or host from an owner.
  RwHostSchemePageArgs args;
  if (auto *machine = dynamic_cast<CNxEncryptMachineObj *>(object)) {
    args.category = machine->m_ownerCategory;
    args.host = machine->m_owner;
  }
  return args;
}

int EditNxzMachine(CNxObject *object, int, int)
{
  RwAddEncryptionObjectResources();
  // Only the key manager page is told about the owning host; the other two work from the set alone
  // and get default arguments.
  RwHostSchemePageArgs args = HostArgs(object);
  Pages pages;
  pages.emplace_back(RwMakeHostSchemePage(IDD_HOST_NXZ_KEY_MANAGER, args));
  pages.emplace_back(RwMakeHostSchemePage(IDD_HOST_NXZ_DH_KEY, RwHostSchemePageArgs()));
  pages.emplace_back(RwMakeHostSchemePage(IDD_HOST_NXZ_ENCAPSULATION, RwHostSchemePageArgs()));
  return RunSheet(object, IDS_NXZ_PROPERTIES, RW_PERM_EVERYTHING, pages) ? 1 : 2;
}

int EditSkipMachine(CNxObject *object, int, int)
{
  RwAddEncryptionObjectResources();
  CNxObjectStore *store = GetObjectStore();
  // Without a store or its methods the installation counts as not strong, so the sheet offers just
  // the exportable key.
  NxSet *methods = store ? store->GetEncryptionMethods() : nullptr;
  // A "VPN+DES" installation has the strong key; the exportable one comes
  // with every other installation, and with this one when the policy asks.
  bool strong = methods && AttrEquals(methods, NxAtom("version"), "VPN+DES");
  const char *exportable = store ? store->GetProperty("exportableskip") : nullptr;
  bool exportableToo = exportable && strcasecmp(exportable, "true") == 0;
  RwHostSchemePageArgs manager = HostArgs(object);
  manager.skip = 1;
  // This is the condition for adding the exportable page, written the other way round, so the two
  // must change together. A strong installation gives 0 and one normal page; a strong one whose
  // policy asks for the exportable key gives 1 and both pages; any other gives 1 and the
  // exportable page alone.
  manager.bits512 = !(strong && !exportableToo);
  Pages pages;
  pages.emplace_back(RwMakeHostSchemePage(IDD_HOST_SKIP_KEY_MANAGER, manager));
  if (strong) {
    RwHostSchemePageArgs key;
    key.skip = 1;
    key.captionId = IDS_DH_KEY;
    pages.emplace_back(RwMakeHostSchemePage(IDD_HOST_SKIP_DH_KEY, key));
  }
  if (!strong || exportableToo) {
    RwHostSchemePageArgs key;
    key.skip = 1;
    key.exportable = 1;
    key.captionId = IDS_EXPORTABLE_DH_KEY;
    pages.emplace_back(RwMakeHostSchemePage(IDD_HOST_SKIP_DH_KEY, key));
  }
  return RunSheet(object, IDS_SKIP_PROPERTIES, RW_PERM_EVERYTHING, pages) ? 1 : 2;
}

// Reached through EditForHost (the VPN tab's Edit); the plain Edit of the
// class shows nothing.
int EditIkeMachine(CNxObject *object, int, int)
{
  auto *ike = dynamic_cast<CNxEncryptISAKMPMachineObj *>(object);
  // A wrong type shows no sheet and answers 2, like a cancel.
  if (!ike)
    return 2;
  RwAddEncryptionObjectResources();
  RwHostSchemePageArgs args = HostArgs(object);
  // The pending keys and the certificates come from the object itself and not from the copied set,
  // so the object must outlive the sheet.
  args.pendingSharedKeys = &ike->m_objects;
  args.certificates = ike->GetHostCertificates();
  Pages pages;
  pages.emplace_back(RwMakeHostSchemePage(IDD_HOST_IKE_GENERAL, args));
  return RunSheet(object, IDS_IKE_PROPERTIES, RW_PERM_EVERYTHING, pages) ? 1 : 2;
}

// An SPI key's name is its SPI: OK answers 0, so that the caller shows the
// name anew.
int EditSpiKey(CNxObject *object, int, int)
{
  RwAddEncryptionObjectResources();
  Pages pages;
  pages.emplace_back(RwMakeHostSchemePage(IDD_SPI_OPTIONS, RwHostSchemePageArgs()));
  return RunSheet(object, IDS_MANUAL_IPSEC, RW_PERM_EVERYTHING, pages) ? 0 : 2;
}

int EditNxzClient(CNxObject *object, int, int)
{
  RwAddEncryptionObjectResources();
  Pages pages;
  // The client pages are constructed directly and need no registered factory. Their sheet asks for
  // the users permission where the host sheets ask for the one covering everything.
  pages.emplace_back(new CClientNxzEnc);
  return RunSheet(object, IDS_CLIENT_NXZ_PROPERTIES, RW_PERM_USERS, pages) ? 1 : 2;
}

// Whether the client encryption belongs to a user template.
int IsTemplate(CNxObject *object)
{
  // Each missing link, be it the client, its user or the user's set, gives 0, so such an object is
  // treated as belonging to an ordinary user.
  auto *client = dynamic_cast<CNxEncryptClientObj *>(object);
  CNxObject *user = client ? client->m_user : nullptr;
  return user && user->GetSet() && strcasecmp(GetAttrString(user->GetSet(), NxAtom("type")), "template") == 0;
}

int EditIkeClient(CNxObject *object, int, int)
{
  RwAddEncryptionObjectResources();
  Pages pages;
  pages.emplace_back(new CClientIsakmpAuth(IsTemplate(object)));
  pages.emplace_back(new CClientIsakmpEnc);
  return RunSheet(object, IDS_IKE_PROPERTIES, RW_PERM_USERS, pages) ? 1 : 2;
}

// The key pages of the scheme sheets and the SPI key sheet.
CNxPropertyPage *MakeNxzManager(const RwHostSchemePageArgs &a) { return new CNxEncHostNXZCaDlg(a.category, a.host, 0); }
CNxPropertyPage *MakeNxzDhKey(const RwHostSchemePageArgs &) { return new CNxEncHostNXZKeyDlg(0); }
CNxPropertyPage *MakeNxzEncaps(const RwHostSchemePageArgs &) { return new CNxEncHostNXZEncapsDlg; }
CNxPropertyPage *MakeSkipManager(const RwHostSchemePageArgs &a)
{
  return new CNxEncHostSKIPCaDlg(a.category, a.host, 1, a.bits512);
}
// EditSkipMachine can put this page into one sheet twice under the same id; only the exportable
// argument tells the two apart.
CNxPropertyPage *MakeSkipDhKey(const RwHostSchemePageArgs &a) { return new CNxEncHostSKIPKeyDlg(1, a.exportable); }
CNxPropertyPage *MakeSpiOptions(const RwHostSchemePageArgs &) { return new CNxEncManualIPSECOptionsDlg; }
CNxPropertyPage *MakeIkePage(const RwHostSchemePageArgs &a)
{
  return new CNxEncHostISAKMPDlg(a.pendingSharedKeys, a.certificates);
}

// Editors are registered by address, so these entries are constants that last as long as the
// program.
const NxObjectEditor kNxzMachineEditor = {EditNxzMachine, nullptr};
const NxObjectEditor kSkipMachineEditor = {EditSkipMachine, nullptr};
const NxObjectEditor kIkeMachineEditor = {EditIkeMachine, nullptr};
const NxObjectEditor kSpiKeyEditor = {EditSpiKey, nullptr};
const NxObjectEditor kNxzClientEditor = {EditNxzClient, nullptr};
const NxObjectEditor kIkeClientEditor = {EditIkeClient, nullptr};

}  // namespace

void RwRegisterEncryptionObjectEditors()
{
  RwAddEncryptionObjectResources();
  // Every id that an editor above passes to RwMakeHostSchemePage needs its line here. A new page
  // therefore takes a factory function and a registration as well as its use in an editor.
  RwRegisterHostSchemePage(IDD_HOST_NXZ_KEY_MANAGER, MakeNxzManager);
  RwRegisterHostSchemePage(IDD_HOST_NXZ_DH_KEY, MakeNxzDhKey);
  RwRegisterHostSchemePage(IDD_HOST_NXZ_ENCAPSULATION, MakeNxzEncaps);
  RwRegisterHostSchemePage(IDD_HOST_SKIP_KEY_MANAGER, MakeSkipManager);
  RwRegisterHostSchemePage(IDD_HOST_SKIP_DH_KEY, MakeSkipDhKey);
  RwRegisterHostSchemePage(IDD_SPI_OPTIONS, MakeSpiOptions);
  RwRegisterHostSchemePage(IDD_HOST_IKE_GENERAL, MakeIkePage);
  RwRegisterCertificateEditor();
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxEncryptNXZMachineObj), &kNxzMachineEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxEncryptSKIPMachineObj), &kSkipMachineEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxEncryptISAKMPMachineObj), &kIkeMachineEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxSpiKeyObj), &kSpiKeyEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxEncryptNXZClientObj), &kNxzClientEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxEncryptISAKMPClientObj), &kIkeClientEditor);
}
