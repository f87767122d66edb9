// Decoder of the binary data updates that the management server pushes for a
// monitoring session. A block is checked once as a whole by
// rtmp_get_dataupdate; the readers then walk its values or items without any
// further length test failing. Nothing is allocated and nothing but the header
// words is copied: a named item's name points into the block.
#pragma once

#include <cstddef>
#include <cstdint>

// Size of the fixed header: session id, sample time, aggregate total, data
// type, item count, each a big-endian 32-bit word.
constexpr int RTMP_HEADER_SIZE = 20;

// Data types of an update.
constexpr int RTMP_AGGREGATE = 0;   // one value per configured entity
constexpr int RTMP_INDIVIDUAL = 1;  // one item per connection

struct RtmpUpdate {
    uint32_t sessionId = 0;
    uint32_t sampleTime = 0;
    int32_t total = 0;
    int32_t dataType = 0;
    int32_t itemCount = 0;
    const unsigned char *dataStart = nullptr;
    const unsigned char *dataEnd = nullptr;
    const unsigned char *cursor = nullptr;
};

struct RtmpItem {
    uint32_t id = 0;
    int32_t kind = 0;     // 0: named item; anything else: address item
    int32_t value = 0;
    uint32_t key = 0;     // address items: the IPv4 address in host order
    const char *name = nullptr;  // named items: NUL-terminated text inside the block
};

// Checks the whole block and fills state. Returns 1 when the block is valid,
// else 0 (the state is then not to be used). Every count and length is checked
// with 64-bit arithmetic: a negative or oversized item count, a name length
// beyond the bytes left and a name without a NUL inside its bytes reject the
// block.
int rtmp_get_dataupdate(const unsigned char *block, long long length, RtmpUpdate *state);

// Next value of an aggregate update: 1 and the value, or 0 at the end.
int rtmp_getnext_data_agg(RtmpUpdate *state, int32_t *value);

// Next item of an individual update: 1 and the item, or 0 at the end.
int rtmp_getnext_data_ind(RtmpUpdate *state, RtmpItem *item);
