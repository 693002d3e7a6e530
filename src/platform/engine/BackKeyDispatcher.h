#pragma once
#include <cstdint>
#include <functional>

namespace hero {

class Behaviour;

// The one place the back key goes. Popups, panels and scenes register a handler with the
// behaviour that owns it; the newest live entry is asked first, and a handler returns true when
// it took the key (false passes it to the entry below). Entries die with their owner, so a
// screen that is gone never sees the key; an owner on an inactive node is passed over. The engine dispatches once per frame on the back key,
// after input and scheduled calls and before Update, so nothing polls the key on its own.
class BackKeyDispatcher {
public:
    using EntryId = uint64_t;
    using Handler = std::function<bool()>;

    // Registers on top; returns the id to raise or remove it with (0 for a null owner).
    static EntryId Register(Behaviour* owner, Handler handler);
    static void Unregister(EntryId id);
    // Moves a live entry to the top (a popup that opens over panels registered after it).
    static void Raise(EntryId id);
    // Offers the key to the live entries from the top down; true when one took it.
    static bool Dispatch();
    // Live entries (for tests and the scripted runner's snapshot).
    static int Count();
    static void Reset();
};

} // namespace hero
