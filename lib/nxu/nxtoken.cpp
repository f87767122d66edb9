/*
 * Checks a name in stages and returns the message of the first rule it breaks, or null. Forbidden
 * characters come first, then the "sr" plus digit prefix, then the word lists that the flags
 * select. The three short forms only choose flags for nxtoken_check_flags. Words are compared
 * without regard to case, and the language words are also looked for between dashes. The tables
 * are constant and the messages are static texts, so callers must not free them and no state is
 * kept between calls.
 */
#include "nxu/nxtoken.h"

#include <cstring>
#include <iterator>
#include <string_view>
#include <strings.h>

namespace {

struct Forbidden {
    char ch;
    const char *message;
};

// In this order: the first row whose character occurs gives the message.
// Row 0 (space) applies only when spaces are forbidden.
const Forbidden kForbidden[] = {
    {' ', "Token contains space"},
    {'+', "Token contains '+'"},
    {'*', "Token contains '*'"},
    {'?', "Token contains '?'"},
    {'(', "Token contains '('"},
    {')', "Token contains ')'"},
    {'{', "Token contains '{'"},
    {'}', "Token contains '}'"},
    {'[', "Token contains '['"},
    {']', "Token contains ']'"},
    {'!', "Token contains '!'"},
    {'#', "Token contains '#'"},
    {'<', "Token contains '<'"},
    {'>', "Token contains '>'"},
    {'=', "Token contains '='"},
    {'@', "Token contains '@'"},
    {'$', "Token contains '$'"},
    {'%', "Token contains '%'"},
    {'^', "Token contains '^'"},
    {'|', "Token contains '|'"},
    {'&', "Token contains '&'"},
    {',', "Token contains comma"},
    {':', "Token contains colon"},
    {';', "Token contains semicolon"},
    {'\'', "Token contains quote"},
    {'`', "Token contains back quote"},
    {'"', "Token contains double quote"},
    {'/', "Token contains slash"},
    {'\\', "Token contains back slash"},
    {'\t', "Token contains tab"},
};

// Names of the object tables and tracks.
const char *const kTableWords[] = {
    "Account", "Alert", "Auth", "AuthAlert", "Duplicate", "gateways", "host", "Long",
    "Mail", "netobj", "resourceobj", "routers", "servobj", "servers", "Short", "SnmpTrap",
    "spoof", "spoofalert", "tracks", "targets", "ufp", "UserDefined",
};
// Must be changed together with the list. It also catches a forgotten comma, which would silently
// join two neighbouring words into one and lower the count.
static_assert(std::size(kTableWords) == 22);

const char *const kColourWords[] = {
    "black", "blue", "cyan", "dark green", "dark orchid", "firebrick", "foreground",
    "forest green", "gold", "gray 101", "green", "magenta", "medium slate blue",
    "navy blue", "orange", "red", "sienna", "yellow",
};
// Entries with a space, such as "dark green", can match only when NXTOKEN_NO_SPACE is off;
// otherwise the space has already refused the name.
static_assert(std::size(kColourWords) == 18);

// Words of the policy-compiler language, months and weekdays. Both letter cases
// of many words are listed, as the compiler's own table has them; the
// comparison ignores case anyway.
const char *const kLanguageWords[] = {
    "accept", "and", "all", "All", "any", "Any", "apr", "Apr", "april", "April",
    "aug", "Aug", "august", "August", "black", "blackboxs", "blue", "broadcasts",
    "call", "date", "day", "debug", "dec", "Dec", "december", "December", "define",
    "deffunc", "delete", "direction", "do", "domains", "drop", "dst", "dynamic",
    "expcall", "export", "expires", "feb", "Feb", "february", "February", "firebrick",
    "foreground", "forest green", "format", "fri", "Fri", "friday", "Friday", "from",
    "nxline", "nxrule", "gateways", "get", "gold", "gray 101", "green", "hashsize",
    "hold", "host", "hosts", "if", "is", "ifaddr", "ifid", "implies", "in", "inbound",
    "interface", "interfaces", "intrap", "ipsecmethods", "ipsecdata", "jan", "Jan",
    "january", "January", "jul", "Jul", "july", "July", "jun", "Jun", "june", "June",
    "kbuf", "keep", "limit", "log", "logics", "magenta", "mar", "Mar", "march",
    "March", "may", "May", "mday", "medium slate blue", "modify", "mon", "Mon",
    "monday", "Monday", "month", "mortrap", "navy blue", "netof", "nets", "nexpires",
    "not", "nov", "Nov", "november", "November", "oct", "Oct", "october", "October",
    "or", "orange", "origdport", "origdst", "origsport", "origsrc", "other", "outbound",
    "outrap", "packet", "packetid", "packetlen", "pass", "r_arg", "r_cdir", "r_cflags",
    "r_ckey", "r_connarg", "r_ctype", "r_entry", "r_pflags", "r_proxy_action",
    "r_tab_status", "r_xlate", "record", "red", "refresh", "reject", "routers", "sat",
    "Sat", "saturday", "Saturday", "sep", "Sep", "september", "September", "set",
    "skipme", "skippeer", "sr", "src", "static", "sun", "Sun", "sunday", "Sunday",
    "switchs", "sync", "targets", "thu", "Thu", "thursday", "Thursday", "to", "tod",
    "tue", "Tue", "tuesday", "Tuesday", "ufp", "vanish", "wasskipped", "wed", "Wed",
    "wednesday", "Wednesday", "xlatedport", "xlatedst", "xlatemethod", "xlatesport",
    "xlatesrc", "xor", "year",
};
// None of these words contains a dash, so a name with a dash can match only through one of its
// parts.
static_assert(std::size(kLanguageWords) == 194);

const char kReserved[] = "Token is a reserved word";
const char kIncludes[] = "Token includes a reserved word";

// The lengths are compared first because a view of one part is not NUL-terminated where the part
// ends. It also stops prefixes from matching: "hosts" has 5 characters and "host" 4.
bool equal_nocase(std::string_view a, const char *word)
{
    size_t n = std::strlen(word);
    return a.size() == n && strncasecmp(a.data(), word, n) == 0;
}

// Takes the array by reference so that its length is part of the type and the loop needs no end
// marker.
template <size_t N>
bool in_list(std::string_view name, const char *const (&list)[N])
{
    for (const char *w : list)
        if (equal_nocase(name, w))
            return true;
    return false;
}

// 1 when some "-"-separated part of the name equals the word.
bool part_equals(std::string_view name, const char *word)
{
    size_t start = 0;
    for (;;) {
        // For "my-host-1" the parts are "my", "host" and "1", so the word "host" matches on the
        // second round.
        size_t dash = name.find('-', start);
        std::string_view part = name.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
        if (equal_nocase(part, word))
            return true;
        if (dash == std::string_view::npos)
            return false;
        // After a final dash, start equals the name's length, which find and substr both accept.
        // The part is then empty, as between two dashes, and matches nothing because no listed
        // word is empty.
        start = dash + 1;
    }
}

} // namespace

extern "C" {

// The character and "sr" checks run whatever the flags are, except for the space row.
const char *nxtoken_check_flags(const char *name, int flags)
{
    if (name == nullptr)
        return nullptr;
    // The name is read where it lies: no copy, so no length can overrun a buffer.
    std::string_view n(name);

    // The table's order picks the message, not the position in the name: "a:b+c" reports '+',
    // whose row comes before the colon's.
    for (size_t row = 0; row < std::size(kForbidden); ++row) {
        // Tied to the index, so the space must stay the first row of the table.
        if (row == 0 && !(flags & NXTOKEN_NO_SPACE))
            continue;
        if (n.find(kForbidden[row].ch) != std::string_view::npos)
            return kForbidden[row].message;
    }

    // Rule names of the compiled policy are "sr" and a number.
    if (n.size() >= 3 && (n[0] == 's' || n[0] == 'S') && (n[1] == 'r' || n[1] == 'R') &&
        n[2] >= '0' && n[2] <= '9')
        return "You cannot start a token with sr[0-9]";

    // Compares the whole name only: "my-spoof" passes here although "spoof" does not.
    if ((flags & NXTOKEN_TABLE_WORDS) && in_list(n, kTableWords))
        return kReserved;
    if ((flags & NXTOKEN_COLOURS) && in_list(n, kColourWords))
        return kReserved;
    if (flags & NXTOKEN_LANGUAGE_WORDS) {
        for (const char *w : kLanguageWords) {
            // Must come before part_equals, which also matches a name without dashes as its own
            // single part. "drop" is thus a reserved word, while "drop-zone" includes one.
            if (equal_nocase(n, w))
                return kReserved;
            if (part_equals(n, w))
                return kIncludes;
        }
    }
    // An empty name also ends here and is accepted, since no character, prefix or word rule
    // applies to it.
    return nullptr;
}

const char *nxtoken_check(const char *name)
{
    // 255 sets the low eight bits, which covers the four defined flags.
    return nxtoken_check_flags(name, 255);
}

const char *nxtoken_check_basic(const char *name)
{
    // Colours that are also language words are still refused: "black" fails here, while "cyan"
    // passes.
    return nxtoken_check_flags(name, NXTOKEN_TABLE_WORDS | NXTOKEN_LANGUAGE_WORDS);
}

const char *nxtoken_check_reserved(const char *name)
{
    // Forbidden characters other than the space, and names such as "sr1", are still refused.
    return nxtoken_check_flags(name, NXTOKEN_TABLE_WORDS);
}
}
