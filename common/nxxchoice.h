// Choices of the data exchange: fixed values in a combo box, the entries of a
// methods set, one object or a list of objects of the store in a list or
// combo box, the checked objects of a select list box, a list-view column.
// The members themselves are declared with CNxDataExchange (nxx.h); the free
// functions fill list and combo boxes with objects. List and combo boxes
// carry their object as item data; controls of any other kind are ignored.
#pragma once

#include "platform/core/basetypes.h"

class CWnd;
class CNxObject;
class CNxQuery;
class CListCtrl;

// Choice flags: a word of their own (only NXX_REQUIRED shares its value and
// meaning with the exchange flags).
enum : DWORD {
  NXX_REFERENCE = 0x1,          // store an object reference
  NXX_CHILD_LIST = 0x800,       // the attribute is a list holding the choice as its only element
  NXX_FIRST_EMPTY = 0x1000,     // with NXX_CHILD_LIST: the first row leaves the list empty
  NXX_VALUE_TEXTS = 0x20000,    // rows show their value texts (set when a values set is given)
  NXX_SELECT_NULL_ITEM = 0x80000,  // nothing found: select the item without an object
  // DDX_ComboChoice: a stored value that no row has is shown as an extra last
  // row (its own text), and saving that row leaves the attribute as stored.
  NXX_KEEP_UNKNOWN = 0x100000,
};

// A row of a combo box's fixed values; a table ends with a null value.
struct NxxValueChoice {
  const char *value;
  UINT textId;  // display text, unless NXX_VALUE_TEXTS
};

// Lists an object: non-zero to list it.
typedef int (*NxxObjectFilter)(CNxObject *object, CNxQuery *query);

// The item index, or -1 when the control is neither a list nor a combo box,
// or already has an item of the object's name (case ignored).
int AddObjectToListOrCombo(int control, CNxObject *object, CWnd *dialog);
void ResetListOrCombo(int control, CWnd *dialog);
int GetListOrComboCount(int control, CWnd *dialog);
// Empties the control and lists the category's objects that pass the query
// (when given) and are not named in set's list excludeAttr (when given);
// then Any, All and the address-translation objects when asked.
void FillWithObjects(int control, class CNxObjectCategory *category, const char *excludeAttr, const char *query,
                     int addAny, CWnd *dialog, class NxSet *set, int addAll, int addRanges);
// 1 when some network object satisfies the query (or, without one, exists).
int AnyNetObjectMatches(const char *query);
// An object: the query's truth on its set (0 when it cannot be evaluated). A
// group: 1 when it has members and all of them match (groups recursively,
// each entered once).
int ObjectMatchesQuery(CNxObject *object, CNxQuery *query);
