// The committed story clips and arm pose text: their figures and the properties the story
// scene and the arm rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Scripts/Baked_Pose_Text.h"

namespace {

// Binary mode keeps the bytes as stored, so the lengths checked below hold on every platform. A
// file that cannot be opened gives an empty string, not an error of its own.
std::string read_asset(const std::string& name) {
    std::ifstream in(std::string(TUMBLE_ASSET_DIR) + "/poses/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What one clip text must contain. The header is the exact opening of the text, with the node
// count between its two TC markers; steps counts recorded poses, not the transitions between them;
// length is in bytes.
struct Clip_Figures {
    const char* file;
    const char* header;
    int nodes;
    std::size_t steps;
    std::size_t length;
};

constexpr Clip_Figures figures[3] = {
    {"clip_0.txt", "TC78TC", 78, 10, 70007},
    {"clip_1.txt", "TC100TC", 100, 43, 388182},
    {"clip_2.txt", "TC102TC", 102, 6, 55224},
};

// Reads and parses the three clips once for the whole suite. The tests share the results through
// the static members and only read them. A clip that fails to parse ends the setup at once,
// leaving it and the clips after it in their default state.
class Story_Clips : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        for (int c = 0; c < 3; ++c) {
            texts_[c] = read_asset(figures[c].file);
            auto read = tumble::read_clip(texts_[c]);
            ASSERT_TRUE(read.ok()) << figures[c].file << ": " << read.error().text();
            clips_[c] = std::move(read).value();
        }
    }
    static std::string texts_[3];
    static tumble::Clip clips_[3];
};
std::string Story_Clips::texts_[3];
tumble::Clip Story_Clips::clips_[3];

TEST_F(Story_Clips, Figures) {
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(figures[c].file);
        const std::string& text = texts_[c];
        EXPECT_EQ(text.size(), figures[c].length);
        // Searching backward from position 0 can match only at the very start, so this is a prefix
        // test.
        EXPECT_EQ(text.rfind(figures[c].header, 0), 0u);
        EXPECT_EQ(clips_[c].node_count, figures[c].nodes);
        ASSERT_EQ(clips_[c].steps.size(), figures[c].steps);
        // Counts the step markers in the raw text, independently of the parser, so a step that the
        // parser dropped or merged would show as a difference.
        std::size_t markers = 0;
        for (std::size_t at = text.find("a$"); at != std::string::npos;
             at = text.find("a$", at + 2))
            ++markers;
        EXPECT_EQ(markers, figures[c].steps);
        for (const tumble::Pose_Step& step : clips_[c].steps) {
            EXPECT_EQ(step.positions.size(), static_cast<std::size_t>(figures[c].nodes));
            EXPECT_EQ(step.rotations.size(), static_cast<std::size_t>(figures[c].nodes));
            EXPECT_EQ(step.scales.size(), static_cast<std::size_t>(figures[c].nodes));
        }
    }
    // A clip of n poses has n - 1 transitions: 9 + 42 + 5 = 56.
    std::size_t transitions = 0;
    for (const auto& clip : clips_) transitions += clip.steps.size() - 1;
    EXPECT_EQ(transitions, 56u);
}

// One line of printable ASCII; every number "[-]d+.ddddd", zero never signed; the step
// indices count from 0.
TEST_F(Story_Clips, NumberForm) {
    // No marker is a prefix of another, so the order of the list does not affect which one
    // matches.
    static const std::vector<std::string> markers = {"TC", "a$", "POS", "ROT", "SCAL", "TIM", "/"};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(figures[c].file);
        const std::string& t = texts_[c];
        // The lower bound excludes the space as well, so a line break or a blank anywhere in the
        // text fails here.
        ASSERT_TRUE(std::all_of(t.begin(), t.end(), [](char ch) { return ch > ' ' && ch < 127; }));
        std::size_t i = 0, numbers = 0, step = 0;
        std::string previous_marker;
        while (i < t.size()) {
            const auto m = std::find_if(markers.begin(), markers.end(), [&](const std::string& k) {
                return t.compare(i, k.size(), k) == 0;
            });
            if (m != markers.end()) {
                // The latest marker decides how the next number is judged: a node count after TC,
                // a step index after a$, a decimal otherwise. In "TC78TCa$0POS0.00000/" the 78
                // follows TC, the 0 follows a$ and 0.00000 follows POS. A slash replaces the
                // marker too, which keeps later components in the decimal branch.
                previous_marker = *m;
                i += m->size();
                continue;
            }
            std::size_t end = i;
            while (end < t.size() && (std::isdigit(static_cast<unsigned char>(t[end])) ||
                                      t[end] == '-' || t[end] == '.'))
                ++end;
            // Has to be fatal: with no character consumed, i would stay where it is and the loop
            // would never end.
            ASSERT_GT(end, i) << "unexpected character at " << i;
            const std::string number = t.substr(i, end - i);
            if (previous_marker == "TC") {
                EXPECT_EQ(number, std::to_string(figures[c].nodes));
            } else if (previous_marker == "a$") {
                EXPECT_EQ(number, std::to_string(step++)) << "at " << i;
            } else {
                const std::size_t dot = number.find('.');
                const std::size_t digits_from = number[0] == '-' ? 1 : 0;
                // For "-12.34567" the digits start at 1, the point is at 3 and the size is 9; 9 -
                // 3 = 6 covers the point and five decimals. The first search rejects a second
                // minus sign or a missing whole part, the last one a second point.
                const bool form =
                    dot != std::string::npos && dot > digits_from && number.size() - dot == 6 &&
                    number.find_first_not_of("0123456789", digits_from) == dot &&
                    number.find_first_not_of("0123456789", dot + 1) == std::string::npos;
                EXPECT_TRUE(form) << number << " at " << i;
                // Compared as text because a parsed -0.0 equals 0.0.
                EXPECT_NE(number, "-0.00000") << "at " << i;
                ++numbers;
            }
            i = end;
        }
        EXPECT_GT(numbers, 0u);
    }
}

TEST_F(Story_Clips, ClipZeroOpensAsQuoted) {
    const std::string& t = texts_[0];
    EXPECT_EQ(
        t.rfind("TC78TCa$0POS0.00000/0.00000/0.00000POS0.00000/0.00000/0.00000POS0.00000/0.02276/",
                0),
        0u);
    const std::string step_0 = t.substr(0, t.find("a$1POS"));
    // A section's marker stands before, between and after its values, so the closing POS meets the
    // opening ROT directly.
    EXPECT_NE(step_0.find("POS0.00000/0.00000/0.00000POSROT0.00000/1.00000/0.00000/0.00000ROT"),
              std::string::npos);
    EXPECT_NE(step_0.find("/0.03690ROTSCAL1.00000/1.00000/1.00000SCAL"), std::string::npos);
    const std::string ending =
        "SCAL30.00000/30.00000/30.00000SCALTIM1.00000TIM1.00000TIM1.00000TIM1.00000TIM1.00000";
    ASSERT_GE(step_0.size(), ending.size());
    EXPECT_EQ(step_0.substr(step_0.size() - ending.size()), ending);
    // If the marker were missing, step_0 would be the whole text and nothing would be left here to
    // match.
    EXPECT_EQ(t.compare(step_0.size(), 6, "a$1POS"), 0);
}

// Every step's trailer: one to five entries of 1, 1.5, 2 or 5.
TEST_F(Story_Clips, TimingTrailers) {
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(figures[c].file);
        const std::string& t = texts_[c];
        std::size_t steps = 0;
        // SCALTIM occurs where the closing scale marker meets the first time entry, once per step.
        // The 4 added below skips SCAL.
        for (std::size_t at = t.find("SCALTIM"); at != std::string::npos;
             at = t.find("SCALTIM", at + 1)) {
            // The last step has no a$ after it; the search then gives npos, which min turns into
            // the end of the text.
            const std::size_t end = std::min(t.find("a$", at), t.size());
            const std::string trailer = t.substr(at + 4, end - at - 4);
            // An entry such as TIM1.00000 is ten characters, so five entries make 50. The slicing
            // below relies on whole entries.
            ASSERT_EQ(trailer.size() % 10, 0u) << trailer;
            const std::size_t entries = trailer.size() / 10;
            EXPECT_GE(entries, 1u);
            EXPECT_LE(entries, 5u);
            for (std::size_t e = 0; e < entries; ++e) {
                const std::string entry = trailer.substr(10 * e, 10);
                EXPECT_TRUE(entry == "TIM1.00000" || entry == "TIM1.50000" ||
                            entry == "TIM2.00000" || entry == "TIM5.00000")
                    << entry;
            }
            ++steps;
        }
        EXPECT_EQ(steps, figures[c].steps);
    }
}

// The last step of a clip is the first step of the next on the nodes they share.
TEST_F(Story_Clips, NoJumpBetweenClips) {
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE("clip " + std::to_string(c) + " to clip " + std::to_string(c + 1));
        const tumble::Pose_Step& last = clips_[c].steps.back();
        const tumble::Pose_Step& first = clips_[c + 1].steps.front();
        // The bound is the earlier clip's node count, 78 and then 100; the nodes the later clip
        // adds have no counterpart to compare.
        for (int i = 0; i < clips_[c].node_count; ++i) {
            SCOPED_TRACE("node " + std::to_string(i));
            EXPECT_EQ(last.positions[i], first.positions[i]);
            EXPECT_EQ(last.scales[i], first.scales[i]);
            // Compared component by component, so a quaternion of opposite sign fails although it
            // is the same rotation.
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(last.rotations[i][k], first.rotations[i][k], 0.00001f);
        }
    }
}

TEST_F(Story_Clips, UniformScalesFromTheListedSet) {
    const std::set<float> allowed = {0.0f, 0.1f, 0.25f, 1.0f, 5.0f, 10.0f, 20.0f, 30.0f};
    std::set<float> used;
    for (const auto& clip : clips_) {
        for (const tumble::Pose_Step& step : clip.steps) {
            for (const glm::vec3& s : step.scales) {
                EXPECT_EQ(s.x, s.y);
                EXPECT_EQ(s.x, s.z);
                used.insert(s.x);
            }
        }
    }
    // Equality works both ways: an unlisted scale fails, and so does a listed one that no step
    // uses.
    EXPECT_EQ(used, allowed);
}

TEST_F(Story_Clips, ObjectsAppearOneAfterAnotherInClipOne) {
    std::vector<int> hidden;
    for (const tumble::Pose_Step& step : clips_[1].steps) {
        // Looking at x alone is enough because UniformScalesFromTheListedSet requires all three
        // components to be equal.
        hidden.push_back(
            static_cast<int>(std::count_if(step.scales.begin(), step.scales.end(),
                                           [](const glm::vec3& s) { return s.x == 0.0f; })));
    }
    EXPECT_EQ(hidden.front(), 14);
    EXPECT_EQ(hidden.back(), 1);
    // With the loop after it, this lets the count stay or fall by one per step, so going from 14
    // to 1 takes 13 of the clip's 42 transitions.
    for (std::size_t s = 1; s < hidden.size(); ++s)
        EXPECT_LE(hidden[s], hidden[s - 1]) << "step " << s;
    // Each object appears in a step of its own.
    for (std::size_t s = 1; s < hidden.size(); ++s)
        EXPECT_GE(hidden[s], hidden[s - 1] - 1) << "step " << s;
}

TEST_F(Story_Clips, TheMonkMovesEveryStep) {
    EXPECT_EQ(clips_[0].steps.front().positions[0], glm::vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(clips_[1].steps.front().positions[0], glm::vec3(0.2356f, -0.5882f, 1.2586f));
    EXPECT_EQ(clips_[2].steps.front().positions[0], glm::vec3(2.2777f, -1.6577f, 3.029f));
    for (const auto& clip : clips_) {
        // Compares within a clip only: across a boundary the position must stay the same, as
        // NoJumpBetweenClips requires.
        for (std::size_t s = 1; s < clip.steps.size(); ++s) {
            EXPECT_NE(clip.steps[s].positions[0], clip.steps[s - 1].positions[0]) << "step " << s;
        }
    }
}

TEST_F(Story_Clips, RotationsAreUnitAndBlendTheShortWay) {
    for (const auto& clip : clips_) {
        for (std::size_t s = 0; s < clip.steps.size(); ++s) {
            for (std::size_t i = 0; i < clip.steps[s].rotations.size(); ++i) {
                const glm::quat q = clip.steps[s].rotations[i];
                EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1.0f,
                            0.00001f)
                    << "step " << s << " node " << i;
                // q and -q are the same rotation, but a positive dot product with the previous
                // step means that blending their components directly takes the shorter arc. The
                // first step of a clip has no predecessor.
                if (s > 0) {
                    EXPECT_GT(glm::dot(q, clip.steps[s - 1].rotations[i]), 0.0f)
                        << "step " << s << " node " << i;
                }
            }
        }
    }
}

// The arm: five bones, the rest pose and the six requested poses.
TEST(Arm_Pose_Text, FitsTheArmRig) {
    const std::string text = read_asset("arm.txt");
    const auto arm = tumble::read_arm(text, 5);
    ASSERT_TRUE(arm.ok()) << arm.error().text();
    // Fatal because the height checks below index steps 0 to 6.
    ASSERT_GE(arm->steps.size(), 7u);
    const auto clip = tumble::read_clip(text);  // its header says how many bones it records
    ASSERT_TRUE(clip.ok()) << clip.error().text();
    EXPECT_EQ(clip->node_count, 5);
    for (const tumble::Arm_Step& step : arm->steps) {
        ASSERT_EQ(step.bone_rotations.size(), 5u);
        for (const glm::quat& q : step.bone_rotations) EXPECT_NEAR(glm::length(q), 1.0f, 0.00001f);
    }
    const auto height = [&](int s) { return arm->steps[s].root_position.y; };
    // The arm comes down out of the hole stage by stage, lowest when it catches the monk, and
    // pulls him back up into the hole.
    EXPECT_GT(height(0), 35.0f);
    EXPECT_GT(height(1), height(2));
    // Steps 2 and 3 are each held above step 4 but not ordered between themselves. Step 5 ends
    // near 8.6 + 0.6 = 9.2, against more than 35 at both ends of the movement.
    EXPECT_GT(height(2), height(4));
    EXPECT_GT(height(3), height(4));
    EXPECT_GT(height(4), height(5));
    EXPECT_GT(height(6), 35.0f);
    // Reaching the monk at the ground: the palm hangs 8.6 below the shoulder.
    EXPECT_NEAR(height(5) - 8.6f, 0.6f, 0.001f);
}

}  // namespace
