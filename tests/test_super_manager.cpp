// The round manager: start-up, the trail of hit targets streaming into the depth, the
// number of the latest hit, the monk's hover, the sound switch.
#include <cstring>
#include <limits>

#include "test_target_ring_world.h"

using namespace tumble;
using namespace tumble::testing;

namespace {

struct Trail : Target_World {
    Obj sprite_of(Obj text) { return text.node().child(0).object(); }

    // A trail target as a ring leaves it: a ring renderer of the given colour, a number text
    // with a sprite behind it.
    Node target(Vector at, Colour c = hsv_to_rgb(0.8f, 0.9f, 0.9f), bool with_sprite = true) {
        Obj o = world.create_object("trail target");
        o.node().set_position(at);
        o.node().set_local_scale({3, 3, 1});
        o.add<Mesh_Renderer>().material.colour = c;
        Obj number = world.create_object("Number", o.node());
        number.add<Text_Mesh>();
        if (with_sprite) world.create_object("Sprite", number.node()).add<Sprite_Renderer>();
        return o.node();
    }
    // Hands n targets to the round manager at once, the last one with its number; that
    // number. The targets become copies in the trail, oldest first.
    Obj join(int n, Vector at = {4, 0, 10}) {
        Obj number;
        for (int i = 0; i < n; ++i) {
            Node t = target(at);
            number = i == n - 1 ? t.child(0).object() : Obj();
            manager->New_Bg_Target(t, number);
        }
        return number;
    }
    const Mesh_Instances& rings() const { return *manager->trail_rings(); }
    Vector position_of(int i) const { return rings().positions[static_cast<std::size_t>(i)]; }
    Vector scale_of(int i) const { return rings().scales[static_cast<std::size_t>(i)]; }
    float value_of(int i) const {
        return rgb_to_hsv(rings().colours[static_cast<std::size_t>(i)]).v;
    }
};

struct Trail_Only : Trail {
    Trail_Only() { build(/*with_spawner=*/false); }
};

TEST_F(Trail_Only, StartUpShowsThisRoundsMultiplier) {
    world.clear();
    world.store().set_int(stored::this_time_beishu, 2);
    world.set_target_frame_rate(30);
    world.begin_build();
    Obj txt = world.create_object("Multiplier");
    auto& text = txt.add<Text_Mesh>();
    Obj round = world.create_object("Round");
    auto& m = round.add<Super_Manager>();
    m.bei_shu_txt = Ref<Text_Mesh>(&text);
    world.end_build();
    EXPECT_EQ(m.this_time_beishu, 3);
    EXPECT_EQ(text.text, "此局总分\nx3倍");
    EXPECT_EQ(world.time().target_frame_rate, 60);
}

TEST_F(Trail_Only, WithNoHitNothingMovesAndTheMonkStaysHeld) {
    frames(120);
    EXPECT_TRUE(player->hold_on_in_air);
    EXPECT_EQ(manager->bg_target_trans_list_count, 0);
    EXPECT_FLOAT_EQ(manager->move_back_time_length, 0);
}

// Reference places of the trail, by age rank k (1 = newest).
TEST_F(Trail_Only, TargetsSettleAtTheirAgePlaces) {
    join(100);
    seconds_of_frames(1.6f);
    struct Case {
        int k;
        float r, z, w, v;
    } cases[] = {
        {1, 4.81f, 23.015f, 3.202f, 0.895f},
        {10, 13, 60.5f, 5.2f, 0.85f},
        {100, 184, 569, 43, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const int i = 100 - c.k;
        EXPECT_NEAR(position_of(i).x, c.r, 1e-3f * c.r);
        EXPECT_NEAR(position_of(i).y, 0, 1e-4f);
        EXPECT_NEAR(position_of(i).z, c.z, 1e-3f * c.z);
        EXPECT_NEAR(scale_of(i).x, c.w, 1e-3f * c.w);
        EXPECT_NEAR(scale_of(i).z, c.w, 1e-3f * c.w);
        EXPECT_NEAR(value_of(i), c.v, 1e-3f);
    }
}

// Past age 100 a target darkens from 0.4 by 0.005 a step in a trail of up to 170, and in a
// longer one by the step that takes the oldest to 0.05: 0.35 / (N - 100). Worked by hand.
TEST_F(Trail_Only, TargetsPastAge100DarkenByTheTrailsLength) {
    struct Case {
        int n;                                      // targets in the trail
        std::vector<std::pair<int, float>> values;  // age rank k, its value
    } cases[] = {
        {120, {{99, 0.405f}, {100, 0.4f}, {101, 0.395f}, {120, 0.3f}}},
        {150, {{125, 0.275f}, {150, 0.15f}}},
        {170, {{101, 0.395f}, {136, 0.22f}, {170, 0.05f}}},
        {171, {{136, 0.2225f}, {171, 0.05f}}},  // 0.4 - 36 x 0.35 / 71
        {200, {{101, 0.3965f}, {150, 0.225f}, {200, 0.05f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("a trail of " + std::to_string(c.n));
        world.clear();
        build(false);
        join(c.n);
        seconds_of_frames(1.6f);
        for (auto [k, v] : c.values) {
            SCOPED_TRACE("age " + std::to_string(k));
            EXPECT_NEAR(value_of(c.n - k), v, 1e-3f);
        }
    }
}

// The trail moved four copies at a time gives the bits of the one-copy form, for every
// kind of copy (on the axis, at negative zero, black, with tied or odd channels, not a
// number) and every part of the animation (the newest not started yet, the end, past it).
TEST(Trail_Motion, FourAtATimeMatchesOneByOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector places[] = {{4, 0, 10},     {0, 0, 5},      {-0.0f, -0.0f, 0}, {3e-6f, -2e-6f, 1},
                             {-7, 2.5f, 30}, {1e-20f, 0, 0}, {nan, 1, 2},       {250, -180, 900}};
    const Colour colours[] = {hsv_to_rgb(0.8f, 0.9f, 0.9f), {0, 0, 0, 1},
                              {0.5f, 0.5f, 0.2f, 1},        {0.1f, 0.7f, 0.7f, 0.3f},
                              {0.2f, 0.1f, 0.9f, 0},        {-0.0f, 0, -0.0f, 1},
                              {-0.5f, -0.1f, -0.2f, 1},     {nan, 0.3f, 0.1f, 1}};
    struct Case {
        int n, count;
        float rem;
    } cases[] = {{7, 7, 1.5f},   {600, 600, 1.2f},   {600, 600, 0.5f}, {203, 203, 1.001f},
                 {171, 171, 0},  {130, 130, -0.02f}, {99, 99, 1.9f},   {64, 61, 0.7f},
                 {10, 10, 2.5f}, {9, 9, nan},        {3, 3, 0.9f},     {0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("a trail of " + std::to_string(c.n) + ", " + std::to_string(c.rem) +
                     " s left");
        Mesh_Instances together, alone;
        for (int i = 0; i < c.n; ++i) {
            const auto a = static_cast<std::size_t>(i * 5 % 8),
                       b = static_cast<std::size_t>(i * 3 % 8);
            const Vector scale{1 + static_cast<float>(i % 5), 3, 0.5f};
            together.add(places[a] * (1 + 0.01f * static_cast<float>(i)), identity_rotation, scale,
                         colours[b]);
        }
        alone.positions = together.positions;
        alone.scales = together.scales;
        alone.colours = together.colours;
        const float step = c.n ? 1.0f / static_cast<float>(c.n) : 0;
        for (int frame = 0; frame < 3; ++frame) {
            const float rem = c.rem - 0.25f * static_cast<float>(frame);
            Super_Manager::move_trail_targets(together, c.count, c.n, step, rem);
            for (int i = 0; i < c.count; ++i)
                Super_Manager::move_trail_target(alone, i, c.n, step, rem);
        }
        auto same_bits = [](const auto& x, const auto& y) {
            return x.size() == y.size() &&
                   (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof x[0]) == 0);
        };
        EXPECT_TRUE(same_bits(together.positions, alone.positions));
        EXPECT_TRUE(same_bits(together.scales, alone.scales));
        EXPECT_TRUE(same_bits(together.colours, alone.colours));
    }
}

TEST_F(Trail_Only, ATargetOnTheAxisMovesStraightAlongTheDepth) {
    join(1, {0, 0, 5});
    seconds_of_frames(1.6f);
    EXPECT_EQ(position_of(0), Vector(0, 0, Super_Manager::trail_depth(1)));
}

TEST_F(Trail_Only, AJoiningTargetRestartsTheAnimationAndTheEndReleasesTheMonk) {
    player->slow_in_air = true;
    join(1);
    seconds_of_frames(0.5f);
    Vector half_way = position_of(0);
    join(1);
    EXPECT_FLOAT_EQ(manager->move_back_time_length, 1.5f);
    EXPECT_FLOAT_EQ(manager->lerp_dis_tim_length, 0.5f);
    frames(1);
    // The older target continues from where it was toward its new, older place.
    EXPECT_NE(position_of(0), half_way);
    seconds_of_frames(1.3f);  // past the end of the first animation
    EXPECT_TRUE(player->hold_on_in_air);
    EXPECT_TRUE(player->slow_in_air);
    int frames_left = 0;
    while (player->hold_on_in_air && frames_left < 60) {
        frames(1);
        ++frames_left;
    }
    EXPECT_NEAR(frames_left, 12, 1);  // released on the last frame of the 1.5 s
    EXPECT_FALSE(player->slow_in_air);
    frames(1);  // the frame time may leave a sliver of the animation for one more frame
    EXPECT_LE(manager->move_back_time_length, 0);
    EXPECT_NEAR(position_of(0).z, Super_Manager::trail_depth(2), 1e-3f);
}

TEST_F(Trail_Only, OnlyTheLatestNumberStaysAndFadesIntoItsSprite) {
    Obj first_number = join(1);
    Obj number = join(1);
    frames(1);
    EXPECT_FALSE(first_number.valid());
    EXPECT_EQ(manager->old_target_score_text_temp, number);
    seconds_of_frames(1.5f);
    EXPECT_NEAR(number.get<Text_Mesh>()->colour.a, 0, 1e-6f);
    EXPECT_NEAR(sprite_of(number).get<Sprite_Renderer>()->colour.a, 0.5f, 0.01f);
}

// A ring handed to the trail is a copy there, no node of its own; its number leaves it
// and rides on the copy, where it sat as the ring's child, also once it is the result.
TEST_F(Trail_Only, TheLatestNumberRidesOnItsRingsCopy) {
    Node t = target({4, 1, 10});
    t.set_rotation(angle_axis(30, {0, 0, 1}));
    Obj number = t.child(0).object();
    const Vector offset{0.1f, 0.2f, -0.004f};
    number.node().set_local_position(offset);
    manager->New_Bg_Target(t, number);
    frames(1);
    EXPECT_FALSE(t.valid()) << "the ring node is gone: its copy stands for it";
    ASSERT_TRUE(number.valid());
    auto expect_riding = [&](Vector scale) {
        const Vector on_ring = Vector(rings().model(0) * glm::vec4(offset, 1));
        EXPECT_NEAR(glm::distance(number.node().position(), on_ring), 0, 1e-4f);
        EXPECT_NEAR(std::abs(glm::dot(number.node().rotation(), rings().rotations[0])), 1, 1e-6f);
        EXPECT_EQ(number.node().local_scale(), scale);
    };
    expect_riding(scale_of(0));
    seconds_of_frames(1.6f);
    EXPECT_GT(position_of(0).z, 20) << "the copy moved down the trail";
    expect_riding(scale_of(0));
    manager->Save_Scoree_Data(true);
    expect_riding(scale_of(0) * 1.25f);  // the result label is larger than a ring's number
}

TEST_F(Trail_Only, ANumberWithoutASpriteStillFades) {
    Node t = target({4, 0, 10}, hsv_to_rgb(0.8f, 0.9f, 0.9f), /*with_sprite=*/false);
    Obj number = t.child(0).object();
    manager->New_Bg_Target(t, number);
    seconds_of_frames(0.75f);  // 0.75 s left: half way through the fade
    EXPECT_NEAR(number.get<Text_Mesh>()->colour.a, 0.25f, 0.02f);
    seconds_of_frames(0.8f);
    EXPECT_NEAR(number.get<Text_Mesh>()->colour.a, 0, 1e-6f);
}

TEST_F(Trail_Only, ANewHitFreezesTheHeldNumberAndSlowsTheFall) {
    Obj number = join(1);
    seconds_of_frames(0.6f);
    manager->Old_Target_Change_Display();
    EXPECT_TRUE(player->slow_in_air);
    EXPECT_EQ(number.get<Text_Mesh>()->colour, Colour(1, 1, 1, 0.5f));
    EXPECT_EQ(sprite_of(number).get<Sprite_Renderer>()->colour, Colour(1, 1, 1, 0));
    seconds_of_frames(1);
    EXPECT_EQ(number.get<Text_Mesh>()->colour, Colour(1, 1, 1, 0.5f));  // no more fading
}

// Sound switch: stored "bgm" 0 means on; the switch writes 0 and 1 only.
TEST_F(Trail_Only, TheSoundSwitchTurnsMusicAndKnocksTogether) {
    struct Case {
        int stored, after;
        bool music, knocks;
    } cases[] = {{0, 1, false, false}, {1, 0, true, true}, {5, 0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        world.clear();
        world.store().set_int(stored::bgm, c.stored);
        world.begin_build();
        Obj music = world.create_object("Music");
        auto& source = music.add<Audio_Source>();
        source.clip = std::make_shared<Audio_Clip_Data>(
            Audio_Clip_Data{"tune", 8000, std::vector<float>(8000, 0.1f)});
        source.loop = true;
        Obj knock_obj = world.create_object("Knock");
        knock_obj.set_active(false);
        auto& k = knock_obj.add<Qiao_Sound_Ctrl>();
        auto& m = world.create_object("Round").add<Super_Manager>();
        m.sound_source = Ref<Audio_Source>(&source);
        world.end_build();
        // Start-up applies the stored switch.
        EXPECT_EQ(source.is_playing(), c.stored == 0);
        EXPECT_EQ(k.cannot_play_sound, c.stored != 0);
        m.BGM_Switch();
        EXPECT_EQ(world.store().get_int(stored::bgm), c.after);
        EXPECT_EQ(source.is_playing(), c.music);
        EXPECT_EQ(k.cannot_play_sound, !c.knocks);
    }
}

}  // namespace
