// Hooks that exist so that callers need no conditional code.
#pragma once

// Whether a memory checker runs the process; the pool allocator passes every
// allocation straight to the heap when one does. Always 0 here.
int pure_stub_active();

// Error hook of the regular-expression compiler; messages are dropped.
void nx_regerror(const char *message);
