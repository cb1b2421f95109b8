// The three recorded clips of the story, built into the game from assets/poses/clip_*.txt
// (the build turns them into constants, so the story never waits for a file).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tumble {

// Clip 0 first: 78 nodes in 10 steps, 100 nodes in 43 steps, 102 nodes in 6 steps.
extern const std::array<std::string_view, 3> story_clip_texts;

// The transitions of the three clips together (9 + 42 + 5): the story's steps.
inline constexpr std::size_t story_clip_transition_count = 56;

}  // namespace tumble
