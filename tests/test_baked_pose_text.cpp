// The baked pose text reader: edge cases, refused texts, the decimal separator under a
// locale that uses ",", and agreement with the plain cut-at-every-marker reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "Scripts/Baked_Pose_Text.h"
#include "Scripts/Baked_Pose_Text_Numbers.h"
#include "reference_pose_reader.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ when the address sanitizer is on; the branch below asks Clang
// through __has_feature. That call sits in an #if of its own because a preprocessor without
// __has_feature could not parse it on the same line as the defined() test.
#define TUMBLE_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUMBLE_TEST_LSAN 1
#endif
#endif
#ifdef TUMBLE_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using tumble::Pose_Text_Error;

// Gives the float that a number's text rounds to, whatever the locale. The error code is dropped
// and the value stays 0 if nothing parses, so callers must pass a well-formed number without a
// "+".
float parse_float(const std::string& text) {
    float value = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string fixed5(float value) {
    char buffer[32];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 5);
    return std::string(buffer, end);
}

// Node i of a step built from `seed`: exact binary fractions, so that equality is exact.
glm::vec3 test_position(int seed, int i) {
    // Every component is a multiple of 1/8, so five decimals lose nothing either. Seed 1, node 2
    // gives {2, -2.5, 0.125}, written "2.00000/-2.50000/0.12500".
    return {seed * 1.5f + i * 0.25f, -0.5f - i, 0.125f * seed};
}
// Seed 0 is unit scale throughout; other seeds cycle through 0, 0.25 and 0.5 with the node, so a
// scale taken from the wrong step or a neighbouring node shows. Seed 1, node 2 gives 0.5.
glm::vec3 test_scale(int seed, int i) {
    return glm::vec3(seed == 0 ? 1.0f : 0.25f * (i % 3));
}

// A rotation about y by a different angle per node and step.
float half_angle(int seed, int i) {
    // A quaternion holds the sine and cosine of half the rotation angle, so this half goes
    // straight into both. Seed 0, node 3 gives 0.4.
    return 0.1f * static_cast<float>(i + 1) + 0.05f * static_cast<float>(seed);
}
// Returns text and not a float, because a sine is not exact in five decimals: a test has to expect
// what the written digits parse to. For seed 0, node 3 that is "0.38942", not sin(0.4).
std::string rotation_y_text(int seed, int i) {
    return fixed5(std::sin(half_angle(seed, i)));
}
std::string rotation_w_text(int seed, int i) {
    return fixed5(std::cos(half_angle(seed, i)));
}

// Gives one entry, such as "POS1.50000/-0.50000/0.00000". The marker only opens the entry; the
// caller adds the lone marker that ends the section.
std::string vector_entry(const char* marker, glm::vec3 v) {
    return marker + fixed5(v.x) + "/" + fixed5(v.y) + "/" + fixed5(v.z);
}

// One step of the test texts: `nodes` entries per section (or `rotations` rotation entries),
// a step index written as given, and `timing` trailer entries.
std::string step_text(const std::string& index, int nodes, int seed, int timing = 1,
                      int rotations = -1) {
    // Only a negative count means "as many as nodes". Zero is a real request, a step with an empty
    // rotation section, which the row for an arm of no bones uses.
    if (rotations < 0) rotations = nodes;
    // With index "0", one node and seed 0 the result is
    // "a$0POS0.00000/-0.50000/0.00000POSROT0.00000/0.09983/0.00000/0.99500ROTSCAL1.00000/1.00000/1.00000SCALTIM1.00000".
    std::string t = "a$" + index;
    for (int i = 0; i < nodes; ++i) t += vector_entry("POS", test_position(seed, i));
    // A marker with no number after it closes the section. Without it the next marker would follow
    // the last entry directly, which the reader refuses as a missing marker.
    t += "POS";
    for (int i = 0; i < rotations; ++i) {
        t += "ROT0.00000/" + rotation_y_text(seed, i) + "/0.00000/" + rotation_w_text(seed, i);
    }
    t += "ROT";
    for (int i = 0; i < nodes; ++i) t += vector_entry("SCAL", test_scale(seed, i));
    t += "SCAL";
    // The values alternate between 1 and 5 so that a long trailer is not one repeated entry. At
    // least one is needed for a readable step, since a step that ends at its closing "SCAL" is
    // refused.
    for (int k = 0; k < timing; ++k) t += k % 2 == 0 ? "TIM1.00000" : "TIM5.00000";
    return t;
}

std::string header(int nodes) {
    return "TC" + std::to_string(nodes) + "TC";
}

// Bit for bit: "-0.00000" must stay negative zero.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    // The sizes are compared first so that memcmp stays inside both buffers. Empty vectors are
    // settled before the call because their data() may be null, which memcmp must not be given. T
    // has to be plain floats without padding, as the glm types used here are.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
bool same_vectors(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b) {
    return same_bits(a, b);
}
bool same_rotations(const std::vector<glm::quat>& a, const std::vector<glm::quat>& b) {
    return same_bits(a, b);
}

// The two counts are asserted, not merely expected, because the loop indexes both clips by the
// step count of `a`. A failed assert leaves this helper only; the calling test goes on.
void expect_same_clip(const tumble::Clip& a, const tumble::Clip& b) {
    ASSERT_EQ(a.node_count, b.node_count);
    ASSERT_EQ(a.steps.size(), b.steps.size());
    for (std::size_t s = 0; s < a.steps.size(); ++s) {
        SCOPED_TRACE("step " + std::to_string(s));
        EXPECT_TRUE(same_vectors(a.steps[s].positions, b.steps[s].positions));
        EXPECT_TRUE(same_rotations(a.steps[s].rotations, b.steps[s].rotations));
        EXPECT_TRUE(same_vectors(a.steps[s].scales, b.steps[s].scales));
    }
}

void expect_same_arm(const tumble::Arm_Poses& a, const tumble::Arm_Poses& b) {
    ASSERT_EQ(a.bone_count, b.bone_count);
    ASSERT_EQ(a.steps.size(), b.steps.size());
    for (std::size_t s = 0; s < a.steps.size(); ++s) {
        SCOPED_TRACE("step " + std::to_string(s));
        // The root is a single vector and not a list, so its bytes are compared directly.
        // Comparing with == would let 0 and -0 pass as equal.
        EXPECT_EQ(
            std::memcmp(&a.steps[s].root_position, &b.steps[s].root_position, sizeof(glm::vec3)),
            0);
        EXPECT_TRUE(same_rotations(a.steps[s].bone_rotations, b.steps[s].bone_rotations));
    }
}

// Binary mode keeps the bytes as stored, so no line ending is translated. A file that cannot be
// opened gives an empty string and no error here; RoundTripOfAuthoredTexts asserts that none of
// its four files comes back empty.
std::string read_asset(const std::string& name) {
    std::ifstream in(std::string(TUMBLE_ASSET_DIR) + "/poses/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---------------------------------------------------------------------------------------------
// Edge cases, as a table: what a text gives.

enum class Field { none, position, rotation, scale };

// The rows are brace lists in the order of these fields. The defaults let a row stop after
// node_count when it checks counts alone; a row that probes a value must give all ten fields.
struct Edge_Case {
    const char* what;
    std::string text;
    int bones;  // -1: read as a clip; otherwise as an arm with this many bones
    std::size_t steps;
    int node_count;  // clips only
    int step = 0;    // the value probed: step, field, entry, component (x y z w = 0 1 2 3)
    Field field = Field::none;
    int entry = 0;
    int component = 0;
    float expected = 0.0f;
};

// Fetches the one float a row names. The step and the entry go through at(), so an index past the
// end throws and fails the test. The component is not checked: rows must keep it to 0..2 for
// vectors and 0..3 for rotations.
float probe(const tumble::Clip& clip, const Edge_Case& c) {
    const tumble::Pose_Step& s = clip.steps.at(c.step);
    switch (c.field) {
        case Field::position:
            return s.positions.at(c.entry)[c.component];
        case Field::scale:
            return s.scales.at(c.entry)[c.component];
        case Field::rotation: {
            const glm::quat q = s.rotations.at(c.entry);
            // The members are copied by name because glm can be configured to store a quaternion
            // as w, x, y, z or as x, y, z, w. Indexing it directly would tie the tables to one of
            // these layouts.
            const float xyzw[4] = {q.x, q.y, q.z, q.w};
            return xyzw[c.component];
        }
        // The test skips the probe for such rows, so this is not reached from there. Naming the
        // value and leaving out a default lets the compiler warn when Field gains a member.
        case Field::none:
            break;
    }
    return 0.0f;
}

float probe(const tumble::Arm_Poses& arm, const Edge_Case& c) {
    const tumble::Arm_Step& s = arm.steps.at(c.step);
    // An arm step has one root, so `entry` is ignored for a position. Any other field is taken as
    // a rotation: arm rows may use only `position` and `rotation`.
    if (c.field == Field::position) return s.root_position[c.component];
    const glm::quat q = s.bone_rotations.at(c.entry);
    const float xyzw[4] = {q.x, q.y, q.z, q.w};
    return xyzw[c.component];
}

// One complete step without a header, for use after header(1). Its position mixes a negative
// fraction that no float holds exactly, a zero and a whole number, so several rows can probe
// different components of the same text.
const std::string one_node_step_with_x_58820 =
    "a$0POS-0.58820/0.00000/3.00000POSROT0.00000/0.00000/0.00000/1.00000ROTSCAL1.00000/1.00000/"
    "1.00000SCALTIM1.00000";

// Each row gives the description, text, bone count, expected steps and node count, then where to
// probe and what to find there. In the TC102TC row the probe is step 0, last entry 101, x: 101 *
// 0.25 = 25.25. In the arm root row it is step 1, built from seed 3: 3 * 1.5 = 4.5. The row with
// six rotations for four bones probes entry 3, the last one kept, and expects sin(0.4) as its five
// digits parse. Rows without "a$" still expect success, with no steps.
std::vector<Edge_Case> edge_cases() {
    return {
        {"a clip text with no \"a$\" has no steps", header(78), -1, 0, 78},
        {"an arm text with no \"a$\" has no steps", header(5), 5, 0, 0},
        {"an empty arm text has no steps", "", 5, 0, 0},
        {"an arm text of other text only has no steps", "TC5TCPOS1/2/3POSROT", 5, 0, 0},
        {"header TC102TC gives 102 nodes", header(102) + step_text("0", 102, 0), -1, 1, 102, 0,
         Field::position, 101, 0, test_position(0, 101).x},
        {"header with a leading zero", "TC078TC", -1, 0, 78},
        {"the step index is not read", header(2) + step_text("7", 2, 0) + step_text("7", 2, 1), -1,
         2, 2, 1, Field::position, 1, 0, test_position(1, 1).x},
        {"\"-0.58820\" reads as -0.5882", header(1) + one_node_step_with_x_58820, -1, 1, 1, 0,
         Field::position, 0, 0, -0.5882f},
        {"\"0.00000\" reads as 0", header(1) + one_node_step_with_x_58820, -1, 1, 1, 0,
         Field::position, 0, 1, 0.0f},
        {"rotation entries hold x, y, z, w", header(1) + one_node_step_with_x_58820, -1, 1, 1, 0,
         Field::rotation, 0, 3, 1.0f},
        {"a trailer of one entry is skipped",
         header(3) + step_text("0", 3, 0, 1) + step_text("1", 3, 1, 1), -1, 2, 3, 1, Field::scale,
         2, 0, test_scale(1, 2).x},
        {"a trailer of five entries is skipped",
         header(3) + step_text("0", 3, 0, 5) + step_text("1", 3, 1, 5), -1, 2, 3, 1, Field::scale,
         2, 0, test_scale(1, 2).x},
        {"a trailer of twelve entries is skipped",
         header(3) + step_text("0", 3, 0, 12) + step_text("1", 3, 1, 12), -1, 2, 3, 1, Field::scale,
         2, 0, test_scale(1, 2).x},
        {"timing values of any number form are skipped",
         header(1) + one_node_step_with_x_58820 + "TIM-2TIM2.5e1TIM.5", -1, 1, 1, 0,
         Field::position, 0, 2, 3.0f},
        {"any decimal number with \".\" is read",
         "TC1TCa$0POS1/+2.5/-3e-1POSROT.6/0/0/.8ROTSCAL2./2./2.SCALTIM1", -1, 1, 1, 0,
         Field::position, 0, 2, -0.3f},
        {"a number without integer digits",
         "TC1TCa$0POS1/+2.5/-3e-1POSROT.6/0/0/.8ROTSCAL2./2./2.SCALTIM1", -1, 1, 1, 0,
         Field::rotation, 0, 0, 0.6f},
        {"the arm root is the first position entry",
         "TC3TC" + step_text("0", 3, 2) + step_text("1", 3, 3), 3, 2, 0, 1, Field::position, 0, 0,
         test_position(3, 0).x},
        {"an arm step with more rotations than bones keeps the first ones",
         step_text("0", 2, 0, 1, 6), 4, 1, 0, 0, Field::rotation, 3, 1,
         parse_float(rotation_y_text(0, 3))},
        {"the arm reader ignores everything before the first \"a$\"",
         "TC9TC?? POS1/2/3POS ROT" + step_text("0", 2, 4), 2, 1, 0, 0, Field::position, 0, 1,
         test_position(4, 0).y},
        {"an arm of no bones", step_text("0", 1, 0, 1, 0), 0, 1, 0},
    };
}

// Each text passes three checks: its counts, the one value its row names, and a comparison of
// every step with the plain reader. The last would catch a wrong value the row does not probe.
TEST(BakedPoseText, EdgeCases) {
    for (const Edge_Case& c : edge_cases()) {
        SCOPED_TRACE(c.what);
        if (c.bones < 0) {
            const auto clip = tumble::read_clip(c.text);
            // The lines below dereference the result, so a refused text has to end the test here,
            // with the reader's own message.
            ASSERT_TRUE(clip.ok()) << clip.error().text();
            EXPECT_EQ(clip->node_count, c.node_count);
            ASSERT_EQ(clip->steps.size(), c.steps);
            // The sections are sized independently of the probed value: each must hold exactly one
            // entry per node, in every step.
            for (const tumble::Pose_Step& step : clip->steps) {
                EXPECT_EQ(step.positions.size(), static_cast<std::size_t>(c.node_count));
                EXPECT_EQ(step.rotations.size(), static_cast<std::size_t>(c.node_count));
                EXPECT_EQ(step.scales.size(), static_cast<std::size_t>(c.node_count));
            }
            if (c.field != Field::none) {
                // Exact equality is right here, since the compiler's float literal and the reader
                // both round the same decimal to the nearest float. It does treat 0 and -0 as
                // equal; the sign of zero has its own test.
                EXPECT_EQ(probe(*clip, c), c.expected);
            }
            const auto reference = reference_pose_reader::read_clip(c.text);
            ASSERT_TRUE(reference.has_value());
            expect_same_clip(*clip, *reference);
        } else {
            const auto arm = tumble::read_arm(c.text, c.bones);
            ASSERT_TRUE(arm.ok()) << arm.error().text();
            EXPECT_EQ(arm->bone_count, c.bones);
            ASSERT_EQ(arm->steps.size(), c.steps);
            for (const tumble::Arm_Step& step : arm->steps) {
                // The bone count rules here, not the number of rotation entries in the text: six
                // entries read for four bones must leave four.
                EXPECT_EQ(step.bone_rotations.size(), static_cast<std::size_t>(c.bones));
            }
            if (c.field != Field::none) {
                EXPECT_EQ(probe(*arm, c), c.expected);
            }
            const auto reference = reference_pose_reader::read_arm(c.text, c.bones);
            ASSERT_TRUE(reference.has_value());
            expect_same_arm(*arm, *reference);
        }
    }
}

TEST(BakedPoseText, ZeroIsPositiveZero) {
    const auto clip = tumble::read_clip(header(1) + one_node_step_with_x_58820);
    ASSERT_TRUE(clip.ok());
    // The sign bit has to be asked for, because 0 == -0 holds. The value probed was written
    // "0.00000".
    EXPECT_FALSE(std::signbit(clip->steps[0].positions[0].y));
}

TEST(BakedPoseText, StepIndexDoesNotChangeTheResult) {
    const auto counted = tumble::read_clip(header(4) + step_text("0", 4, 0) + step_text("1", 4, 1) +
                                           step_text("2", 4, 2));
    // The same three steps under indices that go down, skip and have three digits. Steps must come
    // out in the order of the text, neither sorted by index nor placed at it.
    const auto odd = tumble::read_clip(header(4) + step_text("9", 4, 0) + step_text("0", 4, 1) +
                                       step_text("123", 4, 2));
    ASSERT_TRUE(counted.ok());
    ASSERT_TRUE(odd.ok());
    expect_same_clip(*counted, *odd);
}

TEST(BakedPoseText, TrailerLengthDoesNotChangeTheResult) {
    const auto short_trailers =
        tumble::read_clip(header(4) + step_text("0", 4, 0, 1) + step_text("1", 4, 1, 1));
    // The second trailer has 40 entries, so a reader that looked for the next step at a fixed
    // distance, or stopped after a set number of entries, would differ here.
    const auto long_trailers =
        tumble::read_clip(header(4) + step_text("0", 4, 0, 5) + step_text("1", 4, 1, 40));
    ASSERT_TRUE(short_trailers.ok());
    ASSERT_TRUE(long_trailers.ok());
    expect_same_clip(*short_trailers, *long_trailers);
}

TEST(BakedPoseText, QuaternionComponentsKeepTheirPlaces) {
    // Four different values, so any swap of places shows. Their squares add up to 0.95 and not 1,
    // so a reader that normalised would change all four.
    const auto clip =
        tumble::read_clip("TC1TCa$0POS0/0/0POSROT0.1/0.2/0.3/0.9ROTSCAL1/1/1SCALTIM1");
    ASSERT_TRUE(clip.ok());
    const glm::quat q = clip->steps[0].rotations[0];
    EXPECT_EQ(q.x, 0.1f);
    EXPECT_EQ(q.y, 0.2f);
    EXPECT_EQ(q.z, 0.3f);
    EXPECT_EQ(q.w, 0.9f);  // as written: not normalised
}

// Every number, in the written form ("[-]d.ddddd", "[-]dd.ddddd") or any other, reads as
// std::from_chars reads it, bit for bit. The shipped texts' numbers are compared with the
// plain reader's (which uses from_chars) in AgreesWithTheCutAtEveryMarkerReader.
TEST(BakedPoseText, NumbersAreTheNearestFloat) {
    // Among the others, 16777216 is 2^24, beyond which a float cannot hold every whole number:
    // 16777217 has to round. 167.77215 and 167.77216 put the same limit into the digits of a
    // number with five decimals.
    std::vector<std::string> numbers = {
        // Near the written form: one character more or less, another point or sign.
        "0.00000", "-0.00000", "0.00001", "-0.00001", "99.99999", "-99.99999", "09.50000",
        "10.00000", "0.99999", "1.000001", "1.0000", "1.00000e1", "-1.00000E-1", "100.00000",
        "+1.00000", "1.50000", "2.50000", "0.5", "7.", ".25000",
        // Others.
        "16777216", "16777217", "167.77215", "167.77216", "0.1", "123456789.12345", "3.4028234e38",
        "1e-38", "0.000000000001", "99999.99999", "-45.50000", "00012.5"};
    // The unsigned product wraps, which scatters the values over the range yet gives the same list
    // on each run. For k = 1 the product is 2654435761, and modulo 50000000 that leaves 4435761,
    // written "44.35761". Every third number is negative; k = 0 gives "-0.00000".
    for (std::uint32_t k = 0; k < 20000; ++k) {
        // Mantissas from 0 to 100.00000 (the written form) and to 500.00000.
        const std::uint32_t m = (k * 2654435761u) % (k % 2 == 0 ? 10000000u : 50000000u);
        // The remainder loses its leading zeros when turned into text, so they are put back: m =
        // 4400007 has remainder 7, gets four zeros in front and becomes "44.00007". Without them
        // it would read as 44.7.
        numbers.push_back(std::string(k % 3 == 0 ? "-" : "") + std::to_string(m / 100000) + "." +
                          std::string(5 - std::to_string(m % 100000).size(), '0') +
                          std::to_string(m % 100000));
    }
    for (const std::string& n : numbers) {
        SCOPED_TRACE(n);
        float expected = 0.0f;
        // from_chars takes a "-" but not a "+", so the comparison value starts one character later
        // when the number has one. The reader under test is still given the whole text.
        std::from_chars(n.data() + (n[0] == '+'), n.data() + n.size(), expected);  // no "+"
        const auto clip =
            tumble::read_clip("TC1TCa$0POS" + n + "/0/0POSROT0/0/0/1ROTSCAL1/1/1SCALTIM1");
        ASSERT_TRUE(clip.ok()) << clip.error().text();
        const float read = clip->steps[0].positions[0].x;
        // Bytes are compared so that the sign of zero counts: "-0.00000" must not read as 0.
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << read << " vs " << expected;
    }
}

// Whole entries of numbers near the written form, alone and among written neighbours, in every
// section, with room after them for the shortcut that reads an entry at once: each component
// reads as from_chars reads it, and a text it cannot take is read by the general reader.
TEST(BakedPoseText, EntriesReadAsTheirNumbers) {
    const std::vector<std::string> numbers = {
        "0.00000",  "-0.00000",  "7.12345", "-7.12345",  "42.00001",   "-42.00001", "99.99999",
        "09.50000", "1.000001",  "1.0000",  "100.00000", "-100.00000", "+1.00000",  ".25000",
        "-.25000",  "1.00000e1", "0.5",     "7.",        "5",          "-05.00000"};
    // Fifty characters, used twice below, so that 100 follow the closing "SCAL". Timing entries
    // serve as the filler because the reader skips them, however many there are; any other text
    // there would be refused.
    const std::string padding = "TIM1.00000TIM1.00000TIM1.00000TIM1.00000TIM1.00000";
    for (const std::string& n : numbers) {
        float expected = 0.0f;
        std::from_chars(n.data() + (n[0] == '+'), n.data() + n.size(), expected);  // no "+"
        // Place 3 exists in rotations alone. For it the vector entries consist of neighbours only,
        // which checks them as wholly written entries.
        for (int place = -1; place < 4; ++place) {  // -1: every component n
            SCOPED_TRACE(n + " in component " + std::to_string(place));
            // Gives the number under test at its place and the neighbour elsewhere. The neighbours
            // vary in sign and in one or two integer digits, so the number starts at a different
            // distance from its marker from one place to the next.
            const auto at = [&](int k, const char* neighbour) {
                return place < 0 || place == k ? n : std::string(neighbour);
            };
            const std::string text =
                "TC1TCa$0POS" + at(0, "-1.25000") + "/" + at(1, "12.50000") + "/" +
                at(2, "0.00001") + "POSROT" + at(0, "0.70711") + "/" + at(1, "-0.70711") + "/" +
                at(2, "10.00000") + "/" + at(3, "-99.99999") + "ROTSCAL" + at(0, "1.00000") + "/" +
                at(1, "-2.00000") + "/" + at(2, "3.00000") + "SCAL" + padding + padding;
            const auto clip = tumble::read_clip(text);
            const auto plain = reference_pose_reader::read_clip(text);
            ASSERT_TRUE(clip.ok()) << clip.error().text();
            ASSERT_TRUE(plain.has_value());
            // This comparison covers the neighbours as well. The loop below looks only at the
            // components that hold the number and checks them against from_chars directly, without
            // relying on the plain reader.
            expect_same_clip(*clip, *plain);
            const tumble::Pose_Step& step = clip->steps.at(0);
            const glm::quat r = step.rotations.at(0);
            // One row per section, four columns wide for the rotation. The last column of the
            // vector rows is filler and is not compared, since the inner loop stops at 3 for them.
            const float read[3][4] = {
                {step.positions[0].x, step.positions[0].y, step.positions[0].z, 0},
                {r.x, r.y, r.z, r.w},
                {step.scales[0].x, step.scales[0].y, step.scales[0].z, 0}};
            for (int section = 0; section < 3; ++section)
                for (int k = 0; k < (section == 1 ? 4 : 3); ++k) {
                    if (place < 0 || place == k) {
                        EXPECT_EQ(std::memcmp(&read[section][k], &expected, sizeof expected), 0)
                            << "section " << section << ": " << read[section][k];
                    }
                }
        }
    }
}

// The written form's value is the nearest float for every one of its digit strings, both signs:
// the quotient of two floats held exactly, rounded once, is that nearest float. The same for
// the characters of each number ("dd.ddddd"), one at a time and four at a time.
TEST(BakedPoseText, WrittenFormIsTheNearestFloatForAllItsDigits) {
    namespace pt = tumble::pose_text;
    // Comparing the bit patterns tells -0 from 0, which the digit string 0 needs: its negative
    // must come out as negative zero.
    const auto bits = [](float f) { return tumble::portable::bit_cast<std::uint32_t>(f); };
    // "dd.ddddd" of m, the first character in the lowest byte.
    const auto characters = [](std::uint32_t m) {
        // Eight characters and the closing zero, which fits as long as m is below 10000000. The
        // two-digit field keeps the point in place 2 for small numbers too: m = 5 gives
        // "00.00005".
        char text[9];
        std::snprintf(text, sizeof text, "%02u.%05u", m / 100000, m % 100000);
        std::uint64_t word = 0;
        // Running from the last character to the first leaves the first in the lowest byte,
        // whatever the byte order of the machine; a memcpy of the text would depend on it.
        // "12.34567" becomes 0x37363534332E3231 with '1' (0x31) at the bottom.
        for (int i = 7; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(text[i]);
        return word;
    };
    // Four neighbouring values of m are collected here before they are read together. The digits
    // are kept beside the characters so that each lane's expected value can be worked out
    // afterwards.
    std::uint64_t group[4] = {};
    std::uint32_t group_digits[4] = {};
    for (std::uint32_t m = 0; m < pt::written_digits_limit; ++m) {
        // Whole numbers up to 16777216 and 1e5 are exact as floats, so the division is the one
        // step that rounds. This holds only while the limit stays within that range.
        const float nearest = static_cast<float>(m) / 1e5f;
        if (bits(pt::written_value(m, false)) != bits(nearest) ||
            bits(pt::written_value(m, true)) != bits(-nearest)) {
            FAIL() << "digits " << m << ": " << pt::written_value(m, false) << " instead of "
                   << nearest;
        }
        const std::uint64_t c = characters(m);
        float one = 0.0f, minus_one = 0.0f;
        // The characters carry no sign; it is passed as a mark set in the same word. The order of
        // the conditions matters: both calls must have filled `one` and `minus_one` before their
        // bits are compared.
        if (!pt::written_value_of(c, one) ||
            !pt::written_value_of(c | pt::negative_mark, minus_one) || bits(one) != bits(nearest) ||
            bits(minus_one) != bits(-nearest)) {
            FAIL() << "characters of " << m << ": " << one << ", " << minus_one;
        }
        // Four at a time, a different lane negative from one group to the next.
        const std::uint32_t lane = m % 4;
        // The group number modulo 5 picks the negative lane, and 4 picks none. For m = 4 to 7 the
        // group is 1, so m = 5 in lane 1 is negative; for m = 16 to 19 all four stay positive. A
        // sign that leaked into another lane would show.
        group[lane] = (m / 4) % 5 == lane ? c | pt::negative_mark : c;
        group_digits[lane] = m;
        if (lane == 3) {
            float four[4];
            if (!pt::written_values(group[0], group[1], group[2], group[3], four))
                FAIL() << "four characters up to " << m << " refused";
            for (std::uint32_t i = 0; i < 4; ++i) {
                const float n = static_cast<float>(group_digits[i]) / 1e5f;
                // The same rule as when the group was filled decides which lane should be
                // negative; the two must be changed together.
                if (bits(four[i]) != bits((m / 4) % 5 == i ? -n : n))
                    FAIL() << "four characters: " << group_digits[i] << " read as " << four[i];
            }
        }
    }
}

// Characters that are no written number, one byte wrong in each place, are refused one at a
// time and in every lane of four.
TEST(BakedPoseText, WrittenCharactersThatAreNoNumberAreRefused) {
    namespace pt = tumble::pose_text;
    const std::uint64_t good = 0x3736'3534'332E'3231;  // "12.34567"
    const unsigned char digit_places[] = {'0', '9'};
    // "/" and ":" stand just before "0" and just after "9" in ASCII, where a range check is easily
    // one off. 0xB0 and 0xB9 are "0" and "9" with bit 7 set, which a check that masks that bit
    // would let through.
    const unsigned char wrong[] = {'/', ':', '-', '.', ' ', 0x00, 0xB0, 0xB9, 0xFF, 'a'};
    for (int place = 0; place < 8; ++place) {
        std::vector<unsigned char> bytes(std::begin(wrong), std::end(wrong));
        // Place 2 is where the point belongs, so "." is no error there and leaves the list, while
        // digits become wrong and join it.
        if (place == 2) {
            bytes.erase(std::find(bytes.begin(), bytes.end(), '.'));
            bytes.insert(bytes.end(), std::begin(digit_places), std::end(digit_places));
        }
        for (const unsigned char b : bytes) {
            SCOPED_TRACE("byte " + std::to_string(b) + " in place " + std::to_string(place));
            // Place 0 is the lowest byte. For place 2 the mask clears bits 16 to 23, and with b =
            // '9' the characters become "12934567".
            const std::uint64_t mask = std::uint64_t{0xFF} << (8 * place);
            const std::uint64_t c = (good & ~mask) | (std::uint64_t{b} << (8 * place));
            float out = 0.0f;
            EXPECT_FALSE(pt::written_value_of(c, out));
            float four[4];
            // The bad characters visit each lane in turn beside three good ones: one bad lane must
            // be enough to refuse the whole group.
            EXPECT_FALSE(pt::written_values(c, good, good, good, four));
            EXPECT_FALSE(pt::written_values(good, c, good, good, four));
            EXPECT_FALSE(pt::written_values(good, good, c, good, four));
            EXPECT_FALSE(pt::written_values(good, good, good, c, four));
        }
    }
    float four[4];
    // The unspoiled characters are accepted, so the refusals above come from the changed byte and
    // not from the rest. The mark in the second lane must turn that value negative and leave its
    // neighbour alone.
    ASSERT_TRUE(pt::written_values(good, good | pt::negative_mark, good, good, four));
    EXPECT_EQ(four[0], 12.34567f);
    EXPECT_EQ(four[1], -12.34567f);
}

// ---------------------------------------------------------------------------------------------
// Refused texts, as a table. "|" marks the offset where the error is reported; it is removed
// from the text before reading.

struct Malformed_Case {
    const char* what;
    std::string marked_text;
    int bones;  // -1: read as a clip
    Pose_Text_Error kind;
};

// Two valid one-node steps, for rows whose error lies outside them: in the header, in a later step
// or after the last trailer.
const std::string good_step_1 = step_text("0", 1, 0);
const std::string good_step_1_b = step_text("1", 1, 1);

// The mark follows one scheme. A bad number is reported at its first character, so "2.5.1" is
// marked before the 2. A missing marker or separator is reported where it should have stood:
// "0.12:45" reads 0.12 and fails at the colon. Too few entries are reported at the closing marker
// that came early, too many just after the marker of the extra entry. The arm rows show that a
// broken scale is refused although an arm step keeps no scales.
std::vector<Malformed_Case> malformed_cases() {
    using K = Pose_Text_Error;
    // In the row with the byte above 127 the literal is split after \xAE on purpose. A hex escape
    // takes in every hex digit that follows, so the 34567 would become part of it if it stood in
    // the same literal.
    return {
        {"an empty clip text", "|", -1, K::missing_header},
        {"a clip text without its header", "|" + good_step_1, -1, K::missing_header},
        {"a clip text with text before its header", "|xTC1TC" + good_step_1, -1, K::missing_header},
        {"a node count that is not a number", "TC|xTC" + good_step_1, -1, K::bad_number},
        {"a negative node count", "TC|-1TC", -1, K::bad_number},
        {"a node count too large for an int", "TC|99999999999TC", -1, K::bad_number},
        {"a header without its closing TC", "TC1|" + good_step_1, -1, K::missing_marker},
        {"text between the header and the first step", "TC1TC|x" + good_step_1, -1,
         K::missing_marker},
        {"a step without an index", "TC1TCa$|POS1/2/3POSROT0/0/0/1ROTSCAL1/1/1SCALTIM1", -1,
         K::bad_number},
        {"a step without positions", "TC1TCa$0|ROT0/0/0/1ROTSCAL1/1/1SCALTIM1", -1,
         K::missing_marker},
        {"a position section without its lone closing marker",
         "TC1TCa$0POS1/2/3|ROT0/0/0/1ROTSCAL1/1/1SCALTIM1", -1, K::missing_marker},
        {"a position entry of two components", "TC1TCa$0POS1/2|POSROT0/0/0/1ROTSCAL1/1/1SCALTIM1",
         -1, K::missing_marker},
        {"a rotation entry of three components", "TC1TCa$0POS1/2/3POSROT0/0/1|ROTSCAL1/1/1SCALTIM1",
         -1, K::missing_marker},
        {"a position entry of four components",
         "TC1TCa$0POS1/2/3|/4POSROT0/0/0/1ROTSCAL1/1/1SCALTIM1", -1, K::missing_marker},
        {"a step without scales", "TC1TCa$0POS1/2/3POSROT0/0/0/1ROT|TIM1", -1, K::missing_marker},
        {"a step without a trailer", "TC1TCa$0POS1/2/3POSROT0/0/0/1ROTSCAL1/1/1SCAL|", -1,
         K::missing_marker},
        {"a broken second step",
         "TC1TC" + good_step_1 + "a$1POS1/2/3POSROT0/0/0/1ROT|SCL1/1/1SCALTIM1", -1,
         K::missing_marker},
        {"text after the last trailer", "TC1TC" + good_step_1 + good_step_1_b + "|x", -1,
         K::missing_marker},
        {"fewer positions than nodes",
         "TC2TCa$0POS1/2/3|POSROT0/0/0/1ROT0/0/0/1ROTSCAL1/1/1SCAL1/1/1SCALTIM1", -1,
         K::too_few_entries},
        {"fewer rotations than nodes",
         "TC2TCa$0POS1/2/3POS1/2/3POSROT0/0/0/1|ROTSCAL1/1/1SCAL1/1/1SCALTIM1", -1,
         K::too_few_entries},
        {"fewer scales than nodes",
         "TC2TCa$0POS1/2/3POS1/2/3POSROT0/0/0/1ROT0/0/0/1ROTSCAL1/1/1|SCALTIM1", -1,
         K::too_few_entries},
        {"more positions than nodes", "TC1TCa$0POS1/2/3POS|4/5/6POSROT0/0/0/1ROTSCAL1/1/1SCALTIM1",
         -1, K::too_many_entries},
        {"a number that does not parse", "TC1TCa$0POS|x/2/3POSROT0/0/0/1ROTSCAL1/1/1SCALTIM1", -1,
         K::bad_number},
        {"a number with two points", "TC1TCa$0POS1/|2.5.1/3POSROT0/0/0/1ROTSCAL1/1/1SCALTIM1", -1,
         K::bad_number},
        {"a number with a broken exponent", "TC1TCa$0POS1/2/|3e+POSROT0/0/0/1ROTSCAL1/1/1SCALTIM1",
         -1, K::bad_number},
        {"a number out of range", "TC1TCa$0POS1/2/3POSROT0/0/0/|1e999ROTSCAL1/1/1SCALTIM1", -1,
         K::bad_number},
        {"a lone minus sign", "TC1TCa$0POS1/2/3POSROT0/0/0/1ROTSCAL|-/1/1SCALTIM1", -1,
         K::bad_number},
        {"a decimal comma", "TC1TCa$0POS1/2/3POSROT0/0/0/1ROTSCAL|0,5/1/1SCALTIM1", -1,
         K::bad_number},
        // The five fraction digits are tested eight bytes at a time: the characters just past
        // "9" are no digits.
        {"a colon among the fraction digits",
         "TC1TCa$0POS0.12|:45/2/3POSROT0/0/0/1ROTSCAL1/1/1SCALTIM1", -1, K::missing_marker},
        {"a question mark as the last fraction digit",
         "TC1TCa$0POS1/2/3POSROT0.1234|?/0/0/1ROTSCAL1/1/1SCALTIM1", -1, K::missing_marker},
        // Entries in the written form with room after them are read at once: their markers
        // and separators are checked there too.
        {"a written entry followed by a broken marker",
         "TC1TCa$0POS1.00000/-2.00000/3.00000|POTROT0.00000/0.00000/0.00000/1.00000ROTSCAL1/1/"
         "1SCALTIM1.00000TIM1.00000",
         -1, K::missing_marker},
        {"a written rotation entry with a broken separator",
         "TC1TCa$0POS1/2/3POSROT0.00000/-0.50000|:0.00000/1.00000ROTSCAL1.00000/1.00000/1.00000"
         "SCALTIM1.00000TIM1.00000TIM1.00000",
         -1, K::missing_marker},
        // A byte with bit 7 set where a number's point goes is not read as a marked point.
        {"a byte above 127 in place of a point",
         "TC1TCa$0POS12|\xAE"
         "34567/-2.00000/3.00000POSROT0.00000/0.00000/0.00000/1.00000ROTSCAL"
         "1.00000/1.00000/1.00000SCALTIM1.00000TIM1.00000TIM1.00000",
         -1, K::missing_marker},
        {"a timing entry without a number", "TC1TCa$0POS1/2/3POSROT0/0/0/1ROTSCAL1/1/1SCALTIM|", -1,
         K::bad_number},
        {"an arm step without positions", "a$0|POSROT0/0/0/1ROTSCALTIM1", 1, K::too_few_entries},
        {"an arm step with fewer rotations than bones",
         "a$0POS1/2/3POSROT0/0/0/1ROT0/0/0/1|ROTSCALTIM1", 3, K::too_few_entries},
        {"a broken arm step after the first a$", "junk a$0|xPOS1/2/3POSROT0/0/0/1ROTSCALTIM1", 1,
         K::missing_marker},
        {"an arm rotation that does not parse", "a$0POS1/2/3POSROT0/0/|zero/1ROTSCALTIM1", 1,
         K::bad_number},
        {"an arm text with a broken scale", "a$0POS1/2/3POSROT0/0/0/1ROTSCAL1/|/1SCALTIM1", 1,
         K::bad_number},
    };
}

TEST(BakedPoseText, MalformedTextsAreRefusedWithTheirError) {
    for (const Malformed_Case& c : malformed_cases()) {
        SCOPED_TRACE(c.what);
        const std::size_t offset = c.marked_text.find('|');
        ASSERT_NE(offset, std::string::npos);
        // Everything before the mark stays, so the mark's index is also the offset in the text
        // that is read: "TC|-1TC" becomes "TC-1TC" with the error at offset 2.
        const std::string text = c.marked_text.substr(0, offset) + c.marked_text.substr(offset + 1);
        // Generic because the two readers return different result types. The ASSERT leaves the
        // lambda alone, which keeps error() from being called on a success and still lets the
        // remaining rows run.
        const auto expect_refused = [&](const auto& result) {
            ASSERT_FALSE(result.ok());  // no partial result
            const auto& error = result.error();
            EXPECT_EQ(error.kind, c.kind) << error.text();
            EXPECT_EQ(error.where, "offset " + std::to_string(offset)) << error.text();
            // rfind with position 0 can match at the start alone, so this asks whether the message
            // begins with "expected ".
            EXPECT_EQ(error.message.rfind("expected ", 0), 0u) << error.message;
            EXPECT_NE(error.message.find("found"), std::string::npos) << error.message;
        };
        if (c.bones < 0) {
            expect_refused(tumble::read_clip(text));
        } else {
            expect_refused(tumble::read_arm(text, c.bones));
        }
    }
}

TEST(BakedPoseText, ErrorTextNamesOffsetAndExpectation) {
    const auto r =
        tumble::read_clip("TC2TCa$0POS1/2/3POSROT0/0/0/1ROT0/0/0/1ROTSCAL1/1/1SCAL1/1/1SCALTIM1");
    ASSERT_FALSE(r.ok());
    // The early "POS" stands at 16: 5 characters of header, 3 of "a$0", 3 of "POS" and 5 of
    // "1/2/3". The quoted piece is the next 16 characters, with "..." for the text that goes on.
    EXPECT_EQ(r.error().text(),
              "offset 16: expected 2 position entries in step 0 (only 1 before the closing "
              "\"POS\"), found \"POSROT0/0/0/1ROT...\"");
}

// This cannot be a table row, because the tables use -1 to mean "read as a clip". The text itself
// is a good step, so the refusal comes from the count alone.
TEST(BakedPoseText, NegativeBoneCountIsRefused) {
    const auto r = tumble::read_arm(good_step_1, -1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, Pose_Text_Error::bad_bone_count);
    EXPECT_EQ(r.error().where, "offset 0");
}

// ---------------------------------------------------------------------------------------------
// A locale that writes "0,5" must not change what "0.5" reads as.

// glibc's setlocale keeps a small allocation of its own once LOCPATH is set; the leak checker
// is told not to count what is allocated while the locale changes.
struct Leak_Check_Pause {
#ifdef TUMBLE_TEST_LSAN
    // The leak checker ignores what is allocated while this object lives. Without the sanitizer
    // the struct is empty, hence the [[maybe_unused]] where it is created.
    __lsan::ScopedDisabler disabler;
#endif
};

// Sets the process locale (C and C++) to one that uses "," for the duration of a test.
class Comma_Locale {
  public:
    // Tries the installed locales first and builds one only if none will do. If that fails too,
    // the constructor returns with name_ empty and the locale unchanged; the test must look at
    // name() before relying on the comma.
    Comma_Locale() {
        [[maybe_unused]] const Leak_Check_Pause pause;
        // A null name asks for the current locale without changing it. The answer is copied into a
        // string because later setlocale calls may overwrite the buffer it points to, and the
        // destructor needs it at the end.
        previous_c_ = std::setlocale(LC_ALL, nullptr);
        previous_cpp_ = std::locale();
        for (const char* name :
             {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8",
              "es_ES.UTF-8", "it_IT.UTF-8", "pt_BR.UTF-8", "nl_NL.UTF-8"}) {
            if (use(name)) return;
        }
        // None installed: build one with localedef into a private directory, if the tool is there.
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / "tumble_test_locales";
        const std::filesystem::path compiled = dir / "de_DE.UTF-8";
        // The numeric part stands for a finished build. The directory is left in place afterwards,
        // so later runs find it and skip localedef.
        if (!std::filesystem::exists(compiled / "LC_NUMERIC")) {
            // Built under a name of this process's own, then moved into place, so that test runs
            // side by side do not write the same files.
            std::filesystem::create_directories(dir);
            const std::filesystem::path building = dir / ("building." + std::to_string(getpid()));
            const std::string command =
                "localedef -i de_DE -f UTF-8 '" + building.string() + "' >/dev/null 2>&1";
            // The tool is looked for first, then run; if either step fails no locale is set and
            // the test is skipped.
            if (std::system("command -v localedef >/dev/null 2>&1") != 0 ||
                std::system(command.c_str()) != 0)
                return;
            std::error_code ignored;
            std::filesystem::rename(building, compiled,
                                    ignored);  // fails harmlessly if another run won
            std::filesystem::remove_all(building, ignored);
            // What counts is that a compiled locale is in place now, whether this process or one
            // beside it moved it there.
            if (!std::filesystem::exists(compiled / "LC_NUMERIC")) return;
        }
        // glibc looks for locales in the directory LOCPATH names. A value already set by the user
        // is left alone, and the flag records whether the destructor has one to remove.
        set_locpath_ = std::getenv("LOCPATH") == nullptr;
        if (set_locpath_) setenv("LOCPATH", dir.c_str(), 1);
        // The name must match the directory built above, since glibc looks for it under LOCPATH.
        use("de_DE.UTF-8");
    }
    // Runs on every way out of the test, a skip or a failed ASSERT included, so that later tests
    // do not inherit the comma.
    ~Comma_Locale() {
        [[maybe_unused]] const Leak_Check_Pause pause;
        std::setlocale(LC_ALL, previous_c_.c_str());
        std::locale::global(previous_cpp_);
        if (set_locpath_) unsetenv("LOCPATH");
    }
    const std::string& name() const { return name_; }

  private:
    // All checks come before the first change, so a false result leaves the process locale as it
    // was and the next name can be tried.
    bool use(const char* name) {
        try {
            // Throws std::runtime_error if the system has no such locale, which the handler below
            // turns into "try the next one".
            const std::locale loc(name);
            // Having the name is not enough: a locale installed with a different decimal point
            // would make the test pass without testing anything.
            if (std::use_facet<std::numpunct<char>>(loc).decimal_point() != ',') return false;
            if (std::setlocale(LC_ALL, name) == nullptr) return false;
            // The C++ locale is set besides the C one, so that a reader built on streams would be
            // caught as well as one built on strtof.
            std::locale::global(loc);
            name_ = name;
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    }

    std::string previous_c_;
    std::locale previous_cpp_;
    std::string name_;
    // True only if the constructor set LOCPATH itself; otherwise the destructor would remove the
    // user's own setting.
    bool set_locpath_ = false;
};

TEST(BakedPoseText, NumbersReadTheSameUnderACommaLocale) {
    const std::string text = header(1) + one_node_step_with_x_58820;
    const std::string arm_text = read_asset("arm.txt");
    // Both texts are read before the locale changes, which gives the results to compare with.
    // `comma` must therefore be created after these lines.
    const auto before_clip = tumble::read_clip(text);
    const auto before_arm = tumble::read_arm(arm_text, 5);
    ASSERT_TRUE(before_clip.ok());
    ASSERT_TRUE(before_arm.ok());

    const Comma_Locale comma;
    if (comma.name().empty())
        GTEST_SKIP() << "no locale with a decimal comma is installed or can be built";
    // This and the strtof check below prove the switch took effect. Without them, equal results
    // could simply mean that nothing had changed.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // The locale really does change what the C library reads: strtof stops at the ".".
    EXPECT_EQ(std::strtof("0.5", nullptr), 0.0f);

    const auto clip = tumble::read_clip(text);
    ASSERT_TRUE(clip.ok()) << clip.error().text();
    EXPECT_EQ(clip->steps[0].positions[0].x, -0.5882f);
    EXPECT_EQ(clip->steps[0].positions[0].y, 0.0f);
    expect_same_clip(*clip, *before_clip);
    const auto arm = tumble::read_arm(arm_text, 5);
    ASSERT_TRUE(arm.ok()) << arm.error().text();
    expect_same_arm(*arm, *before_arm);
}

// ---------------------------------------------------------------------------------------------
// Round trip: a text written by the pose author, read and written again in the same number form,
// is the same text (the timing trailers, which the reader skips, taken out of both).

std::string without_trailers(const std::string& text) {
    // Copies the text in pieces, leaving out each stretch from a "TIM" to the next "a$" or to the
    // end. "a$0xTIM1TIM5a$1yTIM1" becomes "a$0xa$1y". A whole run of timing entries goes at once,
    // because the search resumes at the next step.
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find("TIM"); at != std::string::npos; at = text.find("TIM", from)) {
        out.append(text, from, at - from);
        const std::size_t next_step = text.find("a$", at);
        // After the last trailer this is the text's length, so the final append adds nothing;
        // append allows a start equal to the length. A text with no "TIM" is copied whole by that
        // same append.
        from = next_step == std::string::npos ? text.size() : next_step;
        if (next_step == std::string::npos) break;
    }
    out.append(text, from, std::string::npos);
    return out;
}

// Writes a clip in the form step_text uses, but without trailers, because a Clip has none to give
// back. Steps are numbered by position, so the result equals a source text only if that one counts
// its steps from 0.
std::string write_back(const tumble::Clip& clip) {
    std::string t = header(clip.node_count);
    for (std::size_t s = 0; s < clip.steps.size(); ++s) {
        const tumble::Pose_Step& step = clip.steps[s];
        t += "a$" + std::to_string(s);
        for (const glm::vec3& p : step.positions) t += vector_entry("POS", p);
        t += "POS";
        for (const glm::quat& q : step.rotations) {
            // Members are written by name in the text's order x, y, z, w, independent of how glm
            // stores them.
            t += "ROT" + fixed5(q.x) + "/" + fixed5(q.y) + "/" + fixed5(q.z) + "/" + fixed5(q.w);
        }
        t += "ROT";
        for (const glm::vec3& v : step.scales) t += vector_entry("SCAL", v);
        t += "SCAL";
    }
    return t;
}

TEST(BakedPoseText, RoundTripOfAuthoredTexts) {
    for (const char* name : {"clip_0.txt", "clip_1.txt", "clip_2.txt", "arm.txt"}) {
        SCOPED_TRACE(name);
        const std::string text = read_asset(name);
        ASSERT_FALSE(text.empty());
        const auto clip = tumble::read_clip(text);  // the arm text has a header too
        ASSERT_TRUE(clip.ok()) << clip.error().text();
        // Five decimals survive the trip through a float while the numbers stay below 128: floats
        // there are at most 0.0000077 apart, so rounding moves a value by no more than 0.0000039,
        // less than half of 0.00001, and writing it gives the same digits. An entry lost, swapped
        // or put in the wrong step would change the text.
        EXPECT_EQ(write_back(*clip), without_trailers(text));
    }
}

TEST(BakedPoseText, AgreesWithTheCutAtEveryMarkerReader) {
    for (const char* name : {"clip_0.txt", "clip_1.txt", "clip_2.txt"}) {
        SCOPED_TRACE(name);
        const std::string text = read_asset(name);
        const auto fast = tumble::read_clip(text);
        const auto plain = reference_pose_reader::read_clip(text);
        ASSERT_TRUE(fast.ok()) << fast.error().text();
        ASSERT_TRUE(plain.has_value());
        expect_same_clip(*fast, *plain);
    }
    const std::string arm = read_asset("arm.txt");
    // The same text is read for each bone count. Rotations beyond the count are dropped but still
    // have to be read past, so each count stops keeping entries at a different point.
    for (int bones = 0; bones <= 5; ++bones) {
        const auto fast = tumble::read_arm(arm, bones);
        const auto plain = reference_pose_reader::read_arm(arm, bones);
        ASSERT_TRUE(fast.ok()) << fast.error().text();
        ASSERT_TRUE(plain.has_value());
        expect_same_arm(*fast, *plain);
    }
}

}  // namespace
