// Selection of objects out of the object tables for the duplicate-name and
// checksum requests, and the routines that attributes name by number.
#include "nxobj/nxobj.h"

#include "nxset/nxset.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Calls visit(object) for each selected object, spec by spec.
template <typename Visit> bool select_objects(NxSet *tables, NxSet *specs, Visit &&visit)
{
    const NxAtom kind("kind"), keyword("keyword");
    NxSetIter spec_it(specs);
    while (NxSet *spec = spec_it.Next()) {
        NxSet *k = spec->Find(kind);
        NxSet *table = tables->Find(k ? k->Name() : NxAtom(""));
        // A spec whose kind has no table selects nothing, and the remaining specs are still
        // walked.
        if (!table)
            continue;
        NxSet *w = spec->Find(keyword);
        NxSetIter objects(table, NxAtom(), w ? w->Name() : NxAtom(""));
        // A false from the visitor ends the whole walk, not just this spec. An object matched by
        // two specs is visited twice.
        while (NxSet *obj = objects.Next())
            if (!visit(obj))
                return false;
    }
    return true;
}

// Names met so far: open addressing over the names' atom records, so equal
// texts (and only they) collide; letter case counts. Allocation failure is a
// result, not a crash.
class NameSet {
public:
    ~NameSet() { free(slots_); }
    // 1 when the name was there, 0 when entered, -1 when the table cannot grow.
    int Enter(const void *name)
    {
        // Keeps at least half the slots empty, so the probe loop below always reaches a null slot.
        // With 1024 slots, 512 names fit and the next call grows the table first (513 * 2 = 1026),
        // even if its name turns out to be present. The first call also grows, as a capacity of 0
        // would leave no slots to probe.
        if ((used_ + 1) * 2 > cap_ && !Grow())
            return -1;
        size_t i = Home(name);
        while (slots_[i]) {
            if (slots_[i] == name)
                return 1;
            i = (i + 1) & (cap_ - 1);
        }
        slots_[i] = name;
        ++used_;
        return 0;
    }

private:
    size_t Home(const void *p) const
    {
        uint64_t v = reinterpret_cast<uintptr_t>(p);
        // Folds the high bits of the address into the low ones, since the mask below keeps only
        // the low bits.
        v ^= v >> 29;
        v *= 0xbf58476d1ce4e5b9ULL;
        v ^= v >> 32;
        return static_cast<size_t>(v) & (cap_ - 1);
    }
    bool Grow()
    {
        size_t old_cap = cap_;
        const void **old = slots_;
        // The capacity must stay a power of two, because cap_ - 1 serves as the index mask.
        size_t cap = cap_ ? cap_ * 2 : 1024;
        const void **grown = static_cast<const void **>(calloc(cap, sizeof(void *)));
        // The old table is still in place here, so a failed growth loses no names.
        if (!grown)
            return false;
        slots_ = grown;
        // Must be set before the rehash, as Home masks with cap_.
        cap_ = cap;
        for (size_t j = 0; j < old_cap; ++j)
            if (old[j]) {
                size_t i = Home(old[j]);
                // Entries of the old table are distinct, so only a free slot is sought, with no
                // equality test.
                while (slots_[i])
                    i = (i + 1) & (cap_ - 1);
                slots_[i] = old[j];
            }
        free(old);
        return true;
    }
    const void **slots_ = nullptr;
    size_t cap_ = 0;
    size_t used_ = 0;
};

std::vector<std::pair<unsigned long, NxObjRoutine>> &routines()
{
    // Built on first use, so a routine can be registered even during static initialisation.
    static std::vector<std::pair<unsigned long, NxObjRoutine>> table;
    return table;
}

} // namespace

NxObjCollector::NxObjCollector() = default;
NxObjCollector::~NxObjCollector() = default;

int NxObjCollector::CountDuplicates(NxSet *tables, NxSet *specs)
{
    if (!tables || !specs)
        return -2;
    NameSet names;
    int count = 0;
    bool ok = select_objects(tables, specs, [&](NxSet *obj) {
        int r = names.Enter(obj->Name().Record());
        if (r < 0)
            return false;
        // Enter gives 1 for a name met before, so three objects sharing a name add 2.
        count += r;
        return true;
    });
    // A partial count is dropped when the walk was cut short.
    return ok ? count : -1;
}

const unsigned char *NxObjCollector::Digest(NxSet *tables, NxSet *specs)
{
    if (!tables || !specs || !m_digest)
        return nullptr;
    // The buffer is reused, so the bytes returned by an earlier call on this collector are
    // overwritten.
    memset(m_sum, 0, sizeof m_sum);
    select_objects(tables, specs, [&](NxSet *obj) {
        const char *name = obj->Name().Text();
        const unsigned char *d = m_digest(name, static_cast<int>(strlen(name)), 1);
        if (d)
            for (int i = 0; i < 16; ++i)
                m_sum[i] ^= d[i];
        return true;
    });
    // No zero byte before the terminator: the server compares it as text.
    for (int i = 0; i < 16; ++i)
        if (m_sum[i] == 0)
            m_sum[i] = 1;
    m_sum[16] = 0;
    return m_sum;
}

namespace {

NxObjCollector &process_collector()
{
    static NxObjCollector collector;
    return collector;
}

} // namespace

const unsigned char *nxobj_collect_digest(NxSet *tables, NxSet *specs)
{
    return process_collector().Digest(tables, specs);
}

int nxobj_count_duplicates(NxSet *tables, NxSet *specs)
{
    return process_collector().CountDuplicates(tables, specs);
}

void nxobj_register_routine(unsigned long number, NxObjRoutine routine)
{
    // Zero is reserved: nxobj_call_routine answers it with 0 and no lookup.
    if (number == 0)
        return;
    auto &table = routines();
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->first == number) {
            if (routine)
                it->second = routine;
            else
                table.erase(it);
            // Each number has at most one entry, and erase has invalidated the iterator, so the
            // loop must end here.
            return;
        }
    if (routine)
        table.emplace_back(number, routine);
}

int nxobj_call_routine(NxSet *set, const char *key)
{
    unsigned long number = 0;
    if (!nxobj_get_ulong(set, key, &number))
        return -1;
    if (number == 0)
        return 0;
    for (auto &entry : routines())
        if (entry.first == number)
            return entry.second(set);
    return -1;
}
