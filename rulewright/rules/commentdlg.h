// The comment dialog of a rule: the comment in a multi-line edit, one line
// a part (the stored form keeps the parts apart with ";").
#pragma once

#include "platform/core/cstring.h"

class CWnd;

// Opens the dialog on a rule's stored comment. True when the person changed
// it and OK keeps the change: `replaced` is then the new comment in its
// stored form. False on Cancel, on an OK without a change, and on No to the
// question that comes before a change replaces a comment longer than the
// dialog shows: the stored comment is then kept byte for byte.
bool RwEditRuleComment(const CString &stored, CWnd *parent, CString &replaced);
