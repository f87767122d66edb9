/*
 * Checks an event loop: timers, sockets, file readers, handles, signals between processes, events
 * from other threads, mutex tables and stopping. The usual path is to register callbacks, call
 * T_event_run and then compare a trace or a counter. A run returns 0 once nothing is left to wait
 * for, so callbacks clear their own registrations or ask for a stop to let it end. A null
 * environment means the process-wide loop, which the fixture frees before and after each test.
 * Timer tests put in a manual clock and move manual_now by hand, while file-scope probes and
 * counters are reset by the tests that use them.
 */
#include "nxu/evloop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <sched.h>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Helpers

double manual_now = 0;
// Returns milliseconds, the unit the loop uses for delays and due times.
double manual_clock()
{
    return manual_now;
}

// Linux lists one entry per thread in this folder. The entries that start with a dot are not
// threads, and -1 means the folder could not be opened.
int thread_count()
{
    int n = 0;
    DIR *d = opendir("/proc/self/task");
    if (!d)
        return -1;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.')
            ++n;
    closedir(d);
    return n;
}

// The thread count once the threads that ended are gone from the process's
// list: a joined thread can still be listed for a moment while the kernel
// finishes releasing it. A thread still running never leaves, so a leak still
// shows after the limit.
int settled_thread_count(int expected)
{
    int n = thread_count();
    for (int i = 0; n != expected && i < 100000; ++i) {
        sched_yield();
        n = thread_count();
    }
    return n;
}

std::vector<std::string> trace;

// Each test starts from an empty process-wide loop state and leaves none behind.
class EventLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        trace.clear();
        // Frees the process-wide loop itself, so timers or handlers left by an earlier test cannot
        // fire in this one.
        T_env_free(nullptr);
    }
    void TearDown() override
    {
        // Puts the real clock back, since a manual one left in place would stand still for the
        // next test.
        T_event_set_clock(nullptr);
        T_env_free(nullptr);
    }
};

// Expects a C string as its user pointer. The text must stay valid until the timer fires, which is
// why callers pass static arrays.
void note(void *user)
{
    trace.push_back(static_cast<const char *>(user));
}

// ---------------------------------------------------------------------------
// Timers on the manual clock

TEST_F(EventLoop, TimersFireByDueTimeWithTiesInScheduleOrder)
{
    T_event_set_clock(manual_clock);
    manual_now = 1000;
    // Separate arrays give separate addresses. A timer is identified by its function and user
    // pointer together, so two timers with the same pointer would replace each other.
    static char a[] = "a", b[] = "b", c[] = "c", d[] = "d", e[] = "e";
    T_event_sched(nullptr, 10, note, a);
    T_event_sched(nullptr, 5, note, b);
    T_event_sched(nullptr, 10, note, c);
    T_event_sched(nullptr, 5, note, d);
    T_event_sched(nullptr, 50, note, e);
    EXPECT_EQ(T_event_next_timer() != nullptr, true);
    manual_now = 1020;
    // The result is the time to the next due timer: e is due at 1050 and it is 1020, so 30. A
    // result of 0 means that no timer is left.
    EXPECT_DOUBLE_EQ(T_event_run_scheds(nullptr), 30);
    EXPECT_EQ(trace, (std::vector<std::string>{"b", "d", "a", "c"}));
    manual_now = 1050;
    EXPECT_EQ(T_event_run_scheds(nullptr), 0) << "no timer left";
    EXPECT_EQ(trace.size(), 5u);
    EXPECT_EQ(T_event_next_timer(), nullptr);
}

TEST_F(EventLoop, SchedulingTheSamePairReplacesAndCancelRemoves)
{
    T_event_set_clock(manual_clock);
    manual_now = 1000;
    static char x[] = "x", y[] = "y";
    T_event_sched(nullptr, 10, note, x);
    T_event_sched(nullptr, 30, note, x);
    T_event_sched(nullptr, 20, note, y);
    manual_now = 1015;
    // The second x moved the due time from 1010 to 1030, so y at 1020 is next: 1020 - 1015 = 5.
    EXPECT_DOUBLE_EQ(T_event_run_scheds(nullptr), 5);
    EXPECT_TRUE(trace.empty()) << "the first x was replaced";
    EXPECT_EQ(T_event_cancel_sched(nullptr, note, y), 1);
    EXPECT_EQ(T_event_cancel_sched(nullptr, note, y), 0);
    // Counts from now, not from the old due time: 1015 + 100 = 1115, so the run at 1099 stays
    // silent.
    EXPECT_EQ(T_event_resched(nullptr, 100, note, x), 0);
    manual_now = 1099;
    T_event_run_scheds(nullptr);
    EXPECT_TRUE(trace.empty());
    manual_now = 1115;
    EXPECT_EQ(T_event_run_scheds(nullptr), 0);
    EXPECT_EQ(trace, std::vector<std::string>{"x"});
}

int ticks = 0;
void tick(void *)
{
    ++ticks;
}

void slow_tick(void *)
{
    ++ticks;
    manual_now += 30; // this callback lasts 30 ms
}

TEST_F(EventLoop, RepeatingTimerIsDueOneIntervalAfterTheRunThatFiredIt)
{
    T_event_set_clock(manual_clock);
    manual_now = 1000;
    ticks = 0;
    T_event_sched_every(nullptr, 100, tick, nullptr);
    manual_now = 1250; // fires late
    // Due at 1100 but run at 1250, the timer fires once and does not make up for the interval
    // missed at 1200. It is next due at 1250 + 100 = 1350.
    EXPECT_DOUBLE_EQ(T_event_run_scheds(nullptr), 100);
    EXPECT_EQ(ticks, 1);
    manual_now = 1349;
    T_event_run_scheds(nullptr);
    EXPECT_EQ(ticks, 1);
    manual_now = 1350;
    T_event_run_scheds(nullptr);
    EXPECT_EQ(ticks, 2);
    // A repeating timer does not leave by itself, so a cancel must still find it after it has
    // fired.
    EXPECT_EQ(T_event_cancel_sched(nullptr, tick, nullptr), 1);
    EXPECT_EQ(T_event_run_scheds(nullptr), 0);
}

TEST_F(EventLoop, RunThatOutlastsTheNextDueTimeAsksForAnImmediateRun)
{
    T_event_set_clock(manual_clock);
    manual_now = 1000;
    ticks = 0;
    static char later[] = "later";
    T_event_sched(nullptr, 10, slow_tick, nullptr);
    T_event_sched(nullptr, 20, note, later);
    manual_now = 1010;
    // The slow callback moves the time from 1010 to 1040, past the 1020 of the other timer. The
    // wait would be negative, and 0 would mean that no timer is left, so a tiny positive value
    // asks for another run at once.
    EXPECT_DOUBLE_EQ(T_event_run_scheds(nullptr), 0.000001);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(trace.empty()) << "a timer not due when the run began waits for the next run";
}

// Cancels the timer whose callback is running. The loop must notice this when the callback returns
// and not queue the timer for its next interval.
void cancel_self(void *)
{
    ++ticks;
    T_event_cancel_sched(nullptr, cancel_self, nullptr);
}

// Schedules the same function and user pointer as the timer being run, so the new one-shot takes
// the place of the repeating timer.
void reschedule_self(void *)
{
    ++ticks;
    T_event_sched(nullptr, 500, reschedule_self, nullptr);
}

TEST_F(EventLoop, RepeatingTimerCancelledOrReplacedByItsOwnCallback)
{
    T_event_set_clock(manual_clock);
    manual_now = 1000;
    ticks = 0;
    T_event_sched_every(nullptr, 10, cancel_self, nullptr);
    manual_now = 1010;
    EXPECT_EQ(T_event_run_scheds(nullptr), 0);
    EXPECT_EQ(ticks, 1);

    // The one-shot scheduled from inside wins over the repeating timer.
    ticks = 0;
    T_event_sched_every(nullptr, 10, reschedule_self, nullptr);
    manual_now = 1020;
    // The one-shot is due at 1520, hence 500. Had the repeating timer survived, the result would
    // be 10 and the run at 1030 would count a second tick.
    EXPECT_DOUBLE_EQ(T_event_run_scheds(nullptr), 500);
    manual_now = 1030;
    T_event_run_scheds(nullptr);
    EXPECT_EQ(ticks, 1);
    T_event_clear_scheds(nullptr);
    EXPECT_EQ(T_event_next_timer(), nullptr);
}

nxd_env *seen_env = nullptr;
void env_first(nxd_env *environment, void *user)
{
    seen_env = environment;
    trace.push_back(static_cast<const char *>(user));
}

TEST_F(EventLoop, EnvironmentFirstTimerGetsTheEnvironment)
{
    T_event_set_clock(manual_clock);
    manual_now = 1000;
    static char u[] = "u";
    seen_env = nullptr;
    T_event_sched_env(nullptr, 1, env_first, u);
    manual_now = 1001;
    T_event_run_scheds(nullptr);
    // The timer was scheduled with a null environment, yet the callback receives the real
    // process-wide one.
    EXPECT_NE(seen_env, nullptr);
    EXPECT_EQ(trace, std::vector<std::string>{"u"});
}

// ---------------------------------------------------------------------------
// The running loop

TEST_F(EventLoop, EnvironmentsKeepTheirOwnLoops)
{
    nxd_env *own = nxd_env_init();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->events, nullptr) << "made as the environment is made";
    static char mine[] = "mine", other[] = "other";
    T_event_sched(own, 1, note, mine);
    T_event_sched(nullptr, 1, note, other);
    // This run ends although the other loop still holds a timer, because a loop waits for its own
    // registrations alone.
    EXPECT_EQ(T_event_run(own), 0);
    EXPECT_EQ(trace, std::vector<std::string>{"mine"});
    EXPECT_NE(T_event_next_timer(), nullptr) << "the process-wide timer is still waiting";
    do_nxd_env_destroy(own);
}

TEST_F(EventLoop, RunWithOnlyTimersEndsWhenTheLastOneFired)
{
    static char one[] = "1", two[] = "2", three[] = "3";
    // The delays count from one instant: on the running clock, a pause of a
    // few milliseconds between these calls (a busy machine) would reorder them.
    struct timeval tv;
    nx_gettimeofday(&tv);
    // Sets the manual time to the present in milliseconds: 5 s and 250000 us would give 5250. The
    // due times therefore still fit when the real clock is put back before the run.
    manual_now = static_cast<double>(tv.tv_sec) * 1000.0 + static_cast<double>(tv.tv_usec) * 0.001;
    T_event_set_clock(manual_clock);
    T_event_sched(nullptr, 3, note, three);
    T_event_sched(nullptr, 1, note, one);
    T_event_sched(nullptr, 2, note, two);
    T_event_set_clock(nullptr);
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(EventLoop, EmptyLoopReturnsAtOnce)
{
    EXPECT_EQ(T_event_run(nullptr), 0);
}

struct SocketProbe {
    int reads = 0;
    std::string got;
};

// MSG_DONTWAIT keeps a false readiness from blocking the loop. The handler is cleared after the
// first read, and also on an error or end of stream, where the socket would otherwise stay ready
// and the run would not end.
void read_and_clear(int socket, void *user)
{
    auto *p = static_cast<SocketProbe *>(user);
    char buf[64];
    ssize_t n = recv(socket, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0)
        p->got.append(buf, static_cast<size_t>(n));
    if (++p->reads == 1 || n <= 0)
        T_event_clear_set(nullptr, socket, T_EVENT_READ);
}

TEST_F(EventLoop, SocketReadinessOnASocketPair)
{
    int s[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, s), 0);
    // Sent before the run starts, so the socket is already readable at the first wait.
    ASSERT_EQ(send(s[0], "ping", 4, 0), 4);
    SocketProbe probe;
    ASSERT_EQ(T_event_set_read(nullptr, s[1], read_and_clear, &probe), 0);
    // The handler clears itself after the first read: nothing is left, the loop ends.
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(probe.reads, 1);
    EXPECT_EQ(probe.got, "ping");
    close(s[0]);
    close(s[1]);
}

// Clearing works on the socket and the kind of event, not on one callback, so it also takes out
// second_cb registered on the same socket.
void first_cb(int socket, void *)
{
    trace.push_back("first");
    T_event_clear_set(nullptr, socket, T_EVENT_WRITE);
}
void second_cb(int, void *)
{
    trace.push_back("second");
}
// The order matters: the clear drops the callback now running, and the set that follows must
// outlast the end of this call.
void clear_then_set_again(int socket, void *)
{
    trace.push_back("again");
    T_event_clear_set(nullptr, socket, T_EVENT_WRITE);
    T_event_set_write(nullptr, socket, first_cb, nullptr);
}

TEST_F(EventLoop, CallbacksRunNewestFirstAndStopOnceCleared)
{
    int s[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, s), 0);
    // Newest first: first_cb runs and clears the handler, so second_cb never runs.
    ASSERT_EQ(T_event_set_write(nullptr, s[0], second_cb, nullptr), 0);
    ASSERT_EQ(T_event_set_write(nullptr, s[0], first_cb, nullptr), 0);
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(trace, std::vector<std::string>{"first"});

    // A handler cleared and set again inside its own callback keeps the new
    // callback: it runs on the next readiness.
    trace.clear();
    ASSERT_EQ(T_event_set_write(nullptr, s[0], clear_then_set_again, nullptr), 0);
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"again", "first"}));
    close(s[0]);
    close(s[1]);
}

int suspended_socket = -1;
// Takes the socket from the file-scope variable, since this timer is scheduled with a null user
// pointer.
void resume_later(void *)
{
    trace.push_back("resume");
    T_event_resume_set(nullptr, suspended_socket, T_EVENT_READ);
}
void read_once(int socket, void *)
{
    trace.push_back("read");
    char buf[8];
    recv(socket, buf, sizeof buf, MSG_DONTWAIT);
    T_event_clear_set(nullptr, socket, T_EVENT_READ);
}

TEST_F(EventLoop, SuspendedHandlerWaitsUntilResumed)
{
    int s[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, s), 0);
    ASSERT_EQ(send(s[0], "x", 1, 0), 1);
    suspended_socket = s[1];
    ASSERT_EQ(T_event_set_read(nullptr, s[1], read_once, nullptr), 0);
    // The byte is already waiting, so without the suspension "read" would come first in the trace.
    // The timer keeps the run alive until it resumes the handler.
    T_event_suspend_set(nullptr, s[1], T_EVENT_READ);
    T_event_sched(nullptr, 2, resume_later, nullptr);
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"resume", "read"}));
    close(s[0]);
    close(s[1]);
}

void never(int, void *)
{
    ADD_FAILURE() << "no socket of this test is ever ready";
}

TEST_F(EventLoop, EachSocketSetHoldsAtMost1024Sockets)
{
    // Socket numbers that are never opened: the sets are only filled, not polled.
    const int base = 100000;
    // Fills the read set to its limit; the next new socket must then be refused with -1.
    for (int i = 0; i < T_EVENT_MAX_SOCKETS; ++i)
        ASSERT_EQ(T_event_set_read(nullptr, base + i, never, nullptr), 0) << i;
    EXPECT_EQ(T_event_set_read(nullptr, base + T_EVENT_MAX_SOCKETS, never, nullptr), -1);
    // A second callback on a watched socket and other kinds are not affected.
    EXPECT_EQ(T_event_set_read(nullptr, base, never, nullptr), 0);
    EXPECT_EQ(T_event_set_write(nullptr, base + T_EVENT_MAX_SOCKETS, never, nullptr), 0);
    // Clearing one frees its place; a suspended socket cannot come back while the set is full.
    T_event_suspend_set(nullptr, base + 1, T_EVENT_READ);
    // Succeeds because suspending base + 1 took it out of the full set. From here the set is full
    // again, so the resume below cannot put that socket back.
    ASSERT_EQ(T_event_set_read(nullptr, base + T_EVENT_MAX_SOCKETS, never, nullptr), 0);
    T_event_resume_set(nullptr, base + 1, T_EVENT_READ);
    T_event_clear_set(nullptr, base + 2, T_EVENT_READ);
    // Uses the place freed by base + 2. A new registration gets the suspended socket back in.
    EXPECT_EQ(T_event_set_read(nullptr, base + 1, never, nullptr), 0);
    EXPECT_EQ(T_event_set_read(nullptr, -1, never, nullptr), -1);
    EXPECT_EQ(T_event_do_set(nullptr, base, never, nullptr, 3, 0), -1);
}

// ---------------------------------------------------------------------------
// Files

struct FileProbe {
    std::string data;
    int calls = 0;
    int largest = 0;
    nx_handle file = -1;
    void *user = nullptr;
};
// At file scope because on_file receives neither the file nor a user pointer, so it has nowhere
// else to put its data.
FileProbe file_probe;

void on_file(char *buffer, int count)
{
    file_probe.data.append(buffer, static_cast<size_t>(count));
    ++file_probe.calls;
}

void on_file_ex(nx_handle file, void *user, char *buffer, int count)
{
    file_probe.file = file;
    file_probe.user = user;
    // Keeps the largest piece delivered, which shows whether the requested buffer size was
    // respected.
    file_probe.largest = std::max(file_probe.largest, count);
    file_probe.data.append(buffer, static_cast<size_t>(count));
    ++file_probe.calls;
}

TEST_F(EventLoop, FileReaderDeliversEverythingAndEndsAtEndOfFile)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    file_probe = FileProbe{};
    // File readers report success with 1, while the socket calls above use 0.
    ASSERT_EQ(T_event_set_file(nullptr, p[0], on_file, nullptr), 1);
    // More than the pipe and the reader's buffer hold, written while the loop runs.
    std::string sent;
    for (int i = 0; sent.size() < 300000; ++i)
        sent += "line " + std::to_string(i) + "\n";
    // Writing needs its own thread: a pipe cannot hold this much, so writing it all before the run
    // would block with nobody reading.
    std::thread writer([&] {
        size_t off = 0;
        while (off < sent.size()) {
            ssize_t n = write(p[1], sent.data() + off, sent.size() - off);
            if (n <= 0)
                break;
            off += static_cast<size_t>(n);
        }
        // Closing the write end gives the reader its end of file, and with that the run ends.
        close(p[1]);
    });
    EXPECT_EQ(T_event_run(nullptr), 0);
    writer.join();
    EXPECT_EQ(file_probe.data, sent);
    EXPECT_GE(file_probe.calls, 4);
    close(p[0]);
}

TEST_F(EventLoop, FileReaderWithItsOwnBufferSize)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    file_probe = FileProbe{};
    static char user[] = "user";
    ASSERT_EQ(write(p[1], "0123456789abcdefghij", 20), 20);
    // Closed before the run: the 20 bytes stay readable and are followed by the end of file.
    close(p[1]);
    ASSERT_EQ(T_event_set_file_ex(nullptr, p[0], on_file_ex, user, 7), 1);
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(file_probe.data, "0123456789abcdefghij");
    // With a buffer of 7, the 20 bytes can arrive as 7, 7 and 6, and no piece may be larger.
    EXPECT_EQ(file_probe.largest, 7);
    EXPECT_EQ(file_probe.file, p[0]);
    EXPECT_EQ(file_probe.user, user);
    // A buffer size of 0 is refused, and 0 is the failure value of this call.
    EXPECT_EQ(T_event_set_file_ex(nullptr, p[0], on_file_ex, user, 0), 0);
    close(p[0]);
}

// ---------------------------------------------------------------------------
// Handles

int handle_calls = 0;
int handle_fd = -1;
void on_handle(void *user)
{
    ++handle_calls;
    trace.push_back(static_cast<const char *>(user));
}
// Reads one byte per call, so the waiting bytes a, b and q cause three calls. Removing needs the
// same handle, function and user pointer as the registration; handle_fd supplies the handle, which
// the callback is not given.
void on_object(void *user)
{
    char b;
    if (read(handle_fd, &b, 1) == 1 && b == 'q')
        T_event_NT_remove_object(handle_fd, on_object, user);
    ++handle_calls;
}

TEST_F(EventLoop, WatchedHandleFiresOnceAndObjectsUntilRemoved)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    handle_calls = 0;
    static char w[] = "watch";
    ASSERT_EQ(write(p[1], "x", 1), 1);
    ASSERT_EQ(T_event_watch_handle(nullptr, p[0], on_handle, w), 1);
    // The handle stays ready, yet a watch runs once and then leaves the wait array.
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(handle_calls, 1);

    char b;
    // The watch callback does not read, so its byte is still in the pipe. It is taken out here so
    // that the object callback sees exactly "abq".
    ASSERT_EQ(read(p[0], &b, 1), 1);
    handle_calls = 0;
    handle_fd = p[0];
    ASSERT_EQ(write(p[1], "abq", 3), 3);
    ASSERT_EQ(T_event_NT_add_object(p[0], on_object, nullptr, 0), 0);
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(handle_calls, 3);
    // The callback already removed the object when it read q, so there is nothing left to remove.
    EXPECT_EQ(T_event_NT_remove_object(p[0], on_object, nullptr), -1);
    close(p[0]);
    close(p[1]);
}

TEST_F(EventLoop, WaitArrayIsLimited)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    static char w[] = "w";
    int added = 0;
    // The bound of 100 keeps the test from looping for ever if the limit were not enforced.
    while (T_event_watch_handle(nullptr, p[0], on_handle, w) == 1 && added < 100)
        ++added;
    EXPECT_EQ(added, T_EVENT_MAX_HANDLES - 1) << "the socket event takes the first entry";
    // Watches and objects share one wait array, so an object is refused too once watches have
    // filled it.
    EXPECT_EQ(T_event_NT_add_object(p[0], on_handle, w, 1), -1);
    close(p[0]);
    close(p[1]);
}

// ---------------------------------------------------------------------------
// Signals between processes

int signalled_number = 0;
void on_signal(int number)
{
    signalled_number = number;
    NT_signal(number, nullptr); // one signal is enough: nothing is left, the loop ends
}

// A guard timer: if the awaited event does not come, the test fails and the run stops instead of
// hanging. A callback that gets its event must cancel the timer, or the run waits for it.
void give_up(void *)
{
    ADD_FAILURE() << "the loop did not finish in time";
    T_event_stop(nullptr);
}

int second_calls = 0;
void on_second(int number)
{
    // Signals sent after the first run must still arrive.
    if (++second_calls == 1) {
        // Sent from inside the handler, this signal must come back as a later call, which is the
        // second one counted.
        EXPECT_EQ(NT_kill(getpid(), number), 0);
        return;
    }
    NT_signal(number, nullptr);
    // Without this the guard timer would keep the run going for its full 10 seconds and then
    // report a failure.
    T_event_cancel_sched(nullptr, give_up, nullptr);
}

void remove_and_register_again(int number)
{
    // Removed and registered again before the removal took effect.
    NT_signal(number, nullptr);
    ASSERT_EQ(NT_signal(number, on_second), 1);
    // Must reach on_second and not the handler just removed. on_second then sends one more signal,
    // which makes the two calls the test expects.
    EXPECT_EQ(NT_kill(getpid(), number), 0);
}

TEST_F(EventLoop, SignalToItselfRunsTheHandlerOnTheLoop)
{
    signalled_number = 0;
    // NT_signal returns 1 when the handler is registered, while T_event_signal, used further down,
    // returns 0.
    ASSERT_EQ(NT_signal(40, on_signal), 1);
    EXPECT_EQ(NT_kill(getpid(), 40), 0);
    EXPECT_EQ(signalled_number, 0) << "handlers run on the loop, not in the sender";
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(signalled_number, 40);
}

TEST_F(EventLoop, SignalHandlerRegisteredAgainInsideItsRun)
{
    second_calls = 0;
    ASSERT_EQ(NT_signal(42, remove_and_register_again), 1);
    ASSERT_EQ(NT_kill(getpid(), 42), 0);
    T_event_sched(nullptr, 10000, give_up, nullptr);
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(second_calls, 2);
}

TEST_F(EventLoop, SignalErrorsAndUnregisteredNumbers)
{
    // A number nobody registered reaches nothing and is no error.
    EXPECT_EQ(NT_kill(getpid(), 43), 0);
    errno = 0;
    EXPECT_EQ(NT_kill(0, 40), -1);
    EXPECT_EQ(errno, ESRCH);
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    // _exit ends the child without running the exit handlers and buffers it copied from the test
    // program.
    if (gone == 0)
        _exit(0);
    // Until the child is waited for, its number still belongs to a zombie process. After this call
    // it names no process, which gives ESRCH below.
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    errno = 0;
    EXPECT_EQ(NT_kill(gone, 40), -1);
    EXPECT_EQ(errno, ESRCH);
    // Handler value 1 means ignore: nothing is registered, so the loop has nothing to wait for.
    EXPECT_EQ(nxsetsignals(44, reinterpret_cast<T_event_signal_fn>(1)), 0);
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(nxgetsignals(), 0);
}

TEST_F(EventLoop, SignalFromAnotherProcess)
{
    signalled_number = 0;
    // Registered before the fork, so the child cannot send the signal before there is a handler
    // for it.
    ASSERT_EQ(T_event_signal(41, on_signal), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, because a failed expectation in the child would
    // not reach the parent's results.
    if (child == 0)
        _exit(NT_kill(getppid(), 41) == 0 ? 0 : 1);
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(signalled_number, 41);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

void exit_on_signal(int)
{
    _exit(7);
}

// Starts a child that registers signal 15 (when asked) and then runs its loop
// or blocks; returns once the child is ready.
pid_t start_child(bool handles_15)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        if (handles_15)
            NT_signal(15, exit_on_signal);
        // Written after the handler is registered, so a caller that gets this byte can send signal
        // 15 at once.
        if (write(ready[1], "r", 1) != 1)
            _exit(2);
        if (handles_15)
            T_event_run(nullptr);
        for (;;)
            pause();
    }
    // Leaves the child with the one open write end, so the read below ends with 0 instead of
    // hanging if the child dies before it reports.
    close(ready[1]);
    char b;
    if (read(ready[0], &b, 1) != 1)
        child = -1;
    close(ready[0]);
    return child;
}

TEST_F(EventLoop, KillWith15LetsTheHandlerEndTheProcessOrEndsItByForce)
{
    pid_t polite = start_child(true);
    ASSERT_GT(polite, 0);
    EXPECT_EQ(nx_kill(polite, 15), 0);
    int status = 0;
    ASSERT_EQ(waitpid(polite, &status, 0), polite);
    // Exit status 7 comes from exit_on_signal, so the handler ended the process and not the forced
    // kill.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);

    // A short wait before the forced kill, since this child has no handler and would otherwise
    // hold the test up. The longer wait is put back below.
    nx_kill_set_wait(50);
    pid_t stubborn = start_child(false);
    ASSERT_GT(stubborn, 0);
    EXPECT_EQ(nx_kill(stubborn, 15), 0);
    ASSERT_EQ(waitpid(stubborn, &status, 0), stubborn);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    nx_kill_set_wait(30000);
    // The waitpid above released the child, so its number no longer names a process.
    EXPECT_EQ(nx_kill(stubborn, 15), -1) << "the process is gone";
}

int parent_gone_calls = 0;
void parent_gone(void *user)
{
    EXPECT_EQ(user, nullptr);
    ++parent_gone_calls;
    T_event_cancel_sched(nullptr, give_up, nullptr);
}

TEST_F(EventLoop, ParentExitRunsTheRoutineOnTheLoop)
{
    // Not spawned: the routine runs at once.
    unsetenv("SPAWNED_PARENT_PID");
    parent_gone_calls = 0;
    nx_on_parent_exit(parent_gone);
    EXPECT_EQ(parent_gone_calls, 1);

    // Spawned by a process that then ends: the loop runs the routine once.
    int hold[2];
    ASSERT_EQ(pipe(hold), 0);
    pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        // The child drops its own copy of the write end. If it kept the copy, its read would not
        // see the end of file when the test closes hold[1].
        close(hold[1]);
        char b;
        _exit(read(hold[0], &b, 1) < 0 ? 1 : 0);
    }
    close(hold[0]);
    setenv("SPAWNED_PARENT_PID", std::to_string(parent).c_str(), 1);
    parent_gone_calls = 0;
    nx_on_parent_exit(parent_gone);
    // The call above has already taken the process number, so the variable can go before the loop
    // runs. Nothing has fired yet because the watched process is still blocked in its read.
    unsetenv("SPAWNED_PARENT_PID");
    EXPECT_EQ(parent_gone_calls, 0);
    close(hold[1]); // lets the watched process end
    T_event_sched(nullptr, 10000, give_up, nullptr);
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(parent_gone_calls, 1);
    // Collects the ended process, so that no zombie is left behind.
    EXPECT_EQ(waitpid(parent, nullptr, 0), parent);
}

// ---------------------------------------------------------------------------
// Events raised from other threads

std::atomic<int> raised_sum{0};
int raised_calls = 0;
T_event_table *raised_table = nullptr;
// Runs on the loop's thread, which is why raised_calls can be a plain int. The argument is a small
// number carried inside a pointer and is cast back to be added.
void on_raised(void *unused, int index, void *argument, void *user)
{
    EXPECT_EQ(unused, nullptr);
    EXPECT_EQ(index, 2);
    EXPECT_STREQ(static_cast<const char *>(user), "bound");
    raised_sum += static_cast<int>(reinterpret_cast<intptr_t>(argument));
    // Three threads raise 100 events each, so the 300th call is the last. Freeing the table there
    // removes the loop's last registration and lets the run end.
    if (++raised_calls == 300) {
        T_event_free_event(raised_table); // the pipe goes too: nothing is left
        raised_table = nullptr;
    }
}

TEST_F(EventLoop, EventsRaisedFromOtherThreadsRunOnTheLoop)
{
    raised_sum = 0;
    raised_calls = 0;
    raised_table = T_event_set_event(nullptr, 4);
    ASSERT_NE(raised_table, nullptr);
    static char bound[] = "bound";
    // A table of 4 has the indexes 0 to 3, so 4 and -1 are refused for binding and 4 for raising.
    EXPECT_EQ(T_event_bind_event(raised_table, 4, on_raised, bound), -1);
    EXPECT_EQ(T_event_bind_event(raised_table, -1, on_raised, bound), -1);
    ASSERT_EQ(T_event_bind_event(raised_table, 2, on_raised, bound), 0);
    EXPECT_EQ(T_event_raise_event(raised_table, 4, nullptr), -1);
    // The threads use a local copy because on_raised sets raised_table to null from the loop's
    // thread.
    T_event_table *table = raised_table;
    std::vector<std::thread> raisers;
    for (int t = 0; t < 3; ++t)
        raisers.emplace_back([table] {
            for (int i = 1; i <= 100; ++i)
                T_event_raise_event(table, 2, reinterpret_cast<void *>(static_cast<intptr_t>(i)));
        });
    EXPECT_EQ(T_event_run(nullptr), 0);
    for (auto &t : raisers)
        t.join();
    EXPECT_EQ(raised_calls, 300);
    // The numbers 1 to 100 add up to 5050 in each of the three threads, so a lost or doubled event
    // shows in the sum.
    EXPECT_EQ(raised_sum, 3 * 5050);
}

// ---------------------------------------------------------------------------
// Mutex tables

T_event_table *lock_table = nullptr;
int lock_self_result = 0;
// Called with the table's lock already held. The second call asks for the stop, because the table
// stays attached after its callback has run.
void on_locked(T_event_table *table, void *user)
{
    EXPECT_EQ(table, lock_table);
    trace.push_back(static_cast<const char *>(user));
    // Holding the lock inside the callback: taking it again must fail, not hang.
    lock_self_result = T_event_mutex_lock(table);
    if (trace.size() == 2)
        T_event_stop(nullptr);
}

TEST_F(EventLoop, MutexRequestRunsAtOnceWhenFreeAndAfterUnlockOtherwise)
{
    lock_table = T_event_new_mutex(2);
    ASSERT_NE(lock_table, nullptr);
    EXPECT_EQ(T_event_new_mutex(4), nullptr);
    static char here[] = "here";
    ASSERT_EQ(T_event_mutex_attach(lock_table, nullptr, on_locked, here), 0);
    lock_self_result = 0;
    // The lock is free, so the callback runs inside this call, before any loop has been started.
    T_event_mutex_request(lock_table, nullptr);
    EXPECT_EQ(trace, std::vector<std::string>{"here"});
    EXPECT_EQ(lock_self_result, -1);

    ASSERT_EQ(T_event_mutex_lock(lock_table), 0);
    // The lock is not recursive: the thread that holds it is refused as well.
    EXPECT_EQ(T_event_mutex_trylock(lock_table), -1);
    T_event_mutex_request(lock_table, nullptr);
    T_event_mutex_request(lock_table, nullptr); // pending once only
    EXPECT_EQ(trace.size(), 1u) << "held by this thread: the request waits";
    T_event_mutex_unlock(lock_table);
    EXPECT_EQ(T_event_mutex_trylock(lock_table), -1) << "the pending callback comes first";
    // The pending request runs here. Two requests were made while the lock was held, but the trace
    // grows by one entry.
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"here", "here"}));
    EXPECT_EQ(T_event_mutex_trylock(lock_table), 0);
    T_event_mutex_unlock(lock_table);
    EXPECT_EQ(T_event_mutex_detach(lock_table, nullptr), 0);
    EXPECT_EQ(T_event_mutex_detach(lock_table, nullptr), -1);
    T_event_free_event(lock_table);
    lock_table = nullptr;
}

// One for each of the two loops. The count of runs is changed by that loop's callback and read by
// the test after the threads are joined.
struct Contender {
    nxd_env *environment = nullptr;
    T_event_table *table = nullptr;
    int runs = 0;
};
std::atomic<bool> inside{false};
std::atomic<int> overlaps{0};
int shared_counter = 0; // guarded only by the mutex table
const int kRounds = 200;

// exchange returns the former value, so true means that another thread is inside at this moment.
// The counter is a plain int, so a failing lock could also lose increments.
void enter_critical()
{
    if (inside.exchange(true))
        ++overlaps;
    ++shared_counter;
    inside = false;
}

// Runs with the lock held, so the new request cannot be served inside this call and waits until
// the lock is released. After 200 runs the loop is stopped instead.
void contend(T_event_table *table, void *user)
{
    auto *c = static_cast<Contender *>(user);
    enter_critical();
    if (++c->runs < kRounds)
        T_event_mutex_request(table, c->environment);
    else
        T_event_stop(c->environment);
}

TEST_F(EventLoop, MutexKeepsLoopsAndThreadsApart)
{
    T_event_table *table = T_event_new_mutex(3);
    ASSERT_NE(table, nullptr);
    Contender a, b;
    a.environment = nxd_env_init();
    b.environment = nxd_env_init();
    ASSERT_TRUE(a.environment && b.environment);
    ASSERT_EQ(T_event_mutex_attach(table, a.environment, contend, &a), 0);
    ASSERT_EQ(T_event_mutex_attach(table, b.environment, contend, &b), 0);
    overlaps = 0;
    shared_counter = 0;
    // The request is made on the thread that will run the loop. If the lock is free the callback
    // runs there at once, otherwise it is served by the run that follows.
    auto loop = [table](Contender *c) {
        T_event_mutex_request(table, c->environment);
        T_event_run(c->environment);
    };
    std::thread ta(loop, &a), tb(loop, &b);
    // The main thread is the third contender and takes the lock by blocking instead of by request.
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(T_event_mutex_lock(table), 0);
        enter_critical();
        T_event_mutex_unlock(table);
    }
    ta.join();
    tb.join();
    EXPECT_EQ(a.runs, kRounds);
    EXPECT_EQ(b.runs, kRounds);
    // Two loops of 200 runs and 50 rounds here make 450.
    EXPECT_EQ(shared_counter, 2 * kRounds + 50);
    EXPECT_EQ(overlaps, 0);
    // Both threads are joined by now, so neither loop can still be using the table.
    T_event_free_event(table);
    do_nxd_env_destroy(a.environment);
    do_nxd_env_destroy(b.environment);
}

// ---------------------------------------------------------------------------
// Start and stop

void stop_loop(void *)
{
    trace.push_back("stop");
    EXPECT_EQ(T_event_run(nullptr), -1) << "one loop per environment at a time";
    T_event_stop(nullptr);
}

void stop_at_start(void *)
{
    trace.push_back("stop");
    T_event_stop(nullptr);
}

// A run whose first timer, due as the run starts, is `first`, which asks for
// the stop: only that stop can end the run (the socket never gets data), and
// it belonged to that run, so the next one serves its timers again.
void ExpectTheStopOfTheFirstTimerEndsOnlyItsRun(void (*first)(void *))
{
    int s[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, s), 0);
    ASSERT_EQ(T_event_set_read(nullptr, s[1], never, nullptr), 0);
    // A delay of 0 makes this timer due as the run starts, before the loop has waited for
    // anything.
    T_event_sched(nullptr, 0, first, nullptr);
    T_event_sched(nullptr, 10000, give_up, nullptr);
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(trace, std::vector<std::string>{"stop"});
    // The socket handler and the guard timer are taken out, or the next run would wait for them
    // instead of ending after its one timer.
    T_event_clear_set(nullptr, s[1], T_EVENT_READ);
    T_event_cancel_sched(nullptr, give_up, nullptr);
    static char later[] = "later";
    T_event_sched(nullptr, 1, note, later);
    EXPECT_EQ(T_event_run(nullptr), 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"stop", "later"}));
    close(s[0]);
    close(s[1]);
}

TEST_F(EventLoop, StopAskedByATimerDueAtTheStartEndsTheRun)
{
    ExpectTheStopOfTheFirstTimerEndsOnlyItsRun(stop_at_start);
}

// A timer due as the run starts that asks for another run of the same
// environment is refused as one inside the loop is (stop_loop checks it),
// and its stop ends the run. (A busy machine makes any short timer such a
// one.)
TEST_F(EventLoop, ARunAskedForByATimerDueAtTheStartIsRefusedAndItsStopEndsTheRun)
{
    ExpectTheStopOfTheFirstTimerEndsOnlyItsRun(stop_loop);
}

TEST_F(EventLoop, StopEndsEveryThreadTheLoopStarted)
{
    // A sanitizer's runtime starts a helper thread of its own at the first
    // thread the process makes; let that happen before counting.
    pid_t warm = 0;
    std::thread([&warm] { warm = gettid(); }).join();
    const std::string warm_entry = "/proc/self/task/" + std::to_string(warm);
    // Waits until the thread just joined has left the list, so that it is not counted in the
    // starting number.
    for (int i = 0; access(warm_entry.c_str(), F_OK) == 0 && i < 100000; ++i)
        sched_yield();
    int before = thread_count();
    ASSERT_GT(before, 0);
    int file[2], sock[2];
    ASSERT_EQ(pipe(file), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sock), 0);
    // The second round shows that the loop can be started again after a stop, and that threads do
    // not pile up from one run to the next.
    for (int round = 0; round < 2; ++round) {
        trace.clear();
        // A reader that never sees the end and a socket that never gets data
        // keep the loop going until the timer stops it.
        file_probe = FileProbe{};
        ASSERT_EQ(T_event_set_file(nullptr, file[0], on_file, nullptr), 1);
        ASSERT_EQ(T_event_set_read(nullptr, sock[1], never, nullptr), 0);
        T_event_sched(nullptr, 5, stop_loop, nullptr);
        // The registrations have already started at least one thread, although the loop is not
        // running yet. This shows that the count below has something to detect.
        EXPECT_GT(thread_count(), before);
        EXPECT_EQ(T_event_run(nullptr), 0);
        EXPECT_EQ(trace, std::vector<std::string>{"stop"});
        EXPECT_EQ(settled_thread_count(before), before) << "round " << round;
        T_event_clear_set(nullptr, sock[1], T_EVENT_READ);
    }
    close(file[0]);
    close(file[1]);
    close(sock[0]);
    close(sock[1]);
}

} // namespace
