// Checking and walking data updates: a session receives one block per sample
// interval, but a busy server can push many sessions at once. A 50-item block
// (the most a session charts) must check and walk well over a million times a
// second on one core.
#include <benchmark/benchmark.h>

#include "flowatch/model/rtmp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Put(std::vector<unsigned char> &b, uint32_t w)
{
    b.push_back(uint8_t(w >> 24));
    b.push_back(uint8_t(w >> 16));
    b.push_back(uint8_t(w >> 8));
    b.push_back(uint8_t(w));
}

std::vector<unsigned char> Block(int type)
{
    std::vector<unsigned char> b;
    for (uint32_t w : {7u, 1700000000u, 123456u, uint32_t(type), 50u})
        Put(b, w);
    for (uint32_t i = 0; i < 50; ++i) {
        if (type == 0) {
            Put(b, i * 1000);
        } else if (i % 2) {
            Put(b, 1000 + i), Put(b, 1), Put(b, 0x0a000000u + i), Put(b, i * 10);
        } else {
            const std::string name = "service-" + std::to_string(i);
            Put(b, 1000 + i), Put(b, 0), Put(b, uint32_t(name.size() + 1));
            b.insert(b.end(), name.begin(), name.end());
            b.push_back(0);
            Put(b, i * 10);
        }
    }
    return b;
}

void BM_CheckAndWalk(benchmark::State &state)
{
    const int type = int(state.range(0));
    const std::vector<unsigned char> block = Block(type);
    long long sum = 0;
    for (auto _ : state) {
        RtmpUpdate u;
        if (!rtmp_get_dataupdate(block.data(), (long long)block.size(), &u)) {
            state.SkipWithError("block rejected");
            break;
        }
        if (type == 0) {
            int32_t v;
            while (rtmp_getnext_data_agg(&u, &v))
                sum += v;
        } else {
            RtmpItem it;
            while (rtmp_getnext_data_ind(&u, &it))
                sum += it.value + (it.name ? it.name[0] : 0);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * (long long)block.size());
    state.SetLabel(type == 0 ? "50 values" : "50 items, half named");
}
BENCHMARK(BM_CheckAndWalk)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
