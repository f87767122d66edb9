/*
 * Reports no memory checker and discards regular-expression messages, keeping no state.
 */
#include "nxu/pure_stubs.h"

int pure_stub_active()
{
    return 0;
}

void nx_regerror(const char *)
{
}
