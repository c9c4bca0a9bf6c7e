#include "trace_reader.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <vector>

namespace tracestat {
namespace {

constexpr std::size_t kMaxLineLength = kLineBufferSize - 1;
constexpr std::size_t kReadBlockSize = 256 * 1024;

constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipBlanks(const char* p, const char* end) {
  while (p != end && isBlank(*p)) {
    ++p;
  }
  return p;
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

}  // namespace

EntityId parseId(std::string_view text) noexcept {
  const char* p = skipBlanks(text.data(), text.data() + text.size());
  const char* const end = text.data() + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  constexpr std::int64_t kMinMagnitude = -static_cast<std::int64_t>(std::numeric_limits<EntityId>::min());
  constexpr std::int64_t kMaxMagnitude = std::numeric_limits<EntityId>::max();
  std::int64_t magnitude = 0;
  for (; p != end && isDigit(*p); ++p) {
    magnitude = std::min(magnitude * 10 + (*p - '0'), kMinMagnitude);
  }
  return static_cast<EntityId>(negative ? -magnitude : std::min(magnitude, kMaxMagnitude));
}

double parseTime(std::string_view text) noexcept {
  const char* const end = text.data() + text.size();
  const char* p = skipBlanks(text.data(), end);
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // from_chars takes no '+' and would read a second sign itself.
  if (p == end || *p == '+' || *p == '-') {
    return 0.0;
  }
  double value = 0.0;
  const auto [last, error] = std::from_chars(p, end, value);
  if (error == std::errc::invalid_argument) {
    return 0.0;
  }
  if (error == std::errc::result_out_of_range) {
    value = convertOutOfRange(p, last);
  }
  return negative ? -value : value;
}

TraceLine splitTraceLine(std::string_view text) noexcept {
  text = text.substr(0, kMaxLineLength);
  text = text.substr(0, text.find('\0'));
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
  const TraceLine line = splitTraceLine(text);
  for (const EventRow& row : kEventTable) {
    if (row.name == line.name) {
      row.apply(state, line.id, line.time);
      return;
    }
  }
}

ReadStatus readTrace(std::istream& in, RunState& state) {
  // Lines are applied where they lie in the block; only an unfinished line at
  // the block's end, at most kMaxLineLength characters, moves to the front.
  std::vector<char> buffer(kReadBlockSize);
  std::size_t kept = 0;
  bool skipping = false;  // inside the part of an overlong line beyond its text
  while (in.good()) {
    in.read(buffer.data() + kept, static_cast<std::streamsize>(buffer.size() - kept));
    if (in.bad()) {
      return ReadStatus::readError;
    }
    const char* p = buffer.data();
    const char* const end = p + kept + in.gcount();
    for (;;) {
      const auto* newline = static_cast<const char*>(std::memchr(p, '\n', end - p));
      if (skipping) {
        if (newline == nullptr) {
          p = end;
          break;
        }
        skipping = false;
      } else if (newline != nullptr) {
        applyLine({p, newline}, state);
      } else {
        if (static_cast<std::size_t>(end - p) >= kMaxLineLength) {
          applyLine({p, kMaxLineLength}, state);
          skipping = true;
          p = end;
        }
        break;
      }
      p = newline + 1;
    }
    kept = static_cast<std::size_t>(end - p);
    std::memmove(buffer.data(), p, kept);
  }
  if (kept > 0) {
    applyLine({buffer.data(), kept}, state);
  }
  return ReadStatus::endOfInput;
}

}  // namespace tracestat
