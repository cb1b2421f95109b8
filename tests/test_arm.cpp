// The arm pose player: timed pose changes, a request replacing a running change, the stop
// that drops later requests and chained poses, the grab, the way back into the hole, the
// settlement it starts, and a pose text that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "Scripts/Arm_Ctrl.h"
#include "Scripts/Baked_Pose_Text.h"
#include "Scripts/Super_Manager.h"
#include "engine/component_types.h"
#include "engine/log.h"
#include "engine/world.h"
#include "game.h"

using namespace tumble;

namespace {

constexpr float dt = 1.0f / 64;
constexpr int bone_count = 2;

// The recorded poses of the test arm.
Vector root_of(int step) {
    return Vector(0.5f * step, 40 - 5.0f * step, 0.25f * step);
}
Rotation bone_of(int step, int bone) {
    return angle_axis(10.0f * step * (bone + 1), bone == 0 ? Vector(0, 0, 1) : Vector(1, 0, 0));
}

std::string number(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.5f", v == 0 ? 0.0f : v);
    return buffer;
}

// An arm pose text of `steps` steps with `nodes` entries per section.
std::string arm_text(int steps, int nodes) {
    std::string t = "TC" + std::to_string(nodes) + "TC";
    for (int s = 0; s < steps; ++s) {
        t += "a$" + std::to_string(s);
        for (int i = 0; i < nodes; ++i) {
            Vector p = root_of(s) + Vector(0, -4.0f * i, 0);
            t += "POS" + number(p.x) + "/" + number(p.y) + "/" + number(p.z);
        }
        t += "POS";
        for (int i = 0; i < nodes; ++i) {
            Rotation r = bone_of(s, i);
            t += "ROT" + number(r.x) + "/" + number(r.y) + "/" + number(r.z) + "/" + number(r.w);
        }
        t += "ROT";
        for (int i = 0; i < nodes; ++i) t += "SCAL1.00000/1.00000/1.00000";
        t += "SCALTIM1.00000";
    }
    return t;
}

bool near(Vector a, Vector b) {
    return glm::length(a - b) < 1e-4f;
}
bool near(Rotation a, Rotation b) {
    return std::abs(glm::dot(a, b)) > 1 - 1e-6f;
}

struct Arm_World : ::testing::Test {
    World world{1};
    Obj arm, monk, hole;
    std::vector<Obj> bones;
    Arm_Ctrl* ctrl = nullptr;
    Super_Manager* manager = nullptr;

    Arm_World() { register_game_components(); }

    void build(const std::string& pose_str) {
        world.run_frame(dt);
        world.begin_build();
        manager = &world.create_object("Round").add<Super_Manager>();
        hole = world.create_object("Hole_Up");
        hole.node().set_position(Vector(0, 35, 0));
        hole.node().set_local_scale(Vector(8));
        monk = world.create_object("Monk");
        monk.node().set_position(Vector(0.25f, 0.5f, 0));
        monk.node().set_rotation(angle_axis(180, Vector(0, 0, 1)));
        monk.node().set_local_scale(Vector(1.5f));
        arm = world.create_object("Arm");
        arm.node().set_position(root_of(0));
        Node parent = arm.node();
        for (int i = 0; i < bone_count; ++i) {
            bones.push_back(world.create_object("Bone", parent));
            bones.back().node().set_local_position(Vector(0, i == 0 ? 0 : -4, 0));
            parent = bones.back().node();
        }
        ctrl = &arm.add<Arm_Ctrl>();
        ctrl->player_trans = monk.node();
        ctrl->hole_trans = hole.node();
        ctrl->pose_str = pose_str;
        for (Obj b : bones) ctrl->bones_trans.push_back(b.node());
        world.end_build();
        world.run_frame(dt);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.run_frame(dt);
    }
    Vector arm_pos() const { return arm.node().position(); }
    bool at_pose(int step) const {
        if (!near(arm_pos(), root_of(step))) return false;
        for (int i = 0; i < bone_count; ++i)
            if (!near(bones[i].node().rotation(), bone_of(step, i))) return false;
        return true;
    }
    // Settlements begun: the settlement's first step ends the trail animation. (It ends
    // by itself after a few seconds, so its running sequence is no count.)
    std::size_t settlements() const { return manager->stop_targets_move_back_action ? 1u : 0u; }
};

TEST_F(Arm_World, ReachesEachRequestedPoseInItsTime) {
    struct Case {
        int index;
        float seconds;
    };
    for (Case c : {Case{1, 1.0f}, Case{4, 0.6f}, Case{5, 0.2f}}) {
        SCOPED_TRACE(c.index);
        world.clear();
        bones.clear();
        build(arm_text(7, bone_count));
        ctrl->Anim(c.index, c.seconds);
        int reached_after = -1;
        for (int f = 0; f < 200 && reached_after < 0; ++f) {
            if (at_pose(c.index))
                reached_after = f;
            else
                frames(1);
        }
        ASSERT_GE(reached_after, 0);
        // The first step runs with the request, so the last one comes a frame early.
        EXPECT_NEAR((reached_after + 1) * dt, c.seconds, 1.5f * dt);
    }
}

TEST_F(Arm_World, ARequestReplacesTheRunningChangeFromWhereItIs) {
    build(arm_text(7, bone_count));
    ctrl->Anim(1, 1);
    frames(31);  // 32 of 64 steps: half way to pose 1
    Vector mid = arm_pos();
    EXPECT_TRUE(near(mid, (root_of(0) + root_of(1)) * 0.5f));
    ctrl->Anim(4, 0.5f);
    frames(15);  // 16 of 32 steps
    EXPECT_TRUE(near(arm_pos(), (mid + root_of(4)) * 0.5f));
    frames(16);
    EXPECT_TRUE(at_pose(4));
    frames(64);  // the first change never resumes
    EXPECT_TRUE(at_pose(4));
}

TEST_F(Arm_World, AfterStopAnimRequestsAndChainedPosesAreDropped) {
    struct Case {
        int index;
        float seconds;
        bool stop;
    };
    for (Case c : {Case{2, 0.5f, false}, Case{2, 0.5f, true}, Case{5, 0.2f, true}}) {
        SCOPED_TRACE(testing::Message() << c.index << (c.stop ? " stopped" : ""));
        world.clear();
        bones.clear();
        build(arm_text(7, bone_count));
        ctrl->Anim(c.index, c.seconds);
        frames(static_cast<int>(c.seconds / dt) / 2);
        if (c.stop) ctrl->Stop_Anim();
        Vector held = arm_pos();
        frames(256);
        if (!c.stop) {
            EXPECT_TRUE(at_pose(3));  // pose 2 chains pose 3 by itself
            continue;
        }
        EXPECT_EQ(arm_pos(), held);
        ctrl->Anim(1, 1);
        frames(128);
        EXPECT_EQ(arm_pos(), held);
        EXPECT_FALSE(monk.node().parent().valid());  // no grab
        EXPECT_TRUE(arm.active_self());
        EXPECT_TRUE(hole.active_self());
        EXPECT_EQ(settlements(), 0u);
    }
}

TEST_F(Arm_World, TheGrabKeepsTheMonksPlacementAndTakesHimAlong) {
    build(arm_text(7, bone_count));
    const Vector monk_at = monk.node().position();
    const Rotation monk_turned = monk.node().rotation();
    const Vector monk_size = monk.node().lossy_scale();
    ctrl->Anim(5, 0.2f);
    int f = 0;
    while (!(monk.node().parent() == arm.node()) && f++ < 100) frames(1);
    ASSERT_EQ(monk.node().parent(), arm.node());
    // The arm has taken the first step toward pose 6 already; the monk keeps his place
    // relative to the grab point, his turn and his size.
    const Vector offset = monk_at - root_of(5);
    EXPECT_TRUE(near(monk.node().position() - arm_pos(), offset));
    EXPECT_TRUE(near(monk.node().rotation(), monk_turned));
    EXPECT_TRUE(near(monk.node().lossy_scale(), monk_size));
    while (!at_pose(6) && f++ < 200) frames(1);
    ASSERT_TRUE(at_pose(6));
    EXPECT_TRUE(near(monk.node().position(), root_of(6) + offset));
}

TEST_F(Arm_World, BothEndsCloseTheHoleAndStartTheSettlementOnce) {
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escape" : "catch");
        world.clear();
        bones.clear();
        build(arm_text(7, bone_count));
        if (escape) {
            ctrl->Stop_Anim();
            ctrl->Back_Hole();
            frames(62);
            EXPECT_NE(arm_pos(), Vector(0, 35, 0));
            frames(1);  // one second of steps, the first with the call
            EXPECT_EQ(arm_pos(), Vector(0, 35, 0));
        } else {
            ctrl->Anim(5, 0.2f);
        }
        float last = 8;
        while (arm.active_self() && world.time().since_start < 10) {
            frames(1);
            EXPECT_LE(hole.node().local_scale().x, last);
            last = hole.node().local_scale().x;
        }
        EXPECT_FALSE(arm.active_self());
        EXPECT_FALSE(hole.active_self());
        // Shrunk by the same fraction each frame: nearly, not quite, nothing.
        EXPECT_GT(last, 0);
        EXPECT_LT(last, 0.1f);
        if (escape) {
            EXPECT_EQ(arm_pos(), Vector(0, 35, 0));
        }
        frames(2);
        EXPECT_EQ(settlements(), 1u);
    }
}

TEST_F(Arm_World, AnUnreadablePoseTextKeepsTheRestPoseAndTheRoundGoesOn) {
    const std::string texts[] = {
        "not a pose text a$0POS1.0/x",  // a number that does not parse
        arm_text(7, bone_count - 1),    // fewer rotations than bones
        arm_text(3, bone_count),        // too few steps for the round's requests
    };
    for (const std::string& text : texts) {
        world.clear();
        bones.clear();
        log::Capture logged;
        build(text);
        const Vector rest = arm_pos();
        ctrl->Anim(4, 0.6f);  // a pose no text above holds
        frames(64);
        EXPECT_EQ(arm_pos(), rest);
        EXPECT_EQ(bones[0].node().rotation(), identity_rotation);
        ctrl->Anim(5, 0.2f);  // the catch still ends the round
        frames(256);
        EXPECT_EQ(arm_pos(), rest);
        EXPECT_EQ(monk.node().parent(), arm.node());
        EXPECT_FALSE(hole.active_self());
        EXPECT_EQ(settlements(), 1u);
        EXPECT_EQ(logged.lines().size(), 1u) << text;  // one line about the pose text
        EXPECT_TRUE(logged.contains("the arm pose text")) << text;
    }
}

std::string read_asset(const std::string& name) {
    std::ifstream in(std::string(TUMBLE_ASSET_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stage file holds the arm pose text inline; it must stay the recorded one.
TEST(Arm_In_The_Stage, CarriesTheRecordedPosesForItsBones) {
    auto stage = nlohmann::json::parse(read_asset("scenes/0/40_stage.json"), nullptr, true, true);
    const nlohmann::json* ctrl = nullptr;
    for (const auto& o : stage["objects"])
        if (o["name"] == "Arm")
            for (const auto& c : o["components"])
                if (c["type"] == "Arm_Ctrl") ctrl = &c;
    ASSERT_NE(ctrl, nullptr);
    std::string pose_str = (*ctrl)["pose_str"];
    EXPECT_EQ(pose_str, read_asset("poses/arm.txt"));
    int bones = static_cast<int>((*ctrl)["bones_trans"].size());
    EXPECT_EQ(bones, 5);
    auto poses = read_arm(pose_str, bones);
    ASSERT_TRUE(poses.ok());
    EXPECT_GE(poses->steps.size(), 7u);
}

}  // namespace
