#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Affine2.h"
#include "platform/engine/Component.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"

namespace hero {

class Camera;

// One element of the retained scene tree with a 2D rect transform.
//
// Space: node-local and world space are y-up, in logical units. The scene root is the 720x1280
// canvas with its minimum corner at the world origin (bottom-left of the screen). Screen space
// (pointer positions, script taps, screenshots) is y-down with the origin at the top-left:
// screen = (world.x, 1280 - world.y).
//
// Rect transform, as in common UI toolkits: the rect's size is
// parentSize * (anchorMax - anchorMin) + sizeDelta; the pivot (0..1 of the rect) sits at
// anchoredPosition from the anchor reference point lerp(anchorMin, anchorMax, pivot) in the parent;
// rotation (degrees, counter-clockwise) and scale apply about the pivot.
class Node {
public:
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Makes a node under `parent`; a null parent means the root of the active scene.
    static Node* Create(std::string name, Node* parent = nullptr);
    // Marks the node (and its subtree) for destruction; it is skipped from now on and freed at
    // the end of the frame, after OnDestroy of its behaviours. Null is ignored.
    static void Destroy(Node* node);
    // Marks a component for destruction at the end of the frame.
    static void Destroy(Component* component);
    // Moves a top-level object to the persistent root so it survives scene changes.
    static void DontDestroyOnLoad(Node* node);

    std::string name;
    // Free-form tag for game code (e.g. "Popup").
    std::string tag;

    // Rect transform.
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100.f, 100.f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 localScale{1.f, 1.f};
    float localRotation = 0.f; // degrees, counter-clockwise

    // Draw order among the top-level objects of the scene and persistent roots (higher on top).
    int sortingOrder = 0;

    // Active state.
    void SetActive(bool active);
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    bool IsDestroyed() const { return destroyed_; }

    // Hierarchy.
    Node* parent() const { return parent_; }
    // Re-parents, keeping the local transform values. A null parent means the scene root.
    void SetParent(Node* newParent);
    Node* AddChild(std::string childName);
    int childCount() const { return static_cast<int>(children_.size()); }
    Node* GetChild(int index) const;
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    // Direct child by name, or a path "A/B/C" below this node; includes inactive nodes.
    Node* Find(std::string_view path) const;
    // First node of that name in this subtree (this node included), depth first.
    Node* FindInChildren(std::string_view childName, bool includeInactive = true);
    // Name path from the root, e.g. "Canvas/Panel/Button".
    std::string GetPath() const;
    bool IsChildOf(const Node* ancestor) const;
    // Marks every child for destruction.
    void DestroyChildren();

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->IsDestroyed())
                if (auto* t = dynamic_cast<T*>(c.get()))
                    return t;
        return nullptr;
    }
    template <class T>
    T* GetOrAddComponent() {
        if (T* t = GetComponent<T>())
            return t;
        return AddComponent<T>();
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        T* found = nullptr;
        VisitSubtree(includeInactive, [&](Node& n) {
            if (!found)
                found = n.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        VisitSubtree(includeInactive, [&](Node& n) {
            for (const auto& c : n.components_)
                if (!c->IsDestroyed())
                    if (auto* t = dynamic_cast<T*>(c.get()))
                        out.push_back(t);
            return true;
        });
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (T* t = n->GetComponent<T>())
                return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Depth-first walk (this node first). `visit` returns false to stop. Skips destroyed nodes,
    // and inactive ones unless includeInactive.
    void VisitSubtree(bool includeInactive, const std::function<bool(Node&)>& visit);

    // Geometry.
    Vector2 GetSize() const;          // the rect's size in local units
    Rect GetLocalRect() const;         // the rect around the pivot in local space
    // Position of the pivot relative to the parent's pivot (local position).
    Vector2 GetLocalPosition() const;
    void SetLocalPosition(Vector2 p);
    Affine2 GetLocalMatrix() const;
    Affine2 GetWorldMatrix() const;
    // World position of the pivot.
    Vector2 GetWorldPosition() const;
    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vector2 out[4]) const;
    // Corners in screen space (y-down), same order as GetWorldCorners.
    void GetScreenCorners(Vector2 out[4]) const;
    // Axis-aligned screen-space bounds of the rect.
    Rect GetScreenRect() const;
    // True when the screen point lies inside the rect (and inside every masking ancestor).
    bool ContainsScreenPoint(Vector2 screenPoint, const Camera* camera = nullptr) const;

    // Weak handle support: becomes false when the node is freed.
    std::weak_ptr<Node*> GetLifetime() const { return lifetime_; }

private:
    friend class Engine;
    explicit Node(std::string name);
    void Attach(std::unique_ptr<Component> component);
    void RefreshActive(bool parentActive);
    void MarkDestroyed();
    std::unique_ptr<Node> DetachChild(Node* child);
    Vector2 ParentSize() const;

    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool isRoot_ = false;
    std::shared_ptr<Node*> lifetime_;
};

// A non-owning handle to a node that knows when the node has been freed.
class NodeRef {
public:
    NodeRef() = default;
    NodeRef(Node* node) : node_(node), life_(node ? node->GetLifetime() : std::weak_ptr<Node*>{}) {}
    // The node, or null once it was freed or marked for destruction.
    Node* Get() const {
        if (!node_ || life_.expired() || node_->IsDestroyed())
            return nullptr;
        return node_;
    }
    Node* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    Node* node_ = nullptr;
    std::weak_ptr<Node*> life_;
};

} // namespace hero
