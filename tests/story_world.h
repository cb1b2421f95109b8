// A small world around the story manager for its tests: the 102 animated nodes under an
// unrotated root, the props, the texts, the wooden fish, the camera and its reference, and
// the box. The score tables are regular (every step costs `step_cost` from `first_total`)
// so that a test can name a total by its step.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Scripts/Baked_Pose_Text.h"
#include "Scripts/Story_Clip_Texts.h"
#include "Scripts/Super_Manager.h"
#include "Scripts/Treasure_Manager.h"
#include "Scripts/stored_keys.h"
#include "engine/component_types.h"
#include "engine/render_components.h"
#include "engine/world.h"
#include "game.h"
#include "story_tables.h"

namespace tumble {

constexpr float sixtieth = 1.0f / 60.0f;

// The shipped clips as read by the reader, clip 0 first.
inline const std::vector<Clip>& story_clips() {
    static const std::vector<Clip> clips = [] {
        std::vector<Clip> out;
        for (std::string_view text : story_clip_texts) out.push_back(read_clip(text).value());
        return out;
    }();
    return clips;
}

struct Story_Fixture {
    World world{1};
    Treasure_Manager* story = nullptr;
    std::vector<Obj> nodes;
    Obj sword, hat, hat1, box, lid, merit, fish, camera, reference;
    Text_Mesh *score = nullptr, *title = nullptr, *progress = nullptr;
    Super_Manager* round = nullptr;
    Story_Tables tables;

    Story_Fixture() { register_game_components(); }

    // Builds the story with the stored total `stored` (none: the key is absent), lets
    // `adjust` change it, and runs its creation step.
    void build(const char* stored, Story_Tables t = {}, std::function<void()> adjust = {}) {
        tables = t;
        if (stored) world.store().set_text(stored::total_score, stored);
        world.begin_build();
        round = &world.create_object("Round").add<Super_Manager>();
        Obj root = world.create_object("Story");
        story = &root.add<Treasure_Manager>();
        Obj mountain = world.create_object("Mountain", root.node());
        for (int i = 0; i < 102; ++i)
            nodes.push_back(world.create_object("N" + std::to_string(i), mountain.node()));
        for (Obj n : nodes) story->animed_trans.push_back(n.node());
        auto text = [&](const char* name) {
            Obj o = world.create_object(name, root.node());
            return &o.add<Text_Mesh>();
        };
        score = text("Score");
        title = text("Title");
        progress = text("Progress");
        story->score_text = score;
        story->story_title_text = title;
        story->progress_text = progress;
        sword = world.create_object("Sword", root.node());
        hat = world.create_object("Hat", root.node());
        hat1 = world.create_object("Hat1", root.node());
        story->sword = sword;
        story->hat = hat;
        story->hat1 = hat1;
        fish = world.create_object("Fish", root.node());
        story->muyu_anim = &fish.add<Animator>();
        // The reference turns under a pivot that holds the view of the mountain.
        Obj pivot = world.create_object("Cam_Pivot", root.node());
        pivot.node().set_position(Vector(7, 2.5f, 11));
        pivot.node().look_at(Vector(1.2f, -1.2f, 2.2f));
        reference = world.create_object("Cam_Ref", pivot.node());
        camera = world.create_object("Camera", root.node());
        story->cam_trans_ref = reference.node();
        story->treasure_cam_trans = camera.node();
        Obj box_root = world.create_object("Box_Root", root.node());
        box = world.create_object("Seal", box_root.node());
        lid = world.create_object("Lid", box_root.node());
        Obj merit_obj = world.create_object("Merit", box_root.node());
        merit = merit_obj;
        story->box = box;
        story->treasure_box_cover_trans = lid.node();
        story->gongde_txt = &merit_obj.add<Text_Mesh>();
        fill_tables(*story, t);
        if (adjust) adjust();
        world.end_build();
        world.run_frame(sixtieth);
    }

    int T(int g) const { return tables.T(g); }
    void frames(int n, float dt = sixtieth) {
        for (int i = 0; i < n; ++i) world.run_frame(dt);
    }
    void hold(bool held) { story->is_hold_on_btn = held; }
    // Holds the button until the playback has handed the continue over (or a limit).
    int play_through(int limit = 20000) {
        hold(true);
        int f = 0;
        while (!story->has_played_the_difference() && f < limit) {
            world.run_frame(sixtieth);
            ++f;
        }
        return f;
    }
};

struct Story_World : ::testing::Test, Story_Fixture {};

inline bool near(Vector a, Vector b, float tolerance = 1e-4f) {
    return glm::length(a - b) <= tolerance;
}
inline bool near(Rotation a, Rotation b, float tolerance = 1e-4f) {
    return std::abs(glm::dot(glm::normalize(a), glm::normalize(b))) >= 1 - tolerance;
}

// Node i of `nodes` holds the pose between two recorded steps at t.
inline ::testing::AssertionResult nodes_at(const std::vector<Obj>& nodes, const Pose_Step& from,
                                           const Pose_Step& to, float t, std::size_t first,
                                           std::size_t end) {
    for (std::size_t i = first; i < end; ++i) {
        Node n = nodes[i].node();
        Vector p = lerp(from.positions[i], to.positions[i], t);
        Vector s = lerp(from.scales[i], to.scales[i], t);
        Rotation r = nlerp(from.rotations[i], to.rotations[i], t);
        if (!near(n.local_position(), p) || !near(n.local_scale(), s) || !near(n.rotation(), r))
            return ::testing::AssertionFailure() << "node " << i << " is not at t = " << t;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tumble
