// The checks of the run as tracestat counts it, event after event, and of
// what only the whole trace shows.
#include "check/run_checks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"

namespace tracestat {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = kOnes * 0x80;

// The eight bytes at p as a word, the first in its lowest byte.
std::uint64_t littleWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  return word;
}

// The top bit of each byte of word from low to high, ASCII bytes only.
constexpr std::uint64_t bytesIn(std::uint64_t word, char low, char high) {
  // A byte's seven low bits with the top bit set, less low, or 0x80 + high
  // less them, borrows from no neighbour; the top bit is left set where the
  // byte is at least low, or at most high.
  const std::uint64_t bits = word & ~kHighBits;
  const std::uint64_t atLeast = (bits | kHighBits) - kOnes * static_cast<std::uint64_t>(low);
  const std::uint64_t atMost = kOnes * (0x80 + static_cast<std::uint64_t>(high)) - bits;
  return atLeast & atMost & ~word & kHighBits;
}

// The top bit of each zero byte of word; exact up to the first, and only the
// first is asked for.
constexpr std::uint64_t zeroBytes(std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

// Every bit below the lowest that mask has; all of them when it has none.
constexpr std::uint64_t below(std::uint64_t mask) { return (mask & (0 - mask)) - 1; }

// How many bytes have their top bit in mask, which holds no other bits.
constexpr int topBitCount(std::uint64_t mask) { return static_cast<int>(((mask >> 7) * kOnes) >> 56); }

}  // namespace

namespace detail {

TimeDigits timeDigitsByWords(std::string_view text) {
  int significant = 0;
  bool started = false;  // a digit other than 0 came before
  bool point = false;
  bool digitAfterPoint = false;  // a digit other than 0 after the first point
  for (std::size_t at = 0; at < text.size(); at += 8) {
    const std::size_t left = text.size() - at;
    std::uint64_t word = littleWord(text.data() + at);
    word &= left >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * left)) - 1;
    const std::uint64_t digits = bytesIn(word, '0', '9');
    const std::uint64_t nonZero = bytesIn(word, '1', '9');
    // 'e' and 'E' alike; a zero byte beyond the text becomes a blank.
    const std::uint64_t exponents = zeroBytes((word | kOnes * 0x20) ^ (kOnes * 'e'));
    const std::uint64_t mantissa = below(exponents);
    std::uint64_t counted = digits & mantissa;
    if (!started) {
      const std::uint64_t first = nonZero & mantissa;
      counted &= ~below(first);
      started = first != 0;
    }
    significant += topBitCount(counted);
    if (exponents != 0) {
      return {significant > 6, false};
    }
    if (point) {
      digitAfterPoint = digitAfterPoint || nonZero != 0;
    } else if (const std::uint64_t points = zeroBytes(word ^ (kOnes * '.')); points != 0) {
      point = true;
      digitAfterPoint = (nonZero & ~below(points)) != 0;
    }
  }
  return {significant > 6, digitAfterPoint};
}

}  // namespace detail

namespace {

// A time written with at most six significant digits (as printf's %g writes
// it) and beyond 100000, where those digits leave no fraction: events a
// fraction apart are written at one time.
bool isCoarse(std::string_view text, double t) {
  return std::fabs(t) >= 1e5 && (detail::isShortExponentForm(text) || !detail::timeDigits(text).overSix);
}

std::string_view nameOf(Event event) { return kEventNames[static_cast<std::size_t>(event)]; }

}  // namespace

void RunChecks::reportOverflow(Findings& findings, Event event, EntityId id) {
  // tracestat ends here, so the run is left as it stands.
  watch_.overflow(findings.line(), recordOf(event));
  if (auto m = findings.open(FindingKind::overflow)) {
    m << nameOf(event) << " of entity " << id << " would make " << EntityList::kCapacity + 1
      << " entities in the " << kRecordInfo[recordOf(event)].words << ": tracestat stops here "
      << noReportAtOverflow() << "; the lines after this one are not checked; keep at most "
      << EntityList::kCapacity << " inside each";
  }
}

void RunChecks::reportBackwards(Findings& findings, double t) {
  if (facts_.firstBackwards.line == 0) {
    facts_.firstBackwards = {findings.line(), FindingKind::timeBackwards};
  }
  if (auto m = findings.open(FindingKind::timeBackwards)) {
    m << "time " << Time{t} << " is earlier than ";
    if (lastTimeLine_ == 0) {
      m << "the start of the run at " << Time{lastTime_};
    } else {
      m << "the previous event's, " << Time{lastTime_} << " on line " << lastTimeLine_;
    }
    m << ": tracestat adds the negative stretch to the figures";
  }
}

void RunChecks::noteNonFinite(const Findings& findings, double t) {
  // Not a number is no time to go back from.
  if (!std::isnan(t)) {
    lastTime_ = t;
    lastTimeLine_ = findings.line();
  }
  if (facts_.firstNonFinite.line == 0) {
    facts_.firstNonFinite = {findings.line(), findings.firstOnLine()};
  }
}

void RunChecks::noteEnd(Findings& findings) {
  if (facts_.endLine != 0) {
    if (auto m = findings.open(FindingKind::secondEnd)) {
      m << "a second end-of-run line (the first is line " << facts_.endLine
        << "): tracestat sets the simulation time again and closes the records once more";
    }
  } else {
    facts_.endLine = findings.line();
    afterEndToReport_ = true;
  }
  facts_.lastEnd = {findings.line(), findings.firstOnLine()};
  ++facts_.events;
  ++facts_.endEvents;
}

void RunChecks::reportAfterEnd(Findings& findings) {
  afterEndToReport_ = false;
  if (auto m = findings.open(FindingKind::afterEnd)) {
    m << "an event after the end-of-run line on line " << facts_.endLine
      << ": tracestat still applies it, and every later one, to the closed records (reported once a file)";
  }
}

void RunChecks::reportEnterInside(Findings& findings, Event event, EntityId id, int position) {
  // The entry stays where it was: the new one comes after it.
  const int record = recordOf(event);
  if (auto m = findings.open(FindingKind::enterInside)) {
    m << nameOf(event) << " of entity " << id << ", which is already in the " << kRecordInfo[record].words
      << " (since time " << Time{recordAt(state_, record).list.timeAt(position)}
      << "): a leave takes the oldest entry";
  }
}

void RunChecks::reportLeaveAbsent(Findings& findings, Event event, EntityId id) {
  if (auto m = findings.open(FindingKind::leaveAbsent)) {
    m << nameOf(event) << " of entity " << id << ", which is not in the "
      << kRecordInfo[recordOf(event)].words << ": tracestat ignores the line";
  }
}

void RunChecks::noteZeroWait(const Findings& findings, double t, std::string_view timeText) {
  if (isCoarse(timeText, t) && ++coarseZeroWaits_ == 1) {
    firstCoarseLine_ = findings.line();
    firstCoarseTime_ = t;
  }
}

void RunChecks::reportOverChannels(Findings& findings, Event event, EntityId id) {
  const RecordInfo& info = kRecordInfo[recordOf(event)];
  if (auto m = findings.open(FindingKind::overChannels)) {
    m << nameOf(event) << " of entity " << id << " puts " << recordAt(state_, recordOf(event)).content
      << " entities in the " << info.words << ", which has " << info.channels
      << (info.channels == 1 ? " channel" : " channels");
  }
}

void RunChecks::countSkipped(const Findings& findings, Event looksLike) {
  const LineCause cause{findings.line(), findings.firstOnLine()};
  if (++facts_.skippedLines == 1) {
    facts_.firstSkipped = cause;
  }
  if (looksLike == Event::vsim && facts_.hiddenEnd.line == 0) {
    facts_.hiddenEnd = cause;
  }
}

void RunChecks::reportSpoilt(Findings& findings) {
  // The core's reasons that other findings already give are left to them:
  // no end line (no-end), an end time of 0 (zero-end-time), and no entry in
  // a trace whose events are all skipped (skipped-events) or that holds
  // nothing but its end, an empty run said so in a note. A figure beyond its
  // channels goes with the line that first put too many in service.
  const ReportFigures figures = reportFigures(state_);
  const bool onlyEnds = facts_.eventLines == facts_.endEvents && facts_.skippedLines == 0;
  std::vector<std::string> messages;
  std::optional<std::size_t> figureMessage;
  for (const RunFault& fault : watch_.faults(figures)) {
    switch (fault.kind) {
      case FaultKind::noEnd:
      case FaultKind::zeroTime:
        continue;
      case FaultKind::noEntry:
        if (facts_.events == 0 || onlyEnds) {
          continue;
        }
        break;
      case FaultKind::overChannels:
        if (figureMessage) {
          messages[*figureMessage] += ", as " + fault.message;
          continue;
        }
        break;
      case FaultKind::figure:
        figureMessage = messages.size();
        break;
      case FaultKind::overflow:
      case FaultKind::joined:
        break;
    }
    messages.push_back(fault.message);
  }
  for (const std::string& message : messages) {
    if (auto m = findings.open(FindingKind::spoiltRun)) {
      m << "tracestat's report cannot describe one run: " << message;
    }
  }
}

void RunChecks::finish(Findings& findings) {
  if (watch_.overflowLine() != 0) {
    return;
  }
  if (!watch_.ended()) {
    const LineCause& hidden = facts_.hiddenEnd;
    if (hidden.line != 0) {
      // The finding on that line is the error; this one only says what follows from it.
      if (auto m = findings.open(FindingKind::noEnd, Severity::note)) {
        m << "no end-of-run line that tracestat reads: it skips the one on line " << hidden.line;
        if (hidden.kind) {
          m << " (" << SeeFinding{*hidden.kind, hidden.line} << ')';
        }
        m << ", so the report's end time stays 0";
      }
    } else if (auto m = findings.open(FindingKind::noEnd)) {
      m << "no end-of-run line (vsim): the report's end time stays 0, so its means come out inf or nan; end "
           "the trace with vsim,0,T, T the run's end time";
    }
  }
  std::array<std::int64_t, kRecords> inside{};
  for (int record = 0; record < kRecords; ++record) {
    inside[record] = recordAt(state_, record).content;
  }
  if (std::any_of(inside.begin(), inside.end(), [](std::int64_t content) { return content > 0; })) {
    if (auto m = findings.open(FindingKind::insideAtEnd)) {
      m << "entities still inside at the end:";
      const char* separator = " ";
      for (int record = 0; record < kRecords; ++record) {
        if (inside[record] > 0) {
          m << separator << inside[record] << " in the " << kRecordInfo[record].words;
          separator = ", ";
        }
      }
      m << "; they count in the mean numbers inside, not in the mean times";
    }
  }
  if (coarseZeroWaits_ > 0) {
    // Six digits throughout, with fractions where the times were small, are
    // %g's; whole times of six digits may be a model's ticks, whose ties are real.
    const bool general = !longTimes_ && fractionalTimes_;
    if (auto m = findings.open(FindingKind::coarseTimes, general ? Severity::error : Severity::warning)) {
      m << coarseZeroWaits_ << (coarseZeroWaits_ == 1 ? " wait" : " waits")
        << " in the queues came out exactly 0 at times written with six significant digits or fewer beyond "
           "100000 (first on line "
        << firstCoarseLine_ << ", at " << Time{firstCoarseTime_}
        << "): so written, as %g writes them, events at distinct times share one";
      if (general) {
        m << "; every time has six significant digits or fewer and the small ones have fractions, as %g "
             "writes them, so these ties are not the model's: write the times with all their digits (%.17g, "
             "or repr in Python)";
      } else {
        m << "; write the times with all their digits (%.17g, or repr in Python), unless they are whole "
             "numbers";
      }
    }
  }
  reportSpoilt(findings);
  facts_.noEnd = {findings.firstLine(FindingKind::noEnd), FindingKind::noEnd};
  for (const ReportProblem& problem : judgeReport(state_, facts_)) {
    if (auto m = findings.open(problem.kind)) {
      m << problem.message;
      explainedNans_ |= problem.explainedNans;
    }
  }
}

}  // namespace tracestat
