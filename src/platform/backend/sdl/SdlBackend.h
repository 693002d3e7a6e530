#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/sdl/SdlAudio.h"
#include "platform/backend/sdl/SdlWindowState.h"
#include "platform/engine/Backend.h"
#include "platform/engine/Input.h"
#include "platform/engine/Vector2.h"

struct SDL_Window;
struct SDL_Renderer;
#include <SDL_events.h>

namespace hero {

class SdlRenderer;

// The desktop platform: a resizable portrait window showing the 720x1280 canvas scaled to fit
// (letterboxed), the mouse as the primary pointer and its wheel (or a trackpad's two-finger
// scroll) as Input's scroll, Escape (and a phone's back key) as back, F11 or Alt+Enter toggling
// full screen (the letterbox kept), typed text for the focused input field, window focus as the
// application's focus (sound muted while away), closing the window as quit, and sound through
// SDL_mixer. The window's size, place and full screen are remembered in a file when asked to.
class SdlBackend : public Backend {
public:
    struct Options {
        // Window size in screen pixels; 0 picks a portrait size that fits the display.
        int width = 0;
        int height = 0;
        std::string title = "Hero";
        bool vsync = true;
        // Opening the sound device can be skipped (tests, --mute).
        bool audio = true;
        // A player's window: refuse SDL's invisible fallbacks (offscreen, dummy), which would
        // run unseen for ever. Tests that draw without a display leave it off.
        bool requireVisible = false;
        // Where the window's size, place and full screen are kept between starts ("" = not kept).
        // A remembered state wins over width and height.
        std::string statePath;
        // The window's icon (any picture SDL_image reads, SVG included); "" = the system's.
        std::string iconPath;
        // A frame that would draw the very picture already shown is neither drawn nor presented.
        bool skipUnchangedFrames = true;
    };

    // The smallest window: half the canvas, below which text is too small to read.
    static constexpr int MIN_WIDTH = 360;
    static constexpr int MIN_HEIGHT = 640;

    SdlBackend();
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Opens the window; false with a reason (no display, no renderer) and nothing left open.
    bool Open(const Options& options, std::string& error);
    void Close();
    bool IsOpen() const { return window != nullptr; }

    // Steps the engine with the real frame time until Application::Quit, at most about 60
    // frames a second (fewer while the window is in the background: FrameSeconds). Returns the
    // process exit status (0).
    int Run(Engine& engine);
    // How long a frame of Run lasts now: 1/60 s, 1/30 s while the window has no focus, 1/10 s
    // while it is minimised or hidden (nothing is seen; answers still land within a tenth).
    double FrameSeconds() const;
    static constexpr double FRAME_SECONDS = 1.0 / 60.0;
    static constexpr double UNFOCUSED_FRAME_SECONDS = 1.0 / 30.0;
    static constexpr double HIDDEN_FRAME_SECONDS = 1.0 / 10.0;
    // Even a still picture (or one drawn only where it changed) is drawn whole again this
    // often, so a window whose pixels the system lost without telling us mends itself. (The
    // systems we know say so, with an exposed or shown event; a whole hub frame is a tenth of
    // what a resting hub may spend in a second.)
    static constexpr double STILL_REDRAW_SECONDS = 5.0;

    // Frames drawn and presented (of them, those drawn only where they changed), and frames
    // left as they were because nothing changed (or the window was minimised or hidden).
    uint64_t framesPresented() const { return presented_; }
    uint64_t framesPartial() const { return partial_; }
    uint64_t framesSkipped() const { return skipped_; }
    // The next Render draws whatever it finds (the window's pixels may have been lost).
    void InvalidateFrame() { redrawWanted_ = true; }

    void PollEvents() override;
    void Render(Engine& engine) override;
    float MeasureText(std::string_view utf8, int fontSize, FontStyle style) override;
    bool CanDrawCharacter(char32_t codePoint) override;
    Vector2 MeasureTextBlock(const std::vector<TextRun>& runs, float wrapWidth, int baseSize, float lineSpacing) override;
    float LineHeight(int fontSize) override;
    AudioVoice PlayAudio(const AudioClip& clip, float volume, bool loop, bool music) override;
    void StopAudio(AudioVoice voice) override;
    void SetAudioVolume(AudioVoice voice, float volume) override;
    bool IsAudioPlaying(AudioVoice voice) override;
    void SetKeepAwake(bool keepAwake) override;

    // Handles one SDL event as PollEvents would (exposed so tests can push synthetic events).
    void HandleEvent(const SDL_Event& event);

    // Scripted input for a session played in the window: real SDL events in window coordinates,
    // posted to SDL's queue at the start of a coming frame, so they take the player's path
    // (the renderer's logical mapping, HandleEvent). A tap presses now and releases a frame later.
    void QueueTap(Vector2 canvasPos);
    void QueueKey(KeyCode key, bool alt = false);
    void QueueText(const std::string& utf8);
    // The wheel turned by `notches` (y > 0 away from the player) over a canvas point, with a
    // pointer move there first. Fractions are sent as a trackpad's precise scroll.
    void QueueWheel(Vector2 canvasPos, Vector2 notches);

    // Full screen on the desktop's own resolution, the canvas letterboxed as in a window.
    void SetFullscreen(bool on);
    bool IsFullscreen() const;
    // Silences every sound (music and effects, also those started meanwhile) until unmuted.
    void SetMuted(bool muted);
    bool IsMuted() const { return muted_; }
    // What would be remembered now; written by Close (and when the window loses focus).
    SdlWindowState CurrentWindowState() const;
    bool SaveWindowState(std::string& error) const;

    // Draws the engine's tree into the window, saves the window's pixels as a PNG and shows
    // the frame. False with a reason on failure.
    bool SaveWindowPng(Engine& engine, const std::string& pngPath, std::string& error);

    SDL_Window* sdlWindow() const { return window; }
    SDL_Renderer* sdlRenderer() const { return renderer; }

private:
    void SyncTextInput();
    std::vector<SDL_Event>& ScriptFrame(size_t index);
    // Scripted events by frame: scripted_[0] is posted at the next PollEvents.
    std::deque<std::vector<SDL_Event>> scripted_;

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlRenderer> drawer;
    SdlAudio audio;
    bool audioEnabled = true;
    bool vsync = true;
    bool textInputOn = false;
    bool ownsVideo = false;
    bool muted_ = false;
    bool skipUnchanged_ = true;
    bool verifyPartial_ = false;
    void VerifyPartialFrame(Engine& engine, const SDL_Rect& damage);
    bool redrawWanted_ = true;
    uint64_t lastDrawTicks_ = 0;
    uint64_t presented_ = 0;
    uint64_t partial_ = 0;
    uint64_t skipped_ = 0;
    std::string statePath_;
    // The windowed size and place, kept while full screen so leaving it (or the next start)
    // restores them.
    SdlWindowState windowed_;
    void RememberWindowed();
};

} // namespace hero
