/*
 * Turns a JSON script into a list of steps, plays them against the running engine frame by frame,
 * and prints what happens as one JSON object per line. ParseScript checks the whole script before
 * anything runs; Run then loads the first scene and hands each step to RunStep, which recurses
 * through RunSteps for repeats. Frames advance through StepOne alone, which also puts the battle
 * reporter in front of a live battle scene and lets the pacer hold real time. Input is queued
 * first and takes effect in the frames stepped after it. A step that cannot be carried out prints
 * a missed or wait_timeout line and the script carries on, while a quit request ends the loops
 * early.
 */
#include "app/ScriptRunner.h"


#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <nlohmann/json.hpp>

#include "battle/BattleRoomInfo.h"
#include "battle/BattleSceneCalls.h"
#include "battle/scene/BattelScene.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Label.h"
#include "platform/engine/LayoutCheck.h"
#include "platform/engine/Node.h"
#include "platform/engine/RunnerEvents.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/ScreenshotHook.h"
#include "platform/engine/Time.h"

namespace hero {
namespace {

using Json = nlohmann::ordered_json;

// Text from the game may hold broken UTF-8, on which dump would throw by default; the replace
// handler prints a substitute character instead. Line breaks inside strings come out escaped, so
// one object stays one line. The flush lets a reader on a pipe see each event as it happens, and
// keeps the lines printed so far if the process dies.
void PrintLine(const Json& j) {
    std::string line = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The ordered JSON type keeps keys in the order they were added, so event and frame lead each line
// built from here.
Json EventJson(const std::string& type) {
    Json j;
    j["event"] = type;
    j["frame"] = Time::frameCount;
    return j;
}

// Each field holds one of several value types; visiting it stores the value as its own JSON type,
// so numbers stay numbers. A field named "event" or "frame" would overwrite the one EventJson set.
void PrintEvent(const RunnerEvent& e) {
    Json j = EventJson(e.type);
    // No structured binding here: clang 14 (the fuzz build) cannot capture one in a lambda.
    for (const auto& field : e.fields)
        std::visit([&](const auto& x) { j[field.first] = x; }, field.second);
    PrintLine(j);
}

// The edges count as inside: a point at exactly SCREEN_WIDTH still passes.
bool OnScreen(Vector2 p) { return p.x >= 0 && p.y >= 0 && p.x <= Camera::SCREEN_WIDTH && p.y <= Camera::SCREEN_HEIGHT; }

// True when any part of the node's rect overlaps the screen. A rect that merely touches an edge
// from outside fails, because the comparisons are strict, unlike those in OnScreen.
bool Visible(const Node& n) {
    Rect r = n.GetScreenRect();
    return r.x < Camera::SCREEN_WIDTH && r.y < Camera::SCREEN_HEIGHT && r.x + r.width > 0 && r.y + r.height > 0;
}

// Labels under `root` in draw order that a player could read.
void CollectReadable(Node& root, std::vector<Label*>& out) {
    root.VisitSubtree(false, [&](Node& n) {
        // The alpha tested is the label's own. Positions are those of the current frame, so a
        // label still sliding in counts as soon as part of it shows.
        if (Label* l = n.GetComponent<Label>(); l && l->color.a > 0.f && !l->GetPlainText().empty() && Visible(n))
            out.push_back(l);
        return true;
    });
}

// The same filter as VisibleLabels, limited to one subtree; a read_node step uses it.
std::vector<Label*> ReadableLabels(Node& root) {
    std::vector<Label*> out;
    CollectReadable(root, out);
    return out;
}

// Labels in draw order that a player could read.
std::vector<Label*> VisibleLabels() {
    // Later entries are drawn over earlier ones. FindTextNode relies on this order when it walks
    // the list backwards to meet the topmost label first.
    std::vector<Label*> out;
    for (Node* top : Engine::Get().GetRenderRoots())
        CollectReadable(*top, out);
    return out;
}

// With nothing but white space both searches give npos, so b is tested before it is used. For "
// OK\n", b is 2 and e is 3, and substr(2, 2) gives "OK".
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\n\r"), e = s.find_last_not_of(" \t\n\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Must keep the order of Step::Kind. ParseSteps casts the index of a matching name to the enum,
// and RunStep indexes this array with the enum to name a wait that gave up. A kind inserted in one
// list and not at the same place in the other would run the wrong step without any error.
const char* KIND_NAMES[] = {"wait_frames", "wait_seconds", "tap", "tap_text", "tap_node", "type", "back",
                            "screenshot", "snapshot", "wait_node", "wait_text", "wait_scene", "repeat", "read_node",
                            "key", "wheel", "check_layout"};

// The key names a key step takes.
struct NamedKey {
    const char* name;
    KeyCode key;
};
// Names are matched exactly, case included. The error text of the key step in ParseSteps spells
// out key names by hand, so a new entry here needs a change there too.
constexpr NamedKey KEY_NAMES[] = {
    {"Escape", KeyCode::Escape}, {"Return", KeyCode::Return}, {"Enter", KeyCode::Return},
    {"Space", KeyCode::Space},   {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab},
    {"Left", KeyCode::Left},     {"Right", KeyCode::Right}, {"Up", KeyCode::Up}, {"Down", KeyCode::Down},
    {"F1", KeyCode::F1},         {"F11", KeyCode::F11},     {"F12", KeyCode::F12},
    {"1", KeyCode::Alpha1},      {"2", KeyCode::Alpha2},    {"3", KeyCode::Alpha3},
    {"4", KeyCode::Alpha4},      {"5", KeyCode::Alpha5},    {"S", KeyCode::S},
};

// Takes one leading "Alt+" off and looks up the rest: "Alt+Return" gives Return with alt true.
// When the name is unknown, key keeps its old value but alt has already been set, so callers must
// go by the result first.
bool ParseKeyName(std::string name, KeyCode& key, bool& alt) {
    alt = name.rfind("Alt+", 0) == 0;
    if (alt)
        name = name.substr(4);
    for (const NamedKey& k : KEY_NAMES)
        if (name == k.name) {
            key = k.key;
            return true;
        }
    return false;
}

// The label a tap_text step aims at: the topmost one showing exactly the text, else one containing it.
Node* FindTextNode(const std::string& text) {
    std::vector<Label*> labels = VisibleLabels();
    for (auto it = labels.rbegin(); it != labels.rend(); ++it)
        if (Trim((*it)->GetPlainText()) == Trim(text))
            return (*it)->node;
    // Reached when no label matches exactly, so an exact "OK" lower in the draw order wins over
    // "OK, go" on top of it. Here the text is searched as written, without trimming.
    for (auto it = labels.rbegin(); it != labels.rend(); ++it)
        if ((*it)->GetPlainText().find(text) != std::string::npos)
            return (*it)->node;
    return nullptr;
}

// Whether a tap on the node would land: found, its centre on the screen and some of it visible.
bool Tappable(const Node* n) {
    // Accepts null, so the result of a search can be passed straight in. Whether another node lies
    // over this one is not tested; the hit field TapAt prints tells what the tap would really
    // reach.
    return n && OnScreen(n->GetScreenRect().Center()) && Visible(*n);
}

// The kinds without a condition count as holding, so a wait on one of them would end at once.
bool OneConditionHolds(ScriptRunner::Step::Kind kind, const std::string& what) {
    switch (kind) {
    case ScriptRunner::Step::Kind::WaitNode: return Tappable(Engine::Get().FindObject(what));
    // Seen is not enough: a label can show while it is still sliding in from off the screen.
    case ScriptRunner::Step::Kind::WaitText: return Tappable(FindTextNode(what));
    case ScriptRunner::Step::Kind::WaitScene: return SceneManager::GetActiveSceneName() == what;
    default: return true;
    }
}

// "A|B" holds when either does: a wait can end on whichever of two screens comes.
bool ConditionHolds(ScriptRunner::Step::Kind kind, const std::string& what) {
    size_t from = 0;
    // For "A|B" the first round tests "A" and moves from to 2; the next search finds no bar, and
    // the tail "B" is tested after the loop. The step must set from before it searches again, or
    // the same bar would be found for ever. A label's own '|' cannot be matched, since it is taken
    // as the separator.
    for (size_t bar = what.find('|'); bar != std::string::npos; from = bar + 1, bar = what.find('|', from))
        if (OneConditionHolds(kind, what.substr(from, bar - from)))
            return true;
    return OneConditionHolds(kind, what.substr(from));
}

// Stands in front of the live battle scene and prints what the battle client tells it before
// passing it on, so a script can tell what this client saw of the other seats and of the end.
// It forwards only to the scene that is alive now, so a call between two battles is dropped as
// it would be without it. The monster's hit points are left out: they come every 50 ms.
class BattleCallReporter final : public IBattelScene {
public:
    // Called every frame: takes the place of a battle scene that has just registered.
    void Wrap() {
        // Once the reporter is registered, Scene() is the reporter and no longer equals the live
        // scene, so repeated calls change nothing. A null live scene is left alone as well.
        IBattelScene* live = Live();
        if (live && BattleSceneCalls::Scene() == live)
            BattleSceneCalls::SetScene(this);
    }
    // Acts only while the reporter is still the registered scene, so a scene that registered
    // itself since is not disturbed. With no battle scene alive it registers null.
    void Unwrap() {
        if (BattleSceneCalls::Scene() == this)
            BattleSceneCalls::SetScene(Live());
    }

    void SetUserIn(int64_t uid) override {
        Json j = Call("user_in", uid);
        // The name and track are left out when the room model does not know this player. The line
        // is printed before the call is passed on, so it comes ahead of any event the scene prints
        // in response.
        if (const RoomPlayerInfo* p = BattleRoomInfo::Instance().FindPlayer(uid)) {
            j["name"] = p->NickName;
            j["track"] = p->TrackNo;
        }
        PrintLine(j);
        Pass([&](IBattelScene& s) { s.SetUserIn(uid); });
    }
    void SetUserOut(int64_t uid) override {
        PrintLine(Call("user_out", uid));
        Pass([&](IBattelScene& s) { s.SetUserOut(uid); });
    }
    void SetGameReady(int64_t time) override {
        // The room as the scene seated it: the players of ROOM_IN and those who came in since.
        const BattleRoomInfo& room = BattleRoomInfo::Instance();
        Json j = Call("ready");
        j["track"] = room.MyTrackNo;
        j["monster"] = room.MonsterUID;
        Json players = Json::array();
        for (const auto& p : room.Players)
            players.push_back({{"uid", p->MemberUID}, {"name", p->NickName}, {"track", p->TrackNo}});
        j["players"] = players;
        PrintLine(j);
        Pass([&](IBattelScene& s) { s.SetGameReady(time); });
    }
    void SetGameStart(int64_t endTime, int64_t hp) override {
        Json j = Call("start");
        j["hp"] = hp;
        PrintLine(j);
        Pass([&](IBattelScene& s) { s.SetGameStart(endTime, hp); });
    }
    void SetGameOver() override {
        // The room model holds this battle's results by now.
        const BattleRoomInfo& room = BattleRoomInfo::Instance();
        Json j = Call("over");
        j["questItem"] = room.QuestItemID;
        Json rows = Json::array();
        // One row per result, in the room model's order. A value of 0 in isSuccessTakeBox prints
        // boxTaken as true, any other value as false.
        for (const ResultInfo& r : room.Results)
            rows.push_back({{"uid", r.MemberUID},
                            {"rank", r.Rank},
                            {"point", r.TotalPoint},
                            {"gold", r.RewardGold},
                            {"box", r.BoxType},
                            {"boxTaken", r.isSuccessTakeBox == 0},
                            {"rankPoint", r.RankPoint}});
        j["results"] = rows;
        PrintLine(j);
        Pass([](IBattelScene& s) { s.SetGameOver(); });
    }
    void SetPlayerAttack(int64_t uid, int64_t time, int64_t point) override {
        Json j = Call("attack", uid);
        j["point"] = point;
        PrintLine(j);
        Pass([&](IBattelScene& s) { s.SetPlayerAttack(uid, time, point); });
    }
    void SetPlayerAttackReady(int64_t uid, int64_t time, int count) override {
        Json j = Call("attack_ready", uid);
        j["count"] = count;
        PrintLine(j);
        Pass([&](IBattelScene& s) { s.SetPlayerAttackReady(uid, time, count); });
    }
    void SetPlayerSuperPower(int64_t uid, int64_t time) override {
        Json j = Call("super_power", uid);
        j["ms"] = time;
        PrintLine(j);
        Pass([&](IBattelScene& s) { s.SetPlayerSuperPower(uid, time); });
    }
    void SetHP(int64_t hp) override {
        Pass([&](IBattelScene& s) { s.SetHP(hp); });
    }
    void SetEnemyAttack(int64_t uid) override {
        PrintLine(Call("monster_attack", uid));
        Pass([&](IBattelScene& s) { s.SetEnemyAttack(uid); });
    }
    void SetEnemyAttackEnd(int64_t uid) override {
        PrintLine(Call("monster_attack_end", uid));
        Pass([&](IBattelScene& s) { s.SetEnemyAttackEnd(uid); });
    }
    void SetEnemyAttackMiss(int64_t uid) override {
        PrintLine(Call("monster_attack_miss", uid));
        Pass([&](IBattelScene& s) { s.SetEnemyAttackMiss(uid); });
    }

private:
    // Read afresh for each call and not kept, because the battle scene can go away while the
    // reporter stays registered.
    static IBattelScene* Live() { return BattelScene::Instance; }
    // A call without a uid leaves the field out. The test is whether one was given, so a uid of 0
    // is still printed.
    static Json Call(const char* name, std::optional<int64_t> uid = std::nullopt) {
        Json j = EventJson("battle");
        j["call"] = name;
        if (uid)
            j["uid"] = *uid;
        return j;
    }
    template <class F>
    static void Pass(F&& call) {
        if (IBattelScene* s = Live())
            call(*s);
    }
};

// A function static lives until the process ends, so the pointer handed to BattleSceneCalls
// outlasts any one ScriptRunner. All runners share it.
BattleCallReporter& Reporter() {
    static BattleCallReporter reporter;
    return reporter;
}

// Forwards each input to the backend's queue. QueueAltKey is not overridden, so a key with Alt
// does nothing here. The backend is held by reference and must outlive the runner.
class HeadlessInput : public ScriptRunner::Input {
public:
    explicit HeadlessInput(HeadlessBackend& b) : backend(b) {}
    void QueueTap(Vector2 p) override { backend.QueueTap(p); }
    void QueueKey(KeyCode k) override { backend.QueueKey(k); }
    void QueueText(const std::string& t) override { backend.QueueText(t); }
    void QueueWheel(Vector2 p, Vector2 notches) override { backend.QueueWheel(p, notches); }

private:
    HeadlessBackend& backend;
};

} // namespace

// ownInput_ is declared before input_, so it already holds the object when input_ takes its
// address; swapping the members would read an unset pointer. The other constructor leaves
// ownInput_ empty and borrows the caller's input, which must outlive the runner.
ScriptRunner::ScriptRunner(HeadlessBackend& backend, FramePacer::Pacing pacing)
    : ownInput_(std::make_unique<HeadlessInput>(backend)), input_(ownInput_.get()), pacer_(pacing) {}

ScriptRunner::~ScriptRunner() = default;

namespace {

// Calls itself for the body of a repeat, with prefix carrying the outer position: a bad second
// step inside the third reads "step 3, step 2: ...". It stops at the first error, and out then
// still holds the steps that parsed before it.
bool ParseSteps(const Json& doc, std::vector<ScriptRunner::Step>& out, std::string& error, const std::string& prefix,
                int depth) {
    using Step = ScriptRunner::Step;
    for (size_t i = 0; i < doc.size(); ++i) {
        const Json& s = doc[i];
        std::string where = prefix + "step " + std::to_string(i + 1);
        // After this check the step is known to have one entry, so begin() below can be read
        // without a further test.
        if (!s.is_object() || s.size() != 1) {
            error = where + ": each step is an object with exactly one key";
            return false;
        }
        const std::string& key = s.begin().key();
        const Json& v = s.begin().value();
        Step step{};
        int kind = -1;
        for (int k = 0; k < static_cast<int>(std::size(KIND_NAMES)); ++k)
            if (key == KIND_NAMES[k])
                kind = k;
        if (kind < 0) {
            error = where + ": unknown step \"" + key + "\"";
            return false;
        }
        step.kind = static_cast<Step::Kind>(kind);
        switch (step.kind) {
        case Step::Kind::WaitFrames:
            // The type is tested before the value is read, since get would throw on a text. A
            // number written as 5.0 is stored as floating point and refused.
            if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 10'000'000) {
                error = where + ": wait_frames needs a whole number from 0 to 10000000";
                return false;
            }
            step.frames = v.get<long long>();
            break;
        case Step::Kind::WaitSeconds:
            if (!v.is_number() || !(v.get<double>() >= 0.0) || v.get<double>() > 100000.0) {
                error = where + ": wait_seconds needs a number of seconds from 0 to 100000";
                return false;
            }
            step.seconds = v.get<double>();
            break;
        case Step::Kind::Tap:
            // A coordinate beyond float's range cannot be converted (and is no point of the screen).
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
                !(std::fabs(v[0].get<double>()) <= 1e9) || !(std::fabs(v[1].get<double>()) <= 1e9)) {
                error = where + ": tap needs [x, y]";
                return false;
            }
            step.point = {v[0].get<float>(), v[1].get<float>()};
            break;
        case Step::Kind::TapText:
        case Step::Kind::TapNode:
        case Step::Kind::Type:
        case Step::Kind::Screenshot:
        case Step::Kind::WaitNode:
        case Step::Kind::WaitText:
        case Step::Kind::WaitScene:
        case Step::Kind::ReadNode:
            // An empty text is allowed for typing but not for the others: as a label search, for
            // example, it would be contained in every label and hit whichever is on top.
            if (!v.is_string() || (step.kind != Step::Kind::Type && v.get<std::string>().empty())) {
                error = where + ": " + key + " needs a text";
                return false;
            }
            step.text = v.get<std::string>();
            break;
        case Step::Kind::Key: {
            bool alt = false;
            if (!v.is_string() || !ParseKeyName(v.get<std::string>(), step.key, alt)) {
                error = where + ": key needs a key name (Escape, Return, Space, Backspace, Tab, Left, Right, Up, "
                                "Down, F1, F11, F12, 1 to 5, S; Alt+ before one holds Alt)";
                return false;
            }
            step.text = v.get<std::string>();
            // frames doubles as the Alt flag for this kind, while text keeps the name as written,
            // "Alt+" included, for the printed line.
            step.frames = alt ? 1 : 0;
            break;
        }
        case Step::Kind::Wheel:
            if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number() ||
                !(std::fabs(v[0].get<double>()) <= 1e9) || !(std::fabs(v[1].get<double>()) <= 1e9) ||
                !(std::fabs(v[2].get<double>()) <= 1000.0)) {
                error = where + ": wheel needs [x, y, notches] (notches from -1000 to 1000)";
                return false;
            }
            step.point = {v[0].get<float>(), v[1].get<float>()};
            step.notches = v[2].get<float>();
            break;
        case Step::Kind::Back:
        case Step::Kind::Snapshot:
        case Step::Kind::CheckLayout:
            if (!v.is_boolean()) {
                error = where + ": " + key + " needs true or false";
                return false;
            }
            // frames serves as an on/off flag here: a step given false parses but does nothing
            // when run.
            step.frames = v.get<bool>() ? 1 : 0;
            break;
        case Step::Kind::Repeat: {
            // The outermost repeat is at depth 0, so with a cap of 4 the depths 0 to 3 pass and a
            // fifth repeat inside them is refused. This also bounds the recursion here and in
            // RunStep.
            if (depth >= ScriptRunner::REPEAT_DEPTH_CAP) {
                error = where + ": repeats nest " + std::to_string(ScriptRunner::REPEAT_DEPTH_CAP) + " deep at most";
                return false;
            }
            if (!v.is_object() || !v.contains("times") || !v.contains("steps")) {
                error = where + ": repeat needs {\"times\": N, \"steps\": [...]} and at most one until_ or while_ key";
                return false;
            }
            const Json& times = v["times"];
            if (!times.is_number_integer() || times.get<long long>() < 1 ||
                times.get<long long>() > ScriptRunner::REPEAT_TIMES_CAP) {
                error = where + ": repeat's times needs a whole number from 1 to " +
                        std::to_string(ScriptRunner::REPEAT_TIMES_CAP);
                return false;
            }
            step.frames = times.get<long long>();
            int untils = 0;
            for (const auto& [name, value] : v.items()) {
                Step::Kind until;
                const bool whileKey = name.rfind("while_", 0) == 0;
                // Both prefixes are six characters long, so "until_node" and "while_node" both
                // leave "node". A name with neither prefix leaves an empty text and falls through
                // to the times and steps test.
                const std::string what = whileKey ? name.substr(6) : name.rfind("until_", 0) == 0 ? name.substr(6) : "";
                // The condition is stored as the matching wait kind, so ConditionHolds serves
                // waits and repeats alike. A repeat without a condition keeps WaitFrames from the
                // Step defaults, which RunStep reads as "none".
                if (what == "node") until = Step::Kind::WaitNode;
                else if (what == "text") until = Step::Kind::WaitText;
                else if (what == "scene") until = Step::Kind::WaitScene;
                else if (name == "times" || name == "steps") continue;
                else {
                    error = where + ": repeat has no key \"" + name + "\"";
                    return false;
                }
                if (!value.is_string() || value.get<std::string>().empty()) {
                    error = where + ": repeat's " + name + " needs a text";
                    return false;
                }
                step.until = until;
                step.whileHolds = whileKey;
                step.text = value.get<std::string>();
                ++untils;
            }
            // Counted over all the keys and tested afterwards, because a second condition would
            // have overwritten the first in the single until and text fields.
            if (untils > 1) {
                error = where + ": repeat takes one until_ or while_ key at most";
                return false;
            }
            const Json& body = v["steps"];
            // An empty body would step no frames, so an until_ condition could not change between
            // rounds.
            if (!body.is_array() || body.empty()) {
                error = where + ": repeat's steps need a non-empty array of steps";
                return false;
            }
            if (!ParseSteps(body, step.body, error, where + ", ", depth + 1))
                return false;
            break;
        }
        }
        out.push_back(std::move(step));
    }
    return true;
}

} // namespace

bool ScriptRunner::ParseScript(const std::string& text, std::vector<Step>& out, std::string& error) {
    out.clear();
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, tested
    // below. An empty array is valid and makes a run that just loads the scene and prints the
    // final snapshot.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "the script is not valid JSON";
        return false;
    }
    if (!doc.is_array()) {
        error = "the script must be a JSON array of steps";
        return false;
    }
    return ParseSteps(doc, out, error, "", 0);
}

// The order matters: the reporter is put in place and any real-time wait is done before the engine
// steps. The frame length passed on is fixed, so the pacer changes how long a frame takes but not
// how far the game moves.
void ScriptRunner::StepOne() {
    Reporter().Wrap();
    pacer_.Wait(FRAME_DT);
    Engine::Get().Step(FRAME_DT);
}

// The quit test comes before each frame, so nothing more is stepped once a quit was requested,
// even in the middle of a long wait.
void ScriptRunner::StepFrames(long long n) {
    for (long long i = 0; i < n && !Application::QuitRequested(); ++i)
        StepOne();
}

void ScriptRunner::TapAt(Vector2 p, const std::string& what, const std::string& target) {
    Json j = EventJson("tap");
    j["step"] = what;
    if (!target.empty())
        j["target"] = target;
    j["x"] = p.x;
    j["y"] = p.y;
    // Asked before the press is queued, so it names the node under the point as the screen stands
    // now. Nothing under the point leaves hit out, and the tap is still sent.
    Node* hit = Engine::Get().Raycast(p);
    if (hit)
        j["hit"] = hit->name;
    PrintLine(j);
    input_->QueueTap(p);
    // Press, release (the click), and one frame for what the click started.
    StepFrames(3);
}

void ScriptRunner::PrintSnapshot(const char* eventName) {
    Json j = EventJson(eventName);
    j["scene"] = SceneManager::GetActiveSceneName();
    // Made an array explicitly so that an empty list prints as [] and not as null.
    Json labels = Json::array();
    for (Label* l : VisibleLabels())
        labels.push_back(l->GetPlainText());
    j["labels"] = labels;
    Json popups = Json::array();
    for (const auto& p : RunnerEvents::OpenPopups()) {
        Json o;
        o["kind"] = p.kind;
        o["text"] = p.text;
        popups.push_back(o);
    }
    j["popups"] = popups;
    PrintLine(j);
}

void ScriptRunner::PrintLayout() {
    Json j = EventJson("layout");
    j["scene"] = SceneManager::GetActiveSceneName();
    Json problems = Json::array();
    // Damage numbers, bullets, muzzle flashes and the monster's aim at a hero cross everything
    // for a moment, on purpose.
    for (const LayoutProblem& p : LayoutCheck::Run({"DamageBase", "BulletBase", "FireBase", "AttackLine"})) {
        // The node and kind are printed for each problem; other and text appear just when they are
        // set.
        Json o;
        o["kind"] = LayoutCheck::KindName(p.kind);
        o["node"] = p.node;
        if (!p.other.empty())
            o["other"] = p.other;
        if (!p.text.empty())
            o["text"] = p.text;
        problems.push_back(o);
    }
    j["problems"] = problems;
    PrintLine(j);
}

// Also runs the body of a repeat, so a quit request inside a nested round ends each level in turn.
void ScriptRunner::RunSteps(const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size() && !Application::QuitRequested(); ++i)
        RunStep(steps[i]);
}

void ScriptRunner::RunStep(const Step& s) {
    switch (s.kind) {
    case Step::Kind::WaitFrames:
        StepFrames(s.frames);
        break;
    case Step::Kind::WaitSeconds: {
        double until = Time::time + s.seconds;
        // The limit counts frames, as game time may stand still. For 2.5 seconds it is 3 * 6000 +
        // 60 = 18060 frames, where 150 frames of 1/60 second are enough at normal speed. Rounding
        // up keeps a wait below one second from getting no allowance beyond the 60.
        long long cap = static_cast<long long>(std::ceil(s.seconds)) * WAIT_FRAMES_PER_SECOND_CAP + 60;
        long long n = 0;
        // The small tolerance keeps rounding in the summed frame times from costing one extra
        // frame.
        while (Time::time + 1e-6 < until && n < cap && !Application::QuitRequested()) {
            StepOne();
            ++n;
        }
        if (Time::time + 1e-6 < until) {
            Json j = EventJson("wait_timeout");
            j["seconds"] = s.seconds;
            j["reason"] = "game time did not advance (time scale near 0)";
            PrintLine(j);
        }
        break;
    }
    case Step::Kind::Tap:
        if (!OnScreen(s.point)) {
            Json j = EventJson("missed");
            j["step"] = "tap";
            j["x"] = s.point.x;
            j["y"] = s.point.y;
            j["reason"] = "outside the screen";
            PrintLine(j);
            break;
        }
        TapAt(s.point, "tap", "");
        break;
    case Step::Kind::TapText:
    case Step::Kind::TapNode: {
        bool byText = s.kind == Step::Kind::TapText;
        Node* target = byText ? FindTextNode(s.text) : Engine::Get().FindObject(s.text);
        if (!Tappable(target)) {
            Json j = EventJson("missed");
            j["step"] = byText ? "tap_text" : "tap_node";
            j["target"] = s.text;
            j["reason"] = target ? "not on screen" : "not found";
            PrintLine(j);
            break;
        }
        // The centre is worked out and passed by value before any frame runs. The node may be gone
        // once the tap has been handled, so target must not be used after this call.
        TapAt(target->GetScreenRect().Center(), byText ? "tap_text" : "tap_node", s.text);
        break;
    }
    case Step::Kind::Type:
        if (!Engine::Get().focusedInput()) {
            Json j = EventJson("missed");
            j["step"] = "type";
            j["reason"] = "no input field has the focus";
            PrintLine(j);
            break;
        }
        // A trailing line break presses Return, which submits the field.
        if (!s.text.empty() && s.text.back() == '\n') {
            // For "abc\n" this queues "abc", runs two frames so the field takes it in, then sends
            // Return. Just the last line break is removed; earlier ones stay in the text.
            input_->QueueText(s.text.substr(0, s.text.size() - 1));
            StepFrames(2);
            input_->QueueKey(KeyCode::Return);
        } else {
            input_->QueueText(s.text);
        }
        StepFrames(2);
        break;
    case Step::Kind::Back:
        if (s.frames) {
            input_->QueueKey(KeyCode::Escape);
            StepFrames(3);
        }
        break;
    case Step::Kind::Key: {
        // Printed whether or not the input acts on the key, so the line shows what the script
        // asked for, not what the game did.
        Json j = EventJson("key");
        j["key"] = s.text;
        PrintLine(j);
        if (s.frames)
            input_->QueueAltKey(s.key);
        else
            input_->QueueKey(s.key);
        StepFrames(3);
        break;
    }
    case Step::Kind::Wheel: {
        if (!OnScreen(s.point)) {
            Json j = EventJson("missed");
            j["step"] = "wheel";
            j["x"] = s.point.x;
            j["y"] = s.point.y;
            j["reason"] = "outside the screen";
            PrintLine(j);
            break;
        }
        Json j = EventJson("wheel");
        j["x"] = s.point.x;
        j["y"] = s.point.y;
        j["notches"] = s.notches;
        PrintLine(j);
        input_->QueueWheel(s.point, {0.f, s.notches});
        StepFrames(2);
        break;
    }
    case Step::Kind::Screenshot: {
        std::string error;
        // No frame is stepped for this. A failed screenshot prints ok false with the error and
        // does not stop the script.
        bool ok = ScreenshotHook::Take(s.text, error);
        Json j = EventJson("screenshot");
        j["file"] = s.text;
        j["ok"] = ok;
        if (!ok)
            j["error"] = error;
        PrintLine(j);
        break;
    }
    case Step::Kind::Snapshot:
        if (s.frames)
            PrintSnapshot("snapshot");
        break;
    case Step::Kind::CheckLayout:
        if (s.frames)
            PrintLayout();
        break;
    case Step::Kind::WaitNode:
    case Step::Kind::WaitText:
    case Step::Kind::WaitScene: {
        long long n = 0;
        // The condition is tested before each frame, so a wait whose condition already holds costs
        // none. The limit of 3600 frames is 60 seconds of frames at 1/60 second.
        while (!ConditionHolds(s.kind, s.text) && n < WAIT_FOR_FRAMES_CAP && !Application::QuitRequested()) {
            StepOne();
            ++n;
        }
        // Tests the condition again instead of comparing n with the limit, because it may have
        // come true on the very last frame.
        if (!ConditionHolds(s.kind, s.text) && !Application::QuitRequested()) {
            Json j = EventJson("wait_timeout");
            j["step"] = KIND_NAMES[static_cast<int>(s.kind)];
            j["target"] = s.text;
            j["frames"] = n;
            PrintLine(j);
        }
        break;
    }
    case Step::Kind::ReadNode: {
        Node* target = Engine::Get().FindObject(s.text);
        // A node can be found while it or a parent is switched off, and the two cases give
        // different reasons. The node itself need not be on the screen, but its labels pass the
        // visibility filter, so texts may be empty.
        if (!target || !target->activeInHierarchy()) {
            Json j = EventJson("missed");
            j["step"] = "read_node";
            j["target"] = s.text;
            j["reason"] = target ? "not shown" : "not found";
            PrintLine(j);
            break;
        }
        Json j = EventJson("node_text");
        j["node"] = s.text;
        Json texts = Json::array();
        for (Label* l : ReadableLabels(*target))
            texts.push_back(l->GetPlainText());
        j["texts"] = texts;
        PrintLine(j);
        break;
    }
    case Step::Kind::Repeat: {
        // A while_ repeat is also the script's "if": it ends quietly once its condition fails.
        const bool bounded = s.until != Step::Kind::WaitFrames && !s.whileHolds;
        long long round = 0;
        // The condition is tested at the start of a round, so a body may run zero times, and a
        // change in the middle of a round does not cut it short. With times 1 and while_, the body
        // runs once or not at all.
        for (; round < s.frames && !Application::QuitRequested(); ++round) {
            if (s.whileHolds && !ConditionHolds(s.until, s.text))
                break;
            if (bounded && ConditionHolds(s.until, s.text))
                break;
            RunSteps(s.body);
        }
        // Tested once more because the last round may have met the condition after the final check
        // in the loop: with times 3, the checks before rounds 0, 1 and 2 would miss what round 2
        // brought about.
        if (bounded && !ConditionHolds(s.until, s.text) && !Application::QuitRequested()) {
            Json j = EventJson("wait_timeout");
            j["step"] = "repeat";
            j["target"] = s.text;
            j["rounds"] = round;
            PrintLine(j);
        }
        break;
    }
    }
}

int ScriptRunner::Run(const std::vector<Step>& steps, const std::string& firstScene) {
    // The sink is set before the scene loads so that events from loading are printed too. One
    // frame then runs before the first step looks at the screen.
    RunnerEvents::SetSink(PrintEvent);
    SceneManager::LoadScene(firstScene);
    StepFrames(1);
    RunSteps(steps);
    // Hands the battle scene its place back before the final snapshot, which is printed even when
    // a quit request cut the script short. The sink is removed last. The result is 0 even after
    // missed steps or time-outs, so a caller has to read the printed lines to judge the run.
    Reporter().Unwrap();
    PrintSnapshot("final");
    RunnerEvents::SetSink(nullptr);
    return 0;
}

} // namespace hero
