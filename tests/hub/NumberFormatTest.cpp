#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "kit/NumberFormat.h"

namespace hero {
namespace {

struct Case {
    double value;
    const char* pattern;
    const char* expected;
};

TEST(NumberFormat, PatternsOfTheScreens) {
    const Case cases[] = {
        // two digits of a clock
        {5, "00", "05"}, {12, "00", "12"}, {123, "00", "123"}, {0, "00", "00"},
        // optional decimals drop trailing zeros; halves round away from zero on the decimal form
        {1.5, "0.##", "1.5"}, {1.0, "0.##", "1"}, {1.005, "0.##", "1.01"}, {2.345, "0.##", "2.35"},
        {0.004, "0.##", "0"}, {-1.255, "0.##", "-1.26"},
        {0.25, "0.#", "0.3"}, {0.04, "0.#", "0"}, {12.0, "0.#", "12"},
        // fixed decimals, and no minus sign on a value that rounds to zero
        {1.5, "0.00", "1.50"}, {29.999, "0.00", "30.00"}, {-0.001, "0.00", "0.00"}, {0, "0.00", "0.00"},
        {2.5, "f0", "3"}, {-2.5, "f0", "-3"}, {2.4, "f0", "2"}, {1.25, "f1", "1.3"},
        // groups of three
        {1234567, "#,##0", "1,234,567"}, {0, "#,##0", "0"}, {999, "#,##0", "999"}, {-1234, "#,##0", "-1,234"},
        {1e20, "#,##0", "100,000,000,000,000,000,000"}, {999.5, "#,##0", "1,000"},
        {1234.5, "#,###0.00", "1,234.50"}, {0.5, "#,###0.00", "0.50"}, {1000, "#,###0", "1,000"},
        // a ratio as a percentage
        {0.123, "p1", "12.3%"}, {1.0, "p1", "100.0%"}, {0.0005, "p1", "0.1%"}, {0.15, "p0", "15%"},
        {1234.5, "n2", "1,234.50"},
        // nothing usable
        {std::nan(""), "#,##0", "0"}, {std::numeric_limits<double>::infinity(), "0.00", "0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberFormat::Format(c.value, c.pattern), c.expected) << c.value << " as " << c.pattern;
    // Seventy-one digits: more than a small conversion buffer holds, still all of them.
    const std::string big = NumberFormat::Format(1e70, "0");
    EXPECT_EQ(big.size(), 71u) << big;
    EXPECT_EQ(big.find_first_not_of("0123456789"), std::string::npos) << big;
    EXPECT_EQ(big.substr(0, 17), "10000000000000000");
}

TEST(NumberFormat, IntegersKeepEveryDigit) {
    EXPECT_EQ(NumberFormat::Format(std::numeric_limits<int64_t>::min(), "#,##0"), "-9,223,372,036,854,775,808");
    EXPECT_EQ(NumberFormat::Format(std::numeric_limits<int64_t>::max(), "#,##0"), "9,223,372,036,854,775,807");
    EXPECT_EQ(NumberFormat::Currency(3000), "3,000");
    EXPECT_EQ(NumberFormat::Format(7, "00"), "07");
}

TEST(NumberFormat, CompositeLabels) {
    EXPECT_EQ(NumberFormat::Compose("{0:00}시간 {1:00}분", {2, 5}), "02시간 05분");
    EXPECT_EQ(NumberFormat::Compose("{0:00}분 {1:00}초", {59, 0}), "59분 00초");
    EXPECT_EQ(NumberFormat::Compose("{0:00}:{1:00}", {0, 9}), "00:09");
    EXPECT_EQ(NumberFormat::Compose("{0} {1}", {3, 4.5}), "3 4.5");
    // An item without a matching argument is kept as written.
    EXPECT_EQ(NumberFormat::Compose("{1:00} left", {1}), "{1:00} left");
    EXPECT_EQ(NumberFormat::Compose("{0", {1}), "{0");
}

TEST(NumberFormat, WholeHoursDropTheFraction) {
    EXPECT_EQ(NumberFormat::WholeHours(2.99), "2시간");
    EXPECT_EQ(NumberFormat::WholeHours(0.5), "0시간");
    EXPECT_EQ(NumberFormat::WholeHours(24), "24시간");
}

} // namespace
} // namespace hero
