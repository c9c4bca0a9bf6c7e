#pragma once

// The formats a summary is written in, each with its writer: the one list
// the program takes its --format words from and dispatches on.

#include <array>
#include <ostream>
#include <string_view>

#include "summary/request.h"

namespace tracestat {

// A table grouped by the report's blocks under its labels, for a person.
void writeTextSummary(std::ostream& out, const SummaryRequest& request);
// One csv table: every figure's row, or with perRun every run's figures
// alone, every number in its shortest form that reads back the same.
void writeCsvSummary(std::ostream& out, const SummaryRequest& request);
// One json object: every figure's fields, and with perRun every run's
// figures too, every number in its shortest form that reads back the same.
void writeJsonSummary(std::ostream& out, const SummaryRequest& request);

struct SummaryFormat {
  std::string_view name;
  void (*write)(std::ostream& out, const SummaryRequest& request);
};

// The default first.
inline constexpr std::array kSummaryFormats = {
    SummaryFormat{"text", writeTextSummary},
    SummaryFormat{"csv", writeCsvSummary},
    SummaryFormat{"json", writeJsonSummary},
};

}  // namespace tracestat
