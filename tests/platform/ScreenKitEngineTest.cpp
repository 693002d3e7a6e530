/*
 * Checks the pieces a screen is built from, stepping a live engine frame by frame: references that
 * end with what they point to, the stack of back-key handlers, a service that outlives scene
 * changes, and a text field fed with typed input. Keys and text are queued on the fixture's
 * backend and take effect in the Frames call that follows. Loading a scene is likewise followed by
 * a frame before the outcome is checked, while a destroyed behaviour must count as gone at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/BackKeyDispatcher.h"
#include "platform/engine/BehaviourRef.h"
#include "platform/engine/Input.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/PersistentService.h"
#include "platform/engine/SceneManager.h"

namespace hero::test {

namespace {

class Probe : public Behaviour {
public:
    int updates = 0;

protected:
    void Update(float) override { ++updates; }
};

// `awakes` is shared by the whole process, so a test sets it to 0 before counting; `value` belongs
// to one instance and shows whether state was carried over.
class TestService : public PersistentService<TestService> {
public:
    static constexpr const char* NODE_NAME = "TestService";
    static inline int awakes = 0;
    int value = 0;

protected:
    void Awake() override {
        // A copy that loses the claim leaves before it counts, so `awakes` tells how many
        // instances took the place.
        if (!ClaimService())
            return;
        ++awakes;
    }
};

} // namespace

using ScreenKitEngine = EngineFixture;

TEST_F(ScreenKitEngine, BehaviourRefEndsWithTheBehaviourOrItsNode) {
    Node* a = Node::Create("A");
    auto* pa = a->AddComponent<Probe>();
    BehaviourRef<Probe> ref(pa);
    ASSERT_EQ(ref.Get(), pa);

    // Marked is enough: a callback in the same frame must not act on a screen being torn down.
    Node::Destroy(pa);
    EXPECT_EQ(ref.Get(), nullptr);
    Frames(1);
    EXPECT_EQ(ref.Get(), nullptr);
    // The old address alone must not match: once the behaviour is freed, a new one may be given
    // the same memory.
    EXPECT_FALSE(ref.Refers(pa));

    Node* b = Node::Create("B");
    BehaviourRef<Probe> byNode(b->AddComponent<Probe>());
    Node::Destroy(b);
    EXPECT_FALSE(byNode);
    Frames(1);
    EXPECT_FALSE(byNode);

    // A scene change ends the behaviours of the old scene.
    SceneManager::Register("One", [](Node& root) { Node::Create("Screen", &root)->AddComponent<Probe>(); });
    SceneManager::Register("Two", [](Node&) {});
    SceneManager::LoadScene("One");
    Frames(1);
    BehaviourRef<Probe> screen(Engine::Get().FindObject("Screen")->GetComponent<Probe>());
    ASSERT_TRUE(screen);
    SceneManager::LoadScene("Two");
    Frames(1);
    EXPECT_FALSE(screen);
    EXPECT_FALSE(BehaviourRef<Probe>());
}

// Registered as screen, popup, panel, the entries are tried from the last one down. A handler that
// returns true keeps the key; one that returns false lets it go on to the entry below.
TEST_F(ScreenKitEngine, BackKeyGoesToTheTopLiveEntryOnly) {
    std::vector<std::string> calls;
    Node* screen = Node::Create("Screen");
    Node* panel = Node::Create("Panel");
    Node* popup = Node::Create("Popup");
    auto* s = screen->AddComponent<Probe>();
    auto* p = panel->AddComponent<Probe>();
    auto* q = popup->AddComponent<Probe>();
    bool popupOpen = false;
    BackKeyDispatcher::Register(s, [&] { calls.push_back("screen"); return true; });
    auto popupEntry = BackKeyDispatcher::Register(q, [&] {
        calls.push_back("popup?");
        return popupOpen;
    });
    BackKeyDispatcher::Register(p, [&] { calls.push_back("panel"); return true; });

    backend.QueueKey(KeyCode::Escape);
    Frames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"panel"})) << "once per press, top first";

    // The popup opens over the panel.
    calls.clear();
    popupOpen = true;
    // Raise puts the popup above the panel, so the order from the top is now popup, panel, screen.
    // The popup answers true and the panel is not asked.
    BackKeyDispatcher::Raise(popupEntry);
    backend.QueueKey(KeyCode::Escape);
    Frames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"popup?"}));

    // Closed, it passes the key down; a hidden panel is passed over.
    calls.clear();
    popupOpen = false;
    panel->SetActive(false);
    backend.QueueKey(KeyCode::Escape);
    Frames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"popup?", "screen"}));

    // Entries die with their owners.
    calls.clear();
    Node::Destroy(popup);
    Node::Destroy(screen);
    Frames(1);
    // The hidden panel keeps its entry: it is counted, but Dispatch passes it over and returns
    // false because nobody took the key.
    EXPECT_EQ(BackKeyDispatcher::Count(), 1);
    EXPECT_FALSE(BackKeyDispatcher::Dispatch()) << "only the hidden panel is left";
    EXPECT_TRUE(calls.empty());
}

TEST_F(ScreenKitEngine, BackKeyHandlerMayOpenOrCloseEntries) {
    Node* n = Node::Create("Screen");
    auto* owner = n->AddComponent<Probe>();
    int later = 0;
    // Captured by reference, because the handler needs the id that Register returns only after the
    // lambda is made.
    BackKeyDispatcher::EntryId self = 0;
    self = BackKeyDispatcher::Register(owner, [&] {
        BackKeyDispatcher::Unregister(self);
        BackKeyDispatcher::Register(owner, [&] { ++later; return true; });
        return true;
    });
    EXPECT_TRUE(BackKeyDispatcher::Dispatch());
    EXPECT_EQ(later, 0) << "an entry added during a dispatch waits for the next key";
    EXPECT_TRUE(BackKeyDispatcher::Dispatch());
    EXPECT_EQ(later, 1);
    // Without an owner there is no lifetime to tie the entry to, so it is refused with id 0.
    EXPECT_EQ(BackKeyDispatcher::Register(nullptr, [] { return true; }), 0u);
}

TEST_F(ScreenKitEngine, PersistentServiceKeepsTheFirstAndSurvivesSceneChanges) {
    TestService::awakes = 0;
    SceneManager::Register("One", [](Node& root) { Node::Create(TestService::NODE_NAME, &root)->AddComponent<TestService>(); });
    SceneManager::Register("Two", [](Node& root) { Node::Create(TestService::NODE_NAME, &root)->AddComponent<TestService>(); });
    SceneManager::LoadScene("One");
    Frames(1);
    TestService* first = TestService::Current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TestService::Instance, first);
    // Built under the scene's root, the service now sits under the persistent root, which is what
    // keeps it through LoadScene.
    EXPECT_EQ(first->node->parent(), Engine::Get().persistentRoot());
    first->value = 7;

    // The copy built into the next scene removes itself; the first one stays with its state.
    SceneManager::LoadScene("Two");
    Frames(2);
    EXPECT_EQ(TestService::Current(), first);
    EXPECT_EQ(TestService::Ensure().value, 7);
    EXPECT_EQ(TestService::awakes, 1);
    int copies = 0;
    for (Node* r : Engine::Get().GetRenderRoots())
        if (r->name == TestService::NODE_NAME)
            ++copies;
    EXPECT_EQ(copies, 1);

    // After an engine reset a new one is made on demand.
    Engine::Reset();
    Engine::Get().SetBackend(&backend);
    EXPECT_EQ(TestService::Current(), nullptr);
    EXPECT_EQ(TestService::Instance, nullptr);
    TestService& made = TestService::Ensure();
    EXPECT_EQ(made.value, 0);
    EXPECT_EQ(made.node->name, "TestService");
    EXPECT_EQ(&TestService::Ensure(), &made);
}

} // namespace hero::test

namespace hero::test {

TEST_F(ScreenKitEngine, TypedTextIsCleanWholeCharactersAndReturnSubmits) {
    Node* n = Node::Create("Field");
    auto* field = n->AddComponent<InputField>();
    Label* shown = Node::Create("Text", n)->AddComponent<Label>();
    field->textComponent = shown;
    // Counts characters, not bytes: a Hangul syllable takes three bytes in UTF-8 but one place
    // here.
    field->characterLimit = 4;
    int refused = 0, limited = 0;
    std::string submitted;
    field->onCharacterRefused = [&] { ++refused; };
    field->onLimitReached = [&] { ++limited; };
    field->onSubmit = [&](const std::string& text) { submitted = text; };
    field->ActivateInputField();

    // The bad byte becomes U+FFFD, then 가, < and b fill the other three places and > is cut. The
    // tab and the emoji take no place, and the whole burst raises the refusal once.
    backend.QueueText("\xFF가\t<b>\xF0\x9F\x98\x80나다");
    Frames(1);
    EXPECT_EQ(field->text(), "\xEF\xBF\xBD가<b") << "bad byte replaced, tab and emoji dropped, cut at 4";
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(limited, 1) << "the cut at the limit is told";
    EXPECT_EQ(shown->GetPlainText(), field->text()) << "shown as typed";
    backend.QueueText("x");
    Frames(1);
    EXPECT_EQ(limited, 2) << "a character typed into a full field is told too";

    backend.QueueKey(KeyCode::Backspace);
    Frames(2);
    backend.QueueKey(KeyCode::Backspace);
    Frames(2);
    EXPECT_EQ(field->text(), "\xEF\xBF\xBD가");
    backend.QueueKey(KeyCode::Backspace);
    Frames(2);
    EXPECT_EQ(field->text(), "\xEF\xBF\xBD") << "a whole syllable per Backspace";

    backend.QueueKey(KeyCode::Return);
    Frames(2);
    EXPECT_EQ(submitted, "\xEF\xBF\xBD");
    EXPECT_FALSE(field->isFocused());
}

} // namespace hero::test
