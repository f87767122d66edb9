// Data updates arrive as raw blocks from the management connection: check any
// bytes, and when a block is accepted, walk it exactly as the session does.
#include "flowatch/model/rtmp.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // A private copy, so that reads past the end are caught by the sanitizers.
    std::vector<unsigned char> block(data, data + size);
    RtmpUpdate u;
    if (!rtmp_get_dataupdate(block.data(), (long long)block.size(), &u))
        return 0;
    const unsigned char *end = block.data() + block.size();
    if (u.dataEnd != end || u.itemCount < 0)
        __builtin_trap();
    int32_t n = 0;
    if (u.dataType == 0) {
        int32_t v;
        while (rtmp_getnext_data_agg(&u, &v))
            ++n;
    } else {
        RtmpItem it;
        while (rtmp_getnext_data_ind(&u, &it)) {
            if (it.kind == 0) {
                const unsigned char *name = reinterpret_cast<const unsigned char *>(it.name);
                if (name < block.data() || name >= end || !std::memchr(name, 0, size_t(end - name)))
                    __builtin_trap();  // every accepted name ends inside the block
                (void)std::strlen(it.name);
            }
            ++n;
        }
    }
    if (n != u.itemCount || u.cursor != end)
        __builtin_trap();  // the walk reads exactly the checked items
    return 0;
}
