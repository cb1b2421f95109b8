// The names of the stored settings that outlive a round, for every component that reads
// or writes them, and the range of each that the game's own rounds can produce.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/store.h"

namespace tumble::stored {

// 0 (also when absent): sound on; anything else: off. The switches write 0 and 1.
inline constexpr std::string_view bgm = "bgm";
inline constexpr std::string_view total_score = "total_score";  // decimal text, 64-bit
inline constexpr std::string_view dengji = "dengji";            // best level
inline constexpr std::string_view this_time_beishu = "this_time_beishu";
inline constexpr std::string_view has_tutorial_info_finished_2 = "has_tutorial_info_finished_2";

// How the bounds were found. A round's bonus is its rings / 10 (this_time_beishu, and
// dengji the best of them). The ring stack gives at most ten rings per restack and a
// restack takes at least 0.45 s (its 0.4 s pause and one ring's 0.05 s refill), so at most
// 10 / 0.45 = 22.3 rings a second. Every round but the guide's first ends with the fall;
// the guide's waits for the escape without end, so the bound takes an hour of throwing in
// one round: 22.3 * 3600 = 80,000 rings, a bonus of at most 8,000. The total is never negative and
// saturates at the largest 64-bit value. The two switches give every value a meaning.
inline constexpr std::int32_t most_rings_per_round = 80000;
inline constexpr std::int32_t most_bonus = most_rings_per_round / 10;

// A stored value beyond its key's range is damage: it reads as the key's default (as if
// absent, 0) and is said once per key and value. A key without a range reads as stored.
std::int32_t read_int(const Store& store, std::string_view key);
std::int32_t read_int(const Store::Change& change, std::string_view key);
// The total: decimal text, white space and a leading '+' allowed, anything else 0.
std::int64_t read_total(const Store& store);
std::int64_t read_total(const Store::Change& change);

}  // namespace tumble::stored
