#include "engine/scheduler.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/time.h"

namespace tumble {

namespace {
thread_local Scheduler* active_scheduler = nullptr;
}

Scheduler* Scheduler::current() {
    return active_scheduler;
}

void Wait::await_suspend(coro::coroutine_handle<> h) const {
    Scheduler* s = Scheduler::current();
    if (!s) {
        log::error("a sequence waited outside the scheduler; it will not resume");
        return;
    }
    s->wait(h, kind, seconds);
}

Scheduler::~Scheduler() {
    stop_everything();
}

void Sequence::await_suspend(coro::coroutine_handle<>) {
    Scheduler* s = Scheduler::current();
    if (!s) {
        log::error("a sequence awaited another outside the scheduler; it will not resume");
        return;
    }
    s->await_inner(release());
}

void Scheduler::start(Component_Id owner, Sequence s, std::int64_t frame) {
    auto handle = s.release();
    if (!handle) return;
    frame_ = std::max(frame_, frame);
    auto entry = std::make_unique<Entry>();
    entry->serial = next_serial_++;
    entry->chain.push_back(handle);
    entry->owner = owner;
    Entry* e = entry.get();
    entries_.emplace(e->serial, std::move(entry));
    run(e);
}

void Scheduler::await_inner(Sequence::Handle inner) {
    if (current_) current_->chain.push_back(inner);
}

// Runs the chain's innermost sequence until the chain waits, ends or is stopped. An
// awaited sequence is pushed and run next; a finished one is destroyed and the one that
// awaited it goes on. A loop, not nested calls: depth never reaches the stack.
void Scheduler::run(Entry* e) {
    Entry* outer = current_;
    Scheduler* outer_scheduler = active_scheduler;
    current_ = e;
    active_scheduler = this;
    e->running = true;
    e->waiting = false;
    while (!e->cancelled && !e->waiting && !e->chain.empty()) {
        Sequence::Handle step = e->chain.back();
        if (step.done()) {
            e->chain.pop_back();
            step.destroy();
            continue;
        }
        const std::size_t depth = e->chain.size();
        step.resume();
        // Suspended on something that is neither a wait nor a sequence: it stays there.
        if (!e->waiting && !step.done() && e->chain.size() == depth) break;
    }
    e->running = false;
    current_ = outer;
    active_scheduler = outer_scheduler;
    finish_if_done(e);
}

void Scheduler::wait(coro::coroutine_handle<>, Wait_Kind kind, float seconds) {
    Entry* e = current_;
    if (!e) return;
    e->kind = kind;
    e->wake_at = due_time(now_, seconds);
    e->frame = frame_;
    e->waiting = true;
}

void Scheduler::finish_if_done(Entry* e) {
    if (e->cancelled || e->chain.empty()) destroy(e);
}

void Scheduler::destroy(Entry* e) {
    auto it = entries_.find(e->serial);
    if (it == entries_.end()) return;
    // Take it out of the list before its frames go: destroying a frame runs the
    // destructors of its locals, which may stop other sequences.
    auto owned = std::move(it->second);
    entries_.erase(it);
    // Innermost first, one at a time.
    while (!owned->chain.empty()) {
        Sequence::Handle h = owned->chain.back();
        owned->chain.pop_back();
        h.destroy();
    }
}

bool Scheduler::Entry::owned_by(Component_Id c) const {
    if (owner == c) return true;
    for (Sequence::Handle h : chain)
        if (!h.promise().owner.is_null() && h.promise().owner == c) return true;
    return false;
}

void Scheduler::stop_owner(Component_Id owner) {
    std::vector<Entry*> doomed;
    for (auto& [serial, e] : entries_)
        if (!e->cancelled && e->owned_by(owner)) doomed.push_back(e.get());
    for (Entry* e : doomed) {
        e->cancelled = true;
        // A sequence that stops itself finishes its current step; its frame goes when
        // that step hands control back.
        if (!e->running) destroy(e);
    }
}

void Scheduler::stop_everything() {
    std::vector<Entry*> idle;
    for (auto& [serial, e] : entries_) {
        e->cancelled = true;
        if (!e->running) idle.push_back(e.get());
    }
    for (Entry* e : idle) destroy(e);
}

void Scheduler::resume(Wait_Kind kind, double now, std::int64_t frame) {
    now_ = now;
    frame_ = frame;
    // The list of a call before, kept: a frame's resumes allocate nothing. (Taken, not
    // shared: a resumed sequence may resume others.)
    std::vector<std::uint64_t> ready = std::move(spare_ready_);
    ready.clear();
    for (auto& [serial, e] : entries_) {
        // Next-frame and seconds waits resume together, in the order they began.
        bool matches =
            e->kind == kind || (kind == Wait_Kind::next_frame && e->kind == Wait_Kind::seconds);
        if (!e->waiting || e->cancelled || e->running || !matches) continue;
        if (e->kind == Wait_Kind::next_frame && e->frame >= frame) continue;
        if (e->kind == Wait_Kind::seconds && (e->frame >= frame || now < e->wake_at)) continue;
        ready.push_back(serial);
    }
    for (std::uint64_t serial : ready) {
        // An earlier resume may have stopped or destroyed this one.
        auto it = entries_.find(serial);
        if (it == entries_.end()) continue;
        Entry* e = it->second.get();
        if (e->cancelled || !e->waiting) continue;
        run(e);
    }
    spare_ready_ = std::move(ready);
}

std::size_t Scheduler::running_count() const {
    return entries_.size();
}

std::size_t Scheduler::waiting_count(Wait_Kind kind) const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const auto& p) {
            const Entry& e = *p.second;
            return e.waiting && !e.cancelled && e.kind == kind;
        }));
}

}  // namespace tumble
