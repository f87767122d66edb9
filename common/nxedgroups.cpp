/*
 * Searches, tests and flattens nested groups of policy objects, and moves objects between the two
 * list boxes of a dialog. The list boxes carry object pointers as item data, so membership there
 * is decided by pointer, while some of the list and map copies go by name. Groups may contain each
 * other in a circle; the recursive helpers therefore share a set of visited groups, which the
 * public functions create afresh for each call. ExpandGroupsInList does the same job with a loop
 * and two sets instead of recursion.
 */
#include "common/nxedgroups.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/controls.h"

namespace {

using GroupSet = std::unordered_set<const CObject *>;

CNxGroupObj *asGroup(CObject *object) { return DYNAMIC_DOWNCAST(CNxGroupObj, object); }

// Item data holds a CObject pointer, as addItem stores it. Both directions must go through
// CObject, since a direct cast to CNxObject would be wrong if the two base addresses differ.
CNxObject *itemObject(CListBox *list, int index) {
  return static_cast<CNxObject *>(reinterpret_cast<CObject *>(list->GetItemData(index)));
}

// The list box's index of object, or -1.
int findItem(CListBox *list, CNxObject *object) {
  // Compares pointers, so two different objects with the same name count as different items.
  for (int i = 0, n = list->GetCount(); i < n; ++i)
    if (itemObject(list, i) == object)
      return i;
  return -1;
}

void addItem(CListBox *list, CNxObject *object) {
  // AddString returns the row the text landed in, which need not be the last one in a sorted list;
  // a negative value means nothing was added.
  int index = list->AddString(object->GetName());
  if (index >= 0)
    list->SetItemData(index, uintptr_t(static_cast<CObject *>(object)));
}

// Does nothing when the object is not listed, which transferMembers relies on: a group's members
// need not be in the source list.
void removeItem(CListBox *list, CNxObject *object) {
  int index = findItem(list, object);
  if (index >= 0)
    list->DeleteString(index);
}

// Finds a class by its runtime name, so its header is not needed here. The result can be null, and
// callers test for that.
const CRuntimeClass *classNamed(const char *name) { return CRuntimeClass::FromName(name); }

// Depth-first search by set name. Only members are compared, not the starting group itself. A
// group met before returns false, because its members have been or are being searched already;
// this also ends a circle.
bool containsGroup(CNxGroupObj *group, const NxAtom &name, GroupSet &seen) {
  if (!seen.insert(group).second)
    return false;
  CObList &members = group->GetMembers();
  for (POSITION pos = members.GetHeadPosition(); pos;) {
    CNxGroupObj *member = asGroup(members.GetNext(pos));
    if (!member)
      continue;
    NxSet *set = member->GetSet();
    if (set && set->Name() == name)
      return true;
    if (containsGroup(member, name, seen))
      return true;
  }
  return false;
}

bool hasMatchingMember(CNxGroupObj *group, CNxQuery *query, GroupSet &seen) {
  if (!seen.insert(group).second)
    return false;
  CObList &members = group->GetMembers();
  for (POSITION pos = members.GetHeadPosition(); pos;) {
    CNxObject *member = static_cast<CNxObject *>(members.GetNext(pos));
    int truth = 0;
    // A member whose query cannot be evaluated counts as no match. A subgroup can match by itself
    // here, before its own members are tried.
    if (member->GetSet() && query->Evaluate(member->GetSet(), truth) && truth)
      return true;
    if (CNxGroupObj *sub = asGroup(member); sub && hasMatchingMember(sub, query, seen))
      return true;
  }
  return false;
}

// Tests the leaves only: a subgroup is entered but not evaluated itself. A group met again returns
// true, the neutral answer here, since the first visit decides for its leaves. An empty group
// gives true as well.
bool allMembersMatch(CNxGroupObj *group, CNxQuery *query, GroupSet &seen) {
  if (!seen.insert(group).second)
    return true;
  CObList &members = group->GetMembers();
  for (POSITION pos = members.GetHeadPosition(); pos;) {
    CNxObject *member = static_cast<CNxObject *>(members.GetNext(pos));
    if (CNxGroupObj *sub = asGroup(member)) {
      if (!allMembersMatch(sub, query, seen))
        return false;
      continue;
    }
    // Only a query that evaluates to false fails the group; a member without a set, or one that
    // cannot be evaluated, passes.
    int truth = 1;
    if (member->GetSet() && query->Evaluate(member->GetSet(), truth) && !truth)
      return false;
  }
  return true;
}

bool transferMembers(CListBox *source, CListBox *target, int move, CNxGroupObj *group, GroupSet &seen) {
  if (!seen.insert(group).second)
    return false;
  bool added = false;
  CObList &members = group->GetMembers();
  for (POSITION pos = members.GetHeadPosition(); pos;) {
    CNxObject *member = static_cast<CNxObject *>(members.GetNext(pos));
    if (CNxGroupObj *sub = asGroup(member)) {
      // The call stands before || so that it runs even when something was added already; the other
      // order would skip the remaining subgroups.
      added = transferMembers(source, target, move, sub, seen) || added;
      continue;
    }
    // A member the target already has is passed over and, even with move, stays in the source.
    if (findItem(target, member) >= 0)
      continue;
    if (move)
      removeItem(source, member);
    addItem(target, member);
    added = true;
  }
  return added;
}

// Takes the type of the first resource found, depth first; later members are not compared with it.
// A resource without a type still counts as found, and type is left untouched when the result is
// false.
bool resourceType(CNxObject *object, CString &type, GroupSet &seen) {
  const CRuntimeClass *resource = classNamed("CNxResObj");
  const CRuntimeClass *resourceGroup = classNamed("CNxResGroupObj");
  if (resource && object->IsKindOf(resource)) {
    const char *t = GetAttrString(object->GetSet(), NxAtom("type"));
    type = t ? t : "";
    return true;
  }
  if (!resourceGroup || !object->IsKindOf(resourceGroup) || !seen.insert(object).second)
    return false;
  CObList &members = static_cast<CNxGroupObj *>(object)->GetMembers();
  for (POSITION pos = members.GetHeadPosition(); pos;)
    if (resourceType(static_cast<CNxObject *>(members.GetNext(pos)), type, seen))
      return true;
  return false;
}

// Both the class and the type attribute must fit, so a group object of another type is left
// unexpanded by ExpandGroupsInList.
bool isGroupByType(CObject *object) {
  CNxGroupObj *group = asGroup(object);
  return group && AttrEquals(group->GetSet(), NxAtom("type"), "group");
}

}  // namespace

bool ObListHasKindOf(CObList *list, const CRuntimeClass *cls) {
  if (!list || !cls)
    return false;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    CObject *object = list->GetNext(pos);
    if (object && object->IsKindOf(cls))
      return true;
  }
  return false;
}

// A group does not contain itself unless it is reached through a circle, so callers that care
// compare the two pointers as well.
bool GroupContainsGroup(CNxGroupObj *group, CNxObject *object) {
  if (!group || !object || !object->GetSet())
    return false;
  GroupSet seen;
  return containsGroup(group, object->GetSet()->Name(), seen);
}

bool GroupHasMatchingMember(CNxGroupObj *group, CNxQuery *query) {
  if (!group || !query)
    return false;
  GroupSet seen;
  return hasMatchingMember(group, query, seen);
}

int GroupAllMembersMatch(CNxObject *group, CNxQuery *query) {
  CNxGroupObj *g = asGroup(group);
  if (!g || !query)
    return 0;
  GroupSet seen;
  return allMembersMatch(g, query, seen) ? 1 : 0;
}

// The return value says whether the query was found and parsed; the answer itself goes to result,
// which is 0 on every failure.
bool GroupMatchesNamedQuery(CNxGroupObj *group, CNxObjectCategory *category, const char *queryName, int negate,
                            int *result) {
  *result = 0;
  CNxObject *queryObject = category && queryName ? category->Lookup(queryName) : nullptr;
  if (!queryObject || !HasAttr(queryObject->GetSet(), NxAtom("query")))
    return false;
  const char *text = GetAttrString(queryObject->GetSet(), NxAtom("query"));
  // The brackets make the negation cover the whole text: a query "a or b" becomes "!(a or b)". The
  // negated query is then tried on each member, so the answer is whether some member fails the
  // original, not whether none matches.
  CString full = negate ? CString("!(") + text + ")" : CString(text);
  CNxQuery query(full);
  if (!query.Parse())
    return false;
  *result = GroupHasMatchingMember(group, &query) ? 1 : 0;
  return true;
}

// Unlike GroupMatchesNamedQuery, this gives the same false for an unknown query, a failed
// evaluation and a plain mismatch.
bool ObjectMatchesNamedQuery(NxSet *set, CNxObjectCategory *category, const char *queryName) {
  CNxObject *queryObject = category && queryName ? category->Lookup(queryName) : nullptr;
  if (!queryObject)
    return false;
  int truth = 0;
  return queryObject->EvaluateOwnQuery(set, &truth) && truth;
}

bool TransferSelectedObjects(CListBox *source, CListBox *target, int move, int askPerGroup,
                             CNxGroupObj *editedGroup) {
  int count = source->GetSelCount();
  if (count <= 0)
    return false;
  std::vector<int> indexes(size_t(count), -1);
  // The count is replaced by the number of indexes really delivered, so unused slots holding -1
  // are not read.
  count = source->GetSelItems(count, indexes.data());
  // The objects first: moving changes the source's indexes.
  std::vector<CNxObject *> selected;
  for (int i = 0; i < count; ++i)
    if (CNxObject *object = itemObject(source, indexes[size_t(i)]))
      selected.push_back(object);
  CNxObjectStore *store = GetObjectStore();
  CNxObject *any = store ? static_cast<CNxObject *>(store->GetAnyObject()) : nullptr;
  const CRuntimeClass *externalGroup = classNamed("CNxExternalUserGroupObj");
  bool added = false;
  for (CNxObject *object : selected) {
    if (findItem(target, object) >= 0)
      continue;
    CNxGroupObj *group = asGroup(object);
    // External user groups are handled like single objects: no test for circles and no question
    // about their members.
    if (group && !(externalGroup && object->IsKindOf(externalGroup))) {
      // With group A being edited, adding B is refused when B is A or has A somewhere below it, as
      // A would then contain itself.
      if (editedGroup && (group == editedGroup || GroupContainsGroup(group, editedGroup))) {
        AfxMessageBox("Circular insertions are forbidden !", MB_OK | MB_ICONSTOP);
        return false;
      }
      if (askPerGroup) {
        CString question;
        question.Format("Would you like to add each member of the group %s separately?", object->GetName());
        int answer = AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
        // Yes adds the members in place of the group, Cancel passes over this group and goes on
        // with the next object, and No falls through to add the group as one item.
        if (answer == IDYES) {
          added = TransferGroupMembers(source, target, move, group) || added;
          continue;
        }
        if (answer == IDCANCEL)
          continue;
      }
    }
    if (move)
      removeItem(source, object);
    // The Any object stands alone in the target: adding something to a list that holds just Any
    // clears it, and adding Any clears whatever is there.
    if (any && ((target->GetCount() == 1 && itemObject(target, 0) == any) || object == any))
      target->ResetContent();
    addItem(target, object);
    source->Invalidate();
    target->Invalidate();
    added = true;
  }
  return added;
}

bool TransferGroupMembers(CListBox *source, CListBox *target, int move, CNxGroupObj *group) {
  if (!group)
    return false;
  GroupSet seen;
  return transferMembers(source, target, move, group, seen);
}

bool ReturnSelectedObjects(CListBox *first, CListBox *second) {
  int count = second->GetSelCount();
  if (count <= 0)
    return false;
  std::vector<int> indexes(size_t(count), -1);
  count = second->GetSelItems(count, indexes.data());
  // Goes from the last index to the first, because a deletion shifts the rows behind it: with rows
  // 1 and 3 selected, deleting 1 first would turn row 3 into row 2.
  for (int i = count - 1; i >= 0; --i) {
    CNxObject *object = itemObject(second, indexes[size_t(i)]);
    second->DeleteString(indexes[size_t(i)]);
    if (object && findItem(first, object) < 0)
      addItem(first, object);
  }
  return true;
}

// A button the dialog lacks is skipped, so dialogs with only one of the two can call this too.
void EnableTransferButtons(CWnd *dialog, CListBox *first, CListBox *second, int firstButton, int secondButton) {
  if (CWnd *button = dialog->GetDlgItem(firstButton))
    button->EnableWindow(first->GetSelCount() > 0);
  if (CWnd *button = dialog->GetDlgItem(secondButton))
    button->EnableWindow(second->GetSelCount() > 0);
}

bool GetResourceType(CNxObject *object, CString &type) {
  if (!object)
    return false;
  GroupSet seen;
  return resourceType(object, type, seen);
}

// Replaces groups by their members in place, without duplicates. For a list of G and a, where G
// holds a, b and H, and H holds c and G, it leaves a, b, c: H is appended and expanded in its
// turn, and G is not taken in again.
void ExpandGroupsInList(CObList *list) {
  if (!list)
    return;
  std::unordered_set<const CObject *> listed, expanded;
  for (POSITION pos = list->GetHeadPosition(); pos;)
    listed.insert(list->GetNext(pos));
  // Members are appended behind the walk, so nested groups come round in turn.
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    // GetNext moves pos on, so the node to remove is remembered first.
    POSITION here = pos;
    CObject *object = list->GetNext(pos);
    if (!isGroupByType(object))
      continue;
    list->RemoveAt(here);
    listed.erase(object);
    expanded.insert(object);
    CObList &members = static_cast<CNxGroupObj *>(object)->GetMembers();
    for (POSITION m = members.GetHeadPosition(); m;) {
      CObject *member = members.GetNext(m);
      // The expanded set is needed besides listed, from which a removed group is erased; without
      // it two groups holding each other would be appended forever.
      if (expanded.count(member) || !listed.insert(member).second)
        continue;
      list->AddTail(member);
      // When the group was the last node the walk has already ended, so the first appended member
      // restarts it.
      if (!pos)
        pos = list->GetTailPosition();
    }
  }
}

void CopyMembersToList(CNxGroupObj *group, CObList *list, int clearFirst) {
  if (!group || !list)
    return;
  if (clearFirst)
    list->RemoveAll();
  // Appends the elements one by one as they stand; objects already in the list are not filtered
  // out.
  list->AddTail(static_cast<const NxListOf<CObject *> *>(&group->GetMembers()));
}

// Filters by name against the target and against earlier source entries, so of several objects
// with one name the first is kept.
void CopyListToObList(CObList *source, CObList *target) {
  if (!source || !target)
    return;
  std::unordered_set<std::string> names;
  for (POSITION pos = target->GetHeadPosition(); pos;)
    names.insert(static_cast<CNxObject *>(target->GetNext(pos))->GetName());
  for (POSITION pos = source->GetHeadPosition(); pos;) {
    CNxObject *object = static_cast<CNxObject *>(source->GetNext(pos));
    if (names.insert(object->GetName()).second)
      target->AddTail(object);
  }
}

void CopyMapToMap(CMapStringToOb *source, CMapStringToOb *target) {
  if (!source || !target)
    return;
  for (POSITION pos = source->GetStartPosition(); pos;) {
    CString key;
    CObject *value = nullptr;
    source->GetNextAssoc(pos, key, value);
    // A key present in both maps takes the source's value; the target's other keys stay.
    target->SetAt(key, value);
  }
}

void CopyListToNameMap(CObList *source, CMapStringToOb *target) {
  if (!source || !target)
    return;
  for (POSITION pos = source->GetHeadPosition(); pos;) {
    CNxObject *object = static_cast<CNxObject *>(source->GetNext(pos));
    // Of several objects with one name the last is kept, the reverse of CopyListToObList.
    target->SetAt(object->GetName(), object);
  }
}

int CountNamesInMap(NxSet *set, CMapStringToOb *map) {
  if (!set || !map)
    return 0;
  int count = 0;
  const NxAtom element("");
  for (int i = 0; i < set->Count(); ++i) {
    CObject *object = nullptr;
    // Entries under any other key are skipped, and a name that occurs twice in the set counts
    // twice.
    if (set->KeyAt(i) == element && map->Lookup(set->ValueAt(i)->Name().Text(), object))
      ++count;
  }
  return count;
}

bool ExpandGroupAndRefresh(CListBox *list, int index) {
  if (!list || index < 0 || index >= list->GetCount())
    return false;
  CNxGroupObj *group = asGroup(itemObject(list, index));
  if (!group)
    return false;
  // Deleted before expanding, so a group that ExpandGroupsInList leaves alone because of its type
  // is not found below and is added back.
  list->DeleteString(index);
  CObList members;
  members.AddTail(static_cast<CObject *>(group));
  ExpandGroupsInList(&members);
  for (POSITION pos = members.GetHeadPosition(); pos;) {
    CNxObject *member = static_cast<CNxObject *>(members.GetNext(pos));
    if (findItem(list, member) < 0)
      addItem(list, member);
  }
  list->Invalidate();
  return true;
}
