#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace hero {

// A stepwise routine: a C++20 coroutine that the engine resumes on later frames.
//
//   Routine Blink(Node* n) {
//       for (;;) { n->SetActive(!n->activeSelf()); co_await WaitForSeconds{0.5f}; }
//   }
//   behaviour->StartRoutine(Blink(node));
//
// A routine runs synchronously up to its first wait when started. It can await another routine
// (`co_await Other();`), which starts the inner one at once and resumes the outer one when the
// inner one ends. An exception escaping a routine is logged and ends that routine only.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    enum class WaitKind { None, NextFrame, ScaledTime, RealTime, Until, Child };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        uint64_t frame = 0;      // NextFrame: the frame the wait began in
        double until = 0.0;      // ScaledTime / RealTime: resume once the clock reaches this
        std::function<bool()> predicate;
        Handle child;            // the routine being awaited
        Handle parent;           // set on a routine awaited by another
        bool failed = false;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }
    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it as a nested step of the awaiting routine.
    bool await_ready() const noexcept { return !handle_; }
    bool await_suspend(Handle awaiting);
    void await_resume() const noexcept {}

    // Drives one routine tree one step: resumes the innermost routine if its wait is over.
    // Returns true once the whole tree has finished. Used by the engine and by tests.
    static bool Tick(Handle root);
    // Runs a fresh routine up to its first wait. Returns true if it already finished.
    static bool Begin(Handle root);

private:
    void Reset() {
        if (handle_)
            handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Resume on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resume once `seconds` of scaled game time have passed.
struct WaitForSeconds {
    float seconds = 0.f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resume once `seconds` of real (unscaled) time have passed.
struct WaitForSecondsRealtime {
    float seconds = 0.f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resume on the first frame (checked once per frame, starting next frame) where the predicate holds.
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate && predicate(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Identifies a started routine so it can be stopped. 0 means none.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

} // namespace hero
