#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/PersistentService.h"
#include "platform/engine/Node.h"

namespace hero {

// What the effect pool copies: a name and a builder that fills a fresh node with the effect's
// parts. Screens keep their templates for as long as they use the pool (their address is the key).
struct EffectTemplate {
    std::string name;
    std::function<void(Node& instance)> build;
};

// The process-wide pool of effect instances shared by the battle screens. Instances are handed
// out in turn, whether or not they still show.
class EffectFactory : public PersistentService<EffectFactory> {
public:
    static constexpr const char* NODE_NAME = "EffectFactory";
    // Instance and Ensure() (made on a new persistent node when there is none) from PersistentService.

    std::map<const EffectTemplate*, std::vector<NodeRef>> Effects;
    std::map<const EffectTemplate*, int> EffectIdxs;

    // Makes `count` hidden copies; nothing for a null or already registered template.
    void SetEffect(const EffectTemplate* _template, int count);
    // The next instance of a template (wrapping), or null for a null or unknown template.
    Node* GetEffect(const EffectTemplate* _template);
    // Every instance back under the factory, hidden.
    void SetClear();
};

} // namespace hero
