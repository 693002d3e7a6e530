#pragma once

namespace hero {

class Node;

// Something attached to a node. The node owns it; `node` is never null while attached.
class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Node* node = nullptr;

    // True once Destroy() marked this component; it is freed at the end of the frame.
    bool IsDestroyed() const { return destroyed; }

protected:
    Component() = default;
    // Called once right after the component is attached (before AddComponent returns).
    virtual void OnAttached() {}
    // Called when the node's active-in-hierarchy state flips.
    virtual void OnActiveChanged(bool active) {}

private:
    friend class Node;
    friend class Engine;
    bool destroyed = false;
};

} // namespace hero
