// The developer aid that reports scripted hits to the spawner.
#include <cstdlib>

#include "Scripts/Dev_Hit_Key.h"
#include "engine/log.h"
#include "test_target_ring_world.h"

using namespace tumble;
using namespace tumble::testing;

namespace {

TEST(Dev_Hits, ParsesFrameIndexPairsAndLeavesOutTheRest) {
    std::vector<std::string_view> bad;
    // Blanks around the numbers are tolerated, and the empty item between the two commas is
    // dropped without being reported. Frame 0 is refused although it is a number, so 0:4 lands in
    // the bad list.
    auto hits = Dev_Hit_Key::parse("60:3, 120 : 5,,x:2,0:4,90:,200:9", &bad);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].frame, 60);
    EXPECT_EQ(hits[0].index, 3);
    EXPECT_EQ(hits[1].frame, 120);
    EXPECT_EQ(hits[1].index, 5);
    EXPECT_EQ(hits[2].frame, 200);
    EXPECT_EQ(bad, (std::vector<std::string_view>{"x:2", "0:4", "90:"}));
}

struct Dev_Hits_In_A_Round : Target_World {};

TEST_F(Dev_Hits_In_A_Round, ScriptedHitsReachTheTrail) {
    // The variable only has to stand while the object is built: it is gone before build(), so the
    // hits used later were taken by then.
    setenv("TUMBLE_DEV_HITS", "60:3,61:2", 1);
    log::Capture logged;
    world.begin_build();
    world.create_object("Dev").add<Dev_Hit_Key>();
    world.end_build();
    unsetenv("TUMBLE_DEV_HITS");
    EXPECT_TRUE(logged.contains("developer hits on: 2 scripted"));
    build();
    settle();
    EXPECT_EQ(manager->bg_target_trans_list_count, 5);
}

}  // namespace
