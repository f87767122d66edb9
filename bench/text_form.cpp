// Text form of sets against RapidJSON on the same data: the generated objects
// database (about 20,000 objects, about 10 MB of text) read and written in the
// set text form, and the same tree as JSON parsed and written by RapidJSON.
// At the end the program prints how the text form's MB/s compare.
#include "bench/objects_db.h"
#include "bench/objects_json.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include "reporter.h"

namespace {

struct Data {
    NxSet *db = nullptr;
    std::string text;
    std::string json;
};

const Data &data()
{
    static const Data d = [] {
        Data x;
        x.db = nxset_addref(bench::objects_db_build(20260101));
        x.text = nxset_to_string(nullptr, 0, x.db);
        rapidjson::StringBuffer sb;
        rapidjson::Writer<rapidjson::StringBuffer> w(sb);
        std::map<NxSet *, int> seen;
        bench::to_json(w, x.db, seen);
        x.json.assign(sb.GetString(), sb.GetSize());
        return x;
    }();
    return d;
}

void BM_TextRead(benchmark::State &state)
{
    const Data &d = data();
    for (auto _ : state) {
        NxSet *s = nxset_from_string(d.text.c_str());
        if (!s) {
            state.SkipWithError("read failed");
            break;
        }
        nxset_release(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.text.size()));
}
BENCHMARK(BM_TextRead)->Unit(benchmark::kMillisecond);

// One object read on its own, as messages and small files are: what a read
// costs beyond the bytes it parses.
void BM_TextReadSmall(benchmark::State &state)
{
    const Data &d = data();
    // The first object of the first table, with its table and root around it.
    NxSet *table = d.db->ValueAt(0);
    NxSet *small = new NxSet();
    NxSet *list = new NxSet(table->Name());
    list->Add(NxAtom(""), nxset_copy(table->ValueAt(0), -1));
    small->Add(NxAtom(d.db->KeyAt(0).Text()), list);
    std::string text = nxset_to_string(nullptr, 0, small);
    nxset_release(small);
    for (auto _ : state) {
        NxSet *s = nxset_from_string(text.c_str());
        if (!s) {
            state.SkipWithError("read failed");
            break;
        }
        nxset_release(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextReadSmall);

void BM_TextReadStream(benchmark::State &state)
{
    const Data &d = data();
    for (auto _ : state) {
        FILE *f = fmemopen(const_cast<char *>(d.text.data()), d.text.size(), "r");
        NxSet *s = nxset_read(f, nullptr);
        fclose(f);
        if (!s) {
            state.SkipWithError("read failed");
            break;
        }
        nxset_release(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.text.size()));
}
BENCHMARK(BM_TextReadStream)->Unit(benchmark::kMillisecond);

void BM_TextWrite(benchmark::State &state)
{
    const Data &d = data();
    size_t n = 0;
    for (auto _ : state) {
        const char *t = nxset_to_string(nullptr, 0, d.db);
        benchmark::DoNotOptimize(t);
        n = t ? strlen(t) : 0;
    }
    if (n != d.text.size())
        state.SkipWithError("write gave another text");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.text.size()));
}
BENCHMARK(BM_TextWrite)->Unit(benchmark::kMillisecond);

void BM_TextWriteByName(benchmark::State &state)
{
    const Data &d = data();
    size_t n = 0;
    for (auto _ : state) {
        const char *t = nxset_to_string_by_name(nullptr, 0, d.db);
        benchmark::DoNotOptimize(t);
        n = t ? strlen(t) : 0;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_TextWriteByName)->Unit(benchmark::kMillisecond);

// The floor under reading: building and freeing the same tree with no text
// and no interning (a deep copy shares the atoms). Reported at the text's size
// so its MB/s compare with BM_TextRead.
void BM_TreeCopyFloor(benchmark::State &state)
{
    const Data &d = data();
    for (auto _ : state) {
        NxSet *s = nxset_copy(d.db, -1);
        nxset_release(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.text.size()));
}
BENCHMARK(BM_TreeCopyFloor)->Unit(benchmark::kMillisecond);

void BM_JsonParse(benchmark::State &state)
{
    const Data &d = data();
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(d.json.c_str(), d.json.size());
        if (doc.HasParseError()) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.json.size()));
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

void BM_JsonWrite(benchmark::State &state)
{
    const Data &d = data();
    rapidjson::Document doc;
    doc.Parse(d.json.c_str(), d.json.size());
    for (auto _ : state) {
        rapidjson::StringBuffer sb;
        rapidjson::Writer<rapidjson::StringBuffer> w(sb);
        doc.Accept(w);
        benchmark::DoNotOptimize(sb.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.json.size()));
}
BENCHMARK(BM_JsonWrite)->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const Data &d = data();
    printf("objects database: %.1f MB as text, %.1f MB as JSON\n", d.text.size() / 1e6, d.json.size() / 1e6);
    NxBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto rate = [&](const char *name) { return reporter.Rate(name); };
    double tr = rate("BM_TextRead"), jr = rate("BM_JsonParse");
    double tw = rate("BM_TextWrite"), jw = rate("BM_JsonWrite");
    if (tr > 0 && jr > 0)
        printf("read:  text form %.0f MB/s, RapidJSON %.0f MB/s, RapidJSON is %.1fx faster\n", tr, jr, jr / tr);
    double floor = rate("BM_TreeCopyFloor");
    if (tr > 0 && floor > 0)
        printf("read:  building and freeing the same tree alone runs at %.0f MB/s (%.0f%% of the read time)\n",
               floor, 100.0 * tr / floor);
    if (tw > 0 && jw > 0)
        printf("write: text form %.0f MB/s, RapidJSON %.0f MB/s, RapidJSON is %.1fx faster\n", tw, jw, jw / tw);
    benchmark::Shutdown();
    return 0;
}
