// Requests that change nothing in an account write nothing to the store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "server/game/GameService.h"
#include "server/game/RulesData.h"

namespace heroserver::test {
namespace {

// Compares the store's save counter around a set of reads, then around one real change. The second
// half proves that the counter moves at all; without it a dead counter would pass.
TEST(ReadOnlyRequest, ReadsWriteNothingAndChangesStillDo) {
    // The process id keeps parallel test runs out of each other's data folder.
    const auto dir = std::filesystem::temp_directory_path() / ("hero_reads_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    RulesData rules;
    std::string error;
    ASSERT_TRUE(rules.Load(std::string(HERO_SOURCE_DIR) + "/server/data", &error)) << error;
    GameService service;
    ASSERT_TRUE(service.Open(std::move(rules), {dir.string(), "", false, 1}, &error)) << error;
    ASSERT_TRUE(service.SeedDevAccount("reader-device", "독자", &error)) << error;

    // Calls the service directly, with no socket between, and adds the seeded device's ID to each
    // request.
    auto handle = [&](nlohmann::json request) {
        request["deviceID"] = "reader-device";
        return nlohmann::json::parse(service.Handle(request.dump()).body);
    };
    const auto login = handle({{"requestProtocol", "protocolLogin"}, {"accountType", 0}, {"accountID", "reader-device"}, {"appVersion", "9.9.9"}});
    ASSERT_EQ(login.value("resultCode", 0), 1) << login.dump();
    const std::int64_t uid = login["memberData"].value("memberUID", std::int64_t{0});

    // A first read may bring timers up to date or deliver waiting mail; later ones change nothing.
    const char* reads[] = {"protocolMemberDataR", "protocolMemberMailListR", "protocolMemberRankListR"};
    for (const char* read : reads) handle({{"requestProtocol", read}, {"memberUID", uid}});
    // Taken after the warm-up round, so writes made by login or a first read do not count.
    const std::uint64_t before = service.Store().SaveCount();
    for (const char* read : reads) {
        const auto answer = handle({{"requestProtocol", read}, {"memberUID", uid}});
        EXPECT_EQ(answer.value("resultCode", 0), 1) << read << ": " << answer.dump();
    }
    // Equality covers all three reads together; one save by one of them fails the test.
    EXPECT_EQ(service.Store().SaveCount(), before) << "a read wrote the account";

    const auto coupon = handle({{"requestProtocol", "protocolMemberCouponU"}, {"memberUID", uid}, {"couponText", "HERO2024"}});
    ASSERT_EQ(coupon.value("resultCode", 0), 1) << coupon.dump();
    EXPECT_GT(service.Store().SaveCount(), before) << "a change must be written";
    const auto after = handle({{"requestProtocol", "protocolMemberDataR"}, {"memberUID", uid}});
    // Compared with the gold at login, so the coupon must account for the whole difference: 0 at
    // login would have to read 3000 here.
    EXPECT_EQ(after["memberData"].value("gold", std::int64_t{0}), login["memberData"].value("gold", std::int64_t{0}) + 3000);
    // The service is closed before its data folder is deleted from under it.
    service.Close();
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace heroserver::test
