#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "core/entity_list.h"
#include "core/run_state.h"

namespace tracestat {

// The nine events of a trace, in the order of kEventTable; none for a name
// that is no event.
enum class Event : std::uint8_t {
  uredUni,
  izredUni,
  uredPak,
  izredPak,
  usalUni,
  izsalUni,
  usalPak,
  izsalPak,
  vsim,
  none,
};

// What an event does to the record it names.
enum class EventAction : std::uint8_t { enter, leave, end };

struct EventInfo {
  std::string_view name;
  int record;  // the record entered or left (kRecordInfo's order); -1 for the end
  EventAction action;
};

inline constexpr std::array<EventInfo, 9> kEventTable = {{
    {"ured_uni", 0, EventAction::enter},
    {"izred_uni", 0, EventAction::leave},
    {"ured_pak", 1, EventAction::enter},
    {"izred_pak", 1, EventAction::leave},
    {"usal_uni", 2, EventAction::enter},
    {"izsal_uni", 2, EventAction::leave},
    {"usal_pak", 3, EventAction::enter},
    {"izsal_pak", 3, EventAction::leave},
    {"vsim", -1, EventAction::end},
}};

// The events' names alone, in the table's order.
inline constexpr std::array<std::string_view, kEventTable.size()> kEventNames = [] {
  std::array<std::string_view, kEventTable.size()> names{};
  for (std::size_t i = 0; i < names.size(); ++i) {
    names[i] = kEventTable[i].name;
  }
  return names;
}();

constexpr const EventInfo& eventInfo(Event event) { return kEventTable[static_cast<std::size_t>(event)]; }

// The fast road finds an event's record and action by arithmetic, not by the
// table: the events come in pairs, each record's enter before its leave, in
// the records' order, and the end comes last.
constexpr int recordOf(Event event) { return static_cast<int>(event) / 2; }
constexpr bool isEnter(Event event) { return event < Event::vsim && static_cast<int>(event) % 2 == 0; }
static_assert([] {
  for (std::size_t i = 0; i + 1 < kEventTable.size(); ++i) {
    const Event event = static_cast<Event>(i);
    if (kEventTable[i].record != recordOf(event) ||
        (kEventTable[i].action == EventAction::enter) != isEnter(event)) {
      return false;
    }
  }
  return kEventTable.back().action == EventAction::end && Event::vsim == static_cast<Event>(8) &&
         kEventTable.size() == 2 * kRecords + 1;
}());

// What applying an event did.
enum class Effect : std::uint8_t {
  none,     // the line is no event
  entered,  // an entity came into the record
  left,     // an entity inside went out; stay is the time it spent inside
  ignored,  // a leave of an entity that is not inside: nothing changed
  full,     // an enter that would overflow the record's list (applyEventUnlessFull only)
  ended,    // the end of the run
};

struct EventOutcome {
  Effect effect = Effect::none;
  int record = -1;  // the record entered or left; -1 for none and the end
  double stay = 0.0;
};

// Whether applying event would bring an entity into a record whose list is
// full: for tracestat's, a 21st, where it ends the run without a report.
template <class List>
inline bool wouldOverflow(const RunStateOf<List>& state, Event event) {
  const List& list = recordAt(state, recordOf(event)).list;
  return isEnter(event) && list.count == list.capacity();
}

// Applies event to the record it names: an enter or a leave of entity id at
// time t, or for vsim the end of the run at t. none changes nothing. These
// four read a run of either kind of list (RunStateOf).
template <class List>
inline EventOutcome applyEvent(RunStateOf<List>& state, Event event, EntityId id, double t);

// The same, except that an entity entering a full list changes nothing and
// gives Effect::full (applyEvent ends the run there).
template <class List>
inline EventOutcome applyEventUnlessFull(RunStateOf<List>& state, Event event, EntityId id, double t);

// The same as applyEventUnlessFull, saying only whether the entity found
// room: false for an enter into a full list, which changes nothing. The fast
// road's form: it needs no more of the outcome, and the inlined reading loop
// keeps its values in registers when the switch's arms merge one flag rather
// than a whole outcome (tracestat's loop spilled in the name lookup with it).
template <class List>
inline bool applyEventIfRoom(RunStateOf<List>& state, Event event, EntityId id, double t);

// Inline: the reading loop calls these for every line.
namespace detail {

// What applyTo hands back: the whole outcome, or (Result bool) whether the
// entity found room. Each arm says what it did through this one function, so
// that the flag is the outcome's, with nothing written twice.
template <typename Result>
[[gnu::always_inline]] inline Result outcome(Effect effect, int record = -1, double stay = 0.0) {
  if constexpr (std::is_same_v<Result, bool>) {
    return effect != Effect::full;
  } else {
    return EventOutcome{effect, record, stay};
  }
}

template <bool kUnlessFull, typename Result, class List>
[[gnu::always_inline]] inline Result enterInto(ElementStatsOf<List>& stats, int record, EntityId id,
                                               double t) {
  if (kUnlessFull && stats.list.count == stats.list.capacity()) {
    return outcome<Result>(Effect::full, record);
  }
  stats.enter(id, t);
  return outcome<Result>(Effect::entered, record);
}

template <typename Result, typename Stats>
[[gnu::always_inline]] inline Result leaveFrom(Stats& stats, int record, EntityId id, double t) {
  if constexpr (std::is_same_v<Result, bool>) {
    stats.leaveQuietly(id, t);
    return true;
  }
  const std::optional<double> stay = stats.leave(id, t);
  return stay ? outcome<Result>(Effect::left, record, *stay) : outcome<Result>(Effect::ignored, record);
}

template <bool kUnlessFull, typename Result, class List>
[[gnu::always_inline]] inline Result applyTo(RunStateOf<List>& state, Event event, EntityId id, double t) {
  switch (event) {
    case Event::uredUni:
      return enterInto<kUnlessFull, Result>(state.queueUni, 0, id, t);
    case Event::izredUni:
      return leaveFrom<Result>(state.queueUni, 0, id, t);
    case Event::uredPak:
      return enterInto<kUnlessFull, Result>(state.queuePak, 1, id, t);
    case Event::izredPak:
      return leaveFrom<Result>(state.queuePak, 1, id, t);
    case Event::usalUni:
      return enterInto<kUnlessFull, Result>(state.resourceUni, 2, id, t);
    case Event::izsalUni:
      return leaveFrom<Result>(state.resourceUni, 2, id, t);
    case Event::usalPak:
      return enterInto<kUnlessFull, Result>(state.resourcePak, 3, id, t);
    case Event::izsalPak:
      return leaveFrom<Result>(state.resourcePak, 3, id, t);
    case Event::vsim:
      state.simTime = t;
      state.queueUni.close(t);
      state.queuePak.close(t);
      state.resourceUni.close(t);
      state.resourcePak.close(t);
      return outcome<Result>(Effect::ended);
    case Event::none:
      break;
  }
  return outcome<Result>(Effect::none);
}

}  // namespace detail

template <class List>
[[gnu::always_inline]] inline EventOutcome applyEvent(RunStateOf<List>& state, Event event, EntityId id,
                                                      double t) {
  return detail::applyTo<false, EventOutcome>(state, event, id, t);
}

template <class List>
[[gnu::always_inline]] inline EventOutcome applyEventUnlessFull(RunStateOf<List>& state, Event event,
                                                                EntityId id, double t) {
  return detail::applyTo<true, EventOutcome>(state, event, id, t);
}

// The record and the enter or leave come from the event's number, not from
// a jump to one of nine arms: a trace's events follow no pattern a jump's
// target is guessed by, and the two two-way branches here, the leave's and
// the queue's, cost less time than the jump on traces of 10M events (about
// 5 to 7%), though they take a few more instructions a line. The record is
// picked by compares, in recordAt's order, which become selects, not by
// recordAt's switch, which may become a jump again.
template <class List>
[[gnu::always_inline]] inline bool applyEventIfRoom(RunStateOf<List>& state, Event event, EntityId id,
                                                    double t) {
  if (event >= Event::vsim) {
    return detail::applyTo<true, bool>(state, event, id, t);
  }
  const int record = recordOf(event);
  ElementStatsOf<List>& stats =
      record < 2 ? (record == 0 ? static_cast<ElementStatsOf<List>&>(state.queueUni) : state.queuePak)
                 : (record == 2 ? state.resourceUni : state.resourcePak);
  if (isEnter(event)) {
    return detail::enterInto<true, bool>(stats, record, id, t);
  }
  // The queues come first among the records: a compare, not a load of isQueue.
  static_assert(isQueue(0) && isQueue(1) && !isQueue(2) && !isQueue(3));
  const bool noStay = stats.leave(id, t) == 0.0;
  if (record < 2 && noStay) {
    ++static_cast<QueueStatsOf<List>&>(stats).zeroEntries;
  }
  return true;
}

}  // namespace tracestat
