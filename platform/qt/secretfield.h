// Fields that take a secret (a password, a key, a shared secret). What a
// person types into such a field is handed on once and every copy the field
// kept is wiped: its text, the text as the program set it, its undo and redo
// history and its selection. A password field (ES_PASSWORD) is also wiped
// when its window goes, so that a cancelled dialog or the program's end
// leaves nothing behind either.
#pragma once

#include <cstddef>

class CWnd;

// The number of characters in the field, read without a copy of its text;
// -1 when wnd is no single-line edit.
int NxSecretFieldLength(CWnd *edit);

// Writes the field's text as UTF-8 into out (size bytes, the final NUL
// included) and wipes the field (below). The text's length in bytes; -1
// when the field is no single-line edit or the text does not fit, and then
// out is emptied and the field left as it was.
int NxTakeSecretField(CWnd *edit, char *out, size_t size);

// Overwrites the field's text where it lies and empties the field with its
// undo and redo history and selection, without a change notification.
void NxWipeSecretField(CWnd *edit);

// Writes the field's text as UTF-8 into out as NxTakeSecretField does, but
// leaves the field as it is: for a page that stays open after its values
// are saved (a tab change, Apply). The same results.
int NxReadSecretField(CWnd *edit, char *out, size_t size);

// Shows text (UTF-8) in the field as SetWindowText does (the same change
// notification), wiping what the field held before; the layer keeps no copy
// of the text beside the field's own.
void NxSetSecretField(CWnd *edit, const char *text);

// Marks the field as holding a secret: its text is wiped when its window
// goes, as a password field's is. Reading or showing a secret with the
// calls above marks it too.
void NxMarkSecretField(CWnd *edit);
