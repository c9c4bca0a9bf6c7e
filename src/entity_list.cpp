/*
 * Keeps ids and times as parallel arrays whose first count slots are in use, in order of entry.
 */
#include "entity_list.h"

#include <cstdlib>
#include <iostream>

namespace tracestat {

void EntityList::add(EntityId id, double t) {
  if (count == kCapacity) {
    onEntityListOverflow();
    return;
  }
  ids[count] = id;
  times[count] = t;
  ++count;
}

int EntityList::find(EntityId id) const {
  int pos = 0;
  while (pos < count && ids[pos] != id) {
    ++pos;
  }
  return pos;
}

void EntityList::removeAt(int pos) {
  // Going upward from pos + 1 copies each entry before its slot is overwritten.
  for (int i = pos + 1; i < count; ++i) {
    ids[i - 1] = ids[i];
    times[i - 1] = times[i];
  }
  --count;
}

[[gnu::weak]] void onEntityListOverflow() {
  std::cerr << "Greska dodaj id" << std::endl;
  std::exit(1);
}

}  // namespace tracestat
