// The target spawner: the stack of ten, hits, closing up and refilling, flight, shut-down.
#include <numeric>

#include "test_target_ring_world.h"

using namespace tumble;
using namespace tumble::testing;

namespace {

struct Spawner : Target_World {
    Spawner() { build(); }

    // Ring numbers that reached the trail, and the number each hit carried.
    int trail_length() const { return manager->bg_target_trans_list_count; }
    int carried_number() const {
        auto* t = manager->old_target_score_text_temp.get<Text_Mesh>();
        return t ? std::stoi(t->text) : -1;
    }
    // Every slot holds a ring at its own index and place, numbered on from the outside.
    void expect_sound_stack() {
        auto numbers = stack_numbers();
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            auto ring = spawner->m_target_Ring_Ctrls[static_cast<std::size_t>(i)];
            ASSERT_TRUE(ring.valid());
            EXPECT_EQ(ring->index, i);
            EXPECT_EQ(ring->node().parent(), spawner->node());
            EXPECT_FLOAT_EQ(ring->node().local_position().z, -0.01f * static_cast<float>(i));
            EXPECT_FLOAT_EQ(ring->node().local_scale().x, Shot_Target::ring_size(i));
            EXPECT_EQ(numbers[static_cast<std::size_t>(i)], numbers[0] + i);
        }
        EXPECT_EQ(spawner->target_index_Count, 10);
        // No ring is left behind in the stack outside the slots.
        EXPECT_EQ(spawner->node().child_count(), 10);
    }
};

TEST_F(Spawner, TheFirstStackReadsOneOutsideToTenInside) {
    frames(1);  // first frame: creation
    EXPECT_EQ(spawner->node().child_count(), 0);
    // The first ring comes 0.4 s after creation, then one every 0.05 s.
    seconds_of_frames(0.4f);
    EXPECT_EQ(spawner->node().child_count(), 1);
    seconds_of_frames(0.45f);
    EXPECT_EQ(spawner->node().child_count(), 10);
    settle();
    EXPECT_EQ(stack_numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    expect_sound_stack();
    auto ring = spawner->m_target_Ring_Ctrls[0];
    EXPECT_EQ(ring->node().child(0).object().get<Text_Mesh>()->text, "1");
    EXPECT_EQ(ring->rot_mark, spawner->rot_mark);
    EXPECT_EQ(spawner->score_level, 10);
}

TEST_F(Spawner, AHitSendsTheOuterRingsAndTheStackClosesUp) {
    for (int k : {1, 4, 9}) {
        SCOPED_TRACE(k);
        settle();
        int before = trail_length();
        int first = stack_numbers()[0];
        int struck = stack_numbers()[static_cast<std::size_t>(k)];
        spawner->New_Target(k);
        EXPECT_EQ(spawner->target_index_Count, 10 - k);
        EXPECT_TRUE(player->slow_in_air);
        settle();
        EXPECT_EQ(trail_length(), before + k);
        // The struck ring stays, now outermost; the number that travelled is the count so far.
        EXPECT_EQ(stack_numbers()[0], struck);
        EXPECT_EQ(carried_number(), first + k - 1);
        EXPECT_EQ(carried_number(), trail_length());
        expect_sound_stack();
        EXPECT_EQ(stack_numbers()[9], spawner->score_level);
        player->slow_in_air = false;
    }
}

TEST_F(Spawner, NewTargetZeroOnlySetsTheField) {
    settle();
    spawner->hit_ring_index_plus_1 = 5;
    spawner->New_Target(0);
    EXPECT_EQ(spawner->hit_ring_index_plus_1, 0);
    EXPECT_EQ(spawner->target_index_Count, 10);
    EXPECT_FALSE(player->slow_in_air);
    frames(60);
    EXPECT_EQ(trail_length(), 0);
    EXPECT_EQ(stack_numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// Hits may come at any moment of the stack manager's cycle; each is served against the
// ring it struck, and the stack must close up to ten.
TEST_F(Spawner, HitsInEveryPhaseAreAllServed) {
    struct Case {
        const char* phase;
        float after_first_hit;  // seconds between a first hit of 3 and the second hit
        int second;
        int second_sends;  // rings outside the second hit's ring when its turn comes
    } cases[] = {
        {"same frame", 0, 2, 0},  // its ring leaves with the first hit
        {"same frame, inside", 0, 5, 2},
        {"pause", 0.1f, 9, 9},  // a scripted hit on a free slot
                                // sends its count
        {"pause end", 0.38f, 1, 1},
        {"refill", 0.45f, 5, 5},
        {"refill end", 0.52f, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        settle();
        int before = trail_length();
        spawner->New_Target(3);
        seconds_of_frames(c.after_first_hit);
        auto struck = spawner->m_target_Ring_Ctrls[static_cast<std::size_t>(c.second)];
        spawner->New_Target(c.second);
        settle();
        EXPECT_EQ(trail_length(), before + 3 + c.second_sends);
        EXPECT_EQ(carried_number(), trail_length());
        if (struck && c.second_sends > 0) {
            EXPECT_EQ(spawner->m_target_Ring_Ctrls[0], struck);
        }
        expect_sound_stack();
    }
}

// Two hits during the pause after a first: each strikes a ring that the restacks before
// it move, and that ring stays in the stack as the outermost when its hit is served.
TEST_F(Spawner, QueuedHitsFollowTheRingTheyStruck) {
    settle();
    spawner->New_Target(3);
    seconds_of_frames(0.1f);  // the pause: the stack has closed up to seven
    auto second = spawner->m_target_Ring_Ctrls[2];
    auto third = spawner->m_target_Ring_Ctrls[4];
    int third_number = third->score;
    spawner->New_Target(2);
    spawner->New_Target(4);
    EXPECT_EQ(spawner->queued_hit_count(), 2);
    settle();
    // 3, then the two outside the second ring, then the two still outside the third.
    EXPECT_EQ(trail_length(), 3 + 2 + 2);
    ASSERT_TRUE(third.valid());
    EXPECT_EQ(spawner->m_target_Ring_Ctrls[0], third);
    EXPECT_EQ(stack_numbers()[0], third_number);
    for (const auto& ring : spawner->m_target_Ring_Ctrls)  // it went with the third hit
        EXPECT_FALSE(ring == second);
    expect_sound_stack();
}

TEST_F(Spawner, HitsBeforeTheStackIsBuiltWaitForIt) {
    frames(1);
    spawner->New_Target(2);  // before the first ring
    seconds_of_frames(0.5f);
    spawner->New_Target(4);  // during the first refill
    settle();
    EXPECT_EQ(trail_length(), 6);
    EXPECT_EQ(carried_number(), 6);
    expect_sound_stack();
    EXPECT_EQ(stack_numbers()[0], 7);
}

TEST_F(Spawner, AHitOnTheInnermostRingSendsNine) {
    settle();
    auto struck = spawner->m_target_Ring_Ctrls[9];
    spawner->New_Target(9);
    settle();
    EXPECT_EQ(trail_length(), 9);
    EXPECT_EQ(spawner->m_target_Ring_Ctrls[0], struck);
    EXPECT_FLOAT_EQ(struck->node().local_scale().x, 2.6f);
    EXPECT_EQ(stack_numbers(), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

// The flight aims around the gourd's mouth: below it while high, above it once low.
struct Flight_Case {
    float mouth;
    float y_min, y_max;
};
void PrintTo(const Flight_Case& c, std::ostream* os) {
    *os << "mouth at " << c.mouth;
}
struct Flight : Target_World, ::testing::WithParamInterface<Flight_Case> {};

TEST_P(Flight, AimsAroundTheMouth) {
    const Flight_Case c = GetParam();
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        world.random().seed(seed);
        world.clear();
        build(true, c.mouth);
        frames(1);
        Vector aim = spawner->flight_aim();
        EXPECT_GE(aim.y, c.y_min);
        EXPECT_LE(aim.y, c.y_max);
        EXPECT_TRUE((aim.x >= 5 && aim.x <= 14) || (aim.x >= -15 && aim.x <= -6)) << aim.x;
        EXPECT_EQ(aim.x, std::round(aim.x));
        EXPECT_EQ(aim.z, 0);
        // The stack eases toward 4 units per second along the aim: two steps in the first
        // frame (its first step, then the end of that frame).
        Vector v = spawner->get<Rigid_Body>()->velocity;
        float one = 4 * sixtieth;
        EXPECT_NEAR(glm::length(v), one + (4 - one) * sixtieth, 1e-4f);
        EXPECT_GT(glm::dot(v, aim), 0);
    }
}
INSTANTIATE_TEST_SUITE_P(Mouth, Flight,
                         ::testing::Values(Flight_Case{20, 1, 10},            // high: 10..19 below
                                           Flight_Case{6.6f, -12.4f, -3.4f},  // just above 6.5
                                           Flight_Case{6.5f, 16.5f, 24},      // at 6.5: above
                                           Flight_Case{40, 11, 20}));         // capped at 30

// Shut-down ------------------------------------------------------------------------------

TEST_F(Spawner, ShutDownShrinksTheStackAwayAfterOneUninterruptedSecond) {
    settle();
    spawner->Des_Action();
    EXPECT_TRUE(watcher->stop_look_at);
    seconds_of_frames(0.5f);
    float half_way = spawner->node().local_scale().x;
    EXPECT_LT(half_way, 1);
    EXPECT_GT(half_way, 0);
    spawner->Des_Action();  // starts again from the current scale
    seconds_of_frames(0.9f);
    EXPECT_TRUE(spawner->object().active_self());
    EXPECT_GT(spawner->node().local_scale().x, 0);
    int more = 0;
    while (spawner->object().active_self() && more < 60) {
        frames(1);
        ++more;
    }
    EXPECT_NEAR(more, 7, 1);  // the rest of the second, then one frame
    EXPECT_EQ(spawner->node().local_scale(), Vector(0));
    EXPECT_TRUE(spawner->get<Rigid_Body>()->is_kinematic);
    // Stopped for good: no new rings, no hits taken.
    int made = spawner->score_level;
    spawner->New_Target(3);
    frames(60);
    EXPECT_EQ(spawner->score_level, made);
}

TEST_F(Spawner, RingsAlreadyFlyingStillReachTheTrail) {
    settle();
    spawner->New_Target(5);
    frames(1);  // the restack has sent five rings on their way
    spawner->Des_Action();
    seconds_of_frames(2);
    EXPECT_FALSE(spawner->object().active_self());
    EXPECT_EQ(trail_length(), 5);
    EXPECT_EQ(carried_number(), 5);
    ASSERT_NE(manager->trail_rings(), nullptr);
    for (std::uint8_t shown : manager->trail_rings()->shown) EXPECT_TRUE(shown);
}

}  // namespace
