#include "event_table.h"

#include <cstring>

namespace tracestat {
namespace {

// A name's first eight bytes as one word, so that a name is told from the
// others with one comparison a candidate.
std::uint64_t firstEight(const char* name) {
  std::uint64_t word;
  std::memcpy(&word, name, sizeof word);
  return word;
}

}  // namespace

Event findEvent(std::string_view name) noexcept {
  // Every event name has 4, 8 or 9 characters, and the first eight tell
  // apart those of the same length.
  if (name.size() == 4) {
    return name == kEventNames[static_cast<int>(Event::vsim)] ? Event::vsim : Event::none;
  }
  if (name.size() != 8 && name.size() != 9) {
    return Event::none;
  }
  const std::uint64_t word = firstEight(name.data());
  for (int i = 0; i < static_cast<int>(Event::vsim); ++i) {
    const std::string_view candidate = kEventNames[i];
    if (candidate.size() == name.size() && firstEight(candidate.data()) == word &&
        candidate.back() == name.back()) {
      return static_cast<Event>(i);
    }
  }
  return Event::none;
}

void applyEvent(RunState& state, Event event, EntityId id, double t) {
  switch (event) {
    case Event::uredUni:
      state.queueUni.enter(id, t);
      return;
    case Event::izredUni:
      state.queueUni.leave(id, t);
      return;
    case Event::uredPak:
      state.queuePak.enter(id, t);
      return;
    case Event::izredPak:
      state.queuePak.leave(id, t);
      return;
    case Event::usalUni:
      state.resourceUni.enter(id, t);
      return;
    case Event::izsalUni:
      state.resourceUni.leave(id, t);
      return;
    case Event::usalPak:
      state.resourcePak.enter(id, t);
      return;
    case Event::izsalPak:
      state.resourcePak.leave(id, t);
      return;
    case Event::vsim:
      state.simTime = t;
      state.queueUni.close(t);
      state.queuePak.close(t);
      state.resourceUni.close(t);
      state.resourcePak.close(t);
      return;
    case Event::none:
      return;
  }
}

}  // namespace tracestat
