#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "entity_list.h"
#include "line_reader.h"
#include "numbers.h"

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
template <>
[[TRACESTAT_AVX2]] inline std::array<std::uint64_t, 4> combineFourWords<LineScan::avx2>(
    const std::array<std::uint64_t, 4>& words) {
  // Set from registers: a load of the four words just stored would wait on
  // the stores.
  const __m256i values =
      _mm256_set_epi64x(static_cast<long long>(words[3]), static_cast<long long>(words[2]),
                        static_cast<long long>(words[1]), static_cast<long long>(words[0]));
  const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi16(0x010A));       // 10, 1
  const __m256i quadruples = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));  // 100, 1
  const __m256i packed = _mm256_packus_epi32(quadruples, quadruples);  // within each 128-bit half
  const __m256i eights = _mm256_madd_epi16(packed, _mm256_set1_epi32(0x00012710));  // 10000, 1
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
// shuffle that drops it, moving what precedes it one byte on; entry 16, for
// a time without a point, keeps every byte.
inline constexpr std::array<std::array<std::uint8_t, 16>, 17> kDropPoint = [] {
  std::array<std::array<std::uint8_t, 16>, 17> shuffles{};
  for (std::size_t point = 0; point <= 16; ++point) {
    for (std::size_t i = 0; i < 16; ++i) {
      shuffles[point][i] = point == 16 || i > point ? static_cast<std::uint8_t>(i)
                           : i == 0                 ? std::uint8_t{0x80}  // zero
                                                    : static_cast<std::uint8_t>(i - 1);
    }
  }
  return shuffles;
}();

// For each place of a point as in kDropPoint, ten to the power of the
// fraction digits after it.
inline constexpr std::array<double, 17> kPointDivisors = [] {
  std::array<double, 17> divisors{};
  for (std::size_t point = 0; point < 16; ++point) {
    divisors[point] = kExactPowersOfTen[15 - point];
  }
  divisors[16] = 1.0;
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

// The byte constants of the one-register reading, each repeated over 32
// bytes. Defined out of line, so that they stay in memory, where the
// instructions take them as operands: the reading loop has no register to
// keep them in, and built in place each costs three instructions a line.
struct alignas(32) OneRegisterConstants {
  std::array<char, 32> points;  // '.'
  std::array<char, 32> zeros;   // '0'
  std::array<char, 32> above9;  // 118, which takes a byte above 9 to the top bit
};
extern const OneRegisterConstants kOneRegisterConstants;

[[TRACESTAT_AVX2, gnu::always_inline]] inline __m256i repeated(const std::array<char, 32>& bytes) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes.data()));
}

// The 16 bytes of which the last count are ones; count <= 16.
[[TRACESTAT_AVX2, gnu::always_inline]] inline __m128i lastBytes(std::size_t count) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastBytes.data() + count));
}

// The usual line of short fields in one 256-bit register: the identifier's
// 1 to 9 characters right-aligned in the low half, the time's 1 to 16 with
// its point (if any) dropped in the high half, everything before them made
// zero; kScaled reads a time whose fourth character from the end is e or E
// and that ends in an exponent of a sign and two digits (1.5e+06), as %g
// and %e write them, and takes the mantissa before it. All bytes at most 9 after '0' is taken off shows that
// both fields are plain digits; multiply-adds then form the numbers. Returns false, leaving line as it was,
// for any other shape, which the scalar reading then takes.
template <bool kScaled>
[[TRACESTAT_AVX2]] inline bool readInOneRegister(const char* p, std::size_t size, std::size_t c1,
                                                 std::size_t c2, TraceLine& line) noexcept {
  const std::size_t idDigits = c2 - c1 - 1;
  std::size_t timeSize = size - c2 - 1;
  // The mantissa before an exponent is read as any other time.
  int exponent = 0;
  if constexpr (kScaled) {
    const char* const tail = p + size - 4;
    if (timeSize <= 4 || (tail[1] != '+' && tail[1] != '-') ||
        static_cast<unsigned char>(tail[2] - '0') > 9 || static_cast<unsigned char>(tail[3] - '0') > 9) {
      return false;
    }
    const int value = (tail[2] - '0') * 10 + (tail[3] - '0');
    exponent = tail[1] == '-' ? -value : value;
    timeSize -= 4;
  }
  // Sizes of 0 wrap around to the largest.
  if (idDigits - 1 >= 9 || timeSize - 1 >= 16) {
    return false;
  }
  const __m128i idBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + c2 - 16));
  const __m128i timeBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + c2 + 1 + timeSize - 16));
  const __m128i timeField = lastBytes(timeSize);
  const auto points = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(
      _mm_cmpeq_epi8(timeBytes, _mm256_castsi256_si128(repeated(kOneRegisterConstants.points))), timeField)));
  // A time of a point alone has no digits.
  if ((points & (points - 1)) != 0 || (timeSize == 1 && points != 0)) {
    return false;
  }
  // 16 for no point.
  const auto point = static_cast<std::size_t>(std::countr_zero(points | 0x10000));
  // Each field's bytes less '0', the point's among them, and zeros before
  // them; the shuffle then drops the point, moving what precedes it one on.
  const __m256i fields = _mm256_and_si256(
      _mm256_sub_epi8(_mm256_set_m128i(timeBytes, idBytes), repeated(kOneRegisterConstants.zeros)),
      _mm256_set_m128i(timeField, lastBytes(idDigits)));
  const __m256i shuffle =
      _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kDropPoint[point].data())),
                       _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  const __m256i values = _mm256_shuffle_epi8(fields, shuffle);
  // A byte above 9 reaches the top bit when 118 is added, saturating.
  if (_mm256_movemask_epi8(_mm256_adds_epu8(values, repeated(kOneRegisterConstants.above9))) != 0) {
    return false;
  }
  const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi16(0x010A));       // 10, 1
  const __m256i quadruples = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));  // 100, 1
  const __m256i packed = _mm256_packus_epi32(quadruples, quadruples);                  // within each half
  const __m256i eights = _mm256_madd_epi16(packed, _mm256_set1_epi32(0x00012710));     // 10000, 1
  const auto id = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(eights)));
  const auto time = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_extracti128_si256(eights, 1)));
  // The first eight digits of a half, then the last eight.
  const std::uint64_t significand = (time & 0xFFFFFFFF) * kPowersOfTen[8] + (time >> 32);
  double value = static_cast<double>(significand) / kPointDivisors[point];
  if (kScaled &&
      !pairValue(significand, exponent - (points == 0 ? 0 : 15 - static_cast<int>(point)), value)) {
    return false;
  }
  line.id = static_cast<EntityId>((id & 0xFFFFFFFF) * kPowersOfTen[8] + (id >> 32));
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
  if (size >= kLineWindow || c2 == size) {
    return QuickRead::other;
  }
#if defined(__x86_64__)
  if constexpr (kScan == LineScan::avx2) {
    // Times with an exponent, as %g writes large and small ones, are told
    // by one byte, so that the usual time pays for no more.
    const bool scaled = (p[size - 4] | 0x20) == 'e';
    if (scaled ? readInOneRegister<true>(p, size, c1, c2, line)
               : readInOneRegister<false>(p, size, c1, c2, line)) {
      return QuickRead::read;
    }
  }
#endif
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
