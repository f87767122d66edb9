/*
 * Allocates, shares and destroys environment blocks. nxd_env_get makes the default block on demand
 * under default_env_lock and publishes it in an atomic pointer, so later calls read it without
 * locking, while nxd_env_init builds separate blocks that never become the default. Both start
 * from alloc_env, and do_nxd_env_destroy takes either kind apart.
 */
#include "nxu/nxd_env.h"

#include "nxu/error.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace {

std::atomic<nxd_env *> default_env{nullptr};
std::mutex default_env_lock;

nxd_env *alloc_env()
{
    auto *env = static_cast<nxd_env *>(calloc(1, sizeof(nxd_env)));
    if (!env) {
        error_debug_hook(0, 0, "nxd_env_init: calloc failed");
        return nullptr;
    }
    // 0 is a valid descriptor, so the zero fill from calloc cannot stand for "none".
    env->sockpair[0] = env->sockpair[1] = -1;
    env->fd = -1;
    env->alloced = 1;
    env->use_count = 1;
    return env;
}

} // namespace

nxd_env *nxd_env_init()
{
    nxd_env *env = alloc_env();
    if (!env)
        return nullptr;
    if (T_env_new && T_env_new(env) != 0) {
        free(env);
        return nullptr;
    }
    return env;
}

nxd_env *nxd_env_get(nxd_env *env)
{
    if (env)
        return env;
    env = default_env.load(std::memory_order_acquire);
    if (env)
        return env;
    std::lock_guard<std::mutex> guard(default_env_lock);
    env = default_env.load(std::memory_order_acquire);
    if (env)
        return env;
    env = alloc_env();
    if (!env)
        return nullptr;
    // Published before the event loop's initialiser runs, so that anything it
    // allocates from the pool finds the default environment in place.
    default_env.store(env, std::memory_order_release);
    // default_env_lock is still held and is not recursive, so a nested nxd_env_get(nullptr) from
    // the hook has to return at the first load.
    if (T_env_new)
        T_env_new(env);
    return env;
}

void nxd_env_destroy(nxd_env *env)
{
    if (!env)
        return;
    if (error_log_verbose)
        error_log_print(0, 0, "nxd_env_destroy: env 0x%lx (alloced = %d)",
                        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(env)), env->alloced);
    // use_count is only read here: a block fresh from alloc_env has 1 and survives this call until
    // its holder has lowered the count.
    if (env->alloced == 1 && env->use_count <= 0)
        do_nxd_env_destroy(env);
}

void do_nxd_env_destroy(nxd_env *env)
{
    if (error_log_verbose)
        error_log_print(0, 0, "do_nxd_env_destroy: 0x%lx",
                        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(env)));
    if (!env)
        return;
    if (T_env_free)
        T_env_free(env);
    if (env->crypto && env->crypto_free)
        env->crypto_free(env->crypto);
    env->crypto = nullptr;
    if (env->sockpair[0] >= 0 && env->sockpair[1] >= 0) {
        close(env->sockpair[0]);
        close(env->sockpair[1]);
    }
    nxd_env *expected = env;
    // Clears the default only if it is this block, so that a later nxd_env_get(nullptr) makes a
    // new one instead of returning freed memory.
    default_env.compare_exchange_strong(expected, nullptr);
    free(env);
}
