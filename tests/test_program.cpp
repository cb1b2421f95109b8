// The program's set-up steps, headless: what each refuses, and a short run through them
// all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include "app/program.h"
#include "engine/headless.h"
#include "engine/log.h"
#include "scratch_folder.h"

namespace tumble {
namespace {

struct Program_Steps : ::testing::Test {
    Scratch_Folder folder{"program_"};

    Options headless() const {
        Options o;
        o.headless = true;
        o.asset_dir = TUMBLE_ASSET_DIR;
        o.data_dir = folder.path / "data";
        o.seed = 3;
        return o;
    }
    // The steps up to the first scene, as the desktop takes them.
    static Status<Start_Error> start(Program& program) {
        if (auto s = program.find_assets("tumble"); !s) return s;
        if (auto s = program.read_replay(); !s) return s;
        program.go_headless();
        program.make_world(1);
        return program.load_first_scene();
    }
};

TEST_F(Program_Steps, EachRefusalHasItsKindAndExitStatus) {
    struct Case {
        const char* what;
        void (*change)(Options&, const std::filesystem::path& folder);
        Start_Error kind;
        int status;
    } cases[] = {
        {"no such scene", [](Options& o, const auto&) { o.scene = "nowhere"; },
         Start_Error::no_scene, 2},
        {"a replay of no recording",
         [](Options& o, const auto& folder) {
             std::ofstream(folder / "x.rec") << "not a recording\n";
             o.replay = folder / "x.rec";
             o.seed = 0;
         },
         Start_Error::bad_file, 2},
        {"a broken scene",
         [](Options& o, const auto&) { o.asset_dir = TUMBLE_TEST_DATA_DIR "/broken_assets"; },
         Start_Error::broken_scene, 1},
        {"a recording that cannot be written",
         [](Options& o, const auto& folder) { o.record = folder / "missing" / "run.rec"; },
         Start_Error::bad_file, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options o = headless();
        c.change(o, folder.path);
        log::Capture logged;  // what the steps log on the way
        Program program(o);
        auto started = start(program);
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().kind, c.kind) << started.error().message;
        EXPECT_EQ(exit_status(started.error().kind), c.status);
        EXPECT_FALSE(started.error().message.empty());
    }
}

TEST_F(Program_Steps, AnAutoplayedRoundRunsThroughEveryStep) {
    Options o = headless();
    o.autoplay = true;
    o.rounds = 1;
    o.csv = folder.path / "rounds.csv";
    log::Capture logged;
    Program program(o);
    ASSERT_TRUE(start(program));
    ASSERT_TRUE(program.read_touches());
    ASSERT_TRUE(program.start_autoplay());
    testing::internal::CaptureStdout();  // the summary
    EXPECT_EQ(program.run(), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("autoplay, skill 0.5, seed 3"),
              std::string::npos);
    std::ifstream csv(o.csv);
    std::string header, round;
    std::getline(csv, header);
    std::getline(csv, round);
    EXPECT_TRUE(header.starts_with("round,seed,")) << header;
    EXPECT_TRUE(round.starts_with("1,3,")) << round;
}

// The desktop builds the world and its first scene on a thread while the window opens:
// that scene is prepared (the window's warm-up, which draws) only when asked, on the
// thread that opened the window, and every scene loaded after it as it loads.
TEST_F(Program_Steps, AFirstSceneBuiltAwayFromTheWindowIsPreparedWhenAsked) {
    struct Counting_Platform : Headless_Platform {
        std::vector<std::string> prepared;
        void prepare_scene(World& world) override { prepared.push_back(world.scene_name()); }
    };
    auto platform = std::make_unique<Counting_Platform>();
    Counting_Platform& counting = *platform;
    log::Capture logged;
    Program program(headless());
    ASSERT_TRUE(program.find_assets("tumble"));
    program.use_platform(std::move(platform));
    auto built = std::async(std::launch::async, [&] {
        program.make_world(1);
        return program.load_first_scene({}, Program::Prepare::later);
    });
    ASSERT_TRUE(program.open_window(Window_Options{}));
    ASSERT_TRUE(built.get());
    EXPECT_TRUE(counting.prepared.empty());
    program.prepare_first_scene();
    EXPECT_EQ(counting.prepared, std::vector<std::string>{"front"});
    program.world().load_scene_now("0");
    EXPECT_EQ(counting.prepared, (std::vector<std::string>{"front", "0"}));
}

// --ready-fd: one byte, written once the first frame has been shown (not before it), and
// the descriptor closed, however many frames follow.
TEST_F(Program_Steps, AStartSaysItIsReadyOnceAfterItsFirstFrameIsShown) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    struct Watching_Platform : Headless_Platform {
        int reader = -1;
        std::vector<bool> ready_when_shown;  // whether the byte had come, at each present
        void present(World& world) override {
            int waiting = 0;
            ready_when_shown.push_back(::ioctl(reader, FIONREAD, &waiting) == 0 && waiting > 0);
            Headless_Platform::present(world);
        }
    };
    auto platform = std::make_unique<Watching_Platform>();
    Watching_Platform& watching = *platform;
    watching.reader = ends[0];
    Options o = headless();
    o.frames = 3;
    o.frame_time = 1.0f / 60;
    o.ready_fd = ends[1];
    log::Capture logged;
    Program program(o);
    ASSERT_TRUE(program.find_assets("tumble"));
    ASSERT_TRUE(program.open_window(std::move(platform), Window_Options{}));
    program.make_world(1);
    ASSERT_TRUE(program.load_first_scene());
    EXPECT_EQ(program.run(), 0);

    EXPECT_EQ(watching.ready_when_shown, (std::vector<bool>{false, true, true}));
    char got[4];
    EXPECT_EQ(::read(ends[0], got, sizeof got), 1);
    EXPECT_EQ(got[0], 'r');
    EXPECT_EQ(::read(ends[0], got, sizeof got), 0);  // closed: no more will come
    ::close(ends[0]);
}

}  // namespace
}  // namespace tumble
