// Events raised from any thread and delivered on the loop that owns them: each
// raise is one datagram on the environment's event pipe, read by a socket
// handler on the loop's thread.
#include "nxu/evstate.h"

#include "nxu/error.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

// One environment attached to a mutex table.
struct MutexEntry {
    // Detaching blanks a slot but does not erase it, so the indexes held in the queue and in
    // datagrams keep their meaning.
    nxd_env *environment = nullptr; // null: a free slot
    T_event_mutex_fn callback = nullptr;
    void *user = nullptr;
    int pipe_writer = -1; // the environment's event pipe
    // Set while the entry's index is in the queue. This flag keeps an index from being queued
    // twice.
    bool pending = false;
    // Set from the moment the lock is handed to the entry, before its loop has read the datagram,
    // until its callback has returned.
    bool running = false;
    // Written by run_entry just before the callback, so that waiting_blocks_itself can recognise
    // the thread inside it.
    pthread_t runner{};
};

struct T_event_table {
    // 1 is a table of posted events; 2 and 3 are mutex tables, which this code treats alike.
    int kind = 1;
    int capacity = 0;

    // Posted events (kind 1).
    nxd_env *environment = nullptr;
    std::vector<T_event_fn> callbacks;
    std::vector<void *> users;
    // Filled callback slots for kind 1, attached environments for the mutex kinds.
    int registered = 0;
    int pipe_writer = -1;

    // Mutexes (kinds 2 and 3). The guard protects everything below.
    std::mutex guard;
    std::condition_variable done; // no callback pending or running, lock released
    std::vector<MutexEntry> entries;
    std::deque<int> queue; // pending entries, first asked first served
    // An entry that owns the lock is counted here and leaves locked false. The lock is free only
    // when locked is false and busy is 0.
    int busy = 0;          // entries pending or running
    bool locked = false;
    // Has a meaning only while locked is set.
    pthread_t locker{};
};

namespace {

// One raised event (or mutex hand-over) as it travels through the pipe.
struct Raised {
    // The datagram carries this pointer as raw bytes. ev_handler looks it up among the live tables
    // before following it, because the table may have been deleted in the meantime.
    T_event_table *table;
    int index;
    void *argument;
};

bool is_live(T_event_state *st, T_event_table *table)
{
    return std::find(st->tables.begin(), st->tables.end(), table) != st->tables.end();
}

// Hands the lock to the next pending entry's loop, or wakes the waiting
// lockers when nothing is left. Guard held.
void hand_next(T_event_table *t)
{
    // With entries 0 and 2 queued, busy is 2. Unlocking hands the lock to 0 and returns with busy
    // still 2; when 0 has finished, busy is 1 and 2 gets its turn; after that busy is 0 and the
    // waiting lockers are woken.
    while (!t->locked && !t->queue.empty()) {
        int index = t->queue.front();
        t->queue.pop_front();
        MutexEntry &e = t->entries[static_cast<size_t>(index)];
        e.pending = false;
        e.running = true;
        Raised r{t, index, nullptr};
        // Never block while holding the guard: the receiving loop needs it.
        if (send(e.pipe_writer, &r, sizeof r, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(sizeof r))
            return;
        // An entry that cannot be reached loses its turn and leaves the count, and the loop offers
        // the lock to the next in the queue.
        error_debug_hook(0, 0, "T_event_mutex_unlock : write failed");
        e.running = false;
        --t->busy;
    }
    if (t->busy == 0)
        t->done.notify_all();
}

// Runs an entry's callback holding the lock, then passes the lock on.
void run_entry(T_event_table *t, std::unique_lock<std::mutex> &guard, int index)
{
    MutexEntry &e = t->entries[static_cast<size_t>(index)];
    // Copied while the guard is held: once it is released, an attach may move the entries and a
    // detach may clear these fields.
    T_event_mutex_fn callback = e.callback;
    void *user = e.user;
    e.runner = pthread_self();
    // The callback runs without the guard, so it can itself call the functions that take it, such
    // as T_event_mutex_request.
    guard.unlock();
    if (callback)
        callback(t, user);
    guard.lock();
    // The entries may have moved while the guard was free.
    t->entries[static_cast<size_t>(index)].running = false;
    --t->busy;
    // The entry's running flag must be cleared before this call, because a callback that asked
    // again may be next in the queue, and hand_next then sets the flag anew.
    hand_next(t);
}

void mutex_handed(T_event_state *st, T_event_table *t, int index)
{
    std::unique_lock<std::mutex> guard(t->guard);
    if (index < 0 || static_cast<size_t>(index) >= t->entries.size())
        return;
    MutexEntry &e = t->entries[static_cast<size_t>(index)];
    // Between sending and reading, the entry may have been detached or its slot given to another
    // environment. Such a late hand-over is ignored here.
    if (!e.running || !e.environment || ev_state(e.environment) != st)
        return;
    run_entry(t, guard, index);
}

// Reads one datagram per call. For a posted event the callback runs here, on the thread that runs
// the loop.
void ev_handler(int socket, void *user)
{
    auto *st = static_cast<T_event_state *>(user);
    Raised r;
    ssize_t n = recv(socket, &r, sizeof r, MSG_DONTWAIT);
    if (n != static_cast<ssize_t>(sizeof r))
        return;
    // An event raised just before its table was released finds no table.
    if (!is_live(st, r.table))
        return;
    T_event_table *t = r.table;
    if (t->kind == 2 || t->kind == 3) {
        mutex_handed(st, t, r.index);
        return;
    }
    if (t->kind != 1) {
        error_debug_hook(0, 0, "ev_handler : wrong type");
        return;
    }
    // T_event_raise_event checks only the range of the index. Whether a callback is bound is
    // decided here, at delivery, so an unbind between the two drops the event.
    if (r.index < 0 || r.index >= t->capacity || !t->callbacks[static_cast<size_t>(r.index)]) {
        error_debug_hook(0, 0, "T_event_raise_event_e : event %d not set", r.index);
        return;
    }
    t->callbacks[static_cast<size_t>(r.index)](nullptr, r.index, r.argument, t->users[static_cast<size_t>(r.index)]);
}

bool open_event_pipe(nxd_env *environment, T_event_state *st)
{
    if (st->event_pipe[0] >= 0)
        return true;
    // Datagrams keep each raise whole when several threads raise at once.
    int p[2];
    if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, p) != 0)
        return false;
    // Only the reading end is passed here. The writing end stays blocking, so T_event_raise_event
    // can wait on a full queue, while hand_next asks not to wait on each send.
    nx_set_nonblocking(p[0]);
    st->event_pipe[0] = p[0];
    st->event_pipe[1] = p[1];
    if (T_event_set_read(environment, p[0], ev_handler, st) != 0) {
        ev_close_event_pipe(st);
        return false;
    }
    return true;
}

// Drops one user of the environment's event pipe (st->mtx held).
void release_event_pipe(nxd_env *environment, T_event_state *st, T_event_table *table)
{
    auto it = std::find(st->tables.begin(), st->tables.end(), table);
    if (it == st->tables.end())
        return;
    st->tables.erase(it);
    // One user stands for one item in st->tables. The test is not for exactly 0, because
    // ev_close_event_pipe sets the count to 0 without emptying the list, and a later release then
    // takes it to -1.
    if (--st->event_pipe_users <= 0) {
        // The handler is removed while the descriptor is still open; after the close its number
        // could belong to another file.
        T_event_clear_set(environment, st->event_pipe[0], T_EVENT_READ);
        ev_close_event_pipe(st);
    }
}

} // namespace

void ev_close_event_pipe(T_event_state *st)
{
    // The mutex is recursive because open_event_pipe and release_event_pipe come here with it
    // already held.
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    if (st->event_pipe[0] < 0)
        return;
    close(st->event_pipe[0]);
    close(st->event_pipe[1]);
    st->event_pipe[0] = st->event_pipe[1] = -1;
    st->event_pipe_users = 0;
}

extern "C" T_event_table *T_event_set_event_e(nxd_env *environment, int capacity, int kind)
{
    environment = ev_environment(environment);
    T_event_state *st = ev_state(environment);
    // A mutex table belongs to no environment at this point. Each one joins later through
    // T_event_mutex_attach, which also opens its pipe if needed.
    if (kind == 2 || kind == 3) {
        T_event_table *t = capacity > 0 ? T_event_new_mutex(kind) : nullptr;
        if (t)
            t->capacity = capacity;
        return t;
    }
    if (!st || capacity <= 0 || kind != 1) {
        if (kind != 1)
            error_debug_hook(0, 0, "T_event_set_event_e : kind %d not supported", kind);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    if (!open_event_pipe(environment, st)) {
        error_debug_hook(0, 0, "T_event_set_event_e : Failed to create pipe");
        return nullptr;
    }
    auto *t = new (std::nothrow) T_event_table;
    if (!t)
        return nullptr;
    t->kind = 1;
    t->environment = environment;
    t->capacity = capacity;
    t->callbacks.assign(static_cast<size_t>(capacity), nullptr);
    t->users.assign(static_cast<size_t>(capacity), nullptr);
    t->registered = 0;
    // The copy stays usable while this table is listed in st->tables, since release_event_pipe
    // closes the pipe only when its last user goes.
    t->pipe_writer = st->event_pipe[1];
    st->tables.push_back(t);
    ++st->event_pipe_users;
    return t;
}

extern "C" T_event_table *T_event_set_event(nxd_env *environment, int capacity)
{
    return T_event_set_event_e(environment, capacity, 1);
}

extern "C" int T_event_bind_event(T_event_table *table, int index, T_event_fn callback, void *user)
{
    if (!table || table->kind != 1 || index < 0 || index >= table->capacity || !callback)
        return -1;
    // Binding an occupied slot replaces its callback and is not counted again.
    if (!table->callbacks[static_cast<size_t>(index)])
        ++table->registered;
    table->callbacks[static_cast<size_t>(index)] = callback;
    table->users[static_cast<size_t>(index)] = user;
    return 0;
}

extern "C" int T_event_unbind_event(T_event_table *table, int index)
{
    if (!table || table->kind != 1 || index < 0 || index >= table->capacity)
        return -1;
    if (table->callbacks[static_cast<size_t>(index)])
        --table->registered;
    table->callbacks[static_cast<size_t>(index)] = nullptr;
    table->users[static_cast<size_t>(index)] = nullptr;
    return 0;
}

// A result of 0 means queued, not delivered. Only the pointer travels, so what argument points to
// must stay alive until the callback has used it.
extern "C" int T_event_raise_event(T_event_table *table, int index, void *argument)
{
    if (!table || table->kind != 1 || index < 0 || index >= table->capacity)
        return -1;
    Raised r{table, index, argument};
    ssize_t n;
    do {
        // An interrupted send has queued nothing, so repeating it cannot deliver the event twice.
        n = send(table->pipe_writer, &r, sizeof r, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof r)) {
        error_debug_hook(0, 0, "T_event_raise_event : write failed");
        return -1;
    }
    return 0;
}

extern "C" void T_event_free_event(T_event_table *table)
{
    if (!table)
        return;
    if (table->kind == 1) {
        T_event_state *st = ev_state(table->environment);
        if (st) {
            std::lock_guard<std::recursive_mutex> g(st->mtx);
            // The table leaves the list before it is deleted, so datagrams still in the pipe no
            // longer match a live table.
            release_event_pipe(table->environment, st, table);
        }
    } else {
        // The environments are collected first and detached after the guard is free, because
        // T_event_mutex_detach takes the guard itself and also changes the entries.
        std::vector<nxd_env *> attached;
        {
            std::lock_guard<std::mutex> g(table->guard);
            for (const MutexEntry &e : table->entries)
                if (e.environment)
                    attached.push_back(e.environment);
        }
        for (nxd_env *environment : attached)
            T_event_mutex_detach(table, environment);
    }
    delete table;
}

// ---------------------------------------------------------------------------
// Mutex tables

namespace {

constexpr int kMutexGrowth = 20;

// The guard must be held. Callers keep the index, not a reference, wherever the guard is released
// in between.
int find_entry(T_event_table *t, nxd_env *environment)
{
    for (size_t i = 0; i < t->entries.size(); ++i)
        if (t->entries[i].environment == environment)
            return static_cast<int>(i);
    return -1;
}

// True when waiting for the lock could never end: the calling thread holds
// it, runs one of its callbacks, or runs a loop whose callback is due.
bool waiting_blocks_itself(T_event_table *t)
{
    pthread_t self = pthread_self();
    if (t->locked && pthread_equal(t->locker, self))
        return true;
    for (const MutexEntry &e : t->entries) {
        if (e.running && pthread_equal(e.runner, self))
            return true;
        // The due callback can run only on that environment's loop. If the caller is that loop's
        // thread, sleeping here would stop the very callback it waits for.
        if ((e.pending || e.running) && e.environment) {
            T_event_state *st = ev_state(e.environment);
            if (st && ev_on_loop_thread(st))
                return true;
        }
    }
    return false;
}

} // namespace

extern "C" T_event_table *T_event_new_mutex(int kind)
{
    if (kind != 2 && kind != 3)
        return nullptr;
    auto *t = new (std::nothrow) T_event_table;
    if (!t)
        return nullptr;
    t->kind = kind;
    t->capacity = kMutexGrowth;
    t->entries.reserve(kMutexGrowth);
    return t;
}

extern "C" int T_event_mutex_attach(T_event_table *table, nxd_env *environment, T_event_mutex_fn callback,
                                    void *user)
{
    if (!table || (table->kind != 2 && table->kind != 3))
        return -1;
    environment = ev_environment(environment);
    T_event_state *st = ev_state(environment);
    if (!st)
        return -1;
    // The environment's mutex is taken before the table's guard, here and in T_event_mutex_detach.
    // Taking them in the opposite order elsewhere could deadlock.
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    std::lock_guard<std::mutex> guard(table->guard);
    // An environment has at most one entry per table. Attaching it again only replaces the
    // callback and user, and adds no pipe user.
    int index = find_entry(table, environment);
    if (index < 0) {
        if (!open_event_pipe(environment, st)) {
            error_debug_hook(0, 0, "T_event_set_event_e : Failed to create pipe");
            return -1;
        }
        // A slot whose detached callback is still running is passed over, since run_entry will
        // clear its running flag by index when the callback returns.
        for (size_t i = 0; i < table->entries.size() && index < 0; ++i)
            if (!table->entries[i].environment && !table->entries[i].running)
                index = static_cast<int>(i);
        if (index < 0) {
            if (static_cast<int>(table->entries.size()) == table->capacity)
                table->capacity += kMutexGrowth;
            // This may move the entries in memory, which is why run_entry indexes them afresh
            // after its callback.
            table->entries.emplace_back();
            index = static_cast<int>(table->entries.size()) - 1;
        }
        st->tables.push_back(table);
        ++st->event_pipe_users;
        ++table->registered;
    }
    MutexEntry &e = table->entries[static_cast<size_t>(index)];
    e.environment = environment;
    e.callback = callback;
    e.user = user;
    e.pipe_writer = st->event_pipe[1];
    return 0;
}

extern "C" int T_event_mutex_detach(T_event_table *table, nxd_env *environment)
{
    if (!table || (table->kind != 2 && table->kind != 3))
        return -1;
    environment = ev_environment(environment);
    T_event_state *st = ev_state(environment);
    if (!st)
        return -1;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    {
        std::lock_guard<std::mutex> guard(table->guard);
        int index = find_entry(table, environment);
        if (index < 0)
            return -1;
        MutexEntry &e = table->entries[static_cast<size_t>(index)];
        if (e.pending) {
            // The pending flag guarantees that the index is in the queue exactly once, so the
            // search finds it.
            table->queue.erase(std::find(table->queue.begin(), table->queue.end(), index));
            e.pending = false;
            --table->busy;
        }
        // A callback that runs now finishes and passes the lock on by itself.
        e.environment = nullptr;
        e.callback = nullptr;
        e.user = nullptr;
        e.pipe_writer = -1;
        --table->registered;
        // Removing the last pending entry may be what a thread in T_event_mutex_lock waits for.
        if (table->busy == 0)
            table->done.notify_all();
    }
    // Done after the guard is released but with st->mtx still held, which release_event_pipe
    // relies on.
    release_event_pipe(environment, st, table);
    return 0;
}

// When the lock is free the callback runs at once, on the calling thread and before this returns.
// Otherwise the request is queued and the callback runs later on the environment's loop.
extern "C" void T_event_mutex_request(T_event_table *table, nxd_env *environment)
{
    if (!table || (table->kind != 2 && table->kind != 3))
        return;
    environment = ev_environment(environment);
    std::unique_lock<std::mutex> guard(table->guard);
    int index = find_entry(table, environment);
    if (index < 0) {
        error_debug_hook(0, 0, "T_event_mutex_request: environment not attached");
        return;
    }
    MutexEntry &e = table->entries[static_cast<size_t>(index)];
    if (e.pending)
        return; // counted once
    ++table->busy;
    // busy already includes this request, so 1 means nobody else is waiting or running. A request
    // made from inside the entry's own callback makes it 2 and is queued for another turn.
    if (table->busy > 1 || table->locked) {
        e.pending = true;
        table->queue.push_back(index);
        return;
    }
    e.running = true;
    run_entry(table, guard, index);
}

extern "C" int T_event_mutex_lock(T_event_table *table)
{
    if (!table || (table->kind != 2 && table->kind != 3))
        return -1;
    std::unique_lock<std::mutex> guard(table->guard);
    // Queued callbacks go before waiting lockers: the lock is taken only when busy has dropped to
    // 0.
    while (table->locked || table->busy > 0) {
        // Tested again before each wait, because the holder and the queue may have changed since
        // the last one. A thread that already holds the lock gets -1 instead of sleeping for ever.
        if (waiting_blocks_itself(table))
            return -1;
        table->done.wait(guard);
    }
    table->locked = true;
    table->locker = pthread_self();
    return 0;
}

// Also fails while callbacks are only queued, so it does not overtake them.
extern "C" int T_event_mutex_trylock(T_event_table *table)
{
    if (!table || (table->kind != 2 && table->kind != 3))
        return -1;
    std::lock_guard<std::mutex> guard(table->guard);
    if (table->locked || table->busy > 0)
        return -1;
    table->locked = true;
    table->locker = pthread_self();
    return 0;
}

extern "C" void T_event_mutex_unlock(T_event_table *table)
{
    if (!table || (table->kind != 2 && table->kind != 3))
        return;
    std::lock_guard<std::mutex> guard(table->guard);
    if (!table->locked)
        return;
    // Must come before hand_next, which hands nothing over while locked is set.
    table->locked = false;
    hand_next(table);
    if (!table->locked && table->busy == 0)
        table->done.notify_all();
}
