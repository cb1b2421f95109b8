// A plain reader of baked pose texts that cuts the text into strings at every marker, the way
// the format is described, and reads each piece: slow, but obviously right. It is the oracle
// that the single-pass reader is compared with, and the baseline of its benchmark. It reads
// numbers with std::from_chars (plus a leading "+") and checks nothing else.
#pragma once

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "Scripts/Baked_Pose_Text.h"

namespace reference_pose_reader {

// The pieces between the occurrences of `marker`: n markers give n + 1 pieces.
inline std::vector<std::string> cut(const std::string& text, const std::string& marker) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, from)) {
        pieces.push_back(text.substr(from, at - from));
        from = at + marker.size();
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

inline const std::string& piece(const std::vector<std::string>& pieces, std::size_t i) {
    if (i >= pieces.size()) throw std::runtime_error("missing piece");
    return pieces[i];
}

template <class T>
T number(const std::string& text) {
    const char* begin = text.data();
    const char* const end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;  // from_chars takes no "+"
    T value{};
    const auto [stop, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc{} || stop != end) throw std::runtime_error("bad number: " + text);
    return value;
}

inline glm::vec3 vector_entry(const std::string& entry) {
    const auto c = cut(entry, "/");
    return {number<float>(piece(c, 0)), number<float>(piece(c, 1)), number<float>(piece(c, 2))};
}

inline glm::quat rotation_entry(const std::string& entry) {
    const auto c = cut(entry, "/");
    return glm::quat(number<float>(piece(c, 3)), number<float>(piece(c, 0)),
                     number<float>(piece(c, 1)), number<float>(piece(c, 2)));
}

inline std::optional<tumble::Clip> read_clip(const std::string& text) {
    try {
        tumble::Clip clip;
        clip.node_count = number<int>(piece(cut(text, "TC"), 1));
        const auto steps = cut(text, "a$");
        for (std::size_t s = 1; s < steps.size(); ++s) {
            const auto positions = cut(steps[s], "POS");
            const auto rotations = cut(steps[s], "ROT");
            const auto scales = cut(steps[s], "SCAL");
            tumble::Pose_Step step;
            for (int i = 0; i < clip.node_count; ++i) {
                step.positions.push_back(vector_entry(piece(positions, i + 1)));
                step.rotations.push_back(rotation_entry(piece(rotations, i + 1)));
                step.scales.push_back(vector_entry(piece(scales, i + 1)));
            }
            clip.steps.push_back(std::move(step));
        }
        return clip;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

inline std::optional<tumble::Arm_Poses> read_arm(const std::string& text, int bone_count) {
    try {
        tumble::Arm_Poses arm;
        arm.bone_count = bone_count;
        const auto steps = cut(text, "a$");
        for (std::size_t s = 1; s < steps.size(); ++s) {
            tumble::Arm_Step step;
            step.root_position = vector_entry(piece(cut(steps[s], "POS"), 1));
            const auto rotations = cut(steps[s], "ROT");
            for (int i = 0; i < bone_count; ++i)
                step.bone_rotations.push_back(rotation_entry(piece(rotations, i + 1)));
            arm.steps.push_back(std::move(step));
        }
        return arm;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace reference_pose_reader
