#include "bandwidth/model/ifinstallon.h"

#include <cstring>

#include "common/nxiftarget.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "rules/model/rateunits.h"
#include "rules/model/rulemodelhost.h"

IMPLEMENT_DYNCREATE(CMissingInterfaceTargetObj, CNxMissingObj)

const char *CMissingInterfaceTargetObj::GetName() {
  NxSet *target = m_set ? m_set->Find(NxAtom("target")) : nullptr;
  return target ? target->Name().Text() : "";
}

namespace {

const NxAtom &EmptyKey() {
  static const NxAtom key("");
  return key;
}

// A new set naming the Any object: an entry names its target and interface,
// as rule cells name their objects (the reader takes only the name). One
// set held twice by an entry would be written once and then by name.
NxSet *AnyCopy() { return new NxSet(NxAtom("Any")); }

int RateOf(NxSet *entry, const CString &key) { return CInterfaceTargetObj::RateOf(entry, key.GetString()); }

CString FormatRate(int bytesPerSecond) {
  CRateUnitSettings &units = NxGetRuleModelHost()->GetRateUnits();
  CString value;
  FormatDoubleTrimmed(units.ToUnits(bytesPerSecond), value);
  CString text;
  text.Format("%s %s", value.GetString(), units.m_unitName.GetString());
  return text;
}

// The interface entry of gateway whose "officialname" is name, or null.
NxSet *FindInterface(CNxObject *gateway, const char *name) {
  NxSet *set = gateway->GetSet();
  for (int i = 0; set && i < set->Count(); ++i) {
    NxSet *value = set->ValueAt(i);
    if (value && value->Count() > 0 && HasAttr(value, "officialname") &&
        !strcmp(GetAttrString(value, "officialname"), name))
      return value;
  }
  return nullptr;
}

void AddMissing(CRuleCell *cell, NxSet *entry) {
  auto *missing = new CMissingInterfaceTargetObj;
  missing->AttachSet(entry);
  cell->Add(missing);
}

}  // namespace

void NxUseRateUnitsForTargetLabels() { CInterfaceTargetObj::SetRateFormatter(&FormatRate); }

CString NxInterfaceDirectionLabel(int direction, int bytesPerSecond) {
  NxUseRateUnitsForTargetLabels();
  return CInterfaceTargetObj::MakeDirectionLabel(direction, bytesPerSecond);
}

NxSet *NxMakeDefaultInstallOnEntry() {
  NxSet *entry = new NxSet(NxAtom(""));
  entry->Set(NxAtom("target"), AnyCopy());
  entry->Set(NxAtom("interface"), AnyCopy());
  SetAttrString(entry, "direction", "eitherbound");
  return entry;
}

void NxLoadInterfaceInstallOn(CRuleCell *cell, NxSet *ruleSet, const char *prefix, const char *activePrefix) {
  static const NxAtom installKey("installon"), targetKey("target"), interfaceKey("interface");
  if (!cell || !ruleSet) return;
  NxSet *list = ruleSet->Find(installKey);
  if (!list) {
    list = new NxSet(NxAtom(""));
    list->Add(EmptyKey(), NxMakeDefaultInstallOnEntry());
    ruleSet->Set(installKey, list);
  }
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *netobj = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
  CString active(prefix ? prefix : "qd");
  for (int i = 0; i < list->Count(); ++i) {
    if (!(list->KeyAt(i) == EmptyKey())) continue;
    NxSet *entry = list->ValueAt(i);
    NxSet *target = entry ? entry->Find(targetKey) : nullptr;
    if (!target) continue;  // read as the default entry: every gateway
    const char *gatewayName = target->Name().Text();
    if (!strcmp(gatewayName, "Any") || !strcmp(gatewayName, "All")) continue;
    CNxObject *gateway = netobj ? netobj->Lookup(gatewayName) : nullptr;
    if (!gateway) {
      AddMissing(cell, entry);
      continue;
    }
    NxSet *interfaceSet = entry->Find(interfaceKey);
    const char *interfaceName = interfaceSet ? interfaceSet->Name().Text() : "";
    if (!strcmp(interfaceName, "Any")) interfaceName = "";
    CInterfaceTargetObj *made = nullptr;
    if (!*interfaceName) {
      made = new CInterfaceTargetObj(gateway, "", "", NXIF_EITHERBOUND, "");
    } else {
      NxSet *found = FindInterface(gateway, interfaceName);
      if (!found) {
        AddMissing(cell, entry);
        continue;
      }
      int direction = CInterfaceTargetObj::DirectionFromText(GetAttrString(entry, "direction"));
      CString label;
      if (direction != NXIF_EITHERBOUND) {
        NxUseRateUnitsForTargetLabels();
        label = CInterfaceTargetObj::LabelOf(found, direction);
      }
      made = new CInterfaceTargetObj(gateway, interfaceName, GetAttrString(found, "uid"), direction, label,
                                     RateOf(found, active + "_inbound_rate"), RateOf(found, active + "_outbound_rate"));
    }
    made->AttachSet(entry);
    // Judged as a gateway's OK judges it later, so that what the cell shows
    // from the load on is what an untouched OK leaves.
    made->JudgeStored(activePrefix ? activePrefix : active.GetString());
    cell->Add(made);
  }
}

void NxSaveInterfaceInstallOn(CRuleCell *cell, NxSet *ruleSet) {
  if (!cell || !ruleSet) return;
  NxSet *list = new NxSet(NxAtom(""));
  for (int i = 0; i < cell->GetCount(); ++i)
    if (NxSet *set = cell->GetAt(i)->GetSet()) list->Add(EmptyKey(), set);
  if (list->Count() == 0) {
    NxSet *empty = cell->GetEmptyValue();
    list->Add(EmptyKey(), empty ? empty : NxMakeDefaultInstallOnEntry());
  }
  ruleSet->Set(NxAtom("installon"), list);
}

int NxRevalidateInterfaceTargets(CRuleCell *cell, CNxObject *gateway, const char *prefix) {
  int named = 0;
  for (int at = cell->GetCount() - 1; at >= 0; --at) {
    auto *target = DYNAMIC_DOWNCAST(CInterfaceTargetObj, cell->GetAt(at));
    if (!target || target->GetGateway() != gateway) continue;
    named = 1;
    // A target that no longer stands stays where the rule names it, marked,
    // as the load shows it: the person sees it and mends the rule, and the
    // rule never widens.
    if (!target->Revalidate(prefix)) target->SetInvalid(1);
  }
  return named;
}
