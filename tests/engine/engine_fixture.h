#pragma once
// A tiny world to step in tests, and a probe component that records what happens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/component_types.h"
#include "engine/world.h"

namespace tumble::testing {

inline constexpr float sixtieth = 1.0f / 60.0f;

struct World_Fixture : ::testing::Test {
    World world{1};
    World_Fixture() { register_engine_components(); }
    void frames(int n, float dt = sixtieth) {
        for (int i = 0; i < n; ++i) world.run_frame(dt);
    }
};

// Records its lifecycle calls into a shared log.
struct Probe : Component {
    std::vector<std::string>* log = nullptr;
    std::string name = "probe";
    void note(const std::string& what) {
        if (log) log->push_back(name + ":" + what);
    }
    void on_create() override { note("create"); }
    void on_enable() override { note("enable"); }
    void on_disable() override { note("disable"); }
    void on_start() override { note("start"); }
    void update() override { note("update"); }
    void on_destroy() override { note("destroy"); }
};

}  // namespace tumble::testing
