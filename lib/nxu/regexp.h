// A small backtracking regular-expression engine. The editor uses the compiler
// to validate URL patterns (a pattern is accepted when it compiles); the matcher
// completes the interface.
//
// Neither function is reentrant: both keep their working position in
// process-wide variables for the duration of one call.
#pragma once

extern "C" {

enum { NX_NSUBEXP = 10 };

// A compiled program: one block from malloc, released by its owner with free().
struct nx_regexp {
    // After a match, entry 0 spans the whole match and entries 1..9 the groups in
    // the order of their opening parentheses (null for a group that took no part).
    const char *startp[NX_NSUBEXP];
    const char *endp[NX_NSUBEXP];
    char regstart;          // every match begins with this character, or 0
    char reganch;           // 1 when matches may only start at the beginning
    const char *regmust;    // literal text every match contains, or null
    int regmlen;            // its length
    // Node code: the magic byte 0234, then nodes of three bytes (opcode, offset
    // to the next node high byte first), some followed by a NUL-terminated operand.
    unsigned char program[1];
};

// Node opcodes of the program's code.
enum {
    NX_RE_END = 0, NX_RE_BOL = 1, NX_RE_EOL = 2, NX_RE_ANY = 3, NX_RE_ANYOF = 4,
    NX_RE_ANYBUT = 5, NX_RE_BRANCH = 6, NX_RE_BACK = 7, NX_RE_EXACTLY = 8,
    NX_RE_NOTHING = 9, NX_RE_STAR = 10, NX_RE_PLUS = 11, NX_RE_WORDA = 12,
    NX_RE_WORDZ = 13, NX_RE_OPEN = 20, NX_RE_CLOSE = 30
};
enum { NX_RE_MAGIC = 0234 };

// Compiles the pattern; null on a null pattern, a syntax error, a program of
// 32767 code bytes or more, or when memory runs out.
nx_regexp *nx_regcomp(const char *pattern);

// 1 when the program matches somewhere in the text (the group pointers then
// describe the match), else 0. A null argument or a damaged program gives 0,
// and so does a match that would need a very deep or very long backtracking
// search (nested repetitions on a text that almost matches).
int nx_regexec(nx_regexp *prog, const char *text);

// Every message of the compiler and matcher goes to the library's error hook
// nx_regerror, which discards it; callers see only the null or 0 result.
// This is the text of the last such message (empty before any), for callers
// and tests that need to tell the failures apart.
const char *nx_regerror_last();
}
