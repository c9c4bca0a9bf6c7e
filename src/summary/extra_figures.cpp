// The further figures: their names, and what a run's events give of them.

#include "summary/extra_figures.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace tracestat {
namespace {

struct Percentile {
  double p;
  std::string_view name;   // "p50"
  std::string_view words;  // "median"
};

// extraFigures and percentiles both walk this table, so names and values keep the same order.
inline constexpr std::array<Percentile, 4> kPercentiles = {{
    {0.50, "p50", "median"},
    {0.90, "p90", "90th percentile"},
    {0.95, "p95", "95th percentile"},
    {0.99, "p99", "99th percentile"},
}};

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// A share or mean over nothing is NaN, not 0; 3 of 12 is 0.25.
double ratio(double count, double of) { return of > 0.0 ? count / of : kUndefined; }

void percentiles(std::vector<double>& values, const StayQuantiles& stays) {
  for (const Percentile& percentile : kPercentiles) {
    values.push_back(stays.quantile(percentile.p).value_or(kUndefined));
  }
}

}  // namespace

// Names and values are matched by position alone, so the order here must be that of
// ExtraCounts::values. A queue gives four percentiles and one share for each limit, a service
// point eleven figures. Whoever adds a figure must add it in both, at the same place.
std::vector<ExtraFigure> extraFigures(std::span<const WaitLimit> limits) {
  std::vector<ExtraFigure> figures;
  for (int record = 0; record < kRecords; ++record) {
    const std::string key(kRecordInfo[static_cast<unsigned>(record)].key);
    const auto add = [&](std::string name, std::string label, bool isCount = false) {
      figures.push_back({key, std::move(name), std::move(label), isCount});
    };
    const auto addPercentiles = [&](std::string_view what, std::string_view of) {
      for (const Percentile& percentile : kPercentiles) {
        add(std::string(what) + "_" + std::string(percentile.name),
            std::string(percentile.words) + " of the " + std::string(of));
      }
    };
    if (isQueue(record)) {
      addPercentiles("wait", "waits of those that left");
      for (const WaitLimit& limit : limits) {
        add("wait_over_" + limit.text, "share of those that left who waited over " + limit.text);
      }
    } else {
      addPercentiles("service", "service times");
      add("throughput", "throughput, releases per unit of simulation time");
      add("system_mean", "mean time in system, from joining the queue to release");
      addPercentiles("system", "times in system");
      add("system_visits", "visits timed in system", true);
    }
  }
  return figures;
}

// Gives each queue one counter for each limit. merge runs over its own counters, so both sides
// must be made with the same number of limits.
ExtraCounts::ExtraCounts(std::size_t limits) {
  for (Queue& queue : queues) {
    queue.over.assign(limits, 0);
  }
}

// Does not raise left; the caller does that, because batches count some leavings whose wait is not
// yet known.
void ExtraCounts::addWait(std::size_t queue, double wait, std::span<const double> limits) {
  Queue& tally = queues[queue];
  tally.waits.add(wait);
  for (std::size_t i = 0; i < limits.size(); ++i) {
    // Strictly over: a wait of exactly 5 does not count against a limit of 5.
    tally.over[i] += wait > limits[i] ? 1 : 0;
  }
}

void ExtraCounts::addSystem(std::size_t point, double time) {
  Point& tally = points[point];
  tally.system.add(time);
  // The sum is kept beside the quantiles so that the mean is systemSum / visits.
  tally.systemSum += time;
  ++tally.visits;
}

// Only counts, sums and quantile tallies are merged; the divisions wait for values. So 1 of 2 over
// a limit and 1 of 8 merge to 2 of 10 = 0.2, not to the mean of the two shares, 0.3125.
void ExtraCounts::merge(const ExtraCounts& other) {
  for (std::size_t q = 0; q < queues.size(); ++q) {
    queues[q].waits.merge(other.queues[q].waits);
    queues[q].left += other.queues[q].left;
    for (std::size_t i = 0; i < queues[q].over.size(); ++i) {
      queues[q].over[i] += other.queues[q].over[i];
    }
  }
  for (std::size_t p = 0; p < points.size(); ++p) {
    points[p].service.merge(other.points[p].service);
    points[p].released += other.points[p].released;
    points[p].system.merge(other.points[p].system);
    points[p].systemSum += other.points[p].systemSum;
    points[p].visits += other.points[p].visits;
  }
}

std::vector<double> ExtraCounts::values(double simTime) const {
  std::vector<double> values;
  for (const Queue& queue : queues) {
    percentiles(values, queue.waits);
    for (const std::uint64_t over : queue.over) {
      values.push_back(ratio(static_cast<double>(over), static_cast<double>(queue.left)));
    }
  }
  for (const Point& point : points) {
    percentiles(values, point.service);
    // 20 releases in a simTime of 50 are a throughput of 0.4; a simTime of 0 leaves it undefined.
    values.push_back(simTime != 0.0 ? static_cast<double>(point.released) / simTime : kUndefined);
    values.push_back(ratio(point.systemSum, static_cast<double>(point.visits)));
    percentiles(values, point.system);
    values.push_back(static_cast<double>(point.visits));
  }
  return values;
}

template <class List>
ExtraTallyOf<List>::ExtraTallyOf(std::span<const WaitLimit> limits, int capacity)
    : counts_(limits.size()), joined_{JoinedTimesOf<List>(capacity), JoinedTimesOf<List>(capacity)} {
  for (const WaitLimit& limit : limits) {
    limits_.push_back(limit.value);
  }
}

// Times passed to take run from the window's start, so those waiting then join at 0.0. Entities
// already in service are not entered: their release counts, but gives no time in system.
template <class List>
void ExtraTallyOf<List>::beginWindow(const RunStateOf<List>& state) {
  for (std::size_t point = 0; point < joined_.size(); ++point) {
    // Each service point's queue is the record of its index.
    const List& waiting = recordAt(state, static_cast<int>(point)).list;
    JoinedTimesOf<List>& joined = joined_[point];
    for (int pos = 0; pos < waiting.count; ++pos) {
      joined.set(joined.find(waiting.idAt(pos)), waiting.idAt(pos), 0.0);
    }
  }
}

template <class List>
void ExtraTallyOf<List>::take(const EventOutcome& outcome, EntityId id, double t) {
  const bool queue = isQueue(outcome.record);
  // The joining time is left alone, since the entity is still in the system until its release.
  if (queue && outcome.effect == Effect::left) {
    ++counts_.queues[static_cast<unsigned>(outcome.record)].left;
    counts_.addWait(static_cast<unsigned>(outcome.record), outcome.stay, limits_);
    return;
  }
  if (!queue && outcome.effect == Effect::entered) {
    return;
  }
  // Each service point's queue is the record two before it.
  const auto index = static_cast<unsigned>(queue ? outcome.record : outcome.record - 2);
  JoinedTimesOf<List>& joined = joined_[index];
  const unsigned slot = joined.find(id);
  if (queue) {
    // A second joining before a release starts the entity's time anew.
    joined.set(slot, id, t);
    return;
  }
  ExtraCounts::Point& point = counts_.points[index];
  point.service.add(outcome.stay);
  ++point.released;
  // No entry means that the joining was not seen, or was refused for want of capacity.
  if (joined.holds(slot)) {
    // Read the time before removing: remove may move another entity's entry into this slot.
    counts_.addSystem(index, t - joined.timeAt(slot));
    joined.remove(slot);
  }
}

template <class List>
JoinedTimesOf<List>::JoinedTimesOf(int capacity) : capacity_(capacity) {
  if constexpr (!kFixed) {
    ids_.resize(kFixedSlots);
    times_.resize(kFixedSlots);
    used_.resize(kFixedSlots);
  }
}

// slot must come from find(id) on the table as it is now: the entity's own slot, or the free one
// where it belongs. For an entity already held only the time changes, so that works even at full
// capacity.
template <class List>
void JoinedTimesOf<List>::set(unsigned slot, EntityId id, double t) {
  if (!used_[slot]) {
    // Past the lists' capacity an entity goes untimed, as a list would
    // refuse it.
    if (count_ == capacity_) {
      return;
    }
    if constexpr (!kFixed) {
      // Keeps at least half of the slots free, so probes stay short and end at a free slot. With
      // 16 slots the ninth entity doubles the table, as 2 * 9 is over 16.
      if (2 * static_cast<std::size_t>(count_ + 1) > ids_.size()) {
        grow();
        // Growing moves the entries, so the slot found before no longer holds good.
        slot = find(id);
      }
    }
    used_[slot] = true;
    ids_[slot] = id;
    ++count_;
  }
  times_[slot] = t;
}

template <class List>
void JoinedTimesOf<List>::grow() {
  if constexpr (!kFixed) {
    Slots<EntityId> ids(2 * ids_.size());
    Slots<double> times(2 * ids_.size());
    Slots<Flag> used(2 * ids_.size());
    // After the swaps the locals hold the old entries and the members the larger, empty table.
    // This must come before the loop, because find searches the members. count_ stays, as no entry
    // is added or lost.
    std::swap(ids, ids_);
    std::swap(times, times_);
    std::swap(used, used_);
    for (std::size_t from = 0; from < used.size(); ++from) {
      if (used[from] != 0) {
        const unsigned slot = find(ids[from]);
        used_[slot] = true;
        ids_[slot] = ids[from];
        times_[slot] = times[from];
      }
    }
  }
}

// slot must be in use, as count_ is lowered unchecked. No marker is left behind; later entries
// close the gap instead.
template <class List>
void JoinedTimesOf<List>::remove(unsigned slot) {
  used_[slot] = false;
  --count_;
  // Moves back each entry after the gap whose probe from its home would
  // pass the gap, so that find still reaches it.
  for (unsigned next = (slot + 1) & mask(); used_[next]; next = (next + 1) & mask()) {
    // Distances are taken round the table's end by the mask. With 16 slots and the gap at 3, an
    // entry at 5 with home 2 has 3 >= 2 and moves; with home 4 it has 1 < 2 and stays, since its
    // probe never crosses the gap.
    if (((next - home(ids_[next])) & mask()) >= ((next - slot) & mask())) {
      ids_[slot] = ids_[next];
      times_[slot] = times_[next];
      used_[slot] = true;
      used_[next] = false;
      // The moved entry leaves a new gap, which the rest of the walk has to close in turn.
      slot = next;
    }
  }
}

template class JoinedTimesOf<EntityList>;
template class JoinedTimesOf<WideEntityList>;
template class ExtraTallyOf<EntityList>;
template class ExtraTallyOf<WideEntityList>;

}  // namespace tracestat
