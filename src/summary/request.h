#pragma once

// What one summary is asked to give: the runs of one group or of two, and
// the figures wanted of them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/report.h"
#include "summary/extra_figures.h"

namespace tracestat {

// One run's figures, in the report's order, as their values alone: the
// names and labels are every run's, and kept with each of tens of thousands
// of runs they would take 2 KB a run where the values take 232 bytes.
class RunFigures {
 public:
  RunFigures() = default;
  explicit RunFigures(const ReportFigures& figures);

  // Figure i as reportFigures gave it, names and value.
  Figure figure(std::size_t i) const;
  // Figure i as a double, counts included; past the report's, the further
  // figure i - kReportFigures, undefined (nan) for a run that has none.
  double number(std::size_t i) const;

  // The further figures' values, in extraFigures' order.
  void setExtra(std::vector<double> values) { extra_ = std::move(values); }

 private:
  // A count's integer, or the bits of any other figure's double.
  std::array<std::uint64_t, kReportFigures> values_{};
  // Empty without --extra, and for a run read from a report.
  std::vector<double> extra_;
};

// One run that went into the summary: its file, as named on the command
// line (escaped only where it is shown to a person), and its figures.
struct SummaryRun {
  std::string file;
  RunFigures figures;
};

// A file that gave the summary no run, with why, in words for a person.
struct LeftOutRun {
  std::string_view group;  // "a" or "b", as forEachRunFigure names them
  std::string file;
  std::string reason;
};

// The half-width an interval is wanted within: width times the mean's (or
// with two groups the difference's) magnitude, or width itself where
// absolute.
struct Precision {
  // From a double alone, a relative width, as most callers want.
  Precision(double width, bool absolute = false) : width(width), absolute(absolute) {}
  double width;
  bool absolute;
};

// With --bonferroni, the confidence asked for and the figures it is shared
// over: each interval is at 1 - (1 - asked) / over.
struct Bonferroni {
  double asked;
  std::size_t over;
};

// With --batches, the one trace whose batches are the summary's runs.
struct BatchMeans {
  std::string file;
  double length = 0.0;  // of each batch
  int wanted = 0;       // K
};

// With --warmup auto, where the rule cut one run: each run's figures are
// those from warmup to end.
struct ChosenWarmup {
  std::string_view group;  // "a" or "b"
  std::string file;
  double warmup = 0.0;
  double end = 0.0;    // the run's end line
  bool steady = true;  // false: the rule found no steady part in the run's first half
};

// The rule --warmup auto chooses each run's warm-up by, in the words the
// output names it in.
inline constexpr std::string_view kAutoWarmupRule = "MSER-5";

struct SummaryRequest;

// Figure i of a run: the report's, or past them the further figure
// i - kReportFigures of request.extra, its names kept there.
Figure figureOf(const SummaryRequest& request, const RunFigures& figures, std::size_t i);

// Every figure's names, the report's then request.extra's, in their order.
std::vector<Figure> figureNames(const SummaryRequest& request);

struct SummaryRequest {
  std::vector<SummaryRun> runs;     // the only group, or the first of two
  std::vector<SummaryRun> versus;   // the second group, compared with the first
  bool compare = false;             // there is a second group
  bool paired = false;              // the groups' runs are paired in their order
  std::size_t named = 0;            // files named, of both groups
  std::vector<LeftOutRun> leftOut;  // the files named that gave no run, in the order named
  double confidence = 0.95;         // each interval's, after any Bonferroni adjustment
  std::optional<Bonferroni> bonferroni;
  std::optional<Precision> precision;  // a half-width wanted
  // With --extra, the further figures, given after the report's.
  std::vector<ExtraFigure> extra;
  // The figures shown, by index, the report's in its order then the further
  // ones: all of them unless --figures names some.
  std::vector<bool> shown = std::vector<bool>(kReportFigures, true);
  bool perRun = false;  // the figures of every run too
  std::optional<double> warmup;
  // With --capacity, the entities each list of a trace's run held, where
  // tracestat's hold 20.
  std::optional<int> capacity;
  // With --warmup auto, each run's cut, in the runs' order.
  bool autoWarmup = false;
  std::vector<ChosenWarmup> chosen;
  std::optional<BatchMeans> batchMeans;  // the runs are one trace's batches
  // With --batches, as read: each trace's batches, the first group's runs
  // then left empty; each gives a summary of its own.
  std::vector<std::pair<BatchMeans, std::vector<SummaryRun>>>
      batched;  // every run's figures are those from this time on

  // The report's figures and the further ones.
  std::size_t figureCount() const { return kReportFigures + extra.size(); }
};

// Calls visit(group, run, figure) for every figure of every run: the first
// group's runs as group "a", then the second's as "b", each in the files'
// order, so that every format lists the runs alike.
template <class Visit>
void forEachRunFigure(const SummaryRequest& request, Visit visit) {
  const auto group = [&](const std::vector<SummaryRun>& runs, std::string_view name) {
    for (const SummaryRun& run : runs) {
      for (std::size_t i = 0; i < request.figureCount(); ++i) {
        if (request.shown[i]) {
          visit(name, run, figureOf(request, run.figures, i));
        }
      }
    }
  };
  group(request.runs, "a");
  group(request.versus, "b");
}

}  // namespace tracestat
