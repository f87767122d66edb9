// Atoms and attribute sets: interning, and building, copying and releasing a
// set of 100,000 entries (10,000 objects of ten attributes each).
#include "nxset/nxset.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kObjects = 10000;
constexpr int kAttrsPerObject = 10;

// The function-local static is filled on the first call only, and each later call returns the same
// 10,000 strings. Callers fetch them before their timed loops, so formatting the names is not
// measured.
const std::vector<std::string> &Texts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (int i = 0; i < kObjects; ++i)
            t.push_back("object-" + std::to_string(i));
        return t;
    }();
    return texts;
}

// The order matters: BM_FindAndIterate looks up index 5, "location".
const char *kKeys[kAttrsPerObject] = {"type", "ipaddr", "netmask", "color", "comments",
                                      "location", "is_admin", "_local", "interfaces", "members"};

// Indexes both vectors without a check, so keys needs at least kAttrsPerObject atoms and names at
// least kObjects.
NxSet *BuildTable(const std::vector<NxAtom> &keys, const std::vector<NxAtom> &names)
{
    NxSet *table = new NxSet(NxAtom("network_objects"));
    for (int i = 0; i < kObjects; ++i) {
        NxSet *obj = new NxSet(names[i]);
        // The values are the object names shifted by the attribute's place, and the modulo wraps
        // them at the end: object 9995 with k = 7 takes names[2].
        for (int k = 0; k < kAttrsPerObject; ++k)
            obj->Add(keys[k], new NxSet(names[(i + k) % kObjects]));
        // BM_FindAndIterate gives its iterator this same atom, so the two must change together.
        table->Add(NxAtom(""), obj);
    }
    return table;
}

void BM_InternNewAtoms(benchmark::State &state)
{
    const auto &texts = Texts();
    for (auto _ : state) {
        // Declared inside the loop, so destroying the atoms is timed along with making them.
        std::vector<NxAtom> atoms;
        atoms.reserve(texts.size());
        for (const auto &t : texts)
            atoms.emplace_back(t.c_str());
        benchmark::DoNotOptimize(atoms.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_InternNewAtoms)->Unit(benchmark::kMillisecond);

void BM_InternExistingAtoms(benchmark::State &state)
{
    const auto &texts = Texts();
    // Keeps one atom of each text alive for the whole run, so the timed constructors below only
    // meet texts that are already interned.
    std::vector<NxAtom> held;
    for (const auto &t : texts)
        held.emplace_back(t.c_str());
    for (auto _ : state) {
        for (const auto &t : texts) {
            NxAtom a(t.c_str());
            benchmark::DoNotOptimize(a.Record());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_InternExistingAtoms)->Unit(benchmark::kMillisecond);

// Makes the key and name atoms ahead of the timed loops. BuildTable then interns only the table's
// name and one key per object itself.
struct Fixture {
    std::vector<NxAtom> keys{std::begin(kKeys), std::end(kKeys)};
    std::vector<NxAtom> names;
    Fixture()
    {
        for (const auto &t : Texts())
            names.emplace_back(t.c_str());
    }
};

void BM_BuildAndRelease(benchmark::State &state)
{
    Fixture f;
    for (auto _ : state) {
        NxSet *table = BuildTable(f.keys, f.names);
        nxset_release(table);
    }
    // Counts attributes, 10,000 * 10 = 100,000 per iteration, not the objects holding them.
    state.SetItemsProcessed(state.iterations() * kObjects * kAttrsPerObject);
}
BENCHMARK(BM_BuildAndRelease)->Unit(benchmark::kMillisecond);

void BM_DeepCopyAndRelease(benchmark::State &state)
{
    Fixture f;
    NxSet *table = BuildTable(f.keys, f.names);
    for (auto _ : state) {
        NxSet *copy = nxset_copy(table, -1);
        nxset_release(copy);
    }
    nxset_release(table);
    state.SetItemsProcessed(state.iterations() * kObjects * kAttrsPerObject);
}
BENCHMARK(BM_DeepCopyAndRelease)->Unit(benchmark::kMillisecond);

void BM_ShallowCopyAndRelease(benchmark::State &state)
{
    Fixture f;
    NxSet *table = BuildTable(f.keys, f.names);
    for (auto _ : state) {
        NxSet *copy = nxset_copy(table, 0);
        nxset_release(copy);
    }
    nxset_release(table);
    // Counts objects only, so this rate does not compare directly with the deep copy's, which
    // counts attributes.
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ShallowCopyAndRelease)->Unit(benchmark::kMillisecond);

void BM_FindAndIterate(benchmark::State &state)
{
    Fixture f;
    NxSet *table = BuildTable(f.keys, f.names);
    for (auto _ : state) {
        long hits = 0;
        NxSetIter it(table, NxAtom(""));
        // Every object carries keys[5], so this times successful lookups only.
        while (NxSet *obj = it.Next())
            hits += obj->Find(f.keys[5]) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    nxset_release(table);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_FindAndIterate)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
