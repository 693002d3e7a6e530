// The table cache files: the wrapper, then one of the rules tables (chosen by the first byte) on
// the payload. A file that unwraps wraps back to the same payload; a payload that loads is written
// back to a payload that loads to the same rows.
#include <cstdint>
#include <memory>
#include <optional>

#include "fuzz/FuzzCheck.h"
#include "tables/AttendanceRewardDB.h"
#include "tables/BoxDB.h"
#include "tables/CacheFile.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"
#include "tables/ItemDB.h"
#include "tables/MonsterDB.h"
#include "tables/QuestDB.h"
#include "tables/RankRewardDB.h"
#include "tables/ShopDB.h"
#include "tables/TickerDB.h"
#include "tables/UpgradeDB.h"

namespace {

using namespace hero;

template <class T>
void RoundTrip(const Bytes& payload) {
    T first(TableLoad::None);
    std::string error;
    if (!first.LoadDataFromStream(payload, &error)) {
        FUZZ_CHECK(!error.empty(), "a refused payload without a reason");
        return;
    }
    std::optional<Bytes> written = first.GetDataStream();
    FUZZ_CHECK(written.has_value(), "a loaded table could not be written back");
    T second(TableLoad::None);
    FUZZ_CHECK(second.LoadDataFromStream(*written, &error), "a written table does not load: %s", error.c_str());
    std::optional<Bytes> again = second.GetDataStream();
    FUZZ_CHECK(again.has_value() && *again == *written, "the rows changed through a write and a load");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t which = data[0] % 11;
    std::string error;
    std::optional<Bytes> payload = CacheFile::Unwrap(data + 1, size - 1, &error);
    if (!payload) {
        FUZZ_CHECK(!error.empty(), "a refused file without a reason");
        return 0;
    }
    Bytes rewrapped = CacheFile::Wrap(*payload);
    std::optional<Bytes> back = CacheFile::Unwrap(rewrapped);
    FUZZ_CHECK(back.has_value() && *back == *payload, "wrap and unwrap changed the payload");

    switch (which) {
    case 0: RoundTrip<AttendanceRewardDB>(*payload); break;
    case 1: RoundTrip<BoxDB>(*payload); break;
    case 2: RoundTrip<ConfigDB>(*payload); break;
    case 3: RoundTrip<EquipDB>(*payload); break;
    case 4: RoundTrip<ItemDB>(*payload); break;
    case 5: RoundTrip<MonsterDB>(*payload); break;
    case 6: RoundTrip<QuestDB>(*payload); break;
    case 7: RoundTrip<RankRewardDB>(*payload); break;
    case 8: RoundTrip<ShopDB>(*payload); break;
    case 9: RoundTrip<UpgradeDB>(*payload); break;
    default: RoundTrip<TickerDB>(*payload); break;
    }
    return 0;
}
