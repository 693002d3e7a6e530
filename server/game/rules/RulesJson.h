#pragma once
// Shared by the table readers of RulesData: file reading and lenient typed row reads.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace heroserver::rulesjson {

using ojson = nlohmann::ordered_json;

// Reads a JSON file; an error names the file and the reason.
inline bool ReadJson(const std::filesystem::path& path, ojson* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path.string();
        return false;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    *out = ojson::parse(buf.str(), nullptr, false);
    if (out->is_discarded()) {
        *error = path.string() + " is not valid JSON";
        return false;
    }
    return true;
}

inline int I(const ojson& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_number() ? it->get<int>() : 0;
}
inline std::int64_t L(const ojson& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}
inline float F(const ojson& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_number() ? it->get<float>() : 0.0f;
}
inline std::string S(const ojson& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The ids of one table; a repeated id is an error naming the table.
class IdSet {
public:
    explicit IdSet(std::string table) : table_(std::move(table)) {}
    bool Add(long long id, std::string* error) {
        if (seen_.insert(id).second) return true;
        *error = table_ + ".json: id " + std::to_string(id) + " appears twice";
        return false;
    }

private:
    std::string table_;
    std::set<long long> seen_;
};

} // namespace heroserver::rulesjson
