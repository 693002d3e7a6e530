/*
 * Keeps the process-wide set of answer hooks and checks the type of an answer's sections before
 * they are applied.
 */
#include "protocol/AnswerSections.h"

#include "platform/log/Log.h"
#include "platform/process/ProcessState.h"

namespace hero {

// Returns the same object each time; a reset empties its contents, so references stay valid but
// the hooks must be installed again.
AnswerSections& GetAnswerSections() {
    static AnswerSections sections;
    return sections;
}

namespace {
// Whoever connects the tables and collections installs them again after a reset.
const ResetHook resetHook{ResetPhase::Protocol, [] { GetAnswerSections() = AnswerSections{}; }};

const char* TypeName(JsonValue::Type type) {
    switch (type) {
    case JsonValue::Type::Absent: return "absent";
    case JsonValue::Type::Null: return "null";
    case JsonValue::Type::Bool: return "a boolean";
    case JsonValue::Type::Number: return "a number";
    case JsonValue::Type::String: return "a text";
    case JsonValue::Type::Array: return "an array";
    case JsonValue::Type::Object: return "an object";
    }
    return "unknown";
}

} // namespace

bool AnswerSectionUsable(const JsonValue& answer, std::string_view key, JsonValue::Type expected) {
    const JsonValue::Type type = answer[key].GetType();
    if (type == expected)
        return true;
    // An absent section is normal and is not logged. A text where a number is expected logs "is a
    // text, not a number".
    if (type != JsonValue::Type::Absent)
        Log::Warn("answer section \"" + std::string(key) + "\" is " + TypeName(type) + ", not " + TypeName(expected) +
                  "; read as absent");
    return false;
}

} // namespace hero
