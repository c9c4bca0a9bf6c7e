#pragma once

#include <string_view>

#include "line_reader.h"
#include "run_state.h"

namespace tracestat {

// Applies the text of one line, cut as readLines cuts it, to the run state;
// a line whose name is not an event is skipped.
void applyLine(std::string_view text, RunState& state);

// Reads fd with readLines and applies every line to state.
ReadStatus readTrace(int fd, RunState& state, LineScan scan = bestLineScan());

}  // namespace tracestat
