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
#include <vector>

#include "core/events.h"
#include "core/report.h"
#include "core/run_state.h"
#include "core/trace_line.h"

namespace tracestat {

// The state a window that begins now starts in: the entities inside each
// record, in their order, entered at time 0, and nothing else counted; its
// lists are like state's.
template <class List>
RunStateOf<List> windowStart(const RunStateOf<List>& state);

// EventSink's handler that applies a trace's lines to state (a RunStateOf)
// as GuardedRun does, cutting the run at warmup: the state after the cut is
// that of the run that began there (windowStart), and every later event's
// time is t - warmup, computed in double.
template <class State>
class WarmedRunOf {
 public:
  WarmedRunOf(State& state, double warmup) noexcept : state_(state), warmup_(warmup) {}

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
    apply(event, fields.id, t);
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

 private:
  void cut() {
    state_ = windowStart(state_);
    cut_ = true;
  }

  [[gnu::always_inline]] void apply(Event event, EntityId id, double t) {
    if (applyEventUnlessFull(state_, event, id, t).effect == Effect::full) {
      overflowLine_ = lines_;
    }
  }

  State& state_;
  double warmup_;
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
// which of those inside at its start left, and at once.
struct BatchRecord {
  std::int64_t entries = 0;
  std::int64_t content = 0;
  std::int64_t maxContent = 0;
  std::int64_t zeroEntries = 0;
  double totalTime = 0.0;
  double area = 0.0;
  int startCount = 0;          // inside at the batch's start
  std::uint32_t leftMask = 0;  // of those, by their place then, the ones that left in the batch
  std::uint32_t zeroMask = 0;  // and of these the ones that left at the batch's start
  // Of each inside at the end, in their order: the time it entered, since
  // the batch's start (0 for one inside since then), and its place at the
  // start, or -1 for one that entered in the batch.
  std::array<double, EntityList::kCapacity> endTimes{};
  std::array<std::int8_t, EntityList::kCapacity> endOrigin{};
};

struct Batch {
  std::array<BatchRecord, kRecords> records;
  double length = 0.0;
};

// The batch of a window that is a followed by b, as if read in one.
Batch merged(const Batch& a, const Batch& b);

// A batch's figures, as reportFigures gives them of a run that long.
ReportFigures batchFigures(const Batch& batch);

// EventSink's handler that cuts a trace, after the cut at warmup
// (WarmedRun), into batches of equal length L, each read as the run that
// began at its start in the state it was in then and ended at its end:
// batch k covers [warmup + k L, warmup + (k + 1) L), every event in it
// shifted by its start, with an end line at its end. L is a power of two;
// when 2 K batches are finished they merge pairwise into K of twice the
// length, so that the run ends with between K and 2 K of them, whatever its
// length, in constant memory. The batch the end line falls in is unfinished
// and left out; lines after the end line are ignored.
class BatchedRun {
 public:
  BatchedRun(RunState& state, double warmup, int batches) noexcept;

  void line(Event event, const TraceLine& fields, const LineText&);
  void finish() {}

  std::uint64_t overflowLine() const noexcept { return overflowLine_; }
  std::uint64_t events() const noexcept { return events_; }
  bool ended() const noexcept { return ended_; }
  const std::vector<Batch>& batches() const noexcept { return finished_; }
  double length() const noexcept { return length_; }

 private:
  void startBatch();
  void finishBatch();
  void apply(Event event, EntityId id, double t);

  RunState& state_;
  double warmup_;
  std::size_t wanted_;
  double length_;
  double start_ = 0.0;
  double end_ = 0.0;
  bool cut_ = false;
  bool ended_ = false;
  std::uint64_t lines_ = 0;
  std::uint64_t overflowLine_ = 0;
  std::uint64_t events_ = 0;
  std::vector<Batch> finished_;
  // Of the live batch, for each record: those of its start still inside,
  // who are the first of its list, by their place at the start.
  std::array<std::array<std::int8_t, EntityList::kCapacity>, kRecords> origin_{};
  std::array<int, kRecords> startInside_{};
  std::array<int, kRecords> startCount_{};
  std::array<std::uint32_t, kRecords> leftMask_{};
  std::array<std::uint32_t, kRecords> zeroMask_{};
};

}  // namespace tracestat
