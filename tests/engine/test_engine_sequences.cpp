// Frame sequences: when they run, when they resume, and what stops them.
#include "engine_fixture.h"

using namespace tumble;
using namespace tumble::testing;

namespace {

struct Counter : Component {
    int steps = 0;
    bool finished = false;
    Sequence count_frames(int n) {
        for (int i = 0; i < n; ++i) {
            ++steps;
            co_await end_of_frame();
        }
        finished = true;
    }
    Sequence wait_then_mark(float s) {
        co_await seconds(s);
        finished = true;
    }
    Sequence inner() {
        ++steps;
        co_await end_of_frame();
        ++steps;
    }
    Sequence outer() {
        co_await inner();
        co_await inner();
        finished = true;
    }
    Sequence long_loop() {
        // A million steps without a wait between some of them must not grow the stack.
        for (int i = 0; i < 1000000; ++i) {
            if (i % 100000 == 99999) co_await end_of_frame();
            ++steps;
        }
        finished = true;
    }
    Sequence stop_myself() {
        ++steps;
        stop_all_sequences();
        ++steps;  // the current step still ends
        co_await end_of_frame();
        ++steps;  // never reached
    }
};

// A world with one object carrying a Counter.
struct Counter_World {
    World world{1};
    Obj obj = world.create_object("o");
    Counter& c = obj.add<Counter>();
    void frames(int n, float dt = sixtieth) {
        for (int i = 0; i < n; ++i) world.run_frame(dt);
    }
};

struct Sequences : ::testing::Test, Counter_World {};

TEST_F(Sequences, TheFirstStepRunsInsideTheStartingCall) {
    c.start(c.count_frames(3));
    EXPECT_EQ(c.steps, 1);
    frames(1);
    EXPECT_EQ(c.steps, 2);
    frames(2);
    EXPECT_TRUE(c.finished);
    EXPECT_EQ(world.scheduler().running_count(), 0u);
}

TEST_F(Sequences, SecondsWaitsEndOnTheFirstFrameAtWhichTheTimeHasPassed) {
    // 0.1 s of 0.03 s frames: 0.09 is not enough, 0.12 is.
    c.start(c.wait_then_mark(0.1f));
    frames(3, 0.03f);
    EXPECT_FALSE(c.finished);
    frames(1, 0.03f);
    EXPECT_TRUE(c.finished);
}

TEST(Seconds, WaitsAndDelayedDestructionEndOnTheFrameTheTimeIsReached) {
    // Frame times and waits are floats: a sum of frames that makes the wait in decimal
    // may fall a hair short of it in floats, and must still count.
    struct Case {
        float wait, dt;
        int frames;  // the frame (from the start) on which it ends
    };
    const Case cases[] = {{0.05f, 0.01f, 5},     {0.1f, 0.03f, 4},  {1.0f, 1.0f / 60, 60},
                          {0.05f, 1.0f / 60, 3}, {0.3f, 0.1f, 3},   {0.7f, 0.1f, 7},
                          {2.0f, 0.02f, 100},    {0.06f, 0.02f, 3}, {0.049f, 0.01f, 5},
                          {0.051f, 0.01f, 6}};
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.wait << " s at " << k.dt << " s frames");
        Counter_World f;
        f.c.start(f.c.wait_then_mark(k.wait));
        auto doomed = f.world.create_object("doomed");
        doomed.destroy(k.wait);
        int ended = 0, gone = 0;
        for (int i = 1; i <= k.frames + 2; ++i) {
            f.frames(1, k.dt);
            if (!ended && f.c.finished) ended = i;
            if (!gone && !doomed.valid()) gone = i;
        }
        EXPECT_EQ(ended, k.frames);
        EXPECT_EQ(gone, k.frames);
    }
}

TEST_F(Sequences, ZeroSecondsStillWaitsForTheNextFrame) {
    c.start(c.wait_then_mark(0));
    EXPECT_FALSE(c.finished);
    frames(1);
    EXPECT_TRUE(c.finished);
}

TEST_F(Sequences, NestedSequencesRunToTheirEndBeforeTheOuterGoesOn) {
    c.start(c.outer());
    EXPECT_EQ(c.steps, 1);
    frames(1);
    EXPECT_EQ(c.steps, 3);
    frames(1);
    EXPECT_EQ(c.steps, 4);
    EXPECT_TRUE(c.finished);
}

TEST_F(Sequences, LongLoopsDoNotGrowTheStack) {
    c.start(c.long_loop());
    frames(10);
    EXPECT_TRUE(c.finished);
    EXPECT_EQ(c.steps, 1000000);
}

TEST_F(Sequences, StopAllDeactivationAndDestructionEndThem) {
    struct Case {
        const char* name;
        std::function<void(Counter_World&)> stop;
    };
    const Case cases[] = {
        {"stop all", [](Counter_World& f) { f.c.stop_all_sequences(); }},
        {"deactivate", [](Counter_World& f) { f.obj.set_active(false); }},
        {"deactivate parent",
         [](Counter_World& f) {
             auto parent = f.world.create_object("parent");
             f.obj.node().set_parent(parent.node());
             parent.set_active(false);
         }},
        {"destroy component", [](Counter_World& f) { f.c.destroy(); }},
        {"destroy object", [](Counter_World& f) { f.obj.destroy(); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Counter_World f;
        f.c.start(f.c.count_frames(100));
        f.frames(1);
        k.stop(f);
        f.frames(3);
        EXPECT_EQ(f.world.scheduler().running_count(), 0u);
        if (f.obj.valid() && f.obj.get<Counter>()) {
            EXPECT_EQ(f.c.steps, 2);
            // Reactivating does not bring them back.
            f.obj.set_active(true);
            f.frames(2);
            EXPECT_EQ(f.c.steps, 2);
        }
    }
}

// Starts a sequence in its creation step, then hides its own object in the same step
// (a page that builds itself hidden).
struct Starts_Then_Hides : Counter {
    void on_create() override {
        start(count_frames(100));
        object().set_active(false);
    }
};

TEST_F(Sequences, HidingTheObjectInTheCreationStepStopsTheSequencesStartedThere) {
    auto o = world.create_object("page");
    auto& page = o.add<Starts_Then_Hides>();
    EXPECT_EQ(page.steps, 1);
    frames(3);
    EXPECT_EQ(page.steps, 1);
    EXPECT_EQ(world.scheduler().running_count(), 0u);
}

TEST_F(Sequences, ASequenceThatStopsItselfFinishesItsStepThenEnds) {
    c.start(c.stop_myself());
    EXPECT_EQ(c.steps, 2);
    frames(2);
    EXPECT_EQ(c.steps, 2);
    EXPECT_EQ(world.scheduler().running_count(), 0u);
}

TEST_F(Sequences, InactiveComponentsCannotStartSequences) {
    obj.set_active(false);
    c.start(c.count_frames(3));
    EXPECT_EQ(c.steps, 0);
    EXPECT_EQ(world.scheduler().running_count(), 0u);
}

struct Physics_Waiter : Component {
    std::vector<float> deltas;
    Sequence run() {
        for (int i = 0; i < 3; ++i) {
            deltas.push_back(time().delta());
            co_await next_physics_step();
        }
    }
};

TEST_F(Sequences, PhysicsWaitsResumeAtPhysicsStepsWithThePhysicsTimeStep) {
    auto& p = obj.add<Physics_Waiter>();
    p.start(p.run());
    frames(1, 0.01f);  // no step yet
    ASSERT_EQ(p.deltas.size(), 1u);
    frames(1, 0.01f);  // one step
    ASSERT_EQ(p.deltas.size(), 2u);
    EXPECT_FLOAT_EQ(p.deltas[0], sixtieth);  // the first step ran outside physics
    EXPECT_FLOAT_EQ(p.deltas[1], 0.02f);
}

// Chains of nested sequences as deep as a long replay can make them: every one finishes,
// or is stopped, without growing the stack (whatever the build's optimisation).
struct Nester : Component {
    int finished = 0;
    Sequence nest(int depth) {
        if (depth > 0)
            co_await nest(depth - 1);
        else
            co_await end_of_frame();
        ++finished;
    }
};

TEST_F(Sequences, DeepChainsOfNestedSequencesStartFinishAndStopWithoutGrowingTheStack) {
    constexpr int depth = 50000;
    auto& n = obj.add<Nester>();
    n.start(n.nest(depth));
    EXPECT_EQ(n.finished, 0);
    frames(1);
    EXPECT_EQ(n.finished, depth + 1);
    EXPECT_EQ(world.scheduler().running_count(), 0u);

    n.finished = 0;
    n.start(n.nest(depth));
    n.stop_all_sequences();
    frames(1);
    EXPECT_EQ(n.finished, 0);
    EXPECT_EQ(world.scheduler().running_count(), 0u);
}

// A sequence that awaits another component's sequence: the awaited one belongs to both.
struct Worker : Component {
    std::vector<std::string>* log = nullptr;
    int steps = 0;
    Sequence work(int n) {
        for (int i = 0; i < n; ++i) {
            ++steps;  // the worker's own state: it must still exist here
            log->push_back("work");
            co_await end_of_frame();
        }
    }
};
struct Boss : Component {
    std::vector<std::string>* log = nullptr;
    Ref<Worker> worker;
    Sequence order(int n) {
        log->push_back("order");
        co_await worker->work(n);
        log->push_back("done");
    }
};

struct Boss_And_Worker {
    World world{1};
    std::vector<std::string> log;
    Obj boss_obj = world.create_object("boss");
    Obj worker_obj = world.create_object("worker");
    Boss& boss = boss_obj.add<Boss>();
    Worker& worker = worker_obj.add<Worker>();
    Boss_And_Worker() {
        boss.log = worker.log = &log;
        boss.worker = Ref<Worker>(&worker);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.run_frame(sixtieth);
    }
};
struct Awaiting_Another : ::testing::Test, Boss_And_Worker {};

TEST_F(Awaiting_Another, TheAwaitedSequenceEndsWithEitherComponent) {
    // Destruction takes effect at the end of the frame: the work steps once more before.
    struct Case {
        const char* name;
        std::function<void(Boss_And_Worker&)> stop;
        int work_steps;
    };
    const Case cases[] = {
        {"the worker destroyed", [](Boss_And_Worker& f) { f.worker_obj.destroy(); }, 4},
        {"the worker's component destroyed", [](Boss_And_Worker& f) { f.worker.destroy(); }, 4},
        {"the worker deactivated", [](Boss_And_Worker& f) { f.worker_obj.set_active(false); }, 3},
        {"the worker's sequences stopped",
         [](Boss_And_Worker& f) { f.worker.stop_all_sequences(); }, 3},
        {"the boss destroyed", [](Boss_And_Worker& f) { f.boss_obj.destroy(); }, 4},
        {"the boss deactivated", [](Boss_And_Worker& f) { f.boss_obj.set_active(false); }, 3},
        {"the whole scene cleared", [](Boss_And_Worker& f) { f.world.clear(); }, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Boss_And_Worker f;
        f.boss.start(f.boss.order(100));
        f.frames(2);
        k.stop(f);
        f.frames(3);
        std::vector<std::string> want{"order"};
        want.resize(1 + k.work_steps, "work");
        EXPECT_EQ(f.log, want);
        EXPECT_EQ(f.world.scheduler().running_count(), 0u);
    }
}

TEST_F(Awaiting_Another, OnceTheAwaitedSequenceIsOverTheWorkerNoLongerMatters) {
    boss.start(boss.order(1));
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"order", "work", "done"}));
    worker_obj.destroy();
    frames(1);
    EXPECT_EQ(world.scheduler().running_count(), 0u);

    // And a boss that goes on after its worker's part keeps going when the worker goes.
    log.clear();
    struct Patient : Boss {
        Sequence order_then_wait(Ref<Worker> w) {
            co_await w->work(1);
            for (;;) {
                log->push_back("waiting");
                co_await end_of_frame();
            }
        }
    };
    auto& second_worker = world.create_object("second").add<Worker>();
    second_worker.log = &log;
    auto& patient = world.create_object("patient").add<Patient>();
    patient.log = &log;
    patient.start(patient.order_then_wait(Ref<Worker>(&second_worker)));
    frames(1);
    second_worker.object().destroy();
    frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"work", "waiting", "waiting", "waiting"}));
}

}  // namespace
