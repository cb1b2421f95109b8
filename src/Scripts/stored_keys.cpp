#include "Scripts/stored_keys.h"

#include <limits>
#include <set>
#include <string>

#include "Scripts/Super_Manager.h"
#include "engine/log.h"

namespace tumble::stored {

namespace {

struct Range {
    std::string_view key;
    std::int64_t least, most;
};
// The two switches need none: every value has a meaning (bgm: 0 on, anything else off;
// the guide: 1 done, anything else not yet).
constexpr Range ranges[] = {
    {dengji, 0, most_bonus},
    {this_time_beishu, 0, most_bonus},
    {total_score, 0, std::numeric_limits<std::int64_t>::max()},
};

// The value, or 0 (the default) when it is beyond its key's range.
std::int64_t checked(std::string_view key, std::int64_t value, const std::string& as_stored) {
    for (const Range& r : ranges) {
        if (r.key != key) continue;
        if (value >= r.least && value <= r.most) return value;
        static std::set<std::string> said;  // main thread only, as the store is
        if (said.insert(std::string(key) + "=" + as_stored).second)
            log::error("the stored " + std::string(key) + " (" + as_stored.substr(0, 40) +
                       ") is beyond what the game writes (" + std::to_string(r.least) + " to " +
                       std::to_string(r.most) + "); it is taken as damaged and read as 0");
        return 0;
    }
    return value;
}

template <class Reader>
std::int32_t int_of(const Reader& r, std::string_view key) {
    return static_cast<std::int32_t>(checked(key, r.get_int(key), r.get_text(key)));
}
template <class Reader>
std::int64_t total_of(const Reader& r) {
    std::string text = r.get_text(total_score);
    return checked(total_score, parse_total_score(text), text);
}

}  // namespace

std::int32_t read_int(const Store& store, std::string_view key) {
    return int_of(store, key);
}
std::int32_t read_int(const Store::Change& change, std::string_view key) {
    return int_of(change, key);
}
std::int64_t read_total(const Store& store) {
    return total_of(store);
}
std::int64_t read_total(const Store::Change& change) {
    return total_of(change);
}

}  // namespace tumble::stored
