#include "trace_reader.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>

namespace tracestat {
namespace {

constexpr std::size_t kMaxLineLength = kLineBufferSize - 1;
constexpr std::size_t kReadBlockSize = 256 * 1024;

constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct NumberStart {
  const char* first;  // after the leading white space and the sign
  const char* end;
  bool negative;
};

// Leading white space and one optional sign, as atoi and atof take them.
NumberStart numberStart(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && isBlank(*p)) {
    ++p;
  }
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '+' || *p == '-')) {
    ++p;
  }
  return {p, end, negative};
}

// from_chars reports a number beyond double's range without a value, where
// atof gives infinity or zero; strtod decides which. Rare, so the copy that
// strtod's terminator needs does not matter.
double convertOutOfRange(const char* first, const char* last) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  std::array<char, kLineBufferSize> copy;
  const std::size_t length = std::min<std::size_t>(last - first, copy.size() - 1);
  std::memcpy(copy.data(), first, length);
  copy[length] = '\0';
  return cLocale == nullptr ? 0.0 : strtod_l(copy.data(), nullptr, cLocale);
}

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

constexpr int kMaxPlainDigits = 15;

// Digits with an optional point among them, such as 517.204913: with at most
// kMaxPlainDigits digits the digits form an integer below 2^53 and the power
// of ten is at most 10^15, both exact doubles, so one division rounds exactly
// as the full conversion would. Advances first past what it reads; returns
// false when there are no digits or too many.
bool readPlainDecimal(const char*& first, const char* end, double& value) {
  static constexpr std::array<double, kMaxPlainDigits + 1> kPowersOfTen{
      1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  DigitRun run = readDigits(first, end, 0);
  auto digitCount = run.end - first;
  std::ptrdiff_t fractionDigits = 0;
  if (run.end != end && *run.end == '.') {
    const char* const fraction = run.end + 1;
    run = readDigits(fraction, end, run.value);
    fractionDigits = run.end - fraction;
    digitCount += fractionDigits;
  }
  first = run.end;
  if (digitCount == 0 || digitCount > kMaxPlainDigits) {
    return false;
  }
  value = static_cast<double>(run.value) / kPowersOfTen[fractionDigits];
  return true;
}

void endRun(RunState& state, double t) {
  state.simTime = t;
  state.queueUni.close(t);
  state.queuePak.close(t);
  state.resourceUni.close(t);
  state.resourcePak.close(t);
}

using Apply = void (*)(RunState&, EntityId, double);

struct EventRow {
  std::string_view name;
  Apply apply;
};

constexpr std::array<EventRow, 9> kEventTable{{
    {"ured_uni", [](RunState& s, EntityId id, double t) { s.queueUni.enter(id, t); }},
    {"izred_uni", [](RunState& s, EntityId id, double t) { s.queueUni.leave(id, t); }},
    {"ured_pak", [](RunState& s, EntityId id, double t) { s.queuePak.enter(id, t); }},
    {"izred_pak", [](RunState& s, EntityId id, double t) { s.queuePak.leave(id, t); }},
    {"usal_uni", [](RunState& s, EntityId id, double t) { s.resourceUni.enter(id, t); }},
    {"izsal_uni", [](RunState& s, EntityId id, double t) { s.resourceUni.leave(id, t); }},
    {"usal_pak", [](RunState& s, EntityId id, double t) { s.resourcePak.enter(id, t); }},
    {"izsal_pak", [](RunState& s, EntityId id, double t) { s.resourcePak.leave(id, t); }},
    {"vsim", [](RunState& s, EntityId, double t) { endRun(s, t); }},
}};

const EventRow* findEvent(std::string_view name) {
  for (const EventRow& row : kEventTable) {
    if (row.name == name) {
      return &row;
    }
  }
  return nullptr;
}

// Nearly every line a simulation writes is a name, an identifier of plain
// digits and a time of plain digits with a point that ends the line. Such a
// line is read here in one pass; any other goes to splitTraceLine, which
// gives the same fields for this shape too.
bool readCommonLine(std::string_view text, TraceLine& line) {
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
  const char* timeEnd = idEnd + 1;
  if (!readPlainDecimal(timeEnd, end, line.time) || timeEnd != end) {
    return false;
  }
  line.name = {begin, comma};
  line.idText = {comma + 1, idEnd};
  line.timeText = {idEnd + 1, end};
  line.id = static_cast<EntityId>(id);
  return true;
}

}  // namespace

EntityId parseId(std::string_view text) noexcept {
  const auto [first, end, negative] = numberStart(text);
  const char* p = first;
  while (p != end && *p == '0') {
    ++p;
  }
  // Eleven significant digits already lie beyond the 32-bit range, so the
  // value is formed from at most eleven and saturated once.
  constexpr std::ptrdiff_t kMaxDigits = 11;
  const char* const stop = p + std::min(end - p, kMaxDigits);
  const auto [digitsEnd, digits] = readDigits(p, stop, 0);
  const bool beyond = digitsEnd == stop && stop != end && isDigit(*stop);
  const auto magnitude =
      beyond ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(digits);
  constexpr std::int64_t kMin = std::numeric_limits<EntityId>::min();
  constexpr std::int64_t kMax = std::numeric_limits<EntityId>::max();
  return static_cast<EntityId>(negative ? std::max(-magnitude, kMin) : std::min(magnitude, kMax));
}

double parseTime(std::string_view text) noexcept {
  const auto [p, end, negative] = numberStart(text);
  double value = 0.0;
  const char* plainEnd = p;
  // An exponent after the digits is left to from_chars.
  const bool plain =
      readPlainDecimal(plainEnd, end, value) && (plainEnd == end || (*plainEnd != 'e' && *plainEnd != 'E'));
  if (!plain) {
    // from_chars takes no '+' and would read a second sign itself.
    if (p == end || *p == '+' || *p == '-') {
      return 0.0;
    }
    const auto [last, error] = std::from_chars(p, end, value);
    if (error == std::errc::invalid_argument) {
      return 0.0;
    }
    if (error == std::errc::result_out_of_range) {
      value = convertOutOfRange(p, last);
    }
  }
  return negative ? -value : value;
}

TraceLine splitTraceLine(std::string_view text) noexcept {
  if (!text.empty() && text.back() == '\r') {
    text.remove_suffix(1);
  }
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

void applyLine(std::string_view text, RunState& state) {
  TraceLine line;
  if (!readCommonLine(text, line)) {
    line = splitTraceLine(text);
  }
  if (const EventRow* row = findEvent(line.name)) {
    row->apply(state, line.id, line.time);
  }
}

ReadStatus readTrace(std::istream& in, RunState& state) {
  // Lines are applied where they lie in the block; only an unfinished line at
  // the block's end, shorter than kMaxLineLength, moves to the front. The
  // block has room for a NUL after its data, where strchrnul stops. It is
  // left uninitialised: only what was read is ever looked at.
  const auto buffer = std::make_unique_for_overwrite<char[]>(kReadBlockSize + 1);
  std::size_t kept = 0;
  bool skipping = false;  // inside the part of a line beyond its text
  while (in.good()) {
    in.read(buffer.get() + kept, static_cast<std::streamsize>(kReadBlockSize - kept));
    if (in.bad()) {
      return ReadStatus::readError;
    }
    char* const end = buffer.get() + kept + in.gcount();
    *end = '\0';
    const char* p = buffer.get();
    while (p != end) {
      if (skipping) {
        const auto* newline = static_cast<const char*>(std::memchr(p, '\n', end - p));
        skipping = newline == nullptr;
        p = skipping ? end : newline + 1;
        continue;
      }
      // A line's text ends at its newline, at a NUL, or after kMaxLineLength
      // characters; the rest of the line up to its newline is skipped.
      const char* const stop = strchrnul(p, '\n');
      const auto length = static_cast<std::size_t>(stop - p);
      if (stop == end && length < kMaxLineLength) {
        break;
      }
      applyLine({p, std::min(length, kMaxLineLength)}, state);
      skipping = *stop != '\n';
      p = skipping ? stop : stop + 1;
    }
    kept = static_cast<std::size_t>(end - p);
    std::memmove(buffer.get(), p, kept);
  }
  if (kept > 0) {
    applyLine({buffer.get(), kept}, state);
  }
  return ReadStatus::endOfInput;
}

}  // namespace tracestat
