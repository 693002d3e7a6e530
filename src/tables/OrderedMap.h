#pragma once
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hero {

// A map that enumerates its entries in the order they were added: the rules tables keep the order
// of the server's arrays, and their cache files are written in that order.
template <class K, class V>
class OrderedMap {
public:
    using Entry = std::pair<K, V>;

    // False (and nothing changes) when the key is already present.
    bool Add(const K& key, V value) {
        if (index.count(key))
            return false;
        index.emplace(key, entries.size());
        entries.emplace_back(key, std::move(value));
        return true;
    }
    // Replaces the value in place (keeping its position), or appends a new entry.
    void Set(const K& key, V value) {
        auto it = index.find(key);
        if (it != index.end()) {
            entries[it->second].second = std::move(value);
            return;
        }
        Add(key, std::move(value));
    }
    const V* Find(const K& key) const {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &entries[it->second].second;
    }
    V* Find(const K& key) {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &entries[it->second].second;
    }
    bool Contains(const K& key) const { return index.count(key) != 0; }
    // The value, or a zeroed record (empty texts) when the key is absent.
    const V& Get(const K& key) const {
        static const V empty{};
        const V* v = Find(key);
        return v ? *v : empty;
    }
    const Entry& At(size_t position) const { return entries[position]; }
    size_t Size() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }
    void Clear() {
        entries.clear();
        index.clear();
    }
    void Reserve(size_t n) {
        entries.reserve(n);
        index.reserve(n);
    }

    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }

private:
    std::vector<Entry> entries;
    std::unordered_map<K, size_t> index;
};

} // namespace hero
