/*
 * Turns the text of an environment variable into a list of hits at creation, then counts updates
 * and passes each hit to the target spawner when its frame comes up. With an empty list, update
 * returns at once and the count stands still.
 */
#include "Scripts/Dev_Hit_Key.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "Scripts/Shot_Target.h"
#include "engine/log.h"
#include "engine/world.h"

namespace tumble {

namespace {
// Trims spaces at both ends, then requires the number to fill the rest: " 12 " gives 12, while
// "12x" fails because parsing stops before the x. Empty and out-of-range text fails too.
template <class N>
bool read_number(std::string_view text, N& out) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}
}  // namespace

// The entries put in bad are views into text, so text must outlive them.
std::vector<Dev_Hit_Key::Scripted_Hit> Dev_Hit_Key::parse(std::string_view text,
                                                          std::vector<std::string_view>* bad) {
    std::vector<Scripted_Hit> hits;
    while (!text.empty()) {
        std::size_t comma = text.find(',');
        std::string_view entry = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // A blank entry, as after a trailing comma, is skipped without being reported as bad.
        if (entry.find_first_not_of(' ') == std::string_view::npos) continue;
        std::size_t colon = entry.find(':');
        Scripted_Hit hit;
        if (colon != std::string_view::npos && read_number(entry.substr(0, colon), hit.frame) &&
            read_number(entry.substr(colon + 1), hit.index) && hit.frame >= 1) {
            hits.push_back(hit);
        } else if (bad) {
            bad->push_back(entry);
        }
    }
    return hits;
}

void Dev_Hit_Key::on_create() {
    const char* script = std::getenv("TUMBLE_DEV_HITS");
    if (!script || !*script) return;
    std::vector<std::string_view> bad;
    hits_ = parse(script, &bad);
    for (auto entry : bad)
        log::error("TUMBLE_DEV_HITS: \"" + std::string(entry) +
                   "\" is not frame:index (frame 1 or more); left out");
    log::info("developer hits on: " + std::to_string(hits_.size()) + " scripted");
}

void Dev_Hit_Key::update() {
    if (hits_.empty()) return;
    // Counted before the comparison, so the first update is frame 1.
    ++frame_;
    // The list is unsorted, so it is scanned whole; hits sharing a frame go out in text order.
    for (const Scripted_Hit& hit : hits_) {
        if (hit.frame != frame_) continue;
        if (auto spawner = find_single<Shot_Target>()) spawner->New_Target(hit.index);
    }
}

}  // namespace tumble
