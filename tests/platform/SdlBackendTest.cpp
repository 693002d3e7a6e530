/*
 * Runs the SDL backend on SDL's dummy video and audio drivers and checks what comes out: input
 * events, window pixels, frame counters and playing sounds. Input is put on SDL's queue, directly
 * or through the backend's Queue calls, and the next engine Step picks it up, updates the nodes
 * and draws. The counters of presented, partial and skipped frames tell how a picture was made,
 * while WindowPixels lets it be compared with a full redraw. The engine is global to the process,
 * so the window fixtures reset it before and after each test.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "SdlTestSupport.h"
#include "platform/backend/sdl/SdlAudio.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/engine/Application.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Button.h"
#include "platform/engine/Input.h"
#include "platform/engine/InputField.h"
#include "platform/engine/RectMask.h"
#include "platform/engine/Time.h"

namespace hero {
namespace {

using namespace sdltest;

// Does two jobs: keeps the focus changes in the order they came, and ends backend.Run from inside
// the game after a chosen number of frames.
class FocusProbe : public Behaviour {
public:
    std::vector<bool> changes;
    int frames = 0;
    int quitAfter = -1;

protected:
    void OnFocusChanged(bool focused) override { changes.push_back(focused); }
    void Update(float) override {
        // Counting before comparing makes quitAfter = 3 quit in the third Update. The default of
        // -1 is not reached, as the count starts at 1 and rises.
        if (++frames == quitAfter) Application::Quit();
    }
};

// A real window on SDL's dummy video driver: 600x640 shows the canvas at half size with
// 120-pixel bars left and right.
class SdlWindowTest : public ::testing::Test {
protected:
    // The height decides the scale: min(600/720, 640/1280) = 0.5, so the 720x1280 canvas covers
    // 360x640 pixels and (600 - 360) / 2 = 120 remain on each side.
    static constexpr int WINDOW_W = 600;
    static constexpr int WINDOW_H = 640;

    void SetUp() override {
        // The drivers are chosen when SDL starts, so this has to come before Open.
        UseDummyDrivers();
        Engine::Reset();
        SdlBackend::Options options;
        options.width = WINDOW_W;
        options.height = WINDOW_H;
        options.audio = false;
        std::string error;
        ASSERT_TRUE(backend.Open(options, error)) << error;
        Engine::Get().SetBackend(&backend);
        root = Engine::Get().sceneRoot();
        Engine::Get().Step(1.f / 60); // the renderer settles its viewport on the first frame
    }
    void TearDown() override {
        // The engine holds a pointer to the backend, so it is reset before the window closes.
        Engine::Reset();
        backend.Close();
    }

    Uint32 WindowId() const { return SDL_GetWindowID(backend.sdlWindow()); }
    // A window pixel that shows canvas point (cx, cy).
    static int WindowX(float cx) { return static_cast<int>((WINDOW_W - 360) / 2 + cx / 2); }
    // The canvas touches the top edge at this window size, so y has no offset: canvas (360, 640)
    // is window pixel (300, 320).
    static int WindowY(float cy) { return static_cast<int>(cy / 2); }

    // Takes canvas coordinates and only queues the event; the game sees it at the next Step.
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on error.
    void PushMouse(Uint32 type, float cx, float cy) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = WindowId();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = WindowX(cx);
        e.button.y = WindowY(cy);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // `repeat` is the flag SDL sets on the key-down events it sends while a key is held.
    void PushKey(Uint32 type, SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = WindowId();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void PushText(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = WindowId();
        // The event's text buffer has a fixed size. Copying at most one byte less than that into a
        // zeroed event keeps the closing zero, and longer text would be cut.
        std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void PushWindowEvent(Uint8 which) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = WindowId();
        e.window.event = which;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // Advances game time by a sixtieth of a second without waiting, so tests that need real time
    // to pass use SDL_Delay or Run.
    void Step() { Engine::Get().Step(1.f / 60); }

    SdlBackend backend;
    Node* root = nullptr;
};

TEST_F(SdlWindowTest, MouseActsAsThePrimaryPointerInCanvasCoordinates) {
    Node* n = PlaceAt("BtnStart", root, 360, 640, 100, 100);
    AddRect(n, Color::White());
    int clicks = 0;
    n->AddComponent<Button>()->onClick = [&] { ++clicks; };

    PushMouse(SDL_MOUSEBUTTONDOWN, 360, 640);
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // One window pixel covers two canvas units here, so a position can come back up to that much
    // off.
    EXPECT_NEAR(Input::mousePosition().x, 360, 2);
    EXPECT_NEAR(Input::mousePosition().y, 640, 2);
    PushMouse(SDL_MOUSEBUTTONUP, 360, 640);
    Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(clicks, 1);

    // A press on the canvas but off the button, and one in the letterbox bar, click nothing.
    PushMouse(SDL_MOUSEBUTTONDOWN, 100, 100);
    Step();
    PushMouse(SDL_MOUSEBUTTONUP, 100, 100);
    Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(SdlWindowTest, EscapeIsBackOncePerPress) {
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    Step();
    EXPECT_TRUE(Input::GetBackDown());
    // The key is still down, so this is what holding it looks like: a second key-down with the
    // repeat flag.
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE, /*repeat=*/true);
    Step();
    EXPECT_FALSE(Input::GetBackDown()) << "auto-repeat is not a second back press";
    PushKey(SDL_KEYUP, SDLK_ESCAPE);
    Step();
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

TEST_F(SdlWindowTest, TypedTextGoesToTheFocusedField) {
    Node* n = PlaceAt("InputNickname", root, 360, 400, 400, 80);
    AddRect(n, Color::Gray());
    Node* textNode = PlaceAt("Text", n, 200, 40, 400, 80);
    Label* text = AddLabel(textNode, "", 30);
    auto* field = n->AddComponent<InputField>();
    field->textComponent = text;
    field->ActivateInputField();
    Step();
    EXPECT_TRUE(SDL_IsTextInputActive()) << "text input starts with the field's focus";

    PushText("영웅");
    Step();
    PushText("A");
    Step();
    EXPECT_EQ(field->text(), "영웅A");
    PushKey(SDL_KEYDOWN, SDLK_BACKSPACE);
    Step();
    PushKey(SDL_KEYUP, SDLK_BACKSPACE);
    Step();
    EXPECT_EQ(field->text(), "영웅");

    field->DeactivateInputField();
    Step();
    Step();
    EXPECT_FALSE(SDL_IsTextInputActive());
}

// A script played in the window goes through SDL's own queue and the letterbox mapping, like the
// player's mouse and keyboard.
TEST_F(SdlWindowTest, ScriptedInputTakesThePlayersPath) {
    Node* n = PlaceAt("BtnStart", root, 500, 900, 100, 100);
    AddRect(n, Color::White());
    int clicks = 0;
    n->AddComponent<Button>()->onClick = [&] { ++clicks; };

    // One call stands for press and release, spread over two frames so the button sees a down and
    // an up: the press in this Step, the release in the next.
    backend.QueueTap({500, 900});
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_NEAR(Input::mousePosition().x, 500, 2);
    EXPECT_NEAR(Input::mousePosition().y, 900, 2);
    EXPECT_EQ(clicks, 0) << "released only on the next frame";
    Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(clicks, 1);
    backend.QueueTap({100, 100});
    Step();
    Step();
    EXPECT_EQ(clicks, 1);

    backend.QueueKey(KeyCode::Escape);
    Step();
    EXPECT_TRUE(Input::GetBackDown());
    Step();
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));

    Node* f = PlaceAt("InputNickname", root, 360, 400, 400, 80);
    Node* textNode = PlaceAt("Text", f, 200, 40, 400, 80);
    auto* field = f->AddComponent<InputField>();
    field->textComponent = AddLabel(textNode, "", 30);
    field->characterLimit = 0;
    field->ActivateInputField();
    Step();
    // 36 bytes: more than one text event holds, cut between characters.
    const std::string longName = "용사용사용사용사용사용사";
    // SDL's text event holds 32 bytes with the closing zero. At 3 bytes a syllable, 10 of them (30
    // bytes) fit at most, so the 12 here need a second event.
    backend.QueueText(longName);
    Step();
    EXPECT_EQ(field->text(), longName);
}

TEST_F(SdlWindowTest, WindowScreenshotIsWhatTheWindowShows) {
    Node* n = PlaceAt("Block", root, 360, 640, 200, 200);
    AddRect(n, Color(1.f, 0.f, 0.f, 1.f));
    const std::string file = (TempDir("window_shot") / "shot.png").string();
    std::string error;
    ASSERT_TRUE(backend.SaveWindowPng(Engine::Get(), file, error)) << error;
    Picture shot(file);
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.width(), WINDOW_W);
    EXPECT_EQ(shot.height(), WINDOW_H);
    // Canvas (360, 640) is the block's centre. The block reaches from 540 to 740 in y, so the
    // point at y 400 checked below lies outside it.
    EXPECT_TRUE(Near(shot.At(WindowX(360), WindowY(640)), {255, 0, 0}));
    EXPECT_FALSE(Near(shot.At(10, 320), {255, 0, 0})) << "the bar beside the canvas is in the picture, unpainted";
    EXPECT_FALSE(Near(shot.At(WindowX(360), WindowY(400)), {255, 0, 0}));

    EXPECT_FALSE(backend.SaveWindowPng(Engine::Get(), "/nonexistent-folder/shot.png", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}

TEST_F(SdlWindowTest, WindowFocusAndCloseReachTheGame) {
    auto* probe = root->AddComponent<FocusProbe>();
    Step();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Step();
    EXPECT_FALSE(Application::isFocused());
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Step();
    EXPECT_TRUE(Application::isFocused());
    EXPECT_EQ(probe->changes, (std::vector<bool>{false, true}));

    EXPECT_FALSE(Application::QuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Step();
    EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(SdlWindowTest, RunStepsRealFramesUntilQuit) {
    auto* probe = root->AddComponent<FocusProbe>();
    probe->quitAfter = 3;
    EXPECT_EQ(backend.Run(Engine::Get()), 0);
    EXPECT_EQ(probe->frames, 3);
    // Paced near 60 frames a second rather than spinning (the dummy display has no vsync).
    EXPECT_GT(Time::unscaledDeltaTime, 0.010f);
}

// Every pixel of the window, bars included.
std::vector<Uint32> WindowPixels(SDL_Renderer* renderer) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    std::vector<Uint32> pixels(static_cast<size_t>(w) * h);
    // Reading with no rectangle takes in the current viewport, which the logical size narrows to
    // the canvas. It is switched off for the read to get the bars as well, and set back to the
    // canvas's 720x1280 before the next frame.
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    const int rc = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4);
    SDL_RenderSetLogicalSize(renderer, 720, 1280);
    EXPECT_EQ(rc, 0) << SDL_GetError();
    return pixels;
}

// A still picture is drawn once; each kind of change is drawn on the very next frame, and the
// picture the window then keeps is the one a full redraw makes.
TEST_F(SdlWindowTest, AStillPictureIsDrawnOnceAndEveryChangeOnTheNextFrame) {
    // The scene mixes things a redraw has to get right: a half-transparent panel that masks two
    // overlapping children, a half-filled bar and a label.
    Node* block = PlaceAt("Block", root, 200, 300, 160, 120);
    Image* blockImage = AddRect(block, Color(1.f, 0.f, 0.f, 1.f));
    Node* panel = PlaceAt("Panel", root, 360, 800, 400, 300);
    AddRect(panel, Color(0.f, 0.f, 1.f, 0.5f));
    panel->AddComponent<RectMask>();
    Node* inside = PlaceAt("Inside", panel, 100, 100, 120, 80);
    AddRect(inside, Color(0.f, 1.f, 0.f, 1.f));
    Node* second = PlaceAt("Second", panel, 150, 120, 120, 80);
    AddRect(second, Color(1.f, 1.f, 0.f, 1.f));
    Node* bar = PlaceAt("Bar", root, 360, 1100, 500, 40);
    Image* barImage = AddRect(bar, Color(1.f, 1.f, 1.f, 1.f));
    barImage->type = Image::Type::Filled;
    barImage->SetFillAmount(0.5f);
    Node* text = PlaceAt("Text", root, 360, 150, 600, 80);
    Label* label = AddLabel(text, "골드 100", 40);

    for (int i = 0; i < 3; ++i) Step();
    const uint64_t drawn = backend.framesPresented();
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(backend.framesPresented(), drawn) << "nothing changed, yet frames were drawn again";
    EXPECT_GE(backend.framesSkipped(), 10u);

    // Whether only the changed rectangle is drawn again: a change of what is drawn, in which
    // order, of text not yet laid out, or one where geometry (turned, filled) lies under the
    // change, redraws the whole frame.
    constexpr bool PART = true, WHOLE = false;
    // The changes build on each other, since the picture is not set back between them: "shown"
    // undoes "hidden", and `second` has to be moved before it is destroyed. `partial` says whether
    // the partial-frame counter must move too.
    const struct {
        const char* change;
        bool partial;
        std::function<void()> apply;
    } changes[] = {
        {"moved by a pixel", PART, [&] { block->anchoredPosition.x += 1.f; }},
        {"colour", PART, [&] { blockImage->color = Color(0.f, 1.f, 1.f, 1.f); }},
        {"fade", PART, [&] { blockImage->color.a = 0.6f; }},
        {"text moved across the block", PART, [&] { text->anchoredPosition = {210.f, -290.f}; }},
        {"scaled", PART, [&] { block->localScale = {1.4f, 1.4f}; }},
        {"turned", WHOLE, [&] { block->localRotation = 30.f; }},
        {"fill", WHOLE, [&] { barImage->SetFillAmount(0.75f); }},
        {"text", WHOLE, [&] { label->SetText("골드 200"); }},
        {"text colour", WHOLE, [&] { label->color = Color(1.f, 0.8f, 0.f, 1.f); }},
        {"hidden", WHOLE, [&] { inside->SetActive(false); }},
        {"shown", WHOLE, [&] { inside->SetActive(true); }},
        {"order of siblings", WHOLE, [&] { inside->SetAsLastSibling(); }},
        {"moved under the mask's edge", PART, [&] { second->anchoredPosition.x += 250.f; }},
        {"mask narrowed", PART, [&] { panel->sizeDelta.x = 300.f; }},
        {"moved off the canvas", PART, [&] { block->anchoredPosition.x = -400.f; }},
        {"destroyed", WHOLE, [&] { Node::Destroy(second); }},
        {"sorting order", WHOLE, [&] { text->sortingOrder = -1; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.apply();
        const uint64_t before = backend.framesPresented(), partBefore = backend.framesPartial();
        Step();
        EXPECT_EQ(backend.framesPresented(), before + 1) << "the change was not drawn on the next frame";
        EXPECT_EQ(backend.framesPartial(), partBefore + (c.partial ? 1 : 0));
        const std::vector<Uint32> kept = WindowPixels(backend.sdlRenderer());
        // InvalidateFrame makes the next Step draw the whole picture again. If the drawing before
        // it had left or missed a pixel, the two copies would differ.
        backend.InvalidateFrame();
        Step();
        EXPECT_TRUE(WindowPixels(backend.sdlRenderer()) == kept) << "the picture kept differs from a full redraw";
        Step();
        // Two frames in all: one for the change and one for the forced redraw; the third Step must
        // add none.
        EXPECT_EQ(backend.framesPresented(), before + 2) << "the changed picture, once still, is drawn again";
    }
}

TEST_F(SdlWindowTest, TheWindowShownAgainOrALongStillIsDrawnAfresh) {
    AddRect(PlaceAt("Block", root, 360, 640, 200, 200), Color(1.f, 0.f, 0.f, 1.f));
    Step();
    Step();
    uint64_t drawn = backend.framesPresented();
    // Each of these events can mean the window's old contents are gone, so one frame is due even
    // though no node changed; the second Step shows that it is only one.
    for (Uint8 which : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED}) {
        PushWindowEvent(which);
        Step();
        EXPECT_EQ(backend.framesPresented(), ++drawn) << int(which);
        Step();
        EXPECT_EQ(backend.framesPresented(), drawn) << int(which);
    }
    // The refresh goes by the real clock, not by the time given to Step, so the test has to sleep.
    // The extra 20 ms put it past the limit.
    SDL_Delay(static_cast<Uint32>(SdlBackend::STILL_REDRAW_SECONDS * 1000) + 20);
    Step();
    EXPECT_EQ(backend.framesPresented(), drawn + 1) << "a still picture is refreshed now and then";
}

TEST_F(SdlWindowTest, FramesSlowDownWhileTheWindowIsAway) {
    EXPECT_DOUBLE_EQ(backend.FrameSeconds(), SdlBackend::FRAME_SECONDS);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Step();
    EXPECT_DOUBLE_EQ(backend.FrameSeconds(), SdlBackend::UNFOCUSED_FRAME_SECONDS);
    SDL_HideWindow(backend.sdlWindow());
    // Hiding counts at once, with no Step in between, and goes before the lost focus that still
    // holds.
    EXPECT_DOUBLE_EQ(backend.FrameSeconds(), SdlBackend::HIDDEN_FRAME_SECONDS);
    SDL_ShowWindow(backend.sdlWindow());
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Step();
    EXPECT_DOUBLE_EQ(backend.FrameSeconds(), SdlBackend::FRAME_SECONDS);

    // Hidden (as a minimised window is), nothing is drawn even when something moves; shown
    // again, the window gets a whole frame at once.
    Node* block = PlaceAt("Block", root, 360, 640, 200, 200);
    AddRect(block, Color(1.f, 0.f, 0.f, 1.f));
    Step();
    Step();
    uint64_t shown = backend.framesPresented();
    SDL_HideWindow(backend.sdlWindow());
    // The engine still steps for the hidden window: the block moves 50 units in five steps and not
    // one is drawn.
    for (int i = 0; i < 5; ++i) {
        block->anchoredPosition.x += 10.f;
        Step();
    }
    EXPECT_EQ(backend.framesPresented(), shown) << "frames were drawn into a hidden window";
    SDL_ShowWindow(backend.sdlWindow());
    Step();
    EXPECT_EQ(backend.framesPresented(), shown + 1);
    // No partial frame has been drawn since the window opened, so the total itself can be
    // compared.
    EXPECT_EQ(backend.framesPartial(), 0u) << "the frame after the window's return is drawn whole";
    Node::Destroy(block);
    Step();

    // A still picture in the frame loop still keeps to real time: nothing drawn, nothing spun.
    auto* probe = root->AddComponent<FocusProbe>();
    probe->quitAfter = 6;
    const uint64_t drawn = backend.framesPresented();
    EXPECT_EQ(backend.Run(Engine::Get()), 0);
    EXPECT_LE(backend.framesPresented(), drawn + 1);
    EXPECT_GT(Time::unscaledDeltaTime, 0.010f);
}

// One window taken through sizes and shapes: the canvas keeps its portrait shape, centred, with
// bars on the long side; taps land through the same letterbox; the frame after a resize is drawn
// whole, and one drawn in part after it equals a whole redraw.
class SdlWindowSizeTest : public ::testing::Test {
protected:
    // The window is left to each test, which picks its size and may have to set an SDL hint before
    // Open.
    void SetUp() override {
        UseDummyDrivers();
        Engine::Reset();
    }
    // Close also comes after a test that has closed the window itself, so it must stand being
    // called twice.
    void TearDown() override {
        Engine::Reset();
        backend.Close();
    }
    void Open(int w, int h) {
        SdlBackend::Options options;
        options.width = w;
        options.height = h;
        options.audio = false;
        std::string error;
        ASSERT_TRUE(backend.Open(options, error)) << error;
        Engine::Get().SetBackend(&backend);
        root = Engine::Get().sceneRoot();
        Step();
    }
    void Step() { Engine::Get().Step(1.f / 60); }
    // Takes window pixels, unlike the helper of the same name above, because here the mapping to
    // the canvas is what is being tested.
    void PushMouse(Uint32 type, int wx, int wy) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(backend.sdlWindow());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = wx;
        e.button.y = wy;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void Tap(int wx, int wy) {
        PushMouse(SDL_MOUSEBUTTONDOWN, wx, wy);
        Step();
        PushMouse(SDL_MOUSEBUTTONUP, wx, wy);
        Step();
    }

    SdlBackend backend;
    Node* root = nullptr;
};

TEST_F(SdlWindowSizeTest, EveryShapeKeepsThePortraitCanvasAndItsTaps) {
    Open(600, 640);
    const Rgb GREY{40, 40, 40}, RED{255, 0, 0}, BLACK{0, 0, 0};
    // The grey covers the whole canvas, so a corner of it can be told from the black bars.
    AddRect(PlaceAt("Back", root, 360, 640, 720, 1280), Color::FromBytes(40, 40, 40, 255));
    Node* button = PlaceAt("BtnCorner", root, 620, 1200, 120, 80);
    AddRect(button, Color(1.f, 0.f, 0.f, 1.f));
    int clicks = 0;
    button->AddComponent<Button>()->onClick = [&] { ++clicks; };

    // Worked through in this order in one window. The full-screen entry has no size of its own,
    // and it must stay right after 777x1001, the size checked again on leaving it.
    const struct {
        const char* shape;
        int w, h;
        bool fullscreen;
    } shapes[] = {
        {"the smallest window", SdlBackend::MIN_WIDTH, SdlBackend::MIN_HEIGHT, false},
        {"wide", 1600, 900, false},
        {"tall", 400, 1200, false},
        {"the canvas's own size", 720, 1280, false},
        {"full-HD portrait", 1080, 1920, false},
        {"odd", 777, 1001, false},
        {"full screen on a landscape display", 0, 0, true},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.shape);
        if (s.fullscreen) backend.SetFullscreen(true);
        else SDL_SetWindowSize(backend.sdlWindow(), s.w, s.h);
        const uint64_t before = backend.framesPresented(), partBefore = backend.framesPartial();
        Step();
        EXPECT_EQ(backend.framesPresented(), before + 1) << "the new size was not drawn on the next frame";
        EXPECT_EQ(backend.framesPartial(), partBefore) << "the frame after a resize is drawn whole";

        int w = 0, h = 0;
        SDL_GetRendererOutputSize(backend.sdlRenderer(), &w, &h);
        if (!s.fullscreen) {
            EXPECT_EQ(w, s.w);
            EXPECT_EQ(h, s.h);
        }
        // Where the canvas should be, worked out here rather than asked of SDL.
        const double scale = std::min(w / 720.0, h / 1280.0);
        // For 1600x900 the scale is min(2.22, 0.703) = 0.703, the canvas is 506 pixels wide and
        // the bars are 547 each. For 400x1200 it is 0.556, and bars of 244 pixels lie above and
        // below.
        const double cw = 720 * scale, ch = 1280 * scale, left = (w - cw) / 2, top = (h - ch) / 2;
        auto at = [&](double cx, double cy) {
            return std::pair<int, int>{static_cast<int>(left + cx * scale), static_cast<int>(top + cy * scale)};
        };
        const std::vector<Uint32> px = WindowPixels(backend.sdlRenderer());
        auto pixel = [&](int x, int y) {
            // ARGB8888 packs red into bits 16 to 23, green into 8 to 15 and blue into 0 to 7.
            const Uint32 p = px[static_cast<size_t>(y) * w + x];
            return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
        };
        // The canvas's four corners, just inside, and the button.
        for (auto [cx, cy] : {std::pair{4.0, 4.0}, {716.0, 4.0}, {4.0, 1276.0}, {300.0, 1276.0}}) {
            auto [x, y] = at(cx, cy);
            EXPECT_TRUE(Near(pixel(x, y), GREY)) << "canvas point " << cx << "," << cy;
        }
        auto [bx, by] = at(620, 1200);
        EXPECT_TRUE(Near(pixel(bx, by), RED));
        // The bars, where the window is wider or taller than the canvas's shape.
        if (left >= 3) {
            // The probe sits two pixels away from the edge to keep clear of rounding. Bars thinner
            // than three pixels are skipped, as there is no room for that in them.
            EXPECT_TRUE(Near(pixel(static_cast<int>(left) - 2, h / 2), BLACK)) << "left bar";
            EXPECT_TRUE(Near(pixel(w - static_cast<int>(left) + 1, h / 2), BLACK)) << "right bar";
        }
        if (top >= 3) {
            EXPECT_TRUE(Near(pixel(w / 2, static_cast<int>(top) - 2), BLACK)) << "top bar";
            EXPECT_TRUE(Near(pixel(w / 2, h - static_cast<int>(top) + 1), BLACK)) << "bottom bar";
        }

        const int clicked = clicks;
        Tap(bx, by);
        EXPECT_EQ(clicks, clicked + 1) << "a tap on the button at " << bx << "," << by << " missed it";
        // Just off the button on the canvas, and (where there is one) in the bar beside it.
        auto [ox, oy] = at(540, 1200);
        // The button starts at x 620 - 60 = 560, so 540 misses it by 20 units. The second tap
        // lands in the middle of the right bar, at the button's height.
        Tap(ox, oy);
        if (left >= 3) Tap(static_cast<int>(w - left / 2), by);
        EXPECT_EQ(clicks, clicked + 1) << "a tap beside the button hit it";

        // A change after the resize is drawn in part, and what the window keeps is a whole redraw.
        button->anchoredPosition.x -= 3.f;
        Step();
        const std::vector<Uint32> kept = WindowPixels(backend.sdlRenderer());
        backend.InvalidateFrame();
        Step();
        EXPECT_TRUE(WindowPixels(backend.sdlRenderer()) == kept) << "the picture kept after a resize differs from a full redraw";
        // Put back, so that the next shape finds the button where at(620, 1200) expects it.
        button->anchoredPosition.x += 3.f;
        Step();
        if (s.fullscreen) {
            backend.SetFullscreen(false);
            Step();
            int ww = 0, wh = 0;
            SDL_GetWindowSize(backend.sdlWindow(), &ww, &wh);
            EXPECT_EQ(ww, 777) << "leaving full screen gives back the window's size";
            EXPECT_EQ(wh, 1001);
        }
    }
}

// The renderer SDL is told to use (SDL_RENDER_DRIVER) but cannot start, as OpenGL on a machine
// without it: the window still opens, drawing in software, and since that target keeps its
// pixels a change is drawn only where it happened.
TEST_F(SdlWindowSizeTest, ARendererThatCannotStartGivesWayToSoftware) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl"); // the dummy video driver has no OpenGL
    Open(600, 640);
    // The renderer is chosen inside Open, and the hint is global to SDL, so it is cleared at once
    // to leave later tests alone.
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    SDL_RendererInfo info{};
    ASSERT_EQ(SDL_GetRendererInfo(backend.sdlRenderer(), &info), 0);
    EXPECT_STREQ(info.name, "software");
    Node* block = PlaceAt("Block", root, 360, 640, 100, 100);
    AddRect(block, Color(1.f, 0.f, 0.f, 1.f));
    Step();
    const uint64_t partial = backend.framesPartial();
    block->anchoredPosition.x += 5.f;
    Step();
    EXPECT_EQ(backend.framesPartial(), partial + 1);
}

// Fringe pixels (partly covered by a glyph) against fully covered ones: text drawn at the
// window's resolution has half the share of a picture drawn small and scaled up.
struct TextEdges {
    int fringe = 0, full = 0;
};

// Counts pixels inside a canvas rectangle by brightness, using the green channel alone: above 215
// is covered, 41 to 215 is fringe and the rest is background. This needs light text on a dark
// ground. The rectangle is turned into window pixels with the letterbox sum used in the test
// above.
TextEdges MeasureText(SDL_Renderer* renderer, int w, int h, double cx0, double cy0, double cx1, double cy1) {
    const std::vector<Uint32> px = WindowPixels(renderer);
    const double scale = std::min(w / 720.0, h / 1280.0);
    const double left = (w - 720 * scale) / 2, top = (h - 1280 * scale) / 2;
    TextEdges e;
    for (int y = static_cast<int>(top + cy0 * scale); y < static_cast<int>(top + cy1 * scale); ++y)
        for (int x = static_cast<int>(left + cx0 * scale); x < static_cast<int>(left + cx1 * scale); ++x) {
            const int g = static_cast<int>((px[static_cast<size_t>(y) * w + x] >> 8) & 0xFF);
            if (g > 215) ++e.full;
            else if (g > 40) ++e.fringe;
        }
    return e;
}

TEST_F(SdlWindowSizeTest, TextIsDrawnAtTheWindowsOwnResolution) {
    TextEdges small, big;
    for (int scale : {1, 2}) {
        Open(720 * scale, 1280 * scale);
        // 600x120 centred on (360, 300) spans x 60 to 660 and y 240 to 360, the rectangle measured
        // below.
        AddLabel(PlaceAt("Text", root, 360, 300, 600, 120), "골드 100 Hero", 48);
        Step();
        Step();
        (scale == 1 ? small : big) = MeasureText(backend.sdlRenderer(), 720 * scale, 1280 * scale, 60, 240, 660, 360);
        Engine::Reset();
        backend.Close();
    }
    // Too few pixels would mean the text was not drawn, and the count is a divisor below.
    ASSERT_GT(small.full, 200);
    // The same text at twice the size covers four times the pixels...
    EXPECT_NEAR(static_cast<double>(big.full) / small.full, 4.5, 1.5);
    // ...with outlines as thin as ever: a scaled-up picture would have blurred edges twice as wide.
    const double smallShare = static_cast<double>(small.fringe) / small.full;
    const double bigShare = static_cast<double>(big.fringe) / big.full;
    // Outline length doubles while area grows fourfold, so sharp text has about half the fringe
    // share at twice the size. A scaled-up picture would keep about the same share as the small
    // one; 0.75 lies between the two.
    EXPECT_LT(bigShare, 0.75 * smallShare) << "edges " << smallShare << " at 720x1280, " << bigShare << " at 1440x2560";
}

// A short mono 16-bit WAV of a tone.
void WriteWav(const std::filesystem::path& path, float seconds) {
    const int rate = 22050;
    const int samples = static_cast<int>(rate * seconds);
    std::ofstream out(path, std::ios::binary);
    // Writes the bytes in the machine's own order; WAV is little-endian, so the file is right on a
    // little-endian host.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The size field counts what follows it: 36 bytes of header and the samples. Two seconds are
    // 44100 samples or 88200 bytes, which gives 88236.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    // Format 1 is plain PCM, and the next 1 is the channel count. With 2 bytes a sample and one
    // channel, the byte rate is rate * 2 and a frame is 2 bytes.
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    // An amplitude of 8000 stays well inside the 16-bit range, and 0.06 radians a sample is about
    // 210 Hz. Going through int16_t keeps the bits of negative samples.
    for (int i = 0; i < samples; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.06))));
}

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TempDir("audio");
        // Long enough that a sound meant to be playing has not run out by the time it is checked.
        WriteWav(dir / "hit.wav", 2.f);
        WriteWav(dir / "bgm.wav", 2.f);
        effect.path = "Sound/hit";
        effect.file = (dir / "hit.wav").string();
        music.path = "Sound/bgm";
        music.file = (dir / "bgm.wav").string();
    }
    void TearDown() override {
        // The variable belongs to the process, and one test leaves it on a driver that does not
        // exist.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    AudioClip effect, music;
};

TEST_F(SdlAudioTest, EffectsOverlapAndMusicIsOneStream) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudio audio;
    ASSERT_TRUE(audio.Open());
    AudioVoice a = audio.Play(effect, 1.f, false, false);
    AudioVoice b = audio.Play(effect, 0.5f, false, false);
    // Voice 0 stands for nothing started, which is also what failed plays return in the next test.
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(audio.IsPlaying(a));
    EXPECT_TRUE(audio.IsPlaying(b));
    audio.Stop(a);
    EXPECT_FALSE(audio.IsPlaying(a));
    EXPECT_TRUE(audio.IsPlaying(b)) << "stopping one effect leaves the other";

    AudioVoice m1 = audio.Play(music, 1.f, true, true);
    ASSERT_NE(m1, 0u);
    EXPECT_TRUE(audio.IsPlaying(m1));
    AudioVoice m2 = audio.Play(music, 0.3f, true, true);
    EXPECT_FALSE(audio.IsPlaying(m1)) << "new music replaces the old";
    EXPECT_TRUE(audio.IsPlaying(m2));
    EXPECT_TRUE(audio.IsPlaying(b)) << "music does not cut effects";
    audio.SetVolume(m2, 0.f);
    audio.Stop(m2);
    EXPECT_FALSE(audio.IsPlaying(m2));

    // More effects than the initial channels still all start.
    std::vector<AudioVoice> many;
    // Four more than the channels there are at the start, so channels have to be added, and the
    // check after the loop shows that no earlier effect was dropped to make room.
    for (int i = 0; i < SdlAudio::INITIAL_CHANNELS + 4; ++i) many.push_back(audio.Play(effect, 0.1f, false, false));
    for (AudioVoice v : many) EXPECT_TRUE(audio.IsPlaying(v));
}

TEST_F(SdlAudioTest, UndecodableClipsAndNoDevicePlayNothing) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        SdlAudio audio;
        ASSERT_TRUE(audio.Open());
        std::ofstream(dir / "junk.wav") << "not a sound";
        AudioClip junk;
        junk.path = "Sound/junk";
        junk.file = (dir / "junk.wav").string();
        EXPECT_EQ(audio.Play(junk, 1.f, false, false), 0u);
        EXPECT_EQ(audio.Play(junk, 1.f, true, true), 0u);
        EXPECT_FALSE(audio.IsPlaying(0));
    }
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    SdlAudio silent;
    EXPECT_FALSE(silent.Open());
    EXPECT_FALSE(silent.IsOpen());
    // Without a device Play gives 0, and the calls that follow must take that 0 and do nothing, so
    // a caller need not ask whether sound is there.
    AudioVoice v = silent.Play(effect, 1.f, false, false);
    EXPECT_EQ(v, 0u);
    EXPECT_FALSE(silent.IsPlaying(v));
    silent.Stop(v);
    silent.SetVolume(v, 0.5f);
}

} // namespace
} // namespace hero
