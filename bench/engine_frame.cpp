// One idle frame of the headless engine with a screen-sized tree of a few hundred nodes.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"

namespace {

using namespace hero;

// Times whole engine steps over a made-up screen on the headless engine, once idle and once with a
// tap queued before each pair of steps. Each bench resets the engine, attaches a backend living on
// its own stack, builds the tree and runs one untimed step; afterwards it detaches the backend
// before that goes out of scope and resets again. The script below gives every row an Update to
// call, with next to no work in it.
class Idle : public Behaviour {
public:
    float t = 0.f;
    void Update(float dt) override { t += dt; }
};

// A hub-like screen: panels of rows, each row an image, a label, a button and a small script.
void BuildScreen(int rows) {
    Node* canvas = Node::Create("Canvas");
    canvas->anchorMin = {0.f, 0.f};
    canvas->anchorMax = {1.f, 1.f};
    canvas->sizeDelta = {0.f, 0.f};
    for (int p = 0; p < 4; ++p) {
        Node* panel = canvas->AddChild("Panel" + std::to_string(p));
        panel->AddComponent<Image>();
        // Integer division shares the rows among four panels, so pass a multiple of four: 100
        // gives 25 per panel, but 102 would still build only 100.
        for (int r = 0; r < rows / 4; ++r) {
            Node* row = panel->AddChild("Row" + std::to_string(r));
            row->anchoredPosition = {0.f, -40.f * r};
            row->AddComponent<Image>();
            row->AddComponent<Idle>();
            Node* label = row->AddChild("Text");
            label->AddComponent<Label>()->SetText("<color=#FFD700>" + std::to_string(r * 1000) + "</color> 골드");
            Node* btn = row->AddChild("Btn");
            btn->AddComponent<Image>();
            btn->AddComponent<Button>();
        }
    }
}

void BM_IdleFrame(benchmark::State& state) {
    Engine::Reset();
    HeadlessBackend backend;
    Engine::Get().SetBackend(&backend);
    BuildScreen(static_cast<int>(state.range(0)));
    Engine::Get().Step(1.f / 60.f); // Start everything
    for (auto _ : state)
        Engine::Get().Step(1.f / 60.f);
    // Canvas, four panels and three nodes per row (row, text, button), so 100 rows give 305.
    state.counters["nodes"] = static_cast<double>(1 + 4 + state.range(0) * 3);
    Engine::Get().SetBackend(nullptr);
    Engine::Reset();
}
BENCHMARK(BM_IdleFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// A frame with a tap routed through hit tests.
void BM_TapFrame(benchmark::State& state) {
    Engine::Reset();
    HeadlessBackend backend;
    Engine::Get().SetBackend(&backend);
    BuildScreen(200);
    Engine::Get().Step(1.f / 60.f);
    for (auto _ : state) {
        backend.QueueTap({360.f, 640.f});
        // Both steps belong to one tap, so the reported time covers two frames.
        Engine::Get().Step(1.f / 60.f);
        Engine::Get().Step(1.f / 60.f);
    }
    Engine::Get().SetBackend(nullptr);
    Engine::Reset();
}
BENCHMARK(BM_TapFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
