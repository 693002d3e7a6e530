/*
 * Keeps the list of unanswered purchases as one encrypted JSON array that is rewritten as a whole.
 * Add and Remove both load the list, change it in memory and hand it to Save. An entry is
 * identified by its member and order number together. No copy is held between calls, so the file
 * is the sole state and each call reads it again.
 */
#include "services/PendingPurchases.h"

#include "platform/settings/TempPath.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/crypto/Cipher.h"
#include "platform/engine/Application.h"
#include "platform/log/Log.h"
#include "platform/settings/AppSettings.h"

namespace hero {

std::string PendingPurchases::FilePath() {
    const std::string& dir = Application::persistentDataPath();
    return (dir.empty() ? std::string(".") : dir) + "/" + FILE_NAME;
}

// Renames the file to its own name plus ".unreadable-" and the current time in seconds. Once that
// has worked, the next Load finds no file and starts from an empty list.
void PendingPurchases::SetAside() {
    // Paid receipts may be in it (say, under another cipher key): keep it for recovery rather
    // than let the next purchase write over it.
    std::string path = FilePath();
    std::string aside = path + ".unreadable-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    if (std::rename(path.c_str(), aside.c_str()) == 0)
        Log::Warn("PendingPurchases: kept the unreadable file as " + aside);
}

// Reading can change the disk: a file that fails to decrypt or is not a JSON array is moved away
// by SetAside before the empty list is returned.
std::vector<PendingPurchases::Entry> PendingPurchases::Load() {
    std::vector<Entry> out;
    std::ifstream in(FilePath(), std::ios::binary);
    if (!in)
        return out;
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string error;
    auto plain = Cipher::DecryptFromBase64(AppSettings::Instance().CryptoKey(), buffer.str(), &error);
    if (!plain) {
        Log::Error("PendingPurchases: the file cannot be read (" + error + ")");
        SetAside();
        return out;
    }
    // With exceptions switched off, a parse error gives a discarded value, which is not an array
    // and so takes the same branch as JSON of the wrong shape.
    nlohmann::json doc = nlohmann::json::parse(*plain, nullptr, false);
    if (!doc.is_array()) {
        Log::Error("PendingPurchases: the file is damaged");
        SetAside();
        return out;
    }
    for (const auto& e : doc) {
        if (!e.is_object())
            continue;
        // A field missing from the object takes the default given here, for example -1 for
        // memberUID.
        Entry entry;
        entry.memberUID = e.value("memberUID", int64_t{-1});
        entry.orderNo = e.value("orderNo", int64_t{0});
        entry.productId = e.value("productId", std::string());
        entry.transactionId = e.value("transactionId", std::string());
        entry.signedData = e.value("signedData", std::string());
        entry.signature = e.value("signature", std::string());
        out.push_back(std::move(entry));
    }
    return out;
}

bool PendingPurchases::Save(const std::vector<Entry>& entries) {
    std::string path = FilePath();
    // An empty list is stored as no file at all, which Load reads back as empty.
    if (entries.empty()) {
        std::remove(path.c_str());
        return true;
    }
    nlohmann::ordered_json doc = nlohmann::ordered_json::array();
    for (const Entry& e : entries)
        doc.push_back({{"memberUID", e.memberUID},
                       {"orderNo", e.orderNo},
                       {"productId", e.productId},
                       {"transactionId", e.transactionId},
                       {"signedData", e.signedData},
                       {"signature", e.signature}});
    // Encrypted before anything is written, so a key that cannot be used leaves the existing file
    // as it was.
    auto sealed = Cipher::EncryptToBase64(AppSettings::Instance().CryptoKey(), doc.dump());
    if (!sealed) {
        Log::Error("PendingPurchases: no usable key to protect the file");
        return false;
    }
    // The new content goes to a temporary file that then takes the old one's place by rename, so
    // an interrupted write does not leave a half-written list under the real name.
    std::string tmp = TempPath::For(path);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            Log::Error("PendingPurchases: cannot write " + tmp);
            return false;
        }
        // Narrowed to the owner before the first byte is written; the rename below carries these
        // rights over to the final file.
        chmod(tmp.c_str(), S_IRUSR | S_IWUSR);
        out << *sealed;
        // Flushed explicitly so that a write error, such as a full disk, shows in the check below;
        // the stream's destructor would hide it.
        out.flush();
        if (!out) {
            Log::Error("PendingPurchases: cannot write " + tmp);
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        Log::Error("PendingPurchases: cannot replace " + path);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Replacing an entry with the same key keeps a repeated Add for one order from producing two
// receipts.
bool PendingPurchases::Add(const Entry& entry) {
    std::vector<Entry> all = Load();
    bool replaced = false;
    for (Entry& e : all)
        if (e.memberUID == entry.memberUID && e.orderNo == entry.orderNo) {
            e = entry;
            replaced = true;
        }
    if (!replaced)
        all.push_back(entry);
    return Save(all);
}

bool PendingPurchases::Remove(int64_t memberUID, int64_t orderNo) {
    std::vector<Entry> all = Load();
    std::vector<Entry> kept;
    for (Entry& e : all)
        if (!(e.memberUID == memberUID && e.orderNo == orderNo))
            kept.push_back(std::move(e));
    // Equal sizes mean that nothing matched, which counts as success and needs no write. Moving
    // entries out of the old list does not change its size, so the comparison holds.
    if (kept.size() == all.size())
        return true;
    return Save(kept);
}

} // namespace hero
