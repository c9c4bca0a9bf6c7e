#pragma once

#include <iosfwd>
#include <string_view>

#include "line_reader.h"
#include "run_state.h"

namespace tracestat {

// Applies the text of one line, cut as readLines cuts it, to the run state;
// a line whose name is not an event is skipped.
void applyLine(std::string_view text, RunState& state);

// Reads in with readLines and applies every line to state.
ReadStatus readTrace(std::istream& in, RunState& state, LineScan scan = bestLineScan());

}  // namespace tracestat
