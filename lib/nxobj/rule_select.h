// Fields of rules and objects as the policy stores them, and the local form
// of the server's rule-base query: which rules a query selects.
#pragma once

class NxSet;

// Applies a query (RuleBaseQuery: `operation`, `negate`, clauses as list
// elements) to the rules of a rule base (its `rule` values, counted from 1;
// a set without any `rule` value is read as an address-translation rule base,
// its `rule_adtr` values counted instead, each column read from the rule's
// child of the column's name and "anynet" from the four address columns and
// `install`).
// Returns a new unnamed set, owned by the caller, whose list elements are
// leaves named by the numbers of the selected rules in ascending order. A
// clause without a `contain` child is given an empty one. Null only for a
// null argument.
NxSet *rule_select(NxSet *rule_base, NxSet *query);

// 1 when the set's `op` text contains "not" or "Not"; 0 for a null set.
int rule_op_is_negated(NxSet *set);
// The same reading of an `op` text itself; 0 for a null text. Whoever reads
// a rule cell's negation reads it through these, as the library does.
int rule_op_text_is_negated(const char *op);
int rule_is_negated(NxSet *set);

// 1 when the set has the empty name and no attribute.
int nxobj_is_blank(NxSet *set);

// Reads a port range: "80", "6000-6063", "6000-" and "6000-0" (open to
// 65535), ">1023", ">=1024", "<1024", "<=1023"; null or empty is 0..65535.
// Any other range written backwards ("6063-6000") is put in order. "<0" selects no port and gives
// low 1, high 0: callers testing low <= port <= high match nothing.
void parse_port_range(const char *text, int *low, int *high);

// Source ports from `src_port_from` (0 when absent or empty) and `src_port_to`
// (65535 when absent or empty); destination ports from `port`.
void service_port_ranges(NxSet *service, int *src_low, int *src_high, int *low, int *high);

// Static address translation: `add_adtr_rule` is "true" and
// `netobj_adtr_method` is "adtr_static".
int adtr_is_static(NxSet *object);
void adtr_disable(NxSet *object);
// For a static translation, stores and returns `valid_addr_name`: the name and
// " (Valid Address)" for a network device, " (Valid Addresses)" otherwise.
// The empty text, and no change, for any other object.
const char *adtr_valid_addr_name(NxSet *object);

int is_not_network_object(NxSet *set);
