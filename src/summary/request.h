#pragma once

// What one summary is asked to give: the runs of one group or of two, and
// the figures wanted of them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/report.h"

namespace tracestat {

// One run that went into the summary: its file, as shown (escaped), and its
// figures.
struct SummaryRun {
  std::string file;
  ReportFigures figures;
};

struct SummaryRequest {
  std::vector<SummaryRun> runs;    // the only group, or the first of two
  std::vector<SummaryRun> versus;  // the second group, compared with the first
  bool compare = false;            // there is a second group
  double confidence = 0.95;
  std::optional<double> precision;  // a relative half-width wanted
  bool perRun = false;              // the figures of every run too
};

// Calls visit(group, run, figure) for every figure of every run: the first
// group's runs as group "a", then the second's as "b", each in the files'
// order, so that every format lists the runs alike.
template <class Visit>
void forEachRunFigure(const SummaryRequest& request, Visit visit) {
  const auto group = [&](const std::vector<SummaryRun>& runs, std::string_view name) {
    for (const SummaryRun& run : runs) {
      for (const Figure& figure : run.figures) {
        visit(name, run, figure);
      }
    }
  };
  group(request.runs, "a");
  group(request.versus, "b");
}

}  // namespace tracestat
