// Loading the object store from local files against reading the same objects
// file alone: the generated objects database (about 20,000 objects) written
// as objects.nxs beside the bundled policy's setup and encryption files. The
// store turns every set into a typed object, files it by category and name
// and resolves the groups; all that should add little to the parse. At the
// end the program prints the share of the bare read's throughput that Load
// keeps.
#include "bench/objects_db.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include "reporter.h"

namespace {

namespace fs = std::filesystem;

CNxObjectStore *g_store = nullptr;

struct Folder {
    std::string dir;
    size_t objectsBytes = 0;
};

const Folder &folder()
{
    static const Folder f = [] {
        Folder x;
        char tmpl[] = "/tmp/nx-store-bench-XXXXXX";
        if (!mkdtemp(tmpl))
            return x;
        x.dir = tmpl;
        NxSet *db = nxset_addref(bench::objects_db_build_store(20260101));
        std::string objects = x.dir + "/objects.nxs";
        FILE *out = fopen(objects.c_str(), "w");
        if (!out || nxset_write(out, db, nullptr) != 0) {
            if (out)
                fclose(out);
            x.dir.clear();
        } else {
            fclose(out);
        }
        nxset_release(db);
        std::error_code ec;
        for (const char *name : {"setup.nxs", "encrypt.nxs"})
            fs::copy_file(std::string(NX_SOURCE_DIR) + "/policy/" + name, x.dir + "/" + name, ec);
        x.objectsBytes = x.dir.empty() ? 0 : size_t(fs::file_size(objects, ec));
        return x;
    }();
    return f;
}

void BM_ReadObjectsFile(benchmark::State &state)
{
    const Folder &f = folder();
    std::string path = f.dir + "/objects.nxs";
    for (auto _ : state) {
        FILE *in = fopen(path.c_str(), "r");
        NxSet *s = in ? nxset_read(in, nullptr) : nullptr;
        if (in)
            fclose(in);
        if (!s) {
            state.SkipWithError("read failed");
            break;
        }
        nxset_release(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.objectsBytes));
}
BENCHMARK(BM_ReadObjectsFile)->Unit(benchmark::kMillisecond);

void BM_StoreLoad(benchmark::State &state)
{
    const Folder &f = folder();
    size_t objects = 0;
    for (auto _ : state) {
        auto store = std::make_unique<CNxObjectStore>();
        g_store = store.get();
        store->SetLocalFolder(f.dir.c_str());
        if (store->Load(0x1, 0, 1) != 1) {
            state.SkipWithError("load failed");
            break;
        }
        objects = 0;
        for (int c = 0; c < NXCAT_COUNT; ++c)
            if (CNxObjectCategory *cat = store->GetCategory(c))
                objects += size_t(cat->GetCount());
        store.reset();
        g_store = nullptr;
    }
    state.counters["objects"] = double(objects);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.objectsBytes));
}
BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    NxSetAppHooks({[] { return g_store; }, nullptr, nullptr, nullptr});
    const Folder &f = folder();
    if (f.dir.empty()) {
        fprintf(stderr, "cannot write the objects database\n");
        return 1;
    }
    printf("objects database: %.1f MB as objects.nxs in %s\n", f.objectsBytes / 1e6, f.dir.c_str());
    NxBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double read = reporter.Rate("BM_ReadObjectsFile"), load = reporter.Rate("BM_StoreLoad");
    if (read > 0 && load > 0)
        printf("store load: %.0f MB/s against the bare read's %.0f MB/s: Load keeps %.0f%% of its throughput\n",
               load, read, 100.0 * load / read);
    std::error_code ec;
    fs::remove_all(f.dir, ec);
    benchmark::Shutdown();
    return 0;
}
