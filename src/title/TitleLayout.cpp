/*
 * Assembles the title screen from code on an empty scene root and hands every part the controller
 * works with to a TitleScene. The layers are added from back to front: background, crowd, title
 * layer with hero, logo and prompt, intro cut-in, loading spinner, nickname window, popups. The
 * parts that need a signal first, such as the title layer and the nickname window, are built
 * inactive, and TitleScene switches them on. Small looping clips animate the logo and the prompt
 * without the controller's help. Crowd figures are made one at a time by a second entry point,
 * called while the title animation runs.
 */
#include "title/TitleLayout.h"

#include <cmath>

#include "kit/LayoutBuilder.h"
#include "kit/PopupManager.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "presentation/ObjectCharacter.h"
#include "title/TitleScene.h"

namespace hero {

namespace {

// Dark enough under white text whatever colour of crowd passes behind it.
const Color BAND_COLOR(0.08f, 0.06f, 0.12f, 0.72f);

// The sampler sets a pose from the clip time alone and keeps nothing between frames, so a clip can
// be stopped or restarted at any point.
AnimationClip Clip(const char* name, float length, bool loop, std::function<void(Node&, float)> sample) {
    AnimationClip c;
    c.name = name;
    c.length = length;
    c.loop = loop;
    c.sample = std::move(sample);
    return c;
}

} // namespace

TitleScene* TitleLayout::Build(Node& root) {
    LayoutBuilder ui(&root);
    Image* bg = ui.Picture("Background", "UI/Title/title_bg", {}, {720.f, 1280.f}).image;
    // Anchors in opposite corners with a zero sizeDelta stretch the picture to its parent,
    // replacing the fixed 720 by 1280 given above.
    bg->node->anchorMin = {0.f, 0.f};
    bg->node->anchorMax = {1.f, 1.f};
    bg->node->sizeDelta = {0.f, 0.f};

    // TitleScene scrolls the crowd by moving CharactersRoot. The hero and logo hang under
    // TitleBase instead, so they stay in place while the crowd moves.
    LayoutBuilder charactersRoot = ui.Fill("CharactersRoot");
    LayoutBuilder dummys = charactersRoot.Fill("DummysBase");

    LayoutBuilder titleBase = ui.Fill("TitleBase");
    Image* touch = titleBase.node()->AddComponent<Image>();
    touch->color = Color::Clear(); // the whole screen is the touch control
    auto* touchButton = titleBase.node()->AddComponent<Button>();

    // The hero in front of the crowd and the one that dropped in beside him.
    LayoutBuilder mainHolder = titleBase.Panel("CharacterMainBase", {0.f, -560.f}, {10.f, 10.f});
    mainHolder.Picture("Shadow", "UI/Title/shadow", {0.f, 4.f}, {190.f, 40.f});
    // The figure sits at the origin of its holder and the holder carries the screen position.
    // TitleAnimationProcess reads that holder's anchoredPosition as the base for the whole crowd.
    ObjectCharacter* main = ObjectCharacter::CreateFigure(mainHolder.node(), "CharacterMain", {0.f, 0.f}, 1.35f);
    LayoutBuilder fallHolder = titleBase.Panel("CharacterFallDownBase", {-230.f, -470.f}, {10.f, 10.f});
    ObjectCharacter* fall = ObjectCharacter::CreateFigure(fallHolder.node(), "CharacterFallDown", {0.f, 0.f}, 0.9f);
    fallHolder.node()->SetActive(false);

    LayoutBuilder logoHolder = titleBase.Panel("TitleLogoBase", {0.f, 330.f}, {620.f, 300.f});
    // Starts 120 above the holder's origin; TitleAnimationProcess sets it to the origin once the
    // title shows.
    LayoutBuilder logo = logoHolder.Panel("TitleLogo", {0.f, 120.f}, {620.f, 300.f});
    logo.Picture("TitleLogoPanel", "UI/Title/title_logo", {}, {620.f, 290.f});
    logo.Text("TitleName", "히어로 키우기", {0.f, 18.f}, {580.f, 120.f}, 78)->fontStyle = FontStyle::Bold;
    logo.Text("TitleSub", "<color=#FFE866>나만의 히어로를 키워 출동하라!</color>", {0.f, -70.f}, {580.f, 50.f}, 30);
    auto* logoAni = logo.node()->AddComponent<Animator>();
    // One full sine wave fits the 2 second length, so the loop has no jump: scale 1 at 0 s, 1.03
    // at 0.5 s, 0.97 at 1.5 s and 1 again at 2 s.
    logoAni->AddClip(Clip("TitleLogoIdle", 2.f, true, [](Node& n, float t) {
        float s = 1.f + 0.03f * std::sin(t * 3.1415927f);
        n.localScale = {s, s};
    }));
    logoAni->playOnStart = "TitleLogoIdle";

    // The prompt sits on a dark band and pulses in size and only slightly in strength, so it
    // reads at every moment over the crowd. Hidden until it has something to say.
    Label* loginMessage = titleBase.Text("LoginMessage", "", {0.f, -170.f}, {600.f, 112.f}, 40);
    auto* band = loginMessage->node->AddComponent<Image>();
    band->color = BAND_COLOR;
    // The band must not take the press meant for the full-screen button around it.
    band->raycastTarget = false;
    loginMessage->fontStyle = FontStyle::Bold;
    loginMessage->lineSpacing = 1.1f;
    auto* blink = loginMessage->node->AddComponent<Animator>();
    // The wave falls from 1 at 0 s to 0 at 0.6 s and is back at 1.2 s, so alpha moves between 1
    // and 0.8 and scale between 1.04 and 1.
    blink->AddClip(Clip(TitleScene::CLIP_PROMPT, 1.2f, true, [loginMessage](Node& n, float t) {
        float wave = 0.5f + 0.5f * std::cos(t / 1.2f * 6.2831853f);
        loginMessage->color.a = 0.8f + 0.2f * wave;
        float s = 1.f + 0.04f * wave;
        n.localScale = {s, s};
    }));
    loginMessage->node->SetActive(false);

    Node* loginIndicator = titleBase.Spinner("LoginIndicator", {0.f, -270.f}, 64.f);
    loginIndicator->SetActive(false);

    // The version on its own band in the corner, above the crowd.
    Label* version = titleBase.Text("LabelVersion", "", {255.f, -614.f}, {190.f, 40.f}, 22, Color::White());
    auto* versionBand = version->node->AddComponent<Image>();
    versionBand->color = BAND_COLOR;
    versionBand->raycastTarget = false;
    version->node->SetActive(false);
    // Stays inactive until the table load is answered. TitleScene tests this node's active state
    // to tell the intro from the title.
    titleBase.node()->SetActive(false);

    // The intro cut-in shown while the tables load, when a skip time is set.
    LayoutBuilder animationBase = ui.Fill("AnimationBase");
    LayoutBuilder cutinHolder = animationBase.Panel("CharacterCutinBase", {0.f, -200.f}, {10.f, 10.f});
    ObjectCharacter* cutin = ObjectCharacter::CreateFigure(cutinHolder.node(), "CharacterCutin", {0.f, 0.f}, 1.6f);
    auto* intro = animationBase.node()->AddComponent<Animator>();
    Node* cutinNode = cutinHolder.node();
    // Slides the cut-in from x -720 to 0, since 480 * 1.5 = 720. The clip plays on AnimationBase
    // but moves the holder below it, hence the captured node.
    intro->AddClip(Clip(TitleScene::CLIP_INTRO, 1.5f, false,
                        [cutinNode](Node&, float t) { cutinNode->anchoredPosition.x = -720.f + 480.f * t; }));
    intro->playOnStart = TitleScene::CLIP_INTRO;

    // A sibling of TitleBase, so it can be seen while the title layer is still hidden.
    Node* loading = ui.Spinner("LoadingIndicator", {0.f, -400.f}, 80.f);

    // The nickname window.
    LayoutBuilder nick = ui.Fill("ObjNicknamePopup");
    nick.Dim(0.5f);
    LayoutBuilder p = nick.Window("NicknamePanel", "UI/Common/popup_bg", {0.f, 60.f}, {620.f, 480.f}).Panel();
    p.Text("NicknameTitle", "히어로 이름 정하기", {0.f, 170.f}, {560.f, 60.f}, 38, Color::FromBytes(70, 45, 30))
        ->fontStyle = FontStyle::Bold;
    InputField* input = p.Entry("InputNickname", {0.f, 60.f}, {500.f, 90.f}, 34, "닉네임을 입력해주세요");
    input->characterLimit = TitleScene::NICKNAME_MAX_LENGTH;
    Label* nickMessage = p.Text("LabelNicknameMessage", "", {0.f, -30.f}, {580.f, 50.f}, 26,
                                Color::FromBytes(220, 50, 40));
    Button* confirm = p.TextButton("BtnInputNickname", "UI/Common/button_yellow", "확인", {0.f, -140.f},
                                   {260.f, 96.f}, 36);
    // Shares its position with the message label; OnClickNickname hides one when it shows the
    // other.
    Node* nickIndicator = p.Spinner("ObjNicknameIndicator", {0.f, -30.f}, 56.f);
    nickIndicator->SetActive(false);
    nick.node()->SetActive(false);

    PopupManager::Create(&root);

    // The controller lives on a node of the scene (the root itself outlives every scene).
    auto* t = Node::Create(TitleScene::SCENE_NAME, &root)->AddComponent<TitleScene>();
    // TitleScene::Start uses several of these fields without a null check, so they have to be
    // bound before it runs.
    t->LabelVersion = version;
    t->TitleAnimation = intro;
    t->AnimationBase = animationBase.node();
    t->TitleBase = titleBase.node();
    t->TitleLogo = logo.node();
    t->CharactersRoot = charactersRoot.node();
    t->CharacterCutin = cutin;
    t->CharacterFallDown = fall;
    t->CharacterMain = main;
    t->DummysBase = dummys.node();
    t->LoginIndicator = loginIndicator;
    t->LoginMessage = loginMessage;
    t->ObjNicknamePopup = nick.node();
    t->InputNickname = input;
    t->LabelNicknameMessage = nickMessage;
    t->BtnInputNickname = confirm;
    t->ObjNicknameIndicator = nickIndicator;
    t->LoadingIndicator = loading;
    // No enabled state is needed here, because StartLogin ignores presses that come too early or
    // during a request.
    touchButton->onClick = [t] { t->StartLogin(); };
    return t;
}

// The caller places the holder, dresses the figure and then activates it. TitleAnimationProcess
// finds the figure as child 0, so nothing may be added to the holder before it.
Node* TitleLayout::BuildCrowdFigure(Node* base) {
    constexpr float CROWD_SCALE = 0.72f;
    Node* holder = LayoutBuilder(base).Panel("CharacterDummy", {0.f, 0.f}, {10.f, 10.f}).node();
    ObjectCharacter::CreateFigure(holder, "Character", {0.f, 0.f}, CROWD_SCALE);
    holder->SetActive(false);
    return holder;
}

} // namespace hero
