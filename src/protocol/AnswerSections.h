#pragma once
#include <functional>
#include <optional>
#include <string>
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
}
