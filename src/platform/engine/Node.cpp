/*
 * Implements the scene tree, where each node owns its children and components and points back to
 * its parent. The effective active state is cached and pushed down by RefreshActive whenever a
 * node is added, switched or moved. Destruction only marks nodes through the Engine, and lookups
 * and walks skip marked ones. Sizes, positions and matrices are computed on demand by climbing the
 * parents, so changing a transform field needs no refresh.
 */
#include "platform/engine/Node.h"

#include <algorithm>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RectMask.h"
#include "platform/log/Log.h"

namespace hero {

Node::Node(std::string nodeName) : name(std::move(nodeName)), lifetime_(std::make_shared<Node*>(this)) {}

Node::~Node() {
    // Expires the weak handles first, so a NodeRef to this node already reads null while its
    // children and components are torn down.
    lifetime_.reset();
    // Children first, so a child's components never outlive the parent's.
    while (!children_.empty())
        children_.pop_back();
    while (!components_.empty())
        components_.pop_back();
}

Node* Node::Create(std::string nodeName, Node* parent) {
    if (!parent)
        parent = Engine::Get().sceneRoot();
    return parent->AddChild(std::move(nodeName));
}

void Node::Destroy(Node* node) {
    if (node)
        Engine::Get().MarkForDestroy(node);
}

void Node::Destroy(Component* component) {
    if (component)
        Engine::Get().MarkForDestroy(component);
}

void Node::DontDestroyOnLoad(Node* node) {
    if (!node || node->isRoot_)
        return;
    Engine& engine = Engine::Get();
    Node* top = node;
    // Climbs to the object directly under a root, so the whole top-level object moves: given the
    // Button of "Canvas/Panel/Button", it is Canvas that persists.
    while (top->parent_ && !top->parent_->isRoot_)
        top = top->parent_;
    if (top->parent_ == engine.persistentRoot())
        return;
    top->SetParent(engine.persistentRoot());
}

Node* Node::AddChild(std::string childName) {
    // Plain new, because std::make_unique cannot reach the private constructor.
    std::unique_ptr<Node> child(new Node(std::move(childName)));
    Node* raw = child.get();
    raw->parent_ = this;
    // A child made under a node already marked (e.g. in OnDestroy) goes with it, unseen.
    raw->destroyed_ = destroyed_;
    children_.push_back(std::move(child));
    // Nodes start inactive. The child is linked first, then takes its state from the parent; it
    // has no components yet, so no hook runs.
    raw->RefreshActive(activeInHierarchy_);
    return raw;
}

void Node::SetActive(bool active) {
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    // A node without a parent counts as inactive unless it is a root.
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : isRoot_);
}

void Node::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_ && !destroyed_;
    // An unchanged state stops the walk: switching a child under an inactive parent runs no hooks.
    if (now == activeInHierarchy_)
        return;
    // Stored before the hooks run, so they read the new state and a nested SetActive compares
    // against it.
    activeInHierarchy_ = now;
    // Hooks may add or remove components and children; walk by index and re-check.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->destroyed)
            c->OnActiveChanged(now);
        if (activeInHierarchy_ != now)
            return; // a hook flipped us back; that call has already propagated
    }
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->RefreshActive(activeInHierarchy_);
}

// Sets flags only and runs no hooks. In SetParent the RefreshActive that follows turns the marked
// subtree off.
void Node::MarkDestroyed() {
    destroyed_ = true;
    for (auto& child : children_)
        child->MarkDestroyed();
}

void Node::SetParent(Node* newParent) {
    if (isRoot_) {
        Log::Warn("Node::SetParent: a scene root cannot be re-parented");
        return;
    }
    if (!newParent)
        newParent = Engine::Get().sceneRoot();
    if (newParent == parent_)
        return;
    // Without this check the subtree would end up owning itself, cut off from the tree.
    if (newParent == this || newParent->IsChildOf(this)) {
        Log::Error("Node::SetParent: '" + name + "' cannot become a child of its own subtree");
        return;
    }
    // From here until the push_back below, self is the node's only owner. The node becomes the
    // last child of its new parent.
    std::unique_ptr<Node> self = parent_->DetachChild(this);
    if (!self)
        return;
    parent_ = newParent;
    newParent->children_.push_back(std::move(self));
    if (newParent->destroyed_)
        MarkDestroyed(); // freed with its new parent at the end of the frame
    // Hooks run only if the effective state differs, so a move between two active parents runs
    // none.
    RefreshActive(newParent->activeInHierarchy_);
}

std::unique_ptr<Node> Node::DetachChild(Node* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end())
        return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    return owned;
}

Node* Node::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

int Node::GetSiblingIndex() const {
    if (!parent_)
        return 0;
    const auto& sib = parent_->children_;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this)
            return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!parent_)
        return;
    auto& sib = parent_->children_;
    int from = GetSiblingIndex();
    // Out-of-range values go to the nearest end. The list holds at least this node, so the upper
    // bound is never below 0.
    int to = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
    if (from == to)
        return;
    std::unique_ptr<Node> self = std::move(sib[static_cast<size_t>(from)]);
    sib.erase(sib.begin() + from);
    // The index is the final place, counted after the removal: moving A to 2 in A, B, C, D leaves
    // B, C, D, and inserting at 2 gives B, C, A, D.
    sib.insert(sib.begin() + to, std::move(self));
}

void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

void Node::SetAsLastSibling() {
    if (parent_)
        SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

// Each step takes the first live child of that name and never goes back to try another. If two
// children are called "A" and only the second has a "B", "A/B" gives null. An empty path gives
// null too, while "A/" finds A.
Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    if (path.empty())
        return nullptr;
    while (cur && !path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Node* next = nullptr;
        for (const auto& c : cur->children_)
            if (!c->destroyed_ && c->name == part) {
                next = c.get();
                break;
            }
        cur = next;
    }
    return const_cast<Node*>(cur);
}

Node* Node::FindInChildren(std::string_view childName, bool includeInactive) {
    Node* found = nullptr;
    VisitSubtree(includeInactive, [&](Node& n) {
        if (n.name == childName)
            found = &n;
        return found == nullptr;
    });
    return found;
}

std::string Node::GetPath() const {
    if (!parent_ || isRoot_)
        return name;
    // The root's own name is left out of the path.
    if (parent_->isRoot_)
        return name;
    return parent_->GetPath() + "/" + name;
}

bool Node::IsChildOf(const Node* ancestor) const {
    // Starts at the parent, so a node is not a child of itself; SetParent tests that case
    // separately.
    for (const Node* n = parent_; n; n = n->parent_)
        if (n == ancestor)
            return true;
    return false;
}

void Node::DestroyChildren() {
    for (auto& c : children_)
        Destroy(c.get());
}

namespace {
// The result says whether to go on. A skipped node returns true, which leaves out its whole
// subtree but continues with its siblings; a false from the visitor unwinds the entire walk.
bool Visit(Node& n, bool includeInactive, const std::function<bool(Node&)>& visit) {
    if (n.IsDestroyed() || (!includeInactive && !n.activeInHierarchy()))
        return true;
    if (!visit(n))
        return false;
    // Index walk: the visitor may add children.
    for (size_t i = 0; i < n.children().size(); ++i)
        if (!Visit(*n.children()[i], includeInactive, visit))
            return false;
    return true;
}
} // namespace

void Node::VisitSubtree(bool includeInactive, const std::function<bool(Node&)>& visit) {
    Visit(*this, includeInactive, visit);
}

void Node::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // The back pointer and the ownership are set before OnAttached, so the hook can use its node
    // and find itself there.
    raw->node = this;
    components_.push_back(std::move(component));
    raw->OnAttached();
}

Vector2 Node::ParentSize() const { return parent_ ? parent_->GetSize() : Vector2{}; }

Vector2 Node::GetSize() const {
    if (!parent_ || isRoot_)
        return sizeDelta;
    Vector2 ps = parent_->GetSize();
    // With equal anchors the size is just sizeDelta. Stretched from (0,0) to (1,1) in a 720x1280
    // parent, a sizeDelta of (-40,-20) gives 680x1260.
    return Vector2::Scale(ps, anchorMax - anchorMin) + sizeDelta;
}

Rect Node::GetLocalRect() const {
    Vector2 size = GetSize();
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vector2 Node::GetLocalPosition() const {
    if (!parent_ || isRoot_)
        return anchoredPosition;
    Vector2 ps = parent_->GetSize();
    // The Lerp at 0 yields anchorMin, so this is the anchor point measured from the parent's
    // minimum corner. In a 720x1280 parent with a centred pivot, anchors at (1,1) and an offset of
    // (-50,-30) give (720,1280) - (360,640) + (-50,-30) = (310,610).
    Vector2 ref = Vector2::Scale(ps, Vector2::Lerp(anchorMin, anchorMax, 0.f) + Vector2::Scale(anchorMax - anchorMin, pivot));
    return ref - Vector2::Scale(parent_->pivot, ps) + anchoredPosition;
}

void Node::SetLocalPosition(Vector2 p) {
    Vector2 cur = GetLocalPosition();
    // The offset enters the local position unscaled, so adding the difference lands exactly on p
    // and leaves the anchors alone.
    anchoredPosition += p - cur;
}

Affine2 Node::GetLocalMatrix() const { return Affine2::TRS(GetLocalPosition(), localRotation, localScale); }

Affine2 Node::GetWorldMatrix() const {
    Affine2 m = GetLocalMatrix();
    // Each ancestor multiplies from the left, so a point passes through the node's own transform
    // first and the root's last.
    for (const Node* n = parent_; n; n = n->parent_)
        m = n->GetLocalMatrix() * m;
    return m;
}

Vector2 Node::GetWorldPosition() const { return GetWorldMatrix().Apply({0.f, 0.f}); }

void Node::GetWorldCorners(Vector2 out[4]) const {
    Affine2 m = GetWorldMatrix();
    Rect r = GetLocalRect();
    out[0] = m.Apply({r.x, r.y});
    out[1] = m.Apply({r.x, r.y + r.height});
    out[2] = m.Apply({r.x + r.width, r.y + r.height});
    out[3] = m.Apply({r.x + r.width, r.y});
}

void Node::GetScreenCorners(Vector2 out[4]) const {
    const Camera* cam = Camera::ui();
    GetWorldCorners(out);
    for (int i = 0; i < 4; ++i)
        out[i] = cam->WorldToScreenPoint(out[i]);
}

Rect Node::GetScreenRect() const {
    Vector2 c[4];
    GetScreenCorners(c);
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    // All four corners count, because under rotation any of them can be the outermost.
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, c[i].x);
        maxX = std::max(maxX, c[i].x);
        minY = std::min(minY, c[i].y);
        maxY = std::max(maxY, c[i].y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

namespace {
bool InsideOwnRect(const Node& n, Vector2 world) {
    Affine2 inv;
    // The point is taken back into local space, so rotated rects are tested by their true shape. A
    // matrix with no inverse, as with a scale of 0, contains nothing.
    if (!n.GetWorldMatrix().Inverse(inv))
        return false;
    return n.GetLocalRect().Contains(inv.Apply(world));
}
} // namespace

bool Node::ContainsScreenPoint(Vector2 screenPoint, const Camera* camera) const {
    if (!camera)
        camera = Camera::ui();
    Vector2 world = camera->ScreenToWorldPoint(screenPoint);
    if (!InsideOwnRect(*this, world))
        return false;
    // A masking ancestor hides what lies outside its rect, so an item scrolled out of a masked
    // list is not hit there.
    for (const Node* n = parent_; n; n = n->parent_)
        if (n->GetComponent<RectMask>() && !InsideOwnRect(*n, world))
            return false;
    return true;
}

} // namespace hero
