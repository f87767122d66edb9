// Binary set form against zlib on the same data: encode and decode of the
// generated objects database, and deflate (level 1) and inflate of its text
// form. Every figure is MB/s of the text form, so the four compare directly;
// the ratios are printed at the end of the run. The wire form a user would
// otherwise pick, the same tree as JSON deflated, is read back by inflate
// plus RapidJSON's DOM parse for the decode to compare with.
#include "objects_db.h"
#include "objects_json.h"
#include "reporter.h"

#include "nxset/EncodeSet.h"
#include "nxset/HuffmanTree.h"
#include "nxu/BitStream.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#ifdef NX_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

struct Data {
    NxSet *db = nullptr;
    std::string text;
    std::vector<unsigned char> payload;
#ifdef NX_HAVE_ZLIB
    std::vector<unsigned char> deflated;
    std::string json;
    std::vector<unsigned char> deflatedJson;
#endif
};

Data &TheData()
{
    static Data *d = [] {
        auto *data = new Data;
        data->db = bench::objects_db_build(1, 20000);
        const char *text = nxset_to_string(nullptr, 0, data->db);
        data->text = text ? text : "";
        size_t n = 0;
        unsigned char *p = EncodeNxSet(data->db, &n, 0, nullptr);
        if (p)
            data->payload.assign(p, p + n);
        free(p);
#ifdef NX_HAVE_ZLIB
        uLongf len = compressBound(data->text.size());
        data->deflated.resize(len);
        compress2(data->deflated.data(), &len, reinterpret_cast<const Bytef *>(data->text.data()),
                  data->text.size(), 1);
        data->deflated.resize(len);
        rapidjson::StringBuffer sb;
        rapidjson::Writer<rapidjson::StringBuffer> w(sb);
        std::map<NxSet *, int> seen;
        bench::to_json(w, data->db, seen);
        data->json.assign(sb.GetString(), sb.GetSize());
        len = compressBound(data->json.size());
        data->deflatedJson.resize(len);
        compress2(data->deflatedJson.data(), &len, reinterpret_cast<const Bytef *>(data->json.data()),
                  data->json.size(), 1);
        data->deflatedJson.resize(len);
#endif
        return data;
    }();
    return *d;
}

void BM_BinaryEncode(benchmark::State &state)
{
    Data &d = TheData();
    for (auto _ : state) {
        size_t n = 0;
        unsigned char *p = EncodeNxSet(d.db, &n, 0, nullptr);
        if (!p)
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(p);
        free(p);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.text.size()));
    state.counters["out_bytes"] = static_cast<double>(d.payload.size());
}
BENCHMARK(BM_BinaryEncode)->Unit(benchmark::kMillisecond);

void BM_BinaryDecode(benchmark::State &state)
{
    Data &d = TheData();
    for (auto _ : state) {
        NxSet *s = DecodeNxSet(d.payload.data(), d.payload.size(), nullptr);
        if (!s)
            state.SkipWithError("decode failed");
        state.PauseTiming();
        nxset_release(s);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.text.size()));
}
BENCHMARK(BM_BinaryDecode)->Unit(benchmark::kMillisecond);

// The two halves of the table-driven decoder: reading the dictionary (one
// atom interned per distinct token), and looking up every token of the stream
// in the tables, without building sets.
void BM_BinaryDictionary(benchmark::State &state)
{
    Data &d = TheData();
    const unsigned char *start = d.payload.data();
    for (auto _ : state) {
        HuffmanDecoding code;
        const unsigned char *cursor = start;
        if (code.Load(&cursor, start + d.payload.size() - 4) < 0)
            state.SkipWithError("dictionary failed");
        state.counters["tokens"] = code.LeafCount();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.text.size()));
}
BENCHMARK(BM_BinaryDictionary)->Unit(benchmark::kMillisecond);

void BM_BinaryTokenStream(benchmark::State &state)
{
    Data &d = TheData();
    const unsigned char *start = d.payload.data();
    HuffmanDecoding code;
    const unsigned char *cursor = start;
    if (code.Load(&cursor, start + d.payload.size() - 4) < 0) {
        state.SkipWithError("dictionary failed");
        return;
    }
    size_t length = static_cast<size_t>(cursor[0]) | static_cast<size_t>(cursor[1]) << 8 |
                    static_cast<size_t>(cursor[2]) << 16 | static_cast<size_t>(cursor[3]) << 24;
    long tokens = 0;
    // The tokens as the decoder takes them: in batches from the stream reader.
    const NxAtom *batch[1024];
    for (auto _ : state) {
        HuffmanStreamReader reader(code, cursor + 4, length);
        tokens = 0;
        for (int got = 1024; got == 1024;) {
            got = reader.Read(batch, 1024);
            tokens += got;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.text.size()));
    state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_BinaryTokenStream)->Unit(benchmark::kMillisecond);

// Reading the text form into sets, for the full decode to compare with.
void BM_TextParse(benchmark::State &state)
{
    Data &d = TheData();
    for (auto _ : state) {
        NxSet *s = nxset_from_string(d.text.c_str());
        if (!s)
            state.SkipWithError("parse failed");
        state.PauseTiming();
        nxset_release(s);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.text.size()));
}
BENCHMARK(BM_TextParse)->Unit(benchmark::kMillisecond);

#ifdef NX_HAVE_ZLIB
void BM_ZlibDeflate1(benchmark::State &state)
{
    Data &d = TheData();
    std::vector<unsigned char> out(compressBound(d.text.size()));
    for (auto _ : state) {
        uLongf len = out.size();
        if (compress2(out.data(), &len, reinterpret_cast<const Bytef *>(d.text.data()), d.text.size(), 1) != Z_OK)
            state.SkipWithError("deflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.text.size()));
    state.counters["out_bytes"] = static_cast<double>(d.deflated.size());
}
BENCHMARK(BM_ZlibDeflate1)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State &state)
{
    Data &d = TheData();
    std::vector<unsigned char> out(d.text.size());
    for (auto _ : state) {
        uLongf len = out.size();
        if (uncompress(out.data(), &len, d.deflated.data(), d.deflated.size()) != Z_OK)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.text.size()));
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

// The same tree as deflated JSON read back into a DOM: inflate, then
// RapidJSON's parse. Like the binary decode, freeing the result is not timed.
void BM_InflateJsonParse(benchmark::State &state)
{
    Data &d = TheData();
    std::vector<char> out(d.json.size() + 1);
    for (auto _ : state) {
        uLongf len = d.json.size();
        if (uncompress(reinterpret_cast<Bytef *>(out.data()), &len, d.deflatedJson.data(), d.deflatedJson.size()) !=
            Z_OK)
            state.SkipWithError("inflate failed");
        auto *doc = new rapidjson::Document;
        doc->Parse(out.data(), len);
        if (doc->HasParseError())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc);
        state.PauseTiming();
        delete doc;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.text.size()));
    state.counters["in_bytes"] = static_cast<double>(d.deflatedJson.size());
}
BENCHMARK(BM_InflateJsonParse)->Unit(benchmark::kMillisecond);
#endif

// Keeps the time per iteration of each benchmark for the closing ratios.

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Data &d = TheData();
    printf("objects database: %zu bytes as text, %zu bytes binary", d.text.size(), d.payload.size());
#ifdef NX_HAVE_ZLIB
    printf(", %zu bytes deflated (level 1)", d.deflated.size());
#endif
    printf("\n");
    NxBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\nspeed ratios (higher: the first is faster)\n");
    reporter.Ratio("binary decode / zlib inflate", "BM_BinaryDecode", "BM_ZlibInflate");
    reporter.Ratio("token stream lookups / zlib inflate", "BM_BinaryTokenStream", "BM_ZlibInflate");
    reporter.Ratio("dictionary reading / zlib inflate", "BM_BinaryDictionary", "BM_ZlibInflate");
    reporter.Ratio("binary decode / text parse", "BM_BinaryDecode", "BM_TextParse");
    reporter.Ratio("binary encode / zlib deflate level 1", "BM_BinaryEncode", "BM_ZlibDeflate1");
    reporter.Ratio("binary decode / (inflate + JSON parse)", "BM_BinaryDecode", "BM_InflateJsonParse");
#ifdef NX_HAVE_ZLIB
    printf("size ratio binary / deflated: %.2f\n",
           static_cast<double>(d.payload.size()) / static_cast<double>(d.deflated.size()));
#endif
    printf("size ratio binary / text: %.2f\n",
           static_cast<double>(d.payload.size()) / static_cast<double>(d.text.size()));
    benchmark::Shutdown();
    return 0;
}
