/*
 * Exercises the ad, sign-in, push and sound services by choosing outcomes through AppSettings,
 * letting frames pass, and checking which handlers ran. The Ads tests install their own failure
 * and close handlers with StartAds and then play videos with Watch, while TitleAds loads
 * TitleScene so that the title's handlers are the ones tested. The sound tests read the plays
 * recorded by the backend instead of listening for handlers. Since the services are singletons,
 * the settings, handlers and counters of one step carry into the next unless a test resets them.
 */
#include "tests/title/TitleFixture.h"

#include <fstream>

#include "platform/engine/AudioClip.h"
#include "platform/engine/Button.h"
#include "protocol/NetworkHandler.h"
#include "services/StandInVideoService.h"
#include "services/VideoAdOverlay.h"
#include "title/TitleScene.h"

namespace hero::test {
namespace {

// Base for the tests that need no game server. The flag is set in the constructor because it must
// be in place before SetUp runs.
class Services : public TitleFixture {
protected:
    Services() { startServer = false; }
};

// A scene with just a popup, and the ads started with the title's app-wide handlers.
class Ads : public Services {
protected:
    // The scene holds a PopupManager and nothing else, so no title code can install its own ad
    // handlers over those of StartAds.
    void SetUp() override {
        Services::SetUp();
        SceneManager::Register("AdScene", [](Node& root) { PopupManager::Create(&root); });
        SceneManager::LoadScene("AdScene");
        Frames(1);
    }
    // Starts the ads afresh for one case. Loading begins with init, so a test sets its outcomes
    // before this call, and the half second lets the loads finish. Only failures is cleared here;
    // a test that counts closes or rewards per case resets them itself.
    void StartAds() {
        AdManager& ads = AdManager::getInstance();
        ads.init();
        failures.clear();
        ads.setCallBackFunction([this](const std::string& t) { failures.push_back(t); }, [this] { ++closes; });
        Seconds(0.5f);
    }
    // Shows one video with a reward handler and lets enough time pass for it to play out, fail or
    // be closed.
    void Watch() {
        AdManager::getInstance().showVideoAd([this] { ++rewards; });
        Seconds(2.f);
    }
    // Messages from the app-wide failure handler, in the order they came.
    std::vector<std::string> failures;
    int closes = 0;
    int rewards = 0;
};

TEST_F(Ads, WithNoVideoAnywhereEitherProviderOrderReportsNoAd) {
    AppSettings::Instance().Set("ad-outcome", "none");
    // The order of the providers depends on Random, so several seeds are tried to meet both
    // orders; the player must see the same message either way.
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        Random::InitState(seed);
        StartAds();
        Watch();
        // StartAds emptied the list, so this also proves that two providers without a video
        // produce one message, not one each.
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0], AdManager::NO_AD_MESSAGE);
    }
    // Never reset in the loop, so it covers all eight rounds together.
    EXPECT_EQ(rewards, 0);
}

TEST_F(Ads, EachProviderPaysOnceForAWatchedVideoAndNothingForASkippedOne) {
    struct Case {
        const char* first;
        const char* second;
        // The two providers differ in what a fully watched video reports: the first gives a reward
        // and then a close (1, 1), the second only the reward (1, 0). A skipped video gives a
        // close alone with either of them.
        int rewards, closes;
        // An empty text means the failure handler must not run at all.
        const char* failure;
    } cases[] = {
        {"success", "none", 1, 1, ""},                               // first provider: reward, then close
        {"cancel", "none", 0, 1, ""},                                // closed early: no reward
        {"showfail", "none", 0, 0, "The ad could not be shown."},    // the provider's own message
        {"fail", "success", 1, 0, ""},                               // second provider: finished pays
        {"fail", "cancel", 0, 1, ""},                                // skipped counts as closed
        {"fail", "fail", 0, 0, AdManager::PLAY_FAILED_MESSAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "/" + c.second);
        AppSettings::Instance().Set("ad1-outcome", c.first);
        AppSettings::Instance().Set("ad2-outcome", c.second);
        rewards = closes = 0;
        StartAds();
        Watch();
        EXPECT_EQ(rewards, c.rewards);
        EXPECT_EQ(closes, c.closes);
        if (*c.failure) {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0], c.failure);
        } else {
            EXPECT_TRUE(failures.empty());
        }
        // A video left on the screen would cover the next case.
        EXPECT_FALSE(VideoAdOverlay::IsShowing());
    }
}

TEST_F(Ads, ASecondProviderVideoReportingFinishedTwicePaysOnce) {
    StartAds();
    AdManager& ads = AdManager::getInstance();
    // Puts the manager straight into the state of a running second-provider video with its reward
    // still owed. The first Finished uses up that debt, so the repeated one finds nothing to pay
    // and the count stays at 1.
    ads.callBackVideoAdSuccess = [this] { ++rewards; };
    ads.rewardPending = true;
    ads.HandleSecondResult(AdManager::SecondResult::Finished);
    ads.HandleSecondResult(AdManager::SecondResult::Finished);
    EXPECT_EQ(rewards, 1);
}

TEST_F(Ads, FiveFailedLoadsInARowAskForFourNewAds) {
    AppSettings::Instance().Set("ad1-outcome", "fail");
    AdManager& ads = AdManager::getInstance();
    // Calls init directly because no video is shown here and only the loading counters matter.
    ads.init();
    Seconds(3.f);
    // Each of the first four failures raises loadFailureCount and asks again, which makes requests
    // two to five. The fifth failure asks for nothing more, so the counts end at 5 and 4.
    EXPECT_EQ(ads.loadRequests, 5); // the first request and four retries
    EXPECT_EQ(ads.loadFailureCount, 4);
}

TEST_F(Ads, ThePlayerCanCloseTheVideoEarlyWithItsCloseButton) {
    AppSettings::Instance().Set("ad1-outcome", "success");
    AppSettings::Instance().Set("ad2-outcome", "none");
    // Keeps the video running well past the five frames before the tap; otherwise it could end by
    // itself and pay the reward.
    AppSettings::Instance().Set("ad-seconds", "5");
    StartAds();
    AdManager::getInstance().showVideoAd([this] { ++rewards; });
    Frames(5);
    ASSERT_TRUE(VideoAdOverlay::IsShowing());
    // Closing early has to take the same path as any other close: the close handler runs once and
    // the reward is not paid.
    Tap("BtnAdClose");
    EXPECT_FALSE(VideoAdOverlay::IsShowing());
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(closes, 1);
}

// The title's app-wide close handler may only close the wait popup the video covered.
class TitleAds : public TitleFixture {};

TEST_F(TitleAds, TheVideoCloseHandlerLeavesAPopupOpenedSinceTheVideoStarted) {
    AppSettings::Instance().Set("ad1-outcome", "cancel");
    AppSettings::Instance().Set("ad2-outcome", "none");
    // Loading the title installs its app-wide ad handlers, so this test sets none of its own.
    SceneManager::LoadScene("TitleScene");
    ASSERT_TRUE(StepUntil([this] { return Shown("TitleBase"); }));
    Seconds(0.5f);
    PopupManager* pm = PopupManager::Instance;
    struct Case {
        const char* name;
        bool newerPopup;
        bool stillOpen;
    } cases[] = {{"the video's own wait popup closes", false, false}, {"a newer wait popup stays", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int rewards = 0;
        // Opens the wait popup before the video, and that popup is the one the close handler is
        // entitled to close.
        pm->SetPopupWait();
        AdManager::getInstance().showVideoAd([&] { ++rewards; });
        ASSERT_TRUE(VideoAdOverlay::IsShowing());
        if (c.newerPopup)
            pm->SetPopupWait(); // a request sent meanwhile shows its own wait popup
        Seconds(2.f);
        EXPECT_FALSE(VideoAdOverlay::IsShowing());
        EXPECT_EQ(rewards, 0);
        // The second case fails if the handler simply closes whatever popup is open: the newer one
        // belongs to a request that is still waiting.
        EXPECT_EQ(pm->isOnPopup(), c.stillOpen);
        // Clears the popup that the second case leaves open, so each case starts and ends with
        // none.
        pm->SetOffPopup();
    }
}

TEST_F(TitleAds, TheTitlesHandlersEndTheWaitOfASecondProviderVideoThatIsSkippedOrFails) {
    AppSettings::Instance().Set("ad1-outcome", "none"); // only the second provider has videos
    SceneManager::LoadScene("TitleScene");
    ASSERT_TRUE(StepUntil([this] { return Shown("TitleBase"); }));
    Seconds(0.5f);
    PopupManager* pm = PopupManager::Instance;
    struct Case {
        const char* outcome;
        // A skipped video just ends the wait, while a failed one replaces the wait popup with a
        // message the player has to confirm.
        bool popupOpen;
        const char* message; // of the popup left open
    } cases[] = {{"cancel", false, ""}, {"fail", true, AdManager::PLAY_FAILED_MESSAGE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        // Changed between cases without starting the ads again, so the second provider's outcome
        // must be taken up after the scene has loaded.
        AppSettings::Instance().Set("ad2-outcome", c.outcome);
        int rewards = 0;
        pm->SetPopupWait();
        AdManager::getInstance().showVideoAd([&] { ++rewards; });
        Seconds(2.f);
        EXPECT_FALSE(VideoAdOverlay::IsShowing());
        EXPECT_EQ(rewards, 0);
        // Stops the test on a mismatch, because the checks below read the text and buttons of an
        // open popup.
        ASSERT_EQ(pm->isOnPopup(), c.popupOpen);
        if (c.popupOpen) {
            EXPECT_EQ(PopupText(), c.message);
            // The message offers OK as its only button, and tapping it must leave no popup behind.
            EXPECT_TRUE(Shown("PopupOkButton"));
            EXPECT_FALSE(Shown("PopupCloseButton"));
            Tap("PopupOkButton");
            EXPECT_FALSE(pm->isOnPopup());
        }
    }
}

TEST_F(Services, PlatformSignInFollowsItsSettingAndCanBeRetriedAtOnce) {
    PushManager& push = PushManager::getInstance();
    int ok = 0, failed = 0;
    std::string message;
    // Tries one sign-in and gives its handlers a second to run. The counters are never reset, so
    // the checks below are running totals.
    auto login = [&] {
        push.loginGameServices([&] { ++ok; }, [&](const std::string& m) {
            ++failed;
            message = m;
        });
        Seconds(1.f);
    };
    // Ignored without calling either handler, so a caller cannot count on an answer before init.
    login(); // before init: nothing at all
    EXPECT_EQ(ok + failed, 0);

    AppSettings::Instance().Set("push-status", "missing");
    push.init();
    login();
    EXPECT_EQ(failed, 1); // the stand-in told to fail
    EXPECT_EQ(message, PushManager::LOGIN_FAILED);
    // A failed try must leave sign-in allowed, or the player could not try again without a
    // restart.
    EXPECT_TRUE(push.isCanSignIn);
    // Set after init and still used by the next login, so no new init is needed between the
    // failure and the retry.
    AppSettings::Instance().Set("signin-account", "player-42");
    AppSettings::Instance().Set("signin-outcome", "success");
    login();
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(push.isSignedIn);
    EXPECT_EQ(push.GetGameServicesUserID(), "player-42");
    EXPECT_FALSE(push.pushAvailable); // sign-in works without push
    login(); // already signed in: no handler runs
    EXPECT_EQ(ok, 1);
    push.logOutGameServices();
    // Signing out also drops the account id, so code that asks for it later gets an empty string
    // instead of the old player.
    EXPECT_EQ(push.GetGameServicesUserID(), "");
    EXPECT_NE(LogText().find("push dependencies: missing"), std::string::npos);
}

TEST_F(Services, PushTokensAreNeverWrittenToTheLog) {
    PushManager& push = PushManager::getInstance();
    // The push handlers are called directly, so the test needs no push service.
    push.OnTokenReceived("sender", "secret-token-123");
    PushManager::PushMessage bare;
    bare.from = "news";
    // The first message has only a sender. The second has a title, a text and data but no sender,
    // so together they reach every optional part of the log output.
    push.OnMessageReceived("news", bare);
    PushManager::PushMessage full;
    full.hasNotification = true;
    full.notification = {"제목", "본문"};
    full.data = {{"k", "v"}};
    push.OnMessageReceived("", full);
    std::string log = LogText();
    EXPECT_EQ(log.find("secret-token-123"), std::string::npos);
    // The label must still be there; without this check the test would also pass if the token
    // event were not logged at all.
    EXPECT_NE(log.find("Received Registration Token: "), std::string::npos);
    for (const char* line : {"Received a new message from: news", "from: news", "title: 제목", "body: 본문", "data:", "  k: v"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

class Sound : public Services {
protected:
    void SetUp() override {
        Services::SetUp();
        sound = &SoundManager::Ensure();
        Frames(1);
    }
    // Returns the paths played since the previous call and empties the record, so each check sees
    // only what its own step caused. An empty list means silence.
    std::vector<std::string> Plays() {
        std::vector<std::string> out;
        for (const auto& p : backend.audioPlays())
            out.push_back(p.path);
        backend.ClearAudioPlays();
        return out;
    }
    SoundManager* sound = nullptr;
};

TEST_F(Sound, MusicAndEffectsFollowThePlayersSwitches) {
    using V = std::vector<std::string>;
    ASSERT_NE(sound->BGM_TITLE, nullptr);
    ASSERT_NE(sound->EFFECT_BUTTON, nullptr);
    sound->PlayBGM(sound->BGM_TITLE);
    EXPECT_EQ(Plays(), V{"Sound/BGM/title"});
    sound->PlayBGM(sound->BGM_TITLE); // already current: not restarted
    EXPECT_EQ(Plays(), V{});
    sound->SetBGM(false);
    EXPECT_FALSE(SoundManager::isOnBGM());
    // The stored number is the reverse of the switch: 1 means the music is off.
    EXPECT_EQ(SettingsStore::GetInt("BGM"), 1);
    // The clip becomes the current one even though nothing sounds, and turning the music back on
    // plays it without another request.
    sound->PlayBGM(sound->BGM_Main); // asked while off: remembered
    EXPECT_EQ(Plays(), V{});
    sound->SetBGM(true);
    EXPECT_EQ(Plays(), V{"Sound/BGM/main"});
    sound->StopBGM();
    // StopBGM does not forget the current clip, so asking for the same one counts as already
    // current. Another clip has to be asked for to get music again, as the next step does.
    sound->PlayBGM(sound->BGM_Main); // the same clip after a stop stays stopped
    EXPECT_EQ(Plays(), V{});
    sound->PlayBGM(sound->BGM_Battle_1);
    EXPECT_EQ(Plays(), V{"Sound/BGM/battle_1"});

    sound->PlayEffects(sound->EFFECT_BUTTON);
    sound->PlayEffectEnv(sound->EFFECT_HERO_FIRE_START_1);
    EXPECT_EQ(Plays(), (V{"Sound/Effect/button", "Sound/Effect/hero_fire_start_1"}));
    // One switch silences both kinds of effect, and the music switch must not move with it.
    sound->SetEffect(false);
    sound->PlayEffects(sound->EFFECT_BUTTON);
    sound->PlayEffectEnv(sound->EFFECT_BUTTON);
    EXPECT_EQ(Plays(), V{});
    EXPECT_TRUE(SoundManager::isOnBGM());
    // The switches are kept for the next run.
    SettingsStore::Unload();
    // Unload drops the settings held in memory, so this value has to come from storage and is
    // false only if SetEffect wrote it there.
    EXPECT_FALSE(SoundManager::isOnEffect());
}

TEST_F(Sound, ASecondManagerRemovesItselfAndEveryClipExists) {
    // Held by reference: the node is freed at the end of the frame, and a raw pointer to it
    // would be read after that.
    NodeRef copy(Node::Create("SoundManager2"));
    copy->AddComponent<SoundManager>();
    Frames(1);
    // A NodeRef reads as null once its node is gone, which makes this check possible after the
    // node has been freed.
    EXPECT_EQ(copy.Get(), nullptr) << "the second manager takes its node with it";
    EXPECT_EQ(Engine::Get().FindObject("SoundManager2", true), nullptr);
    // The newcomer must not have taken over the shared pointer on its way out, or callers would be
    // left without a manager.
    EXPECT_EQ(SoundManager::Instance, sound);
    const AudioClip* clips[] = {
        sound->BGM_TITLE, sound->BGM_Main, sound->BGM_Training, sound->BGM_Battle_1, sound->BGM_Battle_2,
        sound->BGM_QuestStart, sound->BGM_QuestComplete, sound->EFFECT_BUTTON, sound->EFFECT_USE_PRODUCT,
        sound->EFFECT_RULLET_START, sound->EFFECT_RULLET_END, sound->EFFECT_BOX_OPEN_START, sound->EFFECT_BOX_OPEN,
        sound->EFFECT_BOX_OPEN_ITEM, sound->EFFECT_EQUIP, sound->EFFECT_CLICK_INVENTORY, sound->EFFECT_SELL_EQUIP,
        sound->EFFECT_UPGRADE, sound->EFFECT_SLIDE, sound->EFFECT_TRAINING_ANI, sound->EFFECT_TRAINING_COMPLETE,
        sound->EFFECT_HERO_FALL, sound->EFFECT_HERO_DAMAGE, sound->EFFECT_HERO_SP, sound->EFFECT_HERO_FIRE_START_1,
        sound->EFFECT_HERO_FIRE_START_2, sound->EFFECT_HERO_FIRE_HIT, sound->EFFECT_ENEMY_DEAD_START,
        sound->EFFECT_ENEMY_DEAD_END, sound->EFFECT_BATTLE_WIN, sound->EFFECT_BATTLE_LOSE};
    for (const AudioClip* c : clips) {
        // Stops at a missing clip, since the next line reads through the pointer.
        ASSERT_NE(c, nullptr);
        // A length above zero shows that the clip has sound behind it, not just a path.
        EXPECT_GT(c->length, 0.f) << c->path;
    }
}

TEST_F(Services, WithNoAccountNamedTheDesktopSignsInAsItsOwnKeptAccount) {
    AppSettings::Instance().Set("signin-outcome", "");
    const std::string file = (root / "client" / PushManager::ACCOUNT_FILE).string();
    // Plays one start of the game: resetting the instance drops everything in memory, so only the
    // account file can carry the id from one call to the next.
    auto signIn = [&] {
        PushManager::ResetInstance();
        PushManager& push = PushManager::getInstance();
        push.init();
        int ok = 0, failed = 0;
        push.loginGameServices([&] { ++ok; }, [&](const std::string&) { ++failed; });
        Seconds(1.f);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(failed, 0);
        return push.GetGameServicesUserID();
    };
    // Checked before the first sign-in, because that is what creates the account.
    EXPECT_FALSE(PushManager::HasDesktopAccount());
    const std::string first = signIn();
    EXPECT_EQ(first.rfind("desktop-", 0), 0u) << first;
    EXPECT_TRUE(PushManager::HasDesktopAccount());
    EXPECT_EQ(signIn(), first) << "the same account on every start";
    // A damaged file is replaced by a new account rather than sent as an id.
    std::ofstream(file, std::ios::trunc) << "bad id with spaces\n";
    // The spaces make the saved id unacceptable, so this sign-in has to create a new account, yet
    // it must still succeed without the player noticing.
    const std::string second = signIn();
    EXPECT_NE(second, first);
    EXPECT_EQ(second.rfind("desktop-", 0), 0u);
    // The replacement was saved over the damaged file; otherwise every start would create yet
    // another account.
    EXPECT_EQ(signIn(), second);
}

} // namespace
} // namespace hero::test
