// Events raised from any thread and delivered on the loop that owns them: each
// raise is one datagram on the environment's event pipe, read by a socket
// handler on the loop's thread.
#include "nxu/evstate.h"

#include "nxu/error.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

struct T_event_table {
    int kind;
    nxd_env *environment;
    int capacity;
    std::vector<T_event_fn> callbacks;
    std::vector<void *> users;
    int registered;
    int pipe_writer;
};

namespace {

// One raised event as it travels through the pipe.
struct Raised {
    T_event_table *table;
    int index;
    void *argument;
};

bool is_live(T_event_state *st, T_event_table *table)
{
    return std::find(st->tables.begin(), st->tables.end(), table) != st->tables.end();
}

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
    if (t->kind != 1) {
        error_debug_hook(0, 0, "ev_handler : wrong type");
        return;
    }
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
    nx_set_nonblocking(p[0]);
    st->event_pipe[0] = p[0];
    st->event_pipe[1] = p[1];
    if (T_event_set_read(environment, p[0], ev_handler, st) != 0) {
        ev_close_event_pipe(st);
        return false;
    }
    return true;
}

} // namespace

void ev_close_event_pipe(T_event_state *st)
{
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
    t->kind = kind;
    t->environment = environment;
    t->capacity = capacity;
    t->callbacks.assign(static_cast<size_t>(capacity), nullptr);
    t->users.assign(static_cast<size_t>(capacity), nullptr);
    t->registered = 0;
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
    if (!table || index < 0 || index >= table->capacity || !callback)
        return -1;
    if (!table->callbacks[static_cast<size_t>(index)])
        ++table->registered;
    table->callbacks[static_cast<size_t>(index)] = callback;
    table->users[static_cast<size_t>(index)] = user;
    return 0;
}

extern "C" int T_event_unbind_event(T_event_table *table, int index)
{
    if (!table || index < 0 || index >= table->capacity)
        return -1;
    if (table->callbacks[static_cast<size_t>(index)])
        --table->registered;
    table->callbacks[static_cast<size_t>(index)] = nullptr;
    table->users[static_cast<size_t>(index)] = nullptr;
    return 0;
}

extern "C" int T_event_raise_event(T_event_table *table, int index, void *argument)
{
    if (!table || index < 0 || index >= table->capacity)
        return -1;
    Raised r{table, index, argument};
    ssize_t n;
    do {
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
    T_event_state *st = ev_state(table->environment);
    if (st) {
        std::lock_guard<std::recursive_mutex> g(st->mtx);
        auto it = std::find(st->tables.begin(), st->tables.end(), table);
        if (it != st->tables.end()) {
            st->tables.erase(it);
            if (--st->event_pipe_users <= 0) {
                T_event_clear_set(table->environment, st->event_pipe[0], T_EVENT_READ);
                ev_close_event_pipe(st);
            }
        }
    }
    delete table;
}
