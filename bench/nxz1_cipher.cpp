// Throughput of the session cipher against OpenSSL's ChaCha20 on the same
// buffers: a packet-sized, a medium and a large message. Prints the ratio
// NXZ1 / ChaCha20 per size after the runs.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nxcrypto/nxz1.h"
#include "reporter.h"

namespace {

std::vector<unsigned char> buffer(size_t n) {
    std::vector<unsigned char> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 31 + 7);
    return b;
}

void BM_Nxz1(benchmark::State &state) {
    auto data = buffer(size_t(state.range(0)));
    const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Nxz1State st;
    nxz1_state_init(&st, key);
    for (auto _ : state) {
        nxz1_state_run(&st, data.data(), int(data.size()));
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ChaCha20(benchmark::State &state) {
    auto data = buffer(size_t(state.range(0)));
    std::vector<unsigned char> out(data.size());
    unsigned char key[32] = {1, 2, 3}, iv[16] = {4, 5, 6};
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_chacha20(), nullptr, key, iv);
    for (auto _ : state) {
        int n = 0;
        EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), int(data.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(BM_Nxz1)->Arg(1500)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_ChaCha20)->Arg(1500)->Arg(64 << 10)->Arg(1 << 20);

// The ratio table of the three sizes, from the medians when the runs were
// repeated (also when only the aggregates are reported), else the last runs.
void PrintRatios(const NxBenchReporter &reporter) {
    std::printf("\n%-10s %14s %14s %8s\n", "bytes", "NXZ1 MB/s", "ChaCha20 MB/s", "ratio");
    for (long size : {1500L, 64L << 10, 1L << 20}) {
        std::string arg = "/";
        arg += std::to_string(size);  // GCC 12 at -O3 warns on "/" + string
        double a = reporter.Rate("BM_Nxz1" + arg), b = reporter.Rate("BM_ChaCha20" + arg);
        if (a <= 0 || b <= 0)
            continue;
        std::printf("%-10ld %14.1f %14.1f %8.3f\n", size, a, b, a / b);
    }
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    NxBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
