// Policy files for the editor's benchmarks: the names in a store table, set
// files read and written with the set library alone, and a rules file of
// generated security and address-translation rules over given objects.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "bench/objects_db.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace bench {

// The names of the elements of a table of the store's layout.
inline std::vector<std::string> TableNames(NxSet *table)
{
    std::vector<std::string> names;
    const NxAtom element("");
    for (int i = 0; table && i < table->Count(); ++i)
        if (table->KeyAt(i) == element)
            names.emplace_back(table->ValueAt(i)->Name().Text());
    return names;
}

// Adds the generated store's tables to a policy's objects: a table the
// objects lack joins whole, one they have takes the generated elements after
// its own (the bundled objects keep their places).
inline void MergeTables(NxSet *objects, NxSet *generated)
{
    for (int t = 0; objects && generated && t < generated->Count(); ++t) {
        NxSet *from = generated->ValueAt(t);
        NxSet *into = objects->Find(generated->KeyAt(t));
        if (!into) {
            objects->Add(generated->KeyAt(t), from);
            continue;
        }
        for (int i = 0; i < from->Count(); ++i)
            into->Add(from->KeyAt(i), from->ValueAt(i));
    }
}

// `defs`: the sets the file may name by reference (see nxset_read).
inline NxSet *ReadSetFile(const std::string &path, NxSet *defs = nullptr)
{
    FILE *in = fopen(path.c_str(), "r");
    if (!in)
        return nullptr;
    NxSet *set = nxset_read(in, defs);
    fclose(in);
    return set;
}

inline bool WriteSetFile(const std::string &path, NxSet *set, NxSet *defs = nullptr)
{
    FILE *out = fopen(path.c_str(), "w");
    if (!out)
        return false;
    bool ok = nxset_write(out, set, defs) == 0;
    return fclose(out) == 0 && ok;
}

// What a generated rules file holds.
struct RulesShape {
    int rules = 0;        // security rules
    int adtrRules = 0;    // address-translation rules, after them
    std::string named;    // an object every `namedEvery`th rule of both kinds names
    int namedEvery = 0;   // 0: none
};

// A rules file of one rule base ("Standard", the default) over the given
// objects. With the same shape and objects the file is the same.
inline bool WriteRulesFile(const std::string &path, const RulesShape &shape, const std::vector<std::string> &nets,
                           const std::vector<std::string> &services)
{
    FILE *out = fopen(path.c_str(), "w");
    if (!out)
        return false;
    ObjectsDbRandom r(7);
    static const char *const kActions[] = {"accept", "drop", "reject"};
    static const char *const kTracks[] = {"Short", "Long", "Alert"};
    int serial = 0;
    auto cell = [&](const char *key, const std::vector<std::string> &pool, int most, bool withNamed) {
        fprintf(out, "\t\t\t:%s (\n", key);
        int n = pool.empty() ? 0 : 1 + int(r.Below(unsigned(most)));
        if (n == 0 && !withNamed)
            fprintf(out, "\t\t\t\t: (Any)\n");
        if (withNamed)
            fprintf(out, "\t\t\t\t: (%s)\n", shape.named.c_str());
        for (int i = 0; i < n; ++i)
            fprintf(out, "\t\t\t\t: (%s)\n", pool[r.Below(unsigned(pool.size()))].c_str());
        fprintf(out, "\t\t\t)\n");
    };
    auto names = [&] { return shape.namedEvery > 0 && !shape.named.empty() && ++serial % shape.namedEvery == 0; };
    fprintf(out, "(\n\t:rule-base (##Standard\n\t\t:default (1)\n");
    for (int i = 0; i < shape.rules; ++i) {
        fprintf(out, "\t\t:rule (\n");
        cell("src", nets, 3, names());
        cell("dst", nets, 3, false);
        cell("services", services, 4, false);
        fprintf(out, "\t\t\t:action (\n\t\t\t\t: (%s)\n\t\t\t)\n", r.Pick(kActions));
        fprintf(out, "\t\t\t:track (\n\t\t\t\t: (%s)\n\t\t\t)\n", r.Pick(kTracks));
        fprintf(out, "\t\t\t:install (\n\t\t\t\t: (Gateways)\n\t\t\t)\n");
        fprintf(out, "\t\t\t:time (\n\t\t\t\t: (Any)\n\t\t\t)\n");
        fprintf(out, "\t\t\t:comments (\"Generated rule %d\")\n", i + 1);
        fprintf(out, "\t\t\t:id (%d)\n\t\t)\n", i + 1);
    }
    for (int i = 0; i < shape.adtrRules; ++i) {
        fprintf(out, "\t\t:rule_adtr (\n");
        cell("src_adtr", nets, 1, names());
        cell("dst_adtr", nets, 1, false);
        cell("services_adtr", services, 1, false);
        fprintf(out, "\t\t\t:src_adtr_translated (\n\t\t\t\t: (Any)\n\t\t\t)\n");
        fprintf(out, "\t\t\t:dst_adtr_translated (\n\t\t\t\t: (Any)\n\t\t\t)\n");
        fprintf(out, "\t\t\t:services_adtr_translated (\n\t\t\t\t: (Any)\n\t\t\t)\n");
        fprintf(out, "\t\t\t:install (\n\t\t\t\t: (Gateways)\n\t\t\t)\n\t\t)\n");
    }
    fprintf(out, "\t)\n)\n");
    return fclose(out) == 0;
}

} // namespace bench
