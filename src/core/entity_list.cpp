/*
 * Holds the seldom-run parts of the entity lists: growing a wide list's ring, ending the process
 * when a list is full, and wording the messages about it.
 */
#include "core/entity_list.h"

#include <cstdlib>
#include <iostream>
#include <utility>

namespace tracestat {

std::string noReportAtOverflow() {
  return "with \"" + std::string(kOverflowMessage) + "\" and writes no report";
}

std::string overflowConsequence(int capacity) {
  if (capacity == EntityList::kCapacity) {
    return "where tracestat stops " + noReportAtOverflow();
  }
  return "beyond the lists' capacity of " + std::to_string(capacity);
}

std::string ordinal(int n) {
  const int lastTwo = n % 100;
  const int last = n % 10;
  // The last two digits are tested first: 111 leaves 11 and gives "111th", while 121 leaves 21 and
  // gives "121st".
  const char* suffix = (lastTwo >= 11 && lastTwo <= 13) ? "th"
                       : last == 1                      ? "st"
                       : last == 2                      ? "nd"
                       : last == 3                      ? "rd"
                                                        : "th";
  return std::to_string(n) + suffix;
}

void WideEntityList::grow() {
  // Doubling, from a first ring as large as EntityList's, ends at the
  // power of two that holds the capacity: add grows only below it.
  constexpr std::size_t kFirstSlots = 32;
  const std::size_t slots = ring_.empty() ? kFirstSlots : 2 * ring_.size();
  std::vector<Entry> wider(slots);
  // Copying by position unwraps the ring, so the oldest entry lands in slot 0. slot() masks with
  // the old ring's size, so the copy must finish before ring_ is replaced and first_ reset.
  for (int pos = 0; pos < count; ++pos) {
    wider[static_cast<std::size_t>(pos)] = ring_[slot(pos)];
  }
  ring_ = std::move(wider);
  first_ = 0;
}

[[gnu::weak]] void onEntityListOverflow() {
  std::cerr << kOverflowMessage << std::endl;
  std::exit(1);
}

}  // namespace tracestat
