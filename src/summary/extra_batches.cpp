// The further figures of batch means: a live batch's, and two batches merged.

#include "summary/extra_batches.h"

namespace tracestat {

// Times in a batch run from its own start, so whatever comes from b is moved on by a.length. The
// result begins as a copy of a's, since it starts where a starts. Then b's inside counts are
// added, and the stays b kept apart are either counted, if they began in a, or filed under their
// place at a's start.
template <class List>
ExtraBatchOf<List> mergedExtra(const BatchOf<List>& a, const ExtraBatchOf<List>& ea, const BatchOf<List>& b,
                               const ExtraBatchOf<List>& eb, std::span<const double> limits) {
  using ExtraBatch = ExtraBatchOf<List>;
  ExtraBatch z = ea;
  z.counts.merge(eb.counts);
  // A stay under way at b's start began in a, where it is counted, or
  // before a, where it is kept on.
  for (std::size_t r = 0; r < kRecords; ++r) {
    // Place p at b's start is place p at a's end, so x tells where that entity came from. With
    // a.length 100, an entity that entered at 90 in a and left at 5 in b stayed 105 - 90 = 15.
    const BatchRecordOf<List>& x = a.records[r];
    b.records[r].leftMask.forEach([&](std::size_t p) {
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
    eb.releasedMask[point].forEach([&](std::size_t j) {
      const double release = eb.releases[point][j] + a.length;
      // Joined at 80 in a of length 100 and released at 30 in b gives a time in system of 130 - 80
      // = 50. Otherwise origin is the entity's place in the list at a's start, and the release is
      // kept there for a later merge.
      if (const int origin = ea.endOrigin[point][j]; origin == ExtraBatch::kJoinedInside) {
        z.counts.addSystem(point, release - ea.endJoin[point][j]);
      } else {
        z.releases[point][static_cast<std::size_t>(origin)] = release;
        z.releasedMask[point].set(static_cast<std::size_t>(origin));
      }
    });
    // The merged batch ends where b ends, so its end list has b's length and order.
    z.endCarried[point] = eb.endCarried[point];
    const auto carried = static_cast<std::size_t>(eb.endCarried[point]);
    z.endJoin[point].resize(carried);
    z.endOrigin[point].resize(carried);
    for (std::size_t k = 0; k < carried; ++k) {
      if (const int origin = eb.endOrigin[point][k]; origin == ExtraBatch::kJoinedInside) {
        z.endJoin[point][k] = eb.endJoin[point][k] + a.length;
        z.endOrigin[point][k] = ExtraBatch::kJoinedInside;
      } else {
        // Carried through b, so a's end entry holds the answer. Its time already runs from a's
        // start and must not be moved on; it means something only where the origin is
        // kJoinedInside.
        z.endJoin[point][k] = ea.endJoin[point][static_cast<std::size_t>(origin)];
        z.endOrigin[point][k] = ea.endOrigin[point][static_cast<std::size_t>(origin)];
      }
    }
  }
  return z;
}

template <class List>
std::vector<double> batchExtraValues(const BatchOf<List>& batch, const ExtraBatchOf<List>& extra,
                                     std::span<const double> limits) {
  // Works on a copy: the batch must keep its open stays uncounted, or a later merge would count
  // them twice.
  ExtraCounts counts = extra.counts;
  for (std::size_t r = 0; r < kRecords; ++r) {
    batch.records[r].leftMask.forEach([&](std::size_t p) {
      // A stay taken as beginning at the batch's start is as long as the time of its leaving:
      // leaving at 7 counts as 7.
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
    // Needs both masks: one carried in but already past the queue at the start has a release, yet
    // gives no time in system here.
    extra.releasedMask[point].forEachAlso(extra.carriedQueued[point], [&](std::size_t j) {
      counts.addSystem(point, extra.releases[point][j]);
    });
  }
  return counts.values(batch.length);
}

template <class List>
ExtraBatchTallyOf<List>::ExtraBatchTallyOf(std::span<const WaitLimit> limits) {
  for (const WaitLimit& limit : limits) {
    limits_.push_back(limit.value);
  }
}

template <class List>
int ExtraBatchTallyOf<List>::Carried::find(EntityId id) const {
  for (int k = 0; k < count; ++k) {
    if (ids[static_cast<std::size_t>(k)] == id) {
      return k;
    }
  }
  return -1;
}

template <class List>
void ExtraBatchTallyOf<List>::begin(const RunStateOf<List>& state) {
  live_ = ExtraBatch(limits_.size());
  capacity_ = state.queueUni.list.capacity();
  // One slot for each place held at the start. A slot means something only if its entity left in
  // the batch, which the report part's leftMask tells.
  for (std::size_t r = 0; r < kRecords; ++r) {
    live_.startLeaves[r].resize(static_cast<std::size_t>(recordAt(state, static_cast<int>(r)).list.count));
  }
  for (std::size_t point = 0; point < 2; ++point) {
    Carried& carried = carried_[point];
    const List& waiting = recordAt(state, static_cast<int>(point)).list;
    if (!begun_) {
      // The first batch begins at the warm-up's end, where those waiting
      // join, as entering the queue then.
      for (int pos = 0; pos < waiting.count; ++pos) {
        // An id that stands in the queue more than once is carried once.
        if (carried.find(waiting.idAt(pos)) < 0) {
          carried.makeRoom();
          carried.ids[static_cast<std::size_t>(carried.count++)] = waiting.idAt(pos);
        }
      }
    }
    // Later batches take over carried_ as the last finish left it, so place k here is place k in
    // that batch's endJoin and endOrigin. mergedExtra depends on this shared order, so nothing may
    // reorder the list between finish and begin.
    live_.releases[point].resize(static_cast<std::size_t>(carried.count));
    for (int k = 0; k < carried.count; ++k) {
      const auto at = static_cast<std::size_t>(k);
      // Drops the last batch's kJoinedInside marks: from now on each entry is known by its place
      // at this start, and its old time is not read.
      carried.origin[at] = static_cast<typename Places::Origin>(k);
      if (waiting.find(carried.ids[at]) < waiting.count) {
        live_.carriedQueued[point].set(at);
      }
    }
  }
  begun_ = true;
}

template <class List>
void ExtraBatchTallyOf<List>::take(const EventOutcome& outcome, EntityId id, double t, int origin) {
  if (outcome.effect != Effect::entered && outcome.effect != Effect::left) {
    return;
  }
  const auto r = static_cast<std::size_t>(outcome.record);
  const bool queue = isQueue(outcome.record);
  // Only noted, not counted: the stay began before this batch, and its true length is known only
  // in a merge.
  if (outcome.effect == Effect::left && origin >= 0) {
    live_.startLeaves[r][static_cast<std::size_t>(origin)] = t;
  }
  if (queue && outcome.effect == Effect::left) {
    // Each leaving counts, even where its wait is kept apart, so merging just adds these counts
    // up.
    ++live_.counts.queues[r].left;
    if (origin < 0) {
      live_.counts.addWait(r, outcome.stay, limits_);
    }
    return;
  }
  // Entering service changes nothing here: time in system runs on from the joining of the queue.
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
      // The entity no longer counts as carried in, so its place at the start gets no release.
      carried.origin[static_cast<std::size_t>(k)] = ExtraBatch::kJoinedInside;
    } else if (carried.count < capacity_) {
      carried.makeRoom();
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
  // The release of an entity with no known joining counts for throughput and service but gives no
  // time in system.
  if (k < 0) {
    return;
  }
  const auto at = static_cast<std::size_t>(k);
  // Joined at 12 and released at 30, both in this batch, gives 18 at once. One carried in has its
  // release filed under its place at the start instead.
  if (const int joined = carried.origin[at]; joined == ExtraBatch::kJoinedInside) {
    live_.counts.addSystem(point, t - carried.times[at]);
  } else {
    live_.releases[point][static_cast<std::size_t>(joined)] = t;
    live_.releasedMask[point].set(static_cast<std::size_t>(joined));
  }
  // The last takes its place: the list's order matters only from one
  // batch's start to the next.
  const auto lastAt = static_cast<std::size_t>(--carried.count);
  carried.ids[at] = carried.ids[lastAt];
  carried.times[at] = carried.times[lastAt];
  carried.origin[at] = carried.origin[lastAt];
}

// Copies the list of those still unreleased into the batch. carried_ itself is left as it is,
// because the next begin starts from it.
template <class List>
void ExtraBatchTallyOf<List>::finish() {
  for (std::size_t point = 0; point < 2; ++point) {
    const Carried& carried = carried_[point];
    live_.endCarried[point] = carried.count;
    const auto count = static_cast<std::size_t>(carried.count);
    live_.endJoin[point].resize(count);
    live_.endOrigin[point].resize(count);
    for (std::size_t k = 0; k < count; ++k) {
      live_.endJoin[point][k] = carried.times[k];
      live_.endOrigin[point][k] = carried.origin[k];
    }
  }
  finished_.push_back(live_);
}

// reports must still be unmerged, so that 2k and 2k + 1 name the same batches in both vectors.
// Merging in place works because k is never above 2k: pair 1 reads 2 and 3 and writes 1, which
// pair 0 has already read.
template <class List>
void ExtraBatchTallyOf<List>::mergePairs(const std::vector<BatchOf<List>>& reports) {
  const std::size_t pairs = finished_.size() / 2;
  for (std::size_t k = 0; k < pairs; ++k) {
    finished_[k] =
        mergedExtra(reports[2 * k], finished_[2 * k], reports[2 * k + 1], finished_[2 * k + 1], limits_);
  }
  finished_.resize(pairs);
}

// The templates are defined in this source file, so each list type in use has to be instantiated
// here; another one would fail to link.
template class ExtraBatchTallyOf<EntityList>;
template class ExtraBatchTallyOf<WideEntityList>;
template std::vector<double> batchExtraValues(const BatchOf<EntityList>&, const ExtraBatchOf<EntityList>&,
                                              std::span<const double>);
template std::vector<double> batchExtraValues(const BatchOf<WideEntityList>&,
                                              const ExtraBatchOf<WideEntityList>&, std::span<const double>);

}  // namespace tracestat
