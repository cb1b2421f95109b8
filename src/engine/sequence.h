#pragma once
// Frame sequences: C++20 coroutines that a component starts and that wait for frame
// moments. A sequence's first step runs at once, inside the call that starts it, up to
// its first wait. The body reads like the algorithm:
//
//     Sequence Grow() {
//         float tim = 0;
//         while (tim < 1) {
//             tim += time().frame_time;
//             node().set_local_scale(lerp_clamped(from, to, tim));
//             co_await end_of_frame();
//         }
//     }
//
// Sequences are owned by the world's scheduler and tied to the component that started
// them: stopping that component's sequences, deactivating its object or destroying it
// ends them (their frames are destroyed; they never resume). A sequence may co_await
// another Sequence; the inner one runs to its end first. An inner sequence that is a
// member of another component (`co_await other->work()`) is tied to that component too:
// stopping, deactivating or destroying either ends the whole chain, so `work` never runs
// on a component that is gone. The scheduler resumes and destroys the frames of a chain
// one after the other, never from inside each other: neither nesting (any depth, any
// build) nor loops grow the stack.
#include <exception>
#include <type_traits>
#include <utility>

#include "engine/ids.h"
#include "engine/portable.h"

namespace tumble {

class Scheduler;
class Component;
Component_Id id_of(const Component& c);

// The component a sequence's first argument names, if it is one (a member function's
// object). A function of its own: GCC 12 misjudges the base check written inside a
// promise constructor.
template <class T>
Component_Id sequence_owner(T& first_argument) {
    if constexpr (std::is_base_of_v<Component, T>)
        return id_of(first_argument);
    else
        return {};
}

class [[nodiscard]] Sequence {
  public:
    struct promise_type {
        // The component whose member function made this sequence, if any.
        Component_Id owner;

        promise_type() = default;
        // A member function's first argument is its object.
        template <class Self, class... Args>
        explicit promise_type(Self& self, Args&...) : owner(sequence_owner(self)) {}
        Sequence get_return_object() {
            return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        // Finished, the frame waits for the scheduler to destroy it and go on with the
        // sequence that awaited it.
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Sequence() { reset(); }

    // Awaiting a sequence hands it to the scheduler, which runs it to its end, then
    // continues the awaiting one.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    void await_suspend(coro::coroutine_handle<> awaiting);
    void await_resume() const noexcept {}

    Handle release() { return std::exchange(handle_, {}); }

  private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// What a sequence can wait for.
enum class Wait_Kind { end_of_frame, physics_step, next_frame, seconds };

struct Wait {
    Wait_Kind kind;
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

inline Wait end_of_frame() {
    return {Wait_Kind::end_of_frame};
}
inline Wait next_physics_step() {
    return {Wait_Kind::physics_step};
}
inline Wait next_frame() {
    return {Wait_Kind::next_frame};
}
inline Wait seconds(float s) {
    return {Wait_Kind::seconds, s};
}

}  // namespace tumble
