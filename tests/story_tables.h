// Regular story tables for tests: every step costs `step_cost` from `first_total`, so a
// test can name a total by its step.
#pragma once

#include <string>

#include "Scripts/Treasure_Manager.h"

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

}  // namespace tumble
