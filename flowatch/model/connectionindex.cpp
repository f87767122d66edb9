/*
 * Finds an id's series through hash buckets whose chains are linked by index inside the entry
 * array, where an entry's series is also its position.
 */
#include "flowatch/model/connectionindex.h"

CConnectionIndex::CConnectionIndex()
{
    m_entries.reserve(kMaxSeries);
    Clear();
}

void CConnectionIndex::Clear()
{
    m_entries.clear();
    for (int &h : m_heads)
        h = -1;
}

int CConnectionIndex::Find(uint32_t id) const
{
    for (int i = m_heads[id % kBuckets]; i >= 0; i = m_entries[size_t(i)].next)
        if (m_entries[size_t(i)].id == id)
            return m_entries[size_t(i)].series;
    return -1;
}

int CConnectionIndex::Add(uint32_t id, uint32_t key, const char *name, int chartSet)
{
    if (int(m_entries.size()) >= kMaxSeries)
        return -1;
    const int series = int(m_entries.size());
    // The new entry goes in front of its chain: ids 5 and 1029 share bucket 5, and Find meets the
    // later one first. Add does not look for a duplicate, so call Find before it.
    int &head = m_heads[id % kBuckets];
    m_entries.push_back(Entry{id, series, key, name ? std::string(name) : std::string(), chartSet, head});
    head = series;
    return series;
}
