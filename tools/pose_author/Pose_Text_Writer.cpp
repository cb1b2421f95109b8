/*
 * Turns recorded poses into one text of five-decimal numbers. Values first become whole counts of
 * 0.00001, and write_text() then joins these counts with markers, step by step, using integer
 * arithmetic alone. Rotations take a longer path through to_fixed_rotation(), because rounding
 * four components one by one can spoil the unit length. A step with the wrong number of nodes or
 * no timing throws, so no partial text is returned.
 */
#include "Pose_Text_Writer.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace pose_author {

Fixed to_fixed(double value) {
    // Rounds to nearest, halves away from zero, so v and -v give opposite counts.
    return static_cast<Fixed>(std::llround(value * 100000.0));
}

std::string format_fixed(Fixed value) {
    std::string out;
    if (value < 0) out += '-';
    // The sign is written on its own because -50000 / 100000 is 0 and would lose it; the result is
    // -0.50000.
    const std::uint64_t magnitude = static_cast<std::uint64_t>(value < 0 ? -value : value);
    out += std::to_string(magnitude / 100000);
    out += '.';
    const std::string fraction = std::to_string(magnitude % 100000);
    // Restores leading zeros: 100005 leaves the fraction 5, which must give 1.00005 rather than
    // 1.5.
    out.append(5 - fraction.size(), '0');
    out += fraction;
    return out;
}

Fixed3 to_fixed(Vec3 v) {
    return {to_fixed(v.x), to_fixed(v.y), to_fixed(v.z)};
}

namespace {

double length_error(const Fixed4& q) {
    const double x = q.x * 1e-5, y = q.y * 1e-5, z = q.z * 1e-5, w = q.w * 1e-5;
    return std::fabs(std::sqrt(x * x + y * y + z * z + w * w) - 1.0);
}

}  // namespace

Fixed4 to_fixed_rotation(Quat q) {
    q = normalize(q);
    const Fixed4 rounded{to_fixed(q.x), to_fixed(q.y), to_fixed(q.z), to_fixed(q.w)};
    if (length_error(rounded) <= 5e-6) return rounded;
    // Nudge the non-zero components by one unit each way; keep the first best candidate.
    Fixed4 best = rounded;
    double best_error = length_error(rounded);
    for (int code = 0; code < 81; ++code) {
        // Reads code as four base-3 digits, one per component, with 0, 1, 2 meaning -1, 0, +1.
        // Code 40 has the digits 1, 1, 1, 1 and is the unchanged rounding.
        int c = code;
        Fixed4 candidate = rounded;
        Fixed* parts[4] = {&candidate.x, &candidate.y, &candidate.z, &candidate.w};
        bool valid = true;
        for (Fixed* part : parts) {
            const int delta = c % 3 - 1;
            c /= 3;
            if (delta != 0 && *part == 0) valid = false;  // keep exact zeros exact
            *part += delta;
        }
        if (!valid) continue;
        const double error = length_error(candidate);
        if (error < best_error) {
            best = candidate;
            best_error = error;
        }
    }
    if (best_error > 5e-6)
        throw std::runtime_error("rotation cannot be written as a unit rotation");
    return best;
}

std::string write_text(const Recording& recording) {
    std::string out;
    if (recording.with_header) out += "TC" + std::to_string(recording.node_count) + "TC";
    const auto vector3 = [&out](const char* marker, Fixed x, Fixed y, Fixed z) {
        out += marker;
        out += format_fixed(x);
        out += '/';
        out += format_fixed(y);
        out += '/';
        out += format_fixed(z);
    };
    for (std::size_t s = 0; s < recording.steps.size(); ++s) {
        const Step_Record& step = recording.steps[s];
        if (step.nodes.size() != static_cast<std::size_t>(recording.node_count)) {
            throw std::runtime_error("step " + std::to_string(s) + " does not hold every node");
        }
        if (step.timing.empty())
            throw std::runtime_error("step " + std::to_string(s) + " has no timing");
        out += "a$" + std::to_string(s);
        for (const Node_Record& node : step.nodes) {
            vector3("POS", node.position.x, node.position.y, node.position.z);
        }
        // The group ends with its marker again, so each position sits between two of them, as in
        // POS1.00000/2.00000/3.00000POS.
        out += "POS";
        for (const Node_Record& node : step.nodes) {
            out += "ROT";
            out += format_fixed(node.rotation.x);
            out += '/';
            out += format_fixed(node.rotation.y);
            out += '/';
            out += format_fixed(node.rotation.z);
            out += '/';
            out += format_fixed(node.rotation.w);
        }
        out += "ROT";
        for (const Node_Record& node : step.nodes)
            vector3("SCAL", node.scale, node.scale, node.scale);
        out += "SCAL";
        // Timings get no closing marker; the next a$ or the end of the text ends them.
        for (const Fixed t : step.timing) {
            out += "TIM";
            out += format_fixed(t);
        }
    }
    return out;
}

}  // namespace pose_author
