/*
 * Turns the counters and time totals of a finished run state into labelled figures, and writes
 * them as the text report or returns them as a list. Both ways build their figures with the same
 * queue and resource templates, so the formulas exist once. printReport writes straight to the
 * caller's stream under headings, while reportFigures gathers the figures in the same order and
 * formatFigure renders one of them in the same notation. The run state is only read, and the
 * names, keys and channel counts of the four records come from kRecordInfo.
 */
#include "core/report.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <ostream>
#include <sstream>

namespace tracestat {
namespace {

// The flag set to true makes writeValue print the integer and ignore the 0.0 beside it; realFigure
// does the reverse.
Figure countFigure(std::string_view record, std::string_view name, std::string_view label,
                   std::int64_t count) {
  return {record, name, label, true, count, 0.0};
}

Figure realFigure(std::string_view record, std::string_view name, std::string_view label, double value) {
  return {record, name, label, false, 0, value};
}

Figure simTimeFigure(double simTime) { return realFigure("", "sim_time", "Vreme simulacije: ", simTime); }

// A zero denominator is not caught: 0.0 / 0 gives not-a-number, which writeValue prints as "nan",
// so a queue that nobody left still gets its line.
double quotient(double numerator, std::int64_t denominator) {
  return numerator / static_cast<double>(denominator);
}

// A figure's value on a stream set to the report's notation; every
// not-a-number reads "nan" (the C library would write "-nan" for some).
void writeValue(std::ostream& out, const Figure& figure) {
  // Counts print without decimals, so a count of 7 reads "7" where a real value of 7 reads
  // "7.000".
  if (figure.isCount) {
    out << figure.count;
  } else if (std::isnan(figure.value)) {
    out << "nan";
  } else {
    out << figure.value;
  }
}

// Fixed notation with three decimals: 2.0 / 3 reads "0.667". The settings stay on the stream after
// the call.
void setNotation(std::ostream& out) {
  out.precision(3);
  out.setf(std::ios_base::fixed, std::ios_base::floatfield);
}

void writeLine(std::ostream& out, std::string_view label, std::string_view text) {
  out << label << text << '\n' << std::flush;
}

void writeFigure(std::ostream& out, const Figure& figure) {
  out << figure.label;
  writeValue(out, figure);
  out << '\n' << std::flush;
}

void writeEmptyLine(std::ostream& out) { out << '\n' << std::flush; }

// The order of the entries is the order of the printed lines. With 10 entries, 2 still waiting, 3
// that passed without delay and a total time of 20, left is 8, the mean wait 20 / 8 = 2.5, the
// share of zero entries 30 percent, and the mean wait of those delayed 20 / (8 - 3) = 4.
template <class List>
std::array<Figure, kQueueFigures> queueFigures(const QueueStatsOf<List>& queue, std::string_view record) {
  const std::int64_t left = queue.entries - queue.content;
  return {{
      countFigure(record, "entries", "Broj entiteta koji je usao u red cekanja: ", queue.entries),
      countFigure(record, "remaining", "Preostali broj entiteta u redu cekanja: ", queue.content),
      countFigure(record, "max", "Maksimalni broj entiteta u redu: ", queue.maxContent),
      realFigure(record, "mean_wait", "Srednje vreme cekanja u redu: ", quotient(queue.totalTime, left)),
      realFigure(record, "mean_content", "Srednji broj entiteta u redu: ", queue.area / queue.endTime),
      countFigure(record, "zero_entries",
                  "Broj entiteta koji je prosao kroz red bez zadrzavanja: ", queue.zeroEntries),
      realFigure(record, "zero_percent", "Procenat ulaza bez zadrzavanja: ",
                 quotient(static_cast<double>(queue.zeroEntries) * 100.0, queue.entries)),
      realFigure(record, "mean_wait_nonzero",
                 "Srednje vreme cekanja u redu (iskljuc. ent. koji se nisu zadrzali): ",
                 quotient(queue.totalTime, left - queue.zeroEntries)),
  }};
}

// Utilization is a fraction, not a percentage: an area of 30 over an end time of 20 gives 1.5 busy
// channels, and with 2 channels 0.75.
template <class List>
std::array<Figure, kResourceFigures> resourceFigures(const ResourceStatsOf<List>& resource, int channels,
                                                     std::string_view record) {
  const double meanBusy = resource.area / resource.endTime;
  return {{
      countFigure(record, "entries", "Broj entiteta koji je usao u resurs: ", resource.entries),
      countFigure(record, "remaining", "Preostali broj entiteta u resursu: ", resource.content),
      countFigure(record, "max", "Maksimalni broj zauzetih kanala opsluge: ", resource.maxContent),
      realFigure(record, "mean_service", "Srednje vreme opsluge: ",
                 quotient(resource.totalTime, resource.entries - resource.content)),
      realFigure(record, "mean_busy", "Srednji broj zauzetih kanala: ", meanBusy),
      realFigure(record, "utilization", "Iskoriscenost: ", quotient(meanBusy, channels)),
  }};
}

constexpr std::string_view kQueueHeading = "STATISTIKE REDA CEKANJA - ";
constexpr std::string_view kResourceHeading = "STATISTIKE RESURSA - ";

void printQueueStats(std::ostream& out, const QueueStats& queue, std::string_view name) {
  writeLine(out, kQueueHeading, name);
  // The record key stays empty because writeFigure uses only the label and the value.
  for (const Figure& figure : queueFigures(queue, {})) {
    writeFigure(out, figure);
  }
  writeEmptyLine(out);
}

void printResourceStats(std::ostream& out, const ResourceStats& resource, int channels,
                        std::string_view name) {
  writeLine(out, kResourceHeading, name);
  for (const Figure& figure : resourceFigures(resource, channels, {})) {
    writeFigure(out, figure);
  }
  writeEmptyLine(out);
}

}  // namespace

// Joins record and name with a point, as in "queue_uni.entries"; a figure of the whole run has no
// record and gives its bare name, "sim_time".
std::string Figure::key() const {
  if (record.empty()) {
    return std::string(name);
  }
  std::string key(record);
  key += '.';
  key += name;
  return key;
}

// The record must be from 0 to kRecords - 1, as the index is not checked. Record 0 gives
// "STATISTIKE REDA CEKANJA - UNIVERZALNI", the same text printQueueStats writes above that block.
std::string blockHeading(int record) {
  const RecordInfo& info = kRecordInfo[static_cast<std::size_t>(record)];
  return std::string(isQueue(record) ? kQueueHeading : kResourceHeading) + std::string(info.pointName);
}

template <class List>
ReportFigures reportFigures(const RunStateOf<List>& state) {
  ReportFigures figures;
  auto next = figures.begin();
  *next++ = simTimeFigure(state.simTime);
  // Each copy returns the position after its last figure, where the next block starts; the blocks
  // must fill figures in the order printReport prints them.
  next = std::ranges::copy(queueFigures(state.queueUni, kRecordInfo[0].key), next).out;
  next = std::ranges::copy(queueFigures(state.queuePak, kRecordInfo[1].key), next).out;
  next =
      std::ranges::copy(resourceFigures(state.resourceUni, kRecordInfo[2].channels, kRecordInfo[2].key), next)
          .out;
  std::ranges::copy(resourceFigures(state.resourcePak, kRecordInfo[3].channels, kRecordInfo[3].key), next);
  return figures;
}

// The template's body is in this source file, so each list type that callers elsewhere use needs
// its instantiation here.
template ReportFigures reportFigures(const RunState& state);
template ReportFigures reportFigures(const RunStateOf<WideEntityList>& state);

std::string formatFigure(const Figure& figure) {
  std::ostringstream out;
  // The classic locale keeps digit grouping and a decimal comma out of the text, whatever the
  // global locale is.
  out.imbue(std::locale::classic());
  setNotation(out);
  writeValue(out, figure);
  return std::move(out).str();
}

void printReport(std::ostream& out, const RunState& state) {
  setNotation(out);
  writeFigure(out, simTimeFigure(state.simTime));
  writeEmptyLine(out);
  printQueueStats(out, state.queueUni, kRecordInfo[0].pointName);
  printQueueStats(out, state.queuePak, kRecordInfo[1].pointName);
  printResourceStats(out, state.resourceUni, kRecordInfo[2].channels, kRecordInfo[2].pointName);
  printResourceStats(out, state.resourcePak, kRecordInfo[3].channels, kRecordInfo[3].pointName);
}

}  // namespace tracestat
