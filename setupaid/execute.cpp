/*
 * Starts a command as a child process, waits for it up to a deadline and reports trouble.
 * execute_command splits the line, prepares the spawn settings and gives the pid to wait_for,
 * whose result decides what follows. Only a timeout passes the pid on to the process-wide Reaper,
 * because that child is still uncollected. A pid thus has one waiter at a time: first wait_for,
 * then a Reaper thread.
 */
#include "setupaid/execute.h"

#include "nxu/cmdline.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace setupaid {

namespace {

// Each of the two spawn objects has its own flag, because either init can fail alone and only an
// initialised object may be destroyed.
class SpawnSetup {
public:
    SpawnSetup()
    {
        okActions_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        okAttr_ = ::posix_spawnattr_init(&attr_) == 0;
    }
    ~SpawnSetup()
    {
        if (okActions_)
            ::posix_spawn_file_actions_destroy(&actions_);
        if (okAttr_)
            ::posix_spawnattr_destroy(&attr_);
    }
    // A copy would make two destructors destroy the same spawn objects.
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    // The child starts clean: input from /dev/null (it has no console to read
    // from), none of our other descriptors, every signal at its default and
    // none blocked, whatever the installer set up for itself.
    bool prepare()
    {
        if (!okActions_ || !okAttr_)
            return false;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        // Closing starts at descriptor 3, so output and error stay shared with the caller. The
        // mask and the default set take effect only through the two flags set last.
        return ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
               ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1) == 0 &&
               ::posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
               ::posix_spawnattr_setsigdefault(&attr_, &all) == 0 &&
               ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }

    const posix_spawn_file_actions_t *actions() const { return &actions_; }
    const posix_spawnattr_t *attr() const { return &attr_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
    bool okActions_ = false;
    bool okAttr_ = false;
};

enum class WaitResult { Exited, Signalled, TimedOut, Failed };

// Blocks until the child ends. Without options waitpid reports ended children only, so a status
// that is not an exit means death by a signal.
WaitResult reap(pid_t pid)
{
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid)
            return WIFEXITED(status) ? WaitResult::Exited : WaitResult::Signalled;
        if (r < 0 && errno == EINTR)
            continue;
        return WaitResult::Failed;
    }
}

// Waits for this one child only (never for any other child of the caller).
WaitResult wait_for(pid_t pid, std::chrono::milliseconds wait)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so a poll interrupted by a signal resumes with the time left
    // instead of the full wait.
    const Clock::time_point deadline = Clock::now() + wait;

    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // A negative timeout would make poll wait forever; zero makes it look once and return.
            if (left.count() < 0)
                left = std::chrono::milliseconds(0);
            struct pollfd p = {pidfd, POLLIN, 0};
            int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
            if (r > 0) {
                ::close(pidfd);
                // The descriptor turns readable when the process ends, so this reap does not hold
                // up the caller past the deadline.
                return reap(pid);
            }
            if (r == 0 || (r < 0 && errno != EINTR)) {
                ::close(pidfd);
                return r == 0 ? WaitResult::TimedOut : WaitResult::Failed;
            }
        }
    }

    // Kernels without process descriptors: look in at growing intervals.
    long pauseNs = 1000000;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WaitResult::Exited : WaitResult::Signalled;
        if (r < 0 && errno != EINTR)
            return WaitResult::Failed;
        // The child is checked before the deadline, so even a wait of zero notices one that has
        // already ended.
        auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return WaitResult::TimedOut;
        // Sleeps for the pause or the time left, whichever is shorter: with an 8 ms pause and 3 ms
        // left it sleeps 3 ms. Pauses run 1, 2, 4, 8, 16, 32, then 50 ms, which keeps tv_nsec
        // below the one second it allows.
        long leftNs = static_cast<long>(std::min<long long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(left).count(), pauseNs));
        struct timespec ts = {0, leftNs};
        ::nanosleep(&ts, nullptr);
        pauseNs = std::min(pauseNs * 2, 50000000L);
    }
}

// Commands still running after the wait are reaped when they end, each by a
// thread of its own, so that none stays a zombie until the installer exits.
// When the library goes, the threads are woken and joined; a command still
// running then is left to the system.
class Reaper {
public:
    ~Reaper()
    {
        // The threads are moved out under the lock but joined without it, since a watcher may need
        // the same mutex in stopping() before it can finish.
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            threads.swap(threads_);
        }
        // No watcher reads the counter, so a single write keeps it readable and wakes them all. It
        // is closed after the joins because they poll it until then.
        if (stop_ >= 0) {
            uint64_t one = 1;
            ssize_t written = ::write(stop_, &one, sizeof one);
            (void)written;
        }
        for (std::thread &t : threads)
            t.join();
        if (stop_ >= 0)
            ::close(stop_);
    }

    void adopt(pid_t pid)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Once stopping has begun, a new thread would never be joined.
        if (stopping_)
            return;
        // Set before the first thread starts and unchanged until all are joined, so watchers read
        // it without the lock. If it stays negative, they fall back to checking at intervals.
        if (stop_ < 0)
            stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        threads_.emplace_back([this, pid] { watch(pid); });
    }

private:
    bool stopping()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    }

    void watch(pid_t pid)
    {
        int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (pidfd >= 0 && stop_ >= 0) {
            for (;;) {
                struct pollfd p[2] = {{pidfd, POLLIN, 0}, {stop_, POLLIN, 0}};
                int r = ::poll(p, 2, -1);
                if (r < 0 && errno == EINTR)
                    continue;
                // The child is looked at first: if it ended just as the stop came, it is still
                // reaped. On a stop alone the thread leaves without waiting for it.
                if (r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)))
                    reap(pid);
                break;
            }
            ::close(pidfd);
            return;
        }
        if (pidfd >= 0)
            ::close(pidfd);
        // Kernels without process descriptors: look in now and then.
        while (!stopping()) {
            int status = 0;
            pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid || (r < 0 && errno != EINTR))
                return;
            struct timespec ts = {0, 50000000};
            ::nanosleep(&ts, nullptr);
        }
    }

    std::mutex mutex_;
    std::vector<std::thread> threads_;
    int stop_ = -1;
    bool stopping_ = false;
};

Reaper &reaper()
{
    // Built on first use, so no Reaper exists until a command has timed out.
    static Reaper instance;
    return instance;
}

} // namespace

int execute_command(std::string_view program, std::string_view arguments, Reporter &reporter,
                    std::chrono::milliseconds wait)
{
    std::string commandLine;
    commandLine.reserve(program.size() + 1 + arguments.size());
    commandLine.append(program).append(" ").append(arguments);

    std::vector<std::string> args = nx_split_command_line(commandLine);
    // The pointers lead into the strings of args, which must stay unchanged until the spawn. The
    // closing null marks the end of the vector.
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    SpawnSetup setup;
    // The order matters: the emptiness tests come before argv[0] is used as the program, and
    // prepare() must succeed before its settings are passed on.
    if (args.empty() || args.front().empty() || !setup.prepare() ||
        ::posix_spawnp(&pid, argv[0], setup.actions(), setup.attr(), argv.data(), environ) != 0) {
        reporter.show(kCaptionBlank, "Failed to execute " + commandLine);
        return 0;
    }

    WaitResult result = wait_for(pid, wait);
    if (result == WaitResult::TimedOut)
        reaper().adopt(pid);
    if (result != WaitResult::Exited)
        reporter.show(kCaptionBlank, "Improper termination for " + commandLine);
    return 0;
}

} // namespace setupaid
