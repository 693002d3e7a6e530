// One thing, one picture: the currencies, reward kinds, stats, bonuses, upgrades and tabs each
// have a picture file of their own, and no two of them are the same picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

TEST(Pictures, EveryCurrencyRewardStatBonusAndTabHasAPictureOfItsOwn) {
    std::vector<std::string> paths = {"UI/Common/icon_gold",       "UI/Common/icon_cash",       "UI/Common/icon_pt",
                                      "UI/Common/icon_rank_point", "UI/Common/icon_rank_total", "UI/Common/icon_mail",
                                      "UI/Hub/tab_main",           "UI/Hub/tab_character",      "UI/Hub/tab_training",
                                      "UI/Hub/tab_shop"};
    for (int n = 1; n <= 6; ++n)
        paths.push_back("UI/Common/stat_icon_" + std::to_string(n));
    for (int n = 1; n <= 8; ++n)
        paths.push_back("UI/Shop/buff/buff_icon_" + std::to_string(n));
    for (int n = 1; n <= 4; ++n) {
        paths.push_back("UI/Shop/buff/fire_" + std::to_string(n));
        paths.push_back("UI/Shop/upgrade_icon_" + std::to_string(n));
    }
    std::map<std::string, std::string> byBytes;
    for (const std::string& p : paths) {
        const std::filesystem::path file = std::filesystem::path(HERO_SOURCE_DIR) / "assets" / (p + ".png");
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << p << " has no picture";
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto [it, fresh] = byBytes.emplace(bytes, p);
        EXPECT_TRUE(fresh) << p << " is the same picture as " << it->second;
    }
}

} // namespace
