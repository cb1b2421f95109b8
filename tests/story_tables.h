// Regular story tables for tests: every step costs `step_cost` from `first_total`, so a
// test can name a total by its step, and a story made with them holds together.
#pragma once

#include <string>

#include "Scripts/Treasure_Manager.h"
#include "engine/world.h"

namespace tumble {

struct Story_Tables {
    int first_total = 0;
    int step_cost = 100;
    int T(int g) const { return first_total + step_cost * g; }
};

inline void fill_tables(Treasure_Manager& m, const Story_Tables& t) {
    m.all_clip_step_tatal_score_list.clear();
    m.all_clip_step_Need_score_list.clear();
    m.all_clip_story_score_ref_list.clear();
    m.all_clip_story_total_score_ref_list = {0};
    m.stroy_title_names = {"-"};
    for (int g = 0; g <= 56; ++g) m.all_clip_step_tatal_score_list.push_back(t.T(g));
    for (int g = 0; g < 56; ++g) {
        m.all_clip_step_Need_score_list.push_back(t.step_cost);
        m.all_clip_story_score_ref_list.push_back(t.step_cost);
        m.all_clip_story_total_score_ref_list.push_back(t.T(g));
        m.stroy_title_names.push_back("step " + std::to_string(g));
    }
}

// A story manager that can play: the 102 nodes it drives, under `parent`, and the tables.
inline void give_story(World& world, Treasure_Manager& m, Node parent, const Story_Tables& t = {}) {
    for (int i = 0; i < 102; ++i)
        m.animed_trans.push_back(world.create_object("story node", parent).node());
    fill_tables(m, t);
}

}  // namespace tumble
