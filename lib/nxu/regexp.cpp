// Backtracking regular expressions: a recursive-descent compiler that emits a
// linked node program in two passes (count, then emit), and a matcher that
// walks it with backtracking.
#include "nxu/regexp.h"

#include "nxu/pure_stubs.h"

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Code size limit: node offsets are 16 bits and must stay positive.
constexpr long kMaxCode = 32767;

// Parser flags passed up from atoms to pieces to branches.
constexpr int kHasWidth = 01;   // never matches the empty text
constexpr int kSimple = 02;     // matches exactly one character: fit for STAR / PLUS
constexpr int kSpStart = 04;    // starts with * or ?
constexpr int kWorst = 0;

// The matcher recurses once per node that needs a decision, so a loop over a
// long text would exhaust the stack. Beyond this depth the whole match gives
// up with no match (trying later positions would only hit the limit again).
constexpr int kMaxDepth = 10000;

// Nested repetitions such as (a+|b)*c try exponentially many ways to split a
// text that does not match. Each nx_regexec call may enter the matcher this
// many times, plus a margin per text character so that long texts still get
// searched at every position; past that it gives up with no match.
constexpr long kStepBase = 1L << 20;
constexpr long kStepsPerChar = 64;

const char *g_last_message = "";

void fail_msg(const char *m)
{
    g_last_message = m;
    nx_regerror(m);
}

inline int op_of(const unsigned char *p) { return p[0]; }
inline unsigned next_off(const unsigned char *p) { return (unsigned(p[1]) << 8) | p[2]; }
inline unsigned char *operand(unsigned char *p) { return p + 3; }
inline const unsigned char *operand(const unsigned char *p) { return p + 3; }

inline bool is_mult(int c) { return c == '*' || c == '+' || c == '?'; }
inline bool is_word(int c) { return c != 0 && (std::isalnum(c) || c == '_'); }

// Characters that end a run of literal characters.
inline bool is_meta(int c)
{
    switch (c) {
    case '^': case '$': case '.': case '[': case '(': case ')': case '|':
    case '\n': case '?': case '+': case '*': case '\\':
        return true;
    default:
        return false;
    }
}

unsigned char *next_node(unsigned char *p)
{
    unsigned off = next_off(p);
    if (off == 0)
        return nullptr;
    return op_of(p) == NX_RE_BACK ? p - off : p + off;
}

const unsigned char *next_node(const unsigned char *p)
{
    return next_node(const_cast<unsigned char *>(p));
}

// ---- compiler ----

struct Compiler {
    const unsigned char *parse;   // reading position in the pattern
    int npar;                     // next group number
    unsigned char *code;          // emission point, or null while counting
    long size;                    // bytes counted in the first pass
    bool failed;

    unsigned char *fail(const char *m)
    {
        if (!failed)
            fail_msg(m);
        failed = true;
        return nullptr;
    }

    // While counting there is no code; nodes are then represented by a
    // non-null placeholder that the linking helpers ignore.
    unsigned char dummy[3] = {0, 0, 0};

    bool counting() const { return code == nullptr; }

    unsigned char *node(int op)
    {
        if (counting()) {
            size += 3;
            return dummy;
        }
        unsigned char *ret = code;
        code[0] = static_cast<unsigned char>(op);
        code[1] = code[2] = 0;
        code += 3;
        return ret;
    }

    void emit(int c)
    {
        if (counting())
            ++size;
        else
            *code++ = static_cast<unsigned char>(c);
    }

    // Moves the code from opnd on three bytes up and puts a node of op there.
    void insert(int op, unsigned char *opnd)
    {
        if (counting()) {
            size += 3;
            return;
        }
        unsigned char *src = code;
        code += 3;
        unsigned char *dst = code;
        while (src > opnd)
            *--dst = *--src;
        opnd[0] = static_cast<unsigned char>(op);
        opnd[1] = opnd[2] = 0;
    }

    // Sets the next pointer of the last node of the chain at p to val.
    void tail(unsigned char *p, unsigned char *val)
    {
        if (counting() || p == nullptr || val == nullptr)
            return;
        unsigned char *scan = p;
        for (;;) {
            unsigned char *n = next_node(scan);
            if (n == nullptr)
                break;
            scan = n;
        }
        long off = op_of(scan) == NX_RE_BACK ? scan - val : val - scan;
        scan[1] = static_cast<unsigned char>((off >> 8) & 0377);
        scan[2] = static_cast<unsigned char>(off & 0377);
    }

    // tail() on the operand chain of a BRANCH node; nothing for other nodes.
    void optail(unsigned char *p, unsigned char *val)
    {
        if (counting() || p == nullptr || op_of(p) != NX_RE_BRANCH)
            return;
        tail(operand(p), val);
    }

    unsigned char *reg(bool paren, int *flagp);
    unsigned char *branch(int *flagp);
    unsigned char *piece(int *flagp);
    unsigned char *atom(int *flagp);
};

// Alternatives of the whole pattern or of one parenthesised group.
unsigned char *Compiler::reg(bool paren, int *flagp)
{
    *flagp = kHasWidth;
    unsigned char *ret = nullptr;
    int parno = 0;
    if (paren) {
        if (npar >= NX_NSUBEXP)
            return fail("too many ()");
        parno = npar++;
        ret = node(NX_RE_OPEN + parno);
    }

    int flags = 0;
    unsigned char *br = branch(&flags);
    if (br == nullptr)
        return nullptr;
    if (ret != nullptr)
        tail(ret, br);
    else
        ret = br;
    if (!(flags & kHasWidth))
        *flagp &= ~kHasWidth;
    *flagp |= flags & kSpStart;
    while (*parse == '|' || *parse == '\n') {
        ++parse;
        br = branch(&flags);
        if (br == nullptr)
            return nullptr;
        tail(ret, br);
        if (!(flags & kHasWidth))
            *flagp &= ~kHasWidth;
        *flagp |= flags & kSpStart;
    }

    unsigned char *ender = node(paren ? NX_RE_CLOSE + parno : NX_RE_END);
    tail(ret, ender);
    if (!counting())
        for (unsigned char *b = ret; b != nullptr; b = next_node(b))
            optail(b, ender);

    if (paren) {
        if (*parse++ != ')')
            return fail("unmatched ()");
    } else if (*parse != '\0') {
        return fail(*parse == ')' ? "unmatched ()" : "junk on end");
    }
    return ret;
}

// One alternative: a BRANCH node followed by its pieces (NOTHING when empty).
unsigned char *Compiler::branch(int *flagp)
{
    *flagp = kWorst;
    unsigned char *ret = node(NX_RE_BRANCH);
    unsigned char *chain = nullptr;
    while (*parse != '\0' && *parse != '|' && *parse != '\n' && *parse != ')') {
        int flags = 0;
        unsigned char *latest = piece(&flags);
        if (latest == nullptr)
            return nullptr;
        *flagp |= flags & kHasWidth;
        if (chain == nullptr)
            *flagp |= flags & kSpStart;
        else
            tail(chain, latest);
        chain = latest;
    }
    if (chain == nullptr)
        node(NX_RE_NOTHING);
    return ret;
}

// An atom with an optional repetition operator.
unsigned char *Compiler::piece(int *flagp)
{
    int flags = 0;
    unsigned char *ret = atom(&flags);
    if (ret == nullptr)
        return nullptr;

    int op = *parse;
    if (!is_mult(op)) {
        *flagp = flags;
        return ret;
    }
    if (!(flags & kHasWidth) && op != '?')
        return fail("*+ operand could be empty");
    *flagp = op != '+' ? (kWorst | kSpStart) : (kWorst | kHasWidth);

    if (op == '*' && (flags & kSimple)) {
        insert(NX_RE_STAR, ret);
    } else if (op == '*') {
        // x* becomes a loop: BRANCH(x BACK) BRANCH(NOTHING).
        insert(NX_RE_BRANCH, ret);
        optail(ret, node(NX_RE_BACK));
        optail(ret, ret);
        tail(ret, node(NX_RE_BRANCH));
        tail(ret, node(NX_RE_NOTHING));
    } else if (op == '+' && (flags & kSimple)) {
        insert(NX_RE_PLUS, ret);
    } else if (op == '+') {
        // x+ becomes x BRANCH(BACK to x) BRANCH(NOTHING).
        unsigned char *next = node(NX_RE_BRANCH);
        tail(ret, next);
        tail(node(NX_RE_BACK), ret);
        tail(next, node(NX_RE_BRANCH));
        tail(ret, node(NX_RE_NOTHING));
    } else {
        // x? becomes BRANCH(x) BRANCH(NOTHING).
        insert(NX_RE_BRANCH, ret);
        tail(ret, node(NX_RE_BRANCH));
        unsigned char *next = node(NX_RE_NOTHING);
        tail(ret, next);
        optail(ret, next);
    }
    ++parse;
    if (is_mult(*parse))
        return fail("nested *?+");
    return ret;
}

unsigned char *Compiler::atom(int *flagp)
{
    *flagp = kWorst;
    unsigned char *ret = nullptr;
    int c = *parse++;
    switch (c) {
    case '^':
        return node(NX_RE_BOL);
    case '$':
        return node(NX_RE_EOL);
    case '.':
        *flagp |= kHasWidth | kSimple;
        return node(NX_RE_ANY);
    case '[': {
        if (*parse == '^') {
            ret = node(NX_RE_ANYBUT);
            ++parse;
        } else {
            ret = node(NX_RE_ANYOF);
        }
        if (*parse == ']' || *parse == '-')
            emit(*parse++);
        while (*parse != '\0' && *parse != ']') {
            if (*parse == '-') {
                ++parse;
                if (*parse == ']' || *parse == '\0') {
                    emit('-');
                } else {
                    int from = parse[-2] + 1;   // the member before the '-' is already in
                    int to = *parse;
                    if (from > to + 1)
                        return fail("invalid [] range");
                    for (; from <= to; ++from)
                        emit(from);
                    ++parse;
                }
            } else {
                emit(*parse++);
            }
        }
        emit('\0');
        if (*parse != ']')
            return fail("unmatched []");
        ++parse;
        *flagp |= kHasWidth | kSimple;
        return ret;
    }
    case '(': {
        int flags = 0;
        ret = reg(true, &flags);
        if (ret == nullptr)
            return nullptr;
        *flagp |= flags & (kHasWidth | kSpStart);
        return ret;
    }
    case '\0': case '|': case '\n': case ')':
        // The callers stop before these.
        return fail("internal urp");
    case '?': case '+': case '*':
        return fail("?+* follows nothing");
    case '\\':
        if (*parse == '\0')
            return fail("trailing \\");
        if (*parse == '<') {
            ++parse;
            return node(NX_RE_WORDA);
        }
        if (*parse == '>') {
            ++parse;
            return node(NX_RE_WORDZ);
        }
        break;   // an escaped literal starts a run
    default:
        break;
    }

    // A run of literal characters, escaped ones included, as one EXACTLY node.
    // When an operator follows a run of two or more, the last character is left
    // for the next atom so that the operator binds to it alone.
    --parse;
    const unsigned char *p = parse;
    const unsigned char *last = p;
    int len = 0;
    for (;;) {
        if (*p == '\\') {
            if (p[1] == '\0' || p[1] == '<' || p[1] == '>')
                break;
            last = p;
            p += 2;
        } else if (*p != '\0' && !is_meta(*p)) {
            last = p;
            p += 1;
        } else {
            break;
        }
        ++len;
    }
    if (len <= 0)
        return fail("internal urp");
    if (len > 1 && is_mult(*p)) {
        p = last;
        --len;
    }
    *flagp |= kHasWidth;
    if (len == 1)
        *flagp |= kSimple;
    ret = node(NX_RE_EXACTLY);
    while (parse < p) {
        if (*parse == '\\')
            ++parse;
        emit(*parse++);
    }
    emit('\0');
    return ret;
}

// ---- matcher ----

struct Matcher {
    const char *input;   // current position in the text
    const char *bol;     // start of the text
    const char **startp;
    const char **endp;
    int depth;
    bool too_deep;   // gave up: too deep or too many steps
    long steps_left;

    int match(const unsigned char *prog);
    int repeat(const unsigned char *p);
};

// Counts how many characters from the current position the single-character
// node p matches, and moves past them.
int Matcher::repeat(const unsigned char *p)
{
    const char *scan = input;
    const char *opnd = reinterpret_cast<const char *>(operand(p));
    int count = 0;
    switch (op_of(p)) {
    case NX_RE_ANY:
        count = static_cast<int>(std::strlen(scan));
        scan += count;
        break;
    case NX_RE_EXACTLY:
        while (*scan != '\0' && *opnd == *scan) {
            ++count;
            ++scan;
        }
        break;
    case NX_RE_ANYOF:
        while (*scan != '\0' && std::strchr(opnd, *scan) != nullptr) {
            ++count;
            ++scan;
        }
        break;
    case NX_RE_ANYBUT:
        while (*scan != '\0' && std::strchr(opnd, *scan) == nullptr) {
            ++count;
            ++scan;
        }
        break;
    default:
        fail_msg("internal foulup");
        count = 0;
        break;
    }
    input = scan;
    return count;
}

// 1 when the program from node prog on matches at the current position.
int Matcher::match(const unsigned char *prog)
{
    if (too_deep)
        return 0;
    if (--steps_left < 0) {
        too_deep = true;
        fail_msg("too much backtracking");
        return 0;
    }
    if (++depth > kMaxDepth) {
        --depth;
        too_deep = true;
        fail_msg("recursion too deep");
        return 0;
    }
    struct DepthGuard {
        int &d;
        ~DepthGuard() { --d; }
    } guard{depth};

    const unsigned char *scan = prog;
    while (scan != nullptr) {
        const unsigned char *next = next_node(scan);
        int op = op_of(scan);
        switch (op) {
        case NX_RE_BOL:
            if (input != bol)
                return 0;
            break;
        case NX_RE_EOL:
            if (*input != '\0')
                return 0;
            break;
        case NX_RE_WORDA:
            if (!is_word(static_cast<unsigned char>(*input)) ||
                (input > bol && is_word(static_cast<unsigned char>(input[-1]))))
                return 0;
            break;
        case NX_RE_WORDZ:
            if (is_word(static_cast<unsigned char>(*input)))
                return 0;
            break;
        case NX_RE_ANY:
            if (*input == '\0')
                return 0;
            ++input;
            break;
        case NX_RE_EXACTLY: {
            const char *opnd = reinterpret_cast<const char *>(operand(scan));
            if (*opnd != *input)
                return 0;
            size_t len = std::strlen(opnd);
            if (len > 1 && std::strncmp(opnd, input, len) != 0)
                return 0;
            input += len;
            break;
        }
        case NX_RE_ANYOF:
            if (*input == '\0' ||
                std::strchr(reinterpret_cast<const char *>(operand(scan)), *input) == nullptr)
                return 0;
            ++input;
            break;
        case NX_RE_ANYBUT:
            if (*input == '\0' ||
                std::strchr(reinterpret_cast<const char *>(operand(scan)), *input) != nullptr)
                return 0;
            ++input;
            break;
        case NX_RE_NOTHING:
        case NX_RE_BACK:
            break;
        case NX_RE_BRANCH:
            if (next == nullptr || op_of(next) != NX_RE_BRANCH) {
                next = operand(scan);   // a single choice needs no backtracking point
            } else {
                do {
                    const char *save = input;
                    if (match(operand(scan)))
                        return 1;
                    input = save;
                    scan = next_node(scan);
                } while (scan != nullptr && op_of(scan) == NX_RE_BRANCH);
                return 0;
            }
            break;
        case NX_RE_STAR:
        case NX_RE_PLUS: {
            // Take as many as possible, then give them back one at a time.
            char nextch = '\0';
            if (next != nullptr && op_of(next) == NX_RE_EXACTLY)
                nextch = static_cast<char>(*operand(next));
            int min = op == NX_RE_STAR ? 0 : 1;
            const char *save = input;
            int no = repeat(operand(scan));
            while (no >= min) {
                if (nextch == '\0' || *input == nextch)
                    if (match(next))
                        return 1;
                --no;
                input = save + no;
            }
            return 0;
        }
        case NX_RE_END:
            return 1;
        default:
            if (op > NX_RE_OPEN && op < int(NX_RE_OPEN) + int(NX_NSUBEXP)) {
                int no = op - NX_RE_OPEN;
                const char *save = input;
                if (!match(next))
                    return 0;
                // Only the outermost try of a group records its start.
                if (startp[no] == nullptr)
                    startp[no] = save;
                return 1;
            }
            if (op > NX_RE_CLOSE && op < int(NX_RE_CLOSE) + int(NX_NSUBEXP)) {
                int no = op - NX_RE_CLOSE;
                const char *save = input;
                if (!match(next))
                    return 0;
                if (endp[no] == nullptr)
                    endp[no] = save;
                return 1;
            }
            fail_msg("memory corruption");
            return 0;
        }
        scan = next;
    }
    // The chain ran out without an END node.
    fail_msg("corrupted pointers");
    return 0;
}

int try_at(nx_regexp *prog, Matcher &m, const char *at)
{
    m.input = at;
    for (int i = 0; i < NX_NSUBEXP; ++i) {
        prog->startp[i] = nullptr;
        prog->endp[i] = nullptr;
    }
    m.depth = 0;
    if (!m.match(prog->program + 1) || m.too_deep)
        return 0;
    prog->startp[0] = at;
    prog->endp[0] = m.input;
    return 1;
}

} // namespace

extern "C" {

const char *nx_regerror_last()
{
    return g_last_message;
}

nx_regexp *nx_regcomp(const char *pattern)
{
    if (pattern == nullptr) {
        fail_msg("NULL argument");
        return nullptr;
    }

    // First pass: check the syntax and count the code.
    Compiler c{};
    c.parse = reinterpret_cast<const unsigned char *>(pattern);
    c.npar = 1;
    c.code = nullptr;
    c.size = 0;
    c.failed = false;
    c.emit(NX_RE_MAGIC);
    int flags = 0;
    if (c.reg(false, &flags) == nullptr)
        return nullptr;
    if (c.size >= kMaxCode) {
        fail_msg("regexp too big");
        return nullptr;
    }

    // Second pass: emit into a block of the counted size.
    size_t bytes = offsetof(nx_regexp, program) + static_cast<size_t>(c.size);
    if (bytes < sizeof(nx_regexp))
        bytes = sizeof(nx_regexp);
    nx_regexp *r = static_cast<nx_regexp *>(std::malloc(bytes));
    if (r == nullptr) {
        fail_msg("out of space");
        return nullptr;
    }
    std::memset(r, 0, bytes);
    long counted = c.size;
    c.parse = reinterpret_cast<const unsigned char *>(pattern);
    c.npar = 1;
    c.code = r->program;
    c.failed = false;
    c.emit(NX_RE_MAGIC);
    if (c.reg(false, &flags) == nullptr || c.code - r->program != counted) {
        if (!c.failed)
            fail_msg("internal urp");
        std::free(r);
        return nullptr;
    }

    // Hints for the matcher, worked out when there is one top-level choice.
    r->regstart = '\0';
    r->reganch = 0;
    r->regmust = nullptr;
    r->regmlen = 0;
    const unsigned char *scan = r->program + 1;
    if (op_of(next_node(scan)) == NX_RE_END) {
        scan = operand(scan);
        if (op_of(scan) == NX_RE_EXACTLY)
            r->regstart = static_cast<char>(*operand(scan));
        else if (op_of(scan) == NX_RE_BOL)
            r->reganch = 1;
        // A pattern that begins with x* or x? is slow to try everywhere; a
        // literal every match needs rules most texts out cheaply.
        if (flags & kSpStart) {
            const char *longest = nullptr;
            size_t len = 0;
            for (; scan != nullptr; scan = next_node(scan)) {
                if (op_of(scan) != NX_RE_EXACTLY)
                    continue;
                const char *o = reinterpret_cast<const char *>(operand(scan));
                size_t l = std::strlen(o);
                if (l >= len) {
                    longest = o;
                    len = l;
                }
            }
            r->regmust = longest;
            r->regmlen = static_cast<int>(len);
        }
    }
    return r;
}

int nx_regexec(nx_regexp *prog, const char *text)
{
    if (prog == nullptr || text == nullptr) {
        fail_msg("NULL parameter");
        return 0;
    }
    if (prog->program[0] != NX_RE_MAGIC) {
        fail_msg("corrupted program");
        return 0;
    }

    if (prog->regmust != nullptr) {
        const char *s = text;
        while ((s = std::strchr(s, prog->regmust[0])) != nullptr) {
            if (std::strncmp(s, prog->regmust, static_cast<size_t>(prog->regmlen)) == 0)
                break;
            ++s;
        }
        if (s == nullptr)
            return 0;
    }

    Matcher m{};
    m.bol = text;
    size_t len = std::strlen(text);
    m.steps_left = len > static_cast<size_t>((LONG_MAX - kStepBase) / kStepsPerChar)
                       ? LONG_MAX
                       : kStepBase + static_cast<long>(len) * kStepsPerChar;
    m.startp = prog->startp;
    m.endp = prog->endp;

    if (prog->reganch)
        return try_at(prog, m, text);

    const char *s = text;
    if (prog->regstart != '\0') {
        while ((s = std::strchr(s, prog->regstart)) != nullptr) {
            if (try_at(prog, m, s))
                return 1;
            if (m.too_deep)
                return 0;
            ++s;
        }
    } else {
        do {
            if (try_at(prog, m, s))
                return 1;
            if (m.too_deep)
                return 0;
        } while (*s++ != '\0');
    }
    return 0;
}

} // extern "C"
