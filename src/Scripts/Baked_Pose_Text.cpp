#include "Scripts/Baked_Pose_Text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <type_traits>

#include "Scripts/Baked_Pose_Text_Numbers.h"
#include "engine/portable.h"

namespace tumble {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Characters that can only continue a number (a decimal comma among them): a number followed
// by one of them is malformed rather than merely unterminated.
constexpr std::array<bool, 256> number_continuations = [] {
    std::array<bool, 256> table{};
    for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = true;
    for (char c : {'.', ',', 'e', 'E', '+', '-'}) table[static_cast<unsigned char>(c)] = true;
    return table;
}();
bool continues_number(char c) {
    return number_continuations[static_cast<unsigned char>(c)];
}

// What a number may start with: after a section's marker it starts an entry.
bool starts_number(char c) {
    return is_digit(c) || c == '-' || c == '+' || c == '.';
}

// The eight bytes at q, the first in the lowest byte.
std::uint64_t load_eight(const char* q) {
    std::uint64_t word = 0;
    std::memcpy(&word, q, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// The form every number of the shipped texts is written in: "[-]d.ddddd" or "[-]dd.ddddd",
// then a character that cannot continue a number. Reading it looks at up to this many
// characters from the number's start (the sign, eight, and the one after).
constexpr std::size_t written_form_window = 10;

// Reads the characters of a number in the written form at q and returns its end, without a
// branch for a number that is not in that form: its characters, as pose_text::written_values
// takes them, are then no number, and the end is at most 9 characters on. Nothing after the
// number is checked.
//
// The sign is a branch, not arithmetic: the next number's place would wait for the load of
// this one's first character. Three numbers in four are positive, and d.ddddd is nearly all
// of them: that is the path laid out straight.
inline const char* written_characters(const char* q, std::uint64_t& characters) {
    std::uint64_t sign = 0;
    if (*q == '-') [[unlikely]] {
        sign = pose_text::negative_mark;
        ++q;
    }
    const std::uint64_t word = load_eight(q);
    if (((word >> 8) & 0xFF) == '.') [[likely]] {
        // d.ddddd: a "0" in front, the character after the number dropped.
        characters = (word << 8) | '0' | sign;
        return q + 7;
    }
    // dd.ddddd, or no number if the point is not there. A byte of the text that looks like a
    // negative point is none: the characters are then no number either.
    characters = (word & pose_text::negative_mark) != 0 ? 0 : word | sign;
    return q + 8;
}

// When the written form starts at q, followed by a character that cannot continue a number:
// its value (the nearest float, as from_chars reads it) and the end of the number; else null,
// and the general reader decides.
inline const char* written_form(const char* q, float& out) {
    std::uint64_t characters = 0;
    const char* end = written_characters(q, characters);
    float value = 0.0f;
    if (!pose_text::written_value_of(characters, value) || continues_number(*end)) return nullptr;
    out = value;
    return end;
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

    bool fail(Pose_Text_Error kind, std::size_t offset, std::string expected) {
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
        error_ = problem(kind, "offset " + std::to_string(offset), std::move(message));
        return false;
    }

    bool fail_here(Pose_Text_Error kind, std::string expected) {
        return fail(kind, offset(), std::move(expected));
    }

    bool expect(std::string_view marker, const std::string& what) {
        if (take(marker)) return true;
        return fail_here(Pose_Text_Error::missing_marker,
                         "\"" + std::string(marker) + "\" " + what);
    }

    Problem<Pose_Text_Error> take_error() { return std::move(*error_); }

    // A decimal number with "." as separator, read exactly as std::from_chars reads it (the
    // nearest float). The form the texts are written in takes a shortcut (written_form); any
    // other goes through from_chars. On failure nothing is consumed and the caller reports it.
    bool number(float& out) {
        if (remaining() >= written_form_window) {
            if (const char* after = written_form(p_, out)) {
                p_ = after;
                return true;
            }
        }
        const char* q = p_;
        const bool negative = q != end_ && *q == '-';
        q += negative;
        if (q != end_ && *q == '+' && !negative) ++q;
        // A digit or a point must come first: from_chars would also take "inf" and "nan".
        if (q == end_ || !(is_digit(*q) || *q == '.')) return false;
        // from_chars takes no "+"; it reads the "-" itself so that "-0" stays negative zero.
        float value = 0.0f;
        const auto [ptr, ec] =
            portable::from_chars(negative ? p_ : q, end_, value, std::chars_format::general);
        if (ec != std::errc{} || (ptr != end_ && continues_number(*ptr))) return false;
        p_ = ptr;
        out = value;
        return true;
    }

    // One or more decimal digits; the value must fit an int.
    bool integer(int& out, const std::string& what) {
        const auto [ptr, ec] = portable::from_chars(p_, end_, out, 10);
        if (p_ == end_ || !is_digit(*p_) || ec != std::errc{}) {
            return fail_here(Pose_Text_Error::bad_number, what);
        }
        p_ = ptr;
        return true;
    }

    // The step index after "a$": digits, not read.
    bool skip_step_index(std::size_t step) {
        const char* q = p_;
        while (q != end_ && is_digit(*q)) ++q;
        if (q == p_) {
            return fail_here(Pose_Text_Error::bad_number,
                             "the index of step " + std::to_string(step) + " after \"a$\"");
        }
        p_ = q;
        return true;
    }

    // The entries in the written form that open a section, as many as there are (up to
    // `limit`): each holds its components in the written form with "/" between, then the
    // section's marker. They are read into out from index 0 and their count returned; the
    // first entry not in that form is left to the general reading, which reads it or says
    // what is wrong.
    template <const Section_Kind& kind, class Value>
    std::size_t written_entries(std::size_t limit, Value* out) {
        // Each component starts at most 10 characters after the one before and is read within
        // 10 characters (written_form_window); the marker after them is compared as one word.
        constexpr std::size_t window = kind.components * written_form_window + 8;
        std::size_t count = 0;
        while (count < limit && remaining() >= window) {
            if (!written_entry<kind>(p_, out[count])) break;
            ++count;
        }
        return count;
    }

    // One entry in the written form at p, then the marker: read into entry, and p moved past
    // the marker; or false. One branch for all its checks: nothing is kept until they pass.
    // The components' characters are gathered first and turned into numbers together.
    template <const Section_Kind& kind, class Value>
    static bool written_entry(const char*& p, Value& entry) {
        // A component the kind has not is read as "00.00000".
        constexpr std::uint64_t zero = pose_text::written_zeros;
        std::uint64_t characters[4] = {zero, zero, zero, zero};
        bool bad = false;
        const char* q = p;
        // Unrolled: the "/" checks and the places in the lists are then known when compiling.
#pragma GCC unroll 4
        for (int k = 0; k < kind.components; ++k) {
            if (k > 0) {
                bad |= *q != '/';
                ++q;
            }
            // Then "/" or the marker, neither of which can continue a number.
            q = written_characters(q, characters[k]);
        }
        bad |= (load_eight(q) & marker_mask<kind>) != marker_bytes<kind>;
        float c[4];
        if (!pose_text::written_values(characters[0], characters[1], characters[2], characters[3],
                                       c) ||
            bad)
            return false;
        entry = entry_value<Value>(c);
        p = q + kind.marker.size();
        return true;
    }

    // The section's marker as the low bytes of a word, and the mask of those bytes.
    template <const Section_Kind& kind>
    static constexpr std::uint64_t marker_mask = (std::uint64_t{1} << (8 * kind.marker.size())) - 1;
    template <const Section_Kind& kind>
    static constexpr std::uint64_t marker_bytes = [] {
        std::uint64_t bytes = 0;
        for (std::size_t i = kind.marker.size(); i-- > 0;)
            bytes = (bytes << 8) | static_cast<unsigned char>(kind.marker[i]);
        return bytes;
    }();

    template <class Value>
    static Value entry_value(const float (&c)[4]) {
        if constexpr (std::is_same_v<Value, glm::quat>) {
            return Value(c[3], c[0], c[1], c[2]);  // the text holds x, y, z, w
        } else {
            return Value(c[0], c[1], c[2]);
        }
    }

    // A section: entries, each "M" followed by the components separated by "/", then a lone "M"
    // and the next section's marker. Entries beyond limits.keep are read and dropped.
    template <const Section_Kind& kind, class Value>
    bool section(std::size_t step, const Entry_Limits& limits, std::vector<Value>& out) {
        // Messages are built only on failure: this loop runs for every entry of every step.
        const auto in_step = [step] { return " in step " + std::to_string(step); };
        const auto marker = [] { return "\"" + std::string(kind.marker) + "\""; };
        const auto entry = [&](std::size_t index) {
            return std::string(kind.entry_name) + " entry " + std::to_string(index) + in_step();
        };
        if (!take(kind.marker)) {
            return fail_here(Pose_Text_Error::missing_marker,
                             marker() + " opening the " + kind.entry_name + " entries" + in_step());
        }
        // Every entry takes at least 8 characters ("1/2/3POS"), so no more than this many can
        // be kept: the list is made that long at once (a header's count is not trusted) and
        // cut to the entries read at the end.
        const std::size_t room = std::min(limits.keep, remaining() / 8);
        out.resize(room);
        std::size_t count = written_entries<kind>(room, out.data());
        // After a marker, a number starts an entry; anything else means the marker was the lone
        // one.
        while (p_ != end_ && starts_number(*p_)) {
            if (count == limits.max) {
                return fail_here(Pose_Text_Error::too_many_entries,
                                 "a lone " + marker() + " closing the " +
                                     std::to_string(limits.max) + " " + kind.entry_name +
                                     " entries" + in_step());
            }
            float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int k = 0; k < kind.components; ++k) {
                if (k > 0 && !take("/")) {
                    return fail_here(
                        Pose_Text_Error::missing_marker,
                        "\"/\" before component " + std::to_string(k + 1) + " of " + entry(count));
                }
                if (!number(c[k])) {
                    return fail_here(
                        Pose_Text_Error::bad_number,
                        "a number as component " + std::to_string(k + 1) + " of " + entry(count));
                }
            }
            if (!take(kind.marker)) {
                return fail_here(Pose_Text_Error::missing_marker,
                                 marker() + " after " + entry(count));
            }
            if (count < limits.keep) {
                if (count < room) {
                    out[count] = entry_value<Value>(c);
                } else {
                    out.push_back(entry_value<Value>(c));  // not reached: see room
                }
            }
            ++count;
        }
        out.resize(std::min(count, limits.keep));
        if (!at(kind.next_marker)) {
            // Neither an entry nor the end of the section: a broken number where an entry is still
            // needed, otherwise a broken or missing marker.
            if (count < limits.min) {
                return fail_here(Pose_Text_Error::bad_number,
                                 "a number starting " + entry(count) + " after " + marker());
            }
            return fail_here(Pose_Text_Error::missing_marker,
                             "\"" + std::string(kind.next_marker) + "\" after the lone " +
                                 marker() + " closing the " + kind.entry_name + " entries" +
                                 in_step() + ", or a number starting another entry");
        }
        if (count < limits.min) {
            return fail(Pose_Text_Error::too_few_entries, offset() - kind.marker.size(),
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
                return fail_here(Pose_Text_Error::bad_number, "a number after \"TIM\"" + in_step());
            }
        }
        if (!at_end() && !at("a$")) {
            return fail_here(
                Pose_Text_Error::missing_marker,
                "\"TIM\", \"a$\" or the end of the text after the timing entries" + in_step());
        }
        return true;
    }

    bool step_opening(std::size_t step) {
        if (!take("a$")) {
            return fail_here(Pose_Text_Error::missing_marker,
                             "\"a$\" opening step " + std::to_string(step));
        }
        return skip_step_index(step);
    }

  private:
    const char* begin_;
    const char* p_;
    const char* end_;
    std::optional<Problem<Pose_Text_Error>> error_;
};

constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

}  // namespace

Pose_Text_Result<Clip> read_clip(std::string_view text) {
    Parser in(text, 0);
    if (!in.take("TC")) {
        in.fail_here(Pose_Text_Error::missing_header,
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
        if (!in.step_opening(s) || !in.section<position_section>(s, limits, step.positions) ||
            !in.section<rotation_section>(s, limits, step.rotations) ||
            !in.section<scale_section>(s, limits, step.scales) || !in.trailer(s)) {
            return in.take_error();
        }
        clip.steps.push_back(std::move(step));
    }
    return clip;
}

Pose_Text_Result<Arm_Poses> read_arm(std::string_view text, int bone_count) {
    if (bone_count < 0) {
        return problem(Pose_Text_Error::bad_bone_count, "offset 0",
                       "expected a bone count of 0 or more, found " + std::to_string(bone_count));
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
        if (!in.step_opening(s) || !in.section<position_section>(s, {1, unlimited, 1}, positions) ||
            !in.section<rotation_section>(s, {bones, unlimited, bones}, step.bone_rotations) ||
            !in.section<scale_section>(s, {0, unlimited, 0}, scales) || !in.trailer(s)) {
            return in.take_error();
        }
        step.root_position = positions.front();
        arm.steps.push_back(std::move(step));
    }
    return arm;
}

}  // namespace tumble
