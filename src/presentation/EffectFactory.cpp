/*
 * Keeps a pool of prebuilt, hidden nodes per effect name and lends them in rotation. SetEffect
 * fills Effects and EffectIdxs together, and GetEffect relies on each pool having its index.
 * SetClear brings the surviving nodes home but leaves the indexes where they were.
 */
#include "presentation/EffectFactory.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

namespace hero {

namespace {

Node* MakeCopy(const EffectTemplate& t, Node* parent) {
    Node* n = Node::Create(t.name, parent);
    if (t.build)
        t.build(*n);
    n->SetActive(false);
    return n;
}

} // namespace

void EffectFactory::SetEffect(const EffectTemplate* _template, int count) {
    if (!_template)
        return;
    if (_template->name.empty()) {
        Log::Warn("EffectFactory: a template without a name is not pooled");
        return;
    }
    auto it = Effects.find(_template->name);
    if (it != Effects.end()) {
        // Only the empty references are refilled; count is ignored for a known name.
        for (NodeRef& ref : it->second)
            if (!ref.Get())
                ref = NodeRef(MakeCopy(*_template, node));
        return;
    }
    std::vector<NodeRef> copies;
    for (int i = 0; i < count; ++i)
        copies.emplace_back(MakeCopy(*_template, node));
    Effects.emplace(_template->name, std::move(copies));
    EffectIdxs[_template->name] = 0;
}

Node* EffectFactory::GetEffect(const EffectTemplate* _template) {
    return _template ? GetEffect(std::string_view(_template->name)) : nullptr;
}

// The node is returned as it is, neither activated nor moved; that is left to the caller.
Node* EffectFactory::GetEffect(std::string_view name) {
    auto it = Effects.find(name);
    if (it == Effects.end() || it->second.empty())
        return nullptr;
    int& idx = EffectIdxs.find(name)->second;
    int size = static_cast<int>(it->second.size());
    // An instance lost with a scene it was lent to is skipped.
    for (int tries = 0; tries < size; ++tries) {
        Node* n = it->second[static_cast<size_t>(idx)].Get();
        // Advanced before the check, so lost instances are passed over too: with size 3, index 2
        // goes to 0.
        idx = (idx + 1) % size;
        if (n)
            return n;
    }
    return nullptr;
}

void EffectFactory::SetClear() {
    for (auto& [tmpl, copies] : Effects)
        for (NodeRef& ref : copies)
            if (Node* n = ref.Get()) {
                n->SetParent(node);
                n->SetActive(false);
            }
}

} // namespace hero
