#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/entity_list.h"
#include "core/line_reader.h"
#include "core/numbers.h"

namespace tracestat {

// One trace line cut into its fields. The views point into the line's text.
struct TraceLine {
  std::string_view name;
  std::string_view idText;
  std::string_view timeText;
  EntityId id = 0;
  double time = 0.0;
};

// Cuts the text of one line (as readLines cuts it) into name, identifier text
// and time text, and converts the last two with parseId and parseTime.
// Without a comma every field is the whole text; with one, the time text is.
TraceLine splitTraceLine(std::string_view text) noexcept;

// Reads a line of the usual shape in one pass: a name, a comma, 1 to 9 plain
// digits, a comma and a plain unsigned decimal (digits, an optional point and
// fraction, an optional exponent; at most 19 digits) that ends the text.
// Gives the same TraceLine as splitTraceLine; returns false, for
// splitTraceLine to take over, on any other shape. The text must be one that
// readLines handed out: it reads words across the text's ends.
// kScan says which instructions the reading may use, as in readLines.
template <LineScan kScan = LineScan::portable>
bool readUsualLine(const LineText& text, TraceLine& line) noexcept;

// The fields of a line that readLines handed out: by readUsualLine where the
// line has the usual shape, by splitTraceLine otherwise.
template <LineScan kScan = LineScan::portable>
TraceLine readTraceLine(const LineText& text) noexcept;

// The one-pass reading is inlined into the reading loop, where it is built
// for the processor the loop is built for.
namespace detail {

inline constexpr std::uint64_t kZeros = 0x3030303030303030;

// At most 19 digits always fit the significand's 64 bits.
inline constexpr std::size_t kMaxSignificandDigits = 19;
inline constexpr std::size_t kMaxExponentDigits = 4;

inline constexpr std::array<std::uint64_t, kMaxSignificandDigits + 1> kPowersOfTen = [] {
  std::array<std::uint64_t, kMaxSignificandDigits + 1> powers{};
  std::uint64_t power = 1;
  for (auto& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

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

// Four words of up to eight digit values each, as fewDigitsBefore masks
// them, combined into their numbers: word by word, or with AVX2 all four at
// once (pairs, quadruples, eights by multiply-adds).
template <LineScan kScan>
inline std::array<std::uint64_t, 4> combineFourWords(const std::array<std::uint64_t, 4>& words) {
  return {combineEightDigits(words[0]), combineEightDigits(words[1]), combineEightDigits(words[2]),
          combineEightDigits(words[3])};
}

#if defined(__x86_64__)
// Digit values, one a byte, combined into the number of each 8 bytes (the
// first byte the highest digit) by multiply-adds: pairs, quadruples, eights.
// Each 128-bit half's two numbers, of its bytes 0 to 7 and 8 to 15, end as
// the low and the high 32 bits of its low 64.
[[TRACESTAT_AVX2, gnu::always_inline]] inline __m256i combineEights(__m256i values) {
  const __m256i pairs = _mm256_maddubs_epi16(values, repeated(kByteConstants.tens));
  const __m256i quadruples = _mm256_madd_epi16(pairs, repeated(kByteConstants.hundreds));
  const __m256i packed = _mm256_packus_epi32(quadruples, quadruples);  // within each 128-bit half
  return _mm256_madd_epi16(packed, repeated(kByteConstants.tenThousands));
}

// Whether every byte is a digit's value, at most 9: one above reaches the
// top bit when 118 is added, saturating.
[[TRACESTAT_AVX2, gnu::always_inline]] inline bool allDigitValues(__m256i values) {
  return _mm256_movemask_epi8(_mm256_adds_epu8(values, repeated(kByteConstants.above9))) == 0;
}

template <>
[[TRACESTAT_AVX2]] inline std::array<std::uint64_t, 4> combineFourWords<LineScan::avx2>(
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
#endif

// How far readQuickly got with a line.
enum class QuickRead {
  read,   // the line is read
  more,   // a usual line that needs readLongUsualLine
  other,  // no line of the usual shape
};

// The usual lines the inlined reading leaves: with an exponent after the
// mantissa, with more digits in a field than its words take, or with a time
// the digits alone cannot settle, in the text of the given size at p, with
// the given commas (as in LineText) and digits (as digitMask gives them). Out of line, and with every
// argument in a register and the line as the result, so that the inlined
// reading keeps its values in registers.
std::optional<TraceLine> readLongUsualLine(const char* p, std::size_t size, std::uint64_t digits,
                                           std::size_t c1, std::size_t c2) noexcept;

#if defined(__x86_64__)
// For each place of a point in the 16 bytes that end a time, the byte
// shuffle of the one-register reading: the low half, the identifier's,
// keeps every byte; the high half drops the point, moving what precedes it
// one byte on. Entry 16, for a time without a point, keeps every byte.
inline constexpr std::array<std::array<std::uint8_t, 32>, 17> kDropPoint = [] {
  std::array<std::array<std::uint8_t, 32>, 17> shuffles{};
  for (std::size_t point = 0; point <= 16; ++point) {
    for (std::size_t i = 0; i < 16; ++i) {
      shuffles[point][i] = static_cast<std::uint8_t>(i);
      shuffles[point][16 + i] = point == 16 || i > point ? static_cast<std::uint8_t>(i)
                                : i == 0                 ? std::uint8_t{0x80}  // zero
                                                         : static_cast<std::uint8_t>(i - 1);
    }
  }
  return shuffles;
}();

// For each place of a point as in kDropPoint, the fraction digits after it.
inline constexpr std::array<std::uint8_t, 17> kPointFractionDigits = [] {
  std::array<std::uint8_t, 17> digits{};
  for (std::size_t point = 0; point < 16; ++point) {
    digits[point] = static_cast<std::uint8_t>(15 - point);
  }
  return digits;
}();

// Ten to the power of those, the divisor of a time without an exponent.
inline constexpr std::array<double, 17> kPointDivisors = [] {
  std::array<double, 17> divisors{};
  for (std::size_t point = 0; point < divisors.size(); ++point) {
    divisors[point] = kExactPowersOfTen[kPointFractionDigits[point]];
  }
  return divisors;
}();

// 16 bytes of zeros, then 16 of ones: the 16 at n have ones in their last n.
inline constexpr std::array<std::uint8_t, 32> kLastBytes = [] {
  std::array<std::uint8_t, 32> bytes{};
  for (std::size_t i = 16; i < 32; ++i) {
    bytes[i] = 0xFF;
  }
  return bytes;
}();

// The 16 bytes of which the last count are ones; count <= 16.
[[TRACESTAT_AVX2, gnu::always_inline]] inline __m128i lastBytes(std::size_t count) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastBytes.data() + count));
}

// The usual line of short fields in one 256-bit register: the identifier's
// 1 to 9 characters right-aligned in the low half, the time's 2 to 16 with
// its point (if any) dropped in the high half, everything before them made
// zero; kScaled reads a time whose fourth character from the end is e or E
// and that ends in an exponent of a sign and two digits (1.5e+06), as %g
// and %e write them, and takes the mantissa before it. All bytes at most 9
// after '0' is taken off shows that both fields are plain digits;
// multiply-adds then form the numbers. Returns false, leaving line as it
// was, for any other shape, which the other readings then take.
template <bool kScaled>
[[TRACESTAT_AVX2]] inline bool readInOneRegister(const char* p, std::size_t size, std::size_t c1,
                                                 std::size_t c2, TraceLine& line) noexcept {
  const std::size_t idDigits = c2 - c1 - 1;
  std::size_t timeSize = size - c2 - 1;
  // The mantissa before an exponent is read as any other time.
  int exponent = 0;
  if constexpr (kScaled) {
    // The four bytes e, sign, digit, digit in one word: the digits less '0'
    // are at most 9 when neither they nor they plus 118 reach a top bit.
    std::uint32_t tail;
    std::memcpy(&tail, p + size - 4, sizeof tail);
    const std::uint32_t digits = (tail >> 16) - 0x3030;
    const std::uint32_t sign = (tail >> 8) & 0xFF;
    if (timeSize <= 4 || ((sign - '+') & ~2U) != 0 || ((digits | (digits + 0x7676)) & 0x8080) != 0) {
      return false;
    }
    const auto value = static_cast<int>((digits & 0xFF) * 10 + (digits >> 8));
    exponent = sign == '-' ? -value : value;
    timeSize -= 4;
  }
  // Sizes of 0 wrap around to the largest. A time of one character, which
  // might be a point alone, is left to the scalar reading.
  if (idDigits - 1 >= 9 || timeSize - 2 >= 15) {
    return false;
  }
  const __m128i idBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + c2 - 16));
  const __m128i timeBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + c2 + 1 + timeSize - 16));
  const __m128i timeField = lastBytes(timeSize);
  const auto points = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(
      _mm_cmpeq_epi8(timeBytes,
                     _mm_load_si128(reinterpret_cast<const __m128i*>(kByteConstants.points.data()))),
      timeField)));
  if ((points & (points - 1)) != 0) {
    return false;
  }
  // 16 for no point.
  const auto point = static_cast<std::size_t>(std::countr_zero(points | 0x10000));
  // Each field's bytes less '0', the point's among them, and zeros before
  // them; the shuffle then drops the point, moving what precedes it one on.
  const __m256i fields =
      _mm256_and_si256(_mm256_sub_epi8(_mm256_set_m128i(timeBytes, idBytes), repeated(kByteConstants.zeros)),
                       _mm256_set_m128i(timeField, lastBytes(idDigits)));
  const __m256i values = _mm256_shuffle_epi8(
      fields, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kDropPoint[point].data())));
  if (!allDigitValues(values)) {
    return false;
  }
  const __m256i eights = combineEights(values);
  // Each half's sixteen digits: its first eight, in the low 32 bits of its
  // low 64, times 10^8 plus its last eight, in the high 32.
  const __m256i numbers = _mm256_add_epi64(_mm256_mul_epu32(eights, repeated(kByteConstants.hundredMillions)),
                                           _mm256_srli_epi64(eights, 32));
  const auto id = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(numbers)));
  const auto significand =
      static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_extracti128_si256(numbers, 1)));
  double value = 0.0;
  if constexpr (kScaled) {
    if (!pairValue(significand, exponent - kPointFractionDigits[point], value)) {
      return false;
    }
  } else {
    // At most 16 digits: signed, which converts in one instruction.
    value = static_cast<double>(static_cast<std::int64_t>(significand)) / kPointDivisors[point];
  }
  line.id = static_cast<EntityId>(id);
  line.time = value;
  line.name = {p, c1};
  line.idText = {p + c1 + 1, idDigits};
  line.timeText = {p + c2 + 1, size - c2 - 1};
  return true;
}

// For the identifier's digits, the characters before a time's last 16
// and the place of a point among those, the byte shuffle of the low half in
// readLongTimeInOneRegister: the identifier right-aligned in bytes 0 to 7,
// the digits of the time's first characters right-aligned in bytes 8 to 15,
// zeros elsewhere. Indexed by the identifier's digits, the first
// characters' count and the point's place less 12, 4 for none.
inline constexpr auto kHeadShuffles = [] {
  std::array<std::array<std::array<std::array<std::uint8_t, 16>, 5>, 5>, 9> shuffles{};
  for (std::size_t idDigits = 1; idDigits <= 8; ++idDigits) {
    for (std::size_t headSize = 1; headSize <= 4; ++headSize) {
      for (std::size_t point = 0; point <= 4; ++point) {
        auto& shuffle = shuffles[idDigits][headSize][point];
        shuffle.fill(0x80);  // zero
        // The identifier ends at the comma before the time's first characters.
        const std::size_t idStart = 16 - headSize - 1 - idDigits;
        for (std::size_t k = 0; k < idDigits; ++k) {
          shuffle[8 - idDigits + k] = static_cast<std::uint8_t>(idStart + k);
        }
        std::size_t to = 15;
        for (std::size_t from = 15; from >= 16 - headSize; --from) {
          if (point == 4 || from != 12 + point) {
            shuffle[to--] = static_cast<std::uint8_t>(from);
          }
        }
      }
    }
  }
  return shuffles;
}();

// For each count of a time's first characters, 0 to 4, the bytes of a time
// in the 32 that end it: those first characters at the end of the low half
// and the whole high half.
inline constexpr auto kLongTimeFields = [] {
  std::array<std::array<std::uint8_t, 32>, 5> fields{};
  for (std::size_t headSize = 0; headSize <= 4; ++headSize) {
    for (std::size_t i = 16 - headSize; i < 32; ++i) {
      fields[headSize][i] = 0xFF;
    }
  }
  return fields;
}();

// The usual line whose time has 17 to 20 characters, as shortest
// round-trip writers give them (0.35300000032875684), with an identifier of
// 1 to 8 digits, in one 256-bit register: the 32 bytes that end the line
// hold the identifier, the comma and the time's first characters in the low
// half and its last 16 in the high half. Each half's shuffle drops its
// point (at most one in all) and the low half's also parts the identifier
// from the time's first digits. Converted with the Eisel-Lemire method at
// once, since long significands rarely have an exact double. Returns false,
// leaving line as it was, for any other shape.
[[TRACESTAT_AVX2]] inline bool readLongTimeInOneRegister(const char* p, std::size_t size, std::size_t c1,
                                                         std::size_t c2, TraceLine& line) noexcept {
  const std::size_t idDigits = c2 - c1 - 1;
  const std::size_t headSize = size - c2 - 1 - 16;
  // Sizes of 0 wrap around to the largest.
  if (idDigits - 1 >= 8 || headSize - 1 >= 4) {
    return false;
  }
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + size - 32));
  const auto points = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(
      _mm256_cmpeq_epi8(bytes, repeated(kByteConstants.points)),
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLongTimeFields[headSize].data())))));
  // A time of 20 digits and no point has more than the significand holds.
  if ((points & (points - 1)) != 0 || (points == 0 && headSize == 4)) {
    return false;
  }
  // The first characters' point lies in bytes 12 to 15; 16 is none.
  const auto headPoint = static_cast<std::size_t>(std::countr_zero((points & 0xFFFF) | 0x10000));
  const auto tailPoint = static_cast<std::size_t>(std::countr_zero((points >> 16) | 0x10000));
  const __m256i shuffle = _mm256_set_m128i(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kDropPoint[tailPoint].data() + 16)),
      _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(kHeadShuffles[idDigits][headSize][headPoint - 12].data())));
  const __m256i values = _mm256_shuffle_epi8(_mm256_sub_epi8(bytes, repeated(kByteConstants.zeros)), shuffle);
  if (!allDigitValues(values)) {
    return false;
  }
  const __m256i eights = combineEights(values);
  // The low half's two eights are the identifier and the time's first
  // digits; the high half's make its last ones.
  const auto idAndHead = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(eights)));
  const __m128i tailEights = _mm256_extracti128_si256(eights, 1);
  const __m128i tailNumber = _mm_add_epi64(
      _mm_mul_epu32(tailEights,
                    _mm_load_si128(reinterpret_cast<const __m128i*>(kByteConstants.hundredMillions.data()))),
      _mm_srli_epi64(tailEights, 32));
  const auto tail = static_cast<std::uint64_t>(_mm_cvtsi128_si64(tailNumber));
  const std::size_t tailDigits = tailPoint == 16 ? 16 : 15;
  const std::uint64_t significand = (idAndHead >> 32) * kPowersOfTen[tailDigits] + tail;
  // The digits after the point are the register's bytes after it; a time
  // without one is taken as ending in it.
  const auto fractionDigits = static_cast<std::size_t>(31 - std::countr_zero(points | 0x80000000));
  double value = 0.0;
  if (!pairValue<false>(significand, -static_cast<int>(fractionDigits), value)) {
    return false;
  }
  line.id = static_cast<EntityId>(idAndHead & 0xFFFFFFFF);
  line.time = value;
  line.name = {p, c1};
  line.idText = {p + c1 + 1, idDigits};
  line.timeText = {p + c2 + 1, size - c2 - 1};
  return true;
}
#endif

// The reading of the usual line that calls nothing: the line's fields into
// line when it returns read; line is unchanged otherwise. When it returns
// more, digits holds the text's digit mask, as digitMask gives it.
template <LineScan kScan>
[[gnu::always_inline]] inline QuickRead readQuickly(const LineText& text, TraceLine& line,
                                                    std::uint64_t& digits) noexcept {
  if constexpr (std::endian::native != std::endian::little) {
    return QuickRead::other;  // the word-at-a-time digit reading takes the first digit from the lowest byte
  }
  const char* const p = text.text.data();
  const std::size_t size = text.text.size();
  const std::size_t c1 = text.comma1;
  const std::size_t c2 = text.comma2;
#if defined(__x86_64__)
  if constexpr (kScan == LineScan::avx2) {
    // Times with an exponent, as %g writes large and small ones, are told
    // by one byte, so that the usual time pays for no more. The reading
    // checks the fields' sizes, which a missing second comma fails.
    const bool scaled = (p[size - 4] | 0x20) == 'e';
    if (scaled ? readInOneRegister<true>(p, size, c1, c2, line)
               : readInOneRegister<false>(p, size, c1, c2, line) ||
                     readLongTimeInOneRegister(p, size, c1, c2, line)) {
      return QuickRead::read;
    }
  }
#endif
  if (size >= kLineWindow || c2 == size) {
    return QuickRead::other;
  }
  // Which bytes are digits is found for the whole text at once: the shape is
  // checked with bit operations on the bytes after the name that are no
  // digits, and the digits are then read without a test.
  digits = digitMask<kScan>(p, size);
  std::uint64_t others = bitRange(c1 + 1, size) & ~digits;
  constexpr std::size_t kMaxIdDigits = 9;  // always inside the 32-bit range
  const std::size_t idDigits = c2 - c1 - 1;
  // The identifier is all digits when the second comma is the first of the
  // others. No digits make idDigits - 1 wrap around to the largest size.
  if (idDigits - 1 >= kMaxIdDigits || (others & bitRange(0, c2)) != 0) {
    return QuickRead::other;
  }
  // The time: integer digits, then optionally a point and fraction digits,
  // then optionally an exponent.
  others &= others - 1;
  const std::size_t point = others == 0 ? size : static_cast<std::size_t>(std::countr_zero(others));
  std::size_t mantissaEnd = point;
  std::size_t fractionDigits = 0;
  if (point != size && p[point] == '.') {
    others &= others - 1;
    mantissaEnd = others == 0 ? size : static_cast<std::size_t>(std::countr_zero(others));
    fractionDigits = mantissaEnd - point - 1;
  }
  const std::size_t integerDigits = point - c2 - 1;
  const std::size_t digitCount = integerDigits + fractionDigits;
  if (digitCount == 0 || digitCount > kMaxSignificandDigits) {
    return QuickRead::other;
  }
  if (mantissaEnd != size || idDigits > 8 || integerDigits > 8 || fractionDigits > 16) {
    return QuickRead::more;
  }
  // The usual sizes: the identifier, the integer digits and the fraction's
  // two halves are four words, combined at once.
  const std::size_t lowDigits = fractionDigits < 8 ? fractionDigits : 8;
  const std::size_t highDigits = fractionDigits - lowDigits;
  const std::array<std::uint64_t, 4> values = combineFourWords<kScan>(
      {digitWordBefore(p + c2, idDigits), digitWordBefore(p + point, integerDigits),
       digitWordBefore(p + size - lowDigits, highDigits), digitWordBefore(p + size, lowDigits)});
  const std::uint64_t significand =
      (values[1] * kPowersOfTen[highDigits] + values[2]) * kPowersOfTen[lowDigits] + values[3];
  double time = 0.0;
  if (!pairValue(significand, -static_cast<int>(fractionDigits), time)) {
    return QuickRead::more;
  }
  line.id = static_cast<EntityId>(values[0]);
  line.time = time;
  line.name = {p, c1};
  line.idText = {p + c1 + 1, idDigits};
  line.timeText = {p + c2 + 1, size - c2 - 1};
  return QuickRead::read;
}

}  // namespace detail

template <LineScan kScan>
[[gnu::always_inline]] inline bool readUsualLine(const LineText& text, TraceLine& line) noexcept {
  std::uint64_t digits = 0;
  switch (detail::readQuickly<kScan>(text, line, digits)) {
    case detail::QuickRead::read:
      return true;
    case detail::QuickRead::other:
      return false;
    case detail::QuickRead::more:
      break;
  }
  const std::optional<TraceLine> longLine =
      detail::readLongUsualLine(text.text.data(), text.text.size(), digits, text.comma1, text.comma2);
  line = longLine.value_or(line);
  return longLine.has_value();
}

template <LineScan kScan>
[[gnu::always_inline]] inline TraceLine readTraceLine(const LineText& text) noexcept {
  TraceLine line;
  if (!readUsualLine<kScan>(text, line)) {
    line = splitTraceLine(text.text);
  }
  return line;
}

}  // namespace tracestat
