// Sound: the voice mixer, the synthesised clips, and playing through SDL's audio device
// (the dummy driver in tests).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "engine/audio/voice_mixer.h"
#include "engine/headless_services.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform/sdl/sdl_audio.h"
#include "engine/render_components.h"
#include "engine/synth.h"
#include "engine/world.h"
#include "offscreen_window.h"

namespace tumble {
namespace {

Audio_Clip clip_of(std::vector<float> samples, int rate = 44100) {
    auto clip = std::make_shared<Audio_Clip_Data>();
    clip->name = "test";
    clip->sample_rate = rate;
    clip->samples = std::move(samples);
    return clip;
}

TEST(Voice_Mixer, MixesVoicesAtTheirVolumeOnEveryChannel) {
    struct Case {
        const char* name;
        bool loop;
        bool muted;
        float volume;
        std::vector<float> left;  // first channel of 5 frames
        bool playing_after;
    };
    const Case cases[] = {
        {"once", false, false, 0.5f, {0.25f, -0.25f, 0.125f, 0, 0}, false},
        {"looping", true, false, 1, {0.5f, -0.5f, 0.25f, 0.5f, -0.5f}, true},
        {"muted keeps time", false, true, 1, {0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Voice_Mixer mixer;
        mixer.set_muted(c.muted);
        int id = mixer.play(clip_of({0.5f, -0.5f, 0.25f}), c.loop, c.volume);
        ASSERT_GT(id, 0);
        float out[10];
        mixer.mix(out, 5, 2);
        for (int f = 0; f < 5; ++f) {
            EXPECT_FLOAT_EQ(out[f * 2], c.left[f]) << f;
            EXPECT_FLOAT_EQ(out[f * 2 + 1], c.left[f]) << f;
        }
        EXPECT_EQ(mixer.is_playing(id), c.playing_after);
    }
}

TEST(Voice_Mixer, SumsStopsClampsAndConvertsRates) {
    Voice_Mixer mixer;
    int a = mixer.play(clip_of({0.75f, 0.75f}), true, 1);
    int b = mixer.play(clip_of({0.75f, 0.75f}), true, 1);
    EXPECT_EQ(mixer.play(clip_of({}), false, 1), 0) << "an empty clip is no voice";
    EXPECT_EQ(mixer.play(nullptr, false, 1), 0);
    float out[2];
    mixer.mix(out, 2, 1);
    EXPECT_FLOAT_EQ(out[0], 1) << "clamped";
    mixer.stop(a);
    mixer.mix(out, 2, 1);
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_FALSE(mixer.is_playing(a));
    EXPECT_TRUE(mixer.is_playing(b));
    mixer.stop(b);

    // A clip at half the device's rate lasts twice as many frames, smoothly.
    mixer.play(clip_of({0, 1, 0}, 22050), false, 1);
    float slow[6];
    mixer.mix(slow, 6, 1);
    const float expected[6] = {0, 0.5f, 1, 0.5f, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(slow[i], expected[i]) << i;
}

TEST(Synth, KnockIsShortBrightAndDiesAway) {
    Audio_Clip knock = synth_clip("knock");
    ASSERT_TRUE(knock);
    EXPECT_EQ(knock, synth_clip("knock")) << "made once";
    const auto& s = knock->pcm();
    float seconds = static_cast<float>(s.size()) / static_cast<float>(knock->sample_rate);
    EXPECT_GT(seconds, 0.1f);
    EXPECT_LT(seconds, 0.5f);
    auto energy = [&](std::size_t from, std::size_t to) {
        float e = 0;
        for (std::size_t i = from; i < to; ++i) e += s[i] * s[i];
        return e;
    };
    std::size_t fifth = s.size() / 5;
    EXPECT_LT(energy(4 * fifth, s.size()), energy(0, fifth) / 100) << "a knock, not a ring";
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.5f);
    EXPECT_LE(peak, 1);
    // Its pitch, from zero crossings in the first 50 ms: a high wooden tock.
    int crossings = 0;
    std::size_t window = static_cast<std::size_t>(knock->sample_rate / 20);
    for (std::size_t i = 1; i < window; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
    float hz = static_cast<float>(crossings) / 2 / 0.05f;
    EXPECT_GT(hz, 500);
    EXPECT_LT(hz, 3000);
}

// The sounds are stepped sample by sample (a turning phasor, a decay factor) instead of a
// sin() and an exp() per sample: they must still be the waves they are written as.
TEST(Synth, KnockIsItsModesAsWrittenSampleForSample) {
    Audio_Clip knock = synth_clip("knock");
    ASSERT_TRUE(knock);
    const auto& s = knock->pcm();
    const double modes[4][3] = {
        {780, 1.0, 28}, {1470, 0.55, 45}, {2290, 0.3, 70}, {3480, 0.18, 110}};
    std::vector<double> expected(s.size());
    std::uint32_t noise = 12345;
    double top = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / knock->sample_rate;
        double v = 0;
        for (const auto& m : modes) v += m[1] * std::exp(-m[2] * t) * std::sin(2 * M_PI * m[0] * t);
        noise = noise * 1664525u + 1013904223u;
        v += 0.6 * (static_cast<double>(noise >> 8) / (1u << 24) * 2 - 1) * std::exp(-t * 900);
        expected[i] = v * std::min(1.0, t / 0.001);
        top = std::max(top, std::abs(expected[i]));
    }
    double largest = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        largest = std::max(largest, std::abs(s[i] - expected[i] * 0.9 / top));
    EXPECT_LT(largest, 1e-4);
}

// The axe's two strikes: a ring sounds crisp and high, a sign like a small bell; a
// player must hear which one the axe found.
struct Strike_Sound {
    const char* name;
    float min_seconds, max_seconds;
    float min_hz, max_hz;  // from zero crossings in the first 50 ms
};

struct Synth_Strike : ::testing::TestWithParam<Strike_Sound> {};

TEST_P(Synth_Strike, IsShortPitchedAndDiesAway) {
    const Strike_Sound& c = GetParam();
    Audio_Clip clip = synth_clip(c.name);
    ASSERT_TRUE(clip) << c.name;
    const auto& s = clip->pcm();
    float seconds = static_cast<float>(s.size()) / static_cast<float>(clip->sample_rate);
    EXPECT_GE(seconds, c.min_seconds);
    EXPECT_LE(seconds, c.max_seconds);
    auto energy = [&](std::size_t from, std::size_t to) {
        float e = 0;
        for (std::size_t i = from; i < to; ++i) e += s[i] * s[i];
        return e;
    };
    std::size_t fifth = s.size() / 5;
    EXPECT_LT(energy(4 * fifth, s.size()), energy(0, fifth) / 100) << "it ends before the clip";
    EXPECT_NEAR(s.back(), 0, 0.02f) << "no click at the end";
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.4f);
    EXPECT_LE(peak, 0.9f) << "never louder than the knock";
    int crossings = 0;
    std::size_t window = static_cast<std::size_t>(clip->sample_rate / 20);
    for (std::size_t i = 1; i < window; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
    float hz = static_cast<float>(crossings) / 2 / 0.05f;
    EXPECT_GT(hz, c.min_hz);
    EXPECT_LT(hz, c.max_hz);
}

INSTANTIATE_TEST_SUITE_P(Hits, Synth_Strike,
                         ::testing::Values(Strike_Sound{"ring_hit", 0.08f, 0.2f, 1600, 4000},
                                           Strike_Sound{"sign_hit", 0.4f, 1.0f, 600, 1300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Synth, CalmTuneLoopsWithoutASeam) {
    Audio_Clip tune = synth_clip("calm_tune");
    ASSERT_TRUE(tune);
    const auto& s = tune->pcm();
    float seconds = static_cast<float>(s.size()) / static_cast<float>(tune->sample_rate);
    EXPECT_GT(seconds, 4);
    EXPECT_LT(seconds, 30);
    // The jump from the last sample to the first is no bigger than the tune's own steps.
    float largest_step = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        largest_step = std::max(largest_step, std::abs(s[i] - s[i - 1]));
    EXPECT_LE(std::abs(s.front() - s.back()), largest_step);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, 0.6f) << "background music stays below the knock";
    EXPECT_GT(peak, 0.2f);
}

// A made clip's samples are made once, when first heard: playing it without a device (the
// headless services) or holding it in a scene makes nothing.
TEST(Synth, AClipIsMadeOnceWhenFirstHeard) {
    int made = 0;
    auto clip = std::make_shared<Audio_Clip_Data>();
    clip->name = "counted";
    clip->make = [&] {
        ++made;
        return std::vector<float>(100, 0.5f);
    };
    Headless_Services headless;
    EXPECT_GT(headless.play(clip, false, 1), 0) << "a clip to be made is not an empty one";
    EXPECT_EQ(made, 0);
    Voice_Mixer mixer;
    ASSERT_GT(mixer.play(clip, false, 1), 0);
    EXPECT_EQ(made, 0) << "started, not yet heard";
    std::vector<float> out(2 * 64);
    mixer.mix(out.data(), 64, 2);
    EXPECT_EQ(made, 1);
    EXPECT_FLOAT_EQ(out[10], 0.5f);
    mixer.mix(out.data(), 64, 2);
    EXPECT_EQ(clip->pcm().size(), 100u);
    EXPECT_EQ(made, 1);
}

TEST(Synth, UnknownNamesGiveNothing) {
    EXPECT_EQ(synth_clip("no such sound"), nullptr);
    for (const auto& name : synth_clip_names()) EXPECT_TRUE(synth_clip(name)) << name;
}

// Waits on the real clock (the device plays in its own thread) for a condition.
template <class F>
bool within_seconds(double seconds, F done) {
    Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(seconds * 1000);
    while (SDL_GetTicks64() < end) {
        if (done()) return true;
        SDL_Delay(5);
    }
    return done();
}

TEST(Sdl_Sound, AClipPlaysToItsEndAndALoopUntilStopped) {
    World world;
    world.set_services(std::make_unique<Sdl_Services>());
    auto& sdl = static_cast<Sdl_Services&>(world.services());
    sdl.open_device_now();
    ASSERT_TRUE(sdl.has_device()) << "SDL_AUDIODRIVER=dummy gives a device everywhere";
    Obj o = world.create_object("Sound");
    auto& knock = o.add<Audio_Source>();
    knock.clip = synth_clip("knock");
    Obj l = world.create_object("Loop");
    auto& loop = l.add<Audio_Source>();
    loop.clip = clip_of(std::vector<float>(441, 0.1f));  // 10 ms
    loop.loop = true;

    knock.play();
    loop.play();
    EXPECT_TRUE(knock.is_playing());
    EXPECT_TRUE(loop.is_playing());
    EXPECT_TRUE(within_seconds(3, [&] { return !knock.is_playing(); })) << "the knock ends";
    EXPECT_TRUE(loop.is_playing()) << "a loop goes on past its length";
    loop.stop();
    EXPECT_FALSE(loop.is_playing());

    // Muted (focus lost), a clip still runs to its end.
    sdl.set_muted(true);
    knock.play();
    EXPECT_TRUE(within_seconds(3, [&] { return !knock.is_playing(); }));
}

TEST(Sdl_Sound, WithoutADeviceTheSilentDriverStandsInAndSaysSoInOneLine) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    std::string kept = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no_such_sound_system", 1);
    log::Capture logged;
    {
        Sdl_Services sdl;
        sdl.open_device_now();
        EXPECT_TRUE(sdl.has_device());
        EXPECT_TRUE(sdl.is_silent());
        // The silent driver keeps time: a clip ends.
        int voice = sdl.play(synth_clip("knock"), false, 1);
        EXPECT_TRUE(within_seconds(3, [&] { return !sdl.is_playing(voice); }));
    }
    if (before)
        setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    auto lines = logged.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("tumble info: no sound device (", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("the game plays silently"), std::string::npos) << lines[0];
}

// Opening the device waits on SDL when there is none, so the window backend opens it only
// once the first frame is on the screen; what plays before then is kept and heard after.
TEST(Sdl_Sound, TheDeviceOpensAfterTheFirstFrameAndKeepsWhatPlayedBefore) {
    auto platform = make_window_platform();
    ASSERT_TRUE(platform);
    Window_Options options = offscreen_window_options();
    auto opened = platform->open(options);
    ASSERT_TRUE(opened) << opened.error().text();
    World world;
    world.set_services(platform->make_services());
    auto& sdl = dynamic_cast<Sdl_Services&>(world.services());
    EXPECT_FALSE(sdl.device_opened());
    int loop = sdl.play(clip_of(std::vector<float>(441, 0.1f)), true, 1);
    int knock = sdl.play(synth_clip("knock"), false, 1);
    EXPECT_TRUE(sdl.is_playing(knock)) << "no device yet: the voice waits";

    ASSERT_TRUE(platform->poll_events(world));
    EXPECT_FALSE(sdl.device_opened()) << "nothing shown yet";
    world.on_render = [&](World& w) { platform->render(w); };
    world.run_frame(1.0f / 60);
    platform->present(world);
    EXPECT_FALSE(sdl.device_opened()) << "the first frame's present does not wait on it";
    ASSERT_TRUE(platform->poll_events(world));
    ASSERT_TRUE(sdl.device_opened());
    ASSERT_TRUE(sdl.has_device());
    EXPECT_TRUE(within_seconds(3, [&] { return !sdl.is_playing(knock); }))
        << "the knock played before the device opened is heard to its end";
    EXPECT_TRUE(sdl.is_playing(loop));
    world.on_render = nullptr;
}

}  // namespace
}  // namespace tumble
