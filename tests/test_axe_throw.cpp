// Aiming and throwing: the drag's dead zone and strength, the strength display, the
// flight's height band, and what the stop's ray reports.
#include <gtest/gtest.h>

#include "Scripts/Hit_Feedback.h"
#include "Scripts/Shot_Target.h"
#include "Scripts/Target_Ring_Ctrl.h"
#include "engine/synth.h"
#include "engine/ui.h"
#include "test_player_world.h"

namespace tumble::round_testing {
namespace {

// A portrait screen that the view fills exactly, its diagonal 1885 pixels: `px` pixels of
// drag are a relative length of 0.01.
constexpr float px = 1885 / 200.0f;

struct Axe_World : Round_World {
    Shot_Target* spawner = nullptr;  // never started: it only records the reported hit
    Vector2 centre{462, 820};

    void SetUp() override {
        world.input().set_screen_size(924, 1643);
        auto previous = extra;
        extra = [this, previous](World& w) {
            Obj o = w.create_object("Shot_Target");
            spawner = &o.add<Shot_Target>();
            spawner->hit_ring_index_plus_1 = -1;
            o.set_active(false);
            if (previous) previous(w);
        };
    }
    void start_round() {
        build();
        enter();
    }
    Vector axe_start_pos() const { return axe_start.node().position(); }
    // Throws and waits for the stop and the shrink to end.
    void throw_and_wait(Vector2 by) {
        throw_axe(centre, by);
        ASSERT_TRUE(run_until([&] { return !player->cannot_throw_axe; }, 300));
    }
};

TEST_F(Axe_World, DeadZoneRemovesTheAxeAndExactlyTheEdgeCreatesIt) {
    start_round();
    down(centre);
    move(centre + Vector2(1.0001f, 0) * px);  // d = 0.01: an axe
    ASSERT_NE(axe(), nullptr);
    EXPECT_EQ(hulu_colour(), hulu_busy_colour);
    EXPECT_FLOAT_EQ(axe()->fly_out_dis, Axe_Ctrl::min_strength);

    move(centre + Vector2(0.99f, 0) * px);  // back into the dead zone
    frames(1);
    EXPECT_FALSE(player->axe_trans.valid());
    EXPECT_EQ(hulu_colour(), hulu_ready_colour);

    up(centre + Vector2(0.99f, 0) * px);  // nothing to throw
    EXPECT_FALSE(player->cannot_throw_axe);
}

TEST_F(Axe_World, StrengthFollowsTheDragWithinItsRange) {
    struct Case {
        float pixels, strength;
    } cases[] = {{1.5f, 0.025f}, {2.5f, 0.025f}, {3, 0.03f}, {30, 0.3f}, {55, 0.55f}, {70, 0.55f}};
    start_round();
    down(centre);
    for (const Case& c : cases) {
        move(centre + Vector2(0, -c.pixels) * px);
        ASSERT_NE(axe(), nullptr);
        EXPECT_NEAR(axe()->fly_out_dis, c.strength, 1e-6f) << c.pixels << " px";
        frames(1);  // the axe's own frame: the end point follows
        float reach = glm::length(axe()->aim_pos - axe_start_pos());
        EXPECT_NEAR(reach, c.strength * 60, 1e-3f) << c.pixels << " px";
        // The axe points along the drag, its up toward the world's +z.
        EXPECT_NEAR(axe()->node().forward().y, -1, 1e-5f);
        EXPECT_NEAR(axe()->node().up().z, 1, 1e-5f);
    }
}

// A wide window, a tall phone or a window resized mid-round shows the same portrait view
// between bars: the same gesture on that view (here a tenth of its height) throws the same.
TEST_F(Axe_World, TheSameGestureOnTheViewThrowsTheSameInEveryWindow) {
    const float phone = 0.1f * 960 * 2 / std::sqrt(540.0f * 540 + 960.0f * 960);
    const int windows[][2] = {{540, 960}, {1280, 720}, {720, 1280}, {1080, 2340}, {2340, 1080}};
    start_round();
    for (const auto& [w, h] : windows) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Input_Event resize{Input_Event::Kind::resize};
        resize.width = w;
        resize.height = h;
        world.input().push(resize);
        const float view_height = static_cast<float>(Screen_Mapping::fit(w, h).viewport[3]);
        Vector2 at(w / 2.0f, h / 2.0f);
        down(at);
        move(at + Vector2(0, -0.1f * view_height));
        ASSERT_NE(axe(), nullptr);
        EXPECT_NEAR(axe()->fly_out_dis, phone, 2e-3f);
        move(at);  // back into the dead zone: the axe goes
        up(at);
    }
}

TEST_F(Axe_World, StrengthPointsAndHeadShowTheStrength) {
    struct Case {
        float pixels;  // strength = pixels / 100
        float points[5];
        float head_x;
    } cases[] = {
        {2.5f, {0, 0, 0, 0, 0}, 0.5375f},   // weakest: none shows
        {20, {0.9f, 0.4f, 0, 0, 0}, 0.8f},  // point 1 half grown
        {55, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f}, 1.325f},
    };
    start_round();
    down(centre);
    for (const Case& c : cases) {
        move(centre + Vector2(c.pixels, 0) * px);
        frames(1);
        for (int i = 0; i < 5; ++i) {
            Vector r = axe()->points_r_trans[i].local_scale();
            Vector l = axe()->points_l_trans[i].local_scale();
            EXPECT_NEAR(r.x, c.points[i], 1e-5f) << c.pixels << " px, point " << i;
            EXPECT_EQ(r, l);
            EXPECT_EQ(r.y, c.points[i] > 0 ? 0.1f : 0.0f);
        }
        EXPECT_NEAR(axe()->head_trans.local_scale().x, c.head_x, 1e-5f);
    }
}

TEST_F(Axe_World, PartsTakeFiveShadesOfTheTemplateColourInBothSets) {
    start_round();
    down(centre);
    move(centre + Vector2(10, 0) * px);
    Hsv base = rgb_to_hsv(axe_colour);
    for (int i = 0; i < 5; ++i) {
        Colour want = hsv_to_rgb(base.h, base.s, 0.9f - 0.08f * i);
        for (int part : {i, i + 5}) {
            Colour got = axe()->rends[part]->material.colour;
            for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(got[ch], want[ch], 1e-5f) << part;
        }
    }
}

TEST_F(Axe_World, OnlyTheFirstFingerAims) {
    start_round();
    down(centre);
    down(centre + Vector2(5, 5) * px, 1);
    move(centre + Vector2(40, 40) * px, 1);  // the second finger drags: nothing
    EXPECT_FALSE(player->axe_trans.valid());
    up(centre + Vector2(40, 40) * px, 1);
    move(centre + Vector2(-20, 0) * px);  // the first one does
    ASSERT_NE(axe(), nullptr);
    EXPECT_NEAR(axe()->fly_out_dis, 0.2f, 1e-6f);
    EXPECT_NEAR(axe()->node().forward().x, -1, 1e-5f);
}

// A touch the system takes away (the window losing focus, a call) is no release.
TEST_F(Axe_World, ACancelledTouchThrowsNothingAndDropsTheAim) {
    start_round();
    down(centre);
    move(centre + Vector2(0, -20) * px);
    ASSERT_NE(axe(), nullptr);
    touch(Input_Event::Kind::finger_cancel, centre + Vector2(0, -20) * px);
    frames(1);
    EXPECT_FALSE(player->axe_trans.valid()) << "the aimed axe is left hanging or thrown";
    EXPECT_FALSE(player->cannot_throw_axe);
    EXPECT_EQ(hulu_colour(), hulu_ready_colour);

    // The next touch aims from where it begins.
    down(centre + Vector2(0, 30) * px);
    move(centre + Vector2(0, 10) * px);
    ASSERT_NE(axe(), nullptr);
    EXPECT_NEAR(axe()->fly_out_dis, 0.2f, 1e-5f);
}

// A target behind the stop point, by what it is.
enum class Felt { miss, ring, sign };  // what the hit feedback played

struct Hit_Case {
    const char* what;
    std::string tag;
    int ring_index;  // -1: no ring component
    bool growing;
    int reported;  // the spawner's hit, -1 none
    bool escape, half_back;
    Felt felt;
};

struct Axe_Hits : Axe_World, ::testing::WithParamInterface<Hit_Case> {
    Hit_Feedback* feedback = nullptr;
};

TEST_P(Axe_Hits, TheStopsRayReportsWhatLiesBehind) {
    const Hit_Case& c = GetParam();
    // A drag of 20 px to the right: strength 0.2, an end point 12 units right.
    Vector stop_guess = Vector(0, 24, 0) + Vector(12 * 0.969f, 0, 0);
    extra = [&, previous = extra](World& w) {
        previous(w);
        Obj o = w.create_object("Target");
        o.set_tag(c.tag);
        o.node().set_position(stop_guess + Vector(0, 0, 5));
        auto& collider = o.add<Cylinder_Collider>();
        collider.radius = 1.5f;
        if (c.ring_index >= 0) {
            auto& ring = o.add<Target_Ring_Ctrl>();
            ring.index = c.ring_index;
            ring.is_scaling = c.growing;
        }
        Obj f = w.create_object("Hit_Feedback");
        feedback = &f.add<Hit_Feedback>();
        auto sound = [&](const char* name) {
            Obj s = w.create_object(name);
            s.node().set_parent(f.node());
            auto& a = s.add<Audio_Source>();
            a.clip = synth_clip(name);
            return Ref<Audio_Source>(&a);
        };
        feedback->ring_sound = sound("ring_hit");
        feedback->sign_sound = sound("sign_hit");
        feedback->miss_sound = sound("miss");
        Obj flash = w.create_object("Flash");
        feedback->flash_rend = Ref<Mesh_Renderer>(&flash.add<Mesh_Renderer>());
    };
    start_round();
    throw_axe(centre, Vector2(20, 0) * px);
    ASSERT_TRUE(run_until([&] { return axe() && axe()->stop_update_action; }, 120));
    EXPECT_NEAR(axe()->node().position().x, stop_guess.x, 0.05f);
    EXPECT_EQ(spawner->hit_ring_index_plus_1, c.reported);
    EXPECT_EQ(player->is_start_fighting, !c.escape);
    EXPECT_EQ(player->is_half_back, c.half_back);
    // A hit that counts is felt as what it struck, a sign not like a ring; anything else
    // as a miss, softly.
    EXPECT_EQ(feedback->ring_sound->is_playing(), c.felt == Felt::ring);
    EXPECT_EQ(feedback->sign_sound->is_playing(), c.felt == Felt::sign);
    EXPECT_EQ(feedback->miss_sound->is_playing(), c.felt == Felt::miss);
    Obj flash = feedback->flash_rend->object();
    ASSERT_TRUE(flash.active_self());
    const Colour shown = feedback->flash_rend->material.colour;
    const Colour puff = feedback->miss_flash_clr;
    EXPECT_EQ(glm::length(Vector(shown) - Vector(puff)) < 1e-4f, c.felt == Felt::miss)
        << "a miss shows a puff of its own colour";
    // On the struck face, lifted toward the camera.
    Vector at = flash.node().position();
    EXPECT_NEAR(at.x, stop_guess.x, 0.05f);
    EXPECT_LT(at.z, stop_guess.z + 5);
}

INSTANTIATE_TEST_SUITE_P(
    Axe, Axe_Hits,
    ::testing::Values(Hit_Case{"ring3", "Untagged", 3, false, 3, false, false, Felt::ring},
                      Hit_Case{"ring1", "Untagged", 1, false, 1, false, false, Felt::ring},
                      Hit_Case{"ring0", "Untagged", 0, false, -1, false, false, Felt::miss},
                      Hit_Case{"growing", "Untagged", 5, true, -1, false, false, Felt::miss},
                      Hit_Case{"plain", "Untagged", -1, false, -1, false, false, Felt::miss},
                      Hit_Case{"escape", "back", -1, false, -1, true, false, Felt::sign},
                      Hit_Case{"halfback", "halfback", -1, false, -1, false, true, Felt::sign}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Axe_World, OnlyTheStopPointCountsNotThePath) {
    extra = [&, previous = extra](World& w) {
        previous(w);
        Obj o = w.create_object("Ring_On_The_Way");
        o.node().set_position({5, 24, 5});
        o.add<Cylinder_Collider>().radius = 1;
        o.add<Target_Ring_Ctrl>().index = 4;
    };
    Hit_Feedback* feedback = nullptr;
    extra = [&, previous = extra](World& w) {
        previous(w);
        feedback = &w.create_object("Hit_Feedback").add<Hit_Feedback>();
        Obj flash = w.create_object("Flash");
        feedback->flash_rend = Ref<Mesh_Renderer>(&flash.add<Mesh_Renderer>());
    };
    start_round();
    throw_axe(centre, Vector2(20, 0) * px);
    ASSERT_TRUE(run_until([&] { return axe() && axe()->stop_update_action; }, 120));
    EXPECT_EQ(spawner->hit_ring_index_plus_1, -1);
    // Nothing behind the stop: the miss shows there.
    Obj puff = feedback->flash_rend->object();
    EXPECT_TRUE(puff.active_self());
    EXPECT_NEAR(puff.node().position().x, axe()->node().position().x, 1e-3f);
}

TEST_F(Axe_World, AThrowLeavingTheHeightBandStopsThereAndTestsFromThere) {
    struct Case {
        float monk_y;
        Vector2 drag;
        float band_y;
    } cases[] = {{32, {0, 55}, Axe_Ctrl::top_y}, {0, {0, -55}, Axe_Ctrl::bottom_y}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band_y);
        if (!player) start_round();
        monk.node().set_position({0, c.monk_y, 0});  // hovering: only the test moves him
        throw_axe(centre, c.drag * px);
        Axe_Ctrl* thrown = axe();
        ASSERT_TRUE(run_until([&] { return thrown->stop_update_action; }, 120));
        EXPECT_TRUE(thrown->shut_down);
        float y = thrown->node().position().y;
        EXPECT_GT(std::abs(y), std::abs(c.band_y));
        EXPECT_LT(std::abs(y), std::abs(c.band_y) + 3);  // just past the band, not at the end
        EXPECT_LT(thrown->fly_tim_length, 1);
        // The ray from there.
        Obj target = world.create_object("Beyond_The_Band");
        target.set_tag("halfback");
        target.node().set_position({0, y, 5});
        target.add<Box_Collider>().size = {1, 0.5f, 1};
        // A second stop sequence casts its ray where the first stopped.
        thrown->Stop_Fly();
        EXPECT_TRUE(player->is_half_back);
        player->is_half_back = false;
        target.destroy();
        ASSERT_TRUE(run_until([&] { return !player->cannot_throw_axe; }, 120));
        // The stopped axe's strength display finished shrinking.
        EXPECT_FALSE(player->axe_trans.valid());
    }
}

// A flick whose release comes on the frame right after the axe appeared, before the
// axe's own first frame, still flies along the drag.
TEST_F(Axe_World, AFlickReleasedAtOnceFliesAlongTheDrag) {
    start_round();
    down(centre);
    move(centre + Vector2(0, -20) * px);
    up(centre + Vector2(0, -20) * px);
    Axe_Ctrl* thrown = axe();
    ASSERT_NE(thrown, nullptr);
    EXPECT_FALSE(thrown->node().parent().valid());
    ASSERT_TRUE(run_until([&] { return thrown->stop_update_action; }, 120));
    Vector stop = thrown->node().position();
    EXPECT_NEAR(stop.x, 0, 1e-4f);
    EXPECT_NEAR(stop.y, 24 - 12 * 0.969f, 0.05f);
}

TEST_F(Axe_World, TheGourdIsReadyAgainAfterTheShrink) {
    start_round();
    throw_axe(centre, Vector2(20, 0) * px);
    EXPECT_TRUE(player->cannot_throw_axe);
    EXPECT_EQ(hulu_colour(), hulu_busy_colour);
    // Flight 2/3 s, then a 0.2 s shrink.
    frames(45);
    EXPECT_TRUE(player->cannot_throw_axe);
    frames(20);
    EXPECT_FALSE(player->cannot_throw_axe);
    EXPECT_EQ(hulu_colour(), hulu_ready_colour);
    EXPECT_FALSE(player->axe_trans.valid());
}

}  // namespace
}  // namespace tumble::round_testing
