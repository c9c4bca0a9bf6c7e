#pragma once

// What every tool calls a spoilt run: a run whose report cannot describe one
// run of the simulation, whatever else it says. The rules on a run's figures
// hold for a report and for a trace alike; the rules on its lines need the
// trace, read in the same pass by RunWatch.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/report.h"
#include "core/run_state.h"

namespace tracestat {

// What spoils a run, each kind with its words for a message.
enum class FaultKind : std::uint8_t {
  overflow,      // a 21st entity in one record, where tracestat writes no report
  noEnd,         // no end line, so the simulation time was never set
  noEntry,       // no entity ever entered a queue or a service point
  zeroTime,      // a simulation time of 0 with entities counted
  figure,        // a utilisation above 1, or more busy channels than a point has
  joined,        // times that start again below an end line's time
  overChannels,  // a line that put more entities in service than channels
};

struct RunFault {
  FaultKind kind;
  std::string message;

  friend bool operator==(const RunFault&, const RunFault&) = default;
};

// Why a run with these figures is spoilt, or nothing: no entity ever entered
// a queue or a service point; a simulation time of 0 with entities counted,
// which is what a run that never ended reports; a utilisation above 1, or
// more busy channels, on average or at most, than the service point has.
// The first of them, in that order and the figures' order.
std::optional<RunFault> figureFault(const ReportFigures& figures);

// The facts of a trace's lines that the verdict needs, taken as the lines
// are applied: whether and where the run ended, where times started again
// below an end line's time (two runs joined), the first line that put more
// entities in service than a point has channels, and an overflow.
class RunWatch {
 public:
  // Line number line, whose event was applied to state (a RunStateOf) with
  // this outcome at time t.
  template <class State>
  void see(std::uint64_t line, const EventOutcome& outcome, double t, const State& state) {
    if (outcome.effect == Effect::ended) {
      endLine_ = endLine_ != 0 ? endLine_ : line;
      endTime_ = t;
      return;
    }
    if (outcome.effect == Effect::none) {
      return;
    }
    if (endLine_ != 0 && joinedLine_ == 0 && t < endTime_) {
      joinedLine_ = line;
    }
    if (outcome.effect == Effect::entered && overBusyLine_ == 0 && !isQueue(outcome.record) &&
        recordAt(state, outcome.record).content >
            kRecordInfo[static_cast<unsigned>(outcome.record)].channels) {
      overBusyLine_ = line;
      overBusyRecord_ = outcome.record;
    }
  }
  // Line number line would have brought an entity into record, whose list
  // was full with capacity entries: for tracestat's, a 21st.
  void overflow(std::uint64_t line, int record, int capacity = EntityList::kCapacity) {
    overflowLine_ = line;
    overflowRecord_ = record;
    capacity_ = capacity;
  }

  bool ended() const noexcept { return endLine_ != 0; }
  std::uint64_t overflowLine() const noexcept { return overflowLine_; }

  // Every reason the trace's run is spoilt, in this order: an overflow (then
  // alone), no end line, the figures' reason (figureFault), runs joined, more
  // entities in service than channels; empty for a sound run.
  std::vector<RunFault> faults(const ReportFigures& figures) const;

 private:
  std::uint64_t endLine_ = 0;
  double endTime_ = 0.0;
  std::uint64_t joinedLine_ = 0;
  std::uint64_t overBusyLine_ = 0;
  int overBusyRecord_ = 0;
  std::uint64_t overflowLine_ = 0;
  int overflowRecord_ = 0;
  int capacity_ = EntityList::kCapacity;
};

}  // namespace tracestat
