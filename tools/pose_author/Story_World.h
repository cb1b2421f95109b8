// The story world: a mountain of 102 animated nodes recorded at 57 poses. The three story
// clips are windows onto this one timeline, so a clip's last step and the next clip's first
// step are the same recorded pose on the nodes they share.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pose_author {

constexpr int story_node_count = 102;
constexpr int story_pose_count = 57;  // 56 transitions

struct Story_Clip_Figures {
    int node_count;
    int first_pose;  // the timeline pose that is the clip's step 0
    int step_count;
    std::size_t length;  // characters of the written text
};

inline constexpr Story_Clip_Figures story_clips[3] = {
    {78, 0, 10, 70007},
    {100, 9, 43, 388182},
    {102, 51, 6, 55224},
};

// What a node of the story model is, for the people who build the model.
struct Story_Node_Info {
    std::string name;
    std::string shape;   // the mesh at scale 1
    std::string scales;  // how its recorded scale changes, by timeline pose, e.g. "0; 0.1 from 12"
};

std::vector<Story_Node_Info> story_node_infos();

// The three clip texts, clip 0 first, fitted to their figures. Throws std::runtime_error when
// the story no longer fits the figures.
std::vector<std::string> write_story_clips();

}  // namespace pose_author
