/*
 * Builds the game's protocol requests, posts them and applies each answer to the shared game state
 * before the caller's handler runs. A request method gathers its fields with Begin; Send gives
 * writes a request id, encodes the body and hands it to NetworkHandler together with a Pending
 * record. The reply returns through Deliver, which settles that record once, decodes the text and
 * passes it to ApplyAnswer or takes a fail path. openWrites_ remembers the ids of writes whose
 * answer was not read, so a repeat goes out under the same id. latest_ and the three OnProtocol
 * slots mirror the most recent Send.
 */
#include "protocol/NetworkManager.h"

#include <exception>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/crypto/Cipher.h"
#include "platform/engine/Device.h"
#include "platform/engine/RunnerEvents.h"
#include "platform/json/JsonRepair.h"
#include "platform/log/Log.h"
#include "platform/process/ProcessState.h"
#include "platform/settings/AppSettings.h"
#include "protocol/AnswerSections.h"
#include "protocol/Crypto.h"
#include "protocol/NetworkHandler.h"
#include "state/BossList.h"
#include "state/LocalData.h"
#include "tables/EquipDB.h"

namespace hero {

using nlohmann::ordered_json;

// One sent request: its handlers, kept apart from the slots so its answer reaches exactly them.
struct NetworkManager::Pending {
    // Stays empty when an answer comes in through OnProtocolSuccess or OnProtocolFail with no
    // request recorded in latest_.
    std::string protocol;
    std::string actionKey; // a write's: what it asks, without its id (see openWrites_)
    // Empty for reads. Deliver compares it with the open entry before closing that entry.
    std::string requestID;
    // Fixed at sending time: the endpoint may be switched while the transfer runs, and the answer
    // has to be read the way its request was written.
    bool crypto = true;
    // Set by the first Deliver; later deliveries of the same record return at once, so its
    // handlers run for one outcome.
    bool done = false;
    SuccessCallback onSuccess;
    ErrorCallback onError;
    FailCallback onFail;
};

namespace {

// A function-local static is built on first use, so the slot works even when it is reached during
// static initialisation of another source file.
std::unique_ptr<NetworkManager>& Slot() {
    static std::unique_ptr<NetworkManager> instance;
    return instance;
}

// "http://host:port" of a URL (everything before the path or query).
std::string HostOf(const std::string& url) {
    // The search for the path starts behind "://", otherwise the first slash of the scheme would
    // be taken for the path. Without a scheme it starts at 0.
    size_t scheme = url.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    return end == std::string::npos ? url : url.substr(0, end);
}

// Anything behind the host counts, a lone trailing slash or a query included, so WithPath leaves
// such a URL as it is.
bool HasPath(const std::string& url) { return HostOf(url).size() < url.size(); }

// A URL given without a path means the server's protocol path.
std::string WithPath(const std::string& url, const char* path) { return HasPath(url) ? url : url + path; }

// Thrown and caught within ApplyAnswer to leave the apply steps early. It is not a std::exception,
// so its own catch clause passes the reason on without the "could not be handled" prefix.
struct AnswerFailure {
    std::string reason;
};

// Not the game's seeded generator: two runs with one seed must never share an id.
std::string NewRequestId() {
    // The device is opened once and kept for later ids.
    static std::random_device device;
    static const char* const HEX = "0123456789abcdef";
    std::string id;
    // Four 32-bit words give eight digits each, 32 in all. The shift runs from the top four bits
    // down, so 0x1234ABCD is written "1234abcd".
    for (int word = 0; word < 4; ++word) {
        const uint32_t bits = device();
        for (int shift = 28; shift >= 0; shift -= 4)
            id += HEX[(bits >> shift) & 0xF];
    }
    return id;
}

// A store receipt is sent again at the next start when its answer was lost: its id follows
// from the receipt itself, so that sending is known as the same purchase.
std::string ReceiptRequestId(const ordered_json& params) {
    // The newline keeps the two parts apart, so a digit at the end of the signed data cannot be
    // read as the start of the order number.
    const std::string receipt = params.value("signedData", std::string()) + "\n" +
                                std::to_string(params.value("orderNo", int64_t(0)));
    // The MAC arrives as Base64 text and is decoded to raw bytes first. The fixed key "requestID"
    // makes this a repeatable digest of the receipt text.
    std::optional<std::string> mac = Cipher::Base64Decode(Cipher::HmacSha256Base64("requestID", receipt));
    // Without 16 bytes to use, the purchase still gets an id, but a random one that a later start
    // cannot reproduce.
    if (!mac || mac->size() < 16)
        return NewRequestId();
    static const char* const HEX = "0123456789abcdef";
    std::string id;
    // The first 16 bytes become 32 hex digits, the same length as NewRequestId gives.
    for (int i = 0; i < 16; ++i) {
        // The cast to unsigned matters: a plain char of 0xA7 may be negative and would index in
        // front of the digit table. As unsigned it gives 10 and 7, written "a7".
        const auto byte = static_cast<unsigned char>((*mac)[static_cast<size_t>(i)]);
        id += HEX[byte >> 4];
        id += HEX[byte & 0xF];
    }
    return id;
}

// Turns a request into the text that identifies its action in openWrites_. Two sendings match when
// the protocol, the member and every argument match. The fields keep their insertion order, so a
// request method that adds them in a fixed order gives the same text each time.
std::string ActionKey(const ordered_json& params) {
    ordered_json asked = params;
    // Both erased fields may differ between two sendings of one action: the id is what is being
    // looked up, and the table versions change when an answer brings new tables.
    asked.erase(NetworkManager::KEY_REQUEST_ID);
    asked.erase("dataVersion");
    // A text that is not UTF-8 fails later, where the body is written; the key must not throw.
    return asked.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

// Decides whether a request gets an id and a profile refresh after a failure. The list names the
// reads, so a protocol added later counts as a write until it is listed here; the name's ending
// plays no part. An empty name is no write.
bool NetworkManager::IsWrite(std::string_view protocol) {
    static constexpr std::string_view NOT_WRITES[] = {"protocolLogin", "protocolDBR", "protocolMemberDataR",
                                                      "protocolMemberAttendanceR", "protocolMemberRankListR",
                                                      "protocolMemberMailListR"};
    if (protocol.empty())
        return false;
    for (std::string_view p : NOT_WRITES)
        if (p == protocol)
            return false;
    return true;
}

// Returns the id to send this action under and stores its key in actionKey. While an earlier
// sending of the same action is open, its id is returned again, so a retry after a lost answer
// goes out as the same action; otherwise a new id is made and recorded.
std::string NetworkManager::RequestIdFor(const ordered_json& params, std::string* actionKey) {
    const auto now = std::chrono::steady_clock::now();
    // Expired entries go before the lookup, so an id older than OPEN_WRITE_KEPT is not reused. The
    // age counts from the first sending, as a reuse does not renew it; the steady clock keeps it
    // independent of changes to the device's time.
    std::erase_if(openWrites_, [now](const auto& entry) { return now - entry.second.since > OPEN_WRITE_KEPT; });
    *actionKey = ActionKey(params);
    auto it = openWrites_.find(*actionKey);
    if (it != openWrites_.end())
        return it->second.requestID;
    // openWrites_ lives in memory and is lost at a restart, so a purchase needs an id that can be
    // worked out again rather than remembered.
    const std::string id = params.value("requestProtocol", std::string()) == "protocolMemberBillingU"
                               ? ReceiptRequestId(params)
                               : NewRequestId();
    // Kept until the answer is read: a sending that ends without one leaves it for the next.
    openWrites_[*actionKey] = {id, now};
    return id;
}

NetworkManager& NetworkManager::Instance() {
    // A reference to the slot itself, so the manager made here is the one later calls find. After
    // ResetInstance the next call builds a new one, which reads the settings again.
    auto& slot = Slot();
    if (!slot)
        slot.reset(new NetworkManager());
    return *slot;
}

// Drops the profile, the open write ids and the handler slots with the manager. A transfer still
// running holds its own Pending and is delivered through whichever manager exists when it ends.
void NetworkManager::ResetInstance() {
    Slot().reset();
    // A new manager starts with a zero offset, as the first one did.
    ServerClock::ResetInstance();
}

NetworkManager::NetworkManager() {
    // The tables and the local save sit below this layer and do not know each other's owner:
    // the shop's offer roll weighs grades by the hero's attack (the profile lives here), and its
    // candidate pools follow every rebuild of the equipment table.
    LocalData::PlayerAttack = [] { return Instance().UserData.GetCurrentStatL(EquipDB::EQUIP_STAT_ATK); };
    // Both hooks look their instance up when called, not now. They stay valid after a reset, and
    // the constructor does not re-enter Instance() while the slot is still empty.
    EquipDB::onRowsReplaced = [] { LocalData::Instance().SetShopEquipEntry(); };
    const AppSettings& settings = AppSettings::Instance();
    // A URL from the settings may be a bare host or carry its own path; WithPath adds the protocol
    // path only to a bare host. An empty setting means the default host.
    std::string game = settings.Get(SETTING_GAME_URL, "");
    if (game.empty())
        game = std::string(DEFAULT_GAME_HOST) + PROTOCOL_PATH;
    JSON_PROTOCOL_URL_CRYPTO = WithPath(game, PROTOCOL_PATH);
    // Without a test setting the test endpoint shares the game URL's host. Its address is filled
    // in either way, so UseTestEndpoint can switch to it later.
    std::string test = settings.Get(SETTING_GAME_TEST_URL, "");
    JSON_PROTOCOL_URL_TEST = test.empty() ? HostOf(JSON_PROTOCOL_URL_CRYPTO) + PROTOCOL_TEST_PATH
                                          : WithPath(test, PROTOCOL_TEST_PATH);
    // Built from the host alone: a custom protocol path in the settings does not carry over to the
    // maintenance address.
    JSON_PROTOCOL_URL_MAINTENANCE = HostOf(JSON_PROTOCOL_URL_CRYPTO) + MAINTENANCE_PATH;
    // A test endpoint given in the settings is where the requests go, as plain JSON.
    JSON_PROTOCOL_URL = test.empty() ? JSON_PROTOCOL_URL_CRYPTO : JSON_PROTOCOL_URL_TEST;
}

void NetworkManager::SetServerBase(const std::string& base) {
    // Any path in the given base is dropped, unlike in the constructor, where a path from the
    // settings is kept.
    std::string host = HostOf(base);
    JSON_PROTOCOL_URL_CRYPTO = host + PROTOCOL_PATH;
    JSON_PROTOCOL_URL_TEST = host + PROTOCOL_TEST_PATH;
    JSON_PROTOCOL_URL_MAINTENANCE = host + MAINTENANCE_PATH;
    // Also returns to the encrypted endpoint, so UseTestEndpoint has to be called after this
    // method, not before.
    JSON_PROTOCOL_URL = JSON_PROTOCOL_URL_CRYPTO;
}

// Affects later sendings; a request already under way keeps the crypto flag stored in its Pending.
void NetworkManager::UseTestEndpoint(bool test) { JSON_PROTOCOL_URL = test ? JSON_PROTOCOL_URL_TEST : JSON_PROTOCOL_URL_CRYPTO; }

ServerTime NetworkManager::GetServerNow() const {
    return ServerClock::Instance().GetServerNow();
}

// ---------------------------------------------------------------- envelope

ordered_json NetworkManager::CommonParams() const {
    // An ordered object keeps the fields in the order they are added, which ActionKey relies on
    // for a repeatable text.
    ordered_json params = ordered_json::object();
    params["deviceID"] = Device::deviceUniqueIdentifier();
    params["apiVersion"] = API_VERSION;
    params["localCode"] = Device::systemLanguage();
    std::vector<DataVersion> versions;
    const AnswerSections& sections = GetAnswerSections();
    // The hook may build the tables and load their cache files on its first call, so the first
    // request can take longer to prepare than later ones.
    if (sections.dataVersions) {
        versions = sections.dataVersions();
    } else {
        // Without the tables hooked in the client holds none of them.
        for (int no = 1; no <= TABLE_COUNT; ++no)
            versions.push_back({no, -1});
    }
    // The name "dataVersion" appears twice: as the outer list and as a number within each entry,
    // for example {"dataNo":1,"dataVersion":-1}.
    ordered_json list = ordered_json::array();
    for (const DataVersion& v : versions) {
        ordered_json entry = ordered_json::object();
        entry["dataNo"] = v.dataNo;
        entry["dataVersion"] = v.dataVersion;
        list.push_back(std::move(entry));
    }
    params["dataVersion"] = std::move(list);
    return params;
}

// Starts the parameters of one request: the common fields, the protocol name and, if asked, the
// member id as it stands in UserData now. The protocol name has to be in here because Send reads
// it back to label the request and to choose between read and write.
ordered_json NetworkManager::Begin(const char* protocol, bool withMember) const {
    ordered_json params = CommonParams();
    params["requestProtocol"] = protocol;
    if (withMember)
        params["memberUID"] = UserData.memberUID;
    return params;
}

std::string NetworkManager::GetParamsString(const ordered_json& params) const {
    // Throws when a text in the parameters is not valid UTF-8; Send catches that and reports it as
    // a fail.
    std::string text = params.dump();
    if (!IsCryptoEndpoint())
        return text;
    // An encryption failure becomes an empty body. Plain JSON is never empty, so Send can tell the
    // two apart by that alone.
    return Crypto::AesEncrypt(text).value_or(std::string());
}

namespace {

std::optional<JsonValue> DecodeAnswer(const std::string& body, bool crypto, std::string* error) {
    // A byte-order mark some servers put in front of a text body is no part of the answer.
    const std::string_view text = JsonRepair::StripBom(body);
    if (text.size() != body.size())
        Log::Warn("the answer body began with a byte-order mark; dropped");
    // Declared outside the branch because the view below points into it once the body is
    // decrypted, and it has to live until the parse is done.
    std::string plain;
    std::string_view json = text;
    if (crypto) {
        std::string why;
        // An empty encrypted body fails in this step, which is why only the plain branch tests for
        // emptiness itself.
        std::optional<std::string> decoded = Crypto::AesDecrypt(text, &why);
        if (!decoded) {
            if (error)
                *error = why;
            return std::nullopt;
        }
        plain = std::move(*decoded);
        json = plain;
    } else if (text.empty()) {
        if (error)
            *error = "the body is empty";
        return std::nullopt;
    }
    std::string why;
    JsonValue::Repairs repairs;
    // Parsing may mend small damage and report it in repairs, so one bad character need not cost
    // the whole answer. Each mend is logged, since the text read then differs from the text sent.
    std::optional<JsonValue> value = JsonValue::ParseRepaired(json, &why, &repairs);
    if (value && repairs.Any()) {
        std::string what;
        auto add = [&](const std::string& part) { what += (what.empty() ? "" : ", ") + part; };
        if (repairs.bom)
            add("a byte-order mark dropped");
        if (repairs.badBytes > 0)
            add(std::to_string(repairs.badBytes) + " bad UTF-8 sequence(s) read as U+FFFD");
        if (repairs.loneSurrogates > 0)
            add(std::to_string(repairs.loneSurrogates) + " lone surrogate escape(s) read as U+FFFD");
        Log::Warn("the answer was mended before reading: " + what);
    }
    // The error text is written on failure only and may be left out by the caller.
    if (!value && error)
        *error = why.empty() ? std::string("the body is not JSON") : why;
    return value;
}

} // namespace

std::optional<JsonValue> NetworkManager::GetResultJson(const std::string& text, std::string* error) const {
    // Reads by the endpoint in force now. Deliver uses the flag stored with the request instead,
    // as the endpoint may have changed since.
    return DecodeAnswer(text, IsCryptoEndpoint(), error);
}

// ---------------------------------------------------------------- answers

namespace {

// Ends a request as failed: log, runner event, then the caller's handler. The message goes to the
// caller and the reason to the log and event; they differ on a time-out, where the message is
// empty and the reason says "no answer in time".
void ReportFail(const std::string& protocol, const std::string& message, const std::string& reason,
                const NetworkManager::FailCallback& onFail) {
    Log::Warn("request " + protocol + " failed: " + reason);
    RunnerEvents::RequestFailed(protocol, reason);
    if (!onFail)
        return;
    // An exception from the handler stops here and is logged. Most fails are reported from within
    // a network callback, where it would otherwise travel up into the code running the transfer.
    try {
        onFail(message);
    } catch (const std::exception& e) {
        Log::Error("request " + protocol + ": the fail handler failed: " + e.what());
    } catch (...) {
        Log::Error("request " + protocol + ": the fail handler failed");
    }
}

} // namespace

// Applies the answer's sections in a fixed order and only then looks at the result code, so
// onSuccess and onError both see the updated state. An error code does not stop the sections from
// being applied. When a step fails, the later ones are skipped and onFail is called, but what was
// applied before it stays.
void NetworkManager::ApplyAnswer(const JsonValue& answer, const std::string& protocol, SuccessCallback onSuccess,
                                 ErrorCallback onError, FailCallback onFail) {
    // Filled by whichever catch clause runs. The normal path returns inside the try block, so
    // reaching the end of the method means there is a failure to report.
    std::string failure;
    try {
        if (!answer.IsObject())
            throw AnswerFailure{"the answer is not a JSON object"};

        if (AnswerSectionUsable(answer, "memberData", JsonValue::Type::Object))
            UserData.SetData(answer["memberData"]);

        // Each hook is optional, so the protocol layer also runs with no tables or collections
        // attached. An error text from a hook is turned into a throw, which skips the quest, the
        // clock and the result code.
        const AnswerSections& sections = GetAnswerSections();
        if (sections.applyTables)
            if (std::optional<std::string> error = sections.applyTables(answer))
                throw AnswerFailure{*error};
        if (sections.applyCollections)
            if (std::optional<std::string> error = sections.applyCollections(answer))
                throw AnswerFailure{*error};

        // An absent quest is passed over silently, while a null exists and is therefore logged as
        // unusable.
        JsonValue memberQuest = answer["memberQuest"];
        if (memberQuest.Exists()) {
            if (mQuestData.SetData(memberQuest)) {
                if (sections.questChanged)
                    sections.questChanged();
            } else {
                // Anything but a quest or -1 (a null included) leaves the current quest as it was.
                Log::Warn("request " + protocol + ": \"memberQuest\" is neither a quest nor -1; read as absent");
            }
        }

        if (AnswerSectionUsable(answer, "downLoadURL", JsonValue::Type::String))
            UPDATE_URL = std::string(answer["downLoadURL"].AsStringView());

        // Without a usable server time the clock keeps its last offset (an absent number would
        // read as the base instant and throw every countdown decades off).
        JsonValue serverNow = answer["currentTimeAtServer"];
        if (serverNow.IsNumber()) {
            ServerClock::Instance().SetServerTime(ServerBaseTime + std::chrono::milliseconds(serverNow.AsLong()));
        } else {
            Log::Warn("request " + protocol + ": the answer carries no server time; the clock keeps its offset");
        }

        // The answer did arrive and was applied: without a usable code it is an error, not a fail.
        JsonValue resultCode = answer["resultCode"];
        if (!resultCode.IsNumber())
            Log::Warn("request " + protocol + ": the answer has no numeric \"resultCode\"; read as " +
                      std::to_string(VALUE_RESULT_CODE_ERROR));
        // A missing code becomes the error value, so the caller hears onError with whatever
        // message the answer has.
        const int code = resultCode.IsNumber() ? resultCode.AsInt() : VALUE_RESULT_CODE_ERROR;
        const std::string message = answer.GetText("resultMessage");
        // Sent before the handler runs, so the event of this answer comes ahead of those of a
        // request the handler starts.
        RunnerEvents::RequestAnswered(protocol, code);
        // The handlers run inside the try block: an exception from one of them is reported through
        // onFail as well, after the answered event has gone out.
        if (code == VALUE_RESULT_CODE_SUCCESS) {
            if (onSuccess)
                onSuccess(answer);
        } else if (onError) {
            onError(code, message);
        }
        return;
    } catch (const AnswerFailure& f) {
        failure = f.reason;
    } catch (const std::exception& e) {
        failure = std::string("the answer could not be handled: ") + e.what();
    } catch (...) {
        failure = "the answer could not be handled";
    }
    // One text serves as both message and reason, so the caller is told the same thing as the log.
    ReportFail(protocol, failure, failure, onFail);
}

void NetworkManager::Deliver(const std::shared_ptr<Pending>& pending, const std::string& text, bool transferFailed,
                             const std::string& reason) {
    if (pending->done)
        return;
    // Marked before anything else runs, so a handler that leads back here with the same record
    // finds it settled.
    pending->done = true;
    // Out of their slots before they run: a handler that sends the next request fills them anew.
    SuccessCallback onSuccess = std::move(pending->onSuccess);
    ErrorCallback onError = std::move(pending->onError);
    FailCallback onFail = std::move(pending->onFail);
    // The shared slots are cleared only if this was the latest request. When a newer one has been
    // sent meanwhile, they hold its handlers and must stay.
    if (latest_ == pending) {
        latest_.reset();
        OnProtocolSuccessCB = nullptr;
        OnProtocolErrorCB = nullptr;
        OnProtocolFailCB = nullptr;
    }
    const std::string protocol = pending->protocol;
    // Only Send sets the action key, for writes, and it clears the key again when nothing was
    // sent; such a request then fails directly, without reading the profile.
    const bool write = !pending->actionKey.empty();
    // A read changed nothing, so its failure is reported at once. A write may have taken effect on
    // the server although its answer was lost, so the profile is fetched before the caller is
    // told.
    auto fail = [&](const std::string& message, const std::string& why) {
        if (write)
            FailAfterRefresh(protocol, message, why, std::move(onFail));
        else
            ReportFail(protocol, message, why, onFail);
    };
    if (transferFailed) {
        // The transfer's own reason comes first. Without one, an empty text is how a time-out
        // arrives and any other text is a failed transfer.
        std::string why = !reason.empty() ? reason : text.empty() ? "no answer in time" : "the transfer failed";
        fail(text, why);
        return;
    }
    std::string error;
    std::optional<JsonValue> answer = DecodeAnswer(text, pending->crypto, &error);
    // An answer that cannot be decoded leaves the write's id open, so a repeat goes out under the
    // same id.
    if (!answer) {
        fail(error, error);
        return;
    }
    if (write) {
        // The server spoke: the next sending of this action is a new one. An answer it sent
        // that cannot be applied still counts, as sending the id again gets the same answer.
        auto open = openWrites_.find(pending->actionKey);
        // The id is compared because the entry may have expired and been replaced by a newer
        // sending of the same action; a late answer to the old one must not close the new one.
        if (open != openWrites_.end() && open->second.requestID == pending->requestID)
            openWrites_.erase(open);
    }
    ApplyAnswer(*answer, protocol, std::move(onSuccess), std::move(onError), std::move(onFail));
}

void NetworkManager::FailAfterRefresh(const std::string& protocol, const std::string& message,
                                      const std::string& reason, FailCallback onFail) {
    // This logs and raises the failed event itself instead of calling ReportFail, since the
    // handler has to wait for the profile while the event need not.
    Log::Warn("request " + protocol + " failed: " + reason + "; its outcome is unknown, the profile is read again");
    RunnerEvents::RequestFailed(protocol, reason);
    // The handler is shared because the closure below is copied into three callbacks and all
    // copies must agree on whether it has run.
    auto report = std::make_shared<FailCallback>(std::move(onFail));
    auto done = [protocol, message, report]() {
        if (!*report)
            return;
        // Moved out and emptied before the call, so it runs at most once: if the first callback
        // throws, ApplyAnswer goes on to the fail callback, which then finds nothing to do.
        FailCallback call = std::move(*report);
        *report = nullptr;
        try {
            call(message);
        } catch (const std::exception& e) {
            Log::Error("request " + protocol + ": the fail handler failed: " + e.what());
        } catch (...) {
            Log::Error("request " + protocol + ": the fail handler failed");
        }
    };
    // Before a login there is no member to read, so the caller is told right away.
    if (UserData.memberUID <= 0) {
        done();
        return;
    }
    // However the read ends, the caller hears the fail of the original write, not the result of
    // the read. This cannot loop, because protocolMemberDataR is a read and its own failure goes
    // straight to ReportFail.
    RequestUserData([done](const JsonValue&) { done(); }, [done](int, const std::string&) { done(); },
                    [done](const std::string&) { done(); });
}

void NetworkManager::OnProtocolSuccess(const std::string& _data, const std::vector<uint8_t>& _array) {
    auto pending = latest_ ? latest_ : std::make_shared<Pending>();
    if (!latest_) {
        pending->crypto = IsCryptoEndpoint();
        pending->onSuccess = OnProtocolSuccessCB;
        pending->onError = OnProtocolErrorCB;
        pending->onFail = OnProtocolFailCB;
    }
    Deliver(pending, _data, false);
}

void NetworkManager::OnProtocolFail(const std::string& _data, const std::vector<uint8_t>& _array) {
    auto pending = latest_ ? latest_ : std::make_shared<Pending>();
    if (!latest_)
        pending->onFail = OnProtocolFailCB;
    Deliver(pending, _data, true);
}

// The one way out for requests that leave the device. It records the request, writes the body and
// starts the transfer; when the body cannot be written, the fail handler runs before this method
// returns. A request sent while another runs does not cancel it, as each transfer holds its own
// record.
void NetworkManager::Send(const ordered_json& params, SuccessCallback onSuccess, ErrorCallback onError,
                          FailCallback onFail) {
    // The name travels in the request itself, so the label of its events cannot disagree with it.
    const std::string protocol = params.value("requestProtocol", std::string());
    auto pending = std::make_shared<Pending>();
    pending->protocol = protocol;
    ordered_json withId;
    const bool write = IsWrite(protocol);
    if (write) {
        // The id goes into a copy because the caller's parameters are const. Reads skip both the
        // copy and the id.
        withId = params;
        pending->requestID = RequestIdFor(params, &pending->actionKey);
        withId[KEY_REQUEST_ID] = pending->requestID;
    }
    const ordered_json& sent = write ? withId : params;
    pending->crypto = IsCryptoEndpoint();
    // Copied here and moved into the slots below; the order matters, since a moved-from handler
    // would leave the record empty.
    pending->onSuccess = onSuccess;
    pending->onError = onError;
    pending->onFail = onFail;
    OnProtocolSuccessCB = std::move(onSuccess);
    OnProtocolErrorCB = std::move(onError);
    OnProtocolFailCB = std::move(onFail);
    latest_ = pending;

    std::string body;
    // Kept apart from the empty body, so a text that cannot be written is not reported as a bad
    // cipher key.
    std::string unwritable;
    try {
        body = GetParamsString(sent);
    } catch (const std::exception& e) {
        // A text argument that is not UTF-8 cannot become JSON; the caller hears it as a fail.
        unwritable = std::string("the request could not be written: ") + e.what();
    }
    // Raised before the checks below, so a failed event has a sent event before it even when
    // nothing leaves the device.
    RunnerEvents::RequestSent(protocol);
    if (write && (!unwritable.empty() || body.empty())) {
        // Nothing left the device: the outcome is known, so no id to keep and nothing to read again.
        openWrites_.erase(pending->actionKey);
        pending->actionKey.clear();
    }
    if (!unwritable.empty()) {
        Deliver(pending, unwritable, true, unwritable);
        return;
    }
    if (body.empty()) {
        // Only an unusable key makes a JSON text fail to encrypt.
        const std::string why = "the request could not be encrypted: the cipher key must be 16 bytes";
        Deliver(pending, why, true, why);
        return;
    }
    // Logged once per manager rather than for each request.
    if (!pending->crypto && !warnedPlain_) {
        warnedPlain_ = true;
        Log::Warn("requests go to the test endpoint as plain JSON, without the cipher");
    }

    NetworkHandler* handler = NetworkHandler::self();
    // These two serve transfers started with the handler's two-argument call, which fall back on
    // latest_. The transfer below brings its own receivers and does not use them.
    handler->ResultDelegate = [](const std::string& text, const std::vector<uint8_t>& bytes) {
        NetworkManager::Instance().OnProtocolSuccess(text, bytes);
    };
    handler->ErrorDelegate = [](const std::string& text, const std::vector<uint8_t>& bytes) {
        NetworkManager::Instance().OnProtocolFail(text, bytes);
    };
    // Both receivers capture the record, so answers arriving out of order still reach their own
    // handlers. The transfer error is read inside the second one because it is valid only while
    // that receiver runs.
    handler->ServerRequest(
        JSON_PROTOCOL_URL, std::move(body),
        [pending](const std::string& text, const std::vector<uint8_t>&) { NetworkManager::Instance().Deliver(pending, text, false); },
        [pending](const std::string& text, const std::vector<uint8_t>&) {
            NetworkManager::Instance().Deliver(pending, text, true, NetworkHandler::self()->transferError());
        });
}

std::optional<int> NetworkManager::CurrentBossLevel() const {
    // The pointer is tested at once and only the level is copied out, so callers do not hold on to
    // an entry that a later answer may rebuild.
    const BossList::BossMember* boss = BossList::Instance().GetCurrentBoss();
    if (!boss)
        return std::nullopt;
    return boss->bossLevel;
}

// Shared by the three boss requests, which differ only in protocol name. The level is taken from
// the boss list at the moment of the call, so an answer that moves the list on changes what the
// next request sends.
void NetworkManager::SendBossRequest(const char* protocol, SuccessCallback s, ErrorCallback e, FailCallback f) {
    std::optional<int> level = CurrentBossLevel();
    if (!level) {
        // Nothing to send without a boss; the caller hears why at once.
        RunnerEvents::RequestSent(protocol);
        // The handler runs before this method returns, so a caller must be ready for it by then.
        ReportFail(protocol, "there is no boss in the boss list", "there is no boss in the boss list", f);
        return;
    }
    ordered_json p = Begin(protocol, true);
    p["bossLevel"] = *level;
    Send(p, std::move(s), std::move(e), std::move(f));
}

// ---------------------------------------------------------------- start-up requests

void NetworkManager::Login(int _type, const std::string& _id, SuccessCallback s, ErrorCallback e, FailCallback f) {
    // Sent without a member id. Login counts as a read, so it has no request id and a failure is
    // reported without a profile refresh.
    ordered_json p = Begin("protocolLogin", false);
    p["accountType"] = _type;
    p["accountID"] = _id;
    p["platformCode"] = PLATFORM_CODE_AOS;
    p["deviceCtn"] = GetCtn();
    p["deviceModel"] = Device::deviceModel();
    p["osVersion"] = Device::operatingSystem();
    p["appVersion"] = APP_VERSION;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestUserData(SuccessCallback s, ErrorCallback e, FailCallback f) {
    // The profile is stored by ApplyAnswer from the answer's "memberData", so a caller needs no
    // code to copy it. FailAfterRefresh relies on this too.
    Send(Begin("protocolMemberDataR", true), std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestLoadDB(SuccessCallback s, ErrorCallback e, FailCallback f) {
    // The tables are not tied to a player, so no member id is sent. The versions in the common
    // fields tell the server what the client holds.
    Send(Begin("protocolDBR", false), std::move(s), std::move(e), std::move(f));
}

// ---------------------------------------------------------------- account and progress

void NetworkManager::RequestSetNickname(const std::string& _nickname, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolMemberDataNicknameU", true);
    p["nickname"] = _nickname;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestSetGender(const std::string& _nickname, int _gender, int _shirt, int _pants,
                                      SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolMemberDataNicknameGenderU", true);
    p["nickname"] = _nickname;
    p["gender"] = _gender;
    p["shirtsID"] = _shirt;
    p["pantsID"] = _pants;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestCompleteTutorial(SuccessCallback s, ErrorCallback e, FailCallback f) {
    Send(Begin("protocolMemberDataTutorialClearU", true), std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestAttendanceData(SuccessCallback s, ErrorCallback e, FailCallback f) {
    Send(Begin("protocolMemberAttendanceR", true), std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestGetAttendanceReward(SuccessCallback s, ErrorCallback e, FailCallback f) {
    Send(Begin("protocolAttendanceRewardU", true), std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestTrainingFinish(SuccessCallback s, ErrorCallback e, FailCallback f) {
    // A write by IsWrite's rule although its name lacks the usual ending, so it gets a request id
    // and a profile refresh on failure.
    Send(Begin("protocolTrainingFinish", true), std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestTrainingHealthReset(SuccessCallback s, ErrorCallback e, FailCallback f) {
    Send(Begin("protocolTrainingHealthReset", true), std::move(s), std::move(e), std::move(f));
}

void NetworkManager::ReqeustRankList(SuccessCallback s, ErrorCallback e, FailCallback f) {
    Send(Begin("protocolMemberRankListR", true), std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestActiveCoupon(const std::string& _coupon, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolMemberCouponU", true);
    p["couponText"] = _coupon;
    Send(p, std::move(s), std::move(e), std::move(f));
}

// ---------------------------------------------------------------- quests and bosses

void NetworkManager::RequestQuestStart(SuccessCallback s, ErrorCallback e, FailCallback f) {
    // With no arguments, a second call before the first is answered gives the same action key and
    // therefore the same request id.
    Send(Begin("protocolMemberQuestStartU", true), std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestQuestEnd(SuccessCallback s, ErrorCallback e, FailCallback f) {
    Send(Begin("protocolMemberQuestRewardU", true), std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestBossStart(SuccessCallback s, ErrorCallback e, FailCallback f) {
    SendBossRequest("protocolMemberBossStartU", std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestBossClear(SuccessCallback s, ErrorCallback e, FailCallback f) {
    SendBossRequest("protocolMemberBossClearU", std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestBossClearDoubleReward(SuccessCallback s, ErrorCallback e, FailCallback f) {
    SendBossRequest("protocolMemberBossClearUMulti", std::move(s), std::move(e), std::move(f));
}

// ---------------------------------------------------------------- mail

void NetworkManager::RequestMailList(SuccessCallback s, ErrorCallback e, FailCallback f) {
    Send(Begin("protocolMemberMailListR", true), std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestGetMail(int64_t _id, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolMemberMailU", true);
    // The mail's id is part of the action key, so collecting two mails at the same time uses two
    // request ids.
    p["mailUID"] = _id;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestGetMailAll(SuccessCallback s, ErrorCallback e, FailCallback f) {
    Send(Begin("protocolMemberMailAllU", true), std::move(s), std::move(e), std::move(f));
}

// ---------------------------------------------------------------- equipment

void NetworkManager::RequestBuyEquip(int _id, int _type, bool _isDiscountAD, SuccessCallback s, ErrorCallback e,
                                     FailCallback f) {
    ordered_json p = Begin("protocolMemberDataEquipBuyU", true);
    p["equipID"] = _id;
    p["priceType"] = _type;
    // One level per request. Buying the same item again after an answer gets a new request id,
    // because Deliver has closed the first one by then.
    p["addLevel"] = 1;
    // The protocol's one boolean travels as a text.
    p["isDiscountAD"] = _isDiscountAD ? "true" : "false";
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestEquipItem(int _id, int _type, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolMemberDataEquipU", true);
    p["equipID"] = _id;
    p["equipType"] = _type;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestUnEquipItem(int _type, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolMemberDataUnEquipU", true);
    p["equipType"] = _type;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestUpgradeEquipTicket(int _id, int _item, int _amount, SuccessCallback s, ErrorCallback e,
                                               FailCallback f) {
    ordered_json p = Begin("protocolMemberDataUpgradeEquipUTicket", true);
    // The item and amount belong to the action key: trying again with another amount is a new
    // action, not a repeat of the first.
    p["equipID"] = _id;
    p["itemID"] = _item;
    p["amount"] = _amount;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestUpgradeEquipPoint(int _id, int _amount_level, SuccessCallback s, ErrorCallback e,
                                              FailCallback f) {
    ordered_json p = Begin("protocolMemberDataUpgradeEquipUActionPoint", true);
    p["equipID"] = _id;
    p["amountLevel"] = _amount_level;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestSellEquip(int _id, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolMemberDataEquipD", true);
    p["equipID"] = _id;
    Send(p, std::move(s), std::move(e), std::move(f));
}

// ---------------------------------------------------------------- shop, store billing and free rewards

void NetworkManager::RequestShopRefresh(SuccessCallback s, ErrorCallback e, FailCallback f) {
    Send(Begin("protocolShopRefresh", true), std::move(s), std::move(e), std::move(f));
}

void NetworkManager::ShopBuyTemp(int _cashCount, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolShopBuyUTemp", true);
    p["cashCount"] = _cashCount;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestMemberBillingC(const std::string& _itemkey, const std::string& _price,
                                           const std::string& _currency, SuccessCallback s, ErrorCallback e,
                                           FailCallback f) {
    ordered_json p = Begin("protocolMemberBillingC", true);
    p["itemKey"] = _itemkey;
    p["platformCode"] = PLATFORM_CODE_AOS;
    // The price travels as the text it was given, with no conversion to a number and so no
    // rounding.
    p["price"] = _price;
    p["currency"] = _currency;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestMemberBillingUAOS(int64_t _orderNo, const std::string& _signedData,
                                              const std::string& _signature, SuccessCallback s, ErrorCallback e,
                                              FailCallback f) {
    ordered_json p = Begin("protocolMemberBillingU", true);
    // The order number and signed data are what ReceiptRequestId digests, so the same pair gives
    // the same id even after a restart. The signature has no part in it.
    p["orderNo"] = _orderNo;
    p["platformCode"] = PLATFORM_CODE_AOS;
    p["signedData"] = _signedData;
    p["signature"] = _signature;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestMemberBillingUIOS(int _orderNo, const std::string& _receiptData, SuccessCallback s,
                                              ErrorCallback e, FailCallback f) {
    // The receipt request of this platform carries no order number.
    ordered_json p = Begin("protocolMemberBillingU", true);
    p["platformCode"] = PLATFORM_CODE_IOS;
    p["receiptData"] = _receiptData;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestADFreeProduct(int _type, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolADFree", true);
    p["freeType"] = _type;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestUpgrade(int _id, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolMemberUpgradeU", true);
    p["upgradeID"] = _id;
    Send(p, std::move(s), std::move(e), std::move(f));
}

// ---------------------------------------------------------------- box slots

void NetworkManager::RequestSlotOpenStart(int _slot, SuccessCallback s, ErrorCallback e, FailCallback f) {
    // The four slot requests send the same field. The protocol name is part of the action key, so
    // starting a slot and then opening it are separate actions with separate ids.
    ordered_json p = Begin("protocolMemberSlotOpenStartU", true);
    p["slotNo"] = _slot;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestSlotOpen(int _slot, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolMemberSlotOpenU", true);
    p["slotNo"] = _slot;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestSlotOpenCash(int _slot, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolMemberSlotOpenCashU", true);
    p["slotNo"] = _slot;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestSlotOpenAD(int _slot, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolMemberSlotOpenADU", true);
    p["slotNo"] = _slot;
    Send(p, std::move(s), std::move(e), std::move(f));
}

// ---------------------------------------------------------------- bonus slots and the fire slot

void NetworkManager::RequestBuffSlotUnlock(int _slot, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolMemberBuffSlotOpenU", true);
    p["buffSlotNo"] = _slot;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestBuffSlotSpin(int _slot, int _price_type, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolMemberBuffSlotSpinU", true);
    p["buffSlotNo"] = _slot;
    // Part of the action key, so a spin paid another way is a new action even while the first is
    // unanswered.
    p["priceType"] = _price_type;
    Send(p, std::move(s), std::move(e), std::move(f));
}

void NetworkManager::RequestFireSlotSpin(int _price_type, SuccessCallback s, ErrorCallback e, FailCallback f) {
    ordered_json p = Begin("protocolMemberFireSlotSpinU", true);
    p["priceType"] = _price_type;
    Send(p, std::move(s), std::move(e), std::move(f));
}

namespace {
// Nothing reads this constant; constructing it is what ties ResetInstance to the Protocol phase of
// a reset.
const ResetHook resetHook{ResetPhase::Protocol, &NetworkManager::ResetInstance};
} // namespace

} // namespace hero
