#pragma once
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tables/OrderedMap.h"
#include "tables/RowCodec.h"
#include "tables/mDB.h"

namespace hero {

// Reads one JSON row through the row's field list (the same list the cache layout comes from),
// walking the row object once: fields are looked for from where the previous one was found, so
// rows that list their fields in field-list order cost one comparison a field.
class RowJson {
public:
    template <class Row>
    static void Read(const JsonValue& e, Row& row, std::vector<JsonMember>& members) {
        e.Members(members);
        Reader r{members};
        Row::Fields(row, r);
    }

private:
    struct Reader {
        const std::vector<JsonMember>& members;
        size_t next = 0;

        // Names are unique within a row (the server writes objects, not key lists).
        JsonRef Find(std::string_view name) {
            const size_t n = members.size();
            if (next < n && members[next].key == name)
                return members[next++].value;
            for (size_t i = 0; i < n; ++i)
                if (members[i].key == name) {
                    next = i + 1;
                    return members[i].value;
                }
            return JsonRef{};
        }

        void operator()(const char* n, int32_t& v) { v = Find(n).AsInt(); }
        void operator()(const char* n, int64_t& v) { v = Find(n).AsLong(); }
        void operator()(const char* n, float& v) { v = Find(n).AsFloat(); }
        void operator()(const char* n, std::string& v) { v = Find(n).AsStringView(); }
        void operator()(const char* n, int64_t& v, JsonInt32) { v = Find(n).AsInt(); }
        void operator()(const char* n, std::string& v, JsonRawText) { v = Find(n).ToString(); }
        void operator()(const char* n, std::string& v, JsonSpaceOrText) {
            JsonRef value = Find(n);
            if (!value.IsString() || value.AsStringView().empty())
                v.assign(1, ' '); // not `= " "`: GCC 12 warns falsely about that inlined copy
            else
                v = value.ToString();
        }
    };
};

// The one implementation of the three rebuild operations, shared by the ten rules tables.
// A table names its rows and their key once:
//     static constexpr auto ROWS = &MonsterDB::Monsters;          // OrderedMap<Key, Row> or vector<Row>
//     static constexpr auto KEY = &MonsterMember::monsterUID;     // omitted for a plain list
// and may add, as members the base can reach:
//     std::optional<std::string> Adopt(Rows&& rows);  // takes the rows read; an error keeps the old ones
//     void AfterInitDB();                             // after a rebuild from an answer was saved
// Rows are read into fresh containers and adopted only once the whole section or payload was read.
template <class Derived>
class TableDB : public mDB {
public:
    using mDB::mDB;

    std::optional<std::string> InitDB(const JsonValue& _json) override {
        RowsOf<Derived> rows;
        std::vector<JsonMember> members;
        auto failure = ForEachJsonRow(_json, Derived::JSON_KEY, [&](const JsonValue& e, std::string& id) {
            typename RowsInfo<RowsOf<Derived>>::Row row{};
            RowJson::Read(e, row, members);
            return Add(rows, std::move(row), &id);
        });
        if (failure)
            return failure;
        if (auto error = Self().Adopt(std::move(rows)))
            return std::string(Derived::JSON_KEY) + ": " + *error;
        Version = VersionAt(_json, DataVersion);
        // The disk write must not hold up the frame that applies the answer.
        std::optional<std::string> saved;
        if (!SaveFileLater())
            saved = std::string(Self().TableName()) + ": nothing to save";
        Self().AfterInitDB();
        return saved;
    }

    bool LoadDataFromStream(const Bytes& _data, std::string* error = nullptr) override {
        return LoadDataFromView(_data.data(), _data.size(), error);
    }

    bool LoadDataFromView(const uint8_t* data, size_t size, std::string* error = nullptr) override {
        RowsOf<Derived> rows;
        int version = -1;
        using Row = typename RowsInfo<RowsOf<Derived>>::Row;
        auto next = [&](size_t count) -> Row& {
            if (RowsInfo<RowsOf<Derived>>::Count(rows) == 0)
                RowsInfo<RowsOf<Derived>>::Reserve(rows, count);
            return AppendLast(rows);
        };
        if (!ReadPayload<Row>(data, size, version, next, [&] { return IndexLast(rows); }, error))
            return false;
        if (auto e = Self().Adopt(std::move(rows)))
            return Fail(error, *e);
        Version = version;
        return true;
    }

    std::optional<Bytes> GetDataStream() const override {
        const auto& rows = Self().*Derived::ROWS;
        using Row = typename RowsInfo<RowsOf<Derived>>::Row;
        return BuildPayload<Row>(Version, rows, RowsInfo<RowsOf<Derived>>::Count(rows));
    }

    const char* JsonKey() const override { return Derived::JSON_KEY; }
    size_t RowCount() const override { return RowsInfo<RowsOf<Derived>>::Count(Self().*Derived::ROWS); }

protected:
    // The defaults of the two hooks.
    template <class Rows>
    std::optional<std::string> Adopt(Rows&& rows) {
        Self().*Derived::ROWS = std::forward<Rows>(rows);
        return std::nullopt;
    }
    void AfterInitDB() {}

private:
    template <class D>
    using RowsOf = std::remove_cvref_t<decltype(std::declval<D&>().*D::ROWS)>;

    template <class C>
    struct RowsInfo;
    template <class K, class R>
    struct RowsInfo<OrderedMap<K, R>> {
        using Row = R;
        static void Reserve(OrderedMap<K, R>& c, size_t n) { c.Reserve(n); }
        static size_t Count(const OrderedMap<K, R>& c) { return c.Size(); }
    };
    template <class R>
    struct RowsInfo<std::vector<R>> {
        using Row = R;
        static void Reserve(std::vector<R>& c, size_t n) { c.reserve(n); }
        static size_t Count(const std::vector<R>& c) { return c.size(); }
    };

    // Adds a row under its key; false for a repeated key. `id` (for the error text) gets the key.
    template <class K, class R>
    static bool Add(OrderedMap<K, R>& rows, R&& row, std::string* id) {
        K key = static_cast<K>(row.*Derived::KEY);
        if (id) {
            if constexpr (std::is_same_v<K, std::string>)
                *id = "\"" + key + "\"";
            else
                *id = std::to_string(key);
        }
        return rows.Add(key, std::move(row));
    }
    template <class R>
    static bool Add(std::vector<R>& rows, R&& row, std::string*) {
        rows.push_back(std::move(row));
        return true;
    }
    // A new last row to read into, then kept under its key (false for a repeated key).
    template <class K, class R>
    static R& AppendLast(OrderedMap<K, R>& rows) { return rows.AppendLast(); }
    template <class K, class R>
    static bool IndexLast(OrderedMap<K, R>& rows) {
        return rows.IndexLast(static_cast<K>(rows.At(rows.Size() - 1).second.*Derived::KEY));
    }
    template <class R>
    static R& AppendLast(std::vector<R>& rows) { return rows.emplace_back(); }
    template <class R>
    static bool IndexLast(std::vector<R>&) { return true; }

    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

} // namespace hero
