#pragma once
#include "platform/engine/Behaviour.h"

namespace hero {

class MainScene;

// How a tab came to be shown: a plain switch, or the forced redraw that follows setting the
// hub's `_current_state` to -1 and switching to the same tab again (after equipping, dismantling).
enum class TabEntry { Switched, Forced };

// The base of every hub panel and popup controller. The hub frame (MainScene) owns the panels and
// calls these hooks itself, in the order its creation, first frame and every-frame steps give; a
// panel never relies on its own Start/Update, because its root is hidden most of the time.
class HubPanel : public Behaviour {
public:
    // The frame that owns this panel; set before OnHubCreate.
    MainScene* hub = nullptr;

    // Creation: collect the panel's widgets and bind its buttons. Called once, in the frame's
    // creation order (box slots, inventory, training, shop, quest, boss list, ranking, mailbox).
    virtual void OnHubCreate() {}
    // The hub's first frame, after the main tab has been selected.
    virtual void OnHubFirstFrame() {}
    // The panel's place in the every-frame order; the frame only calls it when the condition of
    // that step holds (main panel shown, training shown, list popup shown; the shop always).
    virtual void OnHubFrame(float dt) {}
    // The panel's tab (or, for the box slots, the main tab) has just been shown.
    virtual void OnTabShown(TabEntry entry) {}
    // The back key reached this panel in the frame's priority list. Returns true when the panel
    // used it (closed one of its popups, left training); false lets the frame go on.
    virtual bool OnBackKey() { return false; }
    // True while a popup of this panel is open over the main panel (the banner carousel then
    // ignores the pointer).
    virtual bool isOnPopup() const { return false; }
    // The hub is about to be left for a battle or boss scene.
    virtual void OnHubLeave() {}
};

} // namespace hero
