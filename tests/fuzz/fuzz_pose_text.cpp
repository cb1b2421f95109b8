#include <cstring>
#include <string>

#include "../reference_pose_reader.h"
#include "fuzz_targets.h"

namespace tumble::fuzz {

namespace {
template <class T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
template <class T>
bool same_list(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_bits(a[i], b[i])) return false;
    return true;
}
}  // namespace

int pose_text(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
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
    } else if (clip.error().offset > text.size()) {
        wrong("read_clip names an offset beyond the text");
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
    } else if (arm.error().offset > text.size()) {
        wrong("read_arm names an offset beyond the text");
    }
    return 0;
}

}  // namespace tumble::fuzz
