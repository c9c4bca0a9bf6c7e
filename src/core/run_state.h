#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "core/element_stats.h"
#include "core/records.h"

namespace tracestat {

// The whole state of one run: the two waiting queues, the two service points
// and the simulation time, their entities inside kept in a List (see
// ElementStatsOf).
template <class List>
struct RunStateOf {
  QueueStatsOf<List> queueUni;
  QueueStatsOf<List> queuePak;
  ResourceStatsOf<List> resourceUni;
  ResourceStatsOf<List> resourcePak;
  double simTime = 0.0;

  friend bool operator==(const RunStateOf&, const RunStateOf&) = default;
};

// tracestat's run.
using RunState = RunStateOf<EntityList>;

// A run not begun whose lists each have capacity.
inline RunStateOf<WideEntityList> wideRunState(int capacity) {
  const WideEntityList empty(capacity);
  RunStateOf<WideEntityList> state;
  state.queueUni.list = state.queuePak.list = state.resourceUni.list = state.resourcePak.list = empty;
  return state;
}

// A run not begun, with lists like state's.
inline RunState emptyLike(const RunState&) { return {}; }
inline RunStateOf<WideEntityList> emptyLike(const RunStateOf<WideEntityList>& state) {
  return wideRunState(state.queueUni.list.capacity());
}

// The records in the report's order: queueUni, queuePak, resourceUni,
// resourcePak.
template <class List>
inline ElementStatsOf<List>& recordAt(RunStateOf<List>& state, int record) {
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

template <class List>
inline const ElementStatsOf<List>& recordAt(const RunStateOf<List>& state, int record) {
  return recordAt(const_cast<RunStateOf<List>&>(state), record);
}

namespace detail {

inline bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

template <class List>
inline bool sameRecord(const ElementStatsOf<List>& a, const ElementStatsOf<List>& b) {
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
template <class List>
inline bool identicalRuns(const RunStateOf<List>& a, const RunStateOf<List>& b) {
  using detail::sameRecord;
  return sameRecord(a.queueUni, b.queueUni) && a.queueUni.zeroEntries == b.queueUni.zeroEntries &&
         sameRecord(a.queuePak, b.queuePak) && a.queuePak.zeroEntries == b.queuePak.zeroEntries &&
         sameRecord(a.resourceUni, b.resourceUni) && sameRecord(a.resourcePak, b.resourcePak) &&
         detail::sameBits(a.simTime, b.simTime);
}

}  // namespace tracestat
