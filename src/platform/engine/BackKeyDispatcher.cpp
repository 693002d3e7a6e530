/*
 * Keeps one process-wide stack of back-key handlers, stored bottom first, and offers a key press
 * from the last entry to the first until a handler returns true. Register appends an entry and
 * Raise moves one to the end, so position alone decides priority. Entries whose owner is gone are
 * dropped when the registry is next used by Register, Dispatch or Count.
 */
#include "platform/engine/BackKeyDispatcher.h"

#include <algorithm>
#include <vector>

#include "platform/engine/BehaviourRef.h"

namespace hero {

namespace {

struct Entry {
    BackKeyDispatcher::EntryId id;
    BehaviourRef<Behaviour> owner;
    BackKeyDispatcher::Handler handler;
};

struct Registry {
    std::vector<Entry> entries; // bottom first
    // Starts at 1 because Register returns 0 for a refusal. Reset does not rewind it, so an id
    // from before a reset cannot match a later entry.
    BackKeyDispatcher::EntryId next = 1;

    void Prune() {
        entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.owner.Get(); }),
                      entries.end());
    }
};

Registry& Reg() {
    static Registry r;
    return r;
}

} // namespace

BackKeyDispatcher::EntryId BackKeyDispatcher::Register(Behaviour* owner, Handler handler) {
    if (!owner || !handler)
        return 0;
    Registry& r = Reg();
    r.Prune();
    EntryId id = r.next++;
    r.entries.push_back({id, BehaviourRef<Behaviour>(owner), std::move(handler)});
    return id;
}

void BackKeyDispatcher::Unregister(EntryId id) {
    auto& e = Reg().entries;
    e.erase(std::remove_if(e.begin(), e.end(), [id](const Entry& x) { return x.id == id; }), e.end());
}

void BackKeyDispatcher::Raise(EntryId id) {
    auto& e = Reg().entries;
    auto it = std::find_if(e.begin(), e.end(), [id](const Entry& x) { return x.id == id; });
    // Rotating left by one keeps the order of the other entries: raising B in A, B, C gives A, C,
    // B.
    if (it != e.end())
        std::rotate(it, it + 1, e.end());
}

bool BackKeyDispatcher::Dispatch() {
    Registry& r = Reg();
    r.Prune();
    // A handler may register, raise or remove entries: walk a snapshot of the ids, top first.
    std::vector<EntryId> order;
    for (auto it = r.entries.rbegin(); it != r.entries.rend(); ++it)
        order.push_back(it->id);
    for (EntryId id : order) {
        // Looked up again by id because an earlier handler may have removed the entry or made the
        // vector move its storage.
        auto it = std::find_if(r.entries.begin(), r.entries.end(), [id](const Entry& x) { return x.id == id; });
        if (it == r.entries.end())
            continue;
        // A hidden panel does not take the key.
        Behaviour* owner = it->owner.Get();
        if (!owner || !owner->node->activeInHierarchy())
            continue;
        Handler handler = it->handler; // the entry may go away inside the call
        if (handler())
            return true;
    }
    return false;
}

int BackKeyDispatcher::Count() {
    Reg().Prune();
    return static_cast<int>(Reg().entries.size());
}

void BackKeyDispatcher::Reset() {
    Reg().entries.clear();
}

} // namespace hero
