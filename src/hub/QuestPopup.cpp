/*
 * Treats the quest panel as open while its root node exists and is active.
 */
#include "hub/QuestPopup.h"

#include "platform/engine/Node.h"

namespace hero {

bool QuestPopup::isOnPopup() const { return Root && Root->activeSelf(); }
void QuestPopup::SetQuestNotificate() {}
void QuestPopup::SetOnQuestUI() {}
void QuestPopup::SetQuestInfo() {}
void QuestPopup::SetOffQuestUI() {}

} // namespace hero
