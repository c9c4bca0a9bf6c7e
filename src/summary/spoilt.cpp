// The rules for a spoilt run, on its figures and on its trace.

#include "summary/spoilt.h"

#include <algorithm>

#include "core/records.h"

namespace tracestat {
namespace {

// The record a figure belongs to, as kRecordInfo lists it.
const RecordInfo& recordOf(const Figure& figure) {
  return *std::ranges::find(kRecordInfo, figure.record, &RecordInfo::key);
}

std::string channelsText(int channels) {
  return std::to_string(channels) + (channels == 1 ? " channel" : " channels");
}

}  // namespace

std::optional<std::string> spoiltFigures(const ReportFigures& figures) {
  const bool entered = std::ranges::any_of(
      figures, [](const Figure& figure) { return figure.name == "entries" && figure.count > 0; });
  if (!entered) {
    return "no entity ever entered a queue or a service point";
  }
  if (figures.front().value == 0.0) {
    return "simulation time 0 with entities counted, as a run that never ended reports";
  }
  for (const Figure& figure : figures) {
    // 0 for the simulation time and the queues, which have no channels.
    const int channels = figure.record.empty() ? 0 : recordOf(figure).channels;
    if (channels == 0) {
      continue;
    }
    if (figure.name == "utilization" && figure.value > 1.0) {
      return figure.key() + " " + formatFigure(figure) + " above 1";
    }
    if ((figure.name == "mean_busy" || figure.name == "max") && figure.number() > channels) {
      return figure.key() + " " + formatFigure(figure) + " above its " + channelsText(channels);
    }
  }
  return std::nullopt;
}

std::optional<std::string> spoiltTrace(const ReportFigures& figures, bool ended) {
  if (!ended) {
    return "no end line, so its simulation time was never set";
  }
  return spoiltFigures(figures);
}

}  // namespace tracestat
