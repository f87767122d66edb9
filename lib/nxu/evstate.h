// Inside of the event loop, shared by its source files; not for users of the loop.
#pragma once

#include "nxu/evloop.h"
#include "nxu/hash.h"

#include <atomic>
#include <mutex>
#include <string>
#include <pthread.h>
#include <vector>

// An event object on a pipe: its read end polls readable while the event is
// set. Manual-reset events stay set until reset; waiting on an automatic one
// resets it.
class NxEvent {
public:
    NxEvent() = default;
    NxEvent(const NxEvent &) = delete;
    NxEvent &operator=(const NxEvent &) = delete;
    ~NxEvent() { close(); }

    bool open(bool manual_reset);
    void close();
    bool is_open() const { return rd_ >= 0; }
    nx_handle handle() const { return rd_; }
    bool set();
    void reset();
    bool is_set();
    // Waits until the event is set (1), the optional stop handle is ready (2),
    // or the time-out (milliseconds, -1 none) passes (0); -1 on failure.
    int wait(int timeout_ms, nx_handle stop = NX_NO_HANDLE);

private:
    std::mutex m_;
    int rd_ = -1;
    int wr_ = -1;
    bool manual_ = true;
    bool signalled_ = false;
};

// A file reader: its thread reads into the buffer, raises data-ready and waits
// for the loop to hand the buffer back.
struct FileReader {
    nxd_env *environment = nullptr;
    nx_handle file = NX_NO_HANDLE;
    int kind = 1;
    T_event_file_fn callback = nullptr;
    T_event_file_ex_fn callback_ex = nullptr;
    void *user = nullptr;
    NxEvent ready;
    NxEvent handback;
    NxEvent stop;
    std::vector<char> buffer;
    int count = 0;
    pthread_t thread{};
    bool started = false;
    NxEvent thread_end;
};

// One wait-array entry besides the socket event.
struct HandleRecord {
    int kind = 0;
    nx_handle handle = NX_NO_HANDLE;
    bool removed = false;
    bool once = false;
    bool close_handle = false; // the record owns the descriptor
    FileReader *reader = nullptr;      // kinds 1 and 4
    T_event_signal_fn handler = nullptr; // kinds 2 and 5
    int number = 0;                    // kind 2
    std::string path;                  // kind 2: the named event's place
    int keep_writer = -1;              // kind 2: keeps the named event open
    T_event_handle_fn callback = nullptr; // kinds 3 and 6
    void *user = nullptr;
    HandleRecord *reader_record = nullptr; // kind 3: the reader whose thread this is
};

struct SocketCallback {
    T_event_socket_fn callback;
    void *user;
    intptr_t extra;
};

struct SocketHandler {
    int socket = 0;
    int kind = 0;
    std::vector<SocketCallback> list; // newest first
    bool removed = false;
    bool suspended = false;
    bool list_replaced = false;
    bool in_set = false;
    size_t list_index = 0; // place in the state's handler list
};

struct TimerRecord {
    double repeat;
    int environment_first;
    void (*callback)();
    void *user;
};

struct T_event_state {
    // Guards the socket sets, the handle records and the flags the worker reads.
    std::recursive_mutex mtx;

    timer_heap *heap = nullptr;
    // Socket handlers by (socket AND 0x3fffffff) OR (kind << 30), and all of them in a list.
    hash_table *handlers = nullptr;
    std::vector<SocketHandler *> handler_list;

    std::vector<int> sets[3];  // master sets, insertion order
    std::vector<int> ready[3]; // the worker's findings for the loop
    unsigned generation = 0;   // bumped on every change of the master sets
    int highest_socket = -1;

    std::vector<HandleRecord *> records; // the wait array after the socket event
    NxEvent socket_event;
    NxEvent resume_event;
    NxEvent stop_event; // set when the loop ends: every thread it started leaves
    int wake[2] = {-1, -1}; // [0] written by the loop, [1] read by the worker
    NxEvent worker_end;
    pthread_t worker{};
    bool worker_started = false;
    HandleRecord *worker_watch = nullptr;
    SocketHandler *dispatching = nullptr; // the handler whose callbacks run now

    bool in_dispatch = false;
    std::atomic<bool> wake_pending{false};
    double next_timeout = 0;
    int worker_users = 0;
    std::atomic<bool> exit_requested{false};
    std::atomic<bool> aborted{false};

    // A repeating timer whose callback is running, and whether it was cancelled
    // or replaced meanwhile (then it is not scheduled again).
    TimerRecord *running_timer = nullptr;
    bool running_superseded = false;

    // A T_event_run of this environment is under way, from its first timers
    // to its return: a run asked for meanwhile (by one of those timers too)
    // is refused.
    std::atomic<bool> run_active{false};
    // The thread running this environment's loop, while it runs.
    std::atomic<bool> loop_running{false};
    pthread_t loop_thread{};

    int event_pipe[2] = {-1, -1};
    int event_pipe_users = 0;
    std::vector<T_event_table *> tables; // live tables of this environment
};

// The loop's state of an environment (null: the process-wide one), made on first use.
T_event_state *ev_state(nxd_env *environment);
nxd_env *ev_environment(nxd_env *environment);

// Wakes the worker when called inside a dispatch, so it reloads sets and time-out.
void ev_changed(T_event_state *st);
// Adds a record to the wait array; false when the array is full.
bool ev_add_record(T_event_state *st, HandleRecord *record);
void ev_free_record(HandleRecord *record);
// Runs a handle record whose handle was found ready.
void ev_apply_record(nxd_env *environment, T_event_state *st, HandleRecord *record);
// Frees every handle record and stops and joins the file readers.
void ev_free_records(T_event_state *st);
void ev_close_event_pipe(T_event_state *st);
// True when the calling thread runs the environment's loop.
bool ev_on_loop_thread(T_event_state *st);
