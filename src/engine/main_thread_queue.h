#pragma once
// Hand-off from other threads (an advert SDK's callbacks, a loader) to the main thread.
// Posted work runs on the main thread at step 2 of the next frame (frame.h), in the order
// it was posted; work posted while the queue runs waits for the frame after.
//
//     // on the main thread, while the component is alive:
//     Component_Id me = id();
//     // on any thread, later:
//     world.main_thread().post(me, [this] { on_reward(); });
//
// Work can also be posted for later (post_at): it runs at the first step 2 at or after its
// time on the steady clock, after the work posted for now. Backends with timers but no
// threads (a page) run their timed work this way.
//
// Work posted for an owner runs only if that component still exists when its turn comes
// (not destroyed, not being destroyed this frame): a scene reload in between silently
// drops it, so the work may use `this` and the owner's object freely. Take the owner's id
// on the main thread; on another thread read nothing from the component itself.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/ids.h"

namespace tumble {

class Main_Thread_Queue {
  public:
    // The thread that makes the queue is the main thread (the world's, which runs frames).
    Main_Thread_Queue() : main_(std::this_thread::get_id()) {}

    // Runs `work` whatever has happened meanwhile. Safe from any thread.
    void post(std::function<void()> work);
    // Runs `work` only if the component `owner` still exists by then. Safe from any thread.
    void post(Component_Id owner, std::function<void()> work);
    // Runs `work` at the first step 2 at or after `due`; work due at the same time runs in
    // posting order. Safe from any thread.
    void post_at(std::chrono::steady_clock::time_point due, std::function<void()> work);

    // True on the thread that runs the frames.
    bool is_main_thread() const { return std::this_thread::get_id() == main_; }

    // The world runs this at step 2; `owner_alive` says whether an owner still exists.
    void run_all(const std::function<bool(Component_Id)>& owner_alive);

  private:
    struct Task {
        Component_Id owner;  // null: no owner
        std::function<void()> work;
    };
    const std::thread::id main_;
    std::mutex mutex_;
    std::vector<Task> pending_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timed_;
};

}  // namespace tumble
