// Item id -> line series of a session's individual connections. The first id
// seen gets series 0, the next 1, and so on up to 450 series; an id beyond
// that gets none. Entries are kept in one array reserved up front, so adding
// a connection allocates at most its name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CConnectionIndex {
public:
    static constexpr int kMaxSeries = 450;
    static constexpr int kBuckets = 1024;

    struct Entry {
        uint32_t id;
        int series;
        uint32_t key;      // address items
        std::string name;  // named items, kept whole
        int chartSet;      // the chart-set number of the item's entity, or -1
        int next;          // next entry of the bucket, or -1
    };

    CConnectionIndex();

    // The series of a known id, or -1.
    int Find(uint32_t id) const;
    // Adds a new id; its series, or -1 when all 450 are given out.
    int Add(uint32_t id, uint32_t key, const char *name, int chartSet);
    void Clear();
    int Count() const { return int(m_entries.size()); }
    const Entry &At(int series) const { return m_entries[size_t(series)]; }

private:
    std::vector<Entry> m_entries;
    int m_heads[kBuckets];
};
