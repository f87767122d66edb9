#include "objdlg/usersheet.h"

#include "common/nxbaseobj.h"
#include "common/nxobjeditors.h"
#include "common/nxobjstore.h"
#include "common/nxprop.h"
#include "common/nxusrgroups.h"
#include "common/nxusrobj.h"
#include "nxset/nxset.h"
#include "objdlg/ldapgroup.h"
#include "objdlg/res/rwuserres.h"
#include "objdlg/useraccess.h"
#include "objdlg/userauth.h"
#include "objdlg/userencrypt.h"
#include "objdlg/userpages.h"
#include "objdlg/usertime.h"
#include "objdlg/uservlan.h"
#include "platform/core/apphooks.h"
#include "rules/editcopy.h"
#include "rules/editobject.h"
#include "rules/editormode.h"
#include "rules/rulesview.h"

namespace {

// The copy's location lists are lists of its own holding the object's very
// network-object sets: the Location page rebuilds them, and only OK makes
// them the object's. Each list stays where the object's set has it, so that
// an OK without a change gives the set back in its own order.
void ShareLocationEntries(NxSet *object, NxSet *copy)
{
  for (const char *attr : {"destinations", "sources"}) {
    NxAtom key(attr);
    NxSet *own = object->Find(key);
    if (!own) {
      RemoveAttr(copy, key);
      continue;
    }
    NxSet *list = new NxSet(own->Name());
    for (int i = 0; i < own->Count(); ++i)
      list->Add(own->KeyAt(i), own->ValueAt(i));
    copy->Set(key, list);
  }
}

int EditUser(CNxObject *object, int, int) { return RwEditUser(object); }
int EditExternalGroup(CNxObject *object, int, int) { return RwEditExternalUserGroup(object); }

const NxObjectEditor kUserEditor = {EditUser, nullptr};
const NxObjectEditor kExternalGroupEditor = {EditExternalGroup, nullptr};
int EditUserAccess(CNxObject *object, int, int) { return RwEditUserAccess(object); }
const NxObjectEditor kUserAccessEditor = {EditUserAccess, nullptr};

}  // namespace

int RwEditUser(CNxObject *object)
{
  auto *user = DYNAMIC_DOWNCAST(CNxUserTemplateObj, object);
  if (!user || !user->GetSet())
    return 2;
  RwAddUserResources();
  CNxPropertySheet sheet(user->GetSheetCaptionId(), nullptr, 0, RW_USER_PERMISSION);
  CUserObjDlgGeneral general;
  CUserObjDlgAuthentication authentication;
  CUserObjDlgGroups groups;
  CUserObjDlgLocation location;
  CUserObjDlgTime time;
  CUserObjDlgEncryption encryption;
  encryption.m_user = object;
  CUserObjVlan vlans;

  NxSet *copy = RwCopyObjectSet(object);
  const bool asStored = RwEditsStoredObject(object);
  ShareLocationEntries(object->GetSet(), copy);
  sheet.set = copy;
  CNxObjectStore *store = GetObjectStore();
  // The groups that list the user are its groups too, though `groups` may
  // not name them yet: the Groups page shows them, and an OK that changed
  // them names them. Left as shown, `groups` stays as stored.
  const NxAtom groupsKey("groups");
  NxSet *storedGroups = nxset_addref(nxset_copy(copy->Find(groupsKey), -1));
  if (store)
    NxNameHoldingGroups(store->GetCategory(NXCAT_USERS), object, copy);
  NxSet *shownGroups = nxset_addref(nxset_copy(copy->Find(groupsKey), -1));
  auto dropGroups = [&] {
    for (NxSet *groups : {storedGroups, shownGroups})
      if (groups)
        nxset_release(groups);
  };

  unsigned mode = RwGridMode();
  bool vlanMode = mode == RW_MODE_VLAN;
  NxSet *methodSet = store ? store->GetEncryptionMethods() : nullptr;
  bool methods = methodSet != nullptr;
  // VLAN mode, or a mode with the VLAN feature on a server that offers VLANs.
  bool showVlans = vlanMode || (RwGridHasFeature(RW_FEATURE_VLAN) && methodSet &&
                                AttrEquals(methodSet, NxAtom("vlan"), "yes"));
  CNxPropertyPage *pages[] = {
      &general,
      vlanMode ? nullptr : &groups,
      &authentication,
      vlanMode ? nullptr : &location,
      &time,
      methods && !vlanMode ? &encryption : nullptr,
      showVlans ? &vlans : nullptr,
  };
  for (CNxPropertyPage *page : pages) {
    if (!page)
      continue;
    page->set = copy;
    // The VLANs page writes the text of the numbers it lists at every OK.
    page->keepsStored = asStored && page != &vlans;
    sheet.AddPage(page);
  }
  authentication.PrepareSchemes();
  SetAttrString(copy, NxAtom("old-name"), CRefusableEdit::NameOnServer(object, copy->Name().Text()));

  if (!RwRunOnCopy(sheet, copy)) {
    dropGroups();
    return 2;
  }
  // The Encryption page gives a user stored without client encryption an
  // empty `userc` to work in: left alone, the user keeps none.
  const NxAtom clientKey("userc");
  NxSet *client = copy->Find(clientKey);
  if (client && client->Count() == 0 && !object->GetSet()->Find(clientKey) && encryption.LeftAsStored())
    copy->Remove(clientKey);
  const bool groupsKept = asStored && NxSameSetTree(copy->Find(groupsKey), shownGroups);
  if (groupsKept && storedGroups)
    copy->Set(groupsKey, nxset_copy(storedGroups, -1));
  else if (groupsKept)
    copy->Remove(groupsKey);
  dropGroups();
  user->SetGroupsKept(groupsKept);
  int differs = object->DiffersFrom(copy);
  SetAttrString(copy, NxAtom("name"), copy->Name().Text());
  NxNameNewUserEntry(copy);
  object->AssignSet(copy);
  return differs ? 0 : 1;
}

void RwRegisterUserEditors()
{
  RwAddUserResources();
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxUserTemplateObj), &kUserEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxUserObj), &kUserEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxExternalUserGroupObj), &kExternalGroupEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxUserSourceObj), &kUserAccessEditor);
}
