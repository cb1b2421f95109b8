// A run recorded in the window (offscreen, on the real clock) and played back headless
// must be the same run: the same stored settings and every node in the same place at
// each check. A recording changed by hand must be caught, and say where.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "engine/component_types.h"
#include "engine/game_loop.h"
#include "engine/headless.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/recording.h"
#include "engine/scene_file.h"
#include "engine/touch_script.h"
#include "engine/world.h"
#include "game.h"
#include "headless_replay.h"
#include "offscreen_window.h"
#include "recorded_round.h"
#include "scratch_folder.h"

namespace tumble {
namespace {

std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The window backend, with the player leaving the window for a while at poll `away_at`.
class Leaving_Window : public Platform {
  public:
    Leaving_Window(std::unique_ptr<Platform> real, int away_at)
        : real_(std::move(real)), away_at_(away_at) {}
    Status<Open_Error> open(const Window_Options& o) override { return real_->open(o); }
    bool poll_events(World& world) override {
        ++polls_;
        if (polls_ == away_at_) push(SDL_WINDOWEVENT_FOCUS_LOST);
        if (polls_ == away_at_ + 5) push(SDL_WINDOWEVENT_FOCUS_GAINED);
        return real_->poll_events(world);
    }
    double now() const override { return real_->now(); }
    void render(World& w) override { real_->render(w); }
    void present(World& w) override { real_->present(w); }
    bool focused() const override { return real_->focused(); }
    bool save_screenshot(const std::filesystem::path& p) override {
        return real_->save_screenshot(p);
    }
    std::unique_ptr<Services> make_services() override { return real_->make_services(); }

  private:
    static void push(SDL_WindowEventID what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(what);
        SDL_PushEvent(&e);
    }
    std::unique_ptr<Platform> real_;
    int away_at_;
    int polls_ = 0;
};

struct Record_Replay : ::testing::Test {
    Scratch_Folder folder{"record_"};
    void SetUp() override {
        register_game_components();
        log::set_quiet(true);
    }
    void TearDown() override { log::set_quiet(false); }

    // Records scene "0" with the notes' round of touches and a tap on the sound button at
    // frame 20 (a write of the stored settings, so a check mid-run).
    std::string record(std::unique_ptr<Platform> platform, Loop_Options loop) {
        World world(7);
        world.set_services(platform->make_services());
        world.set_store(std::make_unique<Store>(folder.path / "data"));
        world.store().set_text("total_score", "40");
        register_scene_folders(world, TUMBLE_ASSET_DIR);
        auto file = folder.path / "run.rec";
        auto opened = Recorder::open(file, world, "0");
        EXPECT_TRUE(opened) << opened.error().text();
        if (!opened) return "";
        auto recorder = std::move(*opened);
        world.load_scene_now("0");
        Vector sound = world.find_object("Round/UI/Sound_Btn").node().position();
        Touch_Script_Player touches(recorded_round());
        loop.before_frame = [&](World& w, std::int64_t frame) {
            touches.feed(w.input(), frame);
            if (frame == 20)
                w.input().push({Input_Event::Kind::finger_down, 3, {sound.x, sound.y}});
            if (frame == 22) w.input().push({Input_Event::Kind::finger_up, 3, {sound.x, sound.y}});
        };
        recorder->attach(world, loop);
        EXPECT_EQ(run_game_loop(world, *platform, loop), 0);
        recorder->finish(world);
        EXPECT_EQ(world.store().get_int("bgm"), 1) << "the sound button was not pressed";
        return read_text(file);
    }
    std::string record_headless(int frames) {
        Loop_Options loop;
        loop.frames = frames;
        loop.fixed_frame_time = 1.0f / 60;
        return record(std::make_unique<Headless_Platform>(), loop);
    }
};

TEST_F(Record_Replay, AWindowRunOnTheRealClockReplaysHeadlessExactly) {
    auto window = make_window_platform();
    ASSERT_TRUE(window);
    auto platform = std::make_unique<Leaving_Window>(std::move(window), 60);
    Window_Options w = offscreen_window_options();
    auto opened = platform->open(w);
    ASSERT_TRUE(opened) << opened.error().text();
    Loop_Options loop;
    loop.frames = 200;
    std::string text = record(std::move(platform), loop);

    auto rec = parse_recording(text);
    ASSERT_TRUE(rec) << rec.error().text();
    // The run is what the test means it to be: real frame times, a spell away from the
    // window, throws, and the stored settings at the start.
    std::set<float> times;
    int events = 0;
    for (auto& f : rec->frames) {
        times.insert(f.time);
        events += static_cast<int>(f.events.size());
    }
    EXPECT_EQ(rec->frames.size(), 200u);
    EXPECT_GT(times.size(), 10u) << "the frames did not run on the real clock";
    // Away and back between two frames: the loop stood still meanwhile.
    EXPECT_NE(text.find(" off\nfocus "), std::string::npos) << "the window was never left";
    EXPECT_GE(events, 8);
    EXPECT_TRUE(rec->complete);
    EXPECT_EQ(rec->settings, (Stored_Entries{{"total_score", "40"}}));
    ASSERT_EQ(rec->checks.size(), 2u);  // the sound button, the end

    Replay_Result r = replay_headless(text);
    EXPECT_TRUE(r.matches) << r.difference;
    EXPECT_EQ(r.checks, 2);
    EXPECT_EQ(r.frames, 200);
}

// A recording edited by hand (or a game that no longer plays the same) is caught where
// the run first parts from it.
TEST_F(Record_Replay, AChangedRecordingIsCaughtAtTheCheckWhereTheRunDiffers) {
    const std::string text = record_headless(400);
    ASSERT_TRUE(replay_headless(text).matches) << "the unchanged recording must match";

    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    };
    auto drop_lines_with = [](const std::string& s, const std::string& part) {
        std::istringstream in(s);
        std::string out, line;
        while (std::getline(in, line))
            if (line.find(part) == std::string::npos) out += line + "\n";
        return out;
    };
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> edit;
        const char* said;
    };
    const Case cases[] = {
        {"the first throw's drag moved",
         [&](const std::string& s) {
             // The notes' first drag ends at x 254.602; pull it far to the side.
             return replace(s, " 254.602 ", " 120 ");
         },
         "the nodes' placement hash"},
        {"the tap on the sound button left out",
         [&](const std::string& s) {
             return drop_lines_with(drop_lines_with(s, " down 3 "), " up 3 ");
         },
         "at frame 22 the recorded run wrote the stored settings and the replay did not"},
        {"a starting setting changed",
         [&](const std::string& s) {
             return replace(s, "setting \"total_score\" \"40\"", "setting \"total_score\" \"41\"");
         },
         "the stored settings are"},
        {"a frame's time changed",
         [&](const std::string& s) {
             return replace(s, "\nframe 5 0.016666668\n", "\nframe 5 0.02\n");
         },
         "the nodes' placement hash"},
        {"the check after the last frame left out",
         [&](const std::string& s) {
             // The last check and its stored lines, up to the end line.
             auto at = s.rfind("\ncheck "), end = s.rfind("\nend ");
             EXPECT_LT(at, end);
             std::string cut = s;
             if (at < end) cut.erase(at + 1, end - at);
             return cut;
         },
         "the recording ends without its check after the last frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replay_Result r = replay_headless(c.edit(text));
        EXPECT_FALSE(r.matches);
        EXPECT_NE(r.difference.find(c.said), std::string::npos) << r.difference;
    }
}

// Stored settings are written seldom (a round's end), so a run that parts from its
// recording between two writes and comes back would still match them: every second of play
// the placement of every node is checked too, and the replay says it parted there.
TEST_F(Record_Replay, EverySecondOfPlayIsCheckedAndARunThatPartsIsCaughtWithinIt) {
    const std::string text = record_headless(400);
    auto rec = parse_recording(text);
    ASSERT_TRUE(rec) << rec.error().text();
    std::vector<std::int64_t> frames;
    for (auto& p : rec->placements) frames.push_back(p.frame);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{60, 120, 180, 240, 300, 360}));
    Replay_Result same = replay_headless(text);
    EXPECT_TRUE(same.matches) << same.difference;
    EXPECT_EQ(same.placements, 6);

    // The first drag released 4 pixels to the side: caught within the second it happened.
    auto at = text.find(" 254.602 ");
    ASSERT_NE(at, std::string::npos);
    std::string moved = text;
    moved.replace(at, 9, " 258.602 ");
    const std::int64_t drag_frame = std::stoll(moved.substr(moved.rfind("\nevent ", at) + 7));
    Replay_Result r = replay_headless(moved);
    ASSERT_FALSE(r.matches);
    EXPECT_NE(r.difference.find("(the check of every second)"), std::string::npos) << r.difference;
    const std::int64_t caught = std::stoll(r.difference.substr(std::string("at frame ").size()));
    EXPECT_GT(caught, drag_frame);
    EXPECT_LE(caught, drag_frame + 60);
}

}  // namespace
}  // namespace tumble
