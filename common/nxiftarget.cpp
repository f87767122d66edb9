/*
 * Models one interface of a gateway, in one or both directions, as a rule's target. The fields
 * mirror an attribute set that holds the interface, target and direction, while the uid, label and
 * validity flag stay in the object alone. Judge matches a target against its gateway's current
 * interface entries. JudgeStored applies the verdict to the fields only, whereas Revalidate also
 * writes changes into the set. Revalidate first reports the target to the innermost active memo,
 * so that PutBack can undo what a round of revalidation changed.
 */
#include "common/nxiftarget.h"

#include <cstdlib>
#include <cstring>

#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/collections.h"
#include "platform/core/strtable.h"
#include "platform/qt/gdi.h"

IMPLEMENT_DYNCREATE(CInterfaceTargetObj, CNxInterface)

namespace {

// The three direction symbols live from the first target made to the last
// one gone.
int g_instances = 0;
// Indexed by direction for inbound and outbound; slot 2 serves every other value.
CBitmap *g_symbols[3] = {nullptr, nullptr, nullptr};
const char *const kSymbolNames[3] = {"SYMBOL_IF_IN", "SYMBOL_IF_OUT", "SYMBOL_IF_ANY"};

CInterfaceTargetObj::RateFormatter g_formatter = nullptr;

// The fallback is used when the string table has no entry for the id.
CString Text(UINT id, const char *fallback) {
  const char *text = NxFindString(id);
  return CString(text ? text : fallback);
}

// Null while there is no store; IsAll then answers 0 for every target.
CNxObject *StoreAllTarget() {
  CNxObjectStore *store = GetObjectStore();
  return store ? reinterpret_cast<CNxObject *>(store->GetAllTarget()) : nullptr;
}

int IsNetworkObject(CNxObject *object) { return object && object->IsKindOf(RUNTIME_CLASS(CNxNetObj)); }

}  // namespace

// Both constructors call this and the destructor counts down, so a clone keeps the shared bitmaps
// alive as well.
void CInterfaceTargetObj::AddInstance() {
  if (g_instances++ > 0) return;
  for (int i = 0; i < 3; ++i) {
    if (g_symbols[i]) continue;
    g_symbols[i] = new CBitmap;
    g_symbols[i]->LoadBitmap(kSymbolNames[i]);
  }
}

CInterfaceTargetObj::CInterfaceTargetObj()
    : m_gateway(StoreAllTarget()), m_interfaceName(Text(61655, "All")), m_label(Text(61655, "All")) {
  AddInstance();
  Build();
}

CInterfaceTargetObj::CInterfaceTargetObj(CNxObject *gateway, const CString &interfaceName, const CString &uid,
                                         int direction, const CString &label, int inboundRate, int outboundRate)
    : m_uid(uid), m_gateway(gateway), m_interfaceName(interfaceName), m_direction(direction), m_label(label),
      m_outboundRate(outboundRate), m_inboundRate(inboundRate) {
  AddInstance();
  Build();
}

CInterfaceTargetObj::~CInterfaceTargetObj() {
  if (--g_instances > 0) return;
  for (CBitmap *&symbol : g_symbols) {
    delete symbol;
    symbol = nullptr;
  }
}

// Makes a fresh unnamed set from the fields. A null gateway is stored as an empty target name.
void CInterfaceTargetObj::Build() {
  NxSet *set = new NxSet(NxAtom(""));
  SetAttrString(set, "interface", m_interfaceName);
  SetAttrString(set, "target", m_gateway ? m_gateway->GetName() : "");
  SetAttrString(set, "direction", DirectionText(m_direction));
  AttachSet(set);
}

const char *CInterfaceTargetObj::DirectionText(int direction) {
  return direction == NXIF_INBOUND ? "inbound" : direction == NXIF_OUTBOUND ? "outbound" : "eitherbound";
}

// Null or unknown text reads as either way, the widest direction.
int CInterfaceTargetObj::DirectionFromText(const char *text) {
  if (text && !strcmp(text, "inbound")) return NXIF_INBOUND;
  if (text && !strcmp(text, "outbound")) return NXIF_OUTBOUND;
  return NXIF_EITHERBOUND;
}

CBitmap *CInterfaceTargetObj::GetBitmap(int) {
  int slot = (m_direction == NXIF_INBOUND || m_direction == NXIF_OUTBOUND) ? m_direction : 2;
  return g_symbols[slot];
}

// The gateway is looked up by name in the store's category, so the object edited is the one the
// store holds now. With no store, gateway or match nothing opens and the result is 2.
int CInterfaceTargetObj::Edit() {
  CNxObjectStore *store = GetObjectStore();
  CNxObject *gateway =
      (store && m_gateway) ? store->GetCategory(NXCAT_NETOBJ)->Lookup(m_gateway->GetName()) : nullptr;
  return gateway ? gateway->Edit() : 2;
}

// Not symmetric between two targets: this one counts as the same when it lies within the other. An
// inbound target matches an either-way one on the same interface, but not the reverse.
int CInterfaceTargetObj::IsSameObject(CNxObject *other) {
  if (!other) return 0;
  if (auto *target = DYNAMIC_DOWNCAST(CInterfaceTargetObj, other)) return IsWithin(target);
  return other == m_gateway ? 1 : 0;
}

CNxObject *CInterfaceTargetObj::Clone(int, int) {
  auto *copy = new CInterfaceTargetObj(m_gateway, m_interfaceName, m_uid, m_direction, m_label, m_inboundRate,
                                       m_outboundRate);
  // The constructor built a set from the fields, but the stored one can differ: JudgeStored
  // narrows m_direction and leaves the set alone. Copying the set keeps the stored direction for
  // the next Judge.
  if (m_set) copy->AttachSet(nxset_copy(m_set, -1));
  copy->m_invalid = m_invalid;
  return copy;
}

// Stricter than IsWithin: the direction must be identical, and gateways are compared by pointer.
// Uid, label and rates play no part.
int CInterfaceTargetObj::Equals(CInterfaceTargetObj *other) {
  return other && other->m_gateway == m_gateway && other->m_interfaceName == m_interfaceName &&
         other->m_direction == m_direction;
}

void CInterfaceTargetObj::SetGateway(CNxObject *gateway) {
  m_gateway = gateway;
  if (!m_set) AttachSet(new NxSet(NxAtom("")));
  SetAttrString(m_set, "target", gateway ? gateway->GetName() : "");
  MarkModified();
}

void CInterfaceTargetObj::SetInterfaceName(const char *name) {
  m_interfaceName = name ? name : "";
  if (!m_set) AttachSet(new NxSet(NxAtom("")));
  SetAttrString(m_set, "interface", m_interfaceName);
  MarkModified();
}

void CInterfaceTargetObj::SetDirection(int direction) {
  m_direction = direction;
  if (!m_set) AttachSet(new NxSet(NxAtom("")));
  SetAttrString(m_set, "direction", DirectionText(direction));
}

int CInterfaceTargetObj::IsAll() const {
  CNxObject *all = StoreAllTarget();
  return all && m_gateway == all;
}

int CInterfaceTargetObj::IsWholeGateway() const { return m_interfaceName.IsEmpty() && IsNetworkObject(m_gateway); }

// The tests run from widest to narrowest: the all target holds everything, an empty interface name
// holds the whole gateway, and either way holds both directions.
int CInterfaceTargetObj::IsWithin(CInterfaceTargetObj *other) const {
  if (!other) return 0;
  if (other->IsAll()) return 1;
  if (other->m_gateway != m_gateway) return 0;
  if (other->m_interfaceName.IsEmpty()) return 1;
  if (other->m_interfaceName != m_interfaceName) return 0;
  return other->m_direction == NXIF_EITHERBOUND || other->m_direction == m_direction;
}

// The index is the position in the whole list, so entries of other classes are counted though they
// never match.
int CInterfaceTargetObj::FindInList(CObList *list) {
  if (!list) return -1;
  int index = 0;
  for (POSITION pos = list->GetHeadPosition(); pos; ++index) {
    auto *entry = DYNAMIC_DOWNCAST(CInterfaceTargetObj, static_cast<CObject *>(list->GetNext(pos)));
    if (entry && Equals(entry)) return index;
  }
  return -1;
}

// Text without a leading number and negative values give 0, and large values are capped to fit an
// int: "12x" gives 12, "3000000000" gives 2147483647.
int CInterfaceTargetObj::RateOf(NxSet *entry, const char *key) {
  const char *text = GetAttrString(entry, key);
  char *end = nullptr;
  long long value = strtoll(text, &end, 10);
  if (end == text || value < 0) return 0;
  return value > 2147483647LL ? 2147483647 : int(value);
}

void CInterfaceTargetObj::SetRateFormatter(RateFormatter formatter) { g_formatter = formatter; }

CString CInterfaceTargetObj::MakeDirectionLabel(int direction, int bytesPerSecond) {
  CString rate;
  if (g_formatter)
    rate = g_formatter(bytesPerSecond);
  else
    rate.Format("%d Bps", bytesPerSecond);
  CString label;
  label.Format("%s %s", direction == NXIF_OUTBOUND ? Text(241, "Out").GetString() : Text(240, "In").GetString(),
               rate.GetString());
  return label;
}

// Returns 0 when the interface is gone or no side the rule asks for is active. A result of 1 with
// a null entry means there was no interface to look up, so callers must test the entry before
// using it.
int CInterfaceTargetObj::Judge(const char *prefix, NxSet **entryOut, int *directionOut) const {
  // The direction the rule stores is what is judged: one shown narrowed
  // widens again once the other side is back on.
  int direction = m_set && HasAttr(m_set, "direction") ? DirectionFromText(GetAttrString(m_set, "direction"))
                                                       : m_direction;
  *entryOut = nullptr;
  *directionOut = direction;
  if (IsAll() || IsWholeGateway() || !IsNetworkObject(m_gateway)) return 1;
  NxSet *gateway = m_gateway->GetSet();
  NxSet *entry = nullptr;
  for (int i = 0; gateway && i < gateway->Count() && !entry; ++i) {
    NxSet *value = gateway->ValueAt(i);
    if (!value || value->Count() == 0) continue;
    // A known uid decides alone, so a renamed interface is still found; the name is compared only
    // while the uid is empty.
    if (m_uid.IsEmpty() ? (HasAttr(value, "officialname") && m_interfaceName == GetAttrString(value, "officialname"))
                        : (HasAttr(value, "uid") && m_uid == GetAttrString(value, "uid")))
      entry = value;
  }
  if (!entry) return 0;
  CString key(prefix ? prefix : "qd");
  bool inbound = AttrEquals(entry, (key + "_inbound_active").GetString(), "true");
  bool outbound = AttrEquals(entry, (key + "_outbound_active").GetString(), "true");
  // Either way narrows to the side still active. With inbound off it becomes outbound here; if
  // outbound is off too, the next test finds direction already outbound and returns 0.
  if (direction != NXIF_OUTBOUND && !inbound) {
    if (direction == NXIF_INBOUND) return 0;
    direction = NXIF_OUTBOUND;
  }
  if (direction != NXIF_INBOUND && !outbound) {
    if (direction == NXIF_OUTBOUND) return 0;
    direction = NXIF_INBOUND;
  }
  *entryOut = entry;
  *directionOut = direction;
  return 1;
}

// An interface has one rate each way, the bandwidth module's: the targets of
// compression rules show it too (no interface keeps a compression rate).
CString CInterfaceTargetObj::LabelOf(NxSet *entry, int direction) {
  // Anything but inbound reads the outbound rate, so both callers leave out the either-way
  // direction.
  return MakeDirectionLabel(direction,
                            RateOf(entry, direction == NXIF_INBOUND ? "qd_inbound_rate" : "qd_outbound_rate"));
}

void CInterfaceTargetObj::JudgeStored(const char *prefix) {
  NxSet *entry = nullptr;
  int direction = m_direction;
  if (!Judge(prefix, &entry, &direction)) {
    m_invalid = 1;
    return;
  }
  m_invalid = 0;
  if (!entry) return;
  // A target matched by name takes over the uid, and later searches go by that.
  if (m_uid.IsEmpty()) m_uid = GetAttrString(entry, "uid");
  m_direction = direction;
  if (direction != NXIF_EITHERBOUND) m_label = LabelOf(entry, direction);
}

int CInterfaceTargetObj::Revalidate(const char *prefix) {
  // Must come before any change below, since the memo copies the target as it stands.
  CInterfaceTargetMemo::Note(this);
  NxSet *entry = nullptr;
  int direction = m_direction;
  // On failure the target is left untouched, m_invalid included; the caller decides what becomes
  // of it.
  if (!Judge(prefix, &entry, &direction)) return 0;
  if (!entry) return 1;
  if (m_uid.IsEmpty()) m_uid = GetAttrString(entry, "uid");
  // Only what changed is written: a target its gateway's OK left standing
  // as it was keeps its entry as stored.
  if (m_interfaceName != GetAttrString(entry, "officialname")) SetInterfaceName(GetAttrString(entry, "officialname"));
  if (direction != m_direction) SetDirection(direction);
  if (direction != NXIF_EITHERBOUND) m_label = LabelOf(entry, direction);
  m_invalid = 0;
  return 1;
}

namespace {

// Head of a chain of nested memos linked through m_outer; only the innermost receives notes.
CInterfaceTargetMemo *g_noting = nullptr;

}  // namespace

CInterfaceTargetMemo::CInterfaceTargetMemo() : m_outer(g_noting) { g_noting = this; }

// Drops the set copies that were never put back. It does not touch the targets, which may be gone
// by then.
CInterfaceTargetMemo::~CInterfaceTargetMemo() {
  Stop();
  for (Noted &noted : m_noted)
    if (noted.set) nxset_release(noted.set);
}

void CInterfaceTargetMemo::Stop() {
  if (!m_noting) return;
  m_noting = false;
  if (g_noting == this) g_noting = m_outer;
}

void CInterfaceTargetMemo::Note(CInterfaceTargetObj *target) {
  CInterfaceTargetMemo *memo = g_noting;
  if (!memo || !target) return;
  // Only the first note of a target counts, so PutBack returns to the state before the first of
  // several revalidations.
  for (const Noted &noted : memo->m_noted)
    if (noted.target == target) return;
  NxSet *set = target->GetSet();
  // The set is copied because Revalidate edits it in place; a mere reference would change along
  // with it.
  memo->m_noted.push_back(Noted{target, set ? nxset_addref(nxset_copy(set, -1)) : nullptr, target->m_uid,
                                target->m_interfaceName, target->m_label, target->m_direction, target->m_invalid});
}

// Targets are held as plain pointers and must still exist here. The fields are assigned directly,
// as the setters would write to the restored set and mark the target modified. The list ends
// empty, so a second call does nothing.
void CInterfaceTargetMemo::PutBack() {
  for (auto noted = m_noted.rbegin(); noted != m_noted.rend(); ++noted) {
    CInterfaceTargetObj *target = noted->target;
    if (noted->set) {
      target->AttachSet(noted->set);
      nxset_release(noted->set);
      noted->set = nullptr;
    }
    target->m_uid = noted->uid;
    target->m_interfaceName = noted->interfaceName;
    target->m_label = noted->label;
    target->m_direction = noted->direction;
    target->m_invalid = noted->invalid;
  }
  m_noted.clear();
}
