// What the action and scheme pages share: the source and destination option
// table, the setup lists their radio groups match, the peer-gateway combo of
// the scheme pages and the failed check that shows a message of its own.
#pragma once

#include "platform/core/basetypes.h"

class CDataExchange;
class CNxDataExchange;
class CNxObjCombobox;
class CWnd;
class NxSet;
struct NxxValueChoice;

// "intersect with user database" (615) and "ignore user database" (616).
extern const NxxValueChoice kRwUserDbOptions[];

// The setup set's list of that name, or null.
NxSet *RwSetupList(const char *name);

// Shows the string with the icon, focuses the control and fails the exchange
// (does not return).
[[noreturn]] void RwFailWith(CDataExchange *dx, int control, UINT stringId, UINT icon);

// The peer gateway of a scheme page: the store's network objects that pass
// the query, and Any. Loading selects the object the attribute names ("Any"
// in any letter case: the Any object; an unknown name: nothing); an absent
// attribute selects Any when anyWhenAbsent, else nothing. Saving without a
// selection fails with 582; Any kept where no peer was named stores
// nothing; else the object's name is stored.
void RwExchangePeerGateway(CNxDataExchange &x, CNxObjCombobox &combo, const char *attr, const char *query,
                           int anyWhenAbsent);
