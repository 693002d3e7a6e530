#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/PersistentService.h"
#include "platform/engine/Node.h"

namespace hero {

// What the effect pool copies: a name and a builder that fills a fresh node with the effect's
// parts. The name is the pool's key, so a screen that builds its templates anew on every load
// finds the pool it made the first time; the template itself need not outlive the call.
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

    // By template name.
    std::map<std::string, std::vector<NodeRef>, std::less<>> Effects;
    std::map<std::string, int, std::less<>> EffectIdxs;

    // Makes `count` hidden copies; nothing for a null or unnamed template. A name already
    // registered keeps its pool and size, and only instances lost with a scene they were lent
    // to are made again from this template.
    void SetEffect(const EffectTemplate* _template, int count);
    // The next instance of a template (wrapping), or null for a null or unknown template.
    Node* GetEffect(const EffectTemplate* _template);
    Node* GetEffect(std::string_view name);
    // Every instance back under the factory, hidden.
    void SetClear();
};

} // namespace hero
