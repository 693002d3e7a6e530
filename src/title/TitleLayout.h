#pragma once

namespace hero {

class Node;
class TitleScene;

// The title screen's parts, built on a fresh scene root; returns its controller with every
// field of the screen bound.
class TitleLayout {
public:
    static TitleScene* Build(Node& root);
};

} // namespace hero
