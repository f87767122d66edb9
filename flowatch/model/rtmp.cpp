/*
 * Checks a pushed data block once from end to end, then hands out its contents one at a time.
 * rtmp_get_dataupdate must succeed first: it fills the state, and the two readers move that
 * state's cursor forward until dataEnd. The readers do not look at dataType, so the caller picks
 * the one that fits it. The block must outlive the state and the items, since both point into it.
 */
#include "flowatch/model/rtmp.h"

#include "nxu/error.h"

#include <cstring>

namespace {

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters;
// after a name of odd length the words lie at odd offsets.
inline uint32_t word(const unsigned char *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Trace lines go to the debug log only while its verbose flag is on; the
// monitor never turns it on, so the common path costs one test.
#define RTMP_TRACE(...)                         \
    do {                                        \
        if (error_log_verbose)                  \
            error_log_print(0, 0, __VA_ARGS__); \
    } while (0)

}  // namespace

int rtmp_get_dataupdate(const unsigned char *block, long long length, RtmpUpdate *state)
{
    RTMP_TRACE("rtmp_get_dataupdate called with dlen of %lld", length);
    if (!block || !state)
        return 0;
    // Holds the bytes not yet accounted for. Each part of the block is taken off it, and a valid
    // block ends at exactly 0.
    long long left = length - RTMP_HEADER_SIZE;
    if (left < 0) {
        RTMP_TRACE("rtmp_get_dataupdate: wrong message length of %lld", length);
        return 0;
    }
    state->sessionId = word(block);
    state->sampleTime = word(block + 4);
    state->total = int32_t(word(block + 8));
    state->dataType = int32_t(word(block + 12));
    state->itemCount = int32_t(word(block + 16));
    state->dataStart = block + RTMP_HEADER_SIZE;
    state->cursor = state->dataStart;
    // Stays null until every check has passed. The readers return 0 on a null end, so a rejected
    // block yields no values.
    state->dataEnd = nullptr;

    const long long count = state->itemCount;
    if (state->dataType == RTMP_AGGREGATE) {
        if (count < 0) {
            RTMP_TRACE("rtmp_get_dataupdate: bad message length of %lld", length);
            return 0;
        }
        // This may go below zero; the test for 0 at the end rejects both missing and surplus
        // bytes. Three values need a length of 20 + 12 = 32.
        left -= 4 * count;
    } else if (state->dataType == RTMP_INDIVIDUAL) {
        RTMP_TRACE("rtmp_get_dataupdate: numtems is %lld", count);
        // Every item takes at least 16 bytes: a count that cannot fit is
        // rejected before the walk, so a huge count costs nothing.
        if (count < 0 || count > left / 16) {
            RTMP_TRACE("rtmp_get_dataupdate: bad message length of %lld", length);
            return 0;
        }
        const unsigned char *p = state->dataStart;
        for (long long i = 0; i < count; ++i) {
            RTMP_TRACE("rtmp_get_dataupdate: iter %lld", i);
            // Takes off the three words both kinds of item start with. At least the value word
            // must follow, so 0 bytes left is already an error.
            left -= 12;
            if (left <= 0) {
                RTMP_TRACE("rtmp_get_dataupdate: bad message length of %lld with %lld", length, left);
                return 0;
            }
            const int32_t kind = int32_t(word(p + 4));
            if (kind == 0) {
                const long long nameLength = word(p + 8);
                left -= nameLength + 4;
                // The order matters: left is tested first, so memchr searches only bytes inside
                // the block. The length includes the NUL: "http" has length 5, and its item takes
                // 12 + 5 + 4 = 21 bytes.
                if (left < 0 || nameLength == 0 || !std::memchr(p + 12, 0, size_t(nameLength))) {
                    RTMP_TRACE("rtmp_get_dataupdate: bad message length of %lld", length);
                    return 0;
                }
                p += 12 + nameLength + 4;
            } else {
                left -= 4;
                if (left < 0) {
                    RTMP_TRACE("rtmp_get_dataupdate: bad message length of %lld", length);
                    return 0;
                }
                p += 16;
            }
        }
    } else {
        RTMP_TRACE("rtmp_get_dataupdate: bad dataType of %d", state->dataType);
        return 0;
    }
    if (left != 0) {
        RTMP_TRACE("rtmp_get_dataupdate: bad message length of %lld", length);
        return 0;
    }
    state->dataEnd = block + length;
    return 1;
}

int rtmp_getnext_data_agg(RtmpUpdate *state, int32_t *value)
{
    RTMP_TRACE("rtmp_getnext_data_agg called");
    if (!state || !state->dataEnd || state->dataEnd - state->cursor < 4)
        return 0;
    *value = int32_t(word(state->cursor));
    state->cursor += 4;
    return 1;
}

int rtmp_getnext_data_ind(RtmpUpdate *state, RtmpItem *item)
{
    RTMP_TRACE("rtmp_getnext_data_ind called");
    if (!state || !state->dataEnd)
        return 0;
    const unsigned char *p = state->cursor;
    const long long avail = state->dataEnd - p;
    if (avail < 16)
        return 0;
    item->id = word(p);
    item->kind = int32_t(word(p + 4));
    if (item->kind == 0) {
        const long long nameLength = word(p + 8);
        // avail is at least 16 here, so the difference cannot be negative, and the name and the
        // value after it both fit.
        if (nameLength > avail - 16)
            return 0;
        item->name = reinterpret_cast<const char *>(p + 12);
        item->key = 0;
        item->value = int32_t(word(p + 12 + nameLength));
        state->cursor = p + 16 + nameLength;
    } else {
        item->name = nullptr;
        item->key = word(p + 8);
        item->value = int32_t(word(p + 12));
        state->cursor = p + 16;
    }
    return 1;
}
