// The further figures of batch means: a live batch's, and two batches merged.

#include "summary/extra_batches.h"

#include <bit>

namespace tracestat {
namespace {

// Calls visit(place) for each place whose bit is set in mask.
template <class Visit>
void forEachPlace(std::uint32_t mask, Visit visit) {
  for (; mask != 0; mask &= mask - 1) {
    visit(static_cast<std::size_t>(std::countr_zero(mask)));
  }
}

}  // namespace

ExtraBatch mergedExtra(const Batch& a, const ExtraBatch& ea, const Batch& b, const ExtraBatch& eb,
                       std::span<const double> limits) {
  ExtraBatch z = ea;
  z.counts.merge(eb.counts);
  // A stay under way at b's start began in a, where it is counted, or
  // before a, where it is kept on.
  for (std::size_t r = 0; r < kRecords; ++r) {
    const BatchRecord& x = a.records[r];
    forEachPlace(b.records[r].leftMask, [&](std::size_t p) {
      const double leave = eb.startLeaves[r][p] + a.length;
      if (const int origin = x.endOrigin[p]; origin >= 0) {
        z.startLeaves[r][static_cast<std::size_t>(origin)] = leave;
      } else if (isQueue(static_cast<int>(r))) {
        z.counts.addWait(r, leave - x.endTimes[p], limits);
      } else {
        z.counts.points[r - 2].service.add(leave - x.endTimes[p]);
      }
    });
  }
  // b's list at its start is a's at its end: a release in b of one joined
  // in a is timed from that joining, and one carried through a is carried on.
  for (std::size_t point = 0; point < 2; ++point) {
    forEachPlace(eb.releasedMask[point], [&](std::size_t j) {
      const double release = eb.releases[point][j] + a.length;
      if (const int origin = ea.endOrigin[point][j]; origin == ExtraBatch::kJoinedInside) {
        z.counts.addSystem(point, release - ea.endJoin[point][j]);
      } else {
        z.releases[point][static_cast<std::size_t>(origin)] = release;
        z.releasedMask[point] |= 1u << origin;
      }
    });
    z.endCarried[point] = eb.endCarried[point];
    for (std::size_t k = 0; k < static_cast<std::size_t>(eb.endCarried[point]); ++k) {
      if (const int origin = eb.endOrigin[point][k]; origin == ExtraBatch::kJoinedInside) {
        z.endJoin[point][k] = eb.endJoin[point][k] + a.length;
        z.endOrigin[point][k] = ExtraBatch::kJoinedInside;
      } else {
        z.endJoin[point][k] = ea.endJoin[point][static_cast<std::size_t>(origin)];
        z.endOrigin[point][k] = ea.endOrigin[point][static_cast<std::size_t>(origin)];
      }
    }
  }
  return z;
}

std::vector<double> batchExtraValues(const Batch& batch, const ExtraBatch& extra,
                                     std::span<const double> limits) {
  ExtraCounts counts = extra.counts;
  for (std::size_t r = 0; r < kRecords; ++r) {
    forEachPlace(batch.records[r].leftMask, [&](std::size_t p) {
      const double stay = extra.startLeaves[r][p];
      if (isQueue(static_cast<int>(r))) {
        counts.addWait(r, stay, limits);
      } else {
        counts.points[r - 2].service.add(stay);
      }
    });
  }
  // Of those carried in, the batch's own window times only those waiting in
  // the queue at its start, as entering it then.
  for (std::size_t point = 0; point < 2; ++point) {
    forEachPlace(extra.releasedMask[point] & extra.carriedQueued[point],
                 [&](std::size_t j) { counts.addSystem(point, extra.releases[point][j]); });
  }
  return counts.values(batch.length);
}

ExtraBatchTally::ExtraBatchTally(std::span<const WaitLimit> limits) {
  for (const WaitLimit& limit : limits) {
    limits_.push_back(limit.value);
  }
}

int ExtraBatchTally::Carried::find(EntityId id) const {
  for (int k = 0; k < count; ++k) {
    if (ids[static_cast<std::size_t>(k)] == id) {
      return k;
    }
  }
  return -1;
}

void ExtraBatchTally::begin(const RunState& state) {
  live_ = ExtraBatch(limits_.size());
  for (std::size_t point = 0; point < 2; ++point) {
    Carried& carried = carried_[point];
    const EntityList& waiting = recordAt(state, static_cast<int>(point)).list;
    if (!begun_) {
      // The first batch begins at the warm-up's end, where those waiting
      // join, as entering the queue then.
      for (int pos = 0; pos < waiting.count; ++pos) {
        if (carried.find(waiting.idAt(pos)) < 0) {
          carried.ids[static_cast<std::size_t>(carried.count++)] = waiting.idAt(pos);
        }
      }
    }
    for (int k = 0; k < carried.count; ++k) {
      const auto at = static_cast<std::size_t>(k);
      carried.origin[at] = static_cast<std::int8_t>(k);
      if (waiting.find(carried.ids[at]) < waiting.count) {
        live_.carriedQueued[point] |= 1u << k;
      }
    }
  }
  begun_ = true;
}

void ExtraBatchTally::take(const EventOutcome& outcome, EntityId id, double t, int origin) {
  if (outcome.effect != Effect::entered && outcome.effect != Effect::left) {
    return;
  }
  const auto r = static_cast<std::size_t>(outcome.record);
  const bool queue = isQueue(outcome.record);
  if (outcome.effect == Effect::left && origin >= 0) {
    live_.startLeaves[r][static_cast<std::size_t>(origin)] = t;
  }
  if (queue && outcome.effect == Effect::left) {
    ++live_.counts.queues[r].left;
    if (origin < 0) {
      live_.counts.addWait(r, outcome.stay, limits_);
    }
    return;
  }
  if (!queue && outcome.effect == Effect::entered) {
    return;
  }
  const std::size_t point = queue ? r : r - 2;
  Carried& carried = carried_[point];
  const int k = carried.find(id);
  if (queue) {
    // A second joining before a release starts the entity's time anew;
    // past the lists' capacity an entity goes untimed.
    if (k >= 0) {
      carried.times[static_cast<std::size_t>(k)] = t;
      carried.origin[static_cast<std::size_t>(k)] = ExtraBatch::kJoinedInside;
    } else if (carried.count < EntityList::kCapacity) {
      const auto at = static_cast<std::size_t>(carried.count++);
      carried.ids[at] = id;
      carried.times[at] = t;
      carried.origin[at] = ExtraBatch::kJoinedInside;
    }
    return;
  }
  ExtraCounts::Point& tally = live_.counts.points[point];
  ++tally.released;
  if (origin < 0) {
    tally.service.add(outcome.stay);
  }
  if (k < 0) {
    return;
  }
  const auto at = static_cast<std::size_t>(k);
  if (const int joined = carried.origin[at]; joined == ExtraBatch::kJoinedInside) {
    live_.counts.addSystem(point, t - carried.times[at]);
  } else {
    live_.releases[point][static_cast<std::size_t>(joined)] = t;
    live_.releasedMask[point] |= 1u << joined;
  }
  // The last takes its place: the list's order matters only from one
  // batch's start to the next.
  const auto lastAt = static_cast<std::size_t>(--carried.count);
  carried.ids[at] = carried.ids[lastAt];
  carried.times[at] = carried.times[lastAt];
  carried.origin[at] = carried.origin[lastAt];
}

void ExtraBatchTally::finish() {
  for (std::size_t point = 0; point < 2; ++point) {
    const Carried& carried = carried_[point];
    live_.endCarried[point] = carried.count;
    for (std::size_t k = 0; k < static_cast<std::size_t>(carried.count); ++k) {
      live_.endJoin[point][k] = carried.times[k];
      live_.endOrigin[point][k] = carried.origin[k];
    }
  }
  finished_.push_back(live_);
}

void ExtraBatchTally::mergePairs(const std::vector<Batch>& reports) {
  const std::size_t pairs = finished_.size() / 2;
  for (std::size_t k = 0; k < pairs; ++k) {
    finished_[k] =
        mergedExtra(reports[2 * k], finished_[2 * k], reports[2 * k + 1], finished_[2 * k + 1], limits_);
  }
  finished_.resize(pairs);
}

}  // namespace tracestat
