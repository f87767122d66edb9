/*
 * Opens property sheets for the settings-carrying rule actions and for the encryption scheme
 * objects. Each Edit function builds its pages on the stack and passes them to RunSheet, which
 * binds sheet and pages to one shared copy of the object's set. The object's own set stays as it
 * was until the sheet is accepted and AssignSet gets the copy. EditEncrypt does these steps
 * itself, because its page has scheme objects to create before the sheet runs and to apply or
 * delete after it. RwRegisterActionEditors ties each editor to its menu object class.
 */
#include "vpn/actioneditors.h"

#include <initializer_list>

#include "common/nxbaseobj.h"
#include "common/nxencobj.h"
#include "common/nxmenuobj.h"
#include "common/nxobjeditors.h"
#include "common/nxprop.h"
#include "nxset/nxset.h"
#include "rules/editcopy.h"
#include "rules/editorhost.h"
#include "vpn/authpages.h"
#include "vpn/encryptpages.h"
#include "vpn/res/rwactres.h"
#include "vpn/schemepages.h"

namespace {

// The sheet over a copy of the object's set with the pages bound to it.
int RunSheet(CNxObject *object, UINT captionId, unsigned required, std::initializer_list<CNxPropertyPage *> pages)
{
  // An object without a set has nothing to copy, so it gives the same result 2 as a cancelled
  // sheet.
  if (!object || !object->GetSet())
    return 2;
  RwAddActionResources();
  NxSet *copy = RwCopyObjectSet(object);
  CNxPropertySheet sheet(captionId, nullptr, 0, required);
  sheet.set = copy;
  // Every page gets the same copy as the sheet, so what one page stores is there for the others
  // and one AssignSet takes it all over.
  for (CNxPropertyPage *page : pages) {
    page->set = copy;
    sheet.AddPage(page);
  }
  if (!RwRunOnCopy(sheet, copy))
    return 2;
  object->AssignSet(copy);
  return 1;
}

// The two unnamed int parameters are there only to fit the editor table's function type. The pages
// are locals of this function, so they outlive the sheet that RunSheet builds around them.
int EditClientAuth(CNxObject *object, int, int)
{
  CAuthClientGeneralTab general;
  CAuthClientTimeoutTab limits;
  return RunSheet(object, IDS_CLIENT_AUTH_PROPERTIES, RW_PERM_SECURITY_WRITE, {&general, &limits});
}

int EditUserAuth(CNxObject *object, int, int)
{
  CAuthenticateObjDlgGeneral general;
  return RunSheet(object, IDS_USER_AUTH_PROPERTIES, RW_PERM_SECURITY_WRITE, {&general});
}

int EditSessionAuth(CNxObject *object, int, int)
{
  CAuthSessionGeneralTab general;
  return RunSheet(object, IDS_SESSION_AUTH_PROPERTIES, RW_PERM_SECURITY_WRITE, {&general});
}

int EditUserEncrypt(CNxObject *object, int, int)
{
  CUserEncryptObjDlgGeneral general;
  return RunSheet(object, IDS_USER_ENCRYPT_PROPERTIES, RW_PERM_SECURITY_WRITE, {&general});
}

int EditEncrypt(CNxObject *object, int, int)
{
  if (!object || !object->GetSet())
    return 2;
  RwAddActionResources();
  NxSet *copy = RwCopyObjectSet(object);
  CNxPropertySheet sheet(IDS_ENCRYPT_PROPERTIES, nullptr, 0, RW_PERM_SECURITY_WRITE);
  CEncryptionPropDlg page;
  sheet.set = copy;
  page.set = copy;
  sheet.AddPage(&page);
  // The scheme objects must exist before DoModal, since the page lists them while the sheet is
  // open.
  page.CreateSchemeObjects();
  if (sheet.DoModal() != IDOK) {
    // On this path both the scheme objects and the copy are dropped here, so the object keeps its
    // old settings.
    page.DeleteSchemeObjects();
    nxset_release(copy);
    return 2;
  }
  // The scheme settings go into the copy before AssignSet hands it over; in the other order the
  // object would take a set without them.
  page.ApplySchemeSettings(copy);
  object->AssignSet(copy);
  return 1;
}

// The scheme editors ask for RW_PERM_EVERYTHING, while the action editors above ask for
// RW_PERM_SECURITY_WRITE.
int EditNxzScheme(CNxObject *object, int, int)
{
  CEncNXZObjDlgGeneral page;
  return RunSheet(object, IDS_NXZ_PROPERTIES, RW_PERM_EVERYTHING, {&page});
}

int EditSkipScheme(CNxObject *object, int, int)
{
  CEncSKIPObjDlgGeneral page;
  return RunSheet(object, IDS_SKIP_PROPERTIES, RW_PERM_EVERYTHING, {&page});
}

int EditManualScheme(CNxObject *object, int, int)
{
  CEncManualIPsecObjDlgGeneral page;
  return RunSheet(object, IDS_MANUAL_IPSEC_PROPERTIES, RW_PERM_EVERYTHING, {&page});
}

int EditIkeScheme(CNxObject *object, int, int)
{
  CEncISAKMPObjDlgGeneral page;
  return RunSheet(object, IDS_IKE_PROPERTIES, RW_PERM_EVERYTHING, {&page});
}

// Registration passes the addresses of these tables, and their static storage keeps those
// addresses valid for the whole run.
const NxObjectEditor kClientAuthEditor = {EditClientAuth, nullptr};
const NxObjectEditor kUserAuthEditor = {EditUserAuth, nullptr};
const NxObjectEditor kSessionAuthEditor = {EditSessionAuth, nullptr};
const NxObjectEditor kUserEncryptEditor = {EditUserEncrypt, nullptr};
const NxObjectEditor kEncryptEditor = {EditEncrypt, nullptr};
const NxObjectEditor kNxzSchemeEditor = {EditNxzScheme, nullptr};
const NxObjectEditor kSkipSchemeEditor = {EditSkipScheme, nullptr};
const NxObjectEditor kManualSchemeEditor = {EditManualScheme, nullptr};
const NxObjectEditor kIkeSchemeEditor = {EditIkeScheme, nullptr};

}  // namespace

void RwRegisterActionEditors()
{
  RwAddActionResources();
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxClientAuthMenuObj), &kClientAuthEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxUserAuthMenuObj), &kUserAuthEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxSessionAuthMenuObj), &kSessionAuthEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxUserEncryptMenuObj), &kUserEncryptEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxEncryptMenuObj), &kEncryptEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxEncryptNXZMenuObj), &kNxzSchemeEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxEncryptSKIPMenuObj), &kSkipSchemeEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxEncryptManualIPSECMenuObj), &kManualSchemeEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxEncryptISAKMPMenuObj), &kIkeSchemeEditor);
}
