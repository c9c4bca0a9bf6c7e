#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/report.h"

namespace tracestat {

enum class SummaryFormat : std::uint8_t { text, csv, json };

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
  SummaryFormat format = SummaryFormat::text;
};

// Writes the summary of every figure of the report in the format asked for:
// a table grouped by the report's blocks under its labels, or csv or json
// with every number in its shortest form that reads back the same.
void writeSummary(std::ostream& out, const SummaryRequest& request);

}  // namespace tracestat
