// Reader of baked pose texts: the recorded poses of the story clips and of the arm.
//
// A text is one line of ASCII:
//   "TC" N "TC"                      header (clip texts; ignored by the arm reader)
//   then per step:
//   "a$" index                       the index is not read: steps count in text order
//   ("POS" x "/" y "/" z)*  "POS"    positions, closed by a lone "POS"
//   ("ROT" x "/" y "/" z "/" w)* "ROT"
//   ("SCAL" x "/" y "/" z)* "SCAL"
//   ("TIM" t)+                       timing trailer, skipped
//
// Both readers walk the text once from left to right. Numbers use "." as the decimal
// separator whatever the process locale. A text that breaks the grammar is refused as a
// whole: the result then holds only the problem, with its offset and what was expected.
#pragma once

#include <cstddef>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace tumble {

// One recorded step of a clip: entry i of each list belongs to node i of the node list.
struct Pose_Step {
    std::vector<glm::vec3> positions;
    std::vector<glm::quat> rotations;  // as written, not normalised
    std::vector<glm::vec3> scales;
};

struct Clip {
    int node_count = 0;  // N of the header
    std::vector<Pose_Step> steps;
};

// One recorded step of the arm: the root's position (first position entry) and the first
// bone_count rotation entries.
struct Arm_Step {
    glm::vec3 root_position{0.0f};
    std::vector<glm::quat> bone_rotations;
};

struct Arm_Poses {
    int bone_count = 0;
    std::vector<Arm_Step> steps;
};

// What is wrong with a refused text. The problem's `where` is "offset N", the character
// offset into the text where the expectation failed; its message says what was expected
// and what was found there.
enum class Pose_Text_Error {
    missing_header,    // a clip text that does not start with "TC"
    missing_marker,    // a marker ("TC", "a$", "POS", "ROT", "SCAL", "TIM", "/") is not where
                       // it must be
    too_few_entries,   // a section closes before it holds the entries it needs
    too_many_entries,  // a clip section holds more entries than the header's node count
    bad_number,        // a number (or the node count, or a step index) that does not parse
    bad_bone_count,    // the arm reader was asked for a negative number of bones
};

template <class T>
using Pose_Text_Result = Result<T, Pose_Text_Error>;

// Reads a clip text: header "TC" N "TC", then steps of exactly N entries in every section.
// A text that ends after the header has no steps.
Pose_Text_Result<Clip> read_clip(std::string_view text);

// Reads an arm pose text: everything before the first "a$" is ignored (a text without one has
// no steps). Each step must hold at least one position entry and at least bone_count rotation
// entries; the first position and the first bone_count rotations are kept, the rest is checked
// and dropped. Scales and the timing trailer are checked and dropped.
Pose_Text_Result<Arm_Poses> read_arm(std::string_view text, int bone_count);

}  // namespace tumble
