// Text helpers of the editor's dialogs and report windows.
#pragma once

#include "platform/core/cstring.h"

// Appends text with every CR LF pair replaced by ch.
void AppendReplacingLineBreaks(CString &out, const char *text, char ch);
// Appends text with every separator replaced by CR LF.
void AppendSplitLines(CString &out, const char *text, char separator = '\n');
// Removes `include` and `menu` from set and from each of its entry values;
// an entry value named "Others + ..." is renamed "Others" and ends the walk.
void StripMenuMarks(class NxSet *set);
