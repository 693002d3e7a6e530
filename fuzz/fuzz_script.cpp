// The headless runner's script. A script either parses into steps the runner can play (waits in
// range, finite tap points, texts where a step needs one) or is refused with a message naming the
// step.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ScriptRunner.h"
#include "fuzz/FuzzCheck.h"

using namespace hero;
using Step = ScriptRunner::Step;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Step> steps;
    std::string error;
    if (!ScriptRunner::ParseScript(text, steps, error)) {
        FUZZ_CHECK(!error.empty(), "a refused script without a message");
        FUZZ_CHECK(steps.empty() || error.rfind("step ", 0) == 0, "a message that does not name the step: %s",
                   error.c_str());
        return 0;
    }
    for (const Step& s : steps) {
        switch (s.kind) {
        case Step::Kind::WaitFrames:
            FUZZ_CHECK(s.frames >= 0 && s.frames <= 10'000'000, "frames %lld", s.frames);
            break;
        case Step::Kind::WaitSeconds:
            FUZZ_CHECK(s.seconds >= 0 && s.seconds <= 100000.0, "seconds %f", s.seconds);
            break;
        case Step::Kind::Tap:
            FUZZ_CHECK(std::isfinite(s.point.x) && std::isfinite(s.point.y), "tap at %f, %f", s.point.x, s.point.y);
            break;
        case Step::Kind::TapText:
        case Step::Kind::TapNode:
        case Step::Kind::Screenshot:
            FUZZ_CHECK(!s.text.empty(), "a step without its text");
            break;
        default:
            break;
        }
    }
    return 0;
}
