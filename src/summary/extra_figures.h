#pragma once

// The further figures a trace gives and a report does not: percentiles of
// the waits and the service times, the shares of waits over limits, each
// service point's throughput and its time in system, from joining the
// queue to release. Asked for with --extra; the report's figures and the
// road that reads them are untouched without it.

#include <array>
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
// releases them: as many as a list holds, entities waiting or in service.
// Open addressing, so that finding one takes a probe or two however many
// wait, where the leave of each of millions of entities looks one up.
class JoinedTimes {
 public:
  // The slot holding id, or the empty slot where it would go.
  unsigned find(EntityId id) const {
    unsigned slot = home(id);
    while (used_[slot] && ids_[slot] != id) {
      slot = (slot + 1) & (kSlots - 1);
    }
    return slot;
  }
  bool holds(unsigned slot) const { return used_[slot]; }
  double timeAt(unsigned slot) const { return times_[slot]; }
  // Sets the time at slot, from find: a new entry where it was empty,
  // unless the table is full.
  void set(unsigned slot, EntityId id, double t);
  void remove(unsigned slot);

 private:
  static constexpr unsigned kSlots = 64;
  static_assert(kSlots >= 2 * EntityList::kCapacity && (kSlots & (kSlots - 1)) == 0);
  static unsigned home(EntityId id) { return (static_cast<std::uint32_t>(id) * 0x9E3779B1u) >> 26; }

  std::array<EntityId, kSlots> ids_{};
  std::array<double, kSlots> times_{};
  std::array<bool, kSlots> used_{};
  int count_ = 0;
};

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
// service time and time in system, and the releases.
class ExtraTally {
 public:
  explicit ExtraTally(std::span<const WaitLimit> limits);

  // What an event did, the entity's id and the event's time; an entity that
  // entered or left.
  void take(const EventOutcome& outcome, EntityId id, double t);

  // Before anything is taken, where a window of the run begins in state
  // (summary/windows.h): those inside each queue then are timed in system
  // from 0, as those entering it at 0; those in service then have no queue
  // entry in the window, and go untimed.
  void beginWindow(const RunState& state);

  std::vector<double> values(double simTime) const { return counts_.values(simTime); }

 private:
  std::vector<double> limits_;
  ExtraCounts counts_;
  std::array<JoinedTimes, 2> joined_;
};

// GuardedRun's reading, the same run and the same verdict, that also takes
// down what the further figures need of every event it applies.
class ExtraRun {
 public:
  ExtraRun(RunState& state, std::span<const WaitLimit> limits)
      : state_(&state), tally_(limits), run_(state) {}

  template <LineScan kScan>
  [[gnu::always_inline]] bool fast(const LineText& text, std::integral_constant<LineScan, kScan> scan) {
    return EventSink<ExtraRun>{*this}.fast(text, scan);
  }
  template <LineScan kScan>
  [[gnu::always_inline]] void operator()(const LineText& text, std::integral_constant<LineScan, kScan> scan) {
    EventSink<ExtraRun>{*this}(text, scan);
  }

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
  RunState* state_;
  ExtraTally tally_;
  GuardedRun run_;
};

}  // namespace tracestat
