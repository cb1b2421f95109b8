#pragma once
// How the engine reports errors; docs/engine.md ("Errors") says when to use which.
//
// "This input is bad" (a file, a setting, a command line, a network's answer): the reader
// returns a Result<T, Kind>. Its error is a Problem: an enumerated kind that callers and
// tests tell apart, where the problem is (a file, a line, an object path, a field) and a
// sentence a person reads. Scene and template files keep their exception, Scene_Error,
// which carries the same three parts, because a scene is read through many layers that
// all stop at the first fault.
//
// "This should never happen" (a broken invariant, a gone reference): fail_invariant logs
// what broke and aborts. It is never used for anything a user, a file or a network can
// cause.
#include <cassert>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tumble {

template <class Kind>
struct Problem {
    Kind kind{};
    std::string where;    // "deploy.json", "run.rec line 12", "Monk/Hulu": "" if nowhere
    std::string message;  // one sentence for a person, naming the field and what was wrong

    // "where: message", or the message alone.
    std::string text() const { return where.empty() ? message : where + ": " + message; }
};

// A value or the problem that kept it from being made.
template <class T, class Kind>
class [[nodiscard]] Result {
public:
    using Error = Problem<Kind>;

    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error problem) : state_(std::in_place_index<1>, std::move(problem)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return checked_value(); }
    const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
    T&& value() && { return std::move(checked_value()); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const {
        assert(!ok());
        return std::get<1>(state_);
    }

private:
    T& checked_value() {
        assert(ok());
        return std::get<0>(state_);
    }
    std::variant<T, Error> state_;
};

// A step that makes nothing but can fail.
struct Done {};
template <class Kind>
using Status = Result<Done, Kind>;

template <class Kind>
Problem<Kind> problem(Kind kind, std::string where, std::string message) {
    return Problem<Kind>{kind, std::move(where), std::move(message)};
}

// Logs "invariant broken: <what>" and aborts.
[[noreturn]] void fail_invariant(std::string_view what);

}  // namespace tumble
