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

    // Cheap type tests for the engine's hot paths (hit tests walk every node each tap).
    static constexpr unsigned KIND_GRAPHIC = 1;
    static constexpr unsigned KIND_MASK = 2;
    bool HasKind(unsigned kind) const { return (kinds & kind) != 0; }

protected:
    Component() = default;
    unsigned kinds = 0;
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
