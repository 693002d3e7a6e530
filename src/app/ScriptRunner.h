#pragma once
#include <string>
#include <vector>

#include <memory>

#include "app/FramePacer.h"
#include "platform/engine/Input.h"
#include "platform/engine/Vector2.h"

namespace hero {

class HeadlessBackend;

// Plays a scripted session on the headless backend and prints one JSON object per line on stdout
// for every event (scene loaded, popup, request, answer, tap, missed, snapshot) and a final
// snapshot at the end.
//
// The script is a JSON array of steps, each an object with one key:
//   {"wait_frames": N} {"wait_seconds": S} {"tap": [x, y]} {"tap_text": "..."} {"tap_node": "Name"}
//   {"type": "..."} {"back": true} {"screenshot": "file.png"} {"snapshot": true}
//   {"wait_node": "Name"} {"wait_text": "..."} {"wait_scene": "Name"}: step frames until the node a
//     tap_node or tap_text would hit is on screen, or the scene is active
//   {"repeat": {"times": N, "until_scene"|"until_node"|"until_text": "...", "steps": [...]}}: the
//     steps again and again until the condition holds (checked before each round), N rounds at most;
//     with while_scene|while_node|while_text instead, only while it holds (times 1 is an "if")
//   {"read_node": "Name"} (the readable texts under that node, in draw order)
//   {"check_layout": true}: one {"event": "layout", "problems": [...]} line for the screen as it
//     is drawn: labels whose text overflows their rect, touchable nodes not wholly on the screen,
//     visible labels that overlap and labels a picture covers in part (damage numbers aside),
//     each naming the node
//   {"key": "Space"} a key pressed and released: Escape, Return, Space, Backspace, Tab, Left, Right,
//     Up, Down, F1, F11, F12, 1 to 5, S; "Alt+Return" with Alt held (the window's full screen)
//   {"wheel": [x, y, notches]} the mouse wheel turned over a point (notches > 0 away from the
//     player, fractions as a trackpad sends them)
// What the battle client tells the battle scene is printed as {"event": "battle", "call": ...}
// lines, the results with the game-over call.
// A wait or until condition "A|B" holds when either does. A wait or until repeat that gives up
// prints a wait_timeout event and the script goes on.
class ScriptRunner {
public:
    // Where the runner's taps, keys and typed text go: the headless backend's queue, or the
    // window's own event queue so a script plays the same way a player's mouse does.
    class Input {
    public:
        virtual ~Input() = default;
        // A press now and the release one frame later.
        virtual void QueueTap(Vector2 canvasPos) = 0;
        virtual void QueueKey(KeyCode key) = 0;
        virtual void QueueText(const std::string& utf8) = 0;
        // With Alt held: only a window has keys of its own (Alt+Return), so by default nothing.
        virtual void QueueAltKey(KeyCode key) {}
        virtual void QueueWheel(Vector2 canvasPos, Vector2 notches) = 0;
    };

    struct Step {
        enum class Kind {
            WaitFrames, WaitSeconds, Tap, TapText, TapNode, Type, Back, Screenshot, Snapshot,
            WaitNode, WaitText, WaitScene, Repeat, ReadNode, Key, Wheel, CheckLayout
        } kind;
        long long frames = 0;
        double seconds = 0.0;
        Vector2 point{};
        std::string text;
        KeyCode key = KeyCode::Escape; // Key (`frames` 1 with Alt held)
        float notches = 0.f;           // Wheel
        // Repeat: what ends it (WaitNode, WaitText or WaitScene, with `text`), and its rounds.
        Kind until = Kind::WaitFrames;
        bool whileHolds = false; // while_: rounds only as long as the condition holds
        std::vector<Step> body;
    };

    // Fixed frame delta of a scripted session.
    static constexpr float FRAME_DT = 1.f / 60.f;
    // A wait_seconds step gives up after this many frames per second asked (time scale near 0).
    static constexpr int WAIT_FRAMES_PER_SECOND_CAP = 6000;
    // A wait_node/wait_text/wait_scene step gives up after this many frames (a minute in the window).
    static constexpr long long WAIT_FOR_FRAMES_CAP = 3600;
    // Rounds a repeat step may ask for, and how deep repeats may nest.
    static constexpr long long REPEAT_TIMES_CAP = 100'000;
    static constexpr int REPEAT_DEPTH_CAP = 4;

    // Parses script text; false with a message naming the step on error.
    static bool ParseScript(const std::string& text, std::vector<Step>& out, std::string& error);

    explicit ScriptRunner(HeadlessBackend& backend,
                          FramePacer::Pacing pacing = FramePacer::Pacing::WhileWaitingOnNetwork);
    explicit ScriptRunner(Input& input, FramePacer::Pacing pacing = FramePacer::Pacing::WhileWaitingOnNetwork)
        : input_(&input), pacer_(pacing) {}
    ~ScriptRunner();
    // Loads `firstScene` and runs the steps. Returns the exit status (0).
    int Run(const std::vector<Step>& steps, const std::string& firstScene);

    // Prints {"event":"snapshot"|"final", "scene":..., "labels":[...], "popups":[...]}.
    static void PrintSnapshot(const char* eventName);
    static void PrintLayout();

private:
    void StepFrames(long long n);
    void StepOne();
    void TapAt(Vector2 p, const std::string& what, const std::string& target);
    void RunSteps(const std::vector<Step>& steps);
    void RunStep(const Step& s);
    std::unique_ptr<Input> ownInput_;
    Input* input_ = nullptr;
    FramePacer pacer_;
};

} // namespace hero
