/*
 * Turns a run's binned series into CSV text: one row for each bin, record after record in index
 * order. Doubles pass through appendShortest, which settles NaN itself and leaves the rest to
 * std::to_chars, so a finite value reads back unchanged.
 */
#include "plot_data.h"

#include <charconv>
#include <cmath>

#include "report.h"

namespace tracestat {
namespace {

template <typename Number>
void appendNumber(std::string& out, Number value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  // std::to_chars writes no terminating zero, so the text ends at result.ptr.
  out.append(text, result.ptr);
}

}  // namespace

void appendShortest(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "nan";  // whatever its sign
    return;
  }
  appendNumber(out, value);
}

std::string binsCsv(const PlotRun& run) {
  std::string out = "series,start,end,min,max,mean\n";
  for (int record = 0; record < kRecords; ++record) {
    for (const SeriesBin& bin : run.series(record).bins()) {
      out += kReportBlocks[static_cast<std::size_t>(record)].record;
      out += ',';
      appendShortest(out, bin.start);
      out += ',';
      appendShortest(out, bin.end);
      out += ',';
      appendNumber(out, bin.min);
      out += ',';
      appendNumber(out, bin.max);
      out += ',';
      appendShortest(out, bin.mean);
      out += '\n';
    }
  }
  return out;
}

}  // namespace tracestat
