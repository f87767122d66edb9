// Group and object-list helpers of the editor's dialogs: moving objects
// between the two list boxes of a group editor, following group membership
// and query objects, and copying objects between lists and maps.
//
// Stored files may hold a group that contains itself (directly or through
// other groups). Every walk below enters each group once, so such a cycle
// ends the walk instead of the stack.
#pragma once

#include "platform/core/basetypes.h"
#include "platform/core/collections.h"
#include "platform/core/cstring.h"

class CListBox;
class CWnd;
class CNxObject;
class CNxGroupObj;
class CNxObjectCategory;
class CNxQuery;
class NxSet;
struct CRuntimeClass;

// Whether some object of the list is of cls or derives from it.
bool ObListHasKindOf(CObList *list, const CRuntimeClass *cls);
// Whether some member group, at any depth, is named like object (only
// member groups are compared).
bool GroupContainsGroup(CNxGroupObj *group, CNxObject *object);
// Whether some member, member groups searched depth first, satisfies query.
bool GroupHasMatchingMember(CNxGroupObj *group, CNxQuery *query);
// Whether no member below the group (groups are walked, not tested)
// evaluates to false; a member the query cannot evaluate counts as a match.
// An object filter of the choice exchange.
int GroupAllMembersMatch(CNxObject *group, CNxQuery *query);
// The query object named queryName of category, negated on request, applied
// to the group's members: *result = GroupHasMatchingMember and true; false
// (and *result 0) when the object, its `query` or the compiled text is missing.
bool GroupMatchesNamedQuery(CNxGroupObj *group, CNxObjectCategory *category, const char *queryName, int negate,
                            int *result);
// Whether the query object named queryName of category evaluates to true on set.
bool ObjectMatchesNamedQuery(NxSet *set, CNxObjectCategory *category, const char *queryName);
// True when something was added to target. A group being edited that occurs
// inside a selected group stops the whole transfer with the circular
// insertion message before anything more is moved.
bool TransferSelectedObjects(CListBox *source, CListBox *target, int move, int askPerGroup,
                             CNxGroupObj *editedGroup);
// Adds every non-group member of group (member groups expanded depth first)
// that target lacks; removes each from source when moving. True when
// anything was added.
bool TransferGroupMembers(CListBox *source, CListBox *target, int move, CNxGroupObj *group);
// Takes the selected objects out of second (last to first) and adds each to
// first unless there already; false when nothing is selected.
bool ReturnSelectedObjects(CListBox *first, CListBox *second);
void EnableTransferButtons(CWnd *dialog, CListBox *first, CListBox *second, int firstButton, int secondButton);
// A resource's `type`, or a resource group's first resource's type.
bool GetResourceType(CNxObject *object, CString &type);
// Replaces every object whose `type` is "group" by its members, in one pass;
// members already listed are not added again.
void ExpandGroupsInList(CObList *list);
void CopyMembersToList(CNxGroupObj *group, CObList *list, int clearFirst);
// Appends the objects of source whose names target lacks.
void CopyListToObList(CObList *source, CObList *target);
// Name -> object copies (existing keys are overwritten).
void CopyMapToMap(CMapStringToOb *source, CMapStringToOb *target);
void CopyListToNameMap(CObList *source, CMapStringToOb *target);
// How many list elements of set are named like a key of map.
int CountNamesInMap(NxSet *set, CMapStringToOb *map);
// Replaces the group at index of the list box by its members (those not
// listed yet, groups expanded), repainting the box. False when the item is
// not a group.
bool ExpandGroupAndRefresh(CListBox *list, int index);
