// The window as a desktop player has it: wheel, the window's own keys, focus and the window
// remembered between starts, on SDL's dummy video driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "SdlTestSupport.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/backend/sdl/SdlWindowState.h"
#include "platform/engine/Application.h"
#include "platform/engine/Input.h"

namespace hero {
namespace {

using namespace sdltest;

// Each test gets a fresh engine, its own temporary directory and a closed backend; the test itself
// calls Open. Input is pushed into SDL's event queue or queued on the backend, and a Step must
// follow before its effect can be read.
class SdlDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseDummyDrivers();
        Engine::Reset();
        // The test's name goes into the directory, so a window.txt left by one test is not the
        // state another one starts from.
        dir = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        statePath = (dir / "window.txt").string();
    }
    void TearDown() override {
        Engine::Reset();
        // Closing writes the state file, so it has to come before the directory is removed.
        backend.Close();
        std::filesystem::remove_all(dir);
    }
    // The dummy display is 1024x768; a remembered window larger than that is made to fit.
    void Open(int w = 600, int h = 700, bool remember = true) {
        SdlBackend::Options options;
        options.width = w;
        options.height = h;
        options.audio = false;
        options.statePath = remember ? statePath : "";
        std::string error;
        // gtest's ASSERT macros return from the enclosing function, which therefore has to be
        // void.
        ASSERT_TRUE(backend.Open(options, error)) << error;
        Engine::Get().SetBackend(&backend);
        Step();
    }
    // A restart: the window closed (which writes its state), `between` run, and opened again.
    void Reopen(const std::function<void()>& between = {}) {
        // The engine holds a plain pointer to the backend, so it is taken away before the window
        // behind it closes.
        Engine::Get().SetBackend(nullptr);
        backend.Close();
        // Runs after Close has written the file and before Open reads it, so what it writes
        // replaces the saved state.
        if (between) between();
        // Asks for the default 600x700 again; any other size seen afterwards must have come from
        // the state file.
        Open();
    }
    void Step() { Engine::Get().Step(1.f / 60); }
    Uint32 WindowId() const { return SDL_GetWindowID(backend.sdlWindow()); }
    void PushKey(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = WindowId();
        // The event is zeroed first and then addressed to the test window by its ID, as SDL does
        // for real input.
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on error.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void PushWindowEvent(Uint8 which) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = WindowId();
        e.window.event = which;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    std::string ReadState() const {
        std::ifstream in(statePath);
        std::ostringstream s;
        // A file that cannot be opened leaves the result empty, so a search in it finds nothing.
        s << in.rdbuf();
        return s.str();
    }
    SDL_Point Size() const {
        SDL_Point p{};
        // Asks SDL rather than the backend, so the tests compare the real window and not a
        // remembered number.
        SDL_GetWindowSize(backend.sdlWindow(), &p.x, &p.y);
        return p;
    }

    SdlBackend backend;
    std::filesystem::path dir;
    std::string statePath;
};

TEST_F(SdlDesktopTest, WheelEventsBecomeNotchesAtThePointer) {
    Open(600, 640, false);
    struct Case {
        const char* what;
        Sint32 y;
        float preciseY;
        Uint32 direction;
        float expected;
    };
    // The precise value is used where there is one, the whole notches otherwise, and a flipped
    // direction changes the sign: y 2 flipped gives -2, y 3 with a precise value of 0 gives 3.
    const Case cases[] = {
        {"a mouse notch down", -1, -1.f, SDL_MOUSEWHEEL_NORMAL, -1.f},
        {"a trackpad's fraction", 0, 0.25f, SDL_MOUSEWHEEL_NORMAL, 0.25f},
        {"natural scrolling is turned back", 2, 2.f, SDL_MOUSEWHEEL_FLIPPED, -2.f},
        {"a driver without precise values", 3, 0.f, SDL_MOUSEWHEEL_NORMAL, 3.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = WindowId();
        e.wheel.y = c.y;
        e.wheel.preciseY = c.preciseY;
        e.wheel.direction = c.direction;
        SDL_PushEvent(&e);
        Step();
        // The delta belongs to one frame: the second case reads 0.25, not -1 + 0.25.
        EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, c.expected);
    }
    // The scripted wheel moves the pointer there first (600x640 shows the canvas at half size).
    backend.QueueWheel({500, 900}, {0.f, -1.f});
    Step();
    EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, -1.f);
    // At half size one window pixel covers two canvas units, hence the tolerance of 2.
    EXPECT_NEAR(Input::mousePosition().x, 500, 2);
    EXPECT_NEAR(Input::mousePosition().y, 900, 2);
}

TEST_F(SdlDesktopTest, F11AndAltEnterToggleFullScreenAndStayTheWindowsOwn) {
    Open();
    EXPECT_FALSE(backend.IsFullscreen());
    PushKey(SDL_KEYDOWN, SDLK_F11);
    Step();
    EXPECT_TRUE(backend.IsFullscreen());
    // The release comes first, so only the repeat flag tells the next key down from a new press.
    PushKey(SDL_KEYUP, SDLK_F11);
    PushKey(SDL_KEYDOWN, SDLK_F11, KMOD_NONE, true);
    Step();
    EXPECT_TRUE(backend.IsFullscreen()) << "a held key toggles once";

    PushKey(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
    Step();
    EXPECT_FALSE(backend.IsFullscreen());
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Return)) << "Alt+Enter is no tap on the field";
    EXPECT_EQ(Size().x, 600) << "leaving full screen gives the window its size back";
    EXPECT_EQ(Size().y, 700);

    // Without Alt the same key goes to the game and leaves the window mode alone.
    PushKey(SDL_KEYDOWN, SDLK_RETURN);
    Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Return));
    EXPECT_FALSE(backend.IsFullscreen());

    // The scripted path takes the same events.
    backend.QueueKey(KeyCode::Return, true);
    Step();
    EXPECT_TRUE(backend.IsFullscreen());
    backend.QueueKey(KeyCode::F11);
    Step();
    Step();
    EXPECT_FALSE(backend.IsFullscreen());
}

TEST_F(SdlDesktopTest, AwayFromTheWindowTheGameIsMutedAndItsPlaceWritten) {
    Open();
    EXPECT_FALSE(backend.IsMuted());
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Step();
    EXPECT_TRUE(backend.IsMuted());
    EXPECT_FALSE(Application::isFocused());
    // The file is already written on losing focus, while the window is still open.
    EXPECT_NE(ReadState().find("width=600\nheight=700\n"), std::string::npos) << ReadState();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Step();
    EXPECT_FALSE(backend.IsMuted());
    EXPECT_TRUE(Application::isFocused());

    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    Step();
    EXPECT_TRUE(Application::QuitRequested()) << "closing is quitting";
}

TEST_F(SdlDesktopTest, WindowComesBackAsItWasLeft) {
    Open();
    // Resized through SDL directly, without a Step; Close still has to save 500x720.
    SDL_SetWindowSize(backend.sdlWindow(), 500, 720);
    Reopen();
    EXPECT_EQ(Size().x, 500);
    EXPECT_EQ(Size().y, 720);
    EXPECT_FALSE(backend.IsFullscreen());

    backend.SetFullscreen(true);
    Reopen();
    EXPECT_TRUE(backend.IsFullscreen());
    // The file holds 500x720 and not the full screen's size, so leaving full screen after a
    // restart has a size to return to.
    EXPECT_NE(ReadState().find("width=500\nheight=720\nfullscreen=1"), std::string::npos)
        << "full screen keeps the windowed size for later: " << ReadState();
    backend.SetFullscreen(false);
    EXPECT_EQ(Size().x, 500);
    EXPECT_EQ(Size().y, 720);

    // Larger than the display: made to fit.
    Reopen([&] { std::ofstream(statePath) << "width=900\nheight=3000\nfullscreen=0\n"; });
    EXPECT_EQ(Size().x, 900);
    EXPECT_LE(Size().y, 768);

    // Too small to read is not allowed, neither remembered nor dragged.
    Reopen([&] { std::ofstream(statePath) << "width=100\nheight=120\nfullscreen=0\n"; });
    EXPECT_GE(Size().x, SdlBackend::MIN_WIDTH);
    EXPECT_GE(Size().y, SdlBackend::MIN_HEIGHT);
    SDL_SetWindowSize(backend.sdlWindow(), 100, 100);
    // No Step runs in between, so the minimum must already hold when the resize call returns.
    EXPECT_GE(Size().x, SdlBackend::MIN_WIDTH);
    EXPECT_GE(Size().y, SdlBackend::MIN_HEIGHT);

    // A damaged file is no state: the size asked for.
    Reopen([&] { std::ofstream(statePath) << "width=lots\n"; });
    EXPECT_EQ(Size().x, 600);
    EXPECT_EQ(Size().y, 700);
}

TEST(SdlWindowStateTest, ReadsWhatItWritesAndRefusesDamage) {
    SdlWindowState s;
    // A negative position is valid: a display may lie left of or above the main one.
    s.x = -40;
    s.y = 30;
    s.width = 700;
    s.height = 1200;
    s.fullscreen = true;
    s.hasPosition = true;
    SdlWindowState back;
    ASSERT_TRUE(SdlWindowState::Parse(s.Format(), back));
    // Comparing the formatted text covers what Format writes without naming the fields one by one.
    EXPECT_EQ(back.Format(), s.Format());

    // Refused are a missing height, a zero width, text in place of a number and a height too large
    // for an int. The output must keep its old contents, which is why it starts as a copy of s.
    for (const char* bad : {"", "width=700\n", "width=0\nheight=10\n", "width=700\nheight=x\n", "garbage\n",
                            "width=700\nheight=99999999999999\n"}) {
        SdlWindowState untouched = s;
        EXPECT_FALSE(SdlWindowState::Parse(bad, untouched)) << bad;
        EXPECT_EQ(untouched.Format(), s.Format());
    }
    // Keys of a later version are skipped; no position means "let the system place it".
    ASSERT_TRUE(SdlWindowState::Parse("width=400\nheight=800\nmonitor=2\n", back));
    // The same object held a position from the first parse, so a successful parse must also clear
    // what the text does not mention.
    EXPECT_FALSE(back.hasPosition);
}

// FitTo clamps the size to the display and the given minimum, and drops a position from which the
// window could not be reached.
TEST(SdlWindowStateTest, FitsTheDisplaysAttachedNow) {
    const std::vector<SdlWindowState::Area> one = {{0, 0, 1920, 1050}};
    // The second display begins at x 1920, where the first ends, and is taller, so a height of
    // 1200 fits there but not on the first.
    const std::vector<SdlWindowState::Area> two = {{0, 0, 1920, 1050}, {1920, 0, 1080, 1890}};
    struct Case {
        const char* what;
        SdlWindowState in;
        std::vector<SdlWindowState::Area> displays;
        int width, height;
        bool keepsPosition;
    };
    // At x 2000 with one display the window lies past the right edge at 1920: the position goes
    // and 1200 becomes 1050. At y -500 a height of 900 still reaches down to 400, but the title
    // bar is out of reach, so the position goes while the size stays.
    const Case cases[] = {
        {"fits as it is", {100, 50, 600, 900, false, true}, one, 600, 900, true},
        {"taller than the display", {100, 0, 800, 1400, false, true}, one, 800, 1050, true},
        {"too small", {100, 50, 100, 100, false, true}, one, 360, 640, true},
        {"on a second display now gone", {2000, 100, 700, 1200, false, true}, one, 700, 1050, false},
        {"on the second display", {2000, 100, 700, 1200, false, true}, two, 700, 1200, true},
        {"title bar above every display", {100, -500, 600, 900, false, true}, one, 600, 900, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SdlWindowState s = c.in;
        s.FitTo(c.displays, 360, 640);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.hasPosition, c.keepsPosition);
    }
}

} // namespace
} // namespace hero
