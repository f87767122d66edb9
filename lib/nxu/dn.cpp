/*
 * Splits, checks and normalises X.500 names with two scanners, dn_explode_prefix and dn_normalize.
 * They share the State enum and rewrite the text in place, which works because they write no more
 * characters than they have read. dn_explode_prefix handles one relative name per call, and the
 * position it returns is where the next call starts. dn_is_valid and dn_parent run it on a stack
 * copy, so the caller's text stays unchanged. dn_is_within instead canonicalises the caller's own
 * buffers and then compares them as plain text.
 */
#include "nxu/dn.h"

#include "nxu/error.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

constexpr size_t kMaxDn = 2048;          // texts this long or longer are refused
// A ninth assertion makes dn_explode_prefix fail, so dn_is_valid and dn_parent refuse the name.
constexpr int kMaxAssertions = 8;        // per relative name, for validity

inline bool is_blank(char c) { return c == ' ' || c == '\n'; }

// dn_normalize stays in kType over blanks and does not enter kAfterType.
enum State {
    kStart,        // before a type
    kType,
    kAfterType,    // blanks after a type, before "="
    kBeforeValue,
    kValue,        // plain value
    kQuoted,
    kAfterQuoted,
};

void trace(const char *msg)
{
    if (error_log_verbose)
        error_log_print(0, 0, "%s", msg);
}

} // namespace

extern "C" {

// For "cn = Bob , o=X" with room 8 it stores "cn" and "Bob", sets *count to 1 and returns the
// position of " o=X". The stored pointers lead into the text, so they last only as long as it
// does. A text of blanks alone is no error: it gives count 0 and the end of the text.
char *dn_explode_prefix(char *text, char **types, char **values, int *count)
{
    if (count == nullptr)
        return nullptr;
    // Read before *count is cleared, because the same variable carries the room in and the result
    // out.
    int room = *count;
    *count = 0;
    if (text == nullptr) {
        trace("dn_explode_prefix: NULL DN");
        return nullptr;
    }

    // Types and values are compacted in place (escapes lose their backslash),
    // so w never passes r.
    char *r = text;
    char *w = text;
    char *value_end = nullptr;   // just after the last character a plain value keeps
    int n = 0;
    State st = kStart;

    while (*r != '\0') {
        char c = *r;
        bool advance = true;   // false: read the character again in the new state
        switch (st) {
        case kStart:
            if (is_blank(c))
                break;
            // Tested only when a non-blank character starts another assertion, so a full array
            // followed by blanks or the end still passes.
            if (n >= room) {
                if (error_log_verbose)
                    error_log_print(0, 0, "dn_explode_prefix: Too many assertions in prefix. %d %d", n, room);
                *count = n;
                return nullptr;
            }
            types[n] = w;
            st = kType;
            advance = false;   // the character begins the type
            break;
        case kType:
            if (is_blank(c)) {
                *w++ = '\0';
                st = kAfterType;
            } else if (c == '=') {
                *w++ = '\0';
                st = kBeforeValue;
            } else {
                *w++ = c;
            }
            break;
        case kAfterType:
            if (is_blank(c))
                break;
            // "cn =" passes, but "common name=" fails here, while dn_normalize joins it into
            // "commonname".
            if (c != '=') {
                trace("dn_explode_prefix: Type can not containe space");
                *count = n;
                return nullptr;
            }
            st = kBeforeValue;
            break;
        case kBeforeValue:
            if (is_blank(c))
                break;
            values[n] = w;
            if (c == '"') {
                st = kQuoted;
            } else {
                // Starting value_end at w allows an empty value: in "o=,c=US" the comma is read
                // again in kValue and the value becomes "". A text that ends right after "o=" is
                // still in kBeforeValue and fails.
                value_end = w;
                st = kValue;
                advance = false;
            }
            break;
        case kValue:
            if (c == '\\') {
                if (r[1] == '\0') {
                    trace("dn_explode_prefix: DN ended abruptly");
                    *count = n;
                    return nullptr;
                }
                *w++ = *++r;
                value_end = w;
            } else if (c == '+' || c == ';' || c == ',') {
                *value_end = '\0';
                // Going back to value_end drops trailing blanks; the next type starts just after
                // the NUL.
                w = value_end + 1;
                ++n;
                if (c == ',') {
                    *count = n;
                    return r + 1;
                }
                st = kStart;
            } else {
                *w++ = c;
                if (!is_blank(c))
                    value_end = w;
            }
            break;
        case kQuoted:
            if (c == '\\') {
                if (r[1] == '\0')
                    break;   // the loop ends: reported below as abrupt
                *w++ = *++r;
            } else if (c == '"') {
                *w++ = '\0';
                ++n;
                st = kAfterQuoted;
            } else {
                *w++ = c;
            }
            break;
        case kAfterQuoted:
            if (c == ',') {
                *count = n;
                return r + 1;
            }
            if (is_blank(c))
                break;
            st = kStart;
            // A closing quote ends the assertion by itself, so cn="A"ou=B gives two assertions.
            if (c != '+' && c != ';')
                advance = false;   // the next assertion begins right here
            break;
        }
        if (advance)
            ++r;
    }

    switch (st) {
    // Nothing is open in these two states, so a text ending in a joiner, such as "cn=a+", is
    // accepted with the assertions found so far.
    case kStart:
    case kAfterQuoted:
        break;
    case kValue:
        *value_end = '\0';
        ++n;
        break;
    default:
        trace("dn_explode_prefix: DN ended abruptly");
        *count = n;
        return nullptr;
    }
    *count = n;
    return r;
}

int dn_is_valid(const char *text)
{
    if (text == nullptr)
        return 0;
    size_t len = std::strlen(text);
    if (len >= kMaxDn)
        return 0;
    char buf[kMaxDn];
    std::memcpy(buf, text, len + 1);
    char *types[kMaxAssertions];
    char *values[kMaxAssertions];
    // Each successful call returns a position past a comma or the end of the text, so the loop
    // must finish. After "cn=a," the rest is empty and the name is valid.
    for (char *p = buf; *p != '\0';) {
        int count = kMaxAssertions;
        p = dn_explode_prefix(p, types, values, &count);
        if (p == nullptr)
            return 0;
    }
    return 1;
}

const char *dn_parent(const char *text)
{
    if (text == nullptr)
        return nullptr;
    size_t len = std::strlen(text);
    if (len >= kMaxDn) {
        trace("db:dn_parent: base name too long");
        return nullptr;
    }
    char buf[kMaxDn];
    std::memcpy(buf, text, len + 1);
    char *types[kMaxAssertions];
    char *values[kMaxAssertions];
    int count = kMaxAssertions;
    char *rest = dn_explode_prefix(buf, types, values, &count);
    if (rest == nullptr) {
        trace("dn:dn_parent: failed to explode");
        return nullptr;
    }
    if (count == 0) {
        trace("dn:dn_parent: no asserts found");
        return nullptr;
    }
    // The parser compacts only what it has already read, so an offset in the copy is the same
    // offset in the original. For "cn=Bob,o=X" it is 7, which gives "o=X"; a single relative name
    // gives the empty text at its end, not null.
    return text + (rest - buf);
}

// Turns cn = Bob Lee ; o="X, Y" into cn=Bob Lee,o="X, Y". It reports no syntax errors; a caller
// that needs the text checked must do so separately.
char *dn_normalize(char *text)
{
    if (text == nullptr)
        return nullptr;
    char *r = text;
    char *w = text;
    char *value_end = text;
    State st = kStart;
    while (*r != '\0') {
        char c = *r;
        bool advance = true;   // false: read the character again in the new state
        switch (st) {
        case kStart:
            if (is_blank(c))
                break;
            st = kType;
            advance = false;
            break;
        case kType:
        case kAfterType:
            // Blanks inside or after a type go; the type goes on.
            if (is_blank(c))
                break;
            *w++ = c;
            if (c == '=')
                st = kBeforeValue;
            break;
        case kBeforeValue:
            if (is_blank(c))
                break;
            if (c == '"') {
                *w++ = c;
                st = kQuoted;
            } else {
                value_end = w;
                st = kValue;
                advance = false;
            }
            break;
        case kValue:
            if (c == '\\') {
                if (r[1] == '\0')
                    break;   // a lone backslash at the end is dropped
                // Two characters are read and at most two written, so w still cannot pass r.
                char e = *++r;
                // Escapes that change the meaning of a plain value stay escaped.
                if (e == '"' || e == '+' || e == ',' || e == ';' || e == '\\')
                    *w++ = '\\';
                *w++ = e;
                value_end = w;
            } else if (c == '+' || c == ',' || c == ';') {
                w = value_end;
                *w++ = c == '+' ? '+' : ',';
                st = kStart;
            } else {
                *w++ = c;
                if (!is_blank(c))
                    value_end = w;
            }
            break;
        case kQuoted:
            if (c == '\\') {
                if (r[1] == '\0')
                    break;
                char e = *++r;
                // Between quotes a separator is ordinary text, so only the backslash and the quote
                // keep their escape.
                if (e == '\\' || e == '"')
                    *w++ = '\\';
                *w++ = e;
            } else {
                *w++ = c;
                if (c == '"')
                    st = kAfterQuoted;
            }
            break;
        case kAfterQuoted:
            // Characters between the closing quote and the next separator are dropped.
            if (c == '+') {
                *w++ = '+';
                st = kStart;
            } else if (c == ',' || c == ';') {
                *w++ = ',';
                st = kStart;
            }
            break;
        }
        if (advance)
            ++r;
    }
    // The last value has no separator to trigger the trimming, so its trailing blanks are cut
    // here.
    if (st == kValue)
        w = value_end;
    *w = '\0';
    return text;
}

char *dn_upper(char *text)
{
    if (text == nullptr)
        return nullptr;
    // toupper is undefined for negative values other than EOF, hence the cast for bytes above 127.
    for (char *p = text; *p != '\0'; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

char *dn_canonical(char *text)
{
    return dn_upper(dn_normalize(text));
}

int dn_ends_with(const char *text, const char *suffix)
{
    if (text == nullptr || suffix == nullptr)
        return 0;
    size_t tl = std::strlen(text), sl = std::strlen(suffix);
    // Keeps the subtraction below from wrapping round. An empty suffix matches every text.
    if (sl > tl)
        return 0;
    return strcasecmp(text + (tl - sl), suffix) == 0;
}

int dn_is_within(char *base, char *name)
{
    if (base == nullptr || name == nullptr || *base == '\0' || *name == '\0')
        return 0;
    // With "o = Acme" and "cn=Bob, o=acme" the buffers become "O=ACME" and "CN=BOB,O=ACME", and
    // the result is 1. A name equal to the base also counts as within it.
    dn_canonical(base);
    dn_canonical(name);
    return dn_ends_with(name, base);
}

int dn_has_equals(const char *text)
{
    return text != nullptr && std::strchr(text, '=') != nullptr;
}

int dn_has_equals2(const char *text)
{
    return dn_has_equals(text);
}

// Counts raw characters, so a comma inside quotes or after a backslash counts too. For "a,b,c" and
// n 2 the result points at "c".
const char *dn_skip_commas(const char *text, int n)
{
    if (text == nullptr)
        return nullptr;
    const char *p = text;
    for (int i = 0; i < n; ++i) {
        p = std::strchr(p, ',');
        if (p == nullptr)
            return nullptr;
        ++p;
    }
    return p;
}
}
