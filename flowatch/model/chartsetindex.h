// Gives every configured entity of a session its chart-set number (0 to 99),
// and with it its colour: service names and "aggregate" by text, host
// addresses (host order, -1 for the aggregate) by number. A key keeps its
// number for the index's lifetime, so an entity keeps its colour across
// setup changes; once the 100 numbers are given out, new keys get none (-1)
// and their values are not charted.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class CChartSetIndex {
public:
    static constexpr int kNumbers = 100;

    CChartSetIndex();

    // Starts a rebuild: every key unused, no entities counted.
    void BeginRebuild();
    // Marks the key used (giving it a number when new) and, when counted,
    // counts it as one more entity. Returns its number, or -1 when exhausted.
    int UseName(const char *name, bool counted = true);
    int UseAddress(uint32_t address, bool counted = true);

    // The number of a known key, or -1.
    int NumberOfName(const char *name) const;
    int NumberOfAddress(uint32_t address) const;
    int EntityCount() const { return m_count; }

private:
    struct Entry {
        int number;
        bool used;
    };
    int Take();

    std::unordered_map<std::string, Entry> m_names;
    std::unordered_map<uint32_t, Entry> m_addresses;
    bool m_taken[kNumbers] = {};
    int m_count = 0;
};
