// The wait cursor over every window of the program for the life of the
// object (Qt's override cursor), while a step keeps the user waiting: a
// request that waits for its reply, a long fill. Scopes nest; each ends its
// own, also when an exchange fails out of it.
#pragma once

class CWaitCursor {
public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor &) = delete;
  CWaitCursor &operator=(const CWaitCursor &) = delete;
};

// How many wait-cursor scopes are open now, and how many were ever opened
// (tests look at both).
int NxWaitCursorDepth();
long NxWaitCursorsShown();
