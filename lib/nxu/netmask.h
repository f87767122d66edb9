// Classful netmask, environment-variable expansion and the TCP/IP parameter
// lookup of the operating-system layer.
#pragma once

#include <cstdint>

// The classful mask of an address in host order: class A 0xff000000, class B
// 0xffff0000, class C 0xffffff00. Class D and E addresses (top bits 111) have
// no natural mask; the address itself is returned for them.
uint32_t nx_natural_netmask(uint32_t address);

// Copies the value of the environment variable `name` (nothing when it is not
// set), at most 511 characters, to `out` and terminates it; `out` must hold 512
// bytes. Returns the position of the terminator.
char *nx_copy_env(const char *name, char *out);

// Copies `text` into one static buffer (overwritten by the next call), replacing
// each %NAME% by the variable's value (at most 511 characters; nothing when it is
// unset). "%%" is an empty name and gives nothing. A "%" left open at the end is
// kept as it stands and reported through `unclosed` (1) when it is not null. A
// result longer than the buffer (4095 characters) is cut.
const char *nx_expand_env(const char *text, int *unclosed);

// Where TCP/IP parameters are read from. The library cannot reach the system's
// settings store itself, so the program installs a reader at start-up: it fills
// `buffer` (at most *size bytes), sets *size to the length and returns 0, or
// returns -1 when the value cannot be read.
using NxTcpipParameterReader = int (*)(const char *name, char *buffer, int *size);
void nx_set_tcpip_parameter_reader(NxTcpipParameterReader reader);

// Reads one TCP/IP parameter through the installed reader: 0 on success, -1
// (with a note to the debug hook) when there is no reader or no such value.
int nx_tcpip_parameter(const char *name, char *buffer, int *size);
