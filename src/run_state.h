#pragma once

#include "element_stats.h"

namespace tracestat {

// The whole state of one run: the two waiting queues, the two service points
// and the simulation time.
struct RunState {
  QueueStats queueUni;
  QueueStats queuePak;
  ResourceStats resourceUni;
  ResourceStats resourcePak;
  double simTime = 0.0;

  friend bool operator==(const RunState&, const RunState&) = default;
};

}  // namespace tracestat
