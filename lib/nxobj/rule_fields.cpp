/*
 * Turns the stored text of rule, service and network object fields into flags, port ranges and
 * display names. The negation functions all end in one text test, and both port functions read
 * numbers through read_number, which bounds them before any arithmetic. Of the translation
 * functions, adtr_disable and adtr_valid_addr_name write their result back into the object.
 */
#include "nxobj/nxobj.h"
#include "nxobj/objtype.h"
#include "nxobj/rule_select.h"
#include "nxset/nxset.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A decimal number as strtol reads it, kept far from the int limits so that
// the +1 / -1 of the comparison operators cannot overflow on stored junk.
int read_number(const char *p, const char **end = nullptr)
{
    char *e = nullptr;
    long n = std::strtol(p, &e, 10);
    if (end != nullptr)
        *end = e;
    // Clamping comes before the cast, so a stored 99999999999 becomes 1073741824 instead of being
    // cut down to an unrelated int.
    constexpr long kLimit = 1L << 30;
    return static_cast<int>(n > kLimit ? kLimit : n < -kLimit ? -kLimit : n);
}

} // namespace

int rule_op_text_is_negated(const char *op)
{
    // A case-sensitive substring test: "not" or "Not" anywhere in the text counts, while "NOT"
    // does not.
    return op != nullptr && (std::strstr(op, "not") != nullptr || std::strstr(op, "Not") != nullptr);
}

int rule_op_is_negated(NxSet *set)
{
    if (set == nullptr)
        return 0;
    return rule_op_text_is_negated(nxobj_get(set, "op"));
}

int rule_is_negated(NxSet *set)
{
    return rule_op_is_negated(set);
}

int nxobj_is_blank(NxSet *set)
{
    return set != nullptr && set->Name().Text()[0] == '\0' && set->Count() == 0;
}

void parse_port_range(const char *text, int *low, int *high)
{
    int lo = 0, hi = 65535;
    if (text != nullptr && *text != '\0') {
        const char *p = text;
        while (std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '>') {
            ++p;
            bool or_equal = *p == '=';
            if (or_equal)
                ++p;
            // ">1023" and ">=1024" both give a low end of 1024; a bare ">" leaves the full range.
            lo = *p != '\0' ? read_number(p) + (or_equal ? 0 : 1) : 0;
        } else if (*p == '<') {
            ++p;
            bool or_equal = *p == '=';
            if (or_equal)
                ++p;
            if (*p != '\0') {
                int n = read_number(p);
                // "<1024" and "<=1023" both give a high end of 1023.
                hi = or_equal ? n : n - 1;
                if (hi < 0) {
                    // Nothing lies below port 0: an empty range.
                    lo = 1;
                    hi = 0;
                }
            }
        } else {
            const char *end = nullptr;
            lo = read_number(p, &end);
            if (*end == '-') {
                const char *h = end + 1;
                const char *hend = nullptr;
                int n = read_number(h, &hend);
                // strtol leaves hend at h when no number follows the dash. The lo > 0 test keeps
                // "0-0" as port 0 alone rather than opening it to the top.
                if (hend == h || (n == 0 && lo > 0)) {
                    // "6000-" and "6000-0": no upper end, open to the top.
                    // Stored services write the open range both ways.
                    hi = 65535;
                } else {
                    hi = n;
                    if (hi < lo) {
                        // Written backwards ("6063-6000"): the same ports in order.
                        int t = lo;
                        lo = hi;
                        hi = t;
                    }
                }
            } else {
                // A number with no dash directly after it is both ends: "80" gives 80..80.
                hi = lo;
            }
        }
    }
    if (low != nullptr)
        *low = lo;
    if (high != nullptr)
        *high = hi;
}

void service_port_ranges(NxSet *service, int *src_low, int *src_high, int *low, int *high)
{
    const char *from = nxobj_get(service, "src_port_from");
    const char *to = nxobj_get(service, "src_port_to");
    if (src_low != nullptr)
        *src_low = *from != '\0' ? read_number(from) : 0;
    if (src_high != nullptr)
        *src_high = *to != '\0' ? read_number(to) : 65535;
    parse_port_range(service != nullptr ? nxobj_get(service, "port") : nullptr, low, high);
}

int adtr_is_static(NxSet *object)
{
    return object != nullptr && std::strcmp(nxobj_get(object, "add_adtr_rule"), "true") == 0 &&
           std::strcmp(nxobj_get(object, "netobj_adtr_method"), "adtr_static") == 0;
}

void adtr_disable(NxSet *object)
{
    // The method field stays as it was; adtr_is_static needs both fields, so this one alone turns
    // it off.
    nxobj_set(object, "add_adtr_rule", "false");
}

const char *adtr_valid_addr_name(NxSet *object)
{
    if (!adtr_is_static(object))
        return "";
    std::string text = nxobj_get(object, nullptr);
    text += objtype_is_network_device(object) ? " (Valid Address)" : " (Valid Addresses)";
    nxobj_set(object, "valid_addr_name", text.c_str());
    // Read back from the object because text, and the buffer behind its c_str(), ends with this
    // call.
    return nxobj_get(object, "valid_addr_name");
}

int is_not_network_object(NxSet *set)
{
    return !objtype_is_network_object(set);
}
