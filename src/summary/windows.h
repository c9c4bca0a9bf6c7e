#pragma once

// Windows of a run: the run read as if it had begun at a time T0 in the
// state it was in then. Every entity inside a queue or service point at T0
// enters it at time 0, in the order it stood there, and every later event
// keeps its place with its time shifted by -T0, so that the simulation time
// is the end time minus T0, the time-weighted figures cover [T0, end) and
// the stay of an entity inside at T0 counts from T0.
//
// The cut comes at the first event line whose time is not below T0: an
// event exactly at T0 comes after it (an entity entering at T0 is counted,
// one leaving at T0 after waiting since before it waited 0 in the window),
// and every line after the cut is shifted, whatever its time. An end line
// before the cut ends nothing in the window: a run that ends before T0 has
// no end line there and is spoilt.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/events.h"
#include "core/report.h"
#include "core/run_state.h"
#include "core/trace_line.h"
#include "summary/extra_figures.h"
#include "summary/places.h"

namespace tracestat {

// The state a window that begins now starts in: the entities inside each
// record, in their order, entered at time 0, and nothing else counted; its
// lists are like state's.
template <class List>
RunStateOf<List> windowStart(const RunStateOf<List>& state);

// The kind of list of a RunStateOf.
template <class State>
using ListOf = std::remove_cvref_t<decltype(std::declval<State&>().queueUni.list)>;

// EventSink's handler that applies a trace's lines to state (a RunStateOf)
// as GuardedRun does, cutting the run at warmup: the state after the cut is
// that of the run that began there (windowStart), and every later event's
// time is t - warmup, computed in double. With extra, what the further
// figures need of the run after the cut goes to it too.
template <class State>
class WarmedRunOf {
 public:
  using Extra = ExtraTallyOf<ListOf<State>>;

  WarmedRunOf(State& state, double warmup, Extra* extra = nullptr) noexcept
      : state_(state), warmup_(warmup), extra_(extra) {}

  [[gnu::always_inline]] void line(Event event, const TraceLine& fields, const LineText&) {
    ++lines_;
    if (overflowLine_ != 0 || event == Event::none) {
      return;
    }
    ++events_;
    double t = fields.time;
    if (!cut_) [[unlikely]] {
      if (t < warmup_) {
        apply(event, fields.id, t);
        return;
      }
      cut();
    }
    t -= warmup_;
    ended_ = ended_ || event == Event::vsim;
    const EventOutcome outcome = apply(event, fields.id, t);
    if (extra_ != nullptr && (outcome.effect == Effect::entered || outcome.effect == Effect::left)) {
      extra_->take(outcome, fields.id, t);
    }
  }

  // Makes the cut where the trace ended before it came.
  void finish() {
    if (!cut_) {
      cut();
    }
  }

  std::uint64_t overflowLine() const noexcept { return overflowLine_; }
  std::uint64_t events() const noexcept { return events_; }
  // Whether an end line came after the cut.
  bool ended() const noexcept { return ended_; }
  const Extra* extra() const noexcept { return extra_; }

 private:
  void cut() {
    state_ = windowStart(state_);
    cut_ = true;
    if (extra_ != nullptr) {
      extra_->beginWindow(state_);
    }
  }

  [[gnu::always_inline]] EventOutcome apply(Event event, EntityId id, double t) {
    const EventOutcome outcome = applyEventUnlessFull(state_, event, id, t);
    if (outcome.effect == Effect::full) {
      overflowLine_ = lines_;
    }
    return outcome;
  }

  State& state_;
  double warmup_;
  Extra* extra_;
  bool cut_ = false;
  bool ended_ = false;
  std::uint64_t lines_ = 0;
  std::uint64_t overflowLine_ = 0;
  std::uint64_t events_ = 0;
};

using WarmedRun = WarmedRunOf<RunState>;

}  // namespace tracestat

namespace tracestat {

// One record's part of a finished batch: its figures' sums, maxima and end
// state, and enough of its start to merge with the batch before it exactly:
// which of those inside at its start left, and at once. Its places are
// those of List (summary/places.h).
template <class List>
struct BatchRecordOf {
  using Places = PlacesOf<List>;

  std::int64_t entries = 0;
  std::int64_t content = 0;
  std::int64_t maxContent = 0;
  std::int64_t zeroEntries = 0;
  double totalTime = 0.0;
  double area = 0.0;
  int startCount = 0;              // inside at the batch's start
  typename Places::Mask leftMask;  // of those, by their place then, the ones that left in the batch
  typename Places::Mask zeroMask;  // and of these the ones that left at the batch's start
  // Of each inside at the end, in their order: the time it entered, since
  // the batch's start (0 for one inside since then), and its place at the
  // start, or -1 for one that entered in the batch.
  typename Places::template Array<double> endTimes;
  typename Places::template Array<typename Places::Origin> endOrigin;
};

template <class List>
struct BatchOf {
  std::array<BatchRecordOf<List>, kRecords> records;
  double length = 0.0;
};

using Batch = BatchOf<EntityList>;

// The batch of a window that is a followed by b, as if read in one.
template <class List>
BatchOf<List> merged(const BatchOf<List>& a, const BatchOf<List>& b);

// A batch's figures, as reportFigures gives them of a run that long.
template <class List>
ReportFigures batchFigures(const BatchOf<List>& batch);

// EventSink's handler that cuts a trace, after the cut at warmup
// (WarmedRun), into batches of equal length L, each read as the run that
// began at its start in the state it was in then and ended at its end:
// batch k covers [warmup + k L, warmup + (k + 1) L), every event in it
// shifted by its start, with an end line at its end. L is a power of two;
// when 2 K batches are finished they merge pairwise into K of twice the
// length, so that the run ends with between K and 2 K of them, whatever its
// length, in constant memory. The batch the end line falls in is unfinished
// and left out, unless keepLast, which closes it at the end line and keeps
// it apart (last); lines after the end line are ignored. The run's lists
// are List.
template <class List>
class ExtraBatchTallyOf;

template <class List>
class BatchedRunOf {
 public:
  using State = RunStateOf<List>;
  using Batch = BatchOf<List>;
  using Extra = ExtraBatchTallyOf<List>;

  // With extra, the further figures of each batch go to it too
  // (summary/extra_batches.h).
  BatchedRunOf(State& state, double warmup, int batches, bool keepLast = false,
               Extra* extra = nullptr) noexcept;

  void line(Event event, const TraceLine& fields, const LineText&);
  void finish() {}

  std::uint64_t overflowLine() const noexcept { return overflowLine_; }
  std::uint64_t events() const noexcept { return events_; }
  bool ended() const noexcept { return ended_; }
  const std::vector<Batch>& batches() const noexcept { return finished_; }
  double length() const noexcept { return length_; }
  // With keepLast, once the end line has come.
  const Batch& last() const noexcept { return last_; }
  const Extra* extra() const noexcept { return extra_; }

 private:
  using Places = PlacesOf<List>;

  void startBatch();
  // The live batch, closed length after its start.
  Batch closed(double length);
  void finishBatch();
  void apply(Event event, EntityId id, double t);

  State& state_;
  double warmup_;
  std::size_t wanted_;
  bool keepLast_;
  Extra* extra_;
  double length_;
  double start_ = 0.0;
  double end_ = 0.0;
  bool cut_ = false;
  bool ended_ = false;
  std::uint64_t lines_ = 0;
  std::uint64_t overflowLine_ = 0;
  std::uint64_t events_ = 0;
  std::vector<Batch> finished_;
  Batch last_;
  // Of the live batch, for each record: those of its start still inside,
  // who are the first of its list, by their place at the start.
  std::array<typename Places::template Array<typename Places::Origin>, kRecords> origin_{};
  std::array<int, kRecords> startInside_{};
  std::array<int, kRecords> startCount_{};
  std::array<typename Places::Mask, kRecords> leftMask_{};
  std::array<typename Places::Mask, kRecords> zeroMask_{};
};

using BatchedRun = BatchedRunOf<EntityList>;

}  // namespace tracestat

namespace tracestat {

// The bins an automatic warm-up is chosen over: a run ends with between
// kAutoBins and 2 kAutoBins of them, so that the cut falls within a
// 400th of the run or less.
inline constexpr int kAutoBins = 2048;

// A run cut where MSER-5 (summary/mser.h) ends its warm-up.
template <class List>
struct AutoWarmupOf {
  double warmup = 0.0;  // the cut, T0
  double end = 0.0;     // the run's end line
  bool steady = false;  // each record's rule found a steady part
  BatchOf<List> rest;   // the run from the cut to its end
};

// EventSink's handler that reads a trace, from time 0, in BatchedRun's bins
// of a power-of-two length, kAutoBins to 2 kAutoBins of them and the last,
// unfinished one closed at the end line, and cuts the run at the bins' end
// of the warm-up: the mean content of each bin makes a series for each
// record, MSER-5 chooses each series' cut, and the run is cut at the
// latest of the four, for a run is steady only once every record is, and
// steady where each found a steady part.
// Everything from the cut on, the last bin too, merged, is the run as if
// it had begun there (WarmedRun at that cut, whose figures it gives).
template <class List>
class AutoWarmedRunOf {
 public:
  using Batch = BatchOf<List>;

  explicit AutoWarmedRunOf(RunStateOf<List>& state) noexcept : bins_(state, 0.0, kAutoBins, true) {}

  void line(Event event, const TraceLine& fields, const LineText& text) { bins_.line(event, fields, text); }
  void finish() {}

  std::uint64_t overflowLine() const noexcept { return bins_.overflowLine(); }
  std::uint64_t events() const noexcept { return bins_.events(); }
  bool ended() const noexcept { return bins_.ended(); }

  // Once the end line has come.
  AutoWarmupOf<List> chosen() const;
  // Then, the run from the cut at warmup (chosen's) cut into batches of
  // equal length, a power-of-two number of bins each, as many as make
  // between batches and 2 batches of them; the bins past the last batch and
  // the unfinished one left out. None where fewer bins than batches follow
  // the cut.
  std::vector<Batch> batchesFrom(double warmup, int batches) const;
  double binLength() const noexcept { return bins_.length(); }

 private:
  BatchedRunOf<List> bins_;
};

using AutoWarmedRun = AutoWarmedRunOf<EntityList>;

}  // namespace tracestat
