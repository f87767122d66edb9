// Local rule selection: what the management server answers to a rule-base
// query, computed on the rule base in memory when the editor works offline.
#include "nxobj/rule_select.h"

#include "nxobj/nxobj.h"
#include "nxobj/objtype.h"
#include "nxset/nxset.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace {

// Groups nested deeper than this (or holding themselves) are not entered.
constexpr int kMaxGroupDepth = 64;

bool is_all_of(NxSet *s)
{
    return std::strcmp(nxobj_get(s, "operation"), "and") == 0;
}

void list_elements(NxSet *set, std::vector<NxSet *> &out)
{
    if (set == nullptr)
        return;
    NxSetIter it(set, NxAtom(""));
    while (NxSet *v = it.Next())
        out.push_back(v);
}

void all_values(NxSet *set, std::vector<NxSet *> &out)
{
    if (set == nullptr)
        return;
    NxSetIter it(set);
    while (NxSet *v = it.Next())
        out.push_back(v);
}

struct Clause {
    bool negate;
    bool all_of;
    bool explicit_names;
    const char *column;
    std::vector<NxSet *> objects;
};

// The objects of one column of a rule. Only names and group members are
// looked at, so the rule's own sets are borrowed rather than copied.
void build_cell(NxSet *rule, const char *column, std::vector<NxSet *> &cell)
{
    bool anynet = strcasecmp(column, "anynet") == 0;
    if (anynet || strcasecmp(column, "src") == 0) {
        std::vector<NxSet *> src;
        list_elements(rule->Find(NxAtom("src")), src);
        for (NxSet *e : src) {
            // A user group at a location is matched by its location.
            NxSet *at = e->Find(NxAtom("at"));
            cell.push_back(at != nullptr ? at : e);
        }
    }
    if (anynet || strcasecmp(column, "dst") == 0)
        all_values(rule->Find(NxAtom("dst")), cell);
    if (anynet || strcasecmp(column, "install") == 0)
        all_values(rule->Find(NxAtom("install")), cell);
    if (strcasecmp(column, "action") == 0)
        all_values(rule->Find(NxAtom("action")), cell);
    if (strcasecmp(column, "services") == 0)
        all_values(rule->Find(NxAtom("services")), cell);
}

// The address fields of an address-translation rule, and where it is installed.
const char *const kTranslationNetworkCells[] = {"src_adtr", "dst_adtr", "src_adtr_translated",
                                                "dst_adtr_translated", "install"};

// An address-translation rule keeps each column under the column's own name.
void build_translation_cell(NxSet *rule, const char *column, std::vector<NxSet *> &cell)
{
    if (strcasecmp(column, "anynet") == 0) {
        for (const char *key : kTranslationNetworkCells)
            list_elements(rule->Find(NxAtom(key)), cell);
        return;
    }
    // Column names are short lower-case words; anything longer is no column.
    char key[64];
    size_t n = std::strlen(column);
    if (n == 0 || n >= sizeof key)
        return;
    for (size_t i = 0; i <= n; ++i)
        key[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(column[i])));
    list_elements(rule->Find(NxAtom(key)), cell);
}

// Results of groups asked for, by group, for one clause and one rule: a group
// reached again through another path (a stored file may nest groups that each
// hold the next one twice) gives the answer it gave before.
struct GroupAnswers {
    enum State { kWorking, kNo, kYes };
    std::unordered_map<NxSet *, State> known;
    // Times a group was met again while its own answer was being worked out.
    // An answer that relied on such a meeting is not kept: reached from
    // elsewhere, the group may answer differently.
    unsigned cycles = 0;
};

bool object_in_cell(NxSet *o, const std::vector<NxSet *> &cell, bool explicit_names, bool all_of, int depth,
                    GroupAnswers &answers)
{
    const NxAtom &name = o->Name();
    if (explicit_names) {
        for (NxSet *e : cell)
            if (e->Name() == name)
                return true;
        return false;
    }
    if (!cell.empty() && strcasecmp(cell.front()->Name().Text(), "any") == 0)
        return true;
    for (NxSet *e : cell) {
        if (e->Name() == name)
            return true;
        if (objtype_is_group_kind(e) && nxobj_list_find_deep(e, name.Text()) != nullptr)
            return true;
    }
    if (!objtype_is_group_kind(o) || depth >= kMaxGroupDepth)
        return false;
    auto [at, fresh] = answers.known.try_emplace(o, GroupAnswers::kWorking);
    if (!fresh) {
        if (at->second != GroupAnswers::kWorking)
            return at->second == GroupAnswers::kYes;
        // A group that holds itself: going round again matches nothing, as
        // when the depth runs out.
        ++answers.cycles;
        return false;
    }
    unsigned cycles_before = answers.cycles;
    // A group asked for matches through its members: one of them under any-of,
    // all of them under all-of.
    bool answer = all_of;
    NxSetIter it(o, NxAtom(""));
    while (NxSet *member = it.Next()) {
        bool m = object_in_cell(member, cell, false, all_of, depth + 1, answers);
        if (m != all_of) {
            answer = m;
            break;
        }
    }
    // Entries added meanwhile may have rehashed the table: look the group up again.
    if (answers.cycles == cycles_before)
        answers.known[o] = answer ? GroupAnswers::kYes : GroupAnswers::kNo;
    else
        answers.known.erase(o);
    return answer;
}

bool clause_matches(const Clause &c, NxSet *rule, bool translation, std::vector<NxSet *> &cell)
{
    cell.clear();
    if (translation)
        build_translation_cell(rule, c.column, cell);
    else
        build_cell(rule, c.column, cell);
    bool explicit_names = c.explicit_names || strcasecmp(c.column, "action") == 0;
    GroupAnswers answers;
    for (NxSet *o : c.objects) {
        bool m = object_in_cell(o, cell, explicit_names, c.all_of, 0, answers);
        if (m && !c.all_of)
            return !c.negate;
        if (!m && c.all_of)
            return c.negate;
    }
    return c.all_of ? !c.negate : c.negate;
}

} // namespace

NxSet *rule_select(NxSet *rule_base, NxSet *query)
{
    if (rule_base == nullptr || query == nullptr)
        return nullptr;

    // The clauses are read once for all rules.
    std::vector<NxSet *> clause_sets;
    list_elements(query, clause_sets);
    std::vector<Clause> clauses;
    clauses.reserve(clause_sets.size());
    for (NxSet *cs : clause_sets) {
        Clause c;
        c.negate = nxobj_is_true(cs, "negate");
        c.all_of = is_all_of(cs);
        c.explicit_names = nxobj_is_true(cs, "explicit");
        c.column = nxobj_get(cs, "column");
        list_elements(nxobj_child(cs, "contain", 1), c.objects);
        clauses.push_back(std::move(c));
    }
    bool all_of = is_all_of(query);
    bool negate = nxobj_is_true(query, "negate");

    NxSet *result = nxobj_new_unnamed();
    std::vector<NxSet *> cell;
    int number = 0;
    // A set without security rules is an address-translation rule base.
    bool translation = rule_base->Find(NxAtom("rule")) == nullptr;
    NxSetIter rules(rule_base, NxAtom(translation ? "rule_adtr" : "rule"));
    while (NxSet *rule = rules.Next()) {
        ++number;
        bool match = all_of;
        for (const Clause &c : clauses) {
            bool m = clause_matches(c, rule, translation, cell);
            if (m && !all_of) {
                match = true;
                break;
            }
            if (!m && all_of) {
                match = false;
                break;
            }
        }
        if (match != negate) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", number);
            nxobj_append(result, nxobj_new(text));
        }
    }
    return result;
}
