#pragma once

// The AVX2 form of the one-pass reading: the usual line read in one 256-bit
// register, its fields' bytes put in place by shuffles from tables built
// while compiling. Included by core/usual_line.h after the declarations it
// takes.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/decimal.h"
#include "core/simd/avx2.h"

#if TRACESTAT_AVX2_FORMS
TRACESTAT_AVX2_BEGIN
namespace tracestat::detail {

// The place of the first point in the 32 bytes of the readings of short
// fields in one register: the 16 that end the identifier, then the 16 that
// end the time. A time with an exponent has its mantissa in the time's first
// 12; the place after them stands for none there.
inline constexpr std::size_t kScaledNoPoint = 16 + 11;

// The tables of the readings of short fields in one register, in one object
// that one address reaches, indexed by the place of the point. A point in
// the identifier's half is kept, which fails the digit check.
struct ShortFieldTables {
  // 17 bytes of zeros, then 16 of ones: the 16 at n + 1 have ones in their
  // last n. One byte more in front, so that a field's size plus one, which
  // the readings have at hand, reaches them without an offset.
  std::array<std::uint8_t, 33> lastBytes;
  // The byte shuffle of inOneRegister: the low half, the identifier's, keeps
  // every byte; the high half drops the time's point, moving what precedes
  // it one byte on. Entry 32, for a time without a point, keeps every byte.
  std::array<std::array<std::uint8_t, 32>, 33> dropPoint;
  // Ten to the power of the fraction digits after the time's point: the
  // divisor of a time without an exponent. The first of each four, so that
  // the place reaches it as it reaches the shuffle, from one index.
  std::array<std::array<double, 4>, 33> pointDivisors;
  // The byte shuffle of scaledInOneRegister, for a time that ends in an
  // exponent of a sign and two digits (1.5e+06): the low half, the
  // identifier's, keeps every byte; the high half puts the exponent's digits
  // in bytes 6 and 7 and the mantissa's, the point dropped, right-aligned in
  // bytes 8 to 15, and any further ones in bytes 5 down to 2, where they make
  // the exponent too large to take. Entry kScaledNoPoint is for a mantissa
  // without a point: one that ends in its point keeps it, which fails the
  // digit check, as does a point among the exponent's digits, which the
  // search for the point passes over.
  std::array<std::array<std::uint8_t, 32>, kScaledNoPoint + 1> scaledDropPoint;
  // For each power of ten k from -22 to 22, a factor and a divisor whose
  // product and quotient with a significand below 2^53 round once, to the
  // correctly rounded value of significand * 10^k: 10^k and 1 for k >= 0, 1
  // and 10^-k below.
  std::array<double, 2 * kMaxExactPower + 1> scaleFactors;
  std::array<double, 2 * kMaxExactPower + 1> scaleDivisors;
};

inline constexpr ShortFieldTables kShortFields = [] {
  ShortFieldTables tables{};
  for (std::size_t i = 17; i < 33; ++i) {
    tables.lastBytes[i] = 0xFF;
  }
  for (std::size_t place = 0; place <= 32; ++place) {
    const bool timePoint = place >= 16 && place < 32;
    for (std::size_t i = 0; i < 16; ++i) {
      tables.dropPoint[place][i] = static_cast<std::uint8_t>(i);
      tables.dropPoint[place][16 + i] = !timePoint || i > place - 16 ? static_cast<std::uint8_t>(i)
                                        : i == 0                     ? std::uint8_t{0x80}  // zero
                                                                     : static_cast<std::uint8_t>(i - 1);
    }
    tables.pointDivisors[place][0] = kExactPowersOfTen[timePoint ? 31 - place : 0];
  }
  for (std::size_t place = 0; place <= kScaledNoPoint; ++place) {
    auto& shuffle = tables.scaledDropPoint[place];
    for (std::size_t i = 0; i < 16; ++i) {
      shuffle[i] = static_cast<std::uint8_t>(i);
      shuffle[16 + i] = 0x80;  // zero
    }
    shuffle[16 + 6] = 14;
    shuffle[16 + 7] = 15;
    std::size_t fromEnd = 0;
    for (std::size_t from = 12; from-- > 0;) {
      if (16 + from == place && place != kScaledNoPoint) {
        continue;
      }
      shuffle[16 + (fromEnd < 8 ? 15 - fromEnd : 13 - fromEnd)] = static_cast<std::uint8_t>(from);
      ++fromEnd;
    }
  }
  for (int k = -kMaxExactPower; k <= kMaxExactPower; ++k) {
    const auto index = static_cast<std::size_t>(k + kMaxExactPower);
    tables.scaleFactors[index] = k >= 0 ? kExactPowersOfTen[static_cast<std::size_t>(k)] : 1.0;
    tables.scaleDivisors[index] = k >= 0 ? 1.0 : kExactPowersOfTen[static_cast<std::size_t>(-k)];
  }
  return tables;
}();

// The 16 bytes of which the last count are ones; count <= 16.
[[gnu::always_inline]] inline __m128i lastBytes(std::size_t count) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShortFields.lastBytes.data() + count + 1));
}

// The tables of longTimeInOneRegister, in one object that one address
// reaches. They are indexed by the place of the time's point in the 32 bytes
// that end the line (31 for none) and by the count of the time's characters
// before its last 16, 1 to 4, the head.
struct LongTimeTables {
  // The byte shuffle of the 32 bytes: in the low half the 8 that end at the
  // comma before the time, the identifier's right-aligned, then the head's
  // digits right-aligned, its point dropped; in the high half the time's last
  // 16 with theirs dropped, moving what precedes it one byte on. Any other
  // byte is kept: a point elsewhere, or one at the end where none is looked
  // for, fails the digit check. A head of 4 and no point, 20 digits, more
  // than the significand holds, keeps the comma, which fails it too.
  std::array<std::array<std::array<std::uint8_t, 32>, 4>, 32> shuffles;
  // 32 bytes of zeros, then 32 of ones: the 32 at n have ones in their last n.
  std::array<std::uint8_t, 64> lastBytes;
  // 10 to the power of the digits after the head's, 15 with a point among
  // them and 16 without.
  std::array<std::uint64_t, 32> headScales;
  // The conversion's scales for the digits after the point: for a point at
  // 31 - k, those of k; zeros for places before the last 20.
  FractionScaleTable<32> fractions;
};

inline constexpr LongTimeTables kLongTime = [] {
  LongTimeTables tables{};
  for (std::size_t point = 0; point < 32; ++point) {
    const bool tailPoint = point >= 16 && point < 31;
    for (std::size_t headSize = 1; headSize <= 4; ++headSize) {
      auto& shuffle = tables.shuffles[point][headSize - 1];
      shuffle.fill(0x80);  // zero
      const std::size_t head = 16 - headSize;
      for (std::size_t i = 0; i < 8; ++i) {
        shuffle[i] = static_cast<std::uint8_t>(head - 9 + i);
      }
      std::size_t to = 15;
      for (std::size_t from = 16; from-- > head;) {
        if (from != point) {
          shuffle[to--] = static_cast<std::uint8_t>(from);
        }
      }
      if (headSize == 4 && point == 31) {
        shuffle[8] = static_cast<std::uint8_t>(head - 1);
      }
      for (std::size_t i = 0; i < 16; ++i) {
        shuffle[16 + i] = !tailPoint || i > point - 16 ? static_cast<std::uint8_t>(i)
                          : i == 0                     ? std::uint8_t{0x80}
                                                       : static_cast<std::uint8_t>(i - 1);
      }
    }
    tables.headScales[point] = kPowersOfTen[tailPoint ? 15 : 16];
    const std::size_t fractionDigits = 31 - point;
    if (fractionDigits <= kMaxFractionDigits) {
      tables.fractions.highs[point] = kFractionScaleTable.highs[fractionDigits];
      tables.fractions.lows[point] = kFractionScaleTable.lows[fractionDigits];
      tables.fractions.powers[point] = kFractionScaleTable.powers[fractionDigits];
      tables.fractions.mayBeHalfway[point] = kFractionScaleTable.mayBeHalfway[fractionDigits];
    }
  }
  for (std::size_t i = 32; i < 64; ++i) {
    tables.lastBytes[i] = 0xFF;
  }
  return tables;
}();

// The steps of the readings of short fields in one register: the 16 bytes
// that end the identifier in the low half and the 16 that end the time in
// the high half, less '0', everything before the fields made zero, then the
// entry of shuffles for the place of the first point (for none, that of
// noPoint's lowest bit, or 32 when noPoint is 0) and, when all bytes are
// then digits' values, their eights as combineEights gives them. The
// shuffle keeps any other point, which fails the digit check. Returns false
// when the check fails; place is set either way.
template <std::size_t kEntries>
[[gnu::always_inline]] inline bool shortFieldsInOneRegister(
    const char* p, std::size_t size, std::size_t c2, std::size_t idDigits, std::size_t timeSize,
    const std::array<std::array<std::uint8_t, 32>, kEntries>& shuffles, std::uint32_t noPoint,
    std::size_t& place, __m256i& eights) noexcept {
  const __m256i bytes = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + size - 16)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + c2 - 16)));
  const __m256i fieldBytes = _mm256_set_m128i(lastBytes(timeSize), lastBytes(idDigits));
  const auto points = static_cast<std::uint32_t>(_mm256_movemask_epi8(
      _mm256_and_si256(_mm256_cmpeq_epi8(bytes, repeated(kByteConstants.points)), fieldBytes)));
  place = static_cast<std::size_t>(std::countr_zero(points | noPoint));
  const __m256i values = _mm256_shuffle_epi8(
      _mm256_and_si256(_mm256_sub_epi8(bytes, repeated(kByteConstants.zeros)), fieldBytes),
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffles[place].data())));
  if (!allDigitValues(values)) {
    return false;
  }
  eights = combineEights(values);
  return true;
}

template <>
struct RegisterReadings<LineScan::avx2> {
  static constexpr bool kAny = true;

  // The usual line of short fields in one 256-bit register: the identifier's
  // 1 to 9 characters right-aligned in the low half, the time's 2 to 16 with
  // its point (if any) dropped in the high half, everything before them made
  // zero. All bytes at most 9 after '0' is taken off shows that the fields
  // are plain digits; multiply-adds then form the numbers. Returns false,
  // leaving line as it was, for any other shape, which the other readings
  // then take.
  static bool inOneRegister(const char* p, std::size_t size, std::size_t c1, std::size_t c2,
                            TraceLine& line) noexcept {
    const std::size_t idDigits = c2 - c1 - 1;
    const std::size_t timeSize = size - c2 - 1;
    // Sizes of 0 wrap around to the largest. A time of one character, which
    // might be a point alone, is left to the scalar reading.
    if (idDigits - 1 >= 9 || timeSize - 2 >= 15) {
      return false;
    }
    // The shuffle drops the point, moving what precedes it one on.
    std::size_t point = 0;
    __m256i eights;
    if (!shortFieldsInOneRegister(p, size, c2, idDigits, timeSize, kShortFields.dropPoint, 0, point,
                                  eights)) {
      return false;
    }
    // Each half's sixteen digits: its first eight, in the low 32 bits of its
    // low 64, times 10^8 plus its last eight, in the high 32.
    const __m256i numbers = _mm256_add_epi64(
        _mm256_mul_epu32(eights, repeated(kByteConstants.hundredMillions)), _mm256_srli_epi64(eights, 32));
    const auto significand =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_extracti128_si256(numbers, 1)));
    const auto id = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(numbers)));
    // At most 16 digits: signed, which converts in one instruction.
    const double value =
        static_cast<double>(static_cast<std::int64_t>(significand)) / kShortFields.pointDivisors[point][0];
    line.id = static_cast<EntityId>(id);
    line.time = value;
    line.name = {p, c1};
    line.idText = {p + c1 + 1, idDigits};
    line.timeText = {p + c2 + 1, size - c2 - 1};
    return true;
  }

  // The usual line whose time ends in an exponent of a sign and two digits
  // (1.5e+06), as %g and %e write them, its fourth character from the end an
  // e or E, which the caller saw, in one 256-bit register: the identifier's 1
  // to 9 characters right-aligned in the low half, the time's last 16 bytes
  // in the high half, shuffled to the exponent's digits and the mantissa's
  // of up to 8 digits, with a point or none, as scaledDropPoint lays them
  // out. One eight of the multiply-adds is then the exponent's magnitude and
  // the next the mantissa's digits, whose product or quotient with a power of
  // ten is exact but for one rounding. Returns false, leaving line as it
  // was, for any other shape.
  static bool scaledInOneRegister(const char* p, std::size_t size, std::size_t c1, std::size_t c2,
                                  TraceLine& line) noexcept {
    const std::size_t idDigits = c2 - c1 - 1;
    const std::size_t timeSize = size - c2 - 1;
    // A text shorter than the exponent looks into the padding before it, as
    // the caller's test does, through a signed index. Sizes of 0 wrap around
    // to the largest; a mantissa has 2 to 12 characters, a time of one digit
    // and an exponent being left to the scalar reading with the mantissas
    // that might be a point alone.
    const auto sign = static_cast<unsigned char>(p[static_cast<std::ptrdiff_t>(size) - 3]);
    if (((sign - unsigned{'+'}) & ~2U) != 0 || idDigits - 1 >= 8 || timeSize - 6 >= 11) {
      return false;
    }
    // The mantissa's digits after the point are the bytes before the
    // place kScaledNoPoint, which stands for none.
    std::size_t point = 0;
    __m256i eights;
    if (!shortFieldsInOneRegister(p, size, c2, idDigits, timeSize, kShortFields.scaledDropPoint,
                                  1U << kScaledNoPoint, point, eights)) {
      return false;
    }
    const auto exponentAndMantissa =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_extracti128_si256(eights, 1)));
    const auto magnitude = static_cast<int>(exponentAndMantissa & 0xFFFFFFFF);
    // Digits of the mantissa beyond its eighth make the magnitude 100 or
    // more, out of the range.
    const auto index =
        static_cast<unsigned>((sign == '-' ? -magnitude : magnitude) + static_cast<int>(point) -
                              static_cast<int>(kScaledNoPoint) + kMaxExactPower);
    if (index > 2 * kMaxExactPower) {
      return false;
    }
    // At most 8 digits: signed, which converts in one instruction.
    const auto mantissa = static_cast<double>(static_cast<std::int64_t>(exponentAndMantissa >> 32));
    line.id = static_cast<EntityId>(
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(eights))) >> 32);
    line.time = mantissa * kShortFields.scaleFactors[index] / kShortFields.scaleDivisors[index];
    line.name = {p, c1};
    line.idText = {p + c1 + 1, idDigits};
    line.timeText = {p + c2 + 1, timeSize};
    return true;
  }

  // The usual line whose time has 17 to 20 characters, as shortest
  // round-trip writers give them (0.35300000032875684), with an identifier of
  // 1 to 8 digits, in one 256-bit register: the 32 bytes that end the line
  // hold the identifier, the comma and the head (the time's characters
  // before its last 16) in the low half and the time's last 16 in the high
  // half. Everything before the identifier made zero, the shuffle of
  // kLongTime for the point's place and the head's size lays out the
  // identifier's digits and the significand's; converted with the
  // Eisel-Lemire method at once, since long significands rarely have an
  // exact double. Returns false, leaving line as it was, for any other shape.
  static bool longTimeInOneRegister(const char* p, std::size_t size, std::size_t c1, std::size_t c2,
                                    TraceLine& line) noexcept {
    const std::size_t idDigits = c2 - c1 - 1;
    const std::size_t headSize = size - c2 - 1 - 16;
    // Sizes of 0 wrap around to the largest.
    if (idDigits - 1 >= 8 || headSize - 1 >= 4) {
      return false;
    }
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + size - 32));
    // The identifier, the comma and the time.
    const __m256i fields =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLongTime.lastBytes.data() + size - c1 - 1));
    // Only the first point is looked for: any other is kept by the shuffle.
    // The place of none is that of a point at the end, which the shuffle
    // keeps too.
    const auto point = static_cast<std::size_t>(
        std::countr_zero(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(
                             _mm256_cmpeq_epi8(bytes, repeated(kByteConstants.points)), fields))) |
                         0x80000000U));
    const __m256i values = _mm256_shuffle_epi8(
        _mm256_and_si256(_mm256_sub_epi8(bytes, repeated(kByteConstants.zeros)), fields),
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLongTime.shuffles[point][headSize - 1].data())));
    if (!allDigitValues(values)) {
      return false;
    }
    const __m256i eights = combineEights(values);
    // The low half's two eights are the identifier and the head's digits;
    // the high half's make the time's last ones.
    const auto idAndHead = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(eights)));
    const __m128i tailEights = _mm256_extracti128_si256(eights, 1);
    const __m128i tailNumber =
        _mm_add_epi64(_mm_mul_epu32(tailEights, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                    kByteConstants.hundredMillions.data()))),
                      _mm_srli_epi64(tailEights, 32));
    const std::uint64_t significand = (idAndHead >> 32) * kLongTime.headScales[point] +
                                      static_cast<std::uint64_t>(_mm_cvtsi128_si64(tailNumber));
    line.id = static_cast<EntityId>(idAndHead & 0xFFFFFFFF);
    line.time = fractionValueAt(significand, kLongTime.fractions, point);
    line.name = {p, c1};
    line.idText = {p + c1 + 1, idDigits};
    line.timeText = {p + c2 + 1, size - c2 - 1};
    return true;
  }
};

}  // namespace tracestat::detail
TRACESTAT_AVX2_END
#endif
