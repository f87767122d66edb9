// One field of a rule: the objects it holds, negation, the translation method
// and what an empty cell is written as. Objects of a store category are
// shared; the others (compound values, clones, names the store lacks) belong
// to the cell and go with it.
#pragma once

#include <vector>

#include "common/nxbaseobj.h"
#include "nxset/NxAtom.h"
#include "platform/core/cstring.h"

class NxSet;
class CNxObjectCategory;

// An element of a cell whose name the store does not know: kept as it was
// read so that a save writes it back and the rule never widens to "Any".
class CNxMissingObj : public CNxObject {
  DECLARE_DYNCREATE(CNxMissingObj)
public:
  CNxMissingObj();
};

// The translation methods of address-translation cells.
enum { NX_ADTR_NONE = 0, NX_ADTR_STATIC = 1, NX_ADTR_HIDE = 2 };

class CRuleCell : public CNxCellObjects {
public:
  CRuleCell() = default;
  virtual ~CRuleCell();
  CRuleCell(const CRuleCell &) = delete;
  CRuleCell &operator=(const CRuleCell &) = delete;

  // The position of the first object whose identity test accepts object
  // (a group accepts its members), or -1. On a match *onlyObject (when
  // given) becomes 1 when the removal of object would leave the cell empty
  // (EmptiedByRemovalOf), else 0.
  // An element the cell owns (not a compound value, which names its parts
  // as they stand) that holds a reference to object in its set counts as
  // holding it too (*onlyObject 0).
  virtual int FindObject(CNxObject *object, int *onlyObject);
  // Whether every element of the cell is one a removal of object takes out
  // (the object, or an element joining it to another): the cell would be
  // left empty.
  bool EmptiedByRemovalOf(CNxObject *object) const;
  // Whether an element the cell owns names the object called name under a
  // key whose use needs the object to hold need (nxrefwalk's
  // NxHoldsUseNeeding): an action's peer gateway of one scheme.
  int HoldsUseNeeding(const char *name, const char *need);
  // The references {type refobj, refname "#_OLD"} and the plain names (the
  // table of naming keys) in the sets of the elements the cell owns
  // (compound values aside) name newName instead. A compound value
  // ("GROUP@WHERE", "service->resource") takes its name from its parts
  // again, so that it shows a renamed part at once. Gives how many changed.
  int RetargetReferences(const char *oldName, const char *newName);
  virtual void RemoveAt(int position);
  // A cell left empty shows "Any", neither negated nor hidden: it is
  // written so (no "not in", which with "Any" would match nothing), and a
  // translated cell goes back to static.
  void ResetMarksIfEmpty();
  // Reads the cell from ruleSet's entry key: 0 when the entry is missing
  // (the cell is unchanged), else 1. row and quiet shape the warning about
  // names the categories lack.
  virtual int LoadFromSet(int row, NxSet *ruleSet, const NxAtom &key, CNxObjectCategory *category,
                          CNxObjectCategory *secondCategory, int quiet);
  // Sets ruleSet's entry key to the cell's set.
  virtual void SaveToSet(NxSet *ruleSet, const NxAtom &key);
  // SaveToSet into a rule's set being made, which has no entry key yet: the
  // entry is appended without looking for one to replace.
  void AddToSet(NxSet *ruleSet, const NxAtom &key);
  // What SaveToSet does to the cell itself (compound values sent, the
  // empty value made), without writing anything.
  void PrepareSave();
  // The cell a fresh cell becomes by loading what source's SaveToSet wrote
  // (after source's PrepareSave), element by element as LoadFromSet takes
  // them, without the set between them.
  void LoadAsSaved(int row, const CRuleCell &source, const NxAtom &key, CNxObjectCategory *category,
                   CNxObjectCategory *secondCategory, int quiet);
  // While one is open (on the thread that opened it), LoadAsSaved keeps the
  // store object each element name was found as in the categories it was
  // looked up in, so that a name many cells hold costs one look-up. Open it
  // around a copy that takes no object out of a category; a nested one
  // joins the outer.
  class ResolveMemo {
  public:
    // expected: about how many objects the copy will look up (room is
    // made for them at once; more still fit).
    explicit ResolveMemo(size_t expected = 0);
    ~ResolveMemo();
    ResolveMemo(const ResolveMemo &) = delete;
    ResolveMemo &operator=(const ResolveMemo &) = delete;

  private:
    bool m_outer;
  };
  // Starts, without waiting for it, one step of the chain of loads that a
  // save or a copy of the cell makes: depth 0 the cell's list, 1 its
  // objects, 2 their sets, 3 the sets' names. A rule asks each step of all
  // its cells before the next, so that a rule's scattered objects come from
  // memory together rather than one after the other.
  void Prefetch(int depth) const;
  // The name of the first element SaveToSet writes, or null.
  const char *FirstSavedName() const;

  int GetCount() const override { return int(m_items.size()); }
  CNxObject *GetAt(int i) const override { return m_items[size_t(i)].object; }
  // Appends; the cell owns the object when it has no category and is not
  // one of the store's fixed objects.
  void Add(CNxObject *object);
  void RemoveAll();
  // Clones of other's objects, its negation, method and valid-address flag.
  void CopyFrom(const CRuleCell &other);
  // Whether the object at i is a name the store did not know.
  int IsMissingAt(int i) const;

  int IsNegate() const { return m_negate; }
  void SetNegate(int negate) { m_negate = negate ? 1 : 0; }
  int GetMethod() const { return m_method; }
  void SetMethod(int method) { m_method = method; }
  // A name the categories lack is looked up among the store's user groups
  // too (the Source cell, where user groups may be pasted).
  void SetUserGroupsResolve(int on) { m_userGroups = on ? 1 : 0; }
  int IsShowValidAddress() const { return m_showValidAddress; }
  void SetShowValidAddress(int show) { m_showValidAddress = show ? 1 : 0; }
  const CString &GetDisplayText() const { return m_displayText; }
  void SetDisplayText(const char *text) { m_displayText = text ? text : ""; }
  // The set an empty cell is written as (null: a set "Any" {color Blue}).
  void SetEmptyValue(NxSet *set);
  NxSet *GetEmptyValue() const { return m_emptyValue; }
  // The set an empty cell writes now.
  NxSet *EmptyValueForWriting();

private:
  // What an object is does not change while a cell holds it: saves and
  // copies read the kind from here instead of asking each object again.
  struct Item {
    CNxObject *object;
    bool owned;
    bool missing;   // a CNxMissingObj
    bool compound;  // a CNxCompoundObject
  };
  // The cell's items in order. Most cells hold one or two objects: those
  // stay inside the cell, so that making and dropping the many cells of a
  // large rule base (a load, the copy each save makes) does not allocate
  // for each. More go to the heap.
  class Items {
  public:
    Items() = default;
    ~Items();
    Items(const Items &) = delete;
    Items &operator=(const Items &) = delete;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    Item &operator[](size_t i) { return m_data[i]; }
    const Item &operator[](size_t i) const { return m_data[i]; }
    Item *begin() { return m_data; }
    Item *end() { return m_data + m_size; }
    const Item *begin() const { return m_data; }
    const Item *end() const { return m_data + m_size; }
    const Item *data() const { return m_data; }
    Item &back() { return m_data[m_size - 1]; }
    void push_back(const Item &item) {
      if (m_size == m_capacity) Grow(m_size + 1);
      m_data[m_size++] = item;
    }
    void reserve(size_t n) {
      if (n > m_capacity) Grow(n);
    }
    void clear() { m_size = 0; }
    void erase(Item *at);

  private:
    static constexpr size_t kInline = 2;
    void Grow(size_t needed);
    Item *m_data = m_inline;
    size_t m_size = 0;
    size_t m_capacity = kInline;
    Item m_inline[kInline];
  };
  static void Drop(Item &item);
  // Appends an object whose kind is known already (as Add found it before).
  void AddKnown(CNxObject *object, bool owned, bool missing, bool compound);
  // One element of a cell as read; usersLoaded is the cell's once-only
  // loading of the user groups. The store object added when the element's
  // name was found in the categories as it stands (not a clone), else null.
  CNxObject *LoadElement(int row, NxSet *element, const NxAtom &key, CNxObjectCategory *category,
                         CNxObjectCategory *secondCategory, int quiet, bool &usersLoaded);
  // An empty entry reads as the category's default, when it has one.
  void AddCategoryDefault(CNxObjectCategory *category);
  // The set SaveToSet gives the entry key.
  NxSet *MakeSavedSet();
  // The sets SaveToSet writes as elements, in order (at most room of them
  // stored); their count.
  int SavedElements(NxSet **elements, int room) const;

  Items m_items;
  // Whether the op word the cell was read with negates, read as the
  // library reads it.
  bool StoredOpNegates() const;

  int m_negate = 0;
  NxAtom m_storedOp;  // the op word as read (empty: none)
  int m_method = NX_ADTR_NONE;
  int m_showValidAddress = 0;
  int m_userGroups = 0;
  CString m_displayText;
  NxSet *m_emptyValue = nullptr;
};
