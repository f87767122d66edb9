// A secret typed into a dialog's field (a password, a key, a shared secret),
// taken into the one NxSecret that holds it from then on: the field and
// every copy it kept are wiped as it is taken.
#pragma once

#include "nxcrypto/nxsecret.h"

class CWnd;

// The text of the field id of dialog into out. 1 when taken; 0 when there
// is no such field or its text is longer than an NxSecret holds (out is
// then emptied and the field left as it was).
int NxTakeSecretFromField(CWnd *dialog, int id, NxSecret &out);

// Whether the field id of dialog holds any text (read without a copy).
bool NxSecretFieldIsEmpty(CWnd *dialog, int id);
