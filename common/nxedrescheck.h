// Checks of the editor that the resource dialogs and the resource wizards
// share.
#pragma once

class CDataExchange;
class NxSet;

// An FTP resource must match GET, PUT or both: a saving exchange whose set
// has `method_val` "0" or empty shows message 186 and fails.
void CheckFtpMethodSelected(NxSet *set, CDataExchange *dx);

// 1 when the set's text attribute is not empty; otherwise it becomes "*"
// (match anything) and the result is 0.
int EnsureAttrOrStar(const char *key, NxSet *set);

// Wild cards fill every empty pattern of a URI resource with "*" (an empty
// scheme or method also makes its "other" text "*").
void StarEmptyWildCards(NxSet *set);

// The match a URI resource's match method needs, while saving: wild
// cards fill every empty pattern with "*" (an empty scheme or method also
// makes its "other" text "*"); a file needs an imported list (153) and UFP a
// chosen server (188), else the exchange fails. Other types pass.
void CheckUriMatchMethod(NxSet *set, CDataExchange *dx);
