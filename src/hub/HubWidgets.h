#pragma once

namespace hero {

class Label;
class Node;

// Small widget helpers the hub's panels and popups share.
namespace hubwidgets {

// The label on the node at `path` under `base`; null when either is missing.
Label* LabelAt(Node* base, const char* path);

} // namespace hubwidgets
} // namespace hero
