/*
 * Records which of a request's three handlers ran, how often and with what, so a test can check
 * that exactly one did.
 */
#pragma once
#include <optional>
#include <string>

#include "platform/json/Json.h"
#include "protocol/NetworkManager.h"

namespace hero::test {

// What one request's three handlers received.
struct Outcome {
    int successes = 0;
    int errors = 0;
    int fails = 0;
    std::optional<JsonValue> answer;
    // Keeps this value until the error handler runs.
    int code = -99;
    std::string message;

    int calls() const { return successes + errors + fails; }
    // The handlers hold this object's address, so it must stay in place until the last one has
    // run.
    NetworkManager::SuccessCallback Success() {
        return [this](const JsonValue& a) {
            ++successes;
            answer = a;
        };
    }
    NetworkManager::ErrorCallback Error() {
        return [this](int c, const std::string& m) {
            ++errors;
            code = c;
            message = m;
        };
    }
    NetworkManager::FailCallback Fail() {
        return [this](const std::string& m) {
            ++fails;
            message = m;
        };
    }
};

} // namespace hero::test
