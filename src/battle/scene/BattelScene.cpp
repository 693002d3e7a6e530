/*
 * Runs the battle screen, turning room events and the player's own taps into what the seats,
 * banners, log and gauges show, and sending the taps to the server. Awake makes the scene the
 * receiver of battle calls, Setup collects its nodes, and the first Update fills them from the
 * room and the profile. From then on mState decides what a frame does. A seat index, the track
 * number less one, ties together seatUids_, SuperPowerEndTimes and the battle player's characters,
 * and deadlines are kept in server time.
 */
#include "battle/scene/BattelScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>

#include "battle/BattleHubCalls.h"
#include "battle/BattleRoomInfo.h"
#include "battle/TcpManager.h"
#include "battle/scene/BattelSceneNodes.h"
#include "battle/scene/BattlePlayer.h"
#include "battle/scene/SlowMotion.h"
#include "kit/NumberFormat.h"
#include "kit/PopupManager.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Image.h"
#include "platform/engine/Input.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/engine/UINode.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectDisableOnAnimationEnd.h"
#include "presentation/ObjectEnemy.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "state/BuffList.h"
#include "state/LocalData.h"
#include "state/UpgradeList.h"
#include "tables/BoxDB.h"
#include "tables/EquipDB.h"
#include "tables/ItemDB.h"
#include "tables/MonsterDB.h"
#include "tables/UpgradeDB.h"

namespace hero {

using namespace battelscene;

namespace {

// Replaces the first {0} and nothing more. The inserted value is not scanned, so a nickname that
// itself contains {0} is shown as typed; a pattern without the mark comes back unchanged.
std::string Format1(const char* pattern, const std::string& value) {
    std::string out = pattern;
    if (auto at = out.find("{0}"); at != std::string::npos)
        out.replace(at, 3, value);
    return out;
}

Animator* AnimatorOf(Node* n) { return n ? n->GetComponent<Animator>() : nullptr; }

// Whichever number type the table value holds, a fraction is cut toward zero: 2.9 gives 2.
int64_t ToInt(const UpgradeDB::UpgradeValue& v) {
    return std::visit([](auto x) { return static_cast<int64_t>(x); }, v);
}

// Remaining milliseconds to `end`, never below 0.
double RemainingMs(ServerTime end) {
    // The minimum time marks a deadline that is not set. It counts as no time left instead of
    // entering the subtraction.
    if (end.IsMin())
        return 0.0;
    const auto span = end - NetworkManager::Instance().GetServerNow();
    return std::max<double>(0.0, static_cast<double>(span.count()));
}

// The whole milliseconds of a shown value; the largest double stands for "nothing shown yet".
int64_t WholeMs(double v) {
    // Written as a negated comparison so that NaN also lands here. Casting a double beyond the
    // range of int64_t is undefined, so such values must not reach the cast below.
    if (!(v < 9.0e18))
        return INT64_MAX;
    return static_cast<int64_t>(v);
}

} // namespace

// ---------------------------------------------------------------- registration and lifecycle

void BattelScene::Register() {
    SceneManager::Register(SCENE_NAME, [](Node& root) { Build(root); });
}

// From here on battle calls can reach the scene, even before its first frame; SetUserIn allows for
// that. The minimum time in SuperPowerEndTimes means that no super power runs on that seat, so the
// array must be filled before anything tests it.
void BattelScene::Awake() {
    ClaimInstance();
    BattleSceneCalls::SetScene(this);
    SuperPowerEndTimes.fill(ServerTime::MinValue());
}

void BattelScene::OnDestroy() {
    // Every way out (the exit button, an ERROR, a lost connection) ends here.
    SlowMotion::Restore();
    ReleaseInstance();
    // Another scene may have registered itself in the meantime. Clearing without this test would
    // cut that one off from its battle calls.
    if (BattleSceneCalls::Scene() == this)
        BattleSceneCalls::SetScene(nullptr);
}

void BattelScene::Setup() {
    if (mBattlePlayer)
        mBattlePlayer->Init();
    // Looked up again per scene: the pictures of an earlier scene may have gone with the engine
    // (a reset between tests), and the resource cache hands back the same ones otherwise.
    MessageBGImgs = {Resources::LoadSprite("UI/Battle/messagebox_1"), Resources::LoadSprite("UI/Battle/messagebox_2")};
    // The keys are negative because SetSuperPowerLabelActive looks them up by the shirts number:
    // shirts of -3 find item_color_3. A positive number finds no entry, and the banner keeps the
    // picture it has.
    SPLabelActiveBGs.clear();
    for (int n = 0; n < BANNER_BG_COUNT; ++n)
        SPLabelActiveBGs[-n] = Resources::LoadSprite("UI/Character/Color/item_color_" + std::to_string(n));
    Enemys.clear();
    if (EnemysRoot)
        for (ObjectEnemy* e : EnemysRoot->GetComponentsInChildren<ObjectEnemy>(true))
            if (UINode* id = e->node->GetComponent<UINode>()) {
                // The figure's node ID is what FirstFrame compares with the room's MonsterUID.
                // Figures start hidden so that the chosen one alone is switched on there; if two
                // share an ID, the later one is kept in the map.
                Enemys[id->ID] = e;
                e->node->SetActive(false);
            }
    LogNodes.clear();
    if (LogBase)
        for (UINode* n : LogBase->GetComponentsInChildren<UINode>(true))
            LogNodes.push_back(n->node);
    auto byName = [](Node* under) {
        std::vector<Node*> out;
        if (under)
            for (UINode* n : under->GetComponentsInChildren<UINode>(true))
                out.push_back(n->node);
        // Sorting by name makes the order independent of how the layout nests the nodes. The
        // comparison is by characters, so a name ending in 10 comes before the same name ending in
        // 2; equal names keep the order they were found in.
        std::stable_sort(out.begin(), out.end(), [](Node* a, Node* b) { return a->name < b->name; });
        return out;
    };
    SPLabelActives = byName(SPLabelActiveBase);
    ResultNodes = byName(ResultPopupBase);
    for (Node* n : ResultNodes)
        n->SetActive(false);
}

bool BattelScene::IsMe(int64_t uid) const { return uid == MyUid(); }
int64_t BattelScene::MyUid() const { return NetworkManager::Instance().UserData.memberUID; }

// The room model comes first because it is current; seen_ holds the copies taken when a player
// joined or left, so someone already removed from the room can still be drawn and named. The
// result points into one of the two stores and is null for a uid found in neither.
const RoomPlayerInfo* BattelScene::KnownPlayer(int64_t uid) const {
    if (const RoomPlayerInfo* p = BattleRoomInfo::Instance().FindPlayer(uid))
        return p;
    auto it = seen_.find(uid);
    return it == seen_.end() ? nullptr : &it->second;
}

// The own look comes from the profile and not from the room. A uid that nobody knows yields the
// default SeatLook, so callers can use the result unchecked.
BattelScene::SeatLook BattelScene::LookOf(int64_t uid) const {
    SeatLook look;
    if (IsMe(uid)) {
        const UserDatas& u = NetworkManager::Instance().UserData;
        look = {u.skinID, u.shirtsID, u.pantsID, u.faceID, u.hairID, u.headID, u.decoID, u.nickname};
    } else if (const RoomPlayerInfo* p = KnownPlayer(uid)) {
        look = {p->SkinID, p->ShirtsID, p->PantsID, p->FaceID, p->HairID, p->HeadID, p->DecoID, p->NickName};
    }
    return look;
}

// Turns a track number into a seat index: track 3 is seat 2. A track outside the permitted range
// gives -1, which must be tested before indexing the seat arrays. It asks the live room alone, so
// a player already removed from it has no seat here even if seen_ still knows the look.
int BattelScene::GetPlayerTrack(int64_t _uid) const {
    int track = 0;
    if (IsMe(_uid))
        track = BattleRoomInfo::Instance().MyTrackNo;
    else if (const RoomPlayerInfo* p = BattleRoomInfo::Instance().FindPlayer(_uid))
        track = p->TrackNo;
    if (track < BattleRoomInfo::TRACK_MIN || track > BattleRoomInfo::TRACK_MAX)
        return -1;
    return track - 1;
}

// The flag has to be set first: SetUserIn, called below for the players already present, returns
// at once while it is false.
void BattelScene::FirstFrame() {
    firstFrameDone_ = true;
    BattleRoomInfo& room = BattleRoomInfo::Instance();
    UserDatas& me = NetworkManager::Instance().UserData;

    if (auto bg = room.BattleBGs.find(room.BGID); bg != room.BattleBGs.end() && bg->second && BackgroundImg)
        BackgroundImg->sprite = bg->second;

    auto enemy = Enemys.find(static_cast<int>(room.MonsterUID));
    if (enemy == Enemys.end() && !Enemys.empty()) {
        // A monster without a figure of its own fights as the first one.
        Log::Warn("no figure for monster " + std::to_string(room.MonsterUID));
        enemy = Enemys.begin();
    }
    if (enemy != Enemys.end() && mBattlePlayer) {
        mBattlePlayer->SetEnemy(enemy->second);
        enemy->second->node->SetActive(true);
    }

    MonsterDB& monsters = MonsterDB::Instance();
    if (monsters.Monsters.Contains(room.MonsterUID)) {
        const auto& row = monsters.GetMonster(room.MonsterUID);
        if (EnemyNameLabel)
            EnemyNameLabel->SetText(row.monsterName, TextMode::AsTyped);
        // Cleared before parsing, so a monster whose speech is not a JSON object ends up with no
        // lines at all. When it does parse, the four keys all get a list, empty if the key holds
        // no array; entries that are not strings are dropped.
        EnemyMessageDatas.reset();
        if (auto json = JsonValue::Parse(row.monsterSpeak); json && json->IsObject()) {
            std::map<std::string, std::vector<std::string>> lines;
            for (const char* key : {"messageReady", "messageIdle", "messageWin", "messageLose"}) {
                JsonValue arr = (*json)[key];
                auto& out = lines[key];
                for (size_t i = 0; arr.IsArray() && i < arr.Size(); ++i)
                    if (auto s = arr[i].AsString())
                        out.push_back(*s);
            }
            EnemyMessageDatas = std::move(lines);
        }
    }

    current_fire_type = me.fireType();
    fire_max_count = BattlePlayer::GetAttackCount(current_fire_type);

    // Levels count from 1 and the table's values from 0, so level 3 reads index 2.
    const int upgradeLevel = UpgradeList::Instance().GetLevel(UpgradeDB::UPGRADE_ID_SUPERPOWER_TIME_ADD);
    int64_t add = 0;
    if (UpgradeDB::Instance().Upgrades.Contains(UpgradeDB::UPGRADE_ID_SUPERPOWER_TIME_ADD))
        add = ToInt(UpgradeDB::Instance().GetUpgrade(UpgradeDB::UPGRADE_ID_SUPERPOWER_TIME_ADD).GetValue(upgradeLevel - 1));
    // Clamped while still 64 bits wide, since the result must fit an int. A sum below zero becomes
    // 0, a duration that SuperPowerUIUpdate tests for before dividing by it.
    SuperPowerActiveTime = static_cast<int>(std::clamp<int64_t>(SUPER_POWER_BASE_MS + add, 0, INT32_MAX));

    // Players who joined before this scene existed.
    std::vector<int64_t> present;
    // The uids are copied first, so no loop over the room's own list is open while SetUserIn runs.
    for (const auto& p : room.Players)
        if (p)
            present.push_back(p->MemberUID);
    // The own seat is claimed before the others are let in. Should the room report another player
    // on the same track, SetUserIn then finds the seat held and refuses that player.
    const int mine = GetPlayerTrack(MyUid());
    if (mine >= 0)
        seatUids_[static_cast<size_t>(mine)] = MyUid();
    for (int64_t uid : present)
        SetUserIn(uid);

    // Clip names count tracks from 1, so seat 2 plays CameraIntroTrack3.
    if (mine >= 0) {
        ShowSeat(mine, LookOf(MyUid()), true, current_fire_type);
        if (AniIntro)
            AniIntro->Play("CameraIntroTrack" + std::to_string(mine + 1));
    } else {
        Log::Warn("the battle room gave no usable seat: " + std::to_string(room.MyTrackNo));
    }
    SetLogMessage(Format1(LOG_FORMAT_USERIN, me.nickname));
    SuperPowerUIUpdate();

    if (SoundManager* s = SoundManager::Instance)
        s->PlayBGM(Random::Range(0, 2) == 0 ? s->BGM_Battle_1 : s->BGM_Battle_2);
}

// Fills a seat and brings it on stage. The look and name are set while the container may still be
// hidden, and the fall is played once it is active. The gauge is laid out for the fire type before
// its count is set to 0, as a seat can pass from one player to another with a different type.
void BattelScene::ShowSeat(int seat, const SeatLook& look, bool mine, int fireType) {
    if (!mBattlePlayer || seat < 0 || seat >= static_cast<int>(mBattlePlayer->Characters.size()))
        return;
    ObjectCharacter* hero = mBattlePlayer->Characters[static_cast<size_t>(seat)];
    Node* container = mBattlePlayer->SeatContainer(seat);
    if (!hero || !container)
        return;
    hero->SetCharacter(look.skin, look.shirts, look.pants, look.face, look.hair, look.head, look.deco);
    if (Label* name = LabelAt(container, "Name"))
        name->SetText(look.nickname, TextMode::AsTyped);
    SetActive(container->Find("MyCharacter"), mine);
    container->SetActive(true);
    if (hero->Ani)
        hero->Ani->Play("CharacterFallDown");
    mBattlePlayer->InitAttackCountGauge(seat, fireType);
    mBattlePlayer->SetCharacterAttackCount(seat, 0);
}

// ---------------------------------------------------------------- room events

void BattelScene::SetUserIn(int64_t _uid) {
    // The own seat is dressed from the profile, and everyone who came before it from the room
    // model, on the first frame.
    if (IsMe(_uid) || !firstFrameDone_)
        return;
    // The player must already be in the room model, which supplies both the data and the seat.
    const RoomPlayerInfo* p = BattleRoomInfo::Instance().FindPlayer(_uid);
    const int seat = GetPlayerTrack(_uid);
    if (!p || seat < 0)
        return;
    // Stored before the seat is checked, so even a player refused below stays known to LookOf.
    seen_[_uid] = *p;
    // A repeated join is no new arrival; a seat another player holds is not given away (the
    // server may say either; the seat keeps who is really on it).
    int64_t& holder = seatUids_[static_cast<size_t>(seat)];
    if (holder == _uid)
        return;
    if (holder != NO_UID) {
        Log::Warn("USER_IN " + std::to_string(_uid) + " for seat " + std::to_string(seat + 1) + ", held by " +
                  std::to_string(holder) + ": ignored");
        return;
    }
    holder = _uid;
    ShowSeat(seat, LookOf(_uid), false, p->FireType);
    SetLogMessage(Format1(LOG_FORMAT_USERIN, p->NickName));
    SetUserInEffectSound();
}

void BattelScene::SetUserInEffectSound() {
    Invoke("SetUserInEffectSound", 0.1f, [] { kit::PlayEffect(&SoundManager::EFFECT_HERO_FALL); });
}

void BattelScene::SetUserOut(int64_t _uid) {
    const RoomPlayerInfo* p = BattleRoomInfo::Instance().FindPlayer(_uid);
    if (!p)
        return;
    // Both this copy and the seat number below are read from the room model, so the call has to
    // come while the player is still listed there.
    seen_[_uid] = *p;
    const int seat = GetPlayerTrack(_uid);
    // Only the seat's own player empties it: one refused a taken seat leaves no trace.
    if (seat < 0 || seatUids_[static_cast<size_t>(seat)] != _uid)
        return;
    // Releasing the holder is what lets the next SetUserIn for this seat through.
    seatUids_[static_cast<size_t>(seat)] = NO_UID;
    if (mBattlePlayer)
        SetActive(mBattlePlayer->SeatContainer(seat), false);
    SetLogMessage(Format1(LOG_FORMAT_USEROUT, p->NickName));
    // The battle client removes the player from the room model right after this call.
}

void BattelScene::SetGameReady(int64_t) {
    // OVER is final: a ready or start message that arrives late must not reopen a finished battle.
    if (mState == OVER)
        return;
    mState = READY;
    if (TimeLabel)
        TimeLabel->SetText("-");
    if (LabelReady) {
        LabelReady->node->SetActive(true);
        LabelReady->Play("MessageReady");
    }
    SetEnemyMessage();
    SetLogMessage(LOG_GAMEREADY);
}

void BattelScene::SetGameStart(int64_t _end_time, int64_t _hp) {
    if (mState == OVER)
        return;
    mState = GAME;
    // An _hp of 0 sets MaxHP but leaves the current HP as it was.
    MaxHP = _hp;
    if (_hp != 0)
        HP = _hp;
    if (LabelStart) {
        LabelStart->node->SetActive(true);
        LabelStart->Play("MessageStart");
    }
    enemy_message_timer = Random::Range(ENEMY_MESSAGE_MIN, ENEMY_MESSAGE_MAX);
    // The largest double means that nothing is shown yet, so the first CountDownTo of the battle
    // differs from it and redraws the label.
    TimeValue = std::numeric_limits<double>::max();
    // _end_time is in milliseconds counted from ServerTime::Base, not a duration from now.
    GameOverTime = ServerTime::Base().AddMillis(_end_time);
    // Lines from the waiting time are hidden, which also frees their slots for the battle's own
    // messages.
    for (Node* line : LogNodes) {
        line->SetActive(false);
        if (auto* d = line->GetComponent<ObjectDisableOnAnimationEnd>())
            d->isActive = true;
    }
}

// ---------------------------------------------------------------- frames

void BattelScene::CountDownTo(ServerTime end) {
    // Comparing whole milliseconds avoids setting the label's text when nothing has changed. Once
    // the deadline has passed, the remainder stays 0 and the label is left alone.
    const double remaining = RemainingMs(end);
    if (WholeMs(remaining) != WholeMs(TimeValue)) {
        TimeValue = remaining;
        SetTimeLabel();
    }
}

void BattelScene::SetTimeLabel() {
    if (!TimeLabel)
        return;
    char text[32];
    // 12340 milliseconds read as 12.34; the mark for nothing shown yet reads as 0.00.
    std::snprintf(text, sizeof text, "%.2f", WholeMs(TimeValue) == INT64_MAX ? 0.0 : TimeValue / 1000.0);
    TimeLabel->SetText(text);
}

void BattelScene::Update(float dt) {
    if (!firstFrameDone_)
        FirstFrame();
    // Counts down in all states and stops at 0, the value that lets the next tap through.
    input_delay_timer = std::max(0.f, input_delay_timer - dt);

    switch (mState) {
    case WAIT:
        CountDownTo(BattleRoomInfo::Instance().ReadyEndTime);
        // A hero that has finished its fall goes over to idling. Both clips are tested because
        // starting the idle clip on each frame would hold it at its beginning.
        if (mBattlePlayer)
            for (ObjectCharacter* c : mBattlePlayer->Characters)
                if (c && c->node->activeInHierarchy() && c->Ani && !c->Ani->IsPlaying("CharacterFallDown") &&
                    !c->Ani->IsPlaying("CharacterIdle"))
                    c->Ani->Play("CharacterIdle");
        return;
    // The return leaves the dash that SetGameReady wrote in the time label and skips the HP and
    // super power displays.
    case READY:
        return;
    case GAME:
        // The ready message is taken down here, after the start, and not before its clip has
        // ended.
        if (LabelReady && LabelReady->node->activeSelf() && !LabelReady->IsPlaying("MessageReady"))
            LabelReady->node->SetActive(false);
        if (!GameOverTime.IsMin())
            CountDownTo(GameOverTime);
        if (!isAttackBlock && input_delay_timer <= 0.f && kit::TappedThisFrame(InputArea, mCamera))
            OnInput();
        enemy_message_timer -= dt;
        if (enemy_message_timer <= 0.f) {
            enemy_message_timer = Random::Range(ENEMY_MESSAGE_MIN, ENEMY_MESSAGE_MAX);
            SetEnemyMessage();
        }
        break;
    case OVER:
        // Result figures are left alone while hidden or still falling. Index 0 celebrates if the
        // battle was won; the rest stand idle, as does index 0 after a defeat.
        for (size_t i = 0; i < ResultCharacters.size(); ++i) {
            ObjectCharacter* c = ResultCharacters[i];
            if (!c || !c->node->parent() || !c->node->parent()->activeInHierarchy() || !c->Ani ||
                c->Ani->IsPlaying("CharacterFallDown"))
                continue;
            const char* clip = (i == 0 && isWin) ? "CharacterVictory" : "CharacterIdle";
            if (!c->Ani->IsPlaying(clip))
                c->Ani->Play(clip);
        }
        break;
    }
    HPUIUpdate();
    SuperPowerUIUpdate();
}

// ---------------------------------------------------------------- the player's own taps

int64_t BattelScene::ShotDamage(float firePower, float attackBonus, int64_t attack) {
    // The fraction is cut twice, and the first cut comes before the fire power. With attack 15, a
    // bonus of 0.5 and a power of 2, 22.5 becomes 22 and the shot deals 44, not 45.
    const float boosted = (1.f + attackBonus) * static_cast<float>(attack);
    const int64_t whole = static_cast<int64_t>(boosted);
    return static_cast<int64_t>(firePower * static_cast<float>(whole));
}

// One tap either adds a charge or, when the charge is full, fires. With a fire_max_count of 3, the
// first two taps report the counts 1 and 2, and the third sends damage and puts the count back to
// 0.
void BattelScene::OnInput() {
    const int mine = GetPlayerTrack(MyUid());
    fire_count += 1;
    int64_t damage = 0;
    if (fire_count >= fire_max_count) {
        const UserDatas& u = NetworkManager::Instance().UserData;
        BuffList& buffs = BuffList::Instance();
        int64_t a = u.GetCurrentStatL(EquipDB::EQUIP_STAT_ATK);
        const float roll = Random::Range(0.f, 100.f);
        // The stat is in percent and the buff a fraction, hence the factor 100: a stat of 5 and a
        // buff of 0.1 make 15, and a roll up to that is critical. The critical attack is added
        // before ShotDamage multiplies.
        if (roll <= u.GetCurrentStatF(EquipDB::EQUIP_STAT_CRI_RATE) +
                        100.f * buffs.GetBuffPower(BuffList::BUFF_TYPE_CRITICAL_RATE_POINT))
            a += u.GetCurrentStatL(EquipDB::EQUIP_STAT_CRI_ATK);
        int next = 0;
        if (mine >= 0 && !SuperPowerEndTimes[static_cast<size_t>(mine)].IsMin()) {
            a += u.GetCurrentStatL(EquipDB::EQUIP_STAT_SP);
            // Keeping the count at its maximum makes the next tap a full charge again, so each tap
            // fires during the super power. Progress toward the next one is earned in the other
            // branch, by charged shots while the monster has HP left.
            next = fire_max_count;
        } else if (HP > 0) {
            LocalData::Instance().AddSuperPowerProgress();
        }
        fire_count = next;
        damage = ShotDamage(BuffList::GetFirePower(current_fire_type), buffs.GetBuffPower(BuffList::BUFF_TYPE_ATTACK_POINT),
                            a);
    }
    if (mBattlePlayer && mine >= 0)
        mBattlePlayer->SetCharacterFire(true, mine, damage, current_fire_type, nullptr);
    TcpManager& tcp = TcpManager::Instance();
    // The damage selects the message: a tap that yields 0 goes out as a charge count.
    if (damage != 0) {
        if (mBattlePlayer && mine >= 0)
            mBattlePlayer->SetCharacterAttackFire(mine);
        tcp.GameSendAttack(damage);
    } else {
        if (mBattlePlayer && mine >= 0)
            mBattlePlayer->SetCharacterAttackCount(mine, fire_count);
        tcp.GameSendAttackReady(fire_count);
    }
    input_delay_timer = INPUT_DELAY;
}

void BattelScene::SetMySuperPower() {
    const int mine = GetPlayerTrack(MyUid());
    // Needs a running battle, a seat, a full gauge and no super power already active; otherwise
    // the press does nothing.
    if (mState != GAME || mine < 0 || LocalData::Instance().SuperPowerProgress < 100.f ||
        !SuperPowerEndTimes[static_cast<size_t>(mine)].IsMin())
        return;
    // The first tap after this fires at once, whatever charge had been built up.
    fire_count = fire_max_count;
    // The end is kept locally in server time, while the message below carries the duration. The
    // gauge is not emptied here: SuperPowerUIUpdate drains it from the time left.
    SuperPowerEndTimes[static_cast<size_t>(mine)] = NetworkManager::Instance().GetServerNow().AddMillis(SuperPowerActiveTime);
    if (mBattlePlayer)
        mBattlePlayer->SetCharacterSuperPower(mine);
    SetSuperPowerLabelActive(MyUid());
    SetLogMessage(Format1(LOG_FORMAT_SUPERPOWER, NetworkManager::Instance().UserData.nickname));
    if (SPIconEffect) {
        SPIconEffect->node->SetActive(true);
        SPIconEffect->Play("SPEffectActive");
    }
    TcpManager::Instance().GameSendSuperPower(SuperPowerActiveTime);
}

// ---------------------------------------------------------------- other players

void BattelScene::SetPlayerAttack(int64_t _uid, int64_t, int64_t _point) {
    // OnInput has already shown the own shot, so showing it here would double it. The two handlers
    // below skip the own uid in the same way.
    if (IsMe(_uid))
        return;
    const RoomPlayerInfo* p = BattleRoomInfo::Instance().FindPlayer(_uid);
    const int seat = GetPlayerTrack(_uid);
    if (!p || seat < 0 || !mBattlePlayer)
        return;
    // An attack that counted for nothing still shows the shot.
    mBattlePlayer->SetCharacterFire(false, seat, _point, p->FireType, nullptr);
    mBattlePlayer->SetCharacterAttackFire(seat);
}

void BattelScene::SetPlayerAttackReady(int64_t _uid, int64_t, int _count) {
    if (IsMe(_uid))
        return;
    const int seat = GetPlayerTrack(_uid);
    if (seat < 0 || !mBattlePlayer)
        return;
    // A charging tap has no damage, and it is passed with type 0 instead of the player's fire
    // type.
    mBattlePlayer->SetCharacterFire(false, seat, 0, 0, nullptr);
    mBattlePlayer->SetCharacterAttackCount(seat, _count);
}

void BattelScene::SetPlayerSuperPower(int64_t _uid, int64_t _time) {
    if (IsMe(_uid))
        return;
    const RoomPlayerInfo* p = BattleRoomInfo::Instance().FindPlayer(_uid);
    const int seat = GetPlayerTrack(_uid);
    if (!p || seat < 0)
        return;
    // _time is a duration in milliseconds, counted from the moment the message is handled.
    SuperPowerEndTimes[static_cast<size_t>(seat)] = NetworkManager::Instance().GetServerNow().AddMillis(_time);
    if (mBattlePlayer)
        mBattlePlayer->SetCharacterSuperPower(seat);
    SetSuperPowerLabelActive(_uid);
    SetLogMessage(Format1(LOG_FORMAT_SUPERPOWER, p->NickName));
}

void BattelScene::SuperPowerUIUpdate() {
    const ServerTime now = NetworkManager::Instance().GetServerNow();
    for (int seat = 0; seat < SEAT_COUNT; ++seat) {
        ServerTime& end = SuperPowerEndTimes[static_cast<size_t>(seat)];
        // Expired entries are cleared first, against the same now that is used below, so the time
        // left computed for the own seat cannot be negative.
        if (!end.IsMin() && (end - now).count() < 0) {
            end = ServerTime::MinValue();
            if (mBattlePlayer)
                mBattlePlayer->SetCharacterSuperPowerOff(seat);
        }
    }
    LocalData& local = LocalData::Instance();
    const int mine = GetPlayerTrack(MyUid());
    if (mine >= 0 && !SuperPowerEndTimes[static_cast<size_t>(mine)].IsMin()) {
        const double left = static_cast<double>((SuperPowerEndTimes[static_cast<size_t>(mine)] - now).count());
        // While active, the gauge shows the share of time left: 4000 of 10000 milliseconds give
        // 40. The icons are not touched in this branch.
        local.SuperPowerProgress =
            SuperPowerActiveTime > 0 ? static_cast<float>(left / SuperPowerActiveTime * 100.0) : 0.f;
    } else {
        const bool ready = local.SuperPowerProgress >= 100.f;
        SetActive(SPIconOn, ready);
        SetActive(SPIconOff, !ready);
        if (SPIconEffect) {
            if (ready != SPIconEffect->node->activeSelf())
                SPIconEffect->node->SetActive(ready);
            // The idle shimmer runs while the button is ready, once the use burst is over.
            if (ready && !SPIconEffect->IsPlaying())
                SPIconEffect->Play("SPEffectIdle");
        }
    }
    if (SPGauge && SPArea) {
        // Progress may lie outside 0 to 100, and the clamp keeps the bar within its area.
        const float fraction = std::clamp(local.SuperPowerProgress / 100.f, 0.f, 1.f);
        SPGauge->sizeDelta.y = fraction * SPArea->GetSize().y;
    }
}

void BattelScene::SetSuperPowerLabelActive(int64_t _uid) {
    // Takes the first banner not in use. With all of them showing, the new one is dropped and not
    // queued; the callers write the event to the log as well.
    Node* banner = nullptr;
    for (Node* b : SPLabelActives)
        if (b && !b->activeSelf()) {
            banner = b;
            break;
        }
    if (!banner)
        return;
    const SeatLook look = LookOf(_uid);
    if (auto bg = SPLabelActiveBGs.find(look.shirts); bg != SPLabelActiveBGs.end() && bg->second)
        if (Image* img = banner->Find("BG") ? banner->Find("BG")->GetComponent<Image>() : nullptr)
            img->sprite = bg->second;
    if (auto* hero = banner->GetComponentInChildren<ObjectCharacter>(true)) {
        hero->SetCharacter(look.skin, look.shirts, look.pants, look.face, look.hair, look.head, look.deco);
        if (hero->Ani)
            hero->Ani->Play("CharacterAtk" + std::to_string(Random::Range(1, 8)) + "_2");
    }
    if (Label* name = LabelAt(banner, "BG/Name"))
        name->SetText(look.nickname, TextMode::AsTyped);
    // Shown after picture, hero and name are filled in, so the previous player does not appear on
    // a reused banner.
    banner->SetActive(true);
    if (Animator* ani = AnimatorOf(banner))
        ani->Play("MessageSP" + std::to_string(Random::Range(1, 3)));
}

// ---------------------------------------------------------------- the log

void BattelScene::SetLogMessage(const std::string& _log) {
    if (LogNodes.empty())
        return;
    // Visible lines move up first, which clears the bottom position for the new one.
    for (Node* line : LogNodes)
        if (line->activeSelf())
            line->anchoredPosition.y += LOG_STEP;
    Node* slot = nullptr;
    for (Node* line : LogNodes)
        if (!line->activeSelf()) {
            slot = line;
            break;
        }
    // With no hidden line left, the one with the largest y is reused. As visible lines shift
    // together, that is the oldest for an upward LOG_STEP.
    if (!slot) {
        slot = LogNodes.front();
        for (Node* line : LogNodes)
            if (line->anchoredPosition.y > slot->anchoredPosition.y)
                slot = line;
    }
    slot->anchoredPosition = {0.f, 0.f};
    if (Label* text = LabelAt(slot, "BG/Log"))
        text->SetText(_log, TextMode::AsTyped);
    Restart(slot);
}

} // namespace hero
