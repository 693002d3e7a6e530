// Text markup, animation, particles, sound and the smaller widgets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/ParticleEffect.h"
#include "platform/engine/Resources.h"
#include "platform/engine/RichText.h"
#include "platform/engine/Rigidbody2D.h"

namespace hero::test {
namespace {

using WidgetTest = EngineFixture;

// One expected run; the field order matches the braces in the table below.
struct RunSpec {
    std::string text;
    int size;
    Color color;
};

// A plain TEST without the engine fixture: the parser gets its text, base size and base colour as
// arguments.
TEST(RichTextTest, ParsesSizeAndColourTags) {
    const Color W = Color::White();
    const Color R = Color::Red();
    const Color G = Color::FromBytes(0x11, 0x22, 0x33);
    const Color GA = Color::FromBytes(0x11, 0x22, 0x33, 0x80);
    struct Case {
        const char* text;
        std::vector<RunSpec> runs;
    };
    // A closing tag brings back the value from before its opener and leaves the other attribute
    // alone: in the nested case the colour returns to white while size 30 stays. An opener that
    // cannot be read makes its closer a stray too, so the whole text remains one run, and an
    // unclosed tag holds to the end.
    const Case cases[] = {
        {"plain", {{"plain", 20, W}}},
        {"a<size=40>big</size>b", {{"a", 20, W}, {"big", 40, W}, {"b", 20, W}}},
        {"<color=#112233>x</color>", {{"x", 20, G}}},
        {"<color=#11223380>x</color>", {{"x", 20, GA}}},
        {"<color=red>x</color>y", {{"x", 20, R}, {"y", 20, W}}},
        {"<color=\"red\">x</color>", {{"x", 20, R}}},
        {"<size=30><color=red>n</color>s</size>", {{"n", 30, R}, {"s", 30, W}}},
        // Malformed or unknown tags and stray closers stay as typed.
        {"<size=abc>x</size>", {{"<size=abc>x</size>", 20, W}}},
        {"<color=#12>x", {{"<color=#12>x", 20, W}}},
        {"a</color>b", {{"a</color>b", 20, W}}},
        {"<u>x</u>", {{"<u>x</u>", 20, W}}},
        {"3 < 4 > 2", {{"3 < 4 > 2", 20, W}}},
        {"<size=40>open", {{"open", 40, W}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto runs = RichText::Parse(c.text, 20, W);
        // Must stop the test on a mismatch, since the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text);
            EXPECT_EQ(runs[i].fontSize, c.runs[i].size);
            EXPECT_EQ(runs[i].color, c.runs[i].color);
        }
    }
    EXPECT_EQ(RichText::Strip("<b>굵게</b> <size=10>작게</size>"), "굵게 작게");
}

TEST_F(WidgetTest, LabelPreferredWidthFollowsTextAndTags) {
    Node* n = Node::Create("L");
    auto* l = n->AddComponent<Label>();
    l->fontSize = 20;
    l->SetText("ab");
    float plain = l->GetPreferredWidth();
    EXPECT_FLOAT_EQ(plain, 20.f); // the headless metric: 0.5 x size per ASCII letter
    l->SetText("<size=40>ab</size>");
    // Two letters at 0.5 x 40 each; the letters of the tag add no width.
    EXPECT_FLOAT_EQ(l->GetPreferredWidth(), 40.f);
    l->SetText("한글");
    // A Hangul syllable counts the full font size, twice an ASCII letter: 2 x 20.
    EXPECT_FLOAT_EQ(l->GetPreferredWidth(), 40.f);
    l->SetText("ab\nabcd"); // the widest line
    EXPECT_FLOAT_EQ(l->GetPreferredWidth(), 40.f);
    l->richText = false;
    l->SetText("<b>");
    // With rich text off, the tag is ordinary text and must not be stripped.
    EXPECT_EQ(l->GetPlainText(), "<b>");
    uint64_t v = l->version();
    l->SetText("<b>");
    EXPECT_EQ(l->version(), v); // unchanged text is not a change
}

TEST_F(WidgetTest, ImageFillAmountIsClamped) {
    auto* img = Node::Create("I")->AddComponent<Image>();
    // Each pair is the input and the expected amount. NaN needs its own row because it fails every
    // ordered comparison and can slip through a plain clamp; here it must become 0.
    const float cases[][2] = {{0.25f, 0.25f}, {-1.f, 0.f}, {2.f, 1.f}, {std::nanf(""), 0.f}};
    for (const auto& c : cases) {
        img->SetFillAmount(c[0]);
        EXPECT_FLOAT_EQ(img->fillAmount(), c[1]);
    }
    EXPECT_FALSE(img->SetSprite("No/Such/Sprite"));
    EXPECT_EQ(img->sprite, nullptr);
}

TEST_F(WidgetTest, AnimatorFiresEventsOnceAndHandlesLoopsAndEnds) {
    Node* n = Node::Create("Anim");
    auto* a = n->AddComponent<Animator>();
    std::vector<std::string> heard;
    a->onEvent = [&](const std::string& e) { heard.push_back(e); };
    std::string ended;
    a->onClipEnd = [&](const std::string& c) { ended = c; };
    // Events at both edges of the clip: the one at 0 fires as the clip starts, and the one at
    // exactly the full length must not be lost when playback ends.
    AnimationClip once{"once", 1.f, false, {{0.f, "begin", {}}, {0.5f, "half", {}}, {1.f, "end", {}}}};
    float posed = -1;
    once.sample = [&](Node&, float t) { posed = t; };
    a->AddClip(once);
    AnimationClip loop{"loop", 0.4f, true, {{0.1f, "tick", {}}}};
    a->AddClip(loop);

    EXPECT_FALSE(a->Play("missing"));
    ASSERT_TRUE(a->Play("once"));
    Frames(4, 0.1f);
    // At 0.4 s only the event at 0 is due; two more frames pass 0.5 s.
    EXPECT_EQ(heard, (std::vector<std::string>{"begin"}));
    Frames(2, 0.1f);
    EXPECT_EQ(heard, (std::vector<std::string>{"begin", "half"}));
    Frames(10, 0.1f);
    EXPECT_EQ(heard, (std::vector<std::string>{"begin", "half", "end"}));
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(ended, "once");
    // The last pose is taken at the clip's length, although the frames ran on to 1.6 s.
    EXPECT_FLOAT_EQ(posed, 1.f);

    heard.clear();
    a->Play("loop");
    EXPECT_TRUE(a->IsPlaying("loop"));
    Frames(10, 0.1f); // 1.0 s of a 0.4 s loop: ticks at 0.1, 0.5, 0.9
    EXPECT_EQ(heard.size(), 3u);
    a->speed = 2.f;
    heard.clear();
    // Clip time goes from 1.0 to 3.4 s. Ticks are due at 1.3, 1.7, 2.1, 2.5, 2.9 and 3.3, which
    // makes six, although the step jumps over several passes at once.
    a->Advance(1.2f); // 2.4 s of clip time in one step: still once per pass
    EXPECT_EQ(heard.size(), 6u);
    a->Stop();
    heard.clear();
    Frames(10, 0.1f);
    EXPECT_TRUE(heard.empty());

    // A handler may switch clips; the rest of the old clip's events do not fire.
    AnimationClip chain{"chain", 1.f, false, {}};
    // The third member is a handler run when the event is due. This one replaces the playing clip
    // from inside the event walk.
    chain.events.push_back({0.1f, "", [&] { a->Play("once"); }});
    chain.events.push_back({0.2f, "never", {}});
    a->AddClip(chain);
    a->speed = 1.f;
    a->Play("chain");
    // 0.3 s is past the 0.2 s event too, so its silence comes from the switch and not from a lack
    // of time.
    Frames(3, 0.1f);
    EXPECT_EQ(a->currentClip(), "once");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "never"), 0);
}

TEST_F(WidgetTest, SpriteFrameAnimationSwapsTheImageSprite) {
    namespace fs = std::filesystem;
    fs::path root = dataDir / "assets";
    fs::create_directories(root / "Fx");
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x02\x08\x06\0\0\0", 29);
    for (const char* f : {"Fx/f0.png", "Fx/f1.png", "Fx/f2.png"})
        std::ofstream(root / f, std::ios::binary) << png;
    Resources::SetAssetsRoot(root.string());
    Node* n = Node::Create("Sprite");
    auto* img = n->AddComponent<Image>();
    auto* a = n->AddComponent<Animator>();
    // A length of 0.3 s at 10 frames a second fits the three sprites exactly once per pass.
    AnimationClip clip{"spin", 0.3f, true, {}};
    clip.spriteFrames = {"Fx/f0", "Fx/f1", "Fx/f2"};
    clip.frameRate = 10.f;
    a->AddClip(clip);
    a->Play("spin");
    // Play sets the first sprite at once, before a frame has passed. Comparing pointers works
    // because Resources hands out the same cached sprite for the same name.
    EXPECT_EQ(img->sprite, Resources::LoadSprite("Fx/f0"));
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        Frames(1, 0.1f);
        seen.push_back(img->sprite ? img->sprite->path : "");
    }
    // The third frame reaches 0.3 s, where the loop wraps back to the first sprite.
    EXPECT_EQ(seen, (std::vector<std::string>{"Fx/f1", "Fx/f2", "Fx/f0", "Fx/f1"}));
}

TEST_F(WidgetTest, ParticlesSwitchWithTheirChildren) {
    Node* root = Node::Create("Fx");
    auto* p = root->AddComponent<ParticleEffect>();
    auto* child = root->AddChild("Sparks")->AddComponent<ParticleEffect>();
    child->looping = true;
    p->duration = 0.5f;
    p->Play();
    EXPECT_TRUE(p->isPlaying());
    EXPECT_TRUE(child->isPlaying());
    Frames(6, 0.1f);
    EXPECT_FALSE(p->isPlaying()); // its duration passed
    EXPECT_TRUE(child->isPlaying()); // looping
    // The parent's own run is already over, yet Stop must still reach the looping child.
    p->Stop();
    EXPECT_FALSE(child->isPlaying());
    EXPECT_TRUE(child->IsAlive()); // particles in flight fade out
    // The false argument leaves the children out, so the child stays stopped.
    p->Play(false);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_FALSE(child->isPlaying());
    // Unlike Stop, this also removes the particles in flight, for the children as well.
    p->Clear();
    EXPECT_FALSE(p->IsAlive());
    EXPECT_FALSE(child->IsAlive());
}

TEST_F(WidgetTest, AudioGoesThroughTheBackend) {
    namespace fs = std::filesystem;
    fs::path root = dataDir / "assets";
    fs::create_directories(root / "Sound");
    // These four bytes are no playable sound, but they are enough for the clip to load; the test
    // looks at what the backend is asked to play, not at samples.
    std::ofstream(root / "Sound/bgm.ogg") << "OggS";
    std::ofstream(root / "Sound/hit.ogg") << "OggS";
    Resources::SetAssetsRoot(root.string());

    auto* src = Node::Create("Music")->AddComponent<AudioSource>();
    src->clip = Resources::LoadAudioClip("Sound/bgm");
    src->loop = true;
    src->music = true;
    src->SetVolume(0.5f);
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    src->PlayOneShot(Resources::LoadAudioClip("Sound/hit"), 0.5f);
    // A null clip is ignored and leaves no entry, hence the two plays counted below.
    src->PlayOneShot(nullptr);
    ASSERT_EQ(backend.audioPlays().size(), 2u);
    EXPECT_EQ(backend.audioPlays()[0].path, "Sound/bgm");
    EXPECT_TRUE(backend.audioPlays()[0].loop);
    EXPECT_TRUE(backend.audioPlays()[0].music);
    EXPECT_FLOAT_EQ(backend.audioPlays()[0].volume, 0.5f);
    EXPECT_EQ(backend.audioPlays()[1].path, "Sound/hit");
    // The one-shot's volume is multiplied by the source's: 0.5 x 0.5.
    EXPECT_FLOAT_EQ(backend.audioPlays()[1].volume, 0.25f);
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    src->Play();
    Node::Destroy(src->node); // a destroyed source falls silent
    Frames(1);
    // The clip loops and would not end by itself. The voice is looked up through the backend
    // because the source is gone by now.
    EXPECT_FALSE(backend.IsAudioPlaying(backend.audioPlays().back().voice));
}

TEST_F(WidgetTest, PhysicsBodyRisesWithAnUpwardForce) {
    Node* n = Node::Create("Damage");
    auto* body = n->AddComponent<Rigidbody2D>();
    // Without gravity the force alone accounts for the velocity.
    body->gravityScale = 0.f;
    body->AddForce({0.f, 150.f});
    Frames(1, 0.02f); // one fixed step of 0.02 s
    EXPECT_NEAR(body->velocity.y, 3.f, 1e-4); // 150 / 1 x 0.02
    float y1 = n->anchoredPosition.y;
    Frames(1, 0.02f);
    EXPECT_NEAR(body->velocity.y, 3.f, 1e-4); // the force acted for one step only
    // The velocity remains after the force is spent, so the body keeps rising.
    EXPECT_GT(n->anchoredPosition.y, y1);
    body->AddForce({0.f, 10.f}, ForceMode2D::Impulse);
    // An impulse changes the velocity at once, with no frame in between: 3 + 10 / 1.
    EXPECT_NEAR(body->velocity.y, 13.f, 1e-4);
}

TEST_F(WidgetTest, FocusChangesReachActiveBehaviours) {
    struct Listener : Behaviour {
        std::vector<bool> heard;
        void OnFocusChanged(bool f) override { heard.push_back(f); }
    };
    auto* on = Node::Create("On")->AddComponent<Listener>();
    auto* off = Node::Create("Off")->AddComponent<Listener>();
    off->node->SetActive(false);
    Frames(1);
    // Both changes are queued before a frame runs, and they must arrive in order without being
    // merged into the final state.
    backend.QueueFocus(false);
    backend.QueueFocus(true);
    Frames(3);
    EXPECT_EQ(on->heard, (std::vector<bool>{false, true}));
    EXPECT_TRUE(off->heard.empty());
    EXPECT_TRUE(Application::isFocused());
}

TEST_F(WidgetTest, FixedStepFollowsTheTimeScale) {
    struct Fixed : Behaviour {
        int steps = 0;
        void FixedUpdate(float) override { ++steps; }
    };
    auto* f = Node::Create("F")->AddComponent<Fixed>();
    Frames(1, 0.1f); // Start
    f->steps = 0;
    Frames(10, 0.1f); // 1 s at 0.02 s steps
    EXPECT_EQ(f->steps, 50);
    Time::timeScale = 0.05f;
    // The step becomes 0.02 x 0.05 = 0.001 s. Ten frames then give 1 x 0.05 = 0.05 s of game time,
    // which again holds 50 steps.
    Time::fixedDeltaTime = 0.02f * Time::timeScale;
    f->steps = 0;
    Frames(10, 0.1f); // slow motion with the step scaled alike keeps the step rate
    EXPECT_EQ(f->steps, 50);
    EXPECT_NEAR(Time::deltaTime, 0.005f, 1e-6);
    EXPECT_NEAR(Time::unscaledDeltaTime, 0.1f, 1e-6);
}

} // namespace
} // namespace hero::test
