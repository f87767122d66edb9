// A secret typed into a dialog's field (a password, a key, a shared secret),
// taken into the one NxSecret that holds it from then on: the field and
// every copy it kept are wiped as it is taken.
#pragma once

#include "nxcrypto/nxsecret.h"

class CWnd;
class NxSet;

// The text of the field id of dialog into out. 1 when taken; 0 when there
// is no such field or its text is longer than an NxSecret holds (out is
// then emptied and the field left as it was).
int NxTakeSecretFromField(CWnd *dialog, int id, NxSecret &out);

// Whether the field id of dialog holds any text (read without a copy).
bool NxSecretFieldIsEmpty(CWnd *dialog, int id);

// The same without wiping the field: for a page whose fields stay shown
// after their values are saved.
int NxReadSecretFromField(CWnd *dialog, int id, NxSecret &out);

// Shows a secret in the field id of dialog (its change notification as
// SetDlgItemText gives), keeping no copy beside the field's own.
void NxShowSecretInField(CWnd *dialog, int id, const char *text);

// Sets the attribute key of set to a leaf named by the secret text (the
// first length bytes of text): a value held apart from every other text and
// wiped when the last set holding it lets it go. An empty text gives an
// empty leaf, as an ordinary text would.
void NxSetSecretAttr(NxSet *set, const char *key, const char *text, size_t length);
