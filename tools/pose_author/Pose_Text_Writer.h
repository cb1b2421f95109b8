// Writes baked pose texts from recorded values kept as whole hundred-thousandths, so that the
// text says exactly what the recording holds and equal recordings give equal texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Author_Math.h"

namespace pose_author {

// A value in units of 0.00001: the number form of the texts keeps five fraction digits.
using Fixed = std::int64_t;

Fixed to_fixed(double value);

// "[-]d+.ddddd"; zero is "0.00000", never signed.
std::string format_fixed(Fixed value);

struct Fixed3 {
    Fixed x = 0, y = 0, z = 0;
    bool operator==(const Fixed3&) const = default;
};
struct Fixed4 {
    Fixed x = 0, y = 0, z = 0, w = 0;
    bool operator==(const Fixed4&) const = default;
};

Fixed3 to_fixed(Vec3 v);

// A unit rotation rounded to five digits, with the last digits chosen so that its length stays
// within 0.000005 of 1.
Fixed4 to_fixed_rotation(Quat q);

struct Node_Record {
    Fixed3 position;
    Fixed4 rotation;
    Fixed scale = 0;  // uniform: written as x = y = z
    bool operator==(const Node_Record&) const = default;
};

struct Step_Record {
    std::vector<Node_Record> nodes;
    std::vector<Fixed> timing;  // the trailer, one "TIM" entry each
};

struct Recording {
    int node_count = 0;
    bool with_header = true;
    std::vector<Step_Record> steps;
};

std::string write_text(const Recording& recording);

}  // namespace pose_author
