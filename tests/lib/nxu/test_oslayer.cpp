/*
 * Exercises the portability routines of nxos.h against the real system: memory and string helpers,
 * time and random numbers, environment variables, parent process handles, password input and
 * sockets. Several tests change state of the whole process, such as environment variables, the
 * parameter reader or standard input, and put it back or clear it before they end. The process and
 * socket tests depend on the order of their steps, since a descriptor must be idle before the
 * event that makes it ready.
 */
#include "nxu/nxos.h"

#include "nxu/netmask.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The result is exactly -1, 0 or 1. Bytes count as unsigned: 0x80 ranks above 0x7f, although as a
// signed char it would be negative. A length of 0 compares equal whatever the contents.
TEST(OsLayer, BcmpOrdersByFirstDifferingUnsignedByte)
{
    struct Case {
        const char *a;
        const char *b;
        size_t n;
        int expected;
    } cases[] = {
        {"abc", "abc", 3, 0},
        {"abc", "xyz", 0, 0},
        {"\x01", "\xff", 1, -1},
        {"\xff", "\x01", 1, 1},
        {"ab\x80", "ab\x7f", 3, 1},
        {"aXc", "aYa", 3, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nx_bcmp(c.a, c.b, c.n), c.expected) << c.a << " vs " << c.b;
}

TEST(OsLayer, BcopyHandlesOverlapBothWaysAndBzeroClears)
{
    char up[] = "0123456789";
    // Source and target share four bytes. A plain forward copy would overwrite "23" before reading
    // it and repeat "01"; the correct result puts "012345" at offset 2 and leaves "89" alone.
    nx_bcopy(up, up + 2, 6);
    EXPECT_STREQ(up, "0101234589");
    char down[] = "0123456789";
    nx_bcopy(down + 2, down, 6);
    EXPECT_STREQ(down, "2345676789");
    // The fourth byte lies outside the cleared length and shows that nx_bzero stops after three.
    char z[4] = {1, 2, 3, 4};
    EXPECT_EQ(nx_bzero(z, 3), 0);
    EXPECT_EQ(z[0] | z[1] | z[2], 0);
    EXPECT_EQ(z[3], 4);
}

TEST(OsLayer, CaseInsensitiveComparisons)
{
    EXPECT_EQ(nx_strcasecmp("Rule", "rULE"), 0);
    EXPECT_LT(nx_strcasecmp("abc", "ABD"), 0);
    EXPECT_EQ(nx_strncasecmp("HostA", "hostB", 4), 0);
    EXPECT_NE(nx_strncasecmp("HostA", "hostB", 5), 0);
}

TEST(OsLayer, TimeAndRandomShapes)
{
    struct timeval tv;
    ASSERT_EQ(nx_gettimeofday(&tv), 0);
    EXPECT_GT(tv.tv_sec, 1600000000);
    EXPECT_LT(tv.tv_usec, 1000000);
    EXPECT_EQ(nx_gettimeofday(nullptr), -1);

    // Each half is a 15-bit draw: bits 15 and 31 and above stay clear.
    nx_srand(7);
    long first = nx_random();
    bool high_seen = false;
    for (int i = 0; i < 200; ++i) {
        long r = i == 0 ? first : nx_random();
        // The mask keeps bits 0 to 14 and 16 to 30, so its complement catches bit 15, bit 31 and
        // the upper half of a 64-bit long.
        ASSERT_EQ(r & ~0x7fff7fffL, 0) << r;
        high_seen |= (r >> 16) != 0;
    }
    EXPECT_TRUE(high_seen);
    // The same seed must restart the same sequence, so the first draw comes back.
    nx_srand(7);
    EXPECT_EQ(nx_random(), first);
}

TEST(OsLayer, ConvertPathSwapsSeparatorsInPlace)
{
    char with[] = "/usr/share/nexora/policy";
    nx_convert_path(with);
    EXPECT_STREQ(with, "\\usr\\share\\nexora\\policy");
    char without[] = "policy.txt";
    nx_convert_path(without);
    EXPECT_STREQ(without, "policy.txt");
    // There is nothing to compare here; the call just has to return on null.
    nx_convert_path(nullptr);
}

TEST(OsLayer, NetworkNumberKeepsTheClassfulPart)
{
    // The first octet sets the class: 10 keeps one octet, 172 keeps two and 192 keeps three, and
    // the remaining bits become zero. The result is in host order, with the first octet in the top
    // byte.
    EXPECT_EQ(nx_netnum_of("10.1.2.3"), 0x0a000000u);
    EXPECT_EQ(nx_netnum_of("172.16.5.9"), 0xac100000u);
    EXPECT_EQ(nx_netnum_of("192.168.1.77"), 0xc0a80100u);
}

TEST(OsLayer, DomainComesFromTheParameterReader)
{
    nx_set_tcpip_parameter_reader(nullptr);
    // The old text makes it visible that a failed lookup leaves an empty string behind.
    char buf[16] = "junk";
    EXPECT_EQ(nx_get_domain(buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");
    nx_set_tcpip_parameter_reader([](const char *name, char *out, int *size) {
        if (strcmp(name, "Domain") != 0)
            return -1;
        const char value[] = "corp.example";
        // The length leaves out the terminating NUL, so nx_get_domain has to add it. On entry
        // *size is the room offered, on return the number of bytes written.
        int n = static_cast<int>(sizeof value - 1);
        if (n > *size)
            n = *size;
        memcpy(out, value, static_cast<size_t>(n));
        *size = n;
        return 0;
    });
    EXPECT_EQ(nx_get_domain(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "corp.example");
    // Five bytes hold four characters and the NUL, so "corp.example" is cut to "corp" and still
    // counts as success.
    char small[5];
    EXPECT_EQ(nx_get_domain(small, sizeof small), 0);
    EXPECT_STREQ(small, "corp");
    nx_set_tcpip_parameter_reader(nullptr);
}

TEST(OsLayer, TakeEnvIntReturnsTheNumberOnce)
{
    setenv("NX_TEST_TAKE", "4711", 1);
    EXPECT_EQ(nx_take_env_int("NX_TEST_TAKE"), 4711);
    EXPECT_EQ(getenv("NX_TEST_TAKE"), nullptr);
    // The first call removed the variable, so the second finds nothing and returns -1.
    EXPECT_EQ(nx_take_env_int("NX_TEST_TAKE"), -1);
}

TEST(OsLayer, ParentHandleFollowsTheSpawnerMark)
{
    unsetenv("SPAWNED_PARENT_PID");
    int parent = 0;
    EXPECT_EQ(GetParentHandle(&parent), NX_NO_HANDLE);
    EXPECT_EQ(parent, -1);

    // A process marked as spawner passes its id on; the handle is waitable and
    // not ready while that process runs.
    nx_mark_spawner();
    nx_handle h = GetParentHandle(&parent);
    EXPECT_EQ(parent, getpid());
    // The handle may be absent on a system without process descriptors; the parent id is still
    // checked above.
    if (h != NX_NO_HANDLE) {
        struct pollfd p = {h, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 0), 0);
        close(h);
    }
    unsetenv("SPAWNED_PARENT_PID");
}

TEST(OsLayer, ParentHandleBecomesReadyWhenTheProcessEnds)
{
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    // The child blocks in read until the parent writes a byte, which keeps it alive for the first
    // poll. It leaves through _exit so that it does not run the exit handlers or flush the buffers
    // copied from the test program.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c;
        ssize_t r = read(go[0], &c, 1);
        _exit(r == 1 ? 0 : 1);
    }
    std::string id = std::to_string(child);
    setenv("SPAWNED_PARENT_PID", id.c_str(), 1);
    int parent = 0;
    nx_handle h = GetParentHandle(&parent);
    unsetenv("SPAWNED_PARENT_PID");
    EXPECT_EQ(parent, child);
    ASSERT_NE(h, NX_NO_HANDLE) << "process descriptors are not available";
    struct pollfd p = {h, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);
    ASSERT_EQ(write(go[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The handle stays ready after waitpid has collected the child. The timeout of 5000 ms keeps a
    // failure from hanging the test.
    EXPECT_EQ(poll(&p, 1, 5000), 1);
    close(h);
    close(go[0]);
    close(go[1]);
}

TEST(OsLayer, DebugFromEnvOnlyWhenSet)
{
    unsetenv("NX_TEST_DEBUG");
    EXPECT_EQ(nx_debug_from_env("NX_TEST_DEBUG"), 0);
    // Being set is what counts, so an empty value also switches debugging on.
    setenv("NX_TEST_DEBUG", "", 1);
    EXPECT_EQ(nx_debug_from_env("NX_TEST_DEBUG"), 1);
    unsetenv("NX_TEST_DEBUG");
}

// Runs nx_getpass with the standard input fed from a pipe holding `input`.
std::string getpass_with_input(const std::string &input)
{
    int p[2];
    EXPECT_EQ(pipe(p), 0);
    EXPECT_EQ(write(p[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // Closing the write end gives the reader an end of file; without it the input lacking a
    // newline would block for ever. The input is written before anyone reads, so it must fit in
    // the pipe's buffer.
    close(p[1]);
    int saved = dup(STDIN_FILENO);
    dup2(p[0], STDIN_FILENO);
    close(p[0]);
    std::string got = nx_getpass("password: ");
    dup2(saved, STDIN_FILENO);
    close(saved);
    return got;
}

TEST(OsLayer, GetpassCutsAtLineEndAndLimit)
{
    EXPECT_EQ(getpass_with_input("\r\n"), "");
    EXPECT_EQ(getpass_with_input("secret\r\nnext\n"), "secret");
    EXPECT_EQ(getpass_with_input("no newline"), "no newline");
    // At most 127 characters are kept out of the 200 offered.
    EXPECT_EQ(getpass_with_input(std::string(200, 'p') + "\n"), std::string(127, 'p'));
}

TEST(OsLayer, SocketRoutinesOnAStreamPair)
{
    nx_socket s[2];
    ASSERT_EQ(nx_stream_socketpair(s), 0);
    EXPECT_EQ(nx_bytes_readable(s[1]), 0);
    EXPECT_EQ(nx_send(s[0], "hello", 5), 5);
    EXPECT_EQ(nx_bytes_readable(s[1]), 5);
    char buf[8];
    EXPECT_EQ(nx_recv(s[1], buf, sizeof buf), 5);
    EXPECT_EQ(memcmp(buf, "hello", 5), 0);

    // The socket is empty at this point, so without this step the next receive would block instead
    // of failing with EAGAIN.
    EXPECT_EQ(nx_set_nonblocking(s[1]), 1);
    EXPECT_EQ(nx_recv(s[1], buf, sizeof buf), -1);
    EXPECT_EQ(nx_sock_errno(), EAGAIN);
    EXPECT_EQ(nx_set_blocking(s[1]), 1);

    // Socket 0 is refused by both routines, although 0 is a valid descriptor number.
    EXPECT_EQ(nx_send(0, "x", 1), -1);
    EXPECT_EQ(nx_recv(0, buf, 1), -1);

    // A send to a closed peer is an error, not the end of the process.
    nx_closesocket(s[1]);
    EXPECT_EQ(nx_send(s[0], "x", 1), -1);
    nx_closesocket(s[0]);
    // The closed descriptor number is used on purpose, to see the failure values: 0 from the mode
    // switch and -1 from the byte count.
    EXPECT_EQ(nx_set_nonblocking(s[0]), 0);
    EXPECT_EQ(nx_bytes_readable(s[0]), -1);
}

TEST(OsLayer, StdHandlesAndCSignals)
{
    EXPECT_EQ(nx_std_handle(0), stdin);
    EXPECT_EQ(nx_std_handle(2), stderr);
    EXPECT_EQ(nx_std_handle(3), nullptr);
    EXPECT_EQ(nx_is_c_signal(SIGINT), 1);
    EXPECT_EQ(nx_is_c_signal(SIGABRT), 1);
    EXPECT_EQ(nx_is_c_signal(SIGTERM), 0);
}

} // namespace
