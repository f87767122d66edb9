/*
 * Hands out chart-set numbers to names and addresses from one shared pool, so a name and an
 * address never hold the same number. BeginRebuild comes first, then UseName or UseAddress for the
 * entities in use; the NumberOf lookups change nothing.
 */
#include "flowatch/model/chartsetindex.h"

CChartSetIndex::CChartSetIndex()
{
    m_names.reserve(512);
    m_addresses.reserve(512);
}

void CChartSetIndex::BeginRebuild()
{
    // Only the marks are cleared: the entries and m_taken stay, so a key that comes back finds its
    // old number.
    for (auto &e : m_names)
        e.second.used = false;
    for (auto &e : m_addresses)
        e.second.used = false;
    m_count = 0;
}

int CChartSetIndex::Take()
{
    // The lowest free number is given: with 0 to 2 taken, a new key gets 3.
    for (int n = 0; n < kNumbers; ++n) {
        if (!m_taken[n]) {
            m_taken[n] = true;
            return n;
        }
    }
    return -1;
}

int CChartSetIndex::UseName(const char *name, bool counted)
{
    // Counting comes before the checks, so an entity that gets -1 is still counted.
    if (counted)
        ++m_count;
    if (!name)
        return -1;
    auto it = m_names.find(name);
    if (it == m_names.end()) {
        const int n = Take();
        if (n < 0)
            return -1;
        it = m_names.emplace(name, Entry{n, false}).first;
    }
    it->second.used = true;
    return it->second.number;
}

int CChartSetIndex::UseAddress(uint32_t address, bool counted)
{
    if (counted)
        ++m_count;
    auto it = m_addresses.find(address);
    if (it == m_addresses.end()) {
        const int n = Take();
        if (n < 0)
            return -1;
        it = m_addresses.emplace(address, Entry{n, false}).first;
    }
    it->second.used = true;
    return it->second.number;
}

int CChartSetIndex::NumberOfName(const char *name) const
{
    if (!name)
        return -1;
    auto it = m_names.find(name);
    return it == m_names.end() ? -1 : it->second.number;
}

int CChartSetIndex::NumberOfAddress(uint32_t address) const
{
    auto it = m_addresses.find(address);
    return it == m_addresses.end() ? -1 : it->second.number;
}
