// Handle sources of the event loop: file readers, watched handles, semaphores
// and the named signal events that processes use to signal each other.
#include "nxu/evstate.h"

#include "nxu/error.h"
#include "nxu/rundir.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Turns descriptors that become ready into callbacks on the loop. The adding functions put a
// HandleRecord into the state's wait array under its mutex, and ev_apply_record later picks the
// action by the record's kind: 1 and 4 deliver a file reader's buffer, 2 a process signal, 3 a
// one-time watch, 5 a semaphore, 6 an object. A file reader also has a thread, which trades one
// buffer with the loop through the ready and handback events. Removal only sets a flag;
// ev_free_record releases what the record owns. NT_kill and nx_kill are the sending side of the
// FIFOs that NT_signal makes.
constexpr int kDefaultFileBuffer = 81920;

} // namespace

namespace {

// Whether the wait array has room for one more handle besides the socket event.
bool wait_array_has_room(T_event_state *st)
{
    // The count starts at 1, so at most 63 live records fit: with 62 the sum is 63 and one more is
    // accepted, with 63 it is 64 and the array is full. A file reader takes two entries, its own
    // and its thread's watch. Records flagged as removed give up their place before they are
    // freed. The caller must hold the state's mutex.
    size_t live = 1; // the socket event
    for (HandleRecord *r : st->records)
        if (!r->removed)
            ++live;
    if (live >= T_EVENT_MAX_HANDLES) {
        error_debug_hook(0, 0, "the wait array holds %d handles already", T_EVENT_MAX_HANDLES);
        return false;
    }
    return true;
}

} // namespace

// On false the record was not stored and still belongs to the caller, who must delete it. The
// mutex is recursive, so callers may already hold it, as they do when they fill in the record
// after adding it.
bool ev_add_record(T_event_state *st, HandleRecord *record)
{
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    if (!wait_array_has_room(st))
        return false;
    st->records.push_back(record);
    ev_changed(st);
    return true;
}

void ev_free_record(HandleRecord *record)
{
    // The thread uses the reader's buffer and events, so it must have ended before the reader is
    // deleted. Setting stop gets it out of both of its waits, the poll on the file and the wait
    // for handback. The file descriptor itself is not closed here; it stays with whoever passed it
    // in.
    if (FileReader *reader = record->reader) {
        if (reader->started) {
            reader->stop.set();
            pthread_join(reader->thread, nullptr);
        }
        delete reader;
    }
    // A signal record owns both ends of its FIFO and the name in the folder. For other kinds the
    // handle is closed only when close_handle says so; a reader's record keeps it false because
    // its handle belongs to the reader's ready event.
    if (record->kind == 2) {
        if (record->handle >= 0)
            close(record->handle);
        if (record->keep_writer >= 0)
            close(record->keep_writer);
        if (!record->path.empty())
            unlink(record->path.c_str());
    } else if (record->close_handle && record->handle >= 0) {
        close(record->handle);
    }
    delete record;
}

// The list is swapped out first, so the state holds no pointer to a record being freed. Joining
// reader threads with the mutex held cannot deadlock, because file_worker does not take it.
void ev_free_records(T_event_state *st)
{
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    std::vector<HandleRecord *> records;
    records.swap(st->records);
    // Thread watches go first: they point at the readers freed after them.
    std::stable_partition(records.begin(), records.end(), [](HandleRecord *r) { return !r->reader; });
    for (HandleRecord *r : records)
        ev_free_record(r);
}

void ev_apply_record(nxd_env *environment, T_event_state *st, HandleRecord *record)
{
    (void)environment;
    (void)st;
    switch (record->kind) {
    case 1:
    case 4: {
        FileReader *reader = record->reader;
        // Taking the event's lock orders the reader's writes before our reads.
        if (!reader->ready.is_set())
            break;
        // The buffer is the loop's only until handback is set; after that the thread may overwrite
        // it, so a callback must copy what it wants to keep.
        if (record->kind == 1)
            reader->callback(reader->buffer.data(), reader->count);
        else
            reader->callback_ex(reader->file, reader->user, reader->buffer.data(), reader->count);
        // The order matters: once handback is set the thread can read again and set ready for the
        // next block, and a reset made after that would lose this block and leave the thread
        // waiting.
        reader->ready.reset();
        reader->handback.set();
        break;
    }
    case 2: {
        char b[64];
        // Empties the non-blocking FIFO, since leftover bytes would keep it readable. Several
        // sends before this point become one handler call: 130 waiting bytes are read as 64, 64
        // and 2, the next read fails, and the handler runs once.
        while (read(record->handle, b, sizeof b) > 0) {
        }
        if (record->handler)
            record->handler(record->number);
        break;
    }
    case 3:
        // A watch fires once. It is flagged before the callback because its handle may stay
        // readable for good, as an ended process or thread does, and because the callback may then
        // use the freed place in the wait array.
        record->removed = true;
        if (record->callback)
            record->callback(record->user);
        break;
    case 5:
        // The handler is passed the handle instead of a number, and nothing is read from the
        // handle here, so the record fires again for as long as the handle stays ready.
        record->handler(record->handle);
        break;
    case 6:
        // Flagged before the callback, so a callback that adds the same handle again makes a fresh
        // record and T_event_NT_remove_object no longer matches this one.
        if (record->once)
            record->removed = true;
        record->callback(record->user);
        break;
    default:
        error_debug_hook(0, 0, "apply_client_callback: unknown client type %d", record->kind);
        break;
    }
}

// ---------------------------------------------------------------------------
// File readers

namespace {

// Body of a reader's thread: wait for data, fill the buffer, set ready, then wait until
// ev_apply_record gives the buffer back. Every way out of the loop ends by setting thread_end,
// which makes the watch record fire and retire the reader. The end of the file is seen only after
// the previous block was handed back, so the last block is delivered first.
void *file_worker(void *arg)
{
    auto *reader = static_cast<FileReader *>(arg);
    struct pollfd p[2] = {{reader->file, POLLIN, 0}, {reader->stop.handle(), POLLIN, 0}};
    for (;;) {
        p[0].revents = p[1].revents = 0;
        int n = poll(p, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error_debug_hook(0, 0, "file_worker: wait failed");
            break;
        }
        // Stop is looked at before the file, so a file that always has data cannot keep the thread
        // alive.
        if (p[1].revents)
            break;
        ssize_t got = read(reader->file, reader->buffer.data(), reader->buffer.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0) {
            error_debug_hook(0, 0, "file_worker: ReadFileEx(%d) failed. error=%d", reader->file, errno);
            break;
        }
        if (got == 0)
            break; // end of the file: nothing more can be read
        // The count must be stored before ready is set, because the loop reads it as soon as it
        // sees the event. The cast loses nothing: a read is limited by the buffer size, which came
        // in as an int.
        reader->count = static_cast<int>(got);
        reader->ready.set();
        int r = reader->handback.wait(-1, reader->stop.handle());
        if (r == 2)
            break;
        if (r != 1) {
            error_debug_hook(0, 0, "CompletionRoutineCB: wait for sync event failed");
            break;
        }
        // Handback is a manual-reset event. If it stayed set, the next wait would return at once
        // and the thread would overwrite a block the loop is still delivering.
        reader->handback.reset();
    }
    reader->thread_end.set();
    return nullptr;
}

// A reader's thread ended: the reader can deliver nothing more and leaves the wait array.
void file_thread_ended(void *user)
{
    auto *record = static_cast<HandleRecord *>(user);
    error_debug_hook(0, 0, "T_event_mainloop: file thread aborted");
    record->removed = true;
}

// Makes the reader, its record and the watch of its thread; false on failure
// (nothing is left behind).
bool add_reader(nxd_env *environment, nx_handle file, int kind, T_event_file_fn callback,
                T_event_file_ex_fn callback_ex, void *user, int buffer_size, const char *thread_failure)
{
    T_event_state *st = ev_state(environment);
    if (!st || file < 0 || buffer_size <= 0)
        return false;
    // Held to the end, so that the two records added below stay the last ones in the array and can
    // be taken off again with pop_back.
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    auto *record = new (std::nothrow) HandleRecord;
    auto *watch = new (std::nothrow) HandleRecord;
    auto *reader = new (std::nothrow) FileReader;
    if (!record || !watch || !reader) {
        error_debug_hook(0, 0, "NT_add_file_client malloc failed");
        delete record;
        delete watch;
        delete reader;
        return false;
    }
    reader->environment = ev_environment(environment);
    reader->file = file;
    reader->kind = kind;
    reader->callback = callback;
    reader->callback_ex = callback_ex;
    reader->user = user;
    bool ok = reader->ready.open(true);
    if (!ok)
        error_debug_hook(0, 0, "NT_add_file_client Create Client Event failed");
    // All four events are manual-reset. In particular thread_end stays set once the thread is
    // gone, so the watch finds it however late the loop looks.
    if (ok && !(reader->handback.open(true) && reader->stop.open(true) && reader->thread_end.open(true))) {
        error_debug_hook(0, 0, "NT_add_file_client Create Client Sync Event failed");
        ok = false;
    }
    if (ok) {
        reader->buffer.resize(static_cast<size_t>(buffer_size));
        record->kind = kind;
        record->handle = reader->ready.handle();
        record->reader = reader;
        watch->kind = 3;
        watch->handle = reader->thread_end.handle();
        watch->callback = file_thread_ended;
        watch->user = record;
        watch->reader_record = record;
        ok = ev_add_record(st, record);
        // The reader needs both entries or none. With 62 live records the first add succeeds and
        // the second fails, so the first is taken back.
        if (ok && !ev_add_record(st, watch)) {
            st->records.pop_back();
            ok = false;
        }
    }
    // The thread starts last, when its events, buffer and both records are in place, since it may
    // set ready immediately.
    if (ok && pthread_create(&reader->thread, nullptr, file_worker, reader) != 0) {
        error_debug_hook(0, 0, "%s", thread_failure);
        st->records.pop_back();
        st->records.pop_back();
        ok = false;
    }
    if (!ok) {
        delete watch;
        record->reader = nullptr;
        delete record;
        delete reader;
        return false;
    }
    // Tells ev_free_record that there is a thread to stop and join; on the failure path above none
    // exists and the reader is simply deleted.
    reader->started = true;
    return true;
}

} // namespace

extern "C" int T_event_set_file(nxd_env *environment, nx_handle file, T_event_file_fn callback, void *user)
{
    if (!callback)
        return 0;
    return add_reader(environment, file, 1, callback, nullptr, user, kDefaultFileBuffer,
                      "set file: Create thread failed")
               ? 1
               : 0;
}

// Unlike T_event_set_file, the callback also gets the file and the user data, and the caller
// chooses the buffer size, which is the most one callback can receive. A size of zero or less
// fails.
extern "C" int T_event_set_file_ex(nxd_env *environment, nx_handle file, T_event_file_ex_fn callback, void *user,
                                   int buffer_size)
{
    if (!callback)
        return 0;
    return add_reader(environment, file, 4, nullptr, callback, user, buffer_size,
                      "T_event_set_file_ex: CreateThread() failed")
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------
// Watched handles and semaphores

namespace {

// Returns a record that is already in the wait array but has no callback yet. Callers therefore
// hold the state's mutex from before this call until they have filled in the rest. Null means out
// of memory or a full array, and the handle is then left open for the caller.
HandleRecord *add_handle(T_event_state *st, int kind, nx_handle handle)
{
    auto *r = new (std::nothrow) HandleRecord;
    if (!r)
        return nullptr;
    r->kind = kind;
    r->handle = handle;
    if (!ev_add_record(st, r)) {
        delete r;
        return nullptr;
    }
    return r;
}

} // namespace

// Reports the handle once and then drops the record. The handle stays the caller's and must remain
// open until then. A null callback is accepted: the record is just dropped when the handle becomes
// ready.
extern "C" int T_event_watch_handle(nxd_env *environment, nx_handle handle, T_event_handle_fn callback, void *user)
{
    T_event_state *st = ev_state(environment);
    if (!st || handle < 0)
        return 0;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    HandleRecord *r = add_handle(st, 3, handle);
    if (!r)
        return 0;
    r->callback = callback;
    r->user = user;
    return 1;
}

// Works on the process-wide environment and returns 0 or -1, where T_event_watch_handle returns 1
// or 0. With once at zero the callback runs each time the handle is found ready until
// T_event_NT_remove_object is called.
extern "C" int T_event_NT_add_object(nx_handle handle, T_event_handle_fn callback, void *user, int once)
{
    T_event_state *st = ev_state(nullptr);
    if (!st || handle < 0 || !callback)
        return -1;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    HandleRecord *r = add_handle(st, 6, handle);
    if (!r) {
        error_debug_hook(0, 0, "T_event_NT_add_object: failed to allocate memory");
        return -1;
    }
    r->callback = callback;
    r->user = user;
    r->once = once != 0;
    return 0;
}

// Handle, callback and user data must all match. If the same three were added twice, one call
// removes one of them.
extern "C" int T_event_NT_remove_object(nx_handle handle, T_event_handle_fn callback, void *user)
{
    T_event_state *st = ev_state(nullptr);
    if (!st)
        return -1;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    for (HandleRecord *r : st->records) {
        if (r->kind == 6 && !r->removed && r->handle == handle && r->callback == callback && r->user == user) {
            r->removed = true;
            ev_changed(st);
            return 0;
        }
    }
    return -1;
}

// A handle has at most one live semaphore record: a second call for it swaps the handler and takes
// no new place in the array. The handle is not closed when the record is freed.
extern "C" int NT_semaphore(nxd_env *environment, nx_handle handle, T_event_signal_fn handler)
{
    T_event_state *st = ev_state(environment);
    if (!st || handle < 0 || !handler)
        return 0;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    for (HandleRecord *r : st->records) {
        if (r->kind == 5 && !r->removed && r->handle == handle) {
            if (error_log_verbose)
                error_log_print(0, 0, "NT_semaphore: overridig sig %d with a new func", handle);
            r->handler = handler;
            return 1;
        }
    }
    HandleRecord *r = add_handle(st, 5, handle);
    if (!r)
        return 0;
    r->handler = handler;
    return 1;
}

// ---------------------------------------------------------------------------
// Named signal events: one FIFO per process and number in a folder that only
// this user can reach. Setting the event is writing a byte; a process that did
// not register the number has no FIFO, so it is not affected.

namespace {

std::string signal_folder()
{
    return nx_user_runtime_folder("nexora-events");
}

// Sender and receiver both build the name here, so they meet on the same FIFO: process 4242 and
// number 15 give "/EVENT_4242_15" below the folder. An empty result means there is no folder;
// NT_signal then fails and NT_kill finds nothing to open.
std::string signal_path(int process, int number)
{
    std::string dir = signal_folder();
    if (dir.empty())
        return "";
    // Two 32-bit values of at most 11 characters each, the 8 fixed characters and the final zero
    // need 31 bytes, so 48 cannot be exceeded.
    char name[48];
    snprintf(name, sizeof name, "/EVENT_%d_%d", process, number);
    return dir + name;
}

} // namespace

// Returns 1 on success and 0 on failure; removing a number that was not set counts as success. The
// search includes removed records on purpose: a second record for the same number would share the
// path, and freeing the older one would unlink the newer one's FIFO.
extern "C" int NT_signal(int number, T_event_signal_fn handler)
{
    T_event_state *st = ev_state(nullptr);
    if (!st)
        return 0;
    std::lock_guard<std::recursive_mutex> g(st->mtx);
    for (HandleRecord *r : st->records) {
        if (r->kind != 2 || r->number != number)
            continue;
        if (!handler) {
            r->removed = true;
            ev_changed(st);
            return 1;
        }
        // A record removed but not yet freed still owns the named event: take it back.
        if (r->removed) {
            // While flagged as removed the record did not count towards the limit, so other
            // handles may have taken its place.
            if (!wait_array_has_room(st))
                return 0;
            r->removed = false;
            ev_changed(st);
        } else if (error_log_verbose) {
            error_log_print(0, 0, "NT_signal: overridig sig %d with a new func", number);
        }
        r->handler = handler;
        return 1;
    }
    if (!handler)
        return 1;
    std::string path = signal_path(static_cast<int>(getpid()), number);
    int rd = -1;
    int wr = -1;
    if (!path.empty()) {
        // A FIFO left by an ended process with the same id is replaced.
        unlink(path.c_str());
        if (mkfifo(path.c_str(), 0600) == 0) {
            // The read end has to be opened first: a non-blocking open for writing fails on a FIFO
            // that has no reader.
            rd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            // Our own writer keeps the FIFO from reporting a hang-up between senders.
            if (rd >= 0)
                wr = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        }
    }
    HandleRecord *r = nullptr;
    if (rd >= 0 && wr >= 0 && (r = new (std::nothrow) HandleRecord)) {
        r->kind = 2;
        r->handle = rd;
        r->keep_writer = wr;
        r->number = number;
        r->handler = handler;
        r->path = path;
        if (ev_add_record(st, r))
            return 1;
        // The descriptors and the path go back to the local variables, and the clean-up below
        // closes and unlinks them.
        r->handle = -1;
        r->keep_writer = -1;
        r->path.clear();
        delete r;
    }
    error_debug_hook(0, 0, "NT_signal: Create event failed");
    if (rd >= 0)
        close(rd);
    if (wr >= 0)
        close(wr);
    if (!path.empty())
        unlink(path.c_str());
    return 0;
}

extern "C" int NT_kill(int process, int number)
{
    // Signal 0 sends nothing and only tests whether the process can be signalled. Zero and
    // negative ids are refused first because kill would take them as process groups.
    if (process <= 0 || kill(static_cast<pid_t>(process), 0) != 0) {
        if (process <= 0)
            errno = ESRCH;
        return -1;
    }
    std::string path = signal_path(process, number);
    int fd = path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // No FIFO, or one left behind without a reader, means the process does not listen to this
        // number. That is reported as success, so 0 does not prove that a handler will run.
        if (error_log_verbose)
            error_log_print(0, 0, "NT_kill: open event %s failed", path.c_str());
        return 0;
    }
    struct stat s;
    int result = 0;
    char one = 1;
    if (fstat(fd, &s) != 0 || !S_ISFIFO(s.st_mode)) {
        result = -1;
    } else if (write(fd, &one, 1) != 1 && errno != EAGAIN) {
        // A full FIFO means the event is set already.
        result = -1;
    }
    if (result != 0)
        error_debug_hook(0, 0, "NT_kill: SetEvent failed");
    close(fd);
    return result;
}

extern "C" int nxsetsignals(int number, T_event_signal_fn handler)
{
    // The handler value 1 is accepted without changing anything, neither the loop's handler nor
    // the C one.
    if (reinterpret_cast<uintptr_t>(handler) == 1)
        return 0;
    // NT_signal reports 1 for success while this function reports 0. Numbers that nx_is_c_signal
    // accepts are also installed with signal, so the handler can be reached in two ways: through
    // the FIFO on the loop, or directly when the system raises the signal.
    bool ok = NT_signal(number, handler) == 1;
    if (ok && nx_is_c_signal(number))
        ok = signal(number, handler ? handler : SIG_DFL) != SIG_ERR;
    if (!ok) {
        error_debug_hook(0, 0, "nxsetsignals: failed to set signal %d", number);
        return -1;
    }
    if (error_log_verbose)
        error_log_print(0, 0, "nxsetsignals: set signal %d", number);
    return 0;
}

extern "C" int nxgetsignals(void)
{
    error_debug_hook(0, 0, "nxgetsignals not implemented for WindowsNT");
    return 0;
}

extern "C" int T_event_signal(int number, T_event_signal_fn handler)
{
    return nxsetsignals(number, handler);
}

extern "C" int T_event_clear_signal(int number)
{
    return nxsetsignals(number, nullptr);
}

namespace {

// The descriptor polls readable once the process ends, even though it is not our child.
// NX_NO_HANDLE comes back when the process is gone or the system has no such call.
nx_handle open_process(int process)
{
#ifdef SYS_pidfd_open
    long fd = syscall(SYS_pidfd_open, static_cast<pid_t>(process), 0);
    if (fd >= 0) {
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<nx_handle>(fd);
    }
#else
    (void)process;
#endif
    return NX_NO_HANDLE;
}

// Waits for the process descriptor to report the end; 1 when it ended.
int wait_process(nx_handle process, int timeout_ms)
{
    struct pollfd p = {process, POLLIN, 0};
    for (;;) {
        // A time-out of 0 looks once and a negative one waits without limit. A failed poll counts
        // as not ended.
        int n = poll(&p, 1, timeout_ms);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 ? 1 : 0;
    }
}

int kill_wait_ms = 30000;

} // namespace

extern "C" void nx_kill_set_wait(int milliseconds)
{
    kill_wait_ms = milliseconds;
}

// Numbers other than 15 go straight to NT_kill. For 15, a process that set no handler is not
// affected by the send, so it is waited for the full 30000 milliseconds and then killed.
extern "C" int nx_kill(int process, int number)
{
    if (number != 15)
        return NT_kill(process, number);
    int sent = NT_kill(process, 15);
    nx_handle h = open_process(process);
    // Without a descriptor the end cannot be watched, so the result is that of the send alone.
    // With one, a failed send no longer decides the result; what counts is whether the process
    // ended or could be killed.
    if (h == NX_NO_HANDLE)
        return sent != 0 ? -1 : 0;
    int result = 0;
    if (!wait_process(h, kill_wait_ms)) {
        // Still running after the grace period: end it by force, and say so
        // when even that fails.
        if (kill(static_cast<pid_t>(process), SIGKILL) != 0 && errno != ESRCH)
            result = -1;
    }
    close(h);
    return result;
}

extern "C" void nx_on_parent_exit(T_event_handle_fn routine)
{
    int parent = -1;
    nx_handle h = GetParentHandle(&parent);
    if (h == NX_NO_HANDLE) {
        if (routine)
            routine(nullptr);
        else
            exit(0);
        return;
    }
    T_event_state *st = ev_state(nullptr);
    if (st) {
        std::lock_guard<std::recursive_mutex> g(st->mtx);
        if (HandleRecord *r = add_handle(st, 3, h)) {
            r->callback = routine;
            // The record now owns the parent's handle and ev_free_record will close it. If no
            // record could be added, the handle is closed at the end of this function and the
            // routine will not be called.
            r->close_handle = true;
            return;
        }
    }
    close(h);
}
