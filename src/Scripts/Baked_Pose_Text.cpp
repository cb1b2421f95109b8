#include "Scripts/Baked_Pose_Text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <type_traits>

#include "engine/portable.h"

namespace tumble {

const char* name_of(Pose_Text_Error_Kind kind) {
    switch (kind) {
        case Pose_Text_Error_Kind::missing_header:
            return "missing_header";
        case Pose_Text_Error_Kind::missing_marker:
            return "missing_marker";
        case Pose_Text_Error_Kind::too_few_entries:
            return "too_few_entries";
        case Pose_Text_Error_Kind::too_many_entries:
            return "too_many_entries";
        case Pose_Text_Error_Kind::bad_number:
            return "bad_number";
        case Pose_Text_Error_Kind::bad_bone_count:
            return "bad_bone_count";
    }
    return "unknown";
}

std::string Pose_Text_Error::describe() const {
    return std::string(name_of(kind)) + " at offset " + std::to_string(offset) + ": " + message;
}

namespace {

// Powers of ten that a float holds exactly (5^10 < 2^24).
constexpr float exact_powers_of_ten[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                         1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr std::uint64_t largest_exact_mantissa = std::uint64_t{1} << 24;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Exactly five digits at q, then no sixth: their value. Eight bytes at a time when there
// are eight to read (the digits tested and converted in one 64-bit word), else one by one.
bool five_fraction_digits(const char* q, const char* end, std::uint32_t& out) {
    if (end - q >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, q, 8);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        // Bytes 0 to 4 (the first in the lowest byte) are each "0" to "9".
        constexpr std::uint64_t five_bytes = 0xFF'FFFF'FFFF;
        constexpr std::uint64_t high_nibbles = 0xF0'F0F0'F0F0, zeros = 0x30'3030'3030;
        const std::uint64_t digits = word & five_bytes;
        if ((digits & high_nibbles) != zeros ||
            ((digits + 0x06'0606'0606) & high_nibbles) != zeros || is_digit(q[5]))
            return false;
        // "000" and the five digits as eight, first digit highest: pairs, then fours, then all.
        std::uint64_t v = ((digits << 24) | 0x30'3030) - 0x3030'3030'3030'3030;
        v = (v * 10) + (v >> 8);
        v = (((v & 0x0000'00FF'0000'00FF) * (100 + (1000000ULL << 32))) +
             (((v >> 16) & 0x0000'00FF'0000'00FF) * (1 + (10000ULL << 32)))) >>
            32;
        out = static_cast<std::uint32_t>(v);
        return true;
    }
    if (end - q < 5 || !is_digit(q[0]) || !is_digit(q[1]) || !is_digit(q[2]) || !is_digit(q[3]) ||
        !is_digit(q[4]) || (end - q > 5 && is_digit(q[5])))
        return false;
    out = static_cast<std::uint32_t>((q[0] - '0') * 10000 + (q[1] - '0') * 1000 +
                                     (q[2] - '0') * 100 + (q[3] - '0') * 10 + (q[4] - '0'));
    return true;
}

// Characters that can only continue a number (a decimal comma among them): a number followed
// by one of them is malformed rather than merely unterminated.
bool continues_number(char c) {
    return is_digit(c) || c == '.' || c == ',' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// Which section is being read, for the messages.
struct Section_Kind {
    std::string_view marker;
    const char* entry_name;
    int components;
    std::string_view next_marker;  // what follows the section's lone closing marker
};
constexpr Section_Kind position_section{"POS", "position", 3, "ROT"};
constexpr Section_Kind rotation_section{"ROT", "rotation", 4, "SCAL"};
constexpr Section_Kind scale_section{"SCAL", "scale", 3, "TIM"};

// How many entries a section must hold and how many of them are kept.
struct Entry_Limits {
    std::size_t min;
    std::size_t max;
    std::size_t keep;
};

class Parser {
  public:
    Parser(std::string_view text, std::size_t start)
        : begin_(text.data()), p_(text.data() + start), end_(text.data() + text.size()) {}

    bool at_end() const { return p_ == end_; }
    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

    bool at(std::string_view marker) const {
        return remaining() >= marker.size() && std::memcmp(p_, marker.data(), marker.size()) == 0;
    }

    bool take(std::string_view marker) {
        if (!at(marker)) return false;
        p_ += marker.size();
        return true;
    }

    bool fail(Pose_Text_Error_Kind kind, std::size_t offset, std::string expected) {
        std::string message = "expected " + std::move(expected) + ", found ";
        if (offset >= static_cast<std::size_t>(end_ - begin_)) {
            message += "the end of the text";
        } else {
            constexpr std::size_t excerpt = 16;
            const std::size_t n =
                std::min(excerpt, static_cast<std::size_t>(end_ - begin_) - offset);
            message += '"';
            message.append(begin_ + offset, n);
            if (n == excerpt) message += "...";
            message += '"';
        }
        error_ = Pose_Text_Error{kind, offset, std::move(message)};
        return false;
    }

    bool fail_here(Pose_Text_Error_Kind kind, std::string expected) {
        return fail(kind, offset(), std::move(expected));
    }

    bool expect(std::string_view marker, const std::string& what) {
        if (take(marker)) return true;
        return fail_here(Pose_Text_Error_Kind::missing_marker,
                         "\"" + std::string(marker) + "\" " + what);
    }

    Pose_Text_Error take_error() { return std::move(*error_); }

    // A decimal number with "." as separator, read exactly as std::from_chars reads it (the
    // nearest float). The written form "[-]d+.ddddd" takes an exact shortcut: a mantissa of at
    // most 2^24 divided by an exactly held power of ten is one correctly rounded operation.
    // On failure nothing is consumed and the caller reports it.
    bool number(float& out) {
        const char* const start = p_;
        const char* q = p_;
        // Signs come in no order a branch could learn: taken without one.
        const bool negative = q != end_ && *q == '-';
        q += negative;
        if (q != end_ && *q == '+' && !negative) ++q;
        if (q == end_ || !(is_digit(*q) || *q == '.')) return false;
        const char* const unsigned_start = q;
        std::uint64_t mantissa = 0;
        int digits = 0;
        while (q != end_ && is_digit(*q)) {
            if (digits < 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
            ++digits;
            ++q;
        }
        int fraction_digits = 0;
        if (q != end_ && *q == '.') {
            ++q;
            // The written form has exactly five fraction digits: take them in one go.
            std::uint32_t five = 0;
            if (digits <= 14 && five_fraction_digits(q, end_, five)) {
                mantissa = mantissa * 100000 + five;
                digits += 5;
                fraction_digits = 5;
                q += 5;
            }
            while (q != end_ && is_digit(*q)) {
                if (digits < 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
                ++digits;
                ++fraction_digits;
                ++q;
            }
        }
        if (digits == 0) return false;

        const bool exponent = q != end_ && (*q == 'e' || *q == 'E');
        if (!exponent && digits <= 19 && mantissa <= largest_exact_mantissa &&
            fraction_digits <= 10) {
            const float magnitude =
                static_cast<float>(mantissa) / exact_powers_of_ten[fraction_digits];
            out = portable::bit_cast<float>(portable::bit_cast<std::uint32_t>(magnitude) |
                                            (std::uint32_t{negative} << 31));
        } else {
            // from_chars takes no "+"; it reads the "-" itself so that "-0" stays negative zero.
            const char* from = negative ? start : unsigned_start;
            float value = 0.0f;
            const auto [ptr, ec] =
                portable::from_chars(from, end_, value, std::chars_format::general);
            if (ec != std::errc{}) return false;
            q = ptr;
            out = value;
        }
        if (q != end_ && continues_number(*q)) return false;
        p_ = q;
        return true;
    }

    // One or more decimal digits; the value must fit an int.
    bool integer(int& out, const std::string& what) {
        const auto [ptr, ec] = portable::from_chars(p_, end_, out, 10);
        if (p_ == end_ || !is_digit(*p_) || ec != std::errc{}) {
            return fail_here(Pose_Text_Error_Kind::bad_number, what);
        }
        p_ = ptr;
        return true;
    }

    // The step index after "a$": digits, not read.
    bool skip_step_index(std::size_t step) {
        const char* q = p_;
        while (q != end_ && is_digit(*q)) ++q;
        if (q == p_) {
            return fail_here(Pose_Text_Error_Kind::bad_number,
                             "the index of step " + std::to_string(step) + " after \"a$\"");
        }
        p_ = q;
        return true;
    }

    // A section: entries, each "M" followed by the components separated by "/", then a lone "M"
    // and the next section's marker. Entries beyond limits.keep are read and dropped.
    template <class Value>
    bool section(const Section_Kind& kind, std::size_t step, const Entry_Limits& limits,
                 std::vector<Value>& out) {
        // Messages are built only on failure: this loop runs for every entry of every step.
        const auto in_step = [step] { return " in step " + std::to_string(step); };
        const auto marker = [&kind] { return "\"" + std::string(kind.marker) + "\""; };
        const auto entry = [&](std::size_t index) {
            return std::string(kind.entry_name) + " entry " + std::to_string(index) + in_step();
        };
        if (!take(kind.marker)) {
            return fail_here(Pose_Text_Error_Kind::missing_marker,
                             marker() + " opening the " + kind.entry_name + " entries" + in_step());
        }
        out.reserve(std::min(limits.keep, remaining() / 8));
        std::size_t count = 0;
        // After a marker, a number starts an entry; anything else means the marker was the lone
        // one.
        while (p_ != end_ && (is_digit(*p_) || *p_ == '-' || *p_ == '+' || *p_ == '.')) {
            if (count == limits.max) {
                return fail_here(Pose_Text_Error_Kind::too_many_entries,
                                 "a lone " + marker() + " closing the " +
                                     std::to_string(limits.max) + " " + kind.entry_name +
                                     " entries" + in_step());
            }
            float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int k = 0; k < kind.components; ++k) {
                if (k > 0 && !take("/")) {
                    return fail_here(
                        Pose_Text_Error_Kind::missing_marker,
                        "\"/\" before component " + std::to_string(k + 1) + " of " + entry(count));
                }
                if (!number(c[k])) {
                    return fail_here(
                        Pose_Text_Error_Kind::bad_number,
                        "a number as component " + std::to_string(k + 1) + " of " + entry(count));
                }
            }
            if (count < limits.keep) {
                if constexpr (std::is_same_v<Value, glm::quat>) {
                    out.emplace_back(c[3], c[0], c[1], c[2]);  // the text holds x, y, z, w
                } else {
                    out.emplace_back(c[0], c[1], c[2]);
                }
            }
            if (!take(kind.marker)) {
                return fail_here(Pose_Text_Error_Kind::missing_marker,
                                 marker() + " after " + entry(count));
            }
            ++count;
        }
        if (!at(kind.next_marker)) {
            // Neither an entry nor the end of the section: a broken number where an entry is still
            // needed, otherwise a broken or missing marker.
            if (count < limits.min) {
                return fail_here(Pose_Text_Error_Kind::bad_number,
                                 "a number starting " + entry(count) + " after " + marker());
            }
            return fail_here(Pose_Text_Error_Kind::missing_marker,
                             "\"" + std::string(kind.next_marker) + "\" after the lone " +
                                 marker() + " closing the " + kind.entry_name + " entries" +
                                 in_step() + ", or a number starting another entry");
        }
        if (count < limits.min) {
            return fail(Pose_Text_Error_Kind::too_few_entries, offset() - kind.marker.size(),
                        std::to_string(limits.min) + " " + kind.entry_name + " entries" +
                            in_step() + " (only " + std::to_string(count) + " before the closing " +
                            marker() + ")");
        }
        return true;
    }

    // The timing trailer: one or more "TIM" number (the scale section has checked that the first
    // "TIM" is there), then "a$" or the end of the text.
    bool trailer(std::size_t step) {
        const auto in_step = [step] { return " in step " + std::to_string(step); };
        while (take("TIM")) {
            float ignored = 0.0f;
            if (!number(ignored)) {
                return fail_here(Pose_Text_Error_Kind::bad_number,
                                 "a number after \"TIM\"" + in_step());
            }
        }
        if (!at_end() && !at("a$")) {
            return fail_here(
                Pose_Text_Error_Kind::missing_marker,
                "\"TIM\", \"a$\" or the end of the text after the timing entries" + in_step());
        }
        return true;
    }

    bool step_opening(std::size_t step) {
        if (!take("a$")) {
            return fail_here(Pose_Text_Error_Kind::missing_marker,
                             "\"a$\" opening step " + std::to_string(step));
        }
        return skip_step_index(step);
    }

  private:
    const char* begin_;
    const char* p_;
    const char* end_;
    std::optional<Pose_Text_Error> error_;
};

constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

}  // namespace

Pose_Text_Result<Clip> read_clip(std::string_view text) {
    Parser in(text, 0);
    if (!in.take("TC")) {
        in.fail_here(Pose_Text_Error_Kind::missing_header,
                     "the header \"TC\" node count \"TC\" at the start of a clip text");
        return in.take_error();
    }
    Clip clip;
    if (!in.integer(clip.node_count, "the node count (decimal digits) after \"TC\"") ||
        !in.expect("TC", "closing the header")) {
        return in.take_error();
    }
    const auto n = static_cast<std::size_t>(clip.node_count);
    const Entry_Limits limits{n, n, n};
    while (!in.at_end()) {
        const std::size_t s = clip.steps.size();
        Pose_Step step;
        if (!in.step_opening(s) || !in.section(position_section, s, limits, step.positions) ||
            !in.section(rotation_section, s, limits, step.rotations) ||
            !in.section(scale_section, s, limits, step.scales) || !in.trailer(s)) {
            return in.take_error();
        }
        clip.steps.push_back(std::move(step));
    }
    return clip;
}

Pose_Text_Result<Arm_Poses> read_arm(std::string_view text, int bone_count) {
    if (bone_count < 0) {
        return Pose_Text_Error{
            Pose_Text_Error_Kind::bad_bone_count, 0,
            "expected a bone count of 0 or more, found " + std::to_string(bone_count)};
    }
    Arm_Poses arm;
    arm.bone_count = bone_count;
    const std::size_t first = text.find("a$");
    if (first == std::string_view::npos) return arm;

    const auto bones = static_cast<std::size_t>(bone_count);
    Parser in(text, first);
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> scales;
    while (!in.at_end()) {
        const std::size_t s = arm.steps.size();
        Arm_Step step;
        positions.clear();
        if (!in.step_opening(s) || !in.section(position_section, s, {1, unlimited, 1}, positions) ||
            !in.section(rotation_section, s, {bones, unlimited, bones}, step.bone_rotations) ||
            !in.section(scale_section, s, {0, unlimited, 0}, scales) || !in.trailer(s)) {
            return in.take_error();
        }
        step.root_position = positions.front();
        arm.steps.push_back(std::move(step));
    }
    return arm;
}

}  // namespace tumble
