#pragma once

// The AVX2 form of the name lookup. Included at the end of
// core/event_names.h, whose declarations it takes.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/simd/avx2.h"

#if TRACESTAT_AVX2_FORMS
TRACESTAT_AVX2_BEGIN
namespace tracestat::detail {

// With BMI2 and one 16-byte comparison: the word to hash is cut with bzhi,
// and the comparison confirms the name's bytes and its comma alone, which
// needs no masks from a table.
template <>
inline Event eventAt<LineScan::avx2>(const char* name, std::size_t size) {
  if (size >= kNameBytes - 1) {
    return Event::none;
  }
  const auto compared = static_cast<unsigned>(size + 1);
  std::uint64_t first;
  std::memcpy(&first, name, sizeof first);
  // The same word as the portable form's: an index of 64 or more keeps every bit.
  const NameSlot& slot = kNameSlots[slotOf(_bzhi_u64(first, 8 * compared), kNameMultiplier)];
  const auto same = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(name)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(&slot.words)))));
  return (~same & _bzhi_u32(0xFFFF, compared)) == 0 ? slot.event : Event::none;
}

}  // namespace tracestat::detail
TRACESTAT_AVX2_END
#endif
