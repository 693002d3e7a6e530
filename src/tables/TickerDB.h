#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes/ByteStream.h"
#include "platform/json/Json.h"
#include "tables/OrderedMap.h"
#include "tables/mDB.h"

namespace hero {

// News lines by category. Same cache file format as the rules tables, but not one of them: its
// version is not sent to the server and no answer is dispatched to it, so it holds what its cache
// file holds.
class TickerDB {
public:
    static constexpr int TICKER_CATEGORY_NOTICE = 1;
    static constexpr int TICKER_CATEGORY_EVENT = 2;
    static constexpr int TICKER_CATEGORY_RANK = 3;
    // The answer's "dataVersion" position it reads (the quest table's).
    static constexpr int VERSION_POSITION = 4;
    static constexpr const char* FILE_NAME = "TickerDB.dat";
    static constexpr const char* JSON_KEY = "tickerDB";

    struct TickerMember {
        int32_t tickerUID = 0;
        int32_t tickerCategory = 0;
        std::string tickerMessage;

        template <class R, class V>
        static void Fields(R& r, V& v) {
            v("tickerUID", r.tickerUID);
            v("tickerCategory", r.tickerCategory);
            v("tickerMessage", r.tickerMessage);
        }
    };

    static TickerDB& Instance();
    static void ResetInstance();
    explicit TickerDB(TableLoad load = TableLoad::FromCacheFile);

    // Category -> its lines, categories in insertion order.
    OrderedMap<int, std::vector<TickerMember>> Tickers;
    int Version = -1;
    std::string FileSavePath;

    const char* TableName() const { return "TickerDB"; }
    std::optional<std::string> InitDB(const JsonValue& _json);
    bool LoadDataFromStream(const Bytes& _data, std::string* error = nullptr);
    // int version, int member count over all categories, members category by category.
    std::optional<Bytes> GetDataStream() const;
    void LoadFile();
    std::optional<std::string> SaveFile();
    size_t RowCount() const;

private:
    static std::unique_ptr<TickerDB> _instance;
};

} // namespace hero
