#include "element_stats.h"

#include <algorithm>

namespace tracestat {

void ElementStats::enter(EntityId id, double t) {
  ++entries;
  area += (t - lastChange) * static_cast<double>(content);
  ++content;
  maxContent = std::max(maxContent, content);
  lastChange = t;
  list.add(id, t);
}

std::optional<double> ElementStats::leave(EntityId id, double t) {
  const int pos = list.find(id);
  if (pos == list.count) {
    return std::nullopt;
  }
  const double stay = t - list.timeAt(pos);
  totalTime += stay;
  area += (t - lastChange) * static_cast<double>(content);
  lastChange = t;
  list.removeAt(pos);
  --content;
  return stay;
}

void ElementStats::close(double endAt) {
  endTime = endAt;
  area += (endAt - lastChange) * static_cast<double>(content);
}

void QueueStats::leave(EntityId id, double t) {
  // Exact comparison on purpose: only a leave at the very instant of entry
  // counts as passing without a wait. An entity that was not inside gives
  // no value, and a NaN wait equals nothing, so neither counts.
  if (ElementStats::leave(id, t) == 0.0) {
    ++zeroEntries;
  }
}

}  // namespace tracestat
