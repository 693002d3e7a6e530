// Scenes by name, the node tree and deferred destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/RunnerEvents.h"
#include "platform/engine/SceneManager.h"

namespace hero::test {
namespace {

// Points at the running test's log and is null between tests, when Recorder notes are dropped.
std::vector<std::string>* gLog = nullptr;
std::string gNextTag; // the tag the next Recorder takes in Awake

// Writes each lifecycle call to the shared log as "tag:event", so tests can compare the order
// across objects. Updates are only counted, which keeps the log independent of how many frames
// run.
class Recorder : public Behaviour {
public:
    std::string tagText;
    void Awake() override {
        // Awake already runs inside AddComponent, so the tag has to be set in gNextTag before the
        // component is added.
        tagText = gNextTag;
        Note("awake");
    }
    void OnEnable() override { Note("enable"); }
    void Start() override { Note("start"); }
    void Update(float) override { ++updates; }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    int updates = 0;

private:
    void Note(const char* what) {
        if (gLog)
            gLog->push_back(tagText + ":" + what);
    }
};

class SceneTest : public EngineFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because it resets the process state; scenes and sink are
        // then registered on the fresh engine.
        EngineFixture::SetUp();
        gLog = &log;
        SceneManager::Register("A", [](Node& root) {
            gNextTag = "a";
            root.AddChild("FromA")->AddComponent<Recorder>();
        });
        SceneManager::Register("B", [](Node& root) {
            gNextTag = "b";
            root.AddChild("FromB")->AddComponent<Recorder>();
        });
        // The sink captures the fixture, so TearDown must remove it before the fixture dies. Only
        // the first field of a scene_loaded event is read, and it has to be a string holding the
        // scene name.
        RunnerEvents::SetSink([this](const RunnerEvent& e) {
            if (e.type == "scene_loaded")
                loaded.push_back(std::get<std::string>(e.fields[0].second));
        });
    }
    void TearDown() override {
        RunnerEvents::SetSink(nullptr);
        // gLog is cleared only after the base tear-down, so a Recorder destroyed during the reset
        // still writes to a live log.
        EngineFixture::TearDown();
        gLog = nullptr;
    }
    Node* Find(const char* name) { return Engine::Get().FindObject(name); }

    std::vector<std::string> log;
    std::vector<std::string> loaded;
};

TEST_F(SceneTest, LoadSceneReplacesTheSceneAtTheEndOfTheFrame) {
    SceneManager::LoadScene("A");
    Frames(1);
    ASSERT_NE(Find("FromA"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "A");

    // A persistent object survives; the old scene's objects live through the frame of the request.
    Node* keep = Node::Create("Keeper");
    gNextTag = "keep";
            keep->AddComponent<Recorder>();
    Node::DontDestroyOnLoad(keep);
    // Requests the scene from inside Update, once, and then looks for the old object, which shows
    // that LoadScene itself tears nothing down.
    class Loader : public Behaviour {
    public:
        bool sawOld = false;
        void Update(float) override {
            if (!done) {
                SceneManager::LoadScene("B");
                done = true;
                sawOld = Engine::Get().FindObject("FromA") != nullptr;
            }
        }
        bool done = false;
    };
    // loader can be read after the switch because its node was marked to survive scene loads.
    Loader* loader = keep->AddComponent<Loader>();
    Frames(1);
    EXPECT_TRUE(loader->sawOld);
    EXPECT_EQ(Find("FromA"), nullptr);
    ASSERT_NE(Find("FromB"), nullptr);
    EXPECT_EQ(Find("Keeper"), keep);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "B");
    EXPECT_EQ(loaded, (std::vector<std::string>{"A", "B"}));
    // The old scene's behaviour heard disable and destroy before the new one woke.
    std::vector<std::string> order;
    for (const auto& l : log)
        if (l.rfind("a:", 0) == 0 || l.rfind("b:", 0) == 0)
            order.push_back(l);
    // A's start appears only in the second frame, because the scene was built at the end of the
    // first. For the same reason B has no start yet: it would come with the next frame.
    EXPECT_EQ(order, (std::vector<std::string>{"a:awake", "a:enable", "a:start", "a:disable", "a:destroy", "b:awake", "b:enable"}));
}

TEST_F(SceneTest, UnknownSceneIsIgnored) {
    SceneManager::LoadScene("A");
    Frames(1);
    SceneManager::LoadScene("Nowhere");
    auto op = SceneManager::LoadSceneAsync("Nowhere");
    // The returned operation is usable but invalid, and already done. A loop waiting on isDone
    // therefore ends, and only valid tells that nothing was loaded.
    EXPECT_FALSE(op->valid);
    EXPECT_TRUE(op->isDone);
    Frames(5);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "A");
    EXPECT_NE(Find("FromA"), nullptr);
}

TEST_F(SceneTest, BackgroundLoadWaitsBehindItsGate) {
    SceneManager::LoadScene("A");
    Frames(1);
    auto op = SceneManager::LoadSceneAsync("B");
    // The gate is shut before any frame runs, so the load cannot activate early.
    op->allowSceneActivation = false;
    std::vector<float> progress;
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        progress.push_back(op->progress);
    }
    // Rises to 0.9 and holds there while the gate is shut.
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i], progress[i - 1]);
    EXPECT_GT(progress.front(), 0.f);
    EXPECT_LT(progress.front(), 0.9f);
    EXPECT_FLOAT_EQ(progress.back(), 0.9f);
    // At 0.9 the operation still is not done, so code that waits for isDone before opening the
    // gate would wait forever.
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "A");
    EXPECT_NE(Find("FromA"), nullptr);

    op->allowSceneActivation = true;
    Frames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.f);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "B");
    EXPECT_EQ(Find("FromA"), nullptr);
    EXPECT_NE(Find("FromB"), nullptr);
}

TEST_F(SceneTest, SiblingOrder) {
    Node* parent = Node::Create("P");
    Node* a = parent->AddChild("a");
    Node* b = parent->AddChild("b");
    Node* c = parent->AddChild("c");
    auto names = [&] {
        std::string s;
        for (const auto& ch : parent->children())
            s += ch->name;
        return s;
    };
    EXPECT_EQ(names(), "abc");
    EXPECT_EQ(c->GetSiblingIndex(), 2);
    c->SetAsFirstSibling();
    EXPECT_EQ(names(), "cab");
    c->SetAsLastSibling();
    EXPECT_EQ(names(), "abc");
    // The index counts after the node has been taken out: "abc" without a is "bc", and inserting
    // at 1 gives "bac". Values past either end go to the nearest end.
    a->SetSiblingIndex(1);
    EXPECT_EQ(names(), "bac");
    a->SetSiblingIndex(99); // clamped
    EXPECT_EQ(names(), "bca");
    a->SetSiblingIndex(-5);
    EXPECT_EQ(names(), "abc");
    EXPECT_EQ(b->GetSiblingIndex(), 1);
    // Re-parenting appends as the last child of the new parent.
    Node* other = Node::Create("Q");
    other->AddChild("x");
    a->SetParent(other);
    EXPECT_EQ(names(), "bc");
    // x already holds index 0 under the new parent, so a gets 1.
    EXPECT_EQ(a->GetSiblingIndex(), 1);
    EXPECT_EQ(other->Find("a"), a);
}

TEST_F(SceneTest, FindByPathAndActiveHierarchy) {
    Node* root = Node::Create("Root");
    Node* panel = root->AddChild("Panel");
    Node* btn = panel->AddChild("Button");
    gNextTag = "btn";
    auto* rec = btn->AddComponent<Recorder>();
    EXPECT_EQ(root->Find("Panel/Button"), btn);
    EXPECT_EQ(root->Find("Panel/Nope"), nullptr);
    EXPECT_EQ(root->Find("Button"), nullptr); // only direct children by plain name
    EXPECT_EQ(root->FindInChildren("Button"), btn);
    EXPECT_EQ(btn->GetPath(), "Root/Panel/Button");

    root->SetActive(false);
    // The node's own flag stays on under an inactive ancestor; only activeInHierarchy takes the
    // ancestors into account.
    EXPECT_TRUE(btn->activeSelf());
    EXPECT_FALSE(btn->activeInHierarchy());
    EXPECT_EQ(Engine::Get().FindObject("Button"), nullptr);
    EXPECT_EQ(Engine::Get().FindObject("Button", true), btn);
    EXPECT_EQ(root->Find("Panel/Button"), btn); // path lookups include inactive nodes
    Frames(2);
    EXPECT_EQ(rec->updates, 0);
    root->SetActive(true);
    Frames(2);
    // Start and the first Update share a frame, so two frames give two updates.
    EXPECT_EQ(rec->updates, 2);
    // Awake and enable come at once when the component is added, and each switch of the root adds
    // a disable or enable. Start waits for the first frame in which the node is active, so it
    // comes last, and only once.
    std::vector<std::string> expect{"btn:awake", "btn:enable", "btn:disable", "btn:enable", "btn:start"};
    EXPECT_EQ(log, expect);

    // A child cannot adopt its own ancestor.
    panel->SetParent(btn);
    // The refused call must leave both links as they were; accepting it would close a loop between
    // Panel and Button and cut them off from Root.
    EXPECT_EQ(btn->parent(), panel);
    EXPECT_EQ(panel->parent(), root);
}

TEST_F(SceneTest, DestroyIsDeferredToTheEndOfTheFrame) {
    Node* n = Node::Create("Doomed");
    gNextTag = "d";
    n->AddComponent<Recorder>();
    Node* child = n->AddChild("Child");
    // The handle turns false once its node is gone, whereas the raw pointers would dangle.
    NodeRef ref(child);
    Frames(1);
    class Killer : public Behaviour {
    public:
        Node* target = nullptr;
        bool stillThere = false;
        void Update(float) override {
            if (!target)
                return;
            Node::Destroy(target);
            stillThere = target->name == "Doomed"; // the object is still readable this frame
            // The pointer must be dropped now, because the node is freed at the end of this frame
            // and the next Update would use it again.
            target = nullptr;
        }
    };
    auto* k = Node::Create("K")->AddComponent<Killer>();
    k->target = n;
    EXPECT_TRUE(ref);
    Frames(1);
    EXPECT_TRUE(k->stillThere);
    EXPECT_FALSE(ref); // freed with its parent
    EXPECT_EQ(Engine::Get().FindObject("Doomed"), nullptr);
    EXPECT_EQ(log.back(), "d:destroy");

    // Destroying a component leaves the node.
    Node* m = Node::Create("M");
    auto* lab = m->AddComponent<Label>();
    Node::Destroy(lab);
    // The component can no longer be found right after Destroy; the component list is checked only
    // after the frame that carries out the removal.
    EXPECT_EQ(m->GetComponent<Label>(), nullptr);
    Frames(1);
    EXPECT_EQ(m->components().size(), 0u);
}

// A node moved or created under a node already marked for destruction is as dead as its new
// parent: no Update, no handle, freed with it.
TEST_F(SceneTest, NodesJoiningADoomedSubtreeGoWithIt) {
    enum class Join { Reparent, CreateUnder };
    for (Join join : {Join::Reparent, Join::CreateUnder}) {
        SCOPED_TRACE(join == Join::Reparent ? "reparent" : "create under");
        Node* doomed = Node::Create("Doomed");
        Node* joiner = nullptr;
        // Marked before the join, so both ways of joining meet a parent that is doomed but not yet
        // freed.
        Node::Destroy(doomed);
        if (join == Join::Reparent) {
            joiner = Node::Create("Joiner");
            joiner->SetParent(doomed);
        } else {
            joiner = doomed->AddChild("Joiner");
        }
        gNextTag = "j";
        auto* rec = joiner->AddChild("Leaf")->AddComponent<Recorder>();
        NodeRef ref(joiner);
        // The handle is already false although the node's memory lives until the end of the frame,
        // so it tests for being doomed, not just for being freed.
        EXPECT_FALSE(ref);
        EXPECT_FALSE(rec->isActiveAndEnabled());
        EXPECT_EQ(Engine::Get().FindObject("Joiner", true), nullptr);
        // Drops anything noted while the leaf was being added, so the check sees only what the
        // frame itself does.
        log.clear();
        Frames(1);
        EXPECT_EQ(log, (std::vector<std::string>{"j:destroy"})) << "no Start or Update, only its end";
        // An empty scene root shows that the joiner went too and that the next round starts clean.
        EXPECT_EQ(Engine::Get().sceneRoot()->childCount(), 0);
    }
}

TEST_F(SceneTest, ComponentsInChildren) {
    Node* root = Node::Create("R");
    root->AddComponent<Label>();
    Node* hidden = root->AddChild("H");
    hidden->AddComponent<Label>();
    hidden->SetActive(false);
    root->AddChild("V")->AddChild("W")->AddComponent<Label>();
    // Labels sit on R, H and W. H is inactive and is skipped unless the argument is true, so the
    // counts are 2 and 3.
    EXPECT_EQ(root->GetComponentsInChildren<Label>().size(), 2u);
    EXPECT_EQ(root->GetComponentsInChildren<Label>(true).size(), 3u);
    // The search upwards starts at the node itself: W's own label is returned, not the one on R.
    EXPECT_EQ(root->Find("V/W")->GetComponentInParent<Label>(), root->Find("V/W")->GetComponent<Label>());
}

} // namespace
} // namespace hero::test
