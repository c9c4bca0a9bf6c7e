#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "core/element_stats.h"
#include "core/records.h"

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

// The records in the report's order: queueUni, queuePak, resourceUni,
// resourcePak.
inline ElementStats& recordAt(RunState& state, int record) {
  switch (record) {
    case 0:
      return state.queueUni;
    case 1:
      return state.queuePak;
    case 2:
      return state.resourceUni;
    default:
      return state.resourcePak;
  }
}

inline const ElementStats& recordAt(const RunState& state, int record) {
  return recordAt(const_cast<RunState&>(state), record);
}

namespace detail {

inline bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline bool sameRecord(const ElementStats& a, const ElementStats& b) {
  if (a.entries != b.entries || a.content != b.content || a.maxContent != b.maxContent ||
      !sameBits(a.totalTime, b.totalTime) || !sameBits(a.area, b.area) ||
      !sameBits(a.lastChange, b.lastChange) || !sameBits(a.endTime, b.endTime) ||
      a.list.count != b.list.count) {
    return false;
  }
  for (int i = 0; i < a.list.count; ++i) {
    if (a.list.idAt(i) != b.list.idAt(i) || !sameBits(a.list.timeAt(i), b.list.timeAt(i))) {
      return false;
    }
  }
  return true;
}

}  // namespace detail

// Two runs alike field by field and bit for bit, so that a not-a-number
// figure equals itself: for checks that two readings of a trace agree.
inline bool identicalRuns(const RunState& a, const RunState& b) {
  using detail::sameRecord;
  return sameRecord(a.queueUni, b.queueUni) && a.queueUni.zeroEntries == b.queueUni.zeroEntries &&
         sameRecord(a.queuePak, b.queuePak) && a.queuePak.zeroEntries == b.queuePak.zeroEntries &&
         sameRecord(a.resourceUni, b.resourceUni) && sameRecord(a.resourcePak, b.resourcePak) &&
         detail::sameBits(a.simTime, b.simTime);
}

}  // namespace tracestat
