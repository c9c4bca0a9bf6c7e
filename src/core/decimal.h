#pragma once

// The conversion of a decimal with a long significand and a short fraction,
// the times shortest round-trip writers give (0.35300000032875684,
// 2498393.68032681): up to 19 significant digits, up to 19 of them after the
// point, no exponent. The Eisel-Lemire method cut down to that range, where
// the value lies far from zero, the subnormals and infinity, so that only
// the multiply, the rounding and the exponent are left.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tracestat::detail {

inline constexpr std::size_t kMaxFractionDigits = 19;

// 5^-k to 128 bits with the top bit set, rounded up, for each count k of
// digits after the point, as its high and its low halves: the table the
// Eisel-Lemire method's proof of exactness is made for. Each is found by long
// division, one bit at a time, while compiling; the remainder stays below
// 5^19, well inside 64 bits.
inline constexpr auto kFractionScales = [] {
  std::array<std::array<std::uint64_t, kMaxFractionDigits + 1>, 2> scales{};
  auto& [highs, lows] = scales;
  std::uint64_t divisor = 1;
  for (std::size_t k = 0; k <= kMaxFractionDigits; ++k) {
    // 2^(127 + s) / 5^k has its top bit at 127 when 2^s is the least power
    // of two at or above 5^k.
    const auto s = static_cast<std::size_t>(std::bit_width(divisor - 1));
    std::uint64_t remainder = 0;
    for (std::size_t bit = 127 + s + 1; bit-- > 0;) {
      remainder = 2 * remainder + (bit == 127 + s ? 1 : 0);
      const bool set = remainder >= divisor;
      remainder -= set ? divisor : 0;
      if (set) {
        (bit >= 64 ? highs[k] : lows[k]) |= std::uint64_t{1} << (bit % 64);
      }
    }
    if (remainder != 0 && ++lows[k] == 0) {
      ++highs[k];
    }
    divisor *= 5;
  }
  return scales;
}();

// For each k as in kFractionScales, the biased exponent of a double less one
// that the product of a significand with its top bit set and the scale
// starts from; the product's own top bit adds one, the significand's leading
// zeros take away. Less one because the rounded mantissa keeps its hidden
// bit, which adds it back (and a mantissa rounded up to 2^53 adds two).
inline constexpr auto kFractionPowers = [] {
  std::array<int, kMaxFractionDigits + 1> powers{};
  std::uint64_t divisor = 1;
  for (std::size_t k = 0; k <= kMaxFractionDigits; ++k) {
    const int s = std::bit_width(divisor - 1);
    powers[k] = 1085 - s - static_cast<int>(k);
    divisor *= 5;
  }
  return powers;
}();

// The scales of fractionValueAt, for each index of a table of them: the
// high and low halves of the scale of kFractionScales, the exponent of
// kFractionPowers and whether a product with it can lie exactly halfway
// between two doubles.
template <std::size_t kSize>
struct FractionScaleTable {
  std::array<std::uint64_t, kSize> highs;
  std::array<std::uint64_t, kSize> lows;
  std::array<int, kSize> powers;
  std::array<bool, kSize> mayBeHalfway;
};

// The table of fractionValue, indexed by the count of digits after the point.
inline constexpr auto kFractionScaleTable = [] {
  FractionScaleTable<kMaxFractionDigits + 1> table{};
  for (std::size_t k = 0; k <= kMaxFractionDigits; ++k) {
    table.highs[k] = kFractionScales[0][k];
    table.lows[k] = kFractionScales[1][k];
    table.powers[k] = kFractionPowers[k];
    // Only a product of 5^k < 2^11 can be exact enough to lie halfway.
    table.mayBeHalfway[k] = k <= 4;
  }
  return table;
}();

// The correctly rounded double of significand / 10^k, for the k whose
// scales are the index's in the table: bit for bit what the general
// Eisel-Lemire method and strtod give. A reading that finds an index in
// place of k, such as the place of a point, takes its own table.
template <std::size_t kSize>
[[gnu::always_inline]] inline double fractionValueAt(std::uint64_t significand,
                                                     const FractionScaleTable<kSize>& table,
                                                     std::size_t index) noexcept {
  if (significand == 0) {
    return 0.0;
  }
  const int zeros = std::countl_zero(significand);
  const std::uint64_t normal = significand << zeros;
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(normal) * table.highs[index];
  auto high = static_cast<std::uint64_t>(product >> 64);
  auto low = static_cast<std::uint64_t>(product);
  // The 55 bits kept are a mantissa, its hidden bit, a rounding bit and one
  // the product's top may not fill. Below them, all ones may be a carry
  // short of the true product, which the scale's low half then adds; rare
  // (one product in 512, but one in five at one digit after the point, where
  // the significand is a multiple of 5 as often).
  constexpr std::uint64_t kBelowKept = (std::uint64_t{1} << (64 - 55)) - 1;
  if (((high + 1) & kBelowKept) == 0) {
    const auto carry = static_cast<std::uint64_t>((static_cast<Wide>(normal) * table.lows[index]) >> 64);
    low += carry;
    high += low < carry ? 1 : 0;
  }
  const int top = static_cast<int>(high >> 63);
  const int dropped = top + 64 - 55;
  std::uint64_t mantissa = high >> dropped;
  // Exactly halfway between two doubles rounds to the even one; then
  // nothing but zeros was dropped.
  if (low <= 1 && table.mayBeHalfway[index] && (mantissa & 3) == 1 && (mantissa << dropped) == high) {
    mantissa &= ~std::uint64_t{1};
  }
  mantissa = (mantissa + (mantissa & 1)) >> 1;
  const auto power = static_cast<std::uint64_t>(table.powers[index] + top - zeros);
  return std::bit_cast<double>(mantissa + (power << 52));
}

// The correctly rounded double of significand / 10^fractionDigits,
// fractionDigits <= kMaxFractionDigits.
[[gnu::always_inline]] inline double fractionValue(std::uint64_t significand,
                                                   std::size_t fractionDigits) noexcept {
  return fractionValueAt(significand, kFractionScaleTable, fractionDigits);
}

}  // namespace tracestat::detail
