// The state a window of a run begins in.

#include "summary/windows.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "summary/extra_batches.h"
#include "summary/mser.h"

namespace tracestat {

template <class List>
RunStateOf<List> windowStart(const RunStateOf<List>& state) {
  RunStateOf<List> start = emptyLike(state);
  for (int record = 0; record < kRecords; ++record) {
    const List& inside = recordAt(state, record).list;
    ElementStatsOf<List>& fresh = recordAt(start, record);
    for (int pos = 0; pos < inside.count; ++pos) {
      fresh.enter(inside.idAt(pos), 0.0);
    }
  }
  return start;
}

template RunState windowStart(const RunState& state);
template RunStateOf<WideEntityList> windowStart(const RunStateOf<WideEntityList>& state);

}  // namespace tracestat

namespace tracestat {
namespace {

// The first batches' length: a power of two so short that a run's batches
// reach K only by merging, yet long enough that warmup plus it is another
// double.
double firstLength(double warmup) {
  constexpr int kShorter = 40;
  return std::ldexp(1.0, std::ilogb(std::max(1.0, std::fabs(warmup))) - kShorter);
}

}  // namespace

Batch merged(const Batch& a, const Batch& b) {
  Batch m;
  m.length = a.length + b.length;
  for (std::size_t r = 0; r < kRecords; ++r) {
    const BatchRecord& x = a.records[r];
    const BatchRecord& y = b.records[r];
    BatchRecord& z = m.records[r];
    // Those inside at b's start entered b at its start: once in the whole.
    z.entries = x.entries + y.entries - y.startCount;
    z.content = y.content;
    z.maxContent = std::max(x.maxContent, y.maxContent);
    z.area = x.area + y.area;
    z.totalTime = x.totalTime + y.totalTime;
    z.zeroEntries = x.zeroEntries + y.zeroEntries - std::popcount(y.zeroMask);
    z.startCount = x.startCount;
    z.leftMask = x.leftMask;
    z.zeroMask = x.zeroMask;
    for (int p = 0; p < y.startCount; ++p) {
      if ((y.leftMask >> p & 1u) != 0) {
        // Its stay in b counted from b's start; in the whole, from its entry.
        z.totalTime += a.length - x.endTimes[static_cast<std::size_t>(p)];
        if (const int origin = x.endOrigin[static_cast<std::size_t>(p)]; origin >= 0) {
          z.leftMask |= 1u << origin;
        }
      }
    }
    for (std::size_t p = 0; p < static_cast<std::size_t>(y.content); ++p) {
      const int origin = y.endOrigin[p];
      if (origin < 0) {
        z.endTimes[p] = y.endTimes[p] + a.length;
        z.endOrigin[p] = -1;
      } else {
        z.endTimes[p] = x.endTimes[static_cast<std::size_t>(origin)];
        z.endOrigin[p] = x.endOrigin[static_cast<std::size_t>(origin)];
      }
    }
  }
  return m;
}

ReportFigures batchFigures(const Batch& batch) {
  RunState state;
  state.simTime = batch.length;
  for (int r = 0; r < kRecords; ++r) {
    const BatchRecord& from = batch.records[static_cast<std::size_t>(r)];
    ElementStats& to = recordAt(state, r);
    to.entries = from.entries;
    to.content = from.content;
    to.maxContent = from.maxContent;
    to.totalTime = from.totalTime;
    to.area = from.area;
    to.endTime = batch.length;
  }
  state.queueUni.zeroEntries = batch.records[0].zeroEntries;
  state.queuePak.zeroEntries = batch.records[1].zeroEntries;
  return reportFigures(state);
}

BatchedRun::BatchedRun(RunState& state, double warmup, int batches, bool keepLast,
                       ExtraBatchTally* extra) noexcept
    : state_(state),
      warmup_(warmup),
      wanted_(static_cast<std::size_t>(batches)),
      keepLast_(keepLast),
      extra_(extra),
      length_(firstLength(warmup)) {}

void BatchedRun::line(Event event, const TraceLine& fields, const LineText&) {
  ++lines_;
  if (overflowLine_ != 0 || ended_ || event == Event::none) {
    return;
  }
  ++events_;
  const double t = fields.time;
  if (!cut_) {
    if (t < warmup_) {
      if (applyEventUnlessFull(state_, event, fields.id, t).effect == Effect::full) {
        overflowLine_ = lines_;
      }
      return;
    }
    cut_ = true;
    start_ = warmup_;
    end_ = warmup_ + length_;
    startBatch();
  }
  while (t >= end_) {
    finishBatch();
  }
  if (event == Event::vsim) {
    ended_ = true;
    if (keepLast_) {
      last_ = closed(t - start_);
    }
    return;
  }
  apply(event, fields.id, t - start_);
}

void BatchedRun::startBatch() {
  state_ = windowStart(state_);
  for (int r = 0; r < kRecords; ++r) {
    const auto i = static_cast<std::size_t>(r);
    const int inside = recordAt(state_, r).list.count;
    startCount_[i] = startInside_[i] = inside;
    for (int p = 0; p < inside; ++p) {
      origin_[i][static_cast<std::size_t>(p)] = static_cast<std::int8_t>(p);
    }
    leftMask_[i] = zeroMask_[i] = 0;
  }
  if (extra_ != nullptr) {
    extra_->begin(state_);
  }
}

Batch BatchedRun::closed(double length) {
  applyEvent(state_, Event::vsim, 0, length);
  Batch batch;
  batch.length = length;
  for (int r = 0; r < kRecords; ++r) {
    const auto i = static_cast<std::size_t>(r);
    const ElementStats& stats = recordAt(state_, r);
    BatchRecord& record = batch.records[i];
    record.entries = stats.entries;
    record.content = stats.content;
    record.maxContent = stats.maxContent;
    record.totalTime = stats.totalTime;
    record.area = stats.area;
    record.startCount = startCount_[i];
    record.leftMask = leftMask_[i];
    record.zeroMask = zeroMask_[i];
    for (int p = 0; p < stats.list.count; ++p) {
      const auto at = static_cast<std::size_t>(p);
      record.endTimes[at] = stats.list.timeAt(p);
      record.endOrigin[at] = p < startInside_[i] ? origin_[i][at] : std::int8_t{-1};
    }
  }
  batch.records[0].zeroEntries = state_.queueUni.zeroEntries;
  batch.records[1].zeroEntries = state_.queuePak.zeroEntries;
  return batch;
}

void BatchedRun::finishBatch() {
  finished_.push_back(closed(end_ - start_));
  if (extra_ != nullptr) {
    extra_->finish();
  }
  if (finished_.size() == 2 * wanted_) {
    if (extra_ != nullptr) {
      extra_->mergePairs(finished_);
    }
    for (std::size_t k = 0; k < wanted_; ++k) {
      finished_[k] = merged(finished_[2 * k], finished_[2 * k + 1]);
    }
    finished_.resize(wanted_);
    length_ *= 2.0;
  }
  const auto k = static_cast<double>(finished_.size());
  start_ = warmup_ + k * length_;
  end_ = warmup_ + (k + 1.0) * length_;
  startBatch();
}

void BatchedRun::apply(Event event, EntityId id, double t) {
  int left = -1;  // the place at the start of one inside then that leaves
  if (event != Event::vsim && !isEnter(event)) {
    const auto r = static_cast<std::size_t>(recordOf(event));
    if (startInside_[r] > 0) {
      const int pos = recordAt(state_, static_cast<int>(r)).list.find(id);
      if (pos < startInside_[r]) {
        const int origin = origin_[r][static_cast<std::size_t>(pos)];
        left = origin;
        leftMask_[r] |= 1u << origin;
        // Only a queue counts who passed at once.
        if (t == 0.0 && isQueue(static_cast<int>(r))) {
          zeroMask_[r] |= 1u << origin;
        }
        for (int p = pos; p + 1 < startInside_[r]; ++p) {
          origin_[r][static_cast<std::size_t>(p)] = origin_[r][static_cast<std::size_t>(p + 1)];
        }
        --startInside_[r];
      }
    }
  }
  const EventOutcome outcome = applyEventUnlessFull(state_, event, id, t);
  if (outcome.effect == Effect::full) {
    overflowLine_ = lines_;
  } else if (extra_ != nullptr) {
    extra_->take(outcome, id, t, left);
  }
}

}  // namespace tracestat

namespace tracestat {

AutoWarmup AutoWarmedRun::chosen() const {
  const std::vector<Batch>& bins = bins_.batches();
  std::size_t cut = 0;
  bool steady = true;
  std::vector<double> contents(bins.size());
  for (std::size_t r = 0; r < kRecords; ++r) {
    for (std::size_t i = 0; i < bins.size(); ++i) {
      contents[i] = bins[i].records[r].area / bins[i].length;
    }
    const MserCut found = mser5(contents);
    cut = std::max(cut, found.observations);
    steady = steady && found.steady;
  }
  AutoWarmup chosen;
  chosen.steady = steady;
  chosen.warmup = static_cast<double>(cut) * bins_.length();
  chosen.end = static_cast<double>(bins.size()) * bins_.length() + bins_.last().length;
  if (cut == bins.size()) {
    chosen.rest = bins_.last();
    return chosen;
  }
  chosen.rest = bins[cut];
  for (std::size_t i = cut + 1; i < bins.size(); ++i) {
    chosen.rest = merged(chosen.rest, bins[i]);
  }
  chosen.rest = merged(chosen.rest, bins_.last());
  return chosen;
}

std::vector<Batch> AutoWarmedRun::batchesFrom(double warmup, int batches) const {
  const std::vector<Batch>& bins = bins_.batches();
  const auto cut = static_cast<std::size_t>(warmup / bins_.length());
  const std::size_t left = bins.size() - cut;
  const auto wanted = static_cast<std::size_t>(batches);
  if (left < wanted) {
    return {};
  }
  std::size_t each = 1;
  while (left / (2 * each) >= wanted) {
    each *= 2;
  }
  std::vector<Batch> cutInto;
  for (std::size_t first = cut; first + each <= bins.size(); first += each) {
    Batch batch = bins[first];
    for (std::size_t i = first + 1; i < first + each; ++i) {
      batch = merged(batch, bins[i]);
    }
    cutInto.push_back(batch);
  }
  return cutInto;
}

}  // namespace tracestat
