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
#include "summary/windows.h"

namespace tracestat {

// A batch's further figures: its counts, and of the stays that began before
// it, what it needs to count them.
struct ExtraBatch {
  using Places = std::array<double, EntityList::kCapacity>;

  explicit ExtraBatch(std::size_t limits = 0) : counts(limits) {}

  // Of the stays that ended in the batch, those wholly inside it.
  ExtraCounts counts;
  // For each record, of those inside at the start that left in the batch
  // (Batch's leftMask), when, since the start, by their place then.
  std::array<Places, kRecords> startLeaves{};
  // Time in system, for each point: of the entities joined and not yet
  // released at the batch's start, the same in every window that holds the
  // batch (those whose joining a reading from the warm-up on keeps), by
  // their place in that list, those in the queue then, which the batch's
  // own figures time from its start.
  std::array<std::uint32_t, 2> carriedQueued{};
  // Of those, the ones released in the batch before joining again, and when.
  std::array<std::uint32_t, 2> releasedMask{};
  std::array<Places, 2> releases{};
  // The same list at the batch's end: of each, when it joined since the
  // start, with kJoinedInside, or its place in the list at the start.
  std::array<int, 2> endCarried{};
  std::array<Places, 2> endJoin{};
  std::array<std::array<std::int8_t, EntityList::kCapacity>, 2> endOrigin{};

  static constexpr std::int8_t kJoinedInside = -1;
};

// The further figures of the batch that is a followed by b (each with its
// report part), as if read in one.
ExtraBatch mergedExtra(const Batch& a, const ExtraBatch& ea, const Batch& b, const ExtraBatch& eb,
                       std::span<const double> limits);

// A batch's further figures' values, in extraFigures' order: the stays
// that began before it counted from its start.
std::vector<double> batchExtraValues(const Batch& batch, const ExtraBatch& extra,
                                     std::span<const double> limits);

// Takes down the further figures of BatchedRun's batches from the events it
// applies, and keeps those of its finished batches beside its own.
class ExtraBatchTally {
 public:
  explicit ExtraBatchTally(std::span<const WaitLimit> limits);

  // At a batch's start, in state (windowStart's).
  void begin(const RunState& state);
  // What an event did, its entity and its time since the batch's start, and
  // the entity's place at the start where one inside then left, or -1.
  void take(const EventOutcome& outcome, EntityId id, double t, int origin);
  // The live batch finished.
  void finish();
  // Merges the finished batches pairwise, as BatchedRun is about to merge
  // its own, reports.
  void mergePairs(const std::vector<Batch>& reports);

  const std::vector<ExtraBatch>& batches() const { return finished_; }
  std::span<const double> limits() const { return limits_; }

 private:
  std::vector<double> limits_;
  std::vector<ExtraBatch> finished_;
  ExtraBatch live_;
  // For each point, those joined and not yet released since the warm-up,
  // in the order of the batches' lists, with when they joined since the
  // batch's start and kJoinedInside, or their place in the list at the start.
  struct Carried {
    std::array<EntityId, EntityList::kCapacity> ids{};
    std::array<double, EntityList::kCapacity> times{};
    std::array<std::int8_t, EntityList::kCapacity> origin{};
    int count = 0;

    int find(EntityId id) const;
  };
  std::array<Carried, 2> carried_;
  bool begun_ = false;
};

}  // namespace tracestat
