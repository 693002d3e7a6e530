// Scheduled calls and routines against the frame clock.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Node.h"
#include "platform/engine/Routine.h"

namespace hero::test {
namespace {

// Adds nothing to Behaviour; it serves as the owner that scheduled calls and routines are tied to.
class Probe : public Behaviour {};

class TimingTest : public EngineFixture {
protected:
    Probe* MakeProbe(const char* name = "probe") { return Node::Create(name)->AddComponent<Probe>(); }
};

TEST_F(TimingTest, InvokeFiresAfterScaledDelayAndCancelStopsIt) {
    Probe* p = MakeProbe();
    Time::timeScale = 0.5f;
    int a = 0, b = 0;
    p->Invoke("A", 1.f, [&] { ++a; });
    p->Invoke("B", 1.f, [&] { ++b; });
    EXPECT_TRUE(p->IsInvoking("A"));
    // 1 s of game time at half speed takes 2 s of frames: 0.1 s frames -> 20 frames.
    Frames(19, 0.1f);
    // After 19 frames the scaled clock stands at 19 x 0.1 x 0.5 = 0.95 s, just short of the delay;
    // the next frame reaches 1 s.
    EXPECT_EQ(a, 0);
    p->CancelInvoke("B");
    EXPECT_FALSE(p->IsInvoking("B"));
    EXPECT_TRUE(p->IsInvoking("A"));
    Frames(1, 0.1f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(p->IsInvoking("A"));
    // Far past the delay again, to show that a fired call does not repeat and a cancelled one does
    // not come back.
    Frames(30, 0.1f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}

TEST_F(TimingTest, TimeScaleZeroHoldsInvokesAndCancelAllClearsEverything) {
    Probe* p = MakeProbe();
    int fired = 0;
    p->Invoke("A", 0.2f, [&] { ++fired; });
    p->Invoke("A", 0.3f, [&] { ++fired; });
    p->Invoke("C", 0.3f, [&] { ++fired; });
    Time::timeScale = 0.f;
    Frames(100, 0.1f);
    EXPECT_EQ(fired, 0);
    // Both calls named "A" go with one cancel.
    p->CancelInvoke("A");
    EXPECT_FALSE(p->IsInvoking("A"));
    // Without a name the question covers all pending calls, and "C" is still waiting.
    EXPECT_TRUE(p->IsInvoking());
    p->CancelInvoke();
    EXPECT_FALSE(p->IsInvoking());
    Time::timeScale = 1.f;
    // One second at full speed passes all three delays, so a call that had survived the cancels
    // would fire here.
    Frames(10, 0.1f);
    EXPECT_EQ(fired, 0);
}

TEST_F(TimingTest, RepeatingInvokeKeepsItsRhythmAndCallsAddedDuringTheWalkWait) {
    Probe* p = MakeProbe();
    std::vector<uint64_t> ticks;
    uint64_t chainedAt = 0;
    // The next due time is counted from the last due time, not from the frame that fired. Counting
    // from the first firing at 0.3 s would make the second call due at 0.55 s, in frame 6 instead
    // of 5.
    p->InvokeRepeating("tick", 0.25f, 0.25f, [&] { ticks.push_back(Time::frameCount); });
    // The outer call fires in frame 1 and adds the inner one during the walk. Taking new calls
    // into the same walk would let one that keeps rescheduling itself with no delay hold the frame
    // forever.
    p->Invoke("chain", 0.f, [&] { p->Invoke("chained", 0.f, [&] { chainedAt = Time::frameCount; }); });
    Frames(10, 0.1f); // t = 1.0
    // Due at 0.25, 0.5, 0.75, 1.0 -> frames 3, 5, 8, 10 with 0.1 s frames.
    EXPECT_EQ(ticks, (std::vector<uint64_t>{3, 5, 8, 10}));
    // Scheduled from inside an invoke with no delay: not the same frame.
    EXPECT_EQ(chainedAt, 2u);
    p->CancelInvoke("tick");
    Frames(10, 0.1f);
    EXPECT_EQ(ticks.size(), 4u);
}

TEST_F(TimingTest, InvokeOfADestroyedOwnerNeverFires) {
    Probe* p = MakeProbe();
    bool fired = false;
    p->Invoke("late", 0.1f, [&] { fired = true; });
    Node::Destroy(p->node);
    // Two seconds of frames, well past the 0.1 s delay. The probe is not touched after Destroy.
    Frames(20, 0.1f);
    EXPECT_FALSE(fired);
}

TEST_F(TimingTest, ExceptionInAnInvokeDoesNotLeaveTheFrame) {
    Probe* p = MakeProbe();
    bool after = false;
    p->Invoke("bad", 0.f, [] { throw std::runtime_error("boom"); });
    p->Invoke("good", 0.f, [&] { after = true; });
    EXPECT_NO_THROW(Frames(1));
    // The failing call was scheduled first, so this one runs only if the exception is caught per
    // call and not around the whole walk.
    EXPECT_TRUE(after);
}

// ---- routines ----

struct Trace {
    std::vector<std::string> lines;
};

// The stamp after each wait is the frame in which the body resumed. The routine keeps a bare
// pointer, so the Trace must outlive it.
Routine Steps(Trace* t) {
    t->lines.push_back("start@" + std::to_string(Time::frameCount));
    co_await NextFrame{};
    t->lines.push_back("next@" + std::to_string(Time::frameCount));
    co_await WaitForSeconds{1.f};
    t->lines.push_back("scaled@" + std::to_string(Time::frameCount));
    co_await WaitForSecondsRealtime{1.f};
    t->lines.push_back("real@" + std::to_string(Time::frameCount));
}

TEST_F(TimingTest, RoutineWaitsForNextFrameScaledAndRealTime) {
    Probe* p = MakeProbe();
    Trace t;
    Frames(1, 0.1f); // frame 1
    Time::timeScale = 0.5f;
    RoutineHandle h = p->StartRoutine(Steps(&t));
    EXPECT_TRUE(p->IsRoutineRunning(h));
    ASSERT_EQ(t.lines.size(), 1u); // ran to its first wait at once
    EXPECT_EQ(t.lines[0], "start@1");
    Frames(1, 0.1f);
    EXPECT_EQ(t.lines.back(), "next@2");
    // 1 s of scaled time at half speed: 20 frames of 0.1 s.
    Frames(19, 0.1f);
    // Frame 21: the wait began in frame 2, and 19 frames at half speed give 0.95 s. The 20th ends
    // it in frame 22.
    EXPECT_EQ(t.lines.back(), "next@2");
    Frames(1, 0.1f);
    EXPECT_EQ(t.lines.back(), "scaled@22");
    // Real time ignores the scale: 10 frames of 0.1 s.
    Frames(9, 0.1f);
    EXPECT_EQ(t.lines.back(), "scaled@22");
    Frames(1, 0.1f);
    EXPECT_EQ(t.lines.back(), "real@32");
    EXPECT_FALSE(p->IsRoutineRunning(h));
}

// Reports when a coroutine frame is destroyed: the destructor of a local in an endless body can
// run in no other way.
struct Flag {
    bool* set;
    ~Flag() { *set = true; }
};

// Counts one step when started and one more per frame. The guard exists only once the body has
// begun, so a routine that never started leaves freed untouched.
Routine Forever(bool* freed, int* steps) {
    Flag guard{freed};
    for (;;) {
        ++*steps;
        co_await NextFrame{};
    }
}

TEST_F(TimingTest, RoutinesEndWithTheirOwner) {
    struct Case {
        const char* name;
        void (*end)(Probe*);
    };
    const Case cases[] = {
        {"destroyed", [](Probe* p) { Node::Destroy(p->node); }},
        {"deactivated", [](Probe* p) { p->node->SetActive(false); }},
        {"parent deactivated", [](Probe* p) { p->node->parent()->SetActive(false); }},
        {"stopped", [](Probe* p) { p->StopAllRoutines(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::Create("parent");
        // The owner sits under a parent so that one case can switch it off from above without
        // touching its own active flag.
        Probe* p = parent->AddChild("child")->AddComponent<Probe>();
        bool freed = false;
        int steps = 0;
        p->StartRoutine(Forever(&freed, &steps));
        Frames(3);
        // One step at the start plus one for each of the 3 frames.
        EXPECT_EQ(steps, 4);
        c.end(p);
        Frames(3);
        EXPECT_EQ(steps, 4);
        EXPECT_TRUE(freed); // the coroutine frame (and its locals) is gone
        // Clears what is left before the next case; the parent itself is still there in all four.
        Node::Destroy(parent);
        Frames(1);
    }
}

TEST_F(TimingTest, InactiveOwnerCannotStartARoutine) {
    Probe* p = MakeProbe();
    p->node->SetActive(false);
    bool freed = false;
    int steps = 0;
    // The call builds the coroutine before StartRoutine can refuse it, so the body must stay
    // suspended until it is accepted.
    RoutineHandle h = p->StartRoutine(Forever(&freed, &steps));
    EXPECT_FALSE(h);
    EXPECT_EQ(steps, 0);
    EXPECT_FALSE(freed); // the body never began
    Frames(3);
    EXPECT_EQ(steps, 0);
}

Routine Inner(Trace* t, int n) {
    for (int i = 0; i < n; ++i) {
        t->lines.push_back("inner" + std::to_string(i) + "@" + std::to_string(Time::frameCount));
        co_await NextFrame{};
    }
}

Routine Outer(Trace* t, bool* flag) {
    co_await Inner(t, 2);
    t->lines.push_back("outer@" + std::to_string(Time::frameCount));
    co_await WaitUntil{[flag] { return *flag; }};
    t->lines.push_back("until@" + std::to_string(Time::frameCount));
    throw std::runtime_error("routine failure");
}

TEST_F(TimingTest, NestedRoutineWaitUntilAndFailureEndOnlyThatRoutine) {
    Probe* p = MakeProbe();
    Trace t, other;
    bool flag = false;
    Frames(1);
    RoutineHandle h = p->StartRoutine(Outer(&t, &flag));
    RoutineHandle h2 = p->StartRoutine(Inner(&other, 100));
    Frames(2);
    // The inner loop finds its end when resumed in frame 3, and the outer routine goes on in that
    // same frame, with no extra frame lost on the return.
    EXPECT_EQ(t.lines, (std::vector<std::string>{"inner0@1", "inner1@2", "outer@3"}));
    Frames(5);
    EXPECT_EQ(t.lines.size(), 3u);
    flag = true;
    Frames(1);
    // Frame 9 is 1 + 2 + 5 + 1: the condition is looked at again each frame and lets the routine
    // on in the first one that finds it true.
    EXPECT_EQ(t.lines.back(), "until@9");
    EXPECT_FALSE(p->IsRoutineRunning(h)); // ended by the exception
    EXPECT_TRUE(p->IsRoutineRunning(h2));
    p->StopRoutine(h2);
    EXPECT_FALSE(p->IsRoutineRunning(h2));
}

// The stop comes from inside the body that is being stopped. The coroutine frame must last until
// the next suspension, as destroying a running coroutine is undefined; after that wait the body
// must not resume, so the second count is never reached.
Routine StopsItself(Probe* p, int* steps) {
    ++*steps;
    p->StopAllRoutines();
    co_await NextFrame{};
    ++*steps;
}

TEST_F(TimingTest, RoutineMayStopItselfWhileRunning) {
    Probe* p = MakeProbe();
    int steps = 0;
    p->StartRoutine(StopsItself(p, &steps));
    Frames(3);
    EXPECT_EQ(steps, 1);
}

} // namespace
} // namespace hero::test
