/*
 * Runs the title from start-up to the next scene. Start sends the table load, and its answer
 * reveals the title layer and starts a coroutine that drops in the crowd and opens the login three
 * seconds later. A touch then signs in through the platform or as the device's guest, and both
 * ways meet in RequestLogin. After a good answer, pending purchases are resent before the member
 * grade picks the nickname window, the tutorial or the hub. _isLoginReady and the busy requests
 * keep a second touch out, and loadingScene_ lets just one scene load begin.
 */
#include "title/TitleScene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "kit/PopupManager.h"
#include "kit/SceneLoader.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/BackKeyDispatcher.h"
#include "platform/engine/BehaviourRef.h"
#include "platform/engine/Engine.h"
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
#include "platform/text/Utf8.h"
#include "presentation/ObjectCharacter.h"
#include "protocol/NetworkHandler.h"
#include "protocol/NetworkManager.h"
#include "services/AdManager.h"
#include "services/BillingManager.h"
#include "services/PushManager.h"
#include "services/SoundManager.h"
#include "state/LocalData.h"
#include "tables/EquipDB.h"
#include "title/TitleLayout.h"

namespace hero {

namespace {

// Every figure falls first. Update then moves the crowd on to the idle clip and the hero to the
// victory clip.
constexpr const char* CLIP_FALL = "CharacterFallDown";
constexpr const char* CLIP_IDLE = "CharacterIdle";
constexpr const char* CLIP_VICTORY = "CharacterVictory";

// Stopping the clip can leave the label at any point of its pulse, so switching off also restores
// full scale and alpha.
void Blink(Animator* ani, bool on) {
    if (!ani)
        return;
    if (on) {
        ani->Play(TitleScene::CLIP_PROMPT);
    } else {
        ani->Stop();
        ani->node->localScale = {1.f, 1.f};
        if (auto* label = ani->node->GetComponent<Label>())
            label->color.a = 1.f;
    }
}

// The title's requests show their own indicators and put their texts where the screen needs them.
ScreenRequest::Options Quiet(ScreenRequest::Report report) {
    ScreenRequest::Options o;
    o.wait = ScreenRequest::Wait::BlockPress;
    o.error = ScreenRequest::Handling::Standard;
    o.fail = ScreenRequest::Handling::Retry;
    o.report = report;
    return o;
}

} // namespace

// Decides in a fixed order: the marker file wins, then an existing desktop account rules the guest
// out, and only then do old save files count. The account test has to come before the scan,
// because a folder that plays with a desktop account may hold save files too.
bool TitleScene::IsGuestFolder() {
    const std::string& dir = Application::persistentDataPath();
    if (dir.empty())
        return false;
    namespace fs = std::filesystem;
    const fs::path marker = fs::path(dir) / GUEST_MARKER_FILE;
    std::error_code ec;
    if (fs::exists(marker, ec))
        return true;
    // A folder that played before the desktop had its own account played as the device's
    // guest: it keeps that account rather than meeting a new one.
    if (PushManager::HasDesktopAccount())
        return false;
    bool saved = false;
    // The error_code forms do not throw. A folder that cannot be read ends the loop and counts as
    // having no saves.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The prefix has 10 characters and the ending 4, so more than 14 demands at least one
        // character between them: "LocalData_7.dat" passes, "LocalData_.dat" does not.
        if (name.rfind("LocalData_", 0) == 0 && name.size() > 14 && name.compare(name.size() - 4, 4, ".dat") == 0) {
            saved = true;
            break;
        }
    }
    if (!saved)
        return false;
    // Makes the decision last: later calls return at the exists test above, which looks at the
    // file's presence and not at its content.
    std::ofstream(marker) << "device\n";
    Log::Info("this data folder signs in as the device's guest, as it did before");
    return true;
}

// Counts characters and not bytes. One Hangul syllable takes three bytes in UTF-8, so a byte count
// would let a single syllable pass the minimum of two.
int TitleScene::TextLength(const std::string& utf8) { return static_cast<int>(utf8::Count(utf8)); }

void TitleScene::Build(Node& root) { TitleLayout::Build(root); }

void TitleScene::Awake() { ClaimInstance(); }

void TitleScene::OnDestroy() {
    ReleaseInstance();
}

void TitleScene::Start() {
    // First, so a popup opened from here on lies above it.
    BackKeyDispatcher::Register(this, [this] { return OnBackKey(); });
    Application::SetKeepAwake(true);
    SoundManager::Ensure();
    LoadDB();
    PushManager::getInstance().init();
    AdManager::getInstance().init();
    InstallAdHandlers();
    BtnInputNickname->onClick = [this] { OnClickNickname(); };
    InputNickname->onSubmit = [this](const std::string&) { OnClickNickname(); };
    auto tell = [this](const char* text) {
        LabelNicknameMessage->node->SetActive(true);
        LabelNicknameMessage->SetText(text, TextMode::Markup);
    };
    InputNickname->onCharacterRefused = [tell] { tell(TEXT_NICKNAME_UNDRAWABLE); };
    InputNickname->onLimitReached = [tell] { tell(TEXT_NICKNAME_TOO_LONG); };
    // A message about the text before is wrong about the text now.
    InputNickname->onValueChanged = [this](const std::string&) { LabelNicknameMessage->node->SetActive(false); };
}

bool TitleScene::OnBackKey() {
    // The popup, when open, takes the key before this; on the way out there is nothing to ask.
    if (loadingScene_ || !PopupManager::Instance)
        return true;
    PopupManager::Instance->SetPopup(TEXT_QUIT, [] { Application::Quit(); }, false, "", "");
    return true;
}

// The handlers capture no scene pointer, only the shared serial, so they do not depend on this
// title staying alive. A serial of 0 means that the video covered no wait popup.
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
        [](const std::string& text) { kit::ShowMessage(text); },
        [covered] {
            PopupManager* pm = PopupManager::Instance;
            // The serial tells one opening of the popup from another: if the video covered number
            // 7 and number 8 is open now, it is left alone.
            bool mine = *covered != 0 && pm && pm->isWaitPopup() && pm->openSerial() == *covered;
            *covered = 0;
            if (mine && !NetworkHandler::self()->isOnRequest())
                pm->SetOffPopup();
        });
}

void TitleScene::LoadDB() {
    if (LoadingIndicator)
        LoadingIndicator->SetActive(true);
    // An error answer still carries what the title needs; only no answer at all stops it.
    auto shown = [this] {
        if (LoadingIndicator)
            LoadingIndicator->SetActive(false);
        TitleBase->SetActive(true);
        SetAnimationStart();
    };
    dbRequest_.Send(
        "TitleScene: table load",
        [](auto ok, auto err, auto fail) { NetworkManager::Instance().RequestLoadDB(ok, err, fail); },
        Quiet(ScreenRequest::Report::Caller),
        [shown](const JsonValue&) {
            // Billing starts only after a successful load; an error answer shows the title without
            // it.
            BillingManager::Instance().InitBilling();
            shown();
        },
        [shown](int, const std::string&) { shown(); },
        [this](const std::string&) {
            if (LoadingIndicator)
                LoadingIndicator->SetActive(false);
            // The title layer is still hidden here, so no touch can start a login. Confirming the
            // popup runs the whole load again.
            PopupManager::Instance->SetPopup(TEXT_TABLE_LOAD_FAILED, [this] { LoadDB(); }, true, "", "");
        });
}

// Runs once. A second routine would fill the same Dummys list and break the order in which figures
// are reused.
void TitleScene::SetAnimationStart() {
    if (animationStarted_)
        return;
    animationStarted_ = true;
    // An error answer can lead here with an empty equipment table; the three figures then keep the
    // look they were built with.
    if (EquipDB::Instance().Equips.Size() > 0)
        for (ObjectCharacter* c : {CharacterCutin, CharacterFallDown, CharacterMain})
            if (c)
                c->SetCharacter(1, 1, 1, 28, 7, 39, 11);
    _base_height = CharactersRoot->anchoredPosition.y;
    StartRoutine(TitleAnimationProcess());
}

Node* TitleScene::MakeCrowdFigure() {
    Node* holder = TitleLayout::BuildCrowdFigure(DummysBase);
    ++crowdCreated_;
    return holder;
}

// Builds the crowd row by row, each row higher and further back than the last. The loop has no
// exit: the first 120 passes create figures, and later ones move the oldest figure to the new top
// row, so the crowd climbs on with a fixed number of nodes.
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
            // Dummys is filled in order of creation, so pass 120 takes entry 0, the oldest figure,
            // pass 121 entry 1, and so on.
            holder = Dummys[static_cast<size_t>(i % CROWD_SIZE)]->node->parent();
        }
        // Puts each newcomer behind the figures already standing, which belong to lower, nearer
        // rows.
        holder->SetAsFirstSibling();
        Node* figureNode = holder->GetChild(0);
        auto* figure = figureNode->GetComponent<ObjectCharacter>();
        auto* ani = figureNode->GetComponent<Animator>();

        // Rows climb in uneven steps: before the random shift, rows 1 to 4 lie at 50, 150, 200 and
        // 300. The scaling below turns these into 44, 132, 176 and 264.
        float y = static_cast<float>((row / 2) * 150 + (row % 2) * 50 + Random::Range(-5, 5));
        int w = std::min(row + 1, rowLimit);
        // Left edge of the row, with columns 220 apart. Row 1 has two figures at -110 and 110, row
        // 2 three at -220, 0 and 220. From row 5 on the width stays at six, and even rows begin at
        // -660 against -550 for odd ones, so neighbouring rows stay staggered.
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

        // Passes 0 to 30 fill the screen without waiting. Pass 31 sets the climbing speed once and
        // puts the limit 150 above its own height; from then on Update raises the limit.
        if (i > CROWD_FAST_COUNT) {
            if (!speedSet) {
                speedSet = true;
                _height_speed = CROWD_HEIGHT_SPEED;
                _appear_height = y + 150.f;
            }
            // Holds the figure back until the rising limit reaches its row. Dividing by the root's
            // scale brings the limit into the crowd's own units.
            while (y > _appear_height / CharactersRoot->localScale.x)
                co_await NextFrame{};
        }

        // A new holder is still hidden here, so it is placed and dressed before it is shown. A
        // reused one is already active and simply jumps to its new place.
        holder->anchoredPosition = basePos + Vector2{x, y};
        EquipDB::Instance().SetRandomCharacter(*figure);
        holder->SetActive(true);
        ani->Play(CLIP_FALL);
        // Only new figures are added; a reused one is in the list already, and Update must not
        // visit it twice.
        if (i < CROWD_SIZE)
            Dummys.push_back(ani);

        if (++inRow == w) {
            ++row;
            inRow = 0;
            // The list gets the width of the row just finished, while the next row may be one
            // wider. After row 1 it holds columns 0 and 1; row 2 uses those in shuffled order, and
            // its third figure finds the list empty and takes column 2 from inRow. No column is
            // filled twice or left out.
            freeColumns.clear();
            for (int k = 0; k < w; ++k)
                freeColumns.push_back(k);
            // Shuffles from the end, swapping each entry with one at or before it. This relies on
            // the integer Range leaving out its upper bound.
            for (int k = w - 1; k > 0; --k)
                std::swap(freeColumns[static_cast<size_t>(k)], freeColumns[static_cast<size_t>(Random::Range(0, k + 1))]);
        }
        co_await WaitForSeconds{i <= CROWD_FAST_COUNT ? Random::Range(0.02f, 0.05f) : Random::Range(0.05f, 0.1f)};
    }
}

void TitleScene::Update(float dt) {
    if (StartSkipTimer > 0.f)
        StartSkipTimer = std::max(0.f, StartSkipTimer - dt);
    // The clamp above makes the timer end at exactly 0, which this comparison needs. The timer
    // also starts at 0, so unless it is set, the first Update before the title shows closes the
    // intro.
    if (!TitleBase->activeSelf() && StartSkipTimer == 0.f && AnimationBase->activeSelf()) {
        TitleAnimation->Stop();
        AnimationBase->SetActive(false);
    }
    if (TitleBase->activeSelf()) {
        // Waits for the fall to end, then starts the victory clip again whenever it is not
        // playing.
        if (CharacterMain && CharacterMain->Ani && !CharacterMain->Ani->IsPlaying(CLIP_FALL) &&
            !CharacterMain->Ani->IsPlaying(CLIP_VICTORY))
            CharacterMain->Ani->Play(CLIP_VICTORY);
        for (Animator* a : Dummys)
            if (!a->IsPlaying(CLIP_FALL) && !a->IsPlaying(CLIP_IDLE))
                a->Play(CLIP_IDLE);
        // The speed is 0 until the crowd routine sets it, so nothing moves before then. Past 835
        // the root sinks as fast as the limit climbs: at 945 it stands at -110, which keeps the
        // newest row at about the same height on screen.
        _appear_height += _height_speed * dt;
        if (_appear_height >= CROWD_SCROLL_HEIGHT)
            CharactersRoot->anchoredPosition.y = -(_appear_height - CROWD_SCROLL_HEIGHT);
    }
}

// Leaves the indicator and _isLoginReady alone; callers that return from a sign-in reset those
// themselves.
void TitleScene::ShowTouchPrompt() {
    LoginMessage->node->SetActive(true);
    LoginMessage->SetText(TEXT_TOUCH_TO_START, TextMode::Markup);
    Blink(LoginMessage->node->GetComponent<Animator>(), true);
}

void TitleScene::ShowSigningIn() {
    LoginIndicator->SetActive(true);
    LoginMessage->node->SetActive(true);
    LoginMessage->SetText(TEXT_SIGNING_IN, TextMode::Markup);
    Blink(LoginMessage->node->GetComponent<Animator>(), false);
}

void TitleScene::SetLoginReady() {
    _isLoginReady = true;
    ShowTouchPrompt();
    LabelVersion->node->SetActive(true);
    LabelVersion->SetText(std::string(VERSION_PREFIX) + NetworkManager::APP_VERSION);
}

// The ready flag covers the platform sign-in, which isRequesting does not see. It also stays false
// after a successful login, so no touch starts another one.
void TitleScene::StartLogin() {
    if (!_isLoginReady || isRequesting())
        return;
    ShowSigningIn();
    if (IsGuestFolder()) {
        LoginLocal();
        return;
    }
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
    // Each try gets a number, and an answer counts only while that number is current. If try 1
    // times out the counter becomes 2, so a late answer to it is dropped, and the next touch is
    // try 3.
    int attempt = ++signInAttempt_;
    // The platform may answer after the scene is gone, so its callbacks hold a checked reference
    // and not a plain pointer.
    BehaviourRef<TitleScene> alive(this);
    push.loginGameServices(
        [alive, attempt] {
            TitleScene* t = alive.Get();
            if (!t || attempt != t->signInAttempt_)
                return;
            // Cancelled before the login is sent, or the timeout could offer the guest login in
            // the middle of it.
            t->CancelInvoke("SignInTimeout");
            t->RequestLogin(NetworkManager::ACCOUNT_TYPE_GOOGLE, PushManager::getInstance().GetGameServicesUserID());
        },
        [alive, attempt](const std::string& message) {
            TitleScene* t = alive.Get();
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

// Makes the screen ready again before the popup opens, so a player who declines can simply touch
// once more. Confirming goes on with the device account.
void TitleScene::OnSignInFailed() {
    _isLoginReady = true;
    LoginIndicator->SetActive(false);
    ShowTouchPrompt();
    PopupManager::Instance->SetPopup(
        TEXT_SIGNIN_FAILED,
        [this] {
            ShowSigningIn();
            // The flag was set to true above, so it has to be cleared again for the guest login.
            _isLoginReady = false;
            RequestLogin(NetworkManager::ACCOUNT_TYPE_DEVICE, Device::deviceUniqueIdentifier());
        },
        false, "", "");
}

void TitleScene::LoginLocal() {
    _isLoginReady = false;
    ShowSigningIn();
    RequestLogin(NetworkManager::ACCOUNT_TYPE_DEVICE, Device::deviceUniqueIdentifier());
}

// Callers clear _isLoginReady first. The error and failure paths give it back, while success
// leaves it cleared because the flow moves on.
void TitleScene::RequestLogin(int _type, const std::string& _id) {
    auto backToReady = [this] {
        _isLoginReady = true;
        LoginIndicator->SetActive(false);
    };
    // The type and id are captured by value, since _id is a reference and the sending function may
    // run after the caller's string is gone.
    bool sent = loginRequest_.Send(
        "TitleScene: login",
        [_type, _id](auto ok, auto err, auto fail) { NetworkManager::Instance().Login(_type, _id, ok, err, fail); },
        Quiet(ScreenRequest::Report::Caller), [this](const JsonValue& answer) { OnLoginAnswered(answer); },
        [this, backToReady](int, const std::string& shown) {
            kit::ShowMessage(shown);
            ShowTouchPrompt();
            backToReady();
        },
        [this, backToReady](const std::string&) {
            // The transport's reason is in the log; the player is told to touch again.
            LoginMessage->node->SetActive(true);
            LoginMessage->SetText(TEXT_LOGIN_FAILED_HINT, TextMode::Markup);
            Blink(LoginMessage->node->GetComponent<Animator>(), true);
            backToReady();
        });
    if (!sent)
        Log::Info("TitleScene: a login is already under way");
}

// Expects the login to have filled UserData already: memberUID selects both the local save and the
// purchases to resend.
void TitleScene::OnLoginAnswered(const JsonValue& answer) {
    LoginMessage->SetText(answer.GetText("resultMessage"), TextMode::AsTyped);
    LocalData::Instance().LoadFile(NetworkManager::Instance().UserData.memberUID);
    // Receipts the server never answered are sent first, so a paid purchase is credited before play.
    resending_ = true;
    BehaviourRef<TitleScene> alive(this);
    BillingManager::Instance().ResendPendingPurchases(NetworkManager::Instance().UserData.memberUID, [alive] {
        if (TitleScene* t = alive.Get()) {
            t->resending_ = false;
            t->ProceedByGrade();
        }
    });
}

// Grade 0 still needs a nickname, 1 goes to the tutorial, and any other value leads to the hub.
// The nickname path loads the tutorial itself and does not come back here.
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

// The button and the field's submit both arrive here, so a request under way or a scene load turns
// the second one away.
void TitleScene::OnClickNickname() {
    if (nicknameRequest_.busy() || loadingScene_)
        return;
    std::string name = InputNickname->text();
    auto refuse = [this](const std::string& text, TextMode mode) {
        LabelNicknameMessage->node->SetActive(true);
        LabelNicknameMessage->SetText(text, mode);
        ObjNicknameIndicator->SetActive(false);
    };
    // Spaces alone are no name, however many.
    if (!name.empty() && utf8::IsBlankText(name)) {
        refuse(TEXT_NICKNAME_BLANK, TextMode::Markup);
        return;
    }
    if (TextLength(name) < NICKNAME_MIN_LENGTH) {
        refuse(TEXT_NICKNAME_TOO_SHORT, TextMode::Markup);
        return;
    }
    if (!Engine::Get().CanDrawText(name)) {
        refuse(TEXT_NICKNAME_UNDRAWABLE, TextMode::Markup);
        return;
    }

    LabelNicknameMessage->node->SetActive(false);
    ObjNicknameIndicator->SetActive(true);
    // The name is captured by value, so edits made in the field during the request do not change
    // what is sent.
    nicknameRequest_.Send(
        "TitleScene: nickname",
        [name](auto ok, auto err, auto fail) { NetworkManager::Instance().RequestSetGender(name, 0, -1, -1, ok, err, fail); },
        Quiet(ScreenRequest::Report::Caller),
        [this](const JsonValue&) {
            ObjNicknamePopup->SetActive(false);
            LoginMessage->node->SetActive(true);
            LoginIndicator->SetActive(true);
            LoginMessage->SetText(TEXT_PREPARING_TUTORIAL, TextMode::Markup);
            LoadTutorial();
        },
        [refuse](int, const std::string& shown) { refuse(shown, TextMode::AsTyped); },
        [refuse](const std::string& shown) { refuse(shown, TextMode::Markup); });
}

// loadingScene_ is shared with LoadTutorial and is not set back, so the first of the two to run
// decides the next scene. It also silences the back key and the nickname button.
void TitleScene::LoadMain() {
    if (loadingScene_)
        return;
    loadingScene_ = true;
    StartRoutine(SceneLoader::LoadMainProcess("MainScene"));
}

void TitleScene::LoadTutorial() {
    if (loadingScene_)
        return;
    loadingScene_ = true;
    StartRoutine(SceneLoader::LoadMainProcess("TutorialScene"));
}

} // namespace hero
