#pragma once

// The conversions of a line's numbers as atoi and atof read them, exact and
// independent of the locale, and the shortest text of a double.

#include <fast_float/fast_float.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/decimal.h"
#include "core/entity_id.h"

namespace tracestat {

// White space as atoi and atof skip it before a number.
constexpr bool isNumberSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Where the number in text starts as atoi and atof read it: sign, the first
// character after the leading white space; digits, the first after one
// optional sign there.
struct NumberStart {
  std::size_t sign;
  std::size_t digits;
  bool negative;
};
NumberStart numberStart(std::string_view text) noexcept;

// Decimal integer as atoi reads it: leading white space, an optional sign,
// digits up to the first other character; no digits give 0, values beyond
// the 32-bit range give the nearest limit.
EntityId parseId(std::string_view text) noexcept;

// Decimal number as atof reads it in the "C" locale, whatever the user's:
// leading white space, then the longest prefix that is a number (also
// "inf" and "nan", not hexadecimal); no number gives 0.0.
double parseTime(std::string_view text) noexcept;

// The value of a plain unsigned decimal whose digits the caller has already
// read: significand * 10^exponent, where number is the decimal's whole text
// (digits, an optional point, an optional exponent; nothing else). Equal to
// parseTime(number); the text is read again only in the rare case that the
// pair alone cannot settle.
inline double decimalValue(std::uint64_t significand, int exponent, std::string_view number) noexcept;

namespace detail {

// Up to 10^22 every power of ten is an exact double.
inline constexpr int kMaxExactPower = 22;
inline constexpr std::array<double, kMaxExactPower + 1> kExactPowersOfTen{
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr std::uint64_t kExactIntegers = std::uint64_t{1} << 53;

// The correctly rounded double of significand * 10^exponent into value, or
// false in the rare case that the pair alone cannot settle it (the decimal
// lies too close to halfway between two doubles) and value is unchanged.
[[gnu::always_inline]] inline bool pairValue(std::uint64_t significand, int exponent,
                                             double& value) noexcept {
  // Both operands exact, so the one rounding of the product or quotient is
  // the correctly rounded value of the decimal.
  if (significand < kExactIntegers && exponent >= -kMaxExactPower && exponent <= kMaxExactPower) {
    const auto digits = static_cast<double>(significand);
    value = exponent < 0 ? digits / kExactPowersOfTen[-exponent] : digits * kExactPowersOfTen[exponent];
    return true;
  }
  // The Eisel-Lemire method: the significand times a 128-bit approximation of
  // the power of ten, exact enough to round correctly unless the product lies
  // too close to halfway, which it reports with a negative binary power.
  const fast_float::adjusted_mantissa binary =
      fast_float::compute_float<fast_float::binary_format<double>>(exponent, significand);
  if (binary.power2 < 0) {
    return false;
  }
  fast_float::to_float(false, binary, value);
  return true;
}

// The full conversion of a plain unsigned decimal, for what the pair leaves.
double convertDecimal(std::string_view number) noexcept;

}  // namespace detail

inline double decimalValue(std::uint64_t significand, int exponent, std::string_view number) noexcept {
  double value = 0.0;
  // The form of long times, read without the general method's checks of range.
  if (exponent <= 0 && static_cast<std::size_t>(-exponent) <= detail::kMaxFractionDigits) {
    return detail::fractionValue(significand, static_cast<std::size_t>(-exponent));
  }
  return detail::pairValue(significand, exponent, value) ? value : detail::convertDecimal(number);
}

// x in the shortest form that reads back as the same double: "0.1", "1e+300",
// "inf", "-inf", "nan" (whatever its sign). The tools' csv, json and
// findings write times and figures in it, so that no digit is lost.
std::string shortestNumber(double x);

}  // namespace tracestat
