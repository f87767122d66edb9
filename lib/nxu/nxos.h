// Operating-system services of the utility library: byte buffers, texts, time,
// random numbers, sockets, signal registration, process helpers and console
// password input. Where the system offers the standard routine (gettimeofday,
// gethostid, getppid, socketpair, strcasecmp) that routine does the work.
//
// Handles: a waitable object is a descriptor that polls readable once the
// object is signalled (an event's read end, a thread's end event, a process
// descriptor). NX_NO_HANDLE stands for none.
#pragma once

#include <cstddef>
#include <cstdio>
#include <sys/time.h>

typedef int nx_handle;
#define NX_NO_HANDLE (-1)

// Sockets are descriptors; 0 counts as no socket.
typedef int nx_socket;

extern "C" {

// Buffers and texts.
int nx_bzero(void *buffer, size_t n);
// 0 when equal (and for n == 0); else -1 or 1 by the first differing byte, unsigned.
int nx_bcmp(const void *a, const void *b, size_t n);
// Source first, as in BSD; overlapping areas are allowed.
void nx_bcopy(const void *source, void *destination, size_t n);
int nx_strcasecmp(const char *a, const char *b);
int nx_strncasecmp(const char *a, const char *b, size_t n);

// Current time as seconds and microseconds since 1970; 0, or -1 with a null argument.
int nx_gettimeofday(struct timeval *tv);
// Local offset from UTC in seconds, daylight-saving time included. Computed into a
// process-wide cache when the cache is empty or force is non-zero; returns the cache.
int nx_tz_offset(int force);
void nx_srand(unsigned seed);
// Two 15-bit values of the C library generator: the first OR-ed with the second << 16.
long nx_random(void);
int nx_sleep(unsigned seconds);

// Replaces every "/" by "\\" in place, for peers that want the other separator.
// A null path is ignored.
void nx_convert_path(char *path);
void nx_set_global_option(int value);
// The dotted IPv4 address (host order) AND-ed with its classful mask.
unsigned nx_netnum_of(const char *dotted);
// The TCP/IP parameter "Domain" through the program's parameter reader, as a
// terminated text in buffer (size bytes); 0, or -1 when it cannot be read.
int nx_get_domain(char *buffer, int size);
FILE *nx_popen(const char *command, const char *mode);
int nx_pclose(FILE *stream);
// 0, 1, 2: the standard input, output or error stream; null otherwise.
FILE *nx_std_handle(int which);
// Prints the prompt (null: "passwd: ") to the standard output, turns terminal echo
// off when the standard input is a terminal, reads one line of at most 127
// characters into a static buffer, cuts it at the first CR and the first LF,
// prints a line feed and restores the terminal. Not thread-safe (one buffer).
char *nx_getpass(const char *prompt);

// Sockets.
int NxWinsockInit(void);
int nx_stream_socketpair(nx_socket sockets[2]);
// send/recv without flags (a send never raises SIGPIPE); -1 for socket 0.
long nx_send(nx_socket s, const void *bytes, size_t n);
long nx_recv(nx_socket s, void *buffer, size_t size);
int nx_closesocket(nx_socket s);
int nx_sock_errno(void);
void nx_set_sock_errno(int code);
// 1 on success, else 0.
int nx_set_nonblocking(nx_socket s);
int nx_set_blocking(nx_socket s);
// Bytes waiting to be read, or -1.
long nx_bytes_readable(nx_socket s);

// Process and environment helpers.
// 1 for the signals that are also handed to the C library: interrupt,
// floating-point error and abort.
int nx_is_c_signal(int number);
// Reads SPAWNED_PARENT_PID (up to 83 characters) into *parent and returns a
// descriptor of that process, or NX_NO_HANDLE with *parent -1 when the
// variable is absent (or the process cannot be opened).
nx_handle GetParentHandle(int *parent);
// Sets SPAWNED_PARENT_PID to this process's id for the processes started from here.
void nx_mark_spawner(void);
// The number in the environment variable (up to 83 characters), which is then
// removed; -1 when absent.
int nx_take_env_int(const char *name);
// 0 when the variable is unset; otherwise turns the debug log's verbose flag on and returns 1.
int nx_debug_from_env(const char *name);
}
