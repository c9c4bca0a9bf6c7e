/*
 * Checks the conversions between text and numbers: ids as 32-bit integers, times as doubles, and
 * doubles back to their shortest text. Tables fix the edge cases, and seeded random texts are then
 * compared with strtol and with strtod under the "C" locale. The decimal tests go below parseTime,
 * to decimalValue and pairValue, which take a significand and a power of ten, and aim at inputs
 * where rounding is hardest. The last tests read the written text back and compare it bit for bit.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/random_text.h"

namespace tracestat {
namespace {

using testing_support::randomField;
using testing_support::randomPlainNumber;

constexpr double kInf = std::numeric_limits<double>::infinity();

// strtod in the "C" locale: what every conversion must equal.
double strtodInC(const std::string& text) {
  // Created on the first call and kept until the process ends, as the random tests call this
  // hundreds of thousands of times. strtod_l takes the locale as an argument, so a setlocale
  // elsewhere has no effect on the expected value.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  if (cLocale == nullptr) {
    std::abort();
  }
  return strtod_l(text.c_str(), nullptr, cLocale);
}

struct IdCase {
  const char* label;
  const char* text;
  EntityId id;
};

class ParseIdTest : public testing::TestWithParam<IdCase> {};

TEST_P(ParseIdTest, ReadsLikeAtoiWithSaturation) { EXPECT_EQ(parseId(GetParam().text), GetParam().id); }

// Reading stops at the first character that does not fit: "0x10" gives the 0 before the x, and "-
// 5" gives 0 because blanks may stand before the sign but not after it. Values past either 32-bit
// limit become that limit instead of wrapping around.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIdTest,
    testing::Values(IdCase{"Plain", "12", 12}, IdCase{"Empty", "", 0}, IdCase{"Letters", "abc", 0},
                    IdCase{"LeadingBlanks", " \t\n\v\f\r42", 42}, IdCase{"TrailingJunk", " 12abc", 12},
                    IdCase{"Plus", "+7", 7}, IdCase{"Minus", "-7", -7}, IdCase{"LeadingZeros", "007", 7},
                    IdCase{"SignAlone", "-", 0}, IdCase{"BlankAfterSign", "- 5", 0},
                    IdCase{"TwoSigns", "+-5", 0}, IdCase{"DecimalPoint", "3.9", 3}, IdCase{"Hex", "0x10", 0},
                    IdCase{"Max", "2147483647", 2147483647}, IdCase{"JustAboveMax", "2147483648", 2147483647},
                    IdCase{"Min", "-2147483648", std::numeric_limits<EntityId>::min()},
                    IdCase{"JustBelowMin", "-2147483649", std::numeric_limits<EntityId>::min()},
                    IdCase{"FarAboveMax", "99999999999999999999999", 2147483647},
                    IdCase{"FarBelowMin", "-99999999999999999999999", std::numeric_limits<EntityId>::min()}),
    [](const auto& info) { return std::string(info.param.label); });

struct TimeCase {
  const char* label;
  const char* text;
  double time;
};

class ParseTimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(ParseTimeTest, ReadsLikeAtofInTheCLocale) {
  const double time = parseTime(GetParam().text);
  EXPECT_EQ(time, GetParam().time);
  // 0.0 and -0.0 compare equal, so the sign needs its own check: "-1e-400" must underflow to -0.0,
  // while "-" alone must give plain 0.0.
  EXPECT_EQ(std::signbit(time), std::signbit(GetParam().time));
}

// An exponent without digits is left unread, so "1e+" is 1. Results out of range follow strtod,
// with infinity above and a signed zero below. Hexadecimal is where the two part: strtod would
// read "0x1p3" as 8, while here reading stops at the x.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTimeTest,
    testing::Values(TimeCase{"Integer", "6", 6.0}, TimeCase{"Fraction", "2.5", 2.5},
                    TimeCase{"Empty", "", 0.0}, TimeCase{"Letters", "xyz", 0.0},
                    TimeCase{"LeadingBlanks", " \t2.5xyz", 2.5}, TimeCase{"Plus", "+1.5", 1.5},
                    TimeCase{"Minus", "-1.5", -1.5}, TimeCase{"NoIntegerPart", ".5", 0.5},
                    TimeCase{"NoFraction", "5.", 5.0}, TimeCase{"PointAlone", ".", 0.0},
                    TimeCase{"SignAlone", "-", 0.0}, TimeCase{"TwoSigns", "+-1", 0.0},
                    TimeCase{"MinusMinus", "--1", 0.0}, TimeCase{"Exponent", "1e3", 1000.0},
                    TimeCase{"CapitalExponent", "2.5E-1", 0.25}, TimeCase{"ExponentWithoutDigits", "1e", 1.0},
                    TimeCase{"ExponentSignWithoutDigits", "1e+", 1.0},
                    TimeCase{"CommaIsNotADecimalPoint", "2,5", 2.0}, TimeCase{"Overflow", "1e400", kInf},
                    TimeCase{"NegativeOverflow", "-1e400", -kInf}, TimeCase{"Underflow", "1e-400", 0.0},
                    TimeCase{"NegativeUnderflow", "-1e-400", -0.0}, TimeCase{"Subnormal", "4e-320", 4e-320},
                    TimeCase{"ManyDigits", "0.1000000000000000055511151231257827", 0.1},
                    TimeCase{"Infinity", "inf", kInf}, TimeCase{"HexIsNotRead", "0x1p3", 0.0}),
    [](const auto& info) { return std::string(info.param.label); });

// NaN is unequal to itself, so it cannot stand in the table above, whose test compares with
// EXPECT_EQ.
TEST(ParseTimeTest, NotANumberIsRead) { EXPECT_TRUE(std::isnan(parseTime("nan"))); }

// A decimal comma in the user's locale must not change how times are read.
struct CommaDecimalPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(ParseTimeTest, IgnoresTheGlobalLocale) {
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint));
  const bool haveCLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(parseTime("2.5"), 2.5);
  EXPECT_EQ(parseTime("2,5"), 2.0);
  EXPECT_EQ(parseTime("1e400"), kInf);
  // Both locales are put back before the skip, so later tests do not run with a decimal comma. The
  // checks above are EXPECTs, which do not return early and so cannot bypass this.
  std::setlocale(LC_ALL, "C");
  std::locale::global(previous);
  if (!haveCLocale) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed; checked under a C++ locale with a decimal comma only";
  }
}

TEST(ParseIdTest, AgreesWithStrtolClampedTo32Bits) {
  std::mt19937 random(11);
  for (int i = 0; i < 200000; ++i) {
    const std::string text = randomField(random) + randomField(random);
    const long wide = std::strtol(text.c_str(), nullptr, 10);  // saturates at the 64-bit limits
    // strtol saturates at the limits of long and parseId at those of EntityId; clamping the first
    // result gives the second, also for numbers too long for either.
    const long expected =
        std::clamp<long>(wide, std::numeric_limits<EntityId>::min(), std::numeric_limits<EntityId>::max());
    ASSERT_EQ(parseId(text), expected) << text;
  }
}

TEST(ParseTimeTest, AgreesWithStrtodInTheCLocale) {
  std::mt19937 random(7);
  for (int i = 0; i < 200000; ++i) {
    const std::string text = randomField(random) + randomField(random);
    const double expected = strtodInC(text);
    ASSERT_EQ(parseTime(text), expected) << text;
    ASSERT_EQ(std::signbit(parseTime(text)), std::signbit(expected)) << text;
  }
}

TEST(ParseTimeTest, AgreesWithStrtodOnModelNumbersOfEveryLength) {
  std::mt19937 random(19);
  for (int i = 0; i < 200000; ++i) {
    const std::string text = randomPlainNumber(random);
    ASSERT_EQ(parseTime(text), strtodInC(text)) << text;
  }
}

// A decimal given as its digits with a point somewhere in them and an
// exponent: the text, and the pair decimalValue takes.
struct Decimal {
  std::string text;
  std::uint64_t significand;
  int exponent;
};

// A point at digits.size() means no point is written. For digits "12345", point 2 and exponent 7
// the text is "12.345e7" and the pair is 12345 and 7 - 3 = 4. The digits must fit 64 bits, or
// stoull throws; 19 digits do.
Decimal decimalOf(const std::string& digits, std::size_t point, int exponent) {
  const std::string text =
      point < digits.size() ? digits.substr(0, point) + '.' + digits.substr(point) : digits;
  const int fractionDigits = point < digits.size() ? static_cast<int>(digits.size() - point) : 0;
  return {text + 'e' + std::to_string(exponent), std::stoull(digits), exponent - fractionDigits};
}

// Long significands and powers of ten beyond the exact ones: decimalValue
// must round as strtod does, and so must the pair alone wherever it settles
// (it leaves only a rare case near halfway to the text).
TEST(DecimalValueTest, AgreesWithStrtodOnLongSignificandsAndLargePowers) {
  std::mt19937_64 random(350);
  // Numbers of this length mostly exceed 2^53, about 9.0e15, so the significand itself may have no
  // exact double. Nineteen digits are the most that fit 64 bits whatever the digits are.
  std::uniform_int_distribution<int> length(17, 19);
  std::uniform_int_distribution<int> digit(0, 9);
  // Passes both ends of the range of double, about 1.8e308 and 4.9e-324, so results that overflow
  // to infinity or underflow to zero are compared too.
  std::uniform_int_distribution<int> power(-350, 350);
  int unsettled = 0;
  for (int i = 0; i < 2000000; ++i) {
    std::string digits(static_cast<std::size_t>(length(random)), '0');
    for (char& c : digits) {
      c = static_cast<char>('0' + digit(random));
    }
    const Decimal decimal = decimalOf(
        digits, std::uniform_int_distribution<std::size_t>(0, digits.size())(random), power(random));
    const double expected = strtodInC(decimal.text);
    ASSERT_EQ(decimalValue(decimal.significand, decimal.exponent, decimal.text), expected) << decimal.text;
    double value = 0.0;
    if (detail::pairValue(decimal.significand, decimal.exponent, value)) {
      ASSERT_EQ(value, expected) << decimal.text;
    } else {
      ++unsettled;
    }
  }
  // Without this bound a pairValue that settled nothing would pass, as its value is checked just
  // when it returns true.
  EXPECT_LT(unsettled, 100);
}

// Decimals exactly halfway between two doubles, and one unit in their last
// digit below and above: round to even, down and up.
TEST(DecimalValueTest, RoundsHalfwayCasesAsStrtod) {
  std::mt19937_64 random(2);
  for (int i = 0; i < 300000; ++i) {
    // Halfway between two doubles of 53-bit significand m and binary
    // exponent -shift: (2m + 1) / 2^(shift + 1), which has shift + 1
    // decimals, (2m + 1) * 5^(shift + 1) as digits; up to 19 of them.
    const int shift = static_cast<int>(random() % 3);
    // Bit 52 is set and the 52 bits below are random, so m uses all 53 bits of a double's
    // significand. Its last bit is random too, so ties go down for even m and up for odd m.
    const std::uint64_t m = (std::uint64_t{1} << 52) | (random() & ((std::uint64_t{1} << 52) - 1));
    std::uint64_t halfway = 2 * m + 1;
    // Runs shift + 1 times, since dividing by 2 is multiplying by 5 and moving the point one
    // place. For shift 0 and m = 2^52, 2m + 1 = 9007199254740993 becomes 45035996273704965,
    // written 4503599627370496.5: halfway between two doubles, and rounded to the even
    // 4503599627370496. With shift 2 the product stays below 2.3e18, within 64 bits.
    for (int k = 0; k <= shift; ++k) {
      halfway *= 5;
    }
    for (const std::uint64_t digits : {halfway - 1, halfway, halfway + 1}) {
      const std::string text = std::to_string(digits);
      const Decimal decimal = decimalOf(text, text.size() - static_cast<std::size_t>(shift + 1), 0);
      const double expected = strtodInC(decimal.text);
      ASSERT_EQ(decimalValue(decimal.significand, decimal.exponent, decimal.text), expected) << decimal.text;
    }
  }
}

TEST(ShortestNumberTest, WritesTheShortestTextThatReadsBack) {
  // 0.1 + 0.2 needs 17 digits to differ from 0.3. Doubles near 1.2e17 lie 16 apart, so 15 or so
  // digits with zeros behind them are enough to name one. The sign of a zero is written, that of a
  // NaN is not.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {6.0, "6"},
      {-0.0, "-0"},
      {1e300, "1e+300"},
      {5e-324, "5e-324"},
      {123456789012345678.0, "123456789012345680"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& [x, text] : cases) {
    EXPECT_EQ(shortestNumber(x), text);
  }
}

TEST(ShortestNumberTest, EveryFiniteDoubleReadsBackBitForBit) {
  std::mt19937_64 random(3);
  for (int i = 0; i < 100000; ++i) {
    // Random bits reach subnormals and all exponents alike, which a uniform range of values would
    // hardly do. About one pattern in 2048 is an infinity or a NaN and is skipped.
    const double x = std::bit_cast<double>(random());
    if (!std::isfinite(x)) {
      continue;
    }
    const std::string text = shortestNumber(x);
    double back = 0.0;
    // from_chars ignores the locale and is used here instead of parseTime, so the check of the
    // writer does not rest on the reader tested above.
    std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(x)) << text;
  }
}

}  // namespace
}  // namespace tracestat
