// Every text a player reads stands out from what is behind it by 4.5 : 1 or more and is
// drawn large enough to read on a phone, measured on drawn frames of every phase (the
// front page, the round, the settlement, the story and the advert's video): at each
// text's place as drawn, the pixels of its strokes against the pixels just beyond their
// edges (its outline, its badge, or the scene). World texts count as much as screen ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Scripts/stored_keys.h"
#include "engine/ads/sim_network.h"
#include "engine/ads/sim_video_screen.h"
#include "engine/component_types.h"
#include "engine/scene_file.h"
#include "engine/touch_script.h"
#include "game.h"
#include "offscreen_gl.h"
#include "recorded_round.h"
#include "round_framing.h"

namespace tumble {
namespace {

using namespace framing;

constexpr int width = 540, height = 960;  // the reference view, one pixel each

struct Pixels {
    std::vector<unsigned char> rgba;
    Colour at(int x, int row) const {
        const unsigned char* p = &rgba[(static_cast<std::size_t>(row) * width + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    }
};

float difference(Colour a, Colour b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The stroke pixels (those the text drew in its own colour: the frame without the text
// differs there) against the pixels just past the edge of each stroke, left, right, up
// and down: the lower quartile of their contrast, so that neither the blended pixels in
// the narrow gaps inside a glyph nor a few bright ones decide. Zero when no stroke shows.
float measured_contrast(const Pixels& with, const Pixels& without, const Rect& r, Colour fill,
                        int& strokes) {
    const int x0 = std::max(0, static_cast<int>(r.x0));
    const int x1 = std::min(width - 1, static_cast<int>(r.x1));
    const int y0 = std::max(0, static_cast<int>(r.y0));
    const int y1 = std::min(height - 1, static_cast<int>(r.y1));
    auto inside = [](int x, int row) { return x >= 0 && x < width && row >= 0 && row < height; };
    std::vector<float> ratios;
    strokes = 0;
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int y = y0; y <= y1; ++y) {
        const int row = height - 1 - y;
        for (int x = x0; x <= x1; ++x) {
            Colour here = with.at(x, row);
            if (difference(here, fill) > 0.08f || difference(here, without.at(x, row)) < 0.1f)
                continue;
            ++strokes;
            for (const auto& s : steps) {
                int px = x, prow = row, walked = 0;
                // Across the stroke's blended edge ...
                while (walked < 12 && inside(px, prow) &&
                       difference(with.at(px, prow), fill) <= 0.25f) {
                    px += s[0], prow -= s[1], ++walked;
                }
                if (walked >= 12) continue;
                // ... to the first of the next two pixels that is clear of it.
                float best = 0;
                for (int k = 0; k < 2 && inside(px, prow); ++k, px += s[0], prow -= s[1])
                    best = std::max(best, contrast_ratio(fill, with.at(px, prow)));
                if (best > 0) ratios.push_back(best);
            }
        }
    }
    if (ratios.empty()) return 0;
    auto quartile = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 4);
    std::nth_element(ratios.begin(), quartile, ratios.end());
    return *quartile;
}

// The smallest line of text a phone's player reads without effort, in reference pixels
// (a 540 x 960 view; on a 1080 x 1920 phone two screen pixels each: a line of 22 holds
// glyphs about 15 tall, some 2 mm).
constexpr float smallest_line = 22;

struct Moment {
    const char* scene;
    std::int64_t frame;  // of the recorded round, in scene "0"
    const char* what;
    const char* shown = nullptr;         // or: a few frames after this object first shows
    const char* touches = nullptr;       // a round of tests/data/rounds instead of the notes' round
    const char* stored_total = nullptr;  // the running total before the round
    bool later_round = false;            // the guide done: the monk is not held, and is caught
    bool sound_off = false;
    // The advert's video over the frame: 0 none, 1 playing (the skip shows), 2 ended.
    int video = 0;
};

// The simulated network's video screen over the world, as a tap on the offer opens it.
void open_video(World& world, int stage) {
    auto network = std::make_unique<ads::Sim_Network>(world, ads::Network_Behaviour{});
    ads::Reward_Video_Request request;
    auto ad = std::make_shared<ads::Sim_Ad>(*network, request, Done{}, 0);
    world.set_ad_sdk(std::move(network));
    ads::Playback_Plan plan;
    plan.video_seconds = 6;
    plan.skip_after = 1;
    ads::Sim_Video_Screen::open(world, ad, plan, advert_video_texts());
    for (int f = 0; f < (stage == 1 ? 120 : 400); ++f) world.run_frame(1.0f / 60);
}

struct Text_Contrast : ::testing::TestWithParam<Moment> {};

TEST_P(Text_Contrast, EveryTextReadsAgainstWhatIsBehindIt) {
    const Moment& m = GetParam();
    register_game_components();
    Offscreen_Gl gl(TUMBLE_ASSET_DIR);
    ASSERT_TRUE(gl.ok()) << gl.error;
    World world{7};
    register_scene_folders(world, TUMBLE_ASSET_DIR);
    if (m.stored_total) world.store().set_text(stored::total_score, m.stored_total);
    if (m.later_round) {
        world.store().set_int(stored::has_tutorial_info_finished_2, 1);
        world.store().set_int(stored::this_time_beishu, 3);
    }
    if (m.sound_off) world.store().set_int(stored::bgm, 1);
    world.load_scene_now(m.scene);
    Touch_Script_Player touches(recorded_round(m.touches));
    std::int64_t last = m.frame;
    for (std::int64_t f = 1; f <= last; ++f) {
        if (std::string(m.scene) == "0") touches.feed(world.input(), f);
        world.run_frame(1.0f / 60);
        if (m.shown && last == m.frame && world.find_object(m.shown).active_self()) last = f + 5;
    }
    if (m.shown) {
        ASSERT_TRUE(world.find_object(m.shown).active_self()) << m.shown;
    }
    if (m.video) open_video(world, m.video);
    Pixels frame{gl.draw(world, width, height)};
    ASSERT_EQ(frame.rgba.size(), static_cast<std::size_t>(width) * height * 4);

    int measured = 0;
    for (Text_Mesh* t : world.find_all<Text_Mesh>()) {
        if (!t->is_active() || t->text.empty() || t->colour.a < 0.95f) continue;
        Rect r = text_box(world, *gl.font, *t);
        if (r.empty() || !r.overlaps(whole_view)) continue;
        if (t->node().lossy_scale().x < 0.5f) continue;  // still growing
        // The same frame without this text shows what lies behind it.
        const std::string kept = t->text;
        t->text.clear();
        Pixels without{gl.draw(world, width, height)};
        t->text = kept;
        int strokes = 0;
        float contrast = measured_contrast(frame, without, r, t->colour, strokes);
        const std::string name = t->object().name() + " 「" + t->text + "」";
        if (strokes < 10) continue;  // covered by something drawn later
        ++measured;
        EXPECT_GE(contrast, 4.5f) << m.what << ": " << name;
        // A line's height as drawn: the box's height without the outline, as much of it as
        // the lines take in the text's own units, over the number of lines.
        const float lines = std::max(1.0f, layout_text(*gl.font, t->text).size.y);
        const float outline = 2 * t->outline_width;
        const float line_px = (r.y1 - r.y0) / (lines + outline);
        EXPECT_GE(line_px, smallest_line) << m.what << ": " << name << " is too small to read";
    }
    EXPECT_GT(measured, 0) << m.what << ": no text measured";
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Text_Contrast,
    ::testing::Values(
        Moment{"front", 5, "front_page"}, Moment{"0", 140, "hover"}, Moment{"0", 600, "fall"},
        Moment{"0", 60 * 60, "third_knock", "UI/San_Qiao"},
        Moment{"0", 60 * 60, "half_back_offer", "UI/Dis_Ads_Btn", "half-back-declined.txt"},
        Moment{"front", 5, "front_page_sound_off", nullptr, nullptr, nullptr, false, true},
        Moment{"0", 1500, "settlement"},
        // The board in, the multiplier aside at its smallest and not yet fading.
        Moment{"0", 1537, "settlement_board_in"}, Moment{"0", 1900, "settlement_end"},
        Moment{"0", 1190, "catch", nullptr, nullptr, nullptr, true},
        Moment{"0", 1700, "catch_settlement_end", nullptr, nullptr, nullptr, true},
        Moment{"0", 140, "advert_video", nullptr, nullptr, nullptr, false, false, 1},
        Moment{"0", 140, "advert_video_end", nullptr, nullptr, nullptr, false, false, 2},
        Moment{"0", 2100, "story_playing", nullptr, "story-opened.txt"},
        Moment{"0", 2330, "story_complete", nullptr, "story-opened.txt", "19999900"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tumble
