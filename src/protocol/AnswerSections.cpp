#include "protocol/AnswerSections.h"

#include "platform/process/ProcessState.h"

namespace hero {

AnswerSections& GetAnswerSections() {
    static AnswerSections sections;
    return sections;
}

namespace {
// Whoever connects the tables and collections installs them again after a reset.
const ResetHook resetHook{ResetPhase::Protocol, [] { GetAnswerSections() = AnswerSections{}; }};
} // namespace

} // namespace hero
