// The layout check on small trees in the headless engine, whose text metric is fixed: ASCII is
// half the font size wide (a space 0.3), a line 1.2 times the size high.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/LayoutCheck.h"
#include "platform/engine/Node.h"
#include "platform/engine/RectMask.h"

namespace hero::test {
namespace {

class LayoutCheckTest : public EngineFixture {
protected:
    // Under the canvas, positions are from its bottom-left corner (y up); under another node,
    // from its centre.
    Node* Box(const std::string& name, Vector2 pos, Vector2 size, Node* parent = nullptr) {
        Node* n = Node::Create(name, parent ? parent : root);
        if (!parent)
            n->anchorMin = n->anchorMax = {0.f, 0.f};
        n->anchoredPosition = pos;
        n->sizeDelta = size;
        return n;
    }
    Label* Text(const std::string& name, const std::string& text, Vector2 pos, Vector2 size, int fontSize,
                Node* parent = nullptr) {
        Label* l = Box(name, pos, size, parent)->AddComponent<Label>();
        l->fontSize = fontSize;
        l->SetText(text);
        return l;
    }
    Image* Picture(const std::string& name, Vector2 pos, Vector2 size, Node* parent = nullptr, float alpha = 1.f) {
        Image* img = Box(name, pos, size, parent)->AddComponent<Image>();
        img->color = Color(0.2f, 0.2f, 0.2f, alpha);
        return img;
    }
    // "kind node [other]" for each problem, in the check's order.
    std::vector<std::string> Problems(const std::vector<std::string>& freeLayers = {}) {
        std::vector<std::string> out;
        for (const LayoutProblem& p : LayoutCheck::Run(freeLayers))
            out.push_back(std::string(LayoutCheck::KindName(p.kind)) + " " + p.node + (p.other.empty() ? "" : " " + p.other));
        return out;
    }
    void SetUp() override {
        EngineFixture::SetUp();
        // A full-screen canvas, as every scene has.
        root = Node::Create("Canvas");
        root->anchorMin = {0.f, 0.f};
        root->anchorMax = {0.f, 0.f};
        root->pivot = {0.f, 0.f};
        root->sizeDelta = {720.f, 1280.f};
        root->anchoredPosition = {};
        Frames(1);
    }
    Node* root = nullptr;
};

TEST_F(LayoutCheckTest, TextLargerThanItsBoxIsReportedUnlessItWrapsOrShrinksToFit) {
    // 10 ASCII letters at 20: 100 wide, one 24-high line.
    struct Case {
        const char* what;
        Vector2 box;
        TextOverflow overflow;
        bool shrink;
        bool reported;
    } cases[] = {
        {"fits", {120.f, 30.f}, TextOverflow::Overflow, false, false},
        {"too wide, one line", {60.f, 30.f}, TextOverflow::Overflow, false, true},
        {"wraps to two lines, box one line high", {60.f, 30.f}, TextOverflow::Wrap, false, true},
        {"wraps to two lines in a box high enough", {60.f, 60.f}, TextOverflow::Wrap, false, false},
        {"shrinks to fit", {60.f, 30.f}, TextOverflow::Overflow, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Label* l = Text("Label", "ABCDE FGHI", {360.f, 640.f}, c.box, 20);
        l->horizontalOverflow = c.overflow;
        l->shrinkToFit = c.shrink;
        l->minFontSize = 8;
        const std::vector<std::string> got = Problems();
        if (c.reported)
            EXPECT_EQ(got, std::vector<std::string>{"overflow Canvas/Label"});
        else
            EXPECT_TRUE(got.empty()) << got.front();
        if (c.shrink)
            EXPECT_LT(l->GetFittedFontSize(c.box), 20);
        Node::Destroy(l->node);
        Frames(1);
    }
}

TEST_F(LayoutCheckTest, ControlsMustLieWhollyOnTheScreenWhereTheyCanBeSeen) {
    Box("Inside", {660.f, 1220.f}, {100.f, 100.f})->AddComponent<Button>();
    Box("PastTheRightEdge", {700.f, 600.f}, {100.f, 100.f})->AddComponent<Button>();
    Box("BelowTheBottom", {360.f, 20.f}, {100.f, 100.f})->AddComponent<Button>();
    // A list row scrolled out of its viewport is not on show; one half in the viewport is fine.
    Node* viewport = Box("Viewport", {360.f, 640.f}, {400.f, 400.f});
    viewport->AddComponent<RectMask>();
    Box("RowOut", {0.f, 600.f}, {300.f, 80.f}, viewport)->AddComponent<Button>();
    Box("RowHalf", {0.f, 200.f}, {300.f, 80.f}, viewport)->AddComponent<Button>();
    Frames(1);
    EXPECT_EQ(Problems(), (std::vector<std::string>{"offscreen Canvas/PastTheRightEdge", "offscreen Canvas/BelowTheBottom"}));

    // Behind a popup's dim nothing below is on show.
    Picture("Dim", {360.f, 640.f}, {720.f, 1280.f}, nullptr, 0.6f);
    Frames(1);
    EXPECT_TRUE(Problems().empty());
}

TEST_F(LayoutCheckTest, LabelsMayNotCoverOneAnotherNorBeCoveredByAPicture) {
    // Boxes overlap but the short centred texts do not: that is fine.
    Text("Left", "AB", {300.f, 900.f}, {200.f, 40.f}, 20);
    Text("Right", "CD", {420.f, 900.f}, {200.f, 40.f}, 20);
    // Texts drawn over each other.
    Text("Name", "HERO NAME", {360.f, 600.f}, {200.f, 40.f}, 20);
    Text("Banner", "READY", {380.f, 610.f}, {200.f, 40.f}, 20);
    // An icon drawn over the end of a label.
    Text("Slot", "FIRE SLOT", {360.f, 300.f}, {200.f, 40.f}, 20);
    Picture("Star", {400.f, 300.f}, {30.f, 30.f});
    Frames(1);
    EXPECT_EQ(Problems(), (std::vector<std::string>{"covered Canvas/Slot Canvas/Star", "overlap Canvas/Name Canvas/Banner"}));
}

TEST_F(LayoutCheckTest, NumbersInAFreeLayerMayStackAndFlyOverEverything) {
    Node* layer = Box("DamageBase", {360.f, 640.f}, {720.f, 1280.f});
    Text("Name", "HERO", {0.f, 0.f}, {200.f, 40.f}, 20, layer);
    Text("Number1", "120", {360.f, 640.f}, {200.f, 40.f}, 30);
    Text("Number2", "95", {0.f, 5.f}, {200.f, 40.f}, 30, layer);
    Text("Number3", "40", {0.f, 10.f}, {200.f, 40.f}, 30, layer);
    Frames(1);
    // Out of the free layer, a number over another is a fault...
    EXPECT_FALSE(Problems().empty());
    // ...inside it, not.
    EXPECT_TRUE(Problems({"DamageBase"}).empty()) << Problems({"DamageBase"}).front();
}

} // namespace
} // namespace hero::test
