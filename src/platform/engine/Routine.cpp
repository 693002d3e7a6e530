/*
 * Drives nested coroutines as a chain linked by parent and child handles. Each wait object records
 * its kind, frame and condition in the promise; Tick walks down to the innermost routine, tests
 * that wait and resumes it when due. When a routine ends, control climbs to the one awaiting it
 * within the same call. Nothing here destroys a frame; that is left to whoever owns the handle.
 */
#include "platform/engine/Routine.h"

#include <exception>

#include "platform/engine/Time.h"
#include "platform/log/Log.h"

namespace hero {
namespace {

// A small margin so sums of float frame deltas do not miss a wait by a rounding step.
constexpr double TIME_EPSILON = 1e-5;

void BeginWait(Routine::promise_type& p, Routine::WaitKind kind) {
    p.wait = kind;
    // Ready compares this frame with the current one, so even a wait of zero seconds lasts until a
    // later frame.
    p.frame = Time::frameCount;
}

bool Ready(Routine::promise_type& p) {
    switch (p.wait) {
    case Routine::WaitKind::None: return true;
    case Routine::WaitKind::NextFrame: return Time::frameCount > p.frame;
    case Routine::WaitKind::ScaledTime: return Time::frameCount > p.frame && Time::time + TIME_EPSILON >= p.until;
    case Routine::WaitKind::RealTime:
        return Time::frameCount > p.frame && Time::realtimeSinceStartup + TIME_EPSILON >= p.until;
    case Routine::WaitKind::Until: return Time::frameCount > p.frame && (!p.predicate || p.predicate());
    // A parent never becomes ready by itself; ResumeChain resumes it when its child ends.
    case Routine::WaitKind::Child: return false;
    }
    return true;
}

// Resumes `h` and, whenever a nested routine ends, the routine that awaited it.
bool ResumeChain(Routine::Handle h) {
    for (;;) {
        // The old wait is cleared before resuming because the routine may set a new one while it
        // runs.
        h.promise().wait = Routine::WaitKind::None;
        h.promise().predicate = nullptr;
        h.resume();
        if (!h.done())
            return false;
        Routine::Handle parent = h.promise().parent;
        if (!parent)
            return true;
        // Unlinked before the parent runs, since the parent may destroy the finished child's frame
        // and Tick would then follow a dead handle.
        parent.promise().child = {};
        h = parent;
    }
}

} // namespace

// After this the routine counts as done, so a parent awaiting it carries on as after a normal end.
void Routine::promise_type::unhandled_exception() {
    failed = true;
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::Error("routine ended by an unknown exception");
    }
}

bool Routine::await_suspend(Handle awaiting) {
    Handle child = handle_;
    child.promise().parent = awaiting;
    child.resume();
    // A child that finished without waiting is never linked; returning false lets the awaiting
    // routine continue at once.
    if (child.done())
        return false;
    awaiting.promise().child = child;
    BeginWait(awaiting.promise(), WaitKind::Child);
    return true;
}

bool Routine::Begin(Handle root) {
    if (!root || root.done())
        return true;
    return ResumeChain(root);
}

bool Routine::Tick(Handle root) {
    if (!root || root.done())
        return true;
    Handle h = root;
    while (h.promise().child)
        h = h.promise().child;
    bool ready;
    try {
        ready = Ready(h.promise());
    } catch (const std::exception& e) {
        Log::Error(std::string("routine wait condition failed: ") + e.what());
        // A throwing condition reports the whole tree as finished, not just the routine that was
        // waiting.
        return true;
    } catch (...) {
        Log::Error("routine wait condition failed");
        return true;
    }
    if (!ready)
        return false;
    return ResumeChain(h);
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept { BeginWait(h.promise(), Routine::WaitKind::NextFrame); }

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
    BeginWait(h.promise(), Routine::WaitKind::ScaledTime);
    // With 0.5 seconds at time 2.0 the target is 2.5, and a clock at 2.499995 already passes
    // thanks to TIME_EPSILON.
    h.promise().until = Time::time + seconds;
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const noexcept {
    BeginWait(h.promise(), Routine::WaitKind::RealTime);
    h.promise().until = Time::realtimeSinceStartup + seconds;
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    BeginWait(h.promise(), Routine::WaitKind::Until);
    h.promise().predicate = predicate;
}

} // namespace hero
