#include "core/decimal.h"

#include <fast_float/fast_float.h>
#include <gtest/gtest.h>
#include <locale.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/trace_line.h"
#include "support/line_scans.h"
#include "support/padded_line.h"

namespace tracestat {
namespace {

using detail::fractionValue;
using detail::kMaxFractionDigits;
using testing_support::availableLineScans;

double strtodInC(const std::string& text) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  if (cLocale == nullptr) {
    std::abort();
  }
  return strtod_l(text.c_str(), nullptr, cLocale);
}

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

// significand / 10^fractionDigits as a time is written: at least one digit
// before the point, none when there is no fraction.
std::string timeText(std::uint64_t significand, std::size_t fractionDigits) {
  std::string digits = std::to_string(significand);
  if (digits.size() <= fractionDigits) {
    digits.insert(0, fractionDigits + 1 - digits.size(), '0');
  }
  if (fractionDigits != 0) {
    digits.insert(digits.size() - fractionDigits, 1, '.');
  }
  return digits;
}

// The pair of a time text that has a point or none and nothing else.
struct Pair {
  std::uint64_t significand;
  std::size_t fractionDigits;
};

Pair pairOf(const std::string& text) {
  const std::size_t point = text.find('.');
  std::string digits = text;
  std::size_t fractionDigits = 0;
  if (point != std::string::npos) {
    digits.erase(point, 1);
    fractionDigits = text.size() - point - 1;
  }
  return {std::stoull(digits), fractionDigits};
}

// The conversion and decimalValue, which takes it for these pairs on the
// general reading, give strtod's double, bit for bit; the message names the
// decimal.
::testing::AssertionResult convertsAsStrtod(std::uint64_t significand, std::size_t fractionDigits) {
  const std::string text = timeText(significand, fractionDigits);
  const std::uint64_t expected = bitsOf(strtodInC(text));
  const std::uint64_t converted = bitsOf(fractionValue(significand, fractionDigits));
  const std::uint64_t general = bitsOf(decimalValue(significand, -static_cast<int>(fractionDigits), text));
  if (converted == expected && general == expected) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << text << ": strtod " << std::hex << expected << ", converted "
                                       << converted << ", decimalValue " << general;
}

// The scales are built while compiling; they must be the very table whose
// exactness the Eisel-Lemire method proves, and the exponents its own.
TEST(FractionValueTest, ScalesAndPowersAreThoseOfTheGeneralMethod) {
  const auto& table = fast_float::powers::power_of_five_128;
  for (std::size_t k = 0; k <= kMaxFractionDigits; ++k) {
    const int q = -static_cast<int>(k);
    const auto index = static_cast<std::size_t>(2 * (q - fast_float::powers::smallest_power_of_five));
    EXPECT_EQ(detail::kFractionScales[0][k], table[index]) << k;
    EXPECT_EQ(detail::kFractionScales[1][k], table[index + 1]) << k;
    // The general method's biased exponent, less the one the hidden bit adds.
    EXPECT_EQ(detail::kFractionPowers[k], fast_float::detail::power(q) + 1023 - 1) << k;
  }
}

// Decimals where a rounding goes wrong first: exactly halfway between two
// doubles (even down, even up, with k = 0 to 4 digits after the point, the
// only ones that can lie there), halfway with the carry into the next power
// of two, just above and below halfway, significands around 2^53 and 2^54,
// exact values whose truncated product falls just short, binary fractions,
// the largest significands and the smallest, and zero.
TEST(FractionValueTest, HardCasesRoundAsStrtod) {
  const std::vector<std::string> cases{
      "9007199254740993",      // halfway above 2^53, to even below
      "9007199254740995",      // halfway, to even above
      "9007199254740992.5",    // just below halfway
      "9007199254740993.0",    // halfway again, one digit after the point
      "9007199254740993.1",    // just above
      "4503599627370496.5",    // halfway below 2^53, to even below
      "4503599627370497.5",    // to even above
      "9007199254740991.5",    // halfway, rounds up to 2^53
      "18014398509481983.5",   // rounds up to 2^54
      "18014398509481985",     // halfway above 2^54
      "2251799813685248.25",   // halfway, two digits after the point
      "2251799813685248.75",   // to even above
      "1125899906842624.125",  // three
      "562949953421312.0625",  // four
      "562949953421312.1875",
      "0.35300000032875684",
      "2498393.68032681",
      "0.99999999999999999",  // rounds up to 1
      "0.99999999999999994",
      "0.99999999999999995",
      "1.0000000000000000",  // exact: the truncated product is a carry short
      "0.50000000000000000",
      "0.00000762939453125",  // 2^-17, an exact product below k = 5
      "0.0000000000000000001",
      "0.0000000000000000009",
      "9999999999999999999",
      "999999999999999999.9",
      "1844674407370955161.5",
      "1.8446744073709551615",
      "0.1",
      "0.0000000000000000",
      "0",
  };
  for (const std::string& text : cases) {
    const Pair pair = pairOf(text);
    const std::uint64_t expected = bitsOf(strtodInC(text));
    EXPECT_EQ(bitsOf(fractionValue(pair.significand, pair.fractionDigits)), expected) << text;
    EXPECT_EQ(bitsOf(decimalValue(pair.significand, -static_cast<int>(pair.fractionDigits), text)), expected)
        << text;
  }
  EXPECT_EQ(bitsOf(fractionValue(~std::uint64_t{0}, 0)), bitsOf(strtodInC("18446744073709551615")));
  EXPECT_EQ(bitsOf(fractionValue(~std::uint64_t{0}, kMaxFractionDigits)),
            bitsOf(strtodInC("1.8446744073709551615")));
}

// (2m + 1) / 2^k with a 53-bit m lies exactly halfway between two doubles,
// and has k digits after the point; one unit in the last digit below and
// above it rounds down and up.
TEST(FractionValueTest, HalfwayCasesRoundAsStrtod) {
  std::mt19937_64 random(24);
  for (std::size_t k = 0; k <= 4; ++k) {
    for (int i = 0; i < 50000; ++i) {
      const std::uint64_t m = (std::uint64_t{1} << 52) | (random() & ((std::uint64_t{1} << 52) - 1));
      std::uint64_t halfway = 2 * m + 1;
      for (std::size_t j = 0; j < k; ++j) {
        halfway *= 5;
      }
      for (const std::uint64_t significand : {halfway - 1, halfway, halfway + 1}) {
        ASSERT_TRUE(convertsAsStrtod(significand, k));
      }
    }
  }
}

// For every count of digits after the point, decimals within a unit of the
// last digit of the midpoint of two random doubles: the products the
// rounding is hardest to settle for.
TEST(FractionValueTest, NearHalfwayCasesRoundAsStrtod) {
  std::mt19937_64 random(1724);
  __extension__ using Wide = unsigned __int128;
  for (std::size_t k = 0; k <= kMaxFractionDigits; ++k) {
    Wide power = 1;
    for (std::size_t j = 0; j < k; ++j) {
      power *= 10;
    }
    for (int i = 0; i < 40000; ++i) {
      // A midpoint whose digits, k of them after the point, fill 51 to 63 bits.
      const int digitBits = 51 + static_cast<int>(random() % 13);
      int exponent = 0;
      std::frexp(std::ldexp(1.0, digitBits) / static_cast<double>(power), &exponent);
      const std::uint64_t m = (std::uint64_t{1} << 52) | (random() & ((std::uint64_t{1} << 52) - 1));
      // The midpoint is (2m + 1) * 2^(exponent - 54), times 10^k.
      const int shift = exponent - 54;
      const Wide scaled = static_cast<Wide>(2 * m + 1) * power;
      const Wide digits = shift >= 0 ? scaled << shift : scaled >> -shift;
      if (digits >> 64 != 0 || digits == 0) {
        continue;
      }
      const auto below = static_cast<std::uint64_t>(digits);
      for (const std::uint64_t significand : {below - 1, below, below + 1}) {
        ASSERT_TRUE(convertsAsStrtod(significand, k));
      }
    }
  }
}

// The times shortest round-trip writers give: 16 and 17 significant digits
// with 1 to 17 after the point; then any significand of up to 19 digits
// with the point anywhere.
TEST(FractionValueTest, RandomDecimalsConvertAsStrtod) {
  std::mt19937_64 random(2026);
  for (int i = 0; i < 2000000; ++i) {
    const std::uint64_t first = i % 2 == 0 ? 1000000000000000 : 10000000000000000;
    const std::uint64_t significand = first + random() % (9 * first);
    ASSERT_TRUE(convertsAsStrtod(significand, 1 + random() % 17));
  }
  for (int i = 0; i < 1000000; ++i) {
    const std::uint64_t significand = (random() >> (random() % 64)) % 10000000000000000000U;
    ASSERT_TRUE(convertsAsStrtod(significand, random() % (kMaxFractionDigits + 1)));
  }
}

// The shortest text of random doubles over the range of a run's times, from
// 0.01 (whose 17 digits and the zero before the point are as many as the
// readers take) to 10^8, read through the line readers of both scans: each
// takes the line and gives strtod's double.
class LongTimeLineTest : public testing::TestWithParam<LineScan> {};

TEST_P(LongTimeLineTest, ShortestTimesAreReadAsStrtodReadsThem) {
  std::mt19937_64 random(353);
  std::uniform_real_distribution<double> magnitude(-2.0, 8.0);
  int longTimes = 0;
  for (int i = 0; i < 300000; ++i) {
    const double time = std::pow(10.0, magnitude(random));
    const std::string text = shortestNumber(time);
    if (text.find('e') != std::string::npos) {
      continue;
    }
    longTimes += text.size() >= 17 ? 1 : 0;
    const std::string line = "izred_pak," + std::to_string(1 + random() % 99999999) + "," + text;
    const testing_support::PaddedLine padded(line, '5');
    TraceLine read;
    const bool taken = GetParam() == LineScan::avx2 ? readUsualLine<LineScan::avx2>(padded.line(), read)
                                                    : readUsualLine<LineScan::portable>(padded.line(), read);
    ASSERT_TRUE(taken) << line;
    ASSERT_EQ(bitsOf(read.time), bitsOf(strtodInC(text))) << line;
    ASSERT_EQ(bitsOf(read.time), bitsOf(time)) << line;
  }
  // Most such times are long ones, which the conversion takes.
  EXPECT_GT(longTimes, 150000);
}

INSTANTIATE_TEST_SUITE_P(Scans, LongTimeLineTest, testing::ValuesIn(availableLineScans()),
                         testing_support::scanName);

}  // namespace
}  // namespace tracestat
