// The rule grids' resources: strings, the comment and Select Target dialogs,
// and the small pictures of the grid (column and band marks).
#pragma once

// Adds them unless a table already has them. Once or more per process.
void RwAddGridResources();
