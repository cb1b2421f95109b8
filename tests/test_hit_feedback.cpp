// The strike's feedback: its sound follows the stored sound switch; its flash bursts,
// fades and is gone after its time, and a strike in the middle starts it afresh.
#include <gtest/gtest.h>

#include "Scripts/Hit_Feedback.h"
#include "engine/component_types.h"
#include "engine/render_components.h"
#include "engine/store.h"
#include "engine/synth.h"
#include "engine/world.h"
#include "headless_record.h"

namespace tumble {
namespace {

// Builds a one-scene world with a strike feedback, two sounds and a flash, then strikes and reads
// back what was heard and shown. A test calls build first: loading the scene fills the raw
// pointers that the helpers and tests read, and a further build points them at the new scene's
// objects. Time moves only through run_frame, so the flash can be checked at chosen moments.
struct Feedback_World : ::testing::Test {
    World world{1};
    Hit_Feedback* feedback = nullptr;
    Mesh_Renderer* flash = nullptr;

    void build(int stored_bgm) {
        // Stored before the scene loads, so the value is already there when the component is
        // created.
        world.store().set_int("bgm", stored_bgm);
        world.register_scene("0", [this](World& w) {
            Obj f = w.create_object("Hit_Feedback");
            auto& ring = w.create_object("Ring_Sound").add<Audio_Source>();
            ring.clip = synth_clip("ring_hit");
            auto& sign = w.create_object("Sign_Sound").add<Audio_Source>();
            sign.clip = synth_clip("sign_hit");
            flash = &w.create_object("Flash").add<Mesh_Renderer>();
            feedback = &f.add<Hit_Feedback>();
            feedback->ring_sound = Ref<Audio_Source>(&ring);
            feedback->sign_sound = Ref<Audio_Source>(&sign);
            feedback->flash_rend = Ref<Mesh_Renderer>(flash);
            // Set here because the frame counts and times in the tests are worked out from 0.2 s.
            feedback->flash_seconds = 0.2f;
        });
        world.load_scene_now("0");
    }
    bool flash_on() { return flash->object().active_self(); }
    float flash_alpha() { return flash->material.colour.a; }
    float flash_size() { return flash->node().local_scale().x; }
};

TEST_F(Feedback_World, TheStoredSwitchSilencesTheStrikeButNotItsFlash) {
    // The switch works in reverse: 0 lets the sounds through, while 1 and another nonzero value,
    // 5, both silence them.
    struct Case {
        int stored_bgm;
        bool heard;
    } cases[] = {{0, true}, {1, false}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored_bgm);
        build(c.stored_bgm);
        EXPECT_FALSE(flash_on()) << "hidden until a strike";
        // The test compares differences, so sounds counted before these strikes do not matter.
        int before = headless_record(world).sounds_started();
        feedback->Axe_Struck(Hit_Feedback::Struck::ring, {1, 2, 3});
        feedback->Axe_Struck(Hit_Feedback::Struck::sign, {1, 2, 3});
        EXPECT_EQ(headless_record(world).sounds_started() - before, c.heard ? 2 : 0);
        EXPECT_TRUE(flash_on());
    }
}

TEST_F(Feedback_World, TheFlashBurstsFadesAndIsGoneAfterItsTime) {
    build(0);
    feedback->Axe_Struck(Hit_Feedback::Struck::ring, {4, 10, 2});
    EXPECT_EQ(flash->node().position(), Vector(4, 10, 2 - feedback->flash_lift));
    EXPECT_FLOAT_EQ(flash_alpha(), 1);
    float previous_size = flash_size();
    float previous_alpha = flash_alpha();
    // Eleven frames are about 0.183 s, so the flash must still show after the last of them.
    for (int frame = 0; frame < 11; ++frame) {  // 0.2 s at 60 frames a second is 12 frames
        world.run_frame(1.0f / 60);
        ASSERT_TRUE(flash_on()) << frame;
        EXPECT_GT(flash_size(), previous_size) << frame;
        EXPECT_LT(flash_alpha(), previous_alpha) << frame;
        previous_size = flash_size();
        previous_alpha = flash_alpha();
    }
    EXPECT_LE(flash_size(), feedback->ring_flash_size);
    world.run_frame(1.0f / 60);
    world.run_frame(1.0f / 60);  // the sum of frame times may fall just short at twelve
    EXPECT_FALSE(flash_on());

    // A sign's flash is bigger, and a strike while one shows starts it again.
    feedback->Axe_Struck(Hit_Feedback::Struck::sign, {0, 0, 0});
    world.run_frame(0.1f);
    // Struck at 0.1 s, half way through. Without a fresh start the next 0.19 s would bring the
    // flash to 0.29 s, past its 0.2 s; started afresh it is at 0.19 s and still shows.
    feedback->Axe_Struck(Hit_Feedback::Struck::sign, {0, 0, 0});
    EXPECT_FLOAT_EQ(flash_alpha(), 1);
    world.run_frame(0.19f);
    EXPECT_TRUE(flash_on());
    EXPECT_GT(flash_size(), feedback->ring_flash_size);
    EXPECT_NEAR(flash->material.colour.r, feedback->sign_flash_clr.r, 1e-6f);
}

}  // namespace
}  // namespace tumble
