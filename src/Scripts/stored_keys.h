// The names of the stored settings that outlive a round, for every component that reads
// or writes them.
#pragma once

#include <string_view>

namespace tumble::stored {

// 0 (also when absent): sound on; anything else: off. The switches write 0 and 1.
inline constexpr std::string_view bgm = "bgm";
inline constexpr std::string_view total_score = "total_score";  // decimal text, 64-bit
inline constexpr std::string_view dengji = "dengji";            // best level
inline constexpr std::string_view this_time_beishu = "this_time_beishu";
inline constexpr std::string_view has_tutorial_info_finished_2 = "has_tutorial_info_finished_2";

}  // namespace tumble::stored
