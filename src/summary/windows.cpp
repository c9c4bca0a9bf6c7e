// The state a window of a run begins in.

#include "summary/windows.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "summary/extra_batches.h"
#include "summary/mser.h"

namespace tracestat {

// Each entity goes in through enter at time 0 in list order, so it counts as an entry of the
// window and keeps its place; merged takes these entries out again by startCount. The result is
// built apart from state, which lets callers assign it back over the state they passed.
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

// The body is in this source file, so each kind of list that other code cuts windows with needs
// its own line here to link.
template RunState windowStart(const RunState& state);
template RunStateOf<WideEntityList> windowStart(const RunStateOf<WideEntityList>& state);

}  // namespace tracestat

namespace tracestat {
namespace {

// The first batches' length: a power of two so short that a run's batches
// reach K only by merging, yet long enough that warmup plus it is another
// double.
double firstLength(double warmup) {
  // For a warmup of 1000, ilogb gives 9 and the length is 2^-31, still 4096 times the spacing of
  // doubles there. The max holds a warmup of 0, or one under 1, at exponent 0, which gives 2^-40.
  constexpr int kShorter = 40;
  return std::ldexp(1.0, std::ilogb(std::max(1.0, std::fabs(warmup))) - kShorter);
}

}  // namespace

// The order of the arguments matters: a's end is b's start, so place p in a's endTimes and place p
// in b's masks are the same entity. This shared numbering lets the sums that b counted from its
// own start be put right.
template <class List>
BatchOf<List> merged(const BatchOf<List>& a, const BatchOf<List>& b) {
  BatchOf<List> m;
  m.length = a.length + b.length;
  for (std::size_t r = 0; r < kRecords; ++r) {
    const BatchRecordOf<List>& x = a.records[r];
    const BatchRecordOf<List>& y = b.records[r];
    BatchRecordOf<List>& z = m.records[r];
    // Those inside at b's start entered b at its start: once in the whole.
    z.entries = x.entries + y.entries - y.startCount;
    z.content = y.content;
    z.maxContent = std::max(x.maxContent, y.maxContent);
    z.area = x.area + y.area;
    z.totalTime = x.totalTime + y.totalTime;
    // One that left at b's very start waited 0 in b but longer in the whole, so b's count of zero
    // entries loses it.
    z.zeroEntries = x.zeroEntries + y.zeroEntries - y.zeroMask.count();
    z.startCount = x.startCount;
    z.leftMask = x.leftMask;
    z.zeroMask = x.zeroMask;
    // With a of length 8, an entity that entered at 5 and left 2 after b's start counts 2 in b; 8
    // - 5 = 3 is added, for a stay of 5. It joins the whole's leftMask only if it stood at a's
    // start too.
    y.leftMask.forEach([&](std::size_t p) {
      // Its stay in b counted from b's start; in the whole, from its entry.
      z.totalTime += a.length - x.endTimes[p];
      if (const int origin = x.endOrigin[p]; origin >= 0) {
        z.leftMask.set(static_cast<std::size_t>(origin));
      }
    });
    const auto content = static_cast<std::size_t>(y.content);
    z.endTimes.resize(content);
    z.endOrigin.resize(content);
    for (std::size_t p = 0; p < content; ++p) {
      const int origin = y.endOrigin[p];
      // One that entered in b has its time moved by a's length. One already there takes time and
      // origin from a, since b knows it only as entered at 0.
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

template <class List>
ReportFigures batchFigures(const BatchOf<List>& batch) {
  // A plain RunState serves for either kind of list: only sums and counts are copied, and its
  // lists stay empty.
  RunState state;
  state.simTime = batch.length;
  for (int r = 0; r < kRecords; ++r) {
    const BatchRecordOf<List>& from = batch.records[static_cast<std::size_t>(r)];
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

// batches must be at least 1: finishBatch merges when exactly 2 * wanted_ batches are there, which
// 0 would never meet.
template <class List>
BatchedRunOf<List>::BatchedRunOf(State& state, double warmup, int batches, bool keepLast,
                                 Extra* extra) noexcept
    : state_(state),
      warmup_(warmup),
      wanted_(static_cast<std::size_t>(batches)),
      keepLast_(keepLast),
      extra_(extra),
      length_(firstLength(warmup)) {}

template <class List>
void BatchedRunOf<List>::line(Event event, const TraceLine& fields, const LineText&) {
  // Counted before any return, so that overflowLine_ is a place among all the lines and not among
  // the events.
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
  // An event exactly at end_ belongs to the next batch. A long gap closes its empty batches one by
  // one, but their length doubles at each merge, so the steps grow only with the gap's logarithm.
  while (t >= end_) {
    finishBatch();
  }
  if (event == Event::vsim) {
    ended_ = true;
    // An end line exactly at a batch's end has just finished that batch above, so last_ then has
    // length 0.
    if (keepLast_) {
      last_ = closed(t - start_);
    }
    return;
  }
  apply(event, fields.id, t - start_);
}

template <class List>
void BatchedRunOf<List>::startBatch() {
  state_ = windowStart(state_);
  for (int r = 0; r < kRecords; ++r) {
    const auto i = static_cast<std::size_t>(r);
    const int inside = recordAt(state_, r).list.count;
    // startCount_ stays fixed for the batch, while startInside_ falls as these entities leave.
    startCount_[i] = startInside_[i] = inside;
    origin_[i].resize(static_cast<std::size_t>(inside));
    for (int p = 0; p < inside; ++p) {
      origin_[i][static_cast<std::size_t>(p)] = static_cast<typename Places::Origin>(p);
    }
    leftMask_[i].clear();
    zeroMask_[i].clear();
  }
  if (extra_ != nullptr) {
    extra_->begin(state_);
  }
}

template <class List>
BatchOf<List> BatchedRunOf<List>::closed(double length) {
  // The end line must be applied before the sums are copied. It also ends the live state, so
  // finishBatch begins a new batch afterwards, and line takes nothing more once last_ is made.
  applyEvent(state_, Event::vsim, 0, length);
  Batch batch;
  batch.length = length;
  for (int r = 0; r < kRecords; ++r) {
    const auto i = static_cast<std::size_t>(r);
    const ElementStatsOf<List>& stats = recordAt(state_, r);
    BatchRecordOf<List>& record = batch.records[i];
    record.entries = stats.entries;
    record.content = stats.content;
    record.maxContent = stats.maxContent;
    record.totalTime = stats.totalTime;
    record.area = stats.area;
    record.startCount = startCount_[i];
    record.leftMask = leftMask_[i];
    record.zeroMask = zeroMask_[i];
    record.endTimes.resize(static_cast<std::size_t>(stats.list.count));
    record.endOrigin.resize(static_cast<std::size_t>(stats.list.count));
    for (int p = 0; p < stats.list.count; ++p) {
      const auto at = static_cast<std::size_t>(p);
      record.endTimes[at] = stats.list.timeAt(p);
      // Those left from the start stand first in the list, so a place below startInside_ has an
      // origin and a later one entered in the batch.
      record.endOrigin[at] = p < startInside_[i] ? origin_[i][at] : typename Places::Origin{-1};
    }
  }
  batch.records[0].zeroEntries = state_.queueUni.zeroEntries;
  batch.records[1].zeroEntries = state_.queuePak.zeroEntries;
  return batch;
}

template <class List>
void BatchedRunOf<List>::finishBatch() {
  finished_.push_back(closed(end_ - start_));
  if (extra_ != nullptr) {
    extra_->finish();
  }
  if (finished_.size() == 2 * wanted_) {
    // The extra figures are merged first, while finished_ still holds the unmerged pairs.
    if (extra_ != nullptr) {
      extra_->mergePairs(finished_);
    }
    // Merging in place works because slot k is written only after slots 2k and 2k + 1 are read,
    // and later pairs lie further on.
    for (std::size_t k = 0; k < wanted_; ++k) {
      finished_[k] = merged(finished_[2 * k], finished_[2 * k + 1]);
    }
    finished_.resize(wanted_);
    length_ *= 2.0;
  }
  // The bounds are multiplied out from warmup_ and not added up, so rounding does not pile up.
  // With K = 4, warmup 10 and length 1, eight batches reach 18; merged, they are four of length 2,
  // and the next covers 18 to 20.
  const auto k = static_cast<double>(finished_.size());
  start_ = warmup_ + k * length_;
  end_ = warmup_ + (k + 1.0) * length_;
  startBatch();
}

// The leaver's place is looked up before the event is applied, because afterwards it is no longer
// in the list.
template <class List>
void BatchedRunOf<List>::apply(Event event, EntityId id, double t) {
  int left = -1;  // the place at the start of one inside then that leaves
  if (event != Event::vsim && !isEnter(event)) {
    const auto r = static_cast<std::size_t>(recordOf(event));
    if (startInside_[r] > 0) {
      const int pos = recordAt(state_, static_cast<int>(r)).list.find(id);
      if (pos < startInside_[r]) {
        const int origin = origin_[r][static_cast<std::size_t>(pos)];
        left = origin;
        leftMask_[r].set(static_cast<std::size_t>(origin));
        // Only a queue counts who passed at once.
        if (t == 0.0 && isQueue(static_cast<int>(r))) {
          zeroMask_[r].set(static_cast<std::size_t>(origin));
        }
        // The origins close up as the list does: of 0, 1, 2, 3 with place 1 leaving, 0, 2, 3
        // remain, and startInside_ becomes 3.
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

template class BatchedRunOf<EntityList>;
template class BatchedRunOf<WideEntityList>;
template BatchOf<EntityList> merged(const BatchOf<EntityList>&, const BatchOf<EntityList>&);
template BatchOf<WideEntityList> merged(const BatchOf<WideEntityList>&, const BatchOf<WideEntityList>&);
template ReportFigures batchFigures(const BatchOf<EntityList>&);
template ReportFigures batchFigures(const BatchOf<WideEntityList>&);

}  // namespace tracestat

namespace tracestat {

template <class List>
AutoWarmupOf<List> AutoWarmedRunOf<List>::chosen() const {
  const std::vector<Batch>& bins = bins_.batches();
  std::size_t cut = 0;
  bool steady = true;
  std::vector<double> contents(bins.size());
  for (std::size_t r = 0; r < kRecords; ++r) {
    for (std::size_t i = 0; i < bins.size(); ++i) {
      contents[i] = bins[i].records[r].area / bins[i].length;
    }
    const MserCut found = mser5(contents);
    // The cut counts bins from time 0. Cuts of 40, 120, 64 and 10 give 120, which with bins of
    // length 0.5 is a warmup of 60.
    cut = std::max(cut, found.observations);
    steady = steady && found.steady;
  }
  AutoWarmupOf<List> chosen;
  chosen.steady = steady;
  chosen.warmup = static_cast<double>(cut) * bins_.length();
  chosen.end = static_cast<double>(bins.size()) * bins_.length() + bins_.last().length;
  // No finished bin follows the cut, so bins[cut] would lie past the end; this also covers a run
  // that ended inside its first bin.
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

template <class List>
std::vector<BatchOf<List>> AutoWarmedRunOf<List>::batchesFrom(double warmup, int batches) const {
  const std::vector<Batch>& bins = bins_.batches();
  // The warmup must be one that chosen returned: it is a whole number of bins of power-of-two
  // length, so the division gives that number back exactly.
  const auto cut = static_cast<std::size_t>(warmup / bins_.length());
  const std::size_t left = bins.size() - cut;
  const auto wanted = static_cast<std::size_t>(batches);
  if (left < wanted) {
    return {};
  }
  std::size_t each = 1;
  // For 3000 bins and 30 batches wanted, each doubles to 64, as 3000 / 64 = 46 but 3000 / 128 =
  // 23. That makes 46 batches and leaves the last 56 bins out. batches must be at least 1, or the
  // loop would have no end.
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

template class AutoWarmedRunOf<EntityList>;
template class AutoWarmedRunOf<WideEntityList>;

}  // namespace tracestat
