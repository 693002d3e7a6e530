#include "hub/PackagePopup.h"

#include "platform/engine/Node.h"

namespace hero {

bool PackagePopup::isOnPopup() const { return Root && Root->activeSelf(); }
void PackagePopup::SetPopup(int _id) { Root->SetActive(true); }
void PackagePopup::OnEscape() { Root->SetActive(false); }

} // namespace hero
