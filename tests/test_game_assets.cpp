// The check of the shipped assets (--validate): it passes only what the game can play.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "engine/component_types.h"
#include "game.h"
#include "scratch_folder.h"

using namespace tumble;
namespace fs = std::filesystem;

namespace {

// Runs the asset check over the shipped folder, which must give an empty list, and then over
// damaged copies of it. Each case gets its own scratch copy, breaks it with its function and looks
// for its expected words among the reported problems. The shipped folder is only read, so the
// cases do not depend on each other or on their order.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Game_Assets, TheShippedAssetsPass) {
    register_game_components();
    // Comparing with an empty list, not asking empty(), makes a failure print the problems
    // themselves.
    EXPECT_EQ(game_asset_problems(TUMBLE_ASSET_DIR), std::vector<std::string>{});
}

// A copy of the shipped assets, broken one way each, must fail with the problem named.
TEST(Game_Assets, AssetsTheGameCannotPlayFail) {
    register_game_components();
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        const char* problem;  // part of the problem's line
    } cases[] = {
        {"an empty asset folder",
         [](const fs::path& a) {
             fs::remove_all(a);
             fs::create_directories(a);
         },
         "no scenes folder"},
        {"a missing asset folder", [](const fs::path& a) { fs::remove_all(a); },
         "no scenes folder"},
        {"no front page", [](const fs::path& a) { fs::remove_all(a / "scenes" / "front"); },
         "no scene named \"front\""},
        {"no game scene", [](const fs::path& a) { fs::remove_all(a / "scenes" / "0"); },
         "no scene named \"0\""},
        {"the front page's buttons deleted",
         [](const fs::path& a) { fs::remove(a / "scenes" / "front" / "10_front_page.json"); },
         "missing part"},
        {"the round manager's file deleted",
         [](const fs::path& a) { fs::remove(a / "scenes" / "0" / "10_round_manager.json"); },
         "Super_Manager"},
        {"an arm pose text that does not read",
         [](const fs::path& a) {
             fs::path stage = a / "scenes" / "0" / "40_stage.json";
             // The whole text is in memory before the same file is opened for writing, which
             // empties it.
             std::string text = read_text(stage);
             // Turns a string ending in 1.25000 into one ending in 1.25x. If the stage file no
             // longer holds that ending, nothing is replaced, the copy stays valid and the case
             // fails below for want of a problem.
             text = std::regex_replace(text, std::regex("SCALTIM1\\.25000\""), "SCALTIM1.25x\"");
             std::ofstream(stage, std::ios::binary) << text;
         },
         "Arm_Ctrl.pose_str"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch_Folder scratch("tumble_assets_");
        fs::path assets = scratch.path / "assets";
        fs::copy(TUMBLE_ASSET_DIR, assets, fs::copy_options::recursive);
        c.damage(assets);
        auto problems = game_asset_problems(assets);
        // Must stop here on an empty list, since the message below reads problems.front().
        ASSERT_FALSE(problems.empty());
        bool named = false;
        for (const std::string& p : problems)
            named = named || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(named) << problems.front();
    }
}

}  // namespace
