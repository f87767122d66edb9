// The one way the object managers and the rule cells open an object's
// property sheet: read-only objects (marked so, or global objects outside
// global mode) open with no write permission, so that every page shows but
// nothing can be changed.
#pragma once

class CNxObject;
class CWnd;

// Runs the object's Edit; *result gets its answer (0 a shown attribute
// changed, 1 OK, 2 Cancel, 3 and 4 address-translation settings changed).
// In wizard mode the object's wizard runs instead (without its home page),
// when its type has one; the caller has taken the object out of its
// category and cleared its wizard mark.
void EditObject(CNxObject *object, CWnd *owner, int *result, int wizardMode = 0);
// Whether the editor may not change the object.
int IsObjectReadOnly(CNxObject *object);
