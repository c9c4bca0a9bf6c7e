#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/digits.h"
#include "core/numbers.h"
#include "core/trace_line.h"

namespace tracestat::detail {
namespace {

// An exponent has at most this many digits; a longer one is left to the
// general conversion.
constexpr std::size_t kMaxExponentDigits = 4;

// The exponent of a time such as 1.5e-05: the text after the mantissa at
// mark, an e or E, an optional sign and one to kMaxExponentDigits digits
// that end the text.
bool readExponent(const char* text, std::size_t mark, std::size_t size, std::uint64_t digits, int& exponent) {
  if (text[mark] != 'e' && text[mark] != 'E') {
    return false;
  }
  std::size_t first = mark + 1;
  const bool negative = first < size && text[first] == '-';
  first += first < size && (text[first] == '-' || text[first] == '+') ? 1 : 0;
  const std::size_t count = size - first;
  if (count == 0 || count > kMaxExponentDigits || (digits & bitRange(first, size)) != bitRange(first, size)) {
    return false;
  }
  const auto value = static_cast<int>(digitsBefore(text + size, count));
  exponent = negative ? -value : value;
  return true;
}

}  // namespace

std::optional<TraceLine> readLongUsualLine(const char* p, std::size_t size, std::uint64_t digits,
                                           std::size_t c1, std::size_t c2) noexcept {
  const std::uint64_t others = bitRange(c2 + 1, size) & ~digits;
  const std::size_t point = others == 0 ? size : static_cast<std::size_t>(std::countr_zero(others));
  std::size_t mantissaEnd = point;
  if (point != size && p[point] == '.') {
    const std::uint64_t fractionOthers = bitRange(point + 1, size) & ~digits;
    mantissaEnd = fractionOthers == 0 ? size : static_cast<std::size_t>(std::countr_zero(fractionOthers));
  }
  int exponent = 0;
  if (mantissaEnd != size && !readExponent(p, mantissaEnd, size, digits, exponent)) {
    return std::nullopt;
  }
  TraceLine line;
  const std::size_t idDigits = c2 - c1 - 1;
  const std::size_t fractionDigits = mantissaEnd == point ? 0 : mantissaEnd - point - 1;
  line.id = static_cast<EntityId>(digitsBefore(p + c2, idDigits));
  const std::uint64_t significand = digitsBefore(p + point, point - c2 - 1) * kPowersOfTen[fractionDigits] +
                                    digitsBefore(p + mantissaEnd, fractionDigits);
  line.name = {p, c1};
  line.idText = {p + c1 + 1, idDigits};
  line.timeText = {p + c2 + 1, size - c2 - 1};
  line.time = decimalValue(significand, exponent - static_cast<int>(fractionDigits), line.timeText);
  return line;
}

}  // namespace tracestat::detail
