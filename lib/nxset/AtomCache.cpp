/*
 * Lends each read the thread's atom cache, or a private one while that is taken.
 */
#include "nxset/AtomCache.h"

namespace nxset {

namespace {

thread_local std::unique_ptr<AtomCache> thread_atoms;

} // namespace

AtomCacheLease::AtomCacheLease()
{
    if (!thread_atoms)
        thread_atoms.reset(new AtomCache);  // 256 KiB: on the heap
    if (!thread_atoms->in_use) {
        cache_ = thread_atoms.get();
    } else {
        own_.reset(new AtomCache);
        cache_ = own_.get();
    }
    cache_->in_use = true;
}

AtomCacheLease::~AtomCacheLease()
{
    // Emptying here means a cache kept by the thread holds no atoms between leases.
    cache_->Clear();
    cache_->in_use = false;
}

} // namespace nxset
