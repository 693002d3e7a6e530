/*
 * Fills the shared list of news lines from the server's JSON array.
 */
#include "state/TickerList.h"

#include "platform/process/ProcessState.h"
#include "state/ListRebuild.h"

namespace hero {

std::unique_ptr<TickerList> TickerList::_instance;

TickerList& TickerList::Instance() {
    if (!_instance)
        _instance = std::make_unique<TickerList>();
    return *_instance;
}

// The lines go with the object; the next Instance() call starts with an empty list.
void TickerList::ResetInstance() { _instance.reset(); }

// Build's error text is returned as it is.
std::optional<std::string> TickerList::InitList(const JsonValue& array) {
    return ListRebuild::Build(array, ANSWER_KEY, Tickers);
}

namespace {
const ResetHook resetHook{ResetPhase::State, &TickerList::ResetInstance};
} // namespace

} // namespace hero
