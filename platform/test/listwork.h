// What a list box's views were told of its items since the list was made:
// insertions (one for a batch of items added at once) and changes of single
// items (a check, an item's data). A fill that adds and checks item by item
// shows one of each per item, a fill in one pass a constant few.
#pragma once

class CWnd;

struct NxListWork {
  long long insertions = 0;
  long long itemChanges = 0;
};

// The list box's counts; zeros for a window that is no list box.
NxListWork NxListWorkOf(CWnd *list);
