#include "common/nxedwizard.h"

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxrenamemark.h"
#include "common/nxwiz.h"
#include "common/wizardaction.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"

namespace {

// The `wizard_data` entry of a type: an attribute keyed by it, else a list
// element of that name.
NxSet *WizardEntry(const char *type)
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *data = store && store->GetSetupSet() ? store->GetSetupSet()->Find(NxAtom("wizard_data")) : nullptr;
  if (!data || !*type)
    return nullptr;
  if (NxSet *entry = data->Find(NxAtom(type)))
    return entry;
  return FindAttrValue(data, "", type);
}

// The kind of wizard an object gets when the starter names none. A group's
// type does not say what it groups: a group among the network objects gets
// the wizard that ticks networks, where the setup names one.
const char *DefaultKind(CNxObject *object, NxSet *entry)
{
  static const char kNetworks[] = "networks";
  CNxObjectStore *store = GetObjectStore();
  if (object && store && dynamic_cast<CNxGroupObj *>(object) &&
      object->GetCategory() == store->GetCategory(NXCAT_NETOBJ) && HasAttr(entry, NxAtom(kNetworks)))
    return kNetworks;
  return "default";
}

}  // namespace

CNxWizardActionGen *CreateWizardAction(NxSet *set, CNxObject *object, const char *kind)
{
  if (!set)
    return nullptr;
  NxSet *entry = WizardEntry(GetAttrString(set, NxAtom("type")));
  NxAtom kindKey(kind ? kind : DefaultKind(object, entry));
  if (!entry || !HasAttr(entry, kindKey))
    return nullptr;
  const char *className = FindWizardActionClass(GetAttrString(entry, kindKey));
  CObject *created = className ? CRuntimeClass::CreateObject(className) : nullptr;
  auto *action = DYNAMIC_DOWNCAST(CNxWizardActionGen, created);
  if (!action) {
    delete created;
    return nullptr;
  }
  action->AttachSet(set);
  action->OnLoaded();
  action->m_target = object;
  return action;
}

namespace {

NxWizardObjectSaver &WizardSaver()
{
  static NxWizardObjectSaver saver = nullptr;
  return saver;
}

// Both saves of a finished run, as they go without a program's own saver.
bool SaveRunObject(CNxObject *object, NxSet *)
{
  object->SaveToServer();
  NxSet *set = object->GetSet();
  if (set && !HasAttr(set, NxRenameMarkerKey())) {
    set->Set(NxRenameMarkerKey(), MakeObjectRef(set));
    object->SaveToServer();
    RemoveAttr(set, NxRenameMarkerKey());
  }
  return true;
}

}  // namespace

void NxSetWizardObjectSaver(NxWizardObjectSaver saver) { WizardSaver() = saver; }

int RunObjectWizard(CNxObject *object, const char *finishText, const char *kind, int *back, void *,
                    CNxAutoRuleBases *ruleBases, int withHomePage, int mode)
{
  if (!object || !(object->GetFlags() & NXOBJ_WIZARD))
    return 1;
  if (!object->Fetch())
    return mode;
  CNxObjectCategory *category = object->GetCategory();
  if (category)
    category->Remove(object, nullptr);
  int hadMark = object->UnmarkWizard();
  object->ClearFlags(NXOBJ_WIZARD);
  // The object as the run found it: a refused save leaves the server with
  // that, and a run cancelled after it gives it back here too.
  const bool isNew = hadMark && !(object->GetFlags() & NXOBJ_WIZARD_SAVED);
  NxSet *before = object->GetSet() ? nxset_addref(nxset_copy(object->GetSet(), -1)) : nullptr;
  const int startMode = mode;
  const int startBack = back ? *back : 0;
  bool refused = false, inCategory = false;
  for (;;) {
    mode = startMode;
    if (back)
      *back = startBack;
    if (CNxWizardActionGen *action = CreateWizardAction(object->GetSet(), object, kind)) {
      action->m_finishText = finishText;
      action->m_withHomePage = withHomePage;
      action->m_nameEditable = withHomePage;
      action->m_offerDirectEditing = 0;
      mode = action->RunWizard(back, mode);
      // It belongs to no category: nothing is removed or sent.
      action->RemoveFromServer();
      delete action;
    } else if (back) {
      *back = !mode;
    }

    if (mode == 2 || (back && *back == 1)) {
      // Cancelled or left by Back: the object is as the run found it, still
      // to be described (unless an earlier step of the sequence saved it).
      if (refused && before)
        object->AssignSet(nxset_addref(nxset_copy(before, -1)));
      if (hadMark && !(object->GetFlags() & NXOBJ_WIZARD_SAVED))
        object->MarkAsWizard();
      break;
    }
    // The marks as they were, for a refused save to give back.
    CNxObjectStore *store = category ? category->GetStore() : nullptr;
    const int categoryWas = category ? category->IsModified() : 0;
    const int objectsWere = store ? store->IsObjectsModified() : 0;
    const int policyWas = store ? store->IsPolicyModified() : 0;
    if (category) {
      category->SetModified(1);
      if (store) {
        store->SetObjectsModified(1);
        store->SetPolicyModified(1);
      }
      // Back in its category while it is sent: the run was given, and what
      // a lost connection keeps of the work holds it.
      category->Add(object, nullptr);
      inCategory = true;
    }
    if (hadMark)
      mode = mode == 4 ? 3 : 0;
    // Saved, and again under a reference to itself so that the server knows
    // it by the name the run gave it. Refused, the run opens again over what
    // was typed, to be given again or cancelled.
    NxWizardObjectSaver saver = WizardSaver() ? WizardSaver() : SaveRunObject;
    if (saver(object, isNew ? nullptr : before)) {
      object->AddFlags(NXOBJ_WIZARD_SAVED);
      break;
    }
    refused = true;
    if (category) {
      category->Remove(object, nullptr);
      inCategory = false;
      category->SetModified(categoryWas);
    }
    if (store) {
      store->SetObjectsModified(objectsWere);
      store->SetPolicyModified(policyWas);
    }
  }
  if (before)
    nxset_release(before);

  // Back in its category in every case, its server table entry untouched:
  // only the code that made an object may remove it.
  if (category && !inCategory)
    category->Add(object, nullptr);
  if ((mode == 3 || mode == 4) && ruleBases)
    ruleBases->UpdateAutomaticRules();
  return mode;
}

int RunWizardOfObject(CNxObject *object, int withHomePage)
{
  CNxWizardActionGen *action = object ? CreateWizardAction(object->GetSet(), object, nullptr) : nullptr;
  if (!action)
    return -1;
  action->m_offerDirectEditing = 1;
  action->m_withHomePage = withHomePage;
  action->m_nameEditable = 1;
  int result = action->RunWizard(nullptr, 1);
  delete action;
  NxResetWizardSharedState();
  // Done with its wizard: the object keeps none of the pages' texts.
  if (result != 2)
    RemoveWizardPageTexts(object->GetSet());
  return result;
}
