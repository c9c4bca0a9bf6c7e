#pragma once

// The AVX2 forms of the digit readings: which bytes are digits, and digit
// values combined into numbers by multiply-adds, for the readings of a
// line's numbers. Included at the end of core/digits.h, whose declarations
// it takes.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/simd/avx2.h"

#if TRACESTAT_AVX2_FORMS
TRACESTAT_AVX2_BEGIN
namespace tracestat::detail {

// A byte is no digit when, less '0' and with 118 added, saturating, it
// reaches the top bit: when less '0' it is above 9 as an unsigned byte.
[[gnu::always_inline]] inline __m256i noDigit(__m256i bytes) noexcept {
  return _mm256_adds_epu8(_mm256_sub_epi8(bytes, repeated(kByteConstants.zeros)),
                          repeated(kByteConstants.above9));
}

// For the whole 64 bytes at p, which the padding of line texts allows, with
// bits beyond size that tell nothing.
template <>
inline std::uint64_t digitMask<LineScan::avx2>(const char* p, std::size_t) noexcept {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  return ~bits(noDigit(low), noDigit(high));
}

// Digit values, one a byte, combined into the number of each 8 bytes (the
// first byte the highest digit) by multiply-adds: pairs, quadruples, eights.
// Each 128-bit half's two numbers, of its bytes 0 to 7 and 8 to 15, end as
// the low and the high 32 bits of its low 64.
[[gnu::always_inline]] inline __m256i combineEights(__m256i values) {
  const __m256i pairs = _mm256_maddubs_epi16(values, repeated(kByteConstants.tens));
  const __m256i quadruples = _mm256_madd_epi16(pairs, repeated(kByteConstants.hundreds));
  const __m256i packed = _mm256_packus_epi32(quadruples, quadruples);  // within each 128-bit half
  return _mm256_madd_epi16(packed, repeated(kByteConstants.tenThousands));
}

// Whether every byte is a digit's value, at most 9: one above reaches the
// top bit when 118 is added, saturating.
[[gnu::always_inline]] inline bool allDigitValues(__m256i values) {
  return _mm256_movemask_epi8(_mm256_adds_epu8(values, repeated(kByteConstants.above9))) == 0;
}

template <>
inline std::array<std::uint64_t, 4> combineFourWords<LineScan::avx2>(
    const std::array<std::uint64_t, 4>& words) {
  // Set from registers: a load of the four words just stored would wait on
  // the stores.
  const __m256i values =
      _mm256_set_epi64x(static_cast<long long>(words[3]), static_cast<long long>(words[2]),
                        static_cast<long long>(words[1]), static_cast<long long>(words[0]));
  const __m256i eights = combineEights(values);
  const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(eights)));
  const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_extracti128_si256(eights, 1)));
  return {low & 0xFFFFFFFF, low >> 32, high & 0xFFFFFFFF, high >> 32};
}

}  // namespace tracestat::detail
TRACESTAT_AVX2_END
#endif
