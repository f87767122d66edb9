// The loop itself: environment state, timers, socket handlers, the socket
// worker thread and the main loop that dispatches on the loop's thread.
#include "nxu/evstate.h"

#include "nxu/error.h"
#include "nxu/nxd_env.h"
#include "nxu/theap.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Event objects

bool NxEvent::open(bool manual_reset)
{
    std::lock_guard<std::mutex> g(m_);
    // Opening an event that is already open succeeds and keeps its mode and state, so a caller may
    // repeat a setup that got only part of the way.
    if (rd_ >= 0)
        return true;
    int p[2];
    if (pipe2(p, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    rd_ = p[0];
    wr_ = p[1];
    manual_ = manual_reset;
    signalled_ = false;
    return true;
}

void NxEvent::close()
{
    std::lock_guard<std::mutex> g(m_);
    if (rd_ >= 0) {
        ::close(rd_);
        ::close(wr_);
    }
    rd_ = wr_ = -1;
    signalled_ = false;
}

bool NxEvent::set()
{
    std::lock_guard<std::mutex> g(m_);
    if (wr_ < 0)
        return false;
    // The pipe holds at most one byte: it is written on the change from clear to set, and setting
    // a set event again succeeds without a write. Repeated calls can therefore not fill the pipe.
    if (signalled_)
        return true;
    char b = 1;
    if (write(wr_, &b, 1) != 1)
        return false;
    signalled_ = true;
    return true;
}

void NxEvent::reset()
{
    std::lock_guard<std::mutex> g(m_);
    if (rd_ < 0 || !signalled_)
        return;
    char b[16];
    // The read end does not block, so this loop ends with an error from read() once the pipe is
    // empty. The pipe must be empty before signalled_ goes false, or poll() would still report the
    // event.
    while (read(rd_, b, sizeof b) > 0) {
    }
    signalled_ = false;
}

bool NxEvent::is_set()
{
    std::lock_guard<std::mutex> g(m_);
    return signalled_;
}

// Returns 1 when the event is set, 2 when the stop handle is ready, 0 on timeout and -1 on
// failure. When both are ready the event wins, because it is looked at first. A negative timeout
// waits without limit, and a negative stop handle is left out of the poll.
int NxEvent::wait(int timeout_ms, nx_handle stop)
{
    struct pollfd p[2] = {{handle(), POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        int n = poll(p, stop >= 0 ? 2 : 1, timeout_ms);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            return 0;
        if (p[0].revents & (POLLERR | POLLNVAL))
            return -1;
        if (p[0].revents & POLLIN) {
            // An event that was not opened as manual-reset is used up by the wait that sees it. A
            // manual one stays set until someone calls reset().
            if (!manual_)
                reset();
            return 1;
        }
        return 2;
    }
}

// ---------------------------------------------------------------------------
// Where an environment keeps the loop's state

namespace {

constexpr int kHandlerBuckets = 256;

// Guards every environment's state pointer: the default environment is
// published before its state is made, so first uses may race.
std::mutex slot_mutex;

// The environment's slot for the loop's state.
void *&ev_slot(nxd_env *environment)
{
    // Callers hold slot_mutex while they read or write through this reference.
    return environment->events;
}

} // namespace

nxd_env *ev_environment(nxd_env *environment)
{
    return nxd_env_get(environment);
}

// Finds the environment's loop state, making it on first use. Null means that there is no
// environment or that the state could not be made.
T_event_state *ev_state(nxd_env *environment)
{
    environment = ev_environment(environment);
    if (!environment)
        return nullptr;
    {
        // This lock has to end before T_env_new runs, which takes the same non-recursive mutex
        // itself.
        std::lock_guard<std::mutex> g(slot_mutex);
        if (void *st = ev_slot(environment))
            return static_cast<T_event_state *>(st);
    }
    if (T_env_new(environment) != 0)
        return nullptr;
    // The slot is read again because T_env_new also reports success when another thread's state
    // got there first; the caller must get the state that was kept.
    std::lock_guard<std::mutex> g(slot_mutex);
    return static_cast<T_event_state *>(ev_slot(environment));
}

// ---------------------------------------------------------------------------
// Time

namespace {

double (*clock_hook)(void) = nullptr;

double now_ms()
{
    if (clock_hook)
        return clock_hook();
    struct timeval tv;
    nx_gettimeofday(&tv);
    // Milliseconds as a double: 2 s and 500000 us give 2000.0 + 500.0 = 2500.0.
    return static_cast<double>(tv.tv_sec) * 1000.0 + static_cast<double>(tv.tv_usec) * 0.001;
}

// A timer is known by its callback and user data.
uint32_t timer_hash(uintptr_t p, void *)
{
    const auto *t = reinterpret_cast<const TimerRecord *>(p);
    // Uses the same two fields as timer_compare, so timers that compare equal also hash equal.
    // With callback 0x1000 and user 0x40, h is 0x1000 ^ 0x10 = 0x1010, and folding in h >> 7 =
    // 0x20 gives 0x1030.
    uintptr_t h = reinterpret_cast<uintptr_t>(t->callback) ^ (reinterpret_cast<uintptr_t>(t->user) >> 2);
    return static_cast<uint32_t>(h | (h >> 7));
}

int timer_compare(uintptr_t a, uintptr_t b, void *)
{
    const auto *x = reinterpret_cast<const TimerRecord *>(a);
    const auto *y = reinterpret_cast<const TimerRecord *>(b);
    // Zero means equal. Due time and repeat take no part, which lets T_event_cancel_sched search
    // with a probe that holds just the callback and user data.
    return !(x->callback == y->callback && x->user == y->user);
}

void timer_release(void *p)
{
    free(p);
}

// A timer is out of the heap while its callback runs, so a heap search cannot find it. This test
// is how scheduling and cancelling notice that they concern the timer now running.
bool is_running(T_event_state *st, void (*callback)(), void *user)
{
    return st->running_timer && st->running_timer->callback == callback && st->running_timer->user == user;
}

} // namespace

// Due times are stored as absolute values of the clock in use at scheduling, so timers pending
// across a change of hook are compared with the new clock. Null goes back to the system time.
extern "C" void T_event_set_clock(double (*now)(void))
{
    clock_hook = now;
}

// ---------------------------------------------------------------------------
// Environment

int T_env_new(nxd_env *environment)
{
    environment = ev_environment(environment);
    if (!environment)
        return -1;
    // The state is built without holding slot_mutex and is put into the slot as the last step, so
    // other threads see either no state or a complete one.
    auto *st = new (std::nothrow) T_event_state;
    if (!st)
        return -1;
    st->heap = heap_create(environment, timer_hash, timer_compare, timer_release);
    if (!st->heap) {
        if (error_log_verbose)
            error_log_print(0, 0, "T_env_new: heap_create failed");
        delete st;
        return -1;
    }
    st->handlers = hash_new(kHandlerBuckets, nullptr, nullptr, nullptr);
    if (!st->handlers) {
        if (error_log_verbose)
            error_log_print(0, 0, "T_env_new: hash_create failed");
        heap_destroy(st->heap);
        delete st;
        return -1;
    }
    std::lock_guard<std::mutex> g(slot_mutex);
    void *&slot = ev_slot(environment);
    if (slot) {
        // Made meanwhile by another first use: keep that one.
        hash_destroy(st->handlers);
        heap_destroy(st->heap);
        delete st;
        return 0;
    }
    slot = st;
    return 0;
}

// Deletes the state without taking its mutex, so no loop, worker or other caller may still be
// using it.
void T_env_free(nxd_env *environment)
{
    environment = ev_environment(environment);
    if (!environment)
        return;
    T_event_state *st;
    {
        std::lock_guard<std::mutex> g(slot_mutex);
        st = static_cast<T_event_state *>(ev_slot(environment));
        // Emptying the slot under the lock makes a second call find null and return, so the state
        // is deleted once.
        ev_slot(environment) = nullptr;
    }
    if (!st)
        return;
    ev_free_records(st);
    ev_close_event_pipe(st);
    // The hash table stores the handlers as plain integers and was made without callbacks, so the
    // handlers are deleted through handler_list.
    for (SocketHandler *h : st->handler_list)
        delete h;
    hash_destroy_env(environment, st->handlers);
    heap_destroy(st->heap);
    delete st;
}

void ev_changed(T_event_state *st)
{
    // Outside a dispatch no byte is sent. The worker then sees a change when it next rebuilds its
    // poll list, or sooner if the caller uses T_event_wakeup. Callers hold st->mtx.
    if (st->in_dispatch && st->wake[0] >= 0) {
        char zero = 0;
        // The send must not block, since the mutex is held. If the socket buffer is full the byte
        // is lost without harm: the bytes already queued wake the worker just as well.
        send(st->wake[0], &zero, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        st->wake_pending = true;
    }
}

extern "C" void T_event_wakeup(nxd_env *environment)
{
    T_event_state *st = ev_state(environment);
    if (!st)
        return;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    if (st->wake[0] < 0)
        return;
    char zero = 0;
    send(st->wake[0], &zero, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    st->wake_pending = true;
}

// ---------------------------------------------------------------------------
// Timers

extern "C" int T_event_do_sched(nxd_env *environment, timer_heap *heap, double due, double repeat,
                                void (*callback)(), void *user, int environment_first)
{
    T_event_state *st = ev_state(environment);
    if (!st || !callback)
        return -1;
    // The mutex is recursive because timer and socket callbacks run with it held and may call back
    // into these functions.
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    auto *t = static_cast<TimerRecord *>(calloc(1, sizeof(TimerRecord)));
    if (!t) {
        if (error_log_verbose)
            error_log_print(0, 0, "T_event_do_sched: calloc()");
        return -1;
    }
    *t = TimerRecord{repeat > 0 ? repeat : 0, environment_first, callback, user};
    // On success the heap owns the record; on failure it is still ours to free. A null heap
    // argument stands for the state's own heap.
    if (heap_insert(environment, heap ? heap : st->heap, due, t) != 0) {
        if (error_log_verbose)
            error_log_print(0, 0, "T_event_do_sched: heap_insert()");
        free(t);
        return -1;
    }
    // A callback that schedules its own callback and user data again replaces its running timer.
    // Without the mark, a repeating timer would also be put back by T_event_run_scheds and be
    // pending twice.
    if (is_running(st, callback, user))
        st->running_superseded = true;
    ev_changed(st);
    return 0;
}

extern "C" int T_event_sched(nxd_env *environment, double delay, T_event_timer_fn callback, void *user)
{
    return T_event_do_sched(environment, nullptr, now_ms() + delay, 0, reinterpret_cast<void (*)()>(callback),
                            user, 0);
}

extern "C" int T_event_sched_env(nxd_env *environment, double delay, T_event_env_timer_fn callback, void *user)
{
    return T_event_do_sched(environment, nullptr, now_ms() + delay, 0, reinterpret_cast<void (*)()>(callback),
                            user, 1);
}

// The first run comes one interval from now, not at once. An interval of zero or less becomes a
// repeat of 0, which makes a one-shot timer.
extern "C" int T_event_sched_every(nxd_env *environment, double interval, T_event_timer_fn callback, void *user)
{
    return T_event_do_sched(environment, nullptr, now_ms() + interval, interval,
                            reinterpret_cast<void (*)()>(callback), user, 0);
}

extern "C" int T_event_cancel_sched(nxd_env *environment, T_event_timer_fn callback, void *user)
{
    T_event_state *st = ev_state(environment);
    if (!st)
        return 0;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    TimerRecord probe{0, 0, reinterpret_cast<void (*)()>(callback), user};
    // Cancelling from within the timer's own callback cannot take it out of the heap, so the mark
    // stops the repeat instead. The return value still tells only what heap_delete found.
    if (is_running(st, probe.callback, user))
        st->running_superseded = true;
    int removed = heap_delete(environment, st->heap, &probe);
    if (removed)
        ev_changed(st);
    return removed;
}

// The result of the cancel is ignored, so this also schedules a timer that was not pending. The
// new timer is one-shot even if the old one repeated.
extern "C" int T_event_resched(nxd_env *environment, double delay, T_event_timer_fn callback, void *user)
{
    T_event_cancel_sched(environment, callback, user);
    return T_event_sched(environment, delay, callback, user);
}

// Runs the timers that are due and returns the milliseconds until the next one, or 0 when none is
// left. The worker reads 0 as "wait without limit", so a timer already due again is reported as
// 0.000001 rather than 0.
extern "C" double T_event_run_scheds(nxd_env *environment)
{
    environment = ev_environment(environment);
    T_event_state *st = ev_state(environment);
    if (!st)
        return 0;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    // The time is read once, so slow callbacks do not move the limit of this pass. With now =
    // 1000, a timer due at 930 that repeats every 50 runs once and goes back in at 1050; the
    // missed 980 is not made up.
    const double now = now_ms();
    double due = 0;
    while (heap_peek(st->heap, &due) && due <= now) {
        auto *t = static_cast<TimerRecord *>(heap_pop(st->heap, nullptr));
        // A callback may itself call T_event_run_scheds, so the outer timer and its mark are saved
        // here and put back after the call.
        TimerRecord *outer = st->running_timer;
        bool outer_superseded = st->running_superseded;
        st->running_timer = t;
        st->running_superseded = false;
        if (t->environment_first)
            reinterpret_cast<T_event_env_timer_fn>(t->callback)(environment, t->user);
        else
            reinterpret_cast<T_event_timer_fn>(t->callback)(t->user);
        // Read after the callback, which may have cancelled or rescheduled its own timer. The
        // record is still valid here because it is out of the heap and is freed below at the
        // earliest.
        bool again = t->repeat > 0 && !st->running_superseded;
        st->running_timer = outer;
        st->running_superseded = outer_superseded;
        // Next due one interval after this run, however late this run was.
        if (!again || heap_insert(environment, st->heap, now + t->repeat, t) != 0)
            free(t);
    }
    if (!heap_peek(st->heap, &due))
        return 0;
    // The clock is read afresh, as the callbacks may have used up part of the time left.
    double left = due - now_ms();
    return left > 0 ? left : 0.000001;
}

extern "C" void T_event_clear_scheds(nxd_env *environment)
{
    T_event_state *st = ev_state(environment);
    if (!st)
        return;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    while (void *t = heap_pop(st->heap, nullptr))
        free(t);
    // The running timer has already been popped, so emptying the heap misses it; the mark keeps it
    // from being put back.
    if (st->running_timer)
        st->running_superseded = true;
    ev_changed(st);
}

extern "C" void *T_event_next_timer(void)
{
    T_event_state *st = ev_state(nullptr);
    if (!st)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    // The record is looked at, not popped: the heap still owns it, and the pointer is good only
    // until that timer runs or is cancelled.
    return heap_peek(st->heap, nullptr);
}

// ---------------------------------------------------------------------------
// Socket handlers

namespace {

uint32_t handler_key(int socket, int kind)
{
    // The kind goes into the top two bits and the socket into the lower thirty, so one socket has
    // a separate handler for each kind. Socket 5 with kind 1 gives 0x40000005.
    return (static_cast<uint32_t>(socket) & 0x3fffffffu) | (static_cast<uint32_t>(kind) << 30);
}

SocketHandler *find_handler(T_event_state *st, int socket, int kind)
{
    return reinterpret_cast<SocketHandler *>(hash_find(st->handlers, handler_key(socket, kind)));
}

// Puts the handler's socket into its kind's set; false when the set is full.
bool enter_set(T_event_state *st, SocketHandler *h)
{
    if (h->in_set)
        return true;
    std::vector<int> &set = st->sets[h->kind];
    if (set.size() >= T_EVENT_MAX_SOCKETS)
        return false;
    set.push_back(h->socket);
    h->in_set = true;
    // This mark only rises here, and leave_set does not lower it.
    if (h->socket > st->highest_socket)
        st->highest_socket = h->socket;
    // The worker compares this counter before and after its poll to tell whether the sets it
    // polled are still the current ones.
    ++st->generation;
    ev_changed(st);
    return true;
}

void leave_set(T_event_state *st, SocketHandler *h)
{
    if (!h->in_set)
        return;
    std::vector<int> &set = st->sets[h->kind];
    for (size_t i = 0; i < set.size(); ++i) {
        if (set[i] == h->socket) {
            set.erase(set.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    // The handler and its callbacks stay; just the watching ends. Later enter_set can put the
    // socket back.
    h->in_set = false;
    ++st->generation;
    ev_changed(st);
}

// Deletes the handler for good. It must have left its set before, or the worker would go on
// polling a socket that has no handler.
void drop_handler(T_event_state *st, SocketHandler *h)
{
    hash_delete(st->handlers, handler_key(h->socket, h->kind));
    auto &list = st->handler_list;
    // The last entry fills the gap, which avoids shifting the list. Dropping index 1 of 4 moves
    // the entry at index 3 to 1 and sets its list_index to 1. If the handler is itself the last
    // entry, both assignments change nothing.
    list[h->list_index] = list.back();
    list[h->list_index]->list_index = h->list_index;
    list.pop_back();
    delete h;
}

} // namespace

extern "C" int T_event_do_set(nxd_env *environment, int socket, T_event_socket_fn callback, void *user, int kind,
                              intptr_t extra)
{
    T_event_state *st = ev_state(environment);
    // The range check on kind matters because it indexes st->sets below.
    if (!st || socket < 0 || kind < T_EVENT_READ || kind > T_EVENT_EXCEPT || !callback)
        return -1;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    SocketHandler *h = find_handler(st, socket, kind);
    bool fresh = !h;
    if (fresh) {
        // The limit is tested before anything is allocated. As the mutex stays held, the enter_set
        // at the end then cannot fail, which is why its result is not looked at.
        if (st->sets[kind].size() >= T_EVENT_MAX_SOCKETS) {
            error_debug_hook(0, 0, "T_event_do_set: more than %d sockets", T_EVENT_MAX_SOCKETS);
            return -1;
        }
        h = new (std::nothrow) SocketHandler;
        if (!h) {
            if (error_log_verbose)
                error_log_print(0, 0, "T_event_do_set: calloc(1,%d)", static_cast<int>(sizeof(SocketHandler)));
            return -1;
        }
        h->socket = socket;
        h->kind = kind;
        if (hash_insert(environment, st->handlers, handler_key(socket, kind), reinterpret_cast<uintptr_t>(h)) < 0) {
            if (error_log_verbose)
                error_log_print(0, 0, "T_event_do_set: hash_insert()");
            delete h;
            return -1;
        }
        h->list_index = st->handler_list.size();
        st->handler_list.push_back(h);
    } else if (!h->in_set && st->sets[kind].size() >= T_EVENT_MAX_SOCKETS) {
        error_debug_hook(0, 0, "T_event_do_set: more than %d sockets", T_EVENT_MAX_SOCKETS);
        return -1;
    }
    if (h->suspended || h->removed) {
        // A handler set again after a suspension or a removal starts a new list;
        // a dispatch running the old list stops.
        h->list.clear();
        h->suspended = false;
        h->removed = false;
        h->list_replaced = true;
    }
    // New callbacks go to the front, so the latest one set runs first. A dispatch under way works
    // on its own copy of the list and does not run this one until the socket is ready again.
    h->list.insert(h->list.begin(), SocketCallback{callback, user, extra});
    enter_set(st, h);
    return 0;
}

extern "C" int T_event_set_read(nxd_env *environment, int socket, T_event_socket_fn callback, void *user)
{
    return T_event_do_set(environment, socket, callback, user, T_EVENT_READ, 0);
}

extern "C" int T_event_set_write(nxd_env *environment, int socket, T_event_socket_fn callback, void *user)
{
    return T_event_do_set(environment, socket, callback, user, T_EVENT_WRITE, 0);
}

extern "C" int T_event_set_except(nxd_env *environment, int socket, T_event_socket_fn callback, void *user)
{
    return T_event_do_set(environment, socket, callback, user, T_EVENT_EXCEPT, 0);
}

extern "C" void T_event_clear_set(nxd_env *environment, int socket, int kind)
{
    T_event_state *st = ev_state(environment);
    if (!st)
        return;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    SocketHandler *h = find_handler(st, socket, kind);
    if (!h)
        return;
    // The socket leaves the set at once in both cases, even when the handler itself has to live
    // until its dispatch ends.
    leave_set(st, h);
    // A handler whose callbacks run now is freed by that dispatch; any other at once.
    if (h == st->dispatching)
        h->removed = true;
    else
        drop_handler(st, h);
}

extern "C" void T_event_suspend_set(nxd_env *environment, int socket, int kind)
{
    T_event_state *st = ev_state(environment);
    if (!st)
        return;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    if (SocketHandler *h = find_handler(st, socket, kind)) {
        // The callbacks are kept for T_event_resume_set. Calling T_event_do_set on a suspended
        // handler instead throws them away and starts a new list.
        h->suspended = true;
        leave_set(st, h);
    }
}

extern "C" void T_event_resume_set(nxd_env *environment, int socket, int kind)
{
    T_event_state *st = ev_state(environment);
    if (!st)
        return;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    SocketHandler *h = find_handler(st, socket, kind);
    // A handler marked removed is just waiting for its dispatch to delete it, so resuming does not
    // bring it back; T_event_do_set does.
    if (!h || h->removed)
        return;
    if (!enter_set(st, h)) {
        error_debug_hook(0, 0, "T_event_resume_set: more than %d sockets", T_EVENT_MAX_SOCKETS);
        return;
    }
    // Cleared only after the socket is back in its set: with a full set the handler stays
    // suspended and can be resumed later.
    h->suspended = false;
}

extern "C" void T_event_suspend_all(nxd_env *environment)
{
    T_event_state *st = ev_state(environment);
    if (!st)
        return;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    for (SocketHandler *h : st->handler_list) {
        h->suspended = true;
        // The sets are emptied as a whole below, so in_set is cleared here by hand. This gives one
        // generation step and at most one wake-up for all handlers together.
        h->in_set = false;
    }
    for (auto &set : st->sets)
        set.clear();
    ++st->generation;
    ev_changed(st);
}

// ---------------------------------------------------------------------------
// The socket worker

namespace {

void drain_wake(T_event_state *st)
{
    char b[1024];
    while (recv(st->wake[1], b, sizeof b, MSG_DONTWAIT) > 0) {
    }
}

const short kPollEvents[3] = {POLLIN, POLLOUT, POLLPRI};
// Indexed by kind, like kPollEvents. Hang-ups and errors count as ready for reading and writing,
// so that the callback runs and learns of them from its own I/O call.
const short kReadyEvents[3] = {POLLIN | POLLHUP | POLLERR, POLLOUT | POLLHUP | POLLERR, POLLPRI};

// Made by NT_add_socket_client and deleted by the new thread; if the thread cannot be started, the
// creator deletes it.
struct WorkerArgs {
    nxd_env *environment;
    T_event_state *st;
};

// Polls the sockets for the loop: it polls without the mutex, stores what is ready, sets
// socket_event and then waits for resume_event, so it does not poll again while the loop
// dispatches. Returns 0 when told to stop and 1 on failure.
int socket_worker_run(T_event_state *st)
{
    std::unique_lock<std::recursive_mutex> lock(st->mtx);
    // Counted down again by NT_mainloop_cleanup.
    ++st->worker_users;
    std::vector<struct pollfd> pfds;
    for (;;) {
        // The bytes queued so far stand for changes that the poll list built below takes in, so
        // they are dropped to spare a needless wake-up.
        if (st->wake_pending.exchange(false))
            drain_wake(st);
        if (st->exit_requested) {
            if (error_log_verbose)
                error_log_print(0, 0, "socket_worker: exitting...");
            return 0;
        }
        int timeout = -1;
        // The fraction is cut off, so 29.6 ms becomes 29 and the loop may get its turn slightly
        // early; it then finds nothing due and reports the rest. The tiny value for a timer
        // already due becomes 0, so poll() returns at once. Values above INT_MAX are capped.
        if (st->next_timeout != 0)
            timeout = st->next_timeout >= INT_MAX ? INT_MAX : static_cast<int>(st->next_timeout);
        pfds.clear();
        size_t ends[3];
        for (int k = 0; k < 3; ++k) {
            for (int fd : st->sets[k])
                pfds.push_back({fd, kPollEvents[k], 0});
            // Marks where each kind's entries stop. Two read sockets, no write socket and one
            // except socket give 2, 2 and 3, with the wake-up socket at index 3. A socket watched
            // for two kinds has two entries.
            ends[k] = pfds.size();
        }
        pfds.push_back({st->wake[1], POLLIN, 0});
        // Taken while the mutex is still held, so it belongs to exactly the sets copied above.
        unsigned generation = st->generation;
        lock.unlock();

        int n = poll(pfds.data(), pfds.size(), timeout);
        lock.lock();
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_debug_hook(0, 0, "socket_worker (%d): select failed", static_cast<int>(gettid()));
            return 1;
        }
        bool wake_ready = pfds.back().revents != 0;
        if (wake_ready)
            drain_wake(st);
        std::vector<int> ready[3];
        bool bad = false;
        size_t begin = 0;
        for (int k = 0; k < 3; ++k) {
            for (size_t i = begin; i < ends[k]; ++i) {
                if (pfds[i].revents & POLLNVAL)
                    bad = true;
                else if (pfds[i].revents & kReadyEvents[k])
                    ready[k].push_back(pfds[i].fd);
            }
            begin = ends[k];
        }
        if (bad) {
            // A socket closed while still watched: harmless when the sets changed meanwhile.
            if (generation != st->generation)
                continue;
            error_debug_hook(0, 0, "socket_worker (%d): select failed", static_cast<int>(gettid()));
            return 1;
        }
        bool any = !ready[0].empty() || !ready[1].empty() || !ready[2].empty();
        // A timeout gives n == 0 and goes on with empty ready lists: setting socket_event is also
        // how the loop learns that timers are due.
        if (n > 0 && !any)
            continue; // only the wake-up socket
        for (int k = 0; k < 3; ++k)
            st->ready[k].swap(ready[k]);
        // The mutex must be free from here on, because the loop needs it to dispatch before it can
        // set resume_event.
        lock.unlock();
        if (!st->socket_event.set())
            error_debug_hook(0, 0, "socket_worker (%d): SetEvent(SOCKET_EVENT) failed",
                             static_cast<int>(gettid()));
        int r = st->resume_event.wait(-1, st->stop_event.handle());
        if (r == 1) {
            // The event is manual-reset; left set, it would let the next wait pass before the loop
            // had finished its dispatch.
            st->resume_event.reset();
            lock.lock();
            continue;
        }
        if (r == 2) {
            if (error_log_verbose)
                error_log_print(0, 0, "socket_worker: exitting...");
            lock.lock();
            return 0;
        }
        error_debug_hook(0, 0, "socket_worker: wait failed");
        lock.lock();
        return 1;
    }
}

void *socket_worker(void *arg)
{
    auto *a = static_cast<WorkerArgs *>(arg);
    T_event_state *st = a->st;
    delete a;
    socket_worker_run(st);
    // Set as the last step, whether the worker stopped or failed. The loop watches this event
    // through the record added in NT_add_socket_client, which leads to worker_ended.
    st->worker_end.set();
    return nullptr;
}

void worker_ended(void *environment)
{
    T_event_mainloop(static_cast<nxd_env *>(environment));
}

} // namespace

// Starts the worker thread with its events and wake-up sockets. Returns 1 when the worker runs,
// also if it did so before, and 0 on failure. What was opened before a failure stays open and is
// used by the next try.
extern "C" int NT_add_socket_client(nxd_env *environment)
{
    environment = ev_environment(environment);
    T_event_state *st = ev_state(environment);
    if (!st)
        return 0;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    if (st->worker_started)
        return 1;
    if (!st->socket_event.open(true)) {
        error_debug_hook(0, 0, "NT_add_socket_client Create socket event failed");
        return 0;
    }
    if (!st->resume_event.open(true) || !st->stop_event.open(true) || !st->worker_end.open(true)) {
        error_debug_hook(0, 0, "NT_add_socket_client Create socket synch event failed");
        return 0;
    }
    if (st->wake[0] < 0) {
        int w[2];
        if (nx_stream_socketpair(w) != 0 || !nx_set_nonblocking(w[0]) || !nx_set_nonblocking(w[1])) {
            error_debug_hook(0, 0, "NT_add_socket_client: failed to create signals socket");
            return 0;
        }
        st->wake[0] = w[0];
        st->wake[1] = w[1];
    }
    auto *watch = new (std::nothrow) HandleRecord;
    if (!watch) {
        error_debug_hook(0, 0, "NT_add_socket_client Create socket thread failed");
        return 0;
    }
    watch->kind = 3;
    watch->handle = st->worker_end.handle();
    watch->callback = worker_ended;
    watch->user = environment;
    if (!ev_add_record(st, watch)) {
        delete watch;
        error_debug_hook(0, 0, "NT_add_socket_client Create socket thread failed");
        return 0;
    }
    // An abort left over from an earlier worker would make the main loop return on its first turn.
    st->aborted = false;
    auto *args = new (std::nothrow) WorkerArgs{environment, st};
    if (!args || pthread_create(&st->worker, nullptr, socket_worker, args) != 0) {
        delete args;
        // The record is already in st->records, so it is marked for the loop's sweep or
        // ev_free_records to free, not deleted here.
        watch->removed = true;
        error_debug_hook(0, 0, "NT_add_socket_client Create socket thread failed");
        return 0;
    }
    st->worker_started = true;
    st->worker_watch = watch;
    return 1;
}

bool ev_on_loop_thread(T_event_state *st)
{
    // loop_thread has a meaning only while a loop runs, so the flag is tested first.
    return st->loop_running && pthread_equal(st->loop_thread, pthread_self());
}

extern "C" void T_event_mainloop(nxd_env *environment)
{
    T_event_state *st = ev_state(environment);
    // The worker also ends after an ordinary stop; that is not counted as an abort.
    if (!st || st->exit_requested)
        return;
    st->aborted = true;
    if (error_log_verbose)
        error_log_print(0, 0, "T_event_mainloop: socket thread aborted");
}

extern "C" void T_event_stop(nxd_env *environment)
{
    T_event_state *st = ev_state(environment);
    if (!st)
        return;
    // The flag is set before the wake-up so that the woken worker sees it. The worker then ends
    // and sets worker_end, which in turn gets the main loop out of its own poll to see the flag.
    st->exit_requested = true;
    T_event_wakeup(environment);
}

extern "C" void NT_mainloop_cleanup(nxd_env *environment)
{
    T_event_state *st = ev_state(environment);
    if (!st)
        return;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    if (error_log_verbose)
        error_log_print(0, 0, "NT_mainloop_cleanup: env 0x%lx re_cnt %d",
                        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(environment)), st->worker_users);
    // Anything still in use by another counted worker stays. If the worker never got as far as
    // counting itself, the count drops to -1, the cleanup goes on and the count is put back to 0.
    if (--st->worker_users > 0)
        return;
    st->worker_users = 0;
    ev_free_records(st);
    // ev_free_records has just dealt with this record, so the pointer must not be kept.
    st->worker_watch = nullptr;
    st->socket_event.close();
    st->resume_event.close();
    st->stop_event.close();
    st->worker_end.close();
    if (st->wake[0] >= 0) {
        close(st->wake[0]);
        close(st->wake[1]);
        // The -1 tells NT_add_socket_client to make a new pair, and ev_changed and T_event_wakeup
        // to send nothing.
        st->wake[0] = st->wake[1] = -1;
    }
    st->wake_pending = false;
    for (auto &r : st->ready)
        r.clear();
}

// ---------------------------------------------------------------------------
// The main loop

namespace {

// Runs the callbacks of the sockets the worker found ready, kind by kind. The caller holds
// st->mtx, which stays held during the callbacks.
void dispatch_sockets(T_event_state *st)
{
    for (int k = 0; k < 3; ++k) {
        std::vector<int> ready;
        ready.swap(st->ready[k]);
        for (int fd : ready) {
            // Looked up afresh for each socket, since an earlier callback in this pass may have
            // cleared or suspended this handler.
            SocketHandler *h = find_handler(st, fd, k);
            if (!h)
                continue;
            if (h->removed) {
                drop_handler(st, h);
                continue;
            }
            if (h->suspended)
                continue;
            // The list may be replaced by a callback; run the one we started with.
            std::vector<SocketCallback> list = h->list;
            h->list_replaced = false;
            // While this is set, T_event_clear_set marks the handler instead of deleting it, so h
            // can still be read after each callback.
            st->dispatching = h;
            for (const SocketCallback &c : list) {
                c.callback(fd, c.user);
                if (h->removed || h->suspended || h->list_replaced)
                    break;
            }
            st->dispatching = nullptr;
            if (h->removed)
                drop_handler(st, h);
        }
    }
}

bool only_worker_left(T_event_state *st)
{
    // The worker's own record is there whenever the worker runs, so it must not count as work, or
    // the loop would never run out of it.
    for (HandleRecord *r : st->records)
        if (!r->removed && r != st->worker_watch)
            return false;
    return true;
}

} // namespace

extern "C" int T_event_NT_mainloop(nxd_env *environment)
{
    environment = ev_environment(environment);
    T_event_state *st = ev_state(environment);
    if (!st)
        return -1;
    std::vector<struct pollfd> pfds;
    std::vector<HandleRecord *> waited;
    st->loop_thread = pthread_self();
    st->loop_running = true;
    // Clears the flag on each way out of the loop, the failing ones included.
    struct Running {
        T_event_state *st;
        ~Running() { st->loop_running = false; }
    } running{st};
    for (;;) {
        std::unique_lock<std::recursive_mutex> lock(st->mtx);
        if (st->aborted || st->exit_requested)
            return 0;
        bool no_sockets = st->sets[0].empty() && st->sets[1].empty() && st->sets[2].empty();
        // With no other handle, no watched socket and no timer, nothing is left that could call
        // back, so the loop ends by itself.
        if (only_worker_left(st) && no_sockets && heap_count(st->heap) == 0)
            return 0;
        pfds.clear();
        waited.clear();
        pfds.push_back({st->socket_event.handle(), POLLIN, 0});
        for (HandleRecord *r : st->records) {
            if (r->removed)
                continue;
            pfds.push_back({r->handle, POLLIN, 0});
            // Kept in step with pfds, which has socket_event in front: pfds[i] belongs to waited[i
            // - 1].
            waited.push_back(r);
        }
        lock.unlock();

        // No timeout is needed here, because the worker's poll carries next_timeout and sets
        // socket_event when it runs out.
        int n = poll(pfds.data(), pfds.size(), -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_debug_hook(0, 0, "T_evenet_NT_mainloop: wait failed");
            return -1;
        }
        lock.lock();
        if (pfds[0].revents) {
            st->in_dispatch = true;
            dispatch_sockets(st);
            st->next_timeout = T_event_run_scheds(environment);
            st->in_dispatch = false;
            // This order matters: once resume_event is set, the worker may signal socket_event
            // again, and a reset coming after that would lose the signal.
            st->socket_event.reset();
            st->resume_event.set();
            continue;
        }
        // One handle is served per turn, the first in record order. Others that stay ready are
        // reported again by the next poll.
        HandleRecord *signalled = nullptr;
        for (size_t i = 1; i < pfds.size(); ++i) {
            if (pfds[i].revents) {
                signalled = waited[i - 1];
                break;
            }
        }
        // Records marked for removal are freed here, before the dispatch.
        for (size_t i = 0; i < st->records.size();) {
            HandleRecord *r = st->records[i];
            // The signalled record is spared even if marked, since it is still read below; a later
            // sweep frees it.
            if (r->removed && r != signalled) {
                st->records.erase(st->records.begin() + static_cast<std::ptrdiff_t>(i));
                ev_free_record(r);
            } else {
                ++i;
            }
        }
        if (signalled && !signalled->removed) {
            st->in_dispatch = true;
            ev_apply_record(environment, st, signalled);
            st->in_dispatch = false;
        }
        st->next_timeout = T_event_run_scheds(environment);
    }
}

extern "C" int T_event_run(nxd_env *environment)
{
    environment = ev_environment(environment);
    T_event_state *st = ev_state(environment);
    // One loop per environment at a time, from the first timers of a run on:
    // one due as the run starts may ask for another run before the loop is up.
    if (!st || st->run_active.exchange(true))
        return -1;
    struct Active {
        T_event_state *st;
        ~Active() { st->run_active = false; }
    } active{st};
    // Also refuses when the loop or the worker was started directly, without T_event_run.
    if (st->loop_running || st->worker_started)
        return -1;
    {
        std::lock_guard<std::recursive_mutex> g(st->mtx);
        // A stop asked for before this run is forgotten; one asked for by the
        // timers that fire right here ends the run before it waits for anything.
        st->exit_requested = false;
        // Has to come before the worker starts, which takes its first poll timeout from
        // next_timeout.
        st->next_timeout = T_event_run_scheds(environment);
    }
    if (!NT_add_socket_client(environment))
        return -1;
    int result = T_event_NT_mainloop(environment);
    // The worker may be blocked in either of two places: this call wakes it from its poll, and
    // stop_event gets it out of the wait for resume_event. Both are needed for the join to end.
    T_event_stop(environment);
    // Every thread the loop started ends before the loop returns.
    st->stop_event.set();
    pthread_join(st->worker, nullptr);
    st->worker_started = false;
    // Comes after the join, because it closes the events and sockets that the worker uses.
    NT_mainloop_cleanup(environment);
    // Left set, the flag would make a later direct call of T_event_NT_mainloop return at once.
    st->exit_requested = false;
    return result;
}
