#pragma once

// Decimal digits read a word at a time: which bytes of a text are digits,
// and the numbers they form. The portable forms, which end by including the
// AVX2 forms; the readers of a line's fields are inlined into the reading
// loop, and so are these.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/line_scan.h"

namespace tracestat::detail {

inline constexpr std::uint64_t kZeros = 0x3030303030303030;

// At most 19 digits always fit the significand's 64 bits.
inline constexpr std::size_t kMaxSignificandDigits = 19;

inline constexpr std::array<std::uint64_t, kMaxSignificandDigits + 1> kPowersOfTen = [] {
  std::array<std::uint64_t, kMaxSignificandDigits + 1> powers{};
  std::uint64_t power = 1;
  for (auto& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// Bit i tells whether byte i of the size < 64 at p is a decimal digit; bits
// at and beyond size tell nothing. The scan of lines leaves digits to the
// readers that need them, which the usual line does not.
template <LineScan kScan>
inline std::uint64_t digitMask(const char* p, std::size_t size) noexcept {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < size; ++i) {
    mask |= std::uint64_t{p[i] >= '0' && p[i] <= '9'} << i;
  }
  return mask;
}

// Eight digit values, one a byte with the first digit in the lowest byte,
// combined into their number: pairs, then quadruples, then the eight.
constexpr std::uint64_t combineEightDigits(std::uint64_t values) {
  values = values * 10 + (values >> 8);
  return (((values & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
          (((values >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
         32;
}

inline std::uint64_t loadWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Bits first to last - 1; last < 64.
constexpr std::uint64_t bitRange(std::size_t first, std::size_t last) {
  return ((std::uint64_t{1} << last) - 1) & ~((std::uint64_t{1} << first) - 1);
}

// The top count bytes of a word; count <= 8.
inline constexpr std::array<std::uint64_t, 9> kTopBytes = [] {
  std::array<std::uint64_t, 9> masks{};
  for (std::size_t count = 1; count < masks.size(); ++count) {
    masks[count] = ~std::uint64_t{0} << (64 - 8 * count);
  }
  return masks;
}();

inline std::uint64_t topBytes(std::uint64_t word, std::size_t count) { return word & kTopBytes[count]; }

// The values of the count <= 8 digits that end at end, a byte each, with
// leading zeros to fill the word. The word loaded reaches back before the
// digits, which the padding of line texts allows; those bytes are masked.
inline std::uint64_t digitWordBefore(const char* end, std::size_t count) {
  return topBytes(loadWord(end - 8) ^ kZeros, count);
}

// The number formed by the count <= 8 digits that end at end.
inline std::uint64_t fewDigitsBefore(const char* end, std::size_t count) {
  return combineEightDigits(digitWordBefore(end, count));
}

// The number formed by the count <= 19 digits that end at end.
inline std::uint64_t digitsBefore(const char* end, std::size_t count) {
  if (count <= 8) {
    return fewDigitsBefore(end, count);
  }
  if (count <= 16) {
    return fewDigitsBefore(end - 8, count - 8) * kPowersOfTen[8] + fewDigitsBefore(end, 8);
  }
  return (fewDigitsBefore(end - 16, count - 16) * kPowersOfTen[8] + fewDigitsBefore(end - 8, 8)) *
             kPowersOfTen[8] +
         fewDigitsBefore(end, 8);
}

// Four words of up to eight digit values each, as digitWordBefore gives
// them, combined into their numbers: word by word here, all four at once in
// the AVX2 form.
template <LineScan kScan>
inline std::array<std::uint64_t, 4> combineFourWords(const std::array<std::uint64_t, 4>& words) {
  return {combineEightDigits(words[0]), combineEightDigits(words[1]), combineEightDigits(words[2]),
          combineEightDigits(words[3])};
}

}  // namespace tracestat::detail

#include "core/simd/digits.h"
