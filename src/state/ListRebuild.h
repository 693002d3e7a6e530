#pragma once
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/json/Json.h"

namespace hero {

// Rebuilds a collection from a JSON array into fresh containers and replaces the held ones only
// when the whole array was read, so a repeated id, an element that is not an object or a value
// that is not an array leaves the previous members in place.
class ListRebuild {
public:
    // The error text for a section value that is not an array, else none.
    static std::optional<std::string> NotAnArray(const JsonValue& value, const char* name) {
        if (value.IsArray())
            return std::nullopt;
        return std::string(name) + ": not an array";
    }

    // The error text for an element that is not a record, else none.
    static std::optional<std::string> NotAnObject(const JsonValue& element, const char* name, size_t index) {
        if (element.IsObject())
            return std::nullopt;
        return std::string(name) + ": element " + std::to_string(index) + " is not an object";
    }

    // A collection without a map.
    template <class Member>
    static std::optional<std::string> Build(const JsonValue& array, const char* name, std::vector<Member>& list) {
        if (auto error = NotAnArray(array, name))
            return error;
        std::vector<Member> fresh;
        fresh.reserve(array.Size());
        std::optional<std::string> failure;
        array.ForEach([&](const JsonValue& element) {
            if (!failure)
                failure = NotAnObject(element, name, fresh.size());
            if (!failure)
                fresh.emplace_back(element);
        });
        if (failure)
            return failure;
        list = std::move(fresh);
        return std::nullopt;
    }

    // A collection whose map holds the list's members by id; keyOf gives a member's id.
    template <class Member, class Key, class KeyOf>
    static std::optional<std::string> Build(const JsonValue& array, const char* name, std::vector<Member>& list,
                                            std::unordered_map<Key, Member*>& map, KeyOf keyOf) {
        if (auto error = NotAnArray(array, name))
            return error;
        std::vector<Member> fresh;
        fresh.reserve(array.Size());
        std::unordered_set<Key> seen;
        std::optional<std::string> failure;
        array.ForEach([&](const JsonValue& element) {
            if (failure)
                return;
            // A null or a number in place of a record would read as an all-zero member.
            if ((failure = NotAnObject(element, name, fresh.size())))
                return;
            Member member(element);
            Key key = keyOf(member);
            if (!seen.insert(key).second) {
                failure = std::string(name) + ": repeated id " + std::to_string(key) + " in element " +
                          std::to_string(fresh.size());
                return;
            }
            fresh.push_back(std::move(member));
        });
        if (failure)
            return failure;
        list = std::move(fresh);
        map.clear();
        map.reserve(list.size());
        for (Member& member : list)
            map.emplace(keyOf(member), &member);
        return std::nullopt;
    }
};

} // namespace hero
