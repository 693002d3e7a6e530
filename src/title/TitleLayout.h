#pragma once

namespace hero {

class Node;
class TitleScene;

// The title screen's parts, built on a fresh scene root; returns its controller with every
// field of the screen bound.
class TitleLayout {
public:
    static TitleScene* Build(Node& root);
    // One figure of the crowd that falls in behind the logo, hidden, under `base`; the title
    // makes them as its animation needs them.
    static Node* BuildCrowdFigure(Node* base);
};

} // namespace hero
