#pragma once

#include <string_view>

#include "line_reader.h"
#include "run_state.h"

namespace tracestat {

// Applies the text of one line, cut as readLines cuts it, to the run state;
// a line whose name is not an event is skipped.
void applyLine(std::string_view text, RunState& state);

// Which road of readLines the usual line takes: the sink's fast one, or the
// general one alone, which must give the same run (the tests and the fuzzer
// compare them).
enum class LineRoad { fast, general };

// Reads fd with readLines and applies every line to state.
ReadStatus readTrace(int fd, RunState& state, LineScan scan = bestLineScan(), LineRoad road = LineRoad::fast);

}  // namespace tracestat
