// A callback-driven event loop: timers, socket handlers served by a worker
// thread that polls, file readers on their own threads, signals between
// processes, waits on handles, and events raised from other threads. Every
// callback runs on the thread that runs the loop (T_event_run).
//
// State lives in an environment (nxd_env); a null environment means the
// process-wide one. Timers and socket handlers are touched only by the loop's
// thread (or before the loop runs); the cross-thread events and the signal
// senders may be used from anywhere.
#pragma once

#include "nxu/nxd_env.h"
#include "nxu/nxos.h"

#include <cstdint>

struct T_event_table;
struct timer_heap;

extern "C" {

typedef void (*T_event_timer_fn)(void *user);
typedef void (*T_event_env_timer_fn)(nxd_env *environment, void *user);
typedef void (*T_event_socket_fn)(int socket, void *user);
typedef void (*T_event_file_fn)(char *buffer, int count);
typedef void (*T_event_file_ex_fn)(nx_handle file, void *user, char *buffer, int count);
typedef void (*T_event_handle_fn)(void *user);
typedef void (*T_event_signal_fn)(int number);
typedef void (*T_event_fn)(void *unused, int index, void *argument, void *user);
typedef void (*T_event_mutex_fn)(T_event_table *table, void *user);

// Limits of the loop: sockets per set (read, write, exception) and entries of
// the handle wait array (the socket event included).
enum { T_EVENT_MAX_SOCKETS = 1024, T_EVENT_MAX_HANDLES = 64 };

// Socket handler kinds.
enum { T_EVENT_READ = 0, T_EVENT_WRITE = 1, T_EVENT_EXCEPT = 2 };

// Environment and loop. T_env_new and T_env_free (declared with the
// environment) make and release an environment's loop state; the environment
// calls them as it is made and destroyed.
// Serves events until nothing is left to wait for, T_event_stop is called or
// the socket worker fails; every thread the loop started has ended on return.
// 0, or -1 when waiting failed, the loop could not start or the environment's
// loop is already running.
int T_event_run(nxd_env *environment);
int NT_add_socket_client(nxd_env *environment);
int T_event_NT_mainloop(nxd_env *environment);
void T_event_mainloop(nxd_env *environment);
void T_event_stop(nxd_env *environment);
void T_event_wakeup(nxd_env *environment);
void NT_mainloop_cleanup(nxd_env *environment);

// Timers. Times in milliseconds. A timer is known by its callback and user
// data: scheduling a pair that is already scheduled replaces that timer.
int T_event_do_sched(nxd_env *environment, timer_heap *heap, double due, double repeat, void (*callback)(),
                     void *user, int environment_first);
int T_event_sched(nxd_env *environment, double delay, T_event_timer_fn callback, void *user);
int T_event_sched_env(nxd_env *environment, double delay, T_event_env_timer_fn callback, void *user);
int T_event_sched_every(nxd_env *environment, double interval, T_event_timer_fn callback, void *user);
// 1 when a timer was removed, else 0.
int T_event_cancel_sched(nxd_env *environment, T_event_timer_fn callback, void *user);
int T_event_resched(nxd_env *environment, double delay, T_event_timer_fn callback, void *user);
// Runs the due timers; returns the milliseconds to the next one, 0 when none
// is left, 0.000001 when the next one is already due.
double T_event_run_scheds(nxd_env *environment);
void T_event_clear_scheds(nxd_env *environment);
void *T_event_next_timer(void);
// Replaces the clock (milliseconds since 1970) that timers read; null restores
// the system clock. For tests.
void T_event_set_clock(double (*now_ms)(void));

// Sockets. 0, or -1 when the handler could not be added (the kind's set already
// holds T_EVENT_MAX_SOCKETS sockets, out of memory).
int T_event_do_set(nxd_env *environment, int socket, T_event_socket_fn callback, void *user, int kind,
                   intptr_t extra);
int T_event_set_read(nxd_env *environment, int socket, T_event_socket_fn callback, void *user);
int T_event_set_write(nxd_env *environment, int socket, T_event_socket_fn callback, void *user);
int T_event_set_except(nxd_env *environment, int socket, T_event_socket_fn callback, void *user);
void T_event_clear_set(nxd_env *environment, int socket, int kind);
void T_event_suspend_set(nxd_env *environment, int socket, int kind);
void T_event_resume_set(nxd_env *environment, int socket, int kind);
void T_event_suspend_all(nxd_env *environment);

// Files and handles. A handle is a descriptor that polls readable once
// signalled. Adding to a full wait array fails (0 or -1).
int T_event_set_file(nxd_env *environment, nx_handle file, T_event_file_fn callback, void *user);
int T_event_set_file_ex(nxd_env *environment, nx_handle file, T_event_file_ex_fn callback, void *user,
                        int buffer_size);
int T_event_watch_handle(nxd_env *environment, nx_handle handle, T_event_handle_fn callback, void *user);
int T_event_NT_add_object(nx_handle handle, T_event_handle_fn callback, void *user, int once);
int T_event_NT_remove_object(nx_handle handle, T_event_handle_fn callback, void *user);
// The handler runs with the handle each time it is ready; it must consume what
// made the handle ready.
int NT_semaphore(nxd_env *environment, nx_handle handle, T_event_signal_fn handler);

// Signals between processes, by process id and number; a process that set no
// handler for a number is not affected by it. A null handler removes it.
int NT_signal(int number, T_event_signal_fn handler);
int NT_kill(int process, int number);
int T_event_signal(int number, T_event_signal_fn handler);
int T_event_clear_signal(int number);
int nxsetsignals(int number, T_event_signal_fn handler);
int nxgetsignals(void);
// Signal 15 also waits up to 30 seconds for the process to end and then ends
// it by force. 0, or -1 when the process could not be signalled or ended.
int nx_kill(int process, int number);
// How long nx_kill waits for the end after signal 15 (30000 milliseconds). For tests.
void nx_kill_set_wait(int milliseconds);
// Calls routine(null) on the loop once the spawning parent has ended; when
// this process was not spawned, calls it at once (or exits with 0 when null).
void nx_on_parent_exit(T_event_handle_fn routine);

// Events raised from any thread and delivered on the owning loop.
T_event_table *T_event_set_event_e(nxd_env *environment, int capacity, int kind);
T_event_table *T_event_set_event(nxd_env *environment, int capacity);
int T_event_bind_event(T_event_table *table, int index, T_event_fn callback, void *user);
int T_event_unbind_event(T_event_table *table, int index);
int T_event_raise_event(T_event_table *table, int index, void *argument);
void T_event_free_event(T_event_table *table);

// Mutex tables (kinds 2 and 3): a lock shared by threads and loops. A loop
// attached with a callback asks for the lock with T_event_mutex_request; its
// callback then runs holding the lock, at once when the lock is free, else on
// that loop's thread once the holders before it are done. Threads take the lock
// directly with T_event_mutex_lock, which waits until no callback is pending or
// running.
T_event_table *T_event_new_mutex(int kind);
int T_event_mutex_attach(T_event_table *table, nxd_env *environment, T_event_mutex_fn callback, void *user);
int T_event_mutex_detach(T_event_table *table, nxd_env *environment);
void T_event_mutex_request(T_event_table *table, nxd_env *environment);
// 0 once held; -1 when waiting could never end (the caller's own loop holds
// a pending or running callback of the table).
int T_event_mutex_lock(T_event_table *table);
// 0 when the lock was free and is now held, else -1.
int T_event_mutex_trylock(T_event_table *table);
void T_event_mutex_unlock(T_event_table *table);
}
