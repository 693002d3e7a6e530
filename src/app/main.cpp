// hero: the game client. Without flags it opens the game window; see --help for the scripted
// and screenshot modes and `hero tool <verb>` for developer tools.
#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/EmbeddedServer.h"
#include "app/FramePacer.h"
#include "app/Scenes.h"
#include "app/ScriptRunner.h"
#include "app/Tools.h"
#include "battle/TcpManager.h"
#include "services/ServiceSettings.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/backend/sdl/SdlScreenshot.h"
#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/ScreenshotHook.h"
#include "platform/log/Log.h"
#include "platform/settings/AppSettings.h"
#include "platform/settings/DataFolderLock.h"
#include "platform/settings/ProgramPaths.h"
#include "platform/settings/TempPath.h"
#include "protocol/GameData.h"
#include "protocol/NetworkHandler.h"

namespace hero {
namespace {

// Turns the command line into a developer tool run, a screenshot, a headless session, a scripted
// window or plain play. Main parses and checks the settings, prepares the data and settings
// folders, then either hands over to the tool or locks the data folder, registers the scenes,
// starts the embedded server and picks a Run function. The Run functions share the Engine
// singleton: each puts its own local backend in, runs from the opening scene, and takes the
// backend out before resetting the engine. Helpers report failure as false plus an error text,
// which Fail turns into an exit status.
constexpr int EXIT_BAD_INPUT = 2;
// Serves both as the default when --scene is absent and as an accepted --scene value, so the two
// cannot drift apart.
constexpr const char* FIRST_SCENE = "TitleScene";
// Scenes that stand on their own, without an account: the title and the battle showcase.
constexpr const char* OPENING_SCENES[] = {FIRST_SCENE, "ADScene"};

constexpr const char* KEYS_HELP =
    "\nkeys in the game window:\n"
    "  mouse                     click to touch, drag to swipe; the wheel (or a trackpad's two-finger\n"
    "                            scroll) scrolls the lists a drag scrolls\n"
    "  Escape                    back (closes what is open; on the hub's main tab asks to quit)\n"
    "  Space, Enter              a tap on the field: attack in a fight and in training, next line in\n"
    "                            the tutorial\n"
    "  S                         the fight's \"SP\" (super power), once its gauge is full\n"
    "  1 2 3 4 5                 the hub's tabs: main, inventory, training, shop, mailbox\n"
    "  F11, Alt+Enter            full screen on and off\n"
    "\nThe window keeps its size, place and full screen for the next start (in the settings folder).\n"
    "Closing it is the same as answering yes to the quit question.\n";

// Hands the status back so a caller can print and leave in one `return Fail(...)`. The default 2
// is for input or settings the user can correct; callers pass 1 when the run itself fails, such as
// a window that does not open.
int Fail(const std::string& message, int status = EXIT_BAD_INPUT) {
    std::fprintf(stderr, "hero: %s\n", message.c_str());
    return status;
}

// Judges by whether a folder stands at the path afterwards, because create_directories also
// returns false when the folder was already there. A regular file in the way fails too, with the
// system's message if there is one.
bool MakeDirs(const std::string& path, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!std::filesystem::is_directory(path)) {
        error = path + (ec ? ": " + ec.message() : std::string(" is not a folder"));
        return false;
    }
    return true;
}

// Creates and removes a real file instead of reading permission bits, which say nothing of a
// read-only mount. The folder must already exist, so callers run MakeDirs first.
bool Writable(const std::string& dir, std::string& error) {
    std::string probe = TempPath::For(dir + "/.write_test");
    FILE* f = std::fopen(probe.c_str(), "w");
    if (!f) {
        error = dir + ": " + std::strerror(errno);
        return false;
    }
    std::fclose(f);
    std::remove(probe.c_str());
    return true;
}

// An IPv4 address or "localhost", with an optional ":port" (1-65535), as the battle client takes it.
bool IsBattleAddress(const std::string& value) {
    std::string host = value;
    if (size_t colon = value.rfind(':'); colon != std::string::npos) {
        host = value.substr(0, colon);
        std::string port = value.substr(colon + 1);
        // Must come before stoi, which throws on an empty or non-numeric text and on one too long
        // for an int. Five digits always fit, so "99999" gets through here and is refused by the
        // range check below.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        int n = std::stoi(port);
        if (n < 1 || n > 65535)
            return false;
    }
    in_addr addr{};
    // inet_pton returns 1 only for a well-formed dotted address, so host names other than
    // "localhost" are refused without any lookup. The parsed address is thrown away; only the
    // verdict counts.
    return host == "localhost" || inet_pton(AF_INET, host.c_str(), &addr) == 1;
}

// A file every assets folder of this game holds; its absence means a wrong folder.
constexpr const char* ASSETS_MARKER = "UI/Common/popup_bg.png";

// --assets, else the assets beside the program (or above it), else the source tree's. A folder
// without the game's sprites is refused here rather than showing a blank screen.
bool FindAssets(const AppSettings& s, std::string& error) {
    // An explicit folder is final: if the marker file is missing the start fails instead of
    // quietly falling back to another folder and hiding the mistyped path.
    if (std::string assets = s.Get("assets"); !assets.empty()) {
        if (!ProgramPaths::Holds(assets, ASSETS_MARKER)) {
            error = "assets folder '" + assets + "' does not hold the game's assets (no " + ASSETS_MARKER + ")";
            return false;
        }
        Resources::SetAssetsRoot(assets);
        return true;
    }
    std::vector<std::string> fallbacks;
#ifdef HERO_SOURCE_DIR
    // The macro must expand to a string literal, as the path is joined at compile time.
    fallbacks.push_back(HERO_SOURCE_DIR "/assets");
#endif
    std::optional<std::string> found = ProgramPaths::Find("assets", ASSETS_MARKER, fallbacks);
    if (!found) {
        error = "cannot find the game's assets beside the program (" + ProgramPaths::ExecutableDir() +
                "/assets); pass --assets DIR";
        return false;
    }
    Resources::SetAssetsRoot(*found);
    Log::Info("assets from " + *found);
    return true;
}

// Has to run before Parse. The names are the keys the rest of the program looks up, so renaming
// one here means renaming it in the checks and Run functions too. The frame defaults quoted in the
// help are the fallbacks Main passes to ParseFrames.
void RegisterAppFlags(AppSettings& s) {
    s.Register({"headless", "run without a window (with --script: a scripted session)", true, false, true});
    s.Register({"script", "JSON script of a session: in the game window, or without one with --headless"});
    s.Register({"screenshot", "render a frame to this PNG file and exit (no display needed)"});
    s.Register({"frames", "with --screenshot or --headless: frames to step first (default 1 / 60); --screenshot draws only the last of them"});
    s.Register({"assets", "assets folder (default: assets/ beside the program, else the source tree's)"});
    s.Register({"seed", "seed of the random source (deterministic runs)"});
    s.Register({"mute", "no sound device", true, false, true});
    s.Register({"fast", "with --script: never wait for real time, not even for the game server", true, false, true});
    s.Register({"realtime", "with --headless: step every frame in real time (60 a second)", true, false, true});
    s.Register({"request-timeout", "seconds a game-server request waits for its answer (default 30)"});
    s.Register({"scene", "the scene to open: TitleScene (default) or ADScene, the battle showcase as a trailer "
                         "(keys 1, 2, 3: costume change, attacks, kill or revive the monster)"});
}

// On/off flags take no other words, and the two pacing modes exclude each other.
bool CheckAppFlags(const AppSettings& s, std::string& error) {
    for (const char* key : {"headless", "mute", "fast", "realtime"}) {
        std::optional<std::string> v = s.Find(key);
        if (!v)
            continue;
        // Lowercases the local copy, so "TRUE" and "Off" pass while the stored setting stays as
        // typed. The unsigned char parameter matters because tolower is undefined for negative
        // char values.
        std::transform(v->begin(), v->end(), v->begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        static const char* const words[] = {"true", "false", "1", "0", "yes", "no", "on", "off"};
        if (std::find(std::begin(words), std::end(words), *v) == std::end(words)) {
            error = std::string("--") + key + " takes no value other than true or false, not '" + *v + "'";
            return false;
        }
    }
    // Placed after the word check, so both flags hold one of the accepted words by now. `--fast
    // --realtime=false` is therefore allowed: only two flags that are both on clash.
    if (s.GetBool("fast") && s.GetBool("realtime")) {
        error = "--fast and --realtime exclude each other: choose one";
        return false;
    }
    if (std::optional<std::string> v = s.Find("scene")) {
        // The match is exact and case-sensitive, so "titlescene" is refused.
        if (std::find_if(std::begin(OPENING_SCENES), std::end(OPENING_SCENES), [&](const char* n) { return *v == n; }) ==
            std::end(OPENING_SCENES)) {
            error = "scene '" + *v + "' cannot be opened on its own: choose TitleScene or ADScene";
            return false;
        }
    }
    if (std::optional<std::string> v = s.Find("request-timeout")) {
        char* end = nullptr;
        const float seconds = std::strtof(v->c_str(), &end);
        // strtof also reads "nan", which would slip through both range comparisons, hence
        // isfinite. The end pointer catches trailing text: "30s" stops at the 's' and is refused,
        // while "1e3" is read whole as 1000.
        if (v->empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0.1f || seconds > 3600.f) {
            error = "request-timeout '" + *v + "' is not a number of seconds from 0.1 to 3600";
            return false;
        }
    }
    return true;
}

// Leaves `out` alone on failure and sets it to `fallback` when no count was given, so each mode
// can bring its own default.
bool ParseFrames(const AppSettings& s, long long fallback, long long& out, std::string& error) {
    std::string v = s.Get("frames");
    if (v.empty()) {
        out = fallback;
        return true;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so a value left by an earlier call would
    // make a good number look bad.
    errno = 0;
    long long n = std::strtoll(v.c_str(), &end, 10);
    // Refuses text without digits, leftovers and anything out of range: "12x" stops at the 'x',
    // "1e6" stops at the 'e', and "0" is below the minimum.
    if (errno != 0 || end == v.c_str() || *end != '\0' || n < 1 || n > 1'000'000) {
        error = "--frames needs a whole number from 1 to 1000000, not '" + v + "'";
        return false;
    }
    out = n;
    return true;
}

std::string OpeningScene(const AppSettings& s) {
    std::string scene = s.Get("scene");
    return scene.empty() ? FIRST_SCENE : scene;
}

int RunScreenshot(const AppSettings& s, const std::string& file, long long frames) {
    HeadlessBackend backend;
    Engine& engine = Engine::Get();
    engine.SetBackend(&backend);
    SdlScreenshot::Register();
    SceneManager::LoadScene(OpeningScene(s));
    FramePacer pacer;
    for (long long i = 0; i < frames; ++i) {
        pacer.Wait(ScriptRunner::FRAME_DT);
        // Time advances by the same fixed step however long a frame really took, so the captured
        // moment follows from the frame count and not from the machine's speed.
        engine.Step(ScriptRunner::FRAME_DT);
    }
    std::string error;
    // The picture is taken while the scene and backend are still in place. The result is only kept
    // here, so a failed capture goes through the same teardown as a good one.
    bool ok = ScreenshotHook::Take(file, error);
    SdlScreenshot::Release();
    // The backend is a local of this function while the engine is a singleton that outlives it, so
    // the pointer must be withdrawn before returning.
    engine.SetBackend(nullptr);
    Engine::Reset();
    if (!ok)
        return Fail("screenshot " + file + " failed: " + error, 1);
    // The path goes to stdout and failures go to stderr, so a calling script can read the name of
    // the finished file.
    std::printf("%s\n", file.c_str());
    return 0;
}

int RunHeadless(const AppSettings& s, long long frames) {
    std::vector<ScriptRunner::Step> steps;
    std::string script = s.Get("script");
    // With a script the `frames` argument has no effect, as the script's own steps set the length.
    // An unreadable or malformed script returns before the engine is touched, so there is nothing
    // to tear down.
    if (!script.empty()) {
        std::ifstream in(script, std::ios::binary);
        if (!in)
            return Fail("script " + script + " cannot be read");
        std::ostringstream buf;
        buf << in.rdbuf();
        std::string error;
        if (!ScriptRunner::ParseScript(buf.str(), steps, error))
            return Fail("script " + script + ": " + error);
    } else {
        // Without a script the run becomes a session of a single wait step, so both cases go
        // through the same ScriptRunner. By default that step waits 60 frames.
        ScriptRunner::Step wait{};
        wait.kind = ScriptRunner::Step::Kind::WaitFrames;
        wait.frames = frames;
        steps.push_back(wait);
    }
    HeadlessBackend backend;
    Engine& engine = Engine::Get();
    engine.SetBackend(&backend);
    SdlScreenshot::Register();
    // By default real time is kept only while waiting on the network. CheckAppFlags has already
    // refused --fast together with --realtime, so the order of the two tests below does not
    // matter.
    FramePacer::Pacing pacing = FramePacer::Pacing::WhileWaitingOnNetwork;
    if (s.GetBool("fast"))
        pacing = FramePacer::Pacing::AsFastAsPossible;
    else if (s.GetBool("realtime"))
        pacing = FramePacer::Pacing::RealTime;
    ScriptRunner runner(backend, pacing);
    int status = runner.Run(steps, OpeningScene(s));
    SdlScreenshot::Release();
    engine.SetBackend(nullptr);
    // Scene objects go while the services they may call in OnDestroy still exist.
    Engine::Reset();
    return status;
}

// ParseScript fills `error` with its own reason and the file name is then put in front, so callers
// can print the text as it is.
bool LoadScript(const std::string& script, std::vector<ScriptRunner::Step>& steps, std::string& error) {
    std::ifstream in(script, std::ios::binary);
    if (!in) {
        error = "script " + script + " cannot be read";
        return false;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    if (!ScriptRunner::ParseScript(buf.str(), steps, error)) {
        error = "script " + script + ": " + error;
        return false;
    }
    return true;
}

// Depends on Application::SetSettingsPath, which Main calls before any Run function.
std::string WindowStatePath() { return Application::settingsPath() + "/window.txt"; }

// The icon the desktop entry shows: installed beside the program's share folder, else the
// source tree's.
std::string WindowIconPath() {
    // Places are tried in order and the first regular file wins. For a program in /usr/bin the
    // first one resolves to /usr/share/icons/hicolor/scalable/apps/hero.svg.
    std::vector<std::string> places = {ProgramPaths::ExecutableDir() + "/../share/icons/hicolor/scalable/apps/hero.svg"};
#ifdef HERO_SOURCE_DIR
    places.push_back(HERO_SOURCE_DIR "/packaging/hero.svg");
#endif
    for (const std::string& p : places)
        if (std::filesystem::is_regular_file(p))
            return p;
    return "";
}

// Lets ScriptRunner drive the real window: each scripted input is passed to the SDL backend's
// queue. It keeps only a reference, so the backend must be declared before it and outlive it.
class WindowInput : public ScriptRunner::Input {
public:
    explicit WindowInput(SdlBackend& b) : backend(b) {}
    void QueueTap(Vector2 p) override { backend.QueueTap(p); }
    void QueueKey(KeyCode k) override { backend.QueueKey(k); }
    void QueueText(const std::string& t) override { backend.QueueText(t); }
    // Same queue as QueueKey; the extra `true` is what marks Alt as held.
    void QueueAltKey(KeyCode k) override { backend.QueueKey(k, true); }
    void QueueWheel(Vector2 p, Vector2 notches) override { backend.QueueWheel(p, notches); }

private:
    SdlBackend& backend;
};

// A script played in the player's window: the same backend, events and drawing; screenshots
// save what the window shows. Frames keep to real time unless --fast.
int RunWindowScript(const AppSettings& s) {
    std::vector<ScriptRunner::Step> steps;
    std::string error;
    // The script is read before the window opens, so a bad one ends with status 2 and no window
    // flashing up.
    if (!LoadScript(s.Get("script"), steps, error))
        return Fail(error);
    SdlBackend backend;
    SdlBackend::Options options;
    options.audio = !s.GetBool("mute");
    options.requireVisible = true;
    options.statePath = WindowStatePath();
    options.iconPath = WindowIconPath();
    if (!backend.Open(options, error))
        return Fail("cannot open the game window: " + error + " (without a display, use --headless --script FILE)", 1);
    Engine& engine = Engine::Get();
    engine.SetBackend(&backend);
    // The hook captures the local backend by reference, so it must be cleared before this function
    // returns. It takes the place of the SdlScreenshot registration that the other Run functions
    // use.
    ScreenshotHook::Set([&backend](const std::string& file, std::string& err) {
        return backend.SaveWindowPng(Engine::Get(), file, err);
    });
    WindowInput input(backend);
    // A window in the background keeps the slower frames a player's would.
    FramePacer::SetWindowFrameSeconds([&backend] { return backend.FrameSeconds(); });
    ScriptRunner runner(input, s.GetBool("fast") ? FramePacer::Pacing::AsFastAsPossible : FramePacer::Pacing::RealTime);
    int status = runner.Run(steps, OpeningScene(s));
    // Both callbacks refer to the local backend and are dropped first. Then the engine lets go of
    // the backend and is reset, and only after that does the window close.
    FramePacer::SetWindowFrameSeconds(nullptr);
    ScreenshotHook::Set(nullptr);
    engine.SetBackend(nullptr);
    Engine::Reset();
    backend.Close();
    return status;
}

// Interactive play: here the backend's own loop drives the engine and supplies the exit status,
// where the scripted runs leave both to ScriptRunner.
int RunWindow(const AppSettings& s) {
    SdlBackend backend;
    SdlBackend::Options options;
    options.audio = !s.GetBool("mute");
    options.requireVisible = true;
    options.statePath = WindowStatePath();
    options.iconPath = WindowIconPath();
    std::string error;
    if (!backend.Open(options, error))
        return Fail("cannot open the game window: " + error + " (without a display, use --headless --script FILE)", 1);
    Engine& engine = Engine::Get();
    engine.SetBackend(&backend);
    // The only Run function that switches the URL opener on; the scripted, headless and screenshot
    // runs leave it as it is.
    Application::SetUrlOpenerEnabled(true);
    SdlScreenshot::Register();
    SceneManager::LoadScene(OpeningScene(s));
    int status = backend.Run(engine);
    SdlScreenshot::Release();
    engine.SetBackend(nullptr);
    Engine::Reset();
    backend.Close();
    return status;
}

// Leaves by returning a status and never by calling exit, so its locals are destroyed and main can
// still shut the battle connection down.
int Main(int argc, char** argv) {
    AppSettings& settings = AppSettings::Instance();
    RegisterAppFlags(settings);
    ServiceSettings::Register(settings);
    if (!settings.Parse(argc, argv))
        return Fail(settings.error());
    // Answered before the positional and value checks, so --help still works beside a wrong scene
    // name or log level. Only a command line that Parse rejects comes first.
    if (settings.GetBool("help")) {
        std::fputs(settings.Usage().c_str(), stdout);
        std::fputs(KEYS_HELP, stdout);
        return 0;
    }

    std::vector<std::string> positional = settings.positional();
    // Only the first plain word is tested. In `hero tool battle-probe`, "tool" selects the branch
    // and RunTool later receives the words after it.
    bool tool = !positional.empty() && positional[0] == "tool";
    if (!tool && !positional.empty())
        return Fail("unexpected argument '" + positional[0] + "' (try --help)");

    // ServiceSettings goes first and the || stops at the first failure, so one run reports one
    // problem.
    if (std::string error; !ServiceSettings::Validate(settings, error) || !CheckAppFlags(settings, error))
        return Fail(error);

    // No error handling is needed for this conversion, as CheckAppFlags has just accepted the same
    // text.
    if (std::optional<std::string> v = settings.Find("request-timeout"))
        NetworkHandler::SetTimeoutSeconds(std::strtof(v->c_str(), nullptr));

    LogLevel level = LogLevel::Info;
    if (std::string l = settings.Get(AppSettings::LOG_LEVEL); !l.empty() && !Log::ParseLevel(l, level))
        return Fail("log level '" + l + "' is not one of debug, info, warn, error, off");
    Log::SetLevel(level);
    if (std::string addr = settings.Get(AppSettings::BATTLE_ADDR); !addr.empty() && !IsBattleAddress(addr))
        return Fail("battle server address '" + addr + "' is not an IPv4 host:port (e.g. 127.0.0.1:8749)");
    if (std::string port = settings.Get("battle-port"); !port.empty() && !IsBattleAddress("127.0.0.1:" + port))
        return Fail("battle server port '" + port + "' is not a port number (1-65535)");

    std::string dataDir = settings.DataDir();
    std::string error;
    // MakeDirs must succeed before Writable probes the folder; the || keeps that order and leaves
    // `error` with the first failure.
    if (!MakeDirs(dataDir, error) || !Writable(dataDir, error))
        return Fail("data folder cannot be written: " + error);
    Application::SetPersistentDataPath(dataDir);
    const std::string configDir = settings.ConfigDir();
    if (!MakeDirs(configDir, error) || !Writable(configDir, error))
        return Fail("settings folder cannot be written: " + error);
    Application::SetSettingsPath(configDir);
    // A missing log file is only worth a warning, since the game can still log to stderr; an
    // unwritable folder above ends the start.
    if (!Log::SetFile(dataDir + "/hero.log"))
        Log::Warn("log file " + dataDir + "/hero.log cannot be opened; logging to stderr only");
    if (std::string id = settings.Get(AppSettings::DEVICE_ID); !id.empty())
        Device::SetDeviceIdOverride(id);
    // Tools branch off before the assets check, the folder lock and the embedded server, so they
    // run without the game's assets and next to a running game.
    if (tool) {
        // Log lines reach stderr only at debug level, which keeps a tool's terminal output
        // readable.
        Log::SetStderr(level == LogLevel::Debug);
        return RunTool(std::vector<std::string>(positional.begin() + 1, positional.end()));
    }

    if (std::string seed = settings.Get("seed"); !seed.empty()) {
        char* end = nullptr;
        unsigned long long v = std::strtoull(seed.c_str(), &end, 10);
        // The whole text must be digits read to the end: "42" is taken, "42x" and "abc" are
        // refused. Seeding comes before any scene is loaded, so the scenes' random draws follow
        // it.
        if (end == seed.c_str() || *end != '\0')
            return Fail("--seed needs a whole number, not '" + seed + "'");
        Random::InitState(v);
    }

    if (!FindAssets(settings, error))
        return Fail(error);
    // Two clients on one folder would overwrite each other's caches and saves.
    DataFolderLock folderLock;
    // The lock is held until Main returns. It is declared before the embedded server, so it is
    // destroyed after it and the folder stays locked while the server goes away.
    if (!folderLock.Acquire(dataDir, error))
        return Fail(error, 1);

    // The Run functions open scenes by name, so the names have to be registered before one of them
    // is called.
    RegisterScenes();
    InstallGameData();

    // Declared before the engine runs so it outlives every scene that talks to it.
    EmbeddedServer embedded;
    if (!embedded.StartIfNeeded(dataDir, error))
        return Fail(error, 1);

    std::string shot = settings.Get("screenshot");
    bool headless = settings.GetBool("headless");
    // The 0 passed to setenv keeps a driver already set in the environment. This must happen
    // before SDL starts, as SDL reads these variables when it initialises.
    if (!shot.empty() || headless) {
        // Software rendering for screenshots; never a window.
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    // --screenshot is tested first and so wins over --headless and --script; a script given with
    // it is not played.
    if (!shot.empty()) {
        long long frames = 1;
        if (!ParseFrames(settings, 1, frames, error))
            return Fail(error);
        return RunScreenshot(settings, shot, frames);
    }
    if (headless) {
        // The fallback passed to ParseFrames is what counts when --frames is absent: 60 here
        // against 1 for a screenshot.
        long long frames = 60;
        if (!ParseFrames(settings, 60, frames, error))
            return Fail(error);
        return RunHeadless(settings, frames);
    }
    if (!settings.Get("script").empty())
        return RunWindowScript(settings);
    return RunWindow(settings);
}

} // namespace
} // namespace hero

int main(int argc, char** argv) {
    try {
        // The status is kept in a variable so the battle client can be shut down after Main's
        // locals, the embedded server and folder lock among them, are gone.
        int status = hero::Main(argc, argv);
        // Stops the heartbeat timer and joins the socket worker before static teardown.
        hero::TcpManager::ResetInstance();
        return status;
    } catch (const std::exception& e) {
        // Turns an escaped standard exception into a message and status 1 instead of an abort.
        std::fprintf(stderr, "hero: unexpected failure: %s\n", e.what());
        return 1;
    }
}
