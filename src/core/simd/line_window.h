#pragma once

// The AVX2 form of the window scan, and the loop of readLines built for it.
// Included at the end of core/line_window.h, whose declarations it takes.

#include <cstddef>
#include <cstdint>

#include "core/simd/avx2.h"

#if TRACESTAT_AVX2_FORMS
TRACESTAT_AVX2_BEGIN
namespace tracestat::detail {

template <>
struct LineWindow<LineScan::avx2> {
  static constexpr LineScan kScan = LineScan::avx2;

  [[gnu::always_inline]] static inline std::uint64_t matches(__m256i low, __m256i high, char c) noexcept {
    const __m256i wanted = _mm256_set1_epi8(c);
    return bits(_mm256_cmpeq_epi8(low, wanted), _mm256_cmpeq_epi8(high, wanted));
  }

  // A byte is a newline or a NUL when it equals the entry its low four bits
  // pick from a table that holds those two at their own places and, at every
  // other place, a byte with other low bits. A byte with the high bit set
  // picks 0 and so never matches. One look-up instead of two comparisons.
  [[gnu::always_inline]] static inline __m256i isLineEnd(__m256i bytes) noexcept {
    const __m256i ends = _mm256_setr_epi8('\0', 0, 0, 0, 0, 0, 0, 0, 0, 0, '\n', 0, 0, 0, 0, 0,  //
                                          '\0', 0, 0, 0, 0, 0, 0, 0, 0, 0, '\n', 0, 0, 0, 0, 0);
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(ends, bytes), bytes);
  }

  // The portable form's, with tzcnt, which gives 64 for none without a test.
  static inline std::size_t lowestBit(std::uint64_t mask) noexcept { return _tzcnt_u64(mask); }

  static inline WindowMasks scan(const char* p) noexcept {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return {bits(isLineEnd(low), isLineEnd(high)), matches(low, high, ',')};
  }

  [[gnu::always_inline]] static inline std::uint64_t halfBits(__m256i half) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(half));
  }

  static inline WindowMasks scanHalf(const char* p) noexcept {
    const __m256i half = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return {halfBits(isLineEnd(half)), halfBits(_mm256_cmpeq_epi8(half, _mm256_set1_epi8(',')))};
  }

  // As in the portable form, built for AVX2.
  template <typename Sink>
  [[gnu::noinline]] static const char* readRun(const char* p, Sink& sink) {
    return ReadLoop::windowLines<LineWindow>(p, sink);
  }

  template <typename Sink>
  static ReadStatus readAll(int fd, Sink& sink) {
    return ReadLoop::all<LineWindow>(fd, sink);
  }
};

}  // namespace tracestat::detail
TRACESTAT_AVX2_END
#endif
