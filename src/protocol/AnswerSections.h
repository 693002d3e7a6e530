#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/json/Json.h"
namespace hero {
struct DataVersion { int dataNo; int dataVersion; };
// Hooks through which the answer dispatch reaches the rules tables and collections, so the
// protocol layer does not depend on them.
struct AnswerSections {
    // The ten (dataNo, dataVersion) pairs, dataNo 1..10 in order, sent with every request; the
    // first call constructs every table (each loads its cache file).
    std::function<std::vector<DataVersion>()> dataVersions;
    // Applies the table sections present in the answer, in table order. Returns an error text on
    // the first failure; the dispatch then skips every later section and reports a fail.
    std::function<std::optional<std::string>(const JsonValue& answer)> applyTables;
    // Rebuilds the collections present in the answer, in collection order. Same failure rule.
    std::function<std::optional<std::string>(const JsonValue& answer)> applyCollections;
    // After "memberQuest" was applied (the hub refreshes its quest icons when live).
    std::function<void()> questChanged;
};
AnswerSections& GetAnswerSections();
// Whether the optional section `key` of an answer is there to apply: present and of the JSON type
// it must have. A null or a value of another type reads as absent, with one log line, so one odd
// section a server sends does not cost the player the whole answer.
bool AnswerSectionUsable(const JsonValue& answer, std::string_view key, JsonValue::Type expected);
}
