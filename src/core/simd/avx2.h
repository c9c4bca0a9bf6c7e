#pragma once

// The AVX2 target: whether this build has the AVX2 forms of the reading's
// stages (on x86-64 it has), the region that builds a form for AVX2 alone,
// and what every form takes: the byte constants and the mask of a window.
// Each stage's AVX2 form is one file of this folder, which the stage's header
// includes after its portable form, with all of its code inside one region.

#include <array>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>

#define TRACESTAT_AVX2_FORMS 1

// Every function first declared between TRACESTAT_AVX2_BEGIN and
// TRACESTAT_AVX2_END is built for AVX2 (x86-64-v3 has all three extensions)
// and runs only where bestLineScan gives LineScan::avx2. No header is
// included between them, so that nothing the portable code shares is built
// so.
#if defined(__clang__)
#define TRACESTAT_AVX2_BEGIN \
  _Pragma("clang attribute push(__attribute__((target(\"avx2,bmi,bmi2\"))), apply_to = function)")
#define TRACESTAT_AVX2_END _Pragma("clang attribute pop")
#else
#define TRACESTAT_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,bmi,bmi2\")")
#define TRACESTAT_AVX2_END _Pragma("GCC pop_options")
#endif

TRACESTAT_AVX2_BEGIN
namespace tracestat::detail {

// The byte constants of the AVX2 readings, each repeated over 32 bytes.
// Defined out of line, so that they stay in memory, where the instructions
// take them as operands: the reading loop has no register to keep them in,
// and built in place each costs three instructions a line.
struct alignas(32) ByteConstants {
  std::array<char, 32> points;           // '.'
  std::array<char, 32> zeros;            // '0'
  std::array<char, 32> above9;           // 118, which takes a byte above 9 to the top bit
  std::array<char, 32> tens;             // 16-bit 10, 1: digit pairs
  std::array<char, 32> hundreds;         // 32-bit 100, 1: quadruples
  std::array<char, 32> tenThousands;     // 32-bit 10000, 1: eights
  std::array<char, 32> hundredMillions;  // 64-bit 100000000: sixteens
};
extern const ByteConstants kByteConstants;

[[gnu::always_inline]] inline __m256i repeated(const std::array<char, 32>& bytes) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes.data()));
}

// Bit i tells whether byte i of the 64 in low and high has its top bit set.
[[gnu::always_inline]] inline std::uint64_t bits(__m256i low, __m256i high) noexcept {
  const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
  const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(high));
  return lowBits | (std::uint64_t{highBits} << 32);
}

}  // namespace tracestat::detail
TRACESTAT_AVX2_END

#else
#define TRACESTAT_AVX2_FORMS 0
#endif
