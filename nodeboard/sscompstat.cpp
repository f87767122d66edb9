/*
 * Maps state and transition names to runtime classes and ties each transition to its configured
 * action. The document finds a name's row in one of the two tables and creates an object of the
 * row's class; for a transition it then sets m_doc and calls GetActionCommand. A status object
 * holds a counted reference on its set and reads its state and object name from there at each
 * call.
 */
#include "nodeboard/sscompstat.h"

#include "common/nxobjstore.h"
#include "nodeboard/ssdoc.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"

IMPLEMENT_DYNAMIC(CSsCompStat, CObject)
IMPLEMENT_DYNCREATE(CCompStatInstalled, CSsCompStat)
IMPLEMENT_DYNCREATE(CCompStatUnresolved, CSsCompStat)
IMPLEMENT_DYNCREATE(CCompStatDisconnected, CSsCompStat)
IMPLEMENT_DYNCREATE(CCompStatUnknown, CSsCompStat)

CSsCompStat::~CSsCompStat()
{
  if (m_set)
    nxset_release(m_set);
}

void CSsCompStat::SetSet(NxSet *set)
{
  // The new reference is taken before the old one is released, so passing the set already held
  // cannot free it in between.
  if (set)
    nxset_addref(set);
  if (m_set)
    nxset_release(m_set);
  m_set = set;
}

namespace {
const char *Leaf(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  // A missing entry gives "" and not null, so the document can build a std::string from the result
  // directly.
  return v ? v->Name().Text() : "";
}
}  // namespace

const char *CSsCompStat::GetState() const { return Leaf(m_set, "state"); }
const char *CSsCompStat::GetObjectName() const { return Leaf(m_set, "object"); }

const CSsStateRow *SsStateTable()
{
  // The row order is fixed by kSsStateUnknown: index 3 must stay "unknown", the row the document
  // takes for a state it does not find.
  static const CSsStateRow rows[kSsStateCount] = {
      {"installed", RUNTIME_CLASS(CCompStatInstalled)},
      {"not installed", RUNTIME_CLASS(CCompStatUnresolved)},
      {"disconnected", RUNTIME_CLASS(CCompStatDisconnected)},
      {"unknown", RUNTIME_CLASS(CCompStatUnknown)},
  };
  return rows;
}

IMPLEMENT_DYNAMIC(CStateTransit, CObject)
IMPLEMENT_DYNAMIC(CStateTransitRow, CStateTransit)
IMPLEMENT_DYNCREATE(CStateTransitInstldNtinstld, CStateTransitRow)
IMPLEMENT_DYNCREATE(CStateTransitInstldDscnctd, CStateTransitRow)
IMPLEMENT_DYNCREATE(CStateTransitNtinstldInstld, CStateTransitRow)
IMPLEMENT_DYNCREATE(CStateTransitNtinstldDscnctd, CStateTransitRow)
IMPLEMENT_DYNCREATE(CStateTransitDscnctdInstld, CStateTransitRow)
IMPLEMENT_DYNCREATE(CStateTransitDscnctdNtinstld, CStateTransitRow)

CString CStateTransit::GetActionCommand() { return CString(); }
CString CStateTransit::GetActionSetting() { return CString(); }
void CStateTransit::SetActionSetting(const char *) {}

// m_doc is set only after CreateObject; until then the setting reads as empty and a write is
// dropped.
CString CStateTransitRow::GetActionSetting() { return m_doc ? m_doc->m_actions[m_row] : CString(); }

void CStateTransitRow::SetActionSetting(const char *setting)
{
  if (m_doc)
    m_doc->m_actions[m_row] = setting ? setting : "";
}

CString CStateTransitRow::GetActionCommand()
{
  CString setting = GetActionSetting();
  // The setting names a property whose value is the command. The default " " trims to empty and so
  // means no action, while "alert" is looked up.
  setting.Trim();
  CNxObjectStore *store = GetObjectStore();
  if (setting.IsEmpty() || !store)
    return CString();
  const char *value = store->GetProperty(setting);
  return value ? value : "";
}

const CSsTransitionRow *SsTransitionTable()
{
  // A row's index must equal the number its class passes to CStateTransitRow, which selects the
  // entry in m_actions.
  static const CSsTransitionRow rows[kSsTransitionCount] = {
      {"installed to not installed", RUNTIME_CLASS(CStateTransitInstldNtinstld), "alert"},
      {"installed to disconnected", RUNTIME_CLASS(CStateTransitInstldDscnctd), "alert"},
      {"not installed to installed", RUNTIME_CLASS(CStateTransitNtinstldInstld), " "},
      {"not installed to disconnected", RUNTIME_CLASS(CStateTransitNtinstldDscnctd), " "},
      {"disconnected to installed", RUNTIME_CLASS(CStateTransitDscnctdInstld), " "},
      {"disconnected to not installed", RUNTIME_CLASS(CStateTransitDscnctdNtinstld), " "},
  };
  return rows;
}
