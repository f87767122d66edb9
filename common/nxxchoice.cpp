/*
 * Fills list boxes, combo boxes and list views with stored objects or fixed values, and moves the
 * choice made in them between a dialog and the set it edits. Free functions work on a control id
 * and a dialog; the exchange members build on them and add the direction, so the members that just
 * fill a control do nothing while saving. A row made from an object carries the object's pointer
 * as item data, and saving reads the object back from there, not from the row's text. A list
 * therefore has to be filled before a choice is selected in it, and the objects must outlive the
 * rows.
 */
#include "common/nxxchoice.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxcolor.h"
#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "common/nxx.h"
#include "nxobj/objtype.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/strtable.h"
#include "platform/qt/dialog.h"
#include "platform/qt/listctrl.h"

namespace {

// The key under which a set holds the elements of a list, as opposed to its named attributes.
// Loops compare against it so that an attribute stored beside the elements, such as
// default_method, is not taken for one. Built on first use and shared afterwards.
const NxAtom &elementKey() {
  static const NxAtom key("");
  return key;
}

// Null without a dialog. Callers may pass the result straight to dynamic_cast, which turns a null
// into a null, so a missing control ends in the same branch as a control of the wrong kind.
CWnd *item(int control, CWnd *dialog) { return dialog ? dialog->GetDlgItem(control) : nullptr; }

// Item data is stored from a CObject pointer, so it has to come back as a CObject pointer before
// the downcast. Going straight to CNxObject would be wrong if the two base addresses ever
// differed.
CNxObject *asObject(uintptr_t data) { return static_cast<CNxObject *>(reinterpret_cast<CObject *>(data)); }

// The store's two stand-alone entries, "Any" and "All". They are fetched from the store and not
// looked up in a category, so code that resolves names has to test for these two first.
CNxObject *anyObject(CNxObjectStore *store) { return store ? static_cast<CNxObject *>(store->GetAnyObject()) : nullptr; }
CNxObject *allObject(CNxObjectStore *store) { return store ? static_cast<CNxObject *>(store->GetAllTarget()) : nullptr; }

// The object of the item at index (the selection's for index < 0).
CNxObject *objectAt(CWnd *control, int index) {
  if (auto *list = dynamic_cast<CListBox *>(control)) {
    if (index < 0)
      index = list->GetCurSel();
    // With nothing selected GetCurSel gives a negative index, and the range test turns that into
    // null, as it does for an index past the end.
    return index >= 0 && index < list->GetCount() ? asObject(list->GetItemData(index)) : nullptr;
  }
  if (auto *combo = dynamic_cast<CComboBox *>(control)) {
    if (index < 0)
      index = combo->GetCurSel();
    return index >= 0 && index < combo->GetCount() ? asObject(combo->GetItemData(index)) : nullptr;
  }
  return nullptr;
}

int countOf(CWnd *control) {
  if (auto *list = dynamic_cast<CListBox *>(control))
    return list->GetCount();
  if (auto *combo = dynamic_cast<CComboBox *>(control))
    return combo->GetCount();
  return 0;
}

// An index of -1 clears the selection; the loading members rely on this when no row matches.
void selectIndex(CWnd *control, int index) {
  if (auto *list = dynamic_cast<CListBox *>(control))
    list->SetCurSel(index);
  else if (auto *combo = dynamic_cast<CComboBox *>(control))
    combo->SetCurSel(index);
}

// No query lets everything through. With a query, an object without a set fails, and so does one
// whose evaluation does not succeed, whatever truth holds by then.
bool passes(CNxQuery *query, NxSet *set) {
  int truth = 0;
  return !query || (set && query->Evaluate(set, truth) && truth);
}

// Names are compared with regard to case, and only elements of the exclusion list count, not its
// attributes.
bool excluded(NxSet *exclusion, const char *name) {
  if (!exclusion)
    return false;
  for (int i = 0; i < exclusion->Count(); ++i)
    if (exclusion->KeyAt(i) == elementKey() && strcmp(exclusion->ValueAt(i)->Name().Text(), name) == 0)
      return true;
  return false;
}

// A plain object matches by its own set; a group matches when all its members do, at any depth,
// and an empty group does not match. The first member that fails ends the whole walk.
int matchesQuery(CNxObject *object, CNxQuery *query, std::unordered_set<const CObject *> &seen) {
  CNxGroupObj *group = DYNAMIC_DOWNCAST(CNxGroupObj, object);
  if (!group) {
    int truth = 0;
    return object->GetSet() && query->Evaluate(object->GetSet(), truth) && truth ? 1 : 0;
  }
  // A group met again on the walk adds nothing new.
  if (!seen.insert(group).second)
    return 1;
  CObList &members = group->GetMembers();
  if (members.IsEmpty())
    return 0;
  for (POSITION pos = members.GetHeadPosition(); pos;)
    if (!matchesQuery(static_cast<CNxObject *>(members.GetNext(pos)), query, seen))
      return 0;
  return 1;
}

// Row n of a list view: inserted for column 0, its sub-item otherwise.
void setListText(CListCtrl *list, int row, int column, const char *text) {
  if (column == 0)
    list->InsertItem(row, text);
  else
    list->SetItemText(row, column, text);
}

}  // namespace

// Returns the new row's index, or -1 for a null object, a name already in the control, or a
// control that is neither a list box nor a combo box. The duplicate check is by name, so of two
// objects with the same name the one added first keeps the row.
int AddObjectToListOrCombo(int control, CNxObject *object, CWnd *dialog) {
  CWnd *wnd = item(control, dialog);
  if (!object)
    return -1;
  const char *name = object->GetName();
  int index = -1;
  if (auto *list = dynamic_cast<CListBox *>(wnd)) {
    if (list->FindStringExact(-1, name) >= 0)
      return -1;
    index = list->AddString(name);
    // The cast to CObject must match the way asObject reads the pointer back.
    if (index >= 0)
      list->SetItemData(index, uintptr_t(static_cast<CObject *>(object)));
  } else if (auto *combo = dynamic_cast<CComboBox *>(wnd)) {
    if (combo->FindStringExact(-1, name) >= 0)
      return -1;
    index = combo->AddString(name);
    if (index >= 0)
      combo->SetItemData(index, uintptr_t(static_cast<CObject *>(object)));
  }
  return index;
}

void ResetListOrCombo(int control, CWnd *dialog) {
  CWnd *wnd = item(control, dialog);
  if (auto *list = dynamic_cast<CListBox *>(wnd))
    list->ResetContent();
  else if (auto *combo = dynamic_cast<CComboBox *>(wnd))
    combo->ResetContent();
}

int GetListOrComboCount(int control, CWnd *dialog) { return countOf(item(control, dialog)); }

// Replaces the content of the control: first the category's objects that pass the query and are
// not excluded, then the special entries, then the address ranges. The query and the exclusion
// list apply to the category alone, so "Any" and "All" appear whenever they are asked for and the
// store has them.
void FillWithObjects(int control, CNxObjectCategory *category, const char *excludeAttr, const char *queryText,
                     int addAny, CWnd *dialog, NxSet *set, int addAll, int addRanges) {
  ResetListOrCombo(control, dialog);
  CNxQuery *query = nullptr;
  if (queryText) {
    query = new CNxQuery(queryText);
    query->Parse();
  }
  // The exclusion list is read from the set being edited, under excludeAttr. Without that
  // attribute nothing is excluded.
  NxSet *exclusion = excludeAttr && set ? set->Find(NxAtom(excludeAttr)) : nullptr;
  for (POSITION pos = category ? category->GetStartPosition() : nullptr; pos;) {
    CNxObject *object = nullptr;
    category->GetNextObject(pos, object);
    if (!object || !passes(query, object->GetSet()) || excluded(exclusion, object->GetName()))
      continue;
    AddObjectToListOrCombo(control, object, dialog);
  }
  CNxObjectStore *store = GetObjectStore();
  if (addAny && anyObject(store))
    AddObjectToListOrCombo(control, anyObject(store), dialog);
  if (addAll && allObject(store))
    AddObjectToListOrCombo(control, allObject(store), dialog);
  // Here queryText merely switches the range filter on; its own condition is not applied to these
  // objects. With a null queryText the whole category is added.
  if (addRanges && store) {
    CNxQuery range("type ='machines_range'");
    CNxObjectCategory *adtr = store->GetCategory(NXCAT_NETOBJ_ADTR);
    for (POSITION pos = adtr->GetStartPosition(); pos;) {
      CNxObject *object = nullptr;
      adtr->GetNextObject(pos, object);
      // Starts as true so that an object is left out only when the query was evaluated and came
      // out false. One without a set, or whose evaluation fails, is still added.
      int truth = 1;
      if (queryText && object->GetSet() && range.Evaluate(object->GetSet(), truth) && !truth)
        continue;
      AddObjectToListOrCombo(control, object, dialog);
    }
  }
  delete query;
}

// With a null query the question is just whether there is a network object at all. A query that
// does not parse gives 0, as does a missing store, and the search stops at the first match.
int AnyNetObjectMatches(const char *queryText) {
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return 0;
  CNxObjectCategory *net = store->GetCategory(NXCAT_NETOBJ);
  if (!queryText)
    return net->GetCount() > 0 ? 1 : 0;
  CNxQuery query(queryText);
  if (!query.Parse())
    return 0;
  for (POSITION pos = net->GetStartPosition(); pos;) {
    CNxObject *object = nullptr;
    net->GetNextObject(pos, object);
    int truth = 0;
    if (object && object->GetSet() && query.Evaluate(object->GetSet(), truth) && truth)
      return 1;
  }
  return 0;
}

// The set of visited groups lives for one call, so results never carry over from one object or
// query to the next.
int ObjectMatchesQuery(CNxObject *object, CNxQuery *query) {
  if (!object || !query)
    return 0;
  std::unordered_set<const CObject *> seen;
  return matchesQuery(object, query, seen);
}

// ------------------------------------------------------------ exchange members

int CNxDataExchange::AddObject(int control, CNxObject *object) { return AddObjectToListOrCombo(control, object, dialog); }

void CNxDataExchange::ResetList(int control) { ResetListOrCombo(control, dialog); }

int CNxDataExchange::GetItemCount(int control) { return GetListOrComboCount(control, dialog); }

CNxObject *CNxDataExchange::GetItemObject(int control, int index) { return objectAt(Control(control), index); }

void CNxDataExchange::SetCurSel(int control, int index) { selectIndex(Control(control), index); }

void CNxDataExchange::FillObjects(int control, CNxObjectCategory *category, const char *excludeAttr, const char *query,
                                  int addAny, int addAll, int addRanges) {
  if (Saving())
    return;
  FillWithObjects(control, category, excludeAttr, query, addAny, dialog, set, addAll, addRanges);
}

// Unlike FillObjects this does not empty the control first, so successive calls add up and the
// caller resets the list when it wants a fresh one. An object has to pass both tests that are
// given: queryText on its own set, and filter, which also receives the parsed member query. A null
// for either one skips that test.
void CNxDataExchange::FillObjectsIf(int control, CNxObjectCategory *category, const char *queryText,
                                    const char *memberQuery, NxxObjectFilter filter) {
  if (Saving() || !category)
    return;
  CNxQuery query(queryText ? queryText : "");
  CNxQuery members(memberQuery ? memberQuery : "");
  members.Parse();
  for (POSITION pos = category->GetStartPosition(); pos;) {
    CNxObject *object = nullptr;
    category->GetNextObject(pos, object);
    if (!object)
      continue;
    if (queryText && !passes(&query, object->GetSet()))
      continue;
    if (filter && !filter(object, &members))
      continue;
    AddObject(control, object);
  }
}

// Saving looks the shown text up in the table and stores the matching row's value in the form the
// flags ask for: a reference, a child list or a plain string. Loading reads the value back from
// the same form and selects its row. Both directions therefore need the same rows and flags.
void CNxDataExchange::DDX_ComboChoice(int comboId, const char *attr, const NxxValueChoice *rows, DWORD flags,
                                      NxSet *values) {
  // The rows of this exchange: the caller's table, or the values set's
  // elements in its place (the caller's table is never written).
  struct Row {
    std::string value;
    std::string text;
  };
  std::vector<Row> table;
  if (values) {
    // The elements have no string ids, so each name serves as both the value and the text shown.
    flags |= NXX_VALUE_TEXTS;
    for (int i = 0; i < values->Count(); ++i)
      if (values->KeyAt(i) == elementKey())
        table.push_back({values->ValueAt(i)->Name().Text(), values->ValueAt(i)->Name().Text()});
  } else {
    // A row with a null value ends the caller's table; a null table gives no rows.
    for (const NxxValueChoice *r = rows; r && r->value; ++r) {
      CString text;
      if (flags & NXX_VALUE_TEXTS)
        text = r->value;
      else
        AfxLoadString(r->textId, text);
      table.push_back({r->value, text.GetString()});
    }
  }
  CComboBox *combo = dynamic_cast<CComboBox *>(Control(comboId));
  if (!combo)
    return;
  NxAtom key(attr);
  if (Saving()) {
    CString w;
    combo->GetWindowText(w);
    if (flags & NXX_KEEP_UNKNOWN) {
      // The extra row of a value no row has: the stored value stays.
      CString extra;
      int at = combo->GetCurSel();
      // The extra row sits behind the table's rows: with three rows it has index 3. The text is
      // compared too, because the window text may differ from the selected row's, and then it has
      // to be stored like any other input.
      if (at >= int(table.size()) && combo->GetLBText(at, extra) >= 0 && extra == w)
        return;
    }
    for (size_t i = 0; i < table.size(); ++i) {
      // The match is exact and the first row with the text wins, so two rows showing the same text
      // cannot be told apart on saving.
      if (table[i].text != w.GetString())
        continue;
      const char *value = table[i].value.c_str();
      if (flags & NXX_REFERENCE) {
        NxSet *named = new NxSet(NxAtom(value));
        set->Set(key, MakeObjectRef(named));
        nxset_release(named);
      } else if (flags & NXX_CHILD_LIST) {
        NxSet *list = set->Find(key);
        if (!list) {
          set->Set(key, new NxSet(NxAtom("")));
          list = set->Find(key);
        } else {
          // An existing list is emptied in place, from the end, before the one chosen value goes
          // in.
          while (list->Count() > 0)
            list->RemoveAt(list->Count() - 1);
        }
        // With NXX_FIRST_EMPTY the first row is stored as a list without elements. Loading such a
        // list finds no element and ends up on row 0 again, so the choice survives the round trip.
        if (!((flags & NXX_FIRST_EMPTY) && i == 0))
          list->Add(elementKey(), new NxSet(NxAtom(value)));
      } else if (!objtype_word_is(set, attr, value)) {
        // A word the library reads without regard to case keeps its
        // stored letters while the row shown is the one it reads as.
        SetAttrString(set, key, value);
      }
      return;
    }
    // A text that no row shows, such as one typed into an editable combo box, is stored as it
    // stands, as a plain string whatever the form flags say.
    SetAttrString(set, key, w);
    return;
  }
  std::string current;
  if (flags & NXX_REFERENCE) {
    NxSet *v = set->Find(key);
    const char *ref = v && HasAttr(v, NxAtom("refname")) ? GetAttrString(v, NxAtom("refname")) : "";
    // References carry their name behind a "#_" mark: "#_web" is looked up as "web", while a
    // refname without the mark is used whole.
    current = strncmp(ref, "#_", 2) == 0 ? ref + 2 : ref;
    // Kept as it is, a value that is no reference shows its own text.
    if ((flags & NXX_KEEP_UNKNOWN) && v && !HasAttr(v, NxAtom("refname")))
      current = v->Name().Text();
  } else if (flags & NXX_CHILD_LIST) {
    NxSet *list = set->Find(key);
    bool found = false;
    for (int i = 0; list && i < list->Count() && !found; ++i)
      if (list->KeyAt(i) == elementKey()) {
        current = list->ValueAt(i)->Name().Text();
        found = true;
      }
    if (!found && rows && rows->value) {
      CString text;
      AfxLoadString(rows->textId, text);
      current = text.GetString();
    }
  } else {
    current = GetAttrString(set, key);
  }
  combo->ResetContent();
  int selected = -1;
  // The table position is used as the combo box index, here and in the saving test for the extra
  // row, so the combo box must keep its rows in insertion order. Values are compared without
  // regard to case, and the last match is the one selected.
  for (size_t i = 0; i < table.size(); ++i) {
    combo->AddString(table[i].text.c_str());
    if (strcasecmp(table[i].value.c_str(), current.c_str()) == 0)
      selected = int(i);
  }
  // Only a value the set holds is kept (a missing child list is no value).
  NxSet *held = set->Find(key);
  bool stored = held && (!(flags & NXX_CHILD_LIST) || held->Count() > 0);
  if (selected < 0 && (flags & NXX_KEEP_UNKNOWN) && stored && !current.empty())
    selected = combo->AddString(current.c_str());
  // A value without a row falls back to the first row, which the next save then stores unless
  // NXX_KEEP_UNKNOWN gave the value a row of its own.
  combo->SetCurSel(selected >= 0 ? selected : 0);
}

// The rows are the elements of the list found in methods under key. When that list is missing,
// loading leaves the control empty and selects nothing.
void CNxDataExchange::DDX_MethodChoice(int control, const char *attr, const char *key, NxSet *methods, int addAny) {
  CWnd *wnd = Control(control);
  if (Saving()) {
    if (wnd)
      SetAttrString(set, NxAtom(attr), WindowText(control));
    return;
  }
  ResetListOrCombo(control, dialog);
  NxSet *choices = methods && key ? methods->Find(NxAtom(key)) : nullptr;
  if (!choices)
    return;
  // The attribute decides first, then the list's own default_method. The default is just selected
  // here; it reaches the set when the dialog saves.
  std::string current;
  if (HasAttr(set, NxAtom(attr)))
    current = GetAttrString(set, NxAtom(attr));
  else if (HasAttr(choices, NxAtom("default_method")))
    current = GetAttrString(choices, NxAtom("default_method"));
  auto add = [&](const char *name) {
    if (auto *list = dynamic_cast<CListBox *>(wnd))
      return list->AddString(name);
    if (auto *combo = dynamic_cast<CComboBox *>(wnd))
      return combo->AddString(name);
    return -1;
  };
  int selected = -1;
  for (int i = 0; i < choices->Count(); ++i) {
    // Passes over the attributes kept beside the elements, default_method among them.
    if (!(choices->KeyAt(i) == elementKey()))
      continue;
    const char *name = choices->ValueAt(i)->Name().Text();
    int index = add(name);
    if (strcasecmp(name, current.c_str()) == 0)
      selected = index;
  }
  if (addAny) {
    int index = add("Any");
    if (strcasecmp("Any", current.c_str()) == 0)
      selected = index;
  }
  // Stays at -1 when no method matches, so an unknown stored method shows as no selection and not
  // as the first row.
  selectIndex(wnd, selected);
}

// Saving rewrites the list from the control's rows and returns the number of rows, counting those
// without an object as well; loading returns 0. With byName an element is a new set bearing just
// the object's name, otherwise the object's own set is added.
int CNxDataExchange::DDX_ObjectList(int control, const char *attr, CNxObjectCategory *category, int byName) {
  NxAtom key(attr);
  if (Saving()) {
    NxSet *list = set->Find(key);
    if (!list) {
      set->Set(key, new NxSet(NxAtom("")));
      list = set->Find(key);
    }
    // Elements share one key, so Remove is repeated until it returns nonzero. Attributes under
    // other keys stay in the list.
    while (list->Remove(elementKey()) == 0) {
    }
    int count = GetItemCount(control);
    for (int i = 0; i < count; ++i) {
      CNxObject *object = GetItemObject(control, i);
      if (!object)
        continue;
      if (byName)
        list->Add(elementKey(), new NxSet(NxAtom(object->GetName())));
      else
        list->Add(elementKey(), object->GetSet());
    }
    return count;
  }
  ResetList(control);
  NxSet *list = set->Find(key);
  CNxObjectStore *store = GetObjectStore();
  for (int i = 0; list && i < list->Count(); ++i) {
    if (!(list->KeyAt(i) == elementKey()))
      continue;
    const char *name = list->ValueAt(i)->Name().Text();
    // "Any" belongs to the store and is resolved before the category is asked. A name that
    // resolves to no object gets no row.
    CNxObject *object = strcmp(name, "Any") == 0 ? anyObject(store) : category ? category->Lookup(name) : nullptr;
    if (object)
      AddObject(control, object);
  }
  return 0;
}

// Fills the control and then selects the row of the stored object. While saving, FillObjects
// returns at once, so the rows and the selection are still those the person left.
void CNxDataExchange::DDX_ObjectChoice(int control, const char *attr, CNxObjectCategory *category,
                                       const char *excludeAttr, const char *query, DWORD flags, int addAny,
                                       const char *defaultName, int label, int addAll, int addRanges) {
  FillObjects(control, category, excludeAttr, query, addAny, addAll, addRanges);
  NxAtom key(attr);
  if (Saving()) {
    CNxObject *object = GetItemObject(control, -1);
    // Without a selection the attribute keeps its old value, unless NXX_REQUIRED makes that a
    // failure.
    if (object) {
      if (flags & NXX_REFERENCE)
        set->Set(key, MakeRefToObject(object));
      else
        set->Set(key, object->GetSet());
    } else if (flags & NXX_REQUIRED) {
      // Has to come before Fail: the prepared control receives the focus, and its neighbouring
      // label names the field when label is 0.
      dx->PrepareCtrl(control);
      Fail(NXX_MSG_VALUE_REQUIRED, label);
    }
    return;
  }
  std::string name;
  if (NxSet *v = set->Find(key)) {
    if ((flags & NXX_REFERENCE) && HasAttr(v, NxAtom("refname")))
      name = GetAttrString(v, NxAtom("refname"));
    if ((flags & NXX_REFERENCE) && HasAttr(v, NxAtom("refname")))
      name = name.size() >= 2 ? name.substr(2) : std::string();
    else
      name = v->Name().Text();
  } else if (defaultName) {
    name = defaultName;
  } else {
    SetCurSel(control, -1);
    return;
  }
  CNxObjectStore *store = GetObjectStore();
  CNxObject *object = nullptr;
  if (name == "Any")
    object = anyObject(store);
  else if (name == "All")
    object = allObject(store);
  else {
    // The category goes first; the address ranges are searched only when they were offered as rows
    // too.
    object = category ? category->Lookup(name.c_str()) : nullptr;
    if (!object && addRanges && store)
      object = store->GetCategory(NXCAT_NETOBJ_ADTR)->Lookup(name.c_str());
  }
  // With NXX_SELECT_NULL_ITEM an unresolved name goes on with a null object, and the search below
  // then selects the first row whose item data is null.
  if (!object && !(flags & NXX_SELECT_NULL_ITEM)) {
    SetCurSel(control, -1);
    return;
  }
  int found = -1;
  // Rows are matched by object pointer, not by text. If the object has no row, because the query
  // or the exclusion list kept it out, found stays -1 and the selection is cleared.
  for (int i = 0, n = GetItemCount(control); i < n && found < 0; ++i)
    if (GetItemObject(control, i) == object)
      found = i;
  SetCurSel(control, found);
}

// The check marks are a flag on the objects themselves, not on the rows. Saving writes the checked
// objects under numbered keys, and loading sets the flag again from those keys and repaints the
// list.
void CNxDataExchange::DDX_CheckedObjects(int listBox, const char *attr, CNxObjectCategory *category, DWORD flags,
                                         int required) {
  // A failed check names this list and puts the focus on it.
  dx->PrepareCtrl(listBox);
  CListBox *list = dynamic_cast<CListBox *>(Control(listBox));
  NxAtom key(attr);
  CString prefix;
  prefix.Format("%s-", attr);
  if (Saving()) {
    NxSet *p = set->Find(key);
    if (!p) {
      set->Set(key, new NxSet(NxAtom("")));
      p = set->Find(key);
    }
    // Runs backwards because removing an entry shifts those behind it. Just the numbered entries
    // go; other attributes in the set stay.
    for (int i = p->Count() - 1; i >= 0; --i)
      if (strncmp(p->KeyAt(i).Text(), prefix, size_t(prefix.GetLength())) == 0)
        p->RemoveAt(i);
    int counter = 0;
    for (int i = 0, n = list ? list->GetCount() : 0; i < n; ++i) {
      CNxObject *object = asObject(list->GetItemData(i));
      if (!object || !(object->GetFlags() & NXOBJ_CHECKED))
        continue;
      CString itemKey;
      // The counter moves on for checked objects alone, so the numbers have no gaps: with the
      // first and third of three rows checked, attr "src" gives src-0 and src-1. Loading depends
      // on this, as it stops counting at the first missing number.
      itemKey.Format("%s-%d", attr, counter++);
      if (flags & NXX_REFERENCE)
        p->Set(NxAtom(itemKey), MakeRefToObject(object));
      else
        p->Set(NxAtom(itemKey), object->GetSet());
    }
    // The flag lives on objects that other lists can show too, so it is cleared once it has been
    // stored. This comes before the check for a required choice, because FailText does not return.
    for (int i = 0, n = list ? list->GetCount() : 0; i < n; ++i)
      if (CNxObject *object = asObject(list->GetItemData(i)))
        object->ClearFlags(NXOBJ_CHECKED);
    if (required && counter == 0)
      FailText(MessageWithLabel(NXX_MSG_VALUE_REQUIRED, 0));
    return;
  }
  NxSet *p = set->Find(key);
  if (!p) {
    set->Set(key, new NxSet(NxAtom("")));
    p = set->Find(key);
  }
  int n = 0;
  // Finds the number of entries by probing upwards: with src-0 and src-1 present, n ends at 2.
  for (;; ++n) {
    CString itemKey;
    itemKey.Format("%s-%d", attr, n);
    if (!p->Find(NxAtom(itemKey)))
      break;
  }
  for (int i = n - 1; i >= 0; --i) {
    CString itemKey;
    itemKey.Format("%s-%d", attr, i);
    CNxObject *object = nullptr;
    if (flags & NXX_REFERENCE)
      object = FindRefObject(category, p, itemKey);
    else if (NxSet *v = p->Find(NxAtom(itemKey)); v && category)
      object = category->Lookup(v->Name().Text());
    if (!object)
      break;
    object->AddFlags(NXOBJ_CHECKED);
  }
  if (list)
    list->Invalidate();
}

// Each row's item data points to a set holding the row's extra attributes, attrA and attrB. Saving
// builds a new list from texts and data and replaces the stored one; loading gives every row a
// data set of its own, so changes to a row do not touch the stored entry.
void CNxDataExchange::DDX_IndexedList(int listBox, const char *attr, int writeLength, int firstIndex, const char *,
                                      const char *attrA, NxxTransform transform, const char *attrB) {
  CListBox *list = dynamic_cast<CListBox *>(Control(listBox));
  if (!list)
    return;
  auto transformed = [&](const char *text) { return transform ? transform(text) : text; };
  NxAtom keyA(attrA ? attrA : ""), keyB(attrB ? attrB : "");
  if (Saving()) {
    NxSet *out = new NxSet(NxAtom(""));
    int n = list->GetCount();
    if (writeLength) {
      CString len;
      len.Format("%d", n);
      SetAttrString(out, NxAtom("list_len"), len);
    }
    for (int i = 0; i < n; ++i) {
      CString text, index;
      list->GetText(i, text);
      // Numbers follow the rows' current order: with firstIndex 1, three rows get 1, 2 and 3.
      // Loading does not read them; its rows are added in the order of the stored entries.
      index.Format("%d", i + firstIndex);
      auto *data = static_cast<NxSet *>(list->GetItemDataPtr(i));
      NxSet *entry = new NxSet(NxAtom(attr));
      SetAttrString(entry, NxAtom("str"), text);
      SetAttrString(entry, NxAtom("index"), index);
      if (attrA)
        SetAttrString(entry, keyA, transformed(GetAttrString(data, keyA)));
      if (attrB)
        SetAttrString(entry, keyB, GetAttrString(data, keyB));
      out->Add(elementKey(), entry);
    }
    set->Set(NxAtom(attr), out);
    return;
  }
  // Gives back the reference taken for each row by the previous load. It must run before
  // ResetContent, which discards the pointers.
  for (int i = 0; i < list->GetCount(); ++i)
    nxset_release(static_cast<NxSet *>(list->GetItemDataPtr(i)));
  list->ResetContent();
  NxSet *in = set->Find(NxAtom(attr));
  for (int i = 0; in && i < in->Count(); ++i) {
    NxSet *entry = in->ValueAt(i);
    const char *text = GetAttrString(entry, NxAtom("str"));
    if (!*text)
      continue;
    // The list box keeps a bare pointer, so the reference taken here is what keeps the data set
    // alive while the row exists.
    NxSet *data = nxset_addref(new NxSet(NxAtom("")));
    if (attrA)
      SetAttrString(data, keyA, transformed(GetAttrString(entry, keyA)));
    if (attrB)
      SetAttrString(data, keyB, GetAttrString(entry, keyB));
    int index = list->AddString(text);
    list->SetItemDataPtr(index, data);
  }
}

// Fills one column per call. Column 0 has to come first, since it clears the view and inserts the
// rows; later columns set texts in rows that already exist. A filtered view needs the same key and
// filters for every column, or the row numbers no longer line up.
void CNxDataExchange::FillListCtrl(int listView, int column, const char *keyOrPrefix, const char *textAttr,
                                   int numbered, const char *filterAttr1, const char *filterValue1,
                                   const char *filterAttr2, const char *filterValue2) {
  if (Saving())
    return;
  CListCtrl *list = dynamic_cast<CListCtrl *>(Control(listView));
  if (!list || !set)
    return;
  if (column == 0)
    list->DeleteAllItems();
  auto textOf = [&](NxSet *entry) {
    return textAttr ? GetAttrString(entry, NxAtom(textAttr)) : entry->Name().Text();
  };
  // Numbered entries are found by name, prefix "item" giving item0, item1 and so on, up to the
  // first gap. The filters play no part here.
  if (numbered) {
    for (int n = 0;; ++n) {
      CString name;
      name.Format("%s%d", keyOrPrefix, n);
      NxSet *entry = set->Find(NxAtom(name));
      if (!entry)
        break;
      setListText(list, n, column, textOf(entry));
      // A bare pointer into the set: the entry has to stay in the set for as long as the row is
      // used.
      if (column == 0)
        list->SetItemData(n, DWORD_PTR(entry));
    }
    return;
  }
  NxAtom key(keyOrPrefix ? keyOrPrefix : "");
  int row = 0;
  for (int i = 0; i < set->Count(); ++i) {
    if (!(set->KeyAt(i) == key))
      continue;
    NxSet *entry = set->ValueAt(i);
    if (filterAttr1 && strcasecmp(GetAttrString(entry, NxAtom(filterAttr1)), filterValue1 ? filterValue1 : "") != 0)
      continue;
    if (filterAttr2 && strcasecmp(GetAttrString(entry, NxAtom(filterAttr2)), filterValue2 ? filterValue2 : "") != 0)
      continue;
    // row counts just the entries that passed: if the second of three is filtered out, the third
    // lands in row 1.
    setListText(list, row, column, textOf(entry));
    if (column == 0)
      list->SetItemData(row, DWORD_PTR(entry));
    ++row;
  }
}

// The box is attached in both directions before it is used. Saving without a selection leaves the
// stored colour as it was.
void CNxDataExchange::DDX_Color(int combo, CNxColorCombobox &box)
{
  DDX_Control(dx, combo, box);
  dx->PrepareCtrl(combo);
  if (Saving()) {
    if (box.GetCurSel() >= 0)
      SetAttrString(set, NxAtom("color"), ColorNameFromIndex(box.GetSelectedColorIndex()));
    return;
  }
  const char *name = GetAttrString(set, NxAtom("color"));
  box.SelectColor(*name ? name : "Foreground");
}
