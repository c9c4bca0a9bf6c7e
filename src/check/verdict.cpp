// The verdict on the report tracestat will write from a run.
#include "check/verdict.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "core/numbers.h"
#include "core/records.h"

namespace tracestat {
namespace {

// Judges, from the final run state and the facts noted on the way, which figures of the report
// will mislead, and returns one message for each problem. judgeReport first settles the two runs
// with nothing to measure and returns early for them. Otherwise it formats the figures that are
// not counts and sorts the nan, inf and signed ones: emptyBecause explains a nan that counts
// nobody, and causes names what spoilt the rest, so that figures with equal causes share a
// message. judgeSmallTimes then looks for times that round to zero. The run itself is only read.
int recordOf(const Figure& figure) {
  for (int record = 0; record < kRecords; ++record) {
    if (kRecordInfo[record].key == figure.record) {
      return record;
    }
  }
  return -1;
}

// Any index but 0 reads queuePak, so isQueue must be asked first, as judgeReport does.
std::int64_t zeroEntries(const RunState& state, int queue) {
  return queue == 0 ? state.queueUni.zeroEntries : state.queuePak.zeroEntries;
}

// A figure's label as the report writes it, in quotes, without its blank.
std::string quotedLabel(const Figure& figure) {
  std::string label = "\"";
  // For a label that is all blanks or empty the search gives npos, and npos + 1 wraps to 0: the
  // quotes then hold nothing.
  label += figure.label.substr(0, figure.label.find_last_not_of(' ') + 1);
  label += '"';
  return label;
}

// "[kind] on line N", "[kind]" or "line N".
void appendCause(std::string& out, const LineCause& cause) {
  if (cause.kind) {
    out += '[';
    out += kindTag(*cause.kind);
    out += ']';
  }
  if (cause.line != 0) {
    out += cause.kind ? " on line " : "line ";
    appendNumber(out, cause.line);
  }
}

// " ([kind] on line N)" for a line with a finding of its own to see; nothing
// for one without.
void appendSeeFinding(std::string& out, const LineCause& cause) {
  if (cause.kind) {
    out += " (";
    appendCause(out, cause);
    out += ')';
  }
}

// Why a figure that prints nan counts nobody, or nothing when its nan comes
// from the trace's times: a quotient of 0 by a count of 0.
std::string_view emptyBecause(const Figure& figure, const ElementStats& stats, std::int64_t zeroEntries) {
  // Entities still inside have not left: 5 entries with a content of 2 make 3.
  const std::int64_t left = stats.entries - stats.content;
  if (stats.entries == 0) {
    return "no entity entered it";
  }
  // A sum other than 0 divided by a count of 0 gives inf, not nan, and a sum that is itself nan
  // also compares unequal to 0. Either way the times are to blame, and the empty answer sends the
  // figure on to causes.
  if (stats.totalTime != 0.0) {
    return {};
  }
  if ((figure.name == "mean_wait" || figure.name == "mean_service" || figure.name == "mean_wait_nonzero") &&
      left == 0) {
    return "no entity left it";
  }
  // With 4 gone and zeroEntries at 4, no wait above 0 remains to average. Nobody gone at all was
  // answered above.
  if (figure.name == "mean_wait_nonzero" && left == zeroEntries) {
    return "every entity that left it left at once";
  }
  return {};
}

// What made a figure print text.
std::string causes(const RunState& state, const RunFacts& facts, std::string_view text, bool overEndTime) {
  std::string out;
  const auto see = [&](std::string_view what, const LineCause& cause) {
    out += out.empty() ? "" : " and ";
    out += what;
    out += " (";
    appendCause(out, cause);
    out += ')';
  };
  // Minus infinity is kept out of negative, so that infinite times and a zero end time are still
  // considered for it.
  const bool negative = text.starts_with('-') && text != "-inf";
  if (!negative && facts.firstNonFinite.line != 0) {
    see("a time that reads as infinity or not-a-number", facts.firstNonFinite);
  }
  // Only figures divided by the end time can be spoilt by its being 0. A skipped end-of-run line
  // is named before a missing one, as it tells where the end was lost.
  if (!negative && overEndTime && state.simTime == 0.0) {
    if (facts.endLine == 0 && facts.hiddenEnd.line != 0) {
      see("an end-of-run line that tracestat skips", facts.hiddenEnd);
    } else if (facts.endLine == 0) {
      see("no end-of-run line", facts.noEnd);
    } else {
      see("an end time of 0", facts.lastEnd);
    }
  }
  // Tests the sign and not negative, so -inf comes here too and may get a second cause, joined by
  // "and". signbit also catches an end time of -0.0, which does not compare as less than 0.
  if (text.starts_with('-') && facts.firstBackwards.line != 0) {
    see("times that go back", facts.firstBackwards);
  } else if (negative && std::signbit(state.simTime)) {
    see("a negative end time", facts.lastEnd);
  }
  if (out.empty()) {
    out = "sums beyond the range of a double";
  }
  return out;
}

// The times that print 0.000 though they are not 0.
void judgeSmallTimes(std::vector<ReportProblem>& problems, const RunState& state, const RunFacts& facts,
                     const ReportFigures& figures) {
  std::string list;
  for (const Figure& figure : figures) {
    const bool isTime = figure.name == "sim_time" || figure.name == "mean_wait" ||
                        figure.name == "mean_wait_nonzero" || figure.name == "mean_service";
    // An exact 0 is printed truthfully, and judgeReport's own loop has dealt with infinity and
    // nan.
    if (!isTime || figure.value == 0.0 || !std::isfinite(figure.value)) {
      continue;
    }
    // The formatted text decides, so the rounding is the report's own: 0.0004 gives 0.000 and is
    // listed, 0.0006 gives 0.001 and is not.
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
  std::string& m = problems.emplace_back(ReportProblem{FindingKind::smallTimes, {}, {}}).message;
  m += "the report will print ";
  m += list;
  m += " as 0.000 though not 0: its three decimals are too few for times this small (the run ends at ";
  m += shortestNumber(state.simTime);
  m += " on line ";
  appendNumber(m, facts.lastEnd.line);
  m += "); write the times in a larger unit, e.g. milliseconds instead of seconds";
}

}  // namespace

// Problems come in a fixed order: skipped events, a zero end time, spoilt figures, small times,
// then the empty figures record by record.
std::vector<ReportProblem> judgeReport(const RunState& state, const RunFacts& facts) {
  std::vector<ReportProblem> problems;
  // The reference points into problems, and the next add may move its elements, so each message is
  // completed before another is begun.
  const auto add = [&](FindingKind kind) -> ReportProblem& {
    return problems.emplace_back(ReportProblem{kind, {}, {}});
  };
  // With 3 lines skipped and 2 that reached the run, the message says 3 of the 5; equal numbers
  // give no finding.
  if (facts.events == 0 || facts.skippedLines > facts.eventLines) {
    std::string& m = add(FindingKind::skippedEvents).message;
    if (facts.events == 0) {
      m += "tracestat applies no event of this trace: its report counts nothing";
    } else {
      appendNumber(m, facts.skippedLines);
      m += " of the ";
      appendNumber(m, facts.skippedLines + facts.eventLines);
      m += " lines that look like events are skipped: the report counts only the others";
    }
    // A trace without events may have no skipped line to point to either.
    if (facts.skippedLines > 0) {
      appendSeeFinding(m, facts.firstSkipped);
    }
    if (facts.events == 0) {
      return problems;
    }
  }
  const ReportFigures figures = reportFigures(state);
  // An end time of -0.0 is left to the later checks, which treat it as negative.
  const bool endsAtZero = state.simTime == 0.0 && !std::signbit(state.simTime);
  if (endsAtZero && facts.events == facts.endEvents) {
    // Nothing happened and no time passed: every quotient is 0 by 0.
    ReportProblem& problem = add(FindingKind::emptyFigure);
    problem.message =
        "the run has no event but its end, at time 0: every mean of the report will print nan, as there is "
        "nothing to average";
    // Bits follow the places in reportFigures, so a reader of explainedNans must use the same
    // order.
    for (std::size_t place = 0; place < figures.size(); ++place) {
      problem.explainedNans.set(place, !figures[place].isCount && std::isnan(figures[place].value));
    }
    return problems;
  }
  // Without an end-of-run line causes gives the reason instead, hence the test of endLine. The
  // message relies on figures[0] being the end time's figure.
  if (facts.endLine != 0 && state.simTime == 0.0 && facts.events > facts.endEvents) {
    std::string& m = add(FindingKind::zeroEndTime).message;
    m += quotedLabel(figures[0]);
    m += " will print ";
    m += formatFigure(figures[0]);
    m += " though ";
    appendCount(m, facts.events - facts.endEvents, "event", "events");
    m += " came before: the end-of-run line ";
    appendNumber(m, facts.lastEnd.line);
    m += " reads time 0";
    appendSeeFinding(m, facts.lastEnd);
    m += "; give it the run's end time";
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
    // The minus test also catches -inf and a tiny negative that prints as -0.000.
    if (text != "nan" && text != "inf" && !text.starts_with('-')) {
      continue;
    }
    const int record = recordOf(figure);
    // These are divided by the end time, not by a number of entities, so an empty record does not
    // explain their nan.
    const bool overEndTime =
        figure.name == "mean_content" || figure.name == "mean_busy" || figure.name == "utilization";
    if (text == "nan" && record >= 0 && !overEndTime) {
      if (const std::string_view why =
              emptyBecause(figure, recordAt(state, record), isQueue(record) ? zeroEntries(state, record) : 0);
          !why.empty()) {
        emptyLabels[record] += emptyLabels[record].empty() ? "" : ", ";
        emptyLabels[record] += quotedLabel(figure);
        // Overwriting loses nothing: no entries, or nobody gone, holds for all of a record's
        // figures gathered here, and the remaining reason applies to mean_wait_nonzero alone.
        emptyReasons[record] = why;
        emptyPlaces[record].set(place);
        continue;
      }
    }
    // Figures gone wrong for the same reasons share one finding.
    std::string cause = causes(state, facts, text, overEndTime);
    // The cause's text is the key, line numbers included; a linear search keeps the groups in the
    // order of their first figure.
    auto group = std::find_if(badFigures.begin(), badFigures.end(),
                              [&](const auto& entry) { return entry.first == cause; });
    if (group == badFigures.end()) {
      badFigures.emplace_back(std::move(cause), std::string());
      // emplace_back may have moved the elements, so the old iterator must not be used.
      group = badFigures.end() - 1;
    }
    group->second += group->second.empty() ? "" : ", ";
    group->second += quotedLabel(figure);
    if (record >= 0) {
      group->second += " of the ";
      group->second += kRecordInfo[record].words;
    }
    group->second += " as ";
    // Each figure carries its own text, as one cause can make one figure nan and another inf.
    group->second += text;
  }
  for (const auto& [cause, list] : badFigures) {
    std::string& m = add(FindingKind::reportFigure).message;
    m += "the report will print ";
    m += list;
    m += ", from ";
    m += cause;
  }
  judgeSmallTimes(problems, state, facts, figures);
  for (int record = 0; record < kRecords; ++record) {
    if (emptyLabels[record].empty()) {
      continue;
    }
    ReportProblem& problem = add(FindingKind::emptyFigure);
    problem.message = "the ";
    problem.message += kRecordInfo[record].words;
    problem.message += ": ";
    problem.message += emptyReasons[record];
    problem.message += ", so there is nothing to average: ";
    problem.message += emptyLabels[record];
    problem.message += " will print nan";
    problem.explainedNans = emptyPlaces[record];
  }
  return problems;
}

}  // namespace tracestat
