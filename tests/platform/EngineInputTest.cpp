// Hit tests through the UI camera and pointer routing to widgets.
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Input.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/RectMask.h"
#include "platform/engine/ScrollView.h"
#include "platform/engine/Slider.h"

namespace hero::test {
namespace {

class InputTest : public EngineFixture {
protected:
    // Without a parent the node is created at the top level. The Image makes it a raycast target,
    // which Raycast and pointer routing need. pos is y-up, unlike screen points: a pos of (0, 300)
    // from the centre lands at screen y 340.
    Node* Box(Node* parent, const char* name, Vector2 pos, Vector2 size) {
        Node* n = parent ? parent->AddChild(name) : Node::Create(name);
        n->anchoredPosition = pos;
        n->sizeDelta = size;
        n->AddComponent<Image>();
        return n;
    }
    // A queued tap plays its press in one frame and its release in the next, hence two frames.
    void Tap(Vector2 p) {
        backend.QueueTap(p);
        Frames(2);
    }
};

struct HitCase {
    const char* name;
    Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    Vector2 pivot, size, pos;
    Vector2 scale{1.f, 1.f};
    float rotation = 0.f;
    Vector2 inside, outside;
};

TEST_F(InputTest, HitTestsRespectPivotScaleRotationAndAnchors) {
    // Screen space is y-down; the canvas centre is (360, 640).
    const HitCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}, {1, 1}, 0, {311, 591}, {305, 640}},
        {"bottom-left pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {100, 50}, {0, 0}, {1, 1}, 0, {400, 600}, {400, 650}},
        {"top-right pivot scaled 2", {0.5f, 0.5f}, {0.5f, 0.5f}, {1.f, 1.f}, {100, 100}, {0, 0}, {2, 2}, 0, {200, 700}, {370, 700}},
        {"rotated 90", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 20}, {0, 0}, {1, 1}, 90, {360, 720}, {440, 640}},
        {"bottom strip", {0.f, 0.f}, {1.f, 0.f}, {0.5f, 0.f}, {0, 100}, {0, 0}, {1, 1}, 0, {10, 1250}, {10, 1100}},
        {"offset up", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 300}, {1, 1}, 0, {360, 340}, {360, 640}},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::Create(c.name);
        n->anchorMin = c.anchorMin;
        n->anchorMax = c.anchorMax;
        n->pivot = c.pivot;
        n->sizeDelta = c.size;
        n->anchoredPosition = c.pos;
        n->localScale = c.scale;
        n->localRotation = c.rotation;
        EXPECT_TRUE(n->ContainsScreenPoint(c.inside));
        EXPECT_FALSE(n->ContainsScreenPoint(c.outside));
        Node::Destroy(n);
        // Destroy takes effect at the end of a frame, so one is stepped to remove the node before
        // the next case.
        Frames(1);
    }
}

TEST_F(InputTest, HitTestsFollowParentTransforms) {
    Node* parent = Box(nullptr, "Parent", {100, 0}, {200, 200});
    parent->localScale = {0.5f, 0.5f};
    // The parent's scale applies to both the child's offset and its size: 100 * 0.5 puts its
    // centre at x 510, so it spans 485..535.
    Node* child = Box(parent, "Child", {100, 0}, {100, 100});
    // Parent pivot at (460, 640); the child sits 50 to the right with a half size of 25.
    EXPECT_TRUE(child->ContainsScreenPoint({530, 640}));
    EXPECT_FALSE(child->ContainsScreenPoint({540, 640}));
    // The rect is in screen units, with x and y at its top left corner: 510 - 25 = 485 and 640 -
    // 25 = 615.
    Rect r = child->GetScreenRect();
    EXPECT_FLOAT_EQ(r.x, 485.f);
    EXPECT_FLOAT_EQ(r.width, 50.f);
    EXPECT_FLOAT_EQ(r.y, 615.f);
}

TEST_F(InputTest, TopmostRaycastTargetWins) {
    Node* under = Box(nullptr, "Under", {0, 0}, {200, 200});
    Node* over = Box(nullptr, "Over", {0, 0}, {100, 100});
    Engine& e = Engine::Get();
    EXPECT_EQ(e.Raycast({360, 640}), over);
    EXPECT_EQ(e.Raycast({300, 640}), under); // only the big one reaches there
    // Later siblings lie on top, so moving Over to the front of the list puts it beneath Under.
    over->SetAsFirstSibling();
    EXPECT_EQ(e.Raycast({360, 640}), under);
    over->SetAsLastSibling();
    over->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(e.Raycast({360, 640}), under);
    over->GetComponent<Image>()->raycastTarget = true;
    over->SetActive(false);
    EXPECT_EQ(e.Raycast({360, 640}), under);
    over->SetActive(true);
    // Over is active, a raycast target and the last sibling again, so only the sorting order can
    // make Under win here.
    under->sortingOrder = 5; // a higher sorting order draws (and hits) on top
    EXPECT_EQ(e.Raycast({360, 640}), under);
    EXPECT_EQ(e.Raycast({10, 10}), nullptr);
}

// A packet handled this frame (say, one that ends the battle and closes its buttons) must land
// before a tap is routed in the same frame, or the tap acts on a screen that is already gone.
TEST_F(InputTest, TheNetworkHandOverRunsBeforeTapsAreRouted) {
    Node* n = Box(nullptr, "Btn", {0, 0}, {200, 100});
    auto* b = n->AddComponent<Button>();
    std::vector<std::string> order;
    b->onClick = [&] { order.push_back("click"); };
    bool closeScreen = false;
    // The hook captures locals by reference, so no frame may run it after this test body ends.
    Engine::Get().AddPreFrameHook([&] {
        order.push_back("hook");
        if (closeScreen)
            b->interactable = false;
    });
    Tap({360, 640});
    // The press frame runs the hook alone; the release frame runs the hook and then the click.
    EXPECT_EQ(order, (std::vector<std::string>{"hook", "hook", "click"}));

    order.clear();
    backend.QueuePointerDown({360, 640});
    Frames(1);
    // The flag is raised between press and release, so the hook disables the button at the start
    // of the very frame that would deliver the click.
    closeScreen = true;
    backend.QueuePointerUp({360, 640});
    Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"hook", "hook"}));
}

TEST_F(InputTest, ButtonsReceiveTapsOnlyWhenPressedAndReleasedOverThem) {
    Node* n = Box(nullptr, "Btn", {0, 0}, {200, 100});
    Node* labelNode = n->AddChild("Text");
    labelNode->AddComponent<Label>()->SetText("OK");
    auto* b = n->AddComponent<Button>();
    int clicks = 0;
    b->onClick = [&] { ++clicks; };

    Tap({360, 640}); // on the label: the click bubbles to the button
    EXPECT_EQ(clicks, 1);
    Tap({360, 800});
    EXPECT_EQ(clicks, 1);

    // Queued actions play one per frame, so press, move and release take three frames and the
    // fourth is spare.
    backend.QueuePointerDown({360, 640});
    backend.QueuePointerMove({360, 900});
    backend.QueuePointerUp({360, 900});
    Frames(4);
    EXPECT_EQ(clicks, 1); // released elsewhere

    b->interactable = false;
    Tap({360, 640});
    EXPECT_EQ(clicks, 1);
    b->interactable = true;

    // A blocker on top (a popup's backdrop) takes the tap.
    Node* blocker = Box(nullptr, "Blocker", {0, 0}, {720, 1280});
    // The blocker was created last and so is the topmost sibling. Its Image catches the pointer
    // even though it has no click handler.
    Tap({360, 640});
    EXPECT_EQ(clicks, 1);
    blocker->SetActive(false);
    Tap({360, 640});
    EXPECT_EQ(clicks, 2);
}

TEST_F(InputTest, PointerStateAndBackKeyLastOneFrame) {
    // The tap and the key take two frames each: press, release, Escape down, Escape up. Each Step
    // below advances one of these.
    backend.QueueTap({100, 200});
    backend.QueueKey(KeyCode::Escape);
    Engine::Get().Step(0.016f);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), (Vector2{100, 200}));
    Engine::Get().Step(0.016f);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetBackDown()); // queued input plays in order, one action after another
    Engine::Get().Step(0.016f);
    EXPECT_TRUE(Input::GetBackDown());
    EXPECT_FALSE(Input::GetMouseButton(0));
    Engine::Get().Step(0.016f);
    EXPECT_FALSE(Input::GetBackDown());
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    // A press and release fed within one frame still shows the press first.
    Input::BeginFrame();
    // Feeding Input directly skips the backend's one-action-per-frame queue, so Input itself must
    // hold the release back until the next BeginFrame.
    Input::FeedPointerDown({5, 5});
    Input::FeedPointerUp({5, 5});
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, ScrollViewDragMovesContentAndCancelsTheClickUnderneath) {
    Node* view = Box(nullptr, "View", {0, 0}, {400, 400});
    view->AddComponent<RectMask>();
    Node* content = view->AddChild("Content");
    // Anchor and pivot are both the top left corner, so anchoredPosition.y is 0 at the top of the
    // list and grows as the content moves up.
    content->anchorMin = content->anchorMax = {0.f, 1.f};
    content->pivot = {0.f, 1.f};
    content->sizeDelta = {400, 1200};
    auto* sv = view->AddComponent<ScrollView>();
    sv->content = content;
    // Without inertia the content stops where the finger does, which makes the positions below
    // exact.
    sv->inertia = false;
    Node* item = Box(content, "Item", {0, 0}, {400, 100});
    // Item hangs from the top of the content and covers screen y 440..540, so the tap at y 480
    // lands on it.
    item->anchorMin = item->anchorMax = {0.5f, 1.f};
    item->pivot = {0.5f, 1.f};
    int clicks = 0;
    item->AddComponent<Button>()->onClick = [&] { ++clicks; };
    // An item far below the viewport is masked out of hit tests.
    Node* hidden = Box(content, "Hidden", {0, -1000}, {400, 100});
    hidden->anchorMin = hidden->anchorMax = {0.5f, 1.f};
    // The node's own centre is surely inside its rect, so only the mask can reject it: that centre
    // is near y 1440, while the view covers 440..840.
    EXPECT_FALSE(hidden->ContainsScreenPoint(hidden->GetScreenRect().Center()));

    EXPECT_FLOAT_EQ(sv->verticalNormalizedPosition(), 1.f);
    Tap({360, 480});
    EXPECT_EQ(clicks, 1);
    // Drag up by 200: content follows the finger; the item's click is cancelled.
    backend.QueuePointerDown({360, 480});
    backend.QueuePointerMove({360, 380});
    backend.QueuePointerMove({360, 280});
    backend.QueuePointerUp({360, 280});
    Frames(5);
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 200.f);
    // 1 is the top and 0 the bottom. The scroll range is 1200 - 400 = 800, so a drag of 200 leaves
    // 0.75.
    EXPECT_NEAR(sv->verticalNormalizedPosition(), 1.f - 200.f / 800.f, 1e-4);
    sv->SetVerticalNormalizedPosition(0.f);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 800.f);
    // Dragging past the end stays clamped.
    backend.QueuePointerDown({360, 600});
    backend.QueuePointerMove({360, 100});
    backend.QueuePointerUp({360, 100});
    Frames(4);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 800.f);
}

TEST_F(InputTest, InputFieldTakesTypedTextWithinItsLimit) {
    Node* n = Box(nullptr, "Field", {0, 0}, {400, 80});
    auto* label = n->AddChild("Text")->AddComponent<Label>();
    auto* field = n->AddComponent<InputField>();
    field->textComponent = label;
    // The limit counts characters, not bytes: the text typed below has 4 characters but takes 8
    // bytes in UTF-8.
    field->characterLimit = 4;
    std::string ended;
    int changes = 0;
    field->onEndEdit = [&](const std::string& t) { ended = t; };
    field->onValueChanged = [&](const std::string&) { ++changes; };

    backend.QueueText("ignored"); // nothing focused yet
    Frames(1);
    EXPECT_EQ(field->text(), "");
    Tap({360, 640});
    ASSERT_TRUE(field->isFocused());
    backend.QueueText("영웅ab");
    Frames(1);
    backend.QueueText("cd"); // over the limit of 4 characters
    Frames(1);
    EXPECT_EQ(field->text(), "영웅ab");
    EXPECT_EQ(label->text(), "영웅ab");
    // A key takes two frames, one down and one up, and removes a single character.
    backend.QueueKey(KeyCode::Backspace);
    Frames(2);
    backend.QueueKey(KeyCode::Backspace);
    Frames(2);
    backend.QueueKey(KeyCode::Backspace);
    Frames(2);
    EXPECT_EQ(field->text(), "영"); // whole characters removed, never half of one
    backend.QueueKey(KeyCode::Return);
    Frames(2);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, "영");
    // One accepted text and three deletions make four. The rejected "cd", the text typed without
    // focus and the Return key do not count as changes.
    EXPECT_EQ(changes, 4);

    // A tap elsewhere also ends the edit.
    Tap({360, 640});
    // Cleared so that the last check can only be met by a second end-of-edit call.
    ended.clear();
    Tap({360, 1000});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, "영");
}

TEST_F(InputTest, SliderFollowsThePointer) {
    Node* n = Box(nullptr, "Slider", {0, 0}, {400, 40});
    auto* s = n->AddComponent<Slider>();
    s->minValue = 0;
    s->maxValue = 10;
    float heard = -1;
    s->onValueChanged = [&](float v) { heard = v; };
    Tap({160 + 300, 640}); // 75% along (the bar spans x 160..560)
    EXPECT_FLOAT_EQ(s->value(), 7.5f);
    EXPECT_FLOAT_EQ(heard, 7.5f);
    s->wholeNumbers = true;
    // With whole numbers on, 3.4 is stored as 3; the next call shows that values above the maximum
    // are clamped to it.
    s->SetValue(3.4f);
    EXPECT_FLOAT_EQ(s->value(), 3.f);
    s->SetValue(99);
    EXPECT_FLOAT_EQ(s->value(), 10.f);
}

} // namespace
} // namespace hero::test
