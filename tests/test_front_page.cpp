// The front page as shipped: play loads the game once, the sound switch keeps its stored
// meaning and shows its state, the video button opens only the configured web page.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>

#include "Scripts/Pre_Page.h"
#include "Scripts/Qiao_Sound_Ctrl.h"
#include "Scripts/Sound_Switch_Label.h"
#include "Scripts/Super_Manager.h"
#include "Scripts/Video_Link_Notice.h"
#include "engine/component_types.h"
#include "engine/deployment.h"
#include "engine/log.h"
#include "engine/render_components.h"
#include "engine/world.h"
#include "game.h"
#include "headless_record.h"
#include "scratch_folder.h"

namespace tumble {
namespace {

namespace fs = std::filesystem;

// The game scene's sound, nothing else: round manager with its music, and the knock.
void build_sound_of_round(World& w) {
    // Each source gets a two-sample clip, since a test needs only something that can start
    // playing. The knock source is left not looping, unlike the music.
    Obj round = w.create_object("Round");
    auto& music = round.add<Audio_Source>();
    music.clip = std::make_shared<Audio_Clip_Data>(Audio_Clip_Data{"tune", 44100, {0, 0.1f}});
    music.loop = true;
    // The manager refers to the audio source on its own object, so the source must be added first.
    round.add<Super_Manager>().sound_source = Ref<Audio_Source>(&music);
    Obj knock = w.create_object("Knock_Sound");
    auto& qs = knock.add<Audio_Source>();
    qs.clip = std::make_shared<Audio_Clip_Data>(Audio_Clip_Data{"knock", 44100, {0, 0.1f}});
    knock.add<Qiao_Sound_Ctrl>().qs = Ref<Audio_Source>(&qs);
}

// The fixture owns a world in which loading scene "0" is counted and builds only the sound objects
// above. The lambda captures this, so the counter and the world live in the same fixture. No scene
// is loaded until a test calls open, which leaves room to set the store, services or deployment
// beforehand.
struct Front_Page : ::testing::Test {
    World world{1};
    int game_loads = 0;

    Front_Page() {
        register_game_components();
        register_game_scenes(world, TUMBLE_ASSET_DIR);
        // Registered after the game's own scenes so that this builder takes the place of the real
        // scene "0". With the order reversed the real scene would load and game_loads would stay
        // at 0.
        world.register_scene("0", [this](World& w) {
            ++game_loads;
            build_sound_of_round(w);
        });
    }

    // The stored value is written before the load so the page starts up with it; nullopt leaves
    // the key absent, which is a different case from storing 0. The frame that follows lets the
    // loaded scene run once before a test looks at it.
    void open(std::optional<int> stored_bgm) {
        if (stored_bgm) world.store().set_int("bgm", *stored_bgm);
        world.load_scene_now("front");
        world.run_frame(1.0f / 60);
    }
    // A missing button ends only this helper, because ASSERT_NE returns from the function it
    // stands in; the test is marked failed but carries on after the call.
    void tap(const char* path) {
        auto* button = world.find_object(path).get<Button>();
        ASSERT_NE(button, nullptr) << path;
        button->press();
        button->release(true);
    }
    // Looked up anew on each call and dereferenced unchecked, so call it only while the front
    // scene is loaded.
    Audio_Source& music() { return *world.find_single<Pre_Page>()->sound_source; }
    std::string sound_label() {
        return world.find_object("UI/Sound_Btn/Label").get<Text_Mesh>()->text;
    }
};

TEST_F(Front_Page, PlayPressedTwiceLoadsTheGameOnce) {
    open(std::nullopt);
    EXPECT_TRUE(world.find_object("UI/Title").active_self());
    EXPECT_FALSE(world.find_object("UI/Loading").active_self());

    tap("UI/Play_Btn");
    tap("UI/Play_Btn");  // again while the game scene is on its way
    EXPECT_FALSE(world.find_object("UI/Title").active_self());
    EXPECT_TRUE(world.find_object("UI/Loading").active_self());
    EXPECT_EQ(game_loads, 0);  // the load happens at the end of the frame

    world.run_frame(1.0f / 60);
    EXPECT_EQ(game_loads, 1);
    EXPECT_EQ(world.scene_name(), "0");
    // A second load left waiting by the second tap would run here and raise the count to 2.
    world.run_frame(1.0f / 60);
    EXPECT_EQ(game_loads, 1);
}

// The stored number reads as "sound off": absent or 0 plays the music, anything else silences it.
// So a press from 0 stores 1, and a press from 5 stores 0.
struct Sound_Case {
    std::optional<int> stored;  // before the front page opens
    bool music_at_start;
    int stored_after_press;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Sound_Case.
void PrintTo(const Sound_Case& c, std::ostream* os) {
    *os << "stored bgm " << (c.stored ? std::to_string(*c.stored) : "absent");
}

struct Front_Page_Sound : Front_Page, ::testing::WithParamInterface<Sound_Case> {};

// Two presses bring back the state, not the number: 5 starts silent, the first press stores 0 and
// starts the music, the second stores 1 and stops it.
TEST_P(Front_Page_Sound, SwitchKeepsStoredMeaningAndShowsIt) {
    const Sound_Case& c = GetParam();
    open(c.stored);
    EXPECT_EQ(music().is_playing(), c.music_at_start);
    EXPECT_EQ(sound_label(), c.music_at_start ? "声音：开" : "声音：关");

    tap("UI/Sound_Btn");
    EXPECT_EQ(world.store().get_int("bgm"), c.stored_after_press);
    EXPECT_EQ(music().is_playing(), !c.music_at_start);
    EXPECT_EQ(sound_label(), c.music_at_start ? "声音：关" : "声音：开");

    tap("UI/Sound_Btn");  // and back
    EXPECT_EQ(world.store().get_int("bgm"), c.stored_after_press == 0 ? 1 : 0);
    EXPECT_EQ(music().is_playing(), c.music_at_start);
}

INSTANTIATE_TEST_SUITE_P(Stored, Front_Page_Sound,
                         ::testing::Values(Sound_Case{std::nullopt, true, 1},  // fresh install
                                           Sound_Case{0, true, 1}, Sound_Case{1, false, 0},
                                           Sound_Case{5, false, 0}),  // any non-zero is off
                         [](const auto& info) {
                             // The suffix becomes part of the test name, so it must be unique and
                             // hold only letters, digits and underscores: bgm_absent, bgm_0,
                             // bgm_1, bgm_5.
                             auto& stored = info.param.stored;
                             return stored ? "bgm_" + std::to_string(*stored) : "bgm_absent";
                         });

TEST_F(Front_Page, SoundOffOnTheFrontPageKeepsTheGameSilentFromItsStart) {
    open(0);
    tap("UI/Sound_Btn");
    tap("UI/Play_Btn");
    world.run_frame(1.0f / 60);
    ASSERT_EQ(world.scene_name(), "0");

    auto manager = world.find_single<Super_Manager>();
    auto knock = world.find_single<Qiao_Sound_Ctrl>();
    ASSERT_TRUE(manager.valid() && knock.valid());
    EXPECT_FALSE(manager->sound_source->is_playing());
    EXPECT_TRUE(knock->cannot_play_sound);
    // Counted just before the knock, so sounds started earlier do not matter; only a knock that
    // gets through would change the number.
    int started = headless_record(world).sounds_started();
    knock->Qiao_Sound();
    EXPECT_EQ(headless_record(world).sounds_started(), started);
    EXPECT_FALSE(knock->qs->is_playing());
}

// In each case either opened or error is set, never both. The last field has a default, so only
// cases with a bad settings file name it.
struct Video_Case {
    const char* what;
    const char* env;          // TUMBLE_VIDEO_URL, or null for unset
    const char* deploy_json;  // deploy.json of the deployment folder, or null for none
    const char* opened;       // what reaches the browser, or null for nothing
    const char* error;        // words of the one line logged for each press, or null
    // What reading the deployment at start found wrong, if anything.
    std::optional<Deployment_Error> read_problem = std::nullopt;
};

void PrintTo(const Video_Case& c, std::ostream* os) {
    *os << c.what;
}

struct Front_Page_Video : Front_Page, ::testing::WithParamInterface<Video_Case> {
    Scratch_Folder folder{"tumble_deploy_"};
};

TEST_P(Front_Page_Video, OpensOnlyTheConfiguredWebPage) {
    const Video_Case& c = GetParam();
    // The stream is a temporary, destroyed at the end of this statement, so the file is written
    // and closed before read_deployment looks for it.
    if (c.deploy_json) std::ofstream(folder.path / "deploy.json") << c.deploy_json;
    auto deployment = read_deployment(folder.path, [&](const std::string& name) {
        return name == "TUMBLE_VIDEO_URL" && c.env ? std::optional<std::string>(c.env)
                                                   : std::nullopt;
    });
    // Must be an ASSERT: the next check indexes problems[0], which needs the one entry to exist.
    ASSERT_EQ(deployment.problems.size(), c.read_problem ? 1u : 0u) << c.what;
    if (c.read_problem) {
        EXPECT_EQ(deployment.problems[0].kind, *c.read_problem) << c.what;
    }
    world.set_deployment(std::make_shared<Deployment>(std::move(deployment)));
    open(std::nullopt);

    // Capturing starts after the page has opened, so the line counts below cover the two taps
    // alone.
    log::Capture logged;
    tap("UI/Video_Btn");
    tap("UI/Video_Btn");
    auto& opened = headless_record(world).opened_urls();
    if (c.opened) {
        EXPECT_EQ(opened, (std::vector<std::string>{c.opened, c.opened})) << c.what;
        EXPECT_TRUE(logged.errors().empty());
    } else {
        EXPECT_TRUE(opened.empty()) << c.what;
        // Each refused tap says why, once.
        EXPECT_EQ(logged.errors().size(), 2u);
    }
    if (c.error) {
        ASSERT_EQ(logged.lines().size(), 2u) << c.what;  // one line per press
        EXPECT_TRUE(logged.contains(c.error)) << c.what;
    } else {
        EXPECT_TRUE(logged.lines().empty()) << c.what;
    }
    // A press that reached no browser says so on screen.
    EXPECT_EQ(world.find_object("UI/Video_Notice").active_self(), c.opened == nullptr) << c.what;
    // Nothing else changes.
    EXPECT_EQ(world.scene_name(), "front");
    EXPECT_EQ(game_loads, 0);
    EXPECT_TRUE(world.find_object("UI/Title").active_self());
}

// The script address uses the delimiter j because its text contains a parenthesis followed by a
// quote, which would end a plain raw string early.
INSTANTIATE_TEST_SUITE_P(
    Settings, Front_Page_Video,
    ::testing::Values(
        Video_Case{"environment", "https://video.example/monk", nullptr,
                   "https://video.example/monk", nullptr},
        Video_Case{"environment first", "http://a.example/",
                   R"({"video_url": "https://b.example/"})", "http://a.example/", nullptr},
        Video_Case{"settings file", nullptr, R"({"video_url": "https://b.example/v"})",
                   "https://b.example/v", nullptr},
        Video_Case{"not a web address", "file:///etc/passwd", nullptr, nullptr,
                   "it names no web page"},
        Video_Case{"script address in the file", nullptr,
                   R"j({"video_url": "javascript:alert(1)"})j", nullptr, "it names no web page"},
        Video_Case{"nothing configured", nullptr, nullptr, nullptr, "no video page is configured"},
        Video_Case{"broken settings file", nullptr, "{video_url:", nullptr,
                   "no video page is configured", Deployment_Error::not_json},
        Video_Case{"no text in the settings file", nullptr, R"({"video_url": 7})", nullptr,
                   "no video page is configured", Deployment_Error::wrong_type}),
    [](const auto& info) {
        std::string name = info.param.what;
        // Test names allow no spaces, so "not a web address" becomes "not_a_web_address". The cast
        // is needed because isalnum is undefined for negative char values.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The two sound buttons change one stored switch, so they call it by one word.
TEST(Sound_Switch_Words, TheFrontPageAndTheRoundNameTheSwitchAlike) {
    register_game_components();
    World world{1};
    register_game_scenes(world, TUMBLE_ASSET_DIR);
    auto words_of = [&](const char* scene) {
        world.load_scene_now(scene);
        auto labels = world.find_all<Sound_Switch_Label>();
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a lambda that returns a value;
        // the empty pair below then avoids indexing an empty list.
        EXPECT_EQ(labels.size(), 1u) << scene;
        return labels.empty() ? std::pair<std::string, std::string>{}
                              : std::pair{labels[0]->on_text, labels[0]->off_text};
    };
    auto front = words_of("front");
    auto round = words_of("0");
    EXPECT_EQ(front, round);
    // Pins the actual word as well, because two empty pairs would pass the comparison above.
    EXPECT_EQ(front.first, "声音：开");
}

// A deployment of nothing but a video page.
std::shared_ptr<const Deployment> video_page(const char* url) {
    auto d = std::make_shared<Deployment>();
    d->video_url = url;
    d->video_url_from = "TUMBLE_VIDEO_URL";
    return d;
}

// A platform whose system browser cannot be started.
struct No_Browser : Headless_Services {
    // Only opening is overridden. The third argument is the text that the test below expects in
    // the log after the address and a colon.
    Status<Url_Error> open_checked_url(const std::string&) override {
        return problem(Url_Error::failed, "", "no browser here");
    }
};

TEST_F(Front_Page, AVideoLinkThatReachesNoBrowserSaysSoForAMoment) {
    world.set_services(std::make_unique<No_Browser>());
    world.set_deployment(video_page("https://video.example/monk"));
    open(std::nullopt);
    Obj notice = world.find_object("UI/Video_Notice");
    EXPECT_FALSE(notice.active_self());

    log::Capture logged;
    tap("UI/Video_Btn");
    ASSERT_EQ(logged.lines().size(), 1u);
    EXPECT_TRUE(logged.contains("https://video.example/monk: no browser here"));
    EXPECT_TRUE(notice.active_self());

    // Read from the component so the test follows the scene's setting. With 3 seconds, for
    // example, the frames end at 2.9 and 3.1, one on each side of the limit.
    float shown = world.find_object("UI/Video_Btn").get<Video_Link_Notice>()->show_seconds;
    world.run_frame(shown - 0.1f);
    EXPECT_TRUE(notice.active_self());
    world.run_frame(0.2f);
    EXPECT_FALSE(notice.active_self());
}

// No frame runs between the two taps, so the notice cannot have timed out: the second press itself
// hides it. Swapping the deployment after the scene has loaded also shows that a press uses the
// one set at that moment.
TEST_F(Front_Page, AVideoLinkThatOpensHidesANoticeStillShowing) {
    open(std::nullopt);
    world.set_deployment(video_page(""));  // nothing configured
    log::Capture logged;
    tap("UI/Video_Btn");
    ASSERT_TRUE(world.find_object("UI/Video_Notice").active_self());
    world.set_deployment(video_page("https://video.example/monk"));
    tap("UI/Video_Btn");
    EXPECT_FALSE(world.find_object("UI/Video_Notice").active_self());
    // The single line comes from the first, refused tap; the one that opened the page added none.
    EXPECT_EQ(logged.lines().size(), 1u);
}

}  // namespace
}  // namespace tumble
