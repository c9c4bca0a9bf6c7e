// The checks of the run as tracestat counts it, event after event, and of
// what only the whole trace shows.
#include "check/run_checks.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"

namespace tracestat {
namespace {

// The significant digits of a time as written, before any exponent.
int significantDigits(std::string_view text) {
  int digits = 0;
  bool leading = true;
  for (const char c : text) {
    if (c == 'e' || c == 'E') {
      break;
    }
    if (c >= '0' && c <= '9') {
      leading = leading && c == '0';
      digits += leading ? 0 : 1;
    }
  }
  return digits;
}

// A time written with at most six significant digits (as printf's %g writes
// it) and beyond 100000, where those digits leave no fraction: events a
// fraction apart are written at one time.
bool isCoarse(std::string_view text, double t) { return std::fabs(t) >= 1e5 && significantDigits(text) <= 6; }

// A time with a fraction, such as 0.356, written without an exponent.
bool hasFraction(std::string_view text) {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos || text.find_first_of("eE") != std::string_view::npos) {
    return false;
  }
  const std::string_view fraction = text.substr(point + 1);
  return std::any_of(fraction.begin(), fraction.end(), [](char c) { return c >= '1' && c <= '9'; });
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

void RunChecks::noteTimeDigits(std::string_view timeText) {
  // Six characters hold at most six digits: most %g times are read no further.
  if (timeText.size() > 6 && significantDigits(timeText) > 6) {
    longTimes_ = true;
    return;
  }
  fractionalTimes_ = fractionalTimes_ || hasFraction(timeText);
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
