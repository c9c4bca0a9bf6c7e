#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/entity_id.h"

namespace tracestat {

// Whether two lists hold the same entries in the same order, wherever they
// lie in their rings.
template <class List>
bool sameEntries(const List& a, const List& b) {
  if (a.count != b.count) {
    return false;
  }
  for (int pos = 0; pos < a.count; ++pos) {
    if (a.idAt(pos) != b.idAt(pos) || a.timeAt(pos) != b.timeAt(pos)) {
      return false;
    }
  }
  return true;
}

// Identifier and entry time of every entity inside one queue or service
// point, oldest first. Fixed storage: a record never allocates. The entries
// lie in a ring: position 0, the oldest, is at slot first, and removing an
// entry moves those older than it one slot on, so that the usual leave, of
// the oldest, moves nothing. The ring has a power of two of slots, more than
// the capacity, so that a slot is found with a mask.
class EntityList {
 public:
  static constexpr int kCapacity = 20;

  int count = 0;

  static constexpr int capacity() { return kCapacity; }

  // Appends (id, t). On a full list it calls onEntityListOverflow() and
  // stores nothing.
  void add(EntityId id, double t);
  // Position of the oldest entry with this id, or count when there is none.
  int find(EntityId id) const;
  // Identifier and entry time at pos; 0 <= pos < count.
  EntityId idAt(int pos) const { return ids_[slot(pos)]; }
  double timeAt(int pos) const { return times_[slot(pos)]; }
  // Removes the entry at pos, keeping the order of the others; 0 <= pos < count.
  void removeAt(int pos);

  // The same entries in the same order, wherever they lie in the ring.
  friend bool operator==(const EntityList& a, const EntityList& b) { return sameEntries(a, b); }

 private:
  static constexpr int kSlots = 32;
  static_assert(kSlots >= kCapacity && (kSlots & (kSlots - 1)) == 0);

  static int next(int slot) { return (slot + 1) & (kSlots - 1); }
  int slot(int pos) const { return (first_ + pos) & (kSlots - 1); }

  std::array<EntityId, kSlots> ids_{};
  std::array<double, kSlots> times_{};
  int first_ = 0;
};

// The same list with room for a capacity given when it is made, for a
// reading that lets more entities wait than tracestat does. Its ring lies
// on the heap and doubles as it fills, up to the power of two that holds
// the capacity, so that a list with room for thousands takes the room of
// those inside. Lookups walk the ring as EntityList's do: the usual leave,
// of the oldest, is found at once and moves nothing.
class WideEntityList {
 public:
  explicit WideEntityList(int capacity = EntityList::kCapacity) : capacity_(capacity) {}

  int count = 0;

  int capacity() const { return capacity_; }

  // As EntityList's.
  void add(EntityId id, double t);
  int find(EntityId id) const;
  EntityId idAt(int pos) const { return ring_[slot(pos)].id; }
  double timeAt(int pos) const { return ring_[slot(pos)].time; }
  void removeAt(int pos);

  // The same capacity and the same entries in the same order.
  friend bool operator==(const WideEntityList& a, const WideEntityList& b) {
    return a.capacity_ == b.capacity_ && sameEntries(a, b);
  }

 private:
  struct Entry {
    EntityId id;
    double time;
  };

  std::size_t slot(int pos) const { return static_cast<std::size_t>(first_ + pos) & (ring_.size() - 1); }
  void grow();

  int capacity_;
  int first_ = 0;
  std::vector<Entry> ring_;  // empty, or a power of two of slots
};

// "21st", "102nd", "113th": the entity after a list's capacity, for messages.
std::string ordinal(int n);

// What tracestat writes on standard error when a 21st entity would come
// into one list, before it ends with status 1 and no report.
inline constexpr std::string_view kOverflowMessage = "Greska dodaj id";

// What tracestat does there, for a tool's message about an overflow:
// with "Greska dodaj id" and writes no report.
std::string noReportAtOverflow();

// What an overflow of lists of capacity entries means, after the words
// that name it: for tracestat's, "where tracestat stops with ...", else that
// the run went beyond that capacity.
std::string overflowConsequence(int capacity);

// Writes kOverflowMessage to standard error and exits with status 1.
// Weak, so that the fuzzer can link a handler that returns instead.
[[gnu::cold]] void onEntityListOverflow();

// Inline: the reading loop calls these for every event.
inline void EntityList::add(EntityId id, double t) {
  if (count == kCapacity) {
    onEntityListOverflow();
    return;
  }
  const int last = slot(count);
  ids_[last] = id;
  times_[last] = t;
  ++count;
}

inline int EntityList::find(EntityId id) const {
  // The oldest entry tested apart, as the usual leave finds it (see
  // ElementStatsOf::leave, which tests it before calling this): a plain
  // loop from the oldest cost tracestat's reading loop about one
  // instruction a line more (bench/run.sh --instructions).
  if (count > 0 && ids_[first_] == id) {
    return 0;
  }
  int pos = 1;
  for (int at = next(first_); pos < count && ids_[at] != id; at = next(at)) {
    ++pos;
  }
  // An empty list left pos at 1, beyond its count.
  return std::min(pos, count);
}

inline void WideEntityList::add(EntityId id, double t) {
  if (count == capacity_) {
    onEntityListOverflow();
    return;
  }
  if (static_cast<std::size_t>(count) == ring_.size()) {
    grow();
  }
  ring_[slot(count)] = {id, t};
  ++count;
}

inline int WideEntityList::find(EntityId id) const {
  int pos = 0;
  while (pos < count && ring_[slot(pos)].id != id) {
    ++pos;
  }
  return pos;
}

inline void WideEntityList::removeAt(int pos) {
  for (; pos > 0; --pos) {
    ring_[slot(pos)] = ring_[slot(pos - 1)];
  }
  first_ = static_cast<int>(slot(1));
  --count;
}

inline void EntityList::removeAt(int pos) {
  for (int to = slot(pos); pos > 0; --pos) {
    const int from = slot(pos - 1);
    ids_[to] = ids_[from];
    times_[to] = times_[from];
    to = from;
  }
  first_ = next(first_);
  --count;
}

}  // namespace tracestat
