// Ending a program's open dialogs without asking: on its end by a signal or
// a caller's request, and before it closes everything itself.
#pragma once

class CWnd;

// Every top-level window of the program but `main` (which may be null) is
// sent Cancel, so an open dialog ends as cancelled and its loop unwinds.
void NxCancelWindowsBesides(CWnd *main);
