#pragma once

// The one-pass reading of the usual line behind readUsualLine: which reading
// takes a line (in vector registers where the scan has them, else a word at
// a time, else out of line) and the word-at-a-time reading itself. Included
// at the end of core/trace_line.h, whose declarations it takes.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/digits.h"
#include "core/line_scan.h"
#include "core/line_text.h"
#include "core/numbers.h"

namespace tracestat {
namespace detail {

// How far readQuickly got with a line.
enum class QuickRead {
  read,   // the line is read
  more,   // a usual line that needs readLongUsualLine
  other,  // no line of the usual shape
};

// The usual lines the inlined reading leaves: with an exponent after the
// mantissa, with more digits in a field than its words take, or with a time
// the digits alone cannot settle, in the text of the given size at p, with
// the given commas (as in LineText) and digits (as digitMask gives them).
// Out of line, and with every argument in a register and the line as the
// result, so that the inlined reading keeps its values in registers.
std::optional<TraceLine> readLongUsualLine(const char* p, std::size_t size, std::uint64_t digits,
                                           std::size_t c1, std::size_t c2) noexcept;

// The readings of the usual line in vector registers, which readQuickly
// tries first where the scan has them; the portable scan has none.
template <LineScan>
struct RegisterReadings {
  static constexpr bool kAny = false;
};

}  // namespace detail
}  // namespace tracestat

// The AVX2 readings, defined before the reading that tries them: the order
// of the definitions steers how the compiler builds the reading loop, and
// defined after it they cost some shapes of trace more instructions a line
// (bench/run.sh --instructions).
#include "core/simd/usual_line.h"

namespace tracestat {
namespace detail {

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
  if constexpr (RegisterReadings<kScan>::kAny) {
    using Readings = RegisterReadings<kScan>;
    // Times with an exponent, as %g writes large and small ones, are told
    // by one byte, so that the usual time pays for no more; %E's capital,
    // rarer, is looked for only once the usual reading has failed. The
    // readings check the fields' sizes, which a missing second comma fails.
    // A text shorter than four bytes looks into the padding before it, which
    // is readable; the index is signed so that the address does not wrap.
    const char* const mark = p + static_cast<std::ptrdiff_t>(size) - 4;
    // A time of 2 to 16 characters, the usual one, goes to its reading by
    // the field's size alone, and any other to that of 17 to 20, as
    // shortest round-trip writers give them; a missing second comma makes
    // the size wrap, to a long one, whose check of the size fails it.
    const bool shortTime = size - c2 - 1 - 2 < 15;
    if (*mark == 'e' ? Readings::scaledInOneRegister(p, size, c1, c2, line)
        : shortTime  ? Readings::inOneRegister(p, size, c1, c2, line) ||
                          (*mark == 'E' && Readings::scaledInOneRegister(p, size, c1, c2, line))
                    : Readings::longTimeInOneRegister(p, size, c1, c2, line)) {
      return QuickRead::read;
    }
  }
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
