/*
 * Runs a stored function on its argument under a busy flag, and keeps the callback objects in
 * nxmalloc records, numbered from one shared counter.
 */
#include "nxset/nxcallback.h"

#include "nxu/nxmalloc.h"

#include <climits>
#include <cstdlib>

namespace {
int next_callback_id = 1;
}

NxCallback::NxCallback(Function fn, void *arg) : fn_(fn), arg_(arg)
{
    id_ = next_callback_id;
    // INT_MAX is followed by 1, so ids stay positive and -1 can mean no callback.
    next_callback_id = next_callback_id == INT_MAX ? 1 : next_callback_id + 1;
}

int NxCallback::Invoke()
{
    if (!fn_)
        return -1;
    busy_ = 1;
    fn_(arg_);
    busy_ = 0;
    return 0;
}

void *NxCallback::operator new(size_t size)
{
    void *p = nxmalloc(size);
    if (!p)
        abort();
    return p;
}

void NxCallback::operator delete(void *p)
{
    nxfree(p);
}

void NxCallback::Delete(void *callback)
{
    delete static_cast<NxCallback *>(callback);
}
