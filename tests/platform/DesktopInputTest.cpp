// The desktop's own input on the engine: the wheel over scroll views and keys that press buttons.
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Input.h"
#include "platform/engine/InputField.h"
#include "platform/engine/KeyShortcut.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/RectMask.h"
#include "platform/engine/ScrollView.h"

namespace hero::test {
namespace {

// Queued wheel and key input takes effect when Frames runs the engine, so a check always follows
// at least one frame.
class DesktopInputTest : public EngineFixture {
protected:
    Node* Box(Node* parent, const char* name, Vector2 pos, Vector2 size) {
        Node* n = parent ? parent->AddChild(name) : Node::Create(name);
        n->anchoredPosition = pos;
        n->sizeDelta = size;
        n->AddComponent<Image>();
        return n;
    }
    // A 400x400 list at canvas `pos` whose content is `length` long on its scrolled axis, with a
    // button row at its top (hit tests land on the row, whose parent chain holds the view).
    ScrollView* List(const char* name, Vector2 pos, float length, bool vertical = true) {
        Node* view = Box(nullptr, name, pos, {400, 400});
        view->AddComponent<RectMask>();
        Node* content = view->AddChild("Content");
        // With anchors and pivot at the top left, position zero shows the start of the list.
        // Scrolling on raises y in a vertical list and lowers x in a sideways one.
        content->anchorMin = content->anchorMax = {0.f, 1.f};
        content->pivot = {0.f, 1.f};
        content->sizeDelta = vertical ? Vector2{400, length} : Vector2{length, 400};
        Node* row = Box(content, "Row", {0, 0}, vertical ? Vector2{400, length} : Vector2{length, 400});
        row->anchorMin = row->anchorMax = {0.f, 1.f};
        row->pivot = {0.f, 1.f};
        row->AddComponent<Button>();
        auto* sv = view->AddComponent<ScrollView>();
        sv->content = content;
        sv->vertical = vertical;
        sv->horizontal = !vertical;
        return sv;
    }
    // Negative notches go further down the list, positive ones back towards its start. Exactly one
    // frame runs, so the frame's wheel delta can still be read after the call.
    void Wheel(Vector2 at, float notches) {
        backend.QueueWheel(at, {0.f, notches});
        Frames(1);
    }
};

TEST_F(DesktopInputTest, WheelScrollsTheListUnderThePointerWithTheDragsClamping) {
    // Canvas centre (360, 640): the list spans x 160..560, y 440..840. Range 1000 - 400 = 600.
    ScrollView* list = List("List", {0, 0}, 1000);
    // Node positions count y up from the canvas centre, pointer positions count it down from the
    // top. An offset of +450 therefore puts this list's centre at 640 - 450 = 190, where the
    // pointer at y 200 finds it.
    ScrollView* other = List("Other", {0, 450}, 1000); // y 0..390, above the first
    Node* content = list->content;
    int changes = 0;
    list->onValueChanged = [&](Vector2) { ++changes; };
    struct Case {
        const char* what;
        float notches;
        float expectedY;
    };
    // The rows build on one another, so their order matters. A notch is 120 units: 120, then 60
    // more makes 180, then 1.5 notches up take off 180. Forty notches down would be 4800 and are
    // cut to 600.
    const Case cases[] = {
        {"one notch down shows one step further", -1.f, 120.f},
        {"a trackpad's half notch moves half a step", -0.5f, 180.f},
        {"up again", 1.5f, 0.f},
        {"past the top stays at the top", 3.f, 0.f},
        {"far down stops at the end", -40.f, 600.f},
        {"further still changes nothing", -1.f, 600.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wheel({360, 640}, c.notches);
        EXPECT_FLOAT_EQ(content->anchoredPosition.y, c.expectedY);
    }
    // Rows one, two, three and five move the content. Rows four and six are already at an end, so
    // they must not call onValueChanged.
    EXPECT_EQ(changes, 4) << "a wheel that moves nothing reports nothing";
    EXPECT_FLOAT_EQ(other->content->anchoredPosition.y, 0.f) << "only the list under the pointer scrolls";
    // The last notch moved nothing, yet its delta is still readable: the input is reported apart
    // from what the list did with it.
    EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, -1.f);
    Frames(1);
    EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, 0.f) << "the wheel counts for one frame";

    Wheel({360, 200}, -2.f);
    EXPECT_FLOAT_EQ(other->content->anchoredPosition.y, 240.f);
    // Nothing under the pointer: no list moves.
    Wheel({60, 1200}, -2.f);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 600.f);
    EXPECT_FLOAT_EQ(other->content->anchoredPosition.y, 240.f);
}

TEST_F(DesktopInputTest, WheelIsStoppedByWhatCoversTheListAndGlidesNowhere) {
    ScrollView* list = List("List", {0, 0}, 1000);
    // A popup over the list takes the pointer, as it takes a drag.
    Node* popup = Box(nullptr, "Popup", {0, 0}, {300, 300});
    // The popup is not part of the list's tree, so the parent chain of the node under the pointer
    // holds no scroll view.
    Wheel({360, 640}, -1.f);
    EXPECT_FLOAT_EQ(list->content->anchoredPosition.y, 0.f);
    popup->SetActive(false);
    Wheel({360, 640}, -1.f);
    EXPECT_FLOAT_EQ(list->content->anchoredPosition.y, 120.f);
    // Any speed left over from the wheel step would move the content during these idle frames.
    Frames(30);
    EXPECT_FLOAT_EQ(list->content->anchoredPosition.y, 120.f) << "no inertia after a wheel step";
}

TEST_F(DesktopInputTest, SidewaysListTakesTheVerticalWheelToo) {
    ScrollView* strip = List("Strip", {0, 0}, 1000, false);
    Wheel({360, 640}, -1.f);
    EXPECT_FLOAT_EQ(strip->content->anchoredPosition.x, -120.f) << "wheel down goes further along";
    // Ten notches back would overshoot the start by 1080 units, so x stops at 0.
    Wheel({360, 640}, 10.f);
    EXPECT_FLOAT_EQ(strip->content->anchoredPosition.x, 0.f);
    EXPECT_FLOAT_EQ(strip->content->anchoredPosition.y, 0.f);
}

TEST_F(DesktopInputTest, ShortcutPressesItsButtonOnlyWhereATapWouldReachIt) {
    Node* n = Box(nullptr, "Tab", {0, -500}, {120, 120});
    auto* button = n->AddComponent<Button>();
    int clicks = 0;
    button->onClick = [&] { ++clicks; };
    KeyShortcut::Attach(button, KeyCode::Alpha2);
    // The first frame delivers the key and the second lets its key-down state pass, so the next
    // press of the same key counts as a new one.
    auto press = [&](KeyCode k) {
        backend.QueueKey(k);
        Frames(2);
    };

    press(KeyCode::Alpha2);
    EXPECT_EQ(clicks, 1);
    press(KeyCode::Alpha3);
    EXPECT_EQ(clicks, 1) << "another key";

    // Held down, it counts once.
    backend.QueueKey(KeyCode::Alpha2);
    Frames(1);
    // A second key-down without a release between them must add nothing: the count goes from 1 to
    // 2, not 3.
    Input::FeedKeyDown(KeyCode::Alpha2);
    Frames(3);
    EXPECT_EQ(clicks, 2);

    // Large enough to cover the whole canvas, and so the button near its bottom edge. Each
    // obstacle in this test is removed before the next is tried, so a press that fails has a
    // single cause.
    Node* cover = Box(nullptr, "Popup", {0, 0}, {720, 1280});
    press(KeyCode::Alpha2);
    EXPECT_EQ(clicks, 2) << "a popup covers the button";
    cover->SetActive(false);

    button->interactable = false;
    press(KeyCode::Alpha2);
    EXPECT_EQ(clicks, 2) << "not interactable";
    button->interactable = true;

    // While a field takes the typing, the digit is text, not a shortcut.
    Node* f = Box(nullptr, "Field", {0, 300}, {400, 80});
    auto* field = f->AddComponent<InputField>();
    field->textComponent = f->AddChild("Text")->AddComponent<Label>();
    field->ActivateInputField();
    Frames(1);
    press(KeyCode::Alpha2);
    EXPECT_EQ(clicks, 2);
    field->DeactivateInputField();
    // The same key works again once the field lets go, which shows that the field was what held it
    // back.
    press(KeyCode::Alpha2);
    EXPECT_EQ(clicks, 3);

    n->SetActive(false);
    press(KeyCode::Alpha2);
    EXPECT_EQ(clicks, 3) << "hidden";
}

TEST_F(DesktopInputTest, SpaceAndReturnAreTheFieldKeys) {
    EXPECT_FALSE(Input::GetFieldKeyDown());
    for (KeyCode k : {KeyCode::Space, KeyCode::Return}) {
        backend.QueueKey(k);
        Frames(1);
        // True only in the frame that delivers the key: one frame later it must read false again.
        EXPECT_TRUE(Input::GetFieldKeyDown());
        Frames(1);
        EXPECT_FALSE(Input::GetFieldKeyDown());
    }
    backend.QueueKey(KeyCode::S);
    Frames(1);
    EXPECT_FALSE(Input::GetFieldKeyDown());
}

} // namespace
} // namespace hero::test
