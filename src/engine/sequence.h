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
// another Sequence; the inner one runs to its end first. Neither nesting nor loops grow
// the stack (symmetric transfer).
#include <coroutine>
#include <exception>
#include <utility>

namespace tumble {

class Scheduler;

class [[nodiscard]] Sequence {
  public:
    struct promise_type {
        std::coroutine_handle<> continuation;  // the sequence that awaits this one
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct Final {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                if (auto c = h.promise().continuation) return c;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Final final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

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

    // Awaiting a sequence runs it to its end, then continues the awaiting one.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        handle_.promise().continuation = awaiting;
        return handle_;
    }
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
    void await_suspend(std::coroutine_handle<> h) const;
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
