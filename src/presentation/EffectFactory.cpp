#include "presentation/EffectFactory.h"

#include "platform/engine/Engine.h"

namespace hero {

void EffectFactory::SetEffect(const EffectTemplate* _template, int count) {
    if (!_template || Effects.count(_template))
        return;
    std::vector<NodeRef> copies;
    for (int i = 0; i < count; ++i) {
        Node* n = Node::Create(_template->name, node);
        if (_template->build)
            _template->build(*n);
        n->SetActive(false);
        copies.emplace_back(n);
    }
    Effects[_template] = std::move(copies);
    EffectIdxs[_template] = 0;
}

Node* EffectFactory::GetEffect(const EffectTemplate* _template) {
    auto it = Effects.find(_template);
    if (!_template || it == Effects.end() || it->second.empty())
        return nullptr;
    int& idx = EffectIdxs[_template];
    int size = static_cast<int>(it->second.size());
    // An instance lost with a scene it was lent to is skipped.
    for (int tries = 0; tries < size; ++tries) {
        Node* n = it->second[static_cast<size_t>(idx)].Get();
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
