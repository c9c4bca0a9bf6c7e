#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/entity_list.h"

namespace tracestat {

// Running figures of one queue or service point, whose entities inside are
// kept in a List: tracestat's EntityList, or a WideEntityList where a
// reading lets more wait. Counters are 64-bit so that traces of billions of
// events cannot overflow them.
template <class List>
struct ElementStatsOf {
  std::int64_t entries = 0;
  double totalTime = 0.0;  // sum of (leave - entry) over the entities that left
  double area = 0.0;       // integral of content over time, up to lastChange (endTime after close)
  // Apart from entries: the compiler would otherwise pair the two counts'
  // increments in a vector register, which costs more than two adds.
  std::int64_t content = 0;
  std::int64_t maxContent = 0;
  double lastChange = 0.0;
  double endTime = 0.0;  // stays 0.0 when the trace never closes the run
  List list;

  // Entity id comes in at time t. A full list ends the run (see EntityList::add).
  void enter(EntityId id, double t);
  // Entity id goes out at time t; returns the time it spent inside. An id
  // that is not inside changes nothing and returns no value.
  std::optional<double> leave(EntityId id, double t);
  // The same for a caller that needs no stay (see QueueStats).
  void leaveQuietly(EntityId id, double t) { leave(id, t); }
  // The run ends at time endAt: closes area up to it.
  void close(double endAt);

 private:
  // The entity at pos in the list goes out at time t; returns its stay.
  double leaveAt(int pos, double t);

 public:
  friend bool operator==(const ElementStatsOf&, const ElementStatsOf&) = default;
};

// A waiting queue also counts the entities that left without waiting.
template <class List>
struct QueueStatsOf : ElementStatsOf<List> {
  std::int64_t zeroEntries = 0;

  std::optional<double> leave(EntityId id, double t);
  // The same for a caller that needs no stay: the reading loop's fast road,
  // where a returned stay, even one it drops, costs registers.
  void leaveQuietly(EntityId id, double t);

  friend bool operator==(const QueueStatsOf&, const QueueStatsOf&) = default;
};

// The service points' channel counts are only used by the report.
template <class List>
struct ResourceStatsOf : ElementStatsOf<List> {};

// tracestat's records.
using ElementStats = ElementStatsOf<EntityList>;
using QueueStats = QueueStatsOf<EntityList>;
using ResourceStats = ResourceStatsOf<EntityList>;

// Inline: the reading loop calls these for every event.

template <class List>
inline void ElementStatsOf<List>::enter(EntityId id, double t) {
  ++entries;
  area += (t - lastChange) * static_cast<double>(content);
  ++content;
  // A new highest content is rare: a branch rather than a store each time.
  if (content > maxContent) {
    maxContent = content;
  }
  lastChange = t;
  list.add(id, t);
}

template <class List>
inline std::optional<double> ElementStatsOf<List>::leave(EntityId id, double t) {
  // The usual leave, of the oldest, on a road of its own, built for its
  // place: its removal moves nothing and tests no place.
  if (list.count > 0 && list.idAt(0) == id) {
    return leaveAt(0, t);
  }
  const int pos = list.find(id);
  if (pos == list.count) {
    return std::nullopt;
  }
  return leaveAt(pos, t);
}

template <class List>
[[gnu::always_inline]] inline double ElementStatsOf<List>::leaveAt(int pos, double t) {
  const double stay = t - list.timeAt(pos);
  totalTime += stay;
  area += (t - lastChange) * static_cast<double>(content);
  lastChange = t;
  list.removeAt(pos);
  --content;
  return stay;
}

template <class List>
inline void ElementStatsOf<List>::close(double endAt) {
  endTime = endAt;
  area += (endAt - lastChange) * static_cast<double>(content);
}

template <class List>
inline std::optional<double> QueueStatsOf<List>::leave(EntityId id, double t) {
  // Exact comparison on purpose: only a leave at the very instant of entry
  // counts as passing without a wait. An entity that was not inside gives
  // no value, and a NaN wait equals nothing, so neither counts.
  const std::optional<double> wait = ElementStatsOf<List>::leave(id, t);
  if (wait == 0.0) {
    ++zeroEntries;
  }
  return wait;
}

template <class List>
inline void QueueStatsOf<List>::leaveQuietly(EntityId id, double t) {
  if (ElementStatsOf<List>::leave(id, t) == 0.0) {
    ++zeroEntries;
  }
}

}  // namespace tracestat
