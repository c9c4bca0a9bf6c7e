#pragma once

#include <string_view>

#include "core/event_names.h"
#include "core/run_state.h"
#include "core/trace_line.h"

namespace tracestat::testing_support {

// Applies the text of one line, cut as readLines cuts it, to the run state
// by the general road's definition alone: the split, then the event. What
// every reading of the same line must come to.
inline void applyLine(std::string_view text, RunState& state) {
  const TraceLine line = splitTraceLine(text);
  applyEvent(state, findEvent(line.name), line.id, line.time);
}

}  // namespace tracestat::testing_support
