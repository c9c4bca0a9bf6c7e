#include "trace_line.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "numbers.h"

namespace tracestat {
namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Eight digit values, one a byte with the first digit in the lowest byte,
// combined into their number: pairs, then quadruples, then the eight.
constexpr std::uint64_t combineEightDigits(std::uint64_t values) {
  values = values * 10 + (values >> 8);
  return (((values & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
          (((values >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
         32;
}

struct DigitRun {
  const char* end;      // the first character after the run
  std::uint64_t value;  // wraps for runs of more than 19 digits
};

// Reads the run of decimal digits at p as the continuation of value. Where
// eight bytes are there it tests and combines them as one word, which spares
// a branch per digit.
DigitRun readDigits(const char* p, const char* end, std::uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    static constexpr std::array<std::uint64_t, 9> kPowersOfTen{1,      10,      100,      1000,     10000,
                                                               100000, 1000000, 10000000, 100000000};
    constexpr std::uint64_t kZeros = 0x3030303030303030;
    constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7F;
    constexpr std::uint64_t kTenAndUp = 0x7676767676767676;  // carries into bit 7 from 10 up
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      const std::uint64_t values = word ^ kZeros;  // a digit's byte becomes its value
      const std::uint64_t others = (((values & kLowBits) + kTenAndUp) | values) & kHighBits;
      const int count = std::countr_zero(others) / 8;  // 8 when all are digits
      if (count == 0) {
        break;
      }
      // Shifted up, the run gains leading zeros in place of what follows it.
      value = value * kPowersOfTen[count] + combineEightDigits(values << (8 * (8 - count)));
      p += count;
      if (count < 8) {
        return {p, value};
      }
    }
  }
  for (; p != end && isDigit(*p); ++p) {
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  return {p, value};
}

// At most 19 digits always fit the significand's 64 bits.
constexpr std::ptrdiff_t kMaxSignificandDigits = 19;

// A plain unsigned decimal that runs to end: digits with an optional point
// among them, and an optional exponent, such as 517.204913 or 1.5e-05.
bool readPlainDecimal(const char* first, const char* end, double& value) {
  DigitRun run = readDigits(first, end, 0);
  std::ptrdiff_t digitCount = run.end - first;
  std::ptrdiff_t fractionDigits = 0;
  if (run.end != end && *run.end == '.') {
    const char* const fraction = run.end + 1;
    run = readDigits(fraction, end, run.value);
    fractionDigits = run.end - fraction;
    digitCount += fractionDigits;
  }
  if (digitCount == 0 || digitCount > kMaxSignificandDigits) {
    return false;
  }
  int exponent = 0;
  if (run.end != end && (*run.end == 'e' || *run.end == 'E')) {
    const char* p = run.end + 1;
    const bool negative = p != end && *p == '-';
    p += p != end && (*p == '-' || *p == '+') ? 1 : 0;
    constexpr std::ptrdiff_t kMaxExponentDigits = 4;
    const DigitRun exponentRun = readDigits(p, end, 0);
    if (exponentRun.end == p || exponentRun.end - p > kMaxExponentDigits) {
      return false;
    }
    exponent = static_cast<int>(negative ? -exponentRun.value : exponentRun.value);
    run.end = exponentRun.end;
  }
  if (run.end != end) {
    return false;
  }
  value = decimalValue(run.value, exponent - static_cast<int>(fractionDigits), {first, end});
  return true;
}

}  // namespace

TraceLine splitTraceLine(std::string_view text) noexcept {
  TraceLine line;
  line.name = text;
  line.idText = text;
  line.timeText = text;
  if (const std::size_t c1 = text.find(','); c1 != std::string_view::npos) {
    line.name = text.substr(0, c1);
    const std::size_t c2 = text.find(',', c1 + 1);
    if (c2 == std::string_view::npos) {
      line.idText = text.substr(c1 + 1);
    } else {
      line.idText = text.substr(c1 + 1, c2 - c1 - 1);
      line.timeText = text.substr(c2 + 1);
    }
  }
  line.id = parseId(line.idText);
  line.time = parseTime(line.timeText);
  return line;
}

bool readUsualLine(std::string_view text, TraceLine& line) noexcept {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const auto* const comma = static_cast<const char*>(std::memchr(begin, ',', text.size()));
  if (comma == nullptr) {
    return false;
  }
  constexpr std::ptrdiff_t kMaxIdDigits = 9;  // always inside the 32-bit range
  const auto [idEnd, id] = readDigits(comma + 1, end, 0);
  if (idEnd == comma + 1 || idEnd - (comma + 1) > kMaxIdDigits || idEnd == end || *idEnd != ',') {
    return false;
  }
  if (!readPlainDecimal(idEnd + 1, end, line.time)) {
    return false;
  }
  line.name = {begin, comma};
  line.idText = {comma + 1, idEnd};
  line.timeText = {idEnd + 1, end};
  line.id = static_cast<EntityId>(id);
  return true;
}

}  // namespace tracestat
