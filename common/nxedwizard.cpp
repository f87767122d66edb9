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
    if (hadMark && !(object->GetFlags() & NXOBJ_WIZARD_SAVED))
      object->MarkAsWizard();
  } else {
    if (category) {
      category->SetModified(1);
      if (CNxObjectStore *store = category->GetStore()) {
        store->SetObjectsModified(1);
        store->SetPolicyModified(1);
      }
    }
    if (hadMark)
      mode = mode == 4 ? 3 : 0;
    object->SaveToServer();
    // Saved again under a reference to itself, so that the server knows it by
    // the name the run gave it; the marker told of that save only.
    NxSet *set = object->GetSet();
    if (set && !HasAttr(set, NxRenameMarkerKey())) {
      set->Set(NxRenameMarkerKey(), MakeObjectRef(set));
      object->SaveToServer();
      RemoveAttr(set, NxRenameMarkerKey());
    }
    object->AddFlags(NXOBJ_WIZARD_SAVED);
  }

  // Back in its category in every case, its server table entry untouched:
  // only the code that made an object may remove it.
  if (category)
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
