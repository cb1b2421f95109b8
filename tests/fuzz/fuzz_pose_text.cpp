/*
 * Gives one text to read_clip and read_arm and compares what they accept with the plain readers of
 * reference_pose_reader. The first byte sets only the arm's bone count; the bytes after it are the
 * text for both. A refusal must name an offset within the text. The reverse is not checked: a text
 * that only the plain reader accepts passes.
 */
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "../reference_pose_reader.h"
#include "fuzz_targets.h"

namespace tumble::fuzz {

namespace {
template <class T>
bool same_bits(const T& a, const T& b) {
    // Bytes are compared, not values: 0.0 and -0.0 differ, while NaNs with equal bits match. T
    // must be trivially copyable and without padding.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
template <class T>
bool same_list(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_bits(a[i], b[i])) return false;
    return true;
}
// The offset a refusal names ("offset N"), or the largest size when it names none.
std::size_t offset_named(const Problem<Pose_Text_Error>& problem) {
    constexpr std::string_view prefix = "offset ";
    const std::string_view where = problem.where;
    std::size_t offset = 0;
    // from_chars stops at the first non-digit, so "offset 12 of 40" gives 12. A missing prefix,
    // missing digits or an overflow give the largest size, which the callers' single > test
    // catches too.
    if (where.substr(0, prefix.size()) != prefix ||
        std::from_chars(where.data() + prefix.size(), where.data() + where.size(), offset).ec !=
            std::errc{})
        return static_cast<std::size_t>(-1);
    return offset;
}
}  // namespace

int pose_text(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // 0 to 7 bones, so an arm without bones is tried as well.
    const int bones = data[0] % 8;

    if (auto clip = read_clip(text)) {
        auto plain = reference_pose_reader::read_clip(text);
        if (!plain || plain->node_count != clip->node_count ||
            plain->steps.size() != clip->steps.size())
            wrong("read_clip accepted a text the plain reader reads otherwise");
        for (std::size_t s = 0; s < clip->steps.size(); ++s) {
            const Pose_Step &a = clip->steps[s], &b = plain->steps[s];
            if (!same_list(a.positions, b.positions) || !same_list(a.rotations, b.rotations) ||
                !same_list(a.scales, b.scales))
                wrong("read_clip and the plain reader differ in a step");
        }
    } else if (offset_named(clip.error()) > text.size()) {
        // An offset equal to the text's size passes, since it marks the end of the text.
        wrong("read_clip names no offset or one beyond the text");
    }

    if (auto arm = read_arm(text, bones)) {
        auto plain = reference_pose_reader::read_arm(text, bones);
        if (!plain || plain->steps.size() != arm->steps.size())
            wrong("read_arm accepted a text the plain reader reads otherwise");
        for (std::size_t s = 0; s < arm->steps.size(); ++s) {
            const Arm_Step &a = arm->steps[s], &b = plain->steps[s];
            if (!same_bits(a.root_position, b.root_position) ||
                !same_list(a.bone_rotations, b.bone_rotations))
                wrong("read_arm and the plain reader differ in a step");
        }
    } else if (offset_named(arm.error()) > text.size()) {
        wrong("read_arm names no offset or one beyond the text");
    }
    return 0;
}

}  // namespace tumble::fuzz
