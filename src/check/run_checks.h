// The checks of the run as tracestat counts it, event after event, and of
// what only the whole trace shows; the verdict on the report is verdict.h's.
#pragma once

#include <array>
#include <bit>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "check/findings.h"
#include "check/verdict.h"
#include "core/events.h"
#include "core/records.h"
#include "core/report.h"
#include "core/run_state.h"
#include "core/verdict.h"

namespace tracestat {

namespace detail {

// What the checks ask of a time's digits as written.
struct TimeDigits {
  // More than six significant digits before any exponent, which %g never
  // writes.
  bool overSix = false;
  // A digit other than 0 after the point, in a time without an exponent,
  // such as 0.356.
  bool fraction = false;
};

// Whether text has the form %g gives times from 1e6 on, such as
// 1.50073e+06, told from its size and two bytes: then timeDigits has
// nothing to say of it. An exponent mark four bytes from the end leaves at
// most seven bytes before it, one of them a point when there are seven, so
// at most six digits; and a time with an exponent has no fraction.
[[gnu::always_inline]] inline bool isShortExponentForm(std::string_view text) {
  const std::size_t size = text.size();
  return size - 5 <= 6 && (text[size - 4] | 0x20) == 'e' && (size < 11 || text[1] == '.');
}

// timeDigits eight bytes at a time, for any size on any processor.
[[gnu::noinline]] TimeDigits timeDigitsByWords(std::string_view text);

// The bits set in each byte.
inline constexpr std::array<std::uint8_t, 256> kBitCounts = [] {
  std::array<std::uint8_t, 256> counts{};
  for (std::size_t byte = 0; byte < counts.size(); ++byte) {
    counts[byte] = static_cast<std::uint8_t>(std::popcount(byte));
  }
  return counts;
}();

// Every bit below the lowest that mask has; all of them when it has none.
constexpr std::uint32_t bitsBelow(std::uint32_t mask) { return (mask & (0 - mask)) - 1; }

// The digits of text, read many bytes at a time, across its end: text lies
// in a line text that readLines handed out, in whose padding that is safe.
// Inline: nearly every line's time comes here.
[[gnu::always_inline]] inline TimeDigits timeDigits(std::string_view text) {
#if defined(__SSE2__)
  // A time of at most 16 characters, nearly every one, with the 16-byte
  // comparisons that every x86-64 has: one bit a byte.
  if (text.size() <= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
    const std::uint32_t inText = (std::uint32_t{1} << text.size()) - 1;
    const auto bitsOf = [inText](__m128i marked) {
      return static_cast<std::uint32_t>(_mm_movemask_epi8(marked)) & inText;
    };
    // Bytes outside ASCII compare as negative.
    const __m128i atMost9 = _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1));
    const std::uint32_t digits =
        bitsOf(_mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)), atMost9));
    const std::uint32_t nonZero = bitsOf(_mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0')), atMost9));
    // 'e' and 'E' alike.
    const std::uint32_t exponents =
        bitsOf(_mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('e')));
    const std::uint32_t mantissa = bitsBelow(exponents);
    const std::uint32_t counted = digits & mantissa & ~bitsBelow(nonZero & mantissa);
    const std::uint32_t points = bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')));
    return {kBitCounts[counted & 0xFF] + kBitCounts[counted >> 8] > 6,
            exponents == 0 && points != 0 && (nonZero & ~bitsBelow(points)) != 0};
  }
#endif
  return timeDigitsByWords(text);
}

}  // namespace detail

class RunChecks {
 public:
  // Checks the current line's event, never none, against the run so far
  // and applies it exactly as tracestat does, except that it stops applying
  // at the first entity that would overflow a list (where tracestat ends
  // without a report). timeText is the time as the line writes it, in the
  // line's text as readLines handed it out (see detail::timeDigits). Inline:
  // the reading loop calls it for every usual line, and what it reports is
  // out of line.
  [[gnu::always_inline]] void apply(Findings& findings, Event event, EntityId id, double t,
                                    std::string_view timeText) {
    ++facts_.eventLines;
    const int record = recordOf(event);
    const ElementStats& stats = recordAt(state_, record);
    // Where an entering entity already is, before it enters again: the
    // list's count when it is not inside. Looked up before the entry is
    // made, not after it, where the lookup waits on the entry's stores: the
    // checker then ran about 5% slower on a trace of fixed times.
    const bool entering = isEnter(event);
    const int inside = entering ? stats.list.find(id) : 0;
    const int before = entering ? stats.list.count : 0;
    if (!longTimes_) {
      noteTimeDigits(timeText);
    }
    const EventOutcome outcome = applyEventUnlessFull(state_, event, id, t);
    if (outcome.effect == Effect::full) {
      reportOverflow(findings, event, id);
      return;
    }
    watch_.see(findings.line(), outcome, t, state_);
    if (t < lastTime_) {
      reportBackwards(findings, t);
    }
    if (std::isfinite(t)) {
      lastTime_ = t;
      lastTimeLine_ = findings.line();
    } else {
      noteNonFinite(findings, t);
    }
    if (outcome.effect == Effect::ended) {
      noteEnd(findings);
      return;
    }
    if (afterEndToReport_) {
      reportAfterEnd(findings);
    }
    switch (outcome.effect) {
      case Effect::entered:
        if (inside != before) {
          reportEnterInside(findings, event, id, inside);
        }
        ++facts_.events;
        if (stats.content > kMostWithoutWarning[record]) {
          reportOverChannels(findings, event, id);
        }
        return;
      case Effect::left:
        ++facts_.events;
        if (outcome.stay == 0.0 && isQueue(record)) {
          noteZeroWait(findings, t, timeText);
        }
        return;
      default:  // ignored
        reportLeaveAbsent(findings, event, id);
        return;
    }
  }
  // The current line looks like the event, but tracestat skips it; none
  // for a line that looks like no event.
  void skipped(const Findings& findings, Event looksLike) {
    if (looksLike != Event::none) {
      countSkipped(findings, looksLike);
    }
  }
  // The checks that need the whole trace, the verdict on the report among
  // them; once, after the last line.
  void finish(Findings& findings);

  // The run as tracestat leaves it, or, after an overflow, as it stood
  // before the overflowing line.
  const RunState& state() const noexcept { return state_; }
  // The most entities that were inside the record at once.
  std::int64_t mostInside(int record) const noexcept { return recordAt(state_, record).maxContent; }
  // Events that changed the run.
  std::uint64_t events() const noexcept { return facts_.events; }
  // The line whose entity would have overflowed a list; 0 when none did.
  std::uint64_t overflowLine() const noexcept { return watch_.overflowLine(); }
  // The report's figures, by their place in reportFigures, that print nan
  // only because nobody was there to count, each said so in a note.
  const std::bitset<kReportFigures>& explainedNans() const noexcept { return explainedNans_; }

 private:
  // The most entities a record holds before one more is worth a warning:
  // a service point's channels; a queue, which has none, holds any number.
  static constexpr std::array<std::int64_t, kRecords> kMostWithoutWarning = [] {
    std::array<std::int64_t, kRecords> most{};
    for (int record = 0; record < kRecords; ++record) {
      const int channels = kRecordInfo[record].channels;
      most[record] = channels > 0 ? channels : std::numeric_limits<std::int64_t>::max();
    }
    return most;
  }();

  [[gnu::cold, gnu::noinline]] void reportOverflow(Findings& findings, Event event, EntityId id);
  [[gnu::cold, gnu::noinline]] void reportBackwards(Findings& findings, double t);
  [[gnu::cold, gnu::noinline]] void noteNonFinite(const Findings& findings, double t);
  void noteEnd(Findings& findings);
  [[gnu::cold, gnu::noinline]] void reportAfterEnd(Findings& findings);
  [[gnu::cold, gnu::noinline]] void reportEnterInside(Findings& findings, Event event, EntityId id,
                                                      int position);
  [[gnu::cold, gnu::noinline]] void reportLeaveAbsent(Findings& findings, Event event, EntityId id);
  void noteZeroWait(const Findings& findings, double t, std::string_view timeText);
  // Inline: every line's time comes here until one has more than six digits.
  [[gnu::always_inline]] void noteTimeDigits(std::string_view timeText) {
    // Six characters hold at most six digits: a %g time is read no further
    // once a fraction was seen, nor one with an exponent at all.
    if ((timeText.size() <= 6 && fractionalTimes_) || detail::isShortExponentForm(timeText)) {
      return;
    }
    const detail::TimeDigits digits = detail::timeDigits(timeText);
    longTimes_ = digits.overSix;
    fractionalTimes_ = fractionalTimes_ || digits.fraction;
  }
  [[gnu::cold, gnu::noinline]] void reportOverChannels(Findings& findings, Event event, EntityId id);
  void countSkipped(const Findings& findings, Event looksLike);
  void reportSpoilt(Findings& findings);

  RunState state_;
  RunFacts facts_;
  // What every tool judges a run by, so that the checker passes no run the
  // others call spoilt.
  RunWatch watch_;
  std::uint64_t lastTimeLine_ = 0;  // the event that set lastTime_
  double lastTime_ = 0.0;           // the latest event's time; the run starts at 0
  bool afterEndToReport_ = false;   // from the first end-of-run line to the first event after it
  // Waits of exactly 0 at times written too coarsely to tell events apart.
  std::uint64_t coarseZeroWaits_ = 0;
  std::uint64_t firstCoarseLine_ = 0;
  double firstCoarseTime_ = 0.0;
  // Whether some time is written with more than six significant digits,
  // which %g never writes, and whether one has a fraction, which whole
  // ticks never have: together the times show how they were written.
  bool longTimes_ = false;
  bool fractionalTimes_ = false;
  std::bitset<kReportFigures> explainedNans_;
};

}  // namespace tracestat
