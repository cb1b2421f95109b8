#pragma once
// Runs frame sequences: keeps each one's frame, what it waits for, and whose it is.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/ids.h"
#include "engine/portable.h"
#include "engine/sequence.h"

namespace tumble {

class Scheduler {
  public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Runs the first step now.
    void start(Component_Id owner, Sequence s, std::int64_t frame);
    void stop_owner(Component_Id owner);
    void stop_everything();

    // Resumes the sequences that wait for `kind`. Only those that began waiting before
    // this call are resumed; seconds waits resume when `now` has reached their time,
    // and next-frame and seconds waits never in the frame they began. Resuming
    // next_frame also resumes the seconds waits that are due.
    void resume(Wait_Kind kind, double now, std::int64_t frame);

    // The clock that new waits are measured from; the world sets it every frame.
    void set_clock(double now, std::int64_t frame) {
        now_ = now;
        frame_ = frame;
    }

    std::size_t running_count() const;
    std::size_t waiting_count(Wait_Kind kind) const;

    // Used by Wait::await_suspend.
    void wait(coro::coroutine_handle<> h, Wait_Kind kind, float seconds);
    static Scheduler* current();

  private:
    friend class Sequence;  // hands an awaited sequence over (Sequence::await_suspend)

    // One started sequence and the chain of sequences it awaits, innermost last.
    struct Entry {
        std::uint64_t serial = 0;             // start order; also how resumes find it again
        std::vector<Sequence::Handle> chain;  // owned: the scheduler destroys the frames
        Component_Id owner;
        Wait_Kind kind = Wait_Kind::end_of_frame;
        double wake_at = 0;
        std::int64_t frame = 0;  // frame in which the wait began
        bool cancelled = false;
        bool running = false;
        bool waiting = false;
        bool owned_by(Component_Id c) const;
    };
    void run(Entry* e);
    void await_inner(Sequence::Handle inner);
    void finish_if_done(Entry* e);
    void destroy(Entry* e);

    std::map<std::uint64_t, std::unique_ptr<Entry>> entries_;  // in start order
    std::vector<std::uint64_t> spare_ready_;                   // resume's list, kept
    std::uint64_t next_serial_ = 1;
    Entry* current_ = nullptr;
    double now_ = 0;
    std::int64_t frame_ = 0;
};

}  // namespace tumble
