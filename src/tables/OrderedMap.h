#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "tables/TableMemory.h"

namespace hero {

// A map that enumerates its entries in the order they were added: the rules tables keep the order
// of the server's arrays, and their cache files are written in that order.
//
// The index is one flat array of entry positions probed linearly, not a node per key: a table of
// 10,000 rows loads with two allocations instead of ten thousand, and the keys live only in the
// entries.
template <class K, class V>
class OrderedMap {
public:
    using Entry = std::pair<K, V>;

    // False (and nothing changes) when the key is already present.
    bool Add(const K& key, V value) {
        Grow(entries.size() + 1, entries.size());
        size_t slot = Probe(key);
        if (slots[slot] != EMPTY)
            return false;
        slots[slot] = static_cast<uint32_t>(entries.size());
        entries.emplace_back(key, std::move(value));
        return true;
    }
    // Adding in two steps, for a reader that learns the key from the value it fills in place:
    // AppendLast() gives a new last value, visible only to enumeration until IndexLast(key) files
    // it under the key, or removes it and returns false when that key is already present.
    // (Not emplace_back() bare: clang 14 rejects the pair's default constructor for a row class
    // nested in its table, which the fuzz build would meet.)
    V& AppendLast() {
        return entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(), std::forward_as_tuple()).second;
    }
    bool IndexLast(K key) {
        const size_t last = entries.size() - 1;
        entries[last].first = std::move(key);
        Grow(entries.size(), last);
        size_t slot = Probe(entries[last].first);
        if (slots[slot] != EMPTY) {
            entries.pop_back();
            return false;
        }
        slots[slot] = static_cast<uint32_t>(last);
        return true;
    }
    // Replaces the value in place (keeping its position), or appends a new entry.
    void Set(const K& key, V value) {
        if (V* v = Find(key)) {
            *v = std::move(value);
            return;
        }
        Add(key, std::move(value));
    }
    const V* Find(const K& key) const {
        if (entries.empty())
            return nullptr;
        uint32_t at = slots[Probe(key)];
        return at == EMPTY ? nullptr : &entries[at].second;
    }
    V* Find(const K& key) { return const_cast<V*>(std::as_const(*this).Find(key)); }
    bool Contains(const K& key) const { return Find(key) != nullptr; }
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
        slots.clear();
    }
    // Room for n entries, backed by memory now (the row count of a payload is known up front).
    void Reserve(size_t n) {
        if (n > entries.capacity()) {
            entries.reserve(n);
            PrefaultForWrite(entries.data() + entries.size(), (n - entries.size()) * sizeof(Entry));
        }
        Grow(n, entries.size());
    }

    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }

private:
    static constexpr uint32_t EMPTY = UINT32_MAX;

    // The slot holding the key, or the empty slot where it would go. The array is a power of two
    // at most three quarters full, so a probe always ends.
    size_t Probe(const K& key) const {
        const size_t mask = slots.size() - 1;
        // std::hash of an integer is the integer itself; spread it over the high bits we keep.
        size_t i = (static_cast<uint64_t>(std::hash<K>{}(key)) * 0x9E3779B97F4A7C15ull >> 32) & mask;
        while (slots[i] != EMPTY && !(entries[slots[i]].first == key))
            i = (i + 1) & mask;
        return i;
    }
    // Room in the index for `count` entries; the first `indexed` entries are filed again.
    void Grow(size_t count, size_t indexed) {
        if (count * 4 <= slots.size() * 3)
            return;
        size_t capacity = 16;
        while (capacity * 3 < count * 4)
            capacity *= 2;
        std::vector<uint32_t> fresh;
        fresh.reserve(capacity);
        PrefaultForWrite(fresh.data(), capacity * sizeof(uint32_t));
        fresh.assign(capacity, EMPTY);
        slots = std::move(fresh);
        for (size_t e = 0; e < indexed; ++e)
            slots[Probe(entries[e].first)] = static_cast<uint32_t>(e);
    }

    std::vector<Entry> entries;
    std::vector<uint32_t> slots; // entry positions; EMPTY where none
};

} // namespace hero
