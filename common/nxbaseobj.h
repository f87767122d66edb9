// The base of every policy object: a thin typed wrapper round one attribute
// set. The set holds all of the object's data and its name is the object's
// name; the concrete class adds its symbol, its editor and its defaults. Also
// the free attribute helpers that objects and dialogs read and write sets with.
#pragma once

#include "common/nxdraw.h"
#include "nxset/NxAtom.h"
#include "platform/core/collections.h"
#include "platform/core/object.h"

class NxSet;
class CNxObjectCategory;
class CNxObjectStore;

// Object flag bits.
enum : DWORD {
  NXOBJ_CHECKED = 0x1,          // checked in an object select list box
  NXOBJ_FETCHED = 0x2,          // details fetched from the server
  NXOBJ_HAS_PROPERTIES = 0x4,   // a rule-cell value with a properties editor
  NXOBJ_COPY_ON_CLONE = 0x8,    // Clone and CopyAs make a real copy
  NXOBJ_ENCRYPTABLE = 0x10,     // encryption may be added to the value
  NXOBJ_WIZARD = 0x20,          // made from a template, not yet confirmed ("wizard_" type)
  NXOBJ_WIZARD_SAVED = 0x80,    // unmarked and saved during the current wizard run
  NXOBJ_ALT_SYMBOL = 0x100,     // list items use the alternative symbol
};

class CNxObject : public CObject {
  DECLARE_DYNCREATE(CNxObject)
public:
  CNxObject() = default;
  ~CNxObject() override;
  CNxObject(const CNxObject &) = delete;
  CNxObject &operator=(const CNxObject &) = delete;

  // The virtual operations, in this order.
  virtual CNxObject *CopyAs(const char *newName, int ignored, int runOnLoaded, int ignored2);
  virtual CNxObject *Clone(int runOnLoaded, int context);
  virtual int GetColorIndex();
  virtual COLORREF GetColor();
  virtual const char *GetName();
  virtual void SetName(const char *name);
  virtual void OnLoaded();
  virtual int RemoveFromServer();
  virtual CBitmap *GetBitmap(int printing);
  virtual CBitmap *GetAltBitmap(int printing);
  virtual int ReplaceSetEx(NxSet *set, int ignored);
  virtual int ReplaceSet(NxSet *set);
  virtual int Edit();
  virtual int EditPage(int startPage, int flags);
  virtual void Draw(CDC *dc, const RECT *rect, DWORD flags, int ignored);
  virtual void InitDefaults();
  virtual int DrawListItem(CDC *dc, const RECT *rect, DWORD flags, const char *text, int ignored);
  virtual CSize CalcExtent(CDC *dc, DWORD flags);
  virtual CSize GetItemExtent(CDC *dc, DWORD flags, const char *text, int ignored);
  virtual CSize GetExtent();
  virtual void SetExtent(int width, int height);
  virtual CNxSymbolInfo *GetSymbolInfo();
  virtual int Fetch();
  virtual void ReleaseDetails();
  virtual int MarkAsWizard();
  virtual int UnmarkWizard();
  virtual int SaveToServer();
  virtual int IsSameObject(CNxObject *other);
  virtual int Contains(CNxObject *other);
  virtual int IsFirewallInstalled();

  // Marks the category and both modified flags of its store; nothing without a category.
  void MarkModified();
  const char *GetComments();
  void SetColorIndex(int index);
  void SetColorName(const char *name);
  int IsShownInMenus();
  void SetShownInMenus(int shown);
  // The name followed by the first number from 1 to 9999 that the store
  // reports free; one static buffer, overwritten by the next call. Null when
  // all are taken or there is no store.
  const char *MakeUniqueName();
  // Takes over the caller's reference on set: the object's own set record
  // gets set's attributes and name (other holders of the record see them).
  void AssignSet(NxSet *set);
  int AttrDiffers(NxSet *set, const char *key);
  int DiffersFrom(NxSet *set);
  // Evaluates the object's `query` against set: 0 without a query or when it
  // does not parse; else the evaluation's result with the truth in *out.
  int EvaluateOwnQuery(NxSet *set, int *out);

  // The set (one reference owned); attaching takes a new reference and
  // releases the old set.
  NxSet *GetSet() const { return m_set; }
  void AttachSet(NxSet *set);
  CNxObjectCategory *GetCategory() const { return m_category; }
  void SetCategory(CNxObjectCategory *category) { m_category = category; }
  DWORD GetFlags() const { return m_flags; }
  void SetFlags(DWORD flags) { m_flags = flags; }
  void AddFlags(DWORD flags) { m_flags |= flags; }
  void ClearFlags(DWORD flags) { m_flags &= ~flags; }
  SIZE *GetTextExtentCache() { return &m_textExtent; }

protected:
  // The overlay bits of Draw and DrawListItem for the object's set.
  DWORD ModifierFlags(bool skipFirewall);
  // A copy for Clone: same run-time class, whole-tree copy of the set, flags
  // and item extent; no category. Null when the class cannot be created.
  CNxObject *NewCopy();
  void ClearTextExtent() { m_textExtent = SIZE{0, 0}; }

  NxSet *m_set = nullptr;
  CNxObjectCategory *m_category = nullptr;
  SIZE m_extent{0, 0};
  DWORD m_flags = 0;
  SIZE m_textExtent{0, 0};
};

// What a class with a symbol of its own declares: its bitmap, its editor and
// its symbol record (defined with NX_CLASS_SYMBOL and NX_EDIT_OR_BASE).
#define NX_SYMBOL_MEMBERS                                                                         \
  CBitmap *GetBitmap(int printing) override;                                                     \
  int Edit() override;                                                                           \
  CNxSymbolInfo *GetSymbolInfo() override;

// A class of a family that adds nothing but its symbol and editor to base.
#define NX_SYMBOL_CLASS(cls, base)                                                                \
  class cls : public base {                                                                       \
    DECLARE_DYNCREATE(cls)                                                                        \
  public:                                                                                         \
    NX_SYMBOL_MEMBERS                                                                             \
  };

// The objects of the rule cell that a compound value belongs to, as the
// value sees them (to refuse a second equal value in the same cell).
class CNxCellObjects {
public:
  virtual ~CNxCellObjects() = default;
  virtual int GetCount() const = 0;
  virtual CNxObject *GetAt(int i) const = 0;
};

// A rule-cell value that combines two objects (service with resource, user
// group at a location, install target on an interface): a text and a context
// word beside the object. Drawing first rebuilds the set from the parts.
class CNxCompoundObject : public CNxObject {
  DECLARE_DYNCREATE(CNxCompoundObject)
public:
  CNxObject *Clone(int runOnLoaded, int context) override;
  int GetColorIndex() override;
  CBitmap *GetBitmap(int printing) override;
  int Fetch() override;
  int SaveToServer() override;
  int IsSameObject(CNxObject *other) override;
  int Contains(CNxObject *other) override;
  void OnLoaded() override;
  int Edit() override;
  void Draw(CDC *dc, const RECT *rect, DWORD flags, int ignored) override;

  // The cell the value is made for or lives in (not owned; null: none known).
  CNxCellObjects *GetOwnerCell() const { return m_ownerCell; }
  void SetOwnerCell(CNxCellObjects *cell) { m_ownerCell = cell; }
  // Whether another entry of the owning cell is equal to this value (its
  // Contains). 0 without an owner.
  int OwnerHoldsEqual();

  CString m_text;
  int m_context = 0;

protected:
  CNxCellObjects *m_ownerCell = nullptr;
};

// ------------------------------------------------------------ attribute helpers
// Keys are atoms; a text passed as key is interned for the call. Look-ups
// find the first attribute with the key. A value's text is its set's name.

const char *GetAttrString(NxSet *set, const NxAtom &key);
int HasAttr(NxSet *set, const NxAtom &key);
int AttrEquals(NxSet *set, const NxAtom &key, const char *text);
int IsAttrValue(NxSet *set, const NxAtom &key, const char *text);
const char *GetRefName(NxSet *set, const NxAtom &key);
void SetAttrString(NxSet *set, const NxAtom &key, const char *text);
void AddAttrString(NxSet *set, const NxAtom &key, const char *text);
void AppendAttrValue(NxSet *set, const NxAtom &key, const char *text);
void SetAttrInt(NxSet *set, const NxAtom &key, int value);
void RemoveAttr(NxSet *set, const NxAtom &key);
// {type "refobj", refname "#_" + set's name}, new, owned by the caller.
NxSet *MakeObjectRef(NxSet *set);
NxSet *MakeRefToObject(CNxObject *object);
const char *GetRefTargetName(NxSet *set, const char *key);
CNxObject *FindRefObject(CNxObjectCategory *category, NxSet *set, const char *key);
NxSet *FindAttrValue(NxSet *set, const char *key, const char *name);
int FindAttrIndex(NxSet *set, const char *key, const char *name);
int IsCompoundServiceSet(NxSet *set);
int IsUserGroupSet(NxSet *set);
int IsInterfaceSet(NxSet *set);
int IsCompoundSet(NxSet *set);
// A new compound object of the class the set's shape asks for, or null. The
// set is not attached. Classes are found by name, so a program that has no
// such class gets null.
CNxObject *NewCompoundObject(NxSet *set);
int FindObjectInList(CObList *list, const char *name, POSITION *next);
void DumpSetDebug(NxSet *set);

// Removes every list element (key "") whose value is named name, last to first.
void NxRemoveListElementsNamed(NxSet *table, const char *name);
