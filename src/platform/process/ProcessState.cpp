#include "platform/process/ProcessState.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace hero {
namespace {

// Built on first use: registrations run during static initialisation, in no fixed file order.
std::vector<std::pair<ResetPhase, ProcessState::ResetFn>>& Hooks() {
    static std::vector<std::pair<ResetPhase, ProcessState::ResetFn>> hooks;
    return hooks;
}

} // namespace

void ProcessState::OnReset(ResetPhase phase, ResetFn fn) {
    auto& hooks = Hooks();
    auto same = [fn](const auto& h) { return h.second == fn; };
    if (fn && std::none_of(hooks.begin(), hooks.end(), same))
        hooks.emplace_back(phase, fn);
}

void ProcessState::Reset(ResetScope scope) {
    const ResetPhase last = scope == ResetScope::All ? ResetPhase::Configuration : ResetPhase::Tables;
    // A copy: a reset may construct a singleton whose file registers late.
    const auto hooks = Hooks();
    for (int p = 0; p <= static_cast<int>(last); ++p)
        for (const auto& [phase, fn] : hooks)
            if (static_cast<int>(phase) == p)
                fn();
}

} // namespace hero
