#pragma once

// The AVX2 form of the name lookup. Included at the end of
// core/event_names.h, whose declarations it takes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/simd/avx2.h"

#if TRACESTAT_AVX2_FORMS
TRACESTAT_AVX2_BEGIN
namespace tracestat::detail {

// With BMI2 and one 16-byte test: the word to hash is cut with bzhi, and
// the text's bytes are tested against the slot's own mask, so that no mask
// is made for the text and no size is checked: a name of another size
// differs from the slot's where one of the two has its comma. It reads 32
// bytes at name, which a line text's padding holds: the same load as the
// window scan's at the line's start, which the compiler then makes once.
template <>
inline Event eventAt<LineScan::avx2>(const char* name, std::size_t size) {
  std::uint64_t first;
  std::memcpy(&first, name, sizeof first);
  // The same word as the portable form's: an index of 64 or more keeps every bit.
  const std::size_t slot = slotOf(_bzhi_u64(first, static_cast<unsigned>(8 * (size + 1))), kNameMultiplier);
  const NameSlot& named = kNameSlots[slot];
  const __m128i bytes = _mm256_castsi256_si128(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(name)));
  const __m128i differences =
      _mm_xor_si128(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(&named.words)));
  const bool same =
      _mm_testz_si128(differences, _mm_load_si128(reinterpret_cast<const __m128i*>(&named.mask)));
  // A slot without an event matches only 16 zero bytes, and neither the
  // bytes before a comma nor a name's first 16 hold a NUL: saying so spares
  // every line's road a test.
  if (same && named.event == Event::none) {
    __builtin_unreachable();
  }
  return same ? named.event : Event::none;
}

}  // namespace tracestat::detail
TRACESTAT_AVX2_END
#endif
