#pragma once

#include <array>
#include <cstdint>

namespace tracestat {

using EntityId = std::int32_t;

// Identifier and entry time of every entity inside one queue or service
// point, oldest first. Fixed storage: a record never allocates.
struct EntityList {
  static constexpr int kCapacity = 20;

  std::array<EntityId, kCapacity> ids{};
  std::array<double, kCapacity> times{};
  int count = 0;

  // Appends (id, t). On a full list it calls onEntityListOverflow() and
  // stores nothing.
  void add(EntityId id, double t);
  // Position of the oldest entry with this id, or count when there is none.
  int find(EntityId id) const;
  // Entry time at pos; 0 <= pos < count.
  double timeAt(int pos) const { return times[pos]; }
  // Removes the entry at pos, keeping the order of the others; 0 <= pos < count.
  void removeAt(int pos);

  friend bool operator==(const EntityList&, const EntityList&) = default;
};

// Writes "Greska dodaj id" to standard error and exits with status 1.
// Weak, so that the fuzzer can link a handler that returns instead.
[[gnu::cold]] void onEntityListOverflow();

// Inline: the reading loop calls these for every event.
inline void EntityList::add(EntityId id, double t) {
  if (count == kCapacity) {
    onEntityListOverflow();
    return;
  }
  ids[count] = id;
  times[count] = t;
  ++count;
}

inline int EntityList::find(EntityId id) const {
  int pos = 0;
  while (pos < count && ids[pos] != id) {
    ++pos;
  }
  return pos;
}

inline void EntityList::removeAt(int pos) {
  for (int i = pos + 1; i < count; ++i) {
    ids[i - 1] = ids[i];
    times[i - 1] = times[i];
  }
  --count;
}

}  // namespace tracestat
