/*
 * Posted work waits under one mutex, in pending_ by posting order or in timed_ by due time.
 * run_all moves what is ready into a local list and runs it unlocked, so a task can post more work
 * without deadlocking.
 */
#include "engine/main_thread_queue.h"

namespace tumble {

void Main_Thread_Queue::post(std::function<void()> work) {
    post(Component_Id{}, std::move(work));
}

void Main_Thread_Queue::post(Component_Id owner, std::function<void()> work) {
    std::lock_guard lock(mutex_);
    pending_.push_back({owner, std::move(work)});
}

void Main_Thread_Queue::post_at(std::chrono::steady_clock::time_point due,
                                std::function<void()> work) {
    std::lock_guard lock(mutex_);
    timed_.emplace(due, std::move(work));
}

void Main_Thread_Queue::run_all(const std::function<bool(Component_Id)>& owner_alive) {
    std::vector<Task> now;
    {
        std::lock_guard lock(mutex_);
        now.swap(pending_);
        // upper_bound takes in work due exactly now: at time 10, entries for 8 and 10 run and 12
        // stays.
        const auto due_end = timed_.upper_bound(std::chrono::steady_clock::now());
        for (auto it = timed_.begin(); it != due_end; ++it)
            now.push_back({Component_Id{}, std::move(it->second)});
        timed_.erase(timed_.begin(), due_end);
    }
    // Asked task by task: an earlier task may destroy a later one's owner.
    for (auto& task : now)
        if (task.owner.is_null() || owner_alive(task.owner)) task.work();
}

}  // namespace tumble
