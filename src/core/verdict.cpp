/*
 * Judges a finished run from its figures and from what was noted about its lines, and words each
 * fault it finds. figureFault stops at the first fault among the figures, while RunWatch::faults
 * can gather several. A recorded overflow is returned alone; otherwise a missing end,
 * figureFault's result, joined times and overfilled channels are added in turn. The line facts
 * come from see and overflow, so faults belongs after the last line.
 */
#include "core/verdict.h"

#include <algorithm>

#include "core/entity_list.h"
#include "core/records.h"

namespace tracestat {
namespace {

// The record a figure belongs to, as kRecordInfo lists it.
const RecordInfo& recordOf(const Figure& figure) {
  // The result of find is dereferenced unchecked, so figure.record must be a key in kRecordInfo;
  // figureFault keeps empty records away.
  return *std::ranges::find(kRecordInfo, figure.record, &RecordInfo::key);
}

std::string channelsText(int channels) {
  return std::to_string(channels) + (channels == 1 ? " channel" : " channels");
}

const RecordInfo& info(int record) { return kRecordInfo[static_cast<unsigned>(record)]; }

}  // namespace

std::optional<RunFault> figureFault(const ReportFigures& figures) {
  const bool entered = std::ranges::any_of(
      figures, [](const Figure& figure) { return figure.name == "entries" && figure.count > 0; });
  if (!entered) {
    return RunFault{FaultKind::noEntry, "no entity ever entered a queue or a service point"};
  }
  // The search above found an entry, so front() exists; it has to be the simulation time.
  if (figures.front().value == 0.0) {
    return RunFault{FaultKind::zeroTime,
                    "simulation time 0 with entities counted, as a run that never ended reports"};
  }
  for (const Figure& figure : figures) {
    // 0 for the simulation time and the queues, which have no channels.
    const int channels = figure.record.empty() ? 0 : recordOf(figure).channels;
    // Without this skip, a queue whose max is 3 would be reported as above its 0 channels.
    if (channels == 0) {
      continue;
    }
    if (figure.name == "utilization" && figure.value > 1.0) {
      return RunFault{FaultKind::figure, figure.key() + " " + formatFigure(figure) + " above 1"};
    }
    // Reaching the limit is allowed: with 2 channels a max of 2 passes and 3 is a fault.
    if ((figure.name == "mean_busy" || figure.name == "max") && figure.number() > channels) {
      return RunFault{FaultKind::figure,
                      figure.key() + " " + formatFigure(figure) + " above its " + channelsText(channels)};
    }
  }
  return std::nullopt;
}

std::vector<RunFault> RunWatch::faults(const ReportFigures& figures) const {
  std::vector<RunFault> faults;
  if (overflowLine_ != 0) {
    faults.push_back({FaultKind::overflow, "line " + std::to_string(overflowLine_) + " would bring a " +
                                               ordinal(capacity_ + 1) + " entity into the " +
                                               std::string(info(overflowRecord_).words) + ", " +
                                               overflowConsequence(capacity_)});
    return faults;
  }
  std::optional<RunFault> figure = figureFault(figures);
  if (endLine_ == 0) {
    // Without an end the figures' first reason would be the simulation time
    // of 0 that this explains; no entry at all is still worth saying.
    faults.push_back({FaultKind::noEnd, "no end line, so its simulation time was never set"});
    // This drops utilization and channel faults too, so noEntry alone can accompany noEnd.
    if (figure && figure->kind != FaultKind::noEntry) {
      figure.reset();
    }
  }
  if (figure) {
    faults.push_back(std::move(*figure));
  }
  if (joinedLine_ != 0) {
    faults.push_back({FaultKind::joined, "times start again at line " + std::to_string(joinedLine_) +
                                             ", below the end line's time before it: runs joined?"});
  }
  if (overBusyLine_ != 0) {
    faults.push_back({FaultKind::overChannels, "line " + std::to_string(overBusyLine_) +
                                                   " puts more entities in the " +
                                                   std::string(info(overBusyRecord_).words) + " than its " +
                                                   channelsText(info(overBusyRecord_).channels)});
  }
  return faults;
}

}  // namespace tracestat
