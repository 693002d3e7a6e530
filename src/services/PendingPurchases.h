#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hero {

// Store purchases that were paid but not yet answered by the game server, kept in the data
// folder ("BillingPending.dat") so a lost connection or a killed game loses no paid purchase.
// The file holds receipts, so it is encrypted (AES with the protocol key, Base64) and readable
// by the owner only; it is replaced atomically on every change.
class PendingPurchases {
public:
    static constexpr const char* FILE_NAME = "BillingPending.dat";

    struct Entry {
        int64_t memberUID = -1;
        int64_t orderNo = 0;
        std::string productId;
        std::string transactionId;
        std::string signedData;
        std::string signature;
    };

    // The entries in the file; a missing file is empty, a damaged one is logged and read as empty.
    static std::vector<Entry> Load();
    // Adds or replaces (same order number and member) an entry. False when it could not be written.
    static bool Add(const Entry& entry);
    static bool Remove(int64_t memberUID, int64_t orderNo);
    static std::string FilePath();

private:
    static bool Save(const std::vector<Entry>& entries);
    // Moves an unreadable file out of the way, keeping its bytes.
    static void SetAside();
};

} // namespace hero
