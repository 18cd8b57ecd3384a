/*
 * Pins the text shown for amounts of money. Small amounts are rounded to whole coins, larger ones
 * are divided by powers of a thousand and given a suffix from a fixed table. Infinities, NaN and
 * values past the table's end have results of their own.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "game/economy/BigNum.h"

using game::BigNum;

TEST(BigNumTest, PresentTable) {
    struct Case {
        double value;
        const char* text;
    };
    // The suffix is chosen before rounding: 999999 is 999.999 thousands and becomes "1000.00K",
    // not "1M".
    const Case cases[] = {
        {0, "0"},          {0.3, ""},          {0.5, "1"},
        {7, "7"},          {999.4, "999"},     {999.999, "1000"},
        {1000, "1K"},      {1005, "1K"},       {1500, "1.50K"},
        {1125, "1.13K"},                     // midpoints away from zero
        {2675, "2.68K"},   {1015, "1.02K"},  // ... also those a double holds only nearly (2.675, 1.015)
        {12345, "12.35K"}, {1015000, "1.02M"}, {2.675e9, "2.68B"},
        {1014, "1.01K"},   {12340, "12.34K"},  {999999, "1000.00K"},
        {2.5e6, "2.50M"},  {1e9, "1B"},        {1e12, "1T"},
        {1e15, "1aa"},     {1e30, "1ff"},      {FLT_MAX, "340.28hh"},
        {1e90, "1zz"},     {-0.3, ""},         {-7, "-7"},
        {-1500, "-1500"},  // negatives take the whole-coins branch
        {-999.6, "-1000"},
    };
    for (const auto& c : cases) EXPECT_EQ(BigNum::Present(c.value), c.text) << c.value;
}

TEST(BigNumTest, PresentBeyondTheNotation) {
    EXPECT_EQ(BigNum::Present(std::numeric_limits<double>::infinity()), "∞");
    EXPECT_EQ(BigNum::Present(-std::numeric_limits<double>::infinity()), "-∞");
    EXPECT_EQ(BigNum::Present(std::nan("")), "NaN");
    // Past the table: the last suffix with more digits, never a read beyond it.
    EXPECT_EQ(BigNum::Present(1e96), "1000000zz");
    // DBL_MAX is about 1.8e308; divided by 1e90 it still has 219 digits.
    std::string huge = BigNum::Present(DBL_MAX);
    EXPECT_GT(huge.size(), 100u);
    EXPECT_EQ(huge.substr(huge.size() - 2), "zz");
    // Entry i stands for 1000 to the power i: 1e15 uses index 5 and 1e90 index 30, the last.
    EXPECT_EQ(BigNum::myNum.size(), 31u);
    EXPECT_STREQ(BigNum::myNum[5], "aa");
    EXPECT_STREQ(BigNum::myNum[30], "zz");
}
