#include "check/run_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace tracestat {
namespace {

int recordOf(const Figure& figure) {
  for (int record = 0; record < kRecords; ++record) {
    if (kRecordInfo[record].key == figure.record) {
      return record;
    }
  }
  return -1;
}

// A figure's label as the report writes it, in quotes, without its blank.
std::string quotedLabel(const Figure& figure) {
  std::string label = "\"";
  label += figure.label.substr(0, figure.label.find_last_not_of(' ') + 1);
  label += '"';
  return label;
}

// Why a figure that prints nan counts nobody, or nothing when its nan comes
// from the trace's times: a quotient of 0 by a count of 0.
std::string_view emptyBecause(const Figure& figure, const ElementStats& stats, std::int64_t zeroEntries) {
  const std::int64_t left = stats.entries - stats.content;
  if (stats.entries == 0) {
    return "no entity entered it";
  }
  if (stats.totalTime != 0.0) {
    return {};
  }
  if ((figure.name == "mean_wait" || figure.name == "mean_service" || figure.name == "mean_wait_nonzero") &&
      left == 0) {
    return "no entity left it";
  }
  if (figure.name == "mean_wait_nonzero" && left == zeroEntries) {
    return "every entity that left it left at once";
  }
  return {};
}

// A time written with at most six significant digits (as printf's %g writes
// it) and beyond 100000, where those digits leave no fraction: events a
// fraction apart are written at one time.
bool isCoarse(std::string_view text, double t) {
  if (!(std::fabs(t) >= 1e5)) {
    return false;
  }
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
  return digits <= 6;
}

}  // namespace

std::int64_t RunChecks::zeroEntries(int queue) const noexcept {
  return queue == 0 ? state_.queueUni.zeroEntries : state_.queuePak.zeroEntries;
}

void RunChecks::apply(Findings& findings, Event event, EntityId id, double t, std::string_view timeText) {
  if (event == Event::none) {
    return;
  }
  ++eventLines_;
  const int record = recordOf(event);
  const bool entering = isEnter(event);
  if (wouldOverflow(state_, event)) {
    // tracestat ends here, so the run is left as it stands.
    overflowLine_ = findings.line();
    if (auto m = findings.open(FindingKind::overflow, Severity::error)) {
      m << kEventNames[static_cast<std::size_t>(event)] << " of entity " << id << " would make "
        << EntityList::kCapacity + 1 << " entities in the " << kRecordInfo[record].words
        << ": tracestat stops here with \"Greska dodaj id\" and writes no report; the lines after this one "
           "are not checked; keep at most "
        << EntityList::kCapacity << " inside each";
    }
    return;
  }
  if (t < lastTime_) {
    if (firstBackwards_.line == 0) {
      firstBackwards_ = {findings.line(), FindingKind::timeBackwards};
    }
    if (auto m = findings.open(FindingKind::timeBackwards, Severity::warning)) {
      m << "time " << Time{t} << " is earlier than ";
      if (lastTimeLine_ == 0) {
        m << "the start of the run at " << Time{lastTime_};
      } else {
        m << "the previous event's, " << Time{lastTime_} << " on line " << lastTimeLine_;
      }
      m << ": tracestat adds the negative stretch to the figures";
    }
  }
  if (!std::isnan(t)) {
    lastTime_ = t;
    lastTimeLine_ = findings.line();
  }
  if (!std::isfinite(t) && firstNonFinite_.line == 0) {
    firstNonFinite_ = {findings.line(), findings.firstOnLine()};
  }
  if (event == Event::vsim) {
    if (endLine_ != 0) {
      if (auto m = findings.open(FindingKind::secondEnd, Severity::warning)) {
        m << "a second end-of-run line (the first is line " << endLine_
          << "): tracestat sets the simulation time again and closes the records once more";
      }
    } else {
      endLine_ = findings.line();
    }
    lastEnd_ = {findings.line(), findings.firstOnLine()};
    ++events_;
    ++endEvents_;
    applyEvent(state_, event, id, t);
    return;
  }
  if (endLine_ != 0 && !afterEndSeen_) {
    afterEndSeen_ = true;
    if (auto m = findings.open(FindingKind::afterEnd, Severity::warning)) {
      m << "an event after the end-of-run line on line " << endLine_
        << ": tracestat still applies it, and every later one, to the closed records (reported once a file)";
    }
  }
  const ElementStats& stats = recordAt(state_, record);
  const int position = stats.list.find(id);
  if (entering && position != stats.list.count) {
    if (auto m = findings.open(FindingKind::enterInside, Severity::warning)) {
      m << kEventNames[static_cast<std::size_t>(event)] << " of entity " << id << ", which is already in the "
        << kRecordInfo[record].words << " (since time " << Time{stats.list.timeAt(position)}
        << "): a leave takes the oldest entry";
    }
  } else if (!entering && position == stats.list.count) {
    if (auto m = findings.open(FindingKind::leaveAbsent, Severity::warning)) {
      m << kEventNames[static_cast<std::size_t>(event)] << " of entity " << id << ", which is not in the "
        << kRecordInfo[record].words << ": tracestat ignores the line";
    }
    return;
  }
  ++events_;
  const bool queueLeave = !entering && record < 2;
  const std::int64_t zeroWaits = queueLeave ? zeroEntries(record) : 0;
  applyEvent(state_, event, id, t);
  if (queueLeave && zeroEntries(record) != zeroWaits && isCoarse(timeText, t) && ++coarseZeroWaits_ == 1) {
    firstCoarseLine_ = findings.line();
    firstCoarseTime_ = t;
  }
  if (entering && kRecordInfo[record].channels > 0 && stats.content > kRecordInfo[record].channels) {
    if (auto m = findings.open(FindingKind::overChannels, Severity::warning)) {
      m << kEventNames[static_cast<std::size_t>(event)] << " of entity " << id << " puts " << stats.content
        << " entities in the " << kRecordInfo[record].words << ", which has " << kRecordInfo[record].channels
        << (kRecordInfo[record].channels == 1 ? " channel" : " channels");
    }
  }
}

void RunChecks::skipped(const Findings& findings, Event looksLike) {
  if (looksLike == Event::none || overflowLine_ != 0) {
    return;
  }
  const Cause cause{findings.line(), findings.firstOnLine()};
  if (++skippedLines_ == 1) {
    firstSkipped_ = cause;
  }
  if (looksLike == Event::vsim && hiddenEnd_.line == 0) {
    hiddenEnd_ = cause;
  }
}

void RunChecks::finish(Findings& findings) {
  if (overflowLine_ != 0) {
    return;
  }
  if (endLine_ == 0) {
    if (hiddenEnd_.line != 0) {
      // The finding on that line is the error; this one only says what follows from it.
      if (auto m = findings.open(FindingKind::noEnd, Severity::note)) {
        m << "no end-of-run line that tracestat reads: it skips the one on line " << hiddenEnd_.line;
        if (hiddenEnd_.kind) {
          m << " (" << SeeFinding{*hiddenEnd_.kind, hiddenEnd_.line} << ')';
        }
        m << ", so the report's end time stays 0";
      }
    } else if (auto m = findings.open(FindingKind::noEnd, Severity::error)) {
      m << "no end-of-run line (vsim): the report's end time stays 0, so its means come out inf or nan; end "
           "the trace with vsim,0,T, T the run's end time";
    }
  }
  std::array<std::int64_t, kRecords> inside{};
  for (int record = 0; record < kRecords; ++record) {
    inside[record] = recordAt(state_, record).content;
  }
  if (std::any_of(inside.begin(), inside.end(), [](std::int64_t content) { return content > 0; })) {
    if (auto m = findings.open(FindingKind::insideAtEnd, Severity::note)) {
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
    if (auto m = findings.open(FindingKind::coarseTimes, Severity::warning)) {
      m << coarseZeroWaits_ << (coarseZeroWaits_ == 1 ? " wait" : " waits")
        << " in the queues came out exactly 0 at times written with six significant digits or fewer beyond "
           "100000 (first on line "
        << firstCoarseLine_ << ", at " << Time{firstCoarseTime_}
        << "): so written, as %g writes them, events at distinct times share one; write the times with all "
           "their digits (%.17g, or repr in Python), unless they are whole numbers";
    }
  }
  verdict(findings);
}

void RunChecks::verdict(Findings& findings) {
  if (events_ == 0 || skippedLines_ > eventLines_) {
    if (auto m = findings.open(FindingKind::skippedEvents, Severity::error)) {
      if (events_ == 0) {
        m << "tracestat applies no event of this trace: its report counts nothing";
      } else {
        m << skippedLines_ << " of the " << skippedLines_ + eventLines_
          << " lines that look like events are skipped: the report counts only the others";
      }
      if (skippedLines_ > 0 && firstSkipped_.kind) {
        m << " (" << SeeFinding{*firstSkipped_.kind, firstSkipped_.line} << ')';
      }
    }
    if (events_ == 0) {
      return;
    }
  }
  const ReportFigures figures = reportFigures(state_);
  const bool endsAtZero = state_.simTime == 0.0 && !std::signbit(state_.simTime);
  if (endsAtZero && events_ == endEvents_) {
    // Nothing happened and no time passed: every quotient is 0 by 0.
    if (auto m = findings.open(FindingKind::emptyFigure, Severity::note)) {
      m << "the run has no event but its end, at time 0: every mean of the report will print nan, as there "
           "is nothing to average";
      for (std::size_t place = 0; place < figures.size(); ++place) {
        explainedNans_.set(place, !figures[place].isCount && std::isnan(figures[place].value));
      }
    }
    return;
  }
  if (endLine_ != 0 && state_.simTime == 0.0 && events_ > endEvents_) {
    if (auto m = findings.open(FindingKind::zeroEndTime, Severity::error)) {
      m << quotedLabel(figures[0]) << " will print " << formatFigure(figures[0]) << " though "
        << events_ - endEvents_ << (events_ - endEvents_ == 1 ? " event" : " events")
        << " came before: the end-of-run line " << lastEnd_.line << " reads time 0";
      if (lastEnd_.kind) {
        m << " (" << SeeFinding{*lastEnd_.kind, lastEnd_.line} << ')';
      }
      m << "; give it the run's end time";
    }
  }
  // The figures that print nan only because their record counts nobody,
  // gathered into one note a record.
  std::array<std::string, kRecords> emptyLabels;
  std::array<std::string_view, kRecords> emptyReasons{};
  std::array<std::bitset<kReportFigures>, kRecords> emptyPlaces;
  std::vector<std::pair<std::string, std::string>> badFigures;  // causes, and the figures they spoil
  for (std::size_t place = 0; place < figures.size(); ++place) {
    const Figure& figure = figures[place];
    if (figure.isCount) {
      continue;
    }
    const std::string text = formatFigure(figure);
    if (text != "nan" && text != "inf" && !text.starts_with('-')) {
      continue;
    }
    const int record = recordOf(figure);
    const bool overEndTime =
        figure.name == "mean_content" || figure.name == "mean_busy" || figure.name == "utilization";
    if (text == "nan" && record >= 0 && !overEndTime) {
      if (const std::string_view why =
              emptyBecause(figure, recordAt(state_, record), record < 2 ? zeroEntries(record) : 0);
          !why.empty()) {
        emptyLabels[record] += emptyLabels[record].empty() ? "" : ", ";
        emptyLabels[record] += quotedLabel(figure);
        emptyReasons[record] = why;
        emptyPlaces[record].set(place);
        continue;
      }
    }
    // Figures gone wrong for the same reasons share one finding.
    std::string cause = causes(findings, text, overEndTime);
    auto group = std::find_if(badFigures.begin(), badFigures.end(),
                              [&](const auto& entry) { return entry.first == cause; });
    if (group == badFigures.end()) {
      badFigures.emplace_back(std::move(cause), std::string());
      group = badFigures.end() - 1;
    }
    group->second += group->second.empty() ? "" : ", ";
    group->second += quotedLabel(figure);
    if (record >= 0) {
      group->second += " of the ";
      group->second += kRecordInfo[record].words;
    }
    group->second += " as ";
    group->second += text;
  }
  for (const auto& [cause, list] : badFigures) {
    if (auto m = findings.open(FindingKind::reportFigure, Severity::error)) {
      m << "the report will print " << list << ", from " << cause;
    }
  }
  checkSmallTimes(findings, figures);
  for (int record = 0; record < kRecords; ++record) {
    if (emptyLabels[record].empty()) {
      continue;
    }
    if (auto m = findings.open(FindingKind::emptyFigure, Severity::note)) {
      m << "the " << kRecordInfo[record].words << ": " << emptyReasons[record]
        << ", so there is nothing to average: " << emptyLabels[record] << " will print nan";
      explainedNans_ |= emptyPlaces[record];
    }
  }
}

void RunChecks::checkSmallTimes(Findings& findings, const ReportFigures& figures) {
  std::string list;
  for (const Figure& figure : figures) {
    const bool isTime = figure.name == "sim_time" || figure.name == "mean_wait" ||
                        figure.name == "mean_wait_nonzero" || figure.name == "mean_service";
    if (!isTime || figure.value == 0.0 || !std::isfinite(figure.value)) {
      continue;
    }
    if (const std::string text = formatFigure(figure); text == "0.000" || text == "-0.000") {
      list += list.empty() ? "" : ", ";
      list += quotedLabel(figure);
      if (const int record = recordOf(figure); record >= 0) {
        list += " of the ";
        list += kRecordInfo[record].words;
      }
    }
  }
  if (list.empty()) {
    return;
  }
  if (auto m = findings.open(FindingKind::smallTimes, Severity::warning)) {
    m << "the report will print " << list
      << " as 0.000 though not 0: its three decimals are too few for times this small (the run ends at "
      << Time{state_.simTime} << " on line " << lastEnd_.line
      << "); write the times in a larger unit, e.g. milliseconds instead of seconds";
  }
}

std::string RunChecks::causes(const Findings& findings, std::string_view text, bool overEndTime) const {
  std::string out;
  const auto see = [&](std::string_view what, const Cause& cause) {
    out += out.empty() ? "" : " and ";
    out += what;
    out += " (";
    if (cause.kind) {
      out += '[';
      out += kindTag(*cause.kind);
      out += ']';
    }
    if (cause.line != 0) {
      out += cause.kind ? " on line " : "line ";
      appendNumber(out, cause.line);
    }
    out += ')';
  };
  const bool negative = text.starts_with('-') && text != "-inf";
  if (!negative && firstNonFinite_.line != 0) {
    see("a time that reads as infinity or not-a-number", firstNonFinite_);
  }
  if (!negative && overEndTime && state_.simTime == 0.0) {
    if (endLine_ == 0 && hiddenEnd_.line != 0) {
      see("an end-of-run line that tracestat skips", hiddenEnd_);
    } else if (endLine_ == 0) {
      see("no end-of-run line", {findings.firstLine(FindingKind::noEnd), FindingKind::noEnd});
    } else {
      see("an end time of 0", lastEnd_);
    }
  }
  if (text.starts_with('-') && firstBackwards_.line != 0) {
    see("times that go back", firstBackwards_);
  } else if (negative && std::signbit(state_.simTime)) {
    see("a negative end time", lastEnd_);
  }
  if (out.empty()) {
    out = "sums beyond the range of a double";
  }
  return out;
}

}  // namespace tracestat
