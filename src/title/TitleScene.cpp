#include "title/TitleScene.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Button.h"
#include "platform/engine/Device.h"
#include "platform/engine/Image.h"
#include "platform/engine/Input.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/UIFactory.h"
#include "protocol/NetworkHandler.h"
#include "protocol/NetworkManager.h"
#include "services/AdManager.h"
#include "services/BillingManager.h"
#include "services/PushManager.h"
#include "services/SoundManager.h"
#include "state/LocalData.h"
#include "tables/EquipDB.h"
#include "kit/PopupManager.h"

namespace hero {

namespace {

constexpr const char* CLIP_FALL = "CharacterFallDown";
constexpr const char* CLIP_IDLE = "CharacterIdle";
constexpr const char* CLIP_VICTORY = "CharacterVictory";
constexpr const char* CLIP_PROMPT = "LoginMessageBlink";
constexpr const char* CLIP_INTRO = "TitleIntro";
constexpr float CROWD_SCALE = 0.72f;

// The handlers of requests and services outlive a scene change; they act only while the title
// that asked is still alive.
struct Alive {
    NodeRef ref;
    TitleScene* self;
    TitleScene* operator()() const { return ref.Get() && TitleScene::Instance == self ? self : nullptr; }
};

void Blink(Animator* ani, bool on) {
    if (!ani)
        return;
    if (on) {
        ani->Play(CLIP_PROMPT);
    } else {
        ani->Stop();
        if (auto* label = ani->node->GetComponent<Label>())
            label->color.a = 1.f;
    }
}

} // namespace

int TitleScene::TextLength(const std::string& utf8) {
    int units = 0;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        units += len == 4 ? 2 : 1; // outside the basic plane a character takes two units
        i += static_cast<size_t>(len);
    }
    return units;
}

void TitleScene::Awake() { Instance = this; }

void TitleScene::OnDestroy() {
    if (Instance == this)
        Instance = nullptr;
}

void TitleScene::Start() {
    Application::SetKeepAwake(true);
    SoundManager::Ensure();
    LoadDB();
    PushManager::getInstance().init();
    AdManager::getInstance().init();
    InstallAdHandlers();
    BtnInputNickname->onClick = [this] { OnClickNickname(); };
}

void TitleScene::InstallAdHandlers() {
    // The close handler may close only the wait popup the video covered, and only while no
    // request sent since is waiting behind it.
    auto covered = std::make_shared<uint64_t>(0);
    AdManager& ads = AdManager::getInstance();
    ads.onVideoShown = [covered] {
        PopupManager* pm = PopupManager::Instance;
        *covered = pm && pm->isWaitPopup() ? pm->openSerial() : 0;
    };
    ads.setCallBackFunction(
        [](const std::string& text) {
            if (PopupManager* pm = PopupManager::Instance)
                pm->SetPopup(text, nullptr, false, "", "");
        },
        [covered] {
            PopupManager* pm = PopupManager::Instance;
            bool mine = *covered != 0 && pm && pm->isWaitPopup() && pm->openSerial() == *covered;
            *covered = 0;
            if (mine && !NetworkHandler::self()->isOnRequest())
                pm->SetOffPopup();
        });
}

void TitleScene::LoadDB() {
    if (requesting_)
        return;
    requesting_ = true;
    if (LoadingIndicator)
        LoadingIndicator->SetActive(true);
    Alive alive{NodeRef(node), this};
    auto done = [alive] {
        TitleScene* t = alive();
        if (t) {
            t->requesting_ = false;
            if (t->LoadingIndicator)
                t->LoadingIndicator->SetActive(false);
        }
        return t;
    };
    NetworkManager::Instance().RequestLoadDB(
        [done](const JsonValue&) {
            TitleScene* t = done();
            if (!t)
                return;
            BillingManager::Instance().InitBilling();
            t->TitleBase->SetActive(true);
            t->SetAnimationStart();
        },
        [done](int, const std::string&) {
            TitleScene* t = done();
            if (!t)
                return;
            t->TitleBase->SetActive(true);
            t->SetAnimationStart();
        },
        [done](const std::string& message) {
            TitleScene* t = done();
            if (!t)
                return;
            Log::Warn("TitleScene: the table load failed: " + message);
            PopupManager::Instance->SetPopup(TEXT_TABLE_LOAD_FAILED, [t] { t->LoadDB(); }, true, "", "");
        });
}

void TitleScene::SetAnimationStart() {
    if (animationStarted_)
        return;
    animationStarted_ = true;
    if (EquipDB::Instance().Equips.Size() > 0)
        for (ObjectCharacter* c : {CharacterCutin, CharacterFallDown, CharacterMain})
            if (c)
                c->SetCharacter(1, 1, 1, 28, 7, 39, 11);
    _base_height = CharactersRoot->anchoredPosition.y;
    StartRoutine(TitleAnimationProcess());
}

Node* TitleScene::MakeCrowdFigure() {
    Node* holder = UIFactory::Box(DummysBase, "CharacterDummy", {0.f, 0.f}, {10.f, 10.f});
    ObjectCharacter::CreateFigure(holder, "Character", {0.f, 0.f}, CROWD_SCALE);
    holder->SetActive(false);
    ++crowdCreated_;
    return holder;
}

Routine TitleScene::TitleAnimationProcess() {
    while (!TitleBase->activeSelf())
        co_await NextFrame{};
    TitleLogo->anchoredPosition = {0.f, 0.f};
    Invoke("SetLoginReady", 3.f, [this] { SetLoginReady(); });
    if (SoundManager::Instance)
        SoundManager::Instance->PlayBGM(SoundManager::Instance->BGM_TITLE);
    if (CharacterMain && CharacterMain->Ani)
        CharacterMain->Ani->Play(CLIP_FALL);
    co_await WaitForSeconds{1.f};

    const Vector2 basePos = CharacterMain->node->parent()->anchoredPosition;
    int row = 1;
    int inRow = 0;
    const int rowLimit = 6;
    std::vector<int> freeColumns;
    bool speedSet = false;
    for (int i = 0;; ++i) {
        Node* holder = nullptr;
        if (i < CROWD_SIZE) {
            holder = MakeCrowdFigure();
        } else {
            holder = Dummys[static_cast<size_t>(i % CROWD_SIZE)]->node->parent();
        }
        holder->SetAsFirstSibling();
        Node* figureNode = holder->GetChild(0);
        auto* figure = figureNode->GetComponent<ObjectCharacter>();
        auto* ani = figureNode->GetComponent<Animator>();

        float y = static_cast<float>((row / 2) * 150 + (row % 2) * 50 + Random::Range(-5, 5));
        int w = std::min(row + 1, rowLimit);
        float e = static_cast<float>((w / 2) * -220 + (row % 2 == 1 ? 110 : 0));
        float x;
        if (!freeColumns.empty()) {
            int k = freeColumns.front();
            freeColumns.erase(freeColumns.begin());
            x = e + static_cast<float>(k * 220);
        } else {
            x = e + static_cast<float>(inRow * 220);
        }
        x = (x + static_cast<float>(Random::Range(-10, 10))) * 0.8f * 0.8f;
        y = y * 1.1f * 0.8f;

        if (i > CROWD_FAST_COUNT) {
            if (!speedSet) {
                speedSet = true;
                _height_speed = CROWD_HEIGHT_SPEED;
                _appear_height = y + 150.f;
            }
            while (y > _appear_height / CharactersRoot->localScale.x)
                co_await NextFrame{};
        }

        holder->anchoredPosition = basePos + Vector2{x, y};
        EquipDB::Instance().SetRandomCharacter(*figure);
        holder->SetActive(true);
        ani->Play(CLIP_FALL);
        if (i < CROWD_SIZE)
            Dummys.push_back(ani);

        if (++inRow == w) {
            ++row;
            inRow = 0;
            freeColumns.clear();
            for (int k = 0; k < w; ++k)
                freeColumns.push_back(k);
            for (int k = w - 1; k > 0; --k)
                std::swap(freeColumns[static_cast<size_t>(k)], freeColumns[static_cast<size_t>(Random::Range(0, k + 1))]);
        }
        co_await WaitForSeconds{i <= CROWD_FAST_COUNT ? Random::Range(0.02f, 0.05f) : Random::Range(0.05f, 0.1f)};
    }
}

void TitleScene::Update(float dt) {
    if (StartSkipTimer > 0.f)
        StartSkipTimer = std::max(0.f, StartSkipTimer - dt);
    if (!TitleBase->activeSelf() && StartSkipTimer == 0.f && AnimationBase->activeSelf()) {
        TitleAnimation->Stop();
        AnimationBase->SetActive(false);
    }
    if (TitleBase->activeSelf()) {
        if (CharacterMain && CharacterMain->Ani && !CharacterMain->Ani->IsPlaying(CLIP_FALL) &&
            !CharacterMain->Ani->IsPlaying(CLIP_VICTORY))
            CharacterMain->Ani->Play(CLIP_VICTORY);
        for (Animator* a : Dummys)
            if (!a->IsPlaying(CLIP_FALL) && !a->IsPlaying(CLIP_IDLE))
                a->Play(CLIP_IDLE);
        _appear_height += _height_speed * dt;
        if (_appear_height >= CROWD_SCROLL_HEIGHT)
            CharactersRoot->anchoredPosition.y = -(_appear_height - CROWD_SCROLL_HEIGHT);
    }
    if (Input::GetBackDown() && PopupManager::Instance && PopupManager::Instance->isOnPopup())
        PopupManager::Instance->OnEscape();
}

void TitleScene::ShowTouchPrompt() {
    LoginMessage->node->SetActive(true);
    LoginMessage->SetText(TEXT_TOUCH_TO_START);
    Blink(LoginMessage->node->GetComponent<Animator>(), true);
}

void TitleScene::SetLoginReady() {
    _isLoginReady = true;
    ShowTouchPrompt();
    LabelVersion->node->SetActive(true);
    LabelVersion->SetText(std::string(VERSION_PREFIX) + NetworkManager::APP_VERSION);
}

void TitleScene::StartLogin() {
    if (!_isLoginReady || requesting_)
        return;
    LoginIndicator->SetActive(true);
    LoginMessage->SetText(TEXT_SIGNING_IN);
    Blink(LoginMessage->node->GetComponent<Animator>(), false);
    LoginGoogle();
}

void TitleScene::LoginGoogle() {
    _isLoginReady = false;
    PushManager& push = PushManager::getInstance();
    // An account still signed in from an earlier touch gets no answer from the platform.
    if (push.IsLocalUserAuthenticated()) {
        RequestLogin(NetworkManager::ACCOUNT_TYPE_GOOGLE, push.GetGameServicesUserID());
        return;
    }
    int attempt = ++signInAttempt_;
    Alive alive{NodeRef(node), this};
    push.loginGameServices(
        [alive, attempt] {
            TitleScene* t = alive();
            if (!t || attempt != t->signInAttempt_)
                return;
            t->CancelInvoke("SignInTimeout");
            t->RequestLogin(NetworkManager::ACCOUNT_TYPE_GOOGLE, PushManager::getInstance().GetGameServicesUserID());
        },
        [alive, attempt](const std::string& message) {
            TitleScene* t = alive();
            if (!t || attempt != t->signInAttempt_)
                return;
            t->CancelInvoke("SignInTimeout");
            Log::Info("TitleScene: platform sign-in failed: " + message);
            t->OnSignInFailed();
        });
    Invoke("SignInTimeout", SIGNIN_TIMEOUT_SECONDS, [this, attempt] {
        if (attempt != signInAttempt_)
            return;
        ++signInAttempt_; // a late answer is ignored
        Log::Warn("TitleScene: the platform sign-in did not answer");
        OnSignInFailed();
    });
}

void TitleScene::OnSignInFailed() {
    _isLoginReady = true;
    LoginIndicator->SetActive(false);
    ShowTouchPrompt();
    PopupManager::Instance->SetPopup(
        TEXT_SIGNIN_FAILED,
        [this] {
            LoginIndicator->SetActive(true);
            LoginMessage->SetText(TEXT_SIGNING_IN);
            Blink(LoginMessage->node->GetComponent<Animator>(), false);
            _isLoginReady = false;
            RequestLogin(NetworkManager::ACCOUNT_TYPE_DEVICE, Device::deviceUniqueIdentifier());
        },
        false, "", "");
}

void TitleScene::LoginLocal() {
    _isLoginReady = false;
    LoginIndicator->SetActive(true);
    LoginMessage->SetText(TEXT_SIGNING_IN);
    RequestLogin(NetworkManager::ACCOUNT_TYPE_DEVICE, Device::deviceUniqueIdentifier());
}

void TitleScene::RequestLogin(int _type, const std::string& _id) {
    if (requesting_)
        return;
    requesting_ = true;
    Alive alive{NodeRef(node), this};
    NetworkManager::Instance().Login(
        _type, _id,
        [alive](const JsonValue& answer) {
            if (TitleScene* t = alive())
                t->OnLoginAnswered(answer);
        },
        [alive](int, const std::string& message) {
            TitleScene* t = alive();
            if (!t)
                return;
            t->requesting_ = false;
            PopupManager::Instance->SetPopup(message, nullptr, false, "", "");
            t->ShowTouchPrompt();
            t->_isLoginReady = true;
            t->LoginIndicator->SetActive(false);
        },
        [alive](const std::string& message) {
            TitleScene* t = alive();
            if (!t)
                return;
            t->requesting_ = false;
            Log::Warn("TitleScene: login failed: " + message);
            t->LoginMessage->SetText(message);
            t->_isLoginReady = true;
            t->LoginIndicator->SetActive(false);
        });
}

void TitleScene::OnLoginAnswered(const JsonValue& answer) {
    LoginMessage->SetText(answer.GetText("resultMessage"));
    LocalData::Instance().LoadFile(NetworkManager::Instance().UserData.memberUID);
    // Receipts the server never answered are sent first, so a paid purchase is credited before play.
    Alive alive{NodeRef(node), this};
    BillingManager::Instance().ResendPendingPurchases(NetworkManager::Instance().UserData.memberUID, [alive] {
        if (TitleScene* t = alive()) {
            t->requesting_ = false;
            t->ProceedByGrade();
        }
    });
}

void TitleScene::ProceedByGrade() {
    int grade = NetworkManager::Instance().UserData.memberGrade;
    if (grade == 0) {
        LoginMessage->node->SetActive(false);
        LoginIndicator->SetActive(false);
        ObjNicknamePopup->SetActive(true);
    } else if (grade == 1) {
        LoadTutorial();
    } else {
        LoadMain();
    }
}

void TitleScene::OnClickNickname() {
    if (nicknameSending_ || requesting_)
        return;
    std::string name = InputNickname->text();
    if (TextLength(name) < NICKNAME_MIN_LENGTH) {
        LabelNicknameMessage->node->SetActive(true);
        LabelNicknameMessage->SetText(TEXT_NICKNAME_TOO_SHORT);
        return;
    }
    LabelNicknameMessage->node->SetActive(false);
    ObjNicknameIndicator->SetActive(true);
    nicknameSending_ = true;
    Alive alive{NodeRef(node), this};
    auto refused = [alive](const std::string& message) {
        TitleScene* t = alive();
        if (!t)
            return;
        t->nicknameSending_ = false;
        t->LabelNicknameMessage->node->SetActive(true);
        t->LabelNicknameMessage->SetText(message);
        t->ObjNicknameIndicator->SetActive(false);
    };
    NetworkManager::Instance().RequestSetGender(
        name, 0, -1, -1,
        [alive](const JsonValue&) {
            TitleScene* t = alive();
            if (!t)
                return;
            t->ObjNicknamePopup->SetActive(false);
            t->LoginMessage->node->SetActive(true);
            t->LoginIndicator->SetActive(true);
            t->LoginMessage->SetText(TEXT_PREPARING_TUTORIAL);
            t->LoadTutorial();
        },
        [refused](int, const std::string& message) { refused(message); },
        [refused](const std::string& message) { refused(message); });
}

void TitleScene::LoadMain() {
    if (loadingScene_)
        return;
    loadingScene_ = true;
    StartRoutine(LoadMainProcess("MainScene"));
}

void TitleScene::LoadTutorial() {
    if (loadingScene_)
        return;
    loadingScene_ = true;
    StartRoutine(LoadMainProcess("TutorialScene"));
}

Routine TitleScene::LoadMainProcess(std::string _scene) {
    std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync(_scene);
    op->allowSceneActivation = false;
    while (op->progress < 0.9f)
        co_await NextFrame{};
    op->allowSceneActivation = true;
    while (!op->isDone)
        co_await NextFrame{};
}

// ---- layout -------------------------------------------------------------------------------

void TitleScene::Build(Node& root) {
    Node* r = &root;
    Image* bg = UIFactory::Picture(r, "Background", "UI/Title/title_bg", {}, {720.f, 1280.f});
    bg->node->anchorMin = {0.f, 0.f};
    bg->node->anchorMax = {1.f, 1.f};
    bg->node->sizeDelta = {0.f, 0.f};

    Node* charactersRoot = UIFactory::Stretch(r, "CharactersRoot");
    Node* dummys = UIFactory::Stretch(charactersRoot, "DummysBase");

    Node* titleBase = UIFactory::Stretch(r, "TitleBase");
    Image* touch = titleBase->AddComponent<Image>();
    touch->color = Color::Clear(); // the whole screen is the touch control
    auto* touchButton = titleBase->AddComponent<Button>();

    // The hero in front of the crowd and the one that dropped in beside him.
    Node* mainHolder = UIFactory::Box(titleBase, "CharacterMainBase", {0.f, -560.f}, {10.f, 10.f});
    UIFactory::Picture(mainHolder, "Shadow", "UI/Title/shadow", {0.f, 4.f}, {190.f, 40.f});
    ObjectCharacter* main = ObjectCharacter::CreateFigure(mainHolder, "CharacterMain", {0.f, 0.f}, 1.35f);
    Node* fallHolder = UIFactory::Box(titleBase, "CharacterFallDownBase", {-230.f, -470.f}, {10.f, 10.f});
    ObjectCharacter* fall = ObjectCharacter::CreateFigure(fallHolder, "CharacterFallDown", {0.f, 0.f}, 0.9f);
    fallHolder->SetActive(false);

    Node* logoHolder = UIFactory::Box(titleBase, "TitleLogoBase", {0.f, 330.f}, {620.f, 300.f});
    Node* logo = UIFactory::Box(logoHolder, "TitleLogo", {0.f, 120.f}, {620.f, 300.f});
    UIFactory::Picture(logo, "TitleLogoPanel", "UI/Title/title_logo", {}, {620.f, 290.f});
    Label* name = UIFactory::Text(logo, "TitleName", "히어로 키우기", {0.f, 18.f}, {580.f, 120.f}, 78,
                                  Color::White());
    name->fontStyle = FontStyle::Bold;
    UIFactory::Text(logo, "TitleSub", "<color=#FFE866>나만의 히어로를 키워 출동하라!</color>", {0.f, -70.f},
                    {580.f, 50.f}, 30, Color::White());
    auto* logoAni = logo->AddComponent<Animator>();
    AnimationClip bounce;
    bounce.name = "TitleLogoIdle";
    bounce.length = 2.f;
    bounce.loop = true;
    bounce.sample = [](Node& n, float t) {
        float s = 1.f + 0.03f * std::sin(t * 3.1415927f);
        n.localScale = {s, s};
    };
    logoAni->AddClip(std::move(bounce));
    logoAni->playOnStart = "TitleLogoIdle";

    Label* loginMessage = UIFactory::Text(titleBase, "LoginMessage", "", {0.f, -170.f}, {560.f, 76.f}, 40,
                                          Color::White());
    // A dark band under the text keeps it readable over the crowd.
    auto* band = loginMessage->node->AddComponent<Image>();
    band->SetSprite("UI/Title/message_bg");
    band->raycastTarget = false;
    loginMessage->fontStyle = FontStyle::Bold;
    loginMessage->node->SetActive(false);
    auto* blink = loginMessage->node->AddComponent<Animator>();
    AnimationClip pulse;
    pulse.name = CLIP_PROMPT;
    pulse.length = 1.2f;
    pulse.loop = true;
    pulse.sample = [loginMessage](Node&, float t) {
        loginMessage->color.a = 0.35f + 0.65f * (0.5f + 0.5f * std::cos(t / 1.2f * 6.2831853f));
    };
    blink->AddClip(std::move(pulse));
    loginMessage->node->SetActive(true);
    Node* loginIndicator = UIFactory::Spinner(titleBase, "LoginIndicator", {0.f, -250.f}, 64.f);
    loginIndicator->SetActive(false);
    Label* version = UIFactory::Text(titleBase, "LabelVersion", "", {215.f, -612.f}, {260.f, 40.f}, 22,
                                     Color(1.f, 1.f, 1.f, 0.85f), TextAnchor::MiddleRight);
    version->node->SetActive(false);
    titleBase->SetActive(false);

    // The intro cut-in shown while the tables load, when a skip time is set.
    Node* animationBase = UIFactory::Stretch(r, "AnimationBase");
    Node* cutinHolder = UIFactory::Box(animationBase, "CharacterCutinBase", {0.f, -200.f}, {10.f, 10.f});
    ObjectCharacter* cutin = ObjectCharacter::CreateFigure(cutinHolder, "CharacterCutin", {0.f, 0.f}, 1.6f);
    auto* intro = animationBase->AddComponent<Animator>();
    AnimationClip introClip;
    introClip.name = CLIP_INTRO;
    introClip.length = 1.5f;
    introClip.sample = [cutinHolder](Node&, float t) { cutinHolder->anchoredPosition.x = -720.f + 480.f * t; };
    intro->AddClip(std::move(introClip));
    intro->playOnStart = CLIP_INTRO;

    Node* loading = UIFactory::Spinner(r, "LoadingIndicator", {0.f, -400.f}, 80.f);

    // The nickname window.
    Node* nick = UIFactory::Stretch(r, "ObjNicknamePopup");
    Image* dim = nick->AddComponent<Image>();
    dim->color = Color(0.f, 0.f, 0.f, 0.5f);
    Image* panel = UIFactory::Picture(nick, "NicknamePanel", "UI/Common/popup_bg", {0.f, 60.f}, {620.f, 480.f});
    panel->raycastTarget = true;
    Node* p = panel->node;
    Label* title = UIFactory::Text(p, "NicknameTitle", "히어로 이름 정하기", {0.f, 170.f}, {560.f, 60.f}, 38,
                                   Color::FromBytes(70, 45, 30));
    title->fontStyle = FontStyle::Bold;
    InputField* input = UIFactory::Entry(p, "InputNickname", {0.f, 60.f}, {500.f, 90.f}, 34, "닉네임을 입력해주세요");
    input->characterLimit = 12;
    Label* nickMessage = UIFactory::Text(p, "LabelNicknameMessage", "", {0.f, -30.f}, {560.f, 50.f}, 28,
                                         Color::FromBytes(220, 50, 40));
    Button* confirm = UIFactory::TextButton(p, "BtnInputNickname", "UI/Common/button_yellow", "확인", {0.f, -140.f},
                                            {260.f, 96.f}, 36, nullptr);
    Node* nickIndicator = UIFactory::Spinner(p, "ObjNicknameIndicator", {0.f, -30.f}, 56.f);
    nickIndicator->SetActive(false);
    nick->SetActive(false);

    PopupManager::Create(r);

    // The controller lives on a node of the scene (the root itself outlives every scene).
    auto* t = Node::Create(SCENE_NAME, r)->AddComponent<TitleScene>();
    t->LabelVersion = version;
    t->TitleAnimation = intro;
    t->AnimationBase = animationBase;
    t->TitleBase = titleBase;
    t->TitleLogo = logo;
    t->CharactersRoot = charactersRoot;
    t->CharacterCutin = cutin;
    t->CharacterFallDown = fall;
    t->CharacterMain = main;
    t->DummysBase = dummys;
    t->LoginIndicator = loginIndicator;
    t->LoginMessage = loginMessage;
    t->ObjNicknamePopup = nick;
    t->InputNickname = input;
    t->LabelNicknameMessage = nickMessage;
    t->BtnInputNickname = confirm;
    t->ObjNicknameIndicator = nickIndicator;
    t->LoadingIndicator = loading;
    touchButton->onClick = [t] { t->StartLogin(); };
}

} // namespace hero
