// Loading a scene of many objects: every name is checked against its siblings, which must
// stay linear in the number of objects (100k objects well under a second). Two shapes:
// all of them roots, and all of them children of one object.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log.h"
#include "engine/scene_file.h"
#include "engine/world.h"

namespace {

namespace fs = std::filesystem;

fs::path many_objects_assets(int count, bool as_children) {
    fs::path dir = fs::temp_directory_path() /
                   ("tumble_bench_many_" + std::to_string(count) + (as_children ? "_c" : "_r"));
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes" / "many");
    fs::create_directories(dir / "templates");
    std::ofstream out(dir / "scenes" / "many" / "objects.json");
    auto objects = [&] {
        for (int i = 0; i < count; ++i)
            out << (i ? ",\n" : "") << R"({"name": "object )" << i << R"("})";
    };
    if (as_children) {
        out << R"({"objects": [{"name": "holder", "children": [)";
        objects();
        out << "]}]}\n";
    } else {
        out << R"({"objects": [)";
        objects();
        out << "]}\n";
    }
    return dir;
}

void load_many(benchmark::State& state, bool as_children) {
    const int count = static_cast<int>(state.range(0));
    fs::path assets = many_objects_assets(count, as_children);
    tumble::log::set_quiet(true);
    for (auto _ : state) {
        tumble::World world(7);
        tumble::register_scene_folders(world, assets);
        world.load_scene_now("many");
        benchmark::DoNotOptimize(world.live_object_count());
    }
    state.SetComplexityN(count);
    fs::remove_all(assets);
}

void BM_LoadManyRootObjects(benchmark::State& state) {
    load_many(state, false);
}
BENCHMARK(BM_LoadManyRootObjects)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_LoadManySiblings(benchmark::State& state) {
    load_many(state, true);
}
BENCHMARK(BM_LoadManySiblings)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
