#pragma once

namespace hero {

// The order in which process-wide state is dropped: what holds references into a later phase
// goes first (the battle client's worker posts into the scene tree; the tree holds behaviours
// that reach every singleton; the protocol holds the profile that the state's hooks read; the
// state reads the tables).
enum class ResetPhase { Battle, Scenes, Services, Protocol, State, Tables, Configuration };

// How far a reset goes: everything, or everything but the configuration (settings and device id
// as a restarted process would read them again).
enum class ResetScope { All, KeepConfiguration };

// One reset of every process-wide singleton, for tests and a restart in place. Each singleton
// registers its own reset once, from its source file, so a new one joins without a list to keep.
class ProcessState {
public:
    using ResetFn = void (*)();
    // Registers `fn` in `phase`; registering the same function twice keeps one.
    static void OnReset(ResetPhase phase, ResetFn fn);
    // Runs every registered reset, phase by phase, each phase in registration order.
    static void Reset(ResetScope scope = ResetScope::All);
};

// Registers a reset at static initialisation: `const ResetHook hook{ResetPhase::State, &X::ResetInstance};`
// at namespace scope in the singleton's source file.
struct ResetHook {
    ResetHook(ResetPhase phase, ProcessState::ResetFn fn) { ProcessState::OnReset(phase, fn); }
};

} // namespace hero
