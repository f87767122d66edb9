/*
 * Presents an attribute tree, NxSet, as an object: the set's name is the object's name, and each
 * attribute is a child set whose own name is the value. The name, colour and menu setters change
 * m_set and then mark the category and store modified. Saving and removing build a body set and
 * send it through the session, where 0 means accepted; without a session nothing is sent. The
 * object keeps a counted reference on its set until it is destroyed. The free functions at the end
 * are the attribute layer beneath the class and accept a null set.
 */
#include "common/nxbaseobj.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "common/nxcolor.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "common/nxsession.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"

// NewCopy depends on this registration: it creates the copy through the object's runtime class.
IMPLEMENT_DYNCREATE(CNxObject, CObject)
IMPLEMENT_DYNCREATE(CNxCompoundObject, CNxObject)

namespace {

const NxAtom &TypeKey() {
  static const NxAtom key("type");
  return key;
}

// Only the first letter of the value counts, and only in lower case; a missing attribute is false.
bool BeginsWithI(NxSet *set, const char *key) {
  NxSet *v = set->Find(NxAtom(key));
  return v && v->Name().Text()[0] == 'i';
}

// Removes every attribute whose key begins with '_', last to first.
void RemoveLocalKeys(NxSet *set) {
  // Going downwards keeps the indexes still to be visited valid after a removal.
  for (int i = set->Count() - 1; i >= 0; --i) {
    const char *k = set->KeyAt(i).Text();
    if (k && k[0] == '_') set->RemoveAt(i);
  }
}

}  // namespace

// ------------------------------------------------------------ CNxObject

CNxObject::~CNxObject() { nxset_release(m_set); }

// The new set gains its reference before the old one is released, so attaching the set already
// held cannot free it in between. The cached text extent belonged to the old name and is dropped.
void CNxObject::AttachSet(NxSet *set) {
  nxset_addref(set);
  nxset_release(m_set);
  m_set = set;
  ClearTextExtent();
}

// The copy has the object's actual derived class, its own copy of the set, and the same flags and
// extent. The category is not carried over; CopyAs does that itself.
CNxObject *CNxObject::NewCopy() {
  CObject *made = GetRuntimeClass()->CreateObject();
  CNxObject *copy = DYNAMIC_DOWNCAST(CNxObject, made);
  if (!copy) {
    delete made;
    return nullptr;
  }
  copy->AttachSet(nxset_copy(m_set, -1));
  copy->m_flags = m_flags;
  copy->m_extent = m_extent;
  return copy;
}

CNxObject *CNxObject::CopyAs(const char *newName, int, int runOnLoaded, int) {
  // Without the copy flag and a new name the object itself is returned, so a caller must compare
  // the result with the original before changing or deleting it.
  if (!(m_flags & NXOBJ_COPY_ON_CLONE) && !newName) return this;
  CNxObject *copy = NewCopy();
  if (!copy) return nullptr;
  // An OnLoaded override runs before the renaming and registration below, and so still sees the
  // old name.
  if (runOnLoaded) copy->OnLoaded();
  if (newName) {
    copy->SetName(newName);  // no category yet: nothing is marked
    copy->m_category = m_category;
    if (m_category) {
      m_category->Add(copy, nullptr);
      // The table entry and the category registration go together: the table holds the sets, the
      // category the objects made from them.
      if (NxSet *table = m_category->GetTable()) table->Add(NxAtom(""), copy->m_set);
    }
  }
  return copy;
}

CNxObject *CNxObject::Clone(int runOnLoaded, int) {
  // Shares the object itself unless the copy flag is set. Unlike CopyAs, it registers a copy
  // nowhere.
  if (!(m_flags & NXOBJ_COPY_ON_CLONE)) return this;
  CNxObject *copy = NewCopy();
  if (copy && runOnLoaded) copy->OnLoaded();
  return copy;
}

int CNxObject::GetColorIndex() {
  if (!m_set) return ColorIndexFromName("");
  static const NxAtom windowsColor("windows-color"), color("color");
  // The presence of "windows-color" decides, not its content: even an empty one hides "color".
  const char *name = HasAttr(m_set, windowsColor) ? GetAttrString(m_set, windowsColor) : GetAttrString(m_set, color);
  return ColorIndexFromName(name);
}

COLORREF CNxObject::GetColor() { return ColorFromIndex(GetColorIndex()); }

const char *CNxObject::GetName() { return m_set ? m_set->Name().Text() : ""; }

void CNxObject::SetName(const char *name) {
  if (m_set) m_set->Rename(NxAtom(name ? name : ""));
  ClearTextExtent();
  MarkModified();
}

void CNxObject::OnLoaded() {}

// Returns 0 when the server refuses. An object marked as a wizard, or whose category has no remove
// subject, skips the request and is removed from the table directly.
int CNxObject::RemoveFromServer() {
  CNxSession *session = GetSession();
  const char *subject = m_category ? m_category->GetRemoveSubject() : nullptr;
  // A refused request leaves everything as it was: the object registered and
  // its element in the table, so what the user sees matches the server.
  if (session && subject && !(m_flags & NXOBJ_WIZARD)) {
    NxSet *body = new NxSet(NxAtom("body"));
    body->Set(NxAtom("#name"), MakeObjectRef(m_set));
    int result = session->SendCommand(subject, body, nullptr, 1, 1, 0, 1);
    nxset_release(body);
    if (result != 0) return 0;
  }
  if (m_category && m_category->GetTable()) {
    // Locally the stored files may still name it until the rules are saved.
    if (!session && m_category->GetStore()) m_category->GetStore()->NoteRemoval(m_category, m_set);
    // Removal goes by name, so all the table's list elements with this name go, not just this
    // object's set.
    NxRemoveListElementsNamed(m_category->GetTable(), GetName());
  }
  // Without a session only the table loses its element; the category's own Remove is called only
  // when there is one.
  if (!session) return 1;
  if (m_category) return m_category->Remove(this, nullptr);
  return 1;
}

CBitmap *CNxObject::GetBitmap(int) { return nullptr; }
CBitmap *CNxObject::GetAltBitmap(int) { return nullptr; }

int CNxObject::ReplaceSetEx(NxSet *set, int) {
  // AssignSet releases the set it is given, so it gets a copy and the caller keeps its own.
  AssignSet(nxset_copy(set, -1));
  return 1;
}

int CNxObject::ReplaceSet(NxSet *set) { return ReplaceSetEx(set, 0); }

int CNxObject::Edit() { return 2; }
int CNxObject::EditPage(int, int) { return Edit(); }

// Derives the drawing marks from the attributes at each call, so they follow the set without being
// stored. DrawListItem passes true once it has found an alternate symbol, which leaves out the
// firewall mark.
DWORD CNxObject::ModifierFlags(bool skipFirewall) {
  DWORD flags = 0;
  if (m_set) {
    if (!skipFirewall && BeginsWithI(m_set, "firewall")) flags |= NXDRAW_PRODUCT_FW;
    if (BeginsWithI(m_set, "quaydam")) flags |= NXDRAW_PRODUCT_QD;
    if (BeginsWithI(m_set, "compression")) flags |= NXDRAW_PRODUCT_CM;
    if (!strcmp(GetAttrString(m_set, "level"), "1")) flags |= NXDRAW_GLOBAL;
    if (m_flags & NXOBJ_WIZARD) flags |= NXDRAW_WIZARD;
  }
  return flags;
}

void CNxObject::Draw(CDC *dc, const RECT *rect, DWORD flags, int) {
  flags |= ModifierFlags(false);
  CBitmap *symbol = GetBitmap(NxDrawIsPrinting(dc));
  NxDrawItem(dc, rect, GetColor(), symbol, GetName(), flags, &m_textExtent, 8, 0);
}

void CNxObject::InitDefaults() {}

int CNxObject::DrawListItem(CDC *dc, const RECT *rect, DWORD flags, const char *text, int) {
  if (!text) text = GetName();
  CBitmap *symbol = nullptr;
  bool alt = false;
  if (m_flags & NXOBJ_ALT_SYMBOL) {
    symbol = GetAltBitmap(0);
    alt = symbol != nullptr;
  }
  // A missing alternate symbol falls back to the ordinary one, and alt stays false so that the
  // firewall mark is still drawn.
  if (!symbol) symbol = GetBitmap(NxDrawIsPrinting(dc));
  flags |= ModifierFlags(alt);
  // m_textExtent is otherwise a measure of the name, and text may be something else. Clearing it
  // before drawing keeps the name's size from being used for this text, and clearing it afterwards
  // keeps this text's size from reaching Draw.
  ClearTextExtent();
  NxDrawItem(dc, rect, GetColor(), symbol, text, flags, &m_textExtent, 8, 0);
  ClearTextExtent();
  return 0;
}

CSize CNxObject::CalcExtent(CDC *dc, DWORD flags) {
  CSize size = NxDrawMeasureItem(dc, GetBitmap(NxDrawIsPrinting(dc)), GetName(), flags, 8, &m_textExtent, nullptr,
                                 nullptr);
  SetExtent(size.cx, size.cy);
  return GetExtent();
}

CSize CNxObject::GetItemExtent(CDC *dc, DWORD flags, const char *text, int) {
  CBitmap *symbol = (m_flags & NXOBJ_ALT_SYMBOL) ? GetAltBitmap(0) : nullptr;
  if (!symbol) symbol = GetBitmap(NxDrawIsPrinting(dc));
  ClearTextExtent();
  // A null text is measured as empty, whereas DrawListItem draws the name for it, so pass the text
  // that will really be shown.
  CSize size = NxDrawMeasureItem(dc, symbol, text ? text : "", flags, 8, &m_textExtent, nullptr, nullptr);
  ClearTextExtent();
  return size;
}

CSize CNxObject::GetExtent() { return CSize(m_extent.cx, m_extent.cy); }

void CNxObject::SetExtent(int width, int height) { m_extent = SIZE{width, height}; }

CNxSymbolInfo *CNxObject::GetSymbolInfo() { return nullptr; }

// The base has no details to load and only records the state; ReleaseDetails takes the flag away
// again.
int CNxObject::Fetch() {
  m_flags |= NXOBJ_FETCHED;
  return 1;
}

void CNxObject::ReleaseDetails() { m_flags &= ~NXOBJ_FETCHED; }

int CNxObject::MarkAsWizard() {
  const char *type = m_set ? GetAttrString(m_set, TypeKey()) : "";
  // "host" becomes "wizard_host"; a second call finds the prefix and returns 0, so it is not added
  // twice.
  if (strlen(type) > 7 && (!strncmp(type, "wizard_", 7) || (m_flags & NXOBJ_WIZARD))) return 0;
  m_flags |= NXOBJ_WIZARD;
  if (m_set) SetAttrString(m_set, TypeKey(), (CString("wizard_") + type).GetString());
  return 1;
}

int CNxObject::UnmarkWizard() {
  const char *type = m_set ? GetAttrString(m_set, TypeKey()) : "";
  if (strlen(type) <= 7 || strncmp(type, "wizard_", 7) != 0) return 0;
  // type points into the value that SetAttrString is about to replace, so the rest is copied out
  // first: "wizard_host" leaves "host".
  CString rest(type + 7);
  SetAttrString(m_set, TypeKey(), rest);
  m_flags &= ~NXOBJ_WIZARD;
  return 1;
}

int CNxObject::SaveToServer() {
  CNxSession *session = GetSession();
  // Having nothing to send counts as success: no session, no set, or below, a category without a
  // save subject.
  if (!session || !m_set) return 1;
  const char *subject = m_category ? m_category->GetSaveSubject() : nullptr;
  if (!subject) return 1;
  NxSet *body = new NxSet(NxAtom("body"));
  // Works on a copy because the request needs an empty name and an added "#name" reference,
  // neither of which may show up in m_set.
  NxSet *object = nxset_copy(m_set, 0);
  object->Set(NxAtom("#name"), MakeObjectRef(m_set));
  object->Rename(NxAtom(""));
  body->Set(NxAtom("object"), object);
  int result = session->SendCommand(subject, body, nullptr, 1, 1, 0, 1);
  nxset_release(body);
  // The keys beginning with '_' leave the object's own set after the request, whether or not the
  // server accepted it.
  RemoveLocalKeys(m_set);
  return result == 0 ? 1 : 0;
}

int CNxObject::IsSameObject(CNxObject *other) { return this == other; }
int CNxObject::Contains(CNxObject *other) { return this == other; }

int CNxObject::IsFirewallInstalled() { return m_set && BeginsWithI(m_set, "firewall") ? 1 : 0; }

void CNxObject::MarkModified() {
  // An object outside any category marks nothing, which lets a fresh copy be renamed quietly.
  // Otherwise the category, the store's objects and its policy all count as changed.
  if (!m_category) return;
  m_category->SetModified(1);
  if (CNxObjectStore *store = m_category->GetStore()) {
    store->SetObjectsModified(1);
    store->SetPolicyModified(1);
  }
}

const char *CNxObject::GetComments() { return m_set ? GetAttrString(m_set, "comments") : ""; }

void CNxObject::SetColorIndex(int index) { SetColorName(ColorNameFromIndex(index)); }

void CNxObject::SetColorName(const char *name) {
  if (m_set) SetAttrString(m_set, "color", name ? name : "");
  MarkModified();
}

// Only the exact value "false" hides the object; a missing attribute or set leaves it shown.
int CNxObject::IsShownInMenus() { return m_set && AttrEquals(m_set, "show_in_menus", "false") ? 0 : 1; }

void CNxObject::SetShownInMenus(int shown) {
  if (m_set) SetAttrString(m_set, "show_in_menus", shown ? "true" : "false");
  MarkModified();
}

const char *CNxObject::MakeUniqueName() {
  // The result points into one buffer shared by all objects and is overwritten by the next call,
  // so copy it to keep it. For "host" with "host1" taken it is "host2"; null means no store, or no
  // free number up to 9999.
  static CString buffer;
  CNxObjectStore *store = GetObjectStore();
  if (!store) return nullptr;
  CString base(GetName());
  for (int i = 1; i <= 9999; ++i) {
    buffer.Format("%s%d", base.GetString(), i);
    if (store->IsNameFree(buffer)) return buffer;
  }
  return nullptr;
}

// Refills the existing m_set instead of swapping the pointer, so whoever else holds that set sees
// the new content. The caller's reference on set is used up here, unless set is m_set itself.
void CNxObject::AssignSet(NxSet *set) {
  if (!set) return;
  if (!m_set) m_set = nxset_addref(new NxSet(NxAtom("")));
  // Without this test, assigning the object's own set would empty it before it could be read.
  if (set != m_set) {
    while (m_set->Count() > 0) m_set->RemoveAt(0);
    for (int i = 0; i < set->Count(); ++i) m_set->Add(set->KeyAt(i), set->ValueAt(i));
    m_set->Rename(set->Name());
    nxset_release(set);
  }
  ClearTextExtent();
}

int CNxObject::AttrDiffers(NxSet *set, const char *key) {
  NxAtom k(key);
  // A missing attribute or set compares as the empty text, so absent and empty do not differ.
  return strcmp(m_set ? GetAttrString(m_set, k) : "", set ? GetAttrString(set, k) : "") != 0;
}

// The base compares only name and colour; a change in another attribute goes unnoticed unless a
// derived class looks for it.
int CNxObject::DiffersFrom(NxSet *set) {
  if (!set) return 1;
  if (strcmp(GetName(), set->Name().Text()) != 0) return 1;
  return AttrDiffers(set, "color");
}

// The return value says whether the query could be evaluated, and out holds its truth. A query
// that is missing or does not parse returns 0 with out at 0, so test the return value first.
int CNxObject::EvaluateOwnQuery(NxSet *set, int *out) {
  if (out) *out = 0;
  static const NxAtom queryKey("query");
  if (!m_set || !HasAttr(m_set, queryKey)) return 0;
  CNxQuery query(GetAttrString(m_set, queryKey));
  if (!query.Parse()) return 0;
  int truth = 0;
  int result = query.Evaluate(set, truth);
  if (result && out) *out = truth;
  return result;
}

// ------------------------------------------------------------ CNxCompoundObject

CNxObject *CNxCompoundObject::Clone(int, int) { return nullptr; }
int CNxCompoundObject::GetColorIndex() { return 0; }
CBitmap *CNxCompoundObject::GetBitmap(int) { return nullptr; }
int CNxCompoundObject::Fetch() { return 0; }
int CNxCompoundObject::SaveToServer() { return 0; }
int CNxCompoundObject::IsSameObject(CNxObject *) { return 0; }
int CNxCompoundObject::Contains(CNxObject *) { return 0; }
void CNxCompoundObject::OnLoaded() {}
int CNxCompoundObject::Edit() { return 2; }

int CNxCompoundObject::OwnerHoldsEqual() {
  if (!m_ownerCell) return 0;
  for (int i = 0; i < m_ownerCell->GetCount(); ++i) {
    CNxObject *entry = m_ownerCell->GetAt(i);
    // The comparison is this object's virtual Contains, which is 0 in this class, so a duplicate
    // is found only where a derived class overrides it. The object's own entry is skipped.
    if (entry && entry != this && Contains(entry)) return 1;
  }
  return 0;
}

void CNxCompoundObject::Draw(CDC *dc, const RECT *rect, DWORD flags, int ignored) {
  // The call is virtual and comes before each drawing, so an override runs whenever the object is
  // painted; the version here does nothing.
  SaveToServer();
  CNxObject::Draw(dc, rect, flags, ignored);
}

// ------------------------------------------------------------ attribute helpers

const char *GetAttrString(NxSet *set, const NxAtom &key) {
  NxSet *v = set ? set->Find(key) : nullptr;
  return v ? v->Name().Text() : "";
}

int HasAttr(NxSet *set, const NxAtom &key) { return set && set->Find(key) ? 1 : 0; }

int AttrEquals(NxSet *set, const NxAtom &key, const char *text) {
  NxSet *v = set ? set->Find(key) : nullptr;
  return v && !strcmp(v->Name().Text(), text ? text : "") ? 1 : 0;
}

int IsAttrValue(NxSet *set, const NxAtom &key, const char *text) { return AttrEquals(set, key, text); }

const char *GetRefName(NxSet *set, const NxAtom &key) {
  NxSet *v = set ? set->Find(key) : nullptr;
  // Only a child of type "refobj" counts as a reference. Its "#_" prefix is skipped, so "#_host"
  // gives "host", and a text shorter than the prefix gives "".
  if (!v || !AttrEquals(v, TypeKey(), "refobj")) return "";
  const char *ref = GetAttrString(v, "refname");
  return strlen(ref) >= 2 ? ref + 2 : "";
}

void SetAttrString(NxSet *set, const NxAtom &key, const char *text) {
  if (set) set->Set(key, new NxSet(NxAtom(text ? text : "")));
}

void AddAttrString(NxSet *set, const NxAtom &key, const char *text) {
  if (set) set->Add(key, new NxSet(NxAtom(text ? text : "")));
}

void AppendAttrValue(NxSet *set, const NxAtom &key, const char *text) {
  if (!set) return;
  NxSet *list = set->Find(key);
  if (!list) {
    list = new NxSet(NxAtom(""));
    // The list goes into set before it is filled, so the value added below relies on Set keeping
    // this pointer.
    set->Set(key, list);
  }
  list->Add(NxAtom(""), new NxSet(NxAtom(text ? text : "")));
}

// The text "%d" gives, made digit by digit: a save writes a number for most
// of a large rule base's rules, and a formatted print costs more than the rest.
void SetAttrInt(NxSet *set, const NxAtom &key, int value) {
  char text[16];
  char *p = text + sizeof text;
  *--p = '\0';
  // Negating as unsigned is defined even for the lowest int: -2147483648 gives 2147483648. Its 11
  // characters and the terminator fit in the 16 bytes.
  unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
  // Digits are written from the end, -42 as '2', '4', then '-'. The body runs at least once so
  // that 0 gives "0".
  do {
    *--p = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) *--p = '-';
  SetAttrString(set, key, p);
}

void RemoveAttr(NxSet *set, const NxAtom &key) {
  if (set) set->Remove(key);
}

// Builds what GetRefName and GetRefTargetName take apart: "host" is stored as "#_host" under
// "refname". A null set gives a reference with an empty name.
NxSet *MakeObjectRef(NxSet *set) {
  NxSet *ref = new NxSet(NxAtom(""));
  ref->Add(TypeKey(), new NxSet(NxAtom("refobj")));
  ref->Add(NxAtom("refname"), new NxSet(NxAtom((CString("#_") + (set ? set->Name().Text() : "")).GetString())));
  return ref;
}

NxSet *MakeRefToObject(CNxObject *object) { return MakeObjectRef(object ? object->GetSet() : nullptr); }

const char *GetRefTargetName(NxSet *set, const char *key) {
  // A null key means that set is itself the reference. Unlike GetRefName, the type is not checked,
  // and null (no reference at all) is kept apart from "" (a reference without a name).
  NxSet *ref = key ? (set ? set->Find(NxAtom(key)) : nullptr) : set;
  if (!ref) return nullptr;
  const char *name = GetAttrString(ref, "refname");
  return strlen(name) >= 2 ? name + 2 : "";
}

CNxObject *FindRefObject(CNxObjectCategory *category, NxSet *set, const char *key) {
  const char *name = GetRefTargetName(set, key);
  return name && category ? category->Lookup(name) : nullptr;
}

NxSet *FindAttrValue(NxSet *set, const char *key, const char *name) {
  if (!set) return nullptr;
  NxAtom k(key), n(name);
  // Searches from the front, while FindAttrIndex searches from the back: with duplicates the two
  // name different elements.
  for (int i = 0; i < set->Count(); ++i)
    if (set->KeyAt(i) == k && set->ValueAt(i)->Name() == n) return set->ValueAt(i);
  return nullptr;
}

int FindAttrIndex(NxSet *set, const char *key, const char *name) {
  if (!set) return -1;
  NxAtom k(key), n(name);
  for (int i = set->Count() - 1; i >= 0; --i)
    if (set->KeyAt(i) == k && set->ValueAt(i)->Name() == n) return i;
  return -1;
}

// Asked of every element of every rule cell as a rule base loads: the keys
// are made once, not looked up in the atom table per element.
int IsCompoundServiceSet(NxSet *set) {
  // Both keys must be present; their values do not matter.
  static const NxAtom service("service"), resource("resource");
  return HasAttr(set, service) && HasAttr(set, resource);
}
int IsUserGroupSet(NxSet *set) { return AttrEquals(set, TypeKey(), "usrgroup"); }
int IsInterfaceSet(NxSet *set) { return AttrEquals(set, TypeKey(), "interface"); }
int IsCompoundSet(NxSet *set) {
  if (IsCompoundServiceSet(set)) return 1;
  const char *type = GetAttrString(set, TypeKey());
  return !strcmp(type, "usrgroup") || !strcmp(type, "interface");
}

CNxObject *NewCompoundObject(NxSet *set) {
  // The order decides when a set fits more than one kind: one with both service and resource is a
  // compound service whatever its type says.
  const char *className = IsCompoundServiceSet(set) ? "CNxCompoundSrvObj"
                          : IsUserGroupSet(set)     ? "CNxUserSourceObj"
                          : IsInterfaceSet(set)     ? "CNxCompoundInstallObj"
                                                    : nullptr;
  if (!className) return nullptr;
  // The class is found by name at run time, and null comes back when none is registered under it.
  // The set only chooses the class; attaching it is left to the caller, who also owns the object.
  CObject *made = CRuntimeClass::CreateObject(className);
  CNxObject *object = DYNAMIC_DOWNCAST(CNxObject, made);
  if (!object) delete made;
  return object;
}

int FindObjectInList(CObList *list, const char *name, POSITION *next) {
  if (!list) return 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    CNxObject *object = static_cast<CNxObject *>(list->GetNext(pos));
    if (object && !strcmp(object->GetName(), name ? name : "")) {
      // GetNext has already moved pos on, so next receives the position after the match, or null
      // when the match was the last entry.
      if (next) *next = pos;
      return 1;
    }
  }
  return 0;
}

void DumpSetDebug(NxSet *) {}

void NxRemoveListElementsNamed(NxSet *table, const char *name) {
  if (!table) return;
  // List elements are those stored under the empty key; a keyed attribute whose value happens to
  // equal name is kept.
  NxAtom empty(""), n(name ? name : "");
  for (int i = table->Count() - 1; i >= 0; --i)
    if (table->KeyAt(i) == empty && table->ValueAt(i)->Name() == n) table->RemoveAt(i);
}
