#pragma once
#include <string>
#include <vector>

#include "kit/ScreenRequest.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneInstance.h"
#include "platform/json/Json.h"

namespace hero {

class Animator;
class Button;
class InputField;
class Label;
class Node;
class ObjectCharacter;

// The entry of the application: loads the rules tables, starts the platform services, plays the
// title with its falling crowd, signs the player in, lets a new player choose a nickname and then
// loads the tutorial or the hub.
class TitleScene : public Behaviour, public SceneInstance<TitleScene> {
public:
    static constexpr const char* SCENE_NAME = "TitleScene";
    static constexpr const char* TEXT_TOUCH_TO_START = "화면을 터치하여 출동!";
    static constexpr const char* TEXT_SIGNING_IN = "출동중...";
    static constexpr const char* TEXT_PREPARING_TUTORIAL = "훈련 준비중...";
    static constexpr const char* TEXT_NICKNAME_TOO_SHORT = "2글자 이상 입력해주세요.";
    static constexpr const char* TEXT_TABLE_LOAD_FAILED = "네트워크 접속 상태를 확인 후 다시 시도해주세요.";
    static constexpr const char* TEXT_SIGNIN_FAILED =
        "로그인에 실패하였습니다.\n게스트 로그인으로 진행하시겠습니까?\n\n<color=red>!! 게스트 로그인은 데이터가 보존되지 않습니다 !!</color>";
    static constexpr const char* VERSION_PREFIX = "VERSION ";
    // The back key with nothing open.
    static constexpr const char* TEXT_QUIT = "진짜 갈려고??";
    // A name with a character the font cannot draw (emoji).
    static constexpr const char* TEXT_NICKNAME_UNDRAWABLE = "이모티콘 등 쓸 수 없는 글자가 들어 있어요.";
    static constexpr const char* TEXT_NICKNAME_BLANK = "공백만으로는 이름을 정할 수 없어요.";
    static constexpr const char* TEXT_NICKNAME_TOO_LONG = "이름은 12글자까지 쓸 수 있어요.";
    // After a sign-in that got no usable answer: what went wrong and what to do.
    static constexpr const char* TEXT_LOGIN_FAILED_HINT = "다시 시도해주세요.\n화면을 터치하여 출동!";

    static constexpr const char* CLIP_PROMPT = "LoginMessageBlink";
    static constexpr const char* CLIP_INTRO = "TitleIntro";

    static constexpr int CROWD_SIZE = 120;
    static constexpr int CROWD_FAST_COUNT = 30;
    static constexpr float CROWD_SCROLL_HEIGHT = 835.f;
    static constexpr float CROWD_HEIGHT_SPEED = 110.f;
    static constexpr int NICKNAME_MIN_LENGTH = 2;
    static constexpr int NICKNAME_MAX_LENGTH = 12; // as hero-server allows
    // A platform sign-in that never answers is given up after this long.
    static constexpr float SIGNIN_TIMEOUT_SECONDS = 30.f;


    // Builds the title screen on a fresh scene root (the layout is TitleLayout).
    static void Build(Node& root);

    Label* LabelVersion = nullptr;
    Animator* TitleAnimation = nullptr;
    Node* AnimationBase = nullptr;
    Node* TitleBase = nullptr;
    Node* TitleLogo = nullptr;
    Node* CharactersRoot = nullptr;
    float StartSkipTimer = 0.f;
    ObjectCharacter* CharacterCutin = nullptr;
    ObjectCharacter* CharacterFallDown = nullptr;
    ObjectCharacter* CharacterMain = nullptr;
    Node* DummysBase = nullptr;
    Node* CharacterDummy = nullptr;
    std::vector<Animator*> Dummys;
    float _appear_height = 0.f;
    float _base_height = 0.f;
    float _height_speed = 0.f;
    Node* LoginIndicator = nullptr;
    Label* LoginMessage = nullptr;
    Node* ObjNicknamePopup = nullptr;
    InputField* InputNickname = nullptr;
    Label* LabelNicknameMessage = nullptr;
    Button* BtnInputNickname = nullptr;
    Node* ObjNicknameIndicator = nullptr;
    bool _isLoginReady = false;
    // Shown while the table load is in flight.
    Node* LoadingIndicator = nullptr;

    void LoadDB();
    void SetAnimationStart();
    void SetLoginReady();
    void StartLogin();
    void LoginGoogle();
    void LoginLocal();
    void RequestLogin(int _type, const std::string& _id);
    void LoadMain();
    void LoadTutorial();
    void OnClickNickname();

    // A data folder whose player signed in as the device's guest before the desktop had its own
    // platform account: its touch goes on as that guest (file GUEST_MARKER_FILE remembers it).
    static constexpr const char* GUEST_MARKER_FILE = "guest_login";
    static bool IsGuestFolder();

    // Characters, as hero-server counts them.
    static int TextLength(const std::string& utf8);

    bool isRequesting() const { return dbRequest_.busy() || loginRequest_.busy() || resending_; }
    int crowdCreated() const { return crowdCreated_; }

protected:
    void Awake() override;
    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    Routine TitleAnimationProcess();
    void ShowTouchPrompt();
    void OnLoginAnswered(const JsonValue& answer);
    void ProceedByGrade();
    void OnSignInFailed();
    void InstallAdHandlers();
    bool OnBackKey();
    void ShowSigningIn();
    Node* MakeCrowdFigure();
    ScreenRequest dbRequest_{this};
    ScreenRequest loginRequest_{this};
    ScreenRequest nicknameRequest_{this};
    bool resending_ = false;
    bool loadingScene_ = false;
    bool animationStarted_ = false;
    int signInAttempt_ = 0;
    int crowdCreated_ = 0;
};

} // namespace hero
