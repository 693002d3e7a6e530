#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/bytes/ByteStream.h"
#include "platform/json/Json.h"
#include "clock/ServerClock.h"
#include "clock/ServerTime.h"
#include "state/QuestData.h"
#include "state/UserDatas.h"

namespace hero {

// The game server's HTTP protocol: builds requests, posts them through NetworkHandler, applies
// every answer to the player state in a fixed order and then reports exactly one outcome to the
// request's handlers: success (the answer), error (result code and message) or fail (why no
// usable answer exists). Also the server clock and the byte stream writers.
class NetworkManager {
public:
    using SuccessCallback = std::function<void(const JsonValue& answer)>;
    using ErrorCallback = std::function<void(int code, const std::string& message)>;
    using FailCallback = std::function<void(const std::string& message)>;

    static constexpr int PLATFORM_CODE_PC = 0;
    static constexpr int PLATFORM_CODE_AOS = 1;
    static constexpr int PLATFORM_CODE_IOS = 2;
    static constexpr int ACCOUNT_TYPE_DEVICE = 0;
    static constexpr int ACCOUNT_TYPE_GOOGLE = 1;
    static constexpr int ACCOUNT_TYPE_FACEBOOK = 2;
    static constexpr int ACCOUNT_TYPE_KAKAO = 3;
    static constexpr int VALUE_RESULT_CODE_ERROR = 0;
    static constexpr int VALUE_RESULT_CODE_SUCCESS = 1;
    static constexpr int VALUE_RESULT_CODE_NEED_UPDATE = 2;

    static constexpr const char* APP_VERSION = "1.0.1";
    static constexpr const char* API_VERSION = "0.0.1";
    // What the fail handler receives when no answer came within the time-out.
    static constexpr const char* VALUE_RESULT_MESSAGE_TIMEOUT = "";

    static constexpr const char* PROTOCOL_PATH = "/protocol.api";
    static constexpr const char* PROTOCOL_TEST_PATH = "/protocolTest.api";
    static constexpr const char* MAINTENANCE_PATH = "/checkService.jsp?serviceCode=1&platformCode=1";
    // Used when the "game-url" setting is empty and nobody configured the endpoints.
    static constexpr const char* DEFAULT_GAME_HOST = "http://127.0.0.1:8080";
    // Setting keys (see AppSettings).
    static constexpr const char* SETTING_GAME_URL = "game-url";
    static constexpr const char* SETTING_GAME_TEST_URL = "game-test-url";

    static constexpr int TABLE_COUNT = 10;

    // The base instant of every protocol time value.
    static constexpr ServerTime ServerBaseTime = ServerTime::Base();

    static NetworkManager& Instance();
    // Drops the singleton (tests); the next Instance() reads the settings again.
    static void ResetInstance();

    // ---- endpoints (from settings) ----
    // Where every request goes; bodies are encrypted exactly when it equals JSON_PROTOCOL_URL_CRYPTO.
    std::string JSON_PROTOCOL_URL;
    std::string JSON_PROTOCOL_URL_CRYPTO;
    std::string JSON_PROTOCOL_URL_TEST;
    std::string JSON_PROTOCOL_URL_MAINTENANCE;
    // Replaced by "downLoadURL" whenever an answer carries it.
    std::string UPDATE_URL;
    // Points the three endpoints at a game server ("http://host:port", no path); the
    // production endpoint becomes current.
    void SetServerBase(const std::string& base);
    // Chooses the plain test endpoint (true) or the encrypted one (false).
    void UseTestEndpoint(bool test);
    bool IsCryptoEndpoint() const { return JSON_PROTOCOL_URL == JSON_PROTOCOL_URL_CRYPTO; }

    // ---- player state ----
    UserDatas UserData;
    QuestData mQuestData;

    // ---- server clock ----
    // The clock itself (ServerTimeDepth, the local time source) lives in ServerClock, below the
    // player state; screens ask the time here.
    ServerTime GetServerNow() const;

    // ---- the callbacks of the latest request ----
    SuccessCallback OnProtocolSuccessCB;
    ErrorCallback OnProtocolErrorCB;
    FailCallback OnProtocolFailCB;

    // ---- envelope ----
    nlohmann::ordered_json CommonParams() const;
    // The body of a request: the JSON text, encrypted and Base64-encoded on the production
    // endpoint. Empty when the text cannot be encrypted (an unusable key).
    std::string GetParamsString(const nlohmann::ordered_json& params) const;
    // Decodes (and on the production endpoint decrypts) and parses an answer body.
    std::optional<JsonValue> GetResultJson(const std::string& text, std::string* error = nullptr) const;
    // Applies an answer to the state and reports it to the handlers held in the slots.
    void OnProtocolSuccess(const std::string& _data, const std::vector<uint8_t>& _array);
    // Passes `_data` to the fail handler held in the slots.
    void OnProtocolFail(const std::string& _data, const std::vector<uint8_t>& _array);
    // The device phone number is never read.
    int64_t GetCtn() const { return -1; }

    // ---- start-up requests ----
    void Login(int _type, const std::string& _id, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestUserData(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestLoadDB(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);

    // ---- account and progress ----
    void RequestSetNickname(const std::string& _nickname, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestSetGender(const std::string& _nickname, int _gender, int _shirt, int _pants, SuccessCallback onSuccess,
                          ErrorCallback onError, FailCallback onFail);
    void RequestCompleteTutorial(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestAttendanceData(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestGetAttendanceReward(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestTrainingFinish(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestTrainingHealthReset(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void ReqeustRankList(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestActiveCoupon(const std::string& _coupon, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);

    // ---- quests and bosses ----
    void RequestQuestStart(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestQuestEnd(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestBossStart(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestBossClear(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestBossClearDoubleReward(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);

    // ---- mail ----
    void RequestMailList(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestGetMail(int64_t _id, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestGetMailAll(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);

    // ---- equipment ----
    void RequestBuyEquip(int _id, int _type, bool _isDiscountAD, SuccessCallback onSuccess, ErrorCallback onError,
                         FailCallback onFail);
    void RequestEquipItem(int _id, int _type, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestUnEquipItem(int _type, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestUpgradeEquipTicket(int _id, int _item, int _amount, SuccessCallback onSuccess, ErrorCallback onError,
                                   FailCallback onFail);
    void RequestUpgradeEquipPoint(int _id, int _amount_level, SuccessCallback onSuccess, ErrorCallback onError,
                                  FailCallback onFail);
    void RequestSellEquip(int _id, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);

    // ---- shop, store billing and free rewards ----
    void RequestShopRefresh(SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void ShopBuyTemp(int _cashCount, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestMemberBillingC(const std::string& _itemkey, const std::string& _price, const std::string& _currency,
                               SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestMemberBillingUAOS(int64_t _orderNo, const std::string& _signedData, const std::string& _signature,
                                  SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestMemberBillingUIOS(int _orderNo, const std::string& _receiptData, SuccessCallback onSuccess,
                                  ErrorCallback onError, FailCallback onFail);
    void RequestADFreeProduct(int _type, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestUpgrade(int _id, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);

    // ---- box slots ----
    void RequestSlotOpenStart(int _slot, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestSlotOpen(int _slot, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestSlotOpenCash(int _slot, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestSlotOpenAD(int _slot, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);

    // ---- bonus slots and the fire slot ----
    void RequestBuffSlotUnlock(int _slot, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);
    void RequestBuffSlotSpin(int _slot, int _price_type, SuccessCallback onSuccess, ErrorCallback onError,
                             FailCallback onFail);
    void RequestFireSlotSpin(int _price_type, SuccessCallback onSuccess, ErrorCallback onError, FailCallback onFail);

    // ---- byte stream (pure functions of their arguments) ----
    static int AddbyteStreamSize(int _size, bool _data) { return bytestream::Size(_size, _data); }
    static int AddbyteStreamSize(int _size, int16_t _data) { return bytestream::Size(_size, _data); }
    static int AddbyteStreamSize(int _size, int32_t _data) { return bytestream::Size(_size, _data); }
    static int AddbyteStreamSize(int _size, int64_t _data) { return bytestream::Size(_size, _data); }
    static int AddbyteStreamSize(int _size, float _data) { return bytestream::Size(_size, _data); }
    static int AddbyteStreamSize(int _size, double _data) { return bytestream::Size(_size, _data); }
    static int AddbyteStreamSize(int _size, std::string_view _data) { return bytestream::Size(_size, _data); }
    static int AddbyteStreamSize(int _size, const char* _data) { return bytestream::Size(_size, _data); }
    static int AddbyteStreamSize(int _size, const Bytes& _data) { return bytestream::Size(_size, _data); }
    // Write at _seek, return the seek of the next field; std::out_of_range when it does not fit.
    static int AddByteStreamData(Bytes& bytes, bool _data, int _seek) { return bytestream::Write(bytes, _data, _seek); }
    static int AddByteStreamData(Bytes& bytes, int16_t _data, int _seek) { return bytestream::Write(bytes, _data, _seek); }
    static int AddByteStreamData(Bytes& bytes, int32_t _data, int _seek) { return bytestream::Write(bytes, _data, _seek); }
    static int AddByteStreamData(Bytes& bytes, int64_t _data, int _seek) { return bytestream::Write(bytes, _data, _seek); }
    static int AddByteStreamData(Bytes& bytes, float _data, int _seek) { return bytestream::Write(bytes, _data, _seek); }
    static int AddByteStreamData(Bytes& bytes, double _data, int _seek) { return bytestream::Write(bytes, _data, _seek); }
    static int AddByteStreamData(Bytes& bytes, std::string_view _data, int _seek) { return bytestream::Write(bytes, _data, _seek); }
    static int AddByteStreamData(Bytes& bytes, const char* _data, int _seek) { return bytestream::Write(bytes, _data, _seek); }
    static int AddByteStreamData(Bytes& bytes, const Bytes& _data, int _seek) { return bytestream::Write(bytes, _data, _seek); }

    // Applies a parsed answer in the fixed order and reports the outcome to the given handlers.
    // Every failure (a section that cannot be applied, a handler that throws) ends in onFail.
    void ApplyAnswer(const JsonValue& answer, const std::string& protocol, SuccessCallback onSuccess,
                     ErrorCallback onError, FailCallback onFail);

    // Whether a request may change the account (every request but the login and the reads).
    // Each carries a "requestID" (32 hex digits, 128 random bits) chosen when the player acts; the
    // same action sent again while the outcome of its last sending is unknown (no answer, an
    // answer that could not be read) carries the same id, so a server that remembers ids applies
    // it once. A server that does not know the key ignores it.
    static bool IsWrite(std::string_view protocol);
    static constexpr const char* KEY_REQUEST_ID = "requestID";
    // How long a write whose outcome is unknown keeps its id for the next sending of the same action.
    static constexpr std::chrono::minutes OPEN_WRITE_KEPT{10};

private:
    NetworkManager();
    struct Pending;
    struct OpenWrite {
        std::string requestID;
        std::chrono::steady_clock::time_point since;
    };
    // Writes whose last sending got no usable answer, by what they ask (the request without
    // its id and table versions): the next sending of the same action reuses the id.
    std::map<std::string, OpenWrite> openWrites_;
    std::string RequestIdFor(const nlohmann::ordered_json& params, std::string* actionKey);
    // A write's outcome is unknown: the profile and every list are read again before the
    // failure reaches the screen, so what it shows next is what the server holds.
    void FailAfterRefresh(const std::string& protocol, const std::string& message, const std::string& reason,
                          FailCallback onFail);
    // Common keys, "requestProtocol", then (withMember) "memberUID".
    nlohmann::ordered_json Begin(const char* protocol, bool withMember) const;
    void Send(const nlohmann::ordered_json& params, SuccessCallback onSuccess,
              ErrorCallback onError, FailCallback onFail);
    void Deliver(const std::shared_ptr<Pending>& pending, const std::string& text, bool transferFailed,
                 const std::string& reason = std::string());
    // The bossLevel of the last boss of the boss list, none while the list is empty.
    std::optional<int> CurrentBossLevel() const;
    void SendBossRequest(const char* protocol, SuccessCallback s, ErrorCallback e, FailCallback f);
    std::shared_ptr<Pending> latest_;
    bool warnedPlain_ = false;
};

} // namespace hero
