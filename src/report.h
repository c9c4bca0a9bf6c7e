#pragma once

#include <iosfwd>
#include <string_view>

#include "element_stats.h"
#include "run_state.h"

namespace tracestat {

// Writes one queue block: nine labelled lines and an empty line.
void printQueueStats(std::ostream& out, const QueueStats& queue, std::string_view name);

// Writes one service-point block: seven labelled lines and an empty line.
void printResourceStats(std::ostream& out, const ResourceStats& resource, int channels,
                        std::string_view name);

// Sets out to three fixed decimals, then writes the simulation time and the
// four blocks, flushing after every line. Never looks at the stream's state.
void printReport(std::ostream& out, const RunState& state);

}  // namespace tracestat
