#pragma once

// The further figures a trace gives and a report does not: percentiles of
// the waits and the service times, the shares of waits over limits, each
// service point's throughput and its time in system, from joining the
// queue to release. Asked for with --extra; the report's figures and the
// road that reads them are untouched without it.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/records.h"
#include "core/stay_quantiles.h"
#include "core/trace_reader.h"

namespace tracestat {

// A further figure's names; its value is a run's, as for a report figure.
struct ExtraFigure {
  std::string record;  // "queue_uni", ...
  std::string name;    // "wait_p50", "wait_over_2", ...
  std::string label;   // in plain words
  bool isCount = false;

  std::string key() const { return record + "." + name; }
};

// A limit of --wait-over, as written and as read.
struct WaitLimit {
  std::string text;
  double value = 0.0;
};

// Every further figure, in the order their values come: for each queue its
// waits' percentiles then its share over each limit; for each service point
// its service times' percentiles, its throughput, then its time in system's
// mean, percentiles and visits.
std::vector<ExtraFigure> extraFigures(std::span<const WaitLimit> limits);

// The entities that joined a point's queue, with when, until the point
// releases them: as many as a list of List holds, entities waiting or in
// service. Open addressing, so that finding one takes a probe or two however
// many wait, where the leave of each of millions of entities looks one up.
// Of tracestat's lists, a fixed table of twice their capacity; of wider
// ones, a table that doubles as it fills, to at least twice those it holds.
template <class List>
class JoinedTimesOf {
 public:
  explicit JoinedTimesOf(int capacity = EntityList::kCapacity);

  // The slot holding id, or the empty slot where it would go.
  unsigned find(EntityId id) const {
    unsigned slot = home(id);
    while (used_[slot] && ids_[slot] != id) {
      slot = (slot + 1) & mask();
    }
    return slot;
  }
  bool holds(unsigned slot) const { return used_[slot]; }
  double timeAt(unsigned slot) const { return times_[slot]; }
  // Sets the time at slot, from find: a new entry where it was empty,
  // unless the table holds a list's capacity.
  void set(unsigned slot, EntityId id, double t);
  void remove(unsigned slot);

 private:
  static constexpr bool kFixed = std::is_same_v<List, EntityList>;
  static constexpr unsigned kFixedSlots = 64;
  static_assert(kFixedSlots >= 2 * EntityList::kCapacity && (kFixedSlots & (kFixedSlots - 1)) == 0);
  template <class T>
  using Slots = std::conditional_t<kFixed, std::array<T, kFixedSlots>, std::vector<T>>;

  unsigned mask() const { return static_cast<unsigned>(ids_.size()) - 1; }
  unsigned home(EntityId id) const {
    return (static_cast<std::uint32_t>(id) * 0x9E3779B1u) >> (32 - std::countr_zero(ids_.size()));
  }
  // Twice the slots, each entry where find now looks for it.
  void grow();

  Slots<EntityId> ids_{};
  Slots<double> times_{};
  // Not a vector of bits, whose every probe would pick its bit out.
  using Flag = std::conditional_t<kFixed, bool, unsigned char>;
  Slots<Flag> used_{};
  int count_ = 0;
  int capacity_;
};

using JoinedTimes = JoinedTimesOf<EntityList>;

// The further figures' counts of a run or of a part of one: sketches, sums
// and counts, each merged exactly.
struct ExtraCounts {
  struct Queue {
    StayQuantiles waits;
    std::uint64_t left = 0;
    std::vector<std::uint64_t> over;  // waits over each limit
  };
  struct Point {
    StayQuantiles service;
    std::uint64_t released = 0;
    StayQuantiles system;
    double systemSum = 0.0;
    std::uint64_t visits = 0;
  };

  explicit ExtraCounts(std::size_t limits = 0);

  // A wait of the queue of index queue (its record), against each limit;
  // the leave is counted apart.
  void addWait(std::size_t queue, double wait, std::span<const double> limits);
  // A time in system of the point of index point (its record less two).
  void addSystem(std::size_t point, double time);
  void merge(const ExtraCounts& other);

  // The further figures' values, in extraFigures' order, of a run whose
  // simulation time is simTime.
  std::vector<double> values(double simTime) const;

  std::array<Queue, 2> queues;
  std::array<Point, 2> points;
};

// What the further figures need of the events a run applies: each wait,
// service time and time in system, and the releases. Its entities joined
// are kept within the capacity of the run's lists, List.
template <class List>
class ExtraTallyOf {
 public:
  explicit ExtraTallyOf(std::span<const WaitLimit> limits, int capacity = EntityList::kCapacity);

  // What an event did, the entity's id and the event's time; an entity that
  // entered or left.
  void take(const EventOutcome& outcome, EntityId id, double t);

  // Before anything is taken, where a window of the run begins in state
  // (summary/windows.h): those inside each queue then are timed in system
  // from 0, as those entering it at 0; those in service then have no queue
  // entry in the window, and go untimed.
  void beginWindow(const RunStateOf<List>& state);

  std::vector<double> values(double simTime) const { return counts_.values(simTime); }

 private:
  std::vector<double> limits_;
  ExtraCounts counts_;
  std::array<JoinedTimesOf<List>, 2> joined_;
};

using ExtraTally = ExtraTallyOf<EntityList>;

// GuardedRun's reading, the same run and the same verdict, that also takes
// down what the further figures need of every event it applies.
template <class List>
class ExtraRunOf : public OwnEventSink<ExtraRunOf<List>> {
 public:
  ExtraRunOf(RunStateOf<List>& state, std::span<const WaitLimit> limits)
      : state_(&state), tally_(limits, state.queueUni.list.capacity()), run_(state) {}

  // As GuardedRun's.
  std::uint64_t overflowLine() const noexcept { return run_.overflowLine(); }
  std::uint64_t events() const noexcept { return run_.events(); }
  const RunWatch& watch() const noexcept { return run_.watch(); }

  // The further figures' values, in extraFigures' order, of the run as it
  // stands in state.
  std::vector<double> values() const { return tally_.values(state_->simTime); }

  // EventSink's handler.
  [[gnu::always_inline]] bool usual(Event event, const TraceLine& fields, const LineText& text) {
    line(event, fields, text);
    return true;
  }
  [[gnu::always_inline]] void line(Event event, const TraceLine& fields, const LineText&) {
    const EventOutcome outcome = run_.apply(event, fields);
    if (outcome.effect == Effect::entered || outcome.effect == Effect::left) {
      tally_.take(outcome, fields.id, fields.time);
    }
  }

 private:
  RunStateOf<List>* state_;
  ExtraTallyOf<List> tally_;
  GuardedRunOf<RunStateOf<List>> run_;
};

using ExtraRun = ExtraRunOf<EntityList>;

}  // namespace tracestat
