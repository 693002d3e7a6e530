// The shop's bonus page: three bonus slots and the fire slot, filled by a spin the server decides;
// the wheel only shows the result the answer carried.
#include "hub/ShopPanel.h"

#include "hub/GuideManager.h"
#include "hub/HubRequests.h"
#include "hub/ShopRules.h"
#include "hub/ShopSupport.h"
#include "kit/PopupManager.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Animator.h"
#include "platform/engine/BehaviourRef.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Input.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "presentation/ObjectSpinEffect.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "state/BuffList.h"
#include "tables/ConfigDB.h"

namespace hero {

namespace {

// Null is accepted in this helper and the two below, so a widget field that was not filled or a
// child path that finds no node is skipped instead of crashing a redraw.
void Show(Node* n, bool on) {
    if (n)
        n->SetActive(on);
}

void Show(Button* b, bool on) {
    if (b)
        b->node->SetActive(on);
}

// Besides a null node, a node without a Label is ignored, so callers can pass the result of Find
// straight in.
void SetText(Node* n, const std::string& text) {
    if (n)
        if (Label* l = n->GetComponent<Label>())
            l->SetText(text);
}

// Used by the success callbacks of the spin and unlock requests, once the answer may have changed
// what the guide should point at. `slot` is the index captured when the request was sent, or
// FIRE_SLOT.
void RefreshGuide(int slot) {
    if (GuideManager* guide = GuideManager::Instance) {
        guide->SetGuide();
        guide->SetGuideBuffSpinBtn(slot);
    }
}

// Null for an index outside the list the server sent: with three entries, 2 gives the last one and
// 3 gives null. Callers treat null as a locked slot. The pointer leads into the Buffs vector, so
// it holds until that list changes; the request code fetches it anew or copies buffSlotNo rather
// than keeping it across an answer.
const BuffList::memberBuff* BuffAt(int slot) {
    const auto& buffs = BuffList::Instance().Buffs;
    return slot >= 0 && slot < static_cast<int>(buffs.size()) ? &buffs[slot] : nullptr;
}

} // namespace

// Redraws the slots from BuffList and the player data, without touching the selection or the
// wheel. Whether an icon is left active matters beyond the looks: ShopBuffUpdate counts down just
// the slots whose icon is active in the hierarchy.
void ShopPanel::SetShopBuffSlotState() {
    for (int i = 0; i < static_cast<int>(ShopBuffSlots.size()); ++i) {
        Node* slot = ShopBuffSlots[i];
        const BuffList::memberBuff* b = BuffAt(i);
        // A slot the server does not list shows as locked, and cannot be spun or bought.
        const bool open = b && b->buffSlotState == 0;
        // "Active" and "Buy" are opposites, so a slot shows either its content or its lock.
        Show(slot->Find("Active"), open);
        Show(slot->Find("Buy"), !open);
        // Zero and the -1 that ShopBuffUpdate writes at the end of a bonus both count as empty.
        const bool running = b && b->buffType > 0;
        if (Node* icon = slot->Find("Active/Icon")) {
            icon->SetActive(running);
            if (running)
                if (Image* img = icon->GetComponent<Image>())
                    img->sprite = BuffList::GetBuffIcon(b->buffType);
        }
        Show(slot->Find("Active/Empty"), !running);
        // The text is cleared here and filled by the next ShopBuffUpdate, so a countdown of the
        // previous bonus does not linger.
        SetText(slot->Find("Active/Time"), "");
    }
    if (ShopFireSlot) {
        const int fire = NetworkManager::Instance().UserData.fireType();
        Show(ShopFireSlot->Find("Active"), fire > 0);
        if (Node* icon = ShopFireSlot->Find("Active/Icon")) {
            icon->SetActive(fire > 0);
            if (fire > 0)
                if (Image* img = icon->GetComponent<Image>())
                    img->sprite = BuffList::GetFireIcon(fire);
        }
        // The fire slot has no lock. Its "Empty" label sits beside "Active" and not inside it,
        // because "Active" is hidden as a whole when there is no fire.
        Show(ShopFireSlot->Find("Empty"), fire <= 0);
        SetText(ShopFireSlot->Find("Active/Time"), "");
    }
}

void ShopPanel::SetSpinPrice(Button* button, int price) { ShopSupport::SetPrice(button, price); }

// Selects a slot and adapts the buttons, the wheel face and the selection frame to it. Indices 0
// to 2 are the bonus slots and FIRE_SLOT (3) is the fire slot.
void ShopPanel::SetShopBuffSlot(int _id) {
    // The selection must hold still during a spin: ShopBuffUpdate masks the countdown of the
    // selected slot, and ShopBuffEndSpin announces the bonus found in it.
    if (isOnShopBuffSpin)
        return;
    ShopBuffCurrentSlot = _id;
    // Picking a slot lets the wheel drift again from the angle where it rested.
    isWheelResting = false;
    if (GuideManager* guide = GuideManager::Instance)
        guide->SetGuideBuffSpinBtn(_id);
    const ConfigDB& config = ConfigDB::Instance();
    const bool fire = _id == FIRE_SLOT;
    const BuffList::memberBuff* b = BuffAt(_id);
    // The fire slot is exempt, since BuffAt has nothing to say about its state. For the others a
    // missing entry locks just as a nonzero state does.
    const bool locked = !fire && (!b || b->buffSlotState != 0);
    Show(ShopBuffBtnSpinAD, !locked);
    Show(ShopBuffBtnSpinBuy, !locked);
    Show(ShopBuffBtnUnlock, locked);
    if (locked) {
        // The unlock price depends on the index: slot 1 uses the PRICE_2 setting, slot 2 the
        // PRICE_3 setting, and any other locked index shows 0.
        const int price = _id == 2   ? config.GetConfigInt(ConfigDB::CONFIG_ID_BUFF_SLOT_UNLOCK_PRICE_3)
                          : _id == 1 ? config.GetConfigInt(ConfigDB::CONFIG_ID_BUFF_SLOT_UNLOCK_PRICE_2)
                                     : 0;
        SetSpinPrice(ShopBuffBtnUnlock, price);
    } else {
        SetSpinPrice(ShopBuffBtnSpinBuy, config.GetConfigInt(ConfigDB::CONFIG_ID_BUFF_SLOT_SPIN_PRICE));
    }
    if (ShopBuffSpinImg)
        ShopBuffSpinImg->sprite = fire ? ShopSpinImgFire : ShopSpinImgBuff;
    Show(ShopSpinImgBaseBuff, !fire);
    Show(ShopSpinImgBaseFire, fire);
    Show(ShopSpinFireBonusLabel, fire);

    // An index outside the slots leaves target null, and the selection frame then stays where it
    // was. Copying anchoredPosition works because the layout puts the frame and the slots under
    // the same parent.
    Node* target = fire ? ShopFireSlot : (_id >= 0 && _id < static_cast<int>(ShopBuffSlots.size()) ? ShopBuffSlots[_id] : nullptr);
    if (ShopBuffSelectEffect && target)
        ShopBuffSelectEffect->anchoredPosition = target->anchoredPosition;
}

// The wheel's hub is a second way to the video spin. On a locked slot the tap makes its sound and
// does nothing more.
void ShopPanel::OnSpinCenter() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    if (ShopBuffCurrentSlot == FIRE_SLOT) {
        ShopFireSpinAD();
        return;
    }
    const BuffList::memberBuff* b = BuffAt(ShopBuffCurrentSlot);
    if (b && b->buffSlotState == 0)
        ShopBuffSpinAD();
}

void ShopPanel::OnSpinAD() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    if (ShopBuffCurrentSlot == FIRE_SLOT)
        ShopFireSpinAD();
    else
        ShopBuffSpinAD();
}

void ShopPanel::OnSpinBuy() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    if (ShopBuffCurrentSlot == FIRE_SLOT)
        ShopFireSpinCash();
    else
        ShopBuffSpinCash();
}

// ---------------------------------------------------------------- spin and unlock requests

void ShopPanel::ShopBuffSpinAD() {
    // One flag covers the turning wheel, the other the wait for an answer, and a spin must not
    // start during either. The same pair guards the gem spin, the fire spins and the unlock.
    if (isOnShopBuffSpin || buffRequest_.busy())
        return;
    const BuffList::memberBuff* b = BuffAt(ShopBuffCurrentSlot);
    if (!b || b->buffSlotState != 0)
        return;
    // The question and the video can outlast the panel. BehaviourRef gives null once the panel is
    // gone, so the callback then ends without spending anything.
    BehaviourRef<ShopPanel> self(this);
    SpinReplacingAsked([self] {
        if (ShopPanel* p = self.Get())
            kit::WatchVideoThen(p, [p] { p->SendBuffSpin(ConfigDB::PRICE_TYPE_AD); });
    });
}

void ShopPanel::ShopBuffSpinCash() {
    if (isOnShopBuffSpin || buffRequest_.busy())
        return;
    const BuffList::memberBuff* b = BuffAt(ShopBuffCurrentSlot);
    if (!b || b->buffSlotState != 0)
        return;
    BehaviourRef<ShopPanel> self(this);
    SpinReplacingAsked([self] {
        if (ShopPanel* p = self.Get())
            p->SendBuffSpin(ConfigDB::PRICE_TYPE_CASH);
    });
}

// Returns the name of the bonus when it still has time left, and "" otherwise. `secondsLeft` is
// written only when there is a bonus to measure or the fire slot is selected, so callers set it to
// 0 first and use it when the name is not empty.
std::string ShopPanel::RunningBonusOfSelectedSlot(double* secondsLeft) const {
    const ServerTime now = GetServerNow();
    if (ShopBuffCurrentSlot == FIRE_SLOT) {
        const UserDatas& u = NetworkManager::Instance().UserData;
        const int fire = u.fireType();
        *secondsLeft = u.fireEndTime.SecondsFrom(now);
        return fire > 0 && *secondsLeft > 0 ? ShopRules::FireName(fire, BuffList::GetFirePower(fire)) : "";
    }
    const BuffList::memberBuff* b = BuffAt(ShopBuffCurrentSlot);
    if (!b || b->buffType <= 0)
        return "";
    *secondsLeft = b->buffEndTime.SecondsFrom(now);
    return *secondsLeft > 0 ? ShopRules::BuffName(b->buffType) : "";
}

// Shared by the video and gem spins of both slot kinds. With no running bonus, or no popup manager
// to ask through, `spin` is called before this returns; otherwise it is handed to the popup.
void ShopPanel::SpinReplacingAsked(std::function<void()> spin) {
    double left = 0;
    const std::string running = RunningBonusOfSelectedSlot(&left);
    PopupManager* pm = PopupManager::Instance;
    if (running.empty() || !pm) {
        spin();
        return;
    }
    // The price goes only once the player knows the running bonus ends with this spin.
    pm->SetPopup(ShopRules::ReplaceQuestion(running, left), std::move(spin), false, "돌리기", "취소");
}

// Runs after the question and, for a video spin, after the video. The slot's entry is therefore
// looked up again here instead of being passed along from the tap.
void ShopPanel::SendBuffSpin(int priceType) {
    const BuffList::memberBuff* b = BuffAt(ShopBuffCurrentSlot);
    if (!b) {
        // With no entry for the slot there is nothing to send, so the popup is closed and the spin
        // ends here.
        if (PopupManager* pm = PopupManager::Instance)
            pm->SetOffPopup();
        return;
    }
    // The server is addressed by the entry's own buffSlotNo, while the page and the guide work
    // with the list index. The two are kept apart and must not be swapped.
    const int slotNo = b->buffSlotNo;
    const int slot = ShopBuffCurrentSlot;
    BehaviourRef<ShopPanel> self(this);
    // Both unhappy outcomes, whatever arguments they bring, end in StopSpinNow, which brings the
    // page back to its idle state.
    auto stopped = [self](auto&&...) {
        if (ShopPanel* p = self.Get())
            p->StopSpinNow();
    };
    buffRequest_.Send(
        "buff slot spin",
        [slotNo, priceType](auto s, auto e, auto f) {
            NetworkManager::Instance().RequestBuffSlotSpin(slotNo, priceType, std::move(s), std::move(e), std::move(f));
        },
        priceType == ConfigDB::PRICE_TYPE_AD ? HubRequests::SpinByVideo : HubRequests::SpinByGems,
        [self, slot](const JsonValue&) {
            ShopPanel* p = self.Get();
            if (!p)
                return;
            if (PopupManager* pm = PopupManager::Instance)
                pm->SetOffPopup();
            // The wheel starts only here, after the answer, because its resting angle is computed
            // from the slot's new buffType.
            p->ShopBuffStartSpin();
            RefreshGuide(slot);
        },
        [stopped](int, const std::string&) { stopped(); }, [stopped](const std::string&) { stopped(); });
}

void ShopPanel::ShopBuffUnlockSlot() {
    if (isOnShopBuffSpin || buffRequest_.busy())
        return;
    const BuffList::memberBuff* b = BuffAt(ShopBuffCurrentSlot);
    // The reverse of the spin check: an entry must exist and still be locked, so an open slot
    // cannot be paid for twice.
    if (!b || b->buffSlotState == 0)
        return;
    const int slotNo = b->buffSlotNo;
    const int slot = ShopBuffCurrentSlot;
    BehaviourRef<ShopPanel> self(this);
    buffRequest_.Send(
        "buff slot unlock",
        [slotNo](auto s, auto e, auto f) {
            NetworkManager::Instance().RequestBuffSlotUnlock(slotNo, std::move(s), std::move(e), std::move(f));
        },
        HubRequests::BuffSlotUnlock, [self, slot](const JsonValue& answer) {
            ShopPanel* p = self.Get();
            if (!p)
                return;
            // The slots are redrawn first, then the slot is selected again, which replaces the
            // unlock button with the spin buttons now that its state reads as open.
            p->SetShopBuffSlotState();
            p->SetShopBuffSlot(slot);
            kit::ShowMessage(answer.GetText("resultMessage"));
            RefreshGuide(slot);
        });
}

void ShopPanel::ShopFireSpinAD() {
    if (isOnShopBuffSpin || buffRequest_.busy())
        return;
    BehaviourRef<ShopPanel> self(this);
    SpinReplacingAsked([self] {
        if (ShopPanel* p = self.Get())
            kit::WatchVideoThen(p, [p] { p->SendFireSpin(ConfigDB::PRICE_TYPE_AD); });
    });
}

void ShopPanel::ShopFireSpinCash() {
    if (isOnShopBuffSpin || buffRequest_.busy())
        return;
    BehaviourRef<ShopPanel> self(this);
    SpinReplacingAsked([self] {
        if (ShopPanel* p = self.Get())
            p->SendFireSpin(ConfigDB::PRICE_TYPE_CASH);
    });
}

// Same course as SendBuffSpin, but there is no slot number to send: the fire slot is a single one
// and its result lives in the player data.
void ShopPanel::SendFireSpin(int priceType) {
    BehaviourRef<ShopPanel> self(this);
    auto stopped = [self](auto&&...) {
        if (ShopPanel* p = self.Get())
            p->StopSpinNow();
    };
    buffRequest_.Send(
        "fire slot spin",
        [priceType](auto s, auto e, auto f) {
            NetworkManager::Instance().RequestFireSlotSpin(priceType, std::move(s), std::move(e), std::move(f));
        },
        priceType == ConfigDB::PRICE_TYPE_AD ? HubRequests::SpinByVideo : HubRequests::SpinByGems,
        [self](const JsonValue&) {
            ShopPanel* p = self.Get();
            if (!p)
                return;
            if (PopupManager* pm = PopupManager::Instance)
                pm->SetOffPopup();
            p->ShopFireStartSpin();
            RefreshGuide(FIRE_SLOT);
        },
        [stopped](int, const std::string&) { stopped(); }, [stopped](const std::string&) { stopped(); });
}

// ---------------------------------------------------------------- the wheel

void ShopPanel::ShopBuffStartSpin() {
    // A missing entry is passed on as type 0, so the angle is still asked for and the spin runs
    // through to ShopBuffEndSpin.
    const BuffList::memberBuff* b = BuffAt(ShopBuffCurrentSlot);
    StartSpin(ShopRules::BuffAngle(b ? b->buffType : 0));
}

void ShopPanel::ShopFireStartSpin() {
    // The fire type is already settled by the player data. The random flag affects the angle alone
    // and not the bonus.
    StartSpin(ShopRules::FireAngle(NetworkManager::Instance().UserData.fireType(), Random::Range(0, 2) == 1));
}

// The image is set to the result's angle at once, while the Animator turns the node holding it.
// The two rotations add up, and as the clip ends at 0 the wheel stops exactly on `angle`. Time
// line: the clip lasts 3.8 s, the end sound comes at 3.9 s and ShopBuffEndSpin at 5 s.
void ShopPanel::StartSpin(float angle) {
    isOnShopBuffSpin = true;
    Show(ShopBuffInputBlock, true);
    ShopBuffSpinAngle = angle;
    if (ShopBuffSpinImg)
        ShopBuffSpinImg->node->localRotation = ShopBuffSpinAngle;
    kit::PlayEffect(&SoundManager::EFFECT_RULLET_START);
    if (ShopBuffSpinAni)
        ShopBuffSpinAni->Play(BUFF_SPIN_CLIP);
    if (ShopBuffSpinEffect) {
        ShopBuffSpinEffect->PlayEffect(0);
        ShopBuffSpinEffect->PlayEffect(1);
    }
    // The name strings are the keys SkipSpin and StopSpinNow cancel by, so a renamed key has to
    // change there too.
    Invoke("ShopBuffSpinPlayEndSound", SPIN_END_SOUND_SECONDS, [this] { ShopBuffSpinPlayEndSound(); });
    Invoke("ShopBuffEndSpin", SPIN_SECONDS, [this] { ShopBuffEndSpin(); });
}

void ShopPanel::ShopBuffSpinPlayEndSound() { kit::PlayEffect(&SoundManager::EFFECT_RULLET_END); }

void ShopPanel::ShopBuffEndSpin() {
    // Clearing the flag ends the "-" shown in place of the countdown and lets SetShopBuffSlot work
    // again.
    isOnShopBuffSpin = false;
    Show(ShopBuffInputBlock, false);
    SetShopBuffSlotState();
    // Without this the idle drift in ShopBuffUpdate would carry the wheel off its result on the
    // next frame.
    isWheelResting = true;
    double left = 0;
    const std::string won = RunningBonusOfSelectedSlot(&left);
    // A slot that holds no running bonus after the spin gets no message.
    if (!won.empty())
        kit::ShowMessage(ShopRules::SpinResultText(won, left));
}

// Jumps to the end of the clip after a tap. isOnShopBuffSpin stays set, so the input block and the
// masked countdown remain until ShopBuffEndSpin runs one second later.
void ShopPanel::SkipSpin() {
    if (ShopBuffSpinAni) {
        if (AnimationClip* clip = ShopBuffSpinAni->GetClip(BUFF_SPIN_CLIP))
            ShopBuffSpinAni->SetTime(clip->length);
        ShopBuffSpinAni->Advance(0.f);
        ShopBuffSpinAni->Stop();
        // The holder's rotation must be 0, as at the natural end of the clip, or the image below
        // it would show the wrong segment.
        ShopBuffSpinAni->node->localRotation = 0.f;
    }
    if (ShopBuffSpinEffect) {
        ShopBuffSpinEffect->StopEffect(0);
        ShopBuffSpinEffect->StopEffect(1);
    }
    // Both pending calls go before the new one is set. Otherwise the end sound would play a second
    // time and ShopBuffEndSpin could run again, repeating the result message.
    CancelInvoke("ShopBuffSpinPlayEndSound");
    CancelInvoke("ShopBuffEndSpin");
    kit::PlayEffect(&SoundManager::EFFECT_RULLET_END);
    Invoke("ShopBuffEndSpin", SPIN_SKIP_SECONDS, [this] { ShopBuffEndSpin(); });
}

// A refused or failed spin: nothing turns and nothing new shows; the slots show what the player
// state holds (the refusal changed nothing).
void ShopPanel::StopSpinNow() {
    // Removes the pending calls, so that no later ShopBuffEndSpin announces a result for a spin
    // that did not happen.
    CancelInvoke("ShopBuffSpinPlayEndSound");
    CancelInvoke("ShopBuffEndSpin");
    if (ShopBuffSpinAni) {
        ShopBuffSpinAni->Stop();
        ShopBuffSpinAni->node->localRotation = 0.f;
    }
    if (ShopBuffSpinEffect) {
        ShopBuffSpinEffect->StopEffect(0);
        ShopBuffSpinEffect->StopEffect(1);
    }
    isOnShopBuffSpin = false;
    Show(ShopBuffInputBlock, false);
    SetShopBuffSlotState();
}

// Turns the wheel, watches for the skip tap and refreshes the countdowns; it uses Time::deltaTime
// and so expects one call per frame.
void ShopPanel::ShopBuffUpdate() {
    // At -15 degrees per second a frame of 0.02 s moves the wheel by -0.3 degrees, a full turn
    // taking 24 s. During a spin and while resting the angle stays put.
    if (!isOnShopBuffSpin && !isWheelResting)
        ShopBuffSpinAngle += IDLE_WHEEL_SPEED * Time::deltaTime;
    if (ShopBuffSpinImg)
        ShopBuffSpinImg->node->localRotation = ShopBuffSpinAngle;

    if (isOnShopBuffSpin && ShopBuffSpinAni && ShopBuffSpinAni->IsPlaying(BUFF_SPIN_CLIP) && Input::GetMouseButtonUp(0))
        SkipSpin();

    const ServerTime now = GetServerNow();
    auto& buffs = BuffList::Instance().Buffs;
    bool ended = false;
    for (int i = 0; i < static_cast<int>(ShopBuffSlots.size()) && i < static_cast<int>(buffs.size()); ++i) {
        Node* icon = ShopBuffSlots[i]->Find("Active/Icon");
        // An inactive icon means an empty or locked slot, or a page that is not on display; no
        // countdown runs for it here.
        if (!icon || !icon->activeInHierarchy())
            continue;
        Node* time = ShopBuffSlots[i]->Find("Active/Time");
        // The list already holds the new bonus while the wheel is turning, so its remaining time
        // is kept back until the spin is over.
        if (isOnShopBuffSpin && ShopBuffCurrentSlot == i) {
            SetText(time, "-");
            continue;
        }
        const double s = buffs[i].buffEndTime.SecondsFrom(now);
        if (s < 0) {
            // The bonus is ended locally, without asking the server. The -1 makes the redraw below
            // hide the icon, so the slot is skipped from the next frame on. At exactly 0 seconds
            // it still counts as running here.
            buffs[i].buffType = -1;
            ended = true;
        } else {
            SetText(time, ShopRules::ShortCountdown(s));
        }
    }
    if (ShopFireSlot) {
        Node* icon = ShopFireSlot->Find("Active/Icon");
        if (icon && icon->activeInHierarchy()) {
            Node* time = ShopFireSlot->Find("Active/Time");
            UserDatas& u = NetworkManager::Instance().UserData;
            if (isOnShopBuffSpin && ShopBuffCurrentSlot == FIRE_SLOT) {
                SetText(time, "-");
            } else {
                const double s = u.fireEndTime.SecondsFrom(now);
                if (s < 0) {
                    u.SetFireType(0);
                    ended = true;
                } else {
                    SetText(time, ShopRules::ShortCountdown(s));
                }
            }
        }
    }
    // One redraw after the loops serves however many bonuses ended in this frame.
    if (ended)
        SetShopBuffSlotState();
}

} // namespace hero
