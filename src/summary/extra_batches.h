#pragma once

// The further figures of batch means (summary/windows.h's BatchedRun): each
// batch's are those of its window's trace, the run as if it had begun at
// the batch's start in the state it was in then, and a merge of two
// neighbours gives those of the window of both.
//
// A batch counts what lies wholly inside it as a run would. A stay that
// began before it (a wait, a service, a time in system of one inside at its
// start) counts from its start in its own figures, and from its true
// beginning in a merge with the batch before: so the batch keeps such stays
// apart, by the place their entity held at its start, to be counted once it
// is known where they began, as merged sums carry those of the report.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/entity_list.h"
#include "core/records.h"
#include "summary/extra_figures.h"
#include "summary/places.h"
#include "summary/windows.h"

namespace tracestat {

// A batch's further figures: its counts, and of the stays that began before
// it, what it needs to count them, by places of List (summary/places.h).
template <class List>
struct ExtraBatchOf {
  using Places = PlacesOf<List>;
  using Times = typename Places::template Array<double>;
  using Mask = typename Places::Mask;
  using Origin = typename Places::Origin;

  explicit ExtraBatchOf(std::size_t limits = 0) : counts(limits) {}

  // Of the stays that ended in the batch, those wholly inside it.
  ExtraCounts counts;
  // For each record, of those inside at the start that left in the batch
  // (Batch's leftMask), when, since the start, by their place then.
  std::array<Times, kRecords> startLeaves{};
  // Time in system, for each point: of the entities joined and not yet
  // released at the batch's start, the same in every window that holds the
  // batch (those whose joining a reading from the warm-up on keeps), by
  // their place in that list, those in the queue then, which the batch's
  // own figures time from its start.
  std::array<Mask, 2> carriedQueued{};
  // Of those, the ones released in the batch before joining again, and when.
  std::array<Mask, 2> releasedMask{};
  std::array<Times, 2> releases{};
  // The same list at the batch's end: of each, when it joined since the
  // start, with kJoinedInside, or its place in the list at the start.
  std::array<int, 2> endCarried{};
  std::array<Times, 2> endJoin{};
  std::array<typename Places::template Array<Origin>, 2> endOrigin{};

  static constexpr Origin kJoinedInside = -1;
};

using ExtraBatch = ExtraBatchOf<EntityList>;

// The further figures of the batch that is a followed by b (each with its
// report part), as if read in one.
template <class List>
ExtraBatchOf<List> mergedExtra(const BatchOf<List>& a, const ExtraBatchOf<List>& ea, const BatchOf<List>& b,
                               const ExtraBatchOf<List>& eb, std::span<const double> limits);

// A batch's further figures' values, in extraFigures' order: the stays
// that began before it counted from its start.
template <class List>
std::vector<double> batchExtraValues(const BatchOf<List>& batch, const ExtraBatchOf<List>& extra,
                                     std::span<const double> limits);

// Takes down the further figures of BatchedRun's batches from the events it
// applies, and keeps those of its finished batches beside its own. Its
// entities joined are kept within the capacity of the run's lists.
template <class List>
class ExtraBatchTallyOf {
 public:
  using ExtraBatch = ExtraBatchOf<List>;

  explicit ExtraBatchTallyOf(std::span<const WaitLimit> limits);

  // At a batch's start, in state (windowStart's).
  void begin(const RunStateOf<List>& state);
  // What an event did, its entity and its time since the batch's start, and
  // the entity's place at the start where one inside then left, or -1.
  void take(const EventOutcome& outcome, EntityId id, double t, int origin);
  // The live batch finished.
  void finish();
  // Merges the finished batches pairwise, as BatchedRun is about to merge
  // its own, reports.
  void mergePairs(const std::vector<BatchOf<List>>& reports);

  const std::vector<ExtraBatch>& batches() const { return finished_; }
  std::span<const double> limits() const { return limits_; }

 private:
  using Places = PlacesOf<List>;

  std::vector<double> limits_;
  std::vector<ExtraBatch> finished_;
  ExtraBatch live_;
  // For each point, those joined and not yet released since the warm-up,
  // in the order of the batches' lists, with when they joined since the
  // batch's start and kJoinedInside, or their place in the list at the start.
  struct Carried {
    typename Places::template Array<EntityId> ids;
    typename Places::template Array<double> times;
    typename Places::template Array<typename Places::Origin> origin;
    int count = 0;

    int find(EntityId id) const;
    // Room for one more at place count.
    void makeRoom() {
      const auto room = static_cast<std::size_t>(count + 1);
      ids.resize(room);
      times.resize(room);
      origin.resize(room);
    }
  };
  std::array<Carried, 2> carried_;
  int capacity_ = EntityList::kCapacity;
  bool begun_ = false;
};

using ExtraBatchTally = ExtraBatchTallyOf<EntityList>;

}  // namespace tracestat
