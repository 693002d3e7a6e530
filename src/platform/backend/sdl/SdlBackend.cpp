/*
 * Runs the game in an SDL window. Run steps the engine and paces the loop, PollEvents sends real
 * and scripted events through the one HandleEvent to Input and Application, and Render draws a
 * whole frame, only the changed part, or nothing. Open builds window, renderer and drawer in that
 * order and Close takes them down in reverse. redrawWanted_ carries the need for a whole frame
 * from the window events to Render, and sound is passed on to SdlAudio.
 */
#include "platform/backend/sdl/SdlBackend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <cstring>

#include "platform/backend/sdl/SdlFontCache.h"
#include "platform/backend/sdl/SdlTextLayout.h"
#include "platform/backend/sdl/SdlRenderer.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Node.h"
#include "platform/engine/RunnerEvents.h"
#include "platform/log/Log.h"

namespace hero {
namespace {

// Several SDL keys may share one engine key, such as Return and the keypad's Enter. On false, out
// is left untouched, so callers must test the result before reading it.
bool MapKey(SDL_Keycode sym, KeyCode& out) {
    switch (sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: out = KeyCode::Escape; return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: out = KeyCode::Return; return true;
    case SDLK_BACKSPACE: out = KeyCode::Backspace; return true;
    case SDLK_SPACE: out = KeyCode::Space; return true;
    case SDLK_TAB: out = KeyCode::Tab; return true;
    case SDLK_LEFT: out = KeyCode::Left; return true;
    case SDLK_RIGHT: out = KeyCode::Right; return true;
    case SDLK_UP: out = KeyCode::Up; return true;
    case SDLK_DOWN: out = KeyCode::Down; return true;
    case SDLK_F1: out = KeyCode::F1; return true;
    case SDLK_1: out = KeyCode::Alpha1; return true;
    case SDLK_2: out = KeyCode::Alpha2; return true;
    case SDLK_3: out = KeyCode::Alpha3; return true;
    case SDLK_F12: out = KeyCode::F12; return true;
    case SDLK_4: out = KeyCode::Alpha4; return true;
    case SDLK_5: out = KeyCode::Alpha5; return true;
    case SDLK_F11: out = KeyCode::F11; return true;
    case SDLK_s: out = KeyCode::S; return true;
    default: return false;
    }
}

// Left, right, middle as the engine's buttons 0, 1, 2.
int MapButton(Uint8 button) {
    // SDL numbers the middle button 2 and the right one 3, so subtracting one would swap them. -1
    // tells HandleEvent to drop the event.
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

// The way back from MapKey for scripted keys, with one SDL key for each engine key: Return gives
// the main Return, not the keypad's. A key added to MapKey needs a case here too, or QueueKey
// ignores it.
SDL_Keycode ToSdlKey(KeyCode key) {
    switch (key) {
    case KeyCode::Escape: return SDLK_ESCAPE;
    case KeyCode::Return: return SDLK_RETURN;
    case KeyCode::Backspace: return SDLK_BACKSPACE;
    case KeyCode::Space: return SDLK_SPACE;
    case KeyCode::Tab: return SDLK_TAB;
    case KeyCode::Left: return SDLK_LEFT;
    case KeyCode::Right: return SDLK_RIGHT;
    case KeyCode::Up: return SDLK_UP;
    case KeyCode::Down: return SDLK_DOWN;
    case KeyCode::F1: return SDLK_F1;
    case KeyCode::F12: return SDLK_F12;
    case KeyCode::Alpha1: return SDLK_1;
    case KeyCode::Alpha2: return SDLK_2;
    case KeyCode::Alpha3: return SDLK_3;
    case KeyCode::Alpha4: return SDLK_4;
    case KeyCode::Alpha5: return SDLK_5;
    case KeyCode::F11: return SDLK_F11;
    case KeyCode::S: return SDLK_s;
    default: return SDLK_UNKNOWN;
    }
}

// A renderer named through SDL_RENDER_DRIVER is used as it is.
bool RendererChosen() {
    // SDL_GetHint also reads the environment variable of that name. An empty value counts as no
    // choice.
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return chosen && *chosen;
}

// Whether the machine has a device a GPU driver could draw with. Unknown counts as present.
bool GpuDevicePresent() {
#ifdef __linux__
    // The error_code overloads report a missing or unreadable path as a plain false or an empty
    // listing instead of throwing.
    std::error_code ec;
    // This device node settles the question before the Mesa variable below is looked at.
    if (std::filesystem::exists("/dev/nvidia0", ec)) return true;
    // A value such as 1 forces Mesa to draw on the CPU, so a device in /dev/dri would not help.
    // Unset, empty or 0 goes on to the directory.
    if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE"); soft && *soft && std::strcmp(soft, "0") != 0)
        return false;
    if (!std::filesystem::is_directory("/dev/dri", ec)) return false;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        // Names such as card0 and renderD128 are device nodes; other entries, such as by-path, do
        // not count.
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    return false;
#else
    return true;
#endif
}

// True when `renderer` is an OpenGL one whose driver rasterises on the CPU (Mesa's llvmpipe,
// softpipe or swrast); `name` gets the driver's name.
bool SoftwareGl(SDL_Renderer* renderer, std::string& name) {
    SDL_RendererInfo info{};
    // Comparing six characters accepts opengl, opengles and opengles2 alike; a renderer of another
    // kind is not questioned further.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01; // GL_RENDERER
    // Fetched through SDL, so the program need not link against OpenGL. It can answer only while a
    // GL context is current, which is why the renderer must already exist.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(GL_RENDERER_NAME) : nullptr;
    if (!text) return false;
    name = reinterpret_cast<const char*>(text);
    // Matching is done on a lower-case copy, so name keeps the driver's own spelling for the log.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(soft) != std::string::npos) return true;
    return false;
}

// Every display's usable area, for fitting a remembered window.
std::vector<SdlWindowState::Area> DisplayAreas() {
    std::vector<SdlWindowState::Area> out;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect r{};
        // A display that cannot be queried or has no area is left out, so the list can be empty.
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

bool IsBoldStyle(FontStyle s) { return s == FontStyle::Bold || s == FontStyle::BoldItalic; }
bool IsItalicStyle(FontStyle s) { return s == FontStyle::Italic || s == FontStyle::BoldItalic; }

} // namespace

SdlBackend::SdlBackend() = default;

SdlBackend::~SdlBackend() { Close(); }

// Builds everything in dependency order: video, window, renderer, drawer, then audio. Once video
// is running, each failure goes through Close, which gives back whatever was built so far, so a
// later call can start again. Calling it with a window open changes nothing and ignores the new
// options.
bool SdlBackend::Open(const Options& options, std::string& error) {
    if (window) return true;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = std::string("cannot open a window (no display?): ") + SDL_GetError();
            return false;
        }
        // Close shuts video down only when it was started here.
        ownsVideo = true;
    }
    if (options.requireVisible) {
        // SDL can succeed with a driver that shows nothing, so the driver's name is checked where
        // a visible window is demanded.
        const char* driver = SDL_GetCurrentVideoDriver();
        std::string name = driver ? driver : "";
        if (name == "offscreen" || name == "dummy") {
            error = "no display to open a window on (SDL fell back to its '" + name + "' video driver)";
            Close();
            return false;
        }
    }
    // Textures take their scaling quality from this hint when they are created, so it is set
    // before any exist.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Touch screens already arrive as mouse events; keep it that way for one code path.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");

    int w = options.width, h = options.height;
    if (w <= 0 || h <= 0) {
        SDL_Rect usable{0, 0, SdlRenderer::LOGICAL_WIDTH, SdlRenderer::LOGICAL_HEIGHT};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) usable = {0, 0, 720, 1280};
        // The tighter of the two ratios wins, so the canvas fits both ways, and the cap of 1 keeps
        // it from being enlarged. On a usable area of 1920x1000 the window may take up to
        // 1766x920.
        double scale = std::min(1.0, std::min(usable.h * 0.92 / SdlRenderer::LOGICAL_HEIGHT,
                                              usable.w * 0.92 / SdlRenderer::LOGICAL_WIDTH));
        // The scaled size is cut to whole pixels and then raised to the minimum, which on a very
        // small display can exceed the 92 percent.
        w = std::max(MIN_WIDTH, static_cast<int>(SdlRenderer::LOGICAL_WIDTH * scale));
        h = std::max(MIN_HEIGHT, static_cast<int>(SdlRenderer::LOGICAL_HEIGHT * scale));
    }
    statePath_ = options.statePath;
    SdlWindowState remembered;
    // A remembered state takes precedence over the size in the options; without a path or a
    // loadable state the size worked out above stands.
    bool restore = !statePath_.empty() && remembered.Load(statePath_);
    if (restore) {
        remembered.FitTo(DisplayAreas(), MIN_WIDTH, MIN_HEIGHT);
        w = remembered.width;
        h = remembered.height;
    }
    // A state saved without a position still gives its size, and the window is then centred.
    const int wx = restore && remembered.hasPosition ? remembered.x : SDL_WINDOWPOS_CENTERED;
    const int wy = restore && remembered.hasPosition ? remembered.y : SDL_WINDOWPOS_CENTERED;
    // A software renderer's window surface is then shared memory with the X server rather than
    // a texture of an OpenGL renderer, which would load a GL stack (under Xvfb or without a GPU
    // driver, Mesa's LLVM-based one: some 65 MB) only to show the frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    // A lambda because the window may be opened twice, with the same title, size and place, when
    // the first renderer turns out to be software OpenGL.
    auto openWindow = [&] {
        window = SDL_CreateWindow(options.title.c_str(), wx, wy, w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) error = std::string("cannot open a window: ") + SDL_GetError();
        else SDL_SetWindowMinimumSize(window, MIN_WIDTH, MIN_HEIGHT);
        return window != nullptr;
    };
    if (!openWindow()) {
        Close();
        return false;
    }
    // Vsync is only a request here; what the renderer really grants is read back from its info
    // further down.
    Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!RendererChosen() && !GpuDevicePresent()) {
        // Without a GPU device any OpenGL is drawn on the CPU; asking for it would only load it.
        Log::Info("window: no GPU device; using the software renderer");
        flags = SDL_RENDERER_SOFTWARE;
    }
    renderer = SDL_CreateRenderer(window, -1, flags);
    // The order of the tests matters: the renderer must exist before SoftwareGl queries it, and a
    // renderer the user named is kept even if it is slow.
    if (std::string rasterizer; renderer && !RendererChosen() && SoftwareGl(renderer, rasterizer)) {
        // OpenGL drawn on the CPU gains nothing over SDL's own software renderer, which draws
        // sprites as plain and run-length encoded blits and needs no GL stack. A fresh window
        // lets SDL unload GL again.
        Log::Info("window: OpenGL is drawn in software here (" + rasterizer + "); using the software renderer");
        // The renderer goes before the window it draws to. Both pointers are cleared so that Close
        // does not destroy them again if reopening fails.
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        SDL_DestroyWindow(window);
        window = nullptr;
        if (!openWindow()) {
            Close();
            return false;
        }
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        // Reached when either attempt above failed. The error text is read before the next SDL
        // call can replace it.
        Log::Warn(std::string("window: no accelerated renderer (") + SDL_GetError() + "); drawing in software");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        Close();
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    // The software renderer reports vsync but presents at once; only a GPU present waits.
    vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    // From here on drawing uses canvas coordinates, and SDL scales, letterboxes and maps mouse
    // events to match.
    SDL_RenderSetLogicalSize(renderer, SdlRenderer::LOGICAL_WIDTH, SdlRenderer::LOGICAL_HEIGHT);
    // The drawer uses the renderer it is given here, so Close resets it first.
    drawer = std::make_unique<SdlRenderer>(renderer, SdlFontCache::Instance());

    // Typed text is delivered only while an input field has focus (phones show their keyboard then).
    SDL_StopTextInput();
    textInputOn = false;

    if (!options.iconPath.empty()) {
        if (SDL_Surface* icon = IMG_Load(options.iconPath.c_str())) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        } else {
            Log::Debug("window: no icon from " + options.iconPath + ": " + IMG_GetError());
        }
    }
    // The windowed size and place are noted before full screen is restored, so leaving it later
    // has something to return to.
    RememberWindowed();
    if (restore && remembered.fullscreen) SetFullscreen(true);

    skipUnchanged_ = options.skipUnchangedFrames;
    // A check for tests and for whoever changes the drawing: each frame drawn only where it
    // changed is compared with a whole one (slow), and a difference logged as an error.
    if (const char* verify = std::getenv("HERO_VERIFY_PARTIAL_FRAMES"); verify && std::strcmp(verify, "1") == 0)
        verifyPartial_ = true;
    // Nothing has been drawn in this window yet, so the first frame must be a whole one.
    redrawWanted_ = true;
    audioEnabled = options.audio;
    // Both flags are reset together: SetMuted returns early when its own flag already matches, so
    // a mismatch after reopening would keep the sound in the wrong state.
    muted_ = false;
    audio.SetMuted(false);
    // The result is not needed: without a sound device the window still opens and plays silently.
    if (audioEnabled) audio.Open();
    Log::Info(std::string("window: ") + std::to_string(w) + "x" + std::to_string(h) + ", renderer " +
              (info.name ? info.name : "?"));
    return true;
}

// May run at any stage, from a half-finished Open to the destructor after an earlier Close,
// because each handle is tested and then cleared. The window state is saved first, since reading
// it needs the window.
void SdlBackend::Close() {
    if (window && !statePath_.empty()) {
        std::string error;
        if (!SaveWindowState(error)) Log::Warn("window: its size and place are not remembered: " + error);
    }
    if (window)
        Log::Info("window: " + std::to_string(presented_) + " frames drawn (" + std::to_string(partial_) +
                  " only where they changed), " + std::to_string(skipped_) + " left as they were (nothing had changed)");
    audio.Close();
    drawer.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    ownsVideo = false;
}

void SdlBackend::RememberWindowed() {
    // Full-screen geometry is the display's, not the user's choice, so it must not overwrite
    // windowed_.
    if (!window || IsFullscreen()) return;
    // A maximised or minimised window keeps the size it will return to.
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
    SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window, &windowed_.width, &windowed_.height);
    windowed_.hasPosition = true;
}

bool SdlBackend::IsFullscreen() const {
    // The desktop full-screen flag contains this bit, so the mask recognises both kinds of full
    // screen.
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlBackend::SetFullscreen(bool on) {
    if (!window || on == IsFullscreen()) return;
    // Must come before the switch, after which the window reports the size of the screen.
    if (on) RememberWindowed();
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warn(std::string("window: cannot ") + (on ? "enter" : "leave") + " full screen: " + SDL_GetError());
        return;
    }
    // A width of 0 means no windowed size was recorded, and SDL's own choice then stands. The size
    // is set before the position.
    if (!on && windowed_.width > 0) {
        SDL_SetWindowSize(window, windowed_.width, windowed_.height);
        if (windowed_.hasPosition) SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
    }
    Log::Info(std::string("window: full screen ") + (on ? "on" : "off"));
    // Sent only after SDL has accepted the change, so listeners do not hear of a failed switch.
    RunnerEvents::Emit({"window", {{"fullscreen", on}}});
}

void SdlBackend::SetMuted(bool muted) {
    // Losing focus and entering the background can both ask for silence; the second request stops
    // here.
    if (muted == muted_) return;
    muted_ = muted;
    audio.SetMuted(muted);
}

SdlWindowState SdlBackend::CurrentWindowState() const {
    // Starts from the last normal placement and replaces it with live values only when the window
    // is in its normal state. A 600x1000 window gone full screen is thus reported as 600x1000 with
    // fullscreen set.
    SdlWindowState s = windowed_;
    if (window && !IsFullscreen() && !(SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))) {
        SDL_GetWindowPosition(window, &s.x, &s.y);
        SDL_GetWindowSize(window, &s.width, &s.height);
        s.hasPosition = true;
    }
    s.fullscreen = IsFullscreen();
    return s;
}

bool SdlBackend::SaveWindowState(std::string& error) const {
    // Having no path means remembering is switched off, which is not an error; error is filled
    // only by a failing Save.
    if (statePath_.empty()) return true;
    SdlWindowState s = CurrentWindowState();
    if (s.width <= 0 || s.height <= 0) return true; // nothing known worth keeping
    return s.Save(statePath_, error);
}

// The target length of one loop pass. Being minimised or hidden is tested first, so it decides
// whether or not the window has focus.
double SdlBackend::FrameSeconds() const {
    if (window && (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)))
        return HIDDEN_FRAME_SECONDS;
    return Application::isFocused() ? FRAME_SECONDS : UNFOCUSED_FRAME_SECONDS;
}

int SdlBackend::Run(Engine& engine) {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    // The first step has no earlier frame to measure, so it gets the nominal length.
    float dt = static_cast<float>(FRAME_SECONDS);
    while (!Application::QuitRequested()) {
        const Uint64 frameStart = SDL_GetPerformanceCounter();
        engine.Step(dt);
        const double period = FrameSeconds();
        // Sleep out the rest of the frame whatever the driver reports: some report vsync and
        // present at once (software GL), and a frame left undrawn presents nothing to wait on;
        // either would spin a core on a still screen. A present that really waits for vsync
        // leaves nothing to sleep.
        for (;;) {
            // Time is counted from before the step, so the work done in it shortens the sleep. A
            // step that overran the period is not followed by one.
            const double spent = (SDL_GetPerformanceCounter() - frameStart) / freq;
            if (spent >= period || Application::QuitRequested()) break;
            if (spent < FRAME_SECONDS) {
                // This first stretch, at most one normal frame, is slept without watching for
                // events, so a stream of them cannot make a background window spin. The
                // milliseconds are cut to a whole number: with 10.7 ms left it sleeps 10.
                SDL_Delay(static_cast<Uint32>((std::min(period, FRAME_SECONDS) - spent) * 1000.0));
                // Less than a millisecond short counts as done, which covers the part cut off
                // above; a sleep that ended earlier than that goes round again.
                if ((SDL_GetPerformanceCounter() - frameStart) / freq + 0.001 < std::min(period, FRAME_SECONDS))
                    continue;
                if (period <= FRAME_SECONDS) break;
            }
            // A background frame is long; an event (a click, the window shown) ends it early.
            SDL_PumpEvents();
            // Only looks at the queue; the events stay there for the next PollEvents.
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) break;
            const int ms = static_cast<int>((period - (SDL_GetPerformanceCounter() - frameStart) / freq) * 1000.0);
            if (ms <= 0) break;
            // With a null pointer SDL waits without taking the event out, so the check above finds
            // it on the next turn of the loop.
            SDL_WaitEventTimeout(nullptr, ms);
        }
        const Uint64 end = SDL_GetPerformanceCounter();
        // Measured from the end of the previous pass, so it includes the sleep, and the next step
        // advances by the real time that went by.
        dt = static_cast<float>((end - last) / freq);
        last = end;
    }
    return 0;
}

// Follows the focused field at each poll and calls SDL only when the answer changes. A field that
// keeps the focus but is hidden counts as unfocused, which stops text input.
void SdlBackend::SyncTextInput() {
    InputField* field = Engine::Get().focusedInput();
    const bool want = field != nullptr && field->node && field->node->activeInHierarchy();
    if (want == textInputOn) return;
    textInputOn = want;
    if (want) {
        // Lets an input method place its candidate window beside the field.
        Rect r = field->node->GetScreenRect();
        SDL_Rect area{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                      static_cast<int>(r.height)};
        SDL_SetTextInputRect(&area);
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

namespace {

// The pointer moved to a canvas point, in the window's own coordinates (what a scripted tap or
// wheel turn first sends, as a real mouse would).
SDL_Event PointerMove(SDL_Window* window, SDL_Renderer* renderer, Vector2 canvasPos) {
    int wx = 0, wy = 0;
    // The renderer turns the mouse positions of pushed events into canvas coordinates again.
    // Converting to window coordinates here cancels that out, so the event arrives at canvasPos.
    SDL_RenderLogicalToWindow(renderer, canvasPos.x, canvasPos.y, &wx, &wy);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    // SDL maps the position only for events that carry the renderer's own window.
    move.motion.windowID = SDL_GetWindowID(window);
    move.motion.x = wx;
    move.motion.y = wy;
    return move;
}

} // namespace

// The index counts from the next poll: 0 is fed then, 1 at the poll after it. Frames in between
// are created empty.
std::vector<SDL_Event>& SdlBackend::ScriptFrame(size_t index) {
    while (scripted_.size() <= index) scripted_.emplace_back();
    return scripted_[index];
}

void SdlBackend::QueueTap(Vector2 canvasPos) {
    if (!window) return;
    // The move supplies the window id and converted position, which the press and release reuse so
    // that all three land on one point.
    const SDL_Event move = PointerMove(window, renderer, canvasPos);
    const Uint32 id = move.motion.windowID;
    const int wx = move.motion.x, wy = move.motion.y;
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.windowID = id;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.state = SDL_PRESSED;
    down.button.clicks = 1;
    down.button.x = wx;
    down.button.y = wy;
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.state = SDL_RELEASED;
    // Move and press arrive in one poll and the release in the following one, so the button is
    // held for a frame. Calls made before that poll add to the same frames in call order.
    ScriptFrame(0).push_back(move);
    ScriptFrame(0).push_back(down);
    ScriptFrame(1).push_back(up);
}

void SdlBackend::QueueKey(KeyCode key, bool alt) {
    SDL_Keycode sym = ToSdlKey(key);
    // Without a window there is no id to address, and a key with no SDL counterpart cannot be
    // sent.
    if (!window || sym == SDLK_UNKNOWN) return;
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.windowID = SDL_GetWindowID(window);
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = sym;
    down.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    // HandleEvent reads Alt from this field, so a scripted Alt+Return toggles full screen just as
    // the real keys do.
    down.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    ScriptFrame(0).push_back(down);
    ScriptFrame(1).push_back(up);
}

void SdlBackend::QueueWheel(Vector2 canvasPos, Vector2 notches) {
    if (!window) return;
    const SDL_Event move = PointerMove(window, renderer, canvasPos);
    const Uint32 id = move.motion.windowID;
    const int wx = move.motion.x, wy = move.motion.y;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    // The whole-number fields drop fractions, so half a notch becomes 0 here; the precise fields
    // keep it, and HandleEvent reads those first.
    wheel.wheel.x = static_cast<Sint32>(notches.x);
    wheel.wheel.y = static_cast<Sint32>(notches.y);
    wheel.wheel.preciseX = notches.x;
    wheel.wheel.preciseY = notches.y;
    wheel.wheel.mouseX = wx;
    wheel.wheel.mouseY = wy;
    ScriptFrame(0).push_back(move);
    ScriptFrame(0).push_back(wheel);
}

void SdlBackend::QueueText(const std::string& utf8) {
    if (!window) return;
    // A text event holds at most 31 bytes; cut between characters, never inside one.
    constexpr size_t MAX = sizeof(SDL_TextInputEvent::text) - 1;
    // Twelve Hangul syllables take 36 bytes. The first cut falls at byte 31, inside the eleventh,
    // and steps back to 30, so the text goes out as events of 30 and 6 bytes.
    size_t start = 0;
    while (start < utf8.size()) {
        size_t end = std::min(utf8.size(), start + MAX);
        while (end < utf8.size() && end > start && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        text.text.windowID = SDL_GetWindowID(window);
        std::memcpy(text.text.text, utf8.data() + start, end - start);
        text.text.text[end - start] = '\0';
        // All pieces go into one frame, in order, so a long text still arrives within a single
        // poll.
        ScriptFrame(0).push_back(text);
        start = end;
    }
}

bool SdlBackend::SaveWindowPng(Engine& engine, const std::string& pngPath, std::string& error) {
    if (!drawer) {
        error = "screenshot: the window is not open";
        return false;
    }
    // A fresh whole frame is drawn and then read before it is presented, because the back buffer's
    // content is not guaranteed after a present.
    drawer->Draw(engine);
    int w = 0, h = 0;
    // The size is in output pixels, which on a high-density display are more than the window's own
    // units.
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        error = std::string("screenshot: no window size: ") + SDL_GetError();
        return false;
    }
    // Read the whole output, letterbox included: exactly what the window shows.
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    // A surface that could not be created skips the read and fails the same way as a failed read.
    bool ok = shot && SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels, shot->pitch) == 0;
    // Restored before the outcome is examined, so a failed screenshot does not leave later frames
    // unscaled.
    SDL_RenderSetLogicalSize(renderer, SdlRenderer::LOGICAL_WIDTH, SdlRenderer::LOGICAL_HEIGHT);
    if (!ok) {
        error = std::string("screenshot: cannot read the window: ") + SDL_GetError();
    } else if (IMG_SavePNG(shot, pngPath.c_str()) != 0) {
        error = "screenshot: cannot write " + pngPath + ": " + IMG_GetError();
        ok = false;
    }
    if (shot) SDL_FreeSurface(shot);
    SDL_RenderPresent(renderer);
    return ok;
}

// Text input is settled first, so typed text is already switched on or off when the events come.
// Scripted events then join SDL's own queue, one frame per poll, and are handled exactly as real
// ones.
void SdlBackend::PollEvents() {
    if (!window) return;
    SyncTextInput();
    if (!scripted_.empty()) {
        for (SDL_Event& e : scripted_.front()) SDL_PushEvent(&e);
        scripted_.pop_front();
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
}

void SdlBackend::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: Application::Quit(); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = MapButton(event.button.button);
        // Extra buttons, such as those on the side of a mouse, do not reach the game.
        if (button < 0) break;
        // The renderer's logical size already maps these into canvas coordinates.
        Vector2 pos{static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
        if (event.type == SDL_MOUSEBUTTONDOWN) Input::FeedPointerDown(pos, button);
        else Input::FeedPointerUp(pos, button);
        break;
    }
    case SDL_MOUSEMOTION:
        Input::FeedPointerMove({static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
        break;
    case SDL_MOUSEWHEEL: {
        // Lands where the pointer is, as the motion events placed it. A trackpad sends fractions.
        Vector2 notches{event.wheel.preciseX, event.wheel.preciseY};
        // Sources that fill in only whole notches leave the precise values at zero, so the whole
        // ones are used then.
        if (notches == Vector2{}) notches = {static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y)};
        // SDL marks values that the system has reversed for natural scrolling; negating them gives
        // every source the same direction.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        Input::FeedScroll(notches);
        break;
    }
    case SDL_KEYDOWN: {
        const SDL_Keycode sym = event.key.keysym.sym;
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) {
            // The window's own keys: the game never sees them, so Alt+Enter is no tap.
            if (!event.key.repeat) SetFullscreen(!IsFullscreen());
            break;
        }
        KeyCode key;
        if (!MapKey(event.key.keysym.sym, key)) break;
        // Held Backspace keeps deleting; other keys count once per press.
        if (event.key.repeat && key != KeyCode::Backspace) break;
        Input::FeedKeyDown(key);
        break;
    }
    case SDL_KEYUP: {
        KeyCode key;
        // The release of F11 is held back because its press was never fed.
        if (MapKey(event.key.keysym.sym, key) && key != KeyCode::F11) Input::FeedKeyUp(key);
        break;
    }
    case SDL_TEXTINPUT: Input::FeedText(event.text.text); break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            // The sound comes back before the game hears of the focus, so what it starts in
            // response is audible.
            SetMuted(false);
            Application::FeedFocus(true);
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            SetMuted(true);
            Application::FeedFocus(false);
            // The game saves on this too; a window closed by the system next is then not lost.
            if (std::string error; !SaveWindowState(error)) Log::Warn("window: " + error);
        } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            // Only raises the request; Run leaves its loop once the current pass is over.
            Application::Quit();
        } else if (event.window.event == SDL_WINDOWEVENT_MOVED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            RememberWindowed();
        }
        // Shown again, uncovered, resized: the system may have dropped the window's pixels.
        redrawWanted_ = true;
        break;
    // The mobile counterpart of losing focus, with the same two steps.
    case SDL_APP_DIDENTERBACKGROUND:
        SetMuted(true);
        Application::FeedFocus(false);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        SetMuted(false);
        Application::FeedFocus(true);
        break;
    case SDL_APP_TERMINATING: Application::Quit(); break;
    default: break;
    }
}

// Chooses the cheapest way to bring the screen up to date: skip, draw only the damage, or draw
// everything. Each case in which the old pixels cannot be relied on must end in a whole draw.
void SdlBackend::Render(Engine& engine) {
    if (!drawer) return;
    const Uint64 now = SDL_GetTicks64();
    // With skipping switched off, each frame is drawn whole and the change tracking is not
    // consulted at all.
    if (!skipUnchanged_) {
        drawer->Draw(engine);
        SDL_RenderPresent(renderer);
        ++presented_;
        return;
    }
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
        // Nobody sees it; the window's return brings a whole frame.
        redrawWanted_ = true;
        ++skipped_;
        return;
    }
    const SdlRenderer::Change change = drawer->Examine(engine);
    // Counted from the last whole draw, since partial ones do not move lastDrawTicks_. A screen
    // with small changes in each frame therefore still gets a whole one from time to time.
    const bool stale = now - lastDrawTicks_ >= static_cast<Uint64>(STILL_REDRAW_SECONDS * 1000.0);
    if (!change.any && !redrawWanted_ && !stale) {
        ++skipped_;
        return;
    }
    // A software window keeps its pixels between frames; a GPU's back buffer does not.
    bool partial = !change.whole && change.any && !redrawWanted_ && !stale && drawer->KeepsPixels();
    // Given in canvas coordinates, which is why OutputRect has to convert it before the window
    // surface is updated.
    const SDL_Rect damage{change.x, change.y, change.w, change.h};
    if (partial) {
        drawer->Draw(engine, &damage);
        // Drawn again whole below when it resampled something under the clip.
        partial = !drawer->lastDamageInexact();
    }
    // Checked before anything is shown. The check draws the whole frame over the partial one, so
    // the target is complete afterwards.
    if (partial && verifyPartial_) VerifyPartialFrame(engine, damage);
    if (partial) {
        // Only the damage goes to the screen: a whole window's copy costs more than the draw.
        SDL_RenderFlush(renderer);
        SDL_Rect out{};
        // If the area cannot be converted or the partial update is refused, the frame is presented
        // in the ordinary way instead.
        if (drawer->OutputRect(damage, out) && SDL_UpdateWindowSurfaceRects(window, &out, 1) == 0) {
            ++partial_;
        } else {
            SDL_RenderPresent(renderer);
        }
    } else {
        drawer->Draw(engine);
        SDL_RenderPresent(renderer);
        lastDrawTicks_ = now;
    }
    // Reached only when a frame was shown. The paths that skip return earlier without committing,
    // so a change made while the window was hidden is not taken as drawn.
    drawer->Commit();
    ++presented_;
    redrawWanted_ = false;
}

// Reads the partly drawn frame, draws the same scene whole over it, reads again and counts the
// pixels that differ. Two read-backs and a full draw make it slow, so it runs only under
// verifyPartial_.
void SdlBackend::VerifyPartialFrame(Engine& engine, const SDL_Rect& damage) {
    auto read = [this](std::vector<Uint32>& out) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        out.assign(static_cast<size_t>(w) * h, 0u);
        // Without the logical size the read covers the whole output, letterbox included; it is set
        // again before the next draw.
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        // Four bytes for each pixel, so a row is w * 4 bytes, matching the Uint32 buffer.
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4);
        SDL_RenderSetLogicalSize(renderer, SdlRenderer::LOGICAL_WIDTH, SdlRenderer::LOGICAL_HEIGHT);
    };
    std::vector<Uint32> part, whole;
    read(part);
    drawer->Draw(engine);
    read(whole);
    size_t differ = 0;
    // The comparison adds 1 for each unequal pixel. The double bound keeps the loop inside both
    // buffers should their sizes differ.
    for (size_t i = 0; i < part.size() && i < whole.size(); ++i) differ += part[i] != whole[i];
    if (differ > 0)
        Log::Error("window: a frame drawn only where it changed (" + std::to_string(damage.x) + "," +
                   std::to_string(damage.y) + " " + std::to_string(damage.w) + "x" + std::to_string(damage.h) +
                   ") differs from a whole one in " + std::to_string(differ) + " pixels");
}

float SdlBackend::MeasureText(std::string_view utf8, int fontSize, FontStyle style) {
    if (utf8.empty()) return 0.f;
    SdlFontCache& fonts = SdlFontCache::Instance();
    // Without a font for this size and style the engine's estimate is used, the same one the
    // headless backend gives.
    if (!fonts.Get(fontSize, IsBoldStyle(style), IsItalicStyle(style)))
        return Engine::DefaultMeasureText(utf8, fontSize, style);
    return SdlTextLayout::TextWidth(fonts, std::string(utf8), fontSize, IsBoldStyle(style), IsItalicStyle(style));
}

Vector2 SdlBackend::MeasureTextBlock(const std::vector<TextRun>& runs, float wrapWidth, int baseSize, float lineSpacing) {
    SdlFontCache& fonts = SdlFontCache::Instance();
    // With no font at all there is nothing to lay out, so the base class measures the block.
    if (!fonts.HasFont())
        return Backend::MeasureTextBlock(runs, wrapWidth, baseSize, lineSpacing);
    SdlTextLayout layout = SdlTextLayout::Build(fonts, runs, wrapWidth, baseSize, lineSpacing);
    return {layout.Width(), layout.Height()};
}

bool SdlBackend::CanDrawCharacter(char32_t codePoint) {
    // ASCII is accepted without asking the font, control characters included.
    if (codePoint < 0x80)
        return true;
    SdlFontCache& fonts = SdlFontCache::Instance();
    if (!fonts.HasFont())
        return Backend::CanDrawCharacter(codePoint);
    return fonts.CanDraw(codePoint);
}

float SdlBackend::LineHeight(int fontSize) {
    // The regular style sets the height for all styles of a size, so bold text does not change the
    // line distance here.
    TTF_Font* font = SdlFontCache::Instance().Get(fontSize, false, false);
    return font ? static_cast<float>(TTF_FontLineSkip(font)) : Backend::LineHeight(fontSize);
}

AudioVoice SdlBackend::PlayAudio(const AudioClip& clip, float volume, bool loop, bool music) {
    // 0 is the voice that SdlAudio ignores, so callers may pass it on to the other audio calls.
    return audioEnabled ? audio.Play(clip, volume, loop, music) : 0;
}

void SdlBackend::StopAudio(AudioVoice voice) { audio.Stop(voice); }

void SdlBackend::SetAudioVolume(AudioVoice voice, float volume) { audio.SetVolume(voice, volume); }

bool SdlBackend::IsAudioPlaying(AudioVoice voice) { return audio.IsPlaying(voice); }

void SdlBackend::SetKeepAwake(bool keepAwake) {
    if (keepAwake) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

} // namespace hero
