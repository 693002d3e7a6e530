// The local save file: the wrapper, then the save record. A record that decodes encodes to bytes
// that decode to the same record.
#include <cstdint>
#include <optional>

#include "fuzz/FuzzCheck.h"
#include "state/LocalData.h"
#include "tables/CacheFile.h"

using namespace hero;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::optional<Bytes> payload = CacheFile::Unwrap(data, size, &error);
    if (!payload) {
        FUZZ_CHECK(!error.empty(), "a refused file without a reason");
        return 0;
    }
    std::optional<LocalData::SaveRecord> record = LocalData::DecodeRecord(*payload, &error);
    if (!record) {
        FUZZ_CHECK(!error.empty(), "a refused record without a reason");
        return 0;
    }
    Bytes encoded = LocalData::EncodeRecord(*record);
    std::optional<LocalData::SaveRecord> again = LocalData::DecodeRecord(encoded, &error);
    FUZZ_CHECK(again.has_value(), "an encoded record does not decode: %s", error.c_str());
    // Compared as bytes, so a NaN read from the file still counts as the same value.
    FUZZ_CHECK(LocalData::EncodeRecord(*again) == encoded, "the record changed through an encode and a decode");
    FUZZ_CHECK(again->offers.size() == record->offers.size(), "offers lost");
    return 0;
}
