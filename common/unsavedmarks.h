// The count of every change of the marks of unsaved work: the object
// tables', the policy's, each category's and each kind of rules'. A change
// whose answer comes late notes where the count stood when it was done;
// once the count still stands there, nothing was marked or saved since,
// and a take-back may put the marks back as they were before the change
// without hiding any later work.
#pragma once

unsigned long NxUnsavedMarksStamp();
// A mark was set or cleared (to the same value too: a Save that writes
// what was marked counts, whatever the marks read after).
void NxUnsavedMarkChanged();
